/*
 * Derives a game's token from a random key held in memory, and checks a received token by deriving
 * it again, so no list of issued tokens is kept.
 */
#include "commentary_bridge/delivery_token.hpp"

#include <cstdlib>

namespace tarvik::commentary {

DeliveryKey::DeliveryKey() {
  // sodium_init answers 1 when the library is already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) std::abort();  // no usable randomness: nothing safe is left to do
  crypto_auth_keygen(key_.data());
}

DeliveryKey::~DeliveryKey() { sodium_memzero(key_.data(), key_.size()); }

std::string DeliveryKey::token_for(GameId game_id) const {
  const std::string message = std::to_string(game_id);
  std::array<unsigned char, crypto_auth_BYTES> mac{};
  crypto_auth(mac.data(), reinterpret_cast<const unsigned char*>(message.data()), message.size(), key_.data());
  // sodium_bin2hex also writes a closing NUL: 32 bytes need 65 characters, and pop_back leaves 64.
  std::string hex(mac.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), mac.data(), mac.size());
  hex.pop_back();
  return hex;
}

bool DeliveryKey::accepts(GameId game_id, std::string_view token) const {
  const std::string expected = token_for(game_id);
  // The lengths must match first, because sodium_memcmp reads expected.size() bytes from both
  // sides.
  return token.size() == expected.size() && sodium_memcmp(token.data(), expected.data(), expected.size()) == 0;
}

}  // namespace tarvik::commentary
