#pragma once
// Size and time bounds of the game-window proxy. The defaults serve the program; tests and the
// benchmark shorten or widen them.
#include <chrono>
#include <cstddef>

namespace tarvik::proxy {

struct ProxyLimits {
  // The client's request head must end within this many bytes and this long after the connection.
  std::size_t head_bytes = 8192;
  std::chrono::milliseconds head_time{10'000};
  // Resolving and connecting to the upstream proxy, all addresses together.
  std::chrono::milliseconds upstream_connect_time{10'000};
  // The upstream's answer head must end within this many bytes and this long after the request.
  std::size_t answer_bytes = 4096;
  std::chrono::milliseconds answer_time{30'000};
  // A tunnel in which neither side has sent a byte for this long is closed.
  std::chrono::milliseconds tunnel_idle_time{5 * 60'000};
  // Copy buffer of each tunnel direction: on loopback 16 KiB moves about half as much as 64 KiB;
  // its pages become resident only as traffic fills them.
  std::size_t tunnel_buffer_bytes = 64 * 1024;
};

}  // namespace tarvik::proxy
