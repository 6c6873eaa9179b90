/*
 * Checks how byte ranges of a Shift-JIS record become text, numbers and dates, and which status
 * each conversion gives when it cannot answer. Most tests build a Record from readable fields, ask
 * it for the first and last byte of one field, and pass both to the conversion with the record's
 * bytes. Two outcomes are kept apart throughout: a field that is read but holds no number or date
 * is still ok, with 0 or no date as its value, while a range outside the record or bytes that are
 * no Shift-JIS give a failing status.
 */
#include "import/RecordField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/jString.h"
#include "platform/CodePage.h"

namespace {

using platform::Utf8ToSjis;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// A Shift-JIS record made of fields written in UTF-8; Span(i) gives the 1-based positions of
// field i in the record.
struct Record {
  std::string sjis;
  std::vector<std::pair<std::size_t, std::size_t>> spans;

  // Positions count Shift-JIS bytes, not characters: {"SE", "7", "ﾊﾅｺ  "} gives the spans 1-2, 3-3
  // and 4-8, as half-width kana take one byte each. A field starting with a literal \x is taken as
  // escapes for its whole length, so the two notations cannot be mixed in one field. The closing
  // line end belongs to no span.
  explicit Record(std::initializer_list<std::string> fields) {
    for (const auto& f : fields) {
      const std::string bytes = f.rfind("\\x", 0) == 0 ? Raw(f) : Utf8ToSjis(f);
      spans.emplace_back(sjis.size() + 1, sjis.size() + bytes.size());
      sjis += bytes;
    }
    sjis += "\r\n";
  }
  std::size_t First(std::size_t i) const { return spans.at(i).first; }
  std::size_t Last(std::size_t i) const { return spans.at(i).second; }

