#pragma once
// A strict pull reader for the service's JSON replies. It reads one value at a time, so that the
// record readers built on it can see duplicate keys, integers as written (never rounded through a
// float) and the exact position of a fault. Faults are described in the reader's standard wording
// followed by " at line L column C" (1-based line, column counted in bytes on that line).
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::service {

// A fault found while reading a reply; `what()` is the description with its position.
class JsonFault : public std::exception {
 public:
  explicit JsonFault(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

enum class JsonKind { Null, Boolean, Number, String, Array, Object };

// A JSON number as written: integers keep their exact value; anything with a fraction or an
// exponent, or an integer too large for 64 bits, is a 64-bit float.
struct JsonNumber {
  enum class Kind { Unsigned, Negative, Float };
  Kind kind = Kind::Unsigned;
  uint64_t unsigned_value = 0;  // Kind::Unsigned
  int64_t negative_value = 0;   // Kind::Negative (always < 0)
  double float_value = 0;       // Kind::Float

  bool is_integer() const { return kind != Kind::Float; }
};

// "integer `5`", "floating point `1.5`": how a fault description names a number.
std::string describe_number(const JsonNumber& number);

class JsonPull {
 public:
  explicit JsonPull(std::string_view text) : text_(text) {}

  // The kind of the next value, after white space; a fault at the end of the text or on a byte
  // that cannot begin a value.
  JsonKind peek();

  void read_null();
  bool read_bool();
  JsonNumber read_number();
  std::string read_string();

  // Containers. `begin_*` consumes the opening bracket. `next_element(first)` answers whether
  // another element follows (false once the closing bracket is consumed); `next_key(first)`
  // answers the next member's key with its ':' consumed, or nothing at the closing brace.
  void begin_array();
  bool next_element(bool first);
  void begin_object();
  std::optional<std::string> next_key(bool first);

  // Reads and drops one whole value of any kind (still checked for well-formedness).
  void skip_value();
  // Only white space may follow the value that was read.
  void finish();

  // Fails with "invalid type: <the next value>, expected <expected>", consuming that value (for
  // a list or an object only its opening bracket).
  [[noreturn]] void invalid_type(std::string_view expected);
  // Fails with `description` at the current position.
  [[noreturn]] void fail(std::string_view description) const;

 private:
  [[noreturn]] void fail_at(size_t consumed, std::string_view description) const;
  void skip_whitespace();
  bool at_end() const { return pos_ >= text_.size(); }
  char current() const { return text_[pos_]; }
  void expect_literal(std::string_view word);
  void enter();
  void leave() { --depth_; }
  uint32_t read_hex4();

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace tarvik::service
