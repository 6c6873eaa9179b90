// The sorted key list: order by value, equal values in the order added, the prepared size.

#include <gtest/gtest.h>

#include <vector>

#include "platform/ScriptedDialogService.h"
#include "race/ClassSort.h"

namespace {

// Fills a TSort with keyed values, sorts it and reads the keys back by position, table-driven for
// the orderings and singly for the prepared size and the limits. The calls run in one order:
// PrepareSort sets the places, AddSort fills them, ExecSort sorts and hands back the count, and
// GetSortKey then reads by position and key index.
struct SortCase {
  const char* name;
  int prepare;
  std::vector<std::pair<int, double>> added;  // key 0, value
  std::vector<int> expectedKeys;
};

class SortTable : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTable, KeysInOrder) {
  const SortCase& c = GetParam();
  TSort sort;
  sort.PrepareSort(c.prepare);
  // The second and third keys are multiples of the first, so an entry whose keys were not moved
  // together by the sort shows up in the checks below.
  for (const auto& [key, value] : c.added) sort.AddSort(key, key * 10, value, key * 100, 1.5, 2.5, 3.5);
  // Starts at a value no sort can give, so a count left unwritten fails.
  int count = -1;
  ASSERT_EQ(sort.ExecSort(count), 0);
  // Stops here on a mismatch, as the loop would otherwise index past the end of expectedKeys.
  ASSERT_EQ(count, static_cast<int>(c.expectedKeys.size()));
  for (int p = 0; p < count; ++p) {
    EXPECT_EQ(sort.GetSortKey(p, 0), c.expectedKeys[p]) << "position " << p;
    EXPECT_EQ(sort.GetSortKey(p, 1), c.expectedKeys[p] * 10);
    EXPECT_EQ(sort.GetSortKey(p, 2), c.expectedKeys[p] * 100);
  }
}

const SortCase kSortCases[] = {
    {"EqualValuesKeepOrder", 3, {{7, 3.5}, {2, 1.2}, {4, 3.5}}, {2, 7, 4}},
    {"UnfilledPlacesDropped", 18, {{1, 5.0}, {2, 4.0}, {3, 3.0}, {4, 2.0}, {5, 1.0}, {6, 9.0}, {7, 8.0},
                                   {8, 7.0}, {9, 6.0}, {10, 5.5}, {11, 4.5}, {12, 3.5}, {13, 2.5},
                                   {14, 1.5}, {15, 0.5}, {16, 10.0}},
     {15, 5, 14, 4, 13, 3, 12, 2, 11, 1, 10, 9, 8, 7, 6, 16}},
    {"NothingPrepared", 0, {}, {}},
    // An entry beyond the prepared places comes back zeroed and sorts before positive values.
    {"BeyondPreparedZeroed", 2, {{3, 2.0}, {5, 1.0}, {9, 0.5}}, {0, 5, 3}},
    {"NegativeBeforePositive", 3, {{1, 2.0}, {2, -1.0}, {3, 0.0}}, {2, 3, 1}},
};

INSTANTIATE_TEST_SUITE_P(Sort, SortTable, ::testing::ValuesIn(kSortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sort, PrepareResetsCount) {
  TSort sort;
  sort.PrepareSort(2);
  sort.AddSort(1, 0, 1.0, 0, 0, 0, 0);
  sort.PrepareSort(2);
  int count = -1;
  EXPECT_EQ(sort.ExecSort(count), 0);
  EXPECT_EQ(count, 0);
}

TEST(Sort, NegativePrepareShowsBox) {
  platform::ScopedScriptedDialogs dialogs;
  TSort sort;
  sort.PrepareSort(2);
  sort.AddSort(4, 0, 1.0, 0, 0, 0, 0);
  // A negative size leaves the list as it was, unlike the second PrepareSort(2) in
  // PrepareResetsCount, which empties it.
  sort.PrepareSort(-1);
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  EXPECT_EQ(dialogs->boxes()[0].text, "SORT準備エラー");
  EXPECT_EQ(dialogs->boxes()[0].icon, platform::MsgIcon::Error);
  // The count is not reset: the entry added before is still there.
  int count = -1;
  EXPECT_EQ(sort.ExecSort(count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(sort.GetSortKey(0, 0), 4);
}

TEST(Sort, OutOfRangeThrows) {
  TSort sort;
  sort.PrepareSort(1);
  sort.AddSort(1, 0, 1.0, 0, 0, 0, 0);
  // With one entry, position 0 and key indexes 0 to 2 are the whole valid range.
  int count = 0;
  sort.ExecSort(count);
  EXPECT_THROW(sort.GetSortKey(1, 0), std::out_of_range);
  EXPECT_THROW(sort.GetSortKey(-1, 0), std::out_of_range);
  EXPECT_THROW(sort.GetSortKey(0, 3), std::out_of_range);
}

}  // namespace
