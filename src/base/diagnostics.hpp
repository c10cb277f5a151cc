#pragma once
// Diagnostic lines on standard error. Each line is written with one write call so that lines of
// concurrent writers never interleave; a missing or closed stream drops the line silently.
#include <string_view>

namespace tarvik::diag {

// Writes `text` followed by a line end as one piece.
void line(std::string_view text);

// Writes `text` exactly as given (the caller supplies any line end), as one piece.
void raw(std::string_view text);

}  // namespace tarvik::diag
