#pragma once
// Window placement: centring a window on the monitor under the cursor, and the test that a saved
// position still lies on a monitor. All values are physical pixels in signed 32-bit arithmetic.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace tarvik {

// x = mx + mw/2 - w/2, y = my + mh/2 - h/2; halves truncate toward zero, sums wrap in 32 bits.
platform::Position centre_on_monitor(const platform::Monitor& monitor, int32_t width, int32_t height);

// The saved top-left corner may lie up to 120 px left of and 40 px above the monitor, and must lie
// at least 80 px inside its right and bottom edges.
bool position_fits_monitor(const platform::Monitor& monitor, int32_t x, int32_t y);

// The first monitor (in the platform's order) that the saved position fits.
std::optional<platform::Monitor> monitor_for_saved_position(const std::vector<platform::Monitor>& monitors, int32_t x,
                                                            int32_t y);

// Moves window `label` so that a window of the given outer size is centred on the cursor's monitor.
Status place_on_cursor_monitor(platform::Platform& platform, const std::string& label, int32_t width, int32_t height);

}  // namespace tarvik
