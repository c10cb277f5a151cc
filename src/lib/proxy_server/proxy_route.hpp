#pragma once
// What every connection of the proxy reads: its bounds, the per-run client credential and the
// upstream proxy for new tunnels. A new assignment replaces the upstream; a connection takes its
// own share of the upstream when it starts asking for a tunnel and keeps it to its end, so tunnels
// already open stay where they are.
#include <memory>
#include <mutex>

#include "proxy_server/client_credential.hpp"
#include "proxy_server/proxy_limits.hpp"
#include "proxy_server/upstream_proxy.hpp"

namespace tarvik::proxy {

class ProxyRoute {
 public:
  ProxyRoute(ProxyLimits limits, ClientCredential credential, UpstreamProxy upstream);

  const ProxyLimits& limits() const { return limits_; }
  const ClientCredential& credential() const { return credential_; }

  std::shared_ptr<const UpstreamProxy> upstream() const;
  void replace_upstream(UpstreamProxy upstream);

 private:
  const ProxyLimits limits_;
  const ClientCredential credential_;
  mutable std::mutex mutex_;
  std::shared_ptr<const UpstreamProxy> upstream_;
};

}  // namespace tarvik::proxy
