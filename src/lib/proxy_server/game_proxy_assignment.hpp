#pragma once
// The proxy step of opening a game window, once the service has answered the proxy-info request
// (see proxy_info_reader.hpp for its URL).
#include <optional>
#include <string_view>

#include "proxy_server/game_proxy.hpp"

namespace tarvik::proxy {

// Reads the reply body, whatever the reply's status code, and for a usable assignment makes sure
// the proxy runs and routes new tunnels through it. None: the window opens without the proxy; an
// unreadable or unusable reply leaves a running proxy as it is.
std::optional<ProxyGrant> grant_for_proxy_info(GameProxy& proxy, std::string_view reply_body);

}  // namespace tarvik::proxy
