#pragma once
// The sign-in reply: the records the service answers and how the `login` command turns a reply
// into its answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace tarvik::service {

// The body of a 2xx sign-in reply.
struct LoginResponse {
  std::optional<std::string> message;
  std::optional<std::string> session_id;
  std::optional<uint64_t> expires_in;
  bool is_refresh = false;
};

// The body of any other sign-in reply.
struct LoginError {
  std::optional<std::string> error;
  std::optional<std::string> message;
  std::optional<std::string> download_url;
  std::optional<std::string> min_required_version;
  std::optional<std::string> latest_version;
};

// Read strictly (an object, or an array of the fields in order); a fault answers its description
// with its position.
Result<LoginResponse> read_login_response(std::string_view body);
Result<LoginError> read_login_error(std::string_view body);

// The `login` answer for a reply with this status and body text: {"status": "success", ...},
// {"status": "outdated_version", ...} or the error text.
Result<nlohmann::json> interpret_login_reply(long status, std::string_view body);

}  // namespace tarvik::service
