// The settings commands as pages call them: get_app_cache, get_saved_login, set_app_cache.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "settings/app_cache_json.hpp"
#include "settings/geometry_savers.hpp"
#include "settings/password_keyring.hpp"
#include "settings/settings_commands.hpp"
#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"
#include "settings/settings_state.hpp"

namespace tarvik::settings {
namespace {

using testing::kLoginPage;
using testing::kMainPage;
constexpr const char* kBookmaker = "https://bookmaker.example/live/7";

// A keyring that answers only once the test lets it, as one that asks the user first. It notes the
// threads it was asked on and the passwords it stored, in order. Asked on the thread that created
// it (the event loop of these tests) it refuses at once instead of waiting for ever.
class WaitingKeyring final : public PasswordKeyring {
 public:
  // Ignores the user name and gives the newest stored password, or none when nothing was stored.
  // The wait releases the mutex while it sleeps, so let_answer can take it and set open.
  Result<std::optional<std::string>> lookup(const std::string&) override {
    std::unique_lock<std::mutex> lock(mutex);
    note_asked();
    // The test thread is also the one that calls let_answer, so waiting here on that thread would
    // hang the test. The call is still noted in threads before it is refused.
    if (std::this_thread::get_id() == event_loop) return make_error("asked on the event loop");
    answered.wait(lock, [&] { return open; });
    return stored.empty() ? std::optional<std::string>() : std::optional<std::string>(stored.back());
  }
  Status store(const std::string&, const std::string& password) override {
    std::unique_lock<std::mutex> lock(mutex);
    note_asked();
    if (std::this_thread::get_id() == event_loop) return make_error("asked on the event loop");
    // A password enters stored only after the wait ends, so stored lists finished stores, while
    // threads already counts those still waiting.
    answered.wait(lock, [&] { return open; });
    stored.push_back(password);
    return {};
  }
  void let_answer() {
    std::lock_guard<std::mutex> lock(mutex);
    // Nothing sets open back to false, so after the first let_answer each later lookup or store
    // passes its wait at once.
    open = true;
    answered.notify_all();
  }
  // Counts lookups and stores together, refused ones too. Gives false when 20 seconds pass without
  // enough calls, so a lost call fails the test instead of hanging it.
  bool wait_until_asked(size_t times) {
    std::unique_lock<std::mutex> lock(mutex);
    return asked.wait_for(lock, std::chrono::seconds(20), [&] { return threads.size() >= times; });
  }

  // Taken when the object is constructed, so the keyring must be created on the thread that plays
  // the event loop.
  const std::thread::id event_loop = std::this_thread::get_id();
  // Guards open, stored and threads. A test may read the two lists without it only once no worker
  // can still be inside lookup or store.
  std::mutex mutex;
  std::condition_variable answered, asked;
  bool open = false;
  std::vector<std::string> stored;
  std::vector<std::thread::id> threads;

 private:
  // The caller must already hold the mutex, because this changes threads and wakes
  // wait_until_asked, which reads its size under the same mutex.
  void note_asked() {
    threads.push_back(std::this_thread::get_id());
    asked.notify_all();
  }
};

class SettingsCommandsTest : public testing::SettingsFixture {
 protected:
  SettingsCommandsTest() {
    main_window = platform.add_window("main", kMainPage);
    game_window = platform.add_window("game-7", kBookmaker);
  }
  // How many "overlay-settings-changed" events the main window received.
  size_t change_events() {
    // Posted tasks have to run before the count, or an event still in the queue would be missed.
    // The count covers the events since the list was last cleared, not since the last call.
    platform.run_posted();
    return static_cast<size_t>(std::count_if(main_window->events.begin(), main_window->events.end(), [](const auto& e) {
      return e.first == "overlay-settings-changed" && e.second.is_null();
    }));
  }
  // Throws from inside the locked section, which leaves the lock marked as failed for later users.
  // The exception comes back out of with() and is swallowed here, since only the broken lock
  // matters to the caller.
  void break_the_lock() {
    try {
      (void)state.get<AppCacheLock>().lock.with([]() -> int { throw std::runtime_error("task failed"); });
    } catch (const std::runtime_error&) {
    }
  }

