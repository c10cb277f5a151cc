#pragma once
// What the program asks of the window manager on X11, and what it does itself where no window
// manager does it. Kept apart from the window code: the X11 headers define names (Status among
// them) that the platform interface uses.
#include <gdk/gdk.h>

namespace tarvik::platform::gtk {

// Whether a window manager hands the keyboard focus to the windows of the screen (one that
// announces it activates windows): without one, a click in a window leaves the keyboard where it
// was. True on any screen other than an X11 one.
bool window_manager_gives_focus(GdkScreen* screen);

// Gives the keyboard to the (mapped) window, as of the time of the user's action that asked for it,
// without raising the window. Nothing on a window of another display server.
void take_keyboard_focus(GdkWindow* window, guint32 time);

}  // namespace tarvik::platform::gtk
