#pragma once
// What a window shows in place of a page that was taken away: a line of text and a button that
// closes the window, on an opaque background (the window may be frameless and transparent), which
// moves the window when dragged.
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace tarvik::platform::gtk {

// A new widget holding `text` and a button labelled `close_label` that calls `close`.
GtkWidget* build_window_notice(const std::string& text, const std::string& close_label, std::function<void()> close);

}  // namespace tarvik::platform::gtk
