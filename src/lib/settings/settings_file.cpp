#include "settings/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "base/utf8.hpp"

namespace tarvik::settings {
namespace {

constexpr const char* kAppFolder = "tarvik-skelmar";

// The variable's value between quotes, backslash and quote escaped, each byte that is not part of
// a valid UTF-8 sequence shown as \u{hex}.
std::string quoted_os_value(std::string_view value) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  size_t i = 0;
  while (i < value.size()) {
    auto lead = static_cast<unsigned char>(value[i]);
    if (size_t len = utf8_sequence_length(value, i); len > 0) {
      std::string_view piece = value.substr(i, len);
      if (piece == "\\" || piece == "\"") out += '\\';
      out += piece;
      i += len;
    } else {
      out += "\\u{";
      out += hex[lead >> 4];
      out += hex[lead & 0xF];
      out += '}';
      ++i;
    }
  }
  return out + "\"";
}

Status fail_with_errno() { return make_error(os_error_text(errno)); }

}  // namespace

std::string os_error_text(int error_number) {
  return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

Result<std::filesystem::path> cache_path() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {  // a relative value is invalid and ignored
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return make_error("environment variable not found");
    base = std::string(home) + "/.config";
  }
  if (!is_valid_utf8(base)) return make_error("environment variable was not valid unicode: " + quoted_os_value(base));
  // A configuration home that does not exist yet (a fresh account) holds no settings; the first
  // write creates it.
  return std::filesystem::path(base) / kAppFolder / kSettingsFileName;
}

Result<std::optional<std::string>> read_settings_bytes(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::optional<std::string>();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail_with_errno().take_error();
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return make_error(os_error_text(error));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

namespace {

// Creates `folder` and every missing folder above it, each with mode 0700, as the XDG base
// directory rules ask of a configuration home that does not exist yet.
Status make_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return fail_with_errno();
  }
  return {};
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& path, std::string_view text) {
  auto folder = path.parent_path();
  RETURN_IF_ERROR(make_private_folders(folder));

  std::string temp = (folder / (path.filename().string() + ".tmp-XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) return fail_with_errno();
  auto abandon = [&](int error) -> Status {
    ::close(fd);
    ::unlink(temp.c_str());
    return make_error(os_error_text(error));
  };
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    return make_error(os_error_text(error));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    return make_error(os_error_text(error));
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);  // the file is already in place; only its survival of a power cut is at stake
    ::close(dir);
  }
  return {};
}

}  // namespace tarvik::settings
