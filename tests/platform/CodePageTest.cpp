#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

struct Pair {
  std::string utf8;
  std::string other;
};

// The byte offset a conversion failed at, or npos when it did not fail.
template <typename F>
std::size_t FailureOffset(F&& convert) {
  try {
    convert();
  } catch (const ConversionError& e) {
    return e.offset();
  }
  return std::string::npos;
}

TEST(CodePage, Cp932RoundTrips) {
  const Pair cases[] = {
      {"～", "\x81\x60"},
      {"①", "\x87\x40"},
      {"㈱", "\x87\x8A"},
      {"髙", "\xFB\xFC"},
      {"﨑", "\xFA\xB1"},
      {"ｱｲｳ", "\xB1\xB2\xB3"},
      {"\\", "\x5C"},  // the ASCII backslash, not ¥
      {"~", "\x7E"},   // the ASCII tilde, not an overline
      {"C:\\Data\\馬①.txt", "C:\\Data\\\x94\x6E\x87\x40.txt"},
      {"－∥￠", "\x81\x7C\x81\x61\x81\x91"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToSjis(c.utf8), c.other) << c.utf8;
    EXPECT_EQ(SjisToUtf8(c.other), c.utf8) << c.utf8;
  }
  // The JIS forms of the same characters reach the same bytes.
  EXPECT_EQ(Utf8ToSjis("〜−‖"), "\x81\x60\x81\x7C\x81\x61");
}

// Text that is ASCII only skips the converter; that is right only if the converters map every
// byte below 0x80 to itself, which this checks through the converters themselves.
TEST(CodePage, AsciiIsTheSameInEveryByteEncoding) {
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii.push_back(static_cast<char>(b));
  EXPECT_EQ(SjisToUtf8(ascii + "\x82\xA0"), ascii + "あ");
  EXPECT_EQ(Utf8ToSjis(ascii + "あ"), ascii + "\x82\xA0");
  EXPECT_EQ(Convert(ascii + "\xA4\xA2", Encoding::EucJp, Encoding::Utf8), ascii + "あ");
  EXPECT_EQ(Convert(ascii + "あ", Encoding::Utf8, Encoding::EucJp), ascii + "\xA4\xA2");
  EXPECT_EQ(SjisToUtf8(ascii), ascii);
  EXPECT_EQ(Convert("", Encoding::Cp932, Encoding::Iso2022Jp), "");
}

TEST(CodePage, EucJpRoundTripsWhatItCanHold) {
  const Pair cases[] = {
      {"ｱｲｳ", "\x8E\xB1\x8E\xB2\x8E\xB3"},
      {"\\~", "\\~"},
      {"あ馬", "\xA4\xA2\xC7\xCF"},
      {"〜", "\xA1\xC1"},
      {"～", "\x8F\xA2\xB7"},  // JIS X 0212's tilde
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.utf8, Encoding::Utf8, Encoding::EucJp), c.other) << c.utf8;
    EXPECT_EQ(Convert(c.other, Encoding::EucJp, Encoding::Utf8), c.utf8) << c.utf8;
  }
  // EUC-JP has no NEC or IBM extensions: refused where they stand, never dropped.
  for (const std::string bad : {"①", "㈱", "髙", "﨑"}) {
    EXPECT_EQ(FailureOffset([&] { Convert("ab" + bad + "c", Encoding::Utf8, Encoding::EucJp); }), 2u) << bad;
    EXPECT_EQ(FailureOffset([&] { Convert("ab" + Utf8ToSjis(bad), Encoding::Cp932, Encoding::EucJp); }), 2u) << bad;
  }
}

TEST(CodePage, StrictIso2022JpEndsInAsciiAndRefusesWhatJisX0208Lacks) {
  EXPECT_EQ(Convert("aあ", Encoding::Utf8, Encoding::Iso2022Jp), "a\x1B$B$\"\x1B(B");
  EXPECT_EQ(Convert("a\x1B$B$\"\x1B(B", Encoding::Iso2022Jp, Encoding::Utf8), "aあ");
  for (const std::string bad : {"①", "～", "ｱ"}) {
    EXPECT_EQ(FailureOffset([&] { Convert("xy" + bad, Encoding::Utf8, Encoding::Iso2022Jp); }), 2u) << bad;
  }
}

