#pragma once
// One result table of the aggregation: rows in the order their key was first met, found by
// key through a hash map (the same row a search from the front would find, since a key has at
// most one row).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "statistics/ClassShukeiFile.h"

template <class Row>
struct ShukeiRowId;
template <>
struct ShukeiRowId<_ShukeiKetto> {
  using Type = std::int64_t;
  static void Set(_ShukeiKetto& r, const Type& id, const std::string& name) {
    r.HanshokuNo = id;
    r.Name = name;
  }
};
template <>
struct ShukeiRowId<_ShukeiKeito> {
  using Type = std::string;
  static void Set(_ShukeiKeito& r, const Type& id, const std::string& name) {
    r.KeitoID = id;
    r.KeitoName = name;
  }
};

template <class Row>
class TShukeiTable {
 public:
  using Id = typename ShukeiRowId<Row>::Type;

  void Clear() {
    rows_.clear();
    index_.clear();
  }
  const std::vector<Row>& Rows() const { return rows_; }

  // The row of the key and id, appended with zero counts when there is none; it takes the keys
  // and the name given (the name of the latest run counted).
  Row& Find(const ShukeiKey& key, const Id& id, const std::string& name) {
    Key k{key.CourseKey, key.TrackKey, key.KyoriKey, key.BabaKey, id};
    auto [it, added] = index_.try_emplace(std::move(k), rows_.size());
    if (added) rows_.emplace_back();
    Row& row = rows_[it->second];
    row.CourseKey = key.CourseKey;
    row.TrackKey = key.TrackKey;
    row.KyoriKey = key.KyoriKey;
    row.BabaKey = key.BabaKey;
    ShukeiRowId<Row>::Set(row, id, name);
    return row;
  }

 private:
  struct Key {
    std::string course;
    std::int32_t track, kyori, baba;
    Id id;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept {
      std::size_t h = std::hash<std::string>{}(k.course);
      const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
      mix(std::hash<std::int64_t>{}((static_cast<std::int64_t>(k.track) << 32) ^ static_cast<std::uint32_t>(k.kyori)));
      mix(static_cast<std::size_t>(k.baba));
      mix(std::hash<Id>{}(k.id));
      return h;
    }
  };
  std::vector<Row> rows_;
  std::unordered_map<Key, std::size_t, KeyHash> index_;
};
