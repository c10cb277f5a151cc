// The settings commands as pages call them: get_app_cache, get_saved_login, set_app_cache.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/app_cache_json.hpp"
#include "settings/settings_commands.hpp"
#include "settings_test_support.hpp"

namespace tarvik::settings {
namespace {

constexpr const char* kLoginPage = "tarvik://app/index.html";
constexpr const char* kMainPage = "tarvik://app/main.html";
constexpr const char* kBookmaker = "https://bookmaker.example/live/7";

class SettingsCommandsTest : public testing::SettingsFixture {
 protected:
  SettingsCommandsTest() {
    main_window = platform.add_window("main", kMainPage);
    game_window = platform.add_window("game-7", kBookmaker);
  }
  // How many "overlay-settings-changed" events the main window received.
  size_t change_events() {
    platform.run_posted();
    return std::count_if(main_window->events.begin(), main_window->events.end(), [](const auto& e) {
      return e.first == "overlay-settings-changed" && e.second.is_null();
    });
  }
  void break_the_lock() {
    try {
      (void)state.app_cache_lock.lock.with([]() -> int { throw std::runtime_error("task failed"); });
    } catch (const std::runtime_error&) {
    }
  }

  std::shared_ptr<platform::fake::FakeWindow> main_window, game_window;
};

TEST_F(SettingsCommandsTest, GetAppCacheAnswersThePageFormWithoutTheSavedSignIn) {
  auto answer = call("get_app_cache", Json::object(), "game-7", kBookmaker);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, Json::parse(app_cache_to_json_compact(app_cache_default())));

  AppCache stored;
  stored.saved_username = "ana";
  stored.saved_password = "legacy";
  stored.language = "pt";
  const std::string text = app_cache_to_json_pretty(stored);
  home.write_settings(text);
  answer = call("get_app_cache", Json{{"ignored", 1}}, "main", kMainPage);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ((*answer)["saved_username"], nullptr);
  EXPECT_EQ((*answer)["saved_password"], nullptr);
  EXPECT_EQ((*answer)["language"], "pt");
  EXPECT_EQ(answer->size(), kAppCacheFieldCount);
  EXPECT_EQ(home.read_settings(), text);  // reading changes nothing
}

TEST_F(SettingsCommandsTest, GetSavedLoginAnswersOnlyTheSignInWindow) {
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", kLoginPage),
            (Json{{"username", nullptr}, {"password", nullptr}}));

  AppCache stored;
  stored.saved_username = "ana@example.com";
  home.write_settings(app_cache_to_json_pretty(stored));
  home.keyring->password = "p\"\\ss \xC3\xA9";
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", kLoginPage),
            (Json{{"username", "ana@example.com"}, {"password", "p\"\\ss \xC3\xA9"}}));

  // A password that an older version left in the file answers while the keyring holds none.
  home.keyring->password.reset();
  stored.saved_password = "legacy";
  home.write_settings(app_cache_to_json_pretty(stored));
  EXPECT_EQ((*call("get_saved_login", Json::object(), "login", kLoginPage))["password"], "legacy");
  home.keyring->answers = false;
  EXPECT_EQ((*call("get_saved_login", Json::object(), "login", kLoginPage))["password"], "legacy");

  // Refused elsewhere, before the file is read (an unreadable file would answer its read error).
  std::filesystem::remove(home.settings_file());
  std::filesystem::create_directories(home.settings_file());
  struct Case {
    const char* label;
    const char* url;
    const char* line;
  } refused[] = {
      {"main", kMainPage, "[guard] get_saved_login refused for webview 'main' at null\n"},
      {"game-7", kBookmaker, "[guard] get_saved_login refused for webview 'game-7' at https://bookmaker.example\n"},
      {"login", "https://evil.example/", "[guard] get_saved_login refused for webview 'login' at https://evil.example\n"},
  };
  for (const auto& c : refused) {
    testing::StderrCapture err;
    EXPECT_EQ(call("get_saved_login", Json::object(), c.label, c.url).error(), "Not allowed from this window.");
    EXPECT_EQ(err.text(), c.line);
  }
  EXPECT_EQ(call("get_saved_login", Json::object(), "login", kLoginPage).error(), "Is a directory (os error 21)");
}

