#pragma once
// The window-event handler: decides by label what a close request does (end the program, hide
// instead of close, which geometry to remember, which companion windows close with it).
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/app.hpp"

namespace tarvik {

void handle_close_request(App& app, platform::Window& window, platform::CloseRequest& request);

// Frees a game's slot: removes its entry from `GameSlotState` and answers the slot it held, or none
// when it held none or the slot map's lock is broken (the map is then left alone).
std::optional<uint32_t> remove_window_slot(GameSlotState& slots, GameId game_id);

// The number after `prefix` in a label: an optional sign ('+' only for unsigned) and one or more
// ASCII digits within the type's range; none for anything else.
std::optional<uint32_t> label_slot(std::string_view label, std::string_view prefix);
std::optional<int64_t> label_game_id(std::string_view label, std::string_view prefix);

}  // namespace tarvik
