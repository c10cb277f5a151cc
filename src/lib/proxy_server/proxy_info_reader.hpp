#pragma once
// Reading the service's proxy-info reply: which upstream proxy, if any, the account's game windows
// go through. The request itself is the service client's; this is its URL and its reader.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "proxy_server/upstream_proxy.hpp"

namespace tarvik::proxy {

inline constexpr std::string_view kProxyInfoPath = "/api/user/proxy-info";

// The request URL: the service base without its trailing slashes, then the proxy-info path.
std::string proxy_info_url(std::string_view service_base);

// Reads a reply body, whatever the reply's status code. The reply is
//   {"has_proxy": bool?, "proxy": {"host": text?, "port": 0..65535?, "username": text?, "password": text?}?}
// where a missing key and null are alike and other keys are ignored. A body that is not JSON, has a
// key twice or a value of the wrong type is unreadable: an error naming the record. A readable
// body gives an upstream only when has_proxy is true and the proxy has a host (the empty text
// included) and a port; a missing username or password becomes the empty text.
Result<std::optional<UpstreamProxy>> read_proxy_info(std::string_view body);

}  // namespace tarvik::proxy
