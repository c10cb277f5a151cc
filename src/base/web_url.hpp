#pragma once
// URL parsing with the WHATWG rules the core relies on: lower-cased scheme, lower-cased host and
// dropped default port for the special schemes, "/" as the empty path of a special URL, and the
// ASCII serialisation of an origin ("null" for opaque origins).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarvik {

// The program's private scheme, its fixed host, and the private http host that also counts as the
// app origin (accepted, never produced on this platform).
inline constexpr std::string_view kAppScheme = "tarvik";
inline constexpr std::string_view kAppHost = "app";
inline constexpr std::string_view kAppHttpHost = "tarvik.localhost";
inline constexpr std::string_view kAppOriginUrl = "tarvik://app";

struct WebUrl {
  std::string scheme;               // lower case, without ':'
  std::optional<std::string> host;  // lower case for special schemes, as written otherwise
  std::optional<uint16_t> port;     // absent when not given or equal to the scheme's default
  std::string userinfo;             // encoded, without '@'
  std::string path;                 // encoded; "/" for an empty special path
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  std::string serialize() const;
};

// Parses an absolute URL; fails for relative references and malformed text, saying why in words
// ("relative URL without a base", "host is not ASCII", "path or query has a space", ...).
Result<WebUrl> parse_web_url(std::string_view text);

// "scheme://host[:port]" for http, https, ws, wss and ftp; the inner URL's origin for blob URLs;
// "null" for every other (opaque) origin.
std::string serialize_origin(const WebUrl& url);

bool is_app_origin(const WebUrl& url);

// The first step of reading a URL: leading and trailing C0 controls and spaces go, and tabs and
// newlines go everywhere.
std::string strip_url_blanks(std::string_view text);

// Removes Unicode White_Space from both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace tarvik
