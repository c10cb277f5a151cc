#pragma once
// The per-run credential that a client must present to the proxy. Only the program's own webviews
// are given it (they answer the proxy's challenge with it), so no other program on the machine can
// tunnel through the account's upstream proxy.
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::proxy {

struct ClientCredential {
  std::string username;
  std::string password;
};

// A fresh credential with a random password, made once per run.
ClientCredential make_client_credential();

// True when a Proxy-Authorization value is Basic authorization with exactly this credential
// (the scheme name without regard to case, as HTTP reads it).
bool authorizes(const std::optional<std::string>& proxy_authorization, const ClientCredential& credential);

}  // namespace tarvik::proxy
