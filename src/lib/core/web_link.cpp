/*
 * Parses a link into its scheme and, for http and https, a normalised href. parse_web_link cuts
 * the text from the outside in: scheme, fragment, query, then authority and path, and the
 * authority into credentials, port and host. The helpers each normalise one part and the parts are
 * joined at the end, so links that differ only in the case of the host, a default port or dot
 * segments come out alike. A bad host or port ends the parse with an error, while unusual
 * characters in the other parts are percent-encoded.
 */
#include "core/web_link.hpp"

#include <arpa/inet.h>
#include <idn2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/ascii.hpp"
#include "base/web_url.hpp"

namespace tarvik {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The percent-encode sets of the URL rules, beyond the C0 controls and bytes above 0x7E that
// every set encodes.
constexpr std::string_view kFragmentSet = " \"<>`";
constexpr std::string_view kQuerySet = " \"#<>'";  // the special-query set
constexpr std::string_view kPathSet = " \"#<>?`{}";
constexpr std::string_view kUserinfoSet = " \"#<>?`{}/:;=@[\\]^|";

// '%' is in none of the sets, so escapes already present pass unchanged: a%20b stays as it is.
// Bytes are encoded one by one, so a two-byte UTF-8 character such as C3 A9 becomes %C3%A9.
std::string percent_encode(std::string_view text, std::string_view set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || set.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hexadecimal digits after it is kept as it stands; parse_host refuses a
    // name that still holds one.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One IPv4 part: decimal, octal with a leading 0, or hexadecimal with 0x.
std::optional<uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  // Only a bare "0x" gets here empty, and it counts as zero. A lone "0" is too short for either
  // prefix and is read as decimal.
  if (part.empty()) return 0;
  uint64_t value = 0;
  for (char c : part) {
    int digit = hex_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    // Capping after each digit keeps the next product below 2^44, so a very long part cannot wrap
    // around to a small value.
    if (value > 0xFFFFFFFFull * 256) value = 0xFFFFFFFFull * 256;  // large enough to fail the range test
  }
  return value;
}

// Gives one part more than there are separators, empty parts included, so back() is valid on the
// result even for an empty text. The parts are views into the text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// A host whose last label is a number is an IPv4 address, or invalid.
bool ends_in_a_number(std::string_view host) {
  auto parts = split(host, '.');
  // One trailing dot is ignored, as in "1.2.3.4."; an empty host has no last label at all.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // Digits alone decide, even when they form no valid number: "a.08" counts as numeric, so
  // parse_ipv4 rejects it instead of letting it pass as a name.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  return ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X');
}

Result<std::string> parse_ipv4(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return make_error("invalid IPv4 address");
  std::vector<uint64_t> numbers;
  for (auto part : parts) {
    auto number = ipv4_number(part);
    if (!number) return make_error("invalid IPv4 address");
    numbers.push_back(*number);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return make_error("invalid IPv4 address");
  // The last part fills all the bytes that the earlier ones leave: with four parts it must be
  // below 2^8, with two below 2^24, with one below 2^32.
  if (numbers.back() >= (uint64_t{1} << (8 * (5 - numbers.size())))) return make_error("invalid IPv4 address");
  uint64_t address = numbers.back();
  // Earlier parts take one byte each from the top: "127.1" gives 1 + (127 << 24), written as
  // 127.0.0.1.
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// The compressed form: lower-case hexadecimal, the first longest run of two or more zero pieces
// written as "::".
Result<std::string> parse_ipv6(std::string_view inside) {
  std::string text(inside);
  std::array<unsigned char, 16> bytes{};
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return make_error("invalid IPv6 address");
  std::array<unsigned, 8> pieces{};
  for (size_t i = 0; i < 8; ++i) pieces[i] = (unsigned{bytes[2 * i]} << 8) | bytes[2 * i + 1];
  // Starting from length 1 leaves a single zero piece uncompressed, and the strict comparison
  // below keeps the earlier of two equally long runs.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[static_cast<size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[static_cast<size_t>(j)] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // After another piece one colon is enough, as that piece has written its own:
      // 1:0:0:0:0:0:0:1 gives "1:", then ":", then "1". The index moves to the run's last piece
      // and the loop steps past it.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    unsigned piece = pieces[static_cast<size_t>(i)];
    std::string hex;
    // Testing after the first digit makes a zero piece come out as "0". The lowest digit is found
    // first, hence the insertion at the front.
    do {
      hex.insert(hex.begin(), kHex[piece & 0xF]);
      piece >>= 4;
    } while (piece);
    out += hex;
    if (i < 7) out += ':';
  }
  return out + "]";
}

// The length of 16 takes in the literal's terminating NUL after its 15 characters.
constexpr std::string_view kForbiddenDomain = std::string_view(" #%/:<>?@[\\]^|\x7F", 16);

Result<std::string> parse_host(std::string_view input) {
  if (input.empty()) return make_error("empty host");
  if (input.front() == '[') {
    if (input.back() != ']') return make_error("invalid IPv6 address");
    // An input that starts with '[' and ends with ']' has at least two characters, so the length
    // cannot wrap.
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // Decoding comes first so that escaped characters meet the same checks as plain ones: a host
  // with %2F is refused for its '/'.
  std::string domain = percent_decode(input);
  std::string ascii;
  if (std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    ascii = ascii_lower(domain);
  } else {
    char* mapped = nullptr;
    int rc = idn2_to_ascii_8z(domain.c_str(), &mapped, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (rc != IDN2_OK || !mapped) {
      if (mapped) idn2_free(mapped);
      return make_error("invalid international host name");
    }
    // The name is copied before the library's buffer is released.
    ascii = mapped;
    idn2_free(mapped);
  }
  if (ascii.empty()) return make_error("empty host");
  // Runs on the converted name, because the mapping can turn other characters, such as full-width
  // digits, into ASCII. The number test below needs the converted name for the same reason.
  for (char c : ascii)
    if (static_cast<unsigned char>(c) < 0x20 || kForbiddenDomain.find(c) != std::string_view::npos)
      return make_error("forbidden host code point");
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

bool is_single_dot(std::string_view s) { return s == "." || ascii_lower(s) == "%2e"; }
bool is_double_dot(std::string_view s) {
  std::string l = ascii_lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// The path of a special URL: '\' reads as '/', segments are encoded, dot segments resolved.
std::string parse_path(std::string_view input) {
  std::string slashed(input);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::vector<std::string> segments;
  auto parts = split(slashed, '/');
  // The path always starts with '/': the first part is empty.
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size();
    // "/a/b/../c" becomes "/a/c". A dot segment at the end leaves an empty segment behind, so
    // "/a/b/.." becomes "/a/" with its slash. At the root ".." removes nothing.
    if (is_double_dot(part)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (is_single_dot(part)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encode(part, kPathSet));
    }
  }
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  return out.empty() ? "/" : out;
}

}  // namespace

Result<WebLink> parse_web_link(std::string_view text) {
  std::string input = strip_url_blanks(text);
  size_t colon = input.find(':');
  if (colon == std::string::npos || colon == 0 || !is_ascii_alpha(input[0])) return make_error("no scheme");
  for (size_t i = 1; i < colon; ++i) {
    char c = input[i];
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return make_error("no scheme");
  }
  WebLink link;
  link.scheme = ascii_lower(std::string_view(input).substr(0, colon));
  // Other schemes succeed with only the scheme filled in, so a caller must look at it before using
  // href.
  if (link.scheme != "http" && link.scheme != "https") return link;

  std::string_view rest = std::string_view(input).substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);

  std::optional<std::string> fragment;
  // The fragment is cut first because a '?' after '#' belongs to it, and the query before the path
  // because a '/' inside it starts no path. The optionals tell empty from absent: a link ending in
  // a bare '?' keeps it.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = percent_encode(rest.substr(hash + 1), kFragmentSet);
    rest = rest.substr(0, hash);
  }
  std::optional<std::string> query;
  if (auto mark = rest.find('?'); mark != std::string_view::npos) {
    query = percent_encode(rest.substr(mark + 1), kQuerySet);
    rest = rest.substr(0, mark);
  }
  size_t path_start = rest.find_first_of("/\\");
  std::string_view authority = rest.substr(0, path_start);
  std::string_view path = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);

  std::string userinfo;
  // The last '@' ends the credentials and earlier ones are encoded: a@b@host gives the user a%40b
  // at host.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view credentials = authority.substr(0, at);
    authority = authority.substr(at + 1);
    auto split_at = credentials.find(':');
    std::string username = percent_encode(credentials.substr(0, split_at), kUserinfoSet);
    std::string password = split_at == std::string_view::npos
                               ? std::string()
                               : percent_encode(credentials.substr(split_at + 1), kUserinfoSet);
    // Empty credentials vanish along with their '@'; a password without a user name keeps its
    // colon.
    if (!username.empty() || !password.empty()) userinfo = username + (password.empty() ? "" : ":" + password) + "@";
  }

