#pragma once
// The window geometry savers: what the settings file remembers of each window's outer position
// and size (physical pixels), per game-window slot where a window belongs to a slot. The slot's key
// is its number in plain decimal. Each saver is one locked read-modify-write of the settings file
// and answers its error text; the close policy ignores it.
#include <cstdint>
#include <optional>

#include "core/app.hpp"
#include "settings/app_cache.hpp"

namespace tarvik::settings {

// `browser_coords`[slot] = "x, y", `browser_widths`[slot] = width, `browser_heights`[slot] = height.
Status save_browser_geometry(App& app, uint32_t slot, int32_t x, int32_t y, uint32_t width, uint32_t height);
// `odds_window_geom_by_slot`[slot] = "x,y,width,height".
Status save_odds_window_geometry(App& app, uint32_t slot, int32_t x, int32_t y, uint32_t width, uint32_t height);
// `browser_stats_coords`[slot] = "x, y".
Status save_stats_overlay_position(App& app, uint32_t slot, int32_t x, int32_t y);
// The slot's `momentum_by_slot` entry (created when missing): x, y, width, the height less the
// 45 px title bar (0 below that), and the zoom only when one is given (else the stored one stays).
Status save_momentum_geometry(App& app, uint32_t slot, int32_t x, int32_t y, uint32_t width, uint32_t height,
                              std::optional<double> zoom);
// `login_window`, saved when the main window replaces the sign-in window.
Status save_login_window_geometry(App& app, const MainWindowGeometry& geometry);

// The main window's geometry through the settings merge (which tells every window). Reads the
// window on the event-loop thread, so it may be called from any thread, e.g. before an update
// install hands over; nothing happens without a `main` window or when a read fails.
void save_main_window_geometry(App& app);

// The outer position and size of a shown window, when both can be read. A hidden window has none
// worth keeping: a window manager drops the frame of a window that hides, so its outer place and size
// would read as its client area's, and a window that saves its place saved it when it was hidden.
std::optional<MainWindowGeometry> capture_geometry(const platform::Window& window);

// The saved sign-in window position (`login_window`'s x and y), if any.
std::optional<platform::Position> read_saved_login_position(App& app);

}  // namespace tarvik::settings
