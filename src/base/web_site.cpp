#include "base/web_site.hpp"

#include <libpsl.h>

#include <algorithm>

#include "base/web_url.hpp"

namespace tarvik {
namespace {

// The system's copy of the list, which its package keeps current; the one built into the library
// where the system has none.
const psl_ctx_t* suffix_list() {
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}

// An IPv6 address in brackets, or an IPv4 one in the dotted form a parsed host takes.
bool is_ip_address(const std::string& host) {
  if (host.empty()) return false;
  if (host.front() == '[') return true;
  return std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace

std::optional<std::string> web_site(std::string_view url) {
  auto parsed = parse_web_url(url);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") || !parsed->host || parsed->host->empty())
    return std::nullopt;
  std::string host = *parsed->host;
  // A trailing dot names the same host from the root of the names ("bookmaker.com." is
  // "bookmaker.com"), but the list would read its last label as empty and answer "co.uk." for
  // "www.bookmaker.co.uk.": the host is read without it.
  if (host.size() > 1 && host.back() == '.') host.pop_back();
  if (is_ip_address(host)) return host;
  const psl_ctx_t* list = suffix_list();
  const char* registered = list ? psl_registrable_domain(list, host.c_str()) : nullptr;
  return registered ? std::string(registered) : host;
}

}  // namespace tarvik
