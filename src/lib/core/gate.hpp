#pragma once
// The command gate: a sensitive command runs only for windows whose label matches its allow-list
// and whose page is at the app origin. Refusals write one "[guard] " line.
#include <initializer_list>
#include <span>
#include <string_view>

#include "base/result.hpp"
#include "platform/platform.hpp"

namespace tarvik {

inline constexpr const char* kNotAllowed = "Not allowed from this window.";

// A pattern ending in '*' matches every label that begins with the rest; any other pattern
// matches only the equal label. Case-sensitive, byte for byte.
bool label_matches(std::string_view pattern, std::string_view label);

Status ensure_allowed(const platform::Caller& caller, std::string_view guard_name,
                      std::span<const std::string_view> allow_list);
inline Status ensure_allowed(const platform::Caller& caller, std::string_view guard_name,
                             std::initializer_list<std::string_view> allow_list) {
  return ensure_allowed(caller, guard_name, std::span<const std::string_view>(allow_list.begin(), allow_list.size()));
}

// True when the caller's page is at the app origin (false when its URL cannot be read or parsed).
bool caller_at_app_origin(const platform::Caller& caller);

// For commands that an outside page's injected script may call: a caller at the app origin may act
// on any window; any other caller only on the window it lives in (`target_label`). A refusal writes
// one "[guard] " line and answers kNotAllowed.
Status ensure_own_window(const platform::Caller& caller, std::string_view guard_name, std::string_view target_label);

// For commands that name their target window: the sign-in and main windows are acted on only from
// those two windows at the app origin (ensure_allowed); any other target as ensure_own_window.
Status ensure_window_target(const platform::Caller& caller, std::string_view guard_name, std::string_view target_label);

// For commands that act on the caller's own window and only on a game window's: the caller is a game
// window (its label "game-<id>"), whatever page it shows.
Status ensure_game_window(const platform::Caller& caller, std::string_view guard_name);

// The same rule for a game: outside the app origin only the window labelled "game-<game_id>".
Status ensure_own_game(const platform::Caller& caller, std::string_view guard_name, long long game_id);

}  // namespace tarvik
