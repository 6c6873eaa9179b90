#pragma once
// One record line of the data links as the generator writes it: Shift-JIS bytes of the kind's
// fixed length, closing CR LF included, every field at its 1-based byte positions. Fields the
// program does not read stay half-width blanks.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gen {

using Date = std::chrono::year_month_day;

// Length of a record kind, CR LF included; 0 for a kind the generator does not know.
std::size_t RecordLength(std::string_view kind);

// "yyyymmdd".
std::string DateText(Date date);
// Two decimal digits with a leading zero (course codes, race numbers).
std::string TwoDigits(int n);
Date AddDays(Date date, int days);
// Days from a to b.
int DaysBetween(Date a, Date b);
// 1 Monday ... 7 Sunday.
int Weekday(Date date);

// The longest prefix of a Shift-JIS text that fits width bytes without splitting a double-byte
// character.
std::size_t FittingBytes(std::string_view sjis, std::size_t width);

class Record {
 public:
  // A blank record of the kind with its head: kind (1-2), data kind (3), creation date (4-11).
  Record(std::string_view kind, char dataKind, Date created);

  const std::string& bytes() const { return bytes_; }
  std::string_view kind() const { return std::string_view(bytes_).substr(0, 2); }

  // The text left-aligned and padded with half-width blanks; a text longer than the field is
  // cut before the first character that does not fit whole.
  Record& Text(std::size_t first, std::size_t width, std::string_view sjis);
  // A non-negative number with leading zeros; throws std::logic_error when it does not fit.
  Record& Number(std::size_t first, std::size_t width, std::int64_t value);
  // A number with a leading sign ("+" or "-") and zeros: width includes the sign.
  Record& Signed(std::size_t first, std::size_t width, std::int64_t value);
  // Upper-case hexadecimal digits with leading zeros.
  Record& Hex(std::size_t first, std::size_t width, std::int64_t value);
  Record& Char(std::size_t position, char c);
  Record& DateAt(std::size_t first, Date date);
  // Bytes written exactly as given (their length is the width).
  Record& Raw(std::size_t first, std::string_view bytes);
  Record& DataKind(char dataKind) { return Char(3, dataKind); }
  // The bytes of a field, for callers that fill many small fields in a loop.
  char* Span(std::size_t first, std::size_t width) { return At(first, width); }
  Record& Created(Date date) { return DateAt(4, date); }

 private:
  char* At(std::size_t first, std::size_t width);

  std::string bytes_;
};

}  // namespace gen
