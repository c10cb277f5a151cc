/*
 * Decides where a window goes: to the centre of the monitor under the cursor, or to a saved
 * position that some monitor still holds. The centring and the fit test are plain arithmetic on
 * their arguments, done with the wrapping helpers. Only place_on_cursor_monitor asks the platform
 * and moves a window, and it returns an error before the move if any lookup fails.
 */
#include "core/placement.hpp"

namespace tarvik {
namespace {

// Unsigned addition wraps by definition, where signed overflow would be undefined.
int32_t wrapping_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapping_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

platform::Position centre_on_monitor(const platform::Monitor& monitor, int32_t width, int32_t height) {
  auto mw = static_cast<int32_t>(monitor.width);
  auto mh = static_cast<int32_t>(monitor.height);
  // Monitor at (1920, 0) of 1920x1080, window 801x600: x = 1920 + 960 - 400 = 2480, y = 0 + 540 -
  // 300 = 240.
  return {wrapping_sub(wrapping_add(monitor.x, mw / 2), width / 2),
          wrapping_sub(wrapping_add(monitor.y, mh / 2), height / 2)};
}

bool position_fits_monitor(const platform::Monitor& m, int32_t x, int32_t y) {
  auto mw = static_cast<int32_t>(m.width);
  auto mh = static_cast<int32_t>(m.height);
  // On a 1920x1080 monitor at the origin, x may run from -120 to 1840 and y from -40 to 1000.
  return wrapping_add(x, 120) >= m.x && x <= wrapping_sub(wrapping_add(m.x, mw), 80) && wrapping_add(y, 40) >= m.y &&
         y <= wrapping_sub(wrapping_add(m.y, mh), 80);
}

std::optional<platform::Monitor> monitor_for_saved_position(const std::vector<platform::Monitor>& monitors, int32_t x,
                                                            int32_t y) {
  for (const auto& m : monitors)
    if (position_fits_monitor(m, x, y)) return m;
  return std::nullopt;
}

Status place_on_cursor_monitor(platform::Platform& platform, const std::string& label, int32_t width, int32_t height) {
  auto window = platform.find_window(label);
  if (!window) return make_error("Window '" + label + "' not found");
  ASSIGN_OR_RETURN(auto cursor, platform.cursor_position());
  ASSIGN_OR_RETURN(auto monitor, platform.monitor_from_point(cursor.x, cursor.y));
  if (!monitor) return make_error("No monitor at cursor");
  return window->set_outer_position(centre_on_monitor(*monitor, width, height));
}

}  // namespace tarvik
