// When the program hands a game window the proxy: only while the listener is its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "proxy_server/game_proxy.hpp"
#include "proxy_test_support.hpp"
#include "test_support.hpp"

namespace tarvik::testing {
namespace {

using proxy::GameProxy;
using proxy::GameProxyOptions;
using proxy::UpstreamProxy;

// Another program listening on a loopback port.
class ForeignListener {
 public:
  // Port 0 lets the system pick a free port. A failure does not throw but leaves bound() false, so
  // a test has to assert it before relying on the port being taken.
  explicit ForeignListener(uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Counts as bound only when listen succeeds too.
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 4) == 0;
    // Must hold the buffer size before the call. Reading the address back is what turns a
    // requested port 0 into the real number.
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~ForeignListener() { ::close(fd_); }
  bool bound() const { return bound_; }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
  uint16_t port_ = 0;
};

class ProxyStartRule : public ::testing::Test {
 protected:
  // Stops the loop and joins its threads before the members go, because destroying a std::thread
  // that is still joinable ends the process. A GameProxy is local to a test body, so it is
  // destroyed earlier, while io is still running.
  ~ProxyStartRule() override {
    guard.reset();
    io.stop();
    for (auto& thread : threads) thread.join();
  }
  void run() {
    threads.emplace_back([this] { io.run(); });
  }

  boost::asio::io_context io;
  // Keeps io.run() from returning while there is nothing to do yet, since run() may start its
  // thread before the proxy has queued any work. It is declared after io because it is built from
  // it.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard = boost::asio::make_work_guard(io);
  std::vector<std::thread> threads;
  const UpstreamProxy upstream{"proxy.example", 3128, "alice", "s3cret"};
};

TEST_F(ProxyStartRule, TheFirstAssignmentStartsTheListenerAndLaterOnesReuseIt) {
  run();
  GameProxyOptions options;
  // The system chooses the port, so the expected URL below is built from proxy.port() and not from
  // the options.
  options.listen_port = 0;
  GameProxy proxy(io, options);
  EXPECT_FALSE(proxy.listening());

  auto first = proxy.use_upstream(upstream);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->started_now);
  ASSERT_TRUE(proxy.port().has_value());
  EXPECT_EQ(first->url, "http://127.0.0.1:" + std::to_string(*proxy.port()));
  EXPECT_FALSE(first->credential.password.empty());

  // A different upstream must leave the URL and credential as they were, so whoever received the
  // first ones can go on using them.
  auto second = proxy.use_upstream(UpstreamProxy{"other.example", 8080, "", ""});
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->started_now);
  EXPECT_EQ(second->url, first->url);
  EXPECT_EQ(second->credential.username, first->credential.username);
  EXPECT_EQ(second->credential.password, first->credential.password);
}

TEST_F(ProxyStartRule, APortHeldByAnotherProgramGivesNoProxyAndOneLine) {
  run();
  ForeignListener foreign;
  ASSERT_TRUE(foreign.bound());
  GameProxyOptions options;
  options.listen_port = foreign.port();
  GameProxy proxy(io, options);
  // Has to exist before use_upstream is called, or the line would be missed. The exact comparison
  // below also rules out a second line.
  StderrCapture err;
  EXPECT_EQ(proxy.use_upstream(upstream), std::nullopt);
  EXPECT_FALSE(proxy.listening());
  EXPECT_EQ(err.text(), "[proxy] 127.0.0.1:" + std::to_string(foreign.port()) +
                            " is held by another program; game windows open without the proxy\n");
}

TEST_F(ProxyStartRule, AfterTheListenerStopsThePortIsAnsweredForAnew) {
  run();
  uint16_t port = unused_port();
  GameProxyOptions options;
  options.listen_port = port;
  GameProxy proxy(io, options);
  ASSERT_TRUE(proxy.use_upstream(upstream).has_value());
  // Must release the port before the foreign listener is created, or its bind fails and the
  // assertion on bound() stops the test.
  proxy.stop();
  EXPECT_FALSE(proxy.listening());

  // The port is free again: another program takes it.
  std::optional<ForeignListener> foreign(port);
  ASSERT_TRUE(foreign->bound());
  StderrCapture err;
  EXPECT_EQ(proxy.use_upstream(upstream), std::nullopt);
  EXPECT_NE(err.text().find(" is held by another program"), std::string::npos);

  // Destroys the foreign listener, which closes its socket. The refusal just seen must not be
  // remembered: the next call tries the port again and reports a fresh start.
  foreign.reset();
  auto restarted = proxy.use_upstream(upstream);
  ASSERT_TRUE(restarted.has_value());
  EXPECT_TRUE(restarted->started_now);
}

TEST_F(ProxyStartRule, AnAddressThatCannotBeBoundGivesNoProxyQuietly) {
  run();
  GameProxyOptions options;
  // Binding fails here because the address is not local, not because the port is taken. The result
  // is nullopt in both cases, but the line about another program must not appear.
  options.listen_host = "192.0.2.1";  // a documentation address no interface has
  options.listen_port = 0;
  GameProxy proxy(io, options);
  StderrCapture err;
  EXPECT_EQ(proxy.use_upstream(upstream), std::nullopt);
  EXPECT_EQ(err.text(), "");
}

}  // namespace
}  // namespace tarvik::testing
