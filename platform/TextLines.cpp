/*
 * Cuts bytes into lines: NextTextLine finds one line per call, and the split functions repeat it
 * until it answers false.
 */
#include "platform/TextLines.h"

namespace platform {

bool NextTextLine(std::string_view bytes, std::size_t& pos, std::string_view& text, std::string_view& end) {
  if (pos >= bytes.size()) return false;
  std::size_t stop = bytes.find_first_of("\r\n", pos);
  if (stop == std::string_view::npos) stop = bytes.size();
  text = bytes.substr(pos, stop - pos);
  std::size_t next = stop;
  if (next < bytes.size() && bytes[next] == '\r') ++next;
  // Takes at most one LF: for "a\r\n\nb" stop is 1 and next becomes 3, so the second LF ends an
  // empty line of its own.
  if (next < bytes.size() && bytes[next] == '\n' && (next == stop || bytes[stop] == '\r')) ++next;
  end = bytes.substr(stop, next - stop);
  pos = next;
  return true;
}

void SplitTextLines(std::string_view bytes, std::vector<std::string>& lines) {
  std::size_t count = 0;
  std::size_t pos = 0;
  std::string_view text, end;
  while (NextTextLine(bytes, pos, text, end)) {
    if (count < lines.size())
      lines[count].assign(text);
    else
      lines.emplace_back(text);
    ++count;
  }
  // Drops what a longer earlier split left in the vector.
  lines.resize(count);
}

std::vector<std::string> SplitTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  SplitTextLines(bytes, lines);
  return lines;
}

}  // namespace platform
