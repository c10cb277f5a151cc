#include "core/web_process_watch.hpp"

#include <algorithm>
#include <iterator>

#include "base/diagnostics.hpp"
#include "core/delayed_task.hpp"
#include "core/seconds_text.hpp"

namespace tarvik {
namespace {

using std::chrono::nanoseconds;

// Whether the page of one of these windows is loading.
bool any_loading(platform::Platform& platform, const std::vector<std::string>& labels) {
  return std::any_of(labels.begin(), labels.end(), [&platform](const std::string& label) {
    auto window = platform.find_window(label);
    return window && window->loading_page();
  });
}

// Whether `now` is a later reading of the same process as `before`.
bool same_process(const std::optional<platform::WebProcessRun>& before,
                  const std::optional<platform::WebProcessRun>& now) {
  return before && now && before->process == now->process && before->main_thread_ran <= now->main_thread_ran;
}

// The CPU time run between `since` and `now`; none unless both are readings of the same process.
std::optional<nanoseconds> ran_between(const std::optional<platform::WebProcessRun>& since,
                                       const std::optional<platform::WebProcessRun>& now) {
  if (!same_process(since, now)) return std::nullopt;
  return now->main_thread_ran - since->main_thread_ran;
}

// How long the threads waited for a CPU between two readings, counted thread by thread: each adds its
// own change since the reading before. A thread that ended meanwhile adds nothing; one that started
// meanwhile (not listed before, or listed under an id that a thread since ended had: its wait is less
// than that one's) adds all it has waited, which it waited since it started. A thread whose wait
// either reading could not read adds nothing. None unless both readings know the waits.
std::optional<nanoseconds> waited_between(const platform::WebProcessRun& before, const platform::WebProcessRun& now) {
  if (!before.threads_waited || !now.threads_waited) return std::nullopt;
  nanoseconds waited{0};
  for (const auto& [thread, wait] : *now.threads_waited) {
    if (!wait) continue;
    const auto was = before.threads_waited->find(thread);
    if (was == before.threads_waited->end() || (was->second && *was->second > *wait))
      waited += *wait;
    else if (was->second)
      waited += *wait - *was->second;
  }
  return waited;
}

// `now`, with the last wait known of each thread that it lists without one taken from `before`, so
// that the next reading counts that thread's change from there.
platform::WebProcessRun with_waits_kept(const platform::WebProcessRun& before, platform::WebProcessRun now) {
  if (!before.threads_waited || !now.threads_waited) return now;
  for (auto& [thread, wait] : *now.threads_waited) {
    if (wait) continue;
    const auto was = before.threads_waited->find(thread);
    if (was != before.threads_waited->end()) wait = was->second;
  }
  return now;
}

}  // namespace

void WebProcessWatch::watch(const std::string& label, std::string name, StoppedPageNotice stopped) {
  auto& watched = windows_[label];
  watched = Watched{};
  watched.name = std::move(name);
  watched.stopped = std::move(stopped);
}

bool WebProcessWatch::start_rounds() {
  if (rounds_running_) return false;
  rounds_running_ = true;
  return true;
}

bool WebProcessWatch::rounds_go_on() {
  rounds_running_ = watching();
  return rounds_running_;
}

void WebProcessWatch::ask(platform::Platform& platform, const std::string& label, Watched& watched, const Run& run,
                          Clock::time_point now) {
  auto window = platform.find_window(label);
  if (!window) return;
  watched.question = Question{++last_question_, now, run, now};
  window->ask_web_process([this, label, id = watched.question->id] { answered(label, id); });
}

void WebProcessWatch::answered(const std::string& label, uint64_t question) {
  auto it = windows_.find(label);
  if (it == windows_.end() || !it->second.question || it->second.question->id != question) return;
  const auto& answered = *it->second.question;
  auto& longest = answered.loading ? longest_loading_ : longest_loaded_;
  longest.held = std::max(longest.held, answered.held);
  longest.ran = std::max(longest.ran, answered.ran);
  it->second.question.reset();
  it->second.after_close.reset();
}

void WebProcessWatch::count_runs(platform::Platform& platform, Clock::time_point now, bool late,
                                 std::map<std::string, Run>& runs) {
  std::map<std::string, bool> loading;
  for (auto& [label, watched] : windows_) {
    if (!runs.count(label)) {
      auto window = platform.find_window(label);
      const Run run = window ? window->web_process_run() : std::nullopt;
      const auto peers = window ? window->web_process_peers() : std::vector<std::string>{};
      const bool any = any_loading(platform, peers);
      for (const auto& peer : peers) {
        runs[peer] = run;
        loading[peer] = any;
      }
      runs[label] = run;
    }
    const Run& run = runs[label];
    if (watched.question && loading[label]) watched.question->loading = true;
    if (!run) continue;
    // A close's count starts from the first reading of the process that then holds the page.
    if (watched.after_close && !same_process(watched.after_close->run_at_close, run))
      watched.after_close->run_at_close = run;
    if (!watched.question) continue;
    auto& question = *watched.question;
    if (const auto ran = ran_between(question.last_run, run)) {
      question.ran += *ran;
      // The time that passed counts as held by the pages unless the machine held the process's or
      // the program's threads meanwhile (waiting for a CPU, the main thread stopped or waiting for
      // the disk), or the program itself was held (a late round): then only what it ran counts.
      nanoseconds held = *ran;
      const auto& before = *question.last_run;
      const auto waited = waited_between(before, *run);
      if (!late && !before.stopped_or_in_disk_wait && !run->stopped_or_in_disk_wait && waited)
        held = std::max(held, std::chrono::duration_cast<nanoseconds>(now - question.last_read) - *waited);
      question.held += held;
      question.last_run = with_waits_kept(before, *run);
    } else {
      question.last_run = run;
    }
    question.last_read = now;
  }
}

bool WebProcessWatch::due(platform::Platform& platform, const std::string& label, const Watched& watched) const {
  if (!watched.question || !watched.question->last_run) return false;
  const auto& question = *watched.question;
  if (watched.after_close) {
    const auto since_close = ran_between(watched.after_close->run_at_close, question.last_run);
    if (since_close && *since_close >= kAfterClose) return true;
  }
  auto window = platform.find_window(label);
  const auto peers = window ? window->web_process_peers() : std::vector<std::string>{};
  const bool loading = any_loading(platform, peers);
  if (peers.size() > 1) return question.held >= (loading ? kNotAnsweringWhileLoading : kNotAnswering);
  return question.ran >= (loading ? kNotAnsweringWhileLoadingAlone : kNotAnsweringAlone);
}

std::string WebProcessWatch::names_of(const std::vector<std::string>& labels) const {
  std::string text;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) text += i + 1 == labels.size() ? " and " : ", ";
    auto it = windows_.find(labels[i]);
    text += it != windows_.end() ? it->second.name : "'" + labels[i] + "'";
  }
  return text;
}

