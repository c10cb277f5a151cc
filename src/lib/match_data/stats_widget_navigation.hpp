#pragma once
// Sends the match-data window from its widget bar to one widget of the widget site: the app's
// loading page first, the widget page a moment later, and a curtain that keeps the widget page
// invisible until its header, title and sidebar are hidden.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/app.hpp"

namespace tarvik::match_data {

struct StatsWidgetDelays {
  std::chrono::milliseconds widget{350};  // loading page to widget page
  std::chrono::milliseconds curtain{50};  // between curtain injections
  int curtain_ticks = 120;
};

// The delays every navigation uses; tests shorten them.
StatsWidgetDelays& stats_widget_delays();

// Answers null, "Stats window not found", or the navigation's error text.
Status navigate_stats_widget(App& app, int64_t match_id, const std::string& widget);

// The page-load handler of the match-data window: curtain as a widget page starts, header hiding
// once it has loaded; every other page is left alone.
void on_stats_widget_page_load(platform::Window& window, const platform::PageLoad& load);

}  // namespace tarvik::match_data
