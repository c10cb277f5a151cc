/* Benchmark: time from process start to the window titled "Login" being shown on the display, for
 * the program and for a bare WebKitGTK window showing the same page. Each command runs several
 * times; the median is printed. Run under a display (tests/tools/with-display.sh, with --wm under
 * openbox too). A run that shows no such window ends the benchmark with exit code 1 and a line
 * saying what it did not see.
 * Usage: startup_bench <runs> -- <program> [args] -- <bare program> [args] */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* How long a run may take to show its window. */
#define RUN_LIMIT_MS 30000

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* Windows come and go while the tree is searched: a request about one that has gone fails, and
 * the search goes on without it instead of ending the benchmark. */
static int ignore_error(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static int is_login(Display* d, Window w) {
  char* name = NULL;
  int found = XFetchName(d, w, &name) && name && strcmp(name, "Login") == 0;
  if (name) XFree(name);
  return found;
}

/* Whether a viewable window titled "Login" is `w` or lies below it. Without a window manager the
 * program's window is a child of the root; a window manager puts it inside a frame of its own, and
 * maps the frame once the window inside it is ready, so the frame's subtree is searched. */
static int shows_login(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  if (is_login(d, w)) return 1;
  Window root, parent, *children = NULL;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  int found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = shows_login(d, children[i]);
  if (children) XFree(children);
  return found;
}

/* Starts argv, waits until a window titled "Login" is viewable, ends the process and answers the
 * milliseconds it took; -1 with a line on standard error when no such window showed. */
static double time_one(char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "[bench] cannot open the display %s\n", getenv("DISPLAY") ? getenv("DISPLAY") : "(DISPLAY unset)");
    return -1;
  }
  /* Maps of the root's children (the program's window on a bare screen, a frame under a window
   * manager); and of the frames' children, should a window manager map a frame before the window
   * inside it. */
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  double start = now_ms();
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv);
    _exit(127);
  }
  double elapsed = -1;
  int status = 0;
  int ended = 0;
  while (elapsed < 0 && !ended && now_ms() - start < RUN_LIMIT_MS) {
    while (elapsed < 0 && XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(d))
        XSelectInput(d, e.xcreatewindow.window, SubstructureNotifyMask);
      if (e.type == MapNotify && shows_login(d, e.xmap.window)) elapsed = now_ms() - start;
    }
    if (elapsed < 0) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) usleep(200);
    }
  }
  if (elapsed < 0 && ended)
    fprintf(stderr, "[bench] %s ended (%s %d) without showing a window titled \"Login\"\n", argv[0],
            WIFSIGNALED(status) ? "signal" : "exit code", WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
  else if (elapsed < 0)
    fprintf(stderr, "[bench] no window titled \"Login\" was shown within %d s of starting %s\n", RUN_LIMIT_MS / 1000,
            argv[0]);
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
  }
  XCloseDisplay(d);
  return elapsed;
}

static int compare(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* Times `runs` starts of argv and prints their median, least and most; answers 0, or -1 at the
 * first run that showed no window (nothing is printed for that command then). */
static int measure(const char* name, int runs, char** argv) {
  double times[64];
  for (int i = 0; i < runs; ++i) {
    times[i] = time_one(argv);
    if (times[i] < 0) return -1;
  }
  qsort(times, (size_t)runs, sizeof times[0], compare);
  printf("%-28s runs=%d median=%.1f ms min=%.1f ms max=%.1f ms\n", name, runs, times[runs / 2], times[0],
         times[runs - 1]);
  fflush(stdout);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: startup_bench <runs> -- <program> [args] -- <bare program> [args]\n");
    return 2;
  }
  int runs = atoi(argv[1]);
  if (runs < 1 || runs > 64) runs = 5;
  char** first = argv + 3;
  char** second = NULL;
  for (int i = 3; i < argc; ++i)
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      second = argv + i + 1;
    }
  XSetErrorHandler(ignore_error);
  int failed = measure("program (sign-in window)", runs, first) < 0;
  if (second && measure("bare WebKitGTK window", runs, second) < 0) failed = 1;
  return failed ? 1 : 0;
}
