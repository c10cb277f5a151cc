/*
 * Decodes command arguments by key and turns the first failure into the command's error text. Each
 * getter looks its value up through find or find_optional, checks its JSON type or range, and on
 * failure records a cause and returns a neutral value such as 0 or an empty text. That value looks
 * like a real one, so callers read all their arguments and then test ok() before using them.
 */
#include "core/args.hpp"

#include <cmath>
#include <limits>

#include "core/float_text.hpp"

namespace tarvik {

namespace {

const char kHexDigits[] = "0123456789abcdef";

void append_code_escape(std::string& out, unsigned code) {
  out += "\\u{";
  if (code >= 0x10) out += kHexDigits[(code >> 4) & 0xF];
  out += kHexDigits[code & 0xF];
  out += '}';
}

// The received text between double quotes: quote and backslash escaped, tab, carriage return,
// line feed and NUL as \t \r \n \0, every other control character (C0, DEL, C1) as \u{hex}.
std::string quoted_text(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Each `continue` goes on with the next byte of the loop, so a character escaped here skips
    // the control-character tests below.
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      append_code_escape(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      append_code_escape(out, static_cast<unsigned char>(text[++i]));
    } else {
      // Bytes of other multi-byte characters are copied one by one and stay intact.
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "string " + quoted_text(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: {
      double d = value.get<double>();
      // float_text is given finite numbers only; dump writes the others as null.
      return "floating point `" + (std::isfinite(d) ? float_text(d) : value.dump()) + "`";
    }
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

void Args::fail(const char* key, const std::string& cause) {
  // Keeps the first cause, so a later failure cannot hide it.
  if (error_) return;
  error_ = make_error("invalid args `" + std::string(key) + "` for command `" + call_.name + "`: " + cause);
}

void Args::mismatch(const char* key, const Json& value, const char* expected) {
  fail(key, "invalid type: " + describe_json_value(value) + ", expected " + expected);
}

// For a uint32 key, -1 gives "invalid value: integer `-1`, expected u32", while the text "5" gives
// "invalid type: string "5", expected u32".
void Args::out_of_range(const char* key, const Json& value, const char* expected) {
  if (value.is_number_integer())
    fail(key, "invalid value: " + describe_json_value(value) + ", expected " + expected);
  else
    mismatch(key, value, expected);
}

// The pointer leads into the call's own arguments and is valid only as long as they are. A JSON
// null counts as present here, so the getters for texts and numbers report it as a wrong type, not
// as a missing key.
const Json* Args::find(const char* key) {
  if (error_) return nullptr;
  if (call_.raw_bytes) {
    fail(key, "command " + call_.name + " expected a value for key " + key + " but the IPC call used a bytes payload");
    return nullptr;
  }
  if (call_.args.is_object()) {
    auto it = call_.args.find(key);
    if (it != call_.args.end()) return &*it;
  }
  fail(key, "command " + call_.name + " missing required key " + key);
  return nullptr;
}

// A bytes payload is a failure even for an optional key, whereas arguments that are not an object
// simply mean that the key is absent.
const Json* Args::find_optional(const char* key) {
  if (error_) return nullptr;
  if (call_.raw_bytes) {
    fail(key, "command " + call_.name + " expected a value for key " + key + " but the IPC call used a bytes payload");
    return nullptr;
  }
  if (!call_.args.is_object()) return nullptr;
  auto it = call_.args.find(key);
  if (it == call_.args.end() || it->is_null()) return nullptr;
  return &*it;
}

namespace {

// Reads a JSON integer within [lo, hi]; floats, strings and out-of-range values do not decode.
template <class T>
std::optional<T> integer_in_range(const Json& v) {
  // Must precede the signed branch, since is_number_integer is true for unsigned values as well.
  // For int32_t, 2147483648 is refused here because it exceeds the maximum of 2147483647.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if constexpr (std::is_signed_v<T>) {
      if (i >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
          i <= static_cast<int64_t>(std::numeric_limits<T>::max()))
        return static_cast<T>(i);
    } else {
      // The sign is tested before the cast to uint64_t, which would turn -1 into the largest value
      // and let it pass for a 64-bit target.
      if (i >= 0 && static_cast<uint64_t>(i) <= static_cast<uint64_t>(std::numeric_limits<T>::max()))
        return static_cast<T>(i);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string Args::text(const char* key) {
  const Json* v = find(key);
  if (!v) return {};
  if (!v->is_string()) {
    mismatch(key, *v, "a string");
    return {};
  }
  return v->get<std::string>();
}

int64_t Args::int64(const char* key) {
  const Json* v = find(key);
  if (!v) return 0;
  if (auto i = integer_in_range<int64_t>(*v)) return *i;
  out_of_range(key, *v, "i64");
  return 0;
}

int32_t Args::int32(const char* key) {
  const Json* v = find(key);
  if (!v) return 0;
  if (auto i = integer_in_range<int32_t>(*v)) return *i;
  out_of_range(key, *v, "i32");
  return 0;
}

uint32_t Args::uint32(const char* key) {
  const Json* v = find(key);
  if (!v) return 0;
  if (auto i = integer_in_range<uint32_t>(*v)) return *i;
  out_of_range(key, *v, "u32");
  return 0;
}

// Accepts every JSON number, so an integer 3 is read as 3.0; a text such as "3" is a mismatch.
double Args::number(const char* key) {
  const Json* v = find(key);
  if (!v) return 0;
  if (!v->is_number()) {
    mismatch(key, *v, "f64");
    return 0;
  }
  return v->get<double>();
}

bool Args::boolean(const char* key) {
  const Json* v = find(key);
  if (!v) return false;
  if (!v->is_boolean()) {
    mismatch(key, *v, "a boolean");
    return false;
  }
  return v->get<bool>();
}

// A null result stands for a JSON null that was sent or for a failed lookup; only ok() tells them
// apart.
Json Args::value(const char* key) {
  const Json* v = find(key);
  return v ? *v : Json(nullptr);
}

std::vector<std::string> Args::texts(const char* key) {
  const Json* v = find(key);
  if (!v) return {};
  if (!v->is_array()) {
    mismatch(key, *v, "a sequence");
    return {};
  }
  std::vector<std::string> out;
  for (const auto& item : *v) {
    if (!item.is_string()) {
      // One wrong item fails the whole list: ["a", 5] returns no texts, and the cause describes
      // the integer 5 under the list's key.
      mismatch(key, item, "a string");
      return {};
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

// An empty result means absent, JSON null or failed, and only the last makes ok() false.
std::optional<std::string> Args::opt_text(const char* key) {
  const Json* v = find_optional(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    mismatch(key, *v, "a string");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<int64_t> Args::opt_int64(const char* key) {
  const Json* v = find_optional(key);
  if (!v) return std::nullopt;
  if (auto i = integer_in_range<int64_t>(*v)) return i;
  out_of_range(key, *v, "i64");
  return std::nullopt;
}

// Takes the full unsigned range, up to 18446744073709551615; -1 is recorded as an invalid value.
std::optional<uint64_t> Args::opt_uint64(const char* key) {
  const Json* v = find_optional(key);
  if (!v) return std::nullopt;
  if (auto i = integer_in_range<uint64_t>(*v)) return i;
  out_of_range(key, *v, "u64");
  return std::nullopt;
}

}  // namespace tarvik
