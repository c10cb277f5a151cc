/*
 * Accepts clients one after another and starts a detached coroutine for each, so a long tunnel
 * does not hold up the next accept. The first accept error ends the loop; connections already
 * started carry on by themselves.
 */
#include "proxy_server/proxy_listener.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "proxy_server/proxy_connection.hpp"

namespace tarvik::proxy {

namespace asio = boost::asio;
using asio::ip::tcp;

asio::awaitable<void> run_proxy_server(std::shared_ptr<tcp::acceptor> listener, std::shared_ptr<const ProxyRoute> route,
                                       std::function<void(boost::system::error_code)> on_end) {
  // Each connection gets a strand of its own on the listener's context.
  auto context = listener->get_executor();
  boost::system::error_code failure;
  for (;;) {
    auto [ec, client] =
        co_await listener->async_accept(asio::make_strand(context), asio::as_tuple(asio::use_awaitable));
    if (ec) {
      failure = ec;
      break;
    }
    // Taken before the move, since the order in which call arguments are evaluated is not fixed.
    auto executor = client.get_executor();
    asio::co_spawn(executor, handle_proxy_client(std::move(client), route), asio::detached);
  }
  // Closed before `on_end` runs, so the callback finds the listener already shut.
  boost::system::error_code ignored;
  listener->close(ignored);
  if (on_end) on_end(failure);
}

}  // namespace tarvik::proxy
