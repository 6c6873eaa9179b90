#pragma once
// Shift-JIS (CP932) to EUC-JP by the arithmetic JIS X 0208 mapping. The prediction files of the
// race card and of automatic betting are written in EUC-JP through it, byte for byte as the
// programs that read them expect: NEC row 13 (①, ㈱ ...) goes through like any other row, and
// half-width kana become 0x8E and the byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// EUC-JP form of Shift-JIS bytes. A lead byte without a usable trail byte (the last byte of the
// text, or a trail byte below 0x1F) or the lead byte 0xA0 throws std::out_of_range.
std::string SjisToEuc(std::string_view sjis);

// Length in bytes of the EUC-JP form: 2 for each double-byte character and each half-width
// character 0xA1 .. 0xDF, 1 for every other byte.
std::size_t EucLengthOfSjis(std::string_view sjis);

// JIS X 0208 row and cell of a Shift-JIS pair. A result outside 0 .. 255 throws
// std::out_of_range.
std::uint8_t SjisToJisRow(std::uint8_t lead, std::uint8_t trail);
std::uint8_t SjisToJisCell(std::uint8_t trail);
