#include "core/core_commands.hpp"
#include "core/dispatcher.hpp"
#include "games/game_commands.hpp"
#include "main_window/main_window_commands.hpp"
#include "service/service_commands.hpp"
#include "settings/settings_commands.hpp"

namespace tarvik {

CommandTable build_command_table() {
  CommandTable table;
  register_core_commands(table);
  games::register_game_commands(table);
  main_window::register_main_window_commands(table);
  register_service_commands(table);
  register_settings_commands(table);
  return table;
}

}  // namespace tarvik
