// The text fields converted into a kept buffer answer exactly what the value-returning ones do,
// whatever the buffer held before.

#include <gtest/gtest.h>

#include <string>

#include "import/RecordField.h"
#include "platform/CodePage.h"

namespace {

// Both ends of the range belong to the field and count from 1: in "XX  abc  XX", 3 to 9 takes the
// seven bytes "  abc  ".
struct Case {
  const char* name;
  std::string record;  // Shift-JIS
  std::size_t first, last;
};

TEST(RecordFieldInto, AgreesWithTheValueFieldsAndLeavesNothingOfTheOldText) {
  const std::string kanji = platform::Utf8ToSjis("　馬名ア　");  // full-width blanks around
  // Only the lead byte of a two-byte character is kept, so a field holding it cannot be converted.
  const std::string cut = platform::Utf8ToSjis("ア").substr(0, 1);
  // The kanji text has five characters of two bytes, so its field runs from 3 to 12. The last four
  // cases are those that fail.
  const Case cases[] = {
      {"ascii with blanks", "XX  abc  XX", 3, 9},
      {"double-byte text", "XX" + kanji + "XX", 3, 2 + kanji.size()},
      {"all blanks", "XX      XX", 3, 8},
      {"control bytes", "XX\t a\r\nXX", 3, 7},
      {"a character cut by the field's end", "XX" + cut + "XX", 3, 3},
      {"outside the record", "XXabc", 3, 9},
      {"last before first", "XXabc", 4, 3},
      {"position 0", "XXabc", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old content is longer than any result here, so a conversion that appended, or overwrote
    // only the front, would leave a visible rest.
    std::string buffer = "an old text much longer than the sixteen bytes kept inside a string";
    const auto asIs = FieldAsIs(c.record, c.first, c.last);
    EXPECT_EQ(FieldAsIsInto(c.record, c.first, c.last, buffer), asIs.status);
    EXPECT_EQ(buffer, asIs.value);

    buffer = "old";
    const auto trimmed = FieldTrimmed(c.record, c.first, c.last);
    EXPECT_EQ(FieldTrimmedInto(c.record, c.first, c.last, buffer), trimmed.status);
    EXPECT_EQ(buffer, trimmed.value);

    buffer.assign(100, 'x');
    const auto wide = FieldTrimmedWide(c.record, c.first, c.last);
    EXPECT_EQ(FieldTrimmedWideInto(c.record, c.first, c.last, buffer), wide.status);
    EXPECT_EQ(buffer, wide.value);
    // A failed conversion has to empty the buffer too, or a caller would find the hundred x's of
    // the previous content in it.
    if (!wide) {
      EXPECT_TRUE(buffer.empty());
    }
  }
  // The expected values themselves, so that the two cannot agree on a wrong answer.
  EXPECT_EQ(FieldTrimmedWide("XX" + kanji + "XX", 3, 2 + kanji.size()).value, "馬名ア");
  EXPECT_EQ(FieldTrimmed("XX  abc  XX", 3, 9).value, "abc");
  EXPECT_EQ(FieldAsIs("XX  abc  XX", 3, 9).value, "  abc  ");
  EXPECT_EQ(FieldAsIs("XX" + cut + "XX", 3, 3).status, FieldStatus::NotConvertible);
  EXPECT_EQ(FieldAsIs("XXabc", 3, 9).status, FieldStatus::OutsideRecord);
}

}  // namespace