  std::shared_ptr<platform::fake::FakeWindow> main_window, game_window;
};

TEST_F(SettingsCommandsTest, GetAppCacheAnswersThePageFormWithoutTheSavedSignIn) {
  auto answer = call("get_app_cache", Json::object(), "game-7", kBookmaker);
  ASSERT_TRUE(answer.ok()) << answer.error();
  // No settings file exists yet, so the answer is the default record. Both sides are parsed JSON,
  // so the order of the members plays no part.
  EXPECT_EQ(*answer, Json::parse(app_cache_to_json_compact(app_cache_default())));

  AppCache stored;
  stored.saved_username = "ana";
  stored.saved_password = "legacy";
  stored.language = "pt";
  // Kept as text so that the last check can compare the file byte for byte: a read must not move
  // or erase the password that the file still holds.
  const std::string text = app_cache_to_json_pretty(stored);
  home.write_settings(text);
  // An argument the command does not know must not make it fail.
  answer = call("get_app_cache", Json{{"ignored", 1}}, "main", kMainPage);
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The two sign-in keys stay in the answer as null although the file has values for both, which
  // is why the size below is still the full field count.
  EXPECT_EQ((*answer)["saved_username"], nullptr);
  EXPECT_EQ((*answer)["saved_password"], nullptr);
  EXPECT_EQ((*answer)["language"], "pt");
  EXPECT_EQ(answer->size(), kAppCacheFieldCount);
  EXPECT_EQ(home.read_settings(), text);  // reading changes nothing
}

TEST_F(SettingsCommandsTest, GetSavedLoginAnswersOnlyTheSignInWindow) {
  // With no settings file the answer is still an object with both keys, each null, and not an
  // error.
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", kLoginPage),
            (Json{{"username", nullptr}, {"password", nullptr}}));

  AppCache stored;
  stored.saved_username = "ana@example.com";
  home.write_settings(app_cache_to_json_pretty(stored));
  // A quote, a backslash and a two-byte UTF-8 character must come through the JSON answer
  // unchanged.
  home.keyring->passwords["ana@example.com"] = "p\"\\ss \xC3\xA9";
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", kLoginPage),
            (Json{{"username", "ana@example.com"}, {"password", "p\"\\ss \xC3\xA9"}}));

  // Another account's password is never answered: a fresh profile on the same keyring has no
  // saved user name, and a different saved user name has no password of its own.
  home.keyring->passwords["bo@example.com"] = "bo's";
  // The keyring now holds passwords for two accounts, and neither name matches: first no name is
  // saved, then "cy". In both rounds the password must be null.
  for (std::optional<std::string> username : {std::optional<std::string>(), std::optional<std::string>("cy")}) {
    AppCache other;
    other.saved_username = username;
    home.write_settings(app_cache_to_json_pretty(other));
    EXPECT_EQ((*call("get_saved_login", Json::object(), "login", kLoginPage))["password"], nullptr);
  }

  // A password that an older version left in the file answers while the keyring holds none.
  home.keyring->passwords.clear();
  // The keyring was just emptied, so the password in the file is the only one left to answer with.
  stored.saved_password = "legacy";
  home.write_settings(app_cache_to_json_pretty(stored));
  EXPECT_EQ((*call("get_saved_login", Json::object(), "login", kLoginPage))["password"], "legacy");
  // Now the keyring itself fails instead of holding nothing. The command falls back to the file in
  // this case too and reports no error.
  home.keyring->answers = false;
  EXPECT_EQ((*call("get_saved_login", Json::object(), "login", kLoginPage))["password"], "legacy");

