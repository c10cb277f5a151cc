/*
 * Measures the frame as outer less inner size, takes it off the wanted size and divides by the
 * scale, because set_inner_size takes logical units.
 */
#include "core/physical_size.hpp"

#include <algorithm>

namespace tarvik {

Status set_outer_size_physical(platform::Window& window, platform::Size outer) {
  uint32_t frame_width = 0;
  uint32_t frame_height = 0;
  auto outer_now = window.outer_size();
  auto inner_now = window.inner_size();
  // With either size unknown the frame counts as zero. Comparing first keeps the unsigned
  // subtractions from wrapping.
  if (outer_now && inner_now) {
    if (outer_now->width > inner_now->width) frame_width = outer_now->width - inner_now->width;
    if (outer_now->height > inner_now->height) frame_height = outer_now->height - inner_now->height;
  }
  double scale = window.scale_factor();
  // Written as a negation so that NaN also becomes 1.
  if (!(scale > 0)) scale = 1;
  // A size smaller than the frame leaves an inner size of one pixel.
  double width = std::max<double>(1, static_cast<double>(outer.width) - frame_width);
  double height = std::max<double>(1, static_cast<double>(outer.height) - frame_height);
  return window.set_inner_size(width / scale, height / scale);
}

}  // namespace tarvik
