#include "core/app.hpp"

#include <algorithm>

#include <boost/asio/post.hpp>

#include "core/gate.hpp"

namespace tarvik {

// The context is told how many threads run it: with one, it hands no event to another thread.
Workers::Workers(unsigned threads)
    : io_(static_cast<int>(std::max(threads, 1u))), guard_(boost::asio::make_work_guard(io_)) {
  threads = std::max(threads, 1u);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

Workers::~Workers() { stop(); }

void Workers::spawn(std::function<void()> task) { boost::asio::post(io_, std::move(task)); }

void Workers::stop() {
  guard_.reset();
  io_.stop();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void emit_event(App& app, const std::string& event, Json payload,
                const std::optional<std::string>& target) {
  app.platform.post([&platform = app.platform, event, payload = std::move(payload), target]() {
    for (auto& window : platform.windows()) {
      if (target && window->label() != *target) continue;
      platform::Caller page{window->label(), window->url()};
      if (!caller_at_app_origin(page)) continue;  // outside pages receive no events
      (void)window->deliver_event(event, payload);
    }
  });
}

void exit_app_on_main_thread(App& app) {
  app.platform.post([&platform = app.platform]() { platform.request_exit(0); });
}

}  // namespace tarvik
