#pragma once
// The settings' shared state: the lock of the settings file.
#include "core/guarded.hpp"

namespace tarvik::settings {

// Serialises the settings file's locked reads and merges; holds nothing.
struct AppCacheLock {
  GuardLock lock;
};

}  // namespace tarvik::settings
