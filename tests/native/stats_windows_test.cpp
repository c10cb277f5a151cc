// The live-statistics and prediction details windows over the fake platform with a real settings
// file: their commands, where the windows open, what a reopen does, the request reader, and who may
// call them from outside the program's own pages.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"
#include "stats_windows/panel_geometry.hpp"
#include "stats_windows/prediction_payload.hpp"
#include "stats_windows/stats_state.hpp"

namespace tarvik {
namespace {

using platform::Position;
using platform::Size;
using settings::AppCache;

// The typeof check lets the script run on a page that has not defined its refresh function yet.
// The tests compare the whole text with what the fake window ran, so a change of wording in the
// program must be made here too.
constexpr const char* kStatsRefresh = "typeof window.__refreshLiveStats === 'function' && window.__refreshLiveStats();";
constexpr const char* kDetailsRefresh =
    "typeof window.__refreshPredictionDetails === 'function' && window.__refreshPredictionDetails();";

// Drives the commands by name through the fixture's call and reads the results back from the fake
// windows, the stored payloads and the settings file.
class StatsWindowsTest : public testing::SettingsFixture {
 protected:
  // The default caller is a bookmaker page in the window of game 1001, so the payload must name
  // game 1001 or no game to get past the caller check. Tests with other payloads pass their own
  // label and address.
  Result<Json> open_stats(Json payload, const std::string& label = "game-1001",
                          const std::string& url = "https://bookmaker.example/live/1001") {
    return call("open_live_stats_window", {{"payload", std::move(payload)}}, label, url);
  }
  Result<Json> open_details(Json payload, const std::string& label = "game-1001",
                            const std::string& url = "https://bookmaker.example/live/1001") {
    return call("open_prediction_details_window", {{"payload", std::move(payload)}}, label, url);
  }
  Json stats_data() { return *call("get_live_stats_data", Json::object()); }
  Json details_data() { return *call("get_prediction_details_data", Json::object()); }
  // A failed assertion here returns from this helper only; the test that called it goes on and is
  // marked as failed.
  void save(const std::function<void(AppCache&)>& change) { ASSERT_TRUE(settings::update_settings(app, change).ok()); }
  // Takes a window away without its close request, as a new run of the program would find it.
  void forget(const std::string& label) {
    // With its usual handlers the platform answers a close by saving the window's place and hiding
    // it. The handlers are taken off for the one close, so the window really goes and the settings
    // file keeps what it had, and are then put back for the rest of the test. A label without a
    // window is skipped.
    auto handlers = platform.handlers();
    platform.set_handlers({});
    if (auto window = platform.fake_window(label)) (void)window->close();
    platform.set_handlers(handlers);
  }
  static Json stats_payload(int64_t game, const char* home) {
    return Json{{"gameId", game}, {"home", home}, {"away", "Chelsea"}, {"windows", {{"all", Json::object()}}}};
  }
  // Builds a request with one line in the object form, which is also the form the store gives
  // back. The label matters to tests that tell successive requests apart by it.
  static Json details_request(int64_t game, const char* label) {
    return Json{
        {"gameId", game}, {"totalLabel", label}, {"lines", Json::array({{{"text", "a // b"}, {"seconds", 70}}})}};
  }
};

// The payloads of the events named `name` that a window received (the settings merge of a close
// request sends its own).
std::vector<Json> events_named(const platform::fake::FakeWindow& window, const std::string& name) {
  std::vector<Json> out;
  for (const auto& [event, payload] : window.events)
    if (event == name) out.push_back(payload);
  return out;
}

TEST_F(StatsWindowsTest, FirstOpenBuildsTheLiveStatsWindowAndHandsItThePayload) {
  // A second window is open before the command runs, to show that the data event reaches other
  // windows as well as the new one.
  auto listener = platform.add_window("main", "tarvik://app/main.html");
  auto payload = stats_payload(1001, "Arsenal");
  auto answer = open_stats(payload);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, Json(nullptr));

