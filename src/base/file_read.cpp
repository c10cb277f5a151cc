#include "base/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvik {
namespace {

// How much a read asks for at least: a file under /proc tells no size, and most of its records fit.
constexpr size_t kChunk = 16384;

int open_retrying(const char* path) {
  int fd;
  do fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Result<std::string> read_open_file(int fd, size_t limit) {
  std::string text;
  // A regular file tells its size; the loop still reads to the end, should it have grown.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    text.reserve(std::min(static_cast<size_t>(info.st_size), limit) + 1);
  size_t size = 0;
  for (;;) {
    // One byte past the limit tells a file that holds more than it from one that holds just that.
    const size_t room = limit == kNoReadLimit ? kChunk : std::min(kChunk, limit - size + 1);
    if (text.size() < size + room) text.resize(size + room);
    const ssize_t got = ::read(fd, text.data() + size, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error(std::string("read error: ") + std::strerror(errno));
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
    if (size > limit) return make_error("longer than " + std::to_string(limit) + " bytes");
  }
  text.resize(size);
  return text;
}

Result<std::string> read_file(const std::filesystem::path& path, size_t limit) {
  const int fd = open_retrying(path.c_str());
  if (fd < 0) return make_error(std::strerror(errno));
  auto text = read_open_file(fd, limit);
  ::close(fd);
  return text;
}

}  // namespace tarvik
