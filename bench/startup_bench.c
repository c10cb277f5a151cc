/* Benchmark: time from process start to the window titled "Login" being mapped on the display, for
 * the program and for a bare WebKitGTK window showing the same page. Each command runs several
 * times; the median is printed. Run under a display (xvfb-run).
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

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static int is_login(Display* d, Window w) {
  char* name = NULL;
  int found = XFetchName(d, w, &name) && name && strcmp(name, "Login") == 0;
  if (name) XFree(name);
  return found;
}

/* Starts argv, waits for a mapped "Login" window, kills the process, answers milliseconds. */
static double time_one(char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) return -1;
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  double start = now_ms();
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv);
    _exit(127);
  }
  double elapsed = -1;
  while (elapsed < 0 && now_ms() - start < 30000) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && is_login(d, e.xmap.window)) elapsed = now_ms() - start;
    }
    if (elapsed < 0) usleep(200);
  }
  kill(pid, SIGTERM);
  waitpid(pid, NULL, 0);
  XCloseDisplay(d);
  return elapsed;
}

static int compare(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static void measure(const char* name, int runs, char** argv) {
  double times[64];
  for (int i = 0; i < runs; ++i) times[i] = time_one(argv);
  qsort(times, (size_t)runs, sizeof times[0], compare);
  printf("%-28s runs=%d median=%.1f ms min=%.1f ms max=%.1f ms\n", name, runs, times[runs / 2], times[0],
         times[runs - 1]);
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
  measure("program (sign-in window)", runs, first);
  if (second) measure("bare WebKitGTK window", runs, second);
  return 0;
}
