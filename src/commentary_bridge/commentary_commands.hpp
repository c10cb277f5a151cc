#pragma once
// The commentary commands: `push_commentary` (a game window's scraper delivers) and
// `get_latest_commentary` (the latest delivery of a game).
#include "core/dispatcher.hpp"

namespace tarvik::commentary {

void register_commentary_commands(CommandTable& table);

}  // namespace tarvik::commentary
