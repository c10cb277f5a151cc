// The update commands over a fake updater backend: argument rules and time-out clamps, the key
// test, what a check keeps, and the install's state machine under interleavings of check, install,
// cancel and the end of the download.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "test_support.hpp"
#include "updater/update_commands.hpp"
#include "updater/user_install.hpp"
#include "updater/updater_state.hpp"
#include "updater_test_support.hpp"

namespace tarvik::updater {
namespace {
using testing::kLoginPage;
using testing::kMainPage;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Answers checks with a set outcome and holds downloads until the test ends them.
class FakeBackend : public UpdaterBackend {
 public:
  void check(const Updater& updater, CheckDone done) override {
    std::optional<UpdateRecord> found;
    {
      std::lock_guard<std::mutex> lock(mutex);
      checks.push_back(updater);
      if (!check_outcome) return done(check_outcome.take_error());
      found = *check_outcome;
    }
    if (found) found->before_exit = updater.before_exit;
    done(std::move(found));
  }

  AbandonDownload download(App&, const UpdateRecord& record, DownloadDone done) override {
    std::lock_guard<std::mutex> lock(mutex);
    downloads.push_back(record);
    download_done = std::move(done);
    return [this] { abandoned++; };
  }

  Status can_install(App&) override { return can_install_outcome; }

  Status install(App&, const UpdateRecord& record, const DownloadedPackage& package) override {
    installs.push_back(record.version + ":" + package.file().filename().string());
    if (install_gate) install_gate->get_future().wait();
    return install_outcome;
  }

  // Ends the held download with a package (named by `outcome`) or an error. With `keep`, the
  // package is a real file and `kept` holds a reference to it, as a thread still running after the
  // install might.
  void finish_download(Result<std::string> outcome, const fs::path& keep = {}) {
    DownloadDone done;
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = std::move(download_done);
    }
    ASSERT_TRUE(done) << "no download is held";
    if (!outcome) return done(outcome.take_error());
    if (!keep.empty()) {
      std::ofstream(keep) << *outcome;
      kept = std::make_shared<DownloadedPackage>(keep);
      return done(kept);
    }
    // a path that names no file: removing it when the package is let go does nothing
    done(std::make_shared<DownloadedPackage>(fs::path("/nonexistent-tarvik-download") / *outcome));
  }

  std::mutex mutex;
  Result<std::optional<UpdateRecord>> check_outcome = std::optional<UpdateRecord>();
  std::vector<Updater> checks;
  std::vector<UpdateRecord> downloads;
  DownloadDone download_done;
  std::atomic<int> abandoned{0};
  std::vector<std::string> installs;
  Status install_outcome;
  Status can_install_outcome;
  std::shared_ptr<std::promise<void>> install_gate;
  std::shared_ptr<DownloadedPackage> kept;
};

UpdateRecord offered(const std::string& version = "2.2.17") {
  UpdateRecord record;
  record.version = version;
  record.current_version = "2.2.16";
  record.notes = "Fixes";
  record.url = "https://rel.example/p.tar.gz";
  record.signature = "sig";
  return record;
}

class UpdaterCommandsTest : public testing::CoreFixture {
 protected:
  UpdaterCommandsTest() {
    nlohmann::ordered_json updater;
    updater["endpoints"] = nlohmann::ordered_json::array({"https://rel.example/{{target}}-{{arch}}/latest.json"});
    updater["pubkey"] = "QQ==";
    plugins = {{"updater", updater}};
    register_update_commands(commands, {backend, [this](App&) { return plugins; },
                                        [this] {
                                          if (before_download_step) before_download_step();
                                        }});
  }

  // Starts a call without waiting for its answer (an install answers late, or never).
  std::shared_future<Result<Json>> start(const std::string& name, Json args, const std::string& label = "main") {
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    platform::BridgeCall call;
    call.name = name;
    call.args = std::move(args);
    call.caller.label = label;
    call.caller.url = std::string(label == "login" ? kLoginPage : kMainPage);
    auto count = std::make_shared<std::atomic<int>>(0);
    call.respond = [promise, count](Result<Json> answer) {
      if (count->fetch_add(1) == 0)
        promise->set_value(std::move(answer));
      else
        ADD_FAILURE() << "answered twice";
    };
    handle_bridge_call(app, commands, std::move(call));
    return promise->get_future().share();
  }

