/*
 * Runs a callable on the event-loop thread and blocks the calling thread until its value has come
 * back through a promise.
 */
#pragma once
#include <future>
#include <type_traits>

namespace tarvik {

template <class Fn>
auto run_on_event_loop(platform::Platform& platform, Fn&& fn) -> decltype(fn()) {
  using R = decltype(fn());
  // On the loop's own thread, waiting for a posted closure would block the very thread that has to
  // run it.
  if (platform.is_event_loop_thread()) return fn();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  // `fn` can be captured by reference because the caller stays in get() until the value is set;
  // the promise is shared so that it outlives set_value.
  platform.post([promise, &fn]() {
    if constexpr (std::is_void_v<R>) {
      fn();
      promise->set_value();
    } else {
      promise->set_value(fn());
    }
  });
  return future.get();
}

}  // namespace tarvik
