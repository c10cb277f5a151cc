// The process entry: runs the program (shared state, worker pool, dispatcher, window-event handler
// and setup hook on the GTK platform) until the close policy or an install ends it.
#include <unistd.h>

#include <cstdio>

#include "app/run_program.hpp"

int main(int argc, char** argv) {
  int code = tarvik::run_program(argc, argv);
  std::fflush(nullptr);
  // Worker tasks may still wait on the event loop that has ended; the process ends here.
  _exit(code);
}
