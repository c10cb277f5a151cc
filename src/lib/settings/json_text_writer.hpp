#pragma once
// Writes JSON text member by member in one growable buffer, in the pretty layout of the settings
// file (two spaces per level, "key": value, empty containers as {} and [], no final line break) or
// the compact layout (no white space at all). Strings escape only the quotation mark, the
// backslash and the control characters; integers are plain decimal; floats use float_text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::settings {

class JsonTextWriter {
 public:
  explicit JsonTextWriter(bool pretty);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Starts an object member: separator, line break and indentation, the key and the colon.
  void key(std::string_view name);
  // Starts an array element: separator, line break and indentation.
  void element();

  void null();
  void boolean(bool value);
  void text(std::string_view value);
  void integer(int64_t value);
  void unsigned_integer(uint64_t value);
  // A float that is not finite is written as null.
  void floating(double value);
  // Any JSON value, its objects' members in ascending byte order of their keys.
  void json(const nlohmann::json& value);

  std::string take() { return std::move(out_); }

 private:
  void open(char bracket);
  void close(char bracket);
  void item_prefix();

  bool pretty_;
  std::string out_;
  std::vector<bool> has_items_;  // one entry per open container
};

// The JSON string form of `value`, quotes included.
void append_json_string(std::string& out, std::string_view value);

}  // namespace tarvik::settings
