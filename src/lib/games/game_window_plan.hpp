#pragma once
// The pure rules of opening a game window: its page address, label, title, and where it goes.
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "core/stopped_page_notice.hpp"

namespace tarvik::games {

inline constexpr uint32_t kGameSlots = 32;
inline constexpr const char* kGameUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";

// The game page's address: an absolute http(s) address as given, or a path joined to the service
// base; "es" and "pt" commentary add the bookmaker's locale parameter. Answers the parsed, serialised
// address, "No game URL" for an empty one, or the parser's error text.
Result<std::string> compose_game_url(const std::string& server_base_url, const std::string& game_url,
                                     const std::optional<std::string>& commentary_language);

std::string game_label(int64_t game_id);

// "Tarvik Skelmar - {home} vs {away}", an em dash for a missing name.
std::string game_title(const std::optional<std::string>& home, const std::optional<std::string>& away);

// What a game window says once its page was stopped for good, and its close button, in the
// program's language ("en", "pt" or "es"; English for any other).
StoppedPageNotice stopped_page_notice(const std::optional<std::string>& language);

// Every trailing "/" removed.
std::string without_trailing_slashes(std::string text);

struct PlacedPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool saved = false;  // both coordinates came from the saved text
};

// The window's first position from the slot's saved "x, y" text; a coordinate that does not read
// (or a missing text) falls back to 500 + 30 × slot.
PlacedPoint initial_position(const std::optional<std::string>& saved_coords, uint32_t slot);

struct SavedGeometry {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
};

// The saved geometry to restore: only with both coordinates readable and a saved width and height;
// the size is kept within 200..4096 × 150..4096.
std::optional<SavedGeometry> saved_game_geometry(const std::optional<std::string>& saved_coords,
                                                 std::optional<uint32_t> saved_width,
                                                 std::optional<uint32_t> saved_height, uint32_t slot);

// A signed 32-bit decimal integer: digits with an optional leading sign, nothing else.
std::optional<int32_t> parse_i32(std::string_view text);

}  // namespace tarvik::games
