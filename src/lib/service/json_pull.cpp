/*
 * Reads JSON text in one forward pass, without building a tree: `pos_` moves over `text_` and the
 * first fault throws `JsonFault` with its line and column. `peek` names the next value without
 * consuming it, and the read calls check that kind before they move on. For a container, the
 * caller begins it, then asks for the next element or key, with `first` true on the first call
 * alone, and consumes one value after each answer that is not the end. `finish` comes last.
 */
#include "service/json_pull.hpp"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "service/number_text.hpp"

namespace tarvik::service {
namespace {

// Nesting deeper than this is refused, so that a hostile reply cannot exhaust the stack.
constexpr int kMaxDepth = 128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes that are not valid UTF-8 are replaced, because the library's default handling would throw
// its own exception in place of the `JsonFault` being built.
std::string quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string describe_number(const JsonNumber& number) {
  switch (number.kind) {
    case JsonNumber::Kind::Unsigned: return "integer `" + std::to_string(number.unsigned_value) + "`";
    case JsonNumber::Kind::Negative: return "integer `" + std::to_string(number.negative_value) + "`";
    case JsonNumber::Kind::Float: break;
  }
  std::string text = shortest_double_text(number.float_value);
  // A whole value gets a decimal point, so "3" becomes "3.0" and reads as a float; the letters in
  // the search leave 1e300, inf and nan alone.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return "floating point `" + text + "`";
}

void JsonPull::fail_at(size_t consumed, std::string_view description) const {
  size_t line = 1, line_start = 0;
  for (size_t i = 0; i < consumed && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  size_t column = consumed - line_start;
  throw JsonFault(std::string(description) + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

void JsonPull::fail(std::string_view description) const { fail_at(pos_, description); }

void JsonPull::skip_whitespace() {
  while (!at_end() && (current() == ' ' || current() == '\t' || current() == '\n' || current() == '\r')) ++pos_;
}

JsonKind JsonPull::peek() {
  skip_whitespace();
  if (at_end()) fail("EOF while parsing a value");
  switch (current()) {
    case 'n': return JsonKind::Null;
    case 't':
    case 'f': return JsonKind::Boolean;
    case '"': return JsonKind::String;
    case '[': return JsonKind::Array;
    case '{': return JsonKind::Object;
    default:
      if (current() == '-' || is_digit(current())) return JsonKind::Number;
      fail_at(pos_ + 1, "expected value");
  }
}

// Stops after the last letter; in "nullx" the "x" is left for the next call to refuse.
void JsonPull::expect_literal(std::string_view word) {
  for (char c : word) {
    if (at_end()) fail("EOF while parsing a value");
    if (current() != c) fail_at(pos_ + 1, "expected ident");
    ++pos_;
  }
}

void JsonPull::read_null() {
  if (peek() != JsonKind::Null) invalid_type("unit");
  expect_literal("null");
}

bool JsonPull::read_bool() {
  if (peek() != JsonKind::Boolean) invalid_type("a boolean");
  bool value = current() == 't';
  expect_literal(value ? "true" : "false");
  return value;
}

JsonNumber JsonPull::read_number() {
  if (peek() != JsonKind::Number) invalid_type("a number");
  size_t start = pos_;
  bool negative = current() == '-';
  if (negative) ++pos_;
  if (at_end()) fail("EOF while parsing a value");
  if (!is_digit(current())) fail_at(pos_ + 1, "invalid number");

  uint64_t magnitude = 0;
  bool overflow = false;
  // A leading zero must stand alone before a point or exponent, so "0.5" is read and "01" is
  // refused.
  if (current() == '0') {
    ++pos_;
    if (!at_end() && is_digit(current())) fail_at(pos_ + 1, "invalid number");
  } else {
    while (!at_end() && is_digit(current())) {
      auto digit = static_cast<uint64_t>(current() - '0');
      // Tests before multiplying, so nothing wraps. With 1844674407370955161 so far, a digit 5
      // gives exactly the unsigned 64-bit maximum and passes, and a digit 6 overflows. After that
      // the digits are only walked over and the number is read as a float.
      if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
      if (!overflow) magnitude = magnitude * 10 + digit;
      ++pos_;
    }
  }

  bool is_float = overflow;
  if (!at_end() && current() == '.') {
    is_float = true;
    ++pos_;
    if (at_end()) fail("EOF while parsing a value");
    if (!is_digit(current())) fail_at(pos_ + 1, "invalid number");
    while (!at_end() && is_digit(current())) ++pos_;
  }
  if (!at_end() && (current() == 'e' || current() == 'E')) {
    is_float = true;
    ++pos_;
    if (!at_end() && (current() == '+' || current() == '-')) ++pos_;
    if (at_end()) fail("EOF while parsing a value");
    if (!is_digit(current())) fail_at(pos_ + 1, "invalid number");
    while (!at_end() && is_digit(current())) ++pos_;
  }

  JsonNumber number;
  if (!is_float) {
    if (!negative) {
      number.kind = JsonNumber::Kind::Unsigned;
      number.unsigned_value = magnitude;
      return number;
    }
    constexpr auto limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1;
    if (magnitude != 0 && magnitude <= limit) {
      number.kind = JsonNumber::Kind::Negative;
      // -9223372036854775808 has a magnitude with no positive signed counterpart, so it is set
      // directly rather than negated.
      number.negative_value = magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
      return number;
    }
    // "-0" and integers below the signed 64-bit range read as floats.
  }
  number.kind = JsonNumber::Kind::Float;
  // Converts the original text, sign included, since `magnitude` lacks the fraction and exponent
  // and may have stopped growing.
  number.float_value = decimal_to_double(text_.substr(start, pos_ - start));
  if (std::isinf(number.float_value)) fail("number out of range");
  return number;
}

uint32_t JsonPull::read_hex4() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) fail("EOF while parsing a string");
    char c = current();
    uint32_t digit;
    if (is_digit(c)) digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    else fail_at(pos_ + 1, "invalid escape");
    // "00e9" builds up as 0, 0, 14, then 14 * 16 + 9 = 233.
    value = value * 16 + digit;
    ++pos_;
  }
  return value;
}

namespace {

// U+00E9 takes the two-byte branch: the top bits give 0xC3 and the low six give 0xA9.
// `read_string` keeps surrogates from getting here.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string JsonPull::read_string() {
  if (peek() != JsonKind::String) invalid_type("a string");
  ++pos_;
  std::string out;
  for (;;) {
    if (at_end()) fail("EOF while parsing a string");
    char c = current();
    // Advanced before the checks, so that a fault's column falls on the character just read.
    ++pos_;
    if (c == '"') return out;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20) fail("control character (\\u0000-\\u001F) found while parsing a string");
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (at_end()) fail("EOF while parsing a string");
    char e = current();
    ++pos_;
    switch (e) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        uint32_t cp = read_hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone trailing surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (text_.substr(pos_, 2) != "\\u") fail("lone leading surrogate in hex escape");
          pos_ += 2;
          uint32_t low = read_hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
          // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        break;
      }
      default: fail("invalid escape");
    }
  }
}

