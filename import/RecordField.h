#pragma once
// Fields of a record line of the data links, cut by byte positions and converted to the value
// a table column keeps.
//
// A record line is Shift-JIS (CP932) text of a fixed length per record kind, its closing CR LF
// included. A field is given by its 1-based first and last byte positions, both inclusive
// (characters 41-76 of an SE record are first 41, last 76), and is cut from the Shift-JIS bytes
// before anything is converted; texts come back as UTF-8.
//
// Rules every cut follows:
// - A field must lie wholly inside the record: a position before 1, a last position before the
//   first, or a last position beyond the record's end gives OutsideRecord, whatever the
//   conversion, and nothing past the end is read. A short record is thus never padded or
//   guessed at.
// - A text whose bytes do not convert from CP932 (a byte no character starts with, a double-byte
//   character cut by the field's end) gives NotConvertible; nothing is dropped.
// - Only the strict number fails on a text that is no number (NotANumber); the other
//   conversions have their own answer for it (0 or no date).
//
// These run for every field of every imported record: a field allocates nothing but its
// result, and an ASCII-only text is copied without iconv.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

enum class FieldStatus {
  Ok,
  OutsideRecord,   // the positions do not lie inside the record
  NotConvertible,  // the bytes are no CP932 text
  NotANumber,      // strict number only
};

template <typename T>
struct FieldResult {
  FieldStatus status = FieldStatus::Ok;
  T value{};

  bool ok() const { return status == FieldStatus::Ok; }
  explicit operator bool() const { return ok(); }
};

// The Shift-JIS bytes of characters first-last, unconverted.
FieldResult<std::string_view> FieldBytes(std::string_view record, std::size_t first, std::size_t last);

// As is: the characters unchanged, trailing blanks included.
FieldResult<std::string> FieldAsIs(std::string_view record, std::size_t first, std::size_t last);
// Trimmed: without leading and trailing bytes of code 32 or below (blanks, control characters).
FieldResult<std::string> FieldTrimmed(std::string_view record, std::size_t first, std::size_t last);
// Trimmed wide: trimmed as TrimDbcs does (full-width blanks too, double-byte characters kept
// whole), then converted.
FieldResult<std::string> FieldTrimmedWide(std::string_view record, std::size_t first, std::size_t last);

// The same three into a buffer the caller keeps (cleared first; its capacity is reused), for
// the column writers that run for every field of every record. `out` is empty unless Ok.
FieldStatus FieldAsIsInto(std::string_view record, std::size_t first, std::size_t last, std::string& out);
FieldStatus FieldTrimmedInto(std::string_view record, std::size_t first, std::size_t last, std::string& out);
FieldStatus FieldTrimmedWideInto(std::string_view record, std::size_t first, std::size_t last, std::string& out);

// Number: leading blanks skipped, then an optional sign and decimal digits to the end of the
// field, within 32 bits. Anything else (all blanks, trailing blanks, other characters, an
// overflow) reads as 0.
FieldResult<std::int32_t> FieldNumber(std::string_view record, std::size_t first, std::size_t last);
// Strict number: read as Number, but a text that is no number gives NotANumber (the record
// fails).
FieldResult<std::int32_t> FieldStrictNumber(std::string_view record, std::size_t first, std::size_t last);
// Big number: read as Number within 64 bits (breeding registration numbers of ten digits, money
// totals); no number reads as 0.
FieldResult<std::int64_t> FieldBigNumber(std::string_view record, std::size_t first, std::size_t last);

// Date: eight characters yyyymmdd as a date; a text that is no valid date gives no date (the
// column is set to NULL).
FieldResult<std::optional<platform::Date>> FieldDate(std::string_view record, std::size_t first, std::size_t last);
// Date or keep: read as Date; no date means the column keeps what it holds (NULL in a new row).
inline FieldResult<std::optional<platform::Date>> FieldDateOrKeep(std::string_view record, std::size_t first,
                                                                  std::size_t last) {
  return FieldDate(record, first, last);
}
