#pragma once
// Strict decoding of a command's named arguments. Each getter decodes one key by the type rules
// of the command table; the first failure is kept (later getters do nothing) and becomes the
// page's error text: "invalid args `key` for command `name`: cause".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "platform/platform.hpp"

namespace tarvik {

using Json = nlohmann::json;

class Args {
 public:
  explicit Args(const platform::BridgeCall& call) : call_(call) {}

  std::string text(const char* key);
  int64_t int64(const char* key);
  int32_t int32(const char* key);
  uint32_t uint32(const char* key);
  double number(const char* key);
  bool boolean(const char* key);
  Json value(const char* key);
  std::vector<std::string> texts(const char* key);
  std::optional<std::string> opt_text(const char* key);
  std::optional<int64_t> opt_int64(const char* key);
  std::optional<uint64_t> opt_uint64(const char* key);

  // A record with its own decoder; the decoder answers the record or the cause of a mismatch.
  template <class T>
  std::optional<T> record(const char* key, const std::function<Result<T>(const Json&)>& decode) {
    const Json* v = find(key);
    if (!v) return std::nullopt;
    auto decoded = decode(*v);
    if (!decoded) {
      fail(key, decoded.error());
      return std::nullopt;
    }
    return std::move(decoded).value();
  }

  bool ok() const { return !error_; }
  Error error() const { return *error_; }

 private:
  // The value of a required key, or null after recording the failure.
  const Json* find(const char* key);
  // The value of an optional key; null when absent, JSON null, or after a failure.
  const Json* find_optional(const char* key);
  void fail(const char* key, const std::string& cause);
  // A value of the wrong JSON type ("invalid type"), or an integer out of range ("invalid value").
  void mismatch(const char* key, const Json& value, const char* expected);
  void out_of_range(const char* key, const Json& value, const char* expected);

  const platform::BridgeCall& call_;
  std::optional<Error> error_;
};

// Describes a JSON value for a mismatch cause: `string "12"`, `floating point 12.5`, `null`.
std::string describe_json_value(const Json& value);

}  // namespace tarvik
