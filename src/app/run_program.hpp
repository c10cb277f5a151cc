#pragma once
// Everything the program sets up and runs, shared by the process entry and the test programs that
// are the program with one addition: the shared state, the application context, the worker pool,
// the GTK platform, the command table and every handler the platform reports to.
#include <functional>

#include "core/app.hpp"
#include "program/command_table.hpp"

namespace tarvik {

// What a test program adds to the program; the program itself adds nothing.
struct ProgramAdditions {
  // Runs on the event-loop thread once the program's own start-up windows are set up.
  std::function<void(App&, const CommandTable&)> on_ready;
};

// Builds the program, runs its event loop and answers the process's exit code.
int run_program(int argc, char** argv, const ProgramAdditions& additions = {});

}  // namespace tarvik
