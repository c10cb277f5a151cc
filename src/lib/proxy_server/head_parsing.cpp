#include "proxy_server/head_parsing.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/parser.hpp>

namespace tarvik::proxy {
namespace http = boost::beast::http;

ClientHead parse_client_head(std::string_view bytes, std::size_t limit) {
  ClientHead head;
  bytes = bytes.substr(0, limit);  // Beast checks its limit only while the head is unfinished
  if (bytes.empty()) return head;
  http::request_parser<http::empty_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(limit));
  parser.eager(false);  // stop at the end of the head: what follows belongs to the tunnel
  boost::system::error_code ec;
  const std::size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
  if (ec == http::error::need_more) {
    // Beast looks at a head only once its blank line is there; until then more bytes may help,
    // but not beyond the bound.
    head.state = bytes.size() >= limit ? HeadState::Malformed : HeadState::Incomplete;
    return head;
  }
  if (ec || !parser.is_header_done()) {
    head.state = HeadState::Malformed;
    return head;
  }
  const auto& message = parser.get();
  head.state = HeadState::Complete;
  head.size = used;
  head.method = std::string(message.method_string());
  head.target = std::string(message.target());
  if (auto it = message.find(http::field::proxy_authorization); it != message.end())
    head.proxy_authorization = std::string(it->value());
  return head;
}

bool is_connect_method(std::string_view method) {
  static constexpr std::string_view kConnect = "CONNECT";
  if (method.size() != kConnect.size()) return false;
  for (std::size_t i = 0; i < method.size(); ++i) {
    char c = method[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kConnect[i]) return false;
  }
  return true;
}

UpstreamAnswer parse_upstream_answer(std::string_view bytes, std::size_t limit) {
  UpstreamAnswer answer;
  const std::size_t end = bytes.substr(0, limit).find("\r\n\r\n");
  if (end == std::string_view::npos) {
    answer.state = bytes.size() >= limit ? HeadState::Malformed : HeadState::Incomplete;
    return answer;
  }
  answer.state = HeadState::Complete;
  answer.size = end + 4;
  const std::string_view status_line = bytes.substr(0, bytes.find('\n'));
  answer.agreed = status_line.size() >= 12 &&
                  (status_line.starts_with("HTTP/1.1") || status_line.starts_with("HTTP/1.0")) &&
                  status_line.substr(8, 4) == " 200";
  return answer;
}

}  // namespace tarvik::proxy