void JsonPull::enter() {
  // 128 open containers pass and the next one fails. This also bounds the recursion of
  // `skip_value`.
  if (++depth_ > kMaxDepth) fail("recursion limit exceeded");
}

void JsonPull::begin_array() {
  if (peek() != JsonKind::Array) invalid_type("a sequence");
  ++pos_;
  enter();
}

bool JsonPull::next_element(bool first) {
  skip_whitespace();
  if (at_end()) fail("EOF while parsing a list");
  if (current() == ']') {
    ++pos_;
    leave();
    return false;
  }
  // A comma is looked for only after the first element; in "[,1]" the answer is true and the value
  // read that follows refuses the comma.
  if (!first) {
    if (current() != ',') fail_at(pos_ + 1, "expected `,` or `]`");
    ++pos_;
    skip_whitespace();
    if (at_end()) fail("EOF while parsing a list");
    if (current() == ']') fail_at(pos_ + 1, "trailing comma");
  }
  return true;
}

void JsonPull::begin_object() {
  if (peek() != JsonKind::Object) invalid_type("a map");
  ++pos_;
  enter();
}

std::optional<std::string> JsonPull::next_key(bool first) {
  skip_whitespace();
  if (at_end()) fail("EOF while parsing an object");
  if (current() == '}') {
    ++pos_;
    leave();
    return std::nullopt;
  }
  if (!first) {
    if (current() != ',') fail_at(pos_ + 1, "expected `,` or `}`");
    ++pos_;
    skip_whitespace();
    if (at_end()) fail("EOF while parsing an object");
    if (current() == '}') fail_at(pos_ + 1, "trailing comma");
  }
  // Checked here because `read_string` would report a type mismatch instead.
  if (current() != '"') fail_at(pos_ + 1, "key must be a string");
  std::string key = read_string();
  skip_whitespace();
  if (at_end()) fail("EOF while parsing an object");
  if (current() != ':') fail_at(pos_ + 1, "expected `:`");
  ++pos_;
  return key;
}

// Skipped values go through the same readers, so a malformed one still fails.
void JsonPull::skip_value() {
  switch (peek()) {
    case JsonKind::Null: read_null(); return;
    case JsonKind::Boolean: (void)read_bool(); return;
    case JsonKind::Number: (void)read_number(); return;
    case JsonKind::String: (void)read_string(); return;
    case JsonKind::Array:
      begin_array();
      for (bool first = true; next_element(first); first = false) skip_value();
      return;
    case JsonKind::Object:
      begin_object();
      // The loop tests whether there is a key, so an empty key "" does not end it.
      for (bool first = true; next_key(first); first = false) skip_value();
      return;
  }
}

void JsonPull::finish() {
  skip_whitespace();
  if (!at_end()) fail_at(pos_ + 1, "trailing characters");
}

// Always throws. It consumes a scalar first so that the message can quote it, and of a container
// only the opening bracket. The readers called here cannot lead back to this method, as `peek` has
// just confirmed their kind.
void JsonPull::invalid_type(std::string_view expected) {
  std::string unexpected;
  switch (peek()) {
    case JsonKind::Null: expect_literal("null"); unexpected = "null"; break;
    case JsonKind::Boolean: {
      bool value = current() == 't';
      expect_literal(value ? "true" : "false");
      unexpected = value ? "boolean `true`" : "boolean `false`";
      break;
    }
    case JsonKind::Number: unexpected = describe_number(read_number()); break;
    case JsonKind::String: unexpected = "string " + quoted(read_string()); break;
    case JsonKind::Array: ++pos_; unexpected = "sequence"; break;
    case JsonKind::Object: ++pos_; unexpected = "map"; break;
  }
  fail("invalid type: " + unexpected + ", expected " + std::string(expected));
}

}  // namespace tarvik::service
