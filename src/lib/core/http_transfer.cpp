/*
 * Performs HTTP requests through libcurl on one engine thread. A request is checked and turned
 * into a transfer on the calling thread, queued under a mutex and picked up by the engine loop,
 * which drives all active transfers together. When one ends, its result code and flags become a
 * reply or an error text, its handle is freed and its completion runs on the engine thread. The
 * blocking form waits for that completion through a future.
 */
#include "core/http_transfer.hpp"

#include <curl/curl.h>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/diagnostics.hpp"
#include "base/web_url.hpp"
#include "core/reply_text.hpp"

namespace tarvik::http {
namespace {

// One request in flight: its curl handle and what the transfer collects.
struct Transfer {
  CURL* easy = nullptr;
  // libcurl does not copy this list, so it has to live as long as the handle uses it; the
  // destructor frees it after the handle.
  curl_slist* headers = nullptr;
  std::string url;  // as the error texts name it: without credentials
  std::string received;
  size_t max_bytes = 0;
  // Counted apart from `received`, which stays empty when a body sink takes the data.
  size_t received_bytes = 0;
  // libcurl reports any refused write with the same code. This flag and `sink_failed` keep the
  // cause for the error text.
  bool too_large = false;
  bool raw_body = false;
  bool https_only = false;
  bool sink_failed = false;
  std::function<bool(std::string_view)> body_sink;
  std::shared_ptr<const std::atomic<bool>> abandon;
  TransferDone done;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t length = size * count;
  // Checked before the chunk is stored or passed on. With a limit of 10 and 8 bytes received, a
  // chunk of 2 is accepted and one of 3 ends the transfer.
  if (transfer->received_bytes + length > transfer->max_bytes) {
    transfer->too_large = true;
    return 0;  // anything but `length` ends the transfer
  }
  transfer->received_bytes += length;
  if (transfer->body_sink) {
    if (!transfer->body_sink(std::string_view(data, length))) {
      transfer->sink_failed = true;
      return 0;
    }
    return length;
  }
  transfer->received.append(data, length);
  return length;
}

// Called by curl during the transfer: a set abandon flag ends it.
int check_abandoned(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // A nonzero return makes libcurl stop with its aborted-by-callback code, which is later answered
  // as kAbandoned. Without a flag the transfer runs on.
  return transfer->abandon && transfer->abandon->load() ? 1 : 0;
}

// A header value may not hold control characters (tab excepted): they would split the request.
bool valid_header_value(const std::string& value) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return false;
  }
  return true;
}

// Builds the curl handle for a checked request, or answers why it cannot be built.
Result<std::unique_ptr<Transfer>> build_transfer(const HttpRequest& request, const HttpLimits& limits) {
  auto parsed = parse_web_url(request.url);
  if (!parsed) return make_error(kBuilderError);
  // The request uses the full URL, credentials included; only the copy below, meant for error
  // texts, loses them.
  std::string url = parsed->serialize();
  // Error texts name the URL without any credentials it carries.
  WebUrl shown = *parsed;
  shown.userinfo.clear();
  if (request.https_only && parsed->scheme != "https")
    return make_error(std::string(kNotHttps) + ": " + shown.serialize());
  if (parsed->scheme != "http" && parsed->scheme != "https")
    return make_error(std::string(kBuilderError) + " for url (" + shown.serialize() + ")");
  for (const auto& [name, value] : request.headers)
    if (!valid_header_value(value)) return make_error(kBuilderError);

  // Owned from here on, so each early return below also frees the handle and the headers added so
  // far.
  auto transfer = std::make_unique<Transfer>();
  transfer->url = shown.serialize();
  transfer->max_bytes = limits.max_reply_bytes;
  transfer->raw_body = request.raw_body;
  transfer->https_only = request.https_only;
  transfer->body_sink = request.body_sink;
  transfer->abandon = request.abandon;
  transfer->easy = curl_easy_init();
  if (!transfer->easy) return make_error(kBuilderError);
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    // A failed append returns null and leaves the old list intact. The result is therefore tested
    // before it replaces the head, which the destructor still needs.
    curl_slist* grown = curl_slist_append(transfer->headers, line.c_str());
    if (!grown) return make_error(kBuilderError);
    transfer->headers = grown;
  }
  // No "Expect: 100-continue" round trip before a body.
  if (curl_slist* grown = curl_slist_append(transfer->headers, "Expect:")) transfer->headers = grown;

  CURL* easy = transfer->easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, request.https_only ? "https" : "http,https");
  // Keeps libcurl from using signals for its timeouts, which would not suit a process with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Redirects are followed only for https-only requests that allow at least one, and only to
  // https. In other cases a 3xx reply is returned to the caller like any other reply.
  if (request.https_only && request.max_redirects > 0) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.max_redirects);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  } else {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  }
  if (!request.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, request.ca_file.c_str());
  if (request.abandon) {
    // libcurl calls the progress callback only when progress reporting is switched on, which this
    // option does by being zero.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, check_abandoned);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
  }
  // This and the next three options make each request stand alone: a new connection that is closed
  // afterwards, a new name lookup and a full TLS handshake.
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  // Covers the whole transfer, including the time spent connecting.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
  // Ends the transfer early when the server announces a body that is too large. A body of
  // unannounced length is caught by the count in collect_body.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_reply_bytes));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect_body);
  // The raw pointer stays valid while the owning unique_ptr moves through the queue and the map,
  // because the Transfer itself stays where it is on the heap.
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  if (request.method == "POST") {
    const std::string body = request.body.value_or("");
    // The size must be set before the body is copied; otherwise libcurl would measure it as a C
    // string and stop at the first zero byte. The copying option is needed because `body` ends
    // with this block.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  return transfer;
}

