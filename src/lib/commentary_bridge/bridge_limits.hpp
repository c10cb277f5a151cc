#pragma once
// Size and time bounds of the commentary bridge. The defaults serve the program; tests shorten the
// times and the benchmark widens the connection cap.
#include <chrono>
#include <cstddef>

namespace tarvik::commentary {

struct BridgeLimits {
  // Each read takes at most this many bytes, and a request head must end within this many.
  std::size_t read_bytes = 65536;
  // A larger declared body length is lowered to this; the rest of such a body is never read.
  std::size_t body_bytes = 2 * 1024 * 1024;
  // The request head must have arrived this long after the connection was accepted, and so must
  // the whole of a request that does not carry a game's token; a peer that is slower is closed
  // without a reply and nothing it sent is used.
  std::chrono::milliseconds head_time{2'000};
  // A delivery with a game's token must have arrived whole this long after the accept.
  std::chrono::milliseconds request_time{10'000};
  // Writing the reply must finish within this.
  std::chrono::milliseconds write_time{5'000};
  // Connections being served at once. What has arrived of a new connection's request is looked at
  // as it is accepted. When all places are taken, a new connection whose request line shows a
  // game's token takes the place of the oldest connection that has not shown one, however young;
  // any other new connection takes the place of the oldest one that has lost its claim: its request
  // line came and shows no game's token, or it has not shown a request line with one within
  // `start_time` of its accept. A connection whose request line shows a game's token keeps its
  // place, so idle or slow peers without a token cannot keep deliveries out, and cannot push out a
  // delivery whose head is still arriving either. When no place can be taken, the new connection
  // is closed as it is accepted.
  std::size_t max_connections = 32;
  // A writer sends its request line at once; until then (and for this long at most) a connection
  // keeps its place against others that have not shown a token, also while the line waits unread
  // on the socket.
  std::chrono::milliseconds start_time{100};
  // A connection that has sent nothing is kept by the system, not yet accepted, for about this
  // long (rounded up to the system's resends of its handshake reply: 1 s, 3 s, 7 s, ...). A
  // writer's request line has then arrived when its connection is weighed for a place, even when
  // it follows the connection late, and silent peers take no place meanwhile; after it, a silent
  // connection is accepted and weighed like any other, and the time for its head starts.
  std::chrono::seconds silent_hold{1};
};

}  // namespace tarvik::commentary