  std::string_view host_text = authority;
  std::optional<uint16_t> port;
  size_t bracket_end = authority.rfind(']');
  size_t port_colon = authority.rfind(':');
  // Colons within the brackets of an IPv6 host separate no port: [::1] has none, [::1]:8080 has
  // 8080.
  if (port_colon != std::string_view::npos && (bracket_end == std::string_view::npos || port_colon > bracket_end)) {
    host_text = authority.substr(0, port_colon);
    std::string_view digits = authority.substr(port_colon + 1);
    if (!digits.empty()) {
      uint32_t value = 0;
      for (char c : digits) {
        if (!is_ascii_digit(c)) return make_error("invalid port");
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Checking after each digit keeps value at 655359 or less, so it cannot overflow however
        // many digits follow.
        if (value > 65535) return make_error("invalid port");
      }
      uint16_t default_port = link.scheme == "http" ? 80 : 443;
      // The scheme's own port is left out of href, so :443 on https reads like no port, as does a
      // colon without digits.
      if (value != default_port) port = static_cast<uint16_t>(value);
    }
  }
  ASSIGN_OR_RETURN(auto host, parse_host(host_text));

  link.href = link.scheme + "://" + userinfo + host + (port ? ":" + std::to_string(*port) : "") + parse_path(path);
  if (query) link.href += "?" + *query;
  if (fragment) link.href += "#" + *fragment;
  return link;
}

}  // namespace tarvik
