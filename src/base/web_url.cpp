/*
 * Parses web addresses roughly as browsers read them, on top of Boost.URL's strict URI parser. The
 * text is first cleaned of blanks and backslashes, the fragment is set aside, and the rest goes to
 * Boost; the parts are then copied into a WebUrl with scheme, host and port in one normal form.
 * When Boost refuses the text, refusal_reason() walks it again only to put the cause into words.
 * The origin functions compare or print the parsed parts and so rely on that normal form. A
 * separate helper trims Unicode white space from plain text.
 */
#include "base/web_url.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace tarvik {
namespace {

// A scheme whose URLs get the browser's special treatment; `default_port` is empty for "file",
// which has none.
struct SpecialScheme {
  std::string_view name;
  std::optional<uint16_t> default_port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{
    {{"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}, {"file", std::nullopt}}};

// The match is case-sensitive, so callers pass the scheme already lower-cased.
const SpecialScheme* special_scheme(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes)
    if (s.name == scheme) return &s;
  return nullptr;
}

// WHATWG pre-processing: strip the blanks, and read backslashes in the authority and path of
// special URLs as slashes.
std::string preprocess(std::string_view text) {
  std::string out = strip_url_blanks(text);
  auto colon = out.find(':');
  if (colon != std::string::npos && special_scheme(ascii_lower(out.substr(0, colon)))) {
    // A query or fragment keeps its backslashes: "https:\a\b?c\d" becomes "https:/a/b?c\d".
    size_t stop = out.find_first_of("?#", colon);
    if (stop == std::string::npos) stop = out.size();
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(colon), out.begin() + static_cast<std::ptrdiff_t>(stop),
                 '\\', '/');
  }
  return out;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters that may stand as they are in each part of a URI (RFC 3986); a '%' may, when two
// hex digits follow it.
constexpr std::string_view kUnreservedMarks = "-._~";
constexpr std::string_view kSubDelimiters = "!$&'()*+,;=";

// `more` adds the characters one part allows beyond the common set, such as ':' in the user name
// and password. '%' is not handled here; first_fault() deals with it before calling.
bool allowed_in(char c, std::string_view more) {
  return is_alpha(c) || is_digit(c) || kUnreservedMarks.find(c) != std::string_view::npos ||
         kSubDelimiters.find(c) != std::string_view::npos || more.find(c) != std::string_view::npos;
}

// The first character of `part` that may not stand there as it is, in words ("is not ASCII", "has a
// space", ...), or nothing when every character may.
std::optional<std::string> first_fault(std::string_view part, std::string_view more) {
  for (size_t i = 0; i < part.size(); ++i) {
    char c = part[i];
    auto byte = static_cast<unsigned char>(c);
    if (c == '%') {
      // Both digits must lie inside the part: in "a%4" the '%' is at 1, and 1 + 2 is not below the
      // size 3, so it is a fault.
      if (i + 2 < part.size() && hex_value(part[i + 1]) >= 0 && hex_value(part[i + 2]) >= 0) {
        i += 2;
        continue;
      }
      return std::string("has a '%' that starts no percent escape");
    }
    if (allowed_in(c, more)) continue;
    if (byte >= 0x80) return std::string("is not ASCII");
    if (c == ' ') return std::string("has a space");
    if (byte < 0x20 || byte == 0x7F) return std::string("has a control character");
    return "has '" + std::string(1, c) + "', which must be percent-encoded";
  }
  return std::nullopt;
}

// Why `text` (blanks stripped, backslashes read, fragment cut off) is not an absolute URL, in words.
std::string refusal_reason(std::string_view text) {
  // Runs only after the parser has refused the text, so it picks a message and does not decide
  // validity. The parts are checked from left to right and the first fault is the one reported.
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0]) ||
      !std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(colon),
                   [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; }))
    return "relative URL without a base";
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    size_t authority_end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authority_end);
    rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
    // The last '@' ends the user name and password, so in "a@b@c" the host is "c" and the extra
    // '@' is reported as a fault of the part before it.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      if (auto fault = first_fault(authority.substr(0, at), ":")) return "user name or password " + *fault;
      authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
      size_t close = host.find(']');
      if (close == std::string_view::npos) return "invalid IPv6 address";
      port = host.substr(close + 1);
      host = host.substr(0, close + 1);
      if (!std::all_of(host.begin() + 1, host.end() - 1,
                       [](char c) { return hex_value(c) >= 0 || c == ':' || c == '.'; }))
        return "invalid IPv6 address";
    } else if (size_t port_colon = host.rfind(':'); port_colon != std::string_view::npos) {
      // The port keeps its leading ':' here and in the bracket case, so that the check below can
      // tell "[::1]:80" from "[::1]80". For "a:b:80" the host is "a:b", whose ':' is then
      // reported.
      port = host.substr(port_colon);
      host = host.substr(0, port_colon);
    }
    if (auto fault = first_fault(host, "")) return "host " + *fault;
    if (!port.empty() && (port.front() != ':' || !std::all_of(port.begin() + 1, port.end(), is_digit)))
      return "invalid port number";
  }
  if (auto fault = first_fault(rest, ":@/?")) return "path or query " + *fault;
  // Reached when no single part explains the refusal.
  return "malformed URL";
}

}  // namespace

