#pragma once
// The CPU time that a process's main thread has had, read from /proc.
#include <chrono>
#include <optional>

namespace tarvik::platform::gtk {

// User and system time of the main thread of process `pid` so far (to the kernel's clock tick);
// none when the process is gone, a zombie, or its record cannot be read.
std::optional<std::chrono::nanoseconds> main_thread_cpu_time(int pid);

}  // namespace tarvik::platform::gtk
