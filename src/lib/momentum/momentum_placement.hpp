#pragma once
// Where a momentum dashboard opens and at which zoom, from the settings: the slot's saved entry
// when it has all of x, y, width and height, else the fallback keys or their defaults.
#include <cstdint>

#include "settings/app_cache.hpp"

namespace tarvik::momentum {

inline constexpr double kMinZoom = 0.2;
inline constexpr double kMaxZoom = 10.0;
// The close policy stores the outer height less this much; restoring adds it back.
inline constexpr uint32_t kSavedHeightAllowance = 45;

struct MomentumPlacement {
  int32_t x = 500;
  int32_t y = 400;
  uint32_t width = 800;
  uint32_t height = 500;
  // True when the four values are the slot's saved entry: then width and height (plus the
  // allowance) are the window's outer size; else the fallbacks give its client area.
  bool saved_outer = false;
  double zoom = 1.0;
};

MomentumPlacement momentum_placement(const settings::AppCache& cache, uint32_t slot);

// The zoom for a slot: its entry's zoom, else `momentum_zoom`, else 1.0 (unclamped).
double momentum_zoom(const settings::AppCache& cache, uint32_t slot);

// A zoom brought within kMinZoom..kMaxZoom.
double clamp_zoom(double zoom);

}  // namespace tarvik::momentum
