#include <gtest/gtest.h>

#include "core/web_process_watch.hpp"
#include "platform/fake/fake_platform.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

using std::chrono::milliseconds;
using Clock = WebProcessWatch::Clock;

// Two game windows whose pages share one web process, and a third in a process of its own.
class WebProcessWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    busy = platform.add_window("game-1003");
    other = platform.add_window("game-1001");
    alone = platform.add_window("game-1002");
    busy->web_process_sharers = {"game-1001"};
    other->web_process_sharers = {"game-1003"};
    watch.watch("game-1003", "game 1003");
    watch.watch("game-1001", "game 1001");
    watch.watch("game-1002", "game 1002");
  }

  // Runs the watch's rounds from `from` to `to`, one every kAskEvery; `answers` says, for each
  // window, whether its web process answers the questions of that round.
  void rounds(milliseconds from, milliseconds to, const std::function<bool(platform::fake::FakeWindow&)>& answers) {
    for (auto at = from; at < to; at += WebProcessWatch::kAskEvery) {
      watch.check(platform, t0 + at);
      platform.run_posted();
      for (const auto& window : {busy, other, alone})
        if (!window->closed && answers(*window)) window->answer_web_process();
    }
  }

  platform::fake::FakePlatform platform;
  WebProcessWatch watch;
  Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  std::shared_ptr<platform::fake::FakeWindow> busy, other, alone;
};

TEST_F(WebProcessWatchTest, AProcessHeldForLessThanTheLimitGoesOn) {
  testing::StderrCapture capture;
  // The shared process answers nothing for just under the limit, then everything again.
  const auto held = WebProcessWatch::kNotAnswering - WebProcessWatch::kAskEvery;
  rounds(milliseconds(0), milliseconds(1000), [](auto&) { return true; });
  rounds(milliseconds(1000), milliseconds(1000) + held, [&](auto& w) { return &w == alone.get(); });
  rounds(milliseconds(1000) + held, milliseconds(20000), [](auto&) { return true; });
  EXPECT_EQ(busy->web_process_ends + other->web_process_ends + alone->web_process_ends, 0);
  EXPECT_GT(busy->operations.size(), 20u) << "asked in every round the answer came back";
  EXPECT_EQ(capture.text(), "");
}

TEST_F(WebProcessWatchTest, APageThatIsLoadingOrAloneMayHoldItsProcessLonger) {
  using W = WebProcessWatch;
  const auto past = [](milliseconds limit) { return limit + milliseconds(250); };
  struct Case {
    const char* name;
    bool shared;  // game 1001's page, in game 1003's process; otherwise game 1002's, alone in its own
    bool loading;
    milliseconds held;
    bool ended;
  } cases[] = {
      {"shared, loaded, held past the limit", true, false, past(W::kNotAnswering), true},
      {"shared, loading, held past the loaded page's limit", true, true, past(W::kNotAnswering), false},
      {"shared, loading, held past the loading page's limit", true, true, past(W::kNotAnsweringWhileLoading), true},
      // A page alone holds up no other page: it is given longer before its window closes.
      {"alone, loaded, held past the shared page's limit", false, false, past(W::kNotAnswering), false},
      {"alone, loaded, held past its own limit", false, false, past(W::kNotAnsweringAlone), true},
      {"alone, loading, held past the shared loading page's limit", false, true, past(W::kNotAnsweringWhileLoading),
       false},
      {"alone, loading, held past its own limit", false, true, past(W::kNotAnsweringWhileLoadingAlone), true},
  };
  auto at = milliseconds(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::StderrCapture capture;
    auto& held = c.shared ? other : alone;
    held->loading = c.loading;
    const int ends = held->web_process_ends + (c.shared ? busy->web_process_ends : 0);
    rounds(at, at + c.held + milliseconds(1),
           [&](auto& w) { return c.shared ? &w == alone.get() : &w != alone.get(); });
    EXPECT_EQ(held->web_process_ends + (c.shared ? busy->web_process_ends : 0) - ends, c.ended ? 1 : 0);
    EXPECT_EQ(held->closed, c.ended && !c.shared) << "a page ended alone closes its window";
    // The process answers again; a process that was ended stands for the windows' new ones, a
    // window that was closed for a new one.
    if (alone->closed) {
      alone = platform.add_window("game-1002");
      watch.watch("game-1002", "game 1002");
    }
    at += c.held + milliseconds(250);
    rounds(at, at + milliseconds(500), [](auto&) { return true; });
    at += milliseconds(500);
    held->loading = false;
    busy->web_process_sharers = {"game-1001"};
    other->web_process_sharers = {"game-1003"};
  }
}