  // "\x82\xa0" written as text: bytes no UTF-8 source can hold.
  static std::string Raw(const std::string& escaped) {
    std::string bytes;
    // Each byte takes four characters, with its two hex digits at offsets 2 and 3. An incomplete
    // escape at the end is dropped silently.
    for (std::size_t i = 0; i + 4 <= escaped.size(); i += 4) {
      bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
    }
    return bytes;
  }
};

// Field 5 is the bytes 81 81 40 81 40. Trimming by byte pairs from the right would drop the last
// 81 40, take the next 81 40 for another full-width blank and leave a lone 81. Walking whole
// characters keeps "＝@".
TEST(RecordField, TextsAreCutByBytesAndConvertedToUtf8) {
  const Record r({"SE", "7", "ﾊﾅｺ  ", "　ハナコ　　", "\t ABC \x01", "＝@　", "ｱｲｳ", "  "});
  const struct {
    const char* label;
    FieldResult<std::string> (*cut)(std::string_view, std::size_t, std::size_t);
    std::size_t field;
    const char* expected;
  } cases[] = {
      {"as is keeps trailing blanks", FieldAsIs, 2, "ﾊﾅｺ  "},
      {"as is of double-byte text", FieldAsIs, 3, "　ハナコ　　"},
      {"trimmed drops blanks and controls", FieldTrimmed, 4, "ABC"},
      {"trimmed keeps full-width blanks", FieldTrimmed, 3, "　ハナコ　　"},
      {"trimmed half-width kana", FieldTrimmed, 6, "ｱｲｳ"},
      {"trimmed wide drops full-width blanks", FieldTrimmedWide, 3, "ハナコ"},
      // The trail byte of ＝ (0x81 0x81) and the following @ (0x40) are no full-width blank.
      {"trimmed wide never splits a character", FieldTrimmedWide, 5, "＝@"},
      {"trimmed wide of blanks", FieldTrimmedWide, 7, ""},
      {"trimmed of blanks", FieldTrimmed, 7, ""},
  };
  for (const auto& c : cases) {
    const auto result = c.cut(r.sjis, r.First(c.field), r.Last(c.field));
    ASSERT_TRUE(result.ok()) << c.label;
    EXPECT_EQ(result.value, c.expected) << c.label;
  }
  // Characters 1-3 of the record.
  EXPECT_EQ(FieldAsIs(r.sjis, 1, 3).value, "SE7");
  EXPECT_EQ(FieldBytes(r.sjis, 3, 3).value, "7");
}

// TrimDbcs works on Shift-JIS and the field answers in UTF-8, so its result is converted before
// the two are compared. The trail byte of both ソ and 表 is 5C, the code of a backslash, which must
// not be taken for a character of its own.
TEST(RecordField, TrimmedWideTrimsAsTrimDbcs) {
  for (const std::string utf8 : {"　 ソ表　", "\x7f" "ハ\x7f", "＝", " ー ", "ab　c　", "　"}) {
    const std::string sjis = Utf8ToSjis(utf8);
    const auto result = FieldTrimmedWide(sjis, 1, sjis.size());
    ASSERT_TRUE(result.ok()) << utf8;
    EXPECT_EQ(result.value, platform::SjisToUtf8(TrimDbcs(sjis))) << utf8;
  }
  // A lead byte closing the field counts as a character of its own, as TrimDbcs has it, and
  // does not convert.
  const std::string cut = Utf8ToSjis("ハナ").substr(0, 3);
  // The three bytes are 83 6E 83: a whole ハ and the lead byte of ナ.
  EXPECT_EQ(FieldTrimmedWide(cut, 1, 3).status, FieldStatus::NotConvertible);
}

// FieldNumber stays ok and stores 0 for text that is no number, so its result cannot tell "0" from
// "1x"; FieldStrictNumber can, through NotANumber. Blanks are accepted only in front of the sign
// or digits, so "  -42" is a number while "12 " and "- 5" are not. A value one above the 32-bit
// maximum becomes 0 and is not clamped.
TEST(RecordField, NumbersSkipLeadingBlanksAndTakeASign) {
  const struct {
    const char* text;
    std::int32_t number;  // what Number stores
    bool strictOk;        // whether Strict number accepts it
  } cases[] = {
      {"0042", 42, true},   {"  -42", -42, true}, {"+7", 7, true},     {"-0", 0, true},
      {"12 ", 0, false},    {"   ", 0, false},    {"1x", 0, false},    {"- 5", 0, false},
      {"-", 0, false},      {"1-", 0, false},     {"\t5", 0, false},   {"１２", 0, false},
      {"2147483647", 2147483647, true},           {"2147483648", 0, false},
      {"-2147483648", -2147483647 - 1, true},
  };
  for (const auto& c : cases) {
    const Record r({"HR", c.text});
    const auto number = FieldNumber(r.sjis, r.First(1), r.Last(1));
    ASSERT_TRUE(number.ok()) << c.text;
    EXPECT_EQ(number.value, c.number) << c.text;
    const auto strict = FieldStrictNumber(r.sjis, r.First(1), r.Last(1));
    EXPECT_EQ(strict.ok(), c.strictOk) << c.text;
    if (c.strictOk) {
      EXPECT_EQ(strict.value, c.number) << c.text;
    } else {
      EXPECT_EQ(strict.status, FieldStatus::NotANumber) << c.text;
    }
  }
}

// The same lenient rule holds in 64 bits: blanks, a stray letter and a value one above the maximum
// all give 0 with an ok status.
TEST(RecordField, BigNumbersHoldTenDigitsBeyondThirtyTwoBits) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"3000000000", 3000000000LL}, {"0000012345", 12345}, {"          ", 0}, {"12345678x0", 0},
      {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", 0},
  };
  for (const auto& c : cases) {
    const Record r({"HN", c.text});
    const auto result = FieldBigNumber(r.sjis, r.First(1), r.Last(1));
    ASSERT_TRUE(result.ok()) << c.text;
    EXPECT_EQ(result.value, c.value) << c.text;
  }
}

