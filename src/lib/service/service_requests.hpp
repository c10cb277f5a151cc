#pragma once
// The conventions every request to the service's REST API follows: the request URL from the
// page's base URL, the desktop-browser user agent, JSON replies, the session id as bearer token,
// and the bounds of every transfer.
#include <string>
#include <string_view>

#include "core/http_transfer.hpp"

namespace tarvik::service {

// The user agent of the service requests; the game windows present the same one.
inline constexpr std::string_view kDesktopUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";

// The base URL with every trailing "/" removed (nothing else changed), followed by `path`.
std::string service_url(std::string_view base_url, std::string_view path);

// A GET made for a signed-in user: user agent, Accept, then "Authorization: Bearer <token>".
http::HttpRequest signed_in_get(std::string_view base_url, std::string_view path, std::string_view token);

// A POST of a compact JSON body made before sign-in: user agent, Accept, then the body's type.
http::HttpRequest json_post(std::string_view base_url, std::string_view path, std::string body);

// The bounds applied to every service request. The program keeps the defaults; tests shorten them.
http::HttpLimits request_limits();
void set_request_limits(const http::HttpLimits& limits);

}  // namespace tarvik::service
