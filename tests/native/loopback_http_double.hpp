#pragma once
// An HTTP/1.1 server on 127.0.0.1 for the service client's tests. It records every request exactly
// as its bytes arrived (header order, body) and answers with a canned reply: any status and body,
// or a misbehaviour (no answer at all, a closed connection, a body cut short, a chunked body).
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik::testing {

struct RecordedRequest {
  std::string raw;  // the request's bytes, head and body
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;

  std::vector<std::string> header_names() const;
  std::optional<std::string> header(std::string_view name) const;  // name compared without case
};

struct CannedReply {
  enum class Mode {
    Answer,             // status line, headers with Content-Length, body
    Stall,              // reads the request, never answers, keeps the connection open
    CloseWithoutReply,  // reads the request and closes the connection
    CutBody,            // announces more body than it sends, then closes
    Chunked,            // the body in chunks, without a length announced up front
  };
  Mode mode = Mode::Answer;
  int status = 200;
  std::string body;
  std::string content_type = "application/json";  // no header when empty
};

class LoopbackHttpDouble {
 public:
  LoopbackHttpDouble();
  ~LoopbackHttpDouble();
  LoopbackHttpDouble(const LoopbackHttpDouble&) = delete;
  LoopbackHttpDouble& operator=(const LoopbackHttpDouble&) = delete;

  // "http://127.0.0.1:<port>"
  std::string base_url() const;
  // The reply to every request from now on.
  void reply_with(CannedReply reply);
  std::vector<RecordedRequest> requests() const;

 private:
  void accept_next();
  void serve(std::shared_ptr<boost::asio::ip::tcp::socket> socket);
  void read_more(std::shared_ptr<boost::asio::ip::tcp::socket> socket, std::shared_ptr<struct Exchange> exchange);
  void answer(std::shared_ptr<boost::asio::ip::tcp::socket> socket, RecordedRequest request);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> stalled_;
  mutable std::mutex mutex_;
  CannedReply reply_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

// A loopback port on which nothing listens: a connection there is refused.
uint16_t refused_port();

}  // namespace tarvik::testing
