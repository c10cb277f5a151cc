#pragma once
// One HTTP request to the service on libcurl: a fresh handle for each request, no connection,
// cookie or name cache kept from one request to the next, no redirects followed, only http and
// https. Every request is bounded: a connect time-out, a total time-out and a cap on the reply's
// size, so that a service that hangs or floods cannot keep a caller waiting or fill the memory.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace tarvik::http {

struct HttpRequest {
  std::string method = "GET";                                // "GET" or "POST"
  std::string url;                                           // absolute; checked before anything is sent
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::optional<std::string> body;
  // For release downloads: https only (redirects too, at most `max_redirects`), an own trust file
  // when not empty (else the system's), the body kept as raw bytes, and a flag that abandons the
  // transfer once set.
  bool https_only = false;
  long max_redirects = 0;
  std::string ca_file;
  bool raw_body = false;
  std::shared_ptr<const std::atomic<bool>> abandon;
  // When set, the body goes to this sink as it arrives (on the transfer thread) instead of into the
  // reply's text, so that a large download never sits in memory; the size cap still holds. A false
  // answer ends the transfer with kSinkFailed.
  std::function<bool(std::string_view)> body_sink;
};

struct HttpLimits {
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{20'000};
  size_t max_reply_bytes = 8 * 1024 * 1024;
};

struct HttpReply {
  long status = 0;
  std::string text;  // the whole body as text (see reply_text.hpp), or its raw bytes when asked
};

// Error texts of a failed transfer. The kinds of the HTTP client: a request that cannot be built
// ("builder error", with " for url (...)" when the URL parsed), one that cannot be sent or got no
// reply ("error sending request for url (...)"), a body that could not be read whole. A request
// that ran out of time or a reply over the size cap answers a text the page can show as it is.
inline constexpr const char* kBuilderError = "builder error";
inline constexpr const char* kSendError = "error sending request";
inline constexpr const char* kBodyError = "request or response body error";
inline constexpr const char* kTimedOut = "The service did not answer in time. Please try again.";
inline constexpr const char* kReplyTooLarge = "The service's reply is too large.";
inline constexpr const char* kAbandoned = "The transfer was abandoned.";
inline constexpr const char* kSinkFailed = "The download could not be saved on this computer.";
// What an https-only request (a release download) answers instead of the client's kinds, so that
// the reason can be read: the address, a redirect, the server's certificate, a reply that ended
// early or one over the size cap.
inline constexpr const char* kNotHttps = "The update address does not use https, so nothing was downloaded from it";
inline constexpr const char* kRedirectNotHttps =
    "The update server redirected to an address that does not use https, so nothing was downloaded.";
inline constexpr const char* kUntrustedCertificate =
    "The update server's certificate is not trusted, so nothing was downloaded from it.";
inline constexpr const char* kTooManyRedirects =
    "The update server redirected too many times, so nothing was downloaded.";
inline constexpr const char* kReplyCutShort = "The update server's reply ended before all of it arrived.";
inline constexpr const char* kUpdateReplyTooLarge = "The update server's reply is larger than this program accepts.";

using TransferDone = std::function<void(Result<HttpReply>)>;

// Starts the request and returns at once; `done` is called exactly once, on the transfer thread,
// with the reply (any status) or the error text. It must not block for long.
void start_transfer(const HttpRequest& request, const HttpLimits& limits, TransferDone done);

// Runs the request and waits for its outcome.
Result<HttpReply> perform_transfer(const HttpRequest& request, const HttpLimits& limits);

}  // namespace tarvik::http