// A field without a valid date is no failure: the status stays ok and the value is empty. Blanks
// are not read as zeros, so "2024 3 9" is no date, and the calendar is checked, so 29 February
// exists in 2024 but not in 2023.
TEST(RecordField, DatesOfEightDigitsOrNoDate) {
  using std::chrono::year_month_day;
  const struct {
    const char* text;
    std::optional<platform::Date> date;
  } cases[] = {
      {"20240229", year_month_day{year(2024), month(2), day(29)}},
      {"20230229", std::nullopt},
      {"        ", std::nullopt},
      {"2024 3 9", std::nullopt},
      {"00000000", std::nullopt},
  };
  for (const auto& c : cases) {
    const Record r({"RA", c.text});
    const auto date = FieldDate(r.sjis, r.First(1), r.Last(1));
    ASSERT_TRUE(date.ok()) << c.text;
    EXPECT_EQ(date.value, c.date) << c.text;
    EXPECT_EQ(FieldDateOrKeep(r.sjis, r.First(1), r.Last(1)).value, c.date) << c.text;
  }
}

TEST(RecordField, FieldsOutsideTheRecordFailForEveryConversion) {
  const std::string record = "SE720240309";  // a record cut short after 11 characters
  // In order: the end one byte past the record, the start already past it, position 0 although
  // counting begins at 1, and the last position before the first.
  const struct {
    std::size_t first, last;
  } ranges[] = {{4, 12}, {12, 19}, {0, 3}, {5, 4}};
  for (const auto& range : ranges) {
    const std::string label = std::to_string(range.first) + "-" + std::to_string(range.last);
    EXPECT_EQ(FieldBytes(record, range.first, range.last).status, FieldStatus::OutsideRecord) << label;
    EXPECT_EQ(FieldAsIs(record, range.first, range.last).status, FieldStatus::OutsideRecord) << label;
    EXPECT_EQ(FieldTrimmed(record, range.first, range.last).status, FieldStatus::OutsideRecord) << label;
    EXPECT_EQ(FieldTrimmedWide(record, range.first, range.last).status, FieldStatus::OutsideRecord) << label;
    EXPECT_EQ(FieldNumber(record, range.first, range.last).status, FieldStatus::OutsideRecord) << label;
    EXPECT_EQ(FieldStrictNumber(record, range.first, range.last).status, FieldStatus::OutsideRecord) << label;
    EXPECT_EQ(FieldBigNumber(record, range.first, range.last).status, FieldStatus::OutsideRecord) << label;
    EXPECT_EQ(FieldDate(record, range.first, range.last).status, FieldStatus::OutsideRecord) << label;
  }
  // The last character of the record is still inside.
  EXPECT_EQ(FieldDate(record, 4, 11).value, (std::chrono::year_month_day{year(2024), month(3), day(9)}));
}

// One bad byte fails the whole field, even between valid ones as in 41 80 42; no partial text is
// accepted as a success. Field 3 is 83 6E 83, so ending it one byte earlier leaves exactly ハ.
TEST(RecordField, BytesThatAreNoShiftJisFail) {
  // 0x80 and 0xA0 start no character; a lead byte at the field's end cuts a character in two.
  const Record r({"SE", "\\x41\\x80\\x42", "\\xa0", "\\x83\\x6e\\x83"});
  for (std::size_t field : {1u, 2u, 3u}) {
    EXPECT_EQ(FieldAsIs(r.sjis, r.First(field), r.Last(field)).status, FieldStatus::NotConvertible) << field;
    EXPECT_EQ(FieldTrimmed(r.sjis, r.First(field), r.Last(field)).status, FieldStatus::NotConvertible) << field;
    EXPECT_EQ(FieldTrimmedWide(r.sjis, r.First(field), r.Last(field)).status, FieldStatus::NotConvertible) << field;
  }
  // The whole character converts when the field takes both its bytes.
  EXPECT_EQ(FieldAsIs(r.sjis, r.First(3), r.Last(3) - 1).value, "ハ");
}

}  // namespace
