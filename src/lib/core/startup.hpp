#pragma once
// Start-up: builds the application context on a dedicated thread with an 8 MiB stack.
#include "configuration/app_context.hpp"

namespace tarvik {

inline constexpr int kExitFatal = 101;

// Runs `config::build_context` on its own 8 MiB thread and joins it. On failure it writes the
// failure and one line about the context, and answers the error.
Result<config::AppContext> build_context_on_big_stack();

}  // namespace tarvik
