/*
 * Takes the statistics window to a widget page by way of the app's loading page. The request
 * navigates to the loading page at once and schedules the widget page and a run of curtain
 * injections; the page-load handler adds its own injection when the widget page starts and hides
 * the page's other parts later.
 */
#include "match_data/stats_widget_navigation.hpp"

#include "core/delayed_task.hpp"
#include "core/script_loader.hpp"
#include "base/web_url.hpp"
#include "match_data/match_data_window.hpp"
#include "widget_site/widget_site.hpp"

namespace tarvik::match_data {
namespace {

// The widget bar is an app page with the bridge in its own world; the curtain scripts run in the
// program's private world, where the curtain flag of the widget page lives between injections.
void navigate_general_stats_widget(App& app, int64_t match_id, const std::string& widget) {
  auto window = app.platform.find_window(kStatsLabel);
  if (!window) return;
  auto url = parse_web_url(widget_site::stats_widget_url(widget_site::widgets_page_url(), match_id, widget));
  if (!url) return;
  log_if_error(window->navigate(url->serialize()), "[match-data] navigate the match-data window");
  log_if_error(window->focus(), "[match-data] focus the match-data window");
}

// Looks the window up on every tick, so closing it midway turns the remaining ticks into no-ops.
// By default 120 ticks at 50 ms cover about 6 seconds.
void inject_stats_curtain(App& app) {
  auto window = app.platform.find_window(kStatsLabel);
  if (!window) return;
  log_if_error(window->evaluate_private_script(script_loader().load("sir-curtain.js")),
               "[match-data] run a script in the match-data window");
}

}  // namespace

StatsWidgetDelays& stats_widget_delays() {
  static StatsWidgetDelays delays;
  return delays;
}

Status navigate_stats_widget(App& app, int64_t match_id, const std::string& widget) {
  auto window = app.platform.find_window(kStatsLabel);
  if (!window) return make_error(kStatsWindowNotFound);
  // A loading URL that does not parse, or a failed navigation to it, returns here before anything
  // is scheduled.
  ASSIGN_OR_RETURN(auto loading, parse_web_url(widget_site::loading_page_url(match_id, widget)));
  RETURN_IF_ERROR(window->navigate(loading.serialize()));
  log_if_error(window->focus(), "[match-data] focus the match-data window");
  const auto delays = stats_widget_delays();
  // The steps run after this function has returned, so the match id and widget name are captured
  // by value.
  run_sequence(
      app, delays.widget, [&app, match_id, widget] { navigate_general_stats_widget(app, match_id, widget); },
      delays.curtain, delays.curtain_ticks, [&app] { inject_stats_curtain(app); });
  return {};
}

void on_stats_widget_page_load(platform::Window& window, const platform::PageLoad& load) {
  if (!widget_site::is_sportradar_url(load.url)) return;
  // Every kind other than Started gets the second script, a failed load included.
  const char* script = load.kind == platform::PageLoad::Kind::Started ? "sir-curtain.js" : "sir-show-only-d-widget.js";
  log_if_error(window.evaluate_private_script(script_loader().load(script)),
               "[match-data] run a script in the match-data window");
}

}  // namespace tarvik::match_data
