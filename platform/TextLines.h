#pragma once
// The one way every text file of the program is cut into lines: CR LF, a lone LF and a lone CR
// each end a line, so that a file saved by any editor reads the same in every reader. A last
// line without a line end is a line; an empty file has none.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The line starting at `pos`, without its end, in `text` and the end itself ("\r\n", "\n",
// "\r" or "" for a last line without one) in `end`; moves `pos` past the end. False when `pos`
// is at the end of `bytes`.
bool NextTextLine(std::string_view bytes, std::size_t& pos, std::string_view& text, std::string_view& end);

// Every line of the bytes, without line ends. Lines already in `lines` keep their buffers.
void SplitTextLines(std::string_view bytes, std::vector<std::string>& lines);
std::vector<std::string> SplitTextLines(std::string_view bytes);

}  // namespace platform
