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
//
// Called on the event loop, it only keeps the message: at most one message per window waits, a
// later one replacing it whole (the latest list wins), and one task on the worker pool reads the
// waiting message of the window, and any that comes meanwhile, off the event loop. A message
// longer than kLongestDelivery is dropped at once. However fast a page makes the scraper post, the
// program thus holds one waiting message per window and reads as fast as its workers can.
void take_frames_message(App& app, GameId window_game, const std::string& window_label, std::string message);

}  // namespace tarvik::commentary
