#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.hpp"
#include "program/game_page_load.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

using std::chrono::milliseconds;
using Check = GamePageLoad::Check;
using Kind = platform::PageLoad::Kind;

constexpr const char* kGameLabel = "game-1011";
constexpr const char* kGamePage = "http://127.0.0.1:8787/live/1011?rows=500";
constexpr milliseconds kBlankCheck{600};
constexpr milliseconds kCommitWithin{10000};

// A game window of its own, built on about:blank with its page load watched, whose top frame has
// shown its first page and then the pages `shown`, in order.
struct WatchedWindow {
  explicit WatchedWindow(const std::vector<std::string>& shown) {
    window->options.on_page_load = [this](platform::Window&, const platform::PageLoad& load) { page.observe(load); };
    EXPECT_TRUE(page.start(window).ok());
    window->fire_page_load(Kind::Started, "about:blank");
    for (const auto& url : shown) window->fire_page_load(Kind::Started, url);
  }

  platform::fake::FakePlatform platform;
  std::shared_ptr<platform::fake::FakeWindow> window = platform.add_window(kGameLabel, "about:blank");
  GamePageLoad page{kGameLabel, kGamePage, "game 1011", kBlankCheck, kCommitWithin};
};

// A game window built on about:blank whose page load is watched; the checks the watch asks for are
// kept and run when the test says, as their timers would run them.
class GamePageLoadTest : public ::testing::Test {
 protected:
  GamePageLoadTest() {
    window = platform.add_window(kGameLabel, "about:blank");
    window->options.on_page_load = [this](platform::Window&, const platform::PageLoad& load) { page.observe(load); };
    page.check_later = [this](milliseconds delay, int navigation, Check which) {
      scheduled.push_back({delay, navigation, which});
    };
    EXPECT_TRUE(page.start(window).ok());
  }

  struct Scheduled {
    milliseconds delay;
    int navigation;
    Check which;
  };

  // Runs every check of kind `which` asked for so far; the checks they ask for wait for a later run.
  void run_checks(Check which) {
    std::vector<Scheduled> due;
    std::erase_if(scheduled, [&](const Scheduled& s) {
      if (s.which != which) return false;
      due.push_back(s);
      return true;
    });
    for (const auto& s : due) page.check(platform, s.navigation, s.which);
  }

  int navigations_of(const platform::fake::FakeWindow& w) const {
    return static_cast<int>(std::count(w.operations.begin(), w.operations.end(), "navigate"));
  }

  platform::fake::FakePlatform platform;
  GamePageLoad page{kGameLabel, kGamePage, "game 1011", kBlankCheck, kCommitWithin};
  std::shared_ptr<platform::fake::FakeWindow> window;
  std::vector<Scheduled> scheduled;
};

TEST_F(GamePageLoadTest, TheFirstNavigationIsCheckedEarlyForABlankWindowAndLaterForACommit) {
  EXPECT_EQ(navigations_of(*window), 1);
  EXPECT_EQ(window->current_url, std::optional<std::string>(kGamePage));
  ASSERT_EQ(scheduled.size(), 2u);
  EXPECT_EQ(scheduled[0].delay, kBlankCheck);
  EXPECT_EQ(scheduled[0].which, Check::StillBlank);
  EXPECT_EQ(scheduled[1].delay, kCommitWithin);
  EXPECT_EQ(scheduled[1].which, Check::Committed);
}

