#pragma once
// Unpacks a release package (a gzip-compressed tar archive) in one pass: libarchive reads every
// member once, and the same reading decides whether the member is allowed and writes it. Only
// regular files and folders with relative names that have no ".." part are written, by this code
// itself, into a folder it owns: no links, devices, fifos or sparse files, no owners, permissions
// reduced to 0755 or 0644. The archive must end cleanly: a damaged or cut-short stream, data after
// the archive's end and anything over the caps are refused, each with a text that names the member.
#include <cstdint>
#include <filesystem>

#include "base/result.hpp"

namespace tarvik::updater {

struct ArchiveLimits {
  uint64_t max_members = 10'000;
  uint64_t max_unpacked_bytes = 1024ull * 1024 * 1024;
};

// Unpacks `package` into `into`, an existing empty folder. On an error, what was written so far is
// left for the caller to remove with the folder.
Status unpack_release_archive(const std::filesystem::path& package, const std::filesystem::path& into,
                              const ArchiveLimits& limits = {});

}  // namespace tarvik::updater
