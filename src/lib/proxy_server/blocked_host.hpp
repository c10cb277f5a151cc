#pragma once
// The one outside host that game windows must not reach through the proxy: a tag-management
// service whose scripts the bookmaker's pages load.
#include <string_view>

namespace tarvik::proxy {

inline constexpr std::string_view kBlockedProxyHost = "googletagmanager.com";

// True when the host of a CONNECT target (the text before its last ":", or all of it) is the
// blocked host or lies under it. Host names are compared without regard to ASCII case and to
// trailing dots, as DNS treats them.
bool is_blocked_proxy_host(std::string_view target);

}  // namespace tarvik::proxy
