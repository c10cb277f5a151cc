/*
 * Reduces a CONNECT target to a bare lower-case host name and compares it with the blocked name.
 */
#include "proxy_server/blocked_host.hpp"

#include <string>

#include "base/ascii.hpp"

namespace tarvik::proxy {

bool is_blocked_proxy_host(std::string_view target) {
  std::string_view host = target;
  if (auto colon = host.rfind(':'); colon != std::string_view::npos) host = host.substr(0, colon);
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::string name = ascii_lower(host);
  if (name == kBlockedProxyHost) return true;
  return name.size() > kBlockedProxyHost.size() && name.ends_with(kBlockedProxyHost) &&
         name[name.size() - kBlockedProxyHost.size() - 1] == '.';
}

}  // namespace tarvik::proxy
