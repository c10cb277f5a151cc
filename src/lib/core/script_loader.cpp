/*
 * Serves script texts from a directory that is recorded once. init must have succeeded before load
 * can return a text; until then load writes a line and answers with an empty string. The directory
 * and the list of reported names have separate guards, and neither is held while a file is read.
 */
#include "core/script_loader.hpp"

#include <algorithm>

#include "base/diagnostics.hpp"
#include "base/file_read.hpp"
#include "base/utf8.hpp"

namespace tarvik {
namespace {

Result<std::string> read_text(const std::filesystem::path& path) {
  ASSIGN_OR_RETURN(std::string text, read_file(path));
  if (!is_valid_utf8(text)) return make_error("stream did not contain valid UTF-8");
  return text;
}

}  // namespace

void ScriptLoader::init(const Result<std::filesystem::path>& resource_dir) {
  if (!resource_dir) {
    diag::line("[scripts] could not resolve the resource dir: " + resource_dir.error());
    return;
  }
  std::lock_guard<std::mutex> lock(dir_mutex_);
  // The first directory recorded stays; later calls change nothing.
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
  auto text = read_text(path);
  if (!text) {
    diag::line("[scripts] FAILED to load " + name + " from " + path.string() + ": " + text.error());
    return {};
  }
  // Reached only after a successful read, so a failure is reported each time. Search and insertion
  // share one guarded call: two threads loading the same name cannot both find it new.
  auto first = reported_.with([&](std::vector<std::string>& names) {
    if (std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.push_back(name);
    return true;
  });
  // No answer from the guard counts as a first load, so the line is still written.
  if (!first || *first)
    diag::line("[scripts] loaded " + name + " (" + std::to_string(text->size()) + " bytes) from resources");
  return std::move(text).value();
}

ScriptLoader& script_loader() {
  static ScriptLoader loader;
  return loader;
}

}  // namespace tarvik
