/*
 * Parses the settings file's text straight into an AppCache, without first building a JSON tree of
 * the whole. read_app_cache_text checks the UTF-8, looks at the kind of the first value and hands
 * over to the object or the array form; both use the kFieldReaders table, whose entries pick a
 * read_item overload by member type. They share one Reader that moves through the text, so each
 * must consume exactly its own value before it returns. A failure travels up through the levels,
 * and the half-filled record is dropped.
 */
#include "settings/app_cache_reader.hpp"

#include <array>
#include <functional>
#include <limits>

#include "core/float_text.hpp"
#include "core/json_pull.hpp"
#include "base/utf8.hpp"

namespace tarvik::settings {
namespace {

using Reader = JsonPull;

// The settings file's reading rules, kept from its own reader: arrays and objects fail at the 128th
// level, skipped members are only scanned (their nesting does not count), a fault is placed before
// the byte it was found on, and floats are written in the program's one float form.
constexpr JsonPullRules kFileRules{.max_depth = 127,
                                   .fault_after_byte = false,
                                   .end_fails_as_eof = false,
                                   .skip_as_read = false,
                                   .write_float = float_text};

// Reads the members of the object whose opening brace comes next (taking one nesting level).
// For each member `check_key(key)` runs before the colon is read, `read_value(key)` after it.
template <class CheckKey, class ReadValue>
Status read_object(Reader& r, const char* expected, CheckKey&& check_key, ReadValue&& read_value) {
  RETURN_IF_ERROR(r.begin_object(expected));
  // An empty object is finished here because the loop below expects a key first; leave() gives
  // back the nesting level on this path too.
  if (r.peek() == '}') {
    r.advance();
    r.leave();
    return {};
  }
  for (;;) {
    if (r.peek() != '"') return r.at_end() ? r.fail("EOF while parsing an object") : r.fail("key must be a string");
    ASSIGN_OR_RETURN(auto key, r.read_string());
    // Checking before the colon makes a repeated key fail at the key, before its value is read.
    RETURN_IF_ERROR(check_key(key));
    RETURN_IF_ERROR(r.expect(':', "an object"));
    RETURN_IF_ERROR(read_value(key));
    char next = r.peek();
    if (next == '}') {
      r.advance();
      r.leave();
      return {};
    }
    if (next != ',') return r.at_end() ? r.fail("EOF while parsing an object") : r.fail("expected `,` or `}`");
    r.advance();
    // Without this test `{"a":1,}` would go round the loop and fail with the message about a key
    // that is not a string.
    if (r.peek() == '}') return r.fail("trailing comma");
  }
}

// Reads the elements of the array whose opening bracket comes next (taking one nesting level),
// at most `max` of them; `read_element(index)` reads each. Answers how many there were.
template <class ReadElement>
Result<size_t> read_array(Reader& r, const char* expected, size_t max, ReadElement&& read_element) {
  RETURN_IF_ERROR(r.begin_array(expected));
  size_t count = 0;
  if (r.peek() != ']') {
    for (;;) {
      RETURN_IF_ERROR(read_element(count));
      ++count;
      char next = r.peek();
      if (next == ']') break;
      if (next != ',') return r.at_end() ? r.fail("EOF while parsing a list") : r.fail("expected `,` or `]`");
      r.advance();
      if (r.peek() == ']') return r.fail("trailing comma");
      // The limit is tested only after a comma, so exactly `max` elements pass and read_element
      // never sees an index of `max` or more: with max 4, `[1,2,3,4]` is accepted and
      // `[1,2,3,4,5]` fails after the fourth comma.
      if (count == max) return r.fail("trailing characters");
    }
  }
  r.advance();
  r.leave();
  return count;
}

// One reader per value type; a null is refused unless the type is optional (or a JSON value).
Status read_item(Reader& r, bool& out);
Status read_item(Reader& r, std::string& out);
Status read_item(Reader& r, uint32_t& out);
Status read_item(Reader& r, int32_t& out);
Status read_item(Reader& r, int64_t& out);
Status read_item(Reader& r, double& out);
Status read_item(Reader& r, Json& out);
Status read_item(Reader& r, MainWindowGeometry& out);
Status read_item(Reader& r, MomentumSlotData& out);
Status read_item(Reader& r, IdList& out);
template <class V>
Status read_item(Reader& r, std::map<std::string, V>& out);

template <class T>
Status read_item(Reader& r, std::optional<T>& out) {
  // The null test comes before the inner reader, so a null never reaches it: even an optional JSON
  // value becomes absent rather than holding a JSON null.
  ASSIGN_OR_RETURN(auto is_null, r.take_null());
  if (is_null) {
    out.reset();
    return {};
  }
  T value{};
  RETURN_IF_ERROR(read_item(r, value));
  out = std::move(value);
  return {};
}

Status read_item(Reader& r, bool& out) {
  ASSIGN_OR_RETURN(auto value, r.read_bool());
  out = value;
  return {};
}

Status read_item(Reader& r, std::string& out) {
  ASSIGN_OR_RETURN(auto text, r.read_string());
  out = std::move(text);
  return {};
}

template <class T>
Status read_integer(Reader& r, T& out, const char* expected) {
  if (r.peek_kind() != JsonKind::Number) return r.invalid_type(expected);
  ASSIGN_OR_RETURN(auto number, r.read_number());
  auto out_of_range = [&] { return r.fail("invalid value: " + r.describe(number) + ", expected " + expected); };
  switch (number.kind) {
    case JsonNumber::Kind::Unsigned:
      // The limit is widened to uint64_t so that the comparison is exact for each T: 4294967295
      // fits u32, and 4294967296 does not.
      if (number.unsigned_value > static_cast<uint64_t>(std::numeric_limits<T>::max())) return out_of_range();
      out = static_cast<T>(number.unsigned_value);
      return {};
    case JsonNumber::Kind::Negative:
      // An unsigned target refuses a negative number whatever its size; the signed test lets the
      // minimum itself through, so -2147483648 fits i32.
      if (!std::is_signed_v<T> || number.negative_value < static_cast<int64_t>(std::numeric_limits<T>::min()))
        return out_of_range();
      out = static_cast<T>(number.negative_value);
      return {};
    case JsonNumber::Kind::Float: break;
  }
  // Reached only by a Float number, which is refused even if its value is whole, so no rounding
  // takes place.
  return r.fail("invalid type: " + r.describe(number) + ", expected " + expected);
}

Status read_item(Reader& r, uint32_t& out) { return read_integer(r, out, "u32"); }
Status read_item(Reader& r, int32_t& out) { return read_integer(r, out, "i32"); }
Status read_item(Reader& r, int64_t& out) { return read_integer(r, out, "i64"); }

Status read_item(Reader& r, double& out) {
  if (r.peek_kind() != JsonKind::Number) return r.invalid_type("f64");
  ASSIGN_OR_RETURN(auto number, r.read_number());
  switch (number.kind) {
    // Integers are accepted for a double field; above 2^53 the conversion can round, as
    // 9007199254740993 becomes 9007199254740992.
    case JsonNumber::Kind::Unsigned: out = static_cast<double>(number.unsigned_value); break;
    case JsonNumber::Kind::Negative: out = static_cast<double>(number.negative_value); break;
    case JsonNumber::Kind::Float: out = number.float_value; break;
  }
  return {};
}

Status read_item(Reader& r, Json& out) {
  ASSIGN_OR_RETURN(auto value, r.read_json_value());
  out = std::move(value);
  return {};
}

Status read_item(Reader& r, IdList& out) {
  // Ids are appended in file order with duplicates kept, and a null id fails because the element
  // type is not optional.
  auto read_id = [&](size_t) -> Status {
    int64_t id = 0;
    RETURN_IF_ERROR(read_item(r, id));
    out.push_back(id);
    return {};
  };
  RETURN_IF_ERROR(read_array(r, "a sequence", std::numeric_limits<size_t>::max(), read_id));
  return {};
}

template <class V>
Status read_item(Reader& r, std::map<std::string, V>& out) {
  return read_object(
      r, "a map", [](const std::string&) -> Status { return {}; },
      [&](const std::string& key) -> Status {
        // A fresh V for each key means that a repeated key replaces the earlier value whole; the
        // members of the two are not merged.
        V value{};
        RETURN_IF_ERROR(read_item(r, value));
        out.insert_or_assign(key, std::move(value));  // a repeated key keeps the later value
        return {};
      });
}

// Reads the members of a nested record by name: `fields` maps each name to a reader; other
// names are skipped, a name given twice fails.
template <size_t N>
Status read_named_members(Reader& r, const char* expected, const std::array<std::string_view, N>& names,
                          std::array<bool, N>& seen, const std::function<Status(size_t)>& read_field) {
  auto index_of = [&](const std::string& key) -> std::optional<size_t> {
    for (size_t i = 0; i < N; ++i)
      if (names[i] == key) return i;
    return std::nullopt;
  };
  return read_object(
      r, expected,
      [&](const std::string& key) -> Status {
        auto i = index_of(key);
        if (i && seen[*i]) return r.fail("duplicate field `" + key + "`");
        return {};
      },
      [&](const std::string& key) -> Status {
        auto i = index_of(key);
        if (!i) return r.skip_value();
        seen[*i] = true;
        return read_field(*i);
      });
}

// The positions here are the indexes that read_geometry_field and read_momentum_field switch on,
// and also the element order of the array form; change them together.
constexpr std::array<std::string_view, 4> kGeometryNames{"x", "y", "width", "height"};
constexpr std::array<std::string_view, 5> kMomentumNames{"x", "y", "width", "height", "zoom"};

Status read_geometry_field(Reader& r, MainWindowGeometry& g, size_t i) {
  switch (i) {
    case 0: return read_item(r, g.x);
    case 1: return read_item(r, g.y);
    case 2: return read_item(r, g.width);
    default: return read_item(r, g.height);
  }
}

Status read_item(Reader& r, MainWindowGeometry& out) {
  const char* expected = "struct MainWindowGeometry";
  char c = r.peek();
  if (c == '[') {
    ASSIGN_OR_RETURN(auto count, read_array(r, expected, 4, [&](size_t i) { return read_geometry_field(r, out, i); }));
    // The array form needs all four values: `[10,20,800]` gives a count of 3 and fails.
    if (count < 4)
      return r.fail("invalid length " + std::to_string(count) + ", expected struct MainWindowGeometry with 4 elements");
    return {};
  }
  if (c != '{') return r.invalid_type(expected);
  std::array<bool, 4> seen{};
  if (auto s = read_named_members(r, expected, kGeometryNames, seen,
                                  [&](size_t i) { return read_geometry_field(r, out, i); });
      !s)
    return s;
  // Reports the first absent member in name order, so `{"x":1,"width":2}` fails over `y`.
  for (size_t i = 0; i < seen.size(); ++i)
    if (!seen[i]) return r.fail("missing field `" + std::string(kGeometryNames[i]) + "`");
  return {};
}

Status read_momentum_field(Reader& r, MomentumSlotData& m, size_t i) {
  switch (i) {
    case 0: return read_item(r, m.x);
    case 1: return read_item(r, m.y);
    case 2: return read_item(r, m.width);
    case 3: return read_item(r, m.height);
    default: return read_item(r, m.zoom);
  }
}

Status read_item(Reader& r, MomentumSlotData& out) {
  const char* expected = "struct MomentumSlotData";
  char c = r.peek();
  if (c == '[') {
    // The element count is dropped here: a short array such as `[10,20]` sets x and y and leaves
    // the rest at their defaults, just as absent members do in the object form.
    RETURN_IF_ERROR(read_array(r, expected, 5, [&](size_t i) { return read_momentum_field(r, out, i); }));
    return {};
  }
  if (c != '{') return r.invalid_type(expected);
  std::array<bool, 5> seen{};
  return read_named_members(r, expected, kMomentumNames, seen,
                            [&](size_t i) { return read_momentum_field(r, out, i); });
}

// The reader of each record field, in field order.
using FieldReader = Status (*)(Reader&, AppCache&);
// Expanded from the same field table as kAppCacheFields, so an index from app_cache_field_index
// selects the matching reader here. The lambdas capture nothing, which lets them convert to plain
// function pointers.
constexpr std::array<FieldReader, kAppCacheFieldCount> kFieldReaders{{
#define TARVIK_FIELD_READER(name, type, rule) [](Reader& r, AppCache& c) { return read_item(r, c.name); },
    TARVIK_SETTINGS_FIELDS(TARVIK_FIELD_READER)
#undef TARVIK_FIELD_READER
}};

Status read_record_object(Reader& r, AppCache& record) {
  std::array<bool, kAppCacheFieldCount> given{};
  return read_object(
      r, "struct AppCache",
      [&](const std::string& key) -> Status {
        auto i = app_cache_field_index(key);
        if (i && given[*i]) return r.fail("duplicate field `" + key + "`");
        return {};
      },
      [&](const std::string& key) -> Status {
        auto i = app_cache_field_index(key);
        if (!i) return r.skip_value();
        given[*i] = true;
        return kFieldReaders[*i](r, record);
      });
}

// An element's position is used directly as the field index, so this form depends on the order of
// the field table, and fields past the last element keep their defaults.
Status read_record_array(Reader& r, AppCache& record) {
  ASSIGN_OR_RETURN(auto count, read_array(r, "struct AppCache", kAppCacheFieldCount,
                                          [&](size_t i) { return kFieldReaders[i](r, record); }));
  // Up to `main_window` (the fifth) every value must be present.
  if (count < 5) return r.fail("invalid length 4, expected struct AppCache with 95 elements");
  return {};
}

}  // namespace

Result<AppCache> read_app_cache_text(std::string_view text) {
  Reader r(text, kFileRules);
  // The whole text is checked first, so bad bytes fail the read even inside a value that would be
  // skipped.
  if (!is_valid_utf8(text)) return r.fail("invalid UTF-8");
  AppCache record;
  Status read;
  switch (r.peek_kind()) {
    case JsonKind::Object: read = read_record_object(r, record); break;
    case JsonKind::Array: read = read_record_array(r, record); break;
    default: read = r.invalid_type("struct AppCache"); break;
  }
  // finish() runs only after a good read, so an earlier error is kept and not replaced by one
  // about trailing text.
  if (read) read = r.finish();
  if (!read) return read.take_error();
  return record;
}

}  // namespace tarvik::settings
