#pragma once
// The display server's current time, for requests that a window manager weighs by their time stamp.
#include <gdk/gdk.h>

namespace tarvik::platform::gtk {

// The X server's time for a realised window of an X display (one round trip); GDK_CURRENT_TIME for
// any other window or none.
guint32 server_time(GdkWindow* window);

}  // namespace tarvik::platform::gtk
