#pragma once
// Window work that waits: timers on the worker pool whose steps run on the event-loop thread. A
// wait holds no thread; a step finds its window again by label when it runs.
#include <chrono>
#include <functional>

#include "core/app.hpp"

namespace tarvik {

// Runs `step` on the event-loop thread once `delay` has passed.
void run_after(App& app, std::chrono::milliseconds delay, std::function<void()> step);

// Waits `first`, runs `first_step`, then `count` times waits `interval` and runs `tick`; every step
// on the event-loop thread. Nothing stops the sequence early.
void run_sequence(App& app, std::chrono::milliseconds first, std::function<void()> first_step,
                  std::chrono::milliseconds interval, int count, std::function<void()> tick);

}  // namespace tarvik
