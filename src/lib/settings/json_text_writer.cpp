/*
 * Builds JSON text by appending to one buffer, steered by a stack that remembers for each open
 * container whether it already holds an item. The caller supplies the structure: a key call inside
 * an object or an element call inside an array, then one value or one begin and end pair. The
 * outermost value takes neither call. Nothing here checks that order.
 */
#include "settings/json_text_writer.hpp"

#include <charconv>
#include <cmath>

#include "core/float_text.hpp"

namespace tarvik::settings {

void append_json_string(std::string& out, std::string_view value) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (char ch : value) {
    // In a signed char, bytes from 0x80 up would be negative and pass the control character test
    // below; as unsigned they are copied unchanged, which keeps UTF-8 text whole.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

JsonTextWriter::JsonTextWriter(bool pretty) : pretty_(pretty) { out_.reserve(128); }

void JsonTextWriter::open(char bracket) {
  out_ += bracket;
  has_items_.push_back(false);
}

void JsonTextWriter::close(char bracket) {
  // The flag is read before the pop and the indentation computed after it, so the bracket aligns
  // with the line that opened the container: closing the second level leaves one entry, hence two
  // spaces.
  bool had_items = has_items_.back();
  has_items_.pop_back();
  if (had_items && pretty_) {
    out_ += '\n';
    out_.append(2 * has_items_.size(), ' ');
  }
  out_ += bracket;
}

void JsonTextWriter::item_prefix() {
  // A container must be open here, because back() on an empty vector is undefined.
  if (has_items_.back()) out_ += ',';
  has_items_.back() = true;
  if (pretty_) {
    out_ += '\n';
    out_.append(2 * has_items_.size(), ' ');
  }
}

void JsonTextWriter::begin_object() { open('{'); }
void JsonTextWriter::end_object() { close('}'); }
void JsonTextWriter::begin_array() { open('['); }
void JsonTextWriter::end_array() { close(']'); }

void JsonTextWriter::key(std::string_view name) {
  item_prefix();
  append_json_string(out_, name);
  out_ += pretty_ ? ": " : ":";
}

void JsonTextWriter::element() { item_prefix(); }

void JsonTextWriter::null() { out_ += "null"; }
void JsonTextWriter::boolean(bool value) { out_ += value ? "true" : "false"; }
void JsonTextWriter::text(std::string_view value) { append_json_string(out_, value); }

void JsonTextWriter::integer(int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion fits and its
  // error code needs no test.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, end);
}

void JsonTextWriter::unsigned_integer(uint64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, end);
}

void JsonTextWriter::floating(double value) {
  if (std::isfinite(value))
    out_ += float_text(value);
  else
    null();
}

void JsonTextWriter::json(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::boolean: boolean(value.get<bool>()); return;
    case Type::string: text(value.get_ref<const std::string&>()); return;
    case Type::number_integer: integer(value.get<int64_t>()); return;
    case Type::number_unsigned: unsigned_integer(value.get<uint64_t>()); return;
    case Type::number_float: floating(value.get<double>()); return;
    case Type::object:
      begin_object();
      for (const auto& [name, member] : value.items()) {
        key(name);
        json(member);
      }
      end_object();
      return;
    case Type::array:
      begin_array();
      for (const auto& item : value) {
        element();
        json(item);
      }
      end_array();
      return;
    // Binary and discarded values also end up here, as null.
    default: null(); return;
  }
}

}  // namespace tarvik::settings
