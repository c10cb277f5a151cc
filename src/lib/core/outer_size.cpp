#include "core/outer_size.hpp"

#include <algorithm>

namespace tarvik {

Status set_outer_size(platform::Window& window, platform::Size outer) {
  platform::Size frame = window.frame_extents();
  double scale = window.scale_factor() > 0 ? window.scale_factor() : 1.0;
  // A size smaller than the frame leaves a client area of one pixel.
  uint32_t width = std::max<uint32_t>(1, outer.width - std::min(outer.width, frame.width));
  uint32_t height = std::max<uint32_t>(1, outer.height - std::min(outer.height, frame.height));
  return window.set_inner_size(width / scale, height / scale);
}

}  // namespace tarvik
