#pragma once
// A JSON value written out once as text, for a value that is kept or handed on many times: the text
// is a fraction of the parsed value's size and copies as one block. It can only be made from a JSON
// value, so it is always well-formed JSON; non-ASCII characters are written as \u escapes, which
// keeps it safe to place in script source as it is.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace tarvik {

class JsonText {
 public:
  explicit JsonText(const nlohmann::json& value)
      : text_(value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace)) {
    // Writing grows the text by doubling; a kept text holds only its own length.
    text_.shrink_to_fit();
  }

  const std::string& text() const { return text_; }
  // The value again, for a reader that needs it parsed.
  nlohmann::json parse() const { return nlohmann::json::parse(text_, nullptr, false); }

 private:
  std::string text_;
};

}  // namespace tarvik
