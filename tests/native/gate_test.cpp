/*
 * Checks how web addresses are read and how the gate admits or refuses a caller by its window
 * label and its page's origin. The address tests fix the parsing, the refusal reasons and the
 * origins that the gate's answers turn on. The gate tests build a Caller by hand from a label and
 * either an address or an error, and capture stderr before the call, so that the returned status
 * and the logged line are checked together.
 */
#include <gtest/gtest.h>

#include "core/gate.hpp"
#include "base/web_url.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

struct OriginCase {
  const char* url;
  bool app_origin;
  const char* serialized_origin;
};

TEST(WebUrl, AppOriginAndOriginSerialisation) {
  const OriginCase cases[] = {
      {"tarvik://app/index.html", true, "null"},
      {"tarvik://app:9000/main.html?x=1#y", true, "null"},
      {"tarvik://APP/index.html", false, "null"},
      {"TARVIK://app/", true, "null"},
      {"http://tarvik.localhost/index.html", true, "http://tarvik.localhost"},
      {"https://TARVIK.localhost/", true, "https://tarvik.localhost"},
      {"http://tarvik.localhost:80/", true, "http://tarvik.localhost"},
      {"https://tarvik.localhost:443/x", true, "https://tarvik.localhost"},
      {"http://tarvik.localhost:8080/", false, "http://tarvik.localhost:8080"},
      {"https://bookmaker.example/en/live/123?lang=x#frag", false, "https://bookmaker.example"},
      {"HTTPS://Sports.Example.COM:8443/a", false, "https://sports.example.com:8443"},
      {"about:blank", false, "null"},
      {"blob:https://bookmaker.example/0d1f-22", false, "https://bookmaker.example"},
      {"blob:tarvik://app/0d1f", false, "null"},
      {"file:///tmp/x.html", false, "null"},
      {"ws://feed.example:80/socket", false, "ws://feed.example"},
      {"data:text/html,hi", false, "null"},
  };
  for (const auto& c : cases) {
    auto url = parse_web_url(c.url);
    ASSERT_TRUE(url.ok()) << c.url << ": " << url.error();
    EXPECT_EQ(is_app_origin(*url), c.app_origin) << c.url;
    EXPECT_EQ(serialize_origin(*url), c.serialized_origin) << c.url;
  }
}

// Accepted input is rewritten: scheme and host go to lower case, a default port is dropped, an
// empty path becomes a slash, backslashes become slashes and a tab inside the host is removed.
TEST(WebUrl, NormalisesLinksAsBrowsersDo) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://Example.COM", "https://example.com/"},
      {"http://example.com:80/a?b#c", "http://example.com/a?b#c"},
      {"https://example.com:8443", "https://example.com:8443/"},
      {"http:\\\\example.com\\path", "http://example.com/path"},
      {"https://exa\tmple.com/", "https://example.com/"},
  };
  for (const auto& [input, expected] : cases) {
    auto url = parse_web_url(input);
    ASSERT_TRUE(url.ok()) << input;
    EXPECT_EQ(url->serialize(), expected) << input;
  }
  // 99999 is over 65535, the highest port; the others lack a scheme or a host.
  for (const char* bad : {"example.com", "/relative/path", "", "http://", "https://host:99999/"})
    EXPECT_FALSE(parse_web_url(bad).ok()) << bad;
}

