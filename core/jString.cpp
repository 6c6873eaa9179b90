#include "core/jString.h"

#include <stdexcept>

namespace {

// Length in bytes of the character at pos (pos < size).
inline std::size_t CharLength(std::string_view text, std::size_t pos) { return IsDbcsLead(text, pos) ? 2 : 1; }

}  // namespace

std::string_view TrimDbcsView(std::string_view sjis) {
  // Runs for every text field of every imported record: one forward pass finds where the text
  // starts and where its last non-blank ends. Scanning backwards is not possible, since a trail
  // byte can look like a blank or a lead byte.
  const auto* bytes = reinterpret_cast<const unsigned char*>(sjis.data());
  const std::size_t size = sjis.size();
  std::size_t start = size;  // first byte of the first non-blank
  std::size_t end = 0;       // one past the last non-blank
  for (std::size_t pos = 0; pos < size;) {
    const std::size_t at = pos;
    const unsigned char b = bytes[pos];
    bool blank;
    if (IsSjisLeadByte(b) && pos + 1 < size && bytes[pos + 1] != 0) {
      blank = b == 0x81 && bytes[pos + 1] == 0x40;
      pos += 2;
    } else {
      blank = b <= 32 || b == 127;
      pos += 1;
    }
    if (!blank) {
      if (start == size) start = at;
      end = pos;
    }
  }
  return start < end ? sjis.substr(start, end - start) : std::string_view();
}

std::string TrimDbcs(std::string_view sjis) { return std::string(TrimDbcsView(sjis)); }

std::string& TrimDbcsPChar(std::string& text, int mode, bool fullWidth) {
  if (mode < kTrimBoth || mode > kTrimAll) {
    throw std::invalid_argument("TrimDbcsPChar: mode " + std::to_string(mode) + " is not 0 .. 3");
  }
  // Copies the text onto itself character by character; a double-byte character always moves
  // as a pair.
  const std::string_view in(text);
  char* const out = text.data();
  std::size_t read = 0;
  std::size_t write = 0;
  bool seenNonBlank = false;
  std::size_t blankRunStart = std::string::npos;  // in the output, for modes 0 and 2
  while (read < in.size()) {
    const std::size_t len = CharLength(in, read);
    const bool blank = IsBlankCode(DbcsCharCode(in, read), fullWidth);
    bool copy = true;
    if (!seenNonBlank && blank) {
      copy = mode == kTrimTrailing;
      if (copy && blankRunStart == std::string::npos) blankRunStart = write;
    } else if (blank) {
      if (mode == kTrimAll) {
        copy = false;
      } else if (mode != kTrimLeading && blankRunStart == std::string::npos) {
        blankRunStart = write;
      }
    } else {
      seenNonBlank = true;
      blankRunStart = std::string::npos;
    }
    if (copy) {
      out[write] = in[read];
      if (len == 2) out[write + 1] = in[read + 1];
      write += len;
    }
    read += len;
  }
  if ((mode == kTrimBoth || mode == kTrimTrailing) && blankRunStart != std::string::npos) write = blankRunStart;
  text.resize(write);
  return text;
}

std::string DbcsCodeToText(DbcsCode code) {
  if (code == 0) return {};
  char bytes[2];
  return std::string(bytes, DbcsCodeToBytes(bytes, code));
}

char* DbcsCodeToBytes(char* out, DbcsCode code) {
  if (code >= 256) *out++ = static_cast<char>(code >> 8);
  *out++ = static_cast<char>(code & 0xFF);
  return out;
}

bool ContainsDbcs(std::string_view sjis) {
  for (std::size_t pos = 0; pos < sjis.size(); ++pos) {
    if (IsDbcsLead(sjis, pos)) return true;
  }
  return false;
}

std::string TrimText(std::string_view utf8) {
  // Bytes below 0x80 never occur inside a multi-byte UTF-8 sequence, so both ends can be
  // scanned byte-wise; U+3000 is the one wide blank (E3 80 80).
  auto blankAt = [&](std::size_t pos) -> std::size_t {  // length of the blank at pos, else 0
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b <= 32 || b == 127) return 1;
    if (b == 0xE3 && utf8.substr(pos, 3) == "\xE3\x80\x80") return 3;
    return 0;
  };
  std::size_t start = 0;
  while (start < utf8.size()) {
    const std::size_t len = blankAt(start);
    if (len == 0) break;
    start += len;
  }
  std::size_t end = utf8.size();
  while (end > start) {
    const auto b = static_cast<unsigned char>(utf8[end - 1]);
    if (b <= 32 || b == 127) {
      --end;
    } else if (end - start >= 3 && utf8.substr(end - 3, 3) == "\xE3\x80\x80") {
      end -= 3;
    } else {
      break;
    }
  }
  return std::string(utf8.substr(start, end - start));
}
