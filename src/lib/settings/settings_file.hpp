#pragma once
// Where the settings file lives and how its bytes are read and replaced. The file is
// `_cache.json` in the program's own folder `tarvik-skelmar` (created 0700) of the user's
// configuration home `${XDG_CONFIG_HOME:-$HOME/.config}`. Writes replace it whole and atomically:
// a temporary file in the same folder, flushed to disk, renamed over the old one, mode 0600.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarvik::settings {

inline constexpr const char* kSettingsFileName = "_cache.json";
inline constexpr const char* kBadSettingsSuffix = ".bad";

// The settings file's path, read afresh from the environment on every call. Errors:
// "environment variable not found" (neither XDG_CONFIG_HOME nor HOME set) and
// "environment variable was not valid unicode: \"...\"". Nothing is created: a configuration home
// that does not exist yet simply holds no file until the first write.
Result<std::filesystem::path> cache_path();

// The whole file as bytes; none when nothing can be found at the path; an error text
// ("Permission denied (os error 13)") when something is there but cannot be read.
Result<std::optional<std::string>> read_settings_bytes(const std::filesystem::path& path);

// Replaces `path` with `text` atomically (mode 0600), creating the program's folder and a missing
// configuration home above it (0700). On failure the old file is untouched; the error is the
// system's text.
Status write_file_atomically(const std::filesystem::path& path, std::string_view text);

// "<system description> (os error N)" for an errno value.
std::string os_error_text(int error_number);

}  // namespace tarvik::settings
