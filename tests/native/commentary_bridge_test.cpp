// The commentary bridge on a free loopback port, with raw sockets as its peers.
#include "commentary_bridge/commentary_bridge.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "bridge_churn.hpp"
#include "commentary_bridge/bridge_request.hpp"
#include "proxy_test_support.hpp"
#include "test_support.hpp"
#include "commentary_bridge/commentary_state.hpp"

namespace tarvik {
namespace {

using commentary::BridgeRoute;
using testing::PeerSocket;

// No reply carries a cross-origin header.
const std::string kAccepted =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
const std::string kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
const std::string kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
const std::string kNotAllowed = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n";
const std::string kLengthRequired = "HTTP/1.1 411 Length Required\r\nContent-Length: 0\r\n\r\n";
const std::string kTooLarge = "HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\n\r\n";

TEST(CommentaryBridgeRequest, HeadReading) {
  struct Case {
    std::string bytes;
    bool ended;  // the head ends within the bytes
    std::optional<std::size_t> declared;
    std::string method;
    std::optional<std::string> path;
    BridgeRoute route;
  };
  const std::size_t cap = 2097152;
  const auto none = std::nullopt;
  const Case cases[] = {
      {"POST /commentary HTTP/1.1\r\nContent-Length: 12\r\n\r\n", true, 12, "POST", "/commentary",
       BridgeRoute::Delivery},
      {"post /x/commentary/y?z=1 HTTP/1.1\r\nCONTENT-LENGTH: 5\r\n\r\n", true, 5, "post", "/x/commentary/y?z=1",
       BridgeRoute::Delivery},
      // Pre-flights are served like any other method the bridge does not take.
      {"OPTIONS /commentary HTTP/1.1\r\nOrigin: x\r\n\r\n", true, none, "OPTIONS", "/commentary", BridgeRoute::Other},
      {"options  \t /commentary\r\n\r\n", true, none, "options", "/commentary", BridgeRoute::Other},
      {"POST /Commentary HTTP/1.1\r\n\r\n", true, none, "POST", "/Commentary", BridgeRoute::Other},
      {"GET /commentary HTTP/1.1\r\n\r\n", true, none, "GET", "/commentary", BridgeRoute::Other},
      {"POST\r\n\r\n", true, none, "POST", std::nullopt, BridgeRoute::Other},
      // No end of the head in the first read: nothing of it counts.
      {"POST /commentary HTTP/1.1\r\nContent-Length: 5\r\n", false, none, "", std::nullopt, BridgeRoute::Other},
      {"\r\n\r", false, none, "", std::nullopt, BridgeRoute::Other},
      // A head that is not UTF-8 has no text.
      {"POST /commentary\xff HTTP/1.1\r\nContent-Length: 5\r\n\r\n", true, none, "", std::nullopt, BridgeRoute::Other},
      // Length values are plain decimal digits; the cap lowers a larger one.
      {"POST /commentary\r\nContent-Length:  0 \r\n\r\n", true, 0, "POST", "/commentary", BridgeRoute::Delivery},
      {"POST /commentary\r\nContent-Length: 3000000\r\n\r\n", true, cap, "POST", "/commentary", BridgeRoute::Delivery},
      // The request line is not a header line.
      {"content-length: 4\r\n\r\n", true, none, "content-length:", "4", BridgeRoute::Other},
  };
  for (const auto& c : cases) {
    const auto head = commentary::read_bridge_head(c.bytes, cap);
    EXPECT_EQ(head.head_end, c.ended ? c.bytes.find("\r\n\r\n") + 4 : 0) << c.bytes;
    EXPECT_EQ(head.declared_length, c.declared) << c.bytes;
    EXPECT_EQ(head.method, c.method) << c.bytes;
    EXPECT_EQ(head.path, c.path) << c.bytes;
    EXPECT_FALSE(head.malformed) << c.bytes;
    EXPECT_EQ(commentary::route_of(head), c.route) << c.bytes;
  }
  EXPECT_EQ(commentary::read_bridge_head("POST /c\r\nHost:  127.0.0.1:9 \r\n\r\n", cap).host,
            std::optional<std::string>("127.0.0.1:9"));
}

// Heads whose framing is in doubt are refused whole, whatever their method and path.
TEST(CommentaryBridgeRequest, MalformedHeads) {
  const char* const header_blocks[] = {
      "Content-Length: -1\r\n",
      "Content-Length: abc\r\n",
      "Content-Length: +12\r\n",
      "Content-Length: 1.0\r\n",
      "Content-Length:\r\n",
      "Content-Length: 1 2\r\n",
      "Content-Length: 99999999999999999999999\r\n",
      "Content-Length: 7\r\ncontent-length: 9\r\n",
      "Content-Length: 7\r\nContent-Length: 7\r\n",
      "Transfer-Encoding: chunked\r\nContent-Length: 7\r\n",
      "Transfer-Encoding: chunked\r\n",
      "Content-Length : 7\r\n",
      "Content-Length: 7\r\n continued\r\n",
      "No colon here\r\n",
      ": no name\r\n",
      "Host: 127.0.0.1:9\r\nhost: other\r\n",
  };
  for (const char* headers : header_blocks) {
    for (const char* line : {"POST /commentary/1/x HTTP/1.1\r\n", "OPTIONS /commentary HTTP/1.1\r\n"}) {
      const std::string bytes = std::string(line) + headers + "\r\n";
      const auto head = commentary::read_bridge_head(bytes, 2097152);
      EXPECT_TRUE(head.malformed) << bytes;
      EXPECT_EQ(commentary::route_of(head), BridgeRoute::Malformed) << bytes;
    }
  }
}

TEST(CommentaryBridgeRequest, DeliveryLines) {
  auto read = commentary::delivery_line_address;
  EXPECT_FALSE(read("POST /commentary/42/abc HTTP/1.1"));  // the line has not ended yet
  ASSERT_TRUE(read("post /commentary/42/abc HTTP/1.1\r\nHo"));
  EXPECT_EQ(read("post /commentary/42/abc HTTP/1.1\r\nHo")->game_id, 42);
  EXPECT_EQ(read("POST /commentary/42/abc\n")->token, "abc");
  for (const char* other : {"GET /commentary/42/abc HTTP/1.1\r\n", "POST /commentary/42 HTTP/1.1\r\n", "POST\r\n",
                            "\r\n", "POST /commentary/42/ab\xff HTTP/1.1\r\n"})
    EXPECT_FALSE(read(other)) << other;
}

TEST(CommentaryBridgeRequest, DeliveryAddresses) {
  auto read = commentary::read_delivery_address;
  ASSERT_TRUE(read("/commentary/42/abc"));
  EXPECT_EQ(read("/commentary/42/abc")->game_id, 42);
  EXPECT_EQ(read("/commentary/-3/abc?x=1")->token, "abc");
  EXPECT_EQ(read("/commentary/-3/abc?x=1")->game_id, -3);
  for (const char* bad :
       {"/commentary", "/commentary/42", "/commentary/42/", "/commentary//abc", "/commentary/4x/abc",
        "/commentary/42/a/b", "/x/commentary/42/abc", "/commentary/99999999999999999999/abc", "/commentary/+4/abc"}) {
    EXPECT_FALSE(read(bad)) << bad;
  }
  EXPECT_EQ(commentary::delivery_path(-3, "ab"), "/commentary/-3/ab");
}

class CommentaryBridgeTest : public testing::CoreFixture {
 protected:
  CommentaryBridgeTest() {
    main = platform.add_window("main", "tarvik://app/main.html");
    commentary::BridgeLimits limits;
    limits.head_time = std::chrono::milliseconds(2000);
    limits.request_time = std::chrono::milliseconds(3000);
    limits.max_connections = 4;
    restart(limits);
  }
  // A bridge with these limits in place of the running one.
  void restart(const commentary::BridgeLimits& limits) {
    if (bridge) bridge->stop();
    bridge = std::make_unique<commentary::CommentaryBridge>(
        workers.io(), commentary::CommentaryBridgeOptions{"127.0.0.1", 0, limits});
    testing::StderrCapture err;
    EXPECT_TRUE(bridge->start(app));
    port = *bridge->port();
    // The line names the port the system chose, not the 0 asked for.
    EXPECT_NE(port, 0);
    EXPECT_EQ(err.text(), "[commentary] Bridge listening on http://" + host() + "\n");
  }
  // A bridge whose deadlines are beyond the test's guard time, with these places.
  void restart_with_places(std::size_t max_connections, std::chrono::milliseconds start_time) {
    commentary::BridgeLimits limits;
    limits.head_time = std::chrono::seconds(60);
    limits.request_time = std::chrono::seconds(60);
    limits.start_time = start_time;
    limits.max_connections = max_connections;
    restart(limits);
  }
  ~CommentaryBridgeTest() override { bridge->stop(); }

