/*
 * Opens the momentum dashboards, one window per slot, and brings each from the loading page to its
 * widget. An open request finds the game's slot, reads the placement, then reuses or creates the
 * window on the event loop and starts two timers, one for the widget page and one for showing the
 * window. A report from the page can show it earlier. Timers and reports find the window by its
 * label, so one closed in the meantime is skipped.
 */
#include "momentum/momentum_window.hpp"

#include <limits>

#include "core/delayed_task.hpp"
#include "core/outer_size.hpp"
#include "base/web_url.hpp"
#include "momentum/momentum_page_load.hpp"
#include "momentum/momentum_placement.hpp"
#include "settings/settings_store.hpp"
#include "widget_site/widget_site.hpp"

namespace tarvik::momentum {
namespace {

using platform::Window;

// An empty answer has two meanings, told apart by lock_error: still good when the game has no
// slot, set when the lock is broken. The caller has to pass it in good.
std::optional<uint32_t> find_slot(App& app, int64_t game_id, Status& lock_error) {
  auto found = app.state.game_slots.slots.with([&](std::map<GameId, uint32_t>& map) -> std::optional<uint32_t> {
    auto it = map.find(game_id);
    if (it == map.end()) return std::nullopt;
    return it->second;
  });
  if (!found) {
    lock_error = found.take_error();
    return std::nullopt;
  }
  return *found;
}

// Position and size in physical pixels. A saved entry is the window's outer size (its height
// stored less the allowance), restored once the window manager's frame is known; the fallbacks size
// the client area.
void place(App& app, Window& window, const MomentumPlacement& placement) {
  log_if_error(window.set_outer_position({placement.x, placement.y}), "[momentum] move the momentum dashboard");
  if (placement.saved_outer) {
    // Saturates instead of wrapping: a saved 500 becomes 545, while a value within 45 of the
    // maximum becomes the maximum rather than a tiny height.
    uint32_t height = placement.height > std::numeric_limits<uint32_t>::max() - kSavedHeightAllowance
                          ? std::numeric_limits<uint32_t>::max()
                          : placement.height + kSavedHeightAllowance;
    restore_outer_size(app, window.label(), SavedOuterSize{placement.width, height});
  } else {
    // The inner size is passed divided by the scale: 800 by 500 at scale 2 becomes 400 by 250. A
    // scale that is not positive counts as 1, which avoids a division by zero.
    double scale = window.scale_factor() > 0 ? window.scale_factor() : 1.0;
    log_if_error(window.set_inner_size(placement.width / scale, placement.height / scale),
                 "[momentum] resize the momentum dashboard");
  }
}

platform::WindowOptions dashboard_options(App& app, const std::string& label, uint32_t slot,
                                          const MomentumPlacement& placement) {
  platform::WindowOptions options;
  options.label = label;
  options.url = std::string(kAppOriginUrl) + "/stats-loading.html";
  options.title = "Momentum";
  options.width = placement.width;
  options.height = placement.height;
  options.position = platform::Position{placement.x, placement.y};
  options.visible = false;
  options.decorations = true;
  options.resizable = true;
  options.zoom_keys = true;
  // The window shows only the app's script-less loading page and the widget site: the bridge and
  // every evaluated script live in the private world.
  options.bridge = platform::BridgeWorld::Private;
  // The handler lives as long as the window, so it keeps its own copy of the slot and needs the
  // app to outlive it.
  options.on_page_load = [&app, slot](Window& window, const platform::PageLoad& load) {
    on_momentum_widget_page_load(app, window, load, slot);
  };
  return options;
}

void navigate_momentum_widget(App& app, const std::string& label, int64_t match_id) {
  auto window = app.platform.find_window(label);
  if (!window) return;
  auto url = parse_web_url(widget_site::momentum_widget_url(widget_site::widgets_page_url(), match_id));
  if (!url) return;
  log_if_error(window->navigate(url->serialize()), "[momentum] navigate the momentum dashboard");
}

void reveal_momentum_window(App& app, const std::string& label) {
  auto window = app.platform.find_window(label);
  // A window already shown, for instance by the page's report, is left alone so that the timer
  // does not take the focus again.
  if (!window || window->is_visible()) return;
  log_if_error(window->show(), "[momentum] show the momentum dashboard");
  log_if_error(window->focus(), "[momentum] focus the momentum dashboard");
}

}  // namespace

MomentumDelays& momentum_delays() {
  static MomentumDelays delays;
  return delays;
}

std::string momentum_label(uint32_t slot) { return "momentum-" + std::to_string(slot); }

Result<Json> open_momentum_dashboard(App& app, int64_t match_id, int64_t game_id) {
  Status lock_error;
  auto slot = find_slot(app, game_id, lock_error);
  if (!lock_error) return lock_error.take_error();
  // Games without a slot use slot 0 and therefore share the window "momentum-0" and its settings.
  const uint32_t slot_number = slot.value_or(0);
  const std::string label = momentum_label(slot_number);
  auto placement = momentum_placement(settings::load_app_cache_or_default(app), slot_number);
  // Parsed before any window is touched, so a bad URL fails the request with nothing opened or
  // moved.
  ASSIGN_OR_RETURN(auto loader, parse_web_url(widget_site::loading_page_url(match_id, "match.momentum")));
  const std::string loader_url = loader.serialize();

  auto opened = run_on_event_loop(app.platform, [&]() -> Status {
    if (auto existing = app.platform.find_window(label)) {
      place(app, *existing, placement);
      log_if_error(existing->set_zoom(clamp_zoom(placement.zoom)), "[momentum] zoom the momentum dashboard");
      // For a reused window this is the step that replaces the old match, so its failure is the
      // answer. A new window already starts on the loading page, and there the failure is only
      // logged.
      return existing->navigate(loader_url);
    }
    RETURN_IF_ERROR(app.platform.create_window(dashboard_options(app, label, slot_number, placement)));
    if (auto window = app.platform.find_window(label)) {
      place(app, *window, placement);
      log_if_error(window->navigate(loader_url), "[momentum] navigate the momentum dashboard");
    }
    return {};
  });
  if (!opened) return opened.take_error();

  const auto delays = momentum_delays();
  run_after(app, delays.widget, [&app, label, match_id] { navigate_momentum_widget(app, label, match_id); });
  // Shows the window even when the page never reports. The label is captured by value because the
  // timers run after this call has returned.
  run_after(app, delays.reveal, [&app, label] { reveal_momentum_window(app, label); });
  return Json(nullptr);
}

// Has no visibility test, so a report brings a dashboard to the front even when the timer has
// shown it already.
void reveal_on_report(App& app, uint32_t slot) {
  auto window = app.platform.find_window(momentum_label(slot));
  if (!window) return;
  log_if_error(window->show(), "[momentum] show the momentum dashboard");
  log_if_error(window->focus(), "[momentum] focus the momentum dashboard");
}

Status save_momentum_zoom(App& app, double zoom, uint32_t slot) {
  const double clamped = clamp_zoom(zoom);
  // Creates the slot's entry when there is none. Such an entry holds a zoom but no geometry, so
  // the placement still comes from the fallbacks.
  auto saved = settings::update_settings(
      app, [&](settings::AppCache& cache) { cache.momentum_by_slot[std::to_string(slot)].zoom = clamped; });
  // A failed save returns before the window is zoomed, so the screen does not show a zoom that was
  // not stored.
  if (!saved) return saved;
  if (auto window = app.platform.find_window(momentum_label(slot)))
    log_if_error(window->set_zoom(clamped), "[momentum] zoom the momentum dashboard");
  return {};
}

}  // namespace tarvik::momentum
