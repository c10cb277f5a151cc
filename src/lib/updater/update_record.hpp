#pragma once
// What a successful update check found: the offered release and everything the download and the
// install need, including the action to run just before the program hands over to the new version.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::updater {

struct UpdateRecord {
  std::string version;                                       // the offered version, "major.minor.patch"
  std::string current_version;                               // the running version
  std::optional<std::string> notes;                          // release notes, when the release has any
  std::string url;                                           // where the package is downloaded from (https)
  std::string signature;                                     // the package's minisign signature file, as text
  std::string public_key;                                    // the configured key (base64 of the key file)
  std::vector<std::pair<std::string, std::string>> headers;  // sent with the download
  std::chrono::seconds timeout{900};                         // the download's total time-out
  std::function<void()> before_exit;                         // saves what must survive the hand-over; thread-safe
};

}  // namespace tarvik::updater
