#include <gtest/gtest.h>

#include <cmath>

#include "core/json_pull.hpp"

namespace tarvik {
namespace {

// These tests read under the default rules, those of the service's replies.

// The fault of reading one whole value from `text`, or "" when it reads.
std::string fault_of(const std::string& text) {
  JsonPull in(text);
  Status read = in.skip_value();
  if (read) read = in.finish();
  return read ? "" : read.error();
}

TEST(ServiceJsonReader, SyntaxFaultsNameTheFaultAndItsPosition) {
  struct Case {
    std::string text;
    std::string fault;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"<html><body>Bad gateway</body></html>", "expected value at line 1 column 1"},
      {"  \n  x", "expected value at line 2 column 3"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"{}\n\n}", "trailing characters at line 3 column 1"},
      {std::string(129, '['), "recursion limit exceeded at line 1 column 129"},
      // Well-formed values read, whatever their depth up to the limit.
      {std::string(128, '[') + std::string(128, ']'), ""},
      {" {\"a\": [1, -2.5e-3, true, false, null, \"x\", {}]} \r\n\t", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fault_of(c.text), c.fault) << c.text;
}

TEST(ServiceJsonReader, NumbersKeepIntegersExactAndReadTheRestAsFloats) {
  struct Case {
    const char* text;
    JsonNumber::Kind kind;
    uint64_t unsigned_value;
    int64_t negative_value;
    double float_value;
    const char* description;
  } cases[] = {
      {"0", JsonNumber::Kind::Unsigned, 0, 0, 0, "integer `0`"},
      {"18446744073709551615", JsonNumber::Kind::Unsigned, UINT64_MAX, 0, 0, "integer `18446744073709551615`"},
      {"-9223372036854775808", JsonNumber::Kind::Negative, 0, INT64_MIN, 0, "integer `-9223372036854775808`"},
      {"-7", JsonNumber::Kind::Negative, 0, -7, 0, "integer `-7`"},
      {"18446744073709551616", JsonNumber::Kind::Float, 0, 0, 18446744073709551616.0,
       "floating point `18446744073709551616.0`"},
      {"-9223372036854775809", JsonNumber::Kind::Float, 0, 0, -9223372036854775809.0,
       "floating point `-9223372036854775808.0`"},
      {"1.5e2", JsonNumber::Kind::Float, 0, 0, 150.0, "floating point `150.0`"},
      {"1.0", JsonNumber::Kind::Float, 0, 0, 1.0, "floating point `1.0`"},
      {"0.1", JsonNumber::Kind::Float, 0, 0, 0.1, "floating point `0.1`"},
      {"1E-400", JsonNumber::Kind::Float, 0, 0, 0.0, "floating point `0.0`"},
  };
  for (const auto& c : cases) {
    JsonPull in(c.text);
    auto read = in.read_number();
    ASSERT_TRUE(read.ok()) << read.error();
    JsonNumber number = *read;
    EXPECT_EQ(number.kind, c.kind) << c.text;
    switch (c.kind) {
      case JsonNumber::Kind::Unsigned: EXPECT_EQ(number.unsigned_value, c.unsigned_value) << c.text; break;
      case JsonNumber::Kind::Negative: EXPECT_EQ(number.negative_value, c.negative_value) << c.text; break;
      case JsonNumber::Kind::Float: EXPECT_EQ(number.float_value, c.float_value) << c.text; break;
    }
    EXPECT_EQ(in.describe(number), c.description) << c.text;
  }
  JsonPull minus_zero("-0");
  auto zero = minus_zero.read_number();
  ASSERT_TRUE(zero.ok()) << zero.error();
  EXPECT_EQ(zero->kind, JsonNumber::Kind::Float);
  EXPECT_TRUE(std::signbit(zero->float_value));
}

TEST(ServiceJsonReader, StringsDecodeEveryEscape) {
  JsonPull in(R"("q\" b\\ s\/ \b\f\n\r\t \u00e9 \ud83d\ude00 \u0000")");
  auto text = in.read_string();
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, std::string("q\" b\\ s/ \b\f\n\r\t \xC3\xA9 \xF0\x9F\x98\x80 ") + std::string(1, '\0'));
}

TEST(ServiceJsonReader, TypeMismatchesDescribeWhatWasFound) {
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"null", "invalid type: null, expected a string at line 1 column 4"},
      {"true", "invalid type: boolean `true`, expected a string at line 1 column 4"},
      {"12", "invalid type: integer `12`, expected a string at line 1 column 2"},
      {"\"a\\\"b\"", "invalid type: string \"a\\\"b\", expected a boolean at line 1 column 6"},
      {"[1, 2]", "invalid type: sequence, expected a string at line 1 column 1"},
      {"{\"a\": 1}", "invalid type: map, expected a string at line 1 column 1"},
  };
  for (const auto& c : cases) {
    std::string fault;
    JsonPull in(c.text);
    if (in.peek_kind() == JsonKind::String) {
      if (auto read = in.read_bool(); !read) fault = read.error();
    } else if (auto read = in.read_string(); !read) {
      fault = read.error();
    }
    EXPECT_EQ(fault, c.fault) << c.text;
  }
}

}  // namespace
}  // namespace tarvik
