#pragma once
// The game slots: every open game window holds one of 32 slot numbers, the key of its per-slot
// geometry and of its companion windows.
#include <optional>

#include "core/shared_state.hpp"

namespace tarvik::games {

// Chooses the lowest free slot and records it for the game in one hold of the lock, so two games
// opened at the same moment never share a slot. Answers none when all 32 are taken, or the
// poisoned-lock error.
Result<std::optional<uint32_t>> take_game_slot(GameSlotState& slots, GameId game_id);

// The game's slot, without removing it (none when missing or the lock is broken).
std::optional<uint32_t> find_game_slot(GameSlotState& slots, GameId game_id);

// Removes the game's entry when it still holds `slot` (a failed opening gives its slot back).
void release_game_slot(GameSlotState& slots, GameId game_id, uint32_t slot);

}  // namespace tarvik::games
