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
// resource directory; with a `delivery_url`, the inner frames receive the scraper's globals with
// that address, then the scraper. The globals are small scripts of each window's own; the resource
// scripts are the same text for every game window and marked shared.
std::vector<platform::UserScript> game_window_scripts(int64_t game_id, uint32_t slot,
                                                      const std::optional<std::string>& delivery_url);

void register_open_game(CommandTable& table, ProgramServices& services);

}  // namespace tarvik
