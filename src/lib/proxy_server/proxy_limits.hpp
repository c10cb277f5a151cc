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
  // Bytes each tunnel direction moves per step: the size its pipe grows to once traffic fills the
  // kernel's default 64 KiB, or of its copy buffer where the bytes are copied. On loopback 1 MiB
  // (the largest pipe the kernel gives without privileges) moves about a quarter more than 256 KiB
  // and a half more than 64 KiB; the pages are taken only as traffic fills them. A pipe the kernel
  // will not widen keeps its size.
  std::size_t tunnel_buffer_bytes = 1024 * 1024;
  // Tunnel bytes move inside the kernel (a pipe per direction) rather than through a buffer here;
  // the copy stays as the fallback where the kernel refuses.
  bool tunnel_in_kernel = true;
};

}  // namespace tarvik::proxy
