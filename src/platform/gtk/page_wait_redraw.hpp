#pragma once
// A whole-view redraw for a webview whose draw had to wait for its page.
#include <gtk/gtk.h>

namespace tarvik::platform::gtk {

// WebKit draws a view in software from its own copy of the page. A view without that copy (a new
// view, or one whose copy WebKit dropped while its window was inactive) asks its web process for
// the whole page when it draws, and waits for it at most half a second; a busy web process leaves
// the draw with nothing to show. Its answer can then arrive during a later draw's wait: the copy
// takes in the whole page, but only that draw's own part reaches the screen, and the rest of the
// view stays bare until the page changes there. So once a draw has waited that long, a later draw
// of a part of the view asks for the whole view to be drawn again.
void redraw_whole_view_after_page_wait(GtkWidget* view);

}  // namespace tarvik::platform::gtk
