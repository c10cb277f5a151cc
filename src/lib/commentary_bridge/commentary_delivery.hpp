#pragma once
// One commentary delivery, whichever road it came by (the game window's command, its inner frames'
// message handler or the loopback bridge): the game it belongs to, keeping it as the game's latest
// delivery, and announcing it to the program's windows.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/app.hpp"
#include "commentary_bridge/commentary_state.hpp"

namespace tarvik::commentary {

// The delivery's game: its member `gameId` when the value is an object and that member is a JSON
// integer within the signed 64-bit range. A text, a number written with a fraction or exponent,
// null, or an integer above that range is no game id.
std::optional<GameId> delivery_game_id(const Json& value);

// "commentary-items-<id>" (a negative id keeps its sign), or "commentary-items" without an id.
std::string commentary_event_name(std::optional<GameId> game_id);

// The longest delivery taken, written out as JSON text. The demo's scoreboard page with its longest
// list (2,000 rows, decorated and nested markup) delivers 335 KB; a live match keeps at most 400
// rows (under 80 KB). A longer delivery is refused whole: only a page that pads its list to drive
// the program's scraper reaches it, and every delivery costs the program its size several times
// over (read, written out, announced to each window).
inline constexpr std::size_t kLongestDelivery = 1024 * 1024;

// A delivery written out once; the store and the announcement share it.
using Delivery = std::shared_ptr<const JsonText>;

// Who sent a delivery: the window whose page called the command (a game window's top frame), one
// inner frame's document of a game window, or an outside writer on the loopback bridge. A game's
// frames each deliver what they show, and an inner frame often shows less (a small scoreboard with
// the newest rows, or none), so the store keeps one sender's delivery rather than whichever came last.
struct DeliverySource {
  std::string name;
  static DeliverySource command(const std::string& window_label) { return {"command:" + window_label}; }
  static DeliverySource frame(const std::string& window_label, const std::string& frame_id) {
    return {"frame:" + window_label + ":" + frame_id};
  }
  static DeliverySource bridge() { return {"bridge"}; }
};

// How long a kept delivery's sender may be silent before a delivery with fewer rows from another
// sender replaces it (senders deliver every 1.5 s while their document lives).
inline constexpr std::chrono::milliseconds kSilentSenderAfter{5'000};

// The number of commentary rows a delivery holds: the length of its `commentaries` list (0 when
// there is none).
std::size_t commentary_rows(const Json& value);

// Keeps `delivery` as the latest delivery of `game_id` and answers the delivery to announce, or
// none when the kept one stays: a delivery replaces the kept one when it comes from the same sender,
// holds at least as many commentary rows, or the kept one's sender has been silent for
// kSilentSenderAfter. A scraper sends the whole list again every 1.5 s, mostly unchanged: a delivery
// with the same text as the kept one leaves the kept text in place and answers it, so that one text
// per game stays alive however many announcements of it are still on their way. A broken store lock
// skips the store without a word and answers `delivery`.
std::optional<Delivery> store_commentary(CommentaryStore& store, GameId game_id, Delivery delivery,
                                         const DeliverySource& source, std::size_t rows,
                                         std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The pause after an announcement of an event before the next one of the same event goes out.
inline constexpr std::chrono::milliseconds kAnnouncementPause{100};

// Announces the delivery to every window that listens, from the event loop; the caller does not
// wait. Announcements are coalesced per event: while one is on its way to the event loop, or in
// the pause after it, a later delivery waits in the one place the event has, where a still later
// one replaces it (the latest wins, whole), and goes out when the pause ends. A flood of deliveries
// thus costs the event loop and the listening pages at most one announcement per event and pause,
// and the memory of one waiting delivery, however fast the deliveries come.
void announce_commentary(App& app, std::optional<GameId> game_id, Delivery delivery);

// Both steps: writes the value out, stores it when it has a game id, then announces what the store
// answered (a delivery without a game id is announced as it is). False, with nothing stored or
// announced, when the written value is longer than kLongestDelivery.
bool deliver_commentary(App& app, const Json& value, const DeliverySource& source);

}  // namespace tarvik::commentary
