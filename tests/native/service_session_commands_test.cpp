#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "configuration/app_context.hpp"
#include "base/web_url.hpp"
#include "windows/window_events.hpp"
#include "service/feed_address.hpp"
#include "service/machine_id.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

using testing::kLoginPage;
using testing::kMainPage;
class SessionCommandsTest : public testing::CoreFixture {
 protected:
  void set(Guarded<std::optional<std::string>>& field, std::optional<std::string> value) {
    ASSERT_TRUE(field.with([&](auto& v) { v = value; }).ok());
  }
  // Leaves the field's lock broken, as a task that failed while holding it would.
  static void poison(Guarded<std::optional<std::string>>& field) {
    EXPECT_THROW((void)field.with([](auto&) -> int { throw std::runtime_error("failed inside"); }), std::runtime_error);
  }
};

TEST_F(SessionCommandsTest, GetSessionAnswersTheSignedInUser) {
  EXPECT_EQ(*call("get_session", Json::object()), (Json{{"session_id", nullptr}, {"username", nullptr}}));
  set(state.app_state.session_id, "s-1");
  set(state.app_state.username, "ana");
  EXPECT_EQ(*call("get_session", Json::object()), (Json{{"session_id", "s-1"}, {"username", "ana"}}));

  testing::StderrCapture err;
  EXPECT_EQ(call("get_session", Json::object(), "login", kLoginPage).error(), "Not allowed from this window.");
  EXPECT_EQ(call("get_session", Json::object(), "main", "https://evil.example/").error(),
            "Not allowed from this window.");
  EXPECT_THAT(err.text(), ::testing::HasSubstr("[guard] get_session refused for webview 'login' at null\n"));

  poison(state.app_state.username);
  EXPECT_EQ(call("get_session", Json::object()).error(), "poisoned lock: another task failed inside");
}

TEST(ServiceFeedAddress, TheStoredUrlIsUsedOnlyOnTheBuiltInHostOverHttps) {
  const std::string built_in = "https://api.example.com";
  struct Case {
    std::optional<std::string> stored;
    std::string built_in;
    std::string answer;
  } cases[] = {
      {std::nullopt, built_in, built_in},
      {"https://api.example.com/feed/v2///", built_in, "https://api.example.com/feed/v2"},
      {"https://api.example.com:8443/?q=1", built_in, "https://api.example.com:8443/?q=1"},
      {"https://API.Example.com/", built_in, "https://API.Example.com"},
      {"http://api.example.com/feed", built_in, built_in},
      {"wss://api.example.com/feed", built_in, built_in},
      {"https://other.example.com/", built_in, built_in},
      {"https://api.example.com.evil.example/", built_in, built_in},
      {"https://evil.example/?https://api.example.com", built_in, built_in},
      {"not a url", built_in, built_in},
      {"", built_in, built_in},
      {std::nullopt, "https://api.example.com//", built_in},
  };
  for (const auto& c : cases)
    EXPECT_EQ(service::feed_base_url(c.stored, c.built_in), c.answer) << c.stored.value_or("(none)");
}

TEST_F(SessionCommandsTest, GetWebsocketConfigAnswersTheFeedAddressAndToken) {
  std::string built_in(config::built_in_service_base_url());
  while (!built_in.empty() && built_in.back() == '/') built_in.pop_back();
  EXPECT_EQ(*call("get_websocket_config", Json::object()), (Json{{"server_url", built_in}, {"token", nullptr}}));

  auto host = parse_web_url(built_in);
  ASSERT_TRUE(host.ok() && host->host) << built_in;
  set(state.app_state.server_url, "https://" + *host->host + "/socket//");
  set(state.app_state.session_id, "s-9");
  const Json stored{{"server_url", "https://" + *host->host + "/socket"}, {"token", "s-9"}};
  for (const char* label : {"main", "odds-12", "commentary-12"})
    EXPECT_EQ(*call("get_websocket_config", Json::object(), label, kMainPage), stored) << label;

  set(state.app_state.server_url, "https://elsewhere.example/socket");
  EXPECT_EQ(*call("get_websocket_config", Json::object()), (Json{{"server_url", built_in}, {"token", "s-9"}}));

  testing::StderrCapture err;
  EXPECT_EQ(call("get_websocket_config", Json::object(), "game-12", kMainPage).error(),
            "Not allowed from this window.");
  EXPECT_EQ(call("get_websocket_config", Json::object(), "login", kLoginPage).error(), "Not allowed from this window.");
  EXPECT_EQ(call("get_websocket_config", Json::object(), "odds-12", "https://bookmaker.example/").error(),
            "Not allowed from this window.");

  poison(state.app_state.session_id);
  EXPECT_EQ(call("get_websocket_config", Json::object()).error(), "poisoned lock: another task failed inside");
}

