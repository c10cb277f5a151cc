/*
 * Stores window positions and sizes in the settings file and reads the sign-in position back. The
 * per-slot savers and the sign-in saver each pass update_settings a lambda that changes the record
 * in place; the main window is instead read on the event loop and saved as a partial update
 * through save_app_cache. Per-slot values are keyed by the slot number as text.
 */
#include "settings/geometry_savers.hpp"

#include <string>

#include "settings/settings_store.hpp"

namespace tarvik::settings {
namespace {

std::string slot_key(uint32_t slot) { return std::to_string(slot); }

// The comma is followed by a space, unlike in the odds window's text: x -1920 and y 0 become
// "-1920, 0".
std::string coords_text(int32_t x, int32_t y) { return std::to_string(x) + ", " + std::to_string(y); }

constexpr uint32_t kMomentumTitleBar = 45;

}  // namespace

Status save_browser_geometry(App& app, uint32_t slot, int32_t x, int32_t y, uint32_t width, uint32_t height) {
  return update_settings(app, [&](AppCache& c) {
    // All three maps change within one update, so a slot's position and size are saved together.
    auto key = slot_key(slot);
    c.browser_coords.insert_or_assign(key, coords_text(x, y));
    c.browser_widths.insert_or_assign(key, width);
    c.browser_heights.insert_or_assign(key, height);
  });
}

Status save_odds_window_geometry(App& app, uint32_t slot, int32_t x, int32_t y, uint32_t width, uint32_t height) {
  return update_settings(app, [&](AppCache& c) {
    c.odds_window_geom_by_slot.insert_or_assign(
        slot_key(slot),
        std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," + std::to_string(height));
  });
}

Status save_stats_overlay_position(App& app, uint32_t slot, int32_t x, int32_t y) {
  return update_settings(
      app, [&](AppCache& c) { c.browser_stats_coords.insert_or_assign(slot_key(slot), coords_text(x, y)); });
}

Status save_momentum_geometry(App& app, uint32_t slot, int32_t x, int32_t y, uint32_t width, uint32_t height,
                              std::optional<double> zoom) {
  return update_settings(app, [&](AppCache& c) {
    // operator[] creates the entry on first use and otherwise returns the stored one, which is why
    // an old zoom survives when none is given.
    MomentumSlotData& entry = c.momentum_by_slot[slot_key(slot)];
    entry.x = x;
    entry.y = y;
    entry.width = width;
    // The test guards an unsigned subtraction: 600 gives 555 and 30 gives 0, where 30 - 45 would
    // wrap to 4294967281.
    entry.height = height >= kMomentumTitleBar ? height - kMomentumTitleBar : 0;
    if (zoom) entry.zoom = zoom;
  });
}

Status save_login_window_geometry(App& app, const MainWindowGeometry& geometry) {
  return update_settings(app, [&](AppCache& c) { c.login_window = geometry; });
}

std::optional<MainWindowGeometry> capture_geometry(const platform::Window& window) {
  if (!window.is_visible()) return std::nullopt;
  auto position = window.outer_position();
  auto size = window.outer_size();
  if (!position || !size) return std::nullopt;
  return MainWindowGeometry{position->x, position->y, size->width, size->height};
}

void save_main_window_geometry(App& app) {
  auto geometry = run_on_event_loop(app.platform, [&]() -> std::optional<MainWindowGeometry> {
    auto main = app.platform.find_window("main");
    if (!main) return std::nullopt;
    return capture_geometry(*main);
  });
  if (!geometry) return;
  AppCachePayload update;
  // Only this field is set; the others stay absent and leave their stored values alone.
  update.main_window = *geometry;
  log_if_error(save_app_cache(app, std::move(update)), "[settings] save the main window's place");
}

std::optional<platform::Position> read_saved_login_position(App& app) {
  auto record = load_app_cache_or_default(app);
  if (!record.login_window) return std::nullopt;
  return platform::Position{record.login_window->x, record.login_window->y};
}

}  // namespace tarvik::settings
