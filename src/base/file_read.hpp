#pragma once
// Reading a whole file into memory with the system's own calls, so that a read that fails part way
// is an error value like any other. (The standard streams' file buffers throw from a read that the
// kernel refuses, as it refuses one of a /proc record whose thread has just ended with ESRCH.)
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

#include "base/result.hpp"

namespace tarvik {

// No bound on what read_file reads.
inline constexpr size_t kNoReadLimit = std::numeric_limits<size_t>::max();

// Every byte from the open file `fd` to its end, read with read(2), a read that a signal interrupted
// taken up again. An error when a read fails ("read error: " and the system's text, e.g. "read error:
// No such process") or when the file holds more than `limit` bytes ("longer than N bytes"); nothing
// read before the failure is kept. The file stays open.
Result<std::string> read_open_file(int fd, size_t limit = kNoReadLimit);

// The whole of the file at `path`, as read_open_file reads it. An error with the system's text
// ("No such file or directory") when it cannot be opened.
Result<std::string> read_file(const std::filesystem::path& path, size_t limit = kNoReadLimit);

}  // namespace tarvik
