/*
 * Builds the tunnel request for the upstream proxy, joining its credentials into one token on the
 * way.
 */
#include "proxy_server/proxy_messages.hpp"

#include <sodium.h>

#include "base/base64.hpp"

namespace tarvik::proxy {

std::string basic_token(std::string_view user, std::string_view password) {
  std::string plain;
  // Reserving the full length keeps the appends from reallocating, which would leave a partial
  // plain copy in freed memory that the wipe below does not reach.
  plain.reserve(user.size() + 1 + password.size());
  plain.append(user).append(":").append(password);
  std::string encoded = base64_encode(plain);
  sodium_memzero(plain.data(), plain.size());
  return encoded;
}

std::string upstream_connect_request(std::string_view target, const UpstreamProxy& upstream) {
  std::string request;
  request.append("CONNECT ").append(target).append(" HTTP/1.1\r\n");
  request.append("Host: ").append(target).append("\r\n");
  request.append("Proxy-Authorization: Basic ")
      .append(basic_token(upstream.username, upstream.password))
      .append("\r\n");
  request.append("Connection: keep-alive\r\n\r\n");
  return request;
}

}  // namespace tarvik::proxy
