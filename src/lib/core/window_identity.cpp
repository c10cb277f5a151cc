/*
 * Maps a window identity to a fixed record of names and icon files, looks for that icon on disk
 * and puts it on a window. Applying runs the search, and the search reads the record; no result is
 * cached, so each call checks the disk again.
 */
#include "core/window_identity.hpp"

namespace tarvik {

const IdentityInfo& identity_info(platform::Identity identity) {
  static const IdentityInfo kMain{"TarvikSkelmar.Main.v2", "Tarvik Skelmar", "Images/simple.ico", "simple.ico"};
  static const IdentityInfo kOverlay{"TarvikSkelmar.Overlay.v2", "Tarvik Skelmar Overlays", "Images/information.ico",
                                     "information.ico"};
  return identity == platform::Identity::Main ? kMain : kOverlay;
}

std::optional<std::filesystem::path> find_identity_icon(platform::Platform& platform, platform::Identity identity) {
  const IdentityInfo& info = identity_info(identity);
  // The error_code overload of exists does not throw: a check that fails counts as a missing file,
  // and the search moves on.
  std::error_code ec;
  if (auto dir = platform.resource_dir()) {
    auto candidate = *dir / info.icon_path;
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  if (auto exe = platform.executable_path(); exe && exe->has_parent_path()) {
    auto folder = exe->parent_path();
    // At a file system root, parent_path gives back the same path, so the comparison rules out a
    // folder that is its own parent.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
      auto candidate = folder.parent_path() / "public" / "Images" / info.fallback_file;
      if (std::filesystem::exists(candidate, ec)) return candidate;
    }
  }
  return std::nullopt;
}

void apply_window_identity(platform::Platform& platform, platform::Window& window, platform::Identity identity) {
  if (auto icon = find_identity_icon(platform, identity))
    log_if_error(window.set_icon_file(*icon), "[icons] set the window's identity icon");
}

}  // namespace tarvik
