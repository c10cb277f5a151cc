#include "core/web_process_watch.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "base/diagnostics.hpp"
#include "core/delayed_task.hpp"

namespace tarvik {
namespace {

// Whether the page of one of these windows is loading.
bool any_loading(platform::Platform& platform, const std::vector<std::string>& labels) {
  return std::any_of(labels.begin(), labels.end(), [&platform](const std::string& label) {
    auto window = platform.find_window(label);
    return window && window->loading_page();
  });
}

std::string seconds_text(std::chrono::nanoseconds span) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(span).count());
  return text;
}

}  // namespace

void WebProcessWatch::watch(const std::string& label, std::string name) {
  auto& watched = windows_[label];
  watched = Watched{};
  watched.name = std::move(name);
}

void WebProcessWatch::ask(platform::Platform& platform, const std::string& label, Watched& watched,
                          Clock::time_point now) {
  auto window = platform.find_window(label);
  if (!window) return;
  watched.asked_at = now;
  watched.question = ++last_question_;
  window->ask_web_process([this, label, question = watched.question] { answered(label, question); });
}

void WebProcessWatch::answered(const std::string& label, uint64_t question) {
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second.question != question) return;
  it->second.asked_at.reset();
  it->second.closed_busy.reset();
}

bool WebProcessWatch::due(platform::Platform& platform, const std::string& label, const Watched& watched,
                          Clock::time_point now) const {
  if (!watched.asked_at) return false;
  if (watched.closed_busy && now >= watched.closed_busy->second) return true;
  auto window = platform.find_window(label);
  const auto peers = window ? window->web_process_peers() : std::vector<std::string>{};
  const bool loading = any_loading(platform, peers);
  const auto limit = peers.size() > 1 ? (loading ? kNotAnsweringWhileLoading : kNotAnswering)
                                      : (loading ? kNotAnsweringWhileLoadingAlone : kNotAnsweringAlone);
  return now - *watched.asked_at >= limit;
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
    it->second.asked_at.reset();
    it->second.closed_busy.reset();
    it->second.question = ++last_question_;
  }
}

void WebProcessWatch::end_process(platform::Platform& platform, const std::string& label, Clock::time_point now) {
  auto window = platform.find_window(label);
  auto it = windows_.find(label);
  if (!window || it == windows_.end()) return;
  const Watched watched = it->second;
  const auto peers = window->web_process_peers();
  const std::string waited = seconds_text(now - *watched.asked_at);
  if (watched.closed_busy) {
    diag::line("[window] the web process that " + watched.closed_busy->first +
               " shared did not answer after its window closed: ended; the pages of " + names_of(peers) +
               " load again");
  } else if (peers.size() > 1) {
    diag::line("[window] the web process of " + names_of(peers) + " has not answered for " + waited +
               ": ended; each page loads again in a web process of its own");
  } else {
    // Alone in its process, the page is the one that holds it: loaded again, it would hold it again.
    diag::line("[window] the page of " + watched.name + " has not answered for " + waited +
               ": its web process was ended and its window closed");
    windows_.erase(it);
    log_if_error(window->end_web_process(false), "[window] end the web process");
    log_if_error(window->close(), "[window] close the window whose page stopped answering");
    return;
  }
  forget_questions(peers);
  log_if_error(window->end_web_process(true), "[window] end the web process");
}

void WebProcessWatch::check(platform::Platform& platform, Clock::time_point now) {
  for (auto it = windows_.begin(); it != windows_.end();)
    it = platform.find_window(it->first) ? std::next(it) : windows_.erase(it);
  const bool late = last_round_ && now - *last_round_ >= kLateRound;
  last_round_ = now;
  std::vector<std::string> overdue;
  for (const auto& [label, watched] : windows_)
    if (!late && due(platform, label, watched, now)) overdue.push_back(label);
  // Each ended process forgets its windows' questions, so a process is ended once.
  for (const auto& label : overdue) {
    auto it = windows_.find(label);
    if (it != windows_.end() && due(platform, label, it->second, now)) end_process(platform, label, now);
  }
  for (auto& [label, watched] : windows_)
    if (!watched.asked_at) ask(platform, label, watched, now);
}

void WebProcessWatch::closing(platform::Platform& platform, const std::string& label, Clock::time_point now) {
  auto it = windows_.find(label);
  auto window = platform.find_window(label);
  if (it == windows_.end() || !window) return;
  const Watched watched = it->second;
  windows_.erase(it);
  std::vector<std::string> others = window->web_process_peers();
  others.erase(std::remove(others.begin(), others.end(), label), others.end());
  // A page that shares the process and is loading may hold it for seconds by itself: the close then
  // tells nothing about who holds it, and the loading limit of the regular rounds applies.
  if (any_loading(platform, others)) return;
  // Since when the process has held a question of this window or of a page that shares it. The
  // process may have answered this window's last question and stopped before the next round asked
  // again: the question of another of its pages, asked after it in the same round, then waits.
  std::optional<Clock::time_point> held_since = watched.asked_at;
  for (const auto& other : others) {
    auto peer = windows_.find(other);
    if (peer != windows_.end() && peer->second.asked_at && (!held_since || *peer->second.asked_at < *held_since))
      held_since = peer->second.asked_at;
  }
  if (held_since && now - *held_since >= kAfterClose) {
    diag::line("[window] " + watched.name + " closed while its web process had not answered for " +
               seconds_text(now - *held_since) + ": ended" +
               (others.empty() ? std::string() : "; the pages of " + names_of(others) + " load again"));
    forget_questions(others);
    log_if_error(window->end_web_process(false), "[window] end the web process");
    return;
  }
  // Whether or not a question waits, the process may have stopped since it last answered: the
  // pages that share it are asked now, before the closing page is taken down in that process, and
  // must answer within kAfterClose.
  for (const auto& other : others) {
    auto peer = windows_.find(other);
    if (peer == windows_.end()) continue;
    if (!peer->second.asked_at) ask(platform, other, peer->second, now);
    peer->second.closed_busy = std::make_pair(watched.name, now + kAfterClose);
  }
}

namespace {

void check_again_later(App& app) {
  app.state.get<WebProcessWatch>().rounds_running = true;
  run_after(app, WebProcessWatch::kAskEvery, [&app] {
    auto& watch = app.state.get<WebProcessWatch>();
    watch.check(app.platform, WebProcessWatch::Clock::now());
    if (watch.watching())
      check_again_later(app);
    else
      watch.rounds_running = false;
  });
}

}  // namespace

void watch_web_process(App& app, const std::string& label, std::string name) {
  auto& watch = app.state.get<WebProcessWatch>();
  watch.watch(label, std::move(name));
  if (!watch.rounds_running) check_again_later(app);
}

void web_process_window_closing(App& app, const std::string& label) {
  app.state.get<WebProcessWatch>().closing(app.platform, label, WebProcessWatch::Clock::now());
  // The pages that shared the closing window's process are checked as soon as they must have
  // answered, not at the next of the regular rounds.
  run_after(app, WebProcessWatch::kAfterClose + std::chrono::milliseconds(1),
            [&app] { app.state.get<WebProcessWatch>().check(app.platform, WebProcessWatch::Clock::now()); });
}

}  // namespace tarvik
