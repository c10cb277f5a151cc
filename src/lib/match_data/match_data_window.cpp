/*
 * Opens, refreshes and rebuilds the one statistics window, looked up by its label each time
 * instead of being held as a pointer. An open request first stores its match id, then either
 * builds a hidden window or posts a refresh of the existing one; both ways place it when a
 * geometry is saved, send the id to the page and then show it. Going back to the bar captures
 * geometry, frame and match id, posts the destroy and rebuilds after a delay.
 */
#include "match_data/match_data_window.hpp"

#include "core/delayed_task.hpp"
#include "core/outer_size.hpp"
#include "base/web_url.hpp"
#include "match_data/stats_widget_navigation.hpp"
#include "settings/settings_store.hpp"
#include "match_data/match_data_state.hpp"

namespace tarvik::match_data {
namespace {

using platform::Window;

constexpr const char* kBackToStatsId = "back-to-stats";

std::string widget_bar_url() { return std::string(kAppOriginUrl) + "/stats-window.html"; }

// The saved outer geometry of the window, when all four values are stored.
struct SavedGeometry {
  platform::Position position;
  platform::Size size;
};

// All or nothing: with one of the four values absent the window keeps its default placement. The
// test is for presence, so a stored x of 0 still counts.
std::optional<SavedGeometry> saved_geometry(App& app) {
  auto cache = settings::load_app_cache_or_default(app);
  if (!cache.stats_window_x || !cache.stats_window_y || !cache.stats_window_width || !cache.stats_window_height)
    return std::nullopt;
  return SavedGeometry{{*cache.stats_window_x, *cache.stats_window_y},
                       {*cache.stats_window_width, *cache.stats_window_height}};
}

// Position, then the outer size (physical pixels), restored once the window manager's frame is known.
// `frame`: the frame of the window this one replaces, while its own is not known.
void place(App& app, Window& window, platform::Position position, platform::Size outer,
           std::optional<platform::Size> frame = std::nullopt) {
  log_if_error(window.set_outer_position(position), "[match-data] move the match-data window");
  restore_outer_size(app, window.label(), SavedOuterSize{outer.width, outer.height, 0, 0, frame});
}

// The widget bar URL is the same for every match, so this event is what tells the page which one
// to show.
void emit_match_id(App& app, int64_t match_id) { emit_event(app, "stats-match-id", Json{{"matchId", match_id}}); }

Status build_general_stats_window(App& app) {
  platform::WindowOptions options;
  options.label = kStatsLabel;
  options.url = widget_bar_url();
  options.title = "Match Data";
  options.width = 900;
  options.height = 650;
  options.min_width = 400;
  options.min_height = 400;
  options.resizable = true;
  options.decorations = true;
  // Created hidden so that the callers can move and size it first; otherwise it would appear at
  // 900 by 650 and then jump.
  options.visible = false;
  options.menu = {{kBackToStatsId, "Back to stats bar"}};
  options.on_menu = [&app](Window&, const std::string& id) {
    if (id == kBackToStatsId)
      log_if_error(navigate_stats_to_launcher(app), "[match-data] go back to the statistics bar");
  };
  options.on_page_load = [](Window& window, const platform::PageLoad& load) {
    on_stats_widget_page_load(window, load);
  };
  RETURN_IF_ERROR(app.platform.create_window(options));
  return {};
}

// The existing window for a new open request. A widget page of another match goes back to the
// widget bar, so that the window never shows one match's data under another's request.
void refresh_general_stats_window(App& app, std::optional<SavedGeometry> saved, int64_t match_id, bool new_match) {
  // This runs from a posted task, so the window seen by the open request can have been closed
  // since.
  auto window = app.platform.find_window(kStatsLabel);
  if (!window) return;
  if (saved) place(app, *window, saved->position, saved->size);
  if (new_match) {
    // A prefix test, so the bar page with a query or fragment behind its path still counts as the
    // bar. A URL that cannot be read leads to the navigation as well.
    auto url = window->url();
    if (!url || url->rfind(widget_bar_url(), 0) != 0)
      log_if_error(window->navigate(widget_bar_url()), "[match-data] navigate the match-data window");
  }
  emit_match_id(app, match_id);
  log_if_error(window->show(), "[match-data] show the match-data window");
  log_if_error(window->focus(), "[match-data] focus the match-data window");
}

// What the rebuilt window takes over from the destroyed one. Position and size are optional
// because each query can fail by itself.
struct Captured {
  std::optional<platform::Position> position;
  std::optional<platform::Size> size;
  platform::Size frame;
  std::optional<int64_t> match_id;
};

void reopen_general_stats_window(App& app, const Captured& captured) {
  // Runs from a delayed task with no caller waiting, so a failed build just ends the attempt.
  if (!build_general_stats_window(app)) return;
  auto window = app.platform.find_window(kStatsLabel);
  if (!window) return;
  // Uses the geometry the old window had on screen, not the saved settings, so a move made since
  // the last save is kept.
  if (captured.position && captured.size) place(app, *window, *captured.position, *captured.size, captured.frame);
  log_if_error(window->show(), "[match-data] show the match-data window");
  log_if_error(window->focus(), "[match-data] focus the match-data window");
  if (captured.match_id) emit_match_id(app, *captured.match_id);
}

}  // namespace

MatchDataDelays& match_data_delays() {
  static MatchDataDelays delays;
  return delays;
}

std::optional<int64_t> stored_match_id(App& app) {
  auto id = app.state.get<StatsMatchIdStore>().match_id.with([](std::optional<int64_t>& stored) { return stored; });
  return id ? *id : std::nullopt;
}

Result<Json> open_general_statistics_window(App& app, int64_t match_id) {
  // Reads the old id and stores the new one under a single lock, so that a concurrent request
  // cannot slip in between. With 7 stored, a request for 9 gets 7 back and counts as a new match;
  // a second request for 9 does not. An empty store also counts as new.
  auto previous = app.state.get<StatsMatchIdStore>().match_id.with([&](std::optional<int64_t>& stored) {
    auto before = stored;
    stored = match_id;
    return before;
  });
  const bool new_match = !previous || *previous != match_id;

  bool exists = run_on_event_loop(app.platform, [&] { return app.platform.find_window(kStatsLabel) != nullptr; });
  auto saved = saved_geometry(app);
  if (exists) {
    // The task outlives this call, so it takes copies of the values; the build below may capture
    // by reference because its result is waited for.
    app.platform.post(
        [&app, saved, match_id, new_match] { refresh_general_stats_window(app, saved, match_id, new_match); });
    return Json(nullptr);
  }

  return run_on_event_loop(app.platform, [&]() -> Result<Json> {
    RETURN_IF_ERROR(build_general_stats_window(app));
    auto window = app.platform.find_window(kStatsLabel);
    if (!window) return Json(nullptr);
    if (saved) place(app, *window, saved->position, saved->size);
    emit_match_id(app, match_id);
    log_if_error(window->show(), "[match-data] show the match-data window");
    log_if_error(window->focus(), "[match-data] focus the match-data window");
    return Json(nullptr);
  });
}

Status navigate_stats_to_launcher(App& app) {
  auto window = app.platform.find_window(kStatsLabel);
  if (!window) return make_error(kStatsWindowNotFound);
  // Everything must be read before the destroy is posted, as the old window cannot be asked
  // afterwards.
  Captured captured;
  if (auto position = window->outer_position()) captured.position = *position;
  if (auto size = window->outer_size()) captured.size = *size;
  captured.frame = window->frame_extents();
  captured.match_id = stored_match_id(app);
  app.platform.post([&app] {
    if (auto current = app.platform.find_window(kStatsLabel))
      log_if_error(current->destroy(), "[match-data] close the match-data window");
  });
  // The new window has the same label as the old one, so the rebuild is delayed to let the posted
  // destroy go first.
  run_after(app, match_data_delays().rebuild, [&app, captured] { reopen_general_stats_window(app, captured); });
  return {};
}

}  // namespace tarvik::match_data
