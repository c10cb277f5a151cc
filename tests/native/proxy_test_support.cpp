/*
 * Supplies the loopback ends that proxy tests talk through: a timed blocking socket, a server that
 * runs a callback on its own thread for each accepted connection, a listener that leaves new
 * connections hanging, and the proxy running on two threads. Listeners bind port 0 and read the
 * assigned port back before handing it out. Sockets from connect_to and from the scripted server
 * share one ten-second timeout, which ends their blocking reads. Destructors first stop whatever
 * creates new work and only then join the remaining threads.
 */
#include "proxy_test_support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>
#include <stdexcept>

#include "proxy_server/proxy_messages.hpp"

namespace tarvik::testing {

namespace {

// After ten seconds a blocked recv or send fails with EAGAIN, which the read loops below take as
// the end. TCP_NODELAY sends small writes without waiting for earlier ones to be acknowledged.
void set_guard_time(int fd) {
  timeval guard{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

PeerSocket PeerSocket::connect_to(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // Set before connecting, because on Linux the send timeout also bounds a blocking connect.
  set_guard_time(fd);
  sockaddr_in address = loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("connect failed");
  }
  return PeerSocket(fd);
}

PeerSocket::~PeerSocket() { close(); }

// Clearing fd_ makes a second call, such as the destructor's, do nothing; otherwise it could close
// a descriptor number that another thread has since been given.
void PeerSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void PeerSocket::reset() {
  // Linger switched on with a time of zero makes close drop unsent data and send a reset.
  linger abort{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close();
}

std::string PeerSocket::read_some() {
  char buffer[16384];
  for (;;) {
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A timeout or a socket error also gives an empty string, so a caller cannot tell these from
    // an orderly end.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
}

bool PeerSocket::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE
    // that would end the test process.
    ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    // The kernel may take only part of the bytes, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void PeerSocket::shutdown_send() { ::shutdown(fd_, SHUT_WR); }

std::string PeerSocket::read_until(std::string_view marker) {
  std::string got;
  char buffer[4096];
  // Searching everything received so far finds a marker split over two reads. Bytes that arrived
  // behind the marker are returned too and are gone from the socket.
  while (got.find(marker) == std::string::npos) {
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string PeerSocket::read_exactly(std::size_t count) {
  std::string got;
  char buffer[4096];
  while (got.size() < count) {
    // The cap leaves bytes beyond the count in the socket for the next read: for 5000 bytes, a
    // full first read of 4096 is followed by a request for 904.
    ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, count - got.size()), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string PeerSocket::read_to_end() {
  std::string got;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // Only the timeout is reported as a test failure; a reset and an orderly end both leave
    // through the plain break below.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      ADD_FAILURE() << "the peer did not end the connection within the guard time";
      break;
    }
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string PeerSocket::read_waiting() {
  std::string got;
  char buffer[4096];
  for (;;) {
    // Stops as soon as the socket has nothing ready, so bytes still on their way are not included.
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

ScriptedServer::ScriptedServer(std::function<void(PeerSocket&)> on_connection)
    : on_connection_(std::move(on_connection)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 64) != 0)
    throw std::runtime_error("scripted server cannot listen");
  socklen_t size = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Started last, since the new thread uses listen_fd_, mutex_ and workers_ at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

void ScriptedServer::accept_loop() {
  while (!stopping_) {
    pollfd waiting{listen_fd_, POLLIN, 0};
    // The 20 ms wait lets the loop see stopping_ soon; a blocking accept would keep the
    // destructor's join waiting for one more connection.
    if (::poll(&waiting, 1, 20) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    set_guard_time(fd);
    ++connections_;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] {
      // The worker owns the descriptor from here, so the connection closes when the callback
      // returns.
      PeerSocket peer(fd);
      on_connection_(peer);
    });
  }
}

ScriptedServer::~ScriptedServer() {
  stopping_ = true;
  // The acceptor is joined first so that no worker can be added while the loop below joins them.
  // Each callback has to return for this destructor to finish.
  acceptor_.join();
  ::close(listen_fd_);
  std::lock_guard lock(mutex_);
  for (auto& worker : workers_) worker.join();
}

uint16_t unused_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel choose; the socket never listens and is closed again, so only the
  // number remains.
  sockaddr_in address = loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

StalledListener::StalledListener() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 0) != 0)
    throw std::runtime_error("stalled listener cannot listen");
  socklen_t size = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // Fill the accept queue: the connections that fit complete at once, the next one hangs.
  for (int i = 0; i < 8; ++i) {
    // Non-blocking, so that connect returns at once and the poll below tells whether the handshake
    // finished.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Stored before the poll so that the one left hanging is kept open and closed in the
    // destructor like the others.
    queued_.push_back(fd);
    pollfd done{fd, POLLOUT, 0};
    if (::poll(&done, 1, 100) == 0) break;  // this one was not taken: the queue is full
  }
}

StalledListener::~StalledListener() {
  for (int fd : queued_) ::close(fd);
  ::close(listen_fd_);
}

proxy::ProxyLimits test_limits() {
  proxy::ProxyLimits limits;
  limits.head_time = std::chrono::milliseconds(400);
  limits.upstream_connect_time = std::chrono::milliseconds(400);
  limits.answer_time = std::chrono::milliseconds(400);
  limits.tunnel_idle_time = std::chrono::milliseconds(2000);
  return limits;
}

// The work guard keeps run() from returning while the context is idle. It is built from io_, which
// therefore has to be declared before it.
RunningProxy::RunningProxy(proxy::UpstreamProxy upstream, proxy::ProxyLimits limits)
    : guard_(boost::asio::make_work_guard(io_)) {
  proxy::GameProxyOptions options;
  options.listen_port = 0;
  options.limits = limits;
  proxy_ = std::make_unique<proxy::GameProxy>(io_, options);
  for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  grant_ = proxy_->use_upstream(std::move(upstream));
  if (!grant_) throw std::runtime_error("the proxy did not start");
}

RunningProxy::~RunningProxy() {
  // The proxy is destroyed while its io_context still exists. stop() then makes run() return even
  // with handlers pending, without which the joins could wait for them.
  proxy_.reset();
  guard_.reset();
  io_.stop();
  for (auto& thread : threads_) thread.join();
}

uint16_t RunningProxy::port() const { return proxy_->port().value_or(0); }

std::string RunningProxy::authorization() const {
  return "Proxy-Authorization: Basic " + proxy::basic_token(grant_->credential.username, grant_->credential.password) +
         "\r\n";
}

// The authorization line brings its own line end, so the last "\r\n" here is the blank line that
// closes the head.
std::string RunningProxy::connect_request(std::string_view target) const {
  return "CONNECT " + std::string(target) + " HTTP/1.1\r\nHost: " + std::string(target) + "\r\n" + authorization() +
         "\r\n";
}

}  // namespace tarvik::testing
