#pragma once
// Game windows (outside pages) call the statistics and prediction commands from their private
// scripts. Such a caller acts only for its own game: its label must be "game-<G>" and a game id
// that the request names must be G. Callers at the app origin may act for any game.
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "platform/platform.hpp"

namespace tarvik::stats_windows {

using Json = nlohmann::json;

// `claimed_game`: the game id the request names as written (a JSON integer), or null.
Status admit_for_game(const platform::Caller& caller, std::string_view guard_name, const Json& claimed_game);

// The `gameId` of a payload when it is a JSON integer; null otherwise.
Json claimed_game_of(const Json& payload);

}  // namespace tarvik::stats_windows
