#include "commentary_bridge/commentary_bridge.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <future>
#include <mutex>

#include "commentary_bridge/bridge_connection.hpp"
#include "commentary_bridge/bridge_request.hpp"
#include "commentary_bridge/delivery_token.hpp"
#include "base/diagnostics.hpp"

namespace tarvik::commentary {

namespace asio = boost::asio;
using asio::ip::tcp;

struct CommentaryBridge::State {
  State(asio::io_context& context, CommentaryBridgeOptions opts) : io(context), options(std::move(opts)) {}

  struct Listener {
    std::shared_ptr<tcp::acceptor> acceptor;
    std::shared_ptr<BridgeService> service;
    asio::strand<asio::io_context::executor_type> strand;
    uint16_t port = 0;
  };

  asio::io_context& io;
  const CommentaryBridgeOptions options;
  const std::shared_ptr<const DeliveryKey> key = std::make_shared<const DeliveryKey>();
  mutable std::mutex mutex;
  std::optional<Listener> listener;  // set while the program's own listener runs
};

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// The listener's host with `port`: "127.0.0.1:17889".
std::string address_on(const CommentaryBridgeOptions& options, uint16_t port) {
  return options.listen_host + ":" + std::to_string(port);
}

// Lets the system keep a connection that has sent nothing yet for `hold` before the listener sees
// it, so that what a connection sent has arrived when it is accepted and given a place. Best
// effort: without it every connection is weighed as it comes.
void hold_silent_connections(tcp::acceptor& acceptor, std::chrono::seconds hold) {
  const int seconds = static_cast<int>(hold.count());
  ::setsockopt(acceptor.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
}

// Accepts until the listener is closed; each connection is given its place and served on a strand
// of its own. An accept that fails for another reason is dropped after a short pause (so that
// running out of descriptors does not spin the thread).
asio::awaitable<void> accept_loop(std::shared_ptr<tcp::acceptor> acceptor, std::shared_ptr<BridgeService> service) {
  auto context = acceptor->get_executor();
  for (;;) {
    auto [ec, client] = co_await acceptor->async_accept(asio::make_strand(context), use_tuple);
    if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor || !acceptor->is_open()) break;
    if (ec) {
      asio::steady_timer pause(context, std::chrono::milliseconds(10));
      co_await pause.async_wait(use_tuple);
      continue;
    }
    start_bridge_connection(std::move(client), service);
  }
}

}  // namespace

CommentaryBridge::CommentaryBridge(asio::io_context& io, CommentaryBridgeOptions options)
    : state_(std::make_shared<State>(io, std::move(options))) {}

CommentaryBridge::~CommentaryBridge() { stop(); }

bool CommentaryBridge::start(App& app) {
  std::lock_guard lock(state_->mutex);
  if (state_->listener) {
    diag::line("[commentary] Bridge already on " + address_on(state_->options, state_->listener->port));
    return true;
  }
  boost::system::error_code ec;
  const auto host = asio::ip::make_address(state_->options.listen_host, ec);
  auto acceptor = std::make_shared<tcp::acceptor>(state_->io);
  if (!ec) {
    const tcp::endpoint endpoint(host, state_->options.listen_port);
    if (!acceptor->open(endpoint.protocol(), ec) && !acceptor->set_option(tcp::acceptor::reuse_address(true), ec) &&
        !acceptor->bind(endpoint, ec)) {
      hold_silent_connections(*acceptor, state_->options.limits.silent_hold);
      acceptor->listen(asio::socket_base::max_listen_connections, ec);
    }
  }
  if (ec == asio::error::address_in_use) {
    diag::line("[commentary] Bridge already on " + address_on(state_->options, state_->options.listen_port));
    return false;
  }
  if (ec) {
    diag::line("[commentary] Bridge bind failed: " + ec.message());
    return false;
  }
  // The port bound, which is the system's choice when the options ask for port 0.
  const uint16_t port = acceptor->local_endpoint(ec).port();
  const std::string address = address_on(state_->options, port);
  diag::line("[commentary] Bridge listening on http://" + address);

  auto service = std::make_shared<BridgeService>(app, state_->key, state_->options.limits, address);
  auto strand = asio::make_strand(state_->io);
  state_->listener = State::Listener{acceptor, service, strand, port};
  asio::co_spawn(strand, accept_loop(acceptor, service), asio::detached);
  return true;
}

std::optional<std::string> CommentaryBridge::delivery_url(GameId game_id) const {
  std::lock_guard lock(state_->mutex);
  if (!state_->listener) return std::nullopt;
  return "http://" + address_on(state_->options, state_->listener->port) +
         delivery_path(game_id, state_->key->token_for(game_id));
}

std::optional<uint16_t> CommentaryBridge::port() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->listener) return std::nullopt;
  return state_->listener->port;
}

CommentaryBridge::Places CommentaryBridge::places() const {
  std::shared_ptr<BridgeService> service;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->listener) return {};
    service = state_->listener->service;
  }
  return count_places(*service);
}

void CommentaryBridge::stop() {
  std::optional<State::Listener> listener;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->listener) return;
    listener = std::move(state_->listener);
    state_->listener.reset();
  }
  // The listener belongs to the accept loop's strand, so it is closed there; waiting for that
  // makes the port free when stop returns (unless called from the context's own thread, or after
  // the context stopped).
  auto closed = std::make_shared<std::promise<void>>();
  auto done = closed->get_future();
  asio::post(listener->strand, [acceptor = listener->acceptor, closed] {
    boost::system::error_code ignored;
    acceptor->close(ignored);
    closed->set_value();
  });
  if (!state_->io.stopped() && !state_->io.get_executor().running_in_this_thread()) done.wait();
}

}  // namespace tarvik::commentary