// Addresses the reader refuses (it takes only what is valid as it stands, international host names
// and unencoded characters included), each with the reason in its text.
TEST(WebUrl, SaysWhyAnAddressIsRefused) {
  // A scheme starts with a letter and holds no space, so "1http:" and "ht tp:" count as no scheme
  // and give the same reason as a relative address. The first host literal is split because the c
  // after the escape is a hex digit and would be read into it.
  const std::pair<const char*, const char*> cases[] = {
      {"example.com", "relative URL without a base"},
      {"/relative/path", "relative URL without a base"},
      {"1http://example.com/", "relative URL without a base"},
      {"ht tp://example.com/", "relative URL without a base"},
      {"https://b\xC3\xBC"
       "cher.example/",
       "host is not ASCII"},
      {"https://exa mple.com/", "host has a space"},
      {"https://a<b.com/", "host has '<', which must be percent-encoded"},
      {"https://ex%zzample.com/", "host has a '%' that starts no percent escape"},
      {"https://[::1/", "invalid IPv6 address"},
      {"https://[::g]/", "invalid IPv6 address"},
      {"https://host:99999/", "invalid port number"},
      {"https://user name@example.com/", "user name or password has a space"},
      {"https://example.com/caf\xC3\xA9", "path or query is not ASCII"},
      {"https://example.com/a b", "path or query has a space"},
      {"https://example.com/?q=a b", "path or query has a space"},
      {"https://example.com/a\x01"
       "z",
       "path or query has a control character"},
      {"https://example.com/a|b", "path or query has '|', which must be percent-encoded"},
      {"https://example.com/100%", "path or query has a '%' that starts no percent escape"},
  };
  for (const auto& [input, reason] : cases) {
    auto url = parse_web_url(input);
    // The message is built only when the assertion fails, and then url does hold an address to
    // serialise.
    ASSERT_FALSE(url.ok()) << input << " gave " << url->serialize();
    EXPECT_EQ(url.error(), reason) << input;
  }
}

TEST(WebUrl, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_unicode_whitespace("  \t https://x.example \n"), "https://x.example");
  EXPECT_EQ(trim_unicode_whitespace("\xC2\xA0\xE2\x80\x83https://x.example\xE3\x80\x80"), "https://x.example");
  EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8B"
                                    "a"),
            "\xE2\x80\x8B"
            "a");  // zero-width space is not white space
  EXPECT_EQ(trim_unicode_whitespace("   "), "");
}

// A star is a wildcard only at the end, where it also stands for an empty rest: odds-* takes odds-
// but not odds. Inside a pattern it is an ordinary character, so ma*n does not match main. Case
// and trailing spaces count.
TEST(Gate, LabelPatterns) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  } cases[] = {
      {"odds-*", "odds-17", true},
      {"odds-*", "odds-", true},
      {"odds-*", "odds", false},
      {"*", "anything", true},
      {"*", "", true},
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main ", false},
      {"ma*n", "main", false},
      {"ma*n", "ma*n", true},
      {"", "", true},
      {"", "main", false},
      {"commentary-*", "commentary-7", true},
  };
  for (const auto& c : cases) EXPECT_EQ(label_matches(c.pattern, c.label), c.matches) << c.pattern << " vs " << c.label;
}

// Each row must set url, as the loop dereferences it unchecked; callers without a readable address
// have their own test below.
struct GateCase {
  const char* label;
  std::optional<std::string> url;
  std::vector<std::string_view> allow;
  bool admitted;
  const char* guard_line;  // expected stderr, or "" for none
};

// Both conditions must hold: a listed label at a foreign origin is refused, and so is an unlisted
// label at the app's origin. The page's path does not count, so odds-42 passes on
// commentary-overlay.html.
TEST(Gate, AdmitsOnlyListedWindowsAtTheAppOrigin) {
  const GateCase cases[] = {
      {"login", "tarvik://app/index.html", {"login"}, true, ""},
      {"login", "tarvik://app/index.html", {"main"}, false, "[guard] probe refused for webview 'login' at null\n"},
      {"game-5",
       "https://bookmaker.example/live/5?x=1#f",
       {"login", "main"},
       false,
       "[guard] probe refused for webview 'game-5' at https://bookmaker.example\n"},
      {"main", "about:blank", {"main"}, false, "[guard] probe refused for webview 'main' at null\n"},
      {"Main", "tarvik://app/main.html", {"main"}, false, "[guard] probe refused for webview 'Main' at null\n"},
      {"odds-42", "tarvik://app/commentary-overlay.html", {"main", "commentary-*", "odds-*"}, true, ""},
      {"odds-", "tarvik://app/commentary-overlay.html", {"main", "commentary-*", "odds-*"}, true, ""},
      {"main",
       "http://tarvik.localhost:8080/main.html",
       {"main"},
       false,
       "[guard] probe refused for webview 'main' at http://tarvik.localhost:8080\n"},
      {"main", "http://tarvik.localhost:80/main.html", {"main"}, true, ""},
  };
  for (const auto& c : cases) {
    platform::Caller caller{c.label, *c.url};
    testing::StderrCapture err;
    Status result = ensure_allowed(caller, "probe", std::span<const std::string_view>(c.allow));
    std::string written = err.text();
    EXPECT_EQ(result.ok(), c.admitted) << c.label << " at " << *c.url;
    // The caller gets one fixed text, while label and origin go to stderr. The path and query stay
    // out of that line: for game-5 it ends at bookmaker.example.
    if (!c.admitted) {
      EXPECT_EQ(result.error(), "Not allowed from this window.");
    }
    EXPECT_EQ(written, c.guard_line) << c.label << " at " << *c.url;
  }
}

