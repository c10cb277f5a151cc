#pragma once
// The bridge's replies, byte for byte. Every reply carries the same cross-origin block, so that a
// page's script in any frame may post to the bridge and read the answer.
#include <string_view>

namespace tarvik::commentary {

#define TARVIK_BRIDGE_CORS                          \
  "Access-Control-Allow-Origin: *\r\n"              \
  "Access-Control-Allow-Methods: POST, OPTIONS\r\n" \
  "Access-Control-Allow-Headers: Content-Type\r\n"

inline constexpr std::string_view kAcceptedReply =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: application/json\r\n"
    "Content-Length: 2\r\n"
    "Connection: close\r\n" TARVIK_BRIDGE_CORS
    "\r\n"
    "{}";

inline constexpr std::string_view kBadRequestReply =
    "HTTP/1.1 400 Bad Request\r\n"
    "Content-Length: 0\r\n" TARVIK_BRIDGE_CORS "\r\n";

inline constexpr std::string_view kForbiddenReply =
    "HTTP/1.1 403 Forbidden\r\n"
    "Content-Length: 0\r\n" TARVIK_BRIDGE_CORS "\r\n";

inline constexpr std::string_view kPreflightReply = "HTTP/1.1 204 No Content\r\n" TARVIK_BRIDGE_CORS "\r\n";

inline constexpr std::string_view kNotAllowedReply =
    "HTTP/1.1 405 Method Not Allowed\r\n"
    "Content-Length: 0\r\n" TARVIK_BRIDGE_CORS "\r\n";

#undef TARVIK_BRIDGE_CORS

}  // namespace tarvik::commentary
