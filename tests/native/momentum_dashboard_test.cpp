/*
 * Checks how the momentum dashboard is placed, opened, revealed, zoomed and fed with scripts, by
 * sending commands through the settings fixture and reading what the platform's fake window
 * recorded. An opening looks up the game's slot, takes geometry and zoom from the stored settings,
 * shows a loading page, then moves on to the widget page and reveals the window after timed
 * pauses. The slot number ties these steps together: it names the window, keys the saved entry and
 * decides whose reports are accepted. The pauses are shared by the whole process, so the fixture
 * replaces and restores them. Placement and the widget addresses are tested without a window.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/script_loader.hpp"
#include "momentum/momentum_page_load.hpp"
#include "momentum/momentum_placement.hpp"
#include "momentum/momentum_window.hpp"
#include "settings/app_cache_json.hpp"
#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"
#include "widget_site/widget_site.hpp"

namespace tarvik {
namespace {

using testing::kMainPage;
using namespace std::chrono_literals;
using platform::PageLoad;

class MomentumTest : public testing::SettingsFixture {
 protected:
  // Keeps a copy of the pauses before overwriting them through the returned reference. The new
  // values are short but apart, so a test can see the widget page arrive while the window is still
  // hidden.
  MomentumTest() {
    saved_delays_ = momentum::momentum_delays();
    momentum::momentum_delays() = {20ms, 150ms};
    // The page-load test compares the scripts a window ran with the texts this loader returns, so
    // the loader must know its directory before a test starts.
    script_loader().init(std::filesystem::path(TARVIK_GENERATED_PUBLIC_DIR));
  }
  // Without this the shortened pauses, or the 60 s ones a test sets, would carry over into tests
  // that run later in the same process.
  ~MomentumTest() override { momentum::momentum_delays() = saved_delays_; }

  // Sends the command without naming a calling window or page; tests of the caller check use call
  // directly and pass both.
  Result<Json> open(int64_t match_id, int64_t game_id) {
    return call("open_momentum_dashboard", {{"matchId", match_id}, {"gameId", game_id}});
  }

  momentum::MomentumDelays saved_delays_;
};

// Geometry and zoom fall back separately. A slot's entry supplies position and size only when all
// four values are present, while its zoom counts even if the geometry is incomplete.
TEST(MomentumPlacement, SlotEntryOnlyWhenCompleteAndZoomOnItsOwn) {
  using settings::MomentumSlotData;
  // The settings callback changes a default cache, and expected lists x, y, width, height,
  // saved_outer and zoom in that order.
  struct Case {
    const char* name;
    std::function<void(settings::AppCache&)> settings;
    momentum::MomentumPlacement expected;
  };
  // Slot 2 is asked for in each case. The first shows the built-in values, 500, 400, 800 by 500 at
  // zoom 1, which the later cases fall back to value by value.
  const Case cases[] = {
      {"nothing stored", [](settings::AppCache&) {}, {500, 400, 800, 500, false, 1.0}},
      {"fallback keys",
       [](settings::AppCache& c) {
         // A negative x is a valid stored position and must come through as it is; y and width
         // were not stored and keep 400 and 800.
         c.momentum_window_x = -20;
         c.momentum_window_height = 300;
         c.momentum_zoom = 1.5;
       },
       {-20, 400, 800, 300, false, 1.5}},
      {"complete entry",
       [](settings::AppCache& c) {
         // The height is returned as stored, 355, with saved_outer set to mark the entry's size as
         // an outer one. The fallback x of 1 loses to the entry's 10.
         c.momentum_by_slot["2"] = MomentumSlotData{10, 20, 640, 355, 0.8};
         c.momentum_window_x = 1;
       },
       {10, 20, 640, 355, true, 0.8}},
      {"entry without height: its zoom still counts",
       [](settings::AppCache& c) {
         // One missing value discards the entry's x, y and width too: the width becomes the
         // fallback 700, not 640, while the entry's zoom 2.5 still beats the fallback 1.5.
         c.momentum_by_slot["2"] = MomentumSlotData{10, 20, 640, std::nullopt, 2.5};
         c.momentum_window_width = 700;
         c.momentum_zoom = 1.5;
       },
       {500, 400, 700, 500, false, 2.5}},
      {"another slot's entry",
       [](settings::AppCache& c) {
         // Only slot 3 has an entry, so slot 2 must get the defaults rather than borrow from it.
         c.momentum_by_slot["3"] = MomentumSlotData{10, 20, 640, 355, 0.8};
       },
       {500, 400, 800, 500, false, 1.0}},
  };
  for (const auto& c : cases) {
    // A fresh cache for each case keeps one case's keys from leaking into the next.
    settings::AppCache cache = settings::app_cache_default();
    c.settings(cache);
    auto got = momentum::momentum_placement(cache, 2);
    EXPECT_EQ(got.x, c.expected.x) << c.name;
    EXPECT_EQ(got.y, c.expected.y) << c.name;
    EXPECT_EQ(got.width, c.expected.width) << c.name;
    EXPECT_EQ(got.height, c.expected.height) << c.name;
    EXPECT_EQ(got.saved_outer, c.expected.saved_outer) << c.name;
    EXPECT_EQ(got.zoom, c.expected.zoom) << c.name;
  }
}

// Follows one opening through its three states: hidden on the loading page, hidden on the widget
// page, then visible and focused.
TEST_F(MomentumTest, OpensHiddenOnTheLoadingPageThenTheWidgetAndRevealsLater) {
  ASSERT_EQ(*open(-77, 999), Json(nullptr));  // a game without a slot takes slot 0
  auto window = platform.fake_window("momentum-0");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->options.title, "Momentum");
  EXPECT_FALSE(window->options.visible);
  EXPECT_TRUE(window->options.decorations);
  EXPECT_TRUE(window->options.resizable);
  EXPECT_TRUE(window->options.zoom_keys);
  EXPECT_EQ(window->options.bridge, platform::BridgeWorld::Private);
  // Nothing is injected when the window is built; the widget scripts are run later, from the
  // page-load events.
  EXPECT_TRUE(window->options.scripts.empty());
  EXPECT_EQ(window->position, (platform::Position{500, 400}));
  EXPECT_EQ(window->size, (platform::Size{800, 500}));
  EXPECT_EQ(window->current_url, "tarvik://app/stats-loading.html?matchId=-77&widget=match.momentum");
  EXPECT_FALSE(window->visible);

  // Waits for any change of address first, so that a wrong widget address fails in the comparison
  // below with both texts shown instead of as a timeout.
  ASSERT_TRUE(run_until(
      [&] { return window->current_url != "tarvik://app/stats-loading.html?matchId=-77&widget=match.momentum"; }));
  EXPECT_EQ(*window->current_url, widget_site::momentum_widget_url(widget_site::widgets_page_url(), -77));
  // The match id has to appear in both the matches and the settings part, with its minus sign
  // kept.
  EXPECT_NE(
      window->current_url->find("matches:(matchId:-77,sportId:1,uniqueTournamentId:23755),settings:(matchId:-77)"),
      std::string::npos);
  // The page change alone must not reveal the window; that is a later step of its own.
  EXPECT_FALSE(window->visible);
  ASSERT_TRUE(run_until([&] { return window->visible; }));
  EXPECT_EQ(window->focus_count, 1);
}

// Game 41 is given slot 3, so the window is called momentum-3. A broken slot table must be
// reported, not treated like an unknown game that would take slot 0.
TEST_F(MomentumTest, TheGamesSlotNamesTheWindowAndAPoisonedSlotTableIsAnError) {
  (void)state.game_slots.slots.with([](auto& slots) { slots[41] = 3; });
  ASSERT_EQ(*open(5, 41), Json(nullptr));
  EXPECT_NE(platform.fake_window("momentum-3"), nullptr);

  // The exception leaves the callback while the table is held, which marks the lock as poisoned.
  // It is caught here only so that the test can go on to the next opening.
  try {
    (void)state.game_slots.slots.with([](auto&) -> int { throw std::runtime_error("task failed"); });
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(open(5, 41).error(), "poisoned lock: another task failed inside");
}

// A second opening for the same slot reuses the window: it is moved, sized and zoomed again and
// sent to the new match's loading page.
TEST_F(MomentumTest, AnOpenWindowIsReplacedRezoomedAndReloaded) {
  // The first opening's own steps (widget page, reveal) must not come between the two openings,
  // however slowly the test runs.
  momentum::momentum_delays() = {60s, 60s};
  ASSERT_TRUE(open(1, 0).ok());
  auto window = platform.fake_window("momentum-0");
  // A frame of 10 by 30 and a size unlike the saved one make the arithmetic below visible.
  window->frame = {10, 30};
  window->size = platform::Size{1000, 900};
  // Drops what the first opening recorded, so the list checked at the end belongs to the second
  // one alone.
  window->operations.clear();
  store([](settings::AppCache& c) { c.momentum_by_slot["0"] = {70, 80, 600, 400, 25.0}; });
  ASSERT_TRUE(open(2, 0).ok());
  // The same object, not merely a window with the same label.
  EXPECT_EQ(platform.fake_window("momentum-0"), window);
  EXPECT_EQ(window->position, (platform::Position{70, 80}));
  // The saved entry is the outer size with the height less 45; the frame is taken off again.
  EXPECT_EQ(*window->outer_size(), (platform::Size{600, 445}));
  // Stored height 400 plus 45 gives 445 outside; less the frame's 30 that leaves 415 inside.
  EXPECT_EQ(window->inner_size()->height, 415u);
  EXPECT_EQ(window->zoom, 10.0);  // a stored zoom is clamped when applied
  EXPECT_EQ(window->current_url, "tarvik://app/stats-loading.html?matchId=2&widget=match.momentum");
  // The whole list in order: geometry and zoom are set before the navigation, and nothing else is
  // recorded for the window.
  EXPECT_EQ(window->operations,
            (std::vector<std::string>{"set_outer_position", "set_inner_size", "set_zoom", "navigate"}));
}

// Saving on close and restoring on open must be exact inverses; an error in either would make the
// dashboard grow or shrink with each reopening.
TEST_F(MomentumTest, OpenCloseReopenKeepsTheWindowsSize) {
  (void)state.game_slots.slots.with([](auto& slots) { slots[8] = 1; });
  store([](settings::AppCache& c) { c.momentum_by_slot["1"] = {30, 40, 640, 360, std::nullopt}; });
  // The window manager frames the dashboard once it shows (it is built hidden).
  platform.window_frame = {10, 30};
  // The later rounds start from what the previous close saved, so even a small drift would show by
  // the second round.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(open(9, 8).ok());
    auto window = platform.fake_window("momentum-1");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->visible);
    EXPECT_EQ(window->position, (platform::Position{30, 40})) << round;
    // Shown and framed, its outer size is the saved one (the height less 45 stored).
    ASSERT_TRUE(run_until([&] {
      return window->visible && window->frame.width > 0 && window->size == platform::Size{630, 375};
    })) << round
        << ": " << window->size->width << "x" << window->size->height;
    EXPECT_EQ(*window->outer_size(), (platform::Size{640, 405}));
    // Closing is what writes the geometry back: 405 less 45 is again 360.
    platform.close_window(*window);
    ASSERT_EQ(platform.fake_window("momentum-1"), nullptr);
    auto saved = home.stored().momentum_by_slot.at("1");
    // The zoom must still be absent, since closing must not turn a zoom that was never chosen into
    // a stored one.
    EXPECT_EQ(saved, (settings::MomentumSlotData{30, 40, 640, 360, std::nullopt})) << round;
  }
}

// Saving a zoom touches three things that must stay apart: the slot's stored zoom, its stored
// geometry and the open window.
TEST_F(MomentumTest, ZoomIsClampedStoredAndAppliedWithoutTouchingTheGeometry) {
  store([](settings::AppCache& c) { c.momentum_by_slot["2"] = {1, 2, 300, 200, 1.0}; });
  ASSERT_TRUE(open(1, 0).ok());
  auto window = platform.fake_window("momentum-0");
  // The calls below come from the dashboard's own window while it shows a widget page, and are
  // accepted because they name that window's slot.
  const char* widget_page = "http://127.0.0.1:9/sportradar/widgets-demo#x";
  // The kept range runs from 0.2 to 10: 0.1 is raised to 0.2, 25 is lowered to 10, and 1.44 stays
  // as given.
  for (auto [given, kept] : {std::pair{0.1, 0.2}, std::pair{25.0, 10.0}, std::pair{1.44, 1.44}}) {
    ASSERT_EQ(*call("save_momentum_zoom", {{"zoom", given}, {"slotId", 0}}, "momentum-0", widget_page), Json(nullptr));
    EXPECT_EQ(window->zoom, kept);
    // Slot 0 had no entry, so saving creates one with the geometry left empty instead of writing
    // the window's current position and size.
    EXPECT_EQ(home.stored().momentum_by_slot.at("0"),
              (settings::MomentumSlotData{std::nullopt, std::nullopt, std::nullopt, std::nullopt, kept}));
  }
  // A slot without a window: stored only; another slot's entry keeps its geometry.
  ASSERT_EQ(*call("save_momentum_zoom", {{"zoom", 3.0}, {"slotId", 2}}), Json(nullptr));
  EXPECT_EQ(home.stored().momentum_by_slot.at("2"), (settings::MomentumSlotData{1, 2, 300, 200, 3.0}));
  // Saving for slot 2 must not rezoom the window of slot 0, which keeps the last value from the
  // loop.
  EXPECT_EQ(window->zoom, 1.44);
  // The slot's entry holds only its zoom: the next opening of slot 0 takes its geometry from the
  // fallback keys and applies the slot's own zoom.
  ASSERT_TRUE(settings::update_settings(app, [](settings::AppCache& c) {
                c.momentum_window_x = 40;
                c.momentum_window_y = 50;
                c.momentum_window_width = 640;
                c.momentum_window_height = 360;
                c.momentum_zoom = 2.0;
              }).ok());
  ASSERT_TRUE(open(1, 0).ok());
  ASSERT_EQ(platform.fake_window("momentum-0"), window);
  EXPECT_EQ(window->position, (platform::Position{40, 50}));
  // A fallback size is applied as it stands; the 45 is added only to the height of a complete slot
  // entry.
  EXPECT_EQ(window->size, (platform::Size{640, 360}));
  EXPECT_EQ(window->zoom, 1.44);
}

// The save has to succeed before the window changes. Otherwise the screen would show a zoom that
// the next opening does not restore.
TEST_F(MomentumTest, AnUnreadableSettingsFileFailsTheZoomSaveAndLeavesTheZoom) {
  ASSERT_TRUE(open(1, 0).ok());
  auto window = platform.fake_window("momentum-0");
  // A directory in place of the settings file makes reading fail, which differs from a missing
  // file.
  std::filesystem::create_directories(home.settings_file());  // exists, cannot be read as a file
  auto answer = call("save_momentum_zoom", {{"zoom", 2.0}, {"slotId", 0}});
  EXPECT_FALSE(answer.ok());
  // Still the zoom of the opening, not the requested 2.
  EXPECT_EQ(window->zoom, 1.0);
}

// An outside page inside a dashboard may report only for that dashboard's slot. The three refusals
// cover a command it may not send, another slot's zoom, and a report from a game window.
TEST_F(MomentumTest, OutsidePagesOnlyReportForTheirOwnDashboard) {
  ASSERT_TRUE(open(1, 0).ok());
  auto window = platform.fake_window("momentum-0");
  const char* widget_page = "https://widgets.example/sportradar/widgets-demo#x";
  testing::StderrCapture err;
  EXPECT_EQ(call("open_momentum_dashboard", {{"matchId", 1}, {"gameId", 0}}, "momentum-0", widget_page).error(),
            "Not allowed from this window.");
  EXPECT_EQ(call("save_momentum_zoom", {{"zoom", 2.0}, {"slotId", 1}}, "momentum-0", widget_page).error(),
            "Not allowed from this window.");
  EXPECT_EQ(call("momentum_processing_complete", {{"slotId", 0}}, "game-4", "https://bookmaker.example/").error(),
            "Not allowed from this window.");
  // The refusal is logged as well as answered, with the window's label and, as the first line
  // shows, the page's address.
  std::string lines = err.text();
  EXPECT_NE(lines.find("[guard] open_momentum_dashboard refused for webview 'momentum-0' at https://widgets.example"),
            std::string::npos);
  EXPECT_NE(lines.find("[guard] save_momentum_zoom refused"), std::string::npos);
  EXPECT_NE(lines.find("[guard] momentum_processing_complete refused for webview 'game-4'"), std::string::npos);
  EXPECT_FALSE(window->visible);
  // The command refused above for game-4 is accepted here, because momentum-0 reports for slot 0.
  EXPECT_EQ(*call("momentum_processing_complete", {{"slotId", 0}}, "momentum-0", widget_page), Json(nullptr));
  EXPECT_TRUE(window->visible);
}

// A repeated report is not skipped because the window is already visible: it takes the focus
// again, so two reports count as two.
TEST_F(MomentumTest, ProcessingCompleteShowsAndFocusesEvenAVisibleWindow) {
  ASSERT_TRUE(open(1, 0).ok());
  auto window = platform.fake_window("momentum-0");
  ASSERT_EQ(*call("momentum_processing_complete", {{"slotId", 0}}), Json(nullptr));
  ASSERT_EQ(*call("momentum_processing_complete", {{"slotId", 0}}), Json(nullptr));
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->focus_count, 2);
  // No window exists for slot 7; the answer is still null, not an error.
  EXPECT_EQ(*call("momentum_processing_complete", {{"slotId", 7}}), Json(nullptr));
}

// A widget page gets one script when it starts loading and the rest when it has finished; other
// pages get none.
TEST_F(MomentumTest, PageLoadsOfWidgetPagesGetTheScriptsInOrder) {
  store([](settings::AppCache& c) {
    c.momentum_by_slot["3"] = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1.2};
    c.momentum_zoom = 40.0;
  });
  (void)state.game_slots.slots.with([](auto& slots) { slots[2] = 3; });
  ASSERT_TRUE(open(1, 2).ok());
  auto window = platform.fake_window("momentum-3");
  auto early = script_loader().load("sir-momentum-hide-header-early.js");
  auto tracker = script_loader().load("sir-momentum-zoom-tracker.js");
  auto isolation = script_loader().load("sir-momentum-widget-isolation.js");
  // With an empty text here, the comparisons below would prove little.
  ASSERT_FALSE(early.empty());

  window->fire_page_load(PageLoad::Kind::Started, "tarvik://app/stats-loading.html?matchId=1&widget=match.momentum");
  window->fire_page_load(PageLoad::Kind::Finished, "tarvik://app/stats-loading.html?matchId=1&widget=match.momentum");
  // The capital S keeps this address from counting as a widget page.
  window->fire_page_load(PageLoad::Kind::Finished, "https://x.example/Sportradar/p");
  EXPECT_TRUE(window->scripts_run.empty());

  window->fire_page_load(PageLoad::Kind::Started, "https://widgets.sportradar.example/widgets-demo#a");
  EXPECT_EQ(window->scripts_run, std::vector<std::string>{early});
  // Moves the zoom away from the stored 1.2, so the check below proves that a finished load
  // applies it again.
  window->zoom = 1.0;
  window->fire_page_load(PageLoad::Kind::Finished, "https://widgets.sportradar.example/widgets-demo#a");
  // The slot number and zoom are set before the tracker and isolation scripts run, so both values
  // exist by then. The slot's 1.2 wins over the fallback 40.
  EXPECT_EQ(window->scripts_run, (std::vector<std::string>{early, "window.__momentumSlotId = 3;",
                                                           "window.__momentumZoom = 1.2;", tracker, isolation}));
  EXPECT_EQ(window->zoom, 1.2);

  // Without the slot's zoom the fallback applies, clamped; without any, 1.
  store([](settings::AppCache& c) { c.momentum_zoom = 40.0; });
  window->scripts_run.clear();
  window->fire_page_load(PageLoad::Kind::Finished, "http://127.0.0.1:8787/sportradar/widgets-demo#b");
  // Index 1 because a finished load sets the slot number first and the zoom second.
  EXPECT_EQ(window->scripts_run.at(1), "window.__momentumZoom = 10;");
  store([](settings::AppCache&) {});
  window->scripts_run.clear();
  window->fire_page_load(PageLoad::Kind::Finished, "http://127.0.0.1:8787/sportradar/widgets-demo#b");
  EXPECT_EQ(window->scripts_run.at(1), "window.__momentumZoom = 1;");
}

// The momentum and stats addresses must match character for character, including which parts are
// percent-encoded and which are not.
TEST(WidgetSite, AddressesAndTheSiteTest) {
  for (auto [url, expected] : {std::pair{"https://x.example/Sportradar/p", false},
                               std::pair{"https://widgets.sportradar.com/widgets-demo", true},
                               std::pair{"https://x.example/?q=sportradar", true},
                               std::pair{"tarvik://app/stats-loading.html?matchId=1&widget=match.momentum", false}})
    EXPECT_EQ(widget_site::is_sportradar_url(url), expected) << url;
  EXPECT_EQ(widget_site::percent_encode("match.lineUps"), "match.lineUps");
  // Space and slash are encoded, while the tilde, underscore and hyphen stay.
  EXPECT_EQ(widget_site::percent_encode("a b/c~_-"), "a%20b%2Fc~_-");
  // Encoding works on UTF-8 bytes, so one accented letter becomes two escapes. The percent sign is
  // escaped as well, which means that encoding a text twice changes it again.
  EXPECT_EQ(widget_site::percent_encode("é%"), "%C3%A9%25");
  EXPECT_EQ(widget_site::loading_page_url(-5, "a b/c"), "tarvik://app/stats-loading.html?matchId=-5&widget=a%20b%2Fc");
  // The momentum widget's address: the template with both match ids filled in, nothing else encoded.
  for (auto [match_id, id_text] : {std::pair{int64_t{12}, "12"}, std::pair{int64_t{-9001}, "-9001"}}) {
    const std::string id(id_text);
    EXPECT_EQ(widget_site::momentum_widget_url("https://w.example/widgets-demo", match_id),
              "https://w.example/widgets-demo#layout:(colorTheme:(colors:(away:%23FFCA18,background:%2300143C,"
              "base:%23ffffff,home:%230495E3,primary:%23FD2954),formula:solid)),matches:(matchId:" +
                  id + ",sportId:1,uniqueTournamentId:23755),settings:(matchId:" + id +
                  "),sidebar:(selected:styling),widget:(name:match.momentum)")
        << match_id;
  }
  // Unlike the loading page's address, the widget name goes in unencoded, space included, and
  // there is no tournament id.
  EXPECT_EQ(widget_site::stats_widget_url("https://w.example/widgets-demo", -3, "a b"),
            "https://w.example/widgets-demo#layout:(colorTheme:(colors:(away:%23FFCA18,background:%2300143C,"
            "base:%23FFFFFF,home:%230495E3,primary:%23FD2954),formula:solid)),matches:(matchId:-3,sportId:1),"
            "settings:(matchId:-3),sidebar:(selected:widgets),widget:(name:a b)");
  // Whole numbers lose their decimals, which gives the assignment of 10 or 1 seen in the page-load
  // test.
  EXPECT_EQ(momentum::script_number(1.0), "1");
  EXPECT_EQ(momentum::script_number(1.2), "1.2");
}

}  // namespace
}  // namespace tarvik
