// The close-request policy by window label, the geometry savers it uses, and the setup hook's
// saved sign-in position, over the fake platform with a real settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/setup_hook.hpp"
#include "windows/window_events.hpp"
#include "settings/app_cache_json.hpp"
#include "settings/geometry_savers.hpp"
#include "settings_test_support.hpp"

namespace tarvik {
namespace {

using settings::AppCache;
using settings::MainWindowGeometry;
using settings::MomentumSlotData;

// A close travels one path in these tests: the fake window's close raises a close request, the
// installed handler passes it to handle_close_request, and whatever that posts waits until
// run_posted. The tests then compare three results: which windows are left, what the settings file
// holds, and whether an exit code was asked for. The platform and the settings home belong to the
// fixture, so a test that loops over cases has to reset them itself between rows.
class ClosePolicyTest : public testing::SettingsFixture {
 protected:
  ClosePolicyTest() { install_policy(); }
  void install_policy() {
    // Only the middle handler, the one for close requests, is filled in. It captures this, so the
    // policy works on the fixture's own app.
    platform.set_handlers(
        {{}, [this](platform::Window& w, platform::CloseRequest& r) { handle_close_request(app, w, r); }, {}});
  }
  // Removes every window without asking the policy.
  void discard_windows() {
    // With the policy still installed, a panel such as live-stats would turn its close into a hide
    // and stay in the platform, and other windows could write settings. The handlers therefore go
    // first and come back once the windows are closed.
    platform.set_handlers({});
    for (auto& window : platform.windows()) (void)window->close();
    install_policy();
  }
  std::shared_ptr<platform::fake::FakeWindow> open(const std::string& label, platform::Position position,
                                                   platform::Size size) {
    auto window = platform.add_window(label, "tarvik://app/x.html");
    window->position = position;
    window->size = size;
    return window;
  }
  // Giving a slot to a game that already has one replaces it, because the map is keyed by game id.
  void give_slot(GameId game, uint32_t slot) {
    (void)state.game_slots.slots.with([&](auto& map) { map[game] = slot; });
  }
  std::map<GameId, uint32_t> slots() {
    // Returns a copy taken inside with, so a test can compare it without holding on to the shared
    // map.
    return *state.game_slots.slots.with([](auto& map) { return map; });
  }
  // Closes `label` as the platform would and runs what the policy posted.
  void close(const std::string& label) {
    // The ASSERT below returns from this helper only. The calling test runs on after a missing
    // window, with the failure recorded.
    auto window = platform.fake_window(label);
    ASSERT_TRUE(window) << label;
    (void)window->close();
    // Work that the policy posts has not happened when close returns. Checks on events or on the
    // saved file belong after this call.
    platform.run_posted();
  }
  // A missing file reads as the defaults here, so this cannot tell "nothing written" from
  // "defaults written". Tests that care about the difference ask home.read_settings() directly.
  AppCache stored() { return home.read_settings() ? home.stored() : AppCache{}; }
  bool is_open(const std::string& label) { return platform.fake_window(label) != nullptr; }
};

TEST_F(ClosePolicyTest, SimpleLabelsEndHideOrCloseAndSaveTheirPlace) {
  // Each row closes one window placed at (-20, 30) with size 1200 by 800. The rows without a saver
  // include labels that only resemble a known one: different case, a missing or malformed number,
  // or a number outside its range. Those must close plainly and leave no file.
  struct Case {
    std::string label;
    // Whether a separate main window is open during the close. The two login rows differ only in
    // this: without a main window the close ends the program, with one it is an ordinary close.
    bool main_exists;
    bool exits;
    bool hidden;                           // prevented and hidden instead of closed
    std::function<void(AppCache&)> saved;  // the expected change to the defaults; none: no file
    // How many overlay-settings-changed events the listener window receives.
    int events;
  } cases[] = {
      {"login", false, true, false, {}, 0},
      {"login", true, false, false, {}, 0},
      {"main", false, true, false,
       [](AppCache& c) {
         c.main_window = MainWindowGeometry{-20, 30, 1200, 800};
       },
       1},
      {"live-stats", true, false, true,
       [](AppCache& c) {
         c.live_stats_x = -20;
         c.live_stats_y = 30;
         c.live_stats_width = 1200u;
         c.live_stats_height = 800u;
       },
       1},
      {"general-stats", true, false, true,
       [](AppCache& c) {
         c.stats_window_x = -20;
         c.stats_window_y = 30;
         c.stats_window_width = 1200u;
         c.stats_window_height = 800u;
       },
       1},
      {"prediction-details", true, false, true,
       [](AppCache& c) {
         c.prediction_popup_x = -20;
         c.prediction_popup_y = 30;
         c.prediction_popup_width = 1200u;
         c.prediction_popup_height = 800u;
       },
       1},
      {"Main", true, false, false, {}, 0},
      {"overlay-settings", true, false, false, {}, 0},
      {"momentum-+3", true, false, false,
       [](AppCache& c) {
         // The suffix "+3" parses as 3, so the entry goes under the key "3" and not under the text
         // of the label. The saved height is 45 less than the window's: 800 - 45 = 755. Zoom stays
         // empty because there was no earlier entry to take it from.
         c.momentum_by_slot["3"] = MomentumSlotData{-20, 30, 1200u, 755u, std::nullopt};
       },
       0},
      {"momentum--1", true, false, false, {}, 0},
      {"momentum-", true, false, false, {}, 0},
      {"momentum-4294967296", true, false, false, {}, 0},
      {"game-", true, false, false, {}, 0},
      {"game-x1", true, false, false, {}, 0},
      {"game-99999999999999999999", true, false, false, {}, 0},
      {"odds-7", true, false, false, {}, 0},  // no game in a slot: nothing saved
  };
  for (const auto& c : cases) {
    // The rows share one platform and one settings home. A file or exit code left by the row
    // before would satisfy or spoil the checks below.
    std::filesystem::remove(home.settings_file());
    platform.exit_code.reset();
    platform.closed_labels.clear();
    auto listener = platform.add_window("listener", "tarvik://app/main.html");
    // The row that closes the main window opens it itself, so the label is never registered twice.
    if (c.main_exists && c.label != "main") open("main", {0, 0}, {800, 600});
    auto window = open(c.label, {-20, 30}, {1200, 800});
    close(c.label);

    // An empty exit code means no exit was requested, which is different from an exit with code 0.
    EXPECT_EQ(platform.exit_code, c.exits ? std::optional<int>(0) : std::nullopt) << c.label;
    EXPECT_EQ(is_open(c.label), c.hidden) << c.label;
    if (c.hidden) {
      EXPECT_FALSE(window->visible) << c.label;
    }
    // An empty saver function converts to false, so such a row demands that no file exists at all,
    // not merely one full of defaults.
    EXPECT_EQ(home.read_settings().has_value(), static_cast<bool>(c.saved)) << c.label;
    if (c.saved) {
      // The whole cache is compared with the defaults plus this row's change, so a write to some
      // other field also fails.
      AppCache expected;
      c.saved(expected);
      EXPECT_EQ(stored(), expected) << c.label;
    }
    EXPECT_EQ(std::count_if(listener->events.begin(), listener->events.end(),
                            [](const auto& e) { return e.first == "overlay-settings-changed"; }),
              c.events)
        << c.label;
    // Hidden panels and the listener are still open here, and the next row reuses their labels.
    discard_windows();
  }
}

TEST_F(ClosePolicyTest, MainWindowEndsTheProgramEvenWhenItsPlaceCannotBeRead) {
  auto main = open("main", {1, 2}, {3, 4});
  // Makes the position unreadable while the size stays known. Half a geometry must not be saved,
  // and the failure must not stop the exit.
  main->position.reset();
  close("main");
  EXPECT_EQ(platform.exit_code, 0);
  EXPECT_FALSE(home.read_settings().has_value());
}

TEST_F(ClosePolicyTest, ClosingTheMainWindowSavesThePlacesOfTheOpenGameWindows) {
  open("main", {5, 6}, {1000, 700});
  // Slot 0 is a real slot and must be saved like any other, so one of the two games sits in it.
  give_slot(7, 0);
  give_slot(8, 3);
  open("game-7", {10, 20}, {360, 640});
  open("game-8", {-30, 40}, {300, 500});
  // The number in a momentum label is a slot, not a game id: this one belongs to game 8, which
  // holds slot 3.
  open("momentum-3", {50, 60}, {700, 400});
  open("live-stats", {70, 80}, {420, 380});
  close("main");
  EXPECT_EQ(platform.exit_code, 0);
  auto saved = stored();
  EXPECT_EQ(saved.main_window, (MainWindowGeometry{5, 6, 1000, 700}));
  // Keys are slot numbers as text, and the value is "x, y" with a space after the comma. Game 7 is
  // in slot 0, so its place is under "0" and not "7".
  EXPECT_EQ(saved.browser_coords, (std::map<std::string, std::string>{{"0", "10, 20"}, {"3", "-30, 40"}}));
  EXPECT_EQ(saved.browser_widths.at("3"), 300u);
  EXPECT_EQ(saved.browser_heights.at("0"), 640u);
  ASSERT_TRUE(saved.momentum_by_slot.count("3"));
  EXPECT_EQ(saved.momentum_by_slot.at("3").x, 50);
  EXPECT_EQ(saved.live_stats_x, 70);
  // Quitting also empties the slot map.
  EXPECT_TRUE(slots().empty());
}

// A window manager takes a window's frame away when it hides, so a hidden window's outer place and
// size would read as its client area's. Quitting leaves the places that hidden windows saved when
// they hid, and saves none for a window that never showed.
TEST_F(ClosePolicyTest, QuittingKeepsThePlacesThatHiddenWindowsSavedWhenTheyHid) {
  struct Panel {
    std::string label;
    // Answers nothing unless all four values are present, so a partly saved place fails the
    // comparison instead of passing as a smaller one.
    std::function<std::optional<MainWindowGeometry>(const AppCache&)> saved;
  } panels[] = {
      {"live-stats",
       [](const AppCache& c) -> std::optional<MainWindowGeometry> {
         if (!c.live_stats_x || !c.live_stats_y || !c.live_stats_width || !c.live_stats_height) return std::nullopt;
         return MainWindowGeometry{*c.live_stats_x, *c.live_stats_y, *c.live_stats_width, *c.live_stats_height};
       }},
      {"prediction-details",
       [](const AppCache& c) -> std::optional<MainWindowGeometry> {
         if (!c.prediction_popup_x || !c.prediction_popup_y || !c.prediction_popup_width || !c.prediction_popup_height)
           return std::nullopt;
         return MainWindowGeometry{*c.prediction_popup_x, *c.prediction_popup_y, *c.prediction_popup_width,
                                   *c.prediction_popup_height};
       }},
      {"general-stats",
       [](const AppCache& c) -> std::optional<MainWindowGeometry> {
         if (!c.stats_window_x || !c.stats_window_y || !c.stats_window_width || !c.stats_window_height)
           return std::nullopt;
         return MainWindowGeometry{*c.stats_window_x, *c.stats_window_y, *c.stats_window_width, *c.stats_window_height};
       }},
  };
  open("main", {5, 6}, {1000, 700});
  for (const auto& panel : panels) {
    auto window = open(panel.label, {100, 200}, {750, 400});
    // The frame adds to the outer size: 750 + 2 = 752 wide and 400 + 25 = 425 high. Once the
    // window is hidden the same reading would give 750 by 400, so a second save at quit would show
    // up as a changed size.
    window->frame = {2, 25};
    close(panel.label);  // saves the outer place and size, and hides the window without its frame
    ASSERT_FALSE(window->visible) << panel.label;
    EXPECT_EQ(panel.saved(stored()), (MainWindowGeometry{100, 200, 752, 425})) << panel.label;
  }
  // The slot is taken, so the dashboard below is left out of the file because it is hidden and not
  // because its slot is unknown.
  give_slot(9, 4);
  auto dashboard = open("momentum-4", {50, 60}, {700, 400});
  dashboard->visible = false;  // still waiting for its widget when the program is quit
  close("main");
  EXPECT_EQ(platform.exit_code, 0);
  auto saved = stored();
  for (const auto& panel : panels)
    EXPECT_EQ(panel.saved(saved), (MainWindowGeometry{100, 200, 752, 425})) << panel.label;
  EXPECT_EQ(saved.momentum_by_slot.count("4"), 0u) << "a dashboard that never showed has no place to keep";
}

TEST_F(ClosePolicyTest, HiddenPanelsStillHideWhenTheirPlaceCannotBeSaved) {
  auto stats = open("live-stats", {1, 2}, {3, 4});
  // The position can still be read, yet nothing is saved: a place needs both halves. The hide must
  // go ahead all the same.
  stats->size.reset();
  close("live-stats");
  EXPECT_TRUE(is_open("live-stats"));
  EXPECT_FALSE(stats->visible);
  EXPECT_FALSE(home.read_settings().has_value());
}

TEST_F(ClosePolicyTest, AnOddsWindowSavesUnderItsGamesSlot) {
  give_slot(7, 2);
  open("game-7", {0, 0}, {360, 200});
  open("odds-7", {1210, 40}, {300, 150});
  close("odds-7");
  // The odds form is "x,y,width,height" without spaces, unlike the "x, y" of the game windows. The
  // key is the slot 2 that game 7 holds, not the game id.
  EXPECT_EQ(stored().odds_window_geom_by_slot, (settings::TextMap{{"2", "1210,40,300,150"}}));
  EXPECT_TRUE(is_open("game-7"));
}

TEST_F(ClosePolicyTest, AGameWindowFreesItsSlotSavesEverythingAndClosesItsCompanions) {
  AppCache before;
  // The dashboard has no zoom to report when it closes, so this stored value must survive while
  // its place is overwritten.
  before.momentum_by_slot["4"].zoom = 1.5;
  // Slot 9 belongs to game 8, which is not closed. Both its stored place and its entry in the slot
  // map must come through untouched.
  before.browser_coords["9"] = "1, 1";
  home.write_settings(settings::app_cache_to_json_pretty(before));
  // Game ids may be negative. The label "game--5" is the prefix "game-" followed by -5.
  give_slot(-5, 4);
  give_slot(8, 9);
  open("game--5", {10, 20}, {360, 240});
  open("commentary--5", {-1920, 0}, {800, 600});
  open("stats--5", {5, -7}, {100, 100});
  open("odds--5", {1, 1}, {300, 150});
  open("momentum-4", {100, 100}, {640, 545});
  close("game--5");

  EXPECT_EQ(slots(), (std::map<GameId, uint32_t>{{8, 9}}));
  for (const char* label : {"game--5", "commentary--5", "stats--5", "odds--5", "momentum-4"})
    EXPECT_FALSE(is_open(label)) << label;
  AppCache expected = before;
  expected.browser_coords["4"] = "10, 20";
  expected.browser_widths["4"] = 360;
  expected.browser_heights["4"] = 240;
  expected.browser_stats_coords["4"] = "5, -7";
  // The dashboard's height of 545 is stored as 545 - 45 = 500, next to the zoom that was already
  // in the file.
  expected.momentum_by_slot["4"] = MomentumSlotData{100, 100, 640u, 500u, 1.5};
  EXPECT_EQ(stored(), expected);  // no odds geometry: the slot was already free
}

// The slot's window keys hold the game window's own place: a commentary window open beside it
// closes with it and writes nothing there, whether the game closes by its own close request or by
// the close command, and whether or not the game window's place can be read.
TEST_F(ClosePolicyTest, ClosingAGameWithItsCommentaryWindowOpenKeepsTheGameWindowsPlace) {
  struct Case {
    const char* how;
    bool by_command;
    bool game_place_readable;
    std::string coords;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"the game window's close", false, true, "10, 20", 360, 640},
      {"the close command", true, true, "10, 20", 360, 640},
      {"a game window whose place cannot be read", false, false, "300, 40", 340, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    discard_windows();
    // Seeds the slot with a place that matches neither open window. When the game window cannot be
    // read, these values must remain, and in the other rows the game window's own must replace
    // them.
    store([](AppCache& cache) {
      cache.browser_coords["2"] = "300, 40";
      cache.browser_widths["2"] = 340;
      cache.browser_heights["2"] = 700;
    });
    // Closing the game gives up its slot, so each row has to assign it again.
    give_slot(7, 2);
    auto game = open("game-7", {10, 20}, {360, 640});
    if (!c.game_place_readable) game->position.reset();
    // The position and height differ from both the seeded and the game window's values, so a save
    // from this window would be visible in any row.
    open("commentary-7", {1400, 60}, {340, 459});
    if (c.by_command)
      ASSERT_TRUE(call("close_game_window", {{"gameId", 7}}).ok());
    else
      close("game-7");
    EXPECT_FALSE(is_open("game-7"));
    EXPECT_FALSE(is_open("commentary-7"));
    auto saved = stored();
    EXPECT_EQ(saved.browser_coords, (settings::TextMap{{"2", c.coords}}));
    EXPECT_EQ(saved.browser_widths.at("2"), c.width);
    EXPECT_EQ(saved.browser_heights.at("2"), c.height);
  }
}

TEST_F(ClosePolicyTest, AGameWindowWithoutASlotOnlyClosesItsCompanions) {
  open("game-7", {10, 20}, {360, 240});
  open("commentary-7", {0, 0}, {1, 1});
  open("stats-7", {0, 0}, {1, 1});
  open("odds-7", {0, 0}, {1, 1});
  // A game without a slot must not be treated as if it held slot 0, so this dashboard has to stay
  // open.
  open("momentum-0", {0, 0}, {1, 1});
  close("game-7");
  for (const char* label : {"game-7", "commentary-7", "stats-7", "odds-7"}) EXPECT_FALSE(is_open(label)) << label;
  EXPECT_TRUE(is_open("momentum-0"));
  EXPECT_FALSE(home.read_settings().has_value());
}

TEST_F(ClosePolicyTest, ACompanionOrPanelThatCannotCloseOrHideIsADiagnosticLine) {
  struct Case {
    const char* closed;   // the window the user closes
    const char* refuses;  // the window whose close or hide fails
    const char* operation;
    std::string line;
  };
  const Case cases[] = {
      {"game-7", "commentary-7", "close",
       "[window] close the commentary window: window 'commentary-7' no longer exists\n"},
      {"game-7", "stats-7", "close", "[window] close the statistics overlay: window 'stats-7' no longer exists\n"},
      // The commentary window's close tries to take the odds window along, then the game's own.
      {"game-7", "odds-7", "close",
       "[window] close a companion window: window 'odds-7' no longer exists\n"
       "[window] close a companion window: window 'odds-7' no longer exists\n"},
      {"live-stats", "live-stats", "hide", "[window] hide a statistics window: window 'live-stats' no longer exists\n"},
      {"game-7", "game-8", "close", ""},  // another game's window is not asked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.refuses) + " refusing " + c.operation);
    // Every row starts with the same full set of windows, so the one that refuses is the only
    // source of a diagnostic line.
    for (const char* label : {"game-7", "commentary-7", "stats-7", "odds-7", "game-8", "live-stats"}) {
      auto window = open(label, {0, 0}, {1, 1});
      window->size.reset();  // nothing to save: the only line is the refusal's
    }
    // The fake fails the operations named in this list, on this window only. The capture starts
    // afterwards so that it holds just the output of the close.
    platform.fake_window(c.refuses)->failing = {c.operation};
    testing::StderrCapture capture;
    close(c.closed);
    EXPECT_EQ(capture.text(), c.line);
    // The refusal has to be lifted first, or discard_windows could not close this window and it
    // would remain for the next row.
    if (auto refusing = platform.fake_window(c.refuses)) refusing->failing.clear();
    discard_windows();
  }
}

TEST_F(ClosePolicyTest, ACommentaryWindowTakesItsOddsWindowAlong) {
  give_slot(7, 1);
  // The game window itself is not open. The slot entry alone is enough for the odds window to find
  // its key.
  open("commentary-7", {0, 0}, {500, 500});
  open("odds-7", {3, 4}, {300, 150});
  close("commentary-7");
  EXPECT_FALSE(is_open("odds-7"));
  AppCache expected;
  expected.odds_window_geom_by_slot["1"] = "3,4,300,150";  // the odds window's own close saves it
  // Nothing is stored for the commentary window, although it was open with a readable place and
  // its game had a slot.
  EXPECT_EQ(stored(), expected);
}

// ---- the savers -----------------------------------------------------------------------------------

TEST_F(ClosePolicyTest, PerSlotSaversWriteTheirFormsUnderTheSlotKey) {
  // These values lie in slots and fields that the calls below either do not touch or touch only in
  // part. They show that a saver merges into the file instead of replacing it.
  AppCache before;
  before.browser_coords["1"] = "7, 7";
  before.language = "pt";
  before.momentum_by_slot["2"].zoom = 1.5;
  home.write_settings(settings::app_cache_to_json_pretty(before));

  ASSERT_TRUE(settings::save_browser_geometry(app, 3, -1920, 0, 800, 600).ok());
  ASSERT_TRUE(settings::save_browser_geometry(app, 3, -1921, 1, 801, 601).ok());  // the later values win
  ASSERT_TRUE(settings::save_odds_window_geometry(app, 0, 10, 20, 300, 150).ok());
  ASSERT_TRUE(settings::save_stats_overlay_position(app, 31, 5, -7).ok());
  ASSERT_TRUE(settings::save_momentum_geometry(app, 2, 1, 2, 300, 545, std::nullopt).ok());  // keeps zoom 1.5
  ASSERT_TRUE(settings::save_momentum_geometry(app, 5, 1, 2, 300, 45, std::nullopt).ok());   // new entry
  ASSERT_TRUE(settings::save_momentum_geometry(app, 6, 1, 2, 300, 30, 1.25).ok());
  ASSERT_TRUE(settings::save_login_window_geometry(app, {698, 240, 524, 600}).ok());

  AppCache expected = before;
  expected.browser_coords["3"] = "-1921, 1";
  expected.browser_widths["3"] = 801;
  expected.browser_heights["3"] = 601;
  expected.odds_window_geom_by_slot["0"] = "10,20,300,150";
  expected.browser_stats_coords["31"] = "5, -7";
  // The stored height is the given one less 45, and never below zero: 545 gives 500, 45 gives 0,
  // and 30 also gives 0 rather than wrapping around as an unsigned number.
  expected.momentum_by_slot["2"] = MomentumSlotData{1, 2, 300u, 500u, 1.5};
  expected.momentum_by_slot["5"] = MomentumSlotData{1, 2, 300u, 0u, std::nullopt};
  expected.momentum_by_slot["6"] = MomentumSlotData{1, 2, 300u, 0u, 1.25};
  expected.login_window = MainWindowGeometry{698, 240, 524, 600};
  EXPECT_EQ(stored(), expected);
  // run_posted answers how many tasks it ran, so zero means that no notification was even queued.
  EXPECT_EQ(platform.run_posted(), 0);  // the per-slot savers tell no window
}

TEST_F(ClosePolicyTest, MainWindowSaverGoesThroughTheMerge) {
  settings::save_main_window_geometry(app);  // no main window: nothing
  EXPECT_FALSE(home.read_settings().has_value());
  auto listener = platform.add_window("listener", "tarvik://app/main.html");
  open("main", {5, 6}, {1000, 700});
  settings::save_main_window_geometry(app);
  // The change event is posted, not sent at once, so the listener has nothing to count before this
  // runs.
  platform.run_posted();
  EXPECT_EQ(stored().main_window, (MainWindowGeometry{5, 6, 1000, 700}));
  EXPECT_EQ(listener->events.size(), 1u);
}

TEST(WindowSlots, RemovingASlotAnswersItOnceAndABrokenLockAnswersNone) {
  GameSlotState slots;
  (void)slots.slots.with([](auto& map) { map[3] = 5; });
  // The removal reports the slot it took out, and the entry is gone afterwards. A caller can use
  // the answer to tell the first close of a game from a repeated one.
  EXPECT_EQ(remove_window_slot(slots, 3), 5u);
  EXPECT_EQ(remove_window_slot(slots, 3), std::nullopt);
  // An exception thrown inside with passes through to the caller, so it is caught here. The
  // removal that follows must answer with no slot and must not throw.
  try {
    (void)slots.slots.with([](auto&) -> int { throw std::runtime_error("failed"); });
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(remove_window_slot(slots, 3), std::nullopt);
}

TEST(WindowLabels, SuffixesParseAsTheirNumberTypes) {
  // Both parsers read the same label, but a slot is an unsigned 32-bit number and a game id a
  // signed 64-bit one. So 4294967296 is a valid game and no slot, and -1 likewise. The digits must
  // fill the whole suffix: a space before them, a letter after them or a bare sign gives nothing,
  // as does a different prefix.
  struct Case {
    const char* label;
    std::optional<uint32_t> slot;
    std::optional<int64_t> game;
  } cases[] = {
      {"x-3", 3u, 3},
      {"x-+3", 3u, 3},
      {"x--1", std::nullopt, -1},
      {"x-4294967295", 4294967295u, 4294967295},
      {"x-4294967296", std::nullopt, 4294967296},
      {"x-9223372036854775807", std::nullopt, INT64_MAX},
      {"x--9223372036854775808", std::nullopt, INT64_MIN},
      {"x-9223372036854775808", std::nullopt, std::nullopt},
      {"x-", std::nullopt, std::nullopt},
      {"x-+", std::nullopt, std::nullopt},
      {"x- 1", std::nullopt, std::nullopt},
      {"x-1a", std::nullopt, std::nullopt},
      {"y-1", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(label_slot(c.label, "x-"), c.slot) << c.label;
    EXPECT_EQ(label_game_id(c.label, "x-"), c.game) << c.label;
  }
}

// ---- the saved sign-in position ------------------------------------------------------------

TEST_F(ClosePolicyTest, SetupHookRestoresASavedSignInPositionThatStillLiesOnAMonitor) {
  struct Case {
    // The raw text of the settings file, so that malformed files can be tried too. The geometry
    // may be an object or an array in the order x, y, width, height. Text after the object, or a
    // missing closing brace, makes the whole file unusable even though the position in it could be
    // read.
    std::string file;
    // The centred place follows from the window's own size of 524 by 600: 698 + 262 = 960 and 240
    // + 300 = 540 is the middle point.
    platform::Position expected;
  } cases[] = {
      {"", {698, 240}},  // no file: centred on the cursor's monitor
      {R"({"login_window":{"x":100,"y":200,"width":1,"height":1}})", {100, 200}},
      {R"({"login_window":[-120,-40,524,600]})", {-120, -40}},
      {R"({"login_window":{"x":1841,"y":200,"width":524,"height":600}})", {698, 240}},  // off the monitor
      {R"({"login_window":{"x":100,"y":200,"width":1,"height":1}} trailing)", {698, 240}},
      {R"({"login_window":{"x":100,"y":200,"width":1,"height":1})", {698, 240}},  // truncated
  };
  for (const auto& c : cases) {
    std::filesystem::remove(home.settings_file());
    if (!c.file.empty()) home.write_settings(c.file);
    auto login = platform.add_window("login");
    // The size is set before the hook runs because centring depends on it. The saved 1 by 1 of
    // some rows would give a different place if it were used.
    login->size = platform::Size{524, 600};
    // Starting hidden makes the visibility check below meaningful: the hook has to show the window
    // in every row, including those with an unusable file.
    login->visible = false;
    testing::StderrCapture err;  // the script loader's line about the missing resource directory
    // The hook receives the saved position through a callback, so the file is read by the settings
    // code and the hook only decides whether to use the answer.
    setup_login_window(app, [this] { return settings::read_saved_login_position(app); });
    EXPECT_EQ(login->position, c.expected) << c.file;
    EXPECT_EQ(login->size, (platform::Size{524, 600})) << "the saved size is never applied";
    EXPECT_TRUE(login->visible);
    discard_windows();
  }
}

}  // namespace
}  // namespace tarvik
