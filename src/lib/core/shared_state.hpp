#pragma once
// The twelve shared state objects. `SharedState` creates them once, in their fixed order, before
// the first window exists; they live for the whole process and each guards itself.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "core/guarded.hpp"
#include "updater/cancel_notify.hpp"
#include "updater/update_record.hpp"

namespace tarvik {

using Json = nlohmann::json;
using GameId = int64_t;

// The session kept by the core; one mutex per field. The only nested locking takes the session
// id before the user name.
struct AppState {
  Guarded<std::optional<std::string>> session_id;
  Guarded<std::optional<std::string>> username;
  Guarded<std::optional<std::string>> server_url;
};

struct GameSlotState {
  Guarded<std::map<GameId, uint32_t>> slots;
};

struct GamePiIdStore {
  Guarded<std::map<GameId, int64_t>> match_ids;
};

// Game id to the latest JSON value of some kind (commentary delivery, odds record).
struct JsonByGameStore {
  Guarded<std::map<GameId, Json>> values;
};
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
// Game id to its latest commentary delivery. Deliveries come every second or two from each game
// window and are read rarely, so each is kept written out (a fraction of its parsed size) and shared
// with the event that announces it instead of being copied. `announcements` holds, per event name,
// the state of its announcements.
struct CommentaryStore {
  Guarded<std::map<GameId, KeptCommentary>> values;
  std::mutex announcements_mutex;
  std::map<std::string, CommentaryAnnouncement> announcements;
};
struct GameOddsStore : JsonByGameStore {};

struct PredictionLine {
  std::string text;
  uint32_t seconds = 0;
};

struct PredictionDetailsData {
  std::string total_label;
  std::vector<PredictionLine> lines;
  Json raw_payload;
};

struct PredictionDetailsStore {
  Guarded<std::optional<PredictionDetailsData>> details;
};

struct LiveStatsStore {
  Guarded<std::optional<Json>> payload;
};

struct StatsMatchIdStore {
  Guarded<std::optional<int64_t>> match_id;
};

// Serialises the settings file's locked reads and merges; holds nothing.
struct AppCacheLock {
  GuardLock lock;
};

// The update found by the last check, kept for a later install.
struct PendingUpdate {
  Guarded<std::optional<updater::UpdateRecord>> update;
};

struct UpdateInstalling {
  std::atomic<bool> running{false};
};

// The install state of a running update and the notification that wakes a waiting install.
enum class UpdateState : uint8_t { Idle = 0, Downloading = 1, CancelRequested = 2, Installing = 3 };

struct UpdateControl {
  std::atomic<UpdateState> state{UpdateState::Idle};
  updater::CancelNotify cancel_notify;
};

struct SharedState {
  AppState app_state;
  GameSlotState game_slots;
  GamePiIdStore game_pi_ids;
  CommentaryStore commentary;
  PredictionDetailsStore prediction_details;
  LiveStatsStore live_stats;
  StatsMatchIdStore stats_match_id;
  GameOddsStore game_odds;
  AppCacheLock app_cache_lock;
  PendingUpdate pending_update;
  UpdateInstalling update_installing;
  UpdateControl update_control;
};

// A copy of the stored value for a game, or null when there is none or the lock is broken.
Json lookup_json_by_game(JsonByGameStore& store, GameId game_id);
Json lookup_json_by_game(CommentaryStore& store, GameId game_id);

}  // namespace tarvik