void WebProcessWatch::forget_questions(const std::vector<std::string>& labels) {
  for (const auto& label : labels) {
    auto it = windows_.find(label);
    if (it == windows_.end()) continue;
    it->second.question.reset();
    it->second.after_close.reset();
  }
}

void WebProcessWatch::end_process(platform::Platform& platform, const std::string& label, Clock::time_point now) {
  auto window = platform.find_window(label);
  auto it = windows_.find(label);
  if (!window || it == windows_.end() || !it->second.question) return;
  const Watched watched = it->second;
  const auto& question = *watched.question;
  const auto peers = window->web_process_peers();
  const std::string waited = seconds_text(now - question.asked_at);
  if (watched.after_close) {
    diag::line("[window] the web process that " + watched.after_close->closed_page +
               " shared did not answer after its window closed: ended; the pages of " + names_of(peers) +
               " load again");
  } else if (peers.size() > 1) {
    diag::line("[window] the web process of " + names_of(peers) + " has not answered for " + waited +
               ", held by its pages " + seconds_text(question.held) + " of it, running " + seconds_text(question.ran) +
               ": ended; each page loads again in a web process of its own");
  } else {
    // Alone in its process, the page is the one that holds it: loaded again, it would hold it again.
    diag::line("[window] the page of " + watched.name + " has not answered for " + waited + ", running " +
               seconds_text(question.ran) + " of it: its web process was ended and its window says so");
    windows_.erase(it);
    log_if_error(window->end_web_process(false), "[window] end the web process");
    log_if_error(window->show_notice(watched.stopped.text, watched.stopped.close_label),
                 "[window] show that the page was stopped");
    return;
  }
  forget_questions(peers);
  log_if_error(window->end_web_process(true), "[window] end the web process");
}

