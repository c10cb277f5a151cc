/*
 * Turns a panel window's saved place into a position, a scale and an outer size, giving no
 * position when the saved one matches no current monitor.
 */
#include "stats_windows/panel_geometry.hpp"

#include "core/outer_size.hpp"
#include "core/placement.hpp"

namespace tarvik::stats_windows {

std::optional<platform::Position> place_when_both_saved(const SavedPlace& saved,
                                                        const std::vector<platform::Monitor>& monitors) {
  if (!saved.x || !saved.y) return std::nullopt;
  if (!monitor_for_saved_position(monitors, *saved.x, *saved.y)) return std::nullopt;
  return platform::Position{*saved.x, *saved.y};
}

// One saved coordinate is enough: x = 300 without y becomes (300, 0), which must then match a
// monitor.
std::optional<platform::Position> place_or_origin(const SavedPlace& saved,
                                                  const std::vector<platform::Monitor>& monitors) {
  platform::Position place{saved.x.value_or(0), saved.y.value_or(0)};
  // With nothing saved, the origin is returned without the monitor check.
  if (!saved.x && !saved.y) return place;
  if (!monitor_for_saved_position(monitors, place.x, place.y)) return std::nullopt;
  return place;
}

double expected_scale(const std::vector<platform::Monitor>& monitors) {
  // The negated comparison also catches a NaN scale.
  if (monitors.empty() || !(monitors.front().scale > 0)) return 1.0;
  return monitors.front().scale;
}

void fit_saved_size(App& app, const std::string& label, const SavedPlace& saved, double fallback_width,
                    double fallback_height) {
  // A single saved dimension suffices; the fallbacks go along for the other.
  if (!saved.width && !saved.height) return;
  restore_outer_size(app, label, SavedOuterSize{saved.width, saved.height, fallback_width, fallback_height});
}

}  // namespace tarvik::stats_windows
