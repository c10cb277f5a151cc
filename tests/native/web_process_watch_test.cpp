#include <gtest/gtest.h>

#include <set>

#include "core/web_process_watch.hpp"
#include "platform/fake/fake_platform.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

using std::chrono::milliseconds;
using Clock = WebProcessWatch::Clock;
using W = WebProcessWatch;
using platform::fake::FakeWindow;

// What a window's web process does between two rounds of the watch.
enum class Process {
  Answers,  // takes every question, and runs a little
  Loops,    // runs all the time it is granted and answers nothing: a whole round's time on a quiet machine
  Starved,  // answers nothing, as it waits its turn on a busy machine: runs an eighth of a round, waits for a
            // CPU the rest
  Waits,    // runs nothing and answers nothing: its page waits on a request that is never answered
  Stopped,  // runs nothing and answers nothing: stopped by a signal, or waiting for the disk
};

// Two game windows whose pages share one web process, and a third in a process of its own.
class WebProcessWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  // A new platform and watch with the three windows: each case of a table starts from here.
  void start() {
    fake.emplace();
    watcher.emplace();
    threads_change = nullptr;
    threads_round = 0;
    busy = platform().add_window("game-1003");
    other = platform().add_window("game-1001");
    alone = platform().add_window("game-1002");
    busy->web_process_sharers = {"game-1001"};
    other->web_process_sharers = {"game-1003"};
    alone->process_run = platform::fake::started_web_process(2);
    for (const auto& window : {busy, other, alone}) watch().watch(window->label(), name_of(*window), stopped);
  }
  platform::fake::FakePlatform& platform() { return *fake; }
  WebProcessWatch& watch() { return *watcher; }

  static std::string name_of(FakeWindow& window) { return "game " + window.label().substr(5); }

  // Runs the watch's rounds from `from` to `to`, one every kAskEvery; `does` says what each window's
  // web process does after each round. A process ended by the watch reports its successor at once.
  void rounds(milliseconds from, milliseconds to, const std::function<Process(FakeWindow&)>& does) {
    for (auto at = from; at < to; at += W::kAskEvery) {
      if (threads_change && busy->process_run)
        busy->change_web_process([&](platform::WebProcessRun& run) { threads_change(run, threads_round); });
      ++threads_round;
      watch().check(platform(), t0 + at);
      platform().run_posted();
      std::set<int> ran;
      for (const auto& window : {busy, other, alone}) {
        if (window->closed || window->notice) continue;
        if (!window->process_run && successors_report)
          window->process_run = platform::fake::started_web_process(next_process++);
        const Process what = does(*window);
        if (what == Process::Answers) window->answer_web_process();
        if (!window->process_run || !ran.insert(window->process_run->process).second) continue;
        window->process_run->stopped_or_in_disk_wait = what == Process::Stopped;
        for (const auto& sharer : window->web_process_sharers)
          if (auto peer = platform().fake_window(sharer); peer && peer->process_run)
            peer->process_run->stopped_or_in_disk_wait = what == Process::Stopped;
        window->run_web_process(
            what == Process::Loops     ? milliseconds(W::kAskEvery)
            : what == Process::Starved ? milliseconds(W::kAskEvery / 8)
            : what == Process::Answers ? milliseconds(20)
                                       : milliseconds(0),
            what == Process::Starved ? milliseconds(W::kAskEvery - W::kAskEvery / 8) : milliseconds(0));
      }
    }
  }
  // The same with one behaviour for the shared process's windows and one for the lone window's.
  void rounds(milliseconds from, milliseconds to, Process shared, Process lone) {
    rounds(from, to, [&](FakeWindow& w) { return &w == alone.get() ? lone : shared; });
  }
  int shared_ends() const { return busy->web_process_ends + other->web_process_ends; }

  std::optional<platform::fake::FakePlatform> fake;
  std::optional<WebProcessWatch> watcher;
  StoppedPageNotice stopped{"This game's page stopped responding.", "Close"};
  Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  std::shared_ptr<FakeWindow> busy, other, alone;
  int next_process = 10;
  // Whether a process started after one ended tells which it is.
  bool successors_report = true;
  // What happens to the shared process's threads (other than its main thread) before each round, if
  // anything: threads start and end, as a web process's do all the time.
  std::function<void(platform::WebProcessRun&, int round)> threads_change;
  int threads_round = 0;
};

// Threads of the web process other than its main thread, numbered from here.
constexpr int kFirstWorker = 100;

