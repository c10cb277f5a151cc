#pragma once
// The per-user install that updates itself:
//   {root}/versions/{version}/bin/tarvik-skelmar      one install prefix per version
//   {root}/versions/{version}/share/tarvik-skelmar/VERSION   the version marker
//   {root}/current -> versions/{version}               the link that the desktop entries start
// A package is unpacked beside the running version, checked, moved into place, and `current` is
// switched with one rename. The previous version's folder is kept.
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.hpp"
#include "updater/package_archive.hpp"

namespace tarvik::updater {

inline constexpr const char* kNotSelfUpdating =
    "This copy of Tarvik Skelmar was not installed for this user, so it cannot update itself.";
inline constexpr const char* kCannotWriteInstall =
    "This copy of Tarvik Skelmar cannot update itself: its install folder is not writable for this user.";
inline constexpr const char* kProgramName = "tarvik-skelmar";
inline constexpr const char* kVersionMarker = "share/tarvik-skelmar/VERSION";

// The install root of a running executable, when it runs from such a per-user install.
Result<std::filesystem::path> install_root_of(const std::filesystem::path& executable);

struct InstallStep {
  std::filesystem::path executable;  // the running program
  std::string version;               // the offered version the package must carry
  ArchiveLimits limits;
  std::function<void()> before_exit;  // runs after the switch, before the new version starts
  // Starts the new program detached; the default uses posix_spawn in a new session.
  std::function<Status(const std::filesystem::path&)> start_program;
};

// Unpacks the verified package (a gzip tar file) beside the running version, checks its marker and
// program, switches `current` and starts the new version. On any failure the `current` link is left
// as it was (or put back), nothing of the new version stays, and the error is answered. The package
// file itself is the caller's.
Status install_package(const InstallStep& step, const std::filesystem::path& package);

// Starts `program` detached from this process (own session, same environment), without a shell.
Status start_detached(const std::filesystem::path& program);

}  // namespace tarvik::updater
