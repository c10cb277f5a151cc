#pragma once
// Web processes that stop answering. The pages of several windows may share one web process, whose
// main thread runs the tasks of all of them: a page that never ends its task (an endless loop in its
// top frame or an inner frame, an endless chain of microtasks, scripts that undo each other's style
// changes without pause) leaves no turn to the other pages, whose deliveries then stop. The watch
// asks the web process of each watched window, again and again, whether it still answers; a process
// that has not answered for a while is ended, and each page that shared it loads again in a web
// process of its own. A page that then stops answering alone is the one that held the process: its
// process is ended and its window closed. Event-loop thread only.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app.hpp"

namespace tarvik {

class WebProcessWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // How often the watch asks.
  static constexpr std::chrono::milliseconds kAskEvery{250};
  // How long a web process may go without answering before it is ended. The heaviest pages that
  // must go on (a 3 MB commentary list changed ten times a second while its tab is clicked twenty
  // times a second, beside the card) hold their web process, once loaded, for at most 1.3 s at a
  // time on a loaded machine (docs/performance.md); a process that has not answered for twice that is
  // taken as one that will not. With a page loaded again in a second or so, the other pages'
  // deliveries then stop for less than 5 s.
  static constexpr std::chrono::milliseconds kNotAnswering{2600};
  // The same while a page of the process is loading: such a page builds its document, and the card
  // reads it, in long tasks. The heaviest page above held its process for up to 3.2 s as it loaded
  // on a loaded machine, and a page with two such lists (top frame and inner frame) longer. A load
  // counts from the moment it is asked for: after a crash, or once the watch has ended a process,
  // the pages load again in new web processes, which take seconds to start when several start at
  // once on a busy machine, and answer nothing before.
  static constexpr std::chrono::milliseconds kNotAnsweringWhileLoading{6000};
  // A page alone in its process holds up no other page, and ending its process closes its window:
  // it is given longer. The processes of eight pages loading again at once after a crash, on two
  // cores that other work shared, kept the process of a ninth page, loaded and alone, from answering
  // for 4.6 s; and one of the eight, loading alone, for up to 8.6 s on a machine busy on every core.
  // A page that runs an endless loop alone is closed after this long, or the second as it loads.
  static constexpr std::chrono::milliseconds kNotAnsweringAlone{6000};
  static constexpr std::chrono::milliseconds kNotAnsweringWhileLoadingAlone{15000};
  // How long the web process of a window that closes may take to answer the other pages' questions
  // (asked at the close, before the closing page is taken down, or waiting since before it) before
  // it is ended, so that a page that was busy when its window closed frees the pages that share its
  // process at once. A page that was busy for longer only at that moment costs those pages a reload.
  static constexpr std::chrono::milliseconds kAfterClose{300};
  // A round this long after the one before comes late: the program itself was held (a machine
  // too busy to run it), and answers that came meanwhile may still wait, undelivered, in its queue.
  // Such a round ends no process; the next one, on time, judges with those answers delivered.
  static constexpr std::chrono::milliseconds kLateRound{2 * kAskEvery};

  // Watches the window `label`, whose page diagnostics call `name` ("game 1003").
  void watch(const std::string& label, std::string name);
  bool watching() const { return !windows_.empty(); }
  // Whether something runs the rounds now (set and cleared by whoever runs them).
  bool rounds_running = false;
  // One round: ends the web processes that have not answered in time (unless the round comes late),
  // then asks the process of every watched window that has no question waiting.
  void check(platform::Platform& platform, Clock::time_point now);
  // The watched window `label` is closing: a web process that has held a question of its pages for a
  // while is ended at once; otherwise the pages that share it must answer within kAfterClose. While
  // one of those pages is loading, the regular rounds' limits apply.
  void closing(platform::Platform& platform, const std::string& label, Clock::time_point now);

 private:
  struct Watched {
    std::string name;
    // When the question now waiting was asked, and which one it is (answers to older questions, of
    // a process since ended, count for nothing).
    std::optional<Clock::time_point> asked_at;
    uint64_t question = 0;
    // A window whose page shared this window's process closed with its question waiting: its page's
    // name, and when the process must have answered.
    std::optional<std::pair<std::string, Clock::time_point>> closed_busy;
  };

  void ask(platform::Platform& platform, const std::string& label, Watched& watched, Clock::time_point now);
  void answered(const std::string& label, uint64_t question);
  bool due(platform::Platform& platform, const std::string& label, const Watched& watched, Clock::time_point now) const;
  void end_process(platform::Platform& platform, const std::string& label, Clock::time_point now);
  // The names of the pages of these windows, watched or not, in words.
  std::string names_of(const std::vector<std::string>& labels) const;
  // Forgets the questions of these windows, whose process has ended.
  void forget_questions(const std::vector<std::string>& labels);

  std::map<std::string, Watched> windows_;
  uint64_t last_question_ = 0;
  std::optional<Clock::time_point> last_round_;
};

// Watches the web process of the window `label` (see WebProcessWatch), asking every kAskEvery while
// any window is watched. Event-loop thread.
void watch_web_process(App& app, const std::string& label, std::string name);
// Tells the watch that the window `label` is closing (a window it does not watch is left alone).
// Event-loop thread.
void web_process_window_closing(App& app, const std::string& label);

}  // namespace tarvik
