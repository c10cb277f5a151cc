#pragma once
// The updater's shared state: the update found by the last check and the state of a running
// install.
#include <atomic>
#include <cstdint>
#include <optional>

#include "core/guarded.hpp"
#include "updater/cancel_notify.hpp"
#include "updater/update_record.hpp"

namespace tarvik::updater {

// The update found by the last check, kept for a later install.
struct PendingUpdate {
  Guarded<std::optional<UpdateRecord>> update;
};

struct UpdateInstalling {
  std::atomic<bool> running{false};
};

// The install state of a running update and the notification that wakes a waiting install.
enum class UpdateState : uint8_t { Idle = 0, Downloading = 1, CancelRequested = 2, Installing = 3 };

struct UpdateControl {
  std::atomic<UpdateState> state{UpdateState::Idle};
  CancelNotify cancel_notify;
};

}  // namespace tarvik::updater