  // Pumps the event loop until the future is ready (or about two seconds passed).
  bool settle(const std::shared_future<Result<Json>>& future) {
    for (int i = 0; i < 200; ++i) {
      platform.run_posted();
      if (future.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) return true;
    }
    return false;
  }

  // Pumps until the backend holds a download.
  void wait_for_download(size_t count = 1) {
    for (int i = 0; i < 200; ++i) {
      platform.run_posted();
      {
        std::lock_guard<std::mutex> lock(backend->mutex);
        if (backend->downloads.size() >= count && backend->download_done) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "no download started";
  }

  void store_offer() {
    backend->check_outcome = std::optional<UpdateRecord>(offered());
    ASSERT_TRUE(call("update_check", Json::object()).ok());
  }

  UpdateState state_now() { return app.state.get<UpdateControl>().state.load(); }
  bool installing_now() { return app.state.get<UpdateInstalling>().running.load(); }

  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  nlohmann::ordered_json plugins;
  std::function<void()> before_download_step;  // runs where an install moves to Downloading
};

TEST_F(UpdaterCommandsTest, CheckTimeOutIsClampedAndBadArgumentsAreRefusedBeforeTheBody) {
  struct Case {
    Json args;
    long seconds;
  } cases[] = {{Json::object(), 20},
               {{{"timeoutSecs", nullptr}}, 20},
               {{{"timeoutSecs", 0}}, 1},
               {{{"timeoutSecs", 8}}, 8},
               {{{"timeoutSecs", 60}}, 60},
               {{{"timeoutSecs", 61}}, 60},
               {{{"timeoutSecs", 9223372036854775808ull}}, 60}};
  for (const auto& c : cases) {
    ASSERT_TRUE(call("update_check", c.args).ok()) << c.args.dump();
    EXPECT_EQ(backend->checks.back().timeout.count(), c.seconds) << c.args.dump();
  }
  size_t made = backend->checks.size();
  for (Json bad : {Json(-1), Json(1.5), Json("8")}) {
    auto answer = call("update_check", {{"timeoutSecs", bad}});
    ASSERT_FALSE(answer.ok());
    EXPECT_THAT(answer.error(), HasSubstr("invalid args `timeoutSecs` for command `update_check`")) << bad.dump();
  }
  EXPECT_EQ(backend->checks.size(), made) << "the body did not run";
}

TEST_F(UpdaterCommandsTest, WithoutARealKeyNoRequestIsMade) {
  for (nlohmann::ordered_json key : {nlohmann::ordered_json(""), nlohmann::ordered_json("   "),
                                     nlohmann::ordered_json(" REPLACE_WITH_UPDATER_PUBKEY "),
                                     nlohmann::ordered_json("abc"), nlohmann::ordered_json("QR==")}) {
    plugins["updater"]["pubkey"] = key;
    testing::StderrCapture err;
    auto answer = call("update_check", {{"timeoutSecs", 8}});
    ASSERT_TRUE(answer.ok()) << key.dump();
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(err.text(), "[updater] plugins.updater.pubkey is not set to a real key; update check skipped\n");
  }
  EXPECT_TRUE(backend->checks.empty());
}

TEST_F(UpdaterCommandsTest, ARefusedCallTouchesNothing) {
  // as during a download: an accepted cancel would record a request, an accepted install answer "busy"
  app.state.get<UpdateControl>().state.store(UpdateState::Downloading);
  for (auto [label, url] :
       {std::pair<std::string, std::string>{"game-1", kMainPage}, {"main", "https://evil.example/"}}) {
    for (const char* name : {"update_check", "update_install", "update_cancel"}) {
      auto answer = this->call(name, Json::object(), label, url);
      EXPECT_EQ(answer.error(), "Not allowed from this window.") << name << " " << label;
    }
  }
  EXPECT_EQ(state_now(), UpdateState::Downloading);
  EXPECT_TRUE(backend->checks.empty());
}

TEST_F(UpdaterCommandsTest, ACheckKeepsWhatItFindsAndReportsFailures) {
  plugins["updater"]["endpoints"][0] = "http://rel.example/{{target}}-{{arch}}/latest.json";
  {
    testing::StderrCapture err;
    EXPECT_EQ(call("update_check", Json::object()).error(),
              "The configured updater endpoint must use a secure protocol like `https`.");
    EXPECT_EQ(err.text(),
              "[updater] could not build the updater: The configured updater endpoint must use a secure protocol like "
              "`https`.\n");
  }
  EXPECT_TRUE(backend->checks.empty()) << "nothing fetched over http";
  plugins["updater"]["endpoints"][0] = "https://rel.example/{{target}}-{{arch}}/latest.json";

  {
    backend->check_outcome = std::optional<UpdateRecord>(offered());
    testing::StderrCapture err;
    auto answer = call("update_check", {{"timeoutSecs", 15}});
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, (Json{{"version", "2.2.17"}, {"current_version", "2.2.16"}, {"notes", "Fixes"}}));
    EXPECT_EQ(err.text(), "[updater] update available: 2.2.16 -> 2.2.17\n");
  }
  {
    backend->check_outcome = make_error("The service did not answer in time. Please try again.");
    testing::StderrCapture err;
    EXPECT_EQ(call("update_check", Json::object()).error(), "The service did not answer in time. Please try again.");
    EXPECT_EQ(err.text(), "[updater] check failed: The service did not answer in time. Please try again.\n");
  }
  // the failed check kept the record: an install starts its download
  auto install = start("update_install", Json::object());
  wait_for_download();
  backend->finish_download(make_error("boom"));
  ASSERT_TRUE(settle(install));
  EXPECT_EQ(install.get().error(), "boom");

  // a check that finds nothing clears it
  backend->check_outcome = std::optional<UpdateRecord>();
  EXPECT_TRUE(call("update_check", Json::object())->is_null());
  EXPECT_EQ(call("update_install", Json::object()).error(), "No update is waiting to be installed.");
}

TEST_F(UpdaterCommandsTest, DownloadTimeOutIsClamped) {
  store_offer();
  struct Case {
    Json args;
    long seconds;
  } cases[] = {{Json::object(), 900},
               {{{"downloadTimeoutSecs", nullptr}}, 900},
               {{{"downloadTimeoutSecs", 0}}, 30},
               {{{"downloadTimeoutSecs", 29}}, 30},
               {{{"downloadTimeoutSecs", 31}}, 31},
               {{{"downloadTimeoutSecs", 120}}, 120},
               {{{"downloadTimeoutSecs", 1800}}, 1800},
               {{{"downloadTimeoutSecs", 5000}}, 1800}};
  size_t n = 0;
  for (const auto& c : cases) {
    auto install = start("update_install", c.args);
    wait_for_download(++n);
    EXPECT_EQ(backend->downloads.back().timeout.count(), c.seconds) << c.args.dump();
    backend->finish_download(make_error("stop"));
    ASSERT_TRUE(settle(install));
  }
  EXPECT_THAT(call("update_install", {{"downloadTimeoutSecs", -5}}).error(), HasSubstr("invalid args"));
}

// A cancel while nothing runs (before any install, and after one that failed) answers "cancelled"
// and records nothing: the next install, without a check in between, downloads.
TEST_F(UpdaterCommandsTest, ACancelWithNothingRunningChangesNothing) {
  store_offer();
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt == 1 ? "before any install" : "after a failed install");
    EXPECT_EQ(*call("update_cancel", Json::object()), "cancelled");
    EXPECT_EQ(*call("update_cancel", Json::object(), "login", kLoginPage), "cancelled");
    EXPECT_EQ(state_now(), UpdateState::Idle);
    testing::StderrCapture err;
    auto install = start("update_install", Json::object(), "login");
    wait_for_download(static_cast<size_t>(attempt));
    EXPECT_EQ(state_now(), UpdateState::Downloading);
    backend->finish_download(make_error("stop"));
    ASSERT_TRUE(settle(install));
    EXPECT_EQ(install.get().error(), "stop");
    EXPECT_EQ(err.text(), "[updater] downloading 2.2.17\n[updater] install not done: stop\n");
    EXPECT_FALSE(installing_now());
  }
}

