#include "settings/settings_store.hpp"
#include "stats_windows/outside_caller.hpp"
#include "stats_windows/panel_window.hpp"
#include "stats_windows/stats_windows_commands.hpp"
#include "stats_windows/stats_state.hpp"

// One live-statistics window for the whole program: the game window that opened or updated it last
// decides what it shows. The payload is kept as it came and handed on to the page unread.
namespace tarvik::stats_windows {
namespace {

using platform::BridgeCall;

constexpr const char* kLabel = "live-stats";
constexpr const char* kEvent = "live-stats-data";
constexpr const char* kRefresh = "typeof window.__refreshLiveStats === 'function' && window.__refreshLiveStats();";

constexpr PanelWindowKind kWindow{kLabel, "stats-panel.html", "Match stats", 520, 380, 320, 220, place_when_both_saved};

// A broken lock is passed over: the command goes on without storing.
void store(LiveStatsStore& store, const Json& payload) {
  log_if_error(store.payload.with([&](std::optional<Json>& value) { value = payload; }),
               "[stats] store the live statistics");
}

Result<Json> open_live_stats_window(App& app, const Json& payload) {
  store(app.state.get<LiveStatsStore>(), payload);
  bool exists = run_on_event_loop(app.platform, [&] { return app.platform.find_window(kLabel) != nullptr; });
  std::optional<SavedPlace> saved;
  if (!exists) {
    // Read here on the worker, so that the event loop never waits on the file.
    ASSIGN_OR_RETURN(auto cache, settings::load_cache(app));
    saved = SavedPlace{cache.live_stats_x, cache.live_stats_y, cache.live_stats_width, cache.live_stats_height};
  }
  return run_on_event_loop(app.platform, [&]() -> Result<Json> {
    // Another open may have built the window meanwhile; an existing window keeps its size and place.
    if (saved && !app.platform.find_window(kLabel)) {
      RETURN_IF_ERROR(build_panel_window(app, kWindow, *saved));
    }
    // A window closed since the check above has nothing to present.
    (void)present_panel(app, kLabel, kEvent, payload, kRefresh);
    return Json(nullptr);
  });
}

Result<Json> update_live_stats_window(App& app, const Json& payload) {
  store(app.state.get<LiveStatsStore>(), payload);
  // A hidden window keeps receiving the data; it is not shown.
  if (app.platform.find_window(kLabel)) emit_event(app, kEvent, payload);
  return Json(nullptr);
}

Json live_stats_data(App& app) {
  auto copy = app.state.get<LiveStatsStore>().payload.with([](std::optional<Json>& value) { return value; });
  if (!copy || !*copy) return nullptr;
  return **copy;
}

}  // namespace

void register_live_stats_commands(CommandTable& table) {
  table.add("open_live_stats_window", CommandKind::Async, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto payload = args.value("payload");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(admit_for_game(call.caller, "open_live_stats_window", claimed_game_of(payload)));
    return open_live_stats_window(app, payload);
  });
  table.add("update_live_stats_window", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto payload = args.value("payload");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(admit_for_game(call.caller, "update_live_stats_window", claimed_game_of(payload)));
    return update_live_stats_window(app, payload);
  });
  table.add("get_live_stats_data", CommandKind::Sync,
            [](App& app, const BridgeCall&) -> Result<Json> { return live_stats_data(app); });
}

}  // namespace tarvik::stats_windows
