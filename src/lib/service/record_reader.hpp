#pragma once
// Reading a record of a reply: the record's value as an object (keys matched exactly, unknown keys
// skipped with their value, a known key twice is a fault) or as an array of its fields in order;
// and the strict readers of single field values.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json_pull.hpp"

namespace tarvik::service {

struct RecordShape {
  std::string_view name;                   // named in faults as "struct <name>"
  std::span<const std::string_view> keys;  // the fields, in array order
  size_t min_array_length = 0;             // values the array form must hold at least
  std::optional<size_t> required;          // index of a field that must be present
};

// Reads one record at the reader's position. `read_field(index)` reads the value of that field
// from `in`; fields that do not occur are left to their defaults by the caller.
Status read_record(JsonPull& in, const RecordShape& shape, const std::function<Status(size_t)>& read_field);

// Field values: null reads as nothing; any other JSON type than the field's is a fault in the
// reader's wording ("invalid type: string \"5\", expected i32"); integers must be written without
// fraction or exponent and lie in the field's range ("invalid value: integer `-1`, expected u64").
Result<std::optional<std::string>> read_optional_text(JsonPull& in);
Result<std::optional<bool>> read_optional_bool(JsonPull& in);
Result<std::optional<int32_t>> read_optional_i32(JsonPull& in);
Result<std::optional<int64_t>> read_optional_i64(JsonPull& in);
Result<std::optional<uint64_t>> read_optional_u64(JsonPull& in);
Result<std::optional<double>> read_optional_f64(JsonPull& in);
// A signed 64-bit integer that may not be null.
Result<int64_t> read_i64(JsonPull& in);

// Stores a value that was read into `out`, or answers its fault.
template <class T>
Status store(Result<T> read, T& out) {
  if (!read) return read.take_error();
  out = std::move(*read);
  return {};
}

}  // namespace tarvik::service
