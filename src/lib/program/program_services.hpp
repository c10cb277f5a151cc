#pragma once
// The program's long-lived services that commands reach besides the shared state: the local proxy
// of the game windows, and the start of the commentary bridge once that subsystem is present.
#include <functional>

#include "core/app.hpp"
#include "proxy_server/game_proxy.hpp"

namespace tarvik {

struct ProgramServices {
  explicit ProgramServices(Workers& workers, proxy::GameProxyOptions proxy_options = {})
      : game_proxy(workers.io(), std::move(proxy_options)) {}

  proxy::GameProxy game_proxy;
  // Starts the commentary bridge (a second start finds it running); empty until that server exists.
  std::function<void(App&)> start_commentary_bridge;
};

}  // namespace tarvik
