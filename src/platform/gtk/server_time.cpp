// Kept apart from the window code: the X11 headers define names (Status among them) that the
// platform interface uses.
#include "platform/gtk/server_time.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace tarvik::platform::gtk {

guint32 server_time(GdkWindow* window) {
#ifdef GDK_WINDOWING_X11
  if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
#endif
  return GDK_CURRENT_TIME;
}

}  // namespace tarvik::platform::gtk
