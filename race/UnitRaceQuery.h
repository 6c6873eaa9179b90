#pragma once
// Small text and number rules of the race loaders: byte-width cuts of texts that the screens
// show in fixed Shift-JIS widths, the lenient number readings of stored texts, and the grade
// letter behind a race's point price.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Clock.h"

// The race key as the race model's log entries give it: "開催日 = yyyy/MM/dd", "競馬場 = "
// and "レース番号 = " on lines of their own.
std::string RaceKeyDetail(platform::Date kaisaiDate, std::string_view keibajoCode, int raceNo);

// Bytes the character of code point `cp` takes in Shift-JIS: 1 for ASCII and half-width
// katakana, 2 for every other character.
constexpr std::size_t SjisCharWidth(char32_t cp) { return cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) ? 1 : 2; }

// The longest head of a UTF-8 text whose Shift-JIS form fits in `bytes`: a double-byte
// character that would straddle the limit is left out whole, never split.
std::string CutSjisBytes(std::string_view utf8, std::size_t bytes);
// The Shift-JIS bytes of a UTF-8 text.
std::size_t SjisWidth(std::string_view utf8);
// The text cut as CutSjisBytes does and filled with blanks to exactly `bytes` Shift-JIS bytes:
// blanks after it, or before it when `alignRight` (printf's "%-6.6s" and "%9.9s" in Shift-JIS).
std::string PadSjisBytes(std::string_view utf8, std::size_t bytes, bool alignRight = false);

// The characters of a UTF-8 text that lie wholly within Shift-JIS bytes `first` (1-based) to
// `last`; a double-byte character across either end is left out.
std::string SjisByteRange(std::string_view utf8, std::size_t first, std::size_t last);

// The text without the ASCII blanks around it.
std::string_view TrimBlanks(std::string_view text);

// A stored text read as a hexadecimal number ("3F2" is 1010); 0 when it is empty, holds
// anything but hexadecimal digits, or exceeds 32 bits.
std::int32_t HexTextOr0(std::string_view text);

// A stored text read as a decimal 32-bit integer (blanks around it allowed); 0 otherwise.
std::int32_t DecimalTextOr0(std::string_view text);

// A Ban'ei going as its two going characters read together as one hexadecimal number: the
// moisture in tenths of a percent.
std::int32_t BaneiSuibunTenths(std::string_view turf, std::string_view dirt);

// The going name of a Ban'ei race from its moisture in tenths: one decimal ("2.1", "10.0"), a
// full-width blank for 0.
std::string SuibunText(std::int32_t tenths);

// The grade letter "A" .. "D" of a racecourse (and, on central courses, its track type 1 turf,
// 2 dirt, other) for the point price; 0 when the course has none.
char PointKakakuGrade(int keibajoCode, int trackType);

// The price that a grade letter stands for; 100 without a letter.
int PointKakakuOfGrade(char grade);
