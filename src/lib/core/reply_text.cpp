/*
 * Decodes body bytes by the first rule that applies: a leading UTF-8 mark settles the matter, a
 * charset other than UTF-8 goes through iconv, and the rest, including a charset that iconv
 * refuses, goes to utf8_lossy. That function scans the bytes itself and yields one replacement
 * mark per broken sequence, whereas the iconv path yields one per byte skipped.
 */
#include "core/reply_text.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <optional>

#include "base/ascii.hpp"

namespace tarvik::http {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The `charset` parameter of a content type, lower-cased, without quotes.
std::optional<std::string> charset_of(std::string_view content_type) {
  // What precedes the first ';' is the media type and is skipped. For text/html;
  // Charset="ISO-8859-1" the result is iso-8859-1; of several charset parameters the first wins.
  size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = content_type.substr(pos + 1);
    size_t next = rest.find(';');
    std::string_view param = trim_ascii(rest.substr(0, next));
    size_t eq = param.find('=');
    if (eq != std::string_view::npos && ascii_lower(trim_ascii(param.substr(0, eq))) == "charset") {
      std::string_view value = trim_ascii(param.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return ascii_lower(value);
    }
    // next counts from the start of rest, one past pos, so it is shifted back to a position in
    // content_type.
    pos = next == std::string_view::npos ? next : pos + 1 + next;
  }
  return std::nullopt;
}

bool is_utf8_label(const std::string& label) {
  return label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8";
}

// Browsers read these labels as windows-1252, and so do we.
std::string iconv_name(const std::string& label) {
  static constexpr std::array<std::string_view, 9> kWindows1252{
      "iso-8859-1", "iso8859-1", "latin1", "l1", "us-ascii", "ascii", "windows-1252", "cp1252", "x-cp1252"};
  for (auto name : kWindows1252)
    if (label == name) return "WINDOWS-1252";
  return label;
}

// Converts with iconv, replacing every byte it cannot convert; nothing when the charset is unknown.
std::optional<std::string> convert_to_utf8(std::string_view bytes, const std::string& charset) {
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::array<char, 4096> chunk;
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  while (in_left > 0) {
    char* dst = chunk.data();
    size_t dst_left = chunk.size();
    // iconv advances in and lowers in_left by what it consumed. A full chunk makes it fail with
    // E2BIG, which needs no branch: the output is appended and the next pass goes on with an empty
    // chunk.
    size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(chunk.data(), chunk.size() - dst_left);
    // EILSEQ is a sequence invalid in the charset, EINVAL one cut off by the end of the input.
    // Stepping over one byte makes sure that the loop moves on.
    if (rc == static_cast<size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
      out += kReplacement;
      ++in;
      --in_left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    unsigned char lead = byte(i);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    size_t length = 0;
    // The narrower ranges set below shut out overlong forms (after E0 and F0), surrogates (after
    // ED) and values above U+10FFFF (after F4).
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
      length = 2;
    else if (lead == 0xE0)
      length = 3, low = 0xA0;
    else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
      length = 3;
    else if (lead == 0xED)
      length = 3, high = 0x9F;
    else if (lead == 0xF0)
      length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3)
      length = 4;
    else if (lead == 0xF4)
      length = 4, high = 0x8F;
    // The length is still 0 for bytes that cannot start a sequence: 80 to C1, and F5 upwards.
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Counts the accepted bytes, the lead included. For E2 82 41 it stops at 2: one mark replaces
    // E2 82, and 41 is then read afresh as the letter A.
    size_t valid = 1;
    while (valid < length && i + valid < s.size()) {
      unsigned char c = byte(i + valid);
      unsigned char lo = valid == 1 ? low : 0x80, hi = valid == 1 ? high : 0xBF;
      if (c < lo || c > hi) break;
      ++valid;
    }
    if (valid == length)
      out.append(s.substr(i, length));
    else
      out += kReplacement;
    i += valid;
  }
  return out;
}

std::string decode_reply_text(std::string_view bytes, std::string_view content_type) {
  // The mark outranks the content type, even one that names another charset.
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return utf8_lossy(bytes.substr(kUtf8Bom.size()));
  auto charset = charset_of(content_type);
  if (charset && !is_utf8_label(*charset)) {
    if (auto converted = convert_to_utf8(bytes, iconv_name(*charset))) return *converted;
  }
  return utf8_lossy(bytes);
}

}  // namespace tarvik::http
