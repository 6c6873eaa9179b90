#include "core/jString.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace {

// Shift-JIS form of UTF-8 source text, so that the cases stay readable.
std::string S(std::string_view utf8) { return platform::Utf8ToSjis(utf8); }
std::string U(std::string_view sjis) { return platform::SjisToUtf8(sjis); }

struct TrimCase {
  std::string in;
  std::string out;
};

TEST(jString, TrimDbcsDropsAsciiAndFullWidthBlanksAtBothEnds) {
  const std::vector<TrimCase> cases = {
      {S("　ＡＢ　 "), S("ＡＢ")},
      {S("Ａ　Ｂ"), S("Ａ　Ｂ")},  // an inner full-width blank stays
      {S(" \t\r\n　ｱｲ\x7F "), S("ｱｲ")},
      {S("　 　"), ""},
      {"", ""},
      {std::string("AB\0\0\0", 5), "AB"},  // zero padding of a fixed-width field
      // Byte pairs that look like a full-width blank but are not one: the trail byte 0x81 of
      // "\x88\x81" followed by "@" (0x40), and 0x81 0x40 inside "\x81\x81\x40".
      {"\x88\x81\x40", "\x88\x81\x40"},
      {"\x81\x81\x40", "\x81\x81\x40"},
      {S("ァ") + " ", S("ァ")},  // trail byte 0x40
      {S("ー＠") + "A", S("ー＠") + "A"},
      // A lead byte followed by 0x20 is one character, not a letter and a blank.
      {"X\x81\x20", "X\x81\x20"},
      {" \x81\x20 ", "\x81\x20"},
      // A lead byte in the last place counts as a single byte.
      {" AB\x82", "AB\x82"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimDbcs(c.in), c.out) << testing::PrintToString(c.in);
  }
}

TEST(jString, TrimDbcsPCharModes) {
  const std::string text = S(" 　Ａ 　Ｂ　 ");
  const std::vector<TrimCase> expected = {
      {"0", S("Ａ 　Ｂ")},
      {"1", S("Ａ 　Ｂ　 ")},
      {"2", S(" 　Ａ 　Ｂ")},
      {"3", S("ＡＢ")},
  };
  for (int mode = 0; mode <= 3; ++mode) {
    std::string s = text;
    EXPECT_EQ(&TrimDbcsPChar(s, mode, true), &s);
    EXPECT_EQ(s, expected[mode].out) << "mode " << mode;
    // Without the full-width option only ASCII blanks count.
    std::string a = S("　 Ａ 　Ｂ ");
    TrimDbcsPChar(a, mode, false);
    const std::vector<std::string> ascii = {S("　 Ａ 　Ｂ"), S("　 Ａ 　Ｂ "), S("　 Ａ 　Ｂ"), S("　Ａ　Ｂ")};
    EXPECT_EQ(a, ascii[mode]) << "mode " << mode;
    std::string blanks = S("　 \t　");
    EXPECT_EQ(TrimDbcsPChar(blanks, mode, true), "") << "mode " << mode;
    std::string notBlank = "\x81\x81\x40\x81\x20";  // no full-width blank inside
    EXPECT_EQ(TrimDbcsPChar(notBlank, mode, true), "\x81\x81\x40\x81\x20") << "mode " << mode;
  }
}

TEST(jString, TrimDbcsPCharRefusesOtherModesAndKeepsTheText) {
  for (int mode : {-1, 4, 100}) {
    std::string s = S(" Ａ ");
    EXPECT_THROW(TrimDbcsPChar(s, mode, true), std::invalid_argument);
    EXPECT_EQ(s, S(" Ａ "));
  }
}

// The one-pass TrimDbcs and the in-place algorithm must agree on every text, including texts
// made of loose lead and trail bytes.
TEST(jString, TrimDbcsAgreesWithModeZeroOnAllShortTexts) {
  const std::string alphabet("\x20\x81\x40\x41\x82\xA0\x00\xB1", 8);
  std::string text;
  std::vector<std::size_t> digits;
  for (std::size_t length = 0; length <= 5; ++length) {
    digits.assign(length, 0);
    for (;;) {
      text.clear();
      for (std::size_t d : digits) text.push_back(alphabet[d]);
      std::string inPlace = text;
      TrimDbcsPChar(inPlace, 0, true);
      ASSERT_EQ(TrimDbcs(text), inPlace) << testing::PrintToString(text);
      std::size_t i = 0;
      while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
      if (i == length) break;
    }
  }
}

