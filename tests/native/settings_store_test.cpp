// The settings file: where it lives, the locked load, the locked atomic writes, a bad file kept
// aside, the password kept out of the file, concurrent writers and writers killed mid-write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

#include "settings/app_cache_json.hpp"
#include "settings/app_cache_reader.hpp"
#include "settings/geometry_savers.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"
#include "settings_write_loop_record.hpp"
#include "settings/settings_state.hpp"

// POSIX leaves this declaration to the program. The crash test passes it to posix_spawn, so the
// child inherits the XDG_CONFIG_HOME that ConfigHome has set and writes inside the test's folder.
extern char** environ;

namespace tarvik::settings {
namespace {

namespace fs = std::filesystem;
using testing::ConfigHome;

// GoogleTest builds a new fixture for each TEST_F, so each test gets its own ConfigHome with no
// settings folder in it yet. A test may therefore spoil the folder, the file or the variables
// without tidying up.
class SettingsStoreTest : public testing::SettingsFixture {
 protected:
  // Keeps only the nine permission bits, so results compare directly with octal values such as
  // 0600. When stat fails, the test is marked failed and the zeroed info gives 0.
  unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }
  // Leaves the settings lock broken, as a task that failed while holding it would.
  void break_the_lock() {
    // The exception has to travel out through with() to mark the lock as poisoned. It is caught
    // here so that the test can go on and watch later calls fail.
    try {
      (void)state.get<AppCacheLock>().lock.with([]() -> int { throw std::runtime_error("task failed"); });
    } catch (const std::runtime_error&) {
    }
  }
};

TEST(SettingsPath, FollowsTheConfigurationHomeWhetherOrNotItExistsYet) {
  ConfigHome home;
  const std::string under_home = (home.root() / ".config/tarvik-skelmar/_cache.json").string();
  struct Case {
    // nullopt unsets the variable, while "" sets it to an empty value. The table needs both,
    // because an empty or relative XDG_CONFIG_HOME has to be passed over in favour of HOME.
    std::optional<std::string> xdg, user_home;
    std::string expected;  // a path, or the error text
    bool ok;
  } cases[] = {
      {home.config_dir().string(), std::nullopt, (home.config_dir() / "tarvik-skelmar/_cache.json").string(), true},
      {std::nullopt, home.root().string(), under_home, true},  // no ~/.config yet
      {"relative/dir", home.root().string(), under_home, true},
      {"", std::nullopt, "environment variable not found", false},
      {std::nullopt, std::nullopt, "environment variable not found", false},
      {(home.root() / "missing").string(), std::nullopt, (home.root() / "missing/tarvik-skelmar/_cache.json").string(),
       true},
      {"/tmp/caf\xC3\xA9\xff\"\\", std::nullopt,
       "environment variable was not valid unicode: \"/tmp/caf\xC3\xA9\\u{ff}\\\"\\\\\"", false},
  };
  // The variables belong to the process, so each round sets or unsets both of them; otherwise a
  // value from the row before would leak in. ConfigHome's destructor puts the original values
  // back.
  for (const auto& c : cases) {
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.user_home ? ::setenv("HOME", c.user_home->c_str(), 1) : ::unsetenv("HOME");
    auto path = cache_path();
    ASSERT_EQ(path.ok(), c.ok) << c.expected;
    // Only one of value and error exists, so the check of ok above is an ASSERT that stops before
    // the wrong one is read.
    EXPECT_EQ(c.ok ? path->string() : path.error(), c.expected);
  }
  // The second row gave this same path while ~/.config was missing. Creating the folder now shows
  // that its presence does not change the answer.
  fs::create_directories(home.root() / ".config");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", home.root().c_str(), 1);
  EXPECT_EQ(cache_path()->string(), (home.root() / ".config/tarvik-skelmar/_cache.json").string());
}

TEST_F(SettingsStoreTest, LoadingWithoutAFileGivesTheDefaultsAndCreatesNothing) {
  auto record = load_cache(app);
  ASSERT_TRUE(record.ok()) << record.error();
  EXPECT_EQ(*record, app_cache_default());
  // The constructor of ConfigHome makes only the configuration home, so the program's own folder
  // would appear here if a load created it.
  EXPECT_FALSE(fs::exists(home.settings_file().parent_path()));
}

TEST_F(SettingsStoreTest, AFileThatHoldsNoRecordLoadsAsTheDefaultsAndStaysAsItWas) {
  // Each text fails in its own way: empty, JSON that is not an object, a byte order mark in front,
  // a wrong type, a repeated key, a cut-off object and bytes that are not UTF-8.
  for (std::string bytes : {std::string(""), std::string("null"), std::string("[1,2,3]"), std::string("\xEF\xBB\xBF{}"),
                            std::string("{\"language\":5}"), std::string("{\"language\":\"en\",\"language\":\"pt\"}"),
                            std::string("{\"lang"), std::string("{\"language\":\"\xff\xfe\"}")}) {
    home.write_settings(bytes);
    auto record = load_cache(app);
    ASSERT_TRUE(record.ok()) << record.error();
    EXPECT_EQ(*record, app_cache_default()) << bytes;
    // Loading must not repair or move the file. Keeping it aside is left to the first write, which
    // the test of _cache.json.bad covers.
    EXPECT_EQ(home.read_settings(), bytes);
  }
}

TEST_F(SettingsStoreTest, BothFormsOfARecordLoadBack) {
  AppCache record;
  record.language.emplace("pt");
  // 1.25 has an exact binary form, so the exact comparison after the round trip does not depend on
  // rounding.
  record.main_zoom = 1.25;
  record.browser_coords["3"] = "-8, 120";
  for (const auto& text : {app_cache_to_json_pretty(record), app_cache_to_json_compact(record)}) {
    home.write_settings(text);
    EXPECT_EQ(*load_cache(app), record);
  }
}

TEST_F(SettingsStoreTest, LoadErrorsAreThePathsTheReadsAndTheLocks) {
  // Makes a folder at the path of the file itself, so the path exists but reading it fails with
  // EISDIR, which is 21 on Linux.
  fs::create_directories(home.settings_file());  // something is there, but it cannot be read as a file
  EXPECT_EQ(load_cache(app).error(), "Is a directory (os error 21)");
  // The same failure through the other entry point: the error is swallowed and the caller gets the
  // defaults.
  EXPECT_EQ(load_app_cache_or_default(app), app_cache_default());

  // A configuration home that does not exist yet holds no settings, and reading creates nothing.
  ::setenv("XDG_CONFIG_HOME", (home.root() / "missing").c_str(), 1);
  EXPECT_EQ(*load_cache(app), app_cache_default());
  EXPECT_FALSE(fs::exists(home.root() / "missing"));

  // A configuration home that is a plain file: nothing can be inside it, so the defaults.
  std::ofstream(home.root() / "plain") << "x";
  ::setenv("XDG_CONFIG_HOME", (home.root() / "plain").c_str(), 1);
  // A load treats this path as holding no settings, whereas a write to such a path reports "Not a
  // directory".
  EXPECT_EQ(*load_cache(app), app_cache_default());

  // This step comes last because the poisoning outlives the call that caused it: the load and the
  // update below both fail on it.
  break_the_lock();
  EXPECT_EQ(load_cache(app).error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(update_settings(app, [](AppCache&) {}).error(), "poisoned lock: another task failed inside");
}

TEST_F(SettingsStoreTest, AWriteReplacesTheFileWholeWithPrivateModes) {
  ASSERT_TRUE(update_settings(app, [](AppCache& c) { c.language = "es"; }).ok());
  EXPECT_EQ(mode_of(home.settings_file().parent_path()), 0700u);
  EXPECT_EQ(mode_of(home.settings_file()), 0600u);
  AppCache expected;
  expected.language = "es";
  // Compares bytes, not records, which pins the stored form to the pretty one.
  EXPECT_EQ(home.read_settings(), app_cache_to_json_pretty(expected));

  ::chmod(home.settings_file().c_str(), 0644);
  ASSERT_TRUE(update_settings(app, [](AppCache& c) { c.icon_type = "svg"; }).ok());
  // The file was loosened to 0644 just before, so this shows that a write sets 0600 anew instead
  // of carrying over the mode it finds.
  EXPECT_EQ(mode_of(home.settings_file()), 0600u);
  // The second update changes only icon_type, and expected still has "es". The write must
  // therefore start from the stored record, not from the defaults.
  expected.icon_type = "svg";
  EXPECT_EQ(home.stored(), expected);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.settings_file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsStoreTest, TheFirstWriteCreatesAConfigurationHomeThatDoesNotExistYet) {
  // A fresh account: neither the configuration home nor the folders above it exist.
  const fs::path config = home.root() / "fresh/account/config";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ASSERT_TRUE(update_settings(app, [](AppCache& c) { c.language = "pt"; }).ok());
  // Checks every level that had to be made, since the outer folders could otherwise end up with
  // wider modes than the innermost one.
  for (const fs::path& folder :
       {home.root() / "fresh", home.root() / "fresh/account", config, config / "tarvik-skelmar"})
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  const fs::path file = config / "tarvik-skelmar/_cache.json";
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(*load_cache(app), [] {
    AppCache expected;
    expected.language = "pt";
    return expected;
  }());

  // Something in the way that is not a folder: the system's error, and nothing is written.
  std::ofstream(home.root() / "plain") << "x";
  ::setenv("XDG_CONFIG_HOME", (home.root() / "plain/config").c_str(), 1);
  // The path runs through a plain file, so creating the folder fails with ENOTDIR, 20 on Linux.
  EXPECT_EQ(update_settings(app, [](AppCache& c) { c.language = "es"; }).error(), "Not a directory (os error 20)");
}

TEST_F(SettingsStoreTest, AFileThatHoldsNoRecordIsKeptAsideBeforeTheFirstWriteReplacesIt) {
  for (std::string bytes : {std::string(""), std::string("{\"language\":\"en\",\"language\":\"pt\"}"),
                            std::string("{\"main_window\":{\"x\":1"), std::string("\xEF\xBB\xBF{}"),
                            std::string("{\"language\":\"\xc3\x28\"}")}) {
    // Clears the copy kept in the round before, so the check below can only find a file that this
    // round's write put there.
    fs::remove(home.bad_file());
    home.write_settings(bytes);
    testing::StderrCapture err;
    ASSERT_TRUE(update_settings(app, [](AppCache& c) { c.overlay_lines = 4u; }).ok());
    // An exact match on all captured output, so a second line or a repeated warning fails too.
    EXPECT_EQ(err.text(),
              "[settings] the settings file held no valid settings; kept it as _cache.json.bad and started from the "
              "defaults\n");
    EXPECT_EQ(testing::read_file_bytes(home.bad_file()), bytes);
    EXPECT_EQ(mode_of(home.bad_file()), 0600u);
    // Nothing is rescued from the bad text: the round with a cut-off main_window must still store
    // just the defaults and overlay_lines.
    AppCache expected;
    expected.overlay_lines = 4u;
    EXPECT_EQ(home.stored(), expected);
  }
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverReplaced) {
  fs::create_directories(home.settings_file());
  // Counts runs of the change function. It has to stay 0, because a failed read leaves no record
  // to which a change could be applied without losing what is stored.
  int changes = 0;
  auto written = update_settings(
      app, [&](AppCache&) { ++changes; }, true);
  EXPECT_EQ(written.error(), "Is a directory (os error 21)");
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(fs::is_directory(home.settings_file()));
  EXPECT_FALSE(fs::exists(home.bad_file()));
  EXPECT_EQ(platform.run_posted(), 0);  // no event
}

TEST_F(SettingsStoreTest, AFailedWriteLeavesTheOldFileWholeAndSendsNoEvent) {
  // At 17 bytes this file fits under the 100-byte limit set below, so only the larger new text can
  // hit it.
  const std::string old_text = "{\"language\":\"en\"}";
  home.write_settings(old_text);
  // Files may not grow beyond 100 bytes for a moment: the new file form cannot be written.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // By default SIGXFSZ ends the process. Ignoring it makes the oversized write return EFBIG
  // instead, which is the error the store has to pass on.
  auto saved_signal = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowers only the soft limit. The hard limit stays as it was, so the process can raise the soft
  // one again without privileges.
  small.rlim_cur = 100;
  ::setrlimit(RLIMIT_FSIZE, &small);
  AppCachePayload update;
  update.language = "pt";
  // The result is kept and checked later, because the limit holds for the whole process: a failure
  // message going to a log file could hit it as well.
  auto saved_result = save_app_cache(app, std::move(update));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, saved_signal);

  EXPECT_EQ(saved_result.error(), "File too large (os error 27)");
  EXPECT_EQ(home.read_settings(), old_text);
  // A count of one means that the partly written temporary file was removed after the failure.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.settings_file().parent_path()), fs::directory_iterator()), 1);
  EXPECT_EQ(platform.run_posted(), 0);

  // A settings folder that is not a folder.
  fs::remove_all(home.settings_file().parent_path());
  // A plain file now takes the folder's name, so the save fails before there is any place to write
  // to.
  std::ofstream(home.settings_file().parent_path()) << "x";
  EXPECT_EQ(save_browser_geometry(app, 0, 1, 2, 3, 4).error(), "Not a directory (os error 20)");
}

TEST_F(SettingsStoreTest, ThePasswordGoesToTheKeyringNeverToTheFile) {
  AppCachePayload update;
  update.saved_username = "ana@example.com";
  // The quote and the backslash would show a password that was escaped or cut on its way to the
  // keyring.
  update.saved_password = "p\"ss\\w";
  ASSERT_TRUE(save_app_cache(app, std::move(update)).ok());
  // The save can return before the keyring has the password, so the test waits for the pending
  // stores before it looks.
  ASSERT_TRUE(settle_password_stores(testing::kPasswordStoreSettle));
  EXPECT_EQ(home.keyring->password_of("ana@example.com"), "p\"ss\\w");
  EXPECT_EQ(home.stored().saved_username, "ana@example.com");
  EXPECT_FALSE(home.stored().saved_password.has_value());
  // JSON would write the quote as \", so the search uses the escaped start p\"ss. Looking for the
  // raw password would miss it even if it were in the file.
  EXPECT_EQ(home.read_settings()->find("p\\\"ss"), std::string::npos);

  // A password that an older version left in the file moves at the next write of any kind.
  AppCache legacy;
  legacy.saved_password = "old secret";
  home.write_settings(app_cache_to_json_pretty(legacy));
  // A geometry save has nothing to do with passwords, which shows that the move happens on the
  // shared write path and not only in save_app_cache.
  ASSERT_TRUE(save_stats_overlay_position(app, 1, 2, 3).ok());
  ASSERT_TRUE(settle_password_stores(testing::kPasswordStoreSettle));
  EXPECT_EQ(home.keyring->password_of(""), "old secret") << "an older file had no user name with it";
  EXPECT_FALSE(home.stored().saved_password.has_value());

  // Without a keyring the password is not remembered, and one line says so.
  home.keyring->answers = false;
  home.keyring->passwords.clear();
  // Puts the password back into the file, as the save before has already taken it out.
  home.write_settings(app_cache_to_json_pretty(legacy));
  testing::StderrCapture err;
  ASSERT_TRUE(save_stats_overlay_position(app, 1, 2, 3).ok());
  ASSERT_TRUE(settle_password_stores(testing::kPasswordStoreSettle));
  EXPECT_EQ(err.text(),
            "[settings] no keyring answered (The name org.freedesktop.secrets was not provided by any .service "
            "files); the saved password is not remembered\n");
  // The file gives up the password even though no keyring took it; forgetting it is preferred to
  // leaving it in plain text.
  EXPECT_FALSE(home.stored().saved_password.has_value());
}

TEST_F(SettingsStoreTest, ConcurrentMergesAndGeometrySavesLoseNothing) {
  // Keys are t * 100 + k with k below 10, so no two threads share one: thread 3 writes 300 to 309.
  // Any missing key is then a lost update, not an overwrite.
  constexpr int kThreads = 8, kRounds = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int k = 0; k < kRounds; ++k) {
        if (t % 2 == 0) {
          AppCachePayload update;
          // Sends a single entry per save. The slots pile up only if each merge starts from what
          // the other threads have already stored.
          update.commentary_show_stats_by_slot = FlagMap{{std::to_string(t * 100 + k), true}};
          // EXPECT rather than ASSERT, since a fatal check would only return from this lambda and
          // silently skip the thread's remaining rounds.
          EXPECT_TRUE(save_app_cache(app, std::move(update)).ok());
        } else {
          EXPECT_TRUE(save_browser_geometry(app, static_cast<uint32_t>(t * 100 + k), t, k, 10, 20).ok());
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  AppCache stored = home.stored();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kRounds; ++k) {
      std::string key = std::to_string(t * 100 + k);
      if (t % 2 == 0)
        EXPECT_EQ(stored.commentary_show_stats_by_slot.count(key), 1u) << key;
      else
        EXPECT_EQ(stored.browser_coords[key], std::to_string(t) + ", " + std::to_string(k)) << key;
    }
  }
  EXPECT_EQ(stored.commentary_show_stats_by_slot.size(), size_t{kThreads / 2 * kRounds});
  // Four odd threads with ten rounds each give 40 entries. The count uses browser_widths because
  // the [] lookups above may have added keys to browser_coords.
  EXPECT_EQ(stored.browser_widths.size(), size_t{kThreads / 2 * kRounds});
}

