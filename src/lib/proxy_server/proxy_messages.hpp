#pragma once
// The texts the proxy sends: its fixed replies to the client and the tunnel request it asks of
// the upstream proxy.
#include <string>
#include <string_view>

#include "proxy_server/upstream_proxy.hpp"

namespace tarvik::proxy {

inline constexpr std::string_view kBadRequestReply =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view kBadGatewayReply =
    "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// The challenge to a client without the program's per-run credential; the program's webviews
// answer it, nothing else knows the credential.
inline constexpr std::string_view kProxyAuthRequiredReply =
    "HTTP/1.1 407 Proxy Authentication Required\r\n"
    "Proxy-Authenticate: Basic realm=\"Tarvik Skelmar\"\r\n"
    "Content-Length: 0\r\nConnection: close\r\n\r\n";

// Base64 (standard alphabet, padded) of "user:password", the token of a Basic authorization.
std::string basic_token(std::string_view user, std::string_view password);

// The tunnel request for `target` (as the client wrote it), with the upstream's Basic credentials;
// none of the client's headers is passed on.
std::string upstream_connect_request(std::string_view target, const UpstreamProxy& upstream);

}  // namespace tarvik::proxy
