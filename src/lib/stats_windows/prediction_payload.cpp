/*
 * Reads the request for the prediction details from JSON and writes stored details back as JSON
 * for the page. An array or an object is first reduced to pointers to its four fields, so one
 * routine checks both forms and reports faults in one order. Each reader answers a value or an
 * error, and the first error ends the whole reading. The pointers refer into the caller's JSON,
 * which must stay unchanged during the call.
 */
#include "stats_windows/prediction_payload.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "core/args.hpp"
#include "stats_windows/stats_state.hpp"

namespace tarvik::stats_windows {
namespace {

constexpr std::string_view kPayloadName = "struct OpenPredictionDetailsPayload";
constexpr std::string_view kLineName = "struct PredictionLine";

Error invalid_type(const Json& value, std::string_view expected) {
  return make_error("invalid type: " + describe_json_value(value) + ", expected " + std::string(expected));
}

Error invalid_length(size_t length, std::string_view expected) {
  return make_error("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

// A JSON integer within [lo, hi] (written without fraction or exponent); `expected` names the type.
template <class T>
Result<T> read_integer(const Json& value, const char* expected) {
  // Tested first because the JSON library's is_number_integer is also true for unsigned numbers,
  // and get<int64_t> would turn one above the int64 range negative. For u32, 4294967295 passes and
  // 4294967296 falls through to the "invalid value" error.
  if (value.is_number_unsigned()) {
    auto u = value.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
  } else if (value.is_number_integer()) {
    auto i = value.get<int64_t>();
    // The lower bound alone settles a negative number; only a non-negative one is cast to unsigned
    // for the upper bound, since the cast would make -1 huge. For u32 the lower bound is 0, so -1
    // is refused.
    if (i >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
        (i < 0 || static_cast<uint64_t>(i) <= static_cast<uint64_t>(std::numeric_limits<T>::max())))
      return static_cast<T>(i);
  } else {
    return invalid_type(value, expected);
  }
  return make_error("invalid value: " + describe_json_value(value) + ", expected " + expected);
}

Result<std::string> read_text(const Json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

Result<PredictionLine> read_line(const Json& value) {
  PredictionLine line;
  if (value.is_array()) {
    // One element gives "invalid length 1, expected struct PredictionLine with 2 elements"; three
    // give "invalid length 3, expected fewer elements in array".
    if (value.size() != 2) {
      if (value.size() < 2) return invalid_length(value.size(), std::string(kLineName) + " with 2 elements");
      return invalid_length(value.size(), "fewer elements in array");
    }
    ASSIGN_OR_RETURN(auto text, read_text(value[0]));
    ASSIGN_OR_RETURN(auto seconds, read_integer<uint32_t>(value[1], "u32"));
    return PredictionLine{std::move(text), seconds};
  }
  if (!value.is_object()) return invalid_type(value, kLineName);
  // Both keys are looked up before either value is read, so a line with a bad text and no seconds
  // is reported as missing `seconds`.
  auto text_at = value.find("text");
  if (text_at == value.end()) return make_error("missing field `text`");
  auto seconds_at = value.find("seconds");
  if (seconds_at == value.end()) return make_error("missing field `seconds`");
  ASSIGN_OR_RETURN(auto text, read_text(*text_at));
  ASSIGN_OR_RETURN(auto seconds, read_integer<uint32_t>(*seconds_at, "u32"));
  return PredictionLine{std::move(text), seconds};
}

// One bad line fails the whole list; an empty array is valid and gives no lines.
Result<std::vector<PredictionLine>> read_lines(const Json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<PredictionLine> lines;
  lines.reserve(std::min(value.size(), kReservedLines));
  for (const auto& item : value) {
    ASSIGN_OR_RETURN(auto line, read_line(item));
    lines.push_back(std::move(line));
  }
  return lines;
}

// The four fields, each present or not, in the order of the array form.
struct Fields {
  // A null pointer means the field is absent. A key given with a JSON null is present, so a null
  // `gameId` is an "invalid type" fault, not a missing field.
  const Json* game_id = nullptr;
  const Json* total_label = nullptr;
  const Json* lines = nullptr;
  const Json* raw_payload = nullptr;
};

Result<OpenPredictionDetailsPayload> read_fields(const Fields& fields) {
  // Missing fields are named in the record's order, before any value is read.
  if (!fields.game_id) return make_error("missing field `gameId`");
  if (!fields.total_label) return make_error("missing field `totalLabel`");
  if (!fields.lines) return make_error("missing field `lines`");
  OpenPredictionDetailsPayload payload;
  ASSIGN_OR_RETURN(auto game_id, read_integer<int64_t>(*fields.game_id, "i64"));
  payload.game_id = game_id;
  ASSIGN_OR_RETURN(auto label, read_text(*fields.total_label));
  payload.total_label = std::move(label);
  ASSIGN_OR_RETURN(auto lines, read_lines(*fields.lines));
  payload.lines = std::move(lines);
  // The one optional field: absent and explicitly null end up the same, and any other JSON is
  // copied unchecked for the page.
  payload.raw_payload = fields.raw_payload ? *fields.raw_payload : Json(nullptr);
  return payload;
}

}  // namespace

Result<OpenPredictionDetailsPayload> read_prediction_payload(const Json& value) {
  Fields fields;
  if (value.is_array()) {
    // Three elements are enough because the fourth, the raw payload, is optional, although the
    // error text names the full count of 4.
    if (value.size() < 3) return invalid_length(value.size(), std::string(kPayloadName) + " with 4 elements");
    if (value.size() > 4) return invalid_length(value.size(), "fewer elements in array");
    fields.game_id = &value[0];
    fields.total_label = &value[1];
    fields.lines = &value[2];
    if (value.size() == 4) fields.raw_payload = &value[3];
  } else if (value.is_object()) {
    // The page's value reaches the program as a parsed object, so a key occurs at most once here.
    auto field = [&](const char* key) -> const Json* {
      auto it = value.find(key);
      return it == value.end() ? nullptr : &*it;
    };
    fields.game_id = field("gameId");
    fields.total_label = field("totalLabel");
    fields.lines = field("lines");
    fields.raw_payload = field("rawPayload");
  } else {
    return invalid_type(value, kPayloadName);
  }
  return read_fields(fields);
}

Json prediction_lines_to_json(const std::vector<PredictionLine>& lines) {
  // Starts as an array so that an empty list is written as [] and not as null.
  Json out = Json::array();
  for (const auto& line : lines) out.push_back(Json{{"text", line.text}, {"seconds", line.seconds}});
  return out;
}

Json prediction_details_to_json(const PredictionDetailsData& data) {
  return Json{{"totalLabel", data.total_label},
              {"lines", prediction_lines_to_json(data.lines)},
              {"rawPayload", data.raw_payload}};
}

}  // namespace tarvik::stats_windows
