#include "platform/gtk/process_cpu_time.hpp"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik::platform::gtk {

std::optional<std::chrono::nanoseconds> main_thread_cpu_time(int pid) {
  if (pid <= 0) return std::nullopt;
  const std::string id = std::to_string(pid);
  std::ifstream file("/proc/" + id + "/task/" + id + "/stat");
  std::string record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name, in parentheses, may hold spaces and parentheses itself: the fields that
  // follow start after the last closing one, with the state (the record's third field).
  const auto name_end = record.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(record.substr(name_end + 1));
  std::vector<std::string> fields{std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
  // The state, then utime and stime: the record's fields 14 and 15, in clock ticks.
  constexpr size_t kState = 0, kUserTime = 11, kSystemTime = 12;
  if (fields.size() <= kSystemTime || fields[kState] == "Z" || fields[kState] == "X") return std::nullopt;
  unsigned long long user = 0, system = 0;
  for (auto [text, value] : {std::pair{&fields[kUserTime], &user}, std::pair{&fields[kSystemTime], &system}}) {
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), *value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  }
  static const long ticks_per_second = sysconf(_SC_CLK_TCK);
  if (ticks_per_second <= 0) return std::nullopt;
  const auto ticks = static_cast<long double>(user + system);
  return std::chrono::nanoseconds(static_cast<long long>(ticks * 1e9L / static_cast<long double>(ticks_per_second)));
}

}  // namespace tarvik::platform::gtk
