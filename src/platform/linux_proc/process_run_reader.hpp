#pragma once
// What a process's main thread has done so far, and how long each of its threads and of the
// program's own has waited for a CPU, read from the records under /proc (or a folder laid out like
// it). A process or a thread may end at any moment while it is read: a record that cannot be read
// then is no reading, never an error that ends the program.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "platform/platform.hpp"

namespace tarvik::platform::linux_proc {

class ProcessRunReader {
 public:
  // How the reader reads a record: its whole text, or an error.
  using ReadFile = std::function<Result<std::string>(const std::filesystem::path&)>;
  // The most a record read here may hold (a stat record holds a few hundred bytes).
  static constexpr size_t kRecordLimit = 4096;

  // Reads under `root`, where `<root>/<pid>/task/<tid>` holds a thread's records and `<root>/self`
  // stands for the program's own process; a thread's CPU time in its stat record counts clock ticks
  // of which `ticks_per_second` make a second. `read` reads a record (the whole file, up to
  // kRecordLimit, when not given).
  explicit ProcessRunReader(std::filesystem::path root = "/proc", long ticks_per_second = system_ticks_per_second(),
                            ReadFile read = {});

  // The run of process `pid` (see WebProcessRun): its main thread's state and CPU time, and the wait
  // for a CPU of each of its threads and of the program's. None when the process is gone, a zombie,
  // or its main thread's records cannot be read. The CPU time comes from the scheduler's record, to
  // the nanosecond; where the kernel keeps none (the program's own main thread has none, or one all
  // zero), from the stat record, to the tick, and the waits are not known.
  std::optional<WebProcessRun> read(int pid) const;

  static long system_ticks_per_second();

 private:
  // Whether the kernel keeps the scheduler's records: the program's own main thread has one that
  // has counted something.
  bool keeps_schedstat() const;
  // Adds the wait for a CPU of each thread listed in the task folder `tasks` to `waits`; a thread
  // whose record cannot be read (it ended after the listing) is listed with none. False when the
  // folder cannot be listed.
  bool add_waits(const std::filesystem::path& tasks, ThreadWaits& waits) const;

  std::filesystem::path root_;
  long ticks_per_second_;
  ReadFile read_;
};

}  // namespace tarvik::platform::linux_proc
