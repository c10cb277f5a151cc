#pragma once
// Addresses of the statistics widget site and of the app's loading page shown before a widget,
// and the test that tells a widget page from any other page.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::widget_site {

// The widget site's demo page (fixed at build time), without a fragment.
std::string_view widgets_page_url();

// True when the URL text holds "sportradar" anywhere, byte for byte and case-sensitive.
bool is_sportradar_url(std::string_view url);

// Percent-encodes every UTF-8 byte except A-Z a-z 0-9 - . _ ~ as "%XX" (upper-case hex).
std::string percent_encode(std::string_view text);

// The app's loading page with its query: "tarvik://app/stats-loading.html?matchId=N&widget=W", with
// `widget` percent-encoded here.
std::string loading_page_url(int64_t match_id, std::string_view widget);

// The momentum widget of a match on the widget page `base`.
std::string momentum_widget_url(std::string_view base, int64_t match_id);

// One statistics widget of a match on the widget page `base`; the widget name goes into the
// fragment as given.
std::string stats_widget_url(std::string_view base, int64_t match_id, std::string_view widget);

}  // namespace tarvik::widget_site
