#pragma once
// A wake-up for installs that wait on a cancel request: `notify_all` calls every waiter registered
// before it, once; a wake-up with nobody registered is not remembered. Waiters are callbacks, so an
// install can race its download against a cancel without holding a thread.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tarvik::updater {

class CancelNotify {
 public:
  using Waiter = std::function<void()>;

  // Registers a waiter; answers the id that `forget` takes.
  uint64_t wait(Waiter waiter) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t id = next_id_++;
    waiters_.emplace(id, std::move(waiter));
    return id;
  }

  // Removes a waiter that is no longer wanted (no effect when it was already woken).
  void forget(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiters_.erase(id);
  }

  // Wakes every registered waiter; each is called once, outside the lock.
  void notify_all() {
    std::map<uint64_t, Waiter> woken;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      woken.swap(waiters_);
    }
    for (auto& [id, waiter] : woken) waiter();
  }

 private:
  std::mutex mutex_;
  uint64_t next_id_ = 1;
  std::map<uint64_t, Waiter> waiters_;
};

}  // namespace tarvik::updater
