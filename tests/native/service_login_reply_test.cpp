#include <gtest/gtest.h>

#include "service/login_reply.hpp"

namespace tarvik::service {
namespace {

using nlohmann::json;

json success(const std::string& session_id, uint64_t expires_in) {
  return {{"status", "success"}, {"session_id", session_id}, {"expires_in", expires_in}};
}

json outdated(const std::string& message, const std::string& link, const std::string& min, const std::string& latest) {
  return {{"status", "outdated_version"},
          {"message", message},
          {"download_url", link},
          {"min_required_version", min},
          {"latest_version", latest}};
}

struct Case {
  long status;
  std::string body;
  json answer;        // when `error` is empty
  std::string error;  // the error text
};

TEST(ServiceLoginReply, EachReplyGivesItsAnswer) {
  const Case cases[] = {
      // 2xx: the session
      {200, R"({"session_id": "s1", "expires_in": 3600, "message": "ok", "is_refresh": false})", success("s1", 3600),
       ""},
      {200, R"({"session_id": "s1"})", success("s1", 0), ""},
      {201, R"({"session_id": "s1", "expires_in": null})", success("s1", 0), ""},
      {200, R"({"session_id": "s1", "expires_in": 18446744073709551615})", success("s1", UINT64_MAX), ""},
      {200, R"({"session_id": "s1", "other": {"deep": [1, {"x": []}]}, "other": 1})", success("s1", 0), ""},
      {200, R"(["hello", "s2", 60])", success("s2", 60), ""},
      {200, R"(["hello", "s2", null, true])", success("s2", 0), ""},
      {200, R"({"session_id": ""})", success("", 0), ""},
      {200, R"({"session_id": null})", nullptr, "No session_id in response"},
      {200, R"({"message": "Welcome"})", nullptr, "No session_id in response"},
      {200, "", nullptr, "Invalid response: EOF while parsing a value at line 1 column 0"},
      {204, "", nullptr, "Invalid response: EOF while parsing a value at line 1 column 0"},
      {200, "<html>Maintenance</html>", nullptr, "Invalid response: expected value at line 1 column 1"},
      {200, R"({"session_id": "s", "is_refresh": null})", nullptr,
       "Invalid response: invalid type: null, expected a boolean at line 1 column 38"},
      {200, R"({"session_id": "s", "expires_in": "5"})", nullptr,
       "Invalid response: invalid type: string \"5\", expected u64 at line 1 column 37"},
      {200, R"({"session_id": "s", "expires_in": -1})", nullptr,
       "Invalid response: invalid value: integer `-1`, expected u64 at line 1 column 36"},
      {200, R"({"session_id": "s", "expires_in": 1.5})", nullptr,
       "Invalid response: invalid type: floating point `1.5`, expected u64 at line 1 column 37"},
      {200, R"({"session_id": "a", "session_id": "b"})", nullptr,
       "Invalid response: duplicate field `session_id` at line 1 column 33"},
      {200, R"({"session_id": 7})", nullptr,
       "Invalid response: invalid type: integer `7`, expected a string at line 1 column 16"},
      {200, R"(["hello", "s2"])", nullptr,
       "Invalid response: invalid length 2, expected struct LoginResponse with 4 elements at line 1 column 15"},
      {200, R"(["hello", "s2", 1, true, 1])", nullptr,
       "Invalid response: invalid length 5, expected struct LoginResponse with 4 elements at line 1 column 27"},
      {200, R"("s1")", nullptr,
       "Invalid response: invalid type: string \"s1\", expected struct LoginResponse at line 1 column 4"},
      {200, "null", nullptr, "Invalid response: invalid type: null, expected struct LoginResponse at line 1 column 4"},
      {200, R"({"session_id": "s1"} {})", nullptr, "Invalid response: trailing characters at line 1 column 22"},
      {200, R"({"session_id": "s1")", nullptr, "Invalid response: EOF while parsing an object at line 1 column 19"},
      // other statuses: the service's message
      {401, R"({"message": "A", "error": "B"})", nullptr, "A"},
      {401, R"({"error": "B"})", nullptr, "B"},
      {401, R"({"message": "", "error": "B"})", nullptr, ""},
      {401, "{}", nullptr, "Login failed"},
      {401, R"({"message": "<img src=x onerror=alert(1)>"})", nullptr, "<img src=x onerror=alert(1)>"},
      {401, R"({"message": 5})", nullptr, "Server error (401)"},
      {401, R"({"message": "A", "message": "B"})", nullptr, "Server error (401)"},
      {401, "<html><body>Unauthorized</body></html>", nullptr, "Server error (401)"},
      {500, "", nullptr, "Server error (500)"},
      {302, "", nullptr, "Server error (302)"},
      {401, R"({"message": "m", "download_url": "https://dl.example/app"})", nullptr, "m"},
      {429, R"(["e", "m", null, null, null])", nullptr, "m"},
      {429, R"(["e", "m"])", nullptr, "Server error (429)"},
      // 403: an outdated program when the refusal carries a download link
      {403, R"({"download_url": "https://dl.example/app"})", outdated("Login failed", "https://dl.example/app", "", ""),
       ""},
      {403,
       R"({"message": "Please update", "download_url": "", "min_required_version": "2.3.0", "latest_version": "2.4.1"})",
       outdated("Please update", "", "2.3.0", "2.4.1"), ""},
      {403, R"({"error": "Too old", "download_url": "https://dl.example/app", "latest_version": null})",
       outdated("Too old", "https://dl.example/app", "", ""), ""},
      {403, R"({"message": "Account suspended"})", nullptr, "Account suspended"},
      {403, R"({"download_url": null})", nullptr, "Login failed"},
      {403, "Forbidden", nullptr, "Server error (403)"},
  };
  for (const auto& c : cases) {
    auto answer = interpret_login_reply(c.status, c.body);
    if (c.error.empty() && !c.answer.is_null()) {
      ASSERT_TRUE(answer.ok()) << c.status << " " << c.body << ": " << answer.error();
      EXPECT_EQ(*answer, c.answer) << c.status << " " << c.body;
    } else {
      ASSERT_FALSE(answer.ok()) << c.status << " " << c.body;
      EXPECT_EQ(answer.error(), c.error) << c.status << " " << c.body;
    }
  }
}

}  // namespace
}  // namespace tarvik::service
