#pragma once
// The application handle that commands, handlers and tasks receive: the platform, the immutable
// application context, the shared state and the worker pool of asynchronous work.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "configuration/app_context.hpp"
#include "core/shared_state.hpp"
#include "platform/platform.hpp"

namespace tarvik {

// A Boost.Asio io_context run by a small pool of threads: asynchronous commands, servers, timers
// and transfers. Results reach pages through closures posted to the event loop.
class Workers {
 public:
  explicit Workers(unsigned threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  boost::asio::io_context& io() { return io_; }
  void spawn(std::function<void()> task);
  // Stops accepting work and joins the threads (idempotent).
  void stop();

 private:
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_;
  std::vector<std::thread> threads_;
};

struct App {
  platform::Platform& platform;
  const config::AppContext& context;
  SharedState& state;
  Workers& workers;
};

// Sends an event to every window whose page is at the app origin (or to the one window `target`
// names). Safe from any thread: the delivery is queued on the event loop and never waited for.
void emit_event(App& app, const std::string& event, Json payload,
                const std::optional<std::string>& target = std::nullopt);
// The same with a payload written out once, which every window is handed as it is.
void emit_event_text(App& app, const std::string& event, std::shared_ptr<const JsonText> payload,
                     const std::optional<std::string>& target = std::nullopt);

// From the event-loop thread: hands the payload to the windows that listen to the event at once.
void emit_event_text_now(platform::Platform& platform, const std::string& event, const JsonText& payload);
// From the event-loop thread: sends the event to the windows that listen to it (or to the one window
// `target` names) at once, ahead of any input that the loop has not yet handed on.
void emit_event_now(platform::Platform& platform, const std::string& event, const Json& payload,
                    const std::optional<std::string>& target = std::nullopt);

// Ends the event loop with exit code 0, from the event-loop thread.
void exit_app_on_main_thread(App& app);

// Runs `fn` on the event-loop thread and waits for its value. Must not be called from the
// event-loop thread itself (it then runs `fn` directly).
template <class Fn>
auto run_on_event_loop(platform::Platform& platform, Fn&& fn) -> decltype(fn());

}  // namespace tarvik

#include "core/app_inl.hpp"
