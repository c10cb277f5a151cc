/*
 * Checks how the main window gets its size, place and zoom from saved settings, and how the
 * sign-in window gives way to it. The first test calls the planning and clamping functions
 * directly. The others send commands through the fixture, naming the calling window and its page,
 * and then compare the fake window, the session state and the stored settings. Tests that open the
 * main window add a sign-in window first, because the command is accepted from there and refused
 * from the main window.
 */
#include <gtest/gtest.h>

#include "main_window/main_window_commands.hpp"
#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"

namespace tarvik {
namespace {

using platform::Monitor;
using platform::Position;
using platform::Size;

// Width and height fall back separately: 500 by 700 becomes 1200 by 700, and 800 by 300 becomes
// 800 by 800. A position is either kept whole or dropped. On this 1920 by 1080 monitor the last
// accepted values are x = -120 on the left, x = 1840 on the right and y = 1000 at the bottom, and
// one pixel further gives no position.
TEST(MainWindowPlan, SizeAndPositionFromTheSavedGeometry) {
  const std::vector<Monitor> monitors{{0, 0, 1920, 1080}};
  struct Case {
    std::optional<Position> position;
    std::optional<Size> size;
    double width, height;
    std::optional<Position> placed;
  } cases[] = {
      {std::nullopt, std::nullopt, 1200, 800, std::nullopt},
      {Position{100, 100}, Size{500, 700}, 1200, 700, Position{100, 100}},
      {Position{-120, 0}, Size{800, 300}, 800, 800, Position{-120, 0}},
      {Position{-121, 0}, Size{800, 600}, 800, 600, std::nullopt},
      {Position{0, 1000}, Size{1300, 900}, 1300, 900, Position{0, 1000}},
      {Position{0, 1001}, Size{1300, 900}, 1300, 900, std::nullopt},
      {Position{1840, 0}, Size{600, 400}, 600, 400, Position{1840, 0}},
      {Position{1841, 0}, Size{600, 400}, 600, 400, std::nullopt},
  };
  for (const auto& c : cases) {
    auto plan = main_window::plan_main_window(c.position, c.size, monitors);
    EXPECT_EQ(plan.width, c.width);
    EXPECT_EQ(plan.height, c.height);
    EXPECT_EQ(plan.position, c.placed);
  }
  EXPECT_EQ(main_window::clamp_main_zoom(15), 10.0);
  EXPECT_EQ(main_window::clamp_main_zoom(0.1), 0.2);
  EXPECT_EQ(main_window::clamp_main_zoom(1.21), 1.21);
}

class MainWindowTest : public testing::SettingsFixture {
 protected:
  // The place and size set here are the ones the opening test later expects in the stored sign-in
  // geometry.
  std::shared_ptr<platform::fake::FakeWindow> login() {
    auto window = platform.add_window("login", "tarvik://app/index.html");
    window->position = Position{300, 200};
    window->size = Size{524, 600};
    return window;
  }
};

TEST_F(MainWindowTest, OpensTheGamesPanelAndReplacesTheSignInWindow) {
  login();
  auto answer = call("open_main_window", {{"sessionId", "s-1"}, {"username", "ana@example.com"}}, "login",
                     "tarvik://app/index.html");
  ASSERT_TRUE(answer.ok()) << answer.error();
  auto main = platform.fake_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->options.url, "tarvik://app/main.html");
  EXPECT_EQ(main->options.title, "Tarvik Skelmar");
  EXPECT_EQ(main->options.width, 1200);
  EXPECT_FALSE(main->options.decorations);
  // With the monitor's centre at 960, 540 and half of the 1200 by 800 default being 600, 400, the
  // window lands at 360, 140.
  EXPECT_EQ(main->position, (Position{960 - 600, 540 - 400})) << "centred on the cursor's monitor";
  EXPECT_EQ(platform.find_window("login"), nullptr);
  EXPECT_FALSE(platform.exit_code.has_value()) << "closing the sign-in window must not end the program";
  // The outer star unwraps what with() returns; the value compared is itself an optional, empty
  // until a sign-in.
  EXPECT_EQ(*state.app_state.session_id.with([](auto& v) { return v; }), std::optional<std::string>("s-1"));
  EXPECT_EQ(*state.app_state.username.with([](auto& v) { return v; }), std::optional<std::string>("ana@example.com"));
  auto stored = home.stored();
  ASSERT_TRUE(stored.login_window.has_value());
  EXPECT_EQ(stored.login_window->x, 300);
  EXPECT_EQ(stored.login_window->width, 524u);
}

TEST_F(MainWindowTest, RestoresTheSavedGeometryAndZoom) {
  login();
  // Saved before the command runs, because the geometry and the zoom are read while the window
  // opens. The saved width of 500 is replaced by 1200, while the height of 700 stays.
  ASSERT_TRUE(settings::update_settings(app, [](settings::AppCache& c) {
                c.main_window = settings::MainWindowGeometry{100, 100, 500, 700};
                c.main_zoom = 1.25;
              }).ok());
  ASSERT_TRUE(
      call("open_main_window", {{"sessionId", "s"}, {"username", "u"}}, "login", "tarvik://app/index.html").ok());
  auto main = platform.fake_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->options.width, 1200);
  EXPECT_EQ(main->options.height, 700);
  EXPECT_EQ(main->position, (Position{100, 100}));
  EXPECT_EQ(main->zoom, 1.25);
}

