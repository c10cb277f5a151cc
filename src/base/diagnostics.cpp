/*
 * Writes text straight to standard error with write(2); line() first joins the text and its
 * newline in one buffer for raw().
 */
#include "base/diagnostics.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace tarvik::diag {

void raw(std::string_view text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // no usable stream: the line is dropped
    }
    // After a short write the loop goes on with the rest.
    data += written;
    left -= static_cast<size_t>(written);
  }
}

void line(std::string_view text) {
  std::string buffer;
  buffer.reserve(text.size() + 1);
  buffer.append(text);
  buffer.push_back('\n');
  raw(buffer);
}

}  // namespace tarvik::diag
