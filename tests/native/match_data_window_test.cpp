/*
 * Exercises the match data window over its whole life: opening, hiding on close, moving between
 * the app's own bar page and outside widget pages, and being rebuilt. Commands go through the
 * fixture to a fake platform whose windows log their operations, events and scripts, and the tests
 * compare those logs. Part of the work happens later, through short delays and posted tasks, so
 * tests use run_until or run_posted before looking at its results. The current match id lives in
 * the application state, not in the window, and so outlasts a rebuild.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/script_loader.hpp"
#include "match_data/match_data_window.hpp"
#include "match_data/stats_widget_navigation.hpp"
#include "settings/app_cache_json.hpp"
#include "settings_test_support.hpp"
#include "widget_site/widget_site.hpp"
#include "match_data/match_data_state.hpp"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using platform::PageLoad;

constexpr const char* kWidgetBar = "tarvik://app/stats-window.html";

class MatchDataTest : public testing::SettingsFixture {
 protected:
  // The delays are reached through references and outlive a single test, so they are saved here,
  // shortened to milliseconds and put back by the destructor. The script loader is pointed at the
  // generated public folder, from which the tests load the scripts they compare with.
  MatchDataTest() {
    saved_window_delays_ = match_data::match_data_delays();
    saved_widget_delays_ = match_data::stats_widget_delays();
    match_data::match_data_delays() = {20ms};
    match_data::stats_widget_delays() = {20ms, 5ms, 4};
    script_loader().init(std::filesystem::path(TARVIK_GENERATED_PUBLIC_DIR));
  }
  ~MatchDataTest() override {
    match_data::match_data_delays() = saved_window_delays_;
    match_data::stats_widget_delays() = saved_widget_delays_;
  }

  Result<Json> open(int64_t match_id) { return call("open_general_statistics_window", {{"matchId", match_id}}); }
  // Looks the window up anew on each call, so the result is null after a destroy and a different
  // object after a rebuild.
  std::shared_ptr<platform::fake::FakeWindow> window() { return platform.fake_window("general-stats"); }

  // Keeps just the payloads of the match id event, so that other events sent to the window do not
  // disturb the counts.
  std::vector<Json> match_id_events(const platform::fake::FakeWindow& w) {
    std::vector<Json> out;
    for (const auto& [name, payload] : w.events)
      if (name == "stats-match-id") out.push_back(payload);
    return out;
  }

  match_data::MatchDataDelays saved_window_delays_;
  match_data::StatsWidgetDelays saved_widget_delays_;
};

TEST_F(MatchDataTest, OpensTheWidgetBarWindowAndTellsItTheMatch) {
  // Before the first open there is no match, and the command answers null instead of an error.
  EXPECT_EQ(*call("get_stats_match_id", Json::object()), Json(nullptr));
  ASSERT_EQ(*open(4242), Json(nullptr));
  auto w = window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->options.title, "Match Data");
  EXPECT_EQ(w->options.url, kWidgetBar);
  EXPECT_EQ(w->options.width, 900);
  EXPECT_EQ(w->options.height, 650);
  EXPECT_EQ(w->options.min_width, 400);
  EXPECT_EQ(w->options.min_height, 400);
  EXPECT_TRUE(w->options.decorations);
  EXPECT_FALSE(w->options.always_on_top);
  // The window is created hidden and shown by a separate operation, which is why visible is false
  // in the options and true on the window.
  EXPECT_FALSE(w->options.visible);
  ASSERT_EQ(w->options.menu.size(), 1u);
  EXPECT_EQ(w->options.menu[0].id, "back-to-stats");
  EXPECT_EQ(w->options.menu[0].text, "Back to stats bar");
  EXPECT_TRUE(w->visible);
  // The exact list also proves that no place or size was applied, since nothing has been saved
  // yet.
  EXPECT_EQ(w->operations, (std::vector<std::string>{"show", "focus"}));
  EXPECT_EQ(match_id_events(*w), (std::vector<Json>{Json{{"matchId", 4242}}}));
  EXPECT_EQ(*call("get_stats_match_id", Json::object()), Json(4242));
}

// The four saved values count only together. With the height missing, the other three are ignored
// and the window is just shown and focused.
TEST_F(MatchDataTest, SavedGeometryIsUsedOnlyWhenComplete) {
  store([](settings::AppCache& c) {
    c.stats_window_x = 15;
    c.stats_window_y = 25;
    c.stats_window_width = 700;
  });
  ASSERT_TRUE(open(1).ok());
  EXPECT_EQ(window()->operations, (std::vector<std::string>{"show", "focus"}));
  (void)window()->destroy();

  // The first window was destroyed, not closed, because a close only hides it and the second open
  // would then reuse it.
  store([](settings::AppCache& c) {
    c.stats_window_x = 15;
    c.stats_window_y = 25;
    c.stats_window_width = 700;
    c.stats_window_height = 500;
  });
  ASSERT_TRUE(open(1).ok());
  EXPECT_EQ(window()->position, (platform::Position{15, 25}));
  EXPECT_EQ(window()->size, (platform::Size{700, 500}));
}

// Sizes on the window are without the frame, while the stored ones include it: 806 + 6 gives 812
// and 628 + 28 gives 656. Three rounds are run because a frame counted twice would make the window
// grow each time.
TEST_F(MatchDataTest, ACloseHidesAndTheNextOpenShowsItAtTheSavedPlace) {
  // A window manager frames the window once it shows and takes the frame away when it is hidden.
  platform.window_frame = {6, 28};
  ASSERT_TRUE(open(1).ok());
  auto w = window();
  // The frame arrives some time after the window is shown, and closing before that would store a
  // size without it.
  ASSERT_TRUE(run_until([&] { return w->frame == platform::Size{6, 28}; }));
  w->position = platform::Position{40, 50};
  w->size = platform::Size{806, 628};
  for (int round = 0; round < 3; ++round) {
    platform.close_window(*w);
    EXPECT_FALSE(w->visible);
    EXPECT_EQ(w->frame, (platform::Size{0, 0}));
    // The same object must still be registered: the close was turned into a hide.
    ASSERT_EQ(window(), w);
    EXPECT_EQ(home.stored().stats_window_width, 812u) << round;
    EXPECT_EQ(home.stored().stats_window_height, 656u) << round;
    ASSERT_TRUE(open(1).ok());
    // The saved outer size comes back as the outer size once the frame is there: the frame is not
    // added a second time.
    ASSERT_TRUE(run_until([&] {
      return w->visible && w->frame.width > 0 && w->size == platform::Size{806, 628};
    })) << round
        << ": " << w->size->width << "x" << w->size->height;
    EXPECT_EQ(w->position, (platform::Position{40, 50}));
  }
}

// Opening the same match again leaves the widget page alone, while a different match id leads back
// to the bar page, which then hears of the new match.
TEST_F(MatchDataTest, AnotherMatchTakesAWidgetPageBackToTheBar) {
  ASSERT_TRUE(open(1).ok());
  auto w = window();
  const char* widget_page = "http://127.0.0.1:8787/sportradar/widgets-demo#x";
  w->current_url = widget_page;
  ASSERT_TRUE(open(1).ok());
  // The focus count marks the end of each open: one from the first, two after this one.
  ASSERT_TRUE(run_until([&] { return w->focus_count == 2; }));
  EXPECT_EQ(w->current_url, widget_page);     // the same match: the widget stays
  EXPECT_EQ(match_id_events(*w).size(), 1u);  // a page outside the app gets no event

  ASSERT_TRUE(open(2).ok());
  ASSERT_TRUE(run_until([&] { return w->focus_count == 3; }));
  EXPECT_EQ(w->current_url, kWidgetBar);
  // The event for the new match is sent from a posted task, so it has to run before the last event
  // is read.
  platform.run_posted();
  EXPECT_EQ(match_id_events(*w).back(), (Json{{"matchId", 2}}));
  EXPECT_EQ(*call("get_stats_match_id", Json::object()), Json(2));
}

// Going back destroys the window and builds a new one after a delay, instead of navigating the old
// one. Place, size and match id must carry over each time.
TEST_F(MatchDataTest, BackToTheBarRebuildsTheWindowAtItsPlace) {
  EXPECT_EQ(call("navigate_stats_to_launcher", Json::object()).error(), "Stats window not found");
  // A window manager's frame (1 px left and right, 20 above, 5 below), given to shown windows.
  platform.window_frame = {2, 25};
  ASSERT_TRUE(open(77).ok());
  auto old = window();
  ASSERT_TRUE(run_until([&] { return old->frame == platform::Size{2, 25}; }));
  old->position = platform::Position{120, 130};
  old->size = platform::Size{640, 480};
  old->current_url = "http://127.0.0.1:8787/sportradar/widgets-demo#x";
  // An unknown menu id must leave the window as it is.
  old->click_menu("something-else");
  platform.run_posted();
  EXPECT_EQ(window(), old);

  // Each rebuild has the place and size of the window before it, however often it is asked for.
  for (int round = 0; round < 3; ++round) {
    old->click_menu("back-to-stats");
    platform.run_posted();
    EXPECT_TRUE(old->destroyed);
    // For a moment no window exists, so code that looks it up during a rebuild has to cope with
    // null.
    EXPECT_EQ(window(), nullptr);
    ASSERT_TRUE(run_until([&] { return window() != nullptr; }));
    auto fresh = window();
    EXPECT_EQ(fresh->current_url, kWidgetBar);
    EXPECT_EQ(fresh->position, (platform::Position{120, 130}));
    EXPECT_TRUE(fresh->visible);
    ASSERT_TRUE(run_until([&] {
      return fresh->frame.width > 0 && fresh->size == platform::Size{640, 480};
    })) << round
        << ": " << fresh->size->width << "x" << fresh->size->height;
    // Built with the frame of the window it replaces taken off already: never shown larger (a
    // window manager may move a window that is too large for its place), so sized only once.
    EXPECT_EQ(std::count(fresh->operations.begin(), fresh->operations.end(), "set_inner_size"), 1) << round;
    // Each new window is told the match exactly once, although the test opened match 77 only at
    // the start.
    platform.run_posted();
    EXPECT_EQ(match_id_events(*fresh), (std::vector<Json>{Json{{"matchId", 77}}}));
    // The next round starts from the rebuilt window, so an error in place or size would add up and
    // show.
    old = fresh;
  }
  // The destroy saved nothing: only the close policy writes the window's place.
  EXPECT_FALSE(home.read_settings().has_value());
}

// Place and size are carried over only as a pair. Without a readable size even the known position
// 300, 300 is dropped, and the new window gets no geometry operation and the default 900 by 650.
TEST_F(MatchDataTest, AnUnreadableSizeRebuildsAtTheDefaultPlaceAndSize) {
  ASSERT_TRUE(open(5).ok());
  window()->size.reset();
  window()->position = platform::Position{300, 300};
  ASSERT_EQ(*call("navigate_stats_to_launcher", Json::object()), Json(nullptr));
  platform.run_posted();
  ASSERT_TRUE(run_until([&] { return window() != nullptr; }));
  EXPECT_EQ(window()->operations, (std::vector<std::string>{"show", "focus"}));
  EXPECT_EQ(window()->size, (platform::Size{900, 650}));
}

// The window first goes to the app's loading page and reaches the widget page after a delay. The
// match id may be negative, and the widget name is escaped in the loading page's query, where "a
// b/c" becomes a%20b%2Fc.
TEST_F(MatchDataTest, WidgetNavigationGoesThroughTheLoadingPageUnderACurtain) {
  EXPECT_EQ(call("navigate_stats_widget", {{"matchId", 1}, {"widget", "match.statistics"}}).error(),
            "Stats window not found");
  ASSERT_TRUE(open(-9).ok());
  auto w = window();
  // Forgets the show and focus of the open, so that only what the navigation does is compared.
  w->operations.clear();
  ASSERT_EQ(*call("navigate_stats_widget", {{"matchId", -9}, {"widget", "a b/c"}}, "general-stats", kWidgetBar),
            Json(nullptr));
  EXPECT_EQ(w->current_url, "tarvik://app/stats-loading.html?matchId=-9&widget=a%20b%2Fc");
  EXPECT_EQ(w->operations, (std::vector<std::string>{"navigate", "focus"}));
  const std::string curtain = script_loader().load("sir-curtain.js");
  ASSERT_FALSE(curtain.empty());
  ASSERT_TRUE(run_until([&] { return w->private_scripts_run.size() == 4; }));
  // Waits past the fourth run, so that a fifth one would have time to appear and fail the
  // comparison.
  std::this_thread::sleep_for(30ms);
  platform.run_posted();
  EXPECT_EQ(w->private_scripts_run, std::vector<std::string>(4, curtain));
  // The curtain has to go through the private script route only; the ordinary list stays empty.
  EXPECT_TRUE(w->scripts_run.empty());
  // The widget name goes into the fragment as given.
  EXPECT_EQ(*w->current_url,
            std::string(widget_site::widgets_page_url()) +
                "#layout:(colorTheme:(colors:(away:%23FFCA18,background:%2300143C,base:%23FFFFFF,home:%230495E3,"
                "primary:%23FD2954),formula:solid)),matches:(matchId:-9,sportId:1),settings:(matchId:-9),"
                "sidebar:(selected:widgets),widget:(name:a b/c)");
}

// The app's own pages get no script. On an outside page the curtain runs when loading starts, and
// the script that leaves just the widget visible runs when it finishes.
TEST_F(MatchDataTest, PageLoadsOfWidgetPagesGetTheCurtainAndTheHiding) {
  ASSERT_TRUE(open(3).ok());
  auto w = window();
  w->fire_page_load(PageLoad::Kind::Started, "tarvik://app/stats-loading.html?matchId=3&widget=x");
  w->fire_page_load(PageLoad::Kind::Finished, kWidgetBar);
  EXPECT_TRUE(w->private_scripts_run.empty());
  w->fire_page_load(PageLoad::Kind::Started, "https://widgets.sportradar.example/widgets-demo#a");
  w->fire_page_load(PageLoad::Kind::Finished, "https://widgets.sportradar.example/widgets-demo#a");
  EXPECT_EQ(w->private_scripts_run, (std::vector<std::string>{script_loader().load("sir-curtain.js"),
                                                              script_loader().load("sir-show-only-d-widget.js")}));
  EXPECT_TRUE(w->scripts_run.empty());
}

TEST_F(MatchDataTest, PiIdsOfOpenedGames) {
  EXPECT_EQ(*call("get_game_pi_id", {{"gameId", 11}}), Json(nullptr));
  (void)state.get<match_data::GamePiIdStore>().match_ids.with([](auto& ids) { ids[11] = 50112233; });
  EXPECT_EQ(*call("get_game_pi_id", {{"gameId", 11}}), Json(50112233));
  try {
    (void)state.get<match_data::GamePiIdStore>().match_ids.with(
        [](auto&) -> int { throw std::runtime_error("task failed"); });
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(*call("get_game_pi_id", {{"gameId", 11}}), Json(nullptr));
}

// The calling label is the window's real one, so it is the page address that gets these calls
// refused. The logged line names only the origin, without the path or fragment.
TEST_F(MatchDataTest, OutsidePagesReachNoneOfTheseCommands) {
  ASSERT_TRUE(open(3).ok());
  const char* outside = "https://widgets.sportradar.example/widgets-demo#a";
  const std::pair<const char*, Json> calls[] = {
      {"open_general_statistics_window", {{"matchId", 1}}},
      {"get_stats_match_id", Json::object()},
      {"navigate_stats_to_launcher", Json::object()},
      {"get_game_pi_id", {{"gameId", 1}}},
      {"navigate_stats_widget", {{"matchId", 1}, {"widget", "match.statistics"}}},
  };
  for (const auto& [name, args] : calls) {
    testing::StderrCapture err;
    EXPECT_EQ(call(name, args, "general-stats", outside).error(), "Not allowed from this window.") << name;
    EXPECT_EQ(err.text(), std::string("[guard] ") + name +
                              " refused for webview 'general-stats' at https://widgets.sportradar.example\n");
  }
  // The refused calls must have had no effect: the match is still 3, not 1, and the window was not
  // destroyed for a rebuild.
  EXPECT_EQ(*call("get_stats_match_id", Json::object()), Json(3));
  EXPECT_FALSE(window()->destroyed);
}

}  // namespace
}  // namespace tarvik
