/*
 * Turns raw request bytes into decisions and does no reading or writing itself. HeadCollector
 * gathers bytes until the blank line that ends a head, read_bridge_head parses them into a
 * BridgeHead that owns its strings, and route_of classifies the result. delivery_line_address is a
 * shortcut for a request line whose head is still arriving; it uses the same line and address
 * readers, so both ways split a line alike. Only the collector keeps state between calls.
 */
#include "commentary_bridge/bridge_request.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace tarvik::commentary {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kLengthName = "content-length";
constexpr std::string_view kTransferName = "transfer-encoding";
constexpr std::string_view kHostName = "host";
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
  // The views point into `text`, which must outlive them. Empty text still gives one empty line,
  // so the caller's `lines.front()` has an element.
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
  // "POST /a HTTP/1.1" gives "POST" and "/a"; the version is never looked at. A line with a single
  // part leaves the path unset.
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

std::optional<uint64_t> read_length_value(std::string_view value) {
  value = trim(value);
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // With only digits left, overflow is the one way to fail: "18446744073709551616" is one past the
  // largest value and gives none.
  uint64_t number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

BridgeHead read_bridge_head(std::string_view bytes, std::size_t length_cap) {
  BridgeHead head;
  const auto end = bytes.find(kHeadEnd);
  if (end == std::string_view::npos) return head;
  // Set before the UTF-8 check, so a head with unreadable text still tells where it ended, though
  // it has no method or path.
  head.head_end = end + kHeadEnd.size();
  const std::string_view text = bytes.substr(0, end);
  if (!is_valid_utf8(text)) return head;

  const auto lines = lines_of(text);
  read_request_line(lines.front(), head);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const auto colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    if (colon == std::string_view::npos || name.empty() || std::any_of(name.begin(), name.end(), is_space)) {
      head.malformed = true;
      continue;
    }
    const std::string_view value = line.substr(colon + 1);
    if (ascii_iequals(name, kLengthName)) {
      const auto length = read_length_value(value);
      // Tested before the assignment below, so a second length line marks the head even when both
      // values agree.
      if (!length || head.declared_length) head.malformed = true;
      // The minimum is taken in 64 bits before the cast: with a cap of 2097152, a declared 3000000
      // becomes 2097152.
      if (length) head.declared_length = static_cast<std::size_t>(std::min<uint64_t>(*length, length_cap));
    } else if (ascii_iequals(name, kTransferName)) {
      head.malformed = true;
    } else if (ascii_iequals(name, kHostName)) {
      if (head.host) head.malformed = true;
      head.host = std::string(trim(value));
    }
  }
  return head;
}

HeadCollector::State HeadCollector::add(std::string_view read) {
  if (state_ != State::More) return state_;
  // Keeping no more than `room()` means `bytes_` never outgrows `cap_`, so the subtraction in
  // `room()` cannot wrap. A head that ends exactly at the cap is still Complete, because the end
  // is looked for before the room is.
  bytes_.append(read.substr(0, room()));
  // An end that straddles two reads starts at most three bytes before the new ones.
  const auto end = std::string_view(bytes_).find(kHeadEnd, searched_);
  if (end != std::string_view::npos) {
    head_end_ = end + kHeadEnd.size();
    state_ = State::Complete;
  } else if (room() == 0) {
    state_ = State::TooLarge;
  } else {
    // After 10 bytes the next search starts at 7: bytes 7 to 9 may hold CR LF CR, with the LF
    // still to come.
    searched_ = bytes_.size() < kHeadEnd.size() ? 0 : bytes_.size() - (kHeadEnd.size() - 1);
  }
  return state_;
}

BridgeRoute route_of(const BridgeHead& head) {
  if (head.malformed) return BridgeRoute::Malformed;
  // Looser than read_delivery_address: the word may stand anywhere, even in the query, so a
  // Delivery route does not yet mean a usable address.
  if (!head.path || head.path->find(kPathWord) == std::string::npos) return BridgeRoute::Other;
  if (ascii_iequals(head.method, "post")) return BridgeRoute::Delivery;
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
  // "/commentary/7/ab?x=1" gives game 7 and token "ab"; "/commentary/7/ab/" is refused for its
  // extra slash.
  if (id_text.empty() || token.empty() || token.find('/') != std::string_view::npos) return std::nullopt;
  int64_t game_id = 0;
  auto [end, ec] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), game_id);
  // from_chars stops at the first character that is no digit, so "12x" is caught by the end check
  // and an overflowing id by the error code.
  if (ec != std::errc() || end != id_text.data() + id_text.size()) return std::nullopt;
  return DeliveryAddress{game_id, std::string(token)};
}

std::optional<DeliveryAddress> delivery_line_address(std::string_view bytes) {
  const auto lf = bytes.find('\n');
  // Only the line itself is checked, as the bytes after it may stop in the middle of a character.
  if (lf == std::string_view::npos || !is_valid_utf8(bytes.substr(0, lf))) return std::nullopt;
  BridgeHead line;
  read_request_line(bytes.substr(0, lf), line);
  if (!line.path || !ascii_iequals(line.method, "post")) return std::nullopt;
  return read_delivery_address(*line.path);
}

// read_delivery_address reads this back only when the token is not empty and holds no "/" or "?".
std::string delivery_path(int64_t game_id, std::string_view token) {
  return std::string(kDeliveryPrefix) + std::to_string(game_id) + "/" + std::string(token);
}

}  // namespace tarvik::commentary
