#pragma once
#include "core/dispatcher.hpp"

namespace tarvik::match_data {

// open_general_statistics_window, get_stats_match_id, navigate_stats_to_launcher, get_game_pi_id,
// navigate_stats_widget.
void register_match_data_commands(CommandTable& table);

}  // namespace tarvik::match_data