TEST(Gate, UnreadableCallerUrlFailsWithoutALine) {
  testing::StderrCapture err;
  platform::Caller caller{"login", make_error("the webview has no URL")};
  // The label is on the list in both calls, so only the address can cause the failure. An address
  // error is returned as it came.
  auto result = ensure_allowed(caller, "login", {"login"});
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "the webview has no URL");
  platform::Caller garbage{"login", std::string("not a url")};
  EXPECT_FALSE(ensure_allowed(garbage, "login", {"login"}).ok());
  EXPECT_EQ(err.text(), "");
}

// At an outside origin the label must name exactly the requested game: game-70 does not pass for 7
// on a shared prefix, nor game-7 for -7. Callers at the app's origin pass for games their labels
// do not name.
TEST(Gate, OutsideCallersActOnlyOnTheirOwnWindowOrGame) {
  struct OwnCase {
    const char* label;
    const char* url;
    long long game;
    bool admitted;
    const char* guard_line;
  };
  const OwnCase cases[] = {
      {"game-7", "https://bookmaker.example/live/7", 7, true, ""},
      {"game-7", "https://bookmaker.example/live/7", 8, false,
       "[guard] probe refused for webview 'game-7' at https://bookmaker.example\n"},
      {"game-7", "https://bookmaker.example/live/7", -7, false,
       "[guard] probe refused for webview 'game-7' at https://bookmaker.example\n"},
      {"game-70", "https://bookmaker.example/live/70", 7, false,
       "[guard] probe refused for webview 'game-70' at https://bookmaker.example\n"},
      {"main", "tarvik://app/main.html", 8, true, ""},
      {"live-stats", "tarvik://app/stats-panel.html", 3, true, ""},
  };
  for (const auto& c : cases) {
    platform::Caller caller{c.label, std::string(c.url)};
    testing::StderrCapture err;
    Status result = ensure_own_game(caller, "probe", c.game);
    EXPECT_EQ(result.ok(), c.admitted) << c.label << " for game " << c.game;
    if (!c.admitted) {
      EXPECT_EQ(result.error(), "Not allowed from this window.");
    }
    EXPECT_EQ(err.text(), c.guard_line) << c.label << " for game " << c.game;
  }
  // This capture spans both calls below, so the single expected line also shows that the admitted
  // one wrote nothing.
  testing::StderrCapture err;
  platform::Caller no_page{"game-1", make_error("the webview has no URL")};
  // A caller's own window is admitted by label alone, even with no readable address. A refusal
  // then logs (unknown) as the origin, whereas ensure_allowed returns the address error and logs
  // nothing.
  EXPECT_TRUE(ensure_own_window(no_page, "probe", "game-1").ok());
  auto refused = ensure_own_window(no_page, "probe", "live-stats");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(err.text(), "[guard] probe refused for webview 'game-1' at (unknown)\n");
}

}  // namespace
}  // namespace tarvik