  std::string path_for(GameId id) {
    auto url = *bridge->delivery_url(id);
    return url.substr(url.find("/commentary/"));
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port); }

  // Sends `bytes` and answers everything the bridge wrote before it closed the connection.
  std::string exchange(std::string_view bytes) {
    auto peer = PeerSocket::connect_to(port);
    EXPECT_TRUE(peer.send(bytes));
    return peer.read_to_end();
  }
  std::string post(const std::string& path, const std::string& body, const std::string& extra = "") {
    return exchange("POST " + path + " HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\n" + extra +
                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }

  // Runs the event loop's queue until an event has arrived (or a second has passed).
  void settle_events(std::size_t count) {
    for (int i = 0; i < 100 && main->events.size() < count; ++i) {
      platform.run_posted();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    platform.run_posted();
  }
  Json stored(GameId id) { return lookup_json_by_game(state.get<commentary::CommentaryStore>(), id); }

  // Waits until the bridge serves this many connections with and without a token, and this many of
  // the latter have lost their claim (or 5 s passed).
  void places_become(std::size_t with_token, std::size_t without_token, std::size_t claim_lost = 0) {
    auto now = bridge->places();
    auto differ = [&] {
      return now.with_token != with_token || now.without_token != without_token || now.claim_lost != claim_lost;
    };
    for (int i = 0; i < 500 && differ(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      now = bridge->places();
    }
    ASSERT_EQ(now.with_token, with_token) << "connections with a token";
    ASSERT_EQ(now.without_token, without_token) << "connections without a token";
    ASSERT_EQ(now.claim_lost, claim_lost) << "connections that lost their claim";
  }

  std::shared_ptr<platform::fake::FakeWindow> main;
  std::unique_ptr<commentary::CommentaryBridge> bridge;
  uint16_t port = 0;
};

TEST_F(CommentaryBridgeTest, ADeliveryIsStoredAnsweredThenAnnounced) {
  const std::string body = R"({"gameId":42,"teams":["A","B"],"commentaries":[]})";
  EXPECT_EQ(post(path_for(42), body), kAccepted);
  EXPECT_EQ(stored(42), Json::parse(body));
  settle_events(1);
  ASSERT_EQ(main->events.size(), 1u);
  EXPECT_EQ(main->events[0].first, "commentary-items-42");
  EXPECT_EQ(main->events[0].second, Json::parse(body));
}

// A token belongs to one game, so a body that names no game (or another) is refused: nothing is
// stored and nothing is announced to every window.
TEST_F(CommentaryBridgeTest, ABodyMustNameTheTokensGame) {
  struct Case {
    std::string body;
    const std::string& reply;
  };
  const Case cases[] = {
      {" 5 ", kBadRequest},
      {R"({"teams":["A","B"]})", kBadRequest},
      {R"({"gameId":"42"})", kBadRequest},
      {R"({"gameId":42.0})", kBadRequest},
      {R"({"gameId":4.2e1})", kBadRequest},
      {R"({"gameId":null})", kBadRequest},
      {R"({"gameId":18446744073709551615})", kBadRequest},
      {R"([{"gameId":42}])", kBadRequest},
      {R"("42")", kBadRequest},
      {R"({"gameId":43})", kForbidden},
  };
  for (const auto& c : cases) EXPECT_EQ(post(path_for(42), c.body), c.reply) << c.body;
  settle_events(1);
  EXPECT_TRUE(main->events.empty());
  EXPECT_EQ(stored(42), Json(nullptr));
  EXPECT_EQ(stored(43), Json(nullptr));
}

TEST_F(CommentaryBridgeTest, RepliesByMethodAndPath) {
  EXPECT_EQ(exchange("OPTIONS /commentary HTTP/1.1\r\nOrigin: https://x.example\r\n"
                     "Access-Control-Request-Method: POST\r\n\r\n"),
            kNotAllowed);
  EXPECT_EQ(exchange("options /x/commentary/y?z=1 HTTP/1.1\r\n\r\n"), kNotAllowed);
  EXPECT_EQ(exchange("OPTIONS " + path_for(1) + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"), kNotAllowed);
  EXPECT_EQ(exchange("GET " + path_for(1) + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n"), kNotAllowed);
  EXPECT_EQ(exchange("POST /Commentary/1/x HTTP/1.1\r\n\r\n{}"), kNotAllowed);
  // The head never ended: the peer finished sending before its empty line.
  {
    auto peer = PeerSocket::connect_to(port);
    ASSERT_TRUE(peer.send("POST " + path_for(1) + " HTTP/1.1\r\nHost: " + host() + "\r\n"));
    peer.shutdown_send();
    EXPECT_EQ(peer.read_to_end(), kNotAllowed);
  }
  // Lower-case method with the delivery address and a query.
  EXPECT_EQ(exchange("post " + path_for(6) + "?z=1 HTTP/1.1\r\nHost: " + host() +
                     "\r\ncontent-LENGTH: 12\r\n\r\n"
                     R"({"gameId":6})"),
            kAccepted);
  EXPECT_EQ(stored(6), (Json{{"gameId", 6}}));
}

TEST_F(CommentaryBridgeTest, BodiesThatAreNotOneJsonValue) {
  for (const std::string& body : {std::string(), std::string("{"), std::string(R"({"gameId":1} {})"),
                                  std::string("nul"), std::string("[1,]"), std::string(200, '[')}) {
    EXPECT_EQ(post(path_for(1), body), kBadRequest) << body;
  }
  // Nesting beyond the reader's depth limit is refused, not recursed into.
  EXPECT_EQ(post(path_for(1), std::string(5000, '[') + std::string(5000, ']')), kBadRequest);
  settle_events(1);
  EXPECT_TRUE(main->events.empty());
  EXPECT_EQ(stored(1), Json(nullptr));
}

TEST_F(CommentaryBridgeTest, AuthenticationOfDeliveries) {
  const std::string body = R"({"gameId":42})";
  const std::string good = path_for(42);
  std::string wrong = good;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  struct Case {
    std::string request;
    const char* why;
  };
  const Case cases[] = {
      {"POST /commentary HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 13\r\n\r\n" + body, "no token"},
      {"POST " + wrong + " HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 13\r\n\r\n" + body, "wrong token"},
      {"POST " + path_for(43) + " HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 13\r\n\r\n" + body,
       "another game's token"},
      {"POST " + good + " HTTP/1.1\r\nHost: rebound.example:" + std::to_string(port) +
           "\r\nContent-Length: 13\r\n\r\n" + body,
       "foreign host"},
      {"POST " + good + " HTTP/1.1\r\nContent-Length: 13\r\n\r\n" + body, "no host"},
  };
  for (const auto& c : cases) EXPECT_EQ(exchange(c.request), kForbidden) << c.why;
  settle_events(1);
  EXPECT_TRUE(main->events.empty());
  EXPECT_EQ(stored(42), Json(nullptr));
  EXPECT_EQ(stored(43), Json(nullptr));
  EXPECT_EQ(post(good, body), kAccepted);
}

TEST_F(CommentaryBridgeTest, ABodyInSeveralSegmentsIsReadWhole) {
  {
    auto peer = PeerSocket::connect_to(port);
    const std::string body = R"({"gameId":77,"clock":"12:34"})";
    ASSERT_TRUE(peer.send("POST " + path_for(77) + " HTTP/1.1\r\nHost: " + host() +
                          "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    for (std::size_t at = 0; at < body.size(); at += 7) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_TRUE(peer.send(body.substr(at, 7)));
    }
    EXPECT_EQ(peer.read_to_end(), kAccepted);
    EXPECT_EQ(stored(77), Json::parse(body));
  }
}

// Deliveries with the game's token are read as strictly as HTTP/1.1 asks: where the body ends must
// be beyond doubt, and the body must be UTF-8. Nothing of a refused delivery is stored or announced.
TEST_F(CommentaryBridgeTest, DeliveriesAreReadStrictly) {
  const std::string body = R"({"gameId":81,"x":"ok"})";
  const std::string start = "POST " + path_for(81) + " HTTP/1.1\r\nHost: " + host() + "\r\n";
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  // Two bodies of the same length as `body` that are not UTF-8: a byte that never starts a
  // character, and a lead byte followed by no continuation byte.
  const std::string not_utf8 = "{\"gameId\":81,\"x\":\"o\xff\"}";
  const std::string broken = "{\"gameId\":81,\"x\":\"\xc3(\"}";
  const std::string too_long = R"({"gameId":81,"x":")" + std::string(1024 * 1024, 'a') + R"("})";
  struct Case {
    std::string request;
    bool end_sending;  // the peer ends its sending side after the request
    const std::string& reply;
    const char* why;
  };
  const Case cases[] = {
      {start + "Content-Length: -1\r\n\r\n" + body, false, kBadRequest, "negative length"},
      {start + "Content-Length: abc\r\n\r\n" + body, false, kBadRequest, "length not a number"},
      {start + "\r\n" + body, false, kLengthRequired, "no length, with a body"},
      {start + "\r\n", true, kLengthRequired, "no length, no body"},
      {start + "Content-Length: 0\r\n\r\n" + body, false, kBadRequest, "length 0 with a body"},
      {start + "Transfer-Encoding: chunked\r\n" + length + "\r\n" + body, false, kBadRequest, "chunked and length"},
      {start + length + length + "\r\n" + body, false, kBadRequest, "two length lines"},
      {start + "Content-Length: 7\r\n" + length + "\r\n" + body, false, kBadRequest, "two differing length lines"},
      {start + "Content-Length: 100\r\n\r\n" + body, true, kBadRequest, "body shorter than declared, then the end"},
      {start + length + "\r\n" + body + "garbage", false, kBadRequest, "more bytes than declared"},
      {start + length + "\r\n" + not_utf8, false, kBadRequest, "body not UTF-8"},
      {start + length + "\r\n" + broken, false, kBadRequest, "body with a broken sequence"},
      {start + "Content-Length: " + std::to_string(too_long.size()) + "\r\n\r\n", true, kTooLarge,
       "longer than any real delivery"},
  };
  for (const auto& c : cases) {
    auto peer = PeerSocket::connect_to(port);
    ASSERT_TRUE(peer.send(c.request)) << c.why;
    if (c.end_sending) peer.shutdown_send();
    EXPECT_EQ(peer.read_to_end(), c.reply) << c.why;
  }
  settle_events(1);
  EXPECT_TRUE(main->events.empty());
  EXPECT_EQ(stored(81), Json(nullptr));
  // The same delivery, well formed, is taken.
  EXPECT_EQ(exchange(start + length + "\r\n" + body), kAccepted);
  EXPECT_EQ(stored(81), Json::parse(body));
}

// A length beyond any delivery is answered at once: not a byte of the body is waited for.
TEST_F(CommentaryBridgeTest, ALengthBeyondAnyDeliveryIsRefusedBeforeTheBody) {
  auto peer = PeerSocket::connect_to(port);
  ASSERT_TRUE(
      peer.send("POST " + path_for(5) + " HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 3000000\r\n\r\n"));
  EXPECT_EQ(peer.read_to_end(), kTooLarge);
}

TEST_F(CommentaryBridgeTest, SilentOrSlowPeersAreClosedWithoutAReply) {
  {
    auto peer = PeerSocket::connect_to(port);
    EXPECT_EQ(peer.read_to_end(), "");
  }
  {
    auto peer = PeerSocket::connect_to(port);
    ASSERT_TRUE(peer.send("POST " + path_for(9) + " HTTP/1.1\r\nHost: " + host() +
                          "\r\nContent-Length: 20\r\n\r\n"
                          R"({"gameId":9})"));
    EXPECT_EQ(peer.read_to_end(), "");
  }
  {
    auto peer = PeerSocket::connect_to(port);
    peer.shutdown_send();
    EXPECT_EQ(peer.read_to_end(), "");
  }
  settle_events(1);
  EXPECT_TRUE(main->events.empty());
  EXPECT_EQ(stored(9), Json(nullptr));
}

// A head is read until it ends, whatever writes it came in. The bridge's deadlines are far beyond
// the pause between the writes, also on a machine busy enough to hold this thread for seconds.
TEST_F(CommentaryBridgeTest, AHeadInSeveralWritesIsReadWhole) {
  restart_with_places(4, std::chrono::milliseconds(100));
  const std::string body = R"({"gameId":12})";
  const std::string request = "POST " + path_for(12) + " HTTP/1.1\r\nHost: " + host() +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  // Cut inside the request line, inside the Host value, between the CR LF pairs of the head's end.
  for (const std::size_t cut :
       {std::size_t(3), request.find("Host: ") + 9, request.find("\r\n\r\n") + 2, request.find("\r\n\r\n") + 3}) {
    auto peer = PeerSocket::connect_to(port);
    ASSERT_TRUE(peer.send(request.substr(0, cut)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(peer.send(request.substr(cut)));
    EXPECT_EQ(peer.read_to_end(), kAccepted) << "cut at " << cut;
  }
  EXPECT_EQ(stored(12), Json::parse(body));
  // A head that fills the read bound without ending is not waited for.
  auto peer = PeerSocket::connect_to(port);
  std::string endless = "POST " + path_for(12) + " HTTP/1.1\r\nX: ";
  endless.resize(65536, 'a');
  ASSERT_TRUE(peer.send(endless));
  EXPECT_EQ(peer.read_to_end(), kNotAllowed);
}

TEST_F(CommentaryBridgeTest, TwoHostLinesAreABadRequest) {
  const std::string body = R"({"gameId":13})";
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  for (const std::string& hosts :
       {"Host: " + host() + "\r\nHost: " + host() + "\r\n", "Host: " + host() + "\r\nhost: rebound.example\r\n",
        "HOST: rebound.example\r\nHost: " + host() + "\r\n"}) {
    EXPECT_EQ(exchange("POST " + path_for(13) + " HTTP/1.1\r\n" + hosts + length + "\r\n" + body), kBadRequest)
        << hosts;
    EXPECT_EQ(exchange("OPTIONS /commentary HTTP/1.1\r\n" + hosts + "\r\n"), kBadRequest) << hosts;
  }
  settle_events(1);
  EXPECT_TRUE(main->events.empty());
  EXPECT_EQ(stored(13), Json(nullptr));
}

// The head has a short deadline of its own: a peer that sends a head slowly, or not at all, is
// closed long before the bound of a whole delivery (which is beyond the test's guard time here).
TEST_F(CommentaryBridgeTest, TheHeadHasAShortDeadlineOfItsOwn) {
  commentary::BridgeLimits limits;
  limits.head_time = std::chrono::milliseconds(300);
  limits.request_time = std::chrono::seconds(60);
  limits.max_connections = 4;
  restart(limits);
  auto silent = PeerSocket::connect_to(port);
  auto dribbling = PeerSocket::connect_to(port);
  ASSERT_TRUE(dribbling.send("POST " + path_for(3) + " HT"));
  EXPECT_EQ(silent.read_to_end(), "");
  EXPECT_EQ(dribbling.read_to_end(), "");
  // A request without the game's token must arrive whole within the head's bound too.
  auto refused = PeerSocket::connect_to(port);
  ASSERT_TRUE(refused.send("POST /commentary/3/x HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 50\r\n\r\n{"));
  EXPECT_EQ(refused.read_to_end(), "");
}

// Idle or slow peers without a token cannot keep deliveries out: when every place is taken, a new
// connection takes the place of the oldest one that has not shown a token in time.
TEST_F(CommentaryBridgeTest, PeersWithoutATokenCannotKeepDeliveriesOut) {
  restart_with_places(4, std::chrono::milliseconds(0));
  std::vector<PeerSocket> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(PeerSocket::connect_to(port));
    // Connections that send a little of a head, or a head without a token, and then nothing; the
    // idle ones are accepted last, after the system has held them.
    if (i == 0) {
      ASSERT_TRUE(held.back().send("PO"));
    }
    if (i == 2) {
      ASSERT_TRUE(
          held.back().send("POST /commentary/5/x HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 9\r\n\r\n{"));
    }
  }
  places_become(0, 4, 1);
  const std::string body = R"({"gameId":5})";
  EXPECT_EQ(post(path_for(5), body), kAccepted);
  EXPECT_EQ(stored(5), Json::parse(body));
  // The oldest held connection gave its place up, closed without a reply.
  EXPECT_EQ(held[0].read_to_end(), "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(post(path_for(5), body), kAccepted) << i;
  held.clear();
  places_become(0, 0);

  // Deliveries with a token keep their places: with every place held by one whose body is still on
  // its way, a new connection is closed as it comes.
  std::vector<PeerSocket> delivering;
  for (int i = 0; i < 4; ++i) {
    delivering.push_back(PeerSocket::connect_to(port));
    ASSERT_TRUE(delivering.back().send("POST " + path_for(6) + " HTTP/1.1\r\nHost: " + host() +
                                       "\r\nContent-Length: 12\r\n\r\n{\"gameId\""));
  }
  places_become(4, 0);
  auto extra = PeerSocket::connect_to(port);
  extra.send("OPTIONS /commentary HTTP/1.1\r\n\r\n");
  EXPECT_EQ(extra.read_to_end(), "");
  for (auto& peer : delivering) {
    ASSERT_TRUE(peer.send(":6}"));
    EXPECT_EQ(peer.read_to_end(), kAccepted);
  }
  EXPECT_EQ(stored(6), (Json{{"gameId", 6}}));
  EXPECT_EQ(exchange("OPTIONS /commentary HTTP/1.1\r\n\r\n"), kNotAllowed);
}

// A connection keeps its place from its accept until its request line is due, and for good once
// that line shows a game's token: a delivery whose head is still arriving is never pushed out, while
// a line without a token gives the place up at once.
TEST_F(CommentaryBridgeTest, ADeliveryWhoseHeadIsArrivingKeepsItsPlace) {
  restart_with_places(2, std::chrono::seconds(60));
  const std::string body = R"({"gameId":8})";
  auto delivering = PeerSocket::connect_to(port);
  ASSERT_TRUE(delivering.send("POST " + path_for(8) + " HTTP/1.1\r\n"));
  places_become(1, 0);
  auto idle = PeerSocket::connect_to(port);
  places_become(1, 1);
  // Every place is held by a connection that keeps it: the newcomer is closed as it comes.
  auto newcomer = PeerSocket::connect_to(port);
  EXPECT_EQ(newcomer.read_to_end(), "");
  ASSERT_TRUE(delivering.send("Host: " + host() + "\r\nContent-Length: 12\r\n\r\n" + body));
  EXPECT_EQ(delivering.read_to_end(), kAccepted);
  EXPECT_EQ(stored(8), Json::parse(body));
  places_become(0, 1);

  // A request line without a token loses the claim: the next connection takes that place.
  auto refused = PeerSocket::connect_to(port);
  ASSERT_TRUE(refused.send("POST /commentary/8/x HTTP/1.1\r\n"));
  places_become(0, 2, 1);
  EXPECT_EQ(post(path_for(8), body), kAccepted);
  EXPECT_EQ(refused.read_to_end(), "");
}

// A writer whose request line shows the game's token takes the place of a connection that has shown
// none, however young: what arrived with its connection is read before it is given a place.
TEST_F(CommentaryBridgeTest, AWriterWithATokenTakesThePlaceOfAYoungOneWithout) {
  restart_with_places(2, std::chrono::seconds(60));
  auto oldest = PeerSocket::connect_to(port);
  ASSERT_TRUE(oldest.send("PO"));
  places_become(0, 1);
  auto younger = PeerSocket::connect_to(port);
  ASSERT_TRUE(younger.send("POST /commentary/"));
  places_become(0, 2);
  // A newcomer without a token finds every place kept: it is closed as it comes.
  auto newcomer = PeerSocket::connect_to(port);
  ASSERT_TRUE(newcomer.send("POST /commentary/"));
  EXPECT_EQ(newcomer.read_to_end(), "");
  // One with the token takes the oldest one's place.
  const std::string body = R"({"gameId":22})";
  EXPECT_EQ(post(path_for(22), body), kAccepted);
  EXPECT_EQ(stored(22), Json::parse(body));
  EXPECT_EQ(oldest.read_to_end(), "");
  places_become(0, 1);
}

// Connections without a token cannot keep a writer that has one out, however fast they come back:
// idle ones, ones whose head comes slowly and ones whose body comes slowly, two hundred at a time
// against the program's own limits. Every delivery of the writer is answered, also when its head
// follows its connection late, as a busy writer's may.
TEST_F(CommentaryBridgeTest, ChurningPeersWithoutATokenCannotKeepAWriterOut) {
  const commentary::BridgeLimits limits;
  // The bridge weighs a late head when it arrives while the system still holds the silent connection.
  // A late writer holds its head back until a writer judged on its empty start would have been
  // pushed out (until the churn has ended more connections than there are places after its
  // connection), and at most kHeadHeld on its own clock, against a bridge that holds silent
  // connections six times as long. A head that a busy machine kept from the bridge past half that
  // hold is not a late head but a silent connection, which the bridge need not serve: that delivery
  // is made again, as many times as deliveries are asked for at the most.
  constexpr auto kHeadHeld = std::chrono::milliseconds(500);
  commentary::BridgeLimits late_limits;
  late_limits.silent_hold = std::chrono::seconds(3);
  const std::string body = R"({"gameId":21})";
  const auto request = [&] {
    return "POST " + path_for(21) + " HTTP/1.1\r\nHost: " + host() +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  constexpr int kPeers = 200;
  constexpr int kDeliveries = 300;
  constexpr int kLateDeliveries = 20;
  const int64_t ended_while_late = static_cast<int64_t>(limits.max_connections) + 8;
  for (const auto kind : {::bench::ChurnKind::Idle, ::bench::ChurnKind::SlowHead, ::bench::ChurnKind::SlowBody}) {
    const char* const churning = ::bench::churn_name(kind);
    // Answers how many of `count` deliveries were answered, each late one's head held back as above.
    const auto deliver = [&](::bench::ChurningPeers& churn, int count, bool late) {
      int answered = 0;
      int made_again = 0;
      for (int made = 0; made < count;) {
        auto writer = PeerSocket::connect_to(port);
        const auto connected = std::chrono::steady_clock::now();
        if (late) {
          const auto due = connected + kHeadHeld;
          const int64_t target = churn.ended() + ended_while_late;
          while (churn.ended() < target && std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const bool head_in_time = !late || std::chrono::steady_clock::now() - connected <
                                               std::chrono::milliseconds(late_limits.silent_hold) / 2;
        const bool accepted = writer.send(request()) && writer.read_to_end() == kAccepted;
        if (!head_in_time && made_again++ < count) continue;
        ++made;
        if (accepted) ++answered;
      }
      return answered;
    };
    // The bridge is full and pushes the peers out as they come.
    const auto churn_going = [&](::bench::ChurningPeers& churn) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (churn.ended() < 2 * kPeers && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return churn.ended() >= 2 * kPeers;
    };
    restart(limits);
    {
      ::bench::ChurningPeers churn(port, kind, kPeers, 21);
      ASSERT_TRUE(churn_going(churn)) << churning << ": the bridge did not end the churning connections";
      const int answered = deliver(churn, kDeliveries, false);
      EXPECT_GE(answered * 1000, kDeliveries * 999)
          << churning << ": " << answered << " of " << kDeliveries << " deliveries answered";
    }
    restart(late_limits);
    ::bench::ChurningPeers churn(port, kind, kPeers, 21);
    ASSERT_TRUE(churn_going(churn)) << churning << ": the bridge did not end the churning connections (late heads)";
    const int late_answered = deliver(churn, kLateDeliveries, true);
    EXPECT_EQ(late_answered, kLateDeliveries)
        << churning << ": " << late_answered << " of " << kLateDeliveries << " deliveries with a late head answered";
  }
  EXPECT_EQ(stored(21), Json::parse(body));
}

TEST_F(CommentaryBridgeTest, LaterStartsFindTheListenerRunning) {
  testing::StderrCapture err;
  EXPECT_TRUE(bridge->start(app));
  EXPECT_EQ(err.text(), "[commentary] Bridge already on " + host() + "\n");
  EXPECT_EQ(exchange("OPTIONS /commentary HTTP/1.1\r\n\r\n"), kNotAllowed);
}

TEST_F(CommentaryBridgeTest, AnotherProgramOnThePortGetsNoAddress) {
  commentary::CommentaryBridge second(workers.io(), commentary::CommentaryBridgeOptions{"127.0.0.1", port, {}});
  testing::StderrCapture err;
  EXPECT_FALSE(second.start(app));
  EXPECT_EQ(err.text(), "[commentary] Bridge already on 127.0.0.1:" + std::to_string(port) + "\n");
  EXPECT_EQ(second.delivery_url(1), std::nullopt);
  EXPECT_EQ(second.port(), std::nullopt);

  commentary::CommentaryBridge unbindable(workers.io(), commentary::CommentaryBridgeOptions{"203.0.113.9", 0, {}});
  testing::StderrCapture err2;
  EXPECT_FALSE(unbindable.start(app));
  EXPECT_EQ(err2.text().rfind("[commentary] Bridge bind failed: ", 0), 0u) << err2.text();
}

}  // namespace
}  // namespace tarvik
