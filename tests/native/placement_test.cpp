/*
 * Checks the arithmetic that puts a window on a monitor and the startup step that uses it for the
 * sign-in window. The Placement tests call the functions directly with monitors at positive and
 * negative origins. The SetupHookTest tests put a hidden login window on a fake platform and run
 * setup_login_window, which restores a saved position that still fits a monitor, otherwise centres
 * on the monitor under the cursor, sets the icon and shows the window.
 */
#include <gtest/gtest.h>
#include <fstream>

#include "core/placement.hpp"
#include "core/script_loader.hpp"
#include "core/setup_hook.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

using platform::Monitor;
using platform::Position;

// The monitor size and the window size are halved separately: for a width of 525 that is 960 - 262
// = 698, where halving the difference of 1395 would give 697. A window larger than its monitor
// hangs over evenly, so 300 on 100 starts at 50 - 150 = -100.
TEST(Placement, CentresOnTheMonitor) {
  struct Case {
    Monitor monitor;
    int32_t w, h;
    Position expected;
  } cases[] = {
      {{0, 0, 1920, 1080}, 524, 600, {698, 240}}, {{-1366, 0, 1366, 768}, 524, 600, {-945, 84}},
      {{0, 0, 1920, 1080}, 525, 601, {698, 240}}, {{1920, -200, 2560, 1440}, 800, 600, {2800, 220}},
      {{0, 0, 100, 100}, 300, 300, {-100, -100}},
  };
  for (const auto& c : cases) EXPECT_EQ(centre_on_monitor(c.monitor, c.w, c.h), c.expected);
}

// A position may lie up to 120 left of the monitor and 40 above it, and must stay at least 80
// short of its right and bottom edges. The limits are inclusive: with x from 100 and a width of
// 1920, 1940 fits and 1941 does not.
TEST(Placement, SavedPositionMargins) {
  const Monitor m{100, 50, 1920, 1080};
  struct Case {
    int32_t x, y;
    bool fits;
  } cases[] = {
      {100 - 120, 50 - 40, true},   {100 - 121, 50, false},
      {100, 50 - 41, false},        {100 + 1920 - 80, 50, true},
      {100 + 1920 - 79, 50, false}, {100, 50 + 1080 - 80, true},
      {100, 50 + 1080 - 79, false}, {500, 500, true},
  };
  for (const auto& c : cases) EXPECT_EQ(position_fits_monitor(m, c.x, c.y), c.fits) << c.x << "," << c.y;
  const Monitor left{-1920, -300, 1920, 1080};
  EXPECT_TRUE(position_fits_monitor(left, -1500, -200));
  EXPECT_FALSE(monitor_for_saved_position({m}, -1500, -200).has_value());
  EXPECT_EQ(monitor_for_saved_position({m, left}, -1500, -200), left);
}

class SetupHookTest : public testing::CoreFixture {
 protected:
  // Starts hidden, so that a visible window later proves that the hook showed it.
  std::shared_ptr<platform::fake::FakeWindow> login() {
    auto window = platform.add_window("login");
    window->visible = false;
    window->size = platform::Size{524, 600};
    return window;
  }
};

TEST_F(SetupHookTest, CentresTheSignInWindowOnTheCursorMonitorAndShowsIt) {
  platform.monitor_list = {{0, 0, 1920, 1080}, {1920, 0, 1366, 768}};
  platform.cursor = platform::PointF{2000, 100};
  auto window = login();
  setup_login_window(app, {});
  // The cursor is on the second monitor, so x is 1920 + 683 - 262 = 2341.
  EXPECT_EQ(window->position, (Position{1920 + 683 - 262, 384 - 300}));
  EXPECT_TRUE(window->visible);
  ASSERT_TRUE(window->icon_rgba_size.has_value());
  EXPECT_EQ(window->icon_rgba_size->first, 256u);
}

TEST_F(SetupHookTest, ASignInWindowThatCannotShowIsADiagnosticLine) {
  auto window = login();
  window->failing = {"show"};
  platform.resources = std::filesystem::temp_directory_path();
  testing::StderrCapture capture;
  setup_login_window(app, {});
  EXPECT_EQ(capture.text(), "[startup] show the sign-in window: window 'login' no longer exists\n");
}

TEST_F(SetupHookTest, RestoresASavedPositionThatIsStillOnAMonitor) {
  auto window = login();
  // Exactly on the inclusive margins of a monitor at the origin; the next test goes one pixel
  // further left.
  setup_login_window(app, [] { return std::optional<Position>(Position{-120, -40}); });
  EXPECT_EQ(window->position, (Position{-120, -40}));
  EXPECT_TRUE(window->visible);
}

TEST_F(SetupHookTest, IgnoresASavedPositionOffEveryMonitor) {
  auto window = login();
  setup_login_window(app, [] { return std::optional<Position>(Position{-121, 10}); });
  EXPECT_EQ(window->position, (Position{698, 240}));
}

TEST_F(SetupHookTest, ShowsTheWindowEvenWhenTheCursorIsOverNoMonitor) {
  auto window = login();
  window->position = Position{5, 5};
  platform.cursor = platform::PointF{5000, 5000};
  platform.resources = std::filesystem::temp_directory_path();
  testing::StderrCapture err;
  setup_login_window(app, {});
  EXPECT_EQ(err.text(), "") << "the hook writes no line of its own";
  EXPECT_EQ(window->position, (Position{5, 5}));
  EXPECT_TRUE(window->visible);
  EXPECT_EQ(place_on_cursor_monitor(platform, "login", 10, 10).error(), "No monitor at cursor");
  // The cursor is still off the monitors, so this error shows that the window is looked up before
  // the monitor.
  EXPECT_EQ(place_on_cursor_monitor(platform, "nope", 10, 10).error(), "Window 'nope' not found");
}

TEST_F(SetupHookTest, WithoutASignInWindowOnlyTheScriptsFolderIsResolved) {
  testing::StderrCapture err;
  setup_login_window(app, [] {
    ADD_FAILURE() << "the settings must not be read without a sign-in window";
    return std::optional<Position>();
  });
  EXPECT_TRUE(platform.windows().empty());
}

TEST_F(SetupHookTest, TakesTheIdentityIconFromTheResourceDirectory) {
  auto dir = std::filesystem::temp_directory_path() / "tarvik-identity-test";
  std::filesystem::create_directories(dir / "Images");
  // The temporary stream closes the file at the end of this statement, before the hook looks for
  // it. The content need not be an icon, as just the path is compared.
  std::ofstream(dir / "Images" / "simple.ico") << "icon";
  platform.resources = dir;
  auto window = login();
  setup_login_window(app, {});
  EXPECT_EQ(window->icon_file, dir / "Images" / "simple.ico");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvik
