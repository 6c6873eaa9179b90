#pragma once
// A small Jet 4 database written for the tests from the file format that mdbtools documents
// (HACKING.md of mdbtools): no Debian tool writes one. Page 0 the database definition (its
// header area stored RC4-scrambled, database key 0 so that no page is encrypted), page 1 the
// tables' usage maps, page 2 the catalog MSysObjects with one row per user table, then per table
// its definition page and its data pages. No indexes, no long values; text is stored as UCS-2.

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace jet4 {

constexpr std::size_t kPage = 4096;
using Page = std::array<unsigned char, kPage>;

enum ColumnType : unsigned char { kInt = 0x03, kLong = 0x04, kDouble = 0x07, kDateTime = 0x08, kText = 0x0A, kOle = 0x0B };

struct Column {
  std::string name;  // UTF-8
  ColumnType type;
};
using Value = std::optional<std::string>;  // the stored bytes; nullopt is null

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
};

inline void Put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void Put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// UTF-8 (characters of the basic plane) as UCS-2 little endian.
inline std::string Ucs2(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = c;
    int extra = 0;
    if (c >= 0xE0) cp = c & 0x0F, extra = 2;
    else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += 1 + extra;
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
  }
  return out;
}

inline Value Text(const std::string& utf8) { return Ucs2(utf8); }
inline Value Int(std::int16_t v) {
  std::string s(2, '\0');
  Put16(reinterpret_cast<unsigned char*>(s.data()), static_cast<std::uint16_t>(v));
  return s;
}
inline Value Long(std::int32_t v) {
  std::string s(4, '\0');
  Put32(reinterpret_cast<unsigned char*>(s.data()), static_cast<std::uint32_t>(v));
  return s;
}
inline Value Double(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}
// Days since 1899-12-30, as Access keeps dates.
inline Value Date(int y, unsigned m, unsigned d) {
  auto days = [](int yy, unsigned mm, unsigned dd) {
    yy -= mm <= 2;
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(yy - era * 400);
    const unsigned doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int>(doe) - 719468;
  };
  return Double(days(y, m, d) - days(1899, 12, 30));
}

inline int FixedSize(ColumnType t) {
  switch (t) {
    case kInt: return 2;
    case kLong: return 4;
    case kDouble:
    case kDateTime: return 8;
    default: return 0;
  }
}

// One row in the Jet 4 layout: column count, fixed columns, variable columns, their offsets
// (last first, after the end offset), the count of variable columns and the null mask.
inline std::string RowBytes(const Table& t, const std::vector<Value>& values) {
  const std::size_t n = t.columns.size();
  std::string row(2, '\0');
  Put16(reinterpret_cast<unsigned char*>(row.data()), static_cast<std::uint16_t>(n));
  for (std::size_t c = 0; c < n; ++c) {
    const int size = FixedSize(t.columns[c].type);
    if (size == 0) continue;
    row += values[c] ? values[c]->substr(0, static_cast<std::size_t>(size)) : std::string(static_cast<std::size_t>(size), '\0');
  }
  std::vector<std::uint16_t> offsets;
  for (std::size_t c = 0; c < n; ++c) {
    if (FixedSize(t.columns[c].type) != 0) continue;
    offsets.push_back(static_cast<std::uint16_t>(row.size()));
    if (values[c]) row += *values[c];
  }
  const auto eod = static_cast<std::uint16_t>(row.size());
  std::string tail;
  unsigned char two[2];
  Put16(two, eod);
  tail.append(reinterpret_cast<char*>(two), 2);
  for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
    Put16(two, *it);
    tail.append(reinterpret_cast<char*>(two), 2);
  }
  Put16(two, static_cast<std::uint16_t>(offsets.size()));
  tail.append(reinterpret_cast<char*>(two), 2);
  std::string mask((n + 7) / 8, '\0');
  for (std::size_t c = 0; c < n; ++c)
    if (values[c]) mask[c / 8] = static_cast<char>(mask[c / 8] | (1 << (c % 8)));
  return row + tail + mask;
}

// Data pages of a table from page `first`; answers the pages.
inline std::vector<Page> DataPages(const std::vector<std::string>& rows, std::uint32_t tdefPage) {
  std::vector<Page> pages;
  std::size_t r = 0;
  do {
    Page p{};
    p[0] = 0x01;
    p[1] = 0x01;
    Put32(&p[4], tdefPage);
    std::size_t end = kPage;
    std::uint16_t count = 0;
    while (r < rows.size() && end - rows[r].size() >= 14u + 2u * (count + 1u)) {
      end -= rows[r].size();
      std::memcpy(&p[end], rows[r].data(), rows[r].size());
      Put16(&p[14 + 2 * count], static_cast<std::uint16_t>(end));
      ++count;
      ++r;
    }
    Put16(&p[12], count);
    Put16(&p[2], static_cast<std::uint16_t>(end - 14 - 2 * count));
    pages.push_back(p);
  } while (r < rows.size());
  return pages;
}

