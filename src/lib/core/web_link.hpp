#pragma once
// Reading a web link the way browsers do (the WHATWG URL rules for http and https): what must be
// percent-encoded is encoded, an international host name is mapped to its ASCII form, numeric
// hosts are read as IPv4 addresses, dot segments are resolved. Only what those rules refuse
// fails, so a link with a space, accented letters, a '|' or a stray '%' still opens.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace tarvik {

struct WebLink {
  std::string scheme;  // lower case, without ':'
  std::string href;    // the serialised link; empty unless the scheme is http or https
};

// The link's scheme, and for http and https links its serialised form. Fails when the text has no
// scheme or, for http and https, when the WHATWG rules refuse it (no host, a bad port, a host with
// forbidden code points, an invalid IPv4 or IPv6 address, a host that IDNA refuses).
Result<WebLink> parse_web_link(std::string_view text);

}  // namespace tarvik
