/*
 * Cuts one field out of a record's Shift-JIS bytes and turns it into text, a number or a date. The
 * converting readers all go through FieldBytes, which alone checks the positions, so a bad
 * position ends the call before any conversion. The text readers come in pairs: the Into form does
 * the work in the caller's buffer, and the plain form wraps it around a fresh string. The number
 * readers share ReadNumber and differ only in width and in how they answer a text it rejects. No
 * state is kept between calls.
 */
#include "import/RecordField.h"

#include <limits>

#include "core/UnitGeneral.h"
#include "core/jString.h"
#include "platform/CodePage.h"

namespace {

// The value stays at its default (0, empty), so a caller that reads it despite the status gets no
// stray data.
template <typename T>
FieldResult<T> Failed(FieldStatus status) {
  FieldResult<T> result;
  result.status = status;
  return result;
}

FieldStatus ConvertInto(std::string_view sjis, std::string& out) {
  return platform::TryConvert(sjis, platform::Encoding::Cp932, platform::Encoding::Utf8, out)
             ? FieldStatus::Ok
             : FieldStatus::NotConvertible;
}

// The cast matters where char is signed: a lead byte such as 0x93 would be negative there and
// count as blank.
bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Leading blanks, an optional sign, then digits to the end; nothing when that is not the text
// or the value does not fit 64 bits.
std::optional<std::int64_t> ReadNumber(std::string_view digits) {
  // "  -12" skips two blanks, takes the sign and gives -12; "12 " fails, because the digits must
  // reach the end.
  std::size_t pos = 0;
  while (pos < digits.size() && digits[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < digits.size() && (digits[pos] == '+' || digits[pos] == '-')) negative = digits[pos++] == '-';
  // Catches the empty field, the all-blank field and a lone sign.
  if (pos == digits.size()) return std::nullopt;
  // Up to 18 digits cannot leave the 64-bit range: the common case needs no check per digit.
  if (digits.size() - pos <= 18) {
    std::int64_t value = 0;
    for (; pos < digits.size(); ++pos) {
      // The subtraction is unsigned, so characters below '0' wrap to huge values and the one
      // comparison rejects both sides.
      const unsigned digit = static_cast<unsigned char>(digits[pos]) - static_cast<unsigned>('0');
      if (digit > 9) return std::nullopt;
      value = value * 10 + static_cast<std::int64_t>(digit);
    }
    return negative ? -value : value;
  }
  // Accumulated as a negative number, so that the smallest 64-bit value still reads.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  for (; pos < digits.size(); ++pos) {
    const char c = digits[pos];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tests before multiplying, as signed overflow is undefined. At -922337203685477580 a next
    // digit 8 passes and gives exactly kMin; for 9 the bound truncates to -922337203685477579, so
    // the text is rejected.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The positive range ends one short of the negative one, so 9223372036854775808 without a minus
  // does not fit and cannot be negated.
  if (value == kMin) return std::nullopt;
  return -value;
}

// Reads in 64 bits first, so 3000000000 is rejected instead of wrapping into a wrong 32-bit value.
std::optional<std::int32_t> ReadInt32(std::string_view digits) {
  const auto value = ReadNumber(digits);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*value);
}

}  // namespace

FieldResult<std::string_view> FieldBytes(std::string_view record, std::size_t first, std::size_t last) {
  if (first < 1 || last < first || last > record.size()) return Failed<std::string_view>(FieldStatus::OutsideRecord);
  // The checks above keep first - 1 from wrapping. Positions 41-76 become offset 40 and 36 bytes.
  // The view points into the record and must not outlive its bytes.
  return {FieldStatus::Ok, record.substr(first - 1, last - first + 1)};
}

FieldStatus FieldAsIsInto(std::string_view record, std::size_t first, std::size_t last, std::string& out) {
  const auto bytes = FieldBytes(record, first, last);
  if (!bytes) {
    // The buffer is reused from field to field; without this the previous field's text would pass
    // for this one's.
    out.clear();
    return bytes.status;
  }
  return ConvertInto(bytes.value, out);
}

FieldStatus FieldTrimmedInto(std::string_view record, std::size_t first, std::size_t last, std::string& out) {
  const auto bytes = FieldBytes(record, first, last);
  if (!bytes) {
    out.clear();
    return bytes.status;
  }
  // No trail byte of a double-byte character is 32 or below, so trimming bytes never splits one.
  std::string_view text = bytes.value;
  while (!text.empty() && IsControlOrBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsControlOrBlank(text.back())) text.remove_suffix(1);
  return ConvertInto(text, out);
}

FieldStatus FieldTrimmedWideInto(std::string_view record, std::size_t first, std::size_t last, std::string& out) {
  const auto bytes = FieldBytes(record, first, last);
  if (!bytes) {
    out.clear();
    return bytes.status;
  }
  return ConvertInto(TrimDbcsView(bytes.value), out);
}

FieldResult<std::string> FieldAsIs(std::string_view record, std::size_t first, std::size_t last) {
  FieldResult<std::string> result;
  result.status = FieldAsIsInto(record, first, last, result.value);
  return result;
}

FieldResult<std::string> FieldTrimmed(std::string_view record, std::size_t first, std::size_t last) {
  FieldResult<std::string> result;
  result.status = FieldTrimmedInto(record, first, last, result.value);
  return result;
}

FieldResult<std::string> FieldTrimmedWide(std::string_view record, std::size_t first, std::size_t last) {
  FieldResult<std::string> result;
  result.status = FieldTrimmedWideInto(record, first, last, result.value);
  return result;
}

FieldResult<std::int32_t> FieldNumber(std::string_view record, std::size_t first, std::size_t last) {
  const auto bytes = FieldBytes(record, first, last);
  if (!bytes) return Failed<std::int32_t>(bytes.status);
  // A rejected text still answers Ok, so a caller cannot tell it from a real 0; FieldStrictNumber
  // can.
  return {FieldStatus::Ok, ReadInt32(bytes.value).value_or(0)};
}

FieldResult<std::int32_t> FieldStrictNumber(std::string_view record, std::size_t first, std::size_t last) {
  const auto bytes = FieldBytes(record, first, last);
  if (!bytes) return Failed<std::int32_t>(bytes.status);
  const auto value = ReadInt32(bytes.value);
  if (!value) return Failed<std::int32_t>(FieldStatus::NotANumber);
  return {FieldStatus::Ok, *value};
}

FieldResult<std::int64_t> FieldBigNumber(std::string_view record, std::size_t first, std::size_t last) {
  const auto bytes = FieldBytes(record, first, last);
  if (!bytes) return Failed<std::int64_t>(bytes.status);
  return {FieldStatus::Ok, ReadNumber(bytes.value).value_or(0)};
}

FieldResult<std::optional<platform::Date>> FieldDate(std::string_view record, std::size_t first, std::size_t last) {
  const auto bytes = FieldBytes(record, first, last);
  if (!bytes) return Failed<std::optional<platform::Date>>(bytes.status);
  FieldResult<std::optional<platform::Date>> result;
  platform::Date date;
  // An invalid date leaves the default result: status Ok with an empty optional, not a failure.
  if (YmdToDate(bytes.value, date)) result.value = date;
  return result;
}
