#include "core/core_commands.hpp"
#include "core/dispatcher.hpp"
#include "settings/settings_commands.hpp"

namespace tarvik {

CommandTable build_command_table() {
  CommandTable table;
  register_core_commands(table);
  register_settings_commands(table);
  return table;
}

}  // namespace tarvik
