#pragma once
// Taskbar identity: the window's class (set when it is created) groups it with the sign-in and
// main windows or with the game and odds windows; its icons come from the identity's icon file.
#include <filesystem>
#include <optional>

#include "platform/platform.hpp"

namespace tarvik {

struct IdentityInfo {
  const char* app_id;
  const char* display_name;
  const char* icon_path;      // relative to the resource directory
  const char* fallback_file;  // in public/Images beside the executable's folder
};

const IdentityInfo& identity_info(platform::Identity identity);

// The identity's icon file: in the resource directory, else in public/Images under the parent of
// the executable's folder, else none.
std::optional<std::filesystem::path> find_identity_icon(platform::Platform& platform, platform::Identity identity);

// Sets the window's icons from the identity's icon file. Every failure is silent.
void apply_window_identity(platform::Platform& platform, platform::Window& window, platform::Identity identity);

}  // namespace tarvik
