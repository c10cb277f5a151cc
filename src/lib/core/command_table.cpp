/*
 * Collects the program's commands in one new table, the core ones first, then the media ones.
 */
#include "core/core_commands.hpp"
#include "core/dispatcher.hpp"
#include "media/media_commands.hpp"

namespace tarvik {

CommandTable build_command_table() {
  CommandTable table;
  register_core_commands(table);
  media::register_media_commands(table);
  return table;
}

}  // namespace tarvik
