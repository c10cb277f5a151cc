/*
 * Hands out, looks up and takes back slot numbers in one map from game to slot, each operation in
 * a single locked access. A slot is free when no entry names it, so there is no separate free list
 * to keep in step.
 */
#include "games/game_stores.hpp"

#include <bitset>

#include "games/game_window_plan.hpp"

namespace tarvik::games {

Result<std::optional<uint32_t>> take_game_slot(GameSlotState& slots, GameId game_id) {
  auto taken = slots.slots.with([&](std::map<GameId, uint32_t>& map) -> std::optional<uint32_t> {
    std::bitset<kGameSlots> used;
    // The game's own entry is skipped, so a repeated take replaces it: a game holding 3 while 0 is
    // free moves to 0.
    for (const auto& [id, slot] : map)
      if (id != game_id && slot < kGameSlots) used.set(slot);
    for (uint32_t slot = 0; slot < kGameSlots; ++slot) {
      if (!used.test(slot)) {
        map[game_id] = slot;
        return slot;
      }
    }
    return std::nullopt;
  });
  if (!taken) return taken.take_error();
  return *taken;
}

std::optional<uint32_t> find_game_slot(GameSlotState& slots, GameId game_id) {
  auto found = slots.slots.with([&](std::map<GameId, uint32_t>& map) -> std::optional<uint32_t> {
    auto it = map.find(game_id);
    if (it == map.end()) return std::nullopt;
    return it->second;
  });
  return found ? *found : std::nullopt;
}

void release_game_slot(GameSlotState& slots, GameId game_id, uint32_t slot) {
  log_if_error(slots.slots.with([&](std::map<GameId, uint32_t>& map) {
    auto it = map.find(game_id);
    // The slot is compared so that a late release leaves alone an entry that has since received
    // another number.
    if (it != map.end() && it->second == slot) map.erase(it);
  }),
               "[games] release a game slot");
}

}  // namespace tarvik::games
