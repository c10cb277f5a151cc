#pragma once
// Restoring a saved outer size (physical pixels, frame included) on a window whose size is set as
// its client area.
#include "platform/platform.hpp"

namespace tarvik {

// Sets the client area to `outer` less what the window manager's frame adds (nothing while the
// frame is not known), in the window's logical units.
Status set_outer_size(platform::Window& window, platform::Size outer);

}  // namespace tarvik
