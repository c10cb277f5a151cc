#pragma once
// The per-run key that authenticates deliveries to the loopback bridge. Each game's scraper is
// given the token of its own game only (in its private injected script); the bridge recomputes it
// from the game id in the delivery's address. The token binds the game, so a holder can deliver
// for that game and no other. Tokens never appear in a diagnostic line or an error text.
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "core/shared_state.hpp"

namespace tarvik::commentary {

class DeliveryKey {
 public:
  // A fresh random key, made once per run.
  DeliveryKey();
  ~DeliveryKey();
  DeliveryKey(const DeliveryKey&) = delete;
  DeliveryKey& operator=(const DeliveryKey&) = delete;

  // Lower-case hex of the keyed hash (HMAC-SHA-512-256) of the game id's decimal text.
  std::string token_for(GameId game_id) const;
  // True when `token` is the game's token; compared in constant time.
  bool accepts(GameId game_id, std::string_view token) const;

 private:
  std::array<unsigned char, crypto_auth_KEYBYTES> key_{};
};

}  // namespace tarvik::commentary