TEST(SettingsCrashSafety, AWriterKilledAtRandomMomentsNeverLeavesATornFile) {
  ConfigHome home;
  // The fixed seed repeats the same delays on each run, though where in a write the kill lands
  // still depends on scheduling.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 25; ++trial) {
    // Without this the wait below would see the file of the previous trial and could kill the
    // child before its first write.
    fs::remove(home.settings_file());
    pid_t child = 0;
    char* argv[] = {const_cast<char*>(TARVIK_SETTINGS_WRITE_LOOP), nullptr};
    // posix_spawn returns the error number itself, so 0 means success. The wait that follows
    // allows up to 3000 pauses of 10 ms, about 30 seconds, for the first write.
    ASSERT_EQ(::posix_spawn(&child, TARVIK_SETTINGS_WRITE_LOOP, nullptr, nullptr, argv, environ), 0);
    // Once its first write is complete, kill the loop at a random moment of the writes that follow.
    for (int wait = 0; wait < 3000 && !fs::exists(home.settings_file()); ++wait) ::usleep(10000);
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(rng));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Proves that the signal ended the loop. Had it exited by itself, the file would be the result
    // of an orderly end and the trial would test nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write loop ended by itself";

    auto bytes = home.read_settings();
    ASSERT_TRUE(bytes.has_value()) << "trial " << trial << ": the loop never completed a write";
    auto record = read_app_cache_text(*bytes);
    ASSERT_TRUE(record.ok()) << "trial " << trial << ": " << record.error();
    ASSERT_TRUE(record->overlay_lines.has_value());
    // overlay_lines tells which round wrote the file, and the whole record for that round is
    // rebuilt from it. This also catches a file that parses but mixes two writes.
    EXPECT_EQ(*record, testing::write_loop_record(*record->overlay_lines)) << "trial " << trial;
  }
  // A torn file would have been met by the next write and kept aside.
  EXPECT_FALSE(fs::exists(home.bad_file()));
}

}  // namespace
}  // namespace tarvik::settings
