#pragma once
// `open_game`: opens one game in its own frameless window on the bookmaker's page, through the
// game-window proxy when the service assigns the account one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.hpp"
#include "platform/platform.hpp"
#include "program/program_services.hpp"

namespace tarvik {

// The scripts of a game window. Its top frame receives (in the program's private world) the page
// globals of the game, then the commentary scraper and the scoreboard and odds scripts from the
// resource directory; the inner frames receive (in a private world of their own, whose message
// handler delivers their commentary to the window) the scraper's globals, then the scraper. The
// globals are small scripts of each window's own; the resource scripts are the same text for every
// game window and marked shared.
std::vector<platform::UserScript> game_window_scripts(int64_t game_id, uint32_t slot);

void register_open_game(CommandTable& table, ProgramServices& services);

}  // namespace tarvik
