#pragma once
// What an odds window is built with: its start-up script for the overlay page, its saved place
// for a game-window slot, and its size and place from the request, the saved place or defaults.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace tarvik::overlay {

inline constexpr double kOddsDefaultWidth = 300;
inline constexpr double kOddsDefaultHeight = 150;
inline constexpr double kOddsMinWidth = 160;  // also the window's minimum inner width
inline constexpr double kOddsMinHeight = 20;  // lower than the window's minimum inner height
inline constexpr double kOddsWindowMinHeight = 40;
inline constexpr double kOddsMaxSize = 4096;

std::string odds_window_label(int64_t game_id);

struct OddsWindowRequest {
  int64_t game_id = 0;
  uint32_t slot_id = 0;
  std::string game_url;
  std::string home;
  std::string away;
  int32_t pos_x = 0;
  int32_t pos_y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The place an odds window had when it was closed: outer position and size, physical pixels.
struct SavedOddsGeometry {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const SavedOddsGeometry&) const = default;
};

// Reads "x,y,w,h" (white space around each number allowed, an optional "+", "-" only for x and
// y); any other text gives nothing, never a partial result.
std::optional<SavedOddsGeometry> parse_saved_odds_geometry(std::string_view text);

struct OddsWindowPlacement {
  double width = 0;  // logical inner size
  double height = 0;
  platform::Position position;  // physical outer position
  bool operator==(const OddsWindowPlacement&) const = default;
};

// Size and place of a new odds window on a display of scale `scale`. Numbers from the request
// and the defaults are logical; the saved place is physical, so its size is divided by the scale
// and its position taken as it is.
OddsWindowPlacement plan_odds_window(const OddsWindowRequest& request, const std::optional<SavedOddsGeometry>& saved,
                                     double scale);

// The page-world start-up script that tells the overlay page its game and puts it in odds mode,
// followed by the script that keeps the page's root transparent.
std::string odds_window_script(const OddsWindowRequest& request);

}  // namespace tarvik::overlay