TEST(ServiceMachineId, AMachineIdBecomesAnAppSpecificGuid) {
  const std::string raw = "4c3f2a1b0e9d8c7b6a5f4e3d2c1b0a99";
  const std::string guid = service::app_specific_machine_id(raw);
  EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << guid;
  // The same machine keeps its identifier from one version to the next.
  EXPECT_EQ(guid, "2f7c480a-eef0-4126-9c34-200188634aca");
  std::string digits = guid;
  std::erase(digits, '-');
  EXPECT_NE(digits, raw);
  EXPECT_EQ(guid.find(raw.substr(0, 8)), std::string::npos);

  EXPECT_EQ(service::app_specific_machine_id(raw + "\n"), guid);
  EXPECT_EQ(service::app_specific_machine_id("4C3F2A1B0E9D8C7B6A5F4E3D2C1B0A99"), guid);
  EXPECT_NE(service::app_specific_machine_id("4c3f2a1b0e9d8c7b6a5f4e3d2c1b0a98"), guid);
  for (const char* not_an_id : {"", "\n", "uninitialized\n", "4c3f2a1b0e9d8c7b6a5f4e3d2c1b0a9",
                                "4c3f2a1b0e9d8c7b6a5f4e3d2c1b0a9g", "4c3f2a1b-0e9d-8c7b-6a5f-4e3d2c1b0a99"})
    EXPECT_EQ(service::app_specific_machine_id(not_an_id), "") << not_an_id;
}

TEST(ServiceMachineId, TheFileIsReadAndAMissingFileGivesTheEmptyText) {
  auto dir = std::filesystem::temp_directory_path() / ("tarvik-machine-id-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "machine-id") << "4c3f2a1b0e9d8c7b6a5f4e3d2c1b0a99\n"; }
  EXPECT_EQ(service::machine_id_from_file(dir / "machine-id"),
            service::app_specific_machine_id("4c3f2a1b0e9d8c7b6a5f4e3d2c1b0a99"));
  EXPECT_EQ(service::machine_id_from_file(dir / "missing"), "");
  EXPECT_EQ(service::machine_id_from_file(dir), "");
  std::filesystem::remove_all(dir);
}

TEST_F(SessionCommandsTest, GetMachineIdAnswersOnlyTheSignInWindow) {
  auto answer = call("get_machine_id", Json::object(), "login", kLoginPage);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, Json(service::machine_id_from_file()));
  testing::StderrCapture err;
  EXPECT_EQ(call("get_machine_id", Json::object(), "main", kMainPage).error(), "Not allowed from this window.");
  EXPECT_EQ(err.text(), "[guard] get_machine_id refused for webview 'main' at null\n");
}

TEST_F(SessionCommandsTest, GetAppVersionAnswersAnyCaller) {
  EXPECT_EQ(*call("get_app_version", Json::object(), "login", kLoginPage), Json("2.2.16"));
  EXPECT_EQ(*call("get_app_version", Json::object(), "game-3", "https://bookmaker.example/"), Json("2.2.16"));
}

TEST_F(SessionCommandsTest, CloseWindowClosesOnlyTheSignInWindow) {
  platform.set_handlers({nullptr, [&](platform::Window& window, platform::CloseRequest& request) {
                           handle_close_request(app, window, request);
                         }});
  auto login = platform.add_window("login", kLoginPage);
  platform.add_window("main", kMainPage);

  testing::StderrCapture err;
  EXPECT_EQ(call("close_window", Json::object(), "main", kMainPage).error(), "Not allowed from this window.");
  EXPECT_FALSE(login->closed);

  EXPECT_EQ(*call("close_window", Json::object(), "login", kLoginPage), Json(nullptr));
  EXPECT_TRUE(login->closed);
  EXPECT_EQ(platform.closed_labels, std::vector<std::string>{"login"});
  EXPECT_EQ(platform.exit_code, std::nullopt);  // the main window stays, so the program goes on

  EXPECT_EQ(*call("close_window", Json::object(), "login", kLoginPage), Json(nullptr));  // already gone
}

}  // namespace
}  // namespace tarvik
