// The transfer options that release downloads use: https only, raw bytes streamed to a sink,
// abandoning a transfer that is still waiting, and error texts that say what was wrong with the
// address, a redirect or the server's certificate (against openssl's own https server).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "loopback_http_double.hpp"
#include "core/http_transfer.hpp"
#include "updater_test_support.hpp"

extern char** environ;

namespace tarvik::http {
namespace {
namespace fs = std::filesystem;

// Binds port 0 so that the system picks an unused port, reads the number back, and closes the
// socket so that the openssl server can bind it.
uint16_t free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

// Tells whether something listens on the port by connecting and hanging up without sending a byte;
// HttpsPeer polls it until its server is up.
bool accepts(uint16_t port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return connected;
}

// openssl's https server with a fresh self-signed loopback certificate, answering each
// "GET /name" with the file `name` of its folder, which holds the whole HTTP reply.
class HttpsPeer {
 public:
  HttpsPeer() {
    cert_ = dir_.path() / "peer.crt";
    fs::path key = dir_.path() / "peer.key";
    if (testing::run_command({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-keyout", key.string(), "-out", cert_.string()}) != 0)
      throw std::runtime_error("openssl req failed");
    port_ = free_port();
    std::vector<std::string> args = {"openssl", "s_server",     "-quiet", "-HTTP",     "-accept", std::to_string(port_),
                                     "-cert",   cert_.string(), "-key",   key.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // openssl opens the requested names relative to its working folder, so the server has to start
    // in the folder that serve() writes to.
    posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // A zero pid_ marks a server that was not started: the wait below ends at once and the
    // destructor has nothing to stop.
    if (posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // Waits until the server listens, for at most 400 tries 25 ms apart, about 10 s; running out
    // is not reported here.
    for (int i = 0; i < 400 && pid_ && !accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // Stops and reaps the server first; dir_ is destroyed after this body, so the folder goes once
  // nothing serves from it.
  ~HttpsPeer() {
    if (pid_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The server reads the file when it is requested, so replies can be added while it runs.
  void serve(const std::string& name, const std::string& reply) { testing::write_text(dir_.path() / name, reply); }
  std::string url(const std::string& name) const { return "https://127.0.0.1:" + std::to_string(port_) + "/" + name; }
  std::string cert() const { return cert_.string(); }

 private:
  testing::TempDir dir_;
  fs::path cert_;
  uint16_t port_ = 0;
  pid_t pid_ = 0;
};

// An empty ca_file leaves the peer's self-signed certificate untrusted; passing peer.cert() makes
// it trusted.
HttpRequest release_request(const std::string& url, const std::string& ca_file) {
  HttpRequest request;
  request.url = url;
  request.https_only = true;
  request.max_redirects = 3;
  request.ca_file = ca_file;
  request.raw_body = true;
  return request;
}

// The double speaks plain http, and its empty request list shows the address was refused before
// anything was requested.
TEST(ReleaseTransfer, AnHttpsOnlyRequestToAnHttpAddressSendsNothingAndSaysWhy) {
  testing::LoopbackHttpDouble server;
  HttpRequest request;
  request.url = server.base_url() + "/p.tar.gz";
  request.https_only = true;
  auto outcome = perform_transfer(request, HttpLimits{});
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), std::string(kNotHttps) + ": " + server.base_url() + "/p.tar.gz");
  EXPECT_TRUE(server.requests().empty());
}

TEST(ReleaseTransfer, FailuresSayWhatWasWrong) {
  HttpsPeer peer;
  // The explicit length keeps the zero byte at index 3 from ending the string; 13 is the 12 bytes
  // written out and the literal's own NUL, and matches the Content-Length below.
  const std::string body("\x1f\x8b\x08\x00 package", 13);
  peer.serve("package", "HTTP/1.0 200 OK\r\nContent-Length: 13\r\n\r\n" + body);
  peer.serve("to-http", "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:9/package\r\nContent-Length: 0\r\n\r\n");
  peer.serve("to-https", "HTTP/1.0 302 Found\r\nLocation: " + peer.url("package") + "\r\nContent-Length: 0\r\n\r\n");
  // five hops that come back to the first
  for (int hop = 0; hop < 5; ++hop)
    peer.serve("loop" + std::to_string(hop),
               "HTTP/1.0 302 Found\r\nLocation: " + peer.url("loop" + std::to_string((hop + 1) % 5)) +
                   "\r\nContent-Length: 0\r\n\r\n");
  peer.serve("cut", "HTTP/1.0 200 OK\r\nContent-Length: 4096\r\n\r\n" + body);
  peer.serve("big", "HTTP/1.0 200 OK\r\nContent-Length: 13\r\n\r\n" + body);
  HttpLimits small;
  // One byte under the 13 of the body, so the smallest possible excess must be caught.
  small.max_reply_bytes = 12;
  // limits comes last with a default, so only the size case sets it. The loop case reaches a
  // fourth redirect (loop3 to loop4) where release_request allows three.
  struct Case {
    std::string name, url, ca_file, error;
    HttpLimits limits = {};
  } cases[] = {
      {"untrusted certificate", peer.url("package"), "", kUntrustedCertificate},
      {"untrusted certificate behind a redirect", peer.url("to-https"), "", kUntrustedCertificate},
      {"redirect to http", peer.url("to-http"), peer.cert(), kRedirectNotHttps},
      {"redirect loop", peer.url("loop0"), peer.cert(), kTooManyRedirects},
      {"body cut short", peer.url("cut"), peer.cert(), kReplyCutShort},
      {"over the size cap", peer.url("big"), peer.cert(), kUpdateReplyTooLarge, small},
  };
  for (const auto& c : cases) {
    auto outcome = perform_transfer(release_request(c.url, c.ca_file), c.limits);
    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.error(), c.error) << c.name;
  }
  // trusted, and followed to another https address: the body arrives in pieces at the sink
  std::string sunk;
  // One redirect, within the three allowed. The redirect's own body is empty, so sunk must equal
  // the final body exactly.
  HttpRequest trusted = release_request(peer.url("to-https"), peer.cert());
  trusted.body_sink = [&](std::string_view bytes) {
    sunk.append(bytes);
    return true;
  };
  auto outcome = perform_transfer(trusted, HttpLimits{});
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->status, 200);
  EXPECT_EQ(sunk, body);
  EXPECT_TRUE(outcome->text.empty()) << "nothing is kept in memory";
}

TEST(ReleaseTransfer, ASinkKeepsEveryByteOutOfMemoryAndItsRefusalOrTheCapEndsTheTransfer) {
  testing::LoopbackHttpDouble server;
  // Seven escaped bytes and the word after them make 11, with zeros at index 3 and 6; twelve
  // doublings give 11 * 4096 = 45056 bytes.
  std::string bytes("\x1f\x8b\x08\x00\xff\xfe\x00tail", 11);
  for (int i = 0; i < 12; ++i) bytes += bytes;  // 44 KiB, more than one write of the client
  server.reply_with({testing::CannedReply::Mode::Answer, 200, bytes, "application/octet-stream"});
  HttpRequest request;
  request.url = server.base_url() + "/p.tar.gz";
  request.raw_body = true;
  std::string sunk;
  int pieces = 0;
  request.body_sink = [&](std::string_view piece) {
    sunk.append(piece);
    ++pieces;
    return true;
  };
  auto outcome = perform_transfer(request, HttpLimits{});
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(sunk, bytes);
  EXPECT_GT(pieces, 1) << "handed over as it arrives";
  EXPECT_TRUE(outcome->text.empty());

  // The same request with a sink that refuses its first piece: returning false has to end the
  // transfer with kSinkFailed.
  request.body_sink = [](std::string_view) { return false; };
  EXPECT_EQ(perform_transfer(request, HttpLimits{}).error(), kSinkFailed);

  HttpLimits small;
  // 4096 is below the 45056 bytes of the reply and this sink accepts everything, so the cap has to
  // end the transfer. This plain http request expects kReplyTooLarge, where the https-only case
  // above expects kUpdateReplyTooLarge.
  small.max_reply_bytes = 4096;
  request.body_sink = [](std::string_view) { return true; };
  EXPECT_EQ(perform_transfer(request, small).error(), kReplyTooLarge);
}

// With no sink the body lands in text. The bytes hold zeros and 0xff 0xfe, which are not valid
// UTF-8, so text handling that cut or altered them would show.
TEST(ReleaseTransfer, RawBodiesKeepEveryByte) {
  testing::LoopbackHttpDouble server;
  const std::string bytes("\x1f\x8b\x08\x00\xff\xfe\x00tail", 11);
  server.reply_with({testing::CannedReply::Mode::Answer, 200, bytes, "application/octet-stream"});
  HttpRequest request;
  request.url = server.base_url() + "/p.tar.gz";
  request.raw_body = true;
  auto outcome = perform_transfer(request, HttpLimits{});
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->text, bytes);
}

TEST(ReleaseTransfer, AnAbandonedTransferEndsAtOnce) {
  testing::LoopbackHttpDouble server;
  server.reply_with({testing::CannedReply::Mode::Stall});
  auto abandon = std::make_shared<std::atomic<bool>>(false);
  HttpRequest request;
  request.url = server.base_url() + "/p.tar.gz";
  request.abandon = abandon;
  HttpLimits limits;
  // Far beyond the 5 s waited below, so the timeout cannot be what ends the transfer in time.
  limits.total_timeout = std::chrono::seconds(60);
  // The callback holds its own share of the promise, so it can still set it if a failed assertion
  // has left the test early.
  auto done = std::make_shared<std::promise<Result<HttpReply>>>();
  auto future = done->get_future();
  start_transfer(request, limits, [done](Result<HttpReply> outcome) { done->set_value(std::move(outcome)); });
  // Shows the transfer is still waiting when the flag is set, so what follows tests interrupting
  // it and not a refusal at the start.
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "the server stalls";
  abandon->store(true);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto outcome = future.get();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), kAbandoned);
}

}  // namespace
}  // namespace tarvik::http