// The shared process has 300 threads besides its main thread that have each waited 2 s for a CPU
// (it has run a while on a busy machine); from the second round on, one of them ends before each
// round and a new one starts that has waited `new_waits` since it started.
std::function<void(platform::WebProcessRun&, int)> threads_that_waited_long_end(milliseconds new_waits) {
  return [new_waits](platform::WebProcessRun& run, int round) {
    auto& waits = *run.threads_waited;
    if (round == 0) {
      for (int i = 0; i < 300; ++i) waits[kFirstWorker + i] = std::chrono::seconds(2);
      return;
    }
    waits.erase(kFirstWorker + round);
    waits[kFirstWorker + 1000 + round] = new_waits;
  };
}

// A thread besides the main thread waits for a CPU seven eighths of each round, and every other
// reading cannot read its wait (listed without one).
void a_thread_waiting_read_every_other_round(platform::WebProcessRun& run, int round) {
  (*run.threads_waited)[kFirstWorker] =
      round % 2 == 1 ? std::nullopt
                     : std::optional<std::chrono::nanoseconds>((W::kAskEvery - W::kAskEvery / 8) * round);
}

// A thread that has waited 2 s ends after the first round, and a new one that has waited `new_waits`
// since it started takes its thread id.
std::function<void(platform::WebProcessRun&, int)> thread_id_taken_again(milliseconds new_waits) {
  return [new_waits](platform::WebProcessRun& run, int round) {
    if (round == 0) (*run.threads_waited)[kFirstWorker] = std::chrono::seconds(2);
    if (round == 1) (*run.threads_waited)[kFirstWorker] = new_waits;
  };
}

TEST_F(WebProcessWatchTest, AProcessThatRunsLessThanTheLimitWithoutAnsweringGoesOn) {
  testing::StderrCapture capture;
  const auto held = W::kNotAnswering - W::kAskEvery;
  rounds(milliseconds(0), milliseconds(1000), Process::Answers, Process::Answers);
  rounds(milliseconds(1000), milliseconds(1000) + held, Process::Loops, Process::Answers);
  rounds(milliseconds(1000) + held, milliseconds(20000), Process::Answers, Process::Answers);
  EXPECT_EQ(shared_ends() + alone->web_process_ends, 0);
  EXPECT_GT(busy->operations.size(), 20u) << "asked in every round the answer came back";
  EXPECT_EQ(capture.text(), "");
}

// A shared process is stuck when its pages hold it: running, or waiting on what they asked for. One
// starved of CPU on a busy machine, stopped, or waiting for the disk is left alone however long it
// takes, as is one that does not say which process it is; and a page alone that waits on its own
// server holds up no other page.
TEST_F(WebProcessWatchTest, AProcessIsEndedByWhatHeldItNotByTheTimeThatPassed) {
  const auto limit_round = [](milliseconds limit, milliseconds per_round) {
    return (limit + per_round - milliseconds(1)) / per_round;
  };
  struct Case {
    const char* name;
    Process does;
    bool alone = false;  // what the lone window's process does, rather than the shared one's
    bool reports = true;
    bool waits_readable = true;  // whether its threads' waits for a CPU can be read
    // The rounds after which the process is ended (0: never within a minute).
    int64_t ended_after;
    // What happens to the shared process's other threads meanwhile (nothing when not given).
    std::function<void(platform::WebProcessRun&, int)> threads = nullptr;
  } cases[] = {
      {"a loop on a quiet machine", Process::Loops, false, true, true, limit_round(W::kNotAnswering, W::kAskEvery)},
      {"a loop that gets an eighth of a core", Process::Starved, false, true, true,
       limit_round(W::kNotAnswering, W::kAskEvery / 8)},
      {"a page waiting on a request never answered", Process::Waits, false, true, true,
       limit_round(W::kNotAnswering, W::kAskEvery)},
      {"a page waiting, where the waits for a CPU cannot be read", Process::Waits, false, true, false, 0},
      {"a process stopped, or waiting for the disk", Process::Stopped, false, true, true, 0},
      {"a loop in a process that never said which it is", Process::Loops, false, false, true, 0},
      {"a page alone waiting on a request never answered", Process::Waits, true, true, true, 0},
      // Each thread counts its own wait between two readings of it: one that ends takes nothing from
      // what the others waited, one that starts adds what it waited since it started, also under the
      // id of a thread that ended.
      {"a loop that gets an eighth of a core, its threads that waited long ending", Process::Starved, false, true, true,
       limit_round(W::kNotAnswering, W::kAskEvery / 8), threads_that_waited_long_end(milliseconds(0))},
      {"a page waiting on a request never answered, its threads that waited long ending", Process::Waits, false, true,
       true, limit_round(W::kNotAnswering, W::kAskEvery), threads_that_waited_long_end(milliseconds(0))},
      {"a page waiting, a thread that waited a round's tenth starting each round", Process::Waits, false, true, true,
       limit_round(W::kNotAnswering, W::kAskEvery - W::kAskEvery / 10),
       threads_that_waited_long_end(milliseconds(W::kAskEvery / 10))},
      {"a page waiting, an ended thread's id taken by one that has waited less", Process::Waits, false, true, true,
       limit_round(W::kNotAnswering + milliseconds(200), W::kAskEvery), thread_id_taken_again(milliseconds(200))},
      // A wait that one reading could not read counts at the next that does, from the last one known.
      {"a page waiting beside a thread waiting for a CPU, read every other round", Process::Waits, false, true, true,
       2 * limit_round(W::kNotAnswering, W::kAskEvery) - 1, a_thread_waiting_read_every_other_round},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    if (!c.reports) busy->process_run = other->process_run = std::nullopt;
    if (!c.waits_readable) busy->process_run->threads_waited = other->process_run->threads_waited = std::nullopt;
    successors_report = c.reports;
    threads_change = c.threads;
    const auto ends = [&] { return c.alone ? alone->web_process_ends : shared_ends(); };
    int64_t ended_after = 0;
    for (int64_t round = 1; round <= 240 && ended_after == 0; ++round) {
      const auto at = W::kAskEvery * round;
      rounds(at, at + W::kAskEvery, c.alone ? Process::Answers : c.does, c.alone ? c.does : Process::Answers);
      if (ends() > 0) ended_after = round;
    }
    // The round that finds the limit reached is the one after the process reached it.
    EXPECT_EQ(ended_after, c.ended_after == 0 ? 0 : c.ended_after + 1);
    EXPECT_FALSE(busy->closed || other->closed || alone->closed);
  }
}

