// The saved password in a real Secret Service keyring (run under tests/tools/with-keyring.sh, which
// provides a private session bus with an unlocked GNOME keyring), and what happens with no keyring.
#include <gtest/gtest.h>

#include <cstdlib>

#include "settings/app_cache_json.hpp"
#include "settings/password_keyring.hpp"
#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"

namespace tarvik::settings {
namespace {

// Bound on the wait for the keyring worker; it is never reached unless something hangs.
constexpr std::chrono::seconds kSettle{20};

class KeyringTest : public testing::SettingsFixture {
 protected:
  // The settings store uses the Secret Service keyring again, not the fixture's in-memory one.
  KeyringTest() { set_password_keyring(nullptr); }
};

TEST_F(KeyringTest, TheSecretServiceKeepsAndReplacesThePasswordOfEachAccount) {
  auto keyring = make_secret_service_keyring();
  auto nothing = keyring->lookup("ana");
  ASSERT_TRUE(nothing.ok()) << nothing.error();
  EXPECT_EQ(*nothing, std::nullopt);

  ASSERT_TRUE(keyring->store("bo", "bo's").ok());
  for (const std::string password : {"first", "p\"ss\\w\xC3\xB6rd with spaces", ""}) {
    ASSERT_TRUE(keyring->store("ana", password).ok());
    auto found = make_secret_service_keyring()->lookup("ana");
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(*found, password);
  }
  EXPECT_EQ(*make_secret_service_keyring()->lookup("bo"), "bo's");
  EXPECT_EQ(*make_secret_service_keyring()->lookup(""), std::nullopt);
  EXPECT_EQ(*make_secret_service_keyring()->lookup("cy"), std::nullopt);
}

TEST_F(KeyringTest, SignInIsRememberedThroughTheKeyringAndNeverWrittenToTheFile) {
  AppCache legacy;
  legacy.saved_username = "ana@example.com";
  legacy.saved_password = "from an older version";
  home.write_settings(app_cache_to_json_pretty(legacy));
  // Any write moves the old password out of the file.
  ASSERT_TRUE(call("set_app_cache", Json{{"payload", {{"language", "pt"}}}}).ok());
  ASSERT_TRUE(settle_password_stores(kSettle));
  EXPECT_EQ(home.read_settings()->find("older version"), std::string::npos);
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", "tarvik://app/index.html"),
            (Json{{"username", "ana@example.com"}, {"password", "from an older version"}}));

  ASSERT_TRUE(call("set_app_cache", Json{{"payload", {{"saved_username", "bo"}, {"saved_password", "n3w"}}}}, "login",
                   "tarvik://app/index.html")
                  .ok());
  ASSERT_TRUE(settle_password_stores(kSettle));
  EXPECT_EQ(home.read_settings()->find("n3w"), std::string::npos);
  EXPECT_FALSE(home.stored().saved_password.has_value());
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", "tarvik://app/index.html"),
            (Json{{"username", "bo"}, {"password", "n3w"}}));
}

// Run in a process of its own: libsecret keeps its first bus connection for the process.
TEST_F(KeyringTest, WithoutASessionBusThePasswordIsNotRememberedAndOneLineSaysSo) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  EXPECT_FALSE(make_secret_service_keyring()->lookup("ana").ok());
  testing::StderrCapture err;
  ASSERT_TRUE(call("set_app_cache", Json{{"payload", {{"saved_username", "ana"}, {"saved_password", "pw"}}}}, "login",
                   "tarvik://app/index.html")
                  .ok());
  ASSERT_TRUE(settle_password_stores(kSettle));
  std::string text = err.text();
  EXPECT_EQ(text.rfind("[settings] no keyring answered (", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with("); the saved password is not remembered\n")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_EQ(home.read_settings()->find("\"pw\""), std::string::npos);
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", "tarvik://app/index.html"),
            (Json{{"username", "ana"}, {"password", nullptr}}));
}

}  // namespace
}  // namespace tarvik::settings
