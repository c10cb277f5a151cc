#pragma once
// The commands of the live-statistics window (`live-stats`, page stats-panel.html) and of the
// prediction details window (`prediction-details`, page prediction-details.html).
#include "core/dispatcher.hpp"

namespace tarvik::stats_windows {

void register_live_stats_commands(CommandTable& table);
void register_prediction_commands(CommandTable& table);

}  // namespace tarvik::stats_windows
