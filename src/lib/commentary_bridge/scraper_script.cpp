/*
 * Builds the script prefixes that set the scraper's globals, and loads the scraper's text.
 */
#include "commentary_bridge/scraper_script.hpp"

#include "core/script_loader.hpp"

namespace tarvik::commentary {

// Game 7 in slot 2 gives "window.__commentaryGameId=7; window.__commentarySlotId=2; ". Both values
// are plain decimal numbers, so nothing needs escaping.
std::string commentary_scrape_script(GameId game_id, uint32_t slot) {
  return "window.__commentaryGameId=" + std::to_string(game_id) +
         "; window.__commentarySlotId=" + std::to_string(slot) + "; ";
}

std::string inner_frames_scrape_script(GameId game_id, uint32_t slot) {
  return "window.__ISOLATE_SCRAPER=true; window.__commentaryFramesOnly=true; " +
         commentary_scrape_script(game_id, slot);
}

std::string commentary_scraper_text() { return script_loader().load("commentary-scrape.js"); }

}  // namespace tarvik::commentary
