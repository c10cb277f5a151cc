#pragma once
// Web processes that are stuck. The pages of several windows may share one web process, whose main
// thread runs the tasks of all of them: a page that never ends its task (an endless loop in its top
// frame or an inner frame, an endless chain of microtasks, scripts that undo each other's style
// changes without pause), or that waits without end on what it asked for (a synchronous request to
// a server that never answers), leaves no turn to the other pages, whose deliveries then stop. The
// watch asks the web process of each watched window, again and again, whether it still answers, and
// judges a process that does not by what held its main thread since the question was asked, not by
// the time that has passed:
// - its pages, running (a loop spends CPU time at whatever rate the machine grants it, and reaches
//   the limit on a busy machine as on a quiet one, only later) or waiting on what they asked for;
// - the machine: time that the process's threads, or the program's, waited for a CPU (a starved
//   process answers once it has had what its work takes; each thread counts its own wait between two
//   readings, so a thread that ends takes nothing from what the others waited), and time the main
//   thread was stopped or waited for the disk;
// - the program: a round that comes late, when the program itself was held, counts only what the
//   process ran.
// The time held by its pages ends a shared process, and each page that shared it loads again in a web
// process of its own. A page alone holds up no other page: only what it runs counts, so a page
// alone that waits on its own server is left to wait. A page that then gets stuck alone is the one
// that held the process: its process is ended and its window shows a line that says so in place of
// the page. Event-loop thread only.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "core/stopped_page_notice.hpp"

namespace tarvik {

class WebProcessWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // How often the watch asks.
  static constexpr std::chrono::milliseconds kAskEvery{250};
  // The limits below count from the question (or from when the process first told which it is, if
  // later) until it is answered: for a shared process, the time its pages held its main thread; for
  // a page alone, the CPU time its main thread ran.
  //
  // How long the pages of a shared web process may hold it without answering before it is ended.
  // The heaviest pages that must go on (a 3 MB commentary list changed ten times a second while its
  // tab is clicked twenty times a second, beside the card), once loaded, ran at most 1.5 s of CPU time
  // before their process answered (the list in the top frame and an inner frame; 0.3 s with the list
  // in the top frame only), and nine game windows opening at once on busy cores held theirs at
  // most 0.45 s (docs/performance.md, "Web process watch"). A process held 2.6 s without answering is
  // taken as one that will not answer. On a quiet machine a loop or a wait holds it as fast as the
  // time passes: the other pages' deliveries stop for less than 5 s, the page loaded again included.
  // A page that holds its process longer by one task that then ends costs every page of the process
  // a load, which a higher limit would trade for longer stops behind every loop and every wait.
  static constexpr std::chrono::milliseconds kNotAnswering{2600};
  // The same while a page of the process is loading: such a page builds its document, and the card
  // reads it, in long tasks. The heaviest page above, as it loaded its list, held its process at most
  // 2.1 s before it answered (1.3 s of it running), and nine game windows loading at once at most
  // 0.8 s.
  static constexpr std::chrono::milliseconds kNotAnsweringWhileLoading{6000};
  // A page alone in its process holds up no other page, and ending its process takes the page away:
  // it is given longer, so that a slow page alone is never taken for stuck.
  static constexpr std::chrono::milliseconds kNotAnsweringAlone{6000};
  static constexpr std::chrono::milliseconds kNotAnsweringWhileLoadingAlone{15000};
  // How much CPU time the web process of a window that closes may run without answering the other
  // pages' questions (asked at the close, before the closing page is taken down, or waiting since
  // before it) before it is ended, so that a page that was stuck when its window closed frees the
  // pages that share its process within a second. While any page of the process is loading, the
  // closing one included, the regular limits apply.
  static constexpr std::chrono::milliseconds kAfterClose{300};
  // A round (or a close) this long after the round before comes late: the program itself was held (a
  // machine too busy to run it), and answers that came meanwhile may still wait, undelivered, in its
  // queue. It ends no process; the next round, on time, judges with those answers delivered.
  static constexpr std::chrono::milliseconds kLateRound{2 * kAskEvery};

