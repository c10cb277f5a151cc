#include "platform/gtk/process_run.hpp"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik::platform::gtk {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool parse_number(const std::string& text, unsigned long long& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A thread's schedstat record: the time it has run on a CPU, and the time it has waited on a run
// queue for one, in nanoseconds.
struct Scheduled {
  std::chrono::nanoseconds ran{0};
  std::chrono::nanoseconds waited{0};
};

std::optional<Scheduled> read_schedstat(const std::filesystem::path& task) {
  std::istringstream record(read_file(task / "schedstat"));
  std::string ran, waited;
  unsigned long long ran_ns = 0, waited_ns = 0;
  if (!(record >> ran >> waited) || !parse_number(ran, ran_ns) || !parse_number(waited, waited_ns)) return std::nullopt;
  return Scheduled{std::chrono::nanoseconds(ran_ns), std::chrono::nanoseconds(waited_ns)};
}

// The summed run-queue wait of every thread of the process whose task folder is `tasks`; a thread
// that ends between the listing and the read counts for nothing.
std::optional<std::chrono::nanoseconds> threads_waited(const std::filesystem::path& tasks) {
  std::error_code error;
  std::filesystem::directory_iterator it(tasks, error);
  if (error) return std::nullopt;
  std::chrono::nanoseconds waited{0};
  for (const auto& task : it)
    if (auto scheduled = read_schedstat(task.path())) waited += scheduled->waited;
  return waited;
}

// A thread's stat record (see proc(5)): its state letter, and the CPU time it has had to the
// kernel's clock tick (user and system time).
struct ThreadStat {
  char state = '?';
  std::chrono::nanoseconds ran{0};
};

std::optional<ThreadStat> read_stat(const std::filesystem::path& task) {
  const std::string record = read_file(task / "stat");
  // The command name, in parentheses, may hold spaces and parentheses itself: the fields that
  // follow start after the last closing one, with the state (the record's third field).
  const auto name_end = record.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(record.substr(name_end + 1));
  std::vector<std::string> fields{std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
  // The state, then utime and stime: the record's fields 14 and 15, in clock ticks.
  constexpr size_t kState = 0, kUserTime = 11, kSystemTime = 12;
  unsigned long long user = 0, system = 0;
  static const long ticks_per_second = sysconf(_SC_CLK_TCK);
  if (fields.size() <= kSystemTime || fields[kState].size() != 1 || !parse_number(fields[kUserTime], user) ||
      !parse_number(fields[kSystemTime], system) || ticks_per_second <= 0)
    return std::nullopt;
  const auto ticks = static_cast<long double>(user + system);
  return ThreadStat{
      fields[kState][0],
      std::chrono::nanoseconds(static_cast<long long>(ticks * 1e9L / static_cast<long double>(ticks_per_second)))};
}

}  // namespace

std::optional<WebProcessRun> read_process_run(int pid) {
  if (pid <= 0) return std::nullopt;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  const auto main_thread = tasks / std::to_string(pid);
  const auto stat = read_stat(main_thread);
  if (!stat || stat->state == 'Z' || stat->state == 'X' || stat->state == 'x') return std::nullopt;
  WebProcessRun run;
  run.process = pid;
  // Stopped (by a signal or a tracer) or waiting for the disk, uninterruptibly.
  run.held_elsewhere = stat->state == 'T' || stat->state == 't' || stat->state == 'D';
  // The scheduler's own record counts to the nanosecond and tells the waits for a CPU; without it
  // (a kernel built without it) only the CPU time is known, to the tick.
  const auto scheduled = read_schedstat(main_thread);
  run.main_thread = scheduled ? scheduled->ran : stat->ran;
  if (!scheduled) return run;
  auto web_process = threads_waited(tasks);
  auto program = threads_waited("/proc/self/task");
  if (web_process && program) run.waited_for_cpu = *web_process + *program;
  return run;
}

}  // namespace tarvik::platform::gtk
