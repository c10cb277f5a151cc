/*
 * Reads records and single field values from a JsonPull. read_record looks at the kind of the next
 * value and takes the object or the array path; both translate what they meet into a field index
 * and leave the value itself to the caller's `read_field`, which must consume exactly that one
 * value. The optional readers serve as those callbacks' building blocks and first take a null as
 * "nothing". The first fault ends the reading and is passed up, so a record may be partly filled
 * by then.
 */
#include "service/record_reader.hpp"

#include <limits>
#include <vector>

namespace tarvik::service {
namespace {

std::string length_fault(size_t found, const RecordShape& shape) {
  return "invalid length " + std::to_string(found) + ", expected struct " + std::string(shape.name) + " with " +
         std::to_string(shape.keys.size()) + " elements";
}

// Members may come in any order. `seen` has one flag per key and serves both the duplicate check
// and the check for the required field.
Status read_object_form(JsonPull& in, const RecordShape& shape, const std::function<Status(size_t)>& read_field) {
  std::vector<bool> seen(shape.keys.size(), false);
  RETURN_IF_ERROR(in.begin_object());
  for (bool first = true;; first = false) {
    ASSIGN_OR_RETURN(auto key, in.next_key(first));
    if (!key) break;
    size_t index = 0;
    while (index < shape.keys.size() && shape.keys[index] != *key) ++index;
    // The search ran off the end, so the key is unknown. Its value must still be consumed to bring
    // the reader to the next key, and since no flag is set, an unknown key may repeat.
    if (index == shape.keys.size()) {
      RETURN_IF_ERROR(in.skip_value());
      continue;
    }
    // Checked before the value is read, so a second occurrence never overwrites the first.
    if (seen[index]) return in.fail("duplicate field `" + *key + "`");
    seen[index] = true;
    RETURN_IF_ERROR(read_field(index));
  }
  if (shape.required && !seen[*shape.required])
    return in.fail("missing field `" + std::string(shape.keys[*shape.required]) + "`");
  return {};
}

// The position of a value is its field index, so only fields at the end can be left out.
Status read_array_form(JsonPull& in, const RecordShape& shape, const std::function<Status(size_t)>& read_field) {
  RETURN_IF_ERROR(in.begin_array());
  size_t count = 0;
  for (bool first = true;; first = false) {
    ASSIGN_OR_RETURN(auto more, in.next_element(first));
    if (!more) break;
    // Surplus values are dropped but still counted, so the fault after the loop names the full
    // length: seven values for five keys give "invalid length 7".
    RETURN_IF_ERROR(count < shape.keys.size() ? read_field(count) : in.skip_value());
    ++count;
  }
  if (count < shape.min_array_length || count > shape.keys.size()) return in.fail(length_fault(count, shape));
  return {};
}

// T is the field's integer type and `expected` its name in fault texts; the two must agree.
template <class T>
Result<std::optional<T>> read_optional_integer(JsonPull& in, const char* expected) {
  ASSIGN_OR_RETURN(auto null, in.take_null());
  if (null) return std::optional<T>();
  // Checked ahead of read_number so that the fault names the integer type asked for.
  if (in.peek_kind() != JsonKind::Number) return in.invalid_type(expected);
  ASSIGN_OR_RETURN(auto number, in.read_number());
  auto out_of_range = [&]() { return in.fail("invalid value: " + in.describe(number) + ", expected " + expected); };
  switch (number.kind) {
    case JsonNumber::Kind::Float: return in.fail("invalid type: " + in.describe(number) + ", expected " + expected);
    case JsonNumber::Kind::Unsigned:
      // The limit of T is widened to 64 bits, so the comparison is exact: for int32_t, 2147483647
      // passes and 2147483648 is refused.
      if (number.unsigned_value > static_cast<uint64_t>(std::numeric_limits<T>::max())) return out_of_range();
      return std::optional<T>(static_cast<T>(number.unsigned_value));
    case JsonNumber::Kind::Negative:
      // An unsigned T has no room for a negative number, so the range test below is compiled for
      // signed types only.
      if constexpr (std::is_unsigned_v<T>) {
        return out_of_range();
      } else {
        if (number.negative_value < static_cast<int64_t>(std::numeric_limits<T>::min())) return out_of_range();
        return std::optional<T>(static_cast<T>(number.negative_value));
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
  ASSIGN_OR_RETURN(auto null, in.take_null());
  if (null) return std::optional<std::string>();
  ASSIGN_OR_RETURN(auto text, in.read_string());
  return std::optional<std::string>(std::move(text));
}

Result<std::optional<bool>> read_optional_bool(JsonPull& in) {
  ASSIGN_OR_RETURN(auto null, in.take_null());
  if (null) return std::optional<bool>();
  ASSIGN_OR_RETURN(auto value, in.read_bool());
  return std::optional<bool>(value);
}

Result<std::optional<int32_t>> read_optional_i32(JsonPull& in) { return read_optional_integer<int32_t>(in, "i32"); }
Result<std::optional<int64_t>> read_optional_i64(JsonPull& in) { return read_optional_integer<int64_t>(in, "i64"); }
Result<std::optional<uint64_t>> read_optional_u64(JsonPull& in) { return read_optional_integer<uint64_t>(in, "u64"); }

// Integers are accepted too. Beyond 2^53 the conversion may round: 9007199254740993 becomes
// 9007199254740992.
Result<std::optional<double>> read_optional_f64(JsonPull& in) {
  ASSIGN_OR_RETURN(auto null, in.take_null());
  if (null) return std::optional<double>();
  if (in.peek_kind() != JsonKind::Number) return in.invalid_type("f64");
  ASSIGN_OR_RETURN(auto number, in.read_number());
  switch (number.kind) {
    case JsonNumber::Kind::Unsigned: return std::optional<double>(static_cast<double>(number.unsigned_value));
    case JsonNumber::Kind::Negative: return std::optional<double>(static_cast<double>(number.negative_value));
    case JsonNumber::Kind::Float: return std::optional<double>(number.float_value);
  }
  return std::optional<double>();
}

Result<int64_t> read_i64(JsonPull& in) {
  // read_optional_i64 would turn null into an empty optional, which must not be dereferenced
  // below, so null is refused first.
  if (in.peek_kind() == JsonKind::Null) return in.invalid_type("i64");
  ASSIGN_OR_RETURN(auto value, read_optional_i64(in));
  return *value;
}

}  // namespace tarvik::service