  auto window = platform.fake_window("live-stats");
  ASSERT_TRUE(window);
  const auto& o = window->options;
  EXPECT_EQ(o.url, "tarvik://app/stats-panel.html");
  EXPECT_EQ(o.title, "Match stats");
  EXPECT_EQ(std::make_pair(o.width, o.height), std::make_pair(520.0, 380.0));
  EXPECT_EQ(std::make_pair(o.min_width, o.min_height), std::make_pair(320.0, 220.0));
  EXPECT_FALSE(o.position.has_value()) << "the window system places it";
  EXPECT_TRUE(o.resizable && o.decorations);
  EXPECT_FALSE(o.visible) << "built hidden, and shown once its size is fitted to the frame";
  EXPECT_TRUE(window->visible);
  EXPECT_FALSE(o.always_on_top || o.transparent || o.skip_taskbar);
  EXPECT_EQ(o.identity, platform::Identity::Main);
  EXPECT_EQ(window->icon_rgba_size, (std::optional<std::pair<uint32_t, uint32_t>>{{16u, 16u}}));
  EXPECT_EQ(window->operations, (std::vector<std::string>{"show", "focus"}));
  // The page gets the data in two ways: the event carries the payload, and this script asks the
  // page to refresh, after which it can read the stored payload by command.
  EXPECT_EQ(window->scripts_run, std::vector<std::string>{kStatsRefresh});
  ASSERT_EQ(listener->events.size(), 1u);
  EXPECT_EQ(listener->events[0], std::make_pair(std::string("live-stats-data"), payload));
  EXPECT_EQ(stats_data(), payload);
  EXPECT_FALSE(home.read_settings().has_value()) << "opening writes no settings";
}

TEST_F(StatsWindowsTest, SavedPlacesOfTheLiveStatsWindow) {
  // Width and height fall back to 520 and 380 separately, but a place counts only when both
  // coordinates are saved and lie on a monitor. In the last case 5000, 200 is dropped while the
  // saved height of 300 is still used, giving 520 x 300 with no position.
  struct Case {
    const char* name;
    std::function<void(AppCache&)> saved;
    double width, height;
    std::optional<Position> position;
  } cases[] = {
      {"nothing saved", [](AppCache&) {}, 520, 380, std::nullopt},
      {"only x", [](AppCache& c) { c.live_stats_x = 100; }, 520, 380, std::nullopt},
      {"only the width", [](AppCache& c) { c.live_stats_width = 600u; }, 600, 380, std::nullopt},
      {"all four",
       [](AppCache& c) {
         c.live_stats_x = 100;
         c.live_stats_y = -40;
         c.live_stats_width = 700u;
         c.live_stats_height = 500u;
       },
       700, 500, Position{100, -40}},
      {"a place on no monitor",
       [](AppCache& c) {
         c.live_stats_x = 5000;
         c.live_stats_y = 200;
         c.live_stats_height = 300u;
       },
       520, 300, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh settings file and no window, because an open that finds a window
    // shows it again without applying the saved place. Forgetting the window after the save is
    // fine, since that close does not write settings.
    std::filesystem::remove(home.settings_file());
    save(c.saved);
    forget("live-stats");
    ASSERT_TRUE(open_stats(stats_payload(1001, "Arsenal")).ok()) << c.name;
    auto window = platform.fake_window("live-stats");
    ASSERT_TRUE(window) << c.name;
    EXPECT_EQ(std::make_pair(window->options.width, window->options.height), std::make_pair(c.width, c.height))
        << c.name;
    EXPECT_EQ(window->options.position, c.position) << c.name;
  }
}

TEST_F(StatsWindowsTest, ReopeningShowsTheSameWindowWithTheNewPayloadWhetherShownOrHidden) {
  ASSERT_TRUE(open_stats(stats_payload(1001, "Arsenal")).ok());
  auto window = platform.fake_window("live-stats");
  // Set straight on the fake, as if the user had moved and resized the window. Both values differ
  // from the defaults, so a reopen that applied a place or size would show up below.
  window->position = Position{300, 200};
  window->size = Size{640, 410};
  // The shown pass must come first: the second pass closes the window to hide it, and the same
  // window object has to survive that.
  for (bool hidden : {false, true}) {
    if (hidden) (void)window->close();  // the close policy saves the place and hides the window
    ASSERT_EQ(platform.fake_window("live-stats"), window);
    EXPECT_EQ(window->visible, !hidden);
    // The fake keeps adding to its records, so they are emptied after the close and before the
    // open; what is compared below then comes from this open alone.
    window->operations.clear();
    window->scripts_run.clear();
    window->events.clear();
    auto payload = stats_payload(1001, hidden ? "Hidden" : "Shown");
    ASSERT_TRUE(open_stats(payload).ok());
    EXPECT_EQ(window->operations, (std::vector<std::string>{"show", "focus"})) << "neither moved nor resized";
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(window->scripts_run, std::vector<std::string>{kStatsRefresh});
    EXPECT_EQ(events_named(*window, "live-stats-data"), std::vector<Json>{payload});
    EXPECT_EQ(stats_data(), payload);
    EXPECT_EQ(window->position, (Position{300, 200}));
    EXPECT_EQ(window->size, (Size{640, 410}));
  }
}

TEST_F(StatsWindowsTest, UpdatesStoreAndReachAnExistingWindowWithoutShowingIt) {
  // Sent before any window exists. The payload must still be stored, so that a window opened later
  // has something to read.
  auto early = stats_payload(1001, "Early");
  EXPECT_EQ(*call("update_live_stats_window", {{"payload", early}}, "game-1001", "https://bookmaker.example/x"),
            Json(nullptr));
  EXPECT_EQ(platform.fake_window("live-stats"), nullptr) << "an update never builds the window";
  EXPECT_EQ(stats_data(), early);

  ASSERT_TRUE(open_stats(stats_payload(1001, "Arsenal")).ok());
  auto window = platform.fake_window("live-stats");
  (void)window->close();
  // The open and the close have left their own records. Without clearing them the check for no
  // operations at the end would fail on the earlier show and focus.
  window->operations.clear();
  window->events.clear();
  // Two game windows take turns: the window follows the last one.
  for (auto [game, name] : {std::pair<int64_t, const char*>{1001, "First"}, {2002, "Second"}, {1001, "First again"}}) {
    auto payload = stats_payload(game, name);
    ASSERT_TRUE(call("update_live_stats_window", {{"payload", payload}}, "game-" + std::to_string(game),
                     "https://bookmaker.example/x")
                    .ok());
    // Events pile up over the three turns, so the newest one is compared. Going back to game 1001
    // in the third turn shows that a game seen before is not held back.
    EXPECT_EQ(events_named(*window, "live-stats-data").back(), payload);
    EXPECT_EQ(stats_data(), payload);
  }
  EXPECT_TRUE(window->operations.empty()) << "a hidden window stays hidden";
  EXPECT_FALSE(window->visible);
}

TEST_F(StatsWindowsTest, NullPayloadsMissingPayloadsAndABrokenStore) {
  // Stores a real payload first, so that the null read back after the update can only come from
  // the update.
  ASSERT_TRUE(open_stats(stats_payload(1, "A"), "main", "tarvik://app/main.html").ok());
  ASSERT_TRUE(call("update_live_stats_window", {{"payload", nullptr}}, "main", "tarvik://app/main.html").ok());
  EXPECT_EQ(stats_data(), Json(nullptr));

  for (const char* name : {"open_live_stats_window", "update_live_stats_window"}) {
    // A key that is present with null is a valid payload, as above; a key that is absent is
    // refused before the command does its work, and the error names both the command and the key.
    auto refused = call(name, Json::object({{"data", 1}}), "main", "tarvik://app/main.html");
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_EQ(refused.error(), std::string("invalid args `payload` for command `") + name + "`: command " + name +
                                   " missing required key payload");
  }

  // An exception that leaves the callback breaks this store for the rest of the state's life. From
  // here on payloads are no longer kept and reads give null, but the commands still have to
  // succeed.
  try {
    (void)state.get<stats_windows::LiveStatsStore>().payload.with(
        [](std::optional<Json>&) { throw std::runtime_error("failed inside"); });
  } catch (const std::runtime_error&) {
  }
  // Removes the window left by the open at the top, so the next open has to build one while the
  // store is broken.
  forget("live-stats");
  EXPECT_EQ(*open_stats(stats_payload(1001, "A")), Json(nullptr)) << "the command goes on without storing";
  EXPECT_TRUE(platform.fake_window("live-stats"));
  EXPECT_EQ(*call("update_live_stats_window", {{"payload", 1}}, "main", "tarvik://app/main.html"), Json(nullptr));
  // Two payloads were sent after the exception, for game 1001 and the plain number 1, and neither
  // can be read back.
  EXPECT_EQ(stats_data(), Json(nullptr));
}

TEST_F(StatsWindowsTest, AnUnreadableSettingsFileStopsTheFirstOpenAfterThePayloadIsStored) {
  // A directory at the file's path makes the read fail with an error other than "not found", which
  // would merely mean that nothing is saved. The open stores the payload before it reads the
  // settings, so the payload is there although no window was built.
  std::filesystem::create_directories(home.settings_file());  // something there that cannot be read as text
  auto payload = stats_payload(1001, "Arsenal");
  auto answer = open_stats(payload);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Is a directory (os error 21)");
  EXPECT_EQ(platform.fake_window("live-stats"), nullptr);
  EXPECT_EQ(stats_data(), payload);
}

TEST_F(StatsWindowsTest, OutsidePagesActOnlyForTheirOwnGame) {
  const std::string page = "https://bookmaker.example/live/5";
  // A bookmaker page is let through when its label is exactly "game-" plus its number and the
  // payload names that game or none. "game-05" is refused for its leading zero and "odds-5" for
  // its prefix. The string "6" is no integer and so names no game, while 18446744073709551615 is
  // an integer beyond the signed 64-bit range and still counts as another game. The program's own
  // page may act for any game.
  struct Case {
    std::string label, url;
    Json payload;
    bool allowed;
  } cases[] = {
      {"game-5", page, {{"gameId", 5}}, true},
      {"game-5", page, {{"home", "no game id"}}, true},
      {"game-5", page, {{"gameId", "6"}}, true},  // not an integer: names no game
      {"game-5", page, {{"gameId", 6}}, false},
      {"game-5", page, {{"gameId", 18446744073709551615ull}}, false},
      {"odds-5", page, {{"gameId", 5}}, false},
      {"game-05", page, {{"gameId", 5}}, false},
      {"main", "tarvik://app/main.html", {{"gameId", 6}}, true},
  };
  for (const auto& c : cases) {
    for (const char* name : {"open_live_stats_window", "update_live_stats_window"}) {
      (void)state.get<stats_windows::LiveStatsStore>().payload.with([](std::optional<Json>& v) { v.reset(); });
      // The capture has to start before the call, and its text is taken before the checks, so that
      // it holds the output of this one command.
      testing::StderrCapture err;
      auto answer = call(name, {{"payload", c.payload}}, c.label, c.url);
      auto diagnostics = err.text();
      EXPECT_EQ(answer.ok(), c.allowed) << name << " " << c.label << " " << c.payload;
      if (c.allowed) continue;
      EXPECT_EQ(answer.error(), "Not allowed from this window.");
      // The diagnostic goes to stderr with the command and the label, whereas the caller gets only
      // the general refusal.
      EXPECT_NE(diagnostics.find(std::string("[guard] ") + name + " refused for webview '" + c.label + "'"),
                std::string::npos)
          << diagnostics;
      EXPECT_EQ(stats_data(), Json(nullptr)) << "nothing stored";
    }
  }
}

// ---- where a saved outer size puts the next run's window ----

TEST(PanelGeometry, SavedOuterSizesBecomeLogicalInnerSizes) {
  using stats_windows::inner_logical;
  // Nothing saved gives the default unchanged: neither the frame nor the scale is applied to 520.
  EXPECT_EQ(inner_logical(std::nullopt, 520, 40, 2), 520);
  EXPECT_EQ(inner_logical(700u, 520, 0, 1), 700);
  // The saved size is the outer one in physical pixels, so the frame comes off first and the scale
  // divides the rest: (1440 - 40) / 2 = 700. Dividing first would give 680.
  EXPECT_EQ(inner_logical(1440u, 520, 40, 2), 700);
  // Halves are kept: 1441 / 2 stays 720.5 rather than being rounded to a whole pixel.
  EXPECT_EQ(inner_logical(1441u, 520, 0, 2), 720.5);
  // The frame is larger than the saved size, 30 - 40 = -10, and the result stops at 0 instead of
  // going negative or wrapping around in unsigned arithmetic.
  EXPECT_EQ(inner_logical(30u, 520, 40, 1), 0) << "the minimum size then applies";
  EXPECT_EQ(inner_logical(600u, 520, 0, 0), 600) << "an unknown scale counts as 1";

  // Two monitors side by side, the second starting at x = 1920. A place at x = 2000 is therefore
  // valid, on the second monitor, while -500 and 9000 lie on neither.
  const std::vector<platform::Monitor> monitors{{0, 0, 1920, 1080, 1.0}, {1920, 0, 2560, 1440, 2.0}};
  using stats_windows::SavedPlace;
  EXPECT_EQ(stats_windows::place_when_both_saved(SavedPlace{100, 50}, monitors), (Position{100, 50}));
  EXPECT_EQ(stats_windows::place_when_both_saved(SavedPlace{2000, 50}, monitors), (Position{2000, 50}));
  // The two functions differ only in how they treat a missing coordinate: this one then gives no
  // place at all, the other takes 0 for it. Both give none for a place outside the monitors.
  EXPECT_EQ(stats_windows::place_when_both_saved(SavedPlace{100, std::nullopt}, monitors), std::nullopt);
  EXPECT_EQ(stats_windows::place_when_both_saved(SavedPlace{-500, 50}, monitors), std::nullopt);
  EXPECT_EQ(stats_windows::place_or_origin(SavedPlace{}, monitors), (Position{0, 0}));
  EXPECT_EQ(stats_windows::place_or_origin(SavedPlace{std::nullopt, 300}, monitors), (Position{0, 300}));
  EXPECT_EQ(stats_windows::place_or_origin(SavedPlace{9000, 300}, monitors), std::nullopt);
  // Without a monitor the scale is 1; with one, it is that monitor's own scale.
  EXPECT_EQ(stats_windows::expected_scale({}), 1.0);
  EXPECT_EQ(stats_windows::expected_scale({{0, 0, 100, 100, 2.0}}), 2.0);
}

TEST_F(StatsWindowsTest, AWindowClosedAndOpenedInTheNextRunKeepsItsOuterSize) {
  // A window manager's frame of 20 x 60 physical pixels at scale 2, given to windows once they show.
  platform.window_scale = 2.0;
  platform.window_frame = Size{20, 60};
  platform.monitor_list = {{0, 0, 3840, 2160, 2.0}};
  struct Panel {
    const char* label;
    std::function<Result<Json>()> open;
  } panels[] = {
      {"live-stats", [&] { return open_stats(stats_payload(1001, "A")); }},
      {"prediction-details", [&] { return open_details(details_request(1001, "+1")); }},
  };
  // Both windows go through the same cycle: open, resize, close, then three new runs that must
  // each end at the same outer size.
  for (const auto& panel : panels) {
    ASSERT_TRUE(panel.open().ok()) << panel.label;
    auto first = platform.fake_window(panel.label);
    // The frame arrives some time after the window is shown. Reading the outer size before that
    // would give the client area alone, and the comparison below would start from a wrong value.
    ASSERT_TRUE(run_until([&] { return first->frame == Size{20, 60}; })) << panel.label;
    first->size = Size{1000, 700};  // the user resizes the client area
    first->position = Position{400, 300};
    // Client area plus frame: 1000 + 20 by 700 + 60.
    auto outer = *first->outer_size();
    EXPECT_EQ(outer, (Size{1020, 760}));
    (void)first->close();  // saves the outer place and size
    // Several runs, because a mistake of one frame adds up. If the saved outer size were used as
    // the client size, the window would grow by 20 x 60 pixels with every run.
    for (int run = 0; run < 3; ++run) {
      // The close before this only hid the window and saved its size. This takes the window away
      // and leaves the settings, so the open builds a new one from them.
      forget(panel.label);
      ASSERT_TRUE(panel.open().ok()) << panel.label;
      auto next = platform.fake_window(panel.label);
      // The frame must be there before the sizes are compared. A window still without one could
      // already measure 1020 x 760 by its client area, and the wait would end before the size had
      // been fitted.
      EXPECT_TRUE(run_until([&] { return next->frame.width > 0 && *next->outer_size() == outer; }))
          << panel.label << " run " << run << ": " << next->outer_size()->width << "x" << next->outer_size()->height;
      EXPECT_EQ(next->position, (Position{400, 300})) << panel.label;
      (void)next->close();
    }
  }
}

TEST_F(StatsWindowsTest, AFrameThatShowsUpAfterTheWindowIsBuiltIsTakenOffOnce) {
  // These are outer sizes, frame included, but the frame of a new window is not known yet when it
  // is built.
  save([](AppCache& c) {
    c.live_stats_width = 800u;
    c.live_stats_height = 600u;
  });
  ASSERT_TRUE(open_stats(stats_payload(1001, "A")).ok());
  auto window = platform.fake_window("live-stats");
  // With no frame known, the whole saved size goes to the client area at first.
  EXPECT_EQ(window->size, (Size{800, 600}));
  window->frame = Size{10, 40};  // the window manager frames the shown window
  // The fit happens in work posted to the platform, which runs only when this thread calls
  // run_posted. The loop polls for up to 100 x 20 ms and stops once the frame of 10 x 40 has come
  // off 800 x 600.
  for (int i = 0; i < 100 && window->size != Size{790, 560}; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform.run_posted();
  }
  EXPECT_EQ(window->size, (Size{790, 560}));
  EXPECT_EQ(*window->outer_size(), (Size{800, 600}));

  // A window that the user resized before its frame was known keeps the user's size.
  forget("live-stats");
  ASSERT_TRUE(open_stats(stats_payload(1001, "A")).ok());
  window = platform.fake_window("live-stats");
  // The size has to change before the frame appears: the client area then no longer has the size
  // it was built with, which is how the user's resize differs from the case above.
  window->size = Size{900, 650};
  window->frame = Size{10, 40};
  // The expected outcome is that nothing changes, so there is no condition to poll for. Two rounds
  // of waiting and running posted work give a late fit the time to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  platform.run_posted();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  platform.run_posted();
  EXPECT_EQ(window->size, (Size{900, 650}));
}

// ---- the prediction details window ----

TEST(PredictionPayload, TheRequestReaderAcceptsAndRefuses) {
  // A request may be an object, with keys in any order and unknown ones ignored, or an array in
  // the order gameId, totalLabel, lines, rawPayload. The last may be left out, so three or four
  // elements are read while two or five are refused. A line has the same two forms, text then
  // seconds. The numbers probe the limits: -9223372036854775808 still fits the id but
  // 9223372036854775808 is one too many, as 4294967296 is for seconds.
  struct Case {
    const char* json;
    const char* error;  // null: accepted
  } cases[] = {
      {R"({"gameId":5,"totalLabel":"+3:25","lines":[]})", nullptr},
      {R"({"lines":[["a // b",70]],"extra":{"x":1},"rawPayload":null,"totalLabel":"","gameId":-9223372036854775808})",
       nullptr},
      {R"([0,"+1",[]])", nullptr},
      {R"([0,"+1",[],{"clock":"x"}])", nullptr},
      {R"({"gameId":1.5,"totalLabel":"","lines":[]})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"gameId":9223372036854775808,"totalLabel":"","lines":[]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"gameId":"5","totalLabel":"","lines":[]})", "invalid type: string \"5\", expected i64"},
      {R"({"totalLabel":"","lines":[]})", "missing field `gameId`"},
      {R"({"gameId":1})", "missing field `totalLabel`"},
      {R"({"gameId":1,"totalLabel":""})", "missing field `lines`"},
      {R"({"gameId":1,"totalLabel":3,"lines":[]})", "invalid type: integer `3`, expected a string"},
      {R"({"gameId":1,"totalLabel":"","lines":{}})", "invalid type: map, expected a sequence"},
      {R"({"gameId":1,"totalLabel":"","lines":[{"text":"a","seconds":61.5}]})",
       "invalid type: floating point `61.5`, expected u32"},
      {R"({"gameId":1,"totalLabel":"","lines":[{"text":"a","seconds":4294967296}]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"gameId":1,"totalLabel":"","lines":[{"text":"a","seconds":-1}]})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"gameId":1,"totalLabel":"","lines":[{"seconds":1}]})", "missing field `text`"},
      {R"({"gameId":1,"totalLabel":"","lines":["x"]})", "invalid type: string \"x\", expected struct PredictionLine"},
      {R"({"gameId":1,"totalLabel":"","lines":[["x"]]})",
       "invalid length 1, expected struct PredictionLine with 2 elements"},
      {R"({"gameId":1,"totalLabel":"","lines":[["x",1,2]]})", "invalid length 3, expected fewer elements in array"},
      {R"([0,"+1"])", "invalid length 2, expected struct OpenPredictionDetailsPayload with 4 elements"},
      {R"([0,"+1",[],null,5])", "invalid length 5, expected fewer elements in array"},
      {R"("text")", "invalid type: string \"text\", expected struct OpenPredictionDetailsPayload"},
  };
  for (const auto& c : cases) {
    // The JSON text itself must be valid, since Json::parse comes first; the refusals in the table
    // are about the shape and types of the values.
    auto read = stats_windows::read_prediction_payload(Json::parse(c.json));
    if (!c.error) {
      EXPECT_TRUE(read.ok()) << c.json << ": " << read.error();
    } else {
      // Asserted rather than expected, because the next line reads the error, which an accepted
      // request does not have.
      ASSERT_FALSE(read.ok()) << c.json;
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
  // Mixes both forms: the request and its first line are arrays, the second line is an object with
  // its keys swapped and an unknown key. Both lines must come out alike, and the absent fourth
  // element reads as null.
  auto pair =
      stats_windows::read_prediction_payload(Json::parse(R"([7,"+1",[["x // y",70],{"seconds":5,"text":"z","n":0}]])"));
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pair->game_id, 7);
  ASSERT_EQ(pair->lines.size(), 2u);
  EXPECT_EQ(pair->lines[0].text, "x // y");
  EXPECT_EQ(pair->lines[0].seconds, 70u);
  EXPECT_EQ(pair->lines[1].text, "z");
  EXPECT_EQ(pair->raw_payload, Json(nullptr));
}

TEST_F(StatsWindowsTest, FirstOpenBuildsThePredictionWindowAtTheSavedOrDefaultPlace) {
  // Unlike the live-statistics window, this one takes a missing coordinate as 0, so with nothing
  // saved it opens at 0, 0 and with only y = 300 at 0, 300. In the last case the place becomes
  // -3000, 0, which is on no monitor, and no position is given.
  struct Case {
    const char* name;
    std::function<void(AppCache&)> saved;
    double width, height;
    std::optional<Position> position;
  } cases[] = {
      {"nothing saved", [](AppCache&) {}, 750, 400, Position{0, 0}},
      {"only y", [](AppCache& c) { c.prediction_popup_y = 300; }, 750, 400, Position{0, 300}},
      {"all four",
       [](AppCache& c) {
         c.prediction_popup_x = 50;
         c.prediction_popup_y = 60;
         c.prediction_popup_width = 800u;
         c.prediction_popup_height = 450u;
       },
       800, 450, Position{50, 60}},
      {"a place on no monitor", [](AppCache& c) { c.prediction_popup_x = -3000; }, 750, 400, std::nullopt},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(home.settings_file());
    save(c.saved);
    forget("prediction-details");
    ASSERT_TRUE(open_details(details_request(1001, "+3:25")).ok()) << c.name;
    auto window = platform.fake_window("prediction-details");
    ASSERT_TRUE(window) << c.name;
    const auto& o = window->options;
    EXPECT_EQ(std::make_pair(o.width, o.height), std::make_pair(c.width, c.height)) << c.name;
    EXPECT_EQ(o.position, c.position) << c.name;
    EXPECT_EQ(o.url, "tarvik://app/prediction-details.html");
    EXPECT_EQ(o.title, "Added time prediction");
    EXPECT_EQ(std::make_pair(o.min_width, o.min_height), std::make_pair(400.0, 200.0));
    EXPECT_TRUE(o.resizable && o.decorations);
    EXPECT_FALSE(o.visible) << "built hidden, and shown once its size is fitted to the frame";
    EXPECT_TRUE(window->visible) << c.name;
    EXPECT_FALSE(o.always_on_top);
    EXPECT_EQ(window->scripts_run, std::vector<std::string>{kDetailsRefresh});
  }
}

TEST_F(StatsWindowsTest, ThePredictionRequestIsStoredWithoutItsGameAndHandedToThePage) {
  // The line comes as an array and the request has an unknown key. What is stored is rebuilt from
  // the fields that were read: the line becomes an object, and both the unknown key and gameId are
  // gone.
  Json request = {{"gameId", 1001},
                  {"totalLabel", "+3:25"},
                  {"extra", true},
                  {"rawPayload", nullptr},
                  {"lines", Json::array({Json::array({"a // b", 70})})}};
  ASSERT_TRUE(open_details(request).ok());
  Json expected = {{"totalLabel", "+3:25"},
                   {"lines", Json::array({{{"text", "a // b"}, {"seconds", 70}}})},
                   {"rawPayload", nullptr}};
  EXPECT_EQ(details_data(), expected);
  auto window = platform.fake_window("prediction-details");
  ASSERT_EQ(window->events.size(), 1u);
  EXPECT_EQ(window->events[0], std::make_pair(std::string("prediction-details-data"), expected));

  // A request that does not read changes nothing.
  for (Json bad : {Json{{"gameId", 1.5}, {"totalLabel", ""}, {"lines", Json::array()}},
                   Json{{"gameId", 1}, {"totalLabel", ""}, {"lines", {{{"text", "x"}, {"seconds", 61.5}}}}}}) {
    // The first request fails on its id, the second inside a line. Both must be refused before
    // anything is stored, so the earlier request is still there to be read.
    auto refused = open_details(bad);
    ASSERT_FALSE(refused.ok());
    // A search from position 0 that returns 0 means that the error starts with this text. The rest
    // of the message differs between the two requests.
    EXPECT_EQ(refused.error().rfind("invalid args `payload` for command `open_prediction_details_window`: invalid ", 0),
              0u)
        << refused.error();
    EXPECT_EQ(details_data(), expected);
  }

  // Reopening while shown: the new request reaches the page; the window stays where it is.
  window->events.clear();
  window->operations.clear();
  // A raw payload that is not null is passed on as it came, nested values included, both to the
  // store and in the event.
  Json raw = {{"clock", "2nd Half - 67:12"}, {"commentaries", Json::array()}};
  ASSERT_TRUE(
      open_details({{"gameId", 1001}, {"totalLabel", "+4"}, {"lines", Json::array()}, {"rawPayload", raw}}).ok());
  Json second = {{"totalLabel", "+4"}, {"lines", Json::array()}, {"rawPayload", raw}};
  EXPECT_EQ(window->events, (std::vector<std::pair<std::string, Json>>{{"prediction-details-data", second}}));
  EXPECT_EQ(window->operations, (std::vector<std::string>{"show", "focus"}));
  EXPECT_EQ(details_data(), second);
}

TEST_F(StatsWindowsTest, AnUnreadableSettingsFileStopsOnlyTheBuildOfThePredictionWindow) {
  std::filesystem::create_directories(home.settings_file());
  auto first = open_details(details_request(1001, "+1"));
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "Is a directory (os error 21)");
  EXPECT_EQ(platform.fake_window("prediction-details"), nullptr);
  // The request was stored before the settings were read, so it stays readable although the
  // command failed.
  EXPECT_EQ(details_data()["totalLabel"], "+1");

  std::filesystem::remove(home.settings_file());
  ASSERT_TRUE(open_details(details_request(1001, "+2")).ok());
  auto window = platform.fake_window("prediction-details");
  (void)window->close();
  // The close has just saved the window's place, so a regular file may be at this path again. It
  // has to go before a directory can be created there.
  std::filesystem::remove(home.settings_file());
  std::filesystem::create_directories(home.settings_file());
  window->events.clear();
  // The window exists, so the settings are not needed: the open still updates and shows it.
  EXPECT_EQ(*open_details(details_request(1001, "+3")), Json(nullptr));
  // Filtered by name, because the window can also receive events of other kinds.
  auto delivered = events_named(*window, "prediction-details-data");
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0]["totalLabel"], "+3");
  EXPECT_TRUE(window->visible);
}

TEST_F(StatsWindowsTest, OutsidePagesOpenThePredictionWindowOnlyForTheirOwnGame) {
  testing::StderrCapture err;
  auto refused = open_details(details_request(6, "+1"), "game-5", "https://bookmaker.example/live/5");
  // Taken right after the refused call, before the later calls in this test add output of their
  // own.
  auto diagnostics = err.text();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Not allowed from this window.");
  EXPECT_NE(diagnostics.find("[guard] open_prediction_details_window refused for webview 'game-5'"), std::string::npos);
  EXPECT_EQ(details_data(), Json(nullptr));
  EXPECT_EQ(platform.fake_window("prediction-details"), nullptr);

  EXPECT_TRUE(open_details(details_request(5, "+1"), "game-5", "https://bookmaker.example/live/5").ok());
  // The program's own page may open it for any game, here game 0, and this request replaces the
  // one that game 5 stored.
  EXPECT_TRUE(open_details(details_request(0, "+2"), "main", "tarvik://app/main.html").ok());
  EXPECT_FALSE(open_details(details_request(0, "+3"), "odds-5", "https://bookmaker.example/x").ok());
  // The refused call from "odds-5" carried "+3", so finding "+2" shows that the refusal came
  // before the store was touched.
  EXPECT_EQ(details_data()["totalLabel"], "+2");
  // Any window may read the stored request.
  EXPECT_EQ((*call("get_prediction_details_data", Json::object(), "game-9", "https://x.example/"))["totalLabel"], "+2");
}

}  // namespace
}  // namespace tarvik
