#pragma once
// The command gate: a sensitive command runs only for windows whose label matches its allow-list
// and whose page is at the app origin. Refusals write one "[guard] " line.
#include <initializer_list>
#include <span>
#include <string_view>

#include "core/result.hpp"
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

}  // namespace tarvik
