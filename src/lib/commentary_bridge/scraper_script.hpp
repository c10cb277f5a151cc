#pragma once
// The commentary scraper's part of a game window's scripts: the prefixes that tell the scraper its
// game, one per window, ahead of the scraper's own text, which is the same for every window.
#include <cstdint>
#include <string>

#include "core/shared_state.hpp"

namespace tarvik::commentary {

// The prefix that hands the scraper its game: "window.__commentaryGameId=<id>;
// window.__commentarySlotId=<slot>; ".
std::string commentary_scrape_script(GameId game_id, uint32_t slot);

// The prefix of the scraper's copy in the inner frames, which run in a private script world without
// the command bridge (their deliveries go to the window's message handler of that world): the flag
// by which this copy leaves the top frame alone (the top frame delivers by command), then the
// game's globals.
std::string inner_frames_scrape_script(GameId game_id, uint32_t slot);

// The scraper's text from the scripts folder (empty when it cannot be read).
std::string commentary_scraper_text();

}  // namespace tarvik::commentary
