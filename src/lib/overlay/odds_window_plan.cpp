#include "overlay/odds_window_plan.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/web_url.hpp"

namespace tarvik::overlay {
namespace {

// Makes the page's root transparent as soon as it exists and again once the document is read. Setting
// an inline style of an element that exists cannot fail, so nothing here is caught.
constexpr std::string_view kTransparentRoot =
    "(function(){function p(){var r=document.documentElement;if(r)r.style.background='transparent';}"
    "p();document.addEventListener('DOMContentLoaded',p);})();";

// An optional sign ("+" always, "-" only for signed T), then digits only, within T's range.
template <class T>
std::optional<T> parse_whole(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (std::is_signed_v<T> && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!negative) {
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(magnitude);
  }
  if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1) return std::nullopt;
  return static_cast<T>(-static_cast<int64_t>(magnitude));
}

std::vector<std::string_view> split_commas(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

// A script string literal of any text: written as JSON, so that quotes, backslashes and line
// breaks in a team name or address can never end the string or the statement early.
std::string script_string(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int32_t scaled_coordinate(int64_t logical, double scale) {
  double physical = std::round(static_cast<double>(logical) * scale);
  return static_cast<int32_t>(std::clamp(physical, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                         static_cast<double>(std::numeric_limits<int32_t>::max())));
}

}  // namespace

std::string odds_window_label(int64_t game_id) { return "odds-" + std::to_string(game_id); }

std::optional<SavedOddsGeometry> parse_saved_odds_geometry(std::string_view text) {
  auto parts = split_commas(text);
  if (parts.size() != 4) return std::nullopt;
  std::string_view trimmed[4];
  for (size_t i = 0; i < 4; ++i) trimmed[i] = trim_unicode_whitespace(parts[i]);
  auto x = parse_whole<int32_t>(trimmed[0]);
  auto y = parse_whole<int32_t>(trimmed[1]);
  auto w = parse_whole<uint32_t>(trimmed[2]);
  auto h = parse_whole<uint32_t>(trimmed[3]);
  if (!x || !y || !w || !h) return std::nullopt;
  return SavedOddsGeometry{*x, *y, *w, *h};
}

OddsWindowPlacement plan_odds_window(const OddsWindowRequest& request, const std::optional<SavedOddsGeometry>& saved,
                                     double scale) {
  if (!(scale > 0)) scale = 1;
  OddsWindowPlacement plan;
  double width = request.width != 0 ? request.width : saved ? saved->width / scale : kOddsDefaultWidth;
  double height = request.height != 0 ? request.height : saved ? saved->height / scale : kOddsDefaultHeight;
  plan.width = std::clamp(width, kOddsMinWidth, kOddsMaxSize);
  plan.height = std::clamp(height, kOddsMinHeight, kOddsMaxSize);
  if (request.pos_x != 0 || request.pos_y != 0) {
    plan.position = {scaled_coordinate(request.pos_x, scale), scaled_coordinate(request.pos_y, scale)};
  } else if (saved) {
    plan.position = {saved->x, saved->y};
  } else {
    // 32-bit arithmetic with defined wrap-around for any slot a page may send.
    auto corner = static_cast<int32_t>(260u + 30u * request.slot_id);
    plan.position = {scaled_coordinate(corner, scale), scaled_coordinate(corner, scale)};
  }
  return plan;
}

std::string odds_window_script(const OddsWindowRequest& request) {
  return "window.__OVERLAY_GAME_ID=" + std::to_string(request.game_id) +
         "; window.__OVERLAY_SLOT_ID=" + std::to_string(request.slot_id) +
         "; window.__OVERLAY_GAME_URL=" + script_string(request.game_url) +
         "; window.__OVERLAY_HT=" + script_string(request.home) +
         "; window.__OVERLAY_AT=" + script_string(request.away) + "; window.__ODDS_ONLY=true; " +
         std::string(kTransparentRoot);
}

}  // namespace tarvik::overlay
