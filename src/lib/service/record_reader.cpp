#include "service/record_reader.hpp"

#include <limits>
#include <vector>

namespace tarvik::service {
namespace {

std::string length_fault(size_t found, const RecordShape& shape) {
  return "invalid length " + std::to_string(found) + ", expected struct " + std::string(shape.name) + " with " +
         std::to_string(shape.keys.size()) + " elements";
}

Status read_object_form(JsonPull& in, const RecordShape& shape, const std::function<Status(size_t)>& read_field) {
  std::vector<bool> seen(shape.keys.size(), false);
  if (auto s = in.begin_object(); !s) return s;
  for (bool first = true;; first = false) {
    auto key = in.next_key(first);
    if (!key) return key.take_error();
    if (!*key) break;
    size_t index = 0;
    while (index < shape.keys.size() && shape.keys[index] != **key) ++index;
    if (index == shape.keys.size()) {
      if (auto s = in.skip_value(); !s) return s;
      continue;
    }
    if (seen[index]) return in.fail("duplicate field `" + **key + "`");
    seen[index] = true;
    if (auto s = read_field(index); !s) return s;
  }
  if (shape.required && !seen[*shape.required])
    return in.fail("missing field `" + std::string(shape.keys[*shape.required]) + "`");
  return {};
}

Status read_array_form(JsonPull& in, const RecordShape& shape, const std::function<Status(size_t)>& read_field) {
  if (auto s = in.begin_array(); !s) return s;
  size_t count = 0;
  for (bool first = true;; first = false) {
    auto more = in.next_element(first);
    if (!more) return more.take_error();
    if (!*more) break;
    if (auto s = count < shape.keys.size() ? read_field(count) : in.skip_value(); !s) return s;
    ++count;
  }
  if (count < shape.min_array_length || count > shape.keys.size()) return in.fail(length_fault(count, shape));
  return {};
}

template <class T>
Result<std::optional<T>> read_optional_integer(JsonPull& in, const char* expected) {
  auto null = in.take_null();
  if (!null) return null.take_error();
  if (*null) return std::optional<T>();
  if (in.peek_kind() != JsonKind::Number) return in.invalid_type(expected);
  auto number = in.read_number();
  if (!number) return number.take_error();
  auto out_of_range = [&]() { return in.fail("invalid value: " + in.describe(*number) + ", expected " + expected); };
  switch (number->kind) {
    case JsonNumber::Kind::Float:
      return in.fail("invalid type: " + in.describe(*number) + ", expected " + expected);
    case JsonNumber::Kind::Unsigned:
      if (number->unsigned_value > static_cast<uint64_t>(std::numeric_limits<T>::max())) return out_of_range();
      return std::optional<T>(static_cast<T>(number->unsigned_value));
    case JsonNumber::Kind::Negative:
      if constexpr (std::is_unsigned_v<T>) {
        return out_of_range();
      } else {
        if (number->negative_value < static_cast<int64_t>(std::numeric_limits<T>::min())) return out_of_range();
        return std::optional<T>(static_cast<T>(number->negative_value));
      }
  }
  return std::optional<T>();
}

}  // namespace

Status read_record(JsonPull& in, const RecordShape& shape, const std::function<Status(size_t)>& read_field) {
  switch (in.peek_kind()) {
    case JsonKind::Object: return read_object_form(in, shape, read_field);
    case JsonKind::Array: return read_array_form(in, shape, read_field);
    default: return in.invalid_type("struct " + std::string(shape.name));
  }
}

Result<std::optional<std::string>> read_optional_text(JsonPull& in) {
  auto null = in.take_null();
  if (!null) return null.take_error();
  if (*null) return std::optional<std::string>();
  auto text = in.read_string();
  if (!text) return text.take_error();
  return std::optional<std::string>(std::move(*text));
}

Result<std::optional<bool>> read_optional_bool(JsonPull& in) {
  auto null = in.take_null();
  if (!null) return null.take_error();
  if (*null) return std::optional<bool>();
  auto value = in.read_bool();
  if (!value) return value.take_error();
  return std::optional<bool>(*value);
}

Result<std::optional<int32_t>> read_optional_i32(JsonPull& in) { return read_optional_integer<int32_t>(in, "i32"); }
Result<std::optional<int64_t>> read_optional_i64(JsonPull& in) { return read_optional_integer<int64_t>(in, "i64"); }
Result<std::optional<uint64_t>> read_optional_u64(JsonPull& in) { return read_optional_integer<uint64_t>(in, "u64"); }

Result<std::optional<double>> read_optional_f64(JsonPull& in) {
  auto null = in.take_null();
  if (!null) return null.take_error();
  if (*null) return std::optional<double>();
  if (in.peek_kind() != JsonKind::Number) return in.invalid_type("f64");
  auto number = in.read_number();
  if (!number) return number.take_error();
  switch (number->kind) {
    case JsonNumber::Kind::Unsigned: return std::optional<double>(static_cast<double>(number->unsigned_value));
    case JsonNumber::Kind::Negative: return std::optional<double>(static_cast<double>(number->negative_value));
    case JsonNumber::Kind::Float: return std::optional<double>(number->float_value);
  }
  return std::optional<double>();
}

Result<int64_t> read_i64(JsonPull& in) {
  if (in.peek_kind() == JsonKind::Null) return in.invalid_type("i64");
  auto value = read_optional_i64(in);
  if (!value) return value.take_error();
  return **value;
}

}  // namespace tarvik::service
