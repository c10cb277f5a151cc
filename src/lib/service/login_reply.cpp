/*
 * Turns the body of a sign-in reply into the answer of the `login` command. The status picks the
 * record: a 2xx body is read as a LoginResponse, any other as a LoginError. Both readers give
 * read_whole a key table and a switch, and the position of a key in its table is the index the
 * switch receives, so the two must change together. A fault in a 2xx body becomes the error text,
 * while an unreadable refusal still answers with its status.
 */
#include "service/login_reply.hpp"

#include <array>

#include "core/json_pull.hpp"
#include "service/record_reader.hpp"

namespace tarvik::service {
namespace {

constexpr std::array<std::string_view, 4> kResponseKeys{"message", "session_id", "expires_in", "is_refresh"};
constexpr std::array<std::string_view, 5> kErrorKeys{"error", "message", "download_url", "min_required_version",
                                                     "latest_version"};

// read_record passes on an index only, so the lambda here adds the reader and the record being
// filled before calling `read_field`.
template <class Record, class ReadField>
Result<Record> read_whole(std::string_view body, const RecordShape& shape, ReadField read_field) {
  JsonPull in(body);
  Record record;
  Status read = read_record(in, shape, [&](size_t index) { return read_field(in, record, index); });
  // Runs only after a good read, so the first fault is the one reported. Without it, text after
  // the record would go unnoticed.
  if (read) read = in.finish();
  if (!read) return read.take_error();
  return record;
}

}  // namespace

Result<LoginResponse> read_login_response(std::string_view body) {
  // `is_refresh` may be left out of the array form.
  RecordShape shape{"LoginResponse", kResponseKeys, 3, std::nullopt};
  return read_whole<LoginResponse>(body, shape, [](JsonPull& in, LoginResponse& record, size_t index) -> Status {
    switch (index) {
      case 0: return store(read_optional_text(in), record.message);
      case 1: return store(read_optional_text(in), record.session_id);
      case 2: return store(read_optional_u64(in), record.expires_in);
      default: return store(in.read_bool(), record.is_refresh);
    }
  });
}

Result<LoginError> read_login_error(std::string_view body) {
  // The minimum equals the key count, so the array form must hold exactly five values, with null
  // for a field that has none.
  RecordShape shape{"LoginError", kErrorKeys, kErrorKeys.size(), std::nullopt};
  return read_whole<LoginError>(body, shape, [](JsonPull& in, LoginError& record, size_t index) -> Status {
    switch (index) {
      case 0: return store(read_optional_text(in), record.error);
      case 1: return store(read_optional_text(in), record.message);
      case 2: return store(read_optional_text(in), record.download_url);
      case 3: return store(read_optional_text(in), record.min_required_version);
      default: return store(read_optional_text(in), record.latest_version);
    }
  });
}

Result<nlohmann::json> interpret_login_reply(long status, std::string_view body) {
  if (status >= 200 && status <= 299) {
    auto response = read_login_response(body);
    if (!response) return make_error("Invalid response: " + response.error());
    // A null session_id and a left-out one both arrive here as nothing.
    if (!response->session_id) return make_error("No session_id in response");
    return nlohmann::json{
        {"status", "success"}, {"session_id", *response->session_id}, {"expires_in", response->expires_in.value_or(0)}};
  }

  auto read = read_login_error(body);
  LoginError refusal;
  if (read)
    refusal = std::move(read).value();
  else
    refusal.error = "Server error (" + std::to_string(status) + ")";

  // `message` wins over `error`: with both present only `message` is shown, and a body of {} gives
  // "Login failed".
  std::string message = refusal.message ? *refusal.message : refusal.error ? *refusal.error : "Login failed";
  // A 403 without a download link is an ordinary refusal and falls through to the error text
  // below.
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
