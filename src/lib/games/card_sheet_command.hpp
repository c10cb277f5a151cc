#pragma once
// iso_set_card_sheet: the game window card's style sheets that it writes as it goes, at the user
// level of the caller's own window.
#include "core/dispatcher.hpp"

namespace tarvik::games {

// The card's sheets, in the order the engine ranks them after the card's whole sheet: the user's
// settings last, so that they outweigh the card's own rules.
inline constexpr const char* kCardSheetNames[] = {"decorations", "icons", "sides", "latest", "settings"};
// The longest text of one sheet (the event icons' sheet carries their pictures).
inline constexpr std::size_t kCardSheetMaxBytes = 4 * 1024 * 1024;

void register_card_sheet_command(CommandTable& table);

}  // namespace tarvik::games
