#include "platform/gtk/process_run.hpp"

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

// The state letter of the thread (see proc(5)): the field after the command name, which may hold
// spaces and parentheses itself, so the fields start after the last closing one.
std::optional<char> thread_state(const std::filesystem::path& task) {
  const std::string record = read_file(task / "stat");
  const auto name_end = record.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= record.size()) return std::nullopt;
  return record[name_end + 2];
}

}  // namespace

std::optional<WebProcessRun> read_process_run(int pid) {
  if (pid <= 0) return std::nullopt;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  const auto main_thread = tasks / std::to_string(pid);
  const auto state = thread_state(main_thread);
  if (!state || *state == 'Z' || *state == 'X' || *state == 'x') return std::nullopt;
  const auto scheduled = read_schedstat(main_thread);
  if (!scheduled) return std::nullopt;
  WebProcessRun run;
  run.process = pid;
  run.main_thread = scheduled->ran;
  // Stopped (by a signal or a tracer) or waiting for the disk, uninterruptibly.
  run.held_elsewhere = *state == 'T' || *state == 't' || *state == 'D';
  auto web_process = threads_waited(tasks);
  auto program = threads_waited("/proc/self/task");
  if (web_process && program) run.waited_for_cpu = *web_process + *program;
  return run;
}

}  // namespace tarvik::platform::gtk
