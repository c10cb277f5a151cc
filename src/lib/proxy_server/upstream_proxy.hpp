#pragma once
// The upstream proxy that the service assigns to the account: every game-window tunnel is asked of
// it with Basic authentication. Built once per assignment and shared read-only by the connections
// that use it; the credentials live in memory only and never reach a log or an error text.
#include <cstdint>
#include <string>

namespace tarvik::proxy {

struct UpstreamProxy {
  std::string host;
  uint16_t port = 0;
  std::string username;  // empty when the service gave none
  std::string password;  // empty when the service gave none

  bool operator==(const UpstreamProxy&) const = default;
};

}  // namespace tarvik::proxy
