#include "platform/gtk/window_manager.hpp"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace tarvik::platform::gtk {

bool window_manager_gives_focus(GdkScreen* screen) {
#ifdef GDK_WINDOWING_X11
  if (screen && GDK_IS_X11_SCREEN(screen))
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"));
#endif
  (void)screen;
  return true;
}

void take_keyboard_focus(GdkWindow* window, guint32 time) {
#ifdef GDK_WINDOWING_X11
  if (!window || !GDK_IS_X11_WINDOW(window)) return;
  GdkDisplay* display = gdk_window_get_display(window);
  gdk_x11_display_error_trap_push(display);  // the window may have gone meanwhile
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), RevertToParent, time);
  gdk_x11_display_error_trap_pop_ignored(display);
#else
  (void)window;
  (void)time;
#endif
}

}  // namespace tarvik::platform::gtk