inline Page TdefPage(const Table& t, bool system, std::uint32_t usedMap, std::uint32_t freeMap) {
  Page p{};
  p[0] = 0x02;
  p[1] = 0x01;
  Put32(&p[12], 1625);
  Put32(&p[16], static_cast<std::uint32_t>(t.rows.size()));
  p[40] = system ? 0x53 : 0x4e;
  const auto n = static_cast<std::uint16_t>(t.columns.size());
  std::uint16_t vars = 0;
  for (const Column& c : t.columns) vars += FixedSize(c.type) == 0;
  Put16(&p[41], n);
  Put16(&p[43], vars);
  Put16(&p[45], n);
  Put32(&p[55], usedMap);
  Put32(&p[59], freeMap);
  std::size_t pos = 63;
  std::uint16_t fixedOffset = 0, varIndex = 0;
  for (std::uint16_t i = 0; i < n; ++i) {
    const Column& c = t.columns[i];
    unsigned char* e = &p[pos];
    const int size = FixedSize(c.type);
    e[0] = c.type;
    Put32(e + 1, 1625);
    Put16(e + 5, i);
    Put16(e + 7, size == 0 ? varIndex++ : 0);
    Put16(e + 9, i);
    if (c.type == kText) Put16(e + 11, 0x0409);
    e[15] = static_cast<unsigned char>((size != 0 ? 0x01 : 0x00) | 0x02);
    Put16(e + 21, size != 0 ? fixedOffset : 0);
    Put16(e + 23, static_cast<std::uint16_t>(size != 0 ? size : (c.type == kText ? 510 : 0)));
    fixedOffset = static_cast<std::uint16_t>(fixedOffset + size);
    pos += 25;
  }
  for (const Column& c : t.columns) {
    const std::string name = Ucs2(c.name);
    Put16(&p[pos], static_cast<std::uint16_t>(name.size()));
    std::memcpy(&p[pos + 2], name.data(), name.size());
    pos += 2 + name.size();
  }
  Put16(&p[pos], 0xFFFF);
  pos += 2;
  Put32(&p[8], static_cast<std::uint32_t>(pos));
  Put16(&p[2], static_cast<std::uint16_t>(kPage - pos - 8));
  return p;
}

// A usage map row: map type 0, first page 0, one bit per page of the table.
inline std::string UsageMap(std::uint32_t first, std::uint32_t count) {
  std::string map(64, '\0');
  for (std::uint32_t pg = first; pg < first + count; ++pg) map[5 + pg / 8] = static_cast<char>(map[5 + pg / 8] | (1 << (pg % 8)));
  return map;
}

inline Page HeaderPage() {
  Page p{};
  p[0] = 0x00;
  p[1] = 0x01;
  std::memcpy(&p[4], "Standard Jet DB", 15);
  p[0x14] = 0x01;
  // The area from 0x18 is kept scrambled with RC4 under a fixed key; zeros underneath give a
  // database key of 0.
  unsigned char state[256];
  for (int i = 0; i < 256; ++i) state[i] = static_cast<unsigned char>(i);
  const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + state[i] + key[i % 4]) & 0xFF;
    std::swap(state[i], state[j]);
  }
  unsigned char plain[128] = {};
  Put16(&plain[0x6e - 0x18], 0x0409);
  for (int k = 0, x = 0, y = 0; k < 128; ++k) {
    x = (x + 1) & 0xFF;
    y = (y + state[x]) & 0xFF;
    std::swap(state[x], state[y]);
    p[0x18 + k] = plain[k] ^ state[(state[x] + state[y]) & 0xFF];
  }
  return p;
}

// Writes the database with the user tables.
inline void WriteDatabase(const std::filesystem::path& file, const std::vector<Table>& tables) {
  Table catalog{"MSysObjects",
                {{"Id", kLong}, {"Name", kText}, {"Type", kInt}, {"Flags", kLong}, {"LvProp", kOle}},
                {}};
  // Pages: 0 header, 1 usage maps, 2 catalog definition, 3 catalog data, then per table its
  // definition and data.
  std::vector<std::vector<Page>> tableData;
  std::uint32_t next = 4;
  std::vector<std::uint32_t> tdefPages;
  for (const Table& t : tables) {
    std::vector<std::string> rows;
    for (const auto& values : t.rows) rows.push_back(RowBytes(t, values));
    tdefPages.push_back(next);
    tableData.push_back(DataPages(rows, next));
    next += 1 + static_cast<std::uint32_t>(tableData.back().size());
    catalog.rows.push_back({Long(static_cast<std::int32_t>(tdefPages.back())), Text(t.name), Int(1), Long(0), std::nullopt});
  }
  std::vector<std::string> catalogRows;
  for (const auto& values : catalog.rows) catalogRows.push_back(RowBytes(catalog, values));
  std::vector<std::string> maps{UsageMap(3, 1), UsageMap(3, 1)};
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const auto count = static_cast<std::uint32_t>(tableData[i].size());
    maps.push_back(UsageMap(tdefPages[i] + 1, count));
    maps.push_back(UsageMap(tdefPages[i] + 1, count));
  }
  std::vector<Page> pages{HeaderPage(), DataPages(maps, 0).at(0),
                          TdefPage(catalog, true, (1u << 8) | 0u, (1u << 8) | 1u)};
  const std::vector<Page> catalogData = DataPages(catalogRows, 2);
  pages.push_back(catalogData.at(0));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const auto row = static_cast<std::uint32_t>(2 + 2 * i);
    pages.push_back(TdefPage(tables[i], false, (1u << 8) | row, (1u << 8) | (row + 1)));
    for (const Page& p : tableData[i]) pages.push_back(p);
  }
  std::ofstream out(file, std::ios::binary);
  for (const Page& p : pages) out.write(reinterpret_cast<const char*>(p.data()), kPage);
}

}  // namespace jet4