std::string strip_url_blanks(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  // Tabs and line breaks vanish from the middle too, but an inner space stays: " a b\tc " gives "a
  // bc".
  for (size_t i = begin; i < end; ++i)
    if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out += text[i];
  return out;
}

Result<WebUrl> parse_web_url(std::string_view text) {
  std::string prepared = preprocess(text);
  // The fragment is kept as written; the rest must be an absolute URI.
  std::optional<std::string> fragment;
  // Cut off before parsing because an absolute URI has no fragment; "a#" gives an empty fragment,
  // which is different from none.
  if (auto hash = prepared.find('#'); hash != std::string::npos) {
    fragment = prepared.substr(hash + 1);
    prepared.resize(hash);
  }
  auto parsed = boost::urls::parse_absolute_uri(prepared);
  if (!parsed) return make_error(refusal_reason(prepared));
  // The view points into `prepared`, so every part that is kept is copied into `url`.
  boost::urls::url_view view = *parsed;
  WebUrl url;
  url.scheme = ascii_lower(view.scheme());
  const SpecialScheme* special = special_scheme(url.scheme);
  if (view.has_authority()) {
    std::string host(view.encoded_host());
    // Hosts of other schemes keep the case they were written in.
    if (special) {
      host = ascii_lower(host);
      if (host.empty() && url.scheme != "file") return make_error("empty host");
    }
    url.host = host;
    if (view.has_userinfo()) url.userinfo = std::string(view.encoded_userinfo());
    if (view.has_port() && !view.port().empty()) {
      std::string_view digits = view.port();
      unsigned long value = 0;
      // Checking after each digit keeps `value` small however long the port is: "65536" fails at
      // its last digit, when 6553 * 10 + 6 passes 65535.
      for (char c : digits) {
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535) return make_error("invalid port number");
      }
      auto port = static_cast<uint16_t>(value);
      if (!(special && special->default_port && *special->default_port == port)) url.port = port;
    }
  } else if (special && url.scheme != "file") {
    // "http:example.com" names the host after the colon, as browsers read it.
    std::string rest(view.encoded_path());
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    if (rest.empty()) return make_error("empty host");
    return parse_web_url(url.scheme + "://" + rest + (view.has_query() ? "?" + std::string(view.encoded_query()) : "") +
                         (fragment ? "#" + *fragment : ""));
  }
  url.path = std::string(view.encoded_path());
  if (special && url.path.empty()) url.path = "/";
  if (view.has_query()) url.query = std::string(view.encoded_query());
  url.fragment = fragment;
  return url;
}

// Query and fragment are written whenever present, even if empty, so a bare trailing "?" survives
// parsing and writing; an empty user name and password loses its "@".
std::string WebUrl::serialize() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!userinfo.empty()) out += userinfo + "@";
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string serialize_origin(const WebUrl& url) {
  static constexpr std::array<std::string_view, 5> kTupleSchemes{"http", "https", "ws", "wss", "ftp"};
  if (url.scheme == "blob") {
    auto inner = parse_web_url(url.path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return serialize_origin(*inner);
    return "null";
  }
  if (std::find(kTupleSchemes.begin(), kTupleSchemes.end(), url.scheme) == kTupleSchemes.end() || !url.host)
    return "null";
  std::string out = url.scheme + "://" + *url.host;
  // Parsing has already dropped default ports, so a port here is one that sets the origin apart.
  if (url.port) out += ":" + std::to_string(*url.port);
  return out;
}

bool is_app_origin(const WebUrl& url) {
  if (url.scheme == kAppScheme) return url.host && *url.host == kAppHost;
  // An explicit port that is not the scheme's default makes it another origin; the default one
  // never gets here from parse_web_url().
  if (url.scheme == "http" || url.scheme == "https") return url.host && *url.host == kAppHttpHost && !url.port;
  return false;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  // Returns the length of a White_Space code point at `pos` (0 when there is none).
  auto space_at = [&](size_t pos) -> size_t {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char c = byte(pos);
    // The white space is recognised by its UTF-8 bytes: one byte for ASCII, two for U+0085 and
    // U+00A0, three for the rest. Each longer form checks the bounds before reading on.
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && pos + 1 < text.size() && (byte(pos + 1) == 0x85 || byte(pos + 1) == 0xA0)) return 2;
    if (c == 0xE1 && pos + 2 < text.size() && byte(pos + 1) == 0x9A && byte(pos + 2) == 0x80) return 3;
    if (c == 0xE2 && pos + 2 < text.size()) {
      unsigned char b1 = byte(pos + 1), b2 = byte(pos + 2);
      if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
      if (b1 == 0x81 && b2 == 0x9F) return 3;
    }
    if (c == 0xE3 && pos + 2 < text.size() && byte(pos + 1) == 0x80 && byte(pos + 2) == 0x80) return 3;
    return 0;
  };
  size_t begin = 0;
  while (begin < text.size()) {
    size_t n = space_at(begin);
    if (n == 0) break;
    begin += n;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back over one code point and test it.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The white space must fill the whole step: for "a" and U+3000, `end` is 4, `start` goes back
    // to 1 and the length 3 fits. A space followed by a stray continuation byte gives 1 against 2
    // and stops the trim.
    if (space_at(start) != end - start) break;
    end = start;
  }
  // The result is a view into the caller's text and is valid only as long as that text.
  return text.substr(begin, end - begin);
}

}  // namespace tarvik
