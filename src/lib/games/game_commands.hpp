#pragma once
// Commands of the game windows: the odds store, moving, minimising and closing a window by label,
// and always-on-top of the game windows.
#include "core/dispatcher.hpp"

namespace tarvik::games {

void register_game_commands(CommandTable& table);

}  // namespace tarvik::games
