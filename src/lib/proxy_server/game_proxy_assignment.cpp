/*
 * Chains the reply reader to the proxy: an unreadable reply and one without an upstream both
 * return before the proxy is touched.
 */
#include "proxy_server/game_proxy_assignment.hpp"

#include "proxy_server/proxy_info_reader.hpp"

namespace tarvik::proxy {

std::optional<ProxyGrant> grant_for_proxy_info(GameProxy& proxy, std::string_view reply_body) {
  auto assignment = read_proxy_info(reply_body);
  if (!assignment.ok() || !assignment->has_value()) return std::nullopt;  // the reading error is not shown
  return proxy.use_upstream(std::move(**assignment));
}

}  // namespace tarvik::proxy
