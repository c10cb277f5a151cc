#pragma once
// Start-up: builds the application context on a dedicated thread with an 8 MiB stack.
#include "configuration/app_context.hpp"

namespace tarvik {

inline constexpr int kExitFatal = 101;

// Sets how the process allocates memory; the first thing a program does. Buffers of 128 KiB and
// more are mapped on their own and given back whole when freed: the program passes large texts
// through all the time (commentary deliveries of up to a few hundred KB from every game window
// every 1.5 s, the messages that carry them), and glibc's default, which raises that threshold to
// the largest buffer freed so far, would take them from the heap, where the holes they leave stay
// resident.
void set_allocation_policy();

// Runs `config::build_context` on its own 8 MiB thread and joins it. On failure it writes the
// failure and one line about the context, and answers the error.
Result<config::AppContext> build_context_on_big_stack();

}  // namespace tarvik
