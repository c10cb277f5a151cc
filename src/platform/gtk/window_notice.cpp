/*
 * Builds a GTK widget tree: an event box that catches presses for dragging, around a vertical box
 * with a wrapped label and a button. The close callback is moved to the heap and owned by the
 * button's signal connection, so it lives as long as that connection does.
 */
#include "platform/gtk/window_notice.hpp"

namespace tarvik::platform::gtk {
namespace {

constexpr char kNoticeStyle[] =
    ".tarvik-notice { background-color: #10203a; color: #ffffff; font-size: 13px; }"
    ".tarvik-notice label { color: #ffffff; }";

void on_close_clicked(GtkButton*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }

// GLib calls this when the closure of the "clicked" connection is finalised, which frees the
// callback exactly once.
void forget_close(gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }

// A press on the notice, outside its button, moves the window, as the page's own drag area did.
gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  // A double click also delivers a GDK_2BUTTON_PRESS event, which must not start a second drag;
  // FALSE lets other handlers see the event.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  gtk_window_begin_move_drag(GTK_WINDOW(gtk_widget_get_toplevel(widget)), static_cast<gint>(event->button),
                             static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

}  // namespace

GtkWidget* build_window_notice(const std::string& text, const std::string& close_label, std::function<void()> close) {
  GtkCssProvider* style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, kNoticeStyle, -1, nullptr);

  // A plain box has no window of its own to receive button presses; the event box does.
  GtkWidget* area = gtk_event_box_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
  gtk_container_set_border_width(GTK_CONTAINER(box), 14);
  GtkWidget* line = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(line), TRUE);
  gtk_label_set_justify(GTK_LABEL(line), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(line), 40);
  GtkWidget* button = gtk_button_new_with_label(close_label.c_str());
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  g_signal_connect_data(button, "clicked", G_CALLBACK(on_close_clicked), new std::function<void()>(std::move(close)),
                        forget_close, GConnectFlags(0));
  gtk_box_pack_start(GTK_BOX(box), line, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_container_add(GTK_CONTAINER(area), box);

  // A provider added to a style context styles that widget alone, not its children, so the label
  // needs it as well as the area.
  for (GtkWidget* widget : {area, line}) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    gtk_style_context_add_class(context, "tarvik-notice");
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(style), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  // The style contexts hold their own references, so this drops only the one from creation.
  g_object_unref(style);
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(area, "button-press-event", G_CALLBACK(on_press), nullptr);
  gtk_widget_show_all(area);
  return area;
}

}  // namespace tarvik::platform::gtk
