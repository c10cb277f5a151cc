/*
 * Looks up a game's value and copies it inside the guarded call, so the result does not point into
 * the map.
 */
#include "core/shared_state.hpp"

namespace tarvik {

Json lookup_json_by_game(JsonByGameStore& store, GameId game_id) {
  auto found = store.values.with([&](std::map<GameId, Json>& values) -> Json {
    auto it = values.find(game_id);
    return it == values.end() ? Json(nullptr) : it->second;
  });
  return found ? *found : Json(nullptr);
}

}  // namespace tarvik
