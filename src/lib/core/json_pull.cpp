/*
 * Reads JSON by moving one byte position forward over a text that is only viewed, so the text must
 * outlive the reader. The next value's first byte decides its kind, and the matching reader then
 * consumes it or answers a fault. A caller walks a container with a begin call, then a next call
 * before each member or element (`first` true only for the first one), reading or skipping exactly
 * one value after each. After the outermost value, finish rejects leftover text. Position and
 * nesting depth are shared by all readers and are not wound back on a fault, so reading cannot
 * resume after one.
 */
#include "core/json_pull.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "base/ascii.hpp"

namespace tarvik {

using Json = nlohmann::json;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Writes one code point as one to four UTF-8 bytes, six bits in each trailing byte: 0xE9 becomes
// C3 A9. Surrogates are not checked here; read_escape pairs or rejects them before it calls.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string shortest_float_text(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text = ec == std::errc() ? std::string(buffer, end) : "nan";
  // to_chars writes 150.0 as "150", which needs the ".0", while "1.5" and "1e+300" already show
  // they are floats. The 'n' in the set keeps "nan" and "inf" from getting a suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string JsonPull::describe(const JsonNumber& number) const {
  switch (number.kind) {
    case JsonNumber::Kind::Unsigned: return "integer `" + std::to_string(number.unsigned_value) + "`";
    case JsonNumber::Kind::Negative: return "integer `" + std::to_string(number.negative_value) + "`";
    case JsonNumber::Kind::Float: break;
  }
  return "floating point `" + rules_.write_float(number.float_value) + "`";
}

