/*
 * Guards just the upstream pointer with the mutex, since the pointed-to object is const and the
 * other members are fixed at construction.
 */
#include "proxy_server/proxy_route.hpp"

namespace tarvik::proxy {

ProxyRoute::ProxyRoute(ProxyLimits limits, ClientCredential credential, UpstreamProxy upstream)
    : limits_(limits),
      credential_(std::move(credential)),
      upstream_(std::make_shared<const UpstreamProxy>(std::move(upstream))) {}

std::shared_ptr<const UpstreamProxy> ProxyRoute::upstream() const {
  std::lock_guard lock(mutex_);
  return upstream_;
}

void ProxyRoute::replace_upstream(UpstreamProxy upstream) {
  // Allocated before the lock is taken, so readers do not wait for it.
  auto fresh = std::make_shared<const UpstreamProxy>(std::move(upstream));
  std::lock_guard lock(mutex_);
  upstream_ = std::move(fresh);
}

}  // namespace tarvik::proxy
