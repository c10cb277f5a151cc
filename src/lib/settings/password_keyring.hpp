#pragma once
// Where the saved sign-in password lives: the desktop's Secret Service keyring, never the settings
// file. One item per desktop user and sign-in account holds that account's password, so a password
// is only ever answered together with the user name it was saved for.
#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace tarvik::settings {

class PasswordKeyring {
 public:
  virtual ~PasswordKeyring() = default;
  // The password stored for the sign-in user name; none when the keyring holds none for it; the
  // keyring's error text when no keyring answers.
  virtual Result<std::optional<std::string>> lookup(const std::string& username) = 0;
  // Stores (or replaces) the user name's password.
  virtual Status store(const std::string& username, const std::string& password) = 0;
};

// The Secret Service keyring reached through libsecret on the session bus.
std::shared_ptr<PasswordKeyring> make_secret_service_keyring();

// The keyring the settings store uses: the Secret Service one unless another was installed.
std::shared_ptr<PasswordKeyring> password_keyring();
// Installs `keyring` for the whole process (tests install an in-memory one); null restores the
// Secret Service keyring.
void set_password_keyring(std::shared_ptr<PasswordKeyring> keyring);

}  // namespace tarvik::settings