TEST_F(WebProcessWatchTest, AHeldSharedProcessIsEndedThenThePageThatHoldsItAloneIsEndedAndClosed) {
  testing::StderrCapture capture;
  rounds(milliseconds(0), milliseconds(1000), [](auto&) { return true; });
  // The page of game 1003 stops answering, and with it its process: game 1001's page too.
  rounds(milliseconds(1000), milliseconds(6000), [&](auto& w) { return &w == alone.get(); });
  EXPECT_EQ(busy->web_process_ends + other->web_process_ends, 1) << "the shared process is ended once";
  EXPECT_EQ(busy->page_reloads, 1);
  EXPECT_EQ(other->page_reloads, 1);
  EXPECT_TRUE(busy->web_process_sharers.empty() && other->web_process_sharers.empty());
  EXPECT_FALSE(busy->closed);
  EXPECT_EQ(alone->web_process_ends, 0);
  // Loaded again, each in a process of its own: game 1003's page holds its own, game 1001's answers.
  const int busy_ends = busy->web_process_ends;
  rounds(milliseconds(6000), milliseconds(14000), [&](auto& w) { return &w != busy.get(); });
  EXPECT_EQ(busy->web_process_ends, busy_ends + 1);
  EXPECT_EQ(busy->page_reloads, 1) << "a page that held its process alone is not loaded again";
  EXPECT_TRUE(busy->closed);
  const int other_ends = other->web_process_ends;
  rounds(milliseconds(14000), milliseconds(20000), [](auto&) { return true; });
  EXPECT_EQ(other->web_process_ends, other_ends);
  EXPECT_EQ(other->page_reloads, 1);
  EXPECT_EQ(alone->web_process_ends, 0);
  EXPECT_EQ(capture.text(),
            "[window] the web process of game 1001 and game 1003 has not answered for 2.8 s: ended; each page loads "
            "again in a web process of its own\n"
            "[window] the page of game 1003 has not answered for 6.0 s: its web process was ended and its window "
            "closed\n");
}

