/*
 * Works out a dashboard's placement and zoom from the settings alone, touching no window. The
 * slot's own entry comes first and the shared keys second, decided separately for geometry and
 * zoom.
 */
#include "momentum/momentum_placement.hpp"

#include <algorithm>
#include <string>

namespace tarvik::momentum {
namespace {

// Slots are keyed by their decimal text, so slot 2 is "2". The pointer leads into the cache and
// must not outlive it.
const settings::MomentumSlotData* slot_entry(const settings::AppCache& cache, uint32_t slot) {
  auto it = cache.momentum_by_slot.find(std::to_string(slot));
  return it == cache.momentum_by_slot.end() ? nullptr : &it->second;
}

}  // namespace

double momentum_zoom(const settings::AppCache& cache, uint32_t slot) {
  if (auto* entry = slot_entry(cache, slot); entry && entry->zoom) return *entry->zoom;
  return cache.momentum_zoom.value_or(1.0);
}

MomentumPlacement momentum_placement(const settings::AppCache& cache, uint32_t slot) {
  MomentumPlacement placement;
  placement.zoom = momentum_zoom(cache, slot);
  auto* entry = slot_entry(cache, slot);
  if (entry && entry->x && entry->y && entry->width && entry->height) {
    placement.x = *entry->x;
    placement.y = *entry->y;
    placement.width = *entry->width;
    placement.height = *entry->height;
    placement.saved_outer = true;
    return placement;
  }
  // Unlike the slot entry, each fallback stands alone: with only a width of 1000 stored, the
  // result is 1000 by 500 at 500, 400.
  placement.x = cache.momentum_window_x.value_or(placement.x);
  placement.y = cache.momentum_window_y.value_or(placement.y);
  placement.width = cache.momentum_window_width.value_or(placement.width);
  placement.height = cache.momentum_window_height.value_or(placement.height);
  return placement;
}

double clamp_zoom(double zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

}  // namespace tarvik::momentum
