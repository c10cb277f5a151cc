#pragma once
// Shared fixture for core tests over the fake platform: an application handle with fresh shared
// state, the real application context and a worker pool, plus helpers to call commands the way the
// bridge does and to capture standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/app.hpp"
#include "program/command_table.hpp"
#include "platform/fake/fake_platform.hpp"

namespace tarvik::testing {

// The addresses of the program's own sign-in and main pages, as a call from them carries them.
inline constexpr const char* kLoginPage = "tarvik://app/index.html";
inline constexpr const char* kMainPage = "tarvik://app/main.html";

const config::AppContext& test_context();

struct CallOutcome {
  std::optional<Result<Json>> answer;
};

class CoreFixture : public ::testing::Test {
 protected:
  CoreFixture();
  ~CoreFixture() override;

  // Calls a command (or built-in operation) as a page in window `label` at `url` would, runs
  // posted closures, waits for an asynchronous answer, and returns the answer.
  Result<Json> call(const std::string& name, Json args, const std::string& label = "main",
                    std::optional<std::string> url = std::string(kMainPage),
                    platform::BridgeCall::Kind kind = platform::BridgeCall::Kind::Command);
  // The same call without waiting: the answer arrives in the future.
  std::future<Result<Json>> start_call(const std::string& name, Json args, const std::string& label = "main",
                                       std::optional<std::string> url = std::string(kMainPage),
                                       platform::BridgeCall::Kind kind = platform::BridgeCall::Kind::Command);
  // Runs posted closures until the answer arrives (at most a minute: a loaded machine may be slow,
  // and only a failing test waits that long).
  Result<Json> await_answer(std::future<Result<Json>>& future);
  // Runs posted closures until `done` holds or half a minute has passed; answers whether it held.
  template <class Pred>
  bool run_until(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      platform.run_posted();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Runs posted closures until no game window's inner-frames message waits or is being read by the
  // workers; a failure of the test when some is still there after run_until's deadline.
  void wait_for_frames_messages_read();

  platform::fake::FakePlatform platform;
  SharedState state;
  Workers workers{2};
  App app{platform, test_context(), state, workers};
  // The game-window proxy and the commentary bridge listen on free ports in tests.
  ProgramServices services{workers, proxy::GameProxyOptions{"127.0.0.1", 0, {}},
                           commentary::CommentaryBridgeOptions{"127.0.0.1", 0, {}}};
  CommandTable commands = build_command_table(services);
};

// Captures what the code under test writes to standard error (file descriptor 2).
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  std::string text();

 private:
  int saved_fd_ = -1;
  std::string path_;
  bool done_ = false;
};

}  // namespace tarvik::testing