// What a finished transfer answers.
Result<HttpReply> outcome_of(Transfer& transfer, CURLcode code) {
  // Stays 0 when no response line arrived, which is how the last two errors are told apart.
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  // Raw replies keep their bytes as received; the others are decoded with the help of their
  // content type.
  if (code == CURLE_OK && transfer.raw_body) return HttpReply{status, std::move(transfer.received)};
  if (code == CURLE_OK) {
    // The string belongs to the handle and is null when the reply has no content type, so it is
    // used before the handle is freed.
    char* content_type = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &content_type);
    return HttpReply{status, decode_reply_text(transfer.received, content_type ? content_type : "")};
  }
  // The flags are tested before the general codes, since a refused write would otherwise end as a
  // body or send error.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return make_error(transfer.https_only ? kUpdateReplyTooLarge : kReplyTooLarge);
  if (transfer.sink_failed) return make_error(kSinkFailed);
  if (code == CURLE_OPERATION_TIMEDOUT) return make_error(kTimedOut);
  if (code == CURLE_ABORTED_BY_CALLBACK) return make_error(kAbandoned);
  if (transfer.https_only) {
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE)
      return make_error(kUntrustedCertificate);
    // The status shows that a redirect was the cause: a 302 pointing to http leaves 302 here,
    // while a request refused before any reply leaves 0.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status < 400) return make_error(kRedirectNotHttps);
    if (code == CURLE_TOO_MANY_REDIRECTS) return make_error(kTooManyRedirects);
    if (code == CURLE_PARTIAL_FILE) return make_error(kReplyCutShort);
  }
  if (status != 0) return make_error(kBodyError);  // the reply began, its body did not arrive whole
  return make_error(std::string(kSendError) + " for url (" + transfer.url + ")");
}

// Drives every transfer of the process on one thread through a curl multi handle, so that a
// request waiting on a slow service holds no worker of the async runtime.
class TransferEngine {
 public:
  // The order matters: the global setup comes before any handle, and the thread starts last
  // because it uses the multi handle at once.
  TransferEngine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
  }

  ~TransferEngine() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    // Ends a poll in progress, so the loop sees the stop flag without waiting out its second. The
    // thread must be joined before the multi handle it uses is cleaned up.
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
  }

  void add(std::unique_ptr<Transfer> transfer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming_.push_back(std::move(transfer));
    }
    // A wakeup sent while the engine is not polling makes its next poll return at once, so a new
    // transfer is not left waiting.
    curl_multi_wakeup(multi_);
  }

 private:
  void run() {
    // Used by the engine thread alone and therefore needs no lock.
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> incoming;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) break;
        // Taking the whole queue keeps the lock short. No completion runs under it, so a
        // completion may itself start another transfer.
        incoming.swap(incoming_);
      }
      for (auto& transfer : incoming) {
        CURL* easy = transfer->easy;
        // A transfer that cannot be added will never produce a message, so it is answered here.
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
          finish(std::move(transfer), make_error(kBuilderError));
          continue;
        }
        active.emplace(easy, std::move(transfer));
      }
      int running = 0;
      // Does what can be done without blocking; the waiting happens in the poll at the end of the
      // loop.
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        // Copied now because the message is no longer valid once its handle has been removed.
        CURLcode code = message->data.result;
        auto it = active.find(easy);
        if (it == active.end()) continue;
        auto transfer = std::move(it->second);
        active.erase(it);
        // The handle must leave the multi handle before it is freed, and the outcome must be read
        // before that too, since it queries the handle.
        curl_multi_remove_handle(multi_, easy);
        auto outcome = outcome_of(*transfer, code);
        finish(std::move(transfer), std::move(outcome));
      }
      // Returns on network activity, on a wakeup or after at most one second.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Handles still active at the stop are detached before the map frees them on return.
    for (auto& [easy, transfer] : active) curl_multi_remove_handle(multi_, easy);
  }

  // Frees the handle first, then tells the caller; a failing callback never stops the engine.
  static void finish(std::unique_ptr<Transfer> transfer, Result<HttpReply> outcome) {
    // Moved out first, because the reset destroys the transfer that holds it.
    TransferDone done = std::move(transfer->done);
    transfer.reset();
    try {
      done(std::move(outcome));
    } catch (const std::exception& e) {
      diag::line(std::string("[service] a transfer's completion failed: ") + e.what());
    } catch (...) {
      diag::line("[service] a transfer's completion failed");
    }
  }

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  bool stopping_ = false;
  std::thread thread_;
};

TransferEngine& engine() {
  // Created at the first request, once even if several threads arrive together, and destroyed at
  // normal process exit.
  static TransferEngine instance;
  return instance;
}

}  // namespace

void start_transfer(const HttpRequest& request, const HttpLimits& limits, TransferDone done) {
  TransferEngine& transfers = engine();  // initialises libcurl before the first handle is made
  auto built = build_transfer(request, limits);
  if (!built) {
    // A request that cannot be built is answered on the calling thread, before this function
    // returns; other completions come from the engine thread.
    done(built.take_error());
    return;
  }
  auto transfer = std::move(built).value();
  // Set before the transfer is queued, since the engine may finish it at any time afterwards.
  transfer->done = std::move(done);
  transfers.add(std::move(transfer));
}

Result<HttpReply> perform_transfer(const HttpRequest& request, const HttpLimits& limits) {
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  auto promise = std::make_shared<std::promise<Result<HttpReply>>>();
  auto future = promise->get_future();
  start_transfer(request, limits, [promise](Result<HttpReply> outcome) { promise->set_value(std::move(outcome)); });
  // Blocks the calling thread until the transfer ends. It must not be called from a completion:
  // the engine thread would then wait for work only it can do.
  return future.get();
}

}  // namespace tarvik::http
