#pragma once
// The match-data window "general-stats": a decorated window on the app's widget bar page
// `stats-window.html` with one menu entry, "Back to stats bar", that rebuilds it on that page at
// the same place. The match it shows is the one of the latest open request.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/app.hpp"

namespace tarvik::match_data {

inline constexpr const char* kStatsLabel = "general-stats";
inline constexpr const char* kStatsWindowNotFound = "Stats window not found";

struct MatchDataDelays {
  std::chrono::milliseconds rebuild{200};  // destroy to rebuild on the widget bar
};

// The delays the window uses; tests shorten them.
MatchDataDelays& match_data_delays();

// Opens the window for a match, or places, refreshes and shows the existing one. Runs on a worker.
Result<Json> open_general_statistics_window(App& app, int64_t match_id);

// Destroys the window and builds it again on the widget bar shortly after, at the same place and
// size. Answers "Stats window not found" without a window.
Status navigate_stats_to_launcher(App& app);

// The stored match id, absent when none was stored or its lock is broken.
std::optional<int64_t> stored_match_id(App& app);

}  // namespace tarvik::match_data
