#pragma once
// The bridge's replies, byte for byte. None carries a cross-origin header: no page posts to the
// bridge, so a page of any origin may neither read a reply nor send a pre-flight that succeeds,
// and learns nothing from the bridge about the program.
#include <string_view>

namespace tarvik::commentary {

inline constexpr std::string_view kAcceptedReply =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: application/json\r\n"
    "Content-Length: 2\r\n"
    "Connection: close\r\n"
    "\r\n"
    "{}";

inline constexpr std::string_view kBadRequestReply =
    "HTTP/1.1 400 Bad Request\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

inline constexpr std::string_view kForbiddenReply =
    "HTTP/1.1 403 Forbidden\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

inline constexpr std::string_view kNotAllowedReply =
    "HTTP/1.1 405 Method Not Allowed\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

// A delivery must say how long its body is.
inline constexpr std::string_view kLengthRequiredReply =
    "HTTP/1.1 411 Length Required\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

// A delivery longer than any a real page makes.
inline constexpr std::string_view kTooLargeReply =
    "HTTP/1.1 413 Content Too Large\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

}  // namespace tarvik::commentary