TEST_F(SettingsCommandsTest, BrokenLockFailsBothReadCommands) {
  break_the_lock();
  EXPECT_EQ(call("get_app_cache", Json::object()).error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(call("get_saved_login", Json::object(), "login", kLoginPage).error(),
            "poisoned lock: another task failed inside");
  testing::StderrCapture err;
  EXPECT_EQ(call("get_saved_login", Json::object(), "main", kMainPage).error(), "Not allowed from this window.");
}

TEST(HexColour, AcceptsThreeToEightHexDigitsAfterOneOptionalHash) {
  for (const char* good : {"#abc", "#abcd", "#abcde", "#a1B2c3", "#abcdef1", "#ABCDEF12", "abc", "00ff00"})
    EXPECT_TRUE(is_hex_colour(good)) << good;
  for (const char* bad : {"#ab", "#abcdef123", "", "#", "##abc", " #abc", "#abg", "#abcdeg", "red"})
    EXPECT_FALSE(is_hex_colour(bad)) << bad;
}

TEST_F(SettingsCommandsTest, SetAppCacheChecksThenMergesAndTellsEveryWindowOnce) {
  struct Case {
    const char* name;
    const char* label;
    const char* url;  // nullptr: the URL cannot be read
    Json payload;
    std::optional<std::string> error;  // none: saved
    std::string line;
    std::function<void(AppCache&)> expect;  // applied to the defaults when saved
  } cases[] = {
      {"not an object", "main", kMainPage, Json::array({1}), "Invalid cache payload.", "", {}},
      {"null", "main", kMainPage, nullptr, "Invalid cache payload.", "", {}},
      {"text", "main", kMainPage, "x", "Invalid cache payload.", "", {}},
      {"empty object", "main", kMainPage, Json::object(), std::nullopt, "", [](AppCache&) {}},
      {"outside origin keeps six keys", "game-7", kBookmaker,
       Json{{"overlay_lines", 9}, {"saved_password", "x"}, {"overlay_teams_color", "bad"}}, std::nullopt,
       "[guard] set_app_cache dropped 2 field(s) from webview 'game-7' (not at the app origin)\n",
       [](AppCache& c) { c.overlay_lines = 9u; }},
      {"outside origin with allowed keys only", "game-7", kBookmaker,
       Json{{"iso_auto_width", true}, {"commentary_show_stats_by_slot", {{"3", true}}}}, std::nullopt, "",
       [](AppCache& c) {
         c.iso_auto_width = true;
         c.commentary_show_stats_by_slot = {{"3", true}};
       }},
      {"unreadable URL counts as outside", "main", nullptr, Json{{"language", "pt"}, {"iso_bg_opacity", 0.5}},
       std::nullopt, "[guard] set_app_cache dropped 1 field(s) from webview 'main' (not at the app origin)\n",
       [](AppCache& c) { c.iso_bg_opacity = 0.5; }},
      {"saved sign-in from the main window", "main", kMainPage,
       Json{{"saved_username", "ana"}, {"language", "pt"}}, "Not allowed from this window.",
       "[guard] set_app_cache (saved login) refused for webview 'main' at null\n", {}},
      {"empty password counts", "main", kMainPage, Json{{"saved_password", ""}}, "Not allowed from this window.",
       "[guard] set_app_cache (saved login) refused for webview 'main' at null\n", {}},
      {"null saved sign-in passes", "main", kMainPage, Json{{"saved_username", nullptr}, {"language", "pt"}},
       std::nullopt, "", [](AppCache& c) { c.language = "pt"; }},
      {"saved sign-in from the sign-in window", "login", kLoginPage,
       Json{{"saved_username", "ana"}, {"saved_password", "pw"}, {"language", "es"}}, std::nullopt, "",
       [](AppCache& c) {
         c.saved_username = "ana";
         c.language = "es";
       }},
      {"colour with hash stored as sent", "main", kMainPage, Json{{"overlay_clock_color", "#A1b2C3"}}, std::nullopt,
       "", [](AppCache& c) { c.overlay_clock_color = "#A1b2C3"; }},
      {"bad colour", "main", kMainPage, Json{{"overlay_teams_color", "#ab"}}, "overlay_teams_color: not a hex colour",
       "", {}},
      {"first bad colour in key order", "main", kMainPage,
       Json{{"overlay_score_color", "x"}, {"iso_bg_color", "y"}}, "iso_bg_color: not a hex colour", "", {}},
      {"event colours before a later key", "main", kMainPage,
       Json{{"overlay_clock_color", "x"}, {"event_colors", {{"goal", "nope"}}}}, "event_colors: not a hex colour",
       "", {}},
      {"null inside event colours", "main", kMainPage, Json{{"event_colors", {{"goal", nullptr}}}},
       "event_colors: not a hex colour", "", {}},
      {"empty event colours empty the map", "main", kMainPage, Json{{"event_colors", Json::object()}}, std::nullopt,
       "", [](AppCache& c) { c.event_colors = TextMap{}; }},
      {"unknown colour key is checked", "main", kMainPage, Json{{"x_color", "zz"}}, "x_color: not a hex colour", "",
       {}},
      {"unknown colour key that passes is ignored", "main", kMainPage, Json{{"_color", "#fff"}}, std::nullopt, "",
       [](AppCache&) {}},
      {"number in a colour is the reader's", "main", kMainPage, Json{{"overlay_teams_color", 5}},
       "invalid type: integer `5`, expected a string", "", {}},
      {"reader error", "main", kMainPage, Json{{"overlay_lines", -1}}, "invalid value: integer `-1`, expected u32",
       "", {}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(home.settings_file());
    main_window->events.clear();
    home.keyring->password.reset();
    testing::StderrCapture err;
    auto answer = call("set_app_cache", Json{{"payload", c.payload}}, c.label,
                       c.url ? std::optional<std::string>(c.url) : std::nullopt);
    EXPECT_EQ(err.text(), c.line) << c.name;
    if (c.error) {
      EXPECT_EQ(answer.error(), *c.error) << c.name;
      EXPECT_FALSE(home.read_settings().has_value()) << c.name;
      EXPECT_EQ(change_events(), 0u) << c.name;
      continue;
    }
    ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
    EXPECT_EQ(*answer, nullptr);
    AppCache expected;
    c.expect(expected);
    EXPECT_EQ(home.stored(), expected) << c.name;
    EXPECT_EQ(change_events(), 1u) << c.name;
    EXPECT_TRUE(game_window->events.empty()) << "outside pages receive no events";
  }
  EXPECT_EQ(home.keyring->password, std::nullopt);
}

TEST_F(SettingsCommandsTest, SetAppCacheRemembersThePasswordInTheKeyring) {
  ASSERT_TRUE(call("set_app_cache", Json{{"payload", {{"saved_username", "ana"}, {"saved_password", "s3cret"}}}},
                   "login", kLoginPage)
                  .ok());
  EXPECT_EQ(home.keyring->password, "s3cret");
  EXPECT_EQ(home.read_settings()->find("s3cret"), std::string::npos);
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", kLoginPage),
            (Json{{"username", "ana"}, {"password", "s3cret"}}));
}

TEST_F(SettingsCommandsTest, SetAppCacheNeedsItsPayloadArgumentAndReportsStoreErrors) {
  EXPECT_EQ(call("set_app_cache", Json::object()).error(),
            "invalid args `payload` for command `set_app_cache`: command set_app_cache missing required key payload");
  home.write_settings("\xff not settings");
  {
    testing::StderrCapture err;
    ASSERT_TRUE(call("set_app_cache", Json{{"payload", {{"language", "en"}}}}).ok());
    EXPECT_EQ(err.text().rfind("[settings] ", 0), 0u);
  }
  EXPECT_EQ(testing::read_file_bytes(home.bad_file()), "\xff not settings");
  std::filesystem::remove(home.settings_file());
  std::filesystem::create_directories(home.settings_file());
  EXPECT_EQ(call("set_app_cache", Json{{"payload", {{"language", "en"}}}}).error(), "Is a directory (os error 21)");
  EXPECT_EQ(change_events(), 1u);  // only the successful save
}

}  // namespace
}  // namespace tarvik::settings
