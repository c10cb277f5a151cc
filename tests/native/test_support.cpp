/*
 * Drives commands through the same bridge handler for each test and waits for their answers on the
 * test's own thread. A call becomes a future that a respond closure fulfils; waiting alternates
 * between running the fake platform's posted closures and polling, since an answer may depend on
 * such a closure. Standard error is captured by swapping the file descriptor for a temporary file.
 */
#include "test_support.hpp"

#include "commentary_bridge/commentary_state.hpp"
#include "windows/window_events.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tarvik::testing {

const config::AppContext& test_context() {
  static const config::AppContext context = [] {
    auto built = config::build_context();
    // A throw here leaves the static uninitialised, so the next caller tries the build again.
    if (!built) throw std::runtime_error(built.error());
    return std::move(built).value();
  }();
  return context;
}

CoreFixture::CoreFixture() {
  // The same close policy the program installs, so closing a fake window behaves as in the program.
  platform.set_handlers({{},
                         [this](platform::Window& window, platform::CloseRequest& request) {
                           handle_close_request(app, window, request);
                         },
                         {}});
}
// Stops the pool first: app, services and commands are declared after workers, so they would be
// destroyed before it.
CoreFixture::~CoreFixture() { workers.stop(); }

std::future<Result<Json>> CoreFixture::start_call(const std::string& name, Json args, const std::string& label,
                                                  std::optional<std::string> url, platform::BridgeCall::Kind kind) {
  auto promise = std::make_shared<std::promise<Result<Json>>>();
  auto future = promise->get_future();
  platform::BridgeCall call;
  call.kind = kind;
  call.name = name;
  call.args = std::move(args);
  call.caller.label = label;
  call.caller.url = url ? Result<std::string>(*url) : Result<std::string>(make_error("the webview has no URL"));
  auto answered = std::make_shared<std::atomic<int>>(0);
  // The closure shares ownership of the promise and counter, so it may answer after start_call
  // returns. fetch_add gives the previous count: 0 fulfils the promise, 1 or more fails the test.
  call.respond = [promise, answered](Result<Json> answer) {
    if (answered->fetch_add(1) == 0)
      promise->set_value(std::move(answer));
    else
      ADD_FAILURE() << "a call must be answered exactly once";
  };
  handle_bridge_call(app, commands, std::move(call));
  return future;
}

Result<Json> CoreFixture::await_answer(std::future<Result<Json>>& future) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    platform.run_posted();
    if (future.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) break;
  }
  // Runs what was posted alongside the answer, and gives a last chance after the deadline.
  platform.run_posted();
  if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return make_error("test: no answer arrived");
  return future.get();
}

void CoreFixture::wait_for_frames_messages_read() {
  auto& store = state.get<commentary::CommentaryStore>();
  const bool read = run_until([&] {
    // Held only for the look at the list, not while run_until runs posted closures.
    std::lock_guard lock(store.frames_mutex);
    return store.frames_messages.empty();
  });
  if (!read) ADD_FAILURE() << "the inner frames' messages were not read";
}

Result<Json> CoreFixture::call(const std::string& name, Json args, const std::string& label,
                               std::optional<std::string> url, platform::BridgeCall::Kind kind) {
  auto future = start_call(name, std::move(args), label, std::move(url), kind);
  return await_answer(future);
}

StderrCapture::StderrCapture() {
  char name[] = "/tmp/tarvik-stderr-XXXXXX";
  int fd = mkstemp(name);
  path_ = name;
  // Flushes earlier buffered text to the old target, keeping it out of the capture.
  std::fflush(stderr);
  saved_fd_ = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  close(fd);
}

std::string StderrCapture::text() {
  // The first call ends the capture; later calls only reread the file.
  if (!done_) {
    std::fflush(stderr);
    dup2(saved_fd_, STDERR_FILENO);
    close(saved_fd_);
    done_ = true;
  }
  std::ifstream in(path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

StderrCapture::~StderrCapture() {
  // Restores standard error even if the test never read the text.
  text();
  std::remove(path_.c_str());
}

}  // namespace tarvik::testing
