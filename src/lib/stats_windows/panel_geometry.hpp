#pragma once
// Where the live-statistics and prediction windows open. Their close request saves the outer
// position and outer size in physical pixels (frame included); a new window is built from a
// logical inner size, so a saved size is converted back (less the frame, divided by the scale
// factor) and a reopened window keeps the size it was closed with. A saved position is used only
// while it still lies on a monitor.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "core/outer_size.hpp"
#include "platform/platform.hpp"

namespace tarvik::stats_windows {

// The four settings of a window's place, as the close request saved them.
struct SavedPlace {
  std::optional<int32_t> x;
  std::optional<int32_t> y;
  std::optional<uint32_t> width;   // outer, physical pixels
  std::optional<uint32_t> height;  // outer, physical pixels
};

using tarvik::inner_logical;

// Live statistics: a position only when both coordinates are saved and lie on a monitor.
std::optional<platform::Position> place_when_both_saved(const SavedPlace& saved,
                                                        const std::vector<platform::Monitor>& monitors);

// Prediction details: (x or 0, y or 0); with nothing saved that is 0, 0; a saved place that lies
// on no monitor is dropped, and the window system places the window.
std::optional<platform::Position> place_or_origin(const SavedPlace& saved,
                                                  const std::vector<platform::Monitor>& monitors);

// The scale factor that new windows will most likely get: the first monitor's, else 1.
double expected_scale(const std::vector<platform::Monitor>& monitors);

// Right after window `label` was built from `saved` (with the logical defaults `fallback_width`
// and `fallback_height`): restores the saved outer size once the window's scale and frame are known
// (`restore_outer_size`). Runs on the event-loop thread.
void fit_saved_size(App& app, const std::string& label, const SavedPlace& saved, double fallback_width,
                    double fallback_height);

}  // namespace tarvik::stats_windows
