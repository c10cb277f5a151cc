#include "commentary_bridge/bridge_request.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace tarvik::commentary {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kLengthName = "content-length:";
constexpr std::string_view kHostName = "host:";
constexpr std::string_view kPathWord = "commentary";
constexpr std::string_view kDeliveryPrefix = "/commentary/";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The head's lines, split at each LF, each without a trailing CR.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// The first two parts of the request line, split at runs of white space.
void read_request_line(std::string_view line, BridgeHead& head) {
  std::vector<std::string_view> parts;
  while (parts.size() < 2) {
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    if (line.empty()) break;
    std::size_t end = 0;
    while (end < line.size() && !is_space(line[end])) ++end;
    parts.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  if (!parts.empty()) head.method = std::string(parts[0]);
  if (parts.size() > 1) head.path = std::string(parts[1]);
}

}  // namespace

std::string_view content_length_value(std::string_view line) {
  return line.size() <= kLengthName.size() ? std::string_view() : line.substr(kLengthName.size());
}

std::optional<uint64_t> read_length_value(std::string_view value) {
  value = trim(value);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  uint64_t number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

BridgeHead read_bridge_head(std::string_view bytes, std::size_t length_cap) {
  BridgeHead head;
  const auto end = bytes.find(kHeadEnd);
  if (end == std::string_view::npos) return head;
  head.head_end = end + kHeadEnd.size();
  const std::string_view text = bytes.substr(0, end);
  if (!is_valid_utf8(text)) return head;

  const auto lines = lines_of(text);
  read_request_line(lines.front(), head);
  bool length_seen = false;
  for (std::string_view line : lines) {
    if (!length_seen && line.size() > kLengthName.size() &&
        ascii_iequals(line.substr(0, kLengthName.size()), kLengthName)) {
      length_seen = true;
      if (auto value = read_length_value(content_length_value(line)))
        head.declared_length = static_cast<std::size_t>(std::min<uint64_t>(*value, length_cap));
    }
    if (line.size() >= kHostName.size() && ascii_iequals(line.substr(0, kHostName.size()), kHostName)) {
      if (head.host)
        head.host_repeated = true;
      else
        head.host = std::string(trim(line.substr(kHostName.size())));
    }
  }
  return head;
}

HeadCollector::State HeadCollector::add(std::string_view read) {
  if (state_ != State::More) return state_;
  bytes_.append(read.substr(0, room()));
  // An end that straddles two reads starts at most three bytes before the new ones.
  const auto end = std::string_view(bytes_).find(kHeadEnd, searched_);
  if (end != std::string_view::npos) {
    head_end_ = end + kHeadEnd.size();
    state_ = State::Complete;
  } else if (room() == 0) {
    state_ = State::TooLarge;
  } else {
    searched_ = bytes_.size() < kHeadEnd.size() ? 0 : bytes_.size() - (kHeadEnd.size() - 1);
  }
  return state_;
}

BridgeRoute route_of(const BridgeHead& head) {
  if (head.host_repeated) return BridgeRoute::Malformed;
  if (!head.path || head.path->find(kPathWord) == std::string::npos) return BridgeRoute::Other;
  if (ascii_iequals(head.method, "post")) return BridgeRoute::Delivery;
  if (ascii_iequals(head.method, "options")) return BridgeRoute::Preflight;
  return BridgeRoute::Other;
}

std::optional<DeliveryAddress> read_delivery_address(std::string_view path) {
  path = path.substr(0, path.find('?'));
  if (!path.starts_with(kDeliveryPrefix)) return std::nullopt;
  path.remove_prefix(kDeliveryPrefix.size());
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view id_text = path.substr(0, slash);
  const std::string_view token = path.substr(slash + 1);
  if (id_text.empty() || token.empty() || token.find('/') != std::string_view::npos) return std::nullopt;
  int64_t game_id = 0;
  auto [end, ec] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), game_id);
  if (ec != std::errc() || end != id_text.data() + id_text.size()) return std::nullopt;
  return DeliveryAddress{game_id, std::string(token)};
}

std::string delivery_path(int64_t game_id, std::string_view token) {
  return std::string(kDeliveryPrefix) + std::to_string(game_id) + "/" + std::string(token);
}

}  // namespace tarvik::commentary
