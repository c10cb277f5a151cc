/*
 * Table tests for turning reply bytes into UTF-8 text: first the replacement of malformed
 * sequences, then the choice of decoding from the content type.
 */
#include <gtest/gtest.h>

#include "core/reply_text.hpp"

namespace tarvik::http {
namespace {

TEST(ServiceReplyText, MalformedUtf8IsReplacedNotRejected) {
  // This is U+FFFD in UTF-8. Counting it shows how bytes are grouped: the cut prefix E2 82 gives
  // one, but ED A0 80 gives three because A0 cannot follow ED.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain {\"a\":1}", "plain {\"a\":1}"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"a\xC3", "a" + r},
      {"\xE2\x82"
       "x",
       r + "x"},                            // a cut three-byte sequence is one replacement
      {"\xED\xA0\x80", r + r + r},          // an encoded surrogate
      {"\xC0\x80", r + r},                  // an overlong form
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\x80\x80", r + r},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.bytes;
}

TEST(ServiceReplyText, TheContentTypeCharsetDecidesTheDecoding) {
  // A missing or unknown charset falls back to UTF-8 with replacements. Latin-1 is read as
  // windows-1252, so byte 80 becomes the euro sign, and a leading byte order mark is dropped.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string content_type;
    std::string text;
  } cases[] = {
      {"caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
      {"caf\xE9", "application/json", "caf" + r},
      {"caf\xE9", "application/json; charset=ISO-8859-1", "caf\xC3\xA9"},
      {"\x80 5", "text/html;charset=\"latin1\"", "\xE2\x82\xAC 5"},
      {"caf\xC3\xA9", "text/plain; charset=\"UTF-8\"", "caf\xC3\xA9"},
      {"x\x80", "application/json; charset=no-such-charset", "x" + r},
      {"\xEF\xBB\xBF{\"a\":1}", "", "{\"a\":1}"},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_reply_text(c.bytes, c.content_type), c.text) << c.content_type;
}

}  // namespace
}  // namespace tarvik::http
