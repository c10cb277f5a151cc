#include "proxy_server/proxy_connection.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "proxy_server/blocked_host.hpp"
#include "proxy_server/head_parsing.hpp"
#include "proxy_server/proxy_messages.hpp"
#include "proxy_server/tunnel_relay.hpp"

namespace tarvik::proxy {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// The sockets, resolver and timer of one connection. Held in shared ownership by the connection's
// coroutines and by the timer's handler, all of which run on the connection's strand.
struct Connection {
  explicit Connection(tcp::socket accepted)
      : client(std::move(accepted)),
        upstream(client.get_executor()),
        resolver(client.get_executor()),
        timer(client.get_executor()) {}

  tcp::socket client;
  tcp::socket upstream;
  tcp::resolver resolver;
  asio::steady_timer timer;
  unsigned deadline_generation = 0;
  bool timed_out = false;
  Clock::time_point last_activity{};
  bool closed = false;
};
using ConnectionPtr = std::shared_ptr<Connection>;

void close_all(const ConnectionPtr& c);

// What the passing of a stage's time bound stops.
enum class OnExpiry {
  StopPending,  // the client's operations are cancelled (it can still be answered), the upstream closed
  CloseAll,     // both connections are closed at once
};

// Bounds the stage that follows: when `limit` passes before `disarm`, the pending operations are
// stopped and `timed_out` tells the stage why they failed.
void arm_deadline(const ConnectionPtr& c, std::chrono::milliseconds limit, OnExpiry on_expiry = OnExpiry::StopPending) {
  c->timed_out = false;
  const unsigned generation = ++c->deadline_generation;
  c->timer.expires_after(limit);
  c->timer.async_wait([c, generation, on_expiry](boost::system::error_code ec) {
    if (ec || generation != c->deadline_generation) return;
    c->timed_out = true;
    // A lookup in progress runs to its end on the resolver's own thread; its answer is dropped.
    c->resolver.cancel();
    if (on_expiry == OnExpiry::CloseAll) return close_all(c);
    boost::system::error_code ignored;
    c->client.cancel(ignored);
    c->upstream.close(ignored);
  });
}

void disarm(const ConnectionPtr& c) {
  ++c->deadline_generation;
  c->timer.cancel();
}

// Shuts both connections down for sending and closes them, the upstream first.
void close_all(const ConnectionPtr& c) {
  if (c->closed) return;
  c->closed = true;
  disarm(c);
  boost::system::error_code ignored;
  for (tcp::socket* socket : {&c->upstream, &c->client}) {
    if (!socket->is_open()) continue;
    socket->shutdown(tcp::socket::shutdown_send, ignored);
    socket->close(ignored);
  }
}

// Sends one of the fixed replies (a failure to send changes nothing) and ends the connection.
awaitable<void> reply_and_close(ConnectionPtr c, std::string_view reply) {
  co_await asio::async_write(c->client, asio::buffer(reply.data(), reply.size()), use_tuple);
  close_all(c);
}

enum class Outcome { Go, Done };

// Reads the client's request head until its blank line, within the size and time bounds. Leaves
// the bytes that followed the head in the same reads in `kept`.
awaitable<Outcome> read_client_head(ConnectionPtr c, const ProxyLimits& limits, ClientHead& head, std::string& kept) {
  std::vector<char> buffer(limits.head_bytes);
  std::size_t filled = 0;
  arm_deadline(c, limits.head_time);
  for (;;) {
    auto [ec, got] =
        co_await c->client.async_read_some(asio::buffer(buffer.data() + filled, buffer.size() - filled), use_tuple);
    filled += got;
    if (ec) {
      // Nothing at all, or a failed read: closed without a word. A head cut short by the
      // client's end or by the time bound is a bad request.
      const bool cut_short = filled > 0 && (ec == asio::error::eof || c->timed_out);
      disarm(c);
      if (cut_short)
        co_await reply_and_close(c, kBadRequestReply);
      else
        close_all(c);
      co_return Outcome::Done;
    }
    head = parse_client_head(std::string_view(buffer.data(), filled), limits.head_bytes);
    if (head.state == HeadState::Complete) break;
    if (head.state == HeadState::Malformed) {
      disarm(c);
      co_await reply_and_close(c, kBadRequestReply);
      co_return Outcome::Done;
    }
  }
  disarm(c);
  kept.assign(buffer.data() + head.size, filled - head.size);
  co_return Outcome::Go;
}

// Resolves the upstream anew and connects to the first of its addresses that answers, within the
// connect bound. An empty host is no address (the resolver would take it for the loopback).
awaitable<Outcome> connect_upstream(ConnectionPtr c, const ProxyLimits& limits, const UpstreamProxy& upstream) {
  if (upstream.host.empty()) {
    close_all(c);
    co_return Outcome::Done;
  }
  arm_deadline(c, limits.upstream_connect_time, OnExpiry::CloseAll);
  boost::system::error_code connect_ec;
  boost::system::error_code literal_ec;
  const auto literal = asio::ip::make_address(upstream.host, literal_ec);
  if (!literal_ec) {
    // An address written out needs no lookup.
    std::tie(connect_ec) = co_await c->upstream.async_connect(tcp::endpoint(literal, upstream.port), use_tuple);
  } else {
    auto [resolve_ec, addresses] = co_await c->resolver.async_resolve(upstream.host, std::to_string(upstream.port),
                                                                      tcp::resolver::numeric_service, use_tuple);
    if (resolve_ec || c->timed_out) {
      close_all(c);
      co_return Outcome::Done;
    }
    std::tie(connect_ec, std::ignore) = co_await asio::async_connect(c->upstream, addresses, use_tuple);
  }
  disarm(c);
  if (connect_ec) {
    close_all(c);
    co_return Outcome::Done;
  }
  c->upstream.set_option(tcp::no_delay(true), connect_ec);
  co_return Outcome::Go;
}

// Sends the tunnel request and reads the upstream's answer head, within the answer bounds, into
// `answer_bytes` (with whatever followed it in the same reads).
awaitable<Outcome> ask_upstream(ConnectionPtr c, const ProxyLimits& limits, const std::string& request,
                                UpstreamAnswer& answer, std::string& answer_bytes) {
  arm_deadline(c, limits.answer_time);
  auto [write_ec, written] = co_await asio::async_write(c->upstream, asio::buffer(request), use_tuple);
  if (write_ec) {
    close_all(c);
    co_return Outcome::Done;
  }
  std::vector<char> buffer(limits.answer_bytes);
  std::size_t filled = 0;
  for (;;) {
    auto [ec, got] =
        co_await c->upstream.async_read_some(asio::buffer(buffer.data() + filled, buffer.size() - filled), use_tuple);
    filled += got;
    if (ec) {
      // An upstream that closes or stalls before its answer is complete is a bad gateway; one
      // whose connection fails leaves the client without a word.
      const bool bad_gateway = ec == asio::error::eof || c->timed_out;
      disarm(c);
      if (bad_gateway)
        co_await reply_and_close(c, kBadGatewayReply);
      else
        close_all(c);
      co_return Outcome::Done;
    }
    answer = parse_upstream_answer(std::string_view(buffer.data(), filled), limits.answer_bytes);
    if (answer.state == HeadState::Complete) break;
    if (answer.state == HeadState::Malformed) {
      disarm(c);
      co_await reply_and_close(c, kBadGatewayReply);
      co_return Outcome::Done;
    }
  }
  disarm(c);
  answer_bytes.assign(buffer.data(), filled);
  co_return Outcome::Go;
}

// Ends the tunnel once: the first direction to stop, or the idle watch, closes both sides.
void end_tunnel(const ConnectionPtr& c) { close_all(c); }

// Closes the tunnel when neither direction has moved a byte for `idle`.
void watch_idle(ConnectionPtr c, std::chrono::milliseconds idle) {
  c->timer.expires_at(c->last_activity + idle);
  c->timer.async_wait([c, idle](boost::system::error_code ec) {
    if (ec || c->closed) return;
    if (Clock::now() - c->last_activity >= idle) {
      end_tunnel(c);
      return;
    }
    watch_idle(c, idle);
  });
}

// Relays one direction, then ends the whole tunnel.
awaitable<void> relay(ConnectionPtr c, tcp::socket& from, tcp::socket& to, RelayOptions options) {
  co_await relay_stream(from, to, options, c->last_activity);
  end_tunnel(c);
}

awaitable<void> run_tunnel(ConnectionPtr c, const ProxyLimits& limits) {
  boost::system::error_code ignored;
  c->client.non_blocking(true, ignored);
  c->upstream.non_blocking(true, ignored);
  c->last_activity = Clock::now();
  watch_idle(c, limits.tunnel_idle_time);
  const RelayOptions options{limits.tunnel_buffer_bytes, limits.tunnel_in_kernel};
  asio::co_spawn(c->client.get_executor(), relay(c, c->upstream, c->client, options), asio::detached);
  co_await relay(c, c->client, c->upstream, options);
}

awaitable<void> serve(ConnectionPtr c, std::shared_ptr<const ProxyRoute> route) {
  const ProxyLimits limits = route->limits();

  ClientHead head;
  std::string kept;
  if (co_await read_client_head(c, limits, head, kept) == Outcome::Done) co_return;
  if (!is_connect_method(head.method)) co_return co_await reply_and_close(c, kBadRequestReply);
  if (!authorizes(head.proxy_authorization, route->credential()))
    co_return co_await reply_and_close(c, kProxyAuthRequiredReply);
  if (is_blocked_proxy_host(head.target)) co_return co_await reply_and_close(c, kBadGatewayReply);

  const std::shared_ptr<const UpstreamProxy> upstream = route->upstream();
  if (co_await connect_upstream(c, limits, *upstream) == Outcome::Done) co_return;

  UpstreamAnswer answer;
  std::string answer_bytes;
  if (co_await ask_upstream(c, limits, upstream_connect_request(head.target, *upstream), answer, answer_bytes) ==
      Outcome::Done)
    co_return;

  // The client sees the upstream's answer as it came, whatever it says.
  auto [answer_ec, answered] = co_await asio::async_write(c->client, asio::buffer(answer_bytes), use_tuple);
  if (answer_ec || !answer.agreed) co_return close_all(c);
  std::string().swap(answer_bytes);

  if (!kept.empty()) {
    auto [kept_ec, sent] = co_await asio::async_write(c->upstream, asio::buffer(kept), use_tuple);
    if (kept_ec) co_return close_all(c);
    std::string().swap(kept);
  }
  co_await run_tunnel(c, limits);
}

}  // namespace

awaitable<void> handle_proxy_client(tcp::socket client, std::shared_ptr<const ProxyRoute> route) {
  boost::system::error_code ignored;
  client.set_option(tcp::no_delay(true), ignored);
  co_await serve(std::make_shared<Connection>(std::move(client)), std::move(route));
}

}  // namespace tarvik::proxy
