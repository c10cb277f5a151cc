#pragma once
// The program's long-lived services that commands reach besides the shared state: the local proxy
// of the game windows and the commentary bridge.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <mutex>
#include <set>

#include "commentary_bridge/commentary_bridge.hpp"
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

// The pauses of `open_game`: a proxy started just now gets a moment to listen, the commentary
// bridge a moment to settle before the window is built, and a window still blank a while after its
// first navigation, or whose page has not committed long after it, is navigated again. Tests that
// open game windows shorten them.
struct OpenGameDelays {
  std::chrono::milliseconds proxy_start{proxy::kProxyStartWait};
  std::chrono::milliseconds bridge_start{400};
  std::chrono::milliseconds renavigate{600};
  // How long a navigation of a game window may go without committing its page before it is taken as
  // lost and the window navigated again. The game page commits within a second or two of its
  // navigation, also on a loaded machine.
  std::chrono::milliseconds page_commit{10000};
};

struct ProgramServices {
  explicit ProgramServices(Workers& workers, proxy::GameProxyOptions proxy_options = {},
                           commentary::CommentaryBridgeOptions bridge_options = {})
      : game_proxy(proxy_thread.io(), std::move(proxy_options)),
        commentary_bridge(workers.io(), std::move(bridge_options)) {
    // The bridge writes its own diagnostic line when it cannot listen.
    start_commentary_bridge = [this](App& app) { (void)commentary_bridge.start(app); };
  }
  ProgramServices(const ProgramServices&) = delete;
  ProgramServices& operator=(const ProgramServices&) = delete;

  // The proxy's tunnels run on a thread of their own. One thread relays every tunnel (the bytes
  // move inside the kernel), and a context with a single thread takes each ready socket straight
  // from its own wait instead of waking another thread for it, which halves the connect latency
  // and the thread switches per relayed buffer. Declared first, it outlives the proxy.
  Workers proxy_thread{1};
  proxy::GameProxy game_proxy;
  commentary::CommentaryBridge commentary_bridge;
  // Starts the commentary bridge (a later start finds it running).
  std::function<void(App&)> start_commentary_bridge;
  OpeningGames opening_games;
  OpenGameDelays open_game_delays;
};

}  // namespace tarvik