  // Watches the window `label`, whose page diagnostics call `name` ("game 1003"); `stopped` is what
  // the window shows if its page is stopped for good.
  void watch(const std::string& label, std::string name, StoppedPageNotice stopped);
  bool watching() const { return !windows_.empty(); }
  // Whether rounds must be started: none run now. Marks them running.
  bool start_rounds();
  // After a round: whether another must follow. When none must, the rounds are marked stopped.
  bool rounds_go_on();
  // One round: counts what held each process since the round before, ends the web processes that
  // are stuck (unless the round comes late), then asks the process of every watched window that has
  // no question waiting.
  void check(platform::Platform& platform, Clock::time_point now);
  // The watched window `label` is closing: a web process that has run a while without answering a
  // question of its pages is ended at once (unless the close comes late); otherwise the pages that
  // share it must answer before it has run kAfterClose. While one of those pages is loading, the
  // regular rounds' limits apply.
  void closing(platform::Platform& platform, const std::string& label, Clock::time_point now);

  // The most that the pages of a web process held it, and that it ran, before it answered a question,
  // as counted at the rounds: while none of its pages was loading, and while one was. What
  // benchmarks read to weigh the limits above.
  struct Longest {
    std::chrono::nanoseconds held{0};
    std::chrono::nanoseconds ran{0};
  };
  const Longest& longest_answered(bool loading) const { return loading ? longest_loading_ : longest_loaded_; }

 private:
  using Run = std::optional<platform::WebProcessRun>;
  // A question waiting for the process's answer.
  struct Question {
    // Which one it is: answers to older questions, of a process since ended, count for nothing.
    uint64_t id = 0;
    Clock::time_point asked_at;
    // The process's run when it was last read, and when that was: what it did since is counted next.
    Run last_run;
    Clock::time_point last_read;
    // Since the question: the CPU time the main thread ran, and the time the pages held it.
    std::chrono::nanoseconds ran{0};
    std::chrono::nanoseconds held{0};
    // Whether a page of the process was loading at a round since the question.
    bool loading = false;
  };
  // A page that shared this window's process closed while the process may have been stuck: this
  // window's page must answer before the process has run kAfterClose from the close.
  struct AnswerDueAfterClose {
    std::string closed_page;  // the closed window's page's name
    Run run_at_close;
  };
  struct Watched {
    std::string name;
    StoppedPageNotice stopped;
    std::optional<Question> question;
    std::optional<AnswerDueAfterClose> after_close;
  };

  void ask(platform::Platform& platform, const std::string& label, Watched& watched, const Run& run,
           Clock::time_point now);
  void answered(const std::string& label, uint64_t question);
  // Reads the run of each watched window's process (once a process) into `runs`, and adds what held
  // each process since it was last read to its windows' waiting questions.
  void count_runs(platform::Platform& platform, Clock::time_point now, bool late, std::map<std::string, Run>& runs);
  // Whether the process of `label` has been held past its limit without answering the waiting
  // question, as counted so far.
  bool due(platform::Platform& platform, const std::string& label, const Watched& watched) const;
  void end_process(platform::Platform& platform, const std::string& label, Clock::time_point now);
  // The names of the pages of these windows, watched or not, in words.
  std::string names_of(const std::vector<std::string>& labels) const;
  // Forgets the questions of these windows, whose process has ended.
  void forget_questions(const std::vector<std::string>& labels);
  bool late_at(Clock::time_point now) const { return last_round_ && now - *last_round_ >= kLateRound; }

  std::map<std::string, Watched> windows_;
  uint64_t last_question_ = 0;
  std::optional<Clock::time_point> last_round_;
  bool rounds_running_ = false;
  Longest longest_loaded_, longest_loading_;
};

// Watches the web process of the window `label` (see WebProcessWatch), asking every kAskEvery while
// any window is watched. Event-loop thread.
void watch_web_process(App& app, const std::string& label, std::string name, StoppedPageNotice stopped);
// Tells the watch that the window `label` is closing (a window it does not watch is left alone).
// Event-loop thread.
void web_process_window_closing(App& app, const std::string& label);

}  // namespace tarvik
