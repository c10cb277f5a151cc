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
#include "platform/platform.hpp"

namespace tarvik::stats_windows {

// The four settings of a window's place, as the close request saved them.
struct SavedPlace {
  std::optional<int32_t> x;
  std::optional<int32_t> y;
  std::optional<uint32_t> width;   // outer, physical pixels
  std::optional<uint32_t> height;  // outer, physical pixels
};

// The logical inner length for a saved outer length (physical pixels): the frame's share taken
// off, then divided by the scale factor; `fallback` (already logical) when nothing is saved.
double inner_logical(std::optional<uint32_t> saved_outer, double fallback, uint32_t frame, double scale);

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
// and `fallback_height`) at `built_scale` and no frame: when its real scale or its frame differ,
// its inner size is corrected. A window manager frames a new window only after it is shown, so
// while a decorated window's frame is not known yet, it is looked at again a few times; the
// correction is skipped once the user has resized the window. Runs on the event-loop thread.
void fit_saved_size(App& app, const std::string& label, const SavedPlace& saved, double fallback_width,
                    double fallback_height, double built_scale);

}  // namespace tarvik::stats_windows
