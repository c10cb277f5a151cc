// The proxy's connections against a scripted upstream on loopback: the exact bytes each side sees.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "proxy_server/game_proxy_assignment.hpp"
#include "proxy_server/proxy_messages.hpp"
#include "proxy_test_support.hpp"

namespace tarvik::testing {
namespace {

using namespace std::chrono_literals;
using proxy::UpstreamProxy;

// The answer of most scripted upstreams here. The proxy passes it on byte for byte, so a client
// that has read this many bytes knows that its tunnel is open.
constexpr std::string_view kAgreed = "HTTP/1.1 200 Connection established\r\n\r\n";

// What reached the scripted upstream, in order.
class Recorder {
 public:
  void add(std::string bytes) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(bytes));
    }
    // Comes after the lock is released, so a woken reader does not run straight into a held mutex.
    added_.notify_all();
  }
  // Returns a copy, since the upstream's thread may still be adding. It does not wait, so it suits
  // a test that has already seen something the upstream sent or did after recording.
  std::vector<std::string> items() {
    std::lock_guard lock(mutex_);
    return items_;
  }
  // The items once there are `count` of them, or what there is after ten seconds: the upstream's
  // thread records on its own time.
  std::vector<std::string> items_once(size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait too, so items that came earlier count, and a
    // spurious wake-up does not end the wait.
    added_.wait_for(lock, 10s, [&] { return items_.size() >= count; });
    return items_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> items_;
};

// The prefix goes before each chunk read, not before each message: a message that arrives in two
// chunks would get it twice. Tests with a prefix therefore send a single byte at a time. An empty
// read means that the stream has ended.
void echo(PeerSocket& peer, std::string_view prefix = "") {
  for (std::string got = peer.read_some(); !got.empty(); got = peer.read_some())
    if (!peer.send(std::string(prefix) + got)) return;
}

// Records the tunnel request, agrees, then echoes.
std::function<void(PeerSocket&)> agree_and_echo(Recorder& recorder, std::string prefix = "") {
  // The recorder is held by reference and has to outlive the server that runs this script, which
  // is why tests declare it first. The prefix is copied, as the parameter is gone once this
  // function returns.
  return [&recorder, prefix](PeerSocket& peer) {
    recorder.add(peer.read_until("\r\n\r\n"));
    peer.send(kAgreed);
    echo(peer, prefix);
  };
}

// Sends `message` through an open tunnel and answers what comes back.
std::string round_trip(PeerSocket& client, const std::string& message) {
  client.send(message);
  // Expects as many bytes as were sent, so it fits an echo without a prefix. On a closed tunnel
  // the answer comes back short or empty, which callers see by comparing it.
  return client.read_exactly(message.size());
}

