#pragma once
// Values as the racing databases hold them, and the error every database call throws.
//
// The database files are SQLite. Their values are stored in four forms:
//   - integers as 64-bit integers (byte, short and long columns, money and registration
//     numbers alike);
//   - doubles;
//   - text in UTF-8 (SQLite does not enforce the widths of the text columns: a text longer
//     than its column's declared width is stored whole);
//   - dates as ISO text: "YYYY-MM-DD" for a date, "YYYY-MM-DD HH:MM:SS" for a date and time.
//     A date and time at midnight is written as the date alone, so that a date and the same
//     day at 00:00 are one value in a key (as they are in the program's date arithmetic);
//     milliseconds, when a time has any, follow as ".mmm".
// NULL is a fifth state of every column.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace platform {

// Any failure of the database layer: a file that cannot be opened or is not a database, an
// SQL error, a busy database, a misuse of a cursor (no current row, not in edit mode, unknown
// column). The message names the database file where there is one.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message, int code = 0)
      : std::runtime_error(message), code_(code) {}
  // SQLite's extended result code, or 0 when the layer itself refused the call.
  int Code() const { return code_; }
  // True when another connection holds the database's write lock (SQLITE_BUSY or
  // SQLITE_LOCKED): the call was refused at once instead of waiting.
  bool IsBusy() const;

 private:
  int code_;
};

// A whole number narrowed to 32 bits; DbError when it lies outside that range.
std::int32_t CheckedInt32(std::int64_t v);

// One value to bind or store: NULL, an integer, a double or a text. Dates and date-times
// become their ISO text when the value is made.
class DbValue {
 public:
  enum class Type : std::uint8_t { Null, Integer, Real, Text };

  DbValue() noexcept = default;
  DbValue(std::nullptr_t) noexcept {}
  template <std::integral T>
  DbValue(T v) : type_(Type::Integer), int_(ToInt64(v)) {}
  DbValue(double v) noexcept : type_(Type::Real), real_(v) {}
  DbValue(std::string_view v) : type_(Type::Text), text_(v) {}
  DbValue(const char* v) : type_(Type::Text), text_(v) {}
  DbValue(std::string v) noexcept : type_(Type::Text), text_(std::move(v)) {}
  DbValue(const Date& d);      // throws DbError for an invalid date
  DbValue(const DateTime& t);  // throws DbError outside the years 0000-9999

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::Null; }

  // The stored form, unconverted (valid for the matching type only).
  std::int64_t IntegerValue() const { return int_; }
  double RealValue() const { return real_; }
  const std::string& TextValue() const { return text_; }

  // Conversions, the same for statement columns and cursor fields:
  //   integers: NULL is 0; a double is truncated; a text must be a whole decimal number;
  //   AsInt32 refuses a value outside the 32-bit range;
  //   AsDouble: NULL is 0; a text must be a decimal number;
  //   AsText: NULL is ""; numbers in decimal;
  //   AsDate/AsDateTime: NULL is nullopt; a text must be ISO (a date-time's time is dropped by
  //   AsDate, a date alone is midnight for AsDateTime); a number is not a date.
  // A value that does not convert throws DbError.
  std::int64_t AsInt64() const;
  std::int32_t AsInt32() const;
  double AsDouble() const;
  std::string AsText() const;
  std::optional<Date> AsDate() const;
  std::optional<DateTime> AsDateTime() const;

  // Same type and same stored value.
  bool operator==(const DbValue& other) const;

  // In-place setters that keep the text's buffer for reuse (the cursors' row buffers).
  void SetNull() { type_ = Type::Null; }
  void SetInteger(std::int64_t v) { type_ = Type::Integer; int_ = v; }
  void SetReal(double v) { type_ = Type::Real; real_ = v; }
  void SetText(std::string_view v) { type_ = Type::Text; text_.assign(v.data(), v.size()); }
  // Makes the value a text and hands out its buffer, holding the old text, to be filled in
  // place.
  std::string& SetTextInPlace() {
    type_ = Type::Text;
    return text_;
  }

 private:
  template <std::integral T>
  static std::int64_t ToInt64(T v) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
      if (v > static_cast<T>(std::numeric_limits<std::int64_t>::max())) TooLarge();
    }
    return static_cast<std::int64_t>(v);
  }
  [[noreturn]] static void TooLarge();

  Type type_ = Type::Null;
  union {
    std::int64_t int_ = 0;
    double real_;
  };
  std::string text_;
};

// ISO text of dates as the databases store them (see the top of this file).
std::string FormatDbDate(const Date& d);
std::string FormatDbDateTime(const DateTime& t);
// Reads "YYYY-MM-DD", optionally followed by " HH:MM:SS" or "THH:MM:SS" and ".fff"; nullopt for
// anything else or an impossible date or time.
std::optional<Date> ParseDbDate(std::string_view text);
std::optional<DateTime> ParseDbDateTime(std::string_view text);

// A table or column name as an SQL identifier: in double quotes, any double quote doubled.
// Names are the program's own (Japanese, with U+3000, beginning with a digit); an empty name
// or one holding a NUL byte throws DbError.
std::string QuoteIdentifier(std::string_view name);

}  // namespace platform
