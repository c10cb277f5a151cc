#include "proxy_server/blocked_host.hpp"

#include <string>

namespace tarvik::proxy {

namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

bool is_blocked_proxy_host(std::string_view target) {
  std::string_view host = target;
  if (auto colon = host.rfind(':'); colon != std::string_view::npos) host = host.substr(0, colon);
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::string name = lower_ascii(host);
  if (name == kBlockedProxyHost) return true;
  return name.size() > kBlockedProxyHost.size() && name.ends_with(kBlockedProxyHost) &&
         name[name.size() - kBlockedProxyHost.size() - 1] == '.';
}

}  // namespace tarvik::proxy
