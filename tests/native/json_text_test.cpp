#include <gtest/gtest.h>

#include "base/json_text.hpp"

namespace tarvik {
namespace {

using Json = nlohmann::json;

// Written-out payloads are placed in page script source as they are: the text must be plain ASCII
// (no raw line or paragraph separators, no bytes that are not UTF-8) and read back as the same value.
TEST(JsonText, IsAsciiAndReadsBackAsTheSameValue) {
  const Json values[] = {
      Json{{"gameId", 7},
           {"rows", Json::array({Json{{"time", "45'+2'"}, {"text", "Golo de Jo\xC3\xA3o \xE2\x80\x94 1-0"}}})}},
      // (a hex escape runs on while hex digits follow: the literal ends before "end")
      Json("line\xE2\x80\xA8paragraph\xE2\x80\xA9"
           "end"),
      Json("</script><script>alert(1)</script>\"\\"),
      Json::array({1.5, -3, nullptr, true, "\xF0\x9F\x8F\x86"}),
      Json::object(),
  };
  for (const auto& value : values) {
    JsonText text(value);
    for (char c : text.text()) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << text.text();
    EXPECT_EQ(text.parse(), value) << text.text();
  }
}

TEST(JsonText, LineAndParagraphSeparatorsAreWrittenAsEscapes) {
  struct Case {
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"a\xE2\x80\xA8"
       "b",
       "\"a\\u2028b\""},
      {"a\xE2\x80\xA9"
       "b",
       "\"a\\u2029b\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonText(Json(c.value)).text(), c.text) << c.text;
}

TEST(JsonText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  JsonText text(Json("bad \xFF byte"));
  EXPECT_EQ(text.text(), "\"bad \\ufffd byte\"");
  EXPECT_EQ(text.parse(), Json("bad \xEF\xBF\xBD byte"));
}

}  // namespace
}  // namespace tarvik