// A process whose page is only slow on a busy machine: it waits for a CPU most of the time and answers
// after 4 s, while threads that had waited long end and others start. What those threads waited
// before they ended is no time the page held the process.
TEST_F(WebProcessWatchTest, ThreadsThatEndWhileASlowProcessWaitsForACpuDoNotCountAsItsPagesHold) {
  testing::StderrCapture capture;
  rounds(milliseconds(0), milliseconds(1000), Process::Answers, Process::Answers);
  threads_change = threads_that_waited_long_end(milliseconds(0));
  threads_round = 0;
  rounds(milliseconds(1000), milliseconds(5000), Process::Starved, Process::Answers);
  rounds(milliseconds(5000), milliseconds(10000), Process::Answers, Process::Answers);
  EXPECT_EQ(shared_ends() + alone->web_process_ends, 0);
  // Its main thread ran an eighth of each round and waited for a CPU the rest: only what it ran held it.
  const auto& longest = watch().longest_answered(false);
  EXPECT_EQ(longest.ran, 16 * (W::kAskEvery / 8));
  EXPECT_EQ(longest.held, longest.ran);
  EXPECT_EQ(capture.text(), "");
}

TEST_F(WebProcessWatchTest, APageThatIsLoadingOrAloneMayRunLongerWithoutAnswering) {
  const auto past = [](milliseconds limit) { return limit + milliseconds(250); };
  struct Case {
    const char* name;
    bool shared;  // game 1001's page, in game 1003's process; otherwise game 1002's, alone in its own
    bool loading;
    milliseconds held;
    bool ended;
  } cases[] = {
      {"shared, loaded, past the limit", true, false, past(W::kNotAnswering), true},
      {"shared, loading, past the loaded page's limit", true, true, past(W::kNotAnswering), false},
      {"shared, loading, past the loading page's limit", true, true, past(W::kNotAnsweringWhileLoading), true},
      // A page alone holds up no other page: it is given longer before it is stopped.
      {"alone, loaded, past the shared page's limit", false, false, past(W::kNotAnswering), false},
      {"alone, loaded, past its own limit", false, false, past(W::kNotAnsweringAlone), true},
      {"alone, loading, past the shared loading page's limit", false, true, past(W::kNotAnsweringWhileLoading), false},
      {"alone, loading, past its own limit", false, true, past(W::kNotAnsweringWhileLoadingAlone), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    testing::StderrCapture capture;
    auto& held = c.shared ? other : alone;
    held->loading = c.loading;
    rounds(milliseconds(0), c.held + milliseconds(1),
           [&](FakeWindow& w) { return (&w == alone.get()) == c.shared ? Process::Answers : Process::Loops; });
    EXPECT_EQ(held->web_process_ends + (c.shared ? busy->web_process_ends : 0), c.ended ? 1 : 0);
    EXPECT_EQ(held->notice.has_value(), c.ended && !c.shared) << "a page stopped alone says so in its window";
    EXPECT_FALSE(held->closed);
  }
}

TEST_F(WebProcessWatchTest, AStuckSharedProcessIsEndedThenThePageThatHoldsItAloneIsStoppedAndSaysSo) {
  testing::StderrCapture capture;
  rounds(milliseconds(0), milliseconds(1000), Process::Answers, Process::Answers);
  // The page of game 1003 loops, and with it its process: game 1001's page answers nothing either.
  rounds(milliseconds(1000), milliseconds(4000), Process::Loops, Process::Answers);
  EXPECT_EQ(shared_ends(), 1) << "the shared process is ended once";
  EXPECT_EQ(busy->page_reloads, 1);
  EXPECT_EQ(other->page_reloads, 1);
  EXPECT_TRUE(busy->web_process_sharers.empty() && other->web_process_sharers.empty());
  EXPECT_EQ(alone->web_process_ends, 0);
  // Both pages load again, each in a process of its own, and count as loading until they have
  // loaded: game 1003's page loops again as it loads, game 1001's loads and answers.
  EXPECT_TRUE(busy->loading && other->loading);
  other->loading = false;
  const int busy_ends = busy->web_process_ends;
  rounds(milliseconds(4000), milliseconds(4000) + W::kNotAnsweringWhileLoadingAlone,
         [&](FakeWindow& w) { return &w == busy.get() ? Process::Loops : Process::Answers; });
  EXPECT_EQ(busy->web_process_ends, busy_ends) << "a loading page alone may run this long";
  rounds(milliseconds(4000) + W::kNotAnsweringWhileLoadingAlone, milliseconds(30000),
         [&](FakeWindow& w) { return &w == busy.get() ? Process::Loops : Process::Answers; });
  EXPECT_EQ(busy->web_process_ends, busy_ends + 1);
  EXPECT_EQ(busy->page_reloads, 1) << "a page that held its process alone is not loaded again";
  EXPECT_FALSE(busy->closed);
  ASSERT_TRUE(busy->notice.has_value());
  EXPECT_EQ(busy->notice->first, stopped.text);
  EXPECT_EQ(busy->notice->second, stopped.close_label);
  EXPECT_EQ(other->web_process_ends, 1);
  EXPECT_EQ(other->page_reloads, 1);
  EXPECT_EQ(alone->web_process_ends, 0);
  EXPECT_EQ(
      capture.text(),
      "[window] the web process of game 1001 and game 1003 has not answered for 2.8 s, held by its pages 2.8 s of "
      "it, running 2.8 s: ended; each page loads again in a web process of its own\n"
      "[window] the page of game 1003 has not answered for 15.3 s, running 15 s of it: its web process was "
      "ended and its window says so\n");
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
    milliseconds ran_before_close;  // by the process since the first round, answering nothing
    bool answers_after_close;
    bool other_loading;
    bool closing_loading;
    int ends;
    const char* line;
    // The program itself held for 3 s before the close (a machine too busy to run it): the answers the
    // process gave meanwhile wait in the program's queue, behind the close.
    bool closed_late = false;
  } cases[] = {
      {"ran a while: ended at the close", Answered::None, W::kAfterClose, false, false, false, 1,
       "[window] game 1003 closed while its web process had not answered for 0.1 s, running 0.3 s of it: ended; "
       "the pages of game 1001 load again\n"},
      {"ran a moment, then goes on running: ended soon after", Answered::None, milliseconds(100), false, false, false,
       1, ended_soon_after},
      {"ran a moment, then answering: goes on", Answered::None, milliseconds(100), true, false, false, 0, ""},
      {"running since after the closing page's answer, the other's question waiting: ended soon after",
       Answered::Closing, milliseconds(100), false, false, false, 1, ended_soon_after},
      {"running since after both answers, closed before the next round: ended soon after", Answered::Both,
       milliseconds(100), false, false, false, 1, ended_soon_after},
      {"answering, closed between rounds: goes on", Answered::Both, milliseconds(100), true, false, false, 0, ""},
      // A loading page may hold the process for long: the loading limit applies, not the close's.
      {"ran a while beside a loading page: goes on", Answered::None, W::kAfterClose, false, true, false, 0, ""},
      {"running since both answers, another page loading: goes on", Answered::Both, milliseconds(100), false, true,
       false, 0, ""},
      {"ran a while, the closing page itself loading: goes on", Answered::None, W::kAfterClose, true, false, true, 0,
       ""},
      {"ran a while and answered, closed late before the answer was delivered: goes on", Answered::None, W::kAfterClose,
       true, false, false, 0, "", true},
      {"ran a while, closed late, then goes on running: ended soon after", Answered::None, W::kAfterClose, false, false,
       false, 1, ended_soon_after, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::FakePlatform platform;
    WebProcessWatch watch;
    auto closing = platform.add_window("game-1003");
    auto other = platform.add_window("game-1001");
    closing->web_process_sharers = {"game-1001"};
    other->web_process_sharers = {"game-1003"};
    watch.watch("game-1003", "game 1003", {"stopped", "Close"});
    watch.watch("game-1001", "game 1001", {"stopped", "Close"});
    other->loading = c.other_loading;
    closing->loading = c.closing_loading;
    watch.check(platform, t0);  // asked; the process answers what c.answered says, then runs without answering
    if (c.answered != Answered::None) closing->answer_web_process();
    if (c.answered == Answered::Both) other->answer_web_process();
    platform.run_posted();
    closing->run_web_process(c.ran_before_close);
    testing::StderrCapture capture;
    const auto closed_after = c.closed_late ? milliseconds(3000) : milliseconds(100);
    watch.closing(platform, "game-1003", t0 + closed_after);
    ASSERT_TRUE(closing->close().ok());
    if (c.answers_after_close) other->answer_web_process();
    // The process runs on, for well under the limit of a process that no window closed on.
    for (auto at = closed_after; at < closed_after + milliseconds(1900); at += W::kAskEvery) {
      watch.check(platform, t0 + at);
      platform.run_posted();
      if (other->process_run) other->run_web_process(W::kAskEvery);
    }
    EXPECT_EQ(closing->web_process_ends + other->web_process_ends, c.ends);
    EXPECT_EQ(other->page_reloads, c.ends);
    EXPECT_EQ(capture.text(), c.line);
  }
}

// The program itself is held for 3 s (a machine too busy to run it) while the shared process's
// questions wait and the process runs: the late round ends nothing, and the next round judges with
// the answers that waited in the program's queue delivered.
TEST_F(WebProcessWatchTest, ARoundThatComesLateEndsNothing) {
  struct Case {
    const char* name;
    bool answered_meanwhile;
    const char* line;
  } cases[] = {
      {"the process answered while the program was held: goes on", true, ""},
      {"the process did not answer: ended in the next round", false,
       "[window] the web process of game 1001 and game 1003 has not answered for 3.3 s, held by its pages 3.3 s of it, "
       "running 3 s: ended; each page loads again in a web process of its own\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    testing::StderrCapture capture;
    rounds(milliseconds(0), milliseconds(1000), Process::Answers, Process::Answers);
    watch().check(platform(), t0 + milliseconds(1000));  // asks; then the program is held
    busy->run_web_process(milliseconds(3000));
    watch().check(platform(), t0 + milliseconds(4000));
    EXPECT_EQ(shared_ends(), 0) << "the late round";
    alone->answer_web_process();
    if (c.answered_meanwhile) {
      busy->answer_web_process();
      other->answer_web_process();
    }
    platform().run_posted();
    rounds(milliseconds(4250), milliseconds(5250), Process::Answers, Process::Answers);
    EXPECT_EQ(shared_ends(), c.answered_meanwhile ? 0 : 1);
    EXPECT_EQ(capture.text(), c.line);
  }
}

TEST_F(WebProcessWatchTest, WhatAnEndedProcessRanDoesNotCountForItsSuccessor) {
  rounds(milliseconds(0), milliseconds(3000), Process::Loops, Process::Answers);
  ASSERT_EQ(other->page_reloads, 1);
  other->loading = busy->loading = false;
  // Game 1001's page in its new process loops: it is stopped once the new process has run a full
  // limit without answering, not before.
  int64_t rounds_to_stop = 0;
  for (auto at = milliseconds(3000); !other->notice && at < milliseconds(20000); at += W::kAskEvery) {
    rounds(at, at + W::kAskEvery, [&](FakeWindow& w) { return &w == other.get() ? Process::Loops : Process::Answers; });
    ++rounds_to_stop;
  }
  EXPECT_TRUE(other->notice.has_value());
  EXPECT_EQ(rounds_to_stop, W::kNotAnsweringAlone / W::kAskEvery + 1);
  EXPECT_FALSE(busy->notice.has_value());
}

}  // namespace
}  // namespace tarvik
