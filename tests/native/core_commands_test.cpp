#include <gtest/gtest.h>

#include "core/web_link.hpp"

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
  EXPECT_EQ(*call("dbg_log", {{"msg", "[panel] odds socket connected"}}, "game-3", "https://x.example/"),
            Json(nullptr));
  EXPECT_EQ(*call("dbg_log", {{"msg", ""}}), Json(nullptr));
  EXPECT_EQ(err.text(), "[panel] odds socket connected\n\n");
}

// Links are read as browsers read them: what must be encoded is encoded, international host names
// get their ASCII form; only what the URL rules refuse is refused.
TEST(WebLinkTest, LinksAreReadTheWayBrowsersReadThem) {
  struct Case {
    const char* text;
    const char* href;  // nullptr: refused
  } cases[] = {
      {"https://example.com/a b?q=x y#f g", "https://example.com/a%20b?q=x%20y#f%20g"},
      {"https://example.com/caf\xC3\xA9?s=\xC3\xA9", "https://example.com/caf%C3%A9?s=%C3%A9"},
      {"https://example.com/a|b?c|d", "https://example.com/a|b?c|d"},
      {"https://example.com/100%/x?p=5%", "https://example.com/100%/x?p=5%"},
      {"https://b\xC3\xBC"
       "cher.example/",
       "https://xn--bcher-kva.example/"},
      {"https://M\xC3\xBCNCHEN.de", "https://xn--mnchen-3ya.de/"},
      {"https://example.com/\"q\"<x>`{y}", "https://example.com/%22q%22%3Cx%3E%60%7By%7D"},
      {"https://example.com/?a='b'", "https://example.com/?a=%27b%27"},
      {"https://example.com:443/a/./b/../c", "https://example.com/a/c"},
      {"http://example.com:8080", "http://example.com:8080/"},
      {"https:\\\\example.com\\x", "https://example.com/x"},
      {"http:example.com/x", "http://example.com/x"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://[0:0:0:0:0:0:0:1]:81/", "http://[::1]:81/"},
      {"https://user:p@ss@example.com/", "https://user:p%40ss@example.com/"},
      {"https://EXAMPLE.com/P?Q#R", "https://example.com/P?Q#R"},
      {"https://", nullptr},
      {"https://exa mple.com/", nullptr},
      {"https://example.com:99999/", nullptr},
      {"https://example.com:8a/", nullptr},
      {"http://1.2.3.256/", nullptr},
      {"http://[::1/", nullptr},
      {"https://a<b.com/", nullptr},
      {"no scheme here", nullptr},
  };
  for (const auto& c : cases) {
    auto link = parse_web_link(c.text);
    if (!c.href) {
      EXPECT_TRUE(!link.ok() || link->href.empty()) << c.text << " gave " << (link.ok() ? link->href : "");
      continue;
    }
    ASSERT_TRUE(link.ok()) << c.text << ": " << link.error();
    EXPECT_EQ(link->href, c.href) << c.text;
  }
  auto mail = parse_web_link("mailto:someone@example.com");
  ASSERT_TRUE(mail.ok());
  EXPECT_EQ(mail->scheme, "mailto");
}

TEST_F(CoreCommandsTest, OpenUrlOpensOnlyWebLinks) {
  struct Case {
    const char* url;
    const char* error;  // nullptr: opened
    const char* opened;
    const char* line;
  } cases[] = {
      {"  https://Example.COM  ", nullptr, "https://example.com/", ""},
      {"HTTP://example.com/a b", nullptr, "http://example.com/a%20b", ""},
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
