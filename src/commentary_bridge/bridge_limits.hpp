#pragma once
// Size and time bounds of the commentary bridge. The defaults serve the program; tests shorten the
// times and the benchmark widens the connection cap.
#include <chrono>
#include <cstddef>

namespace tarvik::commentary {

struct BridgeLimits {
  // Each read takes at most this many bytes.
  std::size_t read_bytes = 65536;
  // A larger declared body length is lowered to this; the rest of such a body is never read.
  std::size_t body_bytes = 2 * 1024 * 1024;
  // The whole request must have arrived this long after the connection was accepted; a peer
  // that is slower is closed without a reply and nothing it sent is used.
  std::chrono::milliseconds request_time{10'000};
  // Writing the reply must finish within this.
  std::chrono::milliseconds write_time{5'000};
  // Connections being served at once; a connection beyond this is closed as it is accepted.
  std::size_t max_connections = 32;
};

}  // namespace tarvik::commentary
