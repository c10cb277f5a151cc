/* Test tool: a plain window of one colour that covers a part of the screen and moves away on
 * request, as another program's window does. The window manager leaves it alone (override-redirect),
 * so it lies exactly where it is put, above every other window, decorated or kept on top.
 * Usage: x11_cover_window <x> <y> <width> <height>
 * Prints the window's id once it is shown; each input line "move <x> <y>" moves it and prints
 * "moved" once the server has done so; the window goes at the end of the input. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: x11_cover_window <x> <y> <width> <height>\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "[e2e] cannot open the display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes = {0};
  attributes.override_redirect = True;
  /* Magenta: a colour that no page of the program shows. */
  XColor magenta = {0};
  magenta.red = 0xffff;
  magenta.blue = 0xffff;
  XAllocColor(display, DefaultColormap(display, screen), &magenta);
  attributes.background_pixel = magenta.pixel;
  Window window = XCreateWindow(display, RootWindow(display, screen), atoi(argv[1]), atoi(argv[2]),
                                (unsigned)atoi(argv[3]), (unsigned)atoi(argv[4]), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XSelectInput(display, window, ExposureMask);
  XMapRaised(display, window);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != Expose);
  printf("0x%lx\n", (unsigned long)window);
  fflush(stdout);

  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    int x = 0, y = 0;
    if (sscanf(line, "move %d %d", &x, &y) != 2) continue;
    XMoveWindow(display, window, x, y);
    XSync(display, False);
    printf("moved\n");
    fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
