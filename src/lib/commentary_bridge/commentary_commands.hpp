#pragma once
// The commentary commands: `push_commentary` (a game window's scraper delivers) and
// `get_latest_commentary` (the latest delivery of a game); and the delivery road of a game
// window's inner frames.
#include <string>
#include <string_view>

#include "core/dispatcher.hpp"

namespace tarvik::commentary {

void register_commentary_commands(CommandTable& table);

// A message that the scraper in a game window's inner frames posted to the window's handler in
// their private script world: the JSON text {"frame": <the frame document's id>, "payload":
// <delivery>}. The handler belongs to the window, so the delivery must name the window's own game
// (`window_game`); anything else is dropped without a word, as nothing but the program's own
// scraper can post there.
void take_frames_message(App& app, GameId window_game, const std::string& window_label, std::string_view message);

}  // namespace tarvik::commentary
