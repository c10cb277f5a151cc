/*
 * Builds the service's HTTP requests and keeps the bounds for their transfers. signed_in_get and
 * json_post only fill in a request; sending it is left to the caller. The bounds are one
 * process-wide value behind a mutex and are handed out as a copy, so a change reaches only callers
 * that ask afterwards.
 */
#include "service/service_requests.hpp"

#include <mutex>

namespace tarvik::service {
namespace {

std::mutex limits_mutex;
http::HttpLimits current_limits;

}  // namespace

// No slash is put in between, so `path` must begin with one: "base//" and "/api/login" give
// "base/api/login".
std::string service_url(std::string_view base_url, std::string_view path) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  return std::string(base_url) + std::string(path);
}

http::HttpRequest signed_in_get(std::string_view base_url, std::string_view path, std::string_view token) {
  http::HttpRequest request;
  request.method = "GET";
  request.url = service_url(base_url, path);
  request.headers = {{"User-Agent", std::string(kDesktopUserAgent)},
                     {"Accept", "application/json"},
                     {"Authorization", "Bearer " + std::string(token)}};
  return request;
}

http::HttpRequest json_post(std::string_view base_url, std::string_view path, std::string body) {
  http::HttpRequest request;
  request.method = "POST";
  request.url = service_url(base_url, path);
  request.headers = {{"User-Agent", std::string(kDesktopUserAgent)},
                     {"Accept", "application/json"},
                     {"Content-Type", "application/json"}};
  request.body = std::move(body);
  return request;
}

http::HttpLimits request_limits() {
  std::lock_guard<std::mutex> lock(limits_mutex);
  return current_limits;
}

void set_request_limits(const http::HttpLimits& limits) {
  std::lock_guard<std::mutex> lock(limits_mutex);
  current_limits = limits;
}

}  // namespace tarvik::service
