#include "proxy_server/tunnel_relay.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <tuple>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tarvik::proxy {

namespace asio = boost::asio;
using asio::awaitable;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// After this many steps in a row without waiting, the direction lets the other one and other
// connections have the thread.
constexpr int kBusyTurns = 16;

// Both ends of a pipe, closed together.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool open() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  // The bytes the pipe holds at most, after asking the kernel to widen it to `bytes` (it keeps its
  // size when the kernel refuses, for instance past the user's limit of pipe pages).
  std::size_t widen(std::size_t bytes) const {
    const int size = ::fcntl(fds_[1], F_SETPIPE_SZ, static_cast<int>(bytes));
    return static_cast<std::size_t>(size > 0 ? size : ::fcntl(fds_[1], F_GETPIPE_SZ));
  }

 private:
  int fds_[2];
};

enum class SpliceEnd { Finished, Refused };

// Each step moves what the source has (up to the pipe's size) into the pipe and then out of it to
// the destination, waiting on a socket only when it is not ready. Answers Refused when the kernel
// turns down the very first move, before any byte was taken, so the caller can copy instead.
// The pipe starts at the kernel's default size and is widened to a whole step only once a move
// fills it: the pages of every pipe count against a limit per user, which idle tunnels must not
// use up.
awaitable<SpliceEnd> splice_stream(tcp::socket& from, tcp::socket& to, const Pipe& pipe, std::size_t step_bytes,
                                   Clock::time_point& last_activity) {
  constexpr unsigned kFlags = SPLICE_F_MOVE | SPLICE_F_NONBLOCK;
  std::size_t pipe_bytes = static_cast<std::size_t>(std::max(::fcntl(pipe.write_end(), F_GETPIPE_SZ), 0));
  bool moved_any = false;
  int busy = 0;
  for (;;) {
    const ssize_t got = ::splice(from.native_handle(), nullptr, pipe.write_end(), nullptr, step_bytes, kFlags);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        busy = 0;
        auto [ec] = co_await from.async_wait(tcp::socket::wait_read, use_tuple);
        if (ec) co_return SpliceEnd::Finished;
        continue;
      }
      if (!moved_any && (errno == EINVAL || errno == ENOSYS)) co_return SpliceEnd::Refused;
      co_return SpliceEnd::Finished;
    }
    if (got == 0) co_return SpliceEnd::Finished;  // the end of the stream
    moved_any = true;
    last_activity = Clock::now();
    // The pipe is emptied before the next read, so everything read is delivered or the tunnel ends.
    std::size_t in_pipe = static_cast<std::size_t>(got);
    while (in_pipe > 0) {
      const ssize_t sent = ::splice(pipe.read_end(), nullptr, to.native_handle(), nullptr, in_pipe, kFlags);
      if (sent > 0) {
        in_pipe -= static_cast<std::size_t>(sent);
      } else if (sent < 0 && errno == EINTR) {
        continue;
      } else if (sent < 0 && errno == EAGAIN) {
        auto [ec] = co_await to.async_wait(tcp::socket::wait_write, use_tuple);
        if (ec) co_return SpliceEnd::Finished;
      } else {
        co_return SpliceEnd::Finished;
      }
    }
    if (static_cast<std::size_t>(got) == pipe_bytes && pipe_bytes < step_bytes) pipe_bytes = pipe.widen(step_bytes);
    if (++busy == kBusyTurns) {
      busy = 0;
      co_await asio::post(from.get_executor(), asio::use_awaitable);
    }
  }
}

// Each read and write is tried at once and waited for only when the socket is not ready, so a
// busy tunnel costs a system call per buffer rather than a trip through the scheduler.
awaitable<void> copy_stream(tcp::socket& from, tcp::socket& to, std::size_t buffer_bytes,
                            Clock::time_point& last_activity) {
  auto buffer = std::make_unique_for_overwrite<char[]>(buffer_bytes);
  boost::system::error_code ec;
  int busy = 0;
  for (;;) {
    const std::size_t got = from.read_some(asio::buffer(buffer.get(), buffer_bytes), ec);
    if (ec == asio::error::would_block) {
      busy = 0;
      std::tie(ec) = co_await from.async_wait(tcp::socket::wait_read, use_tuple);
      if (ec) co_return;
      continue;
    }
    if (ec) co_return;  // the end of the stream, or a failure
    last_activity = Clock::now();
    std::size_t sent = 0;
    while (sent < got && !ec) {
      sent += to.write_some(asio::buffer(buffer.get() + sent, got - sent), ec);
      if (ec == asio::error::would_block) std::tie(ec) = co_await to.async_wait(tcp::socket::wait_write, use_tuple);
    }
    if (ec) co_return;
    if (++busy == kBusyTurns) {
      busy = 0;
      co_await asio::post(from.get_executor(), asio::use_awaitable);
    }
  }
}

}  // namespace

awaitable<void> relay_stream(tcp::socket& from, tcp::socket& to, RelayOptions options,
                             Clock::time_point& last_activity) {
  if (options.in_kernel) {
    // Without a pipe (for instance at the limit of open files) the bytes are copied.
    const Pipe pipe;
    if (pipe.open()) {
      if (co_await splice_stream(from, to, pipe, options.step_bytes, last_activity) == SpliceEnd::Finished) co_return;
    }
  }
  co_await copy_stream(from, to, options.step_bytes, last_activity);
}

}  // namespace tarvik::proxy
