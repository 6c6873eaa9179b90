#pragma once
// Double-byte-aware inspection and trimming of Shift-JIS (CP932) text.
//
// Fixed-width fields of the racing records are cut by byte positions of their Shift-JIS form and
// trimmed here before they are converted to UTF-8; names and conditions are trimmed the same
// way. A double-byte character is never split, and the full-width blank (0x8140, "　") counts as
// a blank like the ASCII ones.
//
// Positions are byte indexes into the view. A position at or past the end reads like the zero
// that ends a C string, so a lead byte in the last place counts as a single byte. A zero byte
// inside the view is the character code 0 (a blank).
//
// TrimText does the same trim for UTF-8 text, for callers that already hold the converted form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Character code: lead * 256 + trail for a double-byte character, else the byte itself.
using DbcsCode = std::uint16_t;

inline constexpr DbcsCode kFullWidthBlank = 0x8140;

// True for the CP932 lead bytes 0x81 .. 0x9F and 0xE0 .. 0xFC.
constexpr bool IsSjisLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when the byte at pos is a lead byte followed by a non-zero byte.
inline bool IsDbcsLead(std::string_view text, std::size_t pos) {
  return pos < text.size() && text.size() - pos > 1 && IsSjisLeadByte(static_cast<unsigned char>(text[pos])) && text[pos + 1] != '\0';
}

// Code of the character at pos (two bytes when IsDbcsLead, else one; 0 at or past the end).
inline DbcsCode DbcsCharCode(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (IsDbcsLead(text, pos)) return static_cast<DbcsCode>(lead << 8 | static_cast<unsigned char>(text[pos + 1]));
  return lead;
}

// Codes 0 .. 32 and 127, and 0x8140 when fullWidth is on.
constexpr bool IsBlankCode(DbcsCode code, bool fullWidth) {
  return code <= 32 || code == 127 || (fullWidth && code == kFullWidthBlank);
}

// True when the character at pos is a blank.
inline bool IsDbcsBlank(std::string_view text, std::size_t pos, bool fullWidth) {
  return IsBlankCode(DbcsCharCode(text, pos), fullWidth);
}

// A copy without leading and trailing blanks, full-width blanks included.
std::string TrimDbcs(std::string_view sjis);
// The part of the text that TrimDbcs keeps, without a copy.
std::string_view TrimDbcsView(std::string_view sjis);

enum TrimMode : int {
  kTrimBoth = 0,
  kTrimLeading = 1,
  kTrimTrailing = 2,
  kTrimAll = 3,  // every blank, inner ones too
};

// Trims text in place and returns it. Modes 0 .. 3 (TrimMode); any other mode throws
// std::invalid_argument and leaves the text as it was.
std::string& TrimDbcsPChar(std::string& text, int mode, bool fullWidth);

// One byte for codes below 256, else the high and the low byte; code 0 gives an empty text.
std::string DbcsCodeToText(DbcsCode code);

// Writes one byte (codes below 256, 0 included) or two (high, low) at out and returns the
// position after them.
char* DbcsCodeToBytes(char* out, DbcsCode code);

// True when some byte is a lead byte followed by a non-zero byte.
bool ContainsDbcs(std::string_view sjis);

// TrimDbcs for UTF-8: drops leading and trailing code points 0 .. 32, 127 and U+3000.
std::string TrimText(std::string_view utf8);
