/*
 * Reads JSON text one value at a time from a position that only moves forward, building a tree
 * only in read_json_value. peek skips white space and shows the next byte, and the code then picks
 * the read that fits, which consumes what it matches. The readers share pos_, and a failed one
 * leaves it where the fault was found, so fail can turn it into a line and column. read_json_value
 * counts its nesting in depth_ through enter and leave, while skip_value keeps a stack of its own.
 */
#include "settings/json_pull_reader.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/float_text.hpp"
#include "core/utf8.hpp"

namespace tarvik::settings {

using Json = nlohmann::json;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Picks the length from the size of the code and spreads its bits six to a byte, lowest last: 0xE9
// becomes C3 A9, 0x20AC becomes E2 82 AC, and 0x1F600 becomes F0 9F 98 80. Surrogates are not
// tested here; read_escape has to combine or refuse them first, since their encoding would be
// invalid UTF-8.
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

std::string describe_number(const JsonNumber& number) {
  switch (number.kind) {
    case JsonNumber::Kind::Unsigned: return "integer `" + std::to_string(number.u) + "`";
    case JsonNumber::Kind::Signed: return "integer `" + std::to_string(number.i) + "`";
    case JsonNumber::Kind::Float: return "floating point `" + float_text(number.f) + "`";
  }
  return {};
}

Error JsonPullReader::fail(std::string_view message) const {
  size_t line = 1, column = 0;
  for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return make_error(std::string(message) + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

void JsonPullReader::skip_whitespace() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

char JsonPullReader::peek() {
  skip_whitespace();
  // The end of the text reads as a zero byte, and so would a real one, so code that must tell them
  // apart asks at_end().
  return at_end() ? '\0' : text_[pos_];
}

Status JsonPullReader::enter() {
  // The depth is raised before the test, so depth_ has to stay below kNestingBudget; each
  // successful enter needs one leave.
  if (++depth_ >= kNestingBudget) return fail("recursion limit exceeded");
  return {};
}

Status JsonPullReader::expect(char c, const char* what) {
  skip_whitespace();
  if (at_end()) return fail("EOF while parsing " + std::string(what));
  if (text_[pos_] != c) return fail(std::string("expected `") + c + "` while parsing " + what);
  ++pos_;
  return {};
}

Status JsonPullReader::read_literal(std::string_view word) {
  skip_whitespace();
  // Stops right after the word without looking at the following byte: in `nullx` the x is left for
  // the next read to judge.
  for (char c : word) {
    if (at_end()) return fail("EOF while parsing a value");
    if (text_[pos_] != c) return fail("expected ident");
    ++pos_;
  }
  return {};
}

Result<bool> JsonPullReader::take_null() {
  // Only the first letter decides: any other start consumes no more than white space and answers
  // false, but `nul` or `nope` is an error, not a false.
  if (peek() != 'n') return false;
  if (auto s = read_literal("null"); !s) return s.take_error();
  return true;
}

Status JsonPullReader::read_escape(std::string& out) {
  ++pos_;  // the backslash
  if (at_end()) return fail("EOF while parsing a string");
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
  auto hex4 = [this](uint32_t& code) -> Status {
    if (pos_ + 4 > text_.size()) return fail("EOF while parsing a string");
    code = 0;
    for (int k = 0; k < 4; ++k) {
      int v = hex_value(text_[pos_++]);
      if (v < 0) return fail("invalid escape");
      code = code * 16 + static_cast<uint32_t>(v);
    }
    return {};
  };
  uint32_t code;
  if (auto s = hex4(code); !s) return s;
  // A low surrogate is valid only as the second half of a pair, and that half is consumed below
  // together with the first.
  if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
  if (code >= 0xD800 && code <= 0xDBFF) {
    if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
      return fail("lone leading surrogate in hex escape");
    pos_ += 2;
    uint32_t low;
    if (auto s = hex4(low); !s) return s;
    if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
    // Each half gives ten bits on top of 0x10000: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, code);
  return {};
}

Result<std::string> JsonPullReader::read_string() {
  if (peek() != '"') return fail("expected a string");
  ++pos_;
  std::string out;
  for (;;) {
    size_t run = pos_;
    while (pos_ < text_.size()) {
      // The cast matters where char is signed: bytes from 0x80 up would be negative and be taken
      // for control characters.
      auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    out.append(text_.substr(run, pos_ - run));
    if (at_end()) return fail("EOF while parsing a string");
    char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      if (!is_valid_utf8(out)) return fail("invalid unicode in a string");
      return out;
    }
    if (c == '\\') {
      if (auto s = read_escape(out); !s) return s.take_error();
      continue;
    }
    return fail("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

Result<JsonNumber> JsonPullReader::read_number() {
  skip_whitespace();
  size_t start = pos_;
  bool negative = false;
  if (pos_ < text_.size() && text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  size_t int_start = pos_;
  if (at_end() || !is_digit(text_[pos_])) return fail("invalid number");
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && is_digit(text_[pos_])) return fail("invalid number");
  } else {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  size_t int_end = pos_;
  bool is_float = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (at_end() || !is_digit(text_[pos_])) return fail("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  size_t exp_start = pos_;
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (at_end() || !is_digit(text_[pos_])) return fail("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }

  JsonNumber number;
  if (!is_float) {
    uint64_t magnitude = 0;
    auto [p, ec] = std::from_chars(text_.data() + int_start, text_.data() + int_end, magnitude);
    bool fits = ec == std::errc();
    // A non-negative integer up to 18446744073709551615 stays exact; one more no longer fits and
    // is read as a float below.
    if (!negative && fits) {
      number.kind = JsonNumber::Kind::Unsigned;
      number.u = magnitude;
      return number;
    }
    constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
    // Zero is excluded because an integer cannot keep the sign of "-0".
    if (negative && fits && magnitude != 0 && magnitude <= kMinMagnitude) {
      number.kind = JsonNumber::Kind::Signed;
      // 2^63 has no positive int64_t form, so it cannot be converted and negated like the others;
      // the minimum is named directly.
      number.i = magnitude == kMinMagnitude ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
      return number;
    }
    // "-0" and integers beyond both 64-bit ranges are floats.
  }

  number.kind = JsonNumber::Kind::Float;
  auto [p, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, number.f);
  // from_chars gives the same error for too large and too small and leaves the value unchanged, so
  // the code below has to tell the two apart.
  if (ec == std::errc::result_out_of_range || !std::isfinite(number.f)) {
    // Decimal exponent of the first significant digit decides between overflow and underflow.
    long exponent = 0;
    if (exp_start < pos_) {
      size_t k = exp_start + 1;
      bool exp_negative = text_[k] == '-';
      if (text_[k] == '+' || text_[k] == '-') ++k;
      // The cap keeps a very long exponent from overflowing: at most 100000000 * 10 + 9 is formed,
      // which fits even a 32-bit long.
      for (; k < pos_; ++k) exponent = std::min(exponent * 10 + (text_[k] - '0'), 100000000L);
      if (exp_negative) exponent = -exponent;
    }
    size_t first = int_start;
    while (first < exp_start && (text_[first] == '0' || text_[first] == '.')) ++first;
    // The power of ten of the first non-zero digit: 2 for `123`, 0 for `1`, and -3 for `0.001`,
    // where that digit is at index 4 and int_end is 1.
    long magnitude = first < int_end ? static_cast<long>(int_end - first) - 1
                                     : -static_cast<long>(first - int_end);  // digits after the point
    // `1e400` gives 0 + 400 and fails as too large, while `1e-400` gives -400 and becomes a zero
    // that keeps its sign.
    if (magnitude + exponent > 0) return fail("number out of range");
    number.f = negative ? -0.0 : 0.0;
  } else if (ec != std::errc()) {
    return fail("invalid number");
  }
  return number;
}

Status JsonPullReader::skip_value() {
  // An explicit stack replaces recursion, so nesting here costs one char per open container and
  // does not count towards depth_. Skipped strings and numbers go through the full readers, so
  // malformed ones still fail.
  std::vector<char> closers;  // '}' or ']' of every open container
  for (;;) {
    // A value is expected here.
    char c = peek();
    if (at_end()) return fail("EOF while parsing a value");
    bool opened = false;
    if (c == '{' || c == '[') {
      ++pos_;
      char close = c == '{' ? '}' : ']';
      if (peek() == close) {
        ++pos_;
      } else {
        closers.push_back(close);
        opened = true;
        if (close == '}') {
          if (auto key = read_string(); !key) return key.take_error();
          if (auto s = expect(':', "an object"); !s) return s;
        }
      }
    } else if (c == '"') {
      if (auto s = read_string(); !s) return s.take_error();
    } else if (c == '-' || is_digit(c)) {
      if (auto n = read_number(); !n) return n.take_error();
    } else if (c == 't') {
      if (auto s = read_literal("true"); !s) return s;
    } else if (c == 'f') {
      if (auto s = read_literal("false"); !s) return s;
    } else if (c == 'n') {
      if (auto s = read_literal("null"); !s) return s;
    } else {
      return fail("expected value");
    }
    if (opened) continue;
    // After a value: close containers or move on to the next member or element.
    for (;;) {
      // In `[[1]]` both brackets close in this loop: after the 1, each `]` pops one closer, and
      // the empty stack ends the skip.
      if (closers.empty()) return {};
      char next = peek();
      if (at_end()) return fail("EOF while parsing a value");
      if (next == closers.back()) {
        ++pos_;
        closers.pop_back();
        continue;
      }
      if (next != ',') return fail("expected `,` or a closing bracket");
      ++pos_;
      if (peek() == closers.back()) return fail("trailing comma");
      // Inside an object the next key and colon are consumed here, so the outer loop starts at a
      // value in both kinds of container.
      if (closers.back() == '}') {
        if (auto key = read_string(); !key) return key.take_error();
        if (auto s = expect(':', "an object"); !s) return s;
      }
      break;
    }
  }
}

Result<Json> JsonPullReader::read_json_value() {
  char c = peek();
  if (at_end()) return fail("EOF while parsing a value");
  switch (c) {
    case 'n':
      if (auto s = read_literal("null"); !s) return s.take_error();
      return Json(nullptr);
    case 't':
      if (auto s = read_literal("true"); !s) return s.take_error();
      return Json(true);
    case 'f':
      if (auto s = read_literal("false"); !s) return s.take_error();
      return Json(false);
    case '"': {
      auto text = read_string();
      if (!text) return text.take_error();
      return Json(std::move(*text));
    }
    case '[':
    case '{': {
      // Each nested container is one recursive call, so enter() bounds the call stack as well as
      // the data.
      if (auto s = enter(); !s) return s.take_error();
      ++pos_;
      bool object = c == '{';
      char close = object ? '}' : ']';
      Json value = object ? Json::object() : Json::array();
      if (peek() == close) {
        ++pos_;
        leave();
        return value;
      }
      for (;;) {
        if (object) {
          auto key = read_string();
          if (!key) return key.take_error();
          if (auto s = expect(':', "an object"); !s) return s.take_error();
          auto member = read_json_value();
          if (!member) return member;
          value[std::move(*key)] = std::move(*member);  // a repeated name keeps the later value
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
        if (next != ',') return fail("expected `,` or a closing bracket");
        ++pos_;
        if (peek() == close) return fail("trailing comma");
      }
    }
    default:
      if (c == '-' || is_digit(c)) {
        auto n = read_number();
        if (!n) return n.take_error();
        switch (n->kind) {
          case JsonNumber::Kind::Unsigned: return Json(n->u);
          case JsonNumber::Kind::Signed: return Json(n->i);
          case JsonNumber::Kind::Float: return Json(n->f);
        }
      }
      return fail("expected value");
  }
}

Result<std::string> JsonPullReader::describe_next() {
  char c = peek();
  if (at_end()) return fail("EOF while parsing a value");
  switch (c) {
    // A container is named from its opening bracket alone and its contents stay unread. Other
    // values are consumed whole, so an error raised afterwards is placed past them.
    case '{': ++pos_; return std::string("map");
    case '[': ++pos_; return std::string("sequence");
    case 'n':
      if (auto s = read_literal("null"); !s) return s.take_error();
      return std::string("null");
    case 't':
      if (auto s = read_literal("true"); !s) return s.take_error();
      return std::string("boolean `true`");
    case 'f':
      if (auto s = read_literal("false"); !s) return s.take_error();
      return std::string("boolean `false`");
    case '"': {
      auto text = read_string();
      if (!text) return text.take_error();
      // Dumping through Json adds the quotes and escapes, so a line break in the text shows as an
      // escape; the replace handler keeps dump from throwing on invalid UTF-8.
      return "string " + Json(*text).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    default:
      if (c == '-' || is_digit(c)) {
        auto n = read_number();
        if (!n) return n.take_error();
        return describe_number(*n);
      }
      return fail("expected value");
  }
}

}  // namespace tarvik::settings
