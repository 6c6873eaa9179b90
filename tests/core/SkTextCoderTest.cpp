#include "core/SkTextCoder.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <stdexcept>
#include <string>

#include "platform/CodePage.h"

namespace {

TEST(SkTextCoder, RowAndCell) {
  EXPECT_EQ(SjisToJisRow(0x82, 0xA0), 0x24);  // あ
  EXPECT_EQ(SjisToJisCell(0xA0), 0x22);
  EXPECT_EQ(SjisToJisRow(0x81, 0x40), 0x21);  // the first JIS X 0208 code
  EXPECT_EQ(SjisToJisRow(0x9F, 0xFC), 0x5E);
  EXPECT_EQ(SjisToJisRow(0xE0, 0x40), 0x5F);
  EXPECT_EQ(SjisToJisRow(0xEA, 0xA4), 0x74);  // 熙, the last one
  // Cell ranges meet without gaps: 0x7E/0x80 and 0x9E/0x9F.
  EXPECT_EQ(SjisToJisCell(0x40), 0x21);
  EXPECT_EQ(SjisToJisCell(0x7E), 0x5F);
  EXPECT_EQ(SjisToJisCell(0x80), 0x60);
  EXPECT_EQ(SjisToJisCell(0x9E), 0x7E);
  EXPECT_EQ(SjisToJisCell(0x9F), 0x21);
  EXPECT_EQ(SjisToJisCell(0xFC), 0x7E);
}

TEST(SkTextCoder, ResultsOutsideAByteAreRangeErrors) {
  EXPECT_EQ(SjisToJisCell(0x1F), 0);
  EXPECT_THROW(SjisToJisCell(0x1E), std::out_of_range);
  EXPECT_THROW(SjisToJisCell(0x00), std::out_of_range);
  EXPECT_THROW(SjisToJisRow(0xA0, 0x40), std::out_of_range);
  EXPECT_THROW(SjisToJisRow(0x41, 0x40), std::out_of_range);

  EXPECT_THROW(SjisToEuc("AB\x82"), std::out_of_range);  // a lead byte in the last place
  EXPECT_THROW(SjisToEuc(std::string("\x82\0", 2)), std::out_of_range);
  EXPECT_THROW(SjisToEuc("\xA0\x40"), std::out_of_range);
  EXPECT_THROW(SjisToEuc("\x82\x10"), std::out_of_range);
}

TEST(SkTextCoder, SjisToEucBytes) {
  struct Case {
    std::string sjis;
    std::string euc;
  };
  const Case cases[] = {
      {"", ""},
      {"Race 01 \\~\x7F", "Race 01 \\~\x7F"},
      {"\xB1", "\x8E\xB1"},                        // ｱ
      {"\x82\xA0", "\xA4\xA2"},                    // あ
      {"\x81\x60", "\xA1\xC1"},                    // ～
      {"\x87\x40\x87\x8A", "\xAD\xA1\xAD\xEA"},    // ①㈱, NEC row 13
      {"A\x82\xA0\xB1Z", "A\xA4\xA2\x8E\xB1Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SjisToEuc(c.sjis), c.euc) << testing::PrintToString(c.sjis);
    EXPECT_EQ(EucLengthOfSjis(c.sjis), c.euc.size()) << testing::PrintToString(c.sjis);
  }
}

// Converts with glibc; false where the table has no mapping.
bool Iconv(iconv_t cd, std::string_view in, std::string& out) {
  char buffer[8];
  char* inp = const_cast<char*>(in.data());
  char* outp = buffer;
  std::size_t inLeft = in.size();
  std::size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return false;
  out.assign(buffer, outp);
  return true;
}

// Every double-byte character of code page 932 from row 1 to row 84 (JIS X 0208 and NEC row 13)
// against glibc's Microsoft-compatible EUC-JP table. Duplicates (row 13's ≒ ≡ ∫ ... also live
// in row 2) come back from the table in their row-2 form and are left out.
TEST(SkTextCoder, AgreesWithTheEucJpMsTableOnEveryJisCharacter) {
  struct Converters {
    iconv_t toEuc = iconv_open("EUC-JP-MS", "CP932");
    iconv_t back = iconv_open("CP932", "EUC-JP-MS");
    ~Converters() {
      iconv_close(toEuc);
      iconv_close(back);
    }
  } cd;
  ASSERT_NE(cd.toEuc, reinterpret_cast<iconv_t>(-1));
  ASSERT_NE(cd.back, reinterpret_cast<iconv_t>(-1));
  int compared = 0;
  for (unsigned lead = 0x81; lead <= 0xEA; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string_view sjis(pair, 2);
      std::string euc;
      std::string again;
      if (!Iconv(cd.toEuc, sjis, euc) || !Iconv(cd.back, euc, again) || again != sjis) continue;
      ASSERT_EQ(SjisToEuc(sjis), euc) << std::hex << lead << " " << trail;
      ++compared;
    }
  }
  EXPECT_GT(compared, 6800);
}

}  // namespace
