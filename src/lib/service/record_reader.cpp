#include "service/record_reader.hpp"

#include <limits>
#include <vector>

namespace tarvik::service {
namespace {

std::string length_fault(size_t found, const RecordShape& shape) {
  return "invalid length " + std::to_string(found) + ", expected struct " + std::string(shape.name) + " with " +
         std::to_string(shape.keys.size()) + " elements";
}

void read_object_form(JsonPull& in, const RecordShape& shape, const std::function<void(size_t)>& read_field) {
  std::vector<bool> seen(shape.keys.size(), false);
  in.begin_object();
  for (bool first = true;; first = false) {
    auto key = in.next_key(first);
    if (!key) break;
    size_t index = 0;
    while (index < shape.keys.size() && shape.keys[index] != *key) ++index;
    if (index == shape.keys.size()) {
      in.skip_value();
      continue;
    }
    if (seen[index]) in.fail("duplicate field `" + *key + "`");
    seen[index] = true;
    read_field(index);
  }
  if (shape.required && !seen[*shape.required])
    in.fail("missing field `" + std::string(shape.keys[*shape.required]) + "`");
}

void read_array_form(JsonPull& in, const RecordShape& shape, const std::function<void(size_t)>& read_field) {
  in.begin_array();
  size_t count = 0;
  for (bool first = true; in.next_element(first); first = false) {
    if (count < shape.keys.size()) read_field(count);
    else in.skip_value();
    ++count;
  }
  if (count < shape.min_array_length || count > shape.keys.size()) in.fail(length_fault(count, shape));
}

template <class T>
std::optional<T> read_optional_integer(JsonPull& in, const char* expected) {
  JsonKind kind = in.peek();
  if (kind == JsonKind::Null) {
    in.read_null();
    return std::nullopt;
  }
  if (kind != JsonKind::Number) in.invalid_type(expected);
  JsonNumber number = in.read_number();
  auto out_of_range = [&]() { in.fail("invalid value: " + describe_number(number) + ", expected " + expected); };
  switch (number.kind) {
    case JsonNumber::Kind::Float:
      in.fail("invalid type: " + describe_number(number) + ", expected " + expected);
    case JsonNumber::Kind::Unsigned:
      if (number.unsigned_value > static_cast<uint64_t>(std::numeric_limits<T>::max())) out_of_range();
      return static_cast<T>(number.unsigned_value);
    case JsonNumber::Kind::Negative:
      if constexpr (std::is_unsigned_v<T>) {
        out_of_range();
      } else {
        if (number.negative_value < static_cast<int64_t>(std::numeric_limits<T>::min())) out_of_range();
        return static_cast<T>(number.negative_value);
      }
  }
  return std::nullopt;
}

}  // namespace

void read_record(JsonPull& in, const RecordShape& shape, const std::function<void(size_t)>& read_field) {
  switch (in.peek()) {
    case JsonKind::Object: read_object_form(in, shape, read_field); return;
    case JsonKind::Array: read_array_form(in, shape, read_field); return;
    default: in.invalid_type("struct " + std::string(shape.name));
  }
}

std::optional<std::string> read_optional_text(JsonPull& in) {
  if (in.peek() == JsonKind::Null) {
    in.read_null();
    return std::nullopt;
  }
  return in.read_string();
}

std::optional<bool> read_optional_bool(JsonPull& in) {
  if (in.peek() == JsonKind::Null) {
    in.read_null();
    return std::nullopt;
  }
  return in.read_bool();
}

std::optional<int32_t> read_optional_i32(JsonPull& in) { return read_optional_integer<int32_t>(in, "i32"); }
std::optional<int64_t> read_optional_i64(JsonPull& in) { return read_optional_integer<int64_t>(in, "i64"); }
std::optional<uint64_t> read_optional_u64(JsonPull& in) { return read_optional_integer<uint64_t>(in, "u64"); }

std::optional<double> read_optional_f64(JsonPull& in) {
  JsonKind kind = in.peek();
  if (kind == JsonKind::Null) {
    in.read_null();
    return std::nullopt;
  }
  if (kind != JsonKind::Number) in.invalid_type("f64");
  JsonNumber number = in.read_number();
  switch (number.kind) {
    case JsonNumber::Kind::Unsigned: return static_cast<double>(number.unsigned_value);
    case JsonNumber::Kind::Negative: return static_cast<double>(number.negative_value);
    case JsonNumber::Kind::Float: return number.float_value;
  }
  return std::nullopt;
}

int64_t read_i64(JsonPull& in) {
  if (in.peek() == JsonKind::Null) in.invalid_type("i64");
  return *read_optional_i64(in);
}

}  // namespace tarvik::service
