#pragma once
// One result table of the aggregation: rows in the order their key was first met, found by
// key through a hash table (the same row a search from the front would find, since a key has
// at most one row). The caller numbers the keys and the ids, so that a lookup compares two
// numbers: the scan meets a key once per race and a sire line once per horse, but the table
// once per runner. The names are kept as pointers while runs are counted and copied into the
// rows once at the end (TakeNames), so that a runner costs no string copy.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "statistics/ClassShukeiFile.h"

template <class Row>
struct ShukeiRowId;
template <>
struct ShukeiRowId<_ShukeiKetto> {
  using Type = std::int64_t;
  static void Set(_ShukeiKetto& r, const Type& id) { r.HanshokuNo = id; }
  static void SetName(_ShukeiKetto& r, const std::string& name) { r.Name = name; }
};
template <>
struct ShukeiRowId<_ShukeiKeito> {
  using Type = std::string;
  static void Set(_ShukeiKeito& r, const Type& id) { r.KeitoID = id; }
  static void SetName(_ShukeiKeito& r, const std::string& name) { r.KeitoName = name; }
};

template <class Row>
class TShukeiTable {
 public:
  using Id = typename ShukeiRowId<Row>::Type;

  void Clear() {
    rows_.clear();
    names_.clear();
    slots_.clear();
  }
  // The rows, with the names they have taken up to the last TakeNames.
  const std::vector<Row>& Rows() const { return rows_; }

  // The row of the key numbered `keyNo` and of the id numbered `idNo` (one number for each
  // distinct key and id: the caller's), appended with zero counts, the key and the id when
  // there is none; it takes the name given (the name of the latest run counted), which must
  // stay put until TakeNames.
  Row& Find(std::int32_t keyNo, const ShukeiKey& key, std::int64_t idNo, const Id& id, const std::string& name) {
    if ((rows_.size() + 1) * 4 > slots_.size() * 3) Grow();
    Slot* slot = &slots_[SlotOf(keyNo, idNo)];
    if (slot->row < 0) {
      *slot = Slot{idNo, keyNo, static_cast<std::int32_t>(rows_.size())};
      Row& added = rows_.emplace_back();
      added.CourseKey = key.CourseKey;
      added.TrackKey = key.TrackKey;
      added.KyoriKey = key.KyoriKey;
      added.BabaKey = key.BabaKey;
      ShukeiRowId<Row>::Set(added, id);
      names_.push_back(&name);
    }
    const auto at = static_cast<std::size_t>(slot->row);
    names_[at] = &name;
    return rows_[at];
  }

  // The index of the row of the key and id numbers, -1 when there is none; and the runs of a
  // row by index (0 for -1). They only read.
  std::int32_t RowOf(std::int32_t keyNo, std::int64_t idNo) const {
    return slots_.empty() ? -1 : slots_[SlotOf(keyNo, idNo)].row;
  }
  std::int32_t RunsOf(std::int32_t row) const { return row >= 0 ? rows_[static_cast<std::size_t>(row)].RaceCount : 0; }

  // Copies the names given since the last call into their rows.
  void TakeNames() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (names_[i] == nullptr) continue;
      ShukeiRowId<Row>::SetName(rows_[i], *names_[i]);
      names_[i] = nullptr;
    }
  }

 private:
  // Open addressing with linear probing over a power-of-two array, at most three quarters full.
  struct Slot {
    std::int64_t id = 0;
    std::int32_t key = 0;
    std::int32_t row = -1;  // -1: free
  };
  std::size_t Home(std::int32_t keyNo, std::int64_t idNo) const {
    std::uint64_t h = static_cast<std::uint64_t>(idNo) * 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint32_t>(keyNo);
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }
  // The slot of the numbers, or the free slot where their search ends.
  std::size_t SlotOf(std::int32_t keyNo, std::int64_t idNo) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = Home(keyNo, idNo);
    while (slots_[at].row >= 0 && !(slots_[at].key == keyNo && slots_[at].id == idNo)) at = (at + 1) & mask;
    return at;
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(1024, old.size() * 2), Slot{});
    for (const Slot& s : old) {
      if (s.row < 0) continue;
      slots_[SlotOf(s.key, s.id)] = s;
    }
  }

  std::vector<Row> rows_;
  std::vector<const std::string*> names_;  // the latest name of each row, until TakeNames
  std::vector<Slot> slots_;
};
