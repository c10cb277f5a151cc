/*
 * Looks up and stores passwords through libsecret's blocking calls, and holds the one keyring
 * object that the process shares. Lookup and store use the same schema and the same two
 * attributes, purpose and user name; changing any of these would leave items stored earlier
 * unfound. The mutex guards only the shared pointer: calls on the keyring run outside it, so an
 * installed keyring must cope with simultaneous calls itself.
 */
#include "settings/password_keyring.hpp"

#include <libsecret/secret.h>

#include <mutex>

namespace tarvik::settings {
namespace {

const SecretSchema* saved_sign_in_schema() {
  static const SecretSchema schema = {"com.tarvik-skelmar.SavedSignIn",
                                      SECRET_SCHEMA_NONE,
                                      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

constexpr const char* kPurpose = "sign-in";

// Takes ownership of the error: its message is copied before g_error_free releases it, and a null
// error gives the fallback text.
Error take_error(GError* error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  return make_error(text);
}

class SecretServiceKeyring final : public PasswordKeyring {
 public:
  Result<std::optional<std::string>> lookup(const std::string& username) override {
    GError* error = nullptr;
    gchar* password = secret_password_lookup_sync(saved_sign_in_schema(), nullptr, &error, "purpose", kPurpose,
                                                  "username", username.c_str(), nullptr);
    if (error) return take_error(error, "the keyring did not answer");
    // Null without an error means that no item matches, which is an empty answer and not a
    // failure.
    if (!password) return std::optional<std::string>();
    // Copied first, because secret_password_free wipes and releases libsecret's buffer.
    std::string value(password);
    secret_password_free(password);
    return std::optional<std::string>(std::move(value));
  }

  Status store(const std::string& username, const std::string& password) override {
    GError* error = nullptr;
    gboolean stored = secret_password_store_sync(saved_sign_in_schema(), SECRET_COLLECTION_DEFAULT,
                                                 "Tarvik Skelmar saved sign-in", password.c_str(), nullptr, &error,
                                                 "purpose", kPurpose, "username", username.c_str(), nullptr);
    if (!stored || error) return take_error(error, "the keyring refused the password");
    return {};
  }
};

std::mutex keyring_mutex;
std::shared_ptr<PasswordKeyring> installed_keyring;

}  // namespace

std::shared_ptr<PasswordKeyring> make_secret_service_keyring() { return std::make_shared<SecretServiceKeyring>(); }

std::shared_ptr<PasswordKeyring> password_keyring() {
  std::lock_guard<std::mutex> lock(keyring_mutex);
  // Created on first use under the lock, so threads that arrive together share one object.
  if (!installed_keyring) installed_keyring = make_secret_service_keyring();
  return installed_keyring;
}

void set_password_keyring(std::shared_ptr<PasswordKeyring> keyring) {
  std::lock_guard<std::mutex> lock(keyring_mutex);
  // After a null, the next password_keyring call creates the default again. Callers that still
  // hold the old keyring keep it alive through their own pointer.
  installed_keyring = std::move(keyring);
}

}  // namespace tarvik::settings
