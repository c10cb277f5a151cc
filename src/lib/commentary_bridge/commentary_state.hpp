#pragma once
// The commentary subsystem's shared state: the latest delivery per game and the announcements of
// its events.
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/json_text.hpp"
#include "core/guarded.hpp"
#include "core/shared_state.hpp"

namespace tarvik::commentary {

// A game's kept commentary delivery and what decides whether a later one replaces it: which frame
// (or outside writer) sent it, how many commentary rows it holds and when it arrived.
struct KeptCommentary {
  std::shared_ptr<const JsonText> delivery;
  std::string source;
  std::size_t rows = 0;
  std::chrono::steady_clock::time_point at;
};
// The announcement of one commentary event: the latest delivery waiting to be announced (null when
// none waits), and whether an announcement is on its way to the event loop or in the pause after it.
struct CommentaryAnnouncement {
  std::shared_ptr<const JsonText> waiting;
  bool busy = false;
};
// The inner frames' message of one game window that waits to be read off the event loop (empty when
// none waits; a later message replaces a waiting one whole), and whether a reader is on its way.
struct WaitingFramesMessage {
  std::string message;
  bool waiting = false;
  bool reading = false;
};
// Game id to its latest commentary delivery. Deliveries come every second or two from each game
// window and are read rarely, so each is kept written out (a fraction of its parsed size) and shared
// with the event that announces it instead of being copied. `announcements` holds, per event name,
// the state of its announcements; `frames_messages`, per game window label, its inner frames' message
// that waits to be read.
struct CommentaryStore {
  Guarded<std::map<GameId, KeptCommentary>> values;
  std::mutex announcements_mutex;
  std::map<std::string, CommentaryAnnouncement> announcements;
  std::mutex frames_mutex;
  std::map<std::string, WaitingFramesMessage> frames_messages;
};

// A copy of the game's latest delivery, or null when there is none or the lock is broken.
Json lookup_json_by_game(CommentaryStore& store, GameId game_id);

}  // namespace tarvik::commentary
