/*
 * Makes the proxy's random password and checks clients against it: authorizes rebuilds the Basic
 * token from the stored credential and compares it with the one received, so nothing the client
 * sends is decoded.
 */
#include "proxy_server/client_credential.hpp"

#include <sodium.h>

#include <array>
#include <cstdlib>

#include "base/ascii.hpp"
#include "proxy_server/proxy_messages.hpp"

namespace tarvik::proxy {

ClientCredential make_client_credential() {
  if (sodium_init() < 0) std::abort();  // no usable randomness: nothing safe is left to do
  std::array<unsigned char, 24> secret{};
  randombytes_buf(secret.data(), secret.size());
  // Hex takes two characters per byte and sodium_bin2hex adds a terminating zero: 24 bytes need 49
  // characters, and pop_back leaves 48.
  std::string password(secret.size() * 2 + 1, '\0');
  sodium_bin2hex(password.data(), password.size(), secret.data(), secret.size());
  password.pop_back();
  sodium_memzero(secret.data(), secret.size());
  return ClientCredential{"tarvik-game-window", std::move(password)};
}

bool authorizes(const std::optional<std::string>& proxy_authorization, const ClientCredential& credential) {
  if (!proxy_authorization) return false;
  std::string_view value = *proxy_authorization;
  static constexpr std::string_view kScheme = "basic";
  if (value.size() <= kScheme.size() || !ascii_iequals(value.substr(0, kScheme.size()), kScheme)) return false;
  value.remove_prefix(kScheme.size());
  // The size test above leaves at least one character after the scheme, so front() is valid;
  // requiring a space rejects a longer scheme name that starts with "basic".
  if (value.front() != ' ') return false;
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  const std::string expected = basic_token(credential.username, credential.password);
  // Equal sizes keep the comparison within both buffers, and sodium_memcmp takes the same time
  // wherever the bytes differ.
  return value.size() == expected.size() && sodium_memcmp(value.data(), expected.data(), expected.size()) == 0;
}

}  // namespace tarvik::proxy
