#pragma once
// The program's long-lived services that commands reach besides the shared state: the local proxy
// of the game windows, and the start of the commentary bridge once that subsystem is present.
#include <functional>
#include <mutex>
#include <set>

#include "core/app.hpp"
#include "proxy_server/game_proxy.hpp"

namespace tarvik {

// The games whose window is being opened right now.
class OpeningGames {
 public:
  // False when the game is already being opened.
  bool begin(int64_t game_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_.insert(game_id).second;
  }
  void finish(int64_t game_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.erase(game_id);
  }

 private:
  std::mutex mutex_;
  std::set<int64_t> ids_;
};

struct ProgramServices {
  explicit ProgramServices(Workers& workers, proxy::GameProxyOptions proxy_options = {})
      : game_proxy(workers.io(), std::move(proxy_options)) {}

  proxy::GameProxy game_proxy;
  // Starts the commentary bridge (a second start finds it running); empty until that server exists.
  std::function<void(App&)> start_commentary_bridge;
  OpeningGames opening_games;
};

}  // namespace tarvik
