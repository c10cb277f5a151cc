#pragma once
// Sizing a window by its outer size in physical pixels, the unit in which window sizes are read
// and saved: the frame that the window manager adds (outer less inner size) and the window's
// scale are taken off before the logical inner size is set.
#include "base/result.hpp"
#include "platform/platform.hpp"

namespace tarvik {

Status set_outer_size_physical(platform::Window& window, platform::Size outer);

}  // namespace tarvik
