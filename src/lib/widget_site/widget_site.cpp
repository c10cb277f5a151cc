/*
 * Builds the widget and loading-page addresses as plain text. A widget address is the caller's
 * base, a "#" and a fragment template with its placeholders filled in, while the loading page
 * takes its values as query parameters.
 */
#include "widget_site/widget_site.hpp"

#include "configuration/build_settings.hpp"
#include "base/web_url.hpp"

namespace tarvik::widget_site {
namespace {

// The fragments that configure the widget page: colour theme, match, sidebar and widget.
constexpr std::string_view kMomentumFragment =
    "layout:(colorTheme:(colors:(away:%23FFCA18,background:%2300143C,base:%23ffffff,home:%230495E3,"
    "primary:%23FD2954),formula:solid)),matches:(matchId:MATCH_ID,sportId:1,uniqueTournamentId:23755),"
    "settings:(matchId:MATCH_ID),sidebar:(selected:styling),widget:(name:match.momentum)";

constexpr std::string_view kStatsFragment =
    "layout:(colorTheme:(colors:(away:%23FFCA18,background:%2300143C,base:%23FFFFFF,home:%230495E3,"
    "primary:%23FD2954),formula:solid)),matches:(matchId:MATCH_ID,sportId:1),settings:(matchId:MATCH_ID),"
    "sidebar:(selected:widgets),widget:(name:WIDGET_NAME)";

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// replaced again and the loop ends. `from` must not be empty, since an empty text is found at each
// position.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string_view widgets_page_url() { return config::kWidgetsUrl; }

bool is_sportradar_url(std::string_view url) { return url.find("sportradar") != std::string_view::npos; }

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char byte : text) {
    // Plain char may be signed: without the cast a byte such as 0xC3 would be negative and `c >>
    // 4` would index before the table. The two bytes C3 A9 become "%C3%A9", and a space (0x20)
    // becomes "%20".
    const auto c = static_cast<unsigned char>(byte);
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    }
  }
  return out;
}

std::string loading_page_url(int64_t match_id, std::string_view widget) {
  return std::string(kAppOriginUrl) + "/stats-loading.html?matchId=" + std::to_string(match_id) +
         "&widget=" + percent_encode(widget);
}

std::string momentum_widget_url(std::string_view base, int64_t match_id) {
  return std::string(base) + "#" + replace_all(std::string(kMomentumFragment), "MATCH_ID", std::to_string(match_id));
}

std::string stats_widget_url(std::string_view base, int64_t match_id, std::string_view widget) {
  // The widget name goes in last, so a name that happened to contain MATCH_ID would stay as given.
  std::string fragment = replace_all(std::string(kStatsFragment), "MATCH_ID", std::to_string(match_id));
  return std::string(base) + "#" + replace_all(std::move(fragment), "WIDGET_NAME", widget);
}

}  // namespace tarvik::widget_site
