#pragma once
// Where the saved sign-in password lives: the desktop's Secret Service keyring, never the settings
// file. One item per user account holds the password of the last e-mail sign-in.
#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace tarvik::settings {

class PasswordKeyring {
 public:
  virtual ~PasswordKeyring() = default;
  // The stored password; none when the keyring holds none; the keyring's error text when no
  // keyring answers.
  virtual Result<std::optional<std::string>> lookup() = 0;
  // Stores (or replaces) the password.
  virtual Status store(const std::string& password) = 0;
};

// The Secret Service keyring reached through libsecret on the session bus.
std::shared_ptr<PasswordKeyring> make_secret_service_keyring();

// The keyring the settings store uses: the Secret Service one unless another was installed.
std::shared_ptr<PasswordKeyring> password_keyring();
// Installs `keyring` for the whole process (tests install an in-memory one); null restores the
// Secret Service keyring.
void set_password_keyring(std::shared_ptr<PasswordKeyring> keyring);

}  // namespace tarvik::settings
