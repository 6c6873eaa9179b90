/*
 * Converts in two passes: EucLengthOfSjis measures the result, then SjisToEuc fills a string of
 * that size through a bare pointer without a bounds check. Both loops must therefore classify
 * bytes alike, or the writing would leave the string. Pairs go through the row and cell functions,
 * whose range check turns a bad pair into an exception.
 */
#include "core/SkTextCoder.h"

#include <stdexcept>

namespace {

inline bool IsHalfWidthKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

std::uint8_t CheckedByte(int value, const char* what) {
  if (value < 0 || value > 255) {
    throw std::out_of_range(std::string(what) + " " + std::to_string(value) + " is outside 0 .. 255");
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::uint8_t SjisToJisRow(std::uint8_t lead, std::uint8_t trail) {
  // Each lead byte covers two rows, and a trail below 0x9F selects the first: 0x87 0x40 gives 0x17
  // * 2 - 1 = 0x2D.
  int row = (lead - (lead < 0xA0 ? 0x70 : 0xB0)) * 2;
  if (trail < 0x9F) --row;
  return CheckedByte(row, "JIS row");
}

std::uint8_t SjisToJisCell(std::uint8_t trail) {
  // The second offset closes the gap at 0x7F: 0x7E gives 0x5F and 0x80 gives 0x60.
  const int cell = trail - (trail <= 0x7E ? 0x1F : trail <= 0x9E ? 0x20 : 0x7E);
  return CheckedByte(cell, "JIS cell");
}

std::size_t EucLengthOfSjis(std::string_view sjis) {
  std::size_t length = 0;
  for (std::size_t pos = 0; pos < sjis.size(); ++pos) {
    const auto b = static_cast<unsigned char>(sjis[pos]);
    if (b < 0x80) {
      length += 1;
    } else {
      length += 2;
      if (!IsHalfWidthKana(b)) ++pos;  // the trail byte
    }
  }
  return length;
}

std::string SjisToEuc(std::string_view sjis) {
  std::string euc(EucLengthOfSjis(sjis), '\0');
  char* out = euc.data();
  for (std::size_t pos = 0; pos < sjis.size(); ++pos) {
    const auto b = static_cast<unsigned char>(sjis[pos]);
    if (b < 0x80) {
      *out++ = static_cast<char>(b);
    } else if (IsHalfWidthKana(b)) {
      *out++ = static_cast<char>(0x8E);
      *out++ = static_cast<char>(b);
    } else {
      // A lead byte in the last place meets the end of the text, which reads as a zero trail.
      const auto trail = static_cast<std::uint8_t>(++pos < sjis.size() ? sjis[pos] : 0);
      const std::uint8_t row = SjisToJisRow(b, trail);
      const std::uint8_t cell = SjisToJisCell(trail);
      *out++ = static_cast<char>(row | 0x80);
      *out++ = static_cast<char>(cell | 0x80);
    }
  }
  return euc;
}