TEST_F(UpdaterCommandsTest, CancelsDuringTheDownloadWinAndAbandonIt) {
  store_offer();
  auto install = start("update_install", Json::object());
  wait_for_download();
  EXPECT_EQ(state_now(), UpdateState::Downloading);
  EXPECT_EQ(*call("update_cancel", Json::object()), "cancelled");
  EXPECT_EQ(*call("update_cancel", Json::object(), "login", kLoginPage), "cancelled");
  ASSERT_TRUE(settle(install));
  EXPECT_EQ(install.get().error(), "cancelled");
  EXPECT_EQ(backend->abandoned.load(), 1);
  backend->finish_download(std::string("late bytes"));  // the abandoned download's end changes nothing
  platform.run_posted();
  EXPECT_TRUE(backend->installs.empty());
  EXPECT_FALSE(installing_now());
}

TEST_F(UpdaterCommandsTest, AfterTheDownloadACancelIsTooLateAndTheInstallEndsTheProgram) {
  store_offer();
  backend->install_gate = std::make_shared<std::promise<void>>();
  auto install = start("update_install", Json::object());
  wait_for_download();
  testing::StderrCapture err;
  testing::TempDir dir;
  fs::path package = dir.path() / "bytes";
  backend->finish_download(std::string("bytes"), package);
  for (int i = 0; i < 200 && state_now() != UpdateState::Installing; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(*call("update_cancel", Json::object()), "too_late");
  backend->install_gate->set_value();
  for (int i = 0; i < 200 && !platform.exit_code; ++i) {
    platform.run_posted();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(platform.exit_code, 0);
  EXPECT_FALSE(fs::exists(package)) << "the package is removed before the program ends";
  // never answered: the call's answer is dropped with the program
  if (install.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) {
    EXPECT_THROW((void)install.get(), std::future_error);
  }
  EXPECT_THAT(backend->installs, ::testing::ElementsAre("2.2.17:bytes"));
  EXPECT_THAT(err.text(), HasSubstr("[updater] installing 2.2.17\n"));
}

// A check while an install downloads leaves the install alone, whatever the check finds or however
// it fails: the install goes on to install what it downloads, and a cancel still reaches it.
TEST_F(UpdaterCommandsTest, ACheckDuringADownloadLeavesTheInstallAlone) {
  struct Case {
    std::string name;
    Result<std::optional<UpdateRecord>> found;
    std::string pubkey = "QQ==";
  } cases[] = {
      {"the same offer", std::optional<UpdateRecord>(offered())},
      {"a newer offer", std::optional<UpdateRecord>(offered("2.2.18"))},
      {"no update", std::optional<UpdateRecord>()},
      {"a failed check", make_error("The service did not answer in time. Please try again.")},
      {"no real key", std::optional<UpdateRecord>(offered()), "REPLACE_WITH_UPDATER_PUBKEY"},
  };
  backend->install_outcome = make_error("stop at the install");
  size_t downloads = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plugins["updater"]["pubkey"] = "QQ==";
    store_offer();
    auto install = start("update_install", Json::object(), "login");
    wait_for_download(++downloads);
    plugins["updater"]["pubkey"] = c.pubkey;
    backend->check_outcome = c.found;
    (void)call("update_check", {{"timeoutSecs", 8}}, "login", kLoginPage);
    EXPECT_EQ(state_now(), UpdateState::Downloading);
    EXPECT_TRUE(installing_now());
    backend->finish_download(std::string("bytes"));
    ASSERT_TRUE(settle(install));
    EXPECT_EQ(install.get().error(), "stop at the install");
    EXPECT_EQ(backend->installs.size(), downloads) << "the downloaded package was installed";
    EXPECT_EQ(backend->installs.back(), "2.2.17:bytes") << "the version the install started with";
  }
  // a check, then a cancel: the cancel still ends the download
  store_offer();
  auto install = start("update_install", Json::object());
  wait_for_download(++downloads);
  ASSERT_TRUE(call("update_check", Json::object()).ok());
  EXPECT_EQ(*call("update_cancel", Json::object()), "cancelled");
  ASSERT_TRUE(settle(install));
  EXPECT_EQ(install.get().error(), "cancelled");
  EXPECT_EQ(state_now(), UpdateState::Idle);
}

TEST_F(UpdaterCommandsTest, InterleavingsEndWithTheRightAnswerAndState) {
  store_offer();
  // a second install while one downloads is refused, the first goes on
  auto first = start("update_install", Json::object());
  wait_for_download();
  EXPECT_EQ(call("update_install", Json::object()).error(), "An update is already being installed.");
  EXPECT_EQ(state_now(), UpdateState::Downloading);
  EXPECT_EQ(*call("update_cancel", Json::object()), "cancelled") << "a cancel still reaches the first";
  ASSERT_TRUE(settle(first));
  EXPECT_EQ(first.get().error(), "cancelled");
  EXPECT_EQ(backend->abandoned.load(), 1);
  backend->finish_download(std::string("late bytes"));
  EXPECT_TRUE(backend->installs.empty());

  // a download error (a bad signature) leaves the update installable again at once
  auto second = start("update_install", Json::object());
  wait_for_download(2);
  backend->finish_download(make_error("The update's signature does not match the download."));
  ASSERT_TRUE(settle(second));
  EXPECT_EQ(second.get().error(), "The update's signature does not match the download.");
  EXPECT_EQ(state_now(), UpdateState::Idle);
  EXPECT_FALSE(installing_now());

  // an install error: three lines, state reset
  backend->install_outcome = make_error("The update package does not hold version 2.2.17.");
  testing::StderrCapture err;
  auto third = start("update_install", Json::object());
  wait_for_download(3);
  backend->finish_download(std::string("bytes"));
  ASSERT_TRUE(settle(third));
  EXPECT_EQ(third.get().error(), "The update package does not hold version 2.2.17.");
  EXPECT_EQ(err.text(),
            "[updater] downloading 2.2.17\n[updater] installing 2.2.17\n"
            "[updater] install not done: The update package does not hold version 2.2.17.\n");
  EXPECT_EQ(state_now(), UpdateState::Idle);
  EXPECT_FALSE(installing_now());
  EXPECT_FALSE(platform.exit_code);
}

TEST_F(UpdaterCommandsTest, TheSignInWindowNeverInstallsWhileASessionIsOpen) {
  platform.add_window("main", kMainPage);
  EXPECT_EQ(call("update_install", Json::object(), "login", kLoginPage).error(), "A session is already open.")
      << "even with nothing pending";
  platform.close_window(*platform.fake_window("main"));

  store_offer();
  auto install = start("update_install", Json::object(), "login");
  wait_for_download();
  platform.add_window("main", kMainPage);
  backend->finish_download(std::string("bytes"));
  ASSERT_TRUE(settle(install));
  EXPECT_EQ(install.get().error(), "A session is already open.");
  EXPECT_TRUE(backend->installs.empty());
  EXPECT_FALSE(installing_now());

  // the main window itself installs
  backend->install_outcome = make_error("stop here");
  auto from_main = start("update_install", Json::object(), "main");
  wait_for_download(2);
  backend->finish_download(std::string("bytes"));
  ASSERT_TRUE(settle(from_main));
  EXPECT_EQ(from_main.get().error(), "stop here");
}

// A cancel request that lands between the registration of the install's cancel waiter and its move
// to Downloading: whole (the state change and the wake-up) or split around that move. Either way the
// install answers "cancelled" once, writes one "install not done" line, downloads nothing and leaves
// the state Idle, so that the next install starts.
TEST_F(UpdaterCommandsTest, ACancelJustBeforeTheDownloadStartsIsSeenByIt) {
  store_offer();
  enum class Split { WholeCancel, WakeUpAfterTheMove };
  for (Split split : {Split::WholeCancel, Split::WakeUpAfterTheMove}) {
    SCOPED_TRACE(split == Split::WholeCancel ? "whole cancel" : "wake-up after the move");
    std::shared_future<Result<Json>> cancel;
    before_download_step = [&] {
      if (split == Split::WholeCancel) {
        // the cancel command itself, with the wake-up of the waiter, on this thread
        cancel = start("update_cancel", Json::object());
      } else {
        // the cancel's state change only; its wake-up comes after the install has answered
        app.state.get<UpdateControl>().state.store(UpdateState::CancelRequested);
      }
    };
    testing::StderrCapture err;
    auto install = start("update_install", Json::object());
    ASSERT_TRUE(settle(install));
    before_download_step = nullptr;
    if (split == Split::WholeCancel) {
      ASSERT_TRUE(settle(cancel));
      EXPECT_EQ(*cancel.get(), "cancelled");
    } else {
      app.state.get<UpdateControl>().cancel_notify.notify_all();
    }
    platform.run_posted();
    EXPECT_EQ(install.get().error(), "cancelled");
    EXPECT_EQ(err.text(), "[updater] downloading 2.2.17\n[updater] install not done: cancelled\n");
    EXPECT_TRUE(backend->downloads.empty()) << "no download starts after \"cancelled\"";
    EXPECT_EQ(state_now(), UpdateState::Idle);
    EXPECT_FALSE(installing_now());
  }
  // and the next install is not "busy": it downloads
  auto next = start("update_install", Json::object());
  wait_for_download();
  EXPECT_EQ(state_now(), UpdateState::Downloading);
  backend->finish_download(make_error("stop"));
  ASSERT_TRUE(settle(next));
  EXPECT_EQ(next.get().error(), "stop");
}

// Keeps both workers of the fixture's pool busy until released, as a busy program's are when a
// page's calls arrive one right after the other: what a call hands to a worker has not run yet
// when the next call is handled.
class HeldWorkers {
 public:
  explicit HeldWorkers(Workers& workers, int count = 2) {
    for (int i = 0; i < count; ++i) {
      workers.spawn([held = held_] {
        held->started.fetch_add(1);
        held->released.wait();
      });
    }
    for (int i = 0; i < 1000 && held_->started.load() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(held_->started.load(), count) << "every worker is held";
  }
  ~HeldWorkers() { release(); }
  void release() {
    if (!held_->let_go.exchange(true)) held_->promise.set_value();
  }

 private:
  struct Held {
    std::atomic<int> started{0};
    std::atomic<bool> let_go{false};
    std::promise<void> promise;
    std::shared_future<void> released = promise.get_future().share();
  };
  std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

// An install, a cancel and another install sent back to back, before any worker has run what the
// first install handed on: the cancel reaches the install that was asked for, which answers
// "cancelled" and downloads nothing, and the install after it is not refused as already running.
TEST_F(UpdaterCommandsTest, ACancelSentRightAfterAnInstallReachesIt) {
  size_t downloads = 0;
  for (const char* label : {"main", "login"}) {
    SCOPED_TRACE(label);
    store_offer();
    testing::StderrCapture err;
    HeldWorkers held(workers);
    auto install = start("update_install", Json::object(), label);
    auto cancel = start("update_cancel", Json::object(), label);
    auto next = start("update_install", Json::object(), label);
    held.release();
    ASSERT_TRUE(settle(cancel));
    EXPECT_EQ(*cancel.get(), "cancelled");
    ASSERT_TRUE(settle(install)) << "the cancelled install answers";
    EXPECT_EQ(install.get().error(), "cancelled");
    wait_for_download(++downloads);
    EXPECT_EQ(state_now(), UpdateState::Downloading);
    backend->finish_download(make_error("stop"));
    ASSERT_TRUE(settle(next));
    EXPECT_EQ(next.get().error(), "stop") << "the install after the cancel downloads";
    platform.run_posted();
    EXPECT_EQ(backend->downloads.size(), downloads) << "the cancelled install downloads nothing";
    EXPECT_TRUE(backend->installs.empty());
    EXPECT_EQ(err.text(),
              "[updater] downloading 2.2.17\n[updater] install not done: cancelled\n"
              "[updater] downloading 2.2.17\n[updater] install not done: stop\n");
    EXPECT_EQ(state_now(), UpdateState::Idle);
    EXPECT_FALSE(installing_now());
  }
}

TEST_F(UpdaterCommandsTest, ACopyThatCannotInstallIsNotOfferedAndDownloadsNothing) {
  const std::string reason = kNotSelfUpdating;
  backend->check_outcome = std::optional<UpdateRecord>(offered());
  ASSERT_TRUE(call("update_check", Json::object()).ok());  // an earlier offer, kept
  backend->can_install_outcome = make_error(reason);
  {
    testing::StderrCapture err;
    auto answer = call("update_check", Json::object());
    ASSERT_TRUE(answer.ok());
    EXPECT_TRUE(answer->is_null()) << "no offer the copy cannot take";
    EXPECT_EQ(err.text(), "[updater] update available: 2.2.16 -> 2.2.17, not offered: " + reason + "\n");
  }
  EXPECT_EQ(call("update_install", Json::object()).error(), "No update is waiting to be installed.");

  // an offer kept from before the copy lost its install: refused before the download
  backend->can_install_outcome = {};
  store_offer();
  backend->can_install_outcome = make_error(reason);
  testing::StderrCapture err;
  EXPECT_EQ(call("update_install", Json::object()).error(), reason);
  EXPECT_EQ(err.text(), "");
  EXPECT_TRUE(backend->downloads.empty());
  EXPECT_FALSE(installing_now());
  EXPECT_EQ(state_now(), UpdateState::Idle);
}

}  // namespace
}  // namespace tarvik::updater
