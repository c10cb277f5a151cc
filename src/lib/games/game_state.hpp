#pragma once
// The game windows' shared state: the latest odds record per game.
#include "core/shared_state.hpp"

namespace tarvik::games {

struct GameOddsStore : JsonByGameStore {};

}  // namespace tarvik::games
