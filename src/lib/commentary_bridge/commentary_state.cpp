/*
 * Reads a game's kept delivery back as JSON, copying only the shared pointer inside the store's
 * lock.
 */
#include "commentary_bridge/commentary_state.hpp"

namespace tarvik::commentary {

Json lookup_json_by_game(CommentaryStore& store, GameId game_id) {
  auto found = store.values.with([&](auto& values) -> std::shared_ptr<const JsonText> {
    auto it = values.find(game_id);
    return it == values.end() ? nullptr : it->second.delivery;
  });
  // Parsing happens after the lock is released; the copied pointer keeps the text alive even if a
  // newer delivery replaces it meanwhile.
  return found && *found ? (*found)->parse() : Json(nullptr);
}

}  // namespace tarvik::commentary
