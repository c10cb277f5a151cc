#pragma once
// Web processes that are stuck. The pages of several windows may share one web process, whose main
// thread runs the tasks of all of them: a page that never ends its task (an endless loop in its top
// frame or an inner frame, an endless chain of microtasks, scripts that undo each other's style
// changes without pause) leaves no turn to the other pages, whose deliveries then stop. The watch
// asks the web process of each watched window, again and again, whether it still answers, and
// judges a process that does not by the CPU time its main thread has run since the question was
// asked, not by the time that has passed:
// - a stuck process runs and answers nothing: it spends CPU time at whatever rate the machine grants
//   it, and reaches the limit on a busy machine as on a quiet one, only later;
// - a starved process (a machine busy with other work, many pages starting at once) waits its turn
//   and spends little, and answers once it has spent what its work takes;
// - a process waiting (for a reply, or stopped) spends none.
// A stuck process is ended, and each page that shared it loads again in a web process of its own. A
// page that then gets stuck alone is the one that held the process: its process is ended and its
// window shows a line that says so in place of the page. Event-loop thread only.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app.hpp"

namespace tarvik {

// What a window shows once its page was stopped for good: a line, and the label of its close button.
struct StoppedPageNotice {
  std::string text;
  std::string close_label;
};

class WebProcessWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // How often the watch asks.
  static constexpr std::chrono::milliseconds kAskEvery{250};
  // The limits below are CPU time of the process's main thread without an answer, measured from the
  // question (or from when the process first told which it is, if later).
  //
  // How much a web process may run without answering before it is ended. The heaviest pages that
  // must go on (a 3 MB commentary list changed ten times a second while its tab is clicked twenty
  // times a second, beside the card) hold their web process, once loaded, for well under a second
  // at a time (docs/performance.md, "The commentary storm"); a process that has run 2.6 s without
  // answering is taken as one that will not. On a quiet machine a loop runs as fast as the time
  // passes: the other pages' deliveries stop for less than 5 s, the page loaded again included.
  static constexpr std::chrono::milliseconds kNotAnswering{2600};
  // The same while a page of the process is loading: such a page builds its document, and the card
  // reads it, in long tasks. The heaviest page above held its process for up to 3.2 s of wall time
  // as it loaded its list on a loaded machine, and a page with two such lists (top frame and inner
  // frame) longer.
  static constexpr std::chrono::milliseconds kNotAnsweringWhileLoading{6000};
  // A page alone in its process holds up no other page, and ending its process takes the page away:
  // it is given longer, so that a slow page alone is never taken for stuck.
  static constexpr std::chrono::milliseconds kNotAnsweringAlone{6000};
  static constexpr std::chrono::milliseconds kNotAnsweringWhileLoadingAlone{15000};
  // How much the web process of a window that closes may run without answering the other pages'
  // questions (asked at the close, before the closing page is taken down, or waiting since before
  // it) before it is ended, so that a page that was stuck when its window closed frees the pages
  // that share its process within a second. The heaviest loaded pages above run their tasks for
  // under 0.1 s; while any page of the process is loading, the closing one included, the regular
  // limits apply.
  static constexpr std::chrono::milliseconds kAfterClose{300};
  // A round this long after the one before comes late: the program itself was held (a machine
  // too busy to run it), and answers that came meanwhile may still wait, undelivered, in its queue.
  // Such a round ends no process; the next one, on time, judges with those answers delivered.
  static constexpr std::chrono::milliseconds kLateRound{2 * kAskEvery};

  // Watches the window `label`, whose page diagnostics call `name` ("game 1003"); `stopped` is what
  // the window shows if its page is stopped for good.
  void watch(const std::string& label, std::string name, StoppedPageNotice stopped);
  bool watching() const { return !windows_.empty(); }
  // Whether rounds must be started: none run now. Marks them running.
  bool start_rounds();
  // After a round: whether another must follow. When none must, the rounds are marked stopped.
  bool rounds_go_on();
  // One round: ends the web processes that are stuck (unless the round comes late), then asks the
  // process of every watched window that has no question waiting.
  void check(platform::Platform& platform, Clock::time_point now);
  // The watched window `label` is closing: a web process that has run a while without answering a
  // question of its pages is ended at once; otherwise the pages that share it must answer before
  // it has run kAfterClose. While one of those pages is loading, the regular rounds' limits apply.
  void closing(platform::Platform& platform, const std::string& label, Clock::time_point now);

 private:
  // A question waiting for the process's answer.
  struct Question {
    // Which one it is: answers to older questions, of a process since ended, count for nothing.
    uint64_t id = 0;
    Clock::time_point asked_at;
    // The process's run when the question was asked, or when it was first known after that.
    std::optional<platform::WebProcessRun> run_at_ask;
  };
  // A window whose page shared this window's process closed while its process may have been stuck.
  struct ClosedBusy {
    std::string page;  // the closed window's page's name
    std::optional<platform::WebProcessRun> run_at_close;
  };
  struct Watched {
    std::string name;
    StoppedPageNotice stopped;
    std::optional<Question> question;
    std::optional<ClosedBusy> closed_busy;
  };

  void ask(platform::Platform& platform, const std::string& label, Watched& watched, Clock::time_point now);
  void answered(const std::string& label, uint64_t question);
  // Whether the process of `label` has run past its limit without answering the waiting question
  // (its run read once; a run first known now is noted as where the count starts).
  bool due(platform::Platform& platform, const std::string& label, Watched& watched);
  void end_process(platform::Platform& platform, const std::string& label, Clock::time_point now);
  // The names of the pages of these windows, watched or not, in words.
  std::string names_of(const std::vector<std::string>& labels) const;
  // Forgets the questions of these windows, whose process has ended.
  void forget_questions(const std::vector<std::string>& labels);

  std::map<std::string, Watched> windows_;
  uint64_t last_question_ = 0;
  std::optional<Clock::time_point> last_round_;
  bool rounds_running_ = false;
};

// Watches the web process of the window `label` (see WebProcessWatch), asking every kAskEvery while
// any window is watched. Event-loop thread.
void watch_web_process(App& app, const std::string& label, std::string name, StoppedPageNotice stopped);
// Tells the watch that the window `label` is closing (a window it does not watch is left alone).
// Event-loop thread.
void web_process_window_closing(App& app, const std::string& label);

}  // namespace tarvik
