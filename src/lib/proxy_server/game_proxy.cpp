/*
 * Keeps at most one listener for the local proxy and swaps the upstream behind it. use_upstream
 * starts a listener when none is set and otherwise only replaces the route's upstream, so the
 * address and credential already handed out stay valid. One mutex guards the route and the
 * listener. The accept loop runs on a strand of the given context and clears the listener when it
 * ends by itself; stop takes the listener out under the lock, then closes its acceptor on that
 * strand.
 */
#include "proxy_server/game_proxy.hpp"

#include <future>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "base/diagnostics.hpp"
#include "base/result.hpp"
#include "proxy_server/proxy_listener.hpp"
#include "proxy_server/proxy_route.hpp"

namespace tarvik::proxy {

namespace asio = boost::asio;
using asio::ip::tcp;

struct GameProxy::State {
  State(asio::io_context& context, GameProxyOptions opts)
      : io(context), options(std::move(opts)), credential(make_client_credential()) {}

  struct Listener {
    std::shared_ptr<tcp::acceptor> acceptor;
    asio::strand<asio::io_context::executor_type> strand;
    uint16_t port = 0;
  };

  asio::io_context& io;
  const GameProxyOptions options;
  const ClientCredential credential;
  std::mutex mutex;
  std::shared_ptr<ProxyRoute> route;  // made at the first start, kept across restarts
  std::optional<Listener> listener;   // set while the program's own listener runs
};

GameProxy::GameProxy(asio::io_context& io, GameProxyOptions options)
    : state_(std::make_shared<State>(io, std::move(options))) {}

GameProxy::~GameProxy() { stop(); }

namespace {

std::string listen_address(const std::string& host, uint16_t port) { return host + ":" + std::to_string(port); }

// Call with the mutex held and the listener set, since the port is read from it without a check.
ProxyGrant grant(const GameProxy::State& state, bool started_now) {
  return ProxyGrant{"http://" + listen_address(state.options.listen_host, state.listener->port), state.credential,
                    started_now};
}

// Binds and listens on the listen address, then starts the accept loop. Called with the mutex held.
Status start_listener(const std::shared_ptr<GameProxy::State>& state, UpstreamProxy upstream) {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(state->options.listen_host, ec);
  if (ec) return make_error("Proxy bind failed: " + ec.message());
  const tcp::endpoint endpoint(address, state->options.listen_port);
  auto acceptor = std::make_shared<tcp::acceptor>(state->io);
  // Each call returns its error code, so "!" means success and the chain stops at the first
  // failure, leaving that error in ec for the tests below.
  if (!acceptor->open(endpoint.protocol(), ec) && !acceptor->set_option(tcp::acceptor::reuse_address(true), ec) &&
      !acceptor->bind(endpoint, ec))
    acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec == asio::error::address_in_use) {
    diag::line("[proxy] " + listen_address(state->options.listen_host, state->options.listen_port) +
               " is held by another program; game windows open without the proxy");
  }
  if (ec) return make_error("Proxy bind failed: " + ec.message());
  // Read back from the socket because a configured port of 0 lets the system pick a free one.
  const uint16_t port = acceptor->local_endpoint(ec).port();

  if (state->route)
    state->route->replace_upstream(std::move(upstream));
  else
    state->route = std::make_shared<ProxyRoute>(state->options.limits, state->credential, std::move(upstream));

  auto strand = asio::make_strand(state->io);
  state->listener = GameProxy::State::Listener{acceptor, strand, port};
  // The accept loop's end handler holds the state weakly, so a running loop does not keep it alive
  // and an end after its destruction changes nothing.
  std::weak_ptr<GameProxy::State> weak = state;
  auto on_end = [weak, acceptor](boost::system::error_code failure) {
    if (failure != asio::error::operation_aborted)
      diag::line("[proxy] the listener stopped after a failed accept: " + failure.message());
    auto alive = weak.lock();
    if (!alive) return;
    std::lock_guard lock(alive->mutex);
    // The loop may end after stop and a new start; comparing acceptors keeps the old loop from
    // clearing the newer listener.
    if (alive->listener && alive->listener->acceptor == acceptor) alive->listener.reset();
  };
  asio::co_spawn(strand, run_proxy_server(acceptor, state->route, std::move(on_end)), asio::detached);
  return {};
}

}  // namespace

std::optional<ProxyGrant> GameProxy::use_upstream(UpstreamProxy upstream) {
  std::lock_guard lock(state_->mutex);
  if (state_->listener) {
    // The route is set whenever a listener is, because start_listener makes the route first and
    // nothing resets it.
    state_->route->replace_upstream(std::move(upstream));
    return grant(*state_, false);
  }
  if (!start_listener(state_, std::move(upstream)).ok()) return std::nullopt;  // the bind error is not shown
  return grant(*state_, true);
}

bool GameProxy::listening() const {
  std::lock_guard lock(state_->mutex);
  return state_->listener.has_value();
}

std::optional<uint16_t> GameProxy::port() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->listener) return std::nullopt;
  return state_->listener->port;
}

void GameProxy::stop() {
  std::shared_ptr<tcp::acceptor> acceptor;
  std::optional<asio::strand<asio::io_context::executor_type>> strand;
  {
    // The lock covers only this block and is released before the wait below. Otherwise an end
    // handler blocked on the mutex could occupy the context's thread, and the posted close that
    // stop waits for would never run.
    std::lock_guard lock(state_->mutex);
    if (!state_->listener) return;
    acceptor = state_->listener->acceptor;
    strand = state_->listener->strand;
    state_->listener.reset();
  }
  // The listener belongs to the accept loop's strand, so it is closed there. Waiting for that
  // makes the port free when stop returns, unless this thread is one of the context's own (it
  // cannot wait on itself) or the context no longer runs.
  auto closed = std::make_shared<std::promise<void>>();
  // Taken before the post, so the future is ready to wait on however soon the close runs; the
  // handler shares the promise, which therefore survives a stop that returns without waiting.
  auto done = closed->get_future();
  asio::post(*strand, [acceptor, closed] {
    boost::system::error_code ignored;
    acceptor->close(ignored);
    closed->set_value();
  });
  if (!state_->io.stopped() && !state_->io.get_executor().running_in_this_thread()) done.wait();
}

}  // namespace tarvik::proxy