// The settings accept any number here, so the limits have to be applied when the window opens: 0
// and -3 become 0.2, 50 becomes 10, and 0.5 passes unchanged.
TEST_F(MainWindowTest, AHandEditedZoomReachesTheWebviewWithinItsRange) {
  for (auto [stored, applied] :
       {std::pair{0.0, 0.2}, std::pair{-3.0, 0.2}, std::pair{50.0, 10.0}, std::pair{0.5, 0.5}}) {
    login();
    ASSERT_TRUE(settings::update_settings(app, [&](settings::AppCache& c) { c.main_zoom = stored; }).ok());
    ASSERT_TRUE(
        call("open_main_window", {{"sessionId", "s"}, {"username", "u"}}, "login", "tarvik://app/index.html").ok());
    auto main = platform.fake_window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->zoom, applied) << stored;
    // Each round ends by closing the main window, so the next one opens a new window that has to
    // read its own stored zoom. The handlers are emptied before that close.
    platform.set_handlers({});
    (void)main->close();
  }
}

TEST_F(MainWindowTest, ItsZoomKeysWorkItsZoomIsKeptAndADropCannotNavigateIt) {
  login();
  // Only the fourth handler is filled in; it links the fake's zoom keys to the code that stores
  // and reports the zoom.
  platform.set_handlers(
      {{}, {}, {}, [this](platform::Window& w, double zoom) { main_window::keep_zoom_from_keys(app, w, zoom); }});
  ASSERT_TRUE(
      call("open_main_window", {{"sessionId", "s"}, {"username", "u"}}, "login", "tarvik://app/index.html").ok());
  auto main = platform.fake_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->options.zoom_keys);
  EXPECT_FALSE(main->options.drop_navigation);
  // Each zoom the keys set is kept and told to the page (clamped), whose wheel steps go on from it.
  // It is told within the key handler, so no input the loop handles after the keys can overtake it.
  for (auto [pressed, kept] : {std::pair{1.1, 1.1}, std::pair{1.25, 1.25}, std::pair{40.0, 10.0}}) {
    // Cleared each round so that the count below proves exactly one event per key press.
    main->events.clear();
    main->press_zoom_keys(pressed);
    EXPECT_EQ(home.stored().main_zoom, std::optional<double>(kept));
    ASSERT_EQ(main->events.size(), 1u) << pressed;
    EXPECT_EQ(main->events[0].first, "main-zoom-changed");
    EXPECT_EQ(main->events[0].second, (Json{{"zoom", kept}}));
  }
}

// The refusal has to come before any state changes, so the session id sent along must not be
// stored.
TEST_F(MainWindowTest, OnlyTheSignInWindowMayOpenIt) {
  platform.add_window("main", "tarvik://app/main.html");
  testing::StderrCapture err;
  EXPECT_EQ(call("open_main_window", {{"sessionId", "x"}, {"username", "y"}}, "main", "tarvik://app/main.html").error(),
            "Not allowed from this window.");
  EXPECT_EQ(*state.app_state.session_id.with([](auto& v) { return v; }), std::nullopt);
}

TEST_F(MainWindowTest, ZoomIsClampedStoredAndApplied) {
  auto main = platform.add_window("main", "tarvik://app/main.html");
  for (auto [given, kept] : {std::pair{15.0, 10.0}, std::pair{0.1, 0.2}, std::pair{1.21, 1.21}}) {
    ASSERT_TRUE(call("save_main_zoom", {{"zoom", given}}).ok());
    EXPECT_EQ(main->zoom, kept);
    EXPECT_EQ(home.stored().main_zoom, std::optional<double>(kept));
  }
  // A JSON integer has to be accepted where a fractional zoom is expected.
  EXPECT_TRUE(call("save_main_zoom", {{"zoom", 2}}).ok());
  EXPECT_EQ(main->zoom, 2.0);
}

}  // namespace
}  // namespace tarvik
