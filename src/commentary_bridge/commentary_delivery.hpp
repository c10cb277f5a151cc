#pragma once
// One commentary delivery, whichever road it came by (the game window's command or the loopback
// bridge): the game it belongs to, keeping it as the game's latest delivery, and announcing it to
// the program's windows.
#include <memory>
#include <optional>
#include <string>

#include "core/app.hpp"

namespace tarvik::commentary {

// The delivery's game: its member `gameId` when the value is an object and that member is a JSON
// integer within the signed 64-bit range. A text, a number written with a fraction or exponent,
// null, or an integer above that range is no game id.
std::optional<GameId> delivery_game_id(const Json& value);

// "commentary-items-<id>" (a negative id keeps its sign), or "commentary-items" without an id.
std::string commentary_event_name(std::optional<GameId> game_id);

// A delivery written out once; the store and the announcement share it.
using Delivery = std::shared_ptr<const JsonText>;

// Keeps `delivery` as the latest delivery of `game_id`, replacing the earlier one, and answers the
// delivery to announce. A scraper sends the whole list again every 1.5 s, mostly unchanged: a
// delivery with the same text as the kept one leaves the kept one in place and answers it, so that
// one text per game stays alive however many announcements of it are still on their way. A broken
// store lock skips the store without a word and answers `delivery`.
Delivery store_commentary(CommentaryStore& store, GameId game_id, Delivery delivery);

// Posts the delivery's event to the event loop, from where it reaches every window at the app
// origin; the caller does not wait for it.
void announce_commentary(App& app, std::optional<GameId> game_id, Delivery delivery);

// Both steps: writes the value out, stores it when it has a game id, then announces it.
void deliver_commentary(App& app, const Json& value);

}  // namespace tarvik::commentary
