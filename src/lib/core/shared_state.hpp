#pragma once
// The shared state objects: the ones several subsystems read, and a home for each subsystem's own.
// They live for the whole process and each guards itself.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/guarded.hpp"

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

// Game id to the latest JSON value of some kind (an odds record, say).
struct JsonByGameStore {
  Guarded<std::map<GameId, Json>> values;
};

// The session and the game slots, which several subsystems read, live here. Every other shared
// object belongs to the subsystem that uses it, which declares its type; `get` hands out the one
// object of a type, made on first use (the program makes them all at start-up, in a fixed order,
// before the first window exists) and kept as long as this.
class SharedState {
 public:
  AppState app_state;
  GameSlotState game_slots;

  // The object of type `T`. Safe from any thread; the reference stays valid.
  template <class T>
  T& get() {
    std::lock_guard lock(objects_mutex_);
    for (const auto& [type, object] : objects_)
      if (type == std::type_index(typeid(T))) return *static_cast<T*>(object.get());
    auto object = std::make_shared<T>();
    objects_.emplace_back(std::type_index(typeid(T)), object);
    return *object;
  }

 private:
  std::mutex objects_mutex_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> objects_;
};

// A copy of the stored value for a game, or null when there is none or the lock is broken.
Json lookup_json_by_game(JsonByGameStore& store, GameId game_id);

}  // namespace tarvik
