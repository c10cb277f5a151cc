// The small text helpers of the base layer: ASCII case and hex digits, base64, URL blank stripping,
// the site of an address.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "base/web_site.hpp"
#include "base/web_url.hpp"

namespace tarvik {
namespace {

TEST(AsciiText, LowerChangesOnlyAsciiCapitals) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"HTTPS", "https"},
      {"MiXeD-Case_09", "mixed-case_09"},
      {"@[`{", "@[`{"},                          // the neighbours of A-Z and a-z stay
      {"\xC3\x84pfel.MP3", "\xC3\x84pfel.mp3"},  // UTF-8 bytes stay as they are
      {"\xC4\xD6\xDC", "\xC4\xD6\xDC"},          // Latin-1 capitals are no ASCII letters
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_lower(c.in), c.out) << c.in;
}

TEST(AsciiText, IequalsFoldsOnlyAsciiLetters) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"Basic", "basic", true},
      {"AUTHORIZATION", "Authorization", true},
      {"basic", "basic ", false},  // lengths differ
      {"basi", "basic", false},    // a prefix is not equal
      {"@", "`", false},           // neighbours of the letters, 0x20 apart, stay apart
      {"[", "{", false},
      {"\xC4", "\xE4", false},  // Latin-1 capital and small letter are no ASCII letters
      {"\xC3\x84", "\xC3\x84", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii_iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(ascii_iequals(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(AsciiText, HexValueOfEveryDigitAndItsNeighbours) {
  struct Case {
    char c;
    int value;
  };
  const Case cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'/', -1},   {':', -1},
                        {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {' ', -1}, {'\0', -1}, {'\xEF', -1}};
  for (const auto& c : cases) EXPECT_EQ(hex_value(c.c), c.value) << "character " << static_cast<int>(c.c);
}

TEST(Base64, EncodesWithPadding) {
  struct Case {
    std::string bytes, text;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\xFF\xFE", 3), "AP/+"},
      {"user:pa:ss", "dXNlcjpwYTpzcw=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(base64_decode(c.text), std::optional<std::string>(c.bytes)) << c.text;
  }
}

TEST(Base64, RefusesTextThatIsNotCanonical) {
  const char* refused[] = {
      "Zg",         // padding missing
      "Zg=",        // padding short
      "Zh==",       // bits beyond the data in the last character
      "Zm9v YmFy",  // a space inside
      "Zm9v\n",     // a line end after
      "Zm9-",       // the URL alphabet
      "Zm9v=",      // padding after a whole group
  };
  for (const char* text : refused) EXPECT_EQ(base64_decode(text), std::nullopt) << text;
}

TEST(UrlBlanks, StripsEndsAndDropsTabsAndNewlines) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"  https://a.example/  ", "https://a.example/"},
      {std::string("\x00\x1F https://a.example\x01", 21), "https://a.example"},
      {"ht\ttp://a.\nexample/p\r", "http://a.example/p"},
      {"https://a.example/a b", "https://a.example/a b"},    // inner spaces stay
      {"https://a.example/\x7F", "https://a.example/\x7F"},  // DEL is no C0 control
  };
  for (const auto& c : cases) EXPECT_EQ(strip_url_blanks(c.in), c.out) << c.in;
}

TEST(WebSite, IsTheRegistrableDomainOfAnHttpHost) {
  struct Case {
    const char* url;
    std::optional<std::string> site;
  };
  const Case cases[] = {
      {"https://www.bookmaker.com/live/1003", "bookmaker.com"},
      {"http://live.en.bookmaker.com:8080/x", "bookmaker.com"},
      {"https://WWW.Bookmaker.COM/", "bookmaker.com"},
      // a public suffix of two labels, and a suffix under which each owner has a site of its own
      {"https://live.bookmaker.co.uk/", "bookmaker.co.uk"},
      {"https://one.github.io/", "one.github.io"},
      // a host written with the trailing dot of the root: the same host, so the same site
      {"https://www.bookmaker.co.uk./live", "bookmaker.co.uk"},
      {"https://bookmaker.com./", "bookmaker.com"},
      {"https://one.github.io./", "one.github.io"},
      // an internationalised host, as the engine gives it (in its ASCII form), and under an
      // internationalised public suffix
      {"https://live.xn--bcher-kva.de/", "xn--bcher-kva.de"},
      {"https://www.example.xn--55qx5d.cn/", "example.xn--55qx5d.cn"},
      // no registrable domain: the host itself
      {"http://127.0.0.1:8787/betting/1003", "127.0.0.1"},
      {"http://[::1]:8787/", "[::1]"},
      {"http://localhost:8787/", "localhost"},
      {"http://localhost.:8787/", "localhost"},
      {"http://127.0.0.1.:8787/", "127.0.0.1"},
      // a host that is a public suffix itself, with and without the trailing dot
      {"https://co.uk/", "co.uk"},
      {"https://co.uk./", "co.uk"},
      {"https://github.io/", "github.io"},
      {"https://xn--55qx5d.cn/", "xn--55qx5d.cn"},
      // no site at all
      {"about:blank", std::nullopt},
      {"blob:https://www.bookmaker.com/0d5c", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(web_site(c.url), c.site) << c.url;
}

}  // namespace
}  // namespace tarvik
