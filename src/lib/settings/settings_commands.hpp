#pragma once
// The page commands of the settings store: `get_app_cache` (every window: the record without the
// saved sign-in), `get_saved_login` (the sign-in window only) and `set_app_cache` (a partial
// update; pages outside the app origin may change only six keys).
#include <string_view>

#include "core/dispatcher.hpp"

namespace tarvik {

void register_settings_commands(CommandTable& table);

namespace settings {

// A colour text: after one optional leading '#', 3 to 8 hexadecimal digits.
bool is_hex_colour(std::string_view text);

}  // namespace settings
}  // namespace tarvik
