/*
 * Checks the odds, commentary, statistics and settings windows that go with a game, first their
 * rules alone and then the commands that open, size, redraw and close them. The OddsWindowPlan
 * tests call plain functions on rows of inputs: a saved text is parsed, a request is combined with
 * it and a scale into a size and place, and a start script is built. The OverlayWindowsTest tests
 * send commands by name to a fake platform, then read back its windows, the stored settings, the
 * events of the main window and stderr. The delayed repaint comes from posted closures, so tests
 * about it have to run those first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "games/game_stores.hpp"
#include "overlay/odds_window_plan.hpp"
#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"

namespace tarvik {
namespace {

using overlay::OddsWindowPlacement;
using overlay::OddsWindowRequest;
using overlay::SavedOddsGeometry;
using platform::Position;
using platform::Size;
using testing::kMainPage;

// ---- the odds window's plan: saved place, size and position rules

TEST(OddsWindowPlan, ReadsOnlyWholeSavedEntries) {
  struct Case {
    const char* text;
    std::optional<SavedOddsGeometry> expected;
  };
  // The four fields are x, y, width and height. The first two take the signed 32-bit range and the
  // last two the unsigned one, so 4294967295 is read as a width but 4294967296 is not, and
  // 2147483648 is already too large for x. A wrong count, an exponent, a negative width or a lone
  // sign gives no value at all, not a partly filled one. The white space row splits its literal
  // before the 5, since the hex escape would otherwise take that digit as its own.
  const Case cases[] = {
      {"10,-20,400,200", SavedOddsGeometry{10, -20, 400, 200}},
      {" 10 , -20 , 400 , 200 ", SavedOddsGeometry{10, -20, 400, 200}},
      {"+10,+20,+30,+40", SavedOddsGeometry{10, 20, 30, 40}},
      {"\xC2\xA0"
       "5,6,7,8\xE3\x80\x80",
       SavedOddsGeometry{5, 6, 7, 8}},  // Unicode white space
      {"-2147483648,2147483647,4294967295,0", SavedOddsGeometry{INT32_MIN, INT32_MAX, UINT32_MAX, 0}},
      {"10,20,30", std::nullopt},
      {"10,20,30,40,50", std::nullopt},
      {"10,20,-30,40", std::nullopt},
      {"1e3,20,30,40", std::nullopt},
      {"2147483648,0,1,1", std::nullopt},
      {"0,0,4294967296,1", std::nullopt},
      {"1,2,3,", std::nullopt},
      {"", std::nullopt},
      {"+,1,2,3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(overlay::parse_saved_odds_geometry(c.text), c.expected) << c.text;
}

// Zero in a request means not given. Width and height are chosen separately, from the request,
// then the saved entry, then 300 by 150, and requested sizes are held between 160 by 20 and 4096
// by 4096. The place is chosen as a pair in the same order, and its default moves by 30 per slot:
// slot 2 gives 260 + 2 * 30 = 320 on both axes.
TEST(OddsWindowPlan, SizeAndPlaceFromArgumentsSavedEntryOrDefaults) {
  struct Case {
    const char* what;
    OddsWindowRequest request;
    std::optional<SavedOddsGeometry> saved;
    // The planned size is logical and the planned place physical. At scale 2 a saved 800 by 400
    // therefore becomes 400 by 200 and an argument x of 100 becomes 200, while a saved place is
    // taken as it is.
    double scale;
    OddsWindowPlacement expected;
  };
  auto request = [](uint32_t slot, int32_t x, int32_t y, uint32_t w, uint32_t h) {
    OddsWindowRequest r;
    r.slot_id = slot;
    r.pos_x = x;
    r.pos_y = y;
    r.width = w;
    r.height = h;
    return r;
  };
  const SavedOddsGeometry saved{10, -20, 400, 200};
  // The last row shows that the slot offset wraps in 32 bits: UINT32_MAX acts as -1, which gives
  // 260 - 30 = 230 and not a place far off the screen.
  const Case cases[] = {
      {"defaults of slot 2", request(2, 0, 0, 0, 0), std::nullopt, 1, {300, 150, {320, 320}}},
      {"small sizes raised", request(0, 0, 0, 100, 10), std::nullopt, 1, {160, 20, {260, 260}}},
      {"large sizes lowered", request(0, 0, 0, 5000, 5000), std::nullopt, 1, {4096, 4096, {260, 260}}},
      {"saved entry", request(0, 0, 0, 0, 0), saved, 1, {400, 200, {10, -20}}},
      {"one argument position wins whole", request(0, 0, 50, 0, 0), saved, 1, {400, 200, {0, 50}}},
      {"width from the arguments, height saved", request(0, 0, 0, 500, 0), saved, 1, {500, 200, {10, -20}}},
      {"saved size is physical at scale 2",
       request(0, 0, 0, 0, 0),
       SavedOddsGeometry{10, 20, 800, 400},
       2,
       {400, 200, {10, 20}}},
      {"argument position is logical at scale 2", request(0, 100, 0, 0, 0), std::nullopt, 2, {300, 150, {200, 0}}},
      {"default place wraps for any slot", request(UINT32_MAX, 0, 0, 0, 0), std::nullopt, 1, {300, 150, {230, 230}}},
  };
  for (const auto& c : cases) EXPECT_EQ(overlay::plan_odds_window(c.request, c.saved, c.scale), c.expected) << c.what;
}

// The quote and the backslash in `home` must come out escaped, or the name would end its literal
// early and the rest would be read as code. `away` is left unset at first and still produces an
// assignment, so the page finds the variable in either case.
TEST(OddsWindowPlan, StartScriptHandsThePageItsGameAsScriptStrings) {
  OddsWindowRequest r;
  r.game_id = -42;
  r.slot_id = 3;
  r.game_url = "/live/9?locale=pt-pt";
  r.home = "a\"b\\c";
  EXPECT_EQ(
      overlay::odds_window_script(r),
      "window.__OVERLAY_GAME_ID=-42; window.__OVERLAY_SLOT_ID=3; window.__OVERLAY_GAME_URL=\"/live/9?locale=pt-pt\"; "
      "window.__OVERLAY_HT=\"a\\\"b\\\\c\"; window.__OVERLAY_AT=\"\"; window.__ODDS_ONLY=true; "
      "(function(){function p(){var r=document.documentElement;if(r)r.style.background='transparent';}"
      "p();document.addEventListener('DOMContentLoaded',p);})();");
  // A line break or other control character stays inside the string literal.
  r.home = "Home\nFC";
  // The length of 6 counts four letters and two control characters. The first of these has no
  // short escape and comes out in the four-digit form, the second as an escaped carriage return.
  r.away = std::string("Away\x01\r", 6);
  auto script = overlay::odds_window_script(r);
  EXPECT_NE(script.find("window.__OVERLAY_HT=\"Home\\nFC\";"), std::string::npos) << script;
  EXPECT_NE(script.find("window.__OVERLAY_AT=\"Away\\u0001\\r\";"), std::string::npos) << script;
  // A raw line feed inside a quoted script string is a syntax error, which would stop the whole
  // script and not just one assignment.
  EXPECT_EQ(script.find('\n'), std::string::npos);
}

// ---- the commands over the fake platform

class OverlayWindowsTest : public testing::SettingsFixture {
 protected:
  // The odds commands are sent from this window and the redock events are read from it, so it has
  // to exist before the first call.
  OverlayWindowsTest() { platform.add_window("main", kMainPage); }

  // Sends a complete request for game 7 in slot 2, with zero for place and size so that saved or
  // default values apply. Entries of `extra` replace those of the same name, so a test states just
  // what differs. The result is returned unchecked, which lets the error cases use this helper
  // too.
  Result<Json> open_odds(Json extra = Json::object()) {
    Json args = {{"gameId", 7}, {"slotId", 2}, {"gameUrl", "/live/7"}, {"posX", 0},
                 {"posY", 0},   {"width", 0},  {"height", 0}};
    for (auto& [k, v] : extra.items()) args[k] = v;
    return call("open_odds_window", args, "main", kMainPage);
  }

  // Gives null before the window is opened and after it is closed, so a test that needs the window
  // beyond its closing has to keep the pointer.
  std::shared_ptr<platform::fake::FakeWindow> odds() { return platform.fake_window("odds-7"); }

  // Runs posted closures until the delayed repaint of `window` (posted from a worker's timer) has
  // run: the repaint ends by putting the window back at its place.
  bool run_until_repainted(const std::shared_ptr<platform::fake::FakeWindow>& window) {
    // An entry left from earlier would end this wait at once, so `operations` has to be emptied
    // before the call.
    return run_until([&] {
      return std::find(window->operations.begin(), window->operations.end(), "set_outer_position") !=
             window->operations.end();
    });
  }

  // Opens the odds window of another game and runs its repaint: a repaint that an earlier call had
  // scheduled would have come due first.
  void run_a_later_repaint() {
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with its own
    // checks.
    ASSERT_TRUE(open_odds({{"gameId", 8}, {"gameUrl", "/live/8"}}).ok());
    auto later = platform.fake_window("odds-8");
    ASSERT_NE(later, nullptr);
    // Drops what the opening recorded, so that the wait below can end only at the repaint.
    later->operations.clear();
    ASSERT_TRUE(run_until_repainted(later));
  }
};

// Follows one window through its opening, its delayed repaint and a second open request. The null
// for `at` must reach the page as an empty string, not as a missing variable or an error.
TEST_F(OverlayWindowsTest, OpensAFramelessOverlayWindowOnTheOverlayPageAndRepaintsItOnce) {
  ASSERT_TRUE(open_odds({{"ht", "Home \"A\""}, {"at", nullptr}}).ok());
  auto window = odds();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->options.url, "tarvik://app/commentary-overlay.html");
  EXPECT_EQ(window->options.title, "Tarvik Skelmar Odds");
  EXPECT_FALSE(window->options.decorations);
  EXPECT_TRUE(window->options.transparent);
  EXPECT_TRUE(window->options.always_on_top);
  EXPECT_TRUE(window->options.resizable);
  EXPECT_EQ(window->options.identity, platform::Identity::Overlay);
  EXPECT_EQ(window->options.bridge, platform::BridgeWorld::AppPage);
  EXPECT_FALSE(window->options.gpu_compositing);
  EXPECT_EQ(window->options.min_width, 160);
  EXPECT_EQ(window->options.min_height, 40);
  EXPECT_EQ(window->size, (Size{300, 150}));
  EXPECT_EQ(window->position, (Position{320, 320}));
  ASSERT_EQ(window->options.scripts.size(), 1u);
  // The script sets variables on the page's own window object, so it has to run in the page's
  // world. In an isolated world the page would not see them.
  EXPECT_TRUE(window->options.scripts[0].page_world);
  EXPECT_FALSE(window->options.scripts[0].all_frames);
  EXPECT_NE(window->options.scripts[0].source.find("window.__OVERLAY_HT=\"Home \\\"A\\\"\"; window.__OVERLAY_AT=\"\";"),
            std::string::npos);
  EXPECT_EQ(window->icon_rgba_size, (std::pair<uint32_t, uint32_t>{256, 256}));
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->focus_count, 1);

  window->operations.clear();
  // Moves and resizes the window before the repaint is due. The repaint has to use the values of
  // its own moment: with those of the opening it would throw the window back to 320, 320 and 300
  // by 150.
  window->position = Position{55, 66};
  window->size = Size{310, 170};
  ASSERT_TRUE(run_until_repainted(window));
  // Whatever size the first call sets, the second puts the old one back, as the check below shows.
  // The place comes last, which is what run_until_repainted relies on to know that the repaint is
  // complete.
  EXPECT_EQ(window->operations, (std::vector<std::string>{"set_inner_size", "set_inner_size", "set_outer_position"}));
  EXPECT_EQ(window->size, (Size{310, 170}));
  EXPECT_EQ(window->position, (Position{55, 66}));

  // A second call only raises the open window: no new place, size or repaint.
  window->operations.clear();
  ASSERT_TRUE(open_odds({{"posX", 5}, {"width", 900}}).ok());
  EXPECT_EQ(window->operations, (std::vector<std::string>{"show", "focus"}));
  run_a_later_repaint();
  EXPECT_EQ(window->operations, (std::vector<std::string>{"show", "focus"}));
  EXPECT_EQ(window->size, (Size{310, 170}));
}

TEST_F(OverlayWindowsTest, AWindowClosedBeforeItsRepaintIsLeftAlone) {
  ASSERT_TRUE(open_odds().ok());
  // The shared pointer keeps the fake window alive after the platform has dropped it, so its
  // recorded operations can still be read.
  auto closed = odds();
  ASSERT_TRUE(call("close_odds_window", {{"gameId", 7}}, "main", kMainPage).ok());
  ASSERT_EQ(odds(), nullptr);
  ASSERT_TRUE(closed->closed);
  closed->operations.clear();
  // The repaint that was due for it finds no window of that label and touches none.
  run_a_later_repaint();
  EXPECT_EQ(closed->operations, std::vector<std::string>{});
  EXPECT_EQ(odds(), nullptr);
  // The helper's window for game 8 stays open, so the list holds one label.
  EXPECT_EQ(platform.closed_labels, std::vector<std::string>{"odds-7"});
}

TEST_F(OverlayWindowsTest, SettingsChooseStackingAndSavedPlace) {
  // Both settings are stored before the window is opened, as they are applied while it is built.
  // The slot is a text key here, and 2 is the slot that open_odds sends.
  ASSERT_TRUE(settings::update_settings(app, [](settings::AppCache& c) {
                c.overlay_always_on_top = false;
                c.odds_window_geom_by_slot["2"] = " 10 , -20 , 400 , 200 ";
              }).ok());
  // A y of 50 alone discards the saved place, x included, while the saved size still applies.
  ASSERT_TRUE(open_odds({{"posY", 50}}).ok());
  EXPECT_FALSE(odds()->options.always_on_top);
  EXPECT_EQ(odds()->size, (Size{400, 200}));
  EXPECT_EQ(odds()->position, (Position{0, 50}));
}

TEST_F(OverlayWindowsTest, ClosingSavesThePlaceUnderTheGamesSlotAndReopeningRestoresIt) {
  (void)state.game_slots.slots.with([](auto& m) { m[7] = 2; });
  // The close command receives just a game id. It finds the slot to save under in the game-to-slot
  // map filled above, not in the slotId of this call.
  ASSERT_TRUE(open_odds().ok());
  odds()->position = Position{-30, 40};
  odds()->size = Size{420, 90};
  // Starts from true, so that the false read back below must come from the close.
  ASSERT_TRUE(settings::update_settings(app, [](settings::AppCache& c) { c.odds_detached = true; }).ok());
  auto main = platform.fake_window("main");
  // Leaves the events of the close as the ones to search.
  main->events.clear();

  EXPECT_EQ(call("close_odds_window", {{"gameId", 7}}, "main", kMainPage).value(), Json(nullptr));
  EXPECT_EQ(odds(), nullptr);
  auto stored = home.stored();
  // Stored as x, y, width and height, the order in which the saved entry is parsed again.
  EXPECT_EQ(stored.odds_window_geom_by_slot.at("2"), "-30,40,420,90");
  EXPECT_EQ(stored.odds_detached, std::optional<bool>(false));
  std::vector<std::string> names;
  for (auto& [name, payload] : main->events) names.push_back(name);
  EXPECT_NE(std::find(names.begin(), names.end(), "odds-redock-7"), names.end());

  // The zeros that open_odds sends let the saved entry through, which completes the way from
  // window to text and back.
  ASSERT_TRUE(open_odds().ok());
  EXPECT_EQ(odds()->position, (Position{-30, 40}));
  EXPECT_EQ(odds()->size, (Size{420, 90}));
}

// Neither the stored docked state nor the event depends on a window being there. The id goes into
// the event name as signed text, which is why -5 gives two hyphens in a row.
TEST_F(OverlayWindowsTest, ClosingWithoutAWindowStillDocksAndAnnounces) {
  ASSERT_TRUE(settings::update_settings(app, [](settings::AppCache& c) { c.odds_detached = true; }).ok());
  auto main = platform.fake_window("main");
  EXPECT_EQ(call("close_odds_window", {{"gameId", -5}}, "main", kMainPage).value(), Json(nullptr));
  EXPECT_EQ(home.stored().odds_detached, std::optional<bool>(false));
  ASSERT_FALSE(main->events.empty());
  EXPECT_EQ(main->events.back().first, "odds-redock--5");
  EXPECT_EQ(main->events.back().second, Json(nullptr));
}

// The open call names slot 2, yet no entry appears under it: with no slot in the map, the close
// has no key to save under.
TEST_F(OverlayWindowsTest, AnOddsWindowWhoseGameHasNoSlotSavesNothing) {
  ASSERT_TRUE(open_odds().ok());
  ASSERT_TRUE(call("close_odds_window", {{"gameId", 7}}, "main", kMainPage).ok());
  EXPECT_TRUE(home.stored().odds_window_geom_by_slot.empty());
}

TEST_F(OverlayWindowsTest, ArgumentErrorsAndOutsideCallersTouchNoWindow) {
  EXPECT_NE(call("open_odds_window", {{"gameId", 7}, {"slotId", 2}}, "main", kMainPage).error().find("gameUrl"),
            std::string::npos);
  // A slot id is unsigned, so -1 is refused before a window is built.
  EXPECT_FALSE(open_odds({{"slotId", -1}}).ok());
  EXPECT_EQ(odds(), nullptr);

  platform.add_window("game-7", "https://bookmaker.example/live/7");
  const char* guarded[] = {
      "open_odds_window",          "close_odds_window",  "trigger_overlay_redraw",      "set_commentary_overlay_size",
      "resize_commentary_overlay", "show_stats_overlay", "open_overlay_settings_window"};
  // One set of arguments that serves the whole list of commands, so a refusal stems from the
  // calling window and not from a missing argument.
  Json args = {{"gameId", 7}, {"slotId", 2}, {"gameUrl", "/live/7"}, {"posX", 0},        {"posY", 0},
               {"width", 0},  {"height", 0}, {"deltaWidth", 0},      {"deltaHeight", 0}, {"show", true}};
  for (const char* command : guarded) {
    // A fresh capture for each command keeps the line of an earlier one from standing in for a
    // missing one.
    testing::StderrCapture err;
    EXPECT_EQ(call(command, args, "game-7", "https://bookmaker.example/live/7").error(),
              "Not allowed from this window.")
        << command;
    EXPECT_NE(err.text().find("[guard] "), std::string::npos) << command;
  }
  EXPECT_EQ(odds(), nullptr);
  EXPECT_EQ(platform.fake_window("overlay-settings"), nullptr);
}

// A redraw with nothing to redraw counts as done, while a size or visibility change that cannot be
// applied is an error for the caller.
TEST_F(OverlayWindowsTest, CommentaryAndStatsCommandsWithoutTheirWindows) {
  EXPECT_EQ(call("trigger_overlay_redraw", {{"gameId", 7}}).value(), Json(nullptr));
  EXPECT_EQ(call("set_commentary_overlay_size", {{"gameId", 7}, {"width", 0}, {"height", 0}}).error(),
            "Overlay window not found");
  EXPECT_EQ(call("resize_commentary_overlay", {{"gameId", 7}, {"deltaWidth", 1}, {"deltaHeight", 1}}).error(),
            "Overlay window not found");
  EXPECT_EQ(call("show_stats_overlay", {{"gameId", 7}, {"show", true}}).error(), "Stats overlay not found");
}

// Width is held between 280 and 4096, height between 20 and 4096. Setting takes 0 as a wish to
// keep the present value. Resizing adds its deltas first and applies the bounds even when both are
// 0, so 5000 by 10 becomes 4096 by 20. The extreme row needs sums wider than 32 bits: 4294967295 +
// 2147483647 must end at 4096 and 300 - 2147483648 at 20, without wrapping.
TEST_F(OverlayWindowsTest, CommentaryWindowSizesAreBoundedPerDimension) {
  struct Case {
    const char* command;
    Json args;
    Size before;
    Size after;
  };
  const Case cases[] = {
      {"set_commentary_overlay_size", {{"width", 0}, {"height", 300}}, {400, 200}, {400, 300}},
      {"set_commentary_overlay_size", {{"width", 100}, {"height", 5}}, {400, 200}, {280, 20}},
      {"set_commentary_overlay_size", {{"width", 9000}, {"height", 9000}}, {400, 200}, {4096, 4096}},
      {"set_commentary_overlay_size", {{"width", 0}, {"height", 0}}, {400, 200}, {400, 200}},
      {"resize_commentary_overlay", {{"deltaWidth", -1000}, {"deltaHeight", 0}}, {400, 200}, {280, 200}},
      {"resize_commentary_overlay", {{"deltaWidth", 0}, {"deltaHeight", 50}}, {400, 4070}, {400, 4096}},
      {"resize_commentary_overlay", {{"deltaWidth", 0}, {"deltaHeight", 0}}, {5000, 10}, {4096, 20}},
      {"resize_commentary_overlay",
       {{"deltaWidth", INT32_MAX}, {"deltaHeight", INT32_MIN}},
       {UINT32_MAX, 300},
       {4096, 20}},
  };
  auto window = platform.add_window("commentary-7", "tarvik://app/commentary-overlay.html");
  for (const auto& c : cases) {
    // The rows share one window, so its start size is set anew for each.
    window->size = c.before;
    Json args = c.args;
    args["gameId"] = 7;
    EXPECT_EQ(call(c.command, args).value(), Json(nullptr)) << c.command << args;
    EXPECT_EQ(window->size, c.after) << c.command << args;
  }
  // Physical pixels: at scale 2 the logical inner size is half.
  window->scale = 2;
  window->size = Size{400, 200};
  // The given 600 and the kept 200 both count as physical. Taken as logical, the width would end
  // at 1200.
  ASSERT_TRUE(call("set_commentary_overlay_size", {{"gameId", 7}, {"width", 600}, {"height", 0}}).ok());
  EXPECT_EQ(window->size, (Size{600, 200}));

  window->size.reset();
  // Even with both dimensions given, the command needs the present size and fails without it. The
  // redraw below meets the same lack and still answers null.
  EXPECT_EQ(call("set_commentary_overlay_size", {{"gameId", 7}, {"width", 300}, {"height", 300}}).error(),
            "size unavailable");
  EXPECT_EQ(call("trigger_overlay_redraw", {{"gameId", 7}}).value(), Json(nullptr));
}

TEST_F(OverlayWindowsTest, RedrawOfACommentaryWindowKeepsItsSizeAndPlace) {
  auto window = platform.add_window("commentary-7", "tarvik://app/commentary-overlay.html");
  window->size = Size{350, 500};
  window->position = Position{12, 34};
  ASSERT_EQ(call("trigger_overlay_redraw", {{"gameId", 7}}).value(), Json(nullptr));
  // This repaint is not delayed: its operations are there as soon as the call returns, so the test
  // has nothing to wait for.
  EXPECT_EQ(window->operations, (std::vector<std::string>{"set_inner_size", "set_inner_size", "set_outer_position"}));
  EXPECT_EQ(window->size, (Size{350, 500}));
  EXPECT_EQ(window->position, (Position{12, 34}));
}

// Hiding keeps the window and its page, so showing it again needs no new window.
TEST_F(OverlayWindowsTest, StatsOverlayIsHiddenNotClosedThenShownWithFocus) {
  auto window = platform.add_window("stats-7", "tarvik://app/x.html");
  ASSERT_EQ(call("show_stats_overlay", {{"gameId", 7}, {"show", false}}).value(), Json(nullptr));
  EXPECT_FALSE(window->visible);
  EXPECT_FALSE(window->closed);
  ASSERT_EQ(call("show_stats_overlay", {{"gameId", 7}, {"show", true}}).value(), Json(nullptr));
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->focus_count, 1);
}

// The command still answers: the overlay may have gone away meanwhile, but the failure is seen.
TEST_F(OverlayWindowsTest, StatsOverlayShowOrHideThatFailsIsADiagnosticLine) {
  struct Case {
    bool show;
    const char* failing;
    // The whole stderr text of the call, empty where nothing may be written.
    std::string line;
  };
  const Case cases[] = {
      {true, "show", "[overlay] show the statistics overlay: window 'stats-7' no longer exists\n"},
      {true, "focus", "[overlay] focus the statistics overlay: window 'stats-7' no longer exists\n"},
      {false, "hide", "[overlay] hide the statistics overlay: window 'stats-7' no longer exists\n"},
      {true, "hide", ""},  // an operation that showing does not use
  };
  auto window = platform.add_window("stats-7", "tarvik://app/x.html");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + (c.show ? " failing on show" : " failing on hide"));
    // Replaces the failing operations, so those of the row before do not carry over.
    window->failing = {c.failing};
    testing::StderrCapture capture;
    EXPECT_EQ(call("show_stats_overlay", {{"gameId", 7}, {"show", c.show}}).value(), Json(nullptr));
    EXPECT_EQ(capture.text(), c.line);
  }
}

TEST_F(OverlayWindowsTest, OverlaySettingsWindowIsOneWindowRaisedWhenOpen) {
  ASSERT_EQ(call("open_overlay_settings_window", Json::object()).value(), Json(nullptr));
  auto window = platform.fake_window("overlay-settings");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->options.url, "tarvik://app/overlay-settings.html");
  EXPECT_EQ(window->options.title, "Game Windows Settings");
  EXPECT_EQ(window->size, (Size{410, 900}));
  EXPECT_TRUE(window->options.decorations);
  EXPECT_EQ(window->options.identity, platform::Identity::Main);
  EXPECT_EQ(window->focus_count, 1);

  // Hidden directly on the fake, so the next call has to show the window and not merely focus it.
  window->visible = false;
  ASSERT_EQ(call("open_overlay_settings_window", Json::object()).value(), Json(nullptr));
  EXPECT_EQ(platform.fake_window("overlay-settings"), window);
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(window->focus_count, 2);

  // No close rule: a close request closes it, and the next call builds it anew.
  ASSERT_TRUE(window->close().ok());
  EXPECT_EQ(platform.fake_window("overlay-settings"), nullptr);
  ASSERT_TRUE(call("open_overlay_settings_window", Json::object()).ok());
  // `window` still holds the old object, so its address cannot be in use again, and a different
  // pointer proves a new window.
  EXPECT_NE(platform.fake_window("overlay-settings"), window);
}

}  // namespace
}  // namespace tarvik
