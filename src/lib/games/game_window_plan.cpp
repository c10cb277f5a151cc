/*
 * Works out a game window's address, texts and place from plain values, without touching a window
 * or the settings. For the place, the saved text is split at commas, each piece is trimmed, and
 * the first two are read as numbers. Unreadable saved text is not an error: it leads to a fallback
 * point, or to no geometry at all.
 */
#include "games/game_window_plan.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/web_url.hpp"

namespace tarvik::games {

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

Result<std::string> compose_game_url(const std::string& server_base_url, const std::string& game_url,
                                     const std::optional<std::string>& commentary_language) {
  std::string base = without_trailing_slashes(server_base_url);
  std::string trimmed(trim_unicode_whitespace(game_url));
  if (trimmed.empty()) return make_error("No game URL");
  std::string full;
  if (trimmed.rfind("http://", 0) == 0 || trimmed.rfind("https://", 0) == 0) {
    full = trimmed;
  } else {
    // Leading slashes go, as the join adds its own: "//play/7" becomes the base plus "/play/7",
    // and a path of slashes alone becomes the base plus "/".
    size_t start = trimmed.find_first_not_of('/');
    full = base + "/" + (start == std::string::npos ? std::string() : trimmed.substr(start));
  }
  std::string language = commentary_language.value_or("en");
  const char* locale = language == "es" ? "locale=es-es" : language == "pt" ? "locale=pt-pt" : nullptr;
  // An address that already has a query is extended with "&": "/play?id=7" becomes
  // "/play?id=7&locale=es-es".
  if (locale) full += std::string(full.find('?') == std::string::npos ? "?" : "&") + locale;
  ASSIGN_OR_RETURN(auto parsed, parse_web_url(full));
  return parsed.serialize();
}

StoppedPageNotice stopped_page_notice(const std::optional<std::string>& language) {
  // An empty optional equals no string, so a missing language falls through to English.
  if (language == "pt")
    return {"A página deste jogo deixou de responder e foi parada. Feche esta janela e abra o jogo de novo.", "Fechar"};
  if (language == "es")
    return {"La página de este partido dejó de responder y se detuvo. Cierra esta ventana y abre el partido de nuevo.",
            "Cerrar"};
  return {"This game's page stopped responding and was stopped. Close this window and open the game again.", "Close"};
}

std::string game_label(int64_t game_id) { return "game-" + std::to_string(game_id); }

std::string game_title(const std::optional<std::string>& home, const std::optional<std::string>& away) {
  static const std::string kDash = "\xE2\x80\x94";
  return "Tarvik Skelmar - " + home.value_or(kDash) + " vs " + away.value_or(kDash);
}

std::optional<int32_t> parse_i32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start == text.size()) return std::nullopt;
  if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int32_t value = 0;
  // from_chars takes a leading minus but rejects a plus, so the plus is cut off first.
  std::string_view digits = text[0] == '+' ? text.substr(1) : text;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The digits were checked above, so what fails here is a value out of range, such as
  // "2147483648".
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

namespace {

std::string_view trim_ascii(std::string_view s) {
  // Unicode white space, as the saved text may carry any.
  return trim_unicode_whitespace(s);
}

// The pieces of a saved "x, y" text.
std::vector<std::string_view> coordinate_pieces(const std::string& text) {
  std::vector<std::string_view> pieces;
  std::string_view rest(text);
  for (;;) {
    size_t comma = rest.find(',');
    // With no comma left, substr takes the whole rest, so the last piece is added before the loop
    // ends and even an empty text yields one piece.
    pieces.push_back(trim_ascii(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return pieces;
}

}  // namespace

PlacedPoint initial_position(const std::optional<std::string>& saved_coords, uint32_t slot) {
  // Each slot shifts the window by 30 both ways, so games without a saved place do not cover each
  // other exactly: slot 3 starts at 590, 590.
  const auto fallback = static_cast<int32_t>(500 + 30 * slot);
  PlacedPoint point{fallback, fallback, false};
  if (!saved_coords) return point;
  auto pieces = coordinate_pieces(*saved_coords);
  if (pieces.size() < 2) return point;
  auto x = parse_i32(pieces[0]);
  auto y = parse_i32(pieces[1]);
  // Each coordinate falls back on its own: "120, abc" in slot 2 gives 120, 560 with saved left
  // false. Pieces after the second are ignored.
  if (x) point.x = *x;
  if (y) point.y = *y;
  point.saved = x && y;
  return point;
}

std::optional<SavedGeometry> saved_game_geometry(const std::optional<std::string>& saved_coords,
                                                 std::optional<uint32_t> saved_width,
                                                 std::optional<uint32_t> saved_height, uint32_t slot) {
  auto point = initial_position(saved_coords, slot);
  // A half-read point is refused here, since one of its coordinates would be the slot's fallback
  // and not a saved place.
  if (!point.saved || !saved_width || !saved_height) return std::nullopt;
  return SavedGeometry{point.x, point.y, std::clamp<uint32_t>(*saved_width, 200, 4096),
                       std::clamp<uint32_t>(*saved_height, 150, 4096)};
}

}  // namespace tarvik::games
