/*
 * Learns from the hints on an X11 screen what its window manager supports, sets the input focus
 * directly, and obtains a window's frame extents before it shows. The X requests that name a
 * window run inside a GDK error trap, since an untrapped X error would by default end the program.
 */
#include "platform/gtk/window_manager.hpp"

#include <glib.h>

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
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
  // RevertToParent passes the focus to the closest viewable ancestor should this window become
  // unviewable. The server ignores the request when the time is earlier than its last focus change
  // or later than its own clock.
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), RevertToParent, time);
  gdk_x11_display_error_trap_pop_ignored(display);
#else
  (void)window;
  (void)time;
#endif
}

#ifdef GDK_WINDOWING_X11
namespace {

// Whether the window carries the frame extents property (left, right, top, bottom).
bool has_frame_extents(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length of 4 counts 32-bit units, so a full property yields count 4. A missing property
  // yields type None and a shorter one a smaller count, and both read as absent.
  bool present = XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                                    &data) == Success &&
                 type == XA_CARDINAL && format == 32 && count == 4;
  if (data) XFree(data);
  return present;
}

}  // namespace
#endif

FrameEstimate request_frame_estimate(GdkWindow* window, std::chrono::milliseconds limit) {
#ifdef GDK_WINDOWING_X11
  if (!window || !GDK_IS_X11_WINDOW(window)) return FrameEstimate::NotOffered;
  GdkScreen* screen = gdk_window_get_screen(window);
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
    return FrameEstimate::NotOffered;
  GdkDisplay* display = gdk_window_get_display(window);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window xid = GDK_WINDOW_XID(window);
  const Atom extents = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
  gdk_x11_display_error_trap_push(display);
  // Extents that are already set count as the answer, with no request sent and no wait.
  bool answered = has_frame_extents(xdisplay, xid, extents);
  if (!answered) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xid;
    request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    // The event names the window but goes to the root window, where the window manager listens
    // with these masks.
    XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(xdisplay);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The property is read before the clock, so even a limit of zero gets one look. The loop
    // blocks the calling thread, sleeping a millisecond between looks.
    while (!(answered = has_frame_extents(xdisplay, xid, extents)) && std::chrono::steady_clock::now() < deadline)
      g_usleep(1000);
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return answered ? FrameEstimate::Answered : FrameEstimate::NoAnswer;
#else
  (void)window;
  (void)limit;
  return FrameEstimate::NotOffered;
#endif
}

}  // namespace tarvik::platform::gtk
