#pragma once
// Checks a release package (a gzip-compressed tar archive) before anything of it is unpacked: every
// member is a regular file or a directory with a relative name that has no ".." part, and the
// number of members and their unpacked size stay under the caps. Links, devices and anything else
// are refused, so unpacking cannot write outside its folder.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace tarvik::updater {

struct ArchiveLimits {
  uint64_t max_members = 10'000;
  uint64_t max_unpacked_bytes = 1024ull * 1024 * 1024;
};

Status check_release_archive(std::string_view gzip_bytes, const ArchiveLimits& limits = {});

}  // namespace tarvik::updater
