/*
 * Picks the feed's base URL by comparing parsed hosts, then trims slashes.
 */
#include "service/feed_address.hpp"

#include "base/web_url.hpp"

namespace tarvik::service {
namespace {

// False when either URL does not parse or lacks a host.
bool passes_host_test(const std::string& stored, std::string_view built_in) {
  auto url = parse_web_url(stored);
  auto reference = parse_web_url(built_in);
  return url && reference && url->scheme == "https" && url->host && reference->host && *url->host == *reference->host;
}

}  // namespace

std::string feed_base_url(const std::optional<std::string>& stored, std::string_view built_in) {
  // `*stored` is reached only after the test for a value.
  std::string chosen = stored && passes_host_test(*stored, built_in) ? *stored : std::string(built_in);
  while (!chosen.empty() && chosen.back() == '/') chosen.pop_back();
  return chosen;
}

}  // namespace tarvik::service
