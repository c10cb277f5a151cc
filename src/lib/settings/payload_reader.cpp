/*
 * Turns a JSON object into typed optional fields. Each key is mapped to an index, the index picks
 * a reader from a table generated from the settings field list, and that reader goes through
 * read_field to the read_value overload for the field's type. Lists and maps call read_value again
 * for their items. The first error is passed back up, and the partly filled payload is discarded.
 */
#include "settings/payload_reader.hpp"

#include <array>
#include <limits>

#include "core/args.hpp"

namespace tarvik::settings {
namespace {

Error invalid_type(const Json& value, const char* expected) {
  return make_error("invalid type: " + describe_json_value(value) + ", expected " + expected);
}

// One reader per value kind; null never reaches them (it makes the field absent).
Status read_value(const Json& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  out = v.get<std::string>();
  return {};
}

Status read_value(const Json& v, bool& out) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  out = v.get<bool>();
  return {};
}

// A number stored as a float, such as 2.5, is refused as a wrong type, while an integer outside T
// is an invalid value. For uint32_t, 4294967295 is read, but 4294967296 and -1 fall through to the
// last line.
template <class T>
Status read_integer(const Json& v, T& out, const char* expected) {
  // This test must come first: is_number_integer is also true for unsigned values, and 2^63 would
  // turn negative when converted to int64_t.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      out = static_cast<T>(u);
      return {};
    }
  } else if (v.is_number_integer()) {
    // A value stored as signed can still be zero or more when it was built in code, so both ends
    // are tested. The i < 0 test keeps negative values from the unsigned cast, which would turn -1
    // into 2^64-1.
    auto i = v.get<int64_t>();
    if (i >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
        (i < 0 || static_cast<uint64_t>(i) <= static_cast<uint64_t>(std::numeric_limits<T>::max()))) {
      out = static_cast<T>(i);
      return {};
    }
  } else {
    return invalid_type(v, expected);
  }
  return make_error("invalid value: " + describe_json_value(v) + ", expected " + expected);
}

Status read_value(const Json& v, uint32_t& out) { return read_integer(v, out, "u32"); }
Status read_value(const Json& v, int32_t& out) { return read_integer(v, out, "i32"); }
Status read_value(const Json& v, int64_t& out) { return read_integer(v, out, "i64"); }

Status read_value(const Json& v, double& out) {
  // Integers are accepted too, so 3 reads as 3.0; beyond 2^53 the conversion may round.
  if (!v.is_number()) return invalid_type(v, "f64");
  out = v.get<double>();
  return {};
}

Status read_value(const Json& v, Json& out) {
  out = v;
  return {};
}

Status read_value(const Json& v, IdList& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  for (const auto& item : v) {
    int64_t id = 0;
    RETURN_IF_ERROR(read_value(item, id));
    out.push_back(id);
  }
  return {};
}

// Flag, text and JSON maps: members in ascending byte order of their keys (the order of the
// object), the first refused value ends the read.
template <class V>
Status read_value(const Json& v, std::map<std::string, V>& out) {
  if (!v.is_object()) return invalid_type(v, "a map");
  for (const auto& [key, member] : v.items()) {
    V value{};
    // A null inside a map does reach the value reader: flags and texts refuse it, a JSON member
    // keeps it.
    RETURN_IF_ERROR(read_value(member, value));
    out.emplace(key, std::move(value));
  }
  return {};
}

Status read_value(const Json& v, MainWindowGeometry& out) {
  ASSIGN_OR_RETURN(auto geometry, read_window_geometry(v));
  out = geometry;
  return {};
}

template <class T>
Status read_field(const Json& v, std::optional<T>& out) {
  if (v.is_null()) return {};
  // Read into a local first, so a list or map that fails halfway never shows up in the field.
  T value{};
  RETURN_IF_ERROR(read_value(v, value));
  out = std::move(value);
  return {};
}

using FieldReader = Status (*)(const Json&, AppCachePayload&);
// An entry's position is the field's index, so this table and payload_field_index must count the
// fields in the same order. Too few entries would still compile and leave null pointers at the
// end.
constexpr std::array<FieldReader, kPayloadFieldCount> kFieldReaders{{
#define TARVIK_UPDATE_READER(name, type, rule) \
  TARVIK_IF_IN_UPDATE(                         \
      rule, [](const Json& v, AppCachePayload& p) { return read_field(v, p.name); }, )
    TARVIK_SETTINGS_FIELDS(TARVIK_UPDATE_READER)
#undef TARVIK_UPDATE_READER
}};

}  // namespace

Result<MainWindowGeometry> read_window_geometry(const Json& value) {
  MainWindowGeometry g;
  if (value.is_array()) {
    size_t length = value.size();
    // Items are read before the length is judged, so a refused item among the first four is
    // reported even when the length is wrong too. Three good items give "invalid length 3".
    for (size_t i = 0; i < length && i < 4; ++i) {
      const Json& item = value[i];
      Status s = i == 0   ? read_value(item, g.x)
                 : i == 1 ? read_value(item, g.y)
                 : i == 2 ? read_value(item, g.width)
                          : read_value(item, g.height);
      if (!s) return s.take_error();
    }
    if (length < 4)
      return make_error("invalid length " + std::to_string(length) +
                        ", expected struct MainWindowGeometry with 4 elements");
    if (length > 4)
      return make_error("invalid length " + std::to_string(length) + ", expected fewer elements in array");
    return g;
  }
  if (!value.is_object()) return invalid_type(value, "struct MainWindowGeometry");
  bool seen_x = false, seen_y = false, seen_width = false, seen_height = false;
  for (const auto& [key, member] : value.items()) {  // height, width, x, y: ascending key order
    // An unknown key leaves this at success and is skipped.
    Status s;
    if (key == "height") {
      seen_height = true;
      s = read_value(member, g.height);
    } else if (key == "width") {
      seen_width = true;
      s = read_value(member, g.width);
    } else if (key == "x") {
      seen_x = true;
      s = read_value(member, g.x);
    } else if (key == "y") {
      seen_y = true;
      s = read_value(member, g.y);
    }
    if (!s) return s.take_error();
  }
  // Checked after the loop, so a refused member is reported before a missing one; an empty object
  // reports `x`.
  if (!seen_x) return make_error("missing field `x`");
  if (!seen_y) return make_error("missing field `y`");
  if (!seen_width) return make_error("missing field `width`");
  if (!seen_height) return make_error("missing field `height`");
  return g;
}

Result<AppCachePayload> read_app_cache_payload(const Json& object) {
  AppCachePayload payload;
  if (!object.is_object()) return invalid_type(object, "struct AppCachePayload");
  for (const auto& [key, value] : object.items()) {
    auto i = payload_field_index(key);
    if (!i) continue;
    RETURN_IF_ERROR(kFieldReaders[*i](value, payload));
  }
  return payload;
}

}  // namespace tarvik::settings
