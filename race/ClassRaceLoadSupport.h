#pragma once
// What the race loaders share: checked readings of cursor fields. A value that does not fit
// the field it goes to is a failure of the load (std::out_of_range naming the column), never
// a silent wrap-around.

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/DataModuleKV.h"

namespace race_load {

// The runner's places at the four corners, first to last.
inline constexpr const char* kCornerColumns[4] = {"コーナーでの順位1", "コーナーでの順位2", "コーナーでの順位3",
                                                  "コーナーでの順位4"};

template <typename T>
T Checked(std::int64_t v, const char* column) {
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    throw std::out_of_range(std::string(column) + " = " + std::to_string(v) + " is out of range");
  return static_cast<T>(v);
}

template <typename T>
T Number(const platform::DbTable& table, const char* column) {
  return Checked<T>(table.GetInt64(column), column);
}

// The same for column `index` of a statement's row, named `column` in the message.
template <typename T>
T Number(const platform::DbStatement& row, int index, const char* column) {
  return Checked<T>(row.GetInt64(index), column);
}

// A stored number that may be text: 0 when it is no number.
inline std::int64_t Int64Or0(const platform::DbTable& table, const char* column) {
  try {
    return table.GetInt64(column);
  } catch (const platform::DbError&) {
    return 0;
  }
}

inline TKVTable& Cursors(TKVTable TdmdKV::*cursor) {
  if (dmdKV == nullptr) throw std::runtime_error("データモジュールがありません");
  return dmdKV->*cursor;
}

}  // namespace race_load
