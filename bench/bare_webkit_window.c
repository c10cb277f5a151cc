/* Benchmark companion: the smallest WebKitGTK program that shows a page.
 * With one argument it shows the sign-in page in a 524 x 600 window titled "Login", to compare
 * start-up times against the program itself. With a count it opens that many 400 x 300 windows
 * titled "Bare window <n>" on the page, each with a web view of its own, to compare memory against
 * the program's game windows.
 * Usage: bare_webkit_window <url> [windows] */
#include <stdio.h>
#include <stdlib.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static GtkWidget* open_window(const char* url, const char* title, int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  return window;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc == 2) {
    open_window(argv[1], "Login", 524, 600);
  } else if (argc == 3 && atoi(argv[2]) > 0) {
    for (int i = 1; i <= atoi(argv[2]); ++i) {
      char title[64];
      snprintf(title, sizeof title, "Bare window %d", i);
      open_window(argv[1], title, 400, 300);
    }
  } else {
    return 2;
  }
  gtk_main();
  return 0;
}
