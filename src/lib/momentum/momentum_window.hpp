#pragma once
// The momentum dashboard: one decorated window per game-window slot (`momentum-<slot>`) that opens
// hidden on the app's loading page, moves on to the widget site's momentum widget shortly after,
// and shows once its page reports that the widget is isolated, or after a while in any case.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/app.hpp"

namespace tarvik::momentum {

struct MomentumDelays {
  std::chrono::milliseconds widget{200};   // loading page to widget page
  std::chrono::milliseconds reveal{6000};  // shows a window that is still hidden
};

// The delays every opening uses; tests shorten them.
MomentumDelays& momentum_delays();

std::string momentum_label(uint32_t slot);

// Opens or re-places the dashboard of the game's slot on the match's momentum widget. Runs on a
// worker; answers null or an error text.
Result<Json> open_momentum_dashboard(App& app, int64_t match_id, int64_t game_id);

// Shows and focuses the slot's dashboard, if it exists.
void reveal_on_report(App& app, uint32_t slot);

// Stores the slot's zoom (clamped to 0.2..10) and applies it to the slot's dashboard.
Status save_momentum_zoom(App& app, double zoom, uint32_t slot);

}  // namespace tarvik::momentum