TEST(WebProcessWatch, ClosingAWindowWhosePageHoldsTheProcessFreesTheOthers) {
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  // Which questions of the first round the process answered before it stopped.
  enum class Answered { None, Closing, Both };
  const char* ended_soon_after =
      "[window] the web process that game 1003 shared did not answer after its window closed: ended; the pages "
      "of game 1001 load again\n";
  struct Case {
    const char* name;
    Answered answered;
    milliseconds closed_after;  // from the first round
    bool answers_after_close;
    bool other_loading;
    int ends;
    const char* line;
  } cases[] = {
      {"held for a while: ended at the close", Answered::None, milliseconds(1000), false, false, 1,
       "[window] game 1003 closed while its web process had not answered for 1.0 s: ended; the pages of game 1001 "
       "load again\n"},
      {"held for a moment, then not answering: ended soon after", Answered::None, milliseconds(0), false, false, 1,
       ended_soon_after},
      {"held for a moment, then answering: goes on", Answered::None, milliseconds(0), true, false, 0, ""},
      {"held since after the closing page's answer, the other's question waiting: ended soon after", Answered::Closing,
       milliseconds(100), false, false, 1, ended_soon_after},
      {"held since after both answers, closed before the next round: ended soon after", Answered::Both,
       milliseconds(100), false, false, 1, ended_soon_after},
      {"answering, closed between rounds: goes on", Answered::Both, milliseconds(100), true, false, 0, ""},
      // A loading page may hold the process for seconds: the loading limit applies, not the close's.
      {"held for a while by a loading page: goes on", Answered::None, milliseconds(1000), false, true, 0, ""},
      {"held since both answers, another page loading: goes on", Answered::Both, milliseconds(100), false, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::FakePlatform platform;
    WebProcessWatch watch;
    auto closing = platform.add_window("game-1003");
    auto other = platform.add_window("game-1001");
    closing->web_process_sharers = {"game-1001"};
    other->web_process_sharers = {"game-1003"};
    watch.watch("game-1003", "game 1003");
    watch.watch("game-1001", "game 1001");
    other->loading = c.other_loading;
    watch.check(platform, t0);  // asked; the process answers what c.answered says, then nothing
    if (c.answered != Answered::None) closing->answer_web_process();
    if (c.answered == Answered::Both) other->answer_web_process();
    platform.run_posted();
    for (auto at = WebProcessWatch::kAskEvery; at <= c.closed_after; at += WebProcessWatch::kAskEvery)
      watch.check(platform, t0 + at);
    testing::StderrCapture capture;
    watch.closing(platform, "game-1003", t0 + c.closed_after);
    ASSERT_TRUE(closing->close().ok());
    if (c.answers_after_close) other->answer_web_process();
    // Until well before the limit of a process that no window closed on.
    for (auto at = c.closed_after; at < c.closed_after + milliseconds(1000); at += milliseconds(50)) {
      watch.check(platform, t0 + at);
      platform.run_posted();
    }
    EXPECT_EQ(closing->web_process_ends + other->web_process_ends, c.ends);
    EXPECT_EQ(other->page_reloads, c.ends);
    EXPECT_EQ(capture.text(), c.line);
  }
}

// The program itself is held for 3 s (a machine too busy to run it) while the shared process's
// questions wait: the late round ends nothing, and the next round judges with the answers that
// waited in the program's queue delivered.
TEST_F(WebProcessWatchTest, ARoundThatComesLateEndsNothing) {
  struct Case {
    const char* name;
    bool answered_meanwhile;
    const char* line;
  } cases[] = {
      {"the process answered while the program was held: goes on", true, ""},
      {"the process did not answer: ended in the next round", false,
       "[window] the web process of game 1001 and game 1003 has not answered for 3.2 s: ended; each page loads "
       "again in a web process of its own\n"},
  };
  auto at = milliseconds(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::StderrCapture capture;
    const int ends = busy->web_process_ends + other->web_process_ends;
    rounds(at, at + milliseconds(1000), [](auto&) { return true; });
    at += milliseconds(1000);
    watch.check(platform, t0 + at);  // asks; then the program is held
    at += milliseconds(3000);
    watch.check(platform, t0 + at);
    EXPECT_EQ(busy->web_process_ends + other->web_process_ends, ends) << "the late round";
    alone->answer_web_process();
    if (c.answered_meanwhile) {
      busy->answer_web_process();
      other->answer_web_process();
    }
    platform.run_posted();
    at += WebProcessWatch::kAskEvery;
    rounds(at, at + milliseconds(1000), [](auto&) { return true; });
    at += milliseconds(1000);
    EXPECT_EQ(busy->web_process_ends + other->web_process_ends - ends, c.answered_meanwhile ? 0 : 1);
    EXPECT_EQ(capture.text(), c.line);
    busy->web_process_sharers = {"game-1001"};
    other->web_process_sharers = {"game-1003"};
  }
}

TEST_F(WebProcessWatchTest, AnAnswerFromAnEndedProcessDoesNotCountForItsSuccessor) {
  // The shared process is ended in the round at 2.75 s, which asks the new processes at once; the
  // ended process's questions come back afterwards, unanswered.
  rounds(milliseconds(0), milliseconds(3000), [&](auto& w) { return &w == alone.get(); });
  ASSERT_EQ(other->page_reloads, 1);
  // Game 1001's new process, alone, answers nothing: it is ended in the first round a full limit
  // after that round, not later.
  auto due_round = milliseconds(2750);
  while (due_round - milliseconds(2750) < WebProcessWatch::kNotAnsweringAlone) due_round += WebProcessWatch::kAskEvery;
  rounds(milliseconds(3000), due_round, [&](auto& w) { return &w != other.get(); });
  EXPECT_FALSE(other->closed);
  watch.check(platform, t0 + due_round);
  EXPECT_TRUE(other->closed);
  EXPECT_FALSE(busy->closed);
}

}  // namespace
}  // namespace tarvik
