#pragma once
// What a process's main thread has done so far, and how long its threads have waited for a CPU,
// read from /proc.
#include <optional>

#include "platform/platform.hpp"

namespace tarvik::platform::gtk {

// The run of process `pid`'s main thread (see WebProcessRun); its threads' wait for a CPU includes
// this program's own threads, which carry the questions to the process and its answers back. None
// when the process is gone, a zombie, or its record cannot be read.
std::optional<WebProcessRun> read_process_run(int pid);

}  // namespace tarvik::platform::gtk