TEST(jString, CharacterInspection) {
  const std::string text = "A\x82\xA0\xB1\x81\x40\x82";  // A, あ, ｱ, full-width blank, loose lead
  EXPECT_FALSE(IsDbcsLead(text, 0));
  EXPECT_TRUE(IsDbcsLead(text, 1));
  EXPECT_FALSE(IsDbcsLead(text, 2));  // 0xA0 is a trail here and no lead byte anyway
  EXPECT_FALSE(IsDbcsLead(text, 3));
  EXPECT_TRUE(IsDbcsLead(text, 4));
  EXPECT_FALSE(IsDbcsLead(text, 6));  // the last byte
  EXPECT_FALSE(IsDbcsLead(std::string_view("\x82\0", 2), 0));
  EXPECT_FALSE(IsDbcsLead(text, 7));

  EXPECT_EQ(DbcsCharCode(text, 0), 'A');
  EXPECT_EQ(DbcsCharCode(text, 1), 0x82A0);
  EXPECT_EQ(DbcsCharCode(text, 3), 0xB1);
  EXPECT_EQ(DbcsCharCode(text, 6), 0x82);
  EXPECT_EQ(DbcsCharCode(text, 7), 0);
  EXPECT_EQ(DbcsCharCode(text, 99), 0);
  EXPECT_EQ(DbcsCharCode(text, std::string::npos), 0);
  EXPECT_FALSE(IsDbcsLead(text, std::string::npos));

  EXPECT_TRUE(IsDbcsBlank(text, 4, true));
  EXPECT_FALSE(IsDbcsBlank(text, 4, false));
  EXPECT_FALSE(IsDbcsBlank(text, 0, true));
  EXPECT_TRUE(IsDbcsBlank(text, 7, false));  // the end reads as the terminating zero
  EXPECT_TRUE(IsDbcsBlank("\x7F", 0, false));
  EXPECT_FALSE(IsDbcsBlank("!", 0, false));
  EXPECT_FALSE(IsDbcsBlank("\x81\x41", 0, true));
}

TEST(jString, CodesToBytes) {
  EXPECT_EQ(U(DbcsCodeToText(0x8740)), "①");
  EXPECT_EQ(DbcsCodeToText(65), "A");
  EXPECT_EQ(DbcsCodeToText(0xB1), "\xB1");
  EXPECT_EQ(DbcsCodeToText(0), "");

  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(DbcsCodeToBytes(buffer, 0x8140), buffer + 2);
  EXPECT_EQ(std::string(buffer, 2), "\x81\x40");
  EXPECT_EQ(DbcsCodeToBytes(buffer, 'Z'), buffer + 1);
  EXPECT_EQ(buffer[0], 'Z');
  EXPECT_EQ(DbcsCodeToBytes(buffer, 0), buffer + 1);
  EXPECT_EQ(buffer[0], '\0');

  // Walking a text by character codes and writing them back gives the text again.
  const std::string text = S("馬ｱ１A①　") + "\x82";
  std::string rebuilt;
  for (std::size_t pos = 0; pos < text.size(); pos += IsDbcsLead(text, pos) ? 2 : 1) {
    rebuilt += DbcsCodeToText(DbcsCharCode(text, pos));
  }
  EXPECT_EQ(rebuilt, text);
}

TEST(jString, ContainsDbcs) {
  EXPECT_FALSE(ContainsDbcs(S("ABC 123 ｱｲｳﾞ｡")));
  EXPECT_FALSE(ContainsDbcs(""));
  EXPECT_FALSE(ContainsDbcs("AB\x82"));  // a lead byte in the last place
  EXPECT_FALSE(ContainsDbcs(std::string_view("\x82\0A", 3)));
  EXPECT_TRUE(ContainsDbcs(S("Aあ")));
  EXPECT_TRUE(ContainsDbcs(S("　")));
}

TEST(jString, TrimTextTrimsUtf8TheSameWay) {
  const std::vector<TrimCase> cases = {
      {"　ＡＢ　 ", "ＡＢ"},
      {"Ａ　Ｂ", "Ａ　Ｂ"},
      {" \t\r\n　ｱｲ\x7F ", "ｱｲ"},
      {"　 　", ""},
      {"", ""},
      {std::string("AB\0\0", 4), "AB"},
      {"、。", "、。"},  // U+3001 and U+3002 share the first two bytes with U+3000
      {"\xE3\x80\x80x\xE3\x80\x80", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimText(c.in), c.out) << testing::PrintToString(c.in);
    // The same answer as trimming the Shift-JIS form.
    EXPECT_EQ(U(TrimDbcs(S(c.in))), c.out) << testing::PrintToString(c.in);
  }
}

}  // namespace
