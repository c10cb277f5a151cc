#include <gtest/gtest.h>

#include "core/core_commands.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

class CoreCommandsTest : public testing::CoreFixture {};

TEST(PageLog, KeepsLinesAndTabsAndEscapesOtherControls) {
  EXPECT_EQ(page_log_text(""), "");
  EXPECT_EQ(page_log_text("a\nb\tc"), "a\nb\tc");
  EXPECT_EQ(page_log_text("red\x1b[31m\r!"), "red\\x1b[31m\\x0d!");
  EXPECT_EQ(page_log_text("ol\xC3\xA1"), "ol\xC3\xA1");
  std::string long_text(kMaxPageLogBytes + 10, 'x');
  auto capped = page_log_text(long_text);
  EXPECT_EQ(capped, std::string(kMaxPageLogBytes, 'x') + " [truncated]");
  std::string accent = std::string(kMaxPageLogBytes - 1, 'x') + "\xC3\xA1yyy";
  EXPECT_EQ(page_log_text(accent), std::string(kMaxPageLogBytes - 1, 'x') + " [truncated]");
}

TEST_F(CoreCommandsTest, DbgLogWritesThePageText) {
  testing::StderrCapture err;
  EXPECT_EQ(*call("dbg_log", {{"msg", "[panel] odds socket connected"}}, "game-3", "https://x.example/"), Json(nullptr));
  EXPECT_EQ(*call("dbg_log", {{"msg", ""}}), Json(nullptr));
  EXPECT_EQ(err.text(), "[panel] odds socket connected\n\n");
}

TEST_F(CoreCommandsTest, OpenUrlOpensOnlyWebLinks) {
  struct Case {
    const char* url;
    const char* error;  // nullptr: opened
    const char* opened;
    const char* line;
  } cases[] = {
      {"  https://Example.COM  ", nullptr, "https://example.com/", ""},
      {"HTTP://example.com/a b", "Not a valid link.", nullptr, ""},
      {"HTTPS://example.com/dl?x=1", nullptr, "https://example.com/dl?x=1", ""},
      {"mailto:someone@example.com", "Only http and https links can be opened.", nullptr,
       "[guard] open_url refused a non-web link (mailto)\n"},
      {"example.com", "Not a valid link.", nullptr, ""},
      {"javascript:alert(1)", "Only http and https links can be opened.", nullptr,
       "[guard] open_url refused a non-web link (javascript)\n"},
  };
  for (const auto& c : cases) {
    platform.opened_uris.clear();
    testing::StderrCapture err;
    auto answer = call("open_url", {{"url", c.url}}, "login", "tarvik://app/index.html");
    EXPECT_EQ(err.text(), c.line) << c.url;
    if (c.error) {
      EXPECT_EQ(answer.error(), c.error) << c.url;
      EXPECT_TRUE(platform.opened_uris.empty()) << c.url;
    } else {
      ASSERT_TRUE(answer.ok()) << c.url << ": " << answer.error();
      EXPECT_EQ(platform.opened_uris, std::vector<std::string>{c.opened});
    }
  }
}

TEST_F(CoreCommandsTest, OpenUrlIsRefusedOutsideTheSignInAndMainWindows) {
  testing::StderrCapture err;
  auto answer = call("open_url", {{"url", "https://example.com"}}, "game-4", "https://bookmaker.example/live/4?x#y");
  EXPECT_EQ(answer.error(), "Not allowed from this window.");
  EXPECT_EQ(err.text(), "[guard] open_url refused for webview 'game-4' at https://bookmaker.example\n");
  EXPECT_TRUE(platform.opened_uris.empty());
  platform.open_uri_fails = true;
  EXPECT_EQ(call("open_url", {{"url", "https://example.com"}}, "main").error(), "IO error");
}

TEST_F(CoreCommandsTest, WindowSizeHasAFloorAndGuardsOnlyTheSignInAndMainWindows) {
  auto game = platform.add_window("game-9", "https://bookmaker.example/live/9");
  auto login = platform.add_window("login", "tarvik://app/index.html");
  EXPECT_EQ(*call("set_overlay_window_size", {{"label", "game-9"}, {"width", 50}, {"height", 10}}, "game-9",
                  "https://bookmaker.example/live/9"),
            Json(nullptr));
  platform.run_posted();
  EXPECT_EQ(game->size, (platform::Size{120, 60}));

  testing::StderrCapture err;
  EXPECT_EQ(call("set_overlay_window_size", {{"label", "login"}, {"width", 600}, {"height", 700}}, "game-9",
                 "https://bookmaker.example/live/9")
                .error(),
            "Not allowed from this window.");
  EXPECT_TRUE(call("set_overlay_window_size", {{"label", "login"}, {"width", 600.5}, {"height", 700}}, "login",
                   "tarvik://app/index.html")
                  .ok());
  EXPECT_TRUE(call("set_overlay_window_size", {{"label", "Login"}, {"width", 1}, {"height", 1}}, "main",
                   "tarvik://app/main.html")
                  .ok());
  platform.run_posted();
  EXPECT_EQ(login->size, (platform::Size{601, 700}));
  EXPECT_EQ(err.text(), "[guard] set_overlay_window_size refused for webview 'game-9' at https://bookmaker.example\n");
}

}  // namespace
}  // namespace tarvik
