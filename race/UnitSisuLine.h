#pragma once
// Lines of the index day files: one race per line, the racecourse code, the race number and one
// fixed-width value per horse at byte positions of the line's Shift-JIS form. A line shorter than
// its layout reads as if filled with blanks, so nothing is ever read past its end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Where a layout keeps its fields (positions count from 1).
struct SisuLineLayout {
  std::size_t coursePos;  // two characters
  std::size_t racePos;    // two characters
  std::size_t valuePos;   // horse 1's value
  std::size_t valueWidth;
  int horses;             // values in a line: horses 1 .. this
};

inline constexpr SisuLineLayout kSisuLayoutA{9, 11, 13, 5, 18};   // outside indices, corrections
inline constexpr SisuLineLayout kSisuLayoutB{10, 12, 14, 5, 18};  // MVN; position 1 the level
inline constexpr SisuLineLayout kSisuLayoutC{10, 12, 14, 4, 18};  // own index items

// The part of `line` from position `pos1` of at most `width` bytes; shorter or empty past the end.
std::string_view SisuLineField(std::string_view line, std::size_t pos1, std::size_t width);
// A value field: a decimal number between blanks; 0 for blanks or anything that is not a finite
// number ("nan", "inf", "1e999", "12a").
double SisuValueOf(std::string_view field);
// A code or number field: a whole number between blanks; 0 otherwise.
std::int32_t SisuNumberOf(std::string_view field);
// Horse h's value in a line of the layout; 0 for a horse beyond the layout's values.
double SisuHorseValue(std::string_view line, const SisuLineLayout& layout, int h);
std::string_view SisuHorseText(std::string_view line, const SisuLineLayout& layout, int h);
