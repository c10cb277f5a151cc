#pragma once
// The program's strict JSON reader (RFC 8259), driven by its caller one value at a time, so that
// the readers built on it see duplicate keys, integers as written (never rounded through a float)
// and the exact place of a fault. White space is only space, tab, line feed and carriage return.
// Faults are values: "<description> at line L column C" (1-based line, column counted in bytes on
// that line).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace tarvik {

// A JSON number as written: integers keep their exact value; anything with a fraction or an
// exponent, an integer beyond both 64-bit ranges, and "-0" are a 64-bit float.
struct JsonNumber {
  enum class Kind { Unsigned, Negative, Float };
  Kind kind = Kind::Unsigned;
  uint64_t unsigned_value = 0;  // Kind::Unsigned
  int64_t negative_value = 0;   // Kind::Negative (always < 0)
  double float_value = 0;       // Kind::Float
};

// The kind of a value as its first byte announces it; None at the end of the text or on a byte
// that cannot begin a value.
enum class JsonKind { None, Null, Boolean, Number, String, Array, Object };

// "1.5", "150.0", "1e+300": the shortest text that reads back to the same float, ".0" added when
// it would otherwise read as an integer.
std::string shortest_float_text(double value);

// The points on which the program's readers differ, so that each keeps the faults its users see.
// The defaults are those of the service's replies.
struct JsonPullRules {
  // Arrays and objects nested deeper than this fail with "recursion limit exceeded".
  int max_depth = 128;
  // A fault found on a byte is placed after that byte (its column counts the byte), else before it.
  bool fault_after_byte = true;
  // A number or a \u escape cut short by the end of the text fails with "EOF while parsing ..." at
  // the end. Else a cut number is an "invalid number", and a \u escape with fewer than four bytes
  // left fails with "EOF while parsing a string" before them.
  bool end_fails_as_eof = true;
  // skip_value checks a value the way reading it does: its arrays and objects take nesting levels
  // and fail in the same words. Else it scans the value, its nesting not counted, with its own
  // fault texts.
  bool skip_as_read = true;
  // How fault descriptions write a float.
  std::string (*write_float)(double) = shortest_float_text;
};

class JsonPull {
 public:
  explicit JsonPull(std::string_view text, JsonPullRules rules = {}) : text_(text), rules_(rules) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // The next character after white space; '\0' at the end of the text.
  char peek();
  // The kind of the next value after white space.
  JsonKind peek_kind();
  void advance() { ++pos_; }

  // The value readers fail with `invalid_type` when the next value is of another kind; take_null
  // instead answers false (nothing consumed), and true once it consumed a null.
  Result<bool> take_null();
  Result<bool> read_bool();
  Result<JsonNumber> read_number();
  Result<std::string> read_string();

  // Containers. `begin_*` consumes the opening bracket and takes one nesting level (a value of
  // another kind fails as `invalid_type(expected)`). `next_element(first)` answers whether another
  // element follows (false once the closing bracket is consumed); `next_key(first)` answers the
  // next member's key with its ':' consumed, or nothing once the closing brace is consumed.
  Status begin_array(std::string_view expected = "a sequence");
  Result<bool> next_element(bool first);
  Status begin_object(std::string_view expected = "a map");
  Result<std::optional<std::string>> next_key(bool first);
  // Gives back the nesting level of a container whose closing bracket the caller consumed.
  void leave() { --depth_; }
  // The next character after white space must be `c`; it is consumed ("EOF while parsing <what>",
  // "expected `c` while parsing <what>").
  Status expect(char c, const char* what);

  // Reads and drops one whole value (still checked for well-formedness).
  Status skip_value();
  // Reads one value of any kind as a JSON value; its arrays and objects take nesting levels, and
  // a repeated key keeps the later value.
  Result<nlohmann::json> read_json_value();
  // Only white space may follow the value that was read.
  Status finish();

  // Consumes the next value (of an array or object only its opening bracket) and answers
  // "invalid type: <that value>, expected <expected>".
  Error invalid_type(std::string_view expected);
  // "integer `5`", "floating point `2.5`": how a fault description names a number.
  std::string describe(const JsonNumber& number) const;
  // `description` at the reading position.
  Error fail(std::string_view description) const;

 private:
  void skip_whitespace();
  Error fail_at(size_t consumed, std::string_view description) const;
  // A fault on the byte at the reading position, placed as the rules say.
  Error fail_on_byte(std::string_view description) const;
  Status enter();
  Status read_literal(std::string_view word);
  Result<std::string> read_string_here();
  Result<std::string> read_scan_key();
  Status read_escape(std::string& out);
  Result<uint32_t> read_hex4();
  Result<std::string> describe_next();
  Status scan_value();

  std::string_view text_;
  JsonPullRules rules_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace tarvik
