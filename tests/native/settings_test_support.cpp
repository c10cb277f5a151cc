/*
 * Gives a settings test surroundings of its own. ConfigHome makes a temporary folder, points the
 * environment at it and installs a MemoryKeyring, and its destructor undoes this. Environment and
 * installed keyring are shared by the whole process, so tests rely on one ConfigHome at a time.
 * The file helpers bypass the store and handle raw bytes, while stored() goes through the real
 * reader.
 */
#include "settings_test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "settings/app_cache_reader.hpp"

namespace tarvik::testing {

Result<std::optional<std::string>> MemoryKeyring::lookup(const std::string& username) {
  // The store may call from another thread while a test looks up a password, so these methods take
  // the mutex.
  std::lock_guard<std::mutex> lock(mutex);
  if (!answers) return make_error("The name org.freedesktop.secrets was not provided by any .service files");
  auto it = passwords.find(username);
  return it == passwords.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
}

Status MemoryKeyring::store(const std::string& username, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!answers) return make_error("The name org.freedesktop.secrets was not provided by any .service files");
  passwords[username] = value;
  return {};
}

std::optional<std::string> MemoryKeyring::password_of(const std::string& username) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = passwords.find(username);
  return it == passwords.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
}

namespace {

std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore_env(const char* name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

}  // namespace

ConfigHome::ConfigHome() {
  std::string templ = (std::filesystem::temp_directory_path() / "tarvik-settings-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer.
  root_ = ::mkdtemp(templ.data());
  std::filesystem::create_directories(config_dir());
  // Read before the setenv calls below; nullopt records that a variable was unset, so it is unset
  // again later.
  saved_xdg_ = get_env("XDG_CONFIG_HOME");
  saved_home_ = get_env("HOME");
  ::setenv("XDG_CONFIG_HOME", config_dir().c_str(), 1);
  ::setenv("HOME", root_.c_str(), 1);
  settings::set_password_keyring(keyring);
}

ConfigHome::~ConfigHome() {
  settings::set_password_keyring(nullptr);
  restore_env("XDG_CONFIG_HOME", saved_xdg_);
  restore_env("HOME", saved_home_);
  std::error_code ignored;
  // Gives the owner access again in case a test took it away, which would block the removal. The
  // error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

void ConfigHome::write_settings(const std::string& bytes) const {
  std::filesystem::create_directories(settings_file().parent_path());
  std::ofstream out(settings_file(), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::optional<std::string> ConfigHome::read_settings() const { return read_file_bytes(settings_file()); }

settings::AppCache ConfigHome::stored() const {
  auto bytes = read_settings();
  // A function that returns a value cannot use ASSERT, so failures are recorded and an empty
  // record is returned.
  EXPECT_TRUE(bytes.has_value()) << "no settings file";
  if (!bytes) return {};
  auto record = settings::read_app_cache_text(*bytes);
  EXPECT_TRUE(record.ok()) << record.error();
  return record ? *record : settings::AppCache{};
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  // An empty file still gives an empty string; nullopt means that it could not be opened.
  s << in.rdbuf();
  return s.str();
}

}  // namespace tarvik::testing
