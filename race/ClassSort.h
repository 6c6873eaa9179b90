#pragma once
// A small list of entries ordered by a value, handing back integer keys in that order. The race
// model gives the runners their popularity with it: the horse number is the key, the win odds
// the value.
//
//   sorter.PrepareSort(TorokuTosu);
//   for each runner: sorter.AddSort(umaban, 0, odds, 0, 0, 0, 0);
//   sorter.ExecSort(n);  for p in 0 .. n - 1: sorter.GetSortKey(p, 0)

#include <cstdint>
#include <vector>

struct _SortRec {
  double SortValue = 0;
  std::int32_t Key0 = 0;
  std::int32_t Key1 = 0;
  std::int32_t Key2 = 0;
  double Value0 = 0;  // carried along, never read back
  double Value1 = 0;
  double Value2 = 0;
};

class TSort {
 public:
  // `count` zeroed places and the count of added entries 0. When the places cannot be made (a
  // negative count, no memory) the error box "SORT準備エラー" is shown and nothing changes.
  void PrepareSort(std::int32_t count);
  // Counts the entry and stores it in the next prepared place; beyond the prepared places the
  // entry is dropped (it comes back from ExecSort as a zeroed entry).
  void AddSort(std::int32_t key0, std::int32_t key1, double sortValue, std::int32_t key2, double value0,
               double value1, double value2);
  // Cuts or fills the places to the entries added, then orders them by value, ascending; equal
  // values keep the order in which they were added. Answers 0 with `count` = entries added, or
  // -900 on a failure.
  std::int32_t ExecSort(std::int32_t& count);
  // Key 0, 1 or 2 of the entry at `position` (0 to count - 1) in sorted order; any other
  // position or key number throws std::out_of_range.
  std::int32_t GetSortKey(std::int32_t position, std::uint8_t keyNo) const;

  std::int32_t SortCount() const { return count_; }

 private:
  std::vector<_SortRec> entries_;
  std::int32_t count_ = 0;
};
