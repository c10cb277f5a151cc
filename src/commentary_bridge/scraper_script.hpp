#pragma once
// The commentary scraper's part of a game window's scripts.
#include <cstdint>
#include <string>

#include "core/shared_state.hpp"

namespace tarvik::commentary {

// "window.__commentaryGameId=<id>; window.__commentarySlotId=<slot>; " followed by the scraper's
// text from the scripts folder (nothing else when it cannot be read).
std::string commentary_scrape_script(GameId game_id, uint32_t slot);

// The scraper for the inner frames of a game window, which run in a script world without the
// command bridge: the page globals, the delivery address with the game's token, and the scraper,
// which in this copy leaves the top frame alone (the top frame delivers by command).
std::string inner_frames_scrape_script(GameId game_id, uint32_t slot, const std::string& delivery_url);

}  // namespace tarvik::commentary
