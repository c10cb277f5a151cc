/*
 * Brings a game window to its page and keeps it there. The first navigation is followed by timed
 * checks, and page-load reports tell whether a page has committed; until one has, a blank, late or
 * failed load is navigated again, up to a limit. Each navigation has a number, which lets a check
 * recognise that it belongs to an earlier one. After the commit the checks do nothing, and the
 * work turns to refusing pages of other sites and leaving about: pages.
 */
#include "program/game_page_load.hpp"

#include "base/diagnostics.hpp"
#include "base/web_site.hpp"
#include "base/web_url.hpp"
#include "core/seconds_text.hpp"

namespace tarvik {
namespace {

bool is_about_page(const std::string& url) { return url.rfind("about:", 0) == 0; }

}  // namespace

// The game's site is worked out from the member `url_`, because the parameter has been moved from;
// `url_` must therefore stay declared before `game_site_`.
GamePageLoad::GamePageLoad(std::string label, std::string url, std::string name,
                           std::chrono::milliseconds blank_check_after, std::chrono::milliseconds commit_within)
    : label_(std::move(label)),
      url_(std::move(url)),
      name_(std::move(name)),
      blank_check_after_(blank_check_after),
      commit_within_(commit_within),
      game_site_(web_site(url_)) {}

Status GamePageLoad::start(const platform::WindowPtr& window) {
  window_ = window;
  navigation_ = 1;
  // When this fails the caller gets the error and no checks are scheduled.
  RETURN_IF_ERROR(window->navigate(url_));
  if (check_later) {
    check_later(blank_check_after_, navigation_, Check::StillBlank);
    check_later(commit_within_, navigation_, Check::Committed);
  }
  return {};
}

void GamePageLoad::observe(const platform::PageLoad& load) {
  if (is_about_page(load.url)) {
    // Before the commit an about: page is just the blank start of the window and is ignored;
    // afterwards it means the game's page has been left.
    if (load.kind == platform::PageLoad::Kind::Started && committed_) leave_about_page();
    return;
  }
  if (load.kind == platform::PageLoad::Kind::Started) {
    refusal_told_ = false;
    shown_url_ = load.url;
    // After a failure the webview commits its own page about it, under the failed page's address.
    if (failed_navigation_ != navigation_ && !committed_) {
      // From here on the pending checks return early and `accepts` begins to refuse.
      committed_ = true;
      committed_site_ = web_site(load.url);
    }
    return;
  }
  if (load.kind != platform::PageLoad::Kind::Failed) return;
  // Noted before the failure page is reported as started, so that page is not taken for a commit.
  failed_navigation_ = navigation_;
  const bool again = !load.lasting && !committed_ && !settled_ && navigation_ <= kMostNavigationsAgain;
  diag::line("[games] the page of " + name_ + " failed to load (" + load.error + ")" +
             (again ? "; loading it again" : ""));
  if (!again) {
    settled_ = true;
    return;
  }
  // Carries the current number, so if a timed check navigates first, this one finds itself
  // outdated and does nothing.
  if (check_later) check_later(kAfterFailure, navigation_, Check::Failed);
}

void GamePageLoad::check(platform::Platform& platform, int navigation, Check which) {
  if (navigation != navigation_ || committed_ || settled_) return;
  auto shown = window(platform);
  if (!shown) return;
  // A load that failed has had its line, which said whether it is loaded again.
  const bool failed = failed_navigation_ == navigation_;
  switch (which) {
    case Check::StillBlank: {
      auto current = shown->url();
      // An address that cannot be read counts as blank. One that is no longer about: is left to
      // the commit check, which is still pending.
      if (current && !is_about_page(*current)) return;
      navigate_again(platform, failed
                                   ? ""
                                   : "[games] the window of " + name_ + " was still blank " +
                                         seconds_text(blank_check_after_) + " after its navigation; loading it again");
      return;
    }
    case Check::Committed:
      navigate_again(platform, failed ? ""
                                      : "[games] the page of " + name_ + " did not load within " +
                                            seconds_text(commit_within_) + "; loading it again");
      return;
    case Check::Failed: navigate_again(platform, ""); return;
  }
}

bool GamePageLoad::navigate_again(platform::Platform& platform, const std::string& why) {
  auto shown = window(platform);
  if (!shown) return false;
  // The first navigation has number 1, so a limit of 2 would allow three in all: at number 3 this
  // gives up and settles.
  if (navigation_ > kMostNavigationsAgain) {
    settled_ = true;
    diag::line("[games] the page of " + name_ + " did not load after " + std::to_string(navigation_) +
               " navigations; leaving the window as it is");
    return false;
  }
  if (!why.empty()) diag::line(why);
  // Counted before navigating, which makes the checks of the previous navigation outdated.
  ++navigation_;
  if (!log_if_error(shown->navigate(url_), "[games] navigate the game window")) return false;
  // Later navigations get only the commit check, not the early one for a blank window.
  if (check_later) check_later(commit_within_, navigation_, Check::Committed);
  return true;
}

bool GamePageLoad::accepts(const std::string& url) {
  // Until the first commit any address may pass, so a redirect can end on another site, which is
  // then accepted alongside the game's own.
  if (!committed_) return true;
  const auto site = web_site(url);
  // An address without a site is refused even if one of the remembered sites is empty too.
  if (site && (site == game_site_ || site == committed_site_)) return true;
  if (!refusal_told_) {
    refusal_told_ = true;
    std::string what;
    if (site) {
      what = "a page of another site (" + *site + ")";
    } else {
      auto parsed = parse_web_url(url);
      what = "a page of the " + (parsed ? parsed->scheme + ":" : std::string("unreadable")) + " kind";
    }
    diag::line("[games] the page of " + name_ + " asked to show " + what +
               ": refused, the window stays on the game's page (further such requests of this page are "
               "refused without a word)");
  }
  return false;
}

void GamePageLoad::leave_about_page() {
  auto shown = window_.lock();
  if (!shown) return;
  diag::line("[games] the page of " + name_ +
             " went to a page of the about: kind, where the window has no card: loading the page it showed "
             "before again");
  log_if_error(shown->navigate(shown_url_), "[games] navigate the game window");
}

platform::WindowPtr GamePageLoad::window(platform::Platform& platform) const {
  auto watched = window_.lock();
  if (!watched) return nullptr;
  // The label may by now belong to a newer window, so the window found must be the very one that
  // was started.
  auto current = platform.find_window(label_);
  return current == watched ? current : nullptr;
}

}  // namespace tarvik
