#pragma once
// Damage done to a Jet 4 file of tests/support/JetTestFile.h, as a torn write or a bad sector
// leaves it. The first table's definition is page 4, its first data page page 5.

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "tests/support/JetTestFile.h"

namespace jet4 {

inline constexpr std::size_t kFirstTablePage = 4;
inline constexpr std::size_t kFirstDataPage = 5;

inline void Poke16(const std::filesystem::path& file, std::size_t offset, std::uint16_t value) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  f.write(bytes, 2);
}

inline std::uint16_t Peek16(const std::filesystem::path& file, std::size_t offset) {
  std::ifstream f(file, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  unsigned char bytes[2] = {};
  f.read(reinterpret_cast<char*>(bytes), 2);
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// One byte of the first table's definition: its usage map then names a row that does not exist,
// and libmdb reads the map through a null pointer when it fetches the table's rows.
inline void BreakFirstTable(const std::filesystem::path& file) { Poke16(file, kFirstTablePage * kPage + 54, 0x1000); }

// Points the end-of-data offset of row `row` of the first data page past the row: the row's
// variable columns then lie outside it, and libmdb refuses the row with a warning.
inline void BreakRow(const std::filesystem::path& file, std::size_t row, std::size_t columns, std::size_t variableColumns) {
  const std::size_t base = kFirstDataPage * kPage;
  // Rows lie from the page's end down, the first row last.
  const std::size_t end = row == 0 ? kPage : Peek16(file, base + 14 + 2 * (row - 1)) & 0x0FFF;
  // Back from the row's end: the null mask, the count of variable columns, their offsets, then
  // the end-of-data offset.
  const std::size_t eod = end - (columns + 7) / 8 - 2 - 2 * variableColumns - 2;
  Poke16(file, base + eod, 0x0FF0);
}

}  // namespace jet4
