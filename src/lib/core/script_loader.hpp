#pragma once
// Reads the scripts that the program injects into outside pages from the `scripts` folder of the
// resource directory, fresh on every call, and reports each name's first successful load once.
#include <filesystem>
#include <string>

#include <mutex>
#include <optional>
#include <vector>

#include "core/guarded.hpp"
#include "base/result.hpp"

namespace tarvik {

class ScriptLoader {
 public:
  // Records the scripts directory once; a failed resolution leaves it unset for the run.
  void init(const Result<std::filesystem::path>& resource_dir);
  // The file's text, or the empty text (with a "[scripts] " line) when it cannot be read.
  std::string load(const std::string& name);

 private:
  std::mutex dir_mutex_;
  std::optional<std::filesystem::path> dir_;
  Guarded<std::vector<std::string>> reported_;
};

// The process-wide loader used by the setup hook and the window-opening commands.
ScriptLoader& script_loader();

}  // namespace tarvik
