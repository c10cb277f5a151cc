#include "core/script_loader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/diagnostics.hpp"

namespace tarvik {
namespace {

bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

Result<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return make_error(std::strerror(errno ? errno : ENOENT));
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return make_error("read error");
  std::string text = buffer.str();
  if (!valid_utf8(text)) return make_error("stream did not contain valid UTF-8");
  return text;
}

}  // namespace

void ScriptLoader::init(const Result<std::filesystem::path>& resource_dir) {
  if (!resource_dir) {
    diag::line("[scripts] could not resolve the resource dir: " + resource_dir.error());
    return;
  }
  std::lock_guard<std::mutex> lock(dir_mutex_);
  if (!dir_) dir_ = *resource_dir / "scripts";
}

std::string ScriptLoader::load(const std::string& name) {
  std::optional<std::filesystem::path> dir;
  {
    std::lock_guard<std::mutex> lock(dir_mutex_);
    dir = dir_;
  }
  if (!dir) {
    diag::line("[scripts] resource dir not initialised yet - " + name + " not injected");
    return {};
  }
  std::filesystem::path path = *dir / name;
  errno = 0;
  auto text = read_text(path);
  if (!text) {
    diag::line("[scripts] FAILED to load " + name + " from " + path.string() + ": " + text.error());
    return {};
  }
  auto first = reported_.with([&](std::vector<std::string>& names) {
    if (std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.push_back(name);
    return true;
  });
  if (!first || *first)
    diag::line("[scripts] loaded " + name + " (" + std::to_string(text->size()) + " bytes) from resources");
  return std::move(text).value();
}

ScriptLoader& script_loader() {
  static ScriptLoader loader;
  return loader;
}

}  // namespace tarvik
