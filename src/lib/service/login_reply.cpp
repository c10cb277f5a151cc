#include "service/login_reply.hpp"

#include <array>

#include "service/json_pull.hpp"
#include "service/record_reader.hpp"

namespace tarvik::service {
namespace {

constexpr std::array<std::string_view, 4> kResponseKeys{"message", "session_id", "expires_in", "is_refresh"};
constexpr std::array<std::string_view, 5> kErrorKeys{"error", "message", "download_url", "min_required_version",
                                                     "latest_version"};

template <class Record, class ReadField>
Result<Record> read_whole(std::string_view body, const RecordShape& shape, ReadField read_field) {
  try {
    JsonPull in(body);
    Record record;
    read_record(in, shape, [&](size_t index) { read_field(in, record, index); });
    in.finish();
    return record;
  } catch (const JsonFault& fault) {
    return make_error(fault.text());
  }
}

}  // namespace

Result<LoginResponse> read_login_response(std::string_view body) {
  // `is_refresh` may be left out of the array form.
  RecordShape shape{"LoginResponse", kResponseKeys, 3, std::nullopt};
  return read_whole<LoginResponse>(body, shape, [](JsonPull& in, LoginResponse& record, size_t index) {
    switch (index) {
      case 0: record.message = read_optional_text(in); break;
      case 1: record.session_id = read_optional_text(in); break;
      case 2: record.expires_in = read_optional_u64(in); break;
      case 3: record.is_refresh = in.read_bool(); break;
    }
  });
}

Result<LoginError> read_login_error(std::string_view body) {
  RecordShape shape{"LoginError", kErrorKeys, kErrorKeys.size(), std::nullopt};
  return read_whole<LoginError>(body, shape, [](JsonPull& in, LoginError& record, size_t index) {
    switch (index) {
      case 0: record.error = read_optional_text(in); break;
      case 1: record.message = read_optional_text(in); break;
      case 2: record.download_url = read_optional_text(in); break;
      case 3: record.min_required_version = read_optional_text(in); break;
      case 4: record.latest_version = read_optional_text(in); break;
    }
  });
}

Result<nlohmann::json> interpret_login_reply(long status, std::string_view body) {
  if (status >= 200 && status <= 299) {
    auto response = read_login_response(body);
    if (!response) return make_error("Invalid response: " + response.error());
    if (!response->session_id) return make_error("No session_id in response");
    return nlohmann::json{{"status", "success"},
                          {"session_id", *response->session_id},
                          {"expires_in", response->expires_in.value_or(0)}};
  }

  auto read = read_login_error(body);
  LoginError refusal;
  if (read) refusal = std::move(read).value();
  else refusal.error = "Server error (" + std::to_string(status) + ")";

  std::string message = refusal.message ? *refusal.message : refusal.error ? *refusal.error : "Login failed";
  if (status == 403 && refusal.download_url) {
    return nlohmann::json{{"status", "outdated_version"},
                          {"message", message},
                          {"download_url", *refusal.download_url},
                          {"min_required_version", refusal.min_required_version.value_or("")},
                          {"latest_version", refusal.latest_version.value_or("")}};
  }
  return make_error(std::move(message));
}

}  // namespace tarvik::service