TEST(CodePage, ErrorsNameTheOffsetAndReturnNothing) {
  struct Case {
    std::string in;
    Encoding from;
    Encoding to;
    std::size_t offset;
  };
  const Case cases[] = {
      {"ab\xFF" "cd", Encoding::Utf8, Encoding::Cp932, 2},    // not UTF-8
      {"ab\xE3\x81", Encoding::Utf8, Encoding::Cp932, 2},     // cut off
      {"x\xF0\x9F\x98\x80", Encoding::Utf8, Encoding::Cp932, 1},  // no such character
      {"あい€", Encoding::Utf8, Encoding::Cp932, 6},
      {"ab\x85\x40", Encoding::Cp932, Encoding::Utf8, 2},     // unassigned
      {"ab\x82", Encoding::Cp932, Encoding::Utf8, 2},         // lead byte without trail byte
      {"\x82\xA0\xFF", Encoding::Cp932, Encoding::Utf8, 2},
      {"\x82\xA0\x87\x40", Encoding::Cp932, Encoding::EucJp, 2},  // two steps through iconv
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOffset([&] { Convert(c.in, c.from, c.to); }), c.offset) << testing::PrintToString(c.in);
    std::string out = "old";
    std::size_t bad = 0;
    EXPECT_FALSE(TryConvert(c.in, c.from, c.to, out, &bad));
    EXPECT_EQ(bad, c.offset);
    EXPECT_EQ(out, "");
  }
  try {
    SjisToUtf8("abc\x85\x40");
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "cannot convert from CP932 to UTF-8 at byte 3");
  }
}

// A conversion that failed in a shift state or half-way through a character must not leave
// anything behind in the converter the thread keeps for the next text.
TEST(CodePage, AFailedConversionLeavesTheConverterClean) {
  EXPECT_THROW(Convert("あ①", Encoding::Utf8, Encoding::Iso2022Jp), ConversionError);
  EXPECT_EQ(Convert("a", Encoding::Utf8, Encoding::Iso2022Jp), "a");
  EXPECT_EQ(Convert("aあ", Encoding::Utf8, Encoding::Iso2022Jp), "a\x1B$B$\"\x1B(B");

  EXPECT_THROW(Convert("\x1B$B$\"\x80", Encoding::Iso2022Jp, Encoding::Utf8), ConversionError);
  EXPECT_EQ(Convert("$\"", Encoding::Iso2022Jp, Encoding::Utf8), "$\"");

  EXPECT_THROW(SjisToUtf8("A\x82"), ConversionError);
  EXPECT_EQ(SjisToUtf8("\xB1\x82\xA0"), "ｱあ");
  EXPECT_THROW(Utf8ToSjis("\xE3\x81"), ConversionError);
  EXPECT_EQ(Utf8ToSjis("あ"), "\x82\xA0");
}