Error JsonPull::fail_at(size_t consumed, std::string_view description) const {
  size_t line = 1, line_start = 0;
  for (size_t i = 0; i < consumed && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return make_error(std::string(description) + " at line " + std::to_string(line) + " column " +
                    std::to_string(consumed - line_start));
}

Error JsonPull::fail(std::string_view description) const { return fail_at(pos_, description); }

Error JsonPull::fail_on_byte(std::string_view description) const {
  return fail_at(rules_.fault_after_byte ? pos_ + 1 : pos_, description);
}

void JsonPull::skip_whitespace() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

// A NUL byte in the text also answers '\0', so callers that must tell it from the end ask at_end()
// afterwards.
char JsonPull::peek() {
  skip_whitespace();
  return at_end() ? '\0' : text_[pos_];
}

// Looks at one byte only: "nope" is announced as Null, and read_literal later finds the mismatch.
// The position is left on that first byte, which lets callers index the text directly once the
// kind is not None.
JsonKind JsonPull::peek_kind() {
  char c = peek();
  switch (c) {
    case 'n': return JsonKind::Null;
    case 't':
    case 'f': return JsonKind::Boolean;
    case '"': return JsonKind::String;
    case '[': return JsonKind::Array;
    case '{': return JsonKind::Object;
    default: return c == '-' || is_digit(c) ? JsonKind::Number : JsonKind::None;
  }
}

// Called while the position is still on the opening bracket, so the fault is placed at that
// bracket. With a limit of 128, the 128th level is accepted and the 129th fails. Each success must
// be matched by one leave() when the container closes.
Status JsonPull::enter() {
  if (++depth_ > rules_.max_depth) return fail_on_byte("recursion limit exceeded");
  return {};
}

Status JsonPull::expect(char c, const char* what) {
  skip_whitespace();
  if (at_end()) return fail("EOF while parsing " + std::string(what));
  if (text_[pos_] != c) return fail_on_byte(std::string("expected `") + c + "` while parsing " + what);
  ++pos_;
  return {};
}

// Compares byte by byte so that the fault lands on the first wrong byte, and a word cut off by the
// end is an EOF instead. What follows the word is not looked at: in "nullx" the x is left to
// whichever call reads next.
Status JsonPull::read_literal(std::string_view word) {
  for (char c : word) {
    if (at_end()) return fail("EOF while parsing a value");
    if (text_[pos_] != c) return fail_on_byte("expected ident");
    ++pos_;
  }
  return {};
}

Result<bool> JsonPull::take_null() {
  if (peek_kind() != JsonKind::Null) return false;
  RETURN_IF_ERROR(read_literal("null"));
  return true;
}

Result<bool> JsonPull::read_bool() {
  if (peek_kind() != JsonKind::Boolean) return invalid_type("a boolean");
  bool value = text_[pos_] == 't';
  RETURN_IF_ERROR(read_literal(value ? "true" : "false"));
  return value;
}

Result<uint32_t> JsonPull::read_hex4() {
  // Without end_fails_as_eof the length is checked up front, so the fault sits before the digits.
  // With it, the loop consumes the digits that are there and fails at the end of the text.
  if (!rules_.end_fails_as_eof && text_.size() - pos_ < 4) return fail("EOF while parsing a string");
  uint32_t code = 0;
  for (int k = 0; k < 4; ++k) {
    if (at_end()) return fail("EOF while parsing a string");
    int digit = hex_value(text_[pos_]);
    if (digit < 0) return fail_at(pos_ + 1, "invalid escape");
    code = code * 16 + static_cast<uint32_t>(digit);
    ++pos_;
  }
  return code;
}

Status JsonPull::read_escape(std::string& out) {
  ++pos_;  // the backslash
  if (at_end()) return fail("EOF while parsing a string");
  // The escaped character is consumed before it is judged, so an "invalid escape" fault counts it
  // in the column.
  char c = text_[pos_++];
  switch (c) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return fail("invalid escape");
  }
  auto code = read_hex4();
  if (!code) return code.take_error();
  // A trailing surrogate is valid only as the second half of a pair, which is read below, so one
  // met first is an error.
  if (*code >= 0xDC00 && *code <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
  if (*code >= 0xD800 && *code <= 0xDBFF) {
    if (text_.substr(pos_, 2) != "\\u") return fail("lone leading surrogate in hex escape");
    pos_ += 2;
    ASSIGN_OR_RETURN(auto low, read_hex4());
    if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
    *code = 0x10000 + ((*code - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, *code);
  return {};
}

Result<std::string> JsonPull::read_string() {
  if (peek_kind() != JsonKind::String) return invalid_type("a string");
  return read_string_here();
}

// Reads the string whose opening quote is at the reading position.
Result<std::string> JsonPull::read_string_here() {
  // Steps over the opening quote without checking it, so the caller must have seen it.
  ++pos_;
  std::string out;
  for (;;) {
    // Plain bytes are copied in runs, and a run ends at a quote, a backslash or a control
    // character. The unsigned cast matters: with a signed char, bytes from 0x80 up would compare
    // below 0x20 and be refused as control characters.
    size_t run = pos_;
    while (pos_ < text_.size()) {
      auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    out.append(text_.substr(run, pos_ - run));
    if (at_end()) return fail("EOF while parsing a string");
    char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c == '\\') {
      RETURN_IF_ERROR(read_escape(out));
      continue;
    }
    return fail_on_byte("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

Result<JsonNumber> JsonPull::read_number() {
  if (peek_kind() != JsonKind::Number) return invalid_type("a number");
  // At least one digit must come next.
  auto digit_follows = [this]() -> Status {
    if (at_end()) return fail(rules_.end_fails_as_eof ? "EOF while parsing a value" : "invalid number");
    if (!is_digit(text_[pos_])) return fail_on_byte("invalid number");
    return {};
  };
  // `start` includes the minus sign for the float conversion, while `int_start` leaves it out for
  // the integer magnitude and the exponent estimate. The grammar is checked by hand first, since
  // from_chars alone would accept forms JSON forbids, such as "01" or "1.".
  size_t start = pos_;
  bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  size_t int_start = pos_;
  RETURN_IF_ERROR(digit_follows());
  if (text_[pos_] == '0') {
    ++pos_;
    // A leading zero must stand alone, so "01" fails on the 1.
    if (pos_ < text_.size() && is_digit(text_[pos_])) return fail_on_byte("invalid number");
  } else {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  size_t int_end = pos_;
  bool is_float = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    RETURN_IF_ERROR(digit_follows());
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  size_t exp_start = pos_;
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    RETURN_IF_ERROR(digit_follows());
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }

  JsonNumber number;
  if (!is_float) {
    uint64_t magnitude = 0;
    // Integers are parsed without their sign into 64 unsigned bits. 18446744073709551615 still
    // fits; one more does not and falls through to the float conversion.
    auto [p, ec] = std::from_chars(text_.data() + int_start, text_.data() + int_end, magnitude);
    bool fits = ec == std::errc();
    if (!negative && fits) {
      number.kind = JsonNumber::Kind::Unsigned;
      number.unsigned_value = magnitude;
      return number;
    }
    constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
    // Zero is excluded so that "-0" becomes a float and keeps its sign. The lowest value,
    // -9223372036854775808, is handled apart because its magnitude has no positive int64_t to
    // negate.
    if (negative && fits && magnitude != 0 && magnitude <= kMinMagnitude) {
      number.kind = JsonNumber::Kind::Negative;
      number.negative_value =
          magnitude == kMinMagnitude ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
      return number;
    }
    // "-0" and integers beyond both 64-bit ranges are floats.
  }

  number.kind = JsonNumber::Kind::Float;
  auto [p, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, number.float_value);
  // from_chars reports the same error for a value too large and one too small, so the text is
  // examined again: too large is a fault, too small becomes a zero with the written sign.
  if (ec == std::errc::result_out_of_range || !std::isfinite(number.float_value)) {
    // The decimal exponent of the first significant digit decides between overflow and underflow.
    long exponent = 0;
    if (exp_start < pos_) {
      size_t k = exp_start + 1;
      bool exp_negative = text_[k] == '-';
      if (text_[k] == '+' || text_[k] == '-') ++k;
      // The cap keeps a very long exponent from overflowing: even at 100000000, times ten plus
      // nine still fits a 32-bit long.
      for (; k < pos_; ++k) exponent = std::min(exponent * 10 + (text_[k] - '0'), 100000000L);
      if (exp_negative) exponent = -exponent;
    }
    size_t first = int_start;
    while (first < exp_start && (text_[first] == '0' || text_[first] == '.')) ++first;
    // Gives the power of ten of the first nonzero digit: 2 for "123", and -3 for "0.001", where
    // that digit is three places after the point. With the exponent added, "0.001e400" gives 397
    // and is out of range, while "1e-400" gives -400 and reads as zero.
    long magnitude = first < int_end ? static_cast<long>(int_end - first) - 1
                                     : -static_cast<long>(first - int_end);  // digits after the point
    if (magnitude + exponent > 0) return fail("number out of range");
    number.float_value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc()) {
    return fail("invalid number");
  }
  return number;
}

// The level is taken before the bracket is consumed, and next_element gives it back at the closing
// bracket. A caller that consumes that bracket itself has to call leave().
Status JsonPull::begin_array(std::string_view expected) {
  if (peek_kind() != JsonKind::Array) return invalid_type(expected);
  RETURN_IF_ERROR(enter());
  ++pos_;
  return {};
}

Result<bool> JsonPull::next_element(bool first) {
  skip_whitespace();
  if (at_end()) return fail("EOF while parsing a list");
  if (text_[pos_] == ']') {
    ++pos_;
    leave();
    return false;
  }
  // The comma belongs to the step between elements, so it is required only from the second call
  // on. Passing `first` as true again would let "[1 2]" through. A bracket right after the comma
  // is refused here, before the caller tries to read an element.
  if (!first) {
    if (text_[pos_] != ',') return fail_on_byte("expected `,` or `]`");
    ++pos_;
    skip_whitespace();
    if (at_end()) return fail("EOF while parsing a list");
    if (text_[pos_] == ']') return fail_on_byte("trailing comma");
  }
  return true;
}

Status JsonPull::begin_object(std::string_view expected) {
  if (peek_kind() != JsonKind::Object) return invalid_type(expected);
  RETURN_IF_ERROR(enter());
  ++pos_;
  return {};
}

Result<std::optional<std::string>> JsonPull::next_key(bool first) {
  skip_whitespace();
  if (at_end()) return fail("EOF while parsing an object");
  if (text_[pos_] == '}') {
    ++pos_;
    leave();
    // The empty optional means the object has ended; a member whose key is "" answers an optional
    // holding an empty string.
    return std::optional<std::string>();
  }
  if (!first) {
    if (text_[pos_] != ',') return fail_on_byte("expected `,` or `}`");
    ++pos_;
    skip_whitespace();
    if (at_end()) return fail("EOF while parsing an object");
    if (text_[pos_] == '}') return fail_on_byte("trailing comma");
  }
  // The position is already on the key's first byte, so the string is read in place, and a key of
  // another kind gets its own fault rather than the invalid type text.
  if (text_[pos_] != '"') return fail_on_byte("key must be a string");
  ASSIGN_OR_RETURN(auto key, read_string_here());
  skip_whitespace();
  if (at_end()) return fail("EOF while parsing an object");
  if (text_[pos_] != ':') return fail_on_byte("expected `:`");
  ++pos_;
  return std::optional<std::string>(std::move(key));
}

// With skip_as_read, containers go through the same begin and next calls as a real read, so
// recursion stops at max_depth. Otherwise scan_value does the work without recursion.
Status JsonPull::skip_value() {
  if (!rules_.skip_as_read) return scan_value();
  switch (peek_kind()) {
    case JsonKind::Array:
      RETURN_IF_ERROR(begin_array());
      for (bool first = true;; first = false) {
        ASSIGN_OR_RETURN(auto more, next_element(first));
        if (!more) return {};
        RETURN_IF_ERROR(skip_value());
      }
    case JsonKind::Object:
      RETURN_IF_ERROR(begin_object());
      for (bool first = true;; first = false) {
        ASSIGN_OR_RETURN(auto key, next_key(first));
        if (!key) return {};
        RETURN_IF_ERROR(skip_value());
      }
    default: {
      // Any other value is read whole as a type fault would read it; its description is dropped.
      RETURN_IF_ERROR(describe_next());
      return {};
    }
  }
}

// The key of a member inside a scanned or JSON value.
Result<std::string> JsonPull::read_scan_key() {
  if (peek() != '"') return fail("expected a string");
  return read_string_here();
}

// Skips one value without taking nesting levels.
Status JsonPull::scan_value() {
  // The stack of closing brackets replaces recursion, so nesting uses heap memory instead of call
  // stack. For [{"a":1},2] it grows to ']' '}', drops the '}' after the 1, and is empty after the
  // last bracket, which ends the scan.
  std::vector<char> closers;  // '}' or ']' of every open container
  for (;;) {
    // A value is expected here.
    JsonKind kind = peek_kind();
    if (at_end()) return fail("EOF while parsing a value");
    bool opened = false;
    if (kind == JsonKind::Array || kind == JsonKind::Object) {
      char close = kind == JsonKind::Object ? '}' : ']';
      ++pos_;
      // An empty container counts as a finished value and goes straight to the closing loop. A
      // non-empty one has its first key and colon read here, so that the outer loop always starts
      // at a value.
      if (peek() == close) {
        ++pos_;
      } else {
        closers.push_back(close);
        opened = true;
        if (close == '}') {
          RETURN_IF_ERROR(read_scan_key());
          RETURN_IF_ERROR(expect(':', "an object"));
        }
      }
    } else if (kind == JsonKind::String) {
      RETURN_IF_ERROR(read_string_here());
    } else if (kind == JsonKind::Number) {
      RETURN_IF_ERROR(read_number());
    } else if (kind == JsonKind::Boolean || kind == JsonKind::Null) {
      RETURN_IF_ERROR(read_literal(text_[pos_] == 't' ? "true" : text_[pos_] == 'f' ? "false" : "null"));
    } else {
      return fail_on_byte("expected value");
    }
    // Just after an opening bracket a value has to come, so the closing loop is skipped.
    if (opened) continue;
    // After a value: close containers or move on to the next member or element.
    for (;;) {
      if (closers.empty()) return {};
      char next = peek();
      if (at_end()) return fail("EOF while parsing a value");
      // One value can end several containers, as in "]]}", so this repeats until a comma or the
      // outermost close.
      if (next == closers.back()) {
        ++pos_;
        closers.pop_back();
        continue;
      }
      if (next != ',') return fail_on_byte("expected `,` or a closing bracket");
      ++pos_;
      if (peek() == closers.back()) return fail_on_byte("trailing comma");
      // Only an object has a key before its next value; in an array the outer loop goes straight
      // on to the element.
      if (closers.back() == '}') {
        RETURN_IF_ERROR(read_scan_key());
        RETURN_IF_ERROR(expect(':', "an object"));
      }
      break;
    }
  }
}

// Builds the value recursively, with enter() bounding the depth. A fault in a member or element is
// passed up unchanged, so it keeps the place where it was found, and the partly built container is
// dropped.
Result<Json> JsonPull::read_json_value() {
  JsonKind kind = peek_kind();
  if (at_end()) return fail("EOF while parsing a value");
  switch (kind) {
    case JsonKind::Null: {
      RETURN_IF_ERROR(read_literal("null"));
      return Json(nullptr);
    }
    case JsonKind::Boolean: {
      ASSIGN_OR_RETURN(auto value, read_bool());
      return Json(value);
    }
    case JsonKind::String: {
      ASSIGN_OR_RETURN(auto text, read_string_here());
      return Json(std::move(text));
    }
    case JsonKind::Number: {
      ASSIGN_OR_RETURN(auto n, read_number());
      switch (n.kind) {
        // Unsigned, negative and float values are stored as separate number types, so integers
        // stay exact beyond 2^53, where a double would round them.
        case JsonNumber::Kind::Unsigned: return Json(n.unsigned_value);
        case JsonNumber::Kind::Negative: return Json(n.negative_value);
        case JsonNumber::Kind::Float: return Json(n.float_value);
      }
      return Json();
    }
    case JsonKind::Array:
    case JsonKind::Object: {
      RETURN_IF_ERROR(enter());
      ++pos_;
      bool object = kind == JsonKind::Object;
      char close = object ? '}' : ']';
      Json value = object ? Json::object() : Json::array();
      // Empty containers are settled before the loop, which lets the loop demand a member each
      // time and treat a closing bracket after a comma as a fault.
      if (peek() == close) {
        ++pos_;
        leave();
        return value;
      }
      for (;;) {
        if (object) {
          ASSIGN_OR_RETURN(auto key, read_scan_key());
          RETURN_IF_ERROR(expect(':', "an object"));
          auto member = read_json_value();
          if (!member) return member;
          value[std::move(key)] = std::move(*member);  // a repeated name keeps the later value
        } else {
          auto item = read_json_value();
          if (!item) return item;
          value.push_back(std::move(*item));
        }
        char next = peek();
        if (at_end()) return fail(object ? "EOF while parsing an object" : "EOF while parsing a list");
        if (next == close) {
          ++pos_;
          leave();
          return value;
        }
        if (next != ',') return fail_on_byte("expected `,` or a closing bracket");
        ++pos_;
        if (peek() == close) return fail_on_byte("trailing comma");
      }
    }
    case JsonKind::None: break;
  }
  return fail_on_byte("expected value");
}

Status JsonPull::finish() {
  skip_whitespace();
  if (!at_end()) return fail_on_byte("trailing characters");
  return {};
}

// Consumes the next value (of an array or object only its opening bracket) and describes it.
Result<std::string> JsonPull::describe_next() {
  switch (peek_kind()) {
    case JsonKind::None: return at_end() ? fail("EOF while parsing a value") : fail_on_byte("expected value");
    case JsonKind::Null: {
      RETURN_IF_ERROR(read_literal("null"));
      return std::string("null");
    }
    case JsonKind::Boolean: {
      ASSIGN_OR_RETURN(auto value, read_bool());
      return std::string(value ? "boolean `true`" : "boolean `false`");
    }
    case JsonKind::Number: {
      ASSIGN_OR_RETURN(auto number, read_number());
      return describe(number);
    }
    case JsonKind::String: {
      ASSIGN_OR_RETURN(auto text, read_string_here());
      // The string is quoted and escaped again as JSON. Strings are read without checking their
      // UTF-8, and dump throws on invalid bytes by default; the replace handler writes a
      // substitute character instead.
      return "string " + Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    case JsonKind::Array: ++pos_; return std::string("sequence");
    case JsonKind::Object: ++pos_; return std::string("map");
  }
  return std::string();
}

Error JsonPull::invalid_type(std::string_view expected) {
  ASSIGN_OR_RETURN(auto found, describe_next());
  return fail("invalid type: " + found + ", expected " + std::string(expected));
}

}  // namespace tarvik
