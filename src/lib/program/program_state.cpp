/*
 * Fills the shared state with one object per subsystem by asking for each type once and dropping
 * the result.
 */
#include "program/program_state.hpp"

#include "commentary_bridge/commentary_state.hpp"
#include "games/game_state.hpp"
#include "match_data/match_data_state.hpp"
#include "settings/settings_state.hpp"
#include "stats_windows/stats_state.hpp"
#include "updater/updater_state.hpp"

namespace tarvik {

// The casts to void mark the calls as made only for their effect: the first get of a type creates
// its object.
void make_subsystem_state(SharedState& state) {
  (void)state.get<match_data::GamePiIdStore>();
  (void)state.get<commentary::CommentaryStore>();
  (void)state.get<stats_windows::PredictionDetailsStore>();
  (void)state.get<stats_windows::LiveStatsStore>();
  (void)state.get<match_data::StatsMatchIdStore>();
  (void)state.get<games::GameOddsStore>();
  (void)state.get<settings::AppCacheLock>();
  (void)state.get<updater::PendingUpdate>();
  (void)state.get<updater::UpdateInstalling>();
  (void)state.get<updater::UpdateControl>();
}

}  // namespace tarvik
