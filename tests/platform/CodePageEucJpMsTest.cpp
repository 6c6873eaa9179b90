// EUC-JP as code page 932 has it: every character of code page 932 converts there and back, and
// where JIS X 0208 (with NEC row 13) has the character its bytes are those of the arithmetic
// Shift-JIS to JIS mapping with the high bits set.
#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"

using namespace platform;

namespace {

// Row and cell of a Shift-JIS pair by arithmetic, each with the high bit set.
std::string ArithmeticEuc(unsigned lead, unsigned trail) {
  const unsigned row = (lead - (lead < 0xA0 ? 0x70 : 0xB0)) * 2 - (trail < 0x9F ? 1 : 0);
  const unsigned cell = trail - (trail <= 0x7E ? 0x1F : trail <= 0x9E ? 0x20 : 0x7E);
  return {static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
}

bool IsLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(CodePageEucJpMs, ExamplesOfTheArithmeticMapping) {
  struct Row {
    std::string sjis, euc;
  };
  const Row rows[] = {
      {"\x82\xA0", "\xA4\xA2"},          // あ: row 0x24, cell 0x22
      {"\xB1", "\x8E\xB1"},              // half-width ｱ
      {"abc\\~", "abc\\~"},              // ASCII as it is
      {"\x88\x9F", "\xB0\xA1"},          // 亜, first kanji
      {"\xEA\xA4", "\xF4\xA6"},          // 熙, last of JIS X 0208
      {"\x87\x40\x87\x94", "\xAD\xA1\xAD\xF4"},  // ① and ∑ of NEC row 13
  };
  for (const Row& r : rows) {
    const std::string utf8 = SjisToUtf8(r.sjis);
    EXPECT_EQ(Convert(utf8, Encoding::Utf8, Encoding::EucJpMs), r.euc) << utf8;
  }
}

// Every character of code page 932, single bytes and pairs, converts to EUC-JP for Windows and
// back to itself.
TEST(CodePageEucJpMs, EveryCharacterOfCodePage932) {
  int pairs = 0;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLead(lead)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8;
      if (!TryConvert(sjis, Encoding::Cp932, Encoding::Utf8, utf8)) continue;  // unassigned in CP932
      ++pairs;
      std::string euc;
      ASSERT_TRUE(TryConvert(utf8, Encoding::Utf8, Encoding::EucJpMs, euc)) << std::hex << lead << trail;
      EXPECT_EQ(Convert(euc, Encoding::EucJpMs, Encoding::Utf8), utf8) << std::hex << lead << trail;
      // Rows 1 to 84 of JIS X 0208 and NEC row 13: the arithmetic bytes, unless code page 932
      // writes the character elsewhere first (row 13's copies of row 2 signs, such as ≒).
      if (lead <= 0xEA && Utf8ToSjis(utf8) == sjis) {
        EXPECT_EQ(euc, ArithmeticEuc(lead, trail)) << std::hex << lead << trail;
      }
    }
  }
  EXPECT_GT(pairs, 9000);  // the table is there at all
  for (unsigned b = 0xA1; b <= 0xDF; ++b) {
    const std::string utf8 = SjisToUtf8(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(Convert(utf8, Encoding::Utf8, Encoding::EucJpMs), std::string("\x8E") + static_cast<char>(b));
  }
}

// Outside code page 932 it stays strict: a character it cannot hold is refused where it stands.
TEST(CodePageEucJpMs, RefusesWhatItCannotHold) {
  std::string out;
  std::size_t bad = 0;
  EXPECT_FALSE(TryConvert("ab€", Encoding::Utf8, Encoding::EucJpMs, out, &bad));
  EXPECT_EQ(bad, 2u);
  EXPECT_FALSE(TryConvert("a\xF0\x9F\x98\x80", Encoding::Utf8, Encoding::EucJpMs, out, &bad));
  EXPECT_EQ(bad, 1u);
}

}  // namespace
