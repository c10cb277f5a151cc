#include "commentary_bridge/bridge_connection.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <optional>
#include <string_view>

#include "commentary_bridge/bridge_replies.hpp"
#include "commentary_bridge/bridge_request.hpp"
#include "commentary_bridge/commentary_delivery.hpp"
#include "core/json_pull.hpp"

namespace tarvik::commentary {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// The socket and its deadline, shared by the coroutine and the timer's handler, both on the
// connection's strand.
struct Connection {
  explicit Connection(tcp::socket accepted) : socket(std::move(accepted)), timer(socket.get_executor()) {}

  tcp::socket socket;
  asio::steady_timer timer;
  bool timed_out = false;
};
using ConnectionPtr = std::shared_ptr<Connection>;

// When `limit` passes first, the socket is closed: its pending operation fails, and `timed_out`
// tells the coroutine why.
void arm_deadline(const ConnectionPtr& c, std::chrono::milliseconds limit) {
  c->timer.expires_after(limit);
  c->timer.async_wait([c](boost::system::error_code ec) {
    if (ec) return;
    c->timed_out = true;
    boost::system::error_code ignored;
    c->socket.close(ignored);
  });
}

void close(const ConnectionPtr& c) {
  c->timer.cancel();
  boost::system::error_code ignored;
  if (!c->socket.is_open()) return;
  c->socket.shutdown(tcp::socket::shutdown_both, ignored);
  c->socket.close(ignored);
}

// Writes the whole reply within the write bound; false when it was not all written.
awaitable<bool> write_reply(ConnectionPtr c, std::chrono::milliseconds limit, std::string_view reply) {
  arm_deadline(c, limit);
  auto [ec, written] = co_await asio::async_write(c->socket, asio::buffer(reply.data(), reply.size()), use_tuple);
  c->timer.cancel();
  co_return !ec && !c->timed_out && written == reply.size();
}

// Reads the request: the first read, then the rest of a declared body. None when the peer sent
// nothing, a read failed, or the request did not arrive in time.
struct Request {
  BridgeHead head;
  std::string body;
};

awaitable<std::optional<Request>> read_request(ConnectionPtr c, const BridgeLimits& limits) {
  arm_deadline(c, limits.request_time);
  std::string first(limits.read_bytes, '\0');
  auto [ec, n] = co_await c->socket.async_read_some(asio::buffer(first), use_tuple);
  if (ec || n == 0) co_return std::nullopt;
  first.resize(n);

  Request request;
  request.head = read_bridge_head(first, limits.body_bytes);
  request.body = first.substr(request.head.head_end);
  const std::size_t declared = request.head.declared_length;
  while (declared > 0 && request.body.size() < declared) {
    const std::size_t had = request.body.size();
    const std::size_t want = std::min(declared - had, limits.read_bytes);
    request.body.resize(had + want);
    auto [more_ec, got] = co_await c->socket.async_read_some(asio::buffer(request.body.data() + had, want), use_tuple);
    request.body.resize(had + got);
    if (c->timed_out) co_return std::nullopt;
    if (more_ec == asio::error::eof) break;  // the peer finished sending: use what arrived
    if (more_ec) co_return std::nullopt;
  }
  c->timer.cancel();
  if (c->timed_out) co_return std::nullopt;
  if (declared > 0 && request.body.size() > declared) request.body.resize(declared);
  co_return request;
}

// The delivery's address and Host must name this bridge and carry the game's token.
std::optional<GameId> authorized_game(const BridgeService& service, const BridgeHead& head) {
  if (!head.host || *head.host != service.host) return std::nullopt;
  auto address = read_delivery_address(*head.path);
  if (!address || !service.key->accepts(address->game_id, address->token)) return std::nullopt;
  return address->game_id;
}

// Checks and keeps a delivery; answers the reply it gets. `accepted` is set for a delivery to be
// announced once its reply was written.
std::string_view take_delivery(BridgeService& service, const Request& request, Delivery& accepted,
                               std::optional<GameId>& game_id) {
  const auto game = authorized_game(service, request.head);
  if (!game) return kForbiddenReply;

  JsonPull pull(request.body);
  auto value = pull.read_json_value();
  if (!value || !pull.finish()) return kNotJsonReply;

  game_id = delivery_game_id(*value);
  if (game_id && *game_id != *game) return kForbiddenReply;
  accepted = std::make_shared<const JsonText>(*value);
  if (game_id) accepted = store_commentary(service.app.state.commentary, *game_id, std::move(accepted));
  return kAcceptedReply;
}

awaitable<void> serve_delivery(ConnectionPtr c, BridgeService& service, const Request& request) {
  Delivery accepted;
  std::optional<GameId> game_id;
  const std::string_view reply = take_delivery(service, request, accepted, game_id);
  const bool written = co_await write_reply(c, service.limits.write_time, reply);
  if (written && accepted) announce_commentary(service.app, game_id, std::move(accepted));
}

awaitable<void> serve(ConnectionPtr c, std::shared_ptr<BridgeService> service) {
  auto request = co_await read_request(c, service->limits);
  if (!request) co_return;
  switch (route_of(request->head)) {
    case BridgeRoute::Delivery:
      co_await serve_delivery(c, *service, *request);
      break;
    case BridgeRoute::Preflight:
      co_await write_reply(c, service->limits.write_time, kPreflightReply);
      break;
    case BridgeRoute::Other:
      co_await write_reply(c, service->limits.write_time, kNotAllowedReply);
      break;
  }
}

// Counts the connection as served until the coroutine ends, however it ends.
struct Counted {
  explicit Counted(std::shared_ptr<BridgeService> s) : service(std::move(s)) {}
  ~Counted() { service->open_connections.fetch_sub(1); }
  std::shared_ptr<BridgeService> service;
};

}  // namespace

awaitable<void> handle_bridge_request(tcp::socket client, std::shared_ptr<BridgeService> service) {
  Counted counted(service);
  auto c = std::make_shared<Connection>(std::move(client));
  co_await serve(c, service);
  close(c);
}

}  // namespace tarvik::commentary
