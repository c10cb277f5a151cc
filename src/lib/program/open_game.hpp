#pragma once
// `open_game`: opens one game in its own frameless window on the bookmaker's page, through the
// game-window proxy when the service assigns the account one.
#include "core/dispatcher.hpp"
#include "program/program_services.hpp"

namespace tarvik {

// The script that every game window's top frame receives (in the program's private world): the
// page globals of the game with the commentary scraper, then the scoreboard and odds scripts from
// the resource directory.
std::string game_window_script(int64_t game_id, uint32_t slot);

void register_open_game(CommandTable& table, ProgramServices& services);

}  // namespace tarvik
