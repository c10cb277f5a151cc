#include "platform/gtk/page_wait_redraw.hpp"

namespace tarvik::platform::gtk {
namespace {

// A draw from the view's own copy takes a few milliseconds even on a busy machine; one that took
// this long waited for its page (WebKit gives up after 500 ms) and may have shown nothing of it.
constexpr gint64 kPageWaitUs = 200 * 1000;

struct DrawWatch {
  gint64 started_us = 0;
  // A draw waited for the page since the view was last drawn whole without waiting.
  bool owes_whole_draw = false;
};

gboolean on_draw_started(GtkWidget*, cairo_t*, gpointer data) {
  static_cast<DrawWatch*>(data)->started_us = g_get_monotonic_time();
  return FALSE;
}

bool covers_view(GtkWidget* view, cairo_t* cr) {
  GdkRectangle clip;
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return false;
  return clip.x <= 0 && clip.y <= 0 && clip.x + clip.width >= gtk_widget_get_allocated_width(view) &&
         clip.y + clip.height >= gtk_widget_get_allocated_height(view);
}

gboolean on_draw_done(GtkWidget* view, cairo_t* cr, gpointer data) {
  auto* watch = static_cast<DrawWatch*>(data);
  bool waited = g_get_monotonic_time() - watch->started_us >= kPageWaitUs;
  bool whole = covers_view(view, cr);
  if (waited)
    watch->owes_whole_draw = true;
  else if (whole)
    watch->owes_whole_draw = false;
  // A whole draw that waits in vain is not repeated: the page's answer, when it comes outside a
  // draw, has WebKit draw the view itself.
  if (watch->owes_whole_draw && !whole) gtk_widget_queue_draw(view);
  return FALSE;
}

}  // namespace

void redraw_whole_view_after_page_wait(GtkWidget* view) {
  auto* watch = new DrawWatch();
  g_object_set_data_full(G_OBJECT(view), "tarvik-draw-watch", watch,
                         [](gpointer data) { delete static_cast<DrawWatch*>(data); });
  g_signal_connect(view, "draw", G_CALLBACK(on_draw_started), watch);
  g_signal_connect_after(view, "draw", G_CALLBACK(on_draw_done), watch);
}

}  // namespace tarvik::platform::gtk
