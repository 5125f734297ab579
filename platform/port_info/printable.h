// Text that comes from outside (paths, link targets, process and group names) made safe to
// print: it always stays on one line and never reaches the terminal as a control sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::comm {

// Control characters, DEL, C1 controls and bytes that are not UTF-8 become escapes ("\n",
// "\t", "\r", "\x1b"); a backslash becomes "\\". Valid UTF-8 text stays as it is.
std::string printable(std::string_view text);

// The same, cut at a character boundary so that the result has at most about `limit` bytes,
// with "..." where it was cut.
std::string printable(std::string_view text, std::size_t limit);

} // namespace platform::comm
