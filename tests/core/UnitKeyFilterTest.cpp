/*
 * Runs three key filters over one table of characters, each row giving the answer expected from
 * the integer, decimal and signed-decimal filter in turn.
 */
#include "core/UnitKeyFilter.h"

#include <gtest/gtest.h>

namespace {

// The flags widen from left to right in every row: '5' passes all three filters, '.' the last two,
// '-' only the last.
struct KeyCase {
  char32_t key;
  bool intOnly;
  bool floatOnly;
  bool floatAndMinus;
};

class UnitKeyFilter : public ::testing::TestWithParam<KeyCase> {};

TEST_P(UnitKeyFilter, DecidesEachCharacter) {
  const KeyCase& c = GetParam();
  // EXPECT rather than ASSERT, so a wrong answer from one filter still lets the other two be
  // checked for the same key.
  EXPECT_EQ(PermitIntOnly(c.key), c.intOnly);
  EXPECT_EQ(PermitFloatOnly(c.key), c.floatOnly);
  EXPECT_EQ(PermitFloatOnlyAndMinus(c.key), c.floatAndMinus);
}

// 0x10030 cut to 16 bits would be 0x0030, the digit '0', so its row fails if a filter narrows the
// key before comparing.
INSTANTIATE_TEST_SUITE_P(
    Characters, UnitKeyFilter,
    ::testing::Values(KeyCase{U'\b', true, true, true},     // backspace always
                      KeyCase{U'0', true, true, true}, KeyCase{U'5', true, true, true},
                      KeyCase{U'9', true, true, true},
                      KeyCase{U'.', false, true, true},
                      KeyCase{U'-', false, false, true},
                      KeyCase{U'/', false, false, false},   // just below '0'
                      KeyCase{U':', false, false, false},   // just above '9'
                      KeyCase{U'+', false, false, false}, KeyCase{U',', false, false, false},
                      KeyCase{U'e', false, false, false}, KeyCase{U' ', false, false, false},
                      KeyCase{U'\r', false, false, false}, KeyCase{U'\t', false, false, false},
                      KeyCase{U'０', false, false, false},  // full-width digit
                      KeyCase{U'．', false, false, false},  // full-width full stop
                      KeyCase{U'ー', false, false, false}, KeyCase{0x10030, false, false, false}));

}  // namespace
