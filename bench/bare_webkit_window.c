/* Benchmark companion: the smallest WebKitGTK program that shows a page.
 * With one argument it shows the sign-in page in a 524 x 600 window titled "Login", to compare
 * start-up times against the program itself. With a count it opens that many windows titled
 * "Bare window <n>" on the page, each with a web view of its own, to compare memory against the
 * program's game windows: 360 x 640, frameless and transparent like them, and with "software" also
 * drawn without GPU compositing like them, so that both sides pay for the same drawing.
 * Usage: bare_webkit_window <url> [windows [software]] */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static GtkWidget* open_window(const char* url, const char* title, int width, int height, gboolean transparent,
                              gboolean software) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  if (transparent) {
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
    if (visual) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
  }
  GtkWidget* view = webkit_web_view_new();
  if (software)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (transparent) {
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  return window;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc == 2) {
    open_window(argv[1], "Login", 524, 600, FALSE, FALSE);
  } else if ((argc == 3 || argc == 4) && atoi(argv[2]) > 0) {
    gboolean software = argc == 4 && strcmp(argv[3], "software") == 0;
    if (argc == 4 && !software) return 2;
    for (int i = 1; i <= atoi(argv[2]); ++i) {
      char title[64];
      snprintf(title, sizeof title, "Bare window %d", i);
      open_window(argv[1], title, 360, 640, TRUE, software);
    }
  } else {
    return 2;
  }
  gtk_main();
  return 0;
}
