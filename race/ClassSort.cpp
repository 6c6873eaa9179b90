#include "race/ClassSort.h"

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/DialogService.h"

void TSort::PrepareSort(std::int32_t count) {
  try {
    if (count < 0) throw std::length_error("negative count");
    entries_.assign(static_cast<std::size_t>(count), _SortRec{});
  } catch (const std::exception&) {
    platform::ShowError("SORT準備エラー");
    return;
  }
  count_ = 0;
}

void TSort::AddSort(std::int32_t key0, std::int32_t key1, double sortValue, std::int32_t key2, double value0,
                    double value1, double value2) {
  ++count_;
  const std::size_t at = static_cast<std::size_t>(count_ - 1);
  if (at < entries_.size()) entries_[at] = _SortRec{sortValue, key0, key1, key2, value0, value1, value2};
}

std::int32_t TSort::ExecSort(std::int32_t& count) {
  try {
    entries_.resize(static_cast<std::size_t>(count_));
    // An exchange sort that swaps neighbours only when the later value is strictly smaller: the
    // order of equal values is kept, and a value that compares with nothing (NaN) stays put.
    // The lists are a race's runners, so the quadratic cost does not matter.
    for (std::size_t end = entries_.size(); end > 1; --end) {
      bool swapped = false;
      for (std::size_t i = 0; i + 1 < end; ++i) {
        if (entries_[i + 1].SortValue < entries_[i].SortValue) {
          std::swap(entries_[i], entries_[i + 1]);
          swapped = true;
        }
      }
      if (!swapped) break;
    }
  } catch (const std::exception&) {
    return -900;
  }
  count = count_;
  return 0;
}

std::int32_t TSort::GetSortKey(std::int32_t position, std::uint8_t keyNo) const {
  if (position < 0 || static_cast<std::size_t>(position) >= entries_.size()) {
    throw std::out_of_range("sorted key list: no position " + std::to_string(position));
  }
  const _SortRec& entry = entries_[static_cast<std::size_t>(position)];
  switch (keyNo) {
    case 0:
      return entry.Key0;
    case 1:
      return entry.Key1;
    case 2:
      return entry.Key2;
    default:
      throw std::out_of_range("sorted key list: no key " + std::to_string(keyNo));
  }
}
