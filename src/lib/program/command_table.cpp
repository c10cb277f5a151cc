/*
 * Assembles the one table of commands that the program answers, by handing the same table to each
 * subsystem's registration function in turn and returning it filled. A subsystem's commands are in
 * the table only if its registration is called here.
 */
#include "program/command_table.hpp"

#include "commentary_bridge/commentary_commands.hpp"
#include "core/core_commands.hpp"
#include "games/card_sheet_command.hpp"
#include "games/game_commands.hpp"
#include "main_window/main_window_commands.hpp"
#include "match_data/match_data_commands.hpp"
#include "momentum/momentum_commands.hpp"
#include "media/media_commands.hpp"
#include "overlay/overlay_commands.hpp"
#include "program/open_game.hpp"
#include "service/service_commands.hpp"
#include "settings/settings_commands.hpp"
#include "stats_windows/stats_windows_commands.hpp"
#include "updater/update_commands.hpp"

namespace tarvik {

CommandTable build_command_table(ProgramServices& services) {
  CommandTable table;
  register_core_commands(table);
  register_settings_commands(table);
  register_service_commands(table);
  main_window::register_main_window_commands(table);
  games::register_game_commands(table);
  games::register_card_sheet_command(table);
  media::register_media_commands(table);
  // The one registration that also takes the program's services; the others get nothing but the
  // table.
  register_open_game(table, services);
  // Covers the odds window, the commentary and statistics overlays and the overlay settings window
  // in one call.
  overlay::register_overlay_commands(table);
  commentary::register_commentary_commands(table);
  stats_windows::register_live_stats_commands(table);
  stats_windows::register_prediction_commands(table);
  updater::register_update_commands(table);
  momentum::register_momentum_commands(table);
  match_data::register_match_data_commands(table);
  return table;
}

}  // namespace tarvik
