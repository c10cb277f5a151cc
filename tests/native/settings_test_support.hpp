#pragma once
// Helpers for the settings tests: a private configuration home per test (XDG_CONFIG_HOME in a
// fresh temporary folder), an in-memory keyring in place of the Secret Service, and access to the
// settings file's bytes.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "settings/app_cache.hpp"
#include "settings/app_cache_json.hpp"
#include "settings/password_keyring.hpp"
#include "test_support.hpp"

namespace tarvik::testing {

// Bound on a test's wait for the keyring worker; it is never reached unless something hangs.
inline constexpr std::chrono::seconds kPasswordStoreSettle{20};

class MemoryKeyring final : public settings::PasswordKeyring {
 public:
  Result<std::optional<std::string>> lookup(const std::string& username) override;
  Status store(const std::string& username, const std::string& password) override;
  // The password held for the user name, none when there is none.
  std::optional<std::string> password_of(const std::string& username);

  std::mutex mutex;
  std::map<std::string, std::string> passwords;  // by sign-in user name
  bool answers = true;                           // false: behaves like a session without a keyring
};

// Points XDG_CONFIG_HOME (and HOME) at a fresh temporary folder for the life of the object and
// installs an in-memory keyring; restores both afterwards.
class ConfigHome {
 public:
  ConfigHome();
  ~ConfigHome();
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path config_dir() const { return root_ / "config"; }
  std::filesystem::path settings_file() const { return config_dir() / "tarvik-skelmar" / "_cache.json"; }
  std::filesystem::path bad_file() const { return config_dir() / "tarvik-skelmar" / "_cache.json.bad"; }

  void write_settings(const std::string& bytes) const;
  std::optional<std::string> read_settings() const;
  // The stored record, read back with the settings reader (fails the test when it does not read).
  settings::AppCache stored() const;

  std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();

 private:
  std::filesystem::path root_;
  std::optional<std::string> saved_xdg_, saved_home_;
};

// A core fixture with a private configuration home.
class SettingsFixture : public CoreFixture {
 protected:
  // Writes the settings file as the defaults with `change` applied.
  void store(const std::function<void(settings::AppCache&)>& change) {
    settings::AppCache cache = settings::app_cache_default();
    change(cache);
    home.write_settings(settings::app_cache_to_json_pretty(cache));
  }

  ConfigHome home;
};

std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace tarvik::testing
