#pragma once
// A small strict JSON reader that its caller drives token by token (RFC 8259): white space is only
// space, tab, line feed and carriage return; strings are decoded with their escapes; numbers are
// sorted into unsigned integer, signed integer and float; whole values can be skipped without
// being built. Arrays and objects that the caller reads take levels of a nesting budget of 128;
// skipped values do not. Every failure carries its line and column.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace tarvik::settings {

struct JsonNumber {
  enum class Kind { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  uint64_t u = 0;  // Unsigned: 0..2^64-1
  int64_t i = 0;   // Signed: -2^63..-1
  double f = 0;    // Float: fraction or exponent, out of the integer ranges, or "-0"
};

class JsonPullReader {
 public:
  static constexpr int kNestingBudget = 128;

  explicit JsonPullReader(std::string_view text) : text_(text) {}

  void skip_whitespace();
  bool at_end() const { return pos_ >= text_.size(); }
  // The next character after white space; '\0' at the end of the text.
  char peek();
  void advance() { ++pos_; }

  // The next character after white space must be `c`; it is consumed.
  Status expect(char c, const char* what);
  // Reads a string at the reading position (white space skipped first).
  Result<std::string> read_string();
  Result<JsonNumber> read_number();
  // Reads exactly `word` (null, true or false).
  Status read_literal(std::string_view word);
  // True (and consumed) when the next value is the literal null.
  Result<bool> take_null();
  // Reads and discards one well-formed value of any depth, without using the nesting budget.
  Status skip_value();
  // Reads one value of any kind as a JSON value; its arrays and objects take nesting levels.
  Result<nlohmann::json> read_json_value();
  // Consumes the next value and describes it for a type error ("null", "string \"x\"", "map").
  Result<std::string> describe_next();

  // Takes one level of the nesting budget, failing at the 128th.
  Status enter();
  void leave() { --depth_; }

  // An error at the reading position: "<message> at line L column C".
  Error fail(std::string_view message) const;

 private:
  Status read_escape(std::string& out);

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// "integer `5`", "floating point `2.5`": the description of a number for error texts.
std::string describe_number(const JsonNumber& number);

}  // namespace tarvik::settings