  // Refused elsewhere, before the file is read (an unreadable file would answer its read error).
  std::filesystem::remove(home.settings_file());
  // A directory at the path of the settings file makes a read fail, which shows whether a refused
  // call got as far as the file.
  std::filesystem::create_directories(home.settings_file());
  // The last row has the right label but a foreign address, so the label alone does not open the
  // command.
  struct Case {
    const char* label;
    const char* url;
    const char* line;
  } refused[] = {
      {"main", kMainPage, "[guard] get_saved_login refused for webview 'main' at null\n"},
      {"game-7", kBookmaker, "[guard] get_saved_login refused for webview 'game-7' at https://bookmaker.example\n"},
      {"login", "https://evil.example/",
       "[guard] get_saved_login refused for webview 'login' at https://evil.example\n"},
  };
  for (const auto& c : refused) {
    // A new capture for each row, so the text must be exactly one guard line and nothing left from
    // the row before.
    testing::StderrCapture err;
    EXPECT_EQ(call("get_saved_login", Json::object(), c.label, c.url).error(), "Not allowed from this window.");
    EXPECT_EQ(err.text(), c.line);
  }
  // The counterpart of the refusals: the sign-in window gets past the guard and meets the read
  // error that the rows above never reached.
  EXPECT_EQ(call("get_saved_login", Json::object(), "login", kLoginPage).error(), "Is a directory (os error 21)");
}

