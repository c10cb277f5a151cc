#pragma once
// Readers of the two message heads the proxy meets: the client's CONNECT request (parsed by Beast)
// and the upstream proxy's answer to the tunnel request (only its status line matters). Both are
// pure functions over the bytes read so far, so the connection calls them again after every read
// until the head is complete, malformed, or over its size bound.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::proxy {

enum class HeadState {
  Incomplete,  // the head may still end within the bound: read more
  Malformed,   // not an HTTP/1.x head, or no end within the bound
  Complete,
};

struct ClientHead {
  HeadState state = HeadState::Incomplete;
  std::size_t size = 0;  // bytes of the head including its blank line (complete heads only)
  std::string method;
  std::string target;  // exactly as the client wrote it; never holds white space or a line break
  std::optional<std::string> proxy_authorization;  // the first such header
};

// Reads the client's request head from the start of `bytes`; the head must end within `limit` bytes.
ClientHead parse_client_head(std::string_view bytes, std::size_t limit);

// The method is CONNECT, ASCII case ignored.
bool is_connect_method(std::string_view method);

struct UpstreamAnswer {
  HeadState state = HeadState::Incomplete;
  std::size_t size = 0;  // bytes of the head including its blank line (complete heads only)
  // The upstream opened the tunnel: the status line begins with "HTTP/1.1 200" or "HTTP/1.0 200".
  bool agreed = false;
};

// Reads the upstream's answer head from the start of `bytes`: complete at its first blank line
// ("\r\n\r\n"), which must come within `limit` bytes. Whatever its status line says, a complete
// answer is passed on to the client; only an agreeing one opens the tunnel.
UpstreamAnswer parse_upstream_answer(std::string_view bytes, std::size_t limit);

}  // namespace tarvik::proxy