void WebProcessWatch::check(platform::Platform& platform, Clock::time_point now) {
  for (auto it = windows_.begin(); it != windows_.end();)
    it = platform.find_window(it->first) ? std::next(it) : windows_.erase(it);
  const bool late = late_at(now);
  last_round_ = now;
  std::map<std::string, Run> runs;
  count_runs(platform, now, late, runs);
  if (!late) {
    std::vector<std::string> overdue;
    for (const auto& [label, watched] : windows_)
      if (due(platform, label, watched)) overdue.push_back(label);
    // Each ended process forgets its windows' questions, so a process is ended once.
    for (const auto& label : overdue) {
      auto it = windows_.find(label);
      if (it == windows_.end() || !due(platform, label, it->second)) continue;
      // The windows of the ended process are read anew when they are asked: a successor holds them.
      if (auto window = platform.find_window(label))
        for (const auto& peer : window->web_process_peers()) runs.erase(peer);
      end_process(platform, label, now);
    }
  }
  for (auto& [label, watched] : windows_) {
    if (watched.question) continue;
    auto read = runs.find(label);
    auto window = platform.find_window(label);
    ask(platform, label, watched,
        read != runs.end() ? read->second
        : window           ? window->web_process_run()
                           : std::nullopt,
        now);
  }
}

void WebProcessWatch::closing(platform::Platform& platform, const std::string& label, Clock::time_point now) {
  auto it = windows_.find(label);
  auto window = platform.find_window(label);
  if (it == windows_.end() || !window) return;
  Watched watched = it->second;
  windows_.erase(it);
  std::vector<std::string> others = window->web_process_peers();
  // A page of the process that is loading, the closing one included, may hold it for long by itself:
  // the close then tells nothing about who holds it, and the loading limit of the regular rounds
  // applies.
  if (any_loading(platform, others)) return;
  others.erase(std::remove(others.begin(), others.end(), label), others.end());
  const Run run = window->web_process_run();
  // How much the process has run since the oldest question of this window or of a page that shares
  // it. The process may have answered this window's last question and stopped before the next round
  // asked again: the question of another of its pages, asked after it in the same round, then waits.
  std::optional<nanoseconds> silent;
  std::optional<Clock::time_point> held_since;
  auto weigh = [&](const std::optional<Question>& question) {
    if (!question) return;
    if (!held_since || question->asked_at < *held_since) held_since = question->asked_at;
    const nanoseconds spent = question->ran + ran_between(question->last_run, run).value_or(nanoseconds(0));
    if (!silent || spent > *silent) silent = spent;
  };
  weigh(watched.question);
  for (const auto& other : others)
    if (auto peer = windows_.find(other); peer != windows_.end()) weigh(peer->second.question);
  // A close that comes late may find the answers of a process that has answered still waiting in the
  // program's queue: it judges nothing at once, and the pages that share the process must answer as
  // after any close.
  if (silent && *silent >= kAfterClose && !late_at(now)) {
    diag::line("[window] " + watched.name + " closed while its web process had not answered for " +
               seconds_text(now - *held_since) + ", running " + seconds_text(*silent) + " of it: ended" +
               (others.empty() ? std::string() : "; the pages of " + names_of(others) + " load again"));
    forget_questions(others);
    log_if_error(window->end_web_process(false), "[window] end the web process");
    return;
  }
  // Whether or not a question waits, the process may have stopped since it last answered: the
  // pages that share it are asked now, before the closing page is taken down in that process, and
  // must answer before it has run kAfterClose.
  for (const auto& other : others) {
    auto peer = windows_.find(other);
    if (peer == windows_.end()) continue;
    if (!peer->second.question) ask(platform, other, peer->second, run, now);
    peer->second.after_close = AnswerDueAfterClose{watched.name, run};
  }
}

namespace {

void check_again_later(App& app) {
  run_after(app, WebProcessWatch::kAskEvery, [&app] {
    auto& watch = app.state.get<WebProcessWatch>();
    watch.check(app.platform, WebProcessWatch::Clock::now());
    if (watch.rounds_go_on()) check_again_later(app);
  });
}

}  // namespace

void watch_web_process(App& app, const std::string& label, std::string name, StoppedPageNotice stopped) {
  auto& watch = app.state.get<WebProcessWatch>();
  watch.watch(label, std::move(name), std::move(stopped));
  if (watch.start_rounds()) check_again_later(app);
}

void web_process_window_closing(App& app, const std::string& label) {
  app.state.get<WebProcessWatch>().closing(app.platform, label, WebProcessWatch::Clock::now());
}

}  // namespace tarvik