// The proxy writes a new request head and does not edit the client's. The method comes out in
// capitals, the version as HTTP/1.1 and the host with its port, followed by the upstream's
// credentials. The client's cookie, user agent and own proxy credential do not appear in the
// expected text.
TEST(ProxyConnection, TheUpstreamReceivesTheTargetWithItsOwnCredentialsOnly) {
  struct Case {
    const char* name;
    std::string username, password;
    // Takes the running proxy because the client's credential is asked from it, and returns the
    // packets to send one by one.
    std::function<std::vector<std::string>(const RunningProxy&)> pieces;
    std::string expected;
  } cases[] = {
      {"headers of the client are not passed on", "alice", "s3cret",
       [](const RunningProxy& p) {
         return std::vector<std::string>{
             "CONNECT bookmaker.example:443 HTTP/1.1\r\nHost: bookmaker.example:443\r\n"
             "User-Agent: WebKit\r\nCookie: a=b\r\n" +
             p.authorization() + "\r\n"};
       },
       "CONNECT bookmaker.example:443 HTTP/1.1\r\nHost: bookmaker.example:443\r\n"
       "Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\nConnection: keep-alive\r\n\r\n"},
      {"a lower-case method is served", "alice", "s3cret",
       [](const RunningProxy& p) {
         return std::vector<std::string>{"connect 10.1.2.3:8443 HTTP/1.0\r\n" + p.authorization() + "\r\n"};
       },
       "CONNECT 10.1.2.3:8443 HTTP/1.1\r\nHost: 10.1.2.3:8443\r\n"
       "Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\nConnection: keep-alive\r\n\r\n"},
      {"no upstream credentials still send the header", "", "",
       [](const RunningProxy& p) { return std::vector<std::string>{p.connect_request("[2001:db8::1]:443")}; },
       "CONNECT [2001:db8::1]:443 HTTP/1.1\r\nHost: [2001:db8::1]:443\r\n"
       "Proxy-Authorization: Basic Og==\r\nConnection: keep-alive\r\n\r\n"},
      {"a head in several packets", "u", "p",
       [](const RunningProxy& p) {
         std::string whole = p.connect_request("bookmaker.example:443");
         // The cuts come after 5 and after 35 bytes, so the three pieces together make up the
         // whole head and none of them is a complete one.
         return std::vector<std::string>{whole.substr(0, 5), whole.substr(5, 30), whole.substr(35)};
       },
       "CONNECT bookmaker.example:443 HTTP/1.1\r\nHost: bookmaker.example:443\r\n"
       "Proxy-Authorization: Basic dTpw\r\nConnection: keep-alive\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    ScriptedServer upstream(agree_and_echo(recorder));
    RunningProxy proxy(UpstreamProxy{"127.0.0.1", upstream.port(), c.username, c.password});
    auto client = PeerSocket::connect_to(proxy.port());
    for (const auto& piece : c.pieces(proxy)) {
      client.send(piece);
      std::this_thread::sleep_for(30ms);  // lets each piece arrive on its own
    }
    EXPECT_EQ(client.read_exactly(kAgreed.size()), kAgreed);
    EXPECT_EQ(round_trip(client, "ping"), "ping");
    // The upstream records the request before it agrees, and the client has read the agreement by
    // now, so the item is there without a wait. A single item also shows that a head in pieces led
    // to one request.
    EXPECT_EQ(recorder.items(), std::vector<std::string>{c.expected});
  }
}

// A client may send tunnel bytes in the same packet as its head. The proxy has to hold them until
// the upstream agrees and then send them ahead of what the client writes later. Sent too soon they
// would reach an upstream that is still deciding on the request, and dropped they would damage the
// stream.
TEST(ProxyConnection, BytesAfterTheHeadFollowTheAgreementAndPrecedeTheTunnel) {
  Recorder recorder;
  ScriptedServer upstream([&](PeerSocket& peer) {
    recorder.add(peer.read_until("\r\n\r\n"));
    // Gives a proxy that forwards too early the time to show it in the next read.
    std::this_thread::sleep_for(100ms);
    recorder.add(peer.read_waiting());  // nothing may come before the answer
    peer.send(kAgreed);
    // Nine bytes, five from the packet of the head and four sent after the agreement, and their
    // order is checked.
    recorder.add(peer.read_exactly(std::string_view("EARLYlate").size()));
  });
  RunningProxy proxy(UpstreamProxy{"127.0.0.1", upstream.port(), "u", "p"});
  auto client = PeerSocket::connect_to(proxy.port());
  client.send(proxy.connect_request("bookmaker.example:443") + "EARLY");
  EXPECT_EQ(client.read_exactly(kAgreed.size()), kAgreed);
  client.send("late");
  // The upstream's script ends after its third recording, which closes the tunnel. Waiting for
  // that end makes the items below complete.
  EXPECT_EQ(client.read_to_end(), "");
  auto items = recorder.items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1], "");
  EXPECT_EQ(items[2], "EARLYlate");
}

