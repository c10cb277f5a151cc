/*
 * Runs a small HTTP/1.1 server on a background thread, bound to a loopback port that the system
 * picks. Each accepted socket passes through serve, then read_more as often as the parser needs
 * bytes, then answer, which records the request and sends whatever reply is set at that moment.
 * The canned reply and the recorded requests are shared between the calling thread and the server
 * thread, so both are touched only under mutex_. Pending handlers hold shared pointers to the
 * socket and the exchange, which keeps them alive between reads.
 */
#include "loopback_http_double.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace tarvik::testing {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// One connection's request as it is being read.
struct Exchange {
  // Bytes before parsed have been consumed by the parser; the rest wait here to be offered again.
  std::string data;
  size_t parsed = 0;
  http::request_parser<http::string_body> parser;
  std::array<char, 4096> chunk;
};

namespace {

bool same_name(std::string_view a, std::string_view b) {
  // The size check comes first because this form of std::equal would read past the end of a
  // shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// framing must be whole header lines, each ending in CRLF, because the last header and the blank
// line follow it directly.
std::string reply_head(int status, const std::string& content_type, const std::string& framing) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Canned\r\n";
  if (!content_type.empty()) head += "Content-Type: " + content_type + "\r\n";
  return head + framing + "Connection: close\r\n\r\n";
}

// A body of 40000 bytes becomes chunks of 16384, 16384 and 7232 bytes, with the hexadecimal sizes
// 4000, 4000 and 1c40. An empty body yields only the closing zero chunk.
std::string chunked(const std::string& body) {
  std::string out;
  constexpr size_t kChunk = 16 * 1024;
  for (size_t pos = 0; pos < body.size(); pos += kChunk) {
    std::string part = body.substr(pos, kChunk);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    out += size + part + "\r\n";
  }
  return out + "0\r\n\r\n";
}

}  // namespace

std::vector<std::string> RecordedRequest::header_names() const {
  std::vector<std::string> names;
  for (const auto& [name, value] : headers) names.push_back(name);
  return names;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return value;
  return std::nullopt;
}

// The first accept is queued before the thread starts, since run() returns at once when it has no
// work.
LoopbackHttpDouble::LoopbackHttpDouble() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  accept_next();
  thread_ = std::thread([this] { io_.run(); });
}

LoopbackHttpDouble::~LoopbackHttpDouble() {
  // Stopping the context makes run() return; without it the join would wait on the pending accept.
  io_.stop();
  thread_.join();
}

std::string LoopbackHttpDouble::base_url() const {
  return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
}

void LoopbackHttpDouble::reply_with(CannedReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  reply_ = std::move(reply);
}

std::vector<RecordedRequest> LoopbackHttpDouble::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackHttpDouble::accept_next() {
  auto socket = std::make_shared<tcp::socket>(io_);
  acceptor_.async_accept(*socket, [this, socket](boost::system::error_code ec) {
    if (ec) return;
    serve(socket);
    accept_next();
  });
}

void LoopbackHttpDouble::serve(std::shared_ptr<tcp::socket> socket) {
  auto exchange = std::make_shared<Exchange>();
  // Eager parsing lets one put() go on from the head into the body.
  exchange->parser.eager(true);
  exchange->parser.body_limit(64 * 1024 * 1024);
  read_more(socket, exchange);
}

void LoopbackHttpDouble::read_more(std::shared_ptr<tcp::socket> socket, std::shared_ptr<Exchange> exchange) {
  socket->async_read_some(
      asio::buffer(exchange->chunk), [this, socket, exchange](boost::system::error_code ec, size_t n) {
        if (ec) return;
        exchange->data.append(exchange->chunk.data(), n);
        // On need_more the unparsed tail stays in data, and the next read appends to it, so a
        // header line split across two reads reaches the parser in one piece.
        while (exchange->parsed < exchange->data.size() && !exchange->parser.is_done()) {
          boost::beast::error_code parse_error;
          size_t used = exchange->parser.put(
              asio::buffer(exchange->data.data() + exchange->parsed, exchange->data.size() - exchange->parsed),
              parse_error);
          exchange->parsed += used;
          if (parse_error == http::error::need_more) break;
          if (parse_error) return;  // not HTTP: the connection is dropped
          if (used == 0) break;
        }
        if (!exchange->parser.is_done()) return read_more(socket, exchange);

        const auto& message = exchange->parser.get();
        RecordedRequest request;
        // Cut at parsed, so bytes received after the end of the request are not recorded.
        request.raw = exchange->data.substr(0, exchange->parsed);
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
        request.body = message.body();
        answer(socket, std::move(request));
      });
}

void LoopbackHttpDouble::answer(std::shared_ptr<tcp::socket> socket, RecordedRequest request) {
  CannedReply reply;
  {
    // The reply is copied under the lock, so a later reply_with cannot change an answer already
    // being built.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(request));
    reply = reply_;
  }
  std::string bytes;
  switch (reply.mode) {
    // Keeping the pointer holds the connection open; dropping the last one would close the socket.
    case CannedReply::Mode::Stall: stalled_.push_back(socket); return;
    case CannedReply::Mode::CloseWithoutReply: socket->close(); return;
    case CannedReply::Mode::Answer:
      bytes = reply_head(reply.status, reply.content_type,
                         "Content-Length: " + std::to_string(reply.body.size()) + "\r\n") +
              reply.body;
      break;
    case CannedReply::Mode::CutBody:
      // A 20-byte body is announced as 120 bytes, and the close then comes 100 bytes early.
      bytes = reply_head(reply.status, reply.content_type,
                         "Content-Length: " + std::to_string(reply.body.size() + 100) + "\r\n") +
              reply.body;
      break;
    case CannedReply::Mode::Chunked:
      bytes = reply_head(reply.status, reply.content_type, "Transfer-Encoding: chunked\r\n") + chunked(reply.body);
      break;
  }
  // async_write does not copy its data, so the handler owns the buffer until the write ends.
  auto buffer = std::make_shared<std::string>(std::move(bytes));
  asio::async_write(*socket, asio::buffer(*buffer), [socket, buffer](boost::system::error_code, size_t) {
    boost::system::error_code ignored;
    socket->shutdown(tcp::socket::shutdown_both, ignored);
    socket->close(ignored);
  });
}

// Binding to port 0 yields a free port number, and closing the acceptor leaves it without a
// listener.
uint16_t refused_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  uint16_t port = acceptor.local_endpoint().port();
  acceptor.close();
  return port;
}

}  // namespace tarvik::testing
