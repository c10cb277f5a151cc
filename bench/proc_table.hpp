#pragma once
// Reading the process table under /proc for the benchmarks' memory figures. A process may end at
// any moment while it is read: its files then fail to open or to read, and it is left out.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvik::bench {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string name;  // the command name, as in the stat file's parentheses
};

// The whole text of a file, or nothing when it cannot be opened or read to its end.
std::optional<std::string> read_whole_file(const std::string& path);

// A "Name: value kB" field of a status file in KiB; 0 when the file or the field is missing.
long kib_field(const std::string& file, const std::string& field);

// Every process whose stat file under `proc_root` could be read.
std::vector<ProcessEntry> process_table(const std::string& proc_root = "/proc");

// The processes below `root` (its children and theirs) in `table`.
std::vector<ProcessEntry> descendants(const std::vector<ProcessEntry>& table, pid_t root);

}  // namespace tarvik::bench
