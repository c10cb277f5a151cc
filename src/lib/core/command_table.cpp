#include "core/core_commands.hpp"
#include "core/dispatcher.hpp"
#include "games/game_commands.hpp"
#include "service/service_commands.hpp"

namespace tarvik {

CommandTable build_command_table() {
  CommandTable table;
  register_core_commands(table);
  games::register_game_commands(table);
  register_service_commands(table);
  return table;
}

}  // namespace tarvik
