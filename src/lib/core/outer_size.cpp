#include "core/outer_size.hpp"

#include <algorithm>

namespace tarvik {

Status set_outer_size(platform::Window& window, platform::Size outer) {
  platform::Size frame = window.frame_extents();
  double scale = window.scale_factor() > 0 ? window.scale_factor() : 1.0;
  uint32_t width = outer.width - std::min(outer.width, frame.width);
  uint32_t height = outer.height - std::min(outer.height, frame.height);
  return window.set_inner_size(width / scale, height / scale);
}

}  // namespace tarvik
