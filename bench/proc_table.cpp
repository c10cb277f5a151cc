/*
 * Turns the numbered directories of a /proc-like tree into a list of processes and picks a subtree
 * out of such a list. process_table and kib_field both rest on read_whole_file: its empty answer
 * becomes a skipped process in the first and 0 in the second. descendants opens no file and works
 * on a table already taken, so its answer is as old as that table.
 */
#include "proc_table.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace tarvik::bench {

std::optional<std::string> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // A signal that interrupts the read is no failure: the text gathered so far is kept and the
    // read is repeated.
    if (n < 0 && errno == EINTR) continue;
    ::close(fd);
    if (n < 0) return std::nullopt;  // ESRCH: the process ended after the open
    return text;
  }
}

long kib_field(const std::string& file, const std::string& field) {
  const auto text = read_whole_file(file);
  if (!text) return 0;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

std::vector<ProcessEntry> process_table(const std::string& proc_root) {
  std::vector<ProcessEntry> table;
  DIR* proc = opendir(proc_root.c_str());
  if (!proc) return table;
  while (const dirent* entry = readdir(proc)) {
    // atoi gives 0 for names that do not begin with a number, such as "self" or "..", so they are
    // dropped here.
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    const auto stat = read_whole_file(proc_root + "/" + entry->d_name + "/stat");
    if (!stat) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses itself.
    const auto open = stat->find('('), close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    // Starts after the last ')': for "300 (Web (Content) x) R 200 100" state becomes "R" and
    // parent 200.
    std::istringstream rest(stat->substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (!(rest >> state >> parent)) continue;
    table.push_back({pid, parent, stat->substr(open + 1, close - open - 1)});
  }
  closedir(proc);
  return table;
}

std::vector<ProcessEntry> descendants(const std::vector<ProcessEntry>& table, pid_t root) {
  std::vector<ProcessEntry> below;
  // Breadth-first: the list grows while it is walked, hence the index, as push_back may invalidate
  // iterators. The root itself is not in the result.
  std::vector<pid_t> parents{root};
  for (std::size_t i = 0; i < parents.size(); ++i)
    for (const auto& process : table)
      if (process.parent == parents[i]) {
        below.push_back(process);
        parents.push_back(process.pid);
      }
  return below;
}

}  // namespace tarvik::bench
