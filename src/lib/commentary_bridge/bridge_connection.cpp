#include "commentary_bridge/bridge_connection.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <optional>
#include <string_view>

#include "commentary_bridge/bridge_replies.hpp"
#include "commentary_bridge/bridge_request.hpp"
#include "commentary_bridge/commentary_delivery.hpp"
#include "base/utf8.hpp"
#include "commentary_bridge/commentary_state.hpp"
#include "core/json_pull.hpp"

namespace tarvik::commentary {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// The socket and its deadline, shared by the coroutine and the timer's handler, both on the
// connection's strand; `place` is guarded by the service's places mutex.
struct BridgeConnection {
  explicit BridgeConnection(tcp::socket accepted)
      : socket(std::move(accepted)), timer(socket.get_executor()), accepted_at(Clock::now()) {}

  tcp::socket socket;
  asio::steady_timer timer;
  const Clock::time_point accepted_at;
  bool timed_out = false;
  enum class Place { Untrusted, Trusted, Given };
  Place place = Place::Untrusted;
  // The request line came and shows no game's token: the place may be given up at once.
  bool claim_lost = false;
  std::list<std::weak_ptr<BridgeConnection>>::iterator in_untrusted;
};

namespace {

using ConnectionPtr = std::shared_ptr<BridgeConnection>;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
// The size of each read of the request head.
constexpr std::size_t kHeadReadBytes = 4096;
// How much of a connection just accepted is looked at for its request line.
constexpr std::size_t kLinePeekBytes = 1024;

void close_socket(BridgeConnection& c) {
  boost::system::error_code ignored;
  if (!c.socket.is_open()) return;
  c.socket.shutdown(tcp::socket::shutdown_both, ignored);
  c.socket.close(ignored);
}

// When `due` passes first, the socket is closed: its pending operation fails, and `timed_out`
// tells the coroutine why.
void arm_deadline(const ConnectionPtr& c, Clock::time_point due) {
  c->timer.expires_at(due);
  c->timer.async_wait([c](boost::system::error_code ec) {
    if (ec) return;
    c->timed_out = true;
    close_socket(*c);
  });
}

// What had arrived of the request when the connection was accepted.
enum class Arrival {
  Unfinished,        // nothing yet, or not the whole request line
  LineWithToken,     // a request line that shows a game's token
  LineWithoutToken,  // a request line that shows none
};

// Looks at what has arrived on a connection just accepted, leaving it on the socket for the
// connection's own reads: a writer's request line normally comes with its connection.
Arrival peek_arrival(tcp::socket& socket, const BridgeService& service) {
  std::array<char, kLinePeekBytes> bytes{};
  boost::system::error_code ec;
  socket.non_blocking(true, ec);
  if (ec) return Arrival::Unfinished;
  const std::size_t n = socket.receive(asio::buffer(bytes), tcp::socket::message_peek, ec);
  const std::string_view arrived(bytes.data(), ec ? 0 : n);
  if (arrived.find('\n') == std::string_view::npos) return Arrival::Unfinished;
  const auto address = delivery_line_address(arrived);
  return address && service.key->accepts(address->game_id, address->token) ? Arrival::LineWithToken
                                                                           : Arrival::LineWithoutToken;
}

// The place of a connection (see BridgeLimits::max_connections). False: every place is taken by
// a connection that keeps it.
bool take_place(BridgeService& service, const ConnectionPtr& c, Arrival arrival) {
  const bool shows_token = arrival == Arrival::LineWithToken;
  ConnectionPtr given_up;
  {
    std::lock_guard lock(service.places_mutex);
    if (service.untrusted.size() + service.trusted >= service.limits.max_connections) {
      const auto claim_ends = c->accepted_at - service.limits.start_time;
      auto lost = std::find_if(service.untrusted.begin(), service.untrusted.end(), [&](const auto& weak) {
        auto held = weak.lock();
        return !held || held->claim_lost || held->accepted_at <= claim_ends;
      });
      // A connection that has shown a game's token takes the place of the oldest one that has not,
      // however young that one is.
      if (lost == service.untrusted.end() && shows_token) lost = service.untrusted.begin();
      if (lost == service.untrusted.end()) return false;
      given_up = lost->lock();
      service.untrusted.erase(lost);
      if (given_up) given_up->place = BridgeConnection::Place::Given;
    }
    if (shows_token) {
      ++service.trusted;
      c->place = BridgeConnection::Place::Trusted;
    } else {
      c->claim_lost = arrival == Arrival::LineWithoutToken;
      c->in_untrusted = service.untrusted.insert(service.untrusted.end(), c);
    }
  }
  // The connection that lost its claim gives its place up: it is closed on its own strand, where
  // its coroutine then ends without a reply.
  if (given_up)
    asio::dispatch(given_up->socket.get_executor(), [given_up] {
      given_up->timed_out = true;
      given_up->timer.cancel();
      close_socket(*given_up);
    });
  return true;
}

// A connection whose request line showed no token may give its place up to a newer one at once.
void lose_claim(BridgeService& service, BridgeConnection& c) {
  std::lock_guard lock(service.places_mutex);
  c.claim_lost = true;
}

// A connection whose request line showed a game's token keeps its place. False when it has already given
// its place up to a newer connection.
bool trust(BridgeService& service, BridgeConnection& c) {
  std::lock_guard lock(service.places_mutex);
  if (c.place != BridgeConnection::Place::Untrusted) return c.place == BridgeConnection::Place::Trusted;
  service.untrusted.erase(c.in_untrusted);
  ++service.trusted;
  c.place = BridgeConnection::Place::Trusted;
  return true;
}

void leave_place(BridgeService& service, BridgeConnection& c) {
  std::lock_guard lock(service.places_mutex);
  if (c.place == BridgeConnection::Place::Untrusted) service.untrusted.erase(c.in_untrusted);
  if (c.place == BridgeConnection::Place::Trusted) --service.trusted;
  c.place = BridgeConnection::Place::Given;
}

// Writes the whole reply within the write bound; false when it was not all written.
awaitable<bool> write_reply(ConnectionPtr c, std::chrono::milliseconds limit, std::string_view reply) {
  if (c->timed_out) co_return false;
  arm_deadline(c, Clock::now() + limit);
  auto [ec, written] = co_await asio::async_write(c->socket, asio::buffer(reply.data(), reply.size()), use_tuple);
  c->timer.cancel();
  co_return !ec && !c->timed_out && written == reply.size();
}

struct Request {
  BridgeHead head;
  std::string body;
};

// The delivery's address and Host must name this bridge and carry the game's token.
std::optional<GameId> authorized_game(const BridgeService& service, const BridgeHead& head) {
  if (!head.host || *head.host != service.host || !head.path) return std::nullopt;
  auto address = read_delivery_address(*head.path);
  if (!address || !service.key->accepts(address->game_id, address->token)) return std::nullopt;
  return address->game_id;
}

// Reads the head until it ends, whatever writes it came in. As soon as the request line has come,
// the connection keeps its place when the line shows a game's token and loses its claim to it
// otherwise. None when the peer sent nothing, a read failed, the head did not arrive in time or the
// place was given up; a head that never ended (the peer finished sending, or it grew past the
// bound) reads as a head without text.
awaitable<std::optional<Request>> read_head(ConnectionPtr c, BridgeService& service) {
  const BridgeLimits& limits = service.limits;
  HeadCollector collector(limits.read_bytes);
  std::array<char, kHeadReadBytes> chunk{};
  bool line_seen = false;
  while (collector.state() == HeadCollector::State::More) {
    const std::size_t want = std::min(chunk.size(), collector.room());
    auto [ec, n] = co_await c->socket.async_read_some(asio::buffer(chunk.data(), want), use_tuple);
    if (c->timed_out) co_return std::nullopt;
    if (ec == asio::error::eof && !collector.bytes().empty()) break;
    if (ec || n == 0) co_return std::nullopt;
    collector.add(std::string_view(chunk.data(), n));
    if (!line_seen && collector.bytes().find('\n') != std::string::npos) {
      line_seen = true;
      const auto address = delivery_line_address(collector.bytes());
      if (!address || !service.key->accepts(address->game_id, address->token))
        lose_claim(service, *c);
      else if (!trust(service, *c))
        co_return std::nullopt;
    }
  }
  Request request;
  if (collector.state() != HeadCollector::State::Complete) co_return request;
  request.head =
      read_bridge_head(std::string_view(collector.bytes()).substr(0, collector.head_end()), limits.body_bytes);
  request.body = collector.bytes().substr(collector.head_end());
  co_return request;
}

// How the body ended: as long as declared, shorter (the peer finished sending early), longer (more
// bytes came than declared: the peer and the bridge disagree on where the request ends), or not at
// all (a read failed or the deadline passed).
enum class BodyEnd { Whole, Short, Long, Failed };

// Reads the rest of a declared body; without a declared length the body is what came with the head.
awaitable<BodyEnd> read_body(ConnectionPtr c, const BridgeLimits& limits, Request& request) {
  if (!request.head.declared_length) co_return BodyEnd::Whole;
  const std::size_t declared = *request.head.declared_length;
  if (request.body.size() > declared) co_return BodyEnd::Long;
  while (request.body.size() < declared) {
    const std::size_t had = request.body.size();
    const std::size_t want = std::min(declared - had, limits.read_bytes);
    request.body.resize(had + want);
    auto [ec, got] = co_await c->socket.async_read_some(asio::buffer(request.body.data() + had, want), use_tuple);
    request.body.resize(had + got);
    if (c->timed_out) co_return BodyEnd::Failed;
    if (ec == asio::error::eof) co_return BodyEnd::Short;
    if (ec) co_return BodyEnd::Failed;
  }
  boost::system::error_code ec;
  if (c->socket.available(ec) > 0 && !ec) co_return BodyEnd::Long;
  co_return BodyEnd::Whole;
}

// Checks and keeps a delivery; answers the reply it gets. `accepted` is set for a delivery to be
// announced once its reply was written. A token is per game, so the body must name that game.
std::string_view take_delivery(BridgeService& service, const Request& request, BodyEnd body_end,
                               std::optional<GameId> game, Delivery& accepted, GameId& game_id) {
  if (!game) return kForbiddenReply;
  if (!request.head.declared_length) return kLengthRequiredReply;
  if (*request.head.declared_length > kLongestDelivery) return kTooLargeReply;
  if (body_end != BodyEnd::Whole || !is_valid_utf8(request.body)) return kBadRequestReply;

  JsonPull pull(request.body);
  auto value = pull.read_json_value();
  if (!value || !pull.finish()) return kBadRequestReply;

  const auto named = delivery_game_id(*value);
  if (!named) return kBadRequestReply;
  if (*named != *game) return kForbiddenReply;
  game_id = *named;
  // A delivery the store does not take (another sender's fuller one stays) is answered all the
  // same, and not announced.
  auto kept =
      store_commentary(service.app.state.get<CommentaryStore>(), game_id, std::make_shared<const JsonText>(*value),
                       DeliverySource::bridge(), commentary_rows(*value));
  if (kept) accepted = std::move(*kept);
  return kAcceptedReply;
}

awaitable<void> serve(ConnectionPtr c, std::shared_ptr<BridgeService> service) {
  const BridgeLimits& limits = service->limits;
  arm_deadline(c, c->accepted_at + limits.head_time);
  auto request = co_await read_head(c, *service);
  if (!request) co_return;

  const BridgeRoute route = route_of(request->head);
  std::optional<GameId> game;
  if (route == BridgeRoute::Delivery) game = authorized_game(*service, request->head);
  // A delivery with a game's token has the longer bound for its body; any other request must
  // arrive whole within the head's bound.
  if (game) {
    if (!trust(*service, *c)) co_return;
    arm_deadline(c, c->accepted_at + limits.request_time);
  }
  // A delivery without a length is refused before its body: where it would end is not known.
  // Nor is a body read that is longer than any delivery taken.
  const bool body_wanted =
      route != BridgeRoute::Malformed &&
      (!game || (request->head.declared_length && *request->head.declared_length <= kLongestDelivery));
  const BodyEnd body_end = body_wanted ? co_await read_body(c, limits, *request) : BodyEnd::Whole;
  if (body_end == BodyEnd::Failed) co_return;
  c->timer.cancel();
  if (c->timed_out) co_return;

  switch (route) {
    case BridgeRoute::Malformed: co_await write_reply(c, limits.write_time, kBadRequestReply); break;
    case BridgeRoute::Delivery: {
      Delivery accepted;
      GameId game_id = 0;
      const std::string_view reply = take_delivery(*service, *request, body_end, game, accepted, game_id);
      const bool written = co_await write_reply(c, limits.write_time, reply);
      if (written && accepted) announce_commentary(service->app, game_id, std::move(accepted));
      break;
    }
    case BridgeRoute::Other: co_await write_reply(c, limits.write_time, kNotAllowedReply); break;
  }
}

awaitable<void> handle_bridge_request(ConnectionPtr c, std::shared_ptr<BridgeService> service) {
  co_await serve(c, service);
  c->timer.cancel();
  // The place is free before the peer sees the end of the connection.
  leave_place(*service, *c);
  close_socket(*c);
}

}  // namespace

BridgePlaces count_places(BridgeService& service) {
  std::lock_guard lock(service.places_mutex);
  BridgePlaces places{service.trusted, service.untrusted.size(), 0};
  for (const auto& weak : service.untrusted)
    if (auto held = weak.lock(); held && held->claim_lost) ++places.claim_lost;
  return places;
}

void start_bridge_connection(tcp::socket client, std::shared_ptr<BridgeService> service) {
  auto c = std::make_shared<BridgeConnection>(std::move(client));
  if (!take_place(*service, c, peek_arrival(c->socket, *service))) {
    close_socket(*c);
    return;
  }
  boost::system::error_code ignored;
  c->socket.set_option(tcp::no_delay(true), ignored);
  auto executor = c->socket.get_executor();
  asio::co_spawn(executor, handle_bridge_request(std::move(c), std::move(service)), asio::detached);
}

}  // namespace tarvik::commentary