TEST(CodePage, EachThreadConvertsOnItsOwn) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 500; ++i) {
        if (SjisToUtf8("\x94\x6E\x87\x40\xB1") != "馬①ｱ") ++wrong[t];
        if (Convert("馬", Encoding::Utf8, Encoding::Iso2022Jp) != "\x1B$BGO\x1B(B") ++wrong[t];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// ---- Mail text ------------------------------------------------------------------------------

TEST(CodePage, MailJisIsWrittenAsWindowsWritesIt) {
  const Pair cases[] = {
      {"", ""},
      {"abc \\~", "abc \\~"},
      {"あ", "\x1B$B$\"\x1B(B"},
      {"～", "\x1B$B!A\x1B(B"},
      {"〜", "\x1B$B!A\x1B(B"},
      {"①㈱", "\x1B$B-!-j\x1B(B"},  // NEC row 13
      {"ｱｲｳ", "\x1B$B%\"%$%&\x1B(B"},
      {"ｶﾞﾊﾟｳﾞﾄﾞ", "\x1B$B%,%Q%t%I\x1B(B"},
      {"ｱﾞﾞﾊﾞﾟ", "\x1B$B%\"!+!+%P!,\x1B(B"},  // marks that combine with nothing stand alone
      {"ｰ｡｢｣､･ｦｯﾝ", "\x1B$B!<!#!V!W!\"!&%r%C%s\x1B(B"},
      {"a\r\nあ\r\nb", "a\r\n\x1B$B$\"\x1B(B\r\nb"},  // every line ends in ASCII
      {"馬x馬", "\x1B$BGO\x1B(Bx\x1B$BGO\x1B(B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToMailJis(c.utf8), c.other) << c.utf8;
  }
  // ① read back as itself; kana come back full-width.
  EXPECT_EQ(MailJisToUtf8(Utf8ToMailJis("①㈱～ｶﾞ")), "①㈱～ガ");
}

// Every character of code page 932 in JIS X 0208 rows 1 to 84 against glibc's ISO-2022-JP,
// wherever glibc has the character under the same Unicode code point.
TEST(CodePage, MailJisAgreesWithStrictIso2022JpOnJisX0208) {
  int compared = 0;
  for (unsigned lead = 0x81; lead <= 0xEA; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8;
      std::string strict;
      if (!TryConvert(std::string_view(pair, 2), Encoding::Cp932, Encoding::Utf8, utf8)) continue;
      if (!TryConvert(utf8, Encoding::Utf8, Encoding::Iso2022Jp, strict)) continue;
      ASSERT_EQ(Utf8ToMailJis(utf8), strict) << std::hex << lead << " " << trail;
      ASSERT_EQ(MailJisToUtf8(strict), utf8) << std::hex << lead << " " << trail;
      ++compared;
    }
  }
  EXPECT_GT(compared, 6500);
}

TEST(CodePage, MailJisRefusesWhatHasNoJisCodeAtItsOffset) {
  struct Case {
    std::string utf8;
    std::size_t offset;
  };
  const Case cases[] = {
      {"ab髙", 2},           // IBM extension
      {"ab﨑c", 2},
      {"ｱｲ髙", 6},           // offsets count the input, not the widened text
      {"ｶﾞ①\xEE\x80\x80", 9},  // private use
      {"ｱ\xFF", 3},          // not UTF-8
      {"ｱｲ\xF0\x9F\x98\x80", 6},
      {"a\x1B$Bb", 1},       // a raw escape would switch the reader's character set
      {"a\x0E", 1},
      {"ab\x0F", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOffset([&] { Utf8ToMailJis(c.utf8); }), c.offset) << testing::PrintToString(c.utf8);
  }
}

TEST(CodePage, MailJisReadsEveryUsualForm) {
  const Pair cases[] = {
      {"あ", "\x1B$B$\"\x1B(B"},
      {"あ", "\x1B$B$\""},  // no return to ASCII at the end
      {"あ\\", "\x1B$@$\"\x1B(J\\"},
      {"ｱｲ", "\x1B(I12\x1B(B"},
      {"①", "\x1B$B-!\x1B(B"},
      {"～", "\x1B$B!A\x1B(B"},
      {"あ\r\nい", "\x1B$B$\"\r\n$$\x1B(B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MailJisToUtf8(c.other), c.utf8) << testing::PrintToString(c.other);
  }
}

TEST(CodePage, MailJisReadingRefusesBrokenTextAtItsOffset) {
  struct Case {
    std::string jis;
    std::size_t offset;
  };
  const Case cases[] = {
      {"ab\x1B$Ax", 2},              // unknown escape
      {"ab\x1B", 2},
      {"a\x80", 1},                  // 8-bit byte
      {"ab\x0E", 2},
      {"\x1B$B$", 3},                // half a character
      {"\x1B$B$\"!", 5},
      {"\x1B$B$\"$\x7F", 5},
      {"\x1B$B$\")!\x1B(B", 5},      // row 9: no character in code page 932
      {"\x1B(I1`", 4},               // no half-width kana there
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOffset([&] { MailJisToUtf8(c.jis); }), c.offset) << testing::PrintToString(c.jis);
  }
}

}  // namespace
