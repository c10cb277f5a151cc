#pragma once
// The site of a web address: the part of its host that one owner registered (the host's
// registrable domain, by the public suffix list: "live.bookmaker.co.uk" and "www.bookmaker.co.uk"
// are of the site "bookmaker.co.uk"). Pages of one site are one owner's, whichever of its hosts
// and ports serve them, and whether over http or https.
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// The site of an http or https address: the registrable domain of its host, or the host itself when
// it has none (an IP address, "localhost", a public suffix), always without a trailing dot: a host
// written with one ("www.bookmaker.com.") is of the same site as without it. None for an address of
// another scheme or one that does not parse.
std::optional<std::string> web_site(std::string_view url);

}  // namespace tarvik
