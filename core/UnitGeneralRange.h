#pragma once
// Range checks shared by the arithmetic of UnitGeneral: a value that cannot be held is a range
// error for the caller, never a silently wrapped number.

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

// The value (already rounded or truncated by the caller) as a 32-bit integer.
inline std::int32_t CheckedInt32(double value, const char* what) {
  if (!(value >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        value <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
    throw std::out_of_range(std::string(what) + ": value out of 32-bit range");
  }
  return static_cast<std::int32_t>(value);
}

inline std::int32_t CheckedInt32(std::int64_t value, const char* what) {
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    throw std::out_of_range(std::string(what) + ": value out of 32-bit range");
  }
  return static_cast<std::int32_t>(value);
}

// The value (already truncated by the caller) as a 64-bit integer.
inline std::int64_t CheckedInt64(double value, const char* what) {
  // 2^63 is exactly representable; every double below it converts.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) {
    throw std::out_of_range(std::string(what) + ": value out of 64-bit range");
  }
  return static_cast<std::int64_t>(value);
}
