#pragma once
// What the program asks of the window manager on X11, and what it does itself where no window
// manager does it. Kept apart from the window code: the X11 headers define names (Status among
// them) that the platform interface uses.
#include <gdk/gdk.h>

#include <chrono>

namespace tarvik::platform::gtk {

// Whether a window manager hands the keyboard focus to the windows of the screen (one that
// announces it activates windows): without one, a click in a window leaves the keyboard where it
// was. True on any screen other than an X11 one.
bool window_manager_gives_focus(GdkScreen* screen);

// Gives the keyboard to the (mapped) window, as of the time of the user's action that asked for it,
// without raising the window. Nothing on a window of another display server.
void take_keyboard_focus(GdkWindow* window, guint32 time);

// What came of asking the window manager for a window's frame.
enum class FrameEstimate {
  NotOffered,  // no window manager that answers such requests (or no X11 screen)
  Answered,
  NoAnswer,  // asked, but no answer within the time allowed
};

// Asks the window manager for the frame it will put around the realised, not yet shown window, and
// waits up to `limit` for its answer (a round trip to it, a few milliseconds). From then on the
// window's frame extents report that frame even before the window shows, so that a window given an
// outer size gets the right client area at once: a window that shows larger than meant can be moved
// by the window manager to keep it on the screen.
FrameEstimate request_frame_estimate(GdkWindow* window, std::chrono::milliseconds limit);

}  // namespace tarvik::platform::gtk
