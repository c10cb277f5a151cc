/*
 * Posts steps to the platform after timed waits. A timer on the workers' io context fires, posts
 * one step and is armed again while ticks remain. A single delayed step is a sequence with no
 * ticks.
 */
#include "core/delayed_task.hpp"

#include <memory>

#include <boost/asio/steady_timer.hpp>

namespace tarvik {
namespace {

// One timer that waits again after each step until its steps are spent.
struct Sequence : std::enable_shared_from_this<Sequence> {
  explicit Sequence(App& owner) : app(owner), timer(owner.workers.io()) {}

  void wait(std::chrono::milliseconds delay) {
    timer.expires_after(delay);
    // The handler's shared pointer keeps the sequence alive while it waits; when no wait is
    // pending, the sequence is freed.
    timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (!ec) self->step();
    });
  }

  void step() {
    if (first_step) {
      app.platform.post(std::move(first_step));
      // A moved-from function has no specified state, so it is cleared to make the next call take
      // the tick branch.
      first_step = nullptr;
    } else {
      app.platform.post(tick);
      --remaining;
    }
    // With a first wait of 100 ms, an interval of 50 ms and two ticks, steps are posted at about
    // 100, 150 and 200 ms.
    if (remaining > 0) wait(interval);
  }

  App& app;
  boost::asio::steady_timer timer;
  std::function<void()> first_step;
  std::function<void()> tick;
  std::chrono::milliseconds interval{0};
  int remaining = 0;
};

}  // namespace

void run_after(App& app, std::chrono::milliseconds delay, std::function<void()> step) {
  run_sequence(app, delay, std::move(step), {}, 0, nullptr);
}

void run_sequence(App& app, std::chrono::milliseconds first, std::function<void()> first_step,
                  std::chrono::milliseconds interval, int count, std::function<void()> tick) {
  auto sequence = std::make_shared<Sequence>(app);
  sequence->first_step = std::move(first_step);
  sequence->tick = std::move(tick);
  sequence->interval = interval;
  sequence->remaining = count;
  sequence->wait(first);
}

}  // namespace tarvik