// What the window's webview did after the first navigation, which check then ran, and what the
// watch did: how many navigations the window has in all and the diagnostic line it wrote.
TEST_F(GamePageLoadTest, WhatEachCheckDoes) {
  struct Case {
    const char* name;
    std::function<void(platform::fake::FakeWindow&)> webview;
    Check check;
    int navigations;
    const char* line;
  } cases[] = {
      {"pending, never committed: navigated again", [](auto&) {}, Check::Committed, 2,
       "[games] the page of game 1011 did not load within 10 s; loading it again\n"},
      {"about:blank and its start only: navigated again",
       [](auto& w) {
         w.fire_page_load(Kind::Started, "about:blank");
         w.fire_page_load(Kind::Finished, "about:blank");
       },
       Check::Committed, 2, "[games] the page of game 1011 did not load within 10 s; loading it again\n"},
      {"committed: left alone", [](auto& w) { w.fire_page_load(Kind::Started, kGamePage); }, Check::Committed, 1, ""},
      {"committed and finished: left alone",
       [](auto& w) {
         w.fire_page_load(Kind::Started, kGamePage);
         w.fire_page_load(Kind::Finished, kGamePage);
       },
       Check::Committed, 1, ""},
      {"redirected elsewhere and committed: left alone",
       [](auto& w) { w.fire_page_load(Kind::Started, "http://127.0.0.1:8787/live/1011/moved"); }, Check::Committed, 1,
       ""},
      {"pending at the early check: left alone", [](auto&) {}, Check::StillBlank, 1, ""},
      {"still blank at the early check: navigated again", [](auto& w) { w.current_url = "about:blank"; },
       Check::StillBlank, 2,
       "[games] the window of game 1011 was still blank 0.6 s after its navigation; loading it again\n"},
      {"no address at the early check: navigated again", [](auto& w) { w.current_url.reset(); }, Check::StillBlank, 2,
       "[games] the window of game 1011 was still blank 0.6 s after its navigation; loading it again\n"},
      {"committed, then blank at the early check: left alone",
       [](auto& w) {
         w.fire_page_load(Kind::Started, kGamePage);
         w.current_url = "about:blank";
       },
       Check::StillBlank, 1, ""},
      {"failed, not for good, its error page committed: navigated again",
       [](auto& w) {
         w.fire_page_load_failure(kGamePage, "Could not connect: Connection refused", false);
         w.fire_page_load(Kind::Started, kGamePage);
       },
       Check::Failed, 2,
       "[games] the page of game 1011 failed to load (Could not connect: Connection refused); "
       "loading it again\n"},
      {"failed, not for good, blank again: navigated again at the early check",
       [](auto& w) { w.fire_page_load_failure(kGamePage, "Connection terminated unexpectedly", false); },
       Check::StillBlank, 2,
       "[games] the page of game 1011 failed to load (Connection terminated unexpectedly); loading it again\n"},
      {"failed for good: not tried again",
       [](auto& w) { w.fire_page_load_failure(kGamePage, "Unsupported URI scheme", true); }, Check::Committed, 1,
       "[games] the page of game 1011 failed to load (Unsupported URI scheme)\n"},
      {"failed after it committed: not tried again",
       [](auto& w) {
         w.fire_page_load(Kind::Started, kGamePage);
         w.fire_page_load_failure(kGamePage, "Connection terminated unexpectedly", false);
       },
       Check::Failed, 1, "[games] the page of game 1011 failed to load (Connection terminated unexpectedly)\n"},
      {"a failure of about:blank is not the page's",
       [](auto& w) { w.fire_page_load_failure("about:blank", "x", false); }, Check::Failed, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::fake::FakePlatform fresh_platform;
    auto w = fresh_platform.add_window(kGameLabel, "about:blank");
    GamePageLoad watched{kGameLabel, kGamePage, "game 1011", kBlankCheck, kCommitWithin};
    std::vector<Scheduled> asked;
    watched.check_later = [&](milliseconds delay, int navigation, Check which) {
      asked.push_back({delay, navigation, which});
    };
    w->options.on_page_load = [&](platform::Window&, const platform::PageLoad& load) { watched.observe(load); };
    ASSERT_TRUE(watched.start(w).ok());
    testing::StderrCapture capture;
    c.webview(*w);
    // Every check of the kind asked for after the first navigation runs, as its timer would.
    for (const auto& s : std::vector<Scheduled>(asked))
      if (s.which == c.check) watched.check(fresh_platform, s.navigation, s.which);
    EXPECT_EQ(navigations_of(*w), c.navigations);
    EXPECT_EQ(capture.text(), c.line);
    if (c.navigations > 1) {
      EXPECT_EQ(w->current_url, std::optional<std::string>(kGamePage));
    }
  }
}

TEST_F(GamePageLoadTest, AWindowClosedMeanwhileIsNotTouched) {
  testing::StderrCapture capture;
  window->current_url = "about:blank";
  platform.close_window(*window);
  ASSERT_TRUE(window->closed);
  run_checks(Check::StillBlank);
  run_checks(Check::Committed);
  EXPECT_EQ(navigations_of(*window), 1);
  EXPECT_EQ(capture.text(), "");
}

TEST_F(GamePageLoadTest, ANewWindowOfTheSameGameIsNotTouchedByTheOldOnesChecks) {
  testing::StderrCapture capture;
  platform.close_window(*window);
  auto reopened = platform.add_window(kGameLabel, "about:blank");
  run_checks(Check::StillBlank);
  run_checks(Check::Committed);
  EXPECT_EQ(navigations_of(*reopened), 0);
  EXPECT_EQ(navigations_of(*window), 1);
  EXPECT_EQ(capture.text(), "");
}

TEST_F(GamePageLoadTest, ANavigationThatNeverCommitsIsTriedABoundedNumberOfTimes) {
  testing::StderrCapture capture;
  // Each navigation again asks for a commit check of its own.
  for (int round = 0; round < 5; ++round) run_checks(Check::Committed);
  EXPECT_EQ(navigations_of(*window), 1 + GamePageLoad::kMostNavigationsAgain);
  EXPECT_EQ(capture.text(),
            "[games] the page of game 1011 did not load within 10 s; loading it again\n"
            "[games] the page of game 1011 did not load within 10 s; loading it again\n"
            "[games] the page of game 1011 did not load after 3 navigations; leaving the window as it is\n");
  EXPECT_TRUE(
      std::none_of(scheduled.begin(), scheduled.end(), [](const Scheduled& s) { return s.which == Check::Committed; }));
}

TEST_F(GamePageLoadTest, AChecksNavigationIsSpentOnceTheWindowIsNavigatedAgain) {
  testing::StderrCapture capture;
  // The early check finds the window blank and navigates again; the first navigation's commit check
  // comes later, when the new navigation has had only part of its time: it does nothing.
  window->current_url = "about:blank";
  run_checks(Check::StillBlank);
  ASSERT_EQ(navigations_of(*window), 2);
  ASSERT_EQ(scheduled.size(), 2u);
  page.check(platform, scheduled[0].navigation, scheduled[0].which);
  EXPECT_EQ(navigations_of(*window), 2);
  // The second navigation's own commit check still acts.
  page.check(platform, scheduled[1].navigation, scheduled[1].which);
  EXPECT_EQ(navigations_of(*window), 3);
  EXPECT_EQ(capture.text(),
            "[games] the window of game 1011 was still blank 0.6 s after its navigation; loading it again\n"
            "[games] the page of game 1011 did not load within 10 s; loading it again\n");
}

TEST_F(GamePageLoadTest, ACommitOfTheNavigationAgainEndsTheChecks) {
  testing::StderrCapture capture;
  run_checks(Check::Committed);
  ASSERT_EQ(navigations_of(*window), 2);
  window->fire_page_load(Kind::Started, kGamePage);
  run_checks(Check::Committed);
  run_checks(Check::StillBlank);
  EXPECT_EQ(navigations_of(*window), 2);
  EXPECT_TRUE(page.committed());
  EXPECT_EQ(capture.text(), "[games] the page of game 1011 did not load within 10 s; loading it again\n");
}

// Which pages the window's top frame may show: any until the game's page has committed, then only
// pages of the game's site or of the site its navigation came to.
TEST_F(GamePageLoadTest, TheWindowStaysOnTheGamesSite) {
  const std::string refused_other =
      "[games] the page of game 1011 asked to show a page of another site (localhost): refused, the window stays on "
      "the game's page (further such requests of this page are refused without a word)\n";
  const std::string refused_blank =
      "[games] the page of game 1011 asked to show a page of the about: kind: refused, the window stays on the "
      "game's page (further such requests of this page are refused without a word)\n";
  struct Case {
    const char* name;
    // The page the navigation came to ("": none committed yet).
    const char* committed;
    const char* asked;
    bool accepted;
    std::string line;
  } cases[] = {
      {"before the game's page: the first blank page", "", "about:blank", true, ""},
      {"before the game's page: a redirect elsewhere", "", "https://www.bookmaker.es/live/1011", true, ""},
      {"the page again", kGamePage, kGamePage, true, ""},
      {"another page of the game's host", kGamePage, "http://127.0.0.1:8787/live/1011?lang=es", true, ""},
      {"the game's host on another port", kGamePage, "http://127.0.0.1:8788/live/1011", true, ""},
      {"another site", kGamePage, "http://localhost:8787/live/1011", false, refused_other},
      {"back to the window's first page", kGamePage, "about:blank", false, refused_blank},
      {"a page the page made itself", kGamePage, "blob:http://127.0.0.1:8787/0d5c", false,
       "[games] the page of game 1011 asked to show a page of the blob: kind: refused, the window stays on the "
       "game's page (further such requests of this page are refused without a word)\n"},
      {"the site the navigation came to", "https://live.bookmaker.es/1011", "https://www.bookmaker.es/x", true, ""},
      {"the game's own site after a redirect elsewhere", "https://live.bookmaker.es/1011",
       "http://127.0.0.1:8787/live/1011", true, ""},
      // A host with and without the trailing dot of the root is one host, of one site.
      {"the site the navigation came to, written with a trailing dot", "https://live.bookmaker.co.uk./1011",
       "https://www.bookmaker.co.uk/x", true, ""},
      {"the site the navigation came to, asked with a trailing dot", "https://live.bookmaker.com/1011",
       "https://www.bookmaker.com./x", true, ""},
      {"another site under the same suffix, both with a trailing dot", "https://live.bookmaker.co.uk./1011",
       "https://www.other.co.uk./x", false,
       "[games] the page of game 1011 asked to show a page of another site (other.co.uk): refused, the window stays "
       "on the game's page (further such requests of this page are refused without a word)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedWindow w(*c.committed ? std::vector<std::string>{c.committed} : std::vector<std::string>{});
    testing::StderrCapture capture;
    EXPECT_EQ(w.page.accepts(c.asked), c.accepted);
    EXPECT_EQ(capture.text(), c.line);
  }
}

// A page of the about: scheme that the top frame shows (the loads reported are the top frame's):
// before the game's page has committed it is the window's own first page; after it, the window
// loads again the last page it showed, with a line. Its other load events change nothing.
TEST_F(GamePageLoadTest, AnAboutPageShownAfterTheGamesPageIsLeftForThePageBefore) {
  const std::string left =
      "[games] the page of game 1011 went to a page of the about: kind, where the window has no card: loading the "
      "page it showed before again\n";
  const std::string other_page = "http://127.0.0.1:8787/live/1011?lang=es";
  struct Case {
    const char* name;
    std::vector<std::string> shown;  // the pages the top frame showed before, in order
    Kind kind;
    const char* about;
    int navigations;  // the window's, its first navigation included
    std::string url;  // the window's address after: the page loaded again, or the about: page kept
    std::string line;
  } cases[] = {
      {"the window's first page, before the game's", {}, Kind::Started, "about:blank", 1, "about:blank", ""},
      {"going back to the window's first page", {kGamePage}, Kind::Started, "about:blank", 2, kGamePage, left},
      {"another about: page", {kGamePage}, Kind::Started, "about:home", 2, kGamePage, left},
      {"after another page of the site", {kGamePage, other_page}, Kind::Started, "about:blank", 2, other_page, left},
      {"its load finishing", {kGamePage}, Kind::Finished, "about:blank", 1, "about:blank", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedWindow w(c.shown);
    testing::StderrCapture capture;
    w.window->fire_page_load(c.kind, c.about);
    EXPECT_EQ(navigations_of(*w.window), c.navigations);
    EXPECT_EQ(w.window->current_url, std::optional<std::string>(c.url));
    EXPECT_EQ(capture.text(), c.line);
  }
}

TEST_F(GamePageLoadTest, ARefusalIsToldOncePerPageShown) {
  auto lines_while = [](const std::function<void()>& act) {
    testing::StderrCapture capture;
    act();
    const std::string text = capture.text();
    return std::count(text.begin(), text.end(), '\n');
  };
  window->fire_page_load(Kind::Started, kGamePage);
  EXPECT_EQ(lines_while([&] {
              EXPECT_FALSE(page.accepts("http://localhost:8787/"));
              EXPECT_FALSE(page.accepts("about:blank"));
            }),
            1);
  // The page again (its reload, or another page of its site): a new page, told anew.
  window->fire_page_load(Kind::Started, kGamePage);
  EXPECT_EQ(lines_while([&] { EXPECT_FALSE(page.accepts("about:blank")); }), 1);
}

}  // namespace
}  // namespace tarvik
