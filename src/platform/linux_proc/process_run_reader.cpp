/*
 * Reads a process's main thread from its stat record, then takes the finer CPU time and the
 * run-queue waits from schedstat where the kernel keeps it. The waits of the process's threads and
 * of the program's own gather in one map keyed by thread id. Records pass through read_, so a
 * caller can supply its own way of reading them.
 */
#include "platform/linux_proc/process_run_reader.hpp"

#include <unistd.h>

#include <charconv>
#include <system_error>

#include "base/file_read.hpp"
#include "platform/linux_proc/proc_records.hpp"

namespace tarvik::platform::linux_proc {
namespace {

// The thread id that names a task folder, or none for any other name.
std::optional<int> thread_id_of(const std::string& name) {
  int id = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
  // The whole name must be a positive number: "12a" stops at the letter and "-5" parses but is not
  // above zero, so both give none.
  if (name.empty() || error != std::errc() || end != name.data() + name.size() || id <= 0) return std::nullopt;
  return id;
}

}  // namespace

ProcessRunReader::ProcessRunReader(std::filesystem::path root, long ticks_per_second, ReadFile read)
    : root_(std::move(root)), ticks_per_second_(ticks_per_second), read_(std::move(read)) {
  if (!read_) read_ = [](const std::filesystem::path& path) { return read_file(path, kRecordLimit); };
}

long ProcessRunReader::system_ticks_per_second() { return sysconf(_SC_CLK_TCK); }

bool ProcessRunReader::keeps_schedstat() const {
  const auto text = read_(root_ / "self" / "schedstat");
  const auto own = text ? parse_schedstat(*text) : std::nullopt;
  return own && (own->ran.count() != 0 || own->waited.count() != 0);
}

bool ProcessRunReader::add_waits(const std::filesystem::path& tasks, ThreadWaits& waits) const {
  std::error_code error;
  std::filesystem::directory_iterator it(tasks, error);
  // The increment that takes an error code does not throw when the folder vanishes during the
  // walk; it ends the loop and the function returns false.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const auto id = thread_id_of(it->path().filename().string());
    // Thread ids are unique across the system, so an id already present is the same thread. This
    // keeps the main thread's seeded value, and adds nothing twice when the program reads itself.
    if (!id || waits.count(*id)) continue;
    const auto text = read_(it->path() / "schedstat");
    const auto scheduled = text ? parse_schedstat(*text) : std::nullopt;
    waits[*id] = scheduled ? std::optional(scheduled->waited) : std::nullopt;
  }
  return !error;
}

std::optional<WebProcessRun> ProcessRunReader::read(int pid) const {
  if (pid <= 0) return std::nullopt;
  const auto tasks = root_ / std::to_string(pid) / "task";
  const auto main_thread = tasks / std::to_string(pid);
  const auto stat_text = read_(main_thread / "stat");
  const auto stat = stat_text ? parse_thread_stat(*stat_text, ticks_per_second_) : std::nullopt;
  if (!stat || stat->state == 'Z' || stat->state == 'X' || stat->state == 'x') return std::nullopt;
  WebProcessRun run;
  run.process = pid;
  // Stopped (by a signal or a tracer) or waiting for the disk, uninterruptibly.
  run.stopped_or_in_disk_wait = stat->state == 'T' || stat->state == 't' || stat->state == 'D';
  if (!keeps_schedstat()) {
    run.main_thread_ran = stat->ran;
    return run;
  }
  // The kernel keeps the record: a main thread without one has ended since its stat was read.
  const auto scheduled_text = read_(main_thread / "schedstat");
  const auto scheduled = scheduled_text ? parse_schedstat(*scheduled_text) : std::nullopt;
  if (!scheduled) return std::nullopt;
  run.main_thread_ran = scheduled->ran;
  // The main thread's wait comes from the same record as its CPU time, so the two figures belong
  // to one moment.
  ThreadWaits waits{{pid, scheduled->waited}};
  // If either folder fails to list, the partial map is dropped and the run is returned with its
  // CPU time but no waits.
  if (add_waits(tasks, waits) && add_waits(root_ / "self" / "task", waits)) run.threads_waited = std::move(waits);
  return run;
}

}  // namespace tarvik::platform::linux_proc
