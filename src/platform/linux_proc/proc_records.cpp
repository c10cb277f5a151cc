#include "platform/linux_proc/proc_records.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

namespace tarvik::platform::linux_proc {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\t'; }

// The words of `text`, split at blanks.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_blank(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !is_blank(text[at])) ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

std::optional<uint64_t> number_of(std::string_view word) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ThreadStat> parse_thread_stat(std::string_view record, long ticks_per_second) {
  // The name, in parentheses, may hold blanks and parentheses of its own: the fields that follow
  // start after the last closing one, with the state (the record's third field).
  const auto name_end = record.rfind(')');
  if (name_end == std::string_view::npos || ticks_per_second <= 0) return std::nullopt;
  const auto fields = words_of(record.substr(name_end + 1));
  // The state, then utime and stime: the record's fields 14 and 15.
  constexpr size_t kState = 0, kUserTime = 11, kSystemTime = 12;
  if (fields.size() <= kSystemTime || fields[kState].size() != 1) return std::nullopt;
  const auto user = number_of(fields[kUserTime]), system = number_of(fields[kSystemTime]);
  if (!user || !system) return std::nullopt;
  const uint64_t ticks = *user + *system, per_second = static_cast<uint64_t>(ticks_per_second);
  constexpr uint64_t kNanoseconds = 1'000'000'000;
  // Whole seconds and the ticks left over apart, so that no product overflows.
  const uint64_t nanoseconds = ticks / per_second * kNanoseconds + ticks % per_second * kNanoseconds / per_second;
  return ThreadStat{fields[kState][0], std::chrono::nanoseconds(static_cast<int64_t>(nanoseconds))};
}

std::optional<Scheduled> parse_schedstat(std::string_view record) {
  const auto fields = words_of(record);
  if (fields.size() < 2) return std::nullopt;
  const auto ran = number_of(fields[0]), waited = number_of(fields[1]);
  if (!ran || !waited) return std::nullopt;
  return Scheduled{std::chrono::nanoseconds(static_cast<int64_t>(*ran)),
                   std::chrono::nanoseconds(static_cast<int64_t>(*waited))};
}

}  // namespace tarvik::platform::linux_proc
