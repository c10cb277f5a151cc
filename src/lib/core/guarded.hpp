#pragma once
// A value under its own mutex. When code running under the lock fails (throws), the lock is
// marked poisoned and every later access answers the poisoned-lock error, so no reader ever sees
// a value that was left half-changed.
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

#include "base/result.hpp"

namespace tarvik {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T initial) : value_(std::move(initial)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Runs `fn(value)` under the lock and answers what it returns, or the poisoned-lock error.
  template <class Fn>
  auto with(Fn&& fn) -> Result<
      std::conditional_t<std::is_void_v<std::invoke_result_t<Fn, T&>>, std::monostate, std::invoke_result_t<Fn, T&>>> {
    using R = std::invoke_result_t<Fn, T&>;
    std::lock_guard<std::mutex> lock(mutex_);
    if (poisoned_) return make_error(kPoisonedLock);
    try {
      if constexpr (std::is_void_v<R>) {
        fn(value_);
        return std::monostate{};
      } else {
        return fn(value_);
      }
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  bool poisoned() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;
};

// A lock that guards no data (the settings file lock): the same poisoning rule, nothing inside.
class GuardLock {
 public:
  template <class Fn>
  auto with(Fn&& fn) {
    return guard_.with([&](std::monostate&) { return fn(); });
  }
  bool poisoned() const { return guard_.poisoned(); }

 private:
  Guarded<std::monostate> guard_;
};

}  // namespace tarvik
