#pragma once
// Loopback peers for the proxy tests: a blocking TCP socket with a guard time (a fault then fails
// a test instead of hanging it), a scripted server that runs a function per accepted connection,
// and the proxy itself on its own io_context and a free port.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "proxy_server/game_proxy.hpp"

namespace tarvik::testing {

class PeerSocket {
 public:
  explicit PeerSocket(int fd) : fd_(fd) {}
  // Connects to 127.0.0.1:`port`.
  static PeerSocket connect_to(uint16_t port);
  PeerSocket(PeerSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  PeerSocket& operator=(PeerSocket&&) = delete;
  ~PeerSocket();

  bool send(std::string_view bytes);
  void shutdown_send();
  void close();
  // Closes at once with a reset instead of an orderly end.
  void reset();
  // What one read gives: empty at the end of the stream.
  std::string read_some();
  // Reads until `marker` has arrived (answers all that came, or what came before the end).
  std::string read_until(std::string_view marker);
  // Reads exactly `count` bytes, or what came before the end.
  std::string read_exactly(std::size_t count);
  // Reads until the peer closes (or resets) the connection; a test fails when the guard time
  // passes first.
  std::string read_to_end();
  // Bytes already waiting, without blocking.
  std::string read_waiting();

 private:
  int fd_ = -1;
};

// Accepts connections on a free loopback port and runs `on_connection` for each on a thread of its
// own. Counts the connections it accepted.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::function<void(PeerSocket&)> on_connection);
  ~ScriptedServer();
  uint16_t port() const { return port_; }
  int connections() const { return connections_.load(); }

 private:
  void accept_loop();
  std::function<void(PeerSocket&)> on_connection_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
};

// A free loopback port that nothing listens on.
uint16_t unused_port();

// A loopback listener that never accepts and whose queue is full, so that a new connection to it
// is neither taken nor refused.
class StalledListener {
 public:
  StalledListener();
  ~StalledListener();
  uint16_t port() const { return port_; }

 private:
  int listen_fd_ = -1;
  std::vector<int> queued_;
  uint16_t port_ = 0;
};

// Limits short enough for the time-out paths of the tests to end quickly; only the tests of those
// paths take them, since a busy machine can stall a peer for longer.
proxy::ProxyLimits test_limits();

// The proxy on a free loopback port, on an io_context of its own with two threads, with the
// program's own limits unless a test gives others.
class RunningProxy {
 public:
  explicit RunningProxy(proxy::UpstreamProxy upstream, proxy::ProxyLimits limits = {});
  ~RunningProxy();

  proxy::GameProxy& proxy() { return *proxy_; }
  const proxy::ProxyGrant& grant() const { return *grant_; }
  uint16_t port() const;
  // "Proxy-Authorization: Basic ...\r\n" with the per-run credential.
  std::string authorization() const;
  // A CONNECT request head for `target` with the credential.
  std::string connect_request(std::string_view target) const;

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  std::unique_ptr<proxy::GameProxy> proxy_;
  std::optional<proxy::ProxyGrant> grant_;
  std::vector<std::thread> threads_;
};

}  // namespace tarvik::testing