TEST_F(SettingsCommandsTest, BrokenLockFailsBothReadCommands) {
  break_the_lock();
  EXPECT_EQ(call("get_app_cache", Json::object()).error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(call("get_saved_login", Json::object(), "login", kLoginPage).error(),
            "poisoned lock: another task failed inside");
  testing::StderrCapture err;
  // The lock is still broken here, yet the answer is the refusal, so the window is checked before
  // the lock is taken.
  EXPECT_EQ(call("get_saved_login", Json::object(), "main", kMainPage).error(), "Not allowed from this window.");
}

TEST(HexColour, AcceptsThreeToEightHexDigitsAfterOneOptionalHash) {
  // Lengths 5 and 7 pass as well: the rule is a range of three to eight digits, not the usual CSS
  // lengths. Both cases of letters and a missing hash are fine.
  for (const char* good : {"#abc", "#abcd", "#abcde", "#a1B2c3", "#abcdef1", "#ABCDEF12", "abc", "00ff00"})
    EXPECT_TRUE(is_hex_colour(good)) << good;
  // Two digits are too few and nine too many. A second hash, a leading space, a letter past f and
  // a colour name fail as well.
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
    // Compared with the whole of stderr, so an empty string means that the call must print
    // nothing.
    std::string line;
    // Rows that expect an error leave this empty. Calling an empty std::function throws, so the
    // loop must skip those rows before it gets to expect.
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
      {"saved sign-in from the main window",
       "main",
       kMainPage,
       Json{{"saved_username", "ana"}, {"language", "pt"}},
       "Not allowed from this window.",
       "[guard] set_app_cache (saved login) refused for webview 'main' at null\n",
       {}},
      {"empty password counts",
       "main",
       kMainPage,
       Json{{"saved_password", ""}},
       "Not allowed from this window.",
       "[guard] set_app_cache (saved login) refused for webview 'main' at null\n",
       {}},
      {"null saved sign-in passes", "main", kMainPage, Json{{"saved_username", nullptr}, {"language", "pt"}},
       std::nullopt, "", [](AppCache& c) { c.language = "pt"; }},
      {"saved sign-in from the sign-in window", "login", kLoginPage,
       Json{{"saved_username", "ana"}, {"saved_password", "pw"}, {"language", "es"}}, std::nullopt, "",
       [](AppCache& c) {
         // The payload also carries a password, but the expected record has none: the password
         // goes to the keyring and not into the file.
         c.saved_username = "ana";
         c.language = "es";
       }},
      {"colour with hash stored as sent", "main", kMainPage, Json{{"overlay_clock_color", "#A1b2C3"}}, std::nullopt, "",
       [](AppCache& c) { c.overlay_clock_color = "#A1b2C3"; }},
      {"bad colour",
       "main",
       kMainPage,
       Json{{"overlay_teams_color", "#ab"}},
       "overlay_teams_color: not a hex colour",
       "",
       {}},
      {"first bad colour in key order",
       "main",
       kMainPage,
       Json{{"overlay_score_color", "x"}, {"iso_bg_color", "y"}},
       "iso_bg_color: not a hex colour",
       "",
       {}},
      {"event colours before a later key",
       "main",
       kMainPage,
       Json{{"overlay_clock_color", "x"}, {"event_colors", {{"goal", "nope"}}}},
       "event_colors: not a hex colour",
       "",
       {}},
      {"null inside event colours",
       "main",
       kMainPage,
       Json{{"event_colors", {{"goal", nullptr}}}},
       "event_colors: not a hex colour",
       "",
       {}},
      {"empty event colours empty the map", "main", kMainPage, Json{{"event_colors", Json::object()}}, std::nullopt, "",
       [](AppCache& c) { c.event_colors = TextMap{}; }},
      {"unknown colour key is checked",
       "main",
       kMainPage,
       Json{{"x_color", "zz"}},
       "x_color: not a hex colour",
       "",
       {}},
      {"unknown colour key that passes is ignored", "main", kMainPage, Json{{"_color", "#fff"}}, std::nullopt, "",
       [](AppCache&) {}},
      {"number in a colour is the reader's",
       "main",
       kMainPage,
       Json{{"overlay_teams_color", 5}},
       "invalid type: integer `5`, expected a string",
       "",
       {}},
      {"reader error",
       "main",
       kMainPage,
       Json{{"overlay_lines", -1}},
       "invalid value: integer `-1`, expected u32",
       "",
       {}},
  };
  for (const auto& c : cases) {
    // Each row starts without a file, events or passwords. Otherwise a value saved by one row
    // would be merged into the next, and the comparison with the defaults would fail.
    std::filesystem::remove(home.settings_file());
    main_window->events.clear();
    home.keyring->passwords.clear();
    testing::StderrCapture err;
    auto answer = call("set_app_cache", Json{{"payload", c.payload}}, c.label,
                       c.url ? std::optional<std::string>(c.url) : std::nullopt);
    // Password stores can outlast the call that began them. They must end before stderr is
    // compared and before the next row clears the keyring map.
    ASSERT_TRUE(settle_password_stores(testing::kPasswordStoreSettle));
    EXPECT_EQ(err.text(), c.line) << c.name;
    if (c.error) {
      EXPECT_EQ(answer.error(), *c.error) << c.name;
      // A refused payload saves nothing at all, not even its valid keys: saved_username with
      // language from the main window leaves no file, so the language is lost too.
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
  // The loop clears the keyring before each row, so this looks at the last row alone, which fails
  // in the reader and must store no password.
  EXPECT_TRUE(home.keyring->passwords.empty());
}

TEST_F(SettingsCommandsTest, SetAppCacheRemembersThePasswordInTheKeyring) {
  ASSERT_TRUE(call("set_app_cache", Json{{"payload", {{"saved_username", "ana"}, {"saved_password", "s3cret"}}}},
                   "login", kLoginPage)
                  .ok());
  ASSERT_TRUE(settle_password_stores(testing::kPasswordStoreSettle));
  EXPECT_EQ(home.keyring->passwords, (std::map<std::string, std::string>{{"ana", "s3cret"}}));
  // The password must not appear anywhere in the file text, whatever key it might stand under.
  EXPECT_EQ(home.read_settings()->find("s3cret"), std::string::npos);
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", kLoginPage),
            (Json{{"username", "ana"}, {"password", "s3cret"}}));
}

TEST_F(SettingsCommandsTest, TheKeyringIsNeverWaitedForOnTheEventLoopNorUnderTheSettingsLock) {
  // Created on the test thread, which becomes its event_loop. It is declared before answer_at_end
  // because locals are destroyed in reverse order: the deleter, which runs even for a null
  // pointer, still needs this variable.
  auto keyring = std::make_shared<WaitingKeyring>();
  set_password_keyring(keyring);
  // However the test ends, the keyring answers before the workers are joined.
  std::shared_ptr<void> answer_at_end(nullptr, [&](void*) { keyring->let_answer(); });
  // The user name is the same each time, so a later password replaces an earlier one that still
  // waits.
  auto save_sign_in = [&](const char* password) {
    return call("set_app_cache", Json{{"payload", {{"saved_username", "ana"}, {"saved_password", password}}}}, "login",
                kLoginPage);
  };
  // The keyring waits for the user over the first password; the sign-in is saved meanwhile.
  ASSERT_TRUE(save_sign_in("first").ok());
  // Needed before the next saves: until the first store has reached the keyring, "second" or
  // "third" could take its place, and "first" would be missing from the list checked below.
  ASSERT_TRUE(keyring->wait_until_asked(1));
  EXPECT_EQ(home.stored().saved_username, "ana");
  // Other writers go on, and two more passwords wait their turn.
  ASSERT_TRUE(save_stats_overlay_position(app, 1, 2, 3).ok());
  // "second" queues behind the blocked store, and "third" then takes its place, so only two stores
  // ever reach the keyring.
  ASSERT_TRUE(save_sign_in("second").ok());
  ASSERT_TRUE(save_sign_in("third").ok());
  // A zero timeout only asks for the present state: the first store is still blocked, so the
  // stores have not settled.
  EXPECT_FALSE(settle_password_stores(std::chrono::milliseconds(0)));

  keyring->let_answer();
  // Also makes the unlocked reads of stored and threads below valid, since no store is running any
  // more.
  ASSERT_TRUE(settle_password_stores(testing::kPasswordStoreSettle));
  // One store at a time, and of the passwords that waited only the newest.
  EXPECT_EQ(keyring->stored, (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(*call("get_saved_login", Json::object(), "login", kLoginPage),
            (Json{{"username", "ana"}, {"password", "third"}}));
  // Two stores and the lookup, none of them on the event loop (this test's thread).
  ASSERT_EQ(keyring->threads.size(), 3u);
  for (auto id : keyring->threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(SettingsCommandsTest, SetAppCacheNeedsItsPayloadArgumentAndReportsStoreErrors) {
  EXPECT_EQ(call("set_app_cache", Json::object()).error(),
            "invalid args `payload` for command `set_app_cache`: command set_app_cache missing required key payload");
  // The byte 0xff never occurs in valid UTF-8, so the reader must refuse this file.
  home.write_settings("\xff not settings");
  {
    testing::StderrCapture err;
    // An unreadable file does not stop the save: its bytes are kept in the bad file, one or more
    // "[settings] " lines go to stderr, and the new settings are written.
    ASSERT_TRUE(call("set_app_cache", Json{{"payload", {{"language", "en"}}}}).ok());
    EXPECT_EQ(err.text().rfind("[settings] ", 0), 0u);
  }
  EXPECT_EQ(testing::read_file_bytes(home.bad_file()), "\xff not settings");
  // The save above left a regular file at this path, which has to go before a directory can be
  // made there.
  std::filesystem::remove(home.settings_file());
  std::filesystem::create_directories(home.settings_file());
  EXPECT_EQ(call("set_app_cache", Json{{"payload", {{"language", "en"}}}}).error(), "Is a directory (os error 21)");
  EXPECT_EQ(change_events(), 1u);  // only the successful save
}

}  // namespace
}  // namespace tarvik::settings
