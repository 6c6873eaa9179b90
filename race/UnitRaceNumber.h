#pragma once
// Every double of the race model (odds, rates, index values, figures read from files) becomes an
// integer only through these: NaN, infinity and values past 32 bits never reach a conversion,
// whose result would be undefined. Callers decide what a missing value means.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// Toward zero, as a cast would; nullopt for NaN, infinity and values outside 32 bits.
inline std::optional<std::int32_t> TruncToInt32(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double t = std::trunc(value);
  if (t < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      t > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(t);
}

// Halves away from zero; nullopt as above.
inline std::optional<std::int32_t> RoundToInt32(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return TruncToInt32(std::round(value));
}

inline std::int32_t TruncToInt32Or(double value, std::int32_t fallback) {
  return TruncToInt32(value).value_or(fallback);
}

inline std::int32_t RoundToInt32Or(double value, std::int32_t fallback) {
  return RoundToInt32(value).value_or(fallback);
}
