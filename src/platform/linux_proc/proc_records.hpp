#pragma once
// The two records of a thread under /proc that tell what it has done (see proc(5)), read from their
// text: `stat`, and the scheduler's `schedstat`.
#include <chrono>
#include <optional>
#include <string_view>

namespace tarvik::platform::linux_proc {

// What a thread's stat record tells: its state letter ('R' running, 'S' sleeping, 'D' waiting for
// the disk, 'T' or 't' stopped, 'Z' a zombie, ...) and the CPU time it has had, in user and system
// mode together, counted by the kernel to its clock tick.
struct ThreadStat {
  char state = '?';
  std::chrono::nanoseconds ran{0};
};

// Reads a stat record ("PID (NAME) STATE PPID ... UTIME STIME ..."), whose CPU times count clock
// ticks of which `ticks_per_second` make a second. None when it is not such a record.
std::optional<ThreadStat> parse_thread_stat(std::string_view record, long ticks_per_second);

// What a thread's schedstat record tells: the CPU time it has had, and the time it has waited on a
// run queue for a CPU, both to the nanosecond.
struct Scheduled {
  std::chrono::nanoseconds ran{0};
  std::chrono::nanoseconds waited{0};
};

// Reads a schedstat record ("RAN WAITED SLICES"). None when it is not such a record.
std::optional<Scheduled> parse_schedstat(std::string_view record);

}  // namespace tarvik::platform::linux_proc