// Requests are judged before a connection to the upstream is made. A malformed or unfinished head
// gets the bad request reply, a missing or different credential the authentication reply, and a
// blocked host the bad gateway reply. A client that sends nothing gets no reply at all, whether it
// ends its side or just stays silent.
TEST(ProxyConnection, RefusedRequestsGetTheirReplyAndNeverReachTheUpstream) {
  const std::string bad_request(proxy::kBadRequestReply);
  const std::string bad_gateway(proxy::kBadGatewayReply);
  const std::string auth_required(proxy::kProxyAuthRequiredReply);
  // The row on 8192 bytes fills the limit exactly: its first line with the start of the next
  // header takes 37 bytes, and 8192 - 37 more follow without an empty line. Without that bound, a
  // head that does not end could grow as long as the client cares to send.
  struct Case {
    const char* name;
    std::function<std::string(const RunningProxy&)> bytes;
    bool end_sending;  // the client closes its sending side after the bytes
    std::string reply;
  } cases[] = {
      {"plain HTTP through the proxy",
       [](const RunningProxy& p) {
         // Carries the right credential, so the refusal can come only from the form of the
         // request. The other rows with a malformed first line do the same.
         return "GET http://example.com/ HTTP/1.1\r\nHost: example.com\r\n" + p.authorization() + "\r\n";
       },
       false, bad_request},
      {"two tokens", [](const RunningProxy& p) { return "CONNECT example.com:443\r\n" + p.authorization() + "\r\n"; },
       false, bad_request},
      {"empty first line", [](const RunningProxy& p) { return "\r\n" + p.connect_request("example.com:443"); }, false,
       bad_request},
      {"tabs between the tokens",
       [](const RunningProxy& p) { return "CONNECT\texample.com:443\tHTTP/1.1\r\n" + p.authorization() + "\r\n"; },
       false, bad_request},
      {"head cut short by the client's end",
       [](const RunningProxy&) { return std::string("CONNECT example.com:443 HTTP/1.1\r\nHost: example.com\r\n"); },
       true, bad_request},
      {"head cut short by the time bound",
       [](const RunningProxy&) { return std::string("CONNECT example.com:443 HTTP/1.1\r\n"); }, false, bad_request},
      {"head without an end within 8192 bytes",
       [](const RunningProxy&) { return "CONNECT example.com:443 HTTP/1.1\r\nX: " + std::string(8192 - 37, 'x'); },
       false, bad_request},
      {"no credential",
       [](const RunningProxy&) {
         return std::string("CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n");
       },
       false, auth_required},
      {"another credential",
       [](const RunningProxy&) {
         // Well formed but not the credential of this proxy, and answered in the same way as none.
         return "CONNECT example.com:443 HTTP/1.1\r\nProxy-Authorization: Basic " +
                proxy::basic_token("tarvik-game-window", "guess") + "\r\n\r\n";
       },
       false, auth_required},
      {"blocked host", [](const RunningProxy& p) { return p.connect_request("www.googletagmanager.com:443"); }, false,
       bad_gateway},
      {"blocked host in capitals with a trailing dot",
       [](const RunningProxy& p) { return p.connect_request("GOOGLETAGMANAGER.COM.:443"); }, false, bad_gateway},
      {"nothing, then the end", [](const RunningProxy&) { return std::string(); }, true, ""},
      {"nothing at all", [](const RunningProxy&) { return std::string(); }, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    ScriptedServer upstream(agree_and_echo(recorder));
    // The test limits bring their own time bounds, which the rows with an unfinished or empty head
    // wait for. They end by timeout and not by anything the client does.
    RunningProxy proxy(UpstreamProxy{"127.0.0.1", upstream.port(), "u", "p"}, test_limits());
    auto client = PeerSocket::connect_to(proxy.port());
    client.send(c.bytes(proxy));
    // Closes one direction only, so the client can still read the reply.
    if (c.end_sending) client.shutdown_send();
    // Reads to the end, which also checks that the proxy closes the connection after its reply.
    EXPECT_EQ(client.read_to_end(), c.reply);
    EXPECT_EQ(upstream.connections(), 0);
  }
}

// A complete answer head goes to the client as it came, even a refusal with its body or a line
// that is not HTTP, but a tunnel opens on a 200 alone. An answer that stays away, breaks off or
// grows past 4096 bytes is replaced by the bad gateway reply, and none of its bytes are passed on.
// A reset connection gives the client an end without a reply.
TEST(ProxyConnection, TheClientSeesTheUpstreamAnswerAndOnlyAnAgreementOpensTheTunnel) {
  const std::string refusal =
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"upstream\"\r\n"
      "Content-Length: 6\r\n\r\ndenied";
  struct Case {
    const char* name;
    std::function<void(PeerSocket&)> upstream;
    std::string reply;
    bool tunnel;
  } cases[] = {
      {"407 passed on unchanged",
       [&](PeerSocket& peer) {
         peer.read_until("\r\n\r\n");
         peer.send(refusal);
         // Keeps the upstream's side open until the proxy closes it, so the end that the client
         // sees is the proxy's own doing. Several scripts below end in the same way.
         peer.read_to_end();
       },
       refusal, false},
      {"HTTP/1.0 agreement",
       [](PeerSocket& peer) {
         peer.read_until("\r\n\r\n");
         peer.send("HTTP/1.0 200 Connection established\r\nProxy-agent: test\r\n\r\n");
         echo(peer);
       },
       "HTTP/1.0 200 Connection established\r\nProxy-agent: test\r\n\r\n", true},
      {"agreement split across packets",
       [](PeerSocket& peer) {
         peer.read_until("\r\n\r\n");
         peer.send("HTTP/1.");
         // The pauses let the parts arrive separately, with cuts inside the version and inside the
         // empty line that ends the head.
         std::this_thread::sleep_for(50ms);
         peer.send("1 200 OK\r\n");
         std::this_thread::sleep_for(50ms);
         peer.send("\r\n");
         echo(peer);
       },
       "HTTP/1.1 200 OK\r\n\r\n", true},
      {"bytes of the far end right after the agreement",
       [](PeerSocket& peer) {
         peer.read_until("\r\n\r\n");
         // The far end may speak first, and its bytes can share a packet with the agreement. They
         // belong to the tunnel and must not be lost with the parsed head.
         peer.send("HTTP/1.1 200 OK\r\n\r\nhello");
         echo(peer);
       },
       "HTTP/1.1 200 OK\r\n\r\nhello", true},
      {"not HTTP",
       [](PeerSocket& peer) {
         peer.read_until("\r\n\r\n");
         peer.send("SSH-2.0-OpenSSH_9.2\r\n\r\n");
         peer.read_to_end();
       },
       "SSH-2.0-OpenSSH_9.2\r\n\r\n", false},
      {"closed without a byte", [](PeerSocket& peer) { peer.read_until("\r\n\r\n"); },
       std::string(proxy::kBadGatewayReply), false},
      {"closed in the middle of the answer",
       [](PeerSocket& peer) {
         peer.read_until("\r\n\r\n");
         // The script returns here, which closes the connection in the middle of the status line.
         peer.send("HTTP/1.1 200 Conn");
       },
       std::string(proxy::kBadGatewayReply), false},
      {"no answer within the time bound",
       [](PeerSocket& peer) {
         peer.read_until("\r\n\r\n");
         peer.read_to_end();
       },
       std::string(proxy::kBadGatewayReply), false},
      {"an answer head without an end within 4096 bytes",
       [](PeerSocket& peer) {
         peer.read_until("\r\n\r\n");
         // The start of the head takes 20 bytes, so the upstream sends 4116 without an empty line
         // and passes the bound.
         peer.send("HTTP/1.1 200 OK\r\nX: " + std::string(4096, 'x'));
         peer.read_to_end();
       },
       std::string(proxy::kBadGatewayReply), false},
      {"connection reset before the answer",
       [](PeerSocket& peer) {
         peer.read_until("\r\n\r\n");
         peer.reset();
       },
       "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer upstream(c.upstream);
    RunningProxy proxy(UpstreamProxy{"127.0.0.1", upstream.port(), "u", "p"}, test_limits());
    auto client = PeerSocket::connect_to(proxy.port());
    client.send(proxy.connect_request("bookmaker.example:443"));
    if (c.tunnel) {
      // An open tunnel has no end to read up to, so the exact length is read here. The other
      // branch reads to the end, because there the proxy has to close.
      EXPECT_EQ(client.read_exactly(c.reply.size()), c.reply);
      EXPECT_EQ(round_trip(client, "ping"), "ping");
    } else {
      EXPECT_EQ(client.read_to_end(), c.reply);
    }
  }
}

// Failing to connect differs from connecting and getting a bad answer: here the client sees just
// the end of the connection, while an upstream that closes without a byte leads to the bad gateway
// reply.
TEST(ProxyConnection, AnUpstreamThatCannotBeReachedClosesTheClientWithoutAReply) {
  Recorder recorder;
  // Listens on the port of the empty host row. If the empty host were resolved to this machine,
  // the count at the end would not be 0.
  ScriptedServer loopback_service(agree_and_echo(recorder));
  StalledListener stalled;
  struct Case {
    const char* name;
    std::string host;
    uint16_t port;
  } cases[] = {
      {"nothing listens", "127.0.0.1", unused_port()},
      {"the connection is not taken within the time bound", "127.0.0.1", stalled.port()},
      // an empty host must not be taken for the local machine
      {"empty host", "", loopback_service.port()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunningProxy proxy(UpstreamProxy{c.host, c.port, "u", "p"}, test_limits());
    auto client = PeerSocket::connect_to(proxy.port());
    client.send(proxy.connect_request("bookmaker.example:443"));
    EXPECT_EQ(client.read_to_end(), "");
  }
  EXPECT_EQ(loopback_service.connections(), 0);
}

TEST(ProxyConnection, BulkBytesCrossTheTunnelIntactBothWaysAtOnce) {
  // Moved inside the kernel, and copied as where the kernel refuses; with a small step as well, so
  // that many partial moves happen, and with pipes that are widened while bytes flow.
  struct Case {
    const char* name;
    bool in_kernel;
    std::size_t step_bytes;
  };
  for (const Case& c : {Case{"in the kernel", true, 64 * 1024}, Case{"in the kernel, 4 KiB steps", true, 4096},
                        Case{"in the kernel, pipes widened to 1 MiB as they fill", true, 1024 * 1024},
                        Case{"copied", false, 64 * 1024}}) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    ScriptedServer upstream(agree_and_echo(recorder));
    // Starts from the program's own limits, as the short ones of the other tests could cut off a
    // transfer of this size.
    proxy::ProxyLimits limits;
    limits.tunnel_in_kernel = c.in_kernel;
    limits.tunnel_buffer_bytes = c.step_bytes;
    RunningProxy proxy(UpstreamProxy{"127.0.0.1", upstream.port(), "u", "p"}, limits);
    auto client = PeerSocket::connect_to(proxy.port());
    client.send(proxy.connect_request("bookmaker.example:443"));
    ASSERT_EQ(client.read_exactly(kAgreed.size()), kAgreed);

    // More than every socket buffer on the way holds, so both directions fill up and wait.
    std::string data(24 << 20, '\0');
    // The value depends on the index, so lost, repeated or swapped stretches show up in the
    // comparison, which a constant fill would hide.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
    // Sending needs its own thread. The echo comes back while data is still going out, and a
    // client that sent it all before reading would block once the buffers are full, with the
    // upstream and the proxy waiting on it in turn.
    std::thread sender([&] { client.send(data); });
    const std::string echoed = client.read_exactly(data.size());
    // Joined before the checks, since destroying a thread that is still joinable ends the program.
    sender.join();
    EXPECT_EQ(echoed.size(), data.size());
    // Compared inside EXPECT_TRUE, which keeps two texts of 24 MiB out of a failure message.
    EXPECT_TRUE(echoed == data);
  }
}

// The end of the client's side closes the tunnel in both directions, not just the one. What was
// sent before it still arrives, but the upstream's later answer does not come back.
TEST(ProxyConnection, TheTunnelEndsAsSoonAsTheClientStopsSending) {
  Recorder recorder;
  ScriptedServer upstream([&](PeerSocket& peer) {
    peer.read_until("\r\n\r\n");
    peer.send(kAgreed);
    recorder.add(peer.read_to_end());  // ends when the proxy closes this side
    peer.send("late");
  });
  RunningProxy proxy(UpstreamProxy{"127.0.0.1", upstream.port(), "u", "p"});
  auto client = PeerSocket::connect_to(proxy.port());
  client.send(proxy.connect_request("bookmaker.example:443"));
  ASSERT_EQ(client.read_exactly(kAgreed.size()), kAgreed);
  client.send("last words");
  client.shutdown_send();
  EXPECT_EQ(client.read_to_end(), "");
  // Waits for the item, because the client can see its end before the upstream's thread has
  // recorded what it read.
  EXPECT_EQ(recorder.items_once(1), std::vector<std::string>{"last words"});
}

TEST(ProxyConnection, AQuietTunnelIsClosedAndABusyOneIsNot) {
  Recorder recorder;
  ScriptedServer upstream(agree_and_echo(recorder));
  // The program's own limits but for the idle time: the test's short head and answer limits would
  // make a tunnel on a loaded machine fail to open, which is not what this test looks at.
  proxy::ProxyLimits limits;
  // Long against the 50 ms between messages and short enough to wait out at the end of the test.
  limits.tunnel_idle_time = 1s;
  RunningProxy proxy(UpstreamProxy{"127.0.0.1", upstream.port(), "u", "p"}, limits);

  auto open_tunnel = [&] {
    auto tunnel = PeerSocket::connect_to(proxy.port());
    tunnel.send(proxy.connect_request("bookmaker.example:443"));
    EXPECT_EQ(tunnel.read_exactly(kAgreed.size()), kAgreed);
    return tunnel;
  };
  // Messages every 50 ms for twice the idle time keep the tunnel open. A machine busy enough to
  // hold this thread back for the whole idle time between two messages makes the tunnel quiet
  // indeed: then, and only then, it may have been closed, and the test goes on in a new one.
  std::optional<PeerSocket> busy;
  busy.emplace(open_tunnel());
  auto last_answer = std::chrono::steady_clock::now();
  // 40 rounds of at least 50 ms make two seconds. A limit on the total age of a tunnel, in place
  // of its quiet time, would end this one about halfway.
  for (int i = 0; i < 40; ++i) {
    const auto sent_at = std::chrono::steady_clock::now();
    const std::string message = "m" + std::to_string(i);
    const std::string answer = round_trip(*busy, message);
    // Both conditions are needed. An empty answer after a shorter gap goes to the assertion and
    // fails, since the proxy then closed a tunnel that was in use.
    if (answer.empty() && sent_at - last_answer >= limits.tunnel_idle_time) {
      // Drops the old socket before the new tunnel is opened.
      busy.reset();
      busy.emplace(open_tunnel());
    } else {
      ASSERT_EQ(answer, message) << "closed after a quiet time of "
                                 << std::chrono::duration<double>(sent_at - last_answer).count() << " s";
    }
    // Taken after the answer, so the next gap covers the sleep and whatever delay this thread
    // meets before it sends again.
    last_answer = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(50ms);
  }

  auto quiet = PeerSocket::connect_to(proxy.port());
  quiet.send(proxy.connect_request("bookmaker.example:443"));
  ASSERT_EQ(quiet.read_exactly(kAgreed.size()), kAgreed);
  EXPECT_EQ(round_trip(quiet, "once"), "once");
  // Blocks until the proxy ends the connection, as neither the client nor the echoing upstream
  // closes it.
  EXPECT_EQ(quiet.read_to_end(), "");  // closed by the proxy once idle
}

// The upstream is chosen when a tunnel is opened and stays with it. A change therefore needs no
// restart, and a page with open connections does not lose them.
TEST(ProxyConnection, ANewAssignmentRoutesNewTunnelsOnlyAndKeepsTheOpenOnes) {
  Recorder first_requests, second_requests;
  ScriptedServer first(agree_and_echo(first_requests, "first:"));
  ScriptedServer second(agree_and_echo(second_requests, "second:"));
  RunningProxy proxy(UpstreamProxy{"127.0.0.1", first.port(), "one", "1"});

  auto old_tunnel = PeerSocket::connect_to(proxy.port());
  old_tunnel.send(proxy.connect_request("bookmaker.example:443"));
  ASSERT_EQ(old_tunnel.read_exactly(kAgreed.size()), kAgreed);

  auto regrant = proxy.proxy().use_upstream(UpstreamProxy{"127.0.0.1", second.port(), "two", "2"});
  ASSERT_TRUE(regrant.has_value());
  // The listener was already running and keeps its address, so a window set up with the first
  // address still works after the change.
  EXPECT_FALSE(regrant->started_now);
  EXPECT_EQ(regrant->url, proxy.grant().url);

  auto new_tunnel = PeerSocket::connect_to(proxy.port());
  new_tunnel.send(proxy.connect_request("bookmaker.example:443"));
  ASSERT_EQ(new_tunnel.read_exactly(kAgreed.size()), kAgreed);
  new_tunnel.send("x");
  // Seven characters of prefix and the one byte sent. The prefix tells which upstream answered.
  EXPECT_EQ(new_tunnel.read_exactly(8), "second:x");
  old_tunnel.send("y");
  EXPECT_EQ(old_tunnel.read_exactly(7), "first:y");
  // The new credentials have to come with the new address. The old ones sent to the second
  // upstream would be wrong there and would disclose them.
  EXPECT_EQ(second_requests.items().at(0).find("Proxy-Authorization: Basic dHdvOjI=\r\n") != std::string::npos, true);
}

// The rows run in order on one proxy, and the upstream they leave carries over. The three unusable
// replies come first and must leave the first upstream in place, and the usable one comes last
// because it switches for good. A port given as text counts as unusable, and so does a complete
// entry when has_proxy is false.
TEST(ProxyConnection, OnlyAUsableProxyInfoReplyChangesTheUpstream) {
  Recorder first_requests, second_requests;
  ScriptedServer first(agree_and_echo(first_requests, "first:"));
  ScriptedServer second(agree_and_echo(second_requests, "second:"));
  RunningProxy proxy(UpstreamProxy{"127.0.0.1", first.port(), "one", "1"});
  // Leaves the object open, and the rows close it together with the outer one by adding two
  // braces.
  const std::string other = "{\"host\":\"127.0.0.1\",\"port\":" + std::to_string(second.port());
  struct Case {
    std::string body;
    bool granted;
    const char* reached;
  } cases[] = {
      {"{\"has_proxy\":false,\"proxy\":" + other + "}}", false, "first:"},
      {"{\"has_proxy\":true,\"proxy\":{\"host\":\"127.0.0.1\",\"port\":\"" + std::to_string(second.port()) + "\"}}",
       false, "first:"},
      {"{\"error\":\"Unauthorized\"}", false, "first:"},
      {"{\"has_proxy\":true,\"proxy\":" + other + "}}", true, "second:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto grant = proxy::grant_for_proxy_info(proxy.proxy(), c.body);
    EXPECT_EQ(grant.has_value(), c.granted);
    if (grant) {
      EXPECT_EQ(grant->url, proxy.grant().url);
    }
    // Opens a new tunnel for each row, since one that is already open would keep its upstream and
    // hide a change.
    auto client = PeerSocket::connect_to(proxy.port());
    client.send(proxy.connect_request("bookmaker.example:443"));
    ASSERT_EQ(client.read_exactly(kAgreed.size()), kAgreed);
    client.send("x");
    EXPECT_EQ(client.read_exactly(std::string(c.reached).size() + 1), std::string(c.reached) + "x");
  }
}

}  // namespace
}  // namespace tarvik::testing
