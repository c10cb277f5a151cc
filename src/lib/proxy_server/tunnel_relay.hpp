#pragma once
// Moves the bytes of one tunnel direction from one socket to the other until either fails or the
// source ends.
#include <chrono>
#include <cstddef>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace tarvik::proxy {

struct RelayOptions {
  // Bytes moved per step: the size of the pipe, or of the copy buffer.
  std::size_t step_bytes = 64 * 1024;
  // Moves the bytes inside the kernel through a pipe; where the kernel refuses that for these
  // sockets, or no pipe can be had, the bytes are copied through a buffer instead.
  bool in_kernel = true;
};

// Both sockets are in non-blocking mode and share the calling coroutine's strand. `last_activity`
// is set whenever bytes arrive.
boost::asio::awaitable<void> relay_stream(boost::asio::ip::tcp::socket& from, boost::asio::ip::tcp::socket& to,
                                          RelayOptions options, std::chrono::steady_clock::time_point& last_activity);

}  // namespace tarvik::proxy
