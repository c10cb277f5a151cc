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

namespace {

// The windows an event goes to: those whose page is at the app origin (outside pages receive no
// events) and listens to the event, or only the one `target` names if it does. A page that does
// not listen is not asked to run a script for nothing.
template <class Deliver>
void for_each_event_window(platform::Platform& platform, const std::string& event,
                           const std::optional<std::string>& target, Deliver deliver) {
  for (auto& window : platform.windows()) {
    if (target && window->label() != *target) continue;
    if (!window->listens_to(event)) continue;
    platform::Caller page{window->label(), window->url()};
    if (!caller_at_app_origin(page)) continue;
    deliver(*window);
  }
}

}  // namespace

void emit_event(App& app, const std::string& event, Json payload, const std::optional<std::string>& target) {
  app.platform.post([&platform = app.platform, event, payload = std::move(payload), target]() {
    emit_event_now(platform, event, payload, target);
  });
}

void emit_event_now(platform::Platform& platform, const std::string& event, const Json& payload,
                    const std::optional<std::string>& target) {
  for_each_event_window(platform, event, target, [&](platform::Window& window) {
    log_if_error(window.deliver_event(event, payload), "[events] deliver an event");
  });
}

void emit_event_text(App& app, const std::string& event, std::shared_ptr<const JsonText> payload,
                     const std::optional<std::string>& target) {
  app.platform.post([&platform = app.platform, event, payload = std::move(payload), target]() {
    for_each_event_window(platform, event, target, [&](platform::Window& window) {
      log_if_error(window.deliver_event_text(event, *payload), "[events] deliver an event");
    });
  });
}

void emit_event_text_now(platform::Platform& platform, const std::string& event, const JsonText& payload) {
  for_each_event_window(platform, event, std::nullopt, [&](platform::Window& window) {
    log_if_error(window.deliver_event_text(event, payload), "[events] deliver an event");
  });
}

void exit_app_on_main_thread(App& app) {
  app.platform.post([&platform = app.platform]() { platform.request_exit(0); });
}

}  // namespace tarvik
