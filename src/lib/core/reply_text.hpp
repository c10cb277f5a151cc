#pragma once
// Turning a reply's body bytes into text: UTF-8 unless the reply's content type names another
// charset; malformed sequences are replaced with U+FFFD, never rejected.
#include <string>
#include <string_view>

namespace tarvik::http {

// Valid UTF-8 with every maximal malformed subsequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The body as text by the charset of `content_type` (empty when the reply had none). A leading
// UTF-8 byte order mark is dropped; an unknown charset reads as UTF-8.
std::string decode_reply_text(std::string_view bytes, std::string_view content_type);

}  // namespace tarvik::http
