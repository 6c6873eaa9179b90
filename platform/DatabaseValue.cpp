/*
 * Converts stored values (null, integer, real or text) to the C++ types callers ask for, and
 * quotes names for use in SQL. Dates and times are kept as ISO-style text: the constructors format
 * them on the way in, and AsDate and AsDateTime parse them on the way out, with ParseIso doing the
 * work for both. Numbers held as text are read with std::from_chars, so the locale plays no part.
 * The numeric and date readers throw DbError for a value that does not convert, while ParseDbDate
 * and ParseDbDateTime answer nullopt and leave the decision to their caller.
 */
#include "platform/DatabaseValue.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

using namespace std::chrono;

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Shown(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string shown = "\"";
  if (text.size() <= kMax) {
    shown.append(text);
  } else {
    // With three-byte characters, byte 40 is the middle of the 14th character, so the cut steps
    // back to 39 and keeps 13 whole ones.
    std::size_t cut = kMax;  // not inside a UTF-8 sequence
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    shown.append(text.substr(0, cut)) += "...";
  }
  return shown + "\"";
}

[[noreturn]] void NotA(std::string_view what, std::string_view text) {
  throw DbError("the text " + Shown(text) + " is not " + std::string(what));
}

// Reads exactly count digits at pos, with no sign or blank accepted. A text too short answers
// false; out is only meaningful when the answer is true.
bool Digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

void AppendTwo(std::string& out, long v) {
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

}  // namespace

bool DbError::IsBusy() const {
  // SQLite's extended result codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT,
  // 517, masks to 5, which is SQLITE_BUSY.
  const int primary = code_ & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void DbValue::TooLarge() { throw DbError("an integer above the 64-bit range cannot be stored"); }

// Both become plain Text values, so a DateTime at midnight compares equal to the Date of the same
// day.
DbValue::DbValue(const Date& d) : type_(Type::Text), text_(FormatDbDate(d)) {}
DbValue::DbValue(const DateTime& t) : type_(Type::Text), text_(FormatDbDateTime(t)) {}

std::int64_t DbValue::AsInt64() const {
  switch (type_) {
    case Type::Null:
      return 0;
    case Type::Integer:
      return int_;
    case Type::Real:
      // The limits as doubles: 2^63 itself is already out of range.
      if (!(real_ >= -9223372036854775808.0 && real_ < 9223372036854775808.0)) {
        throw DbError("the number " + AsText() + " is outside the 64-bit integer range");
      }
      // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
      return static_cast<std::int64_t>(real_);
    case Type::Text: {
      std::string_view s = TrimBlanks(text_);
      // std::from_chars does not accept a leading plus sign, so it is taken off first.
      if (!s.empty() && s.front() == '+') s.remove_prefix(1);
      std::int64_t v = 0;
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // The end check refuses trailing characters, so "12.0" and "12abc" throw instead of reading
      // as 12. Blank text throws as well; only Null reads as 0.
      if (s.empty() || ec != std::errc() || end != s.data() + s.size()) NotA("a whole number", text_);
      return v;
    }
  }
  return 0;
}

std::int32_t CheckedInt32(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    throw DbError("the number " + std::to_string(v) + " is outside the 32-bit integer range");
  }
  return static_cast<std::int32_t>(v);
}

// Goes through the 64-bit reading, so the text "3000000000" parses and is then refused by the
// range check, not cut down.
std::int32_t DbValue::AsInt32() const { return CheckedInt32(AsInt64()); }

double DbValue::AsDouble() const {
  switch (type_) {
    case Type::Null:
      return 0;
    case Type::Integer:
      // Integers beyond 2^53 in size may be rounded, as a double cannot hold them all exactly.
      return static_cast<double>(int_);
    case Type::Real:
      return real_;
    case Type::Text: {
      std::string_view s = TrimBlanks(text_);
      if (!s.empty() && s.front() == '+') s.remove_prefix(1);
      double v = 0;
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      if (s.empty() || ec != std::errc() || end != s.data() + s.size()) NotA("a number", text_);
      return v;
    }
  }
  return 0;
}

std::string DbValue::AsText() const {
  switch (type_) {
    case Type::Null:
      return {};
    case Type::Integer:
      return std::to_string(int_);
    case Type::Real: {
      char buffer[64];
      // Without a precision, std::to_chars writes the shortest text that reads back as the same
      // double: 0.1 gives "0.1".
      const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, real_);
      return ec == std::errc() ? std::string(buffer, end) : std::string();
    }
    case Type::Text:
      return text_;
  }
  return {};
}

std::optional<Date> DbValue::AsDate() const {
  if (type_ == Type::Null) return std::nullopt;
  if (type_ != Type::Text) throw DbError("the number " + AsText() + " is not a date");
  // Text with a time of day is accepted and the time dropped, but that time must still be well
  // formed.
  auto d = ParseDbDate(text_);
  if (!d) NotA("a date", text_);
  return d;
}

std::optional<DateTime> DbValue::AsDateTime() const {
  if (type_ == Type::Null) return std::nullopt;
  if (type_ != Type::Text) throw DbError("the number " + AsText() + " is not a date");
  auto t = ParseDbDateTime(text_);
  if (!t) NotA("a date and time", text_);
  return t;
}

// Compares type first, without conversion: Integer 1 differs from Real 1.0 and from Text "1". Two
// Nulls are equal here, unlike in SQL.
bool DbValue::operator==(const DbValue& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::Null:
      return true;
    case Type::Integer:
      return int_ == other.int_;
    case Type::Real:
      return real_ == other.real_;
    case Type::Text:
      return text_ == other.text_;
  }
  return false;
}

std::string FormatDbDate(const Date& d) {
  const int y = static_cast<int>(d.year());
  // The text has room for four year digits. Fixed width with zero padding makes the stored texts
  // sort in date order.
  if (!d.ok() || y < 0 || y > 9999) throw DbError("a date that is not valid cannot be stored");
  // Written digit by digit: every stored row formats its dates, and snprintf is slow.
  const unsigned m = static_cast<unsigned>(d.month()), day = static_cast<unsigned>(d.day());
  const char text[10] = {static_cast<char>('0' + y / 1000),     static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10),  static_cast<char>('0' + y % 10),
                         '-',
                         static_cast<char>('0' + m / 10),       static_cast<char>('0' + m % 10),
                         '-',
                         static_cast<char>('0' + day / 10),     static_cast<char>('0' + day % 10)};
  // The array has no terminating zero, so the length must be passed.
  return std::string(text, sizeof text);
}

std::string FormatDbDateTime(const DateTime& t) {
  // floor rounds toward the past also before 1970, so the rest is never negative and the time
  // digits come out right.
  const auto day = floor<days>(t);
  std::string text = FormatDbDate(Date{day});
  const milliseconds ms = t - day;
  // Midnight is written as the date alone, which ParseIso reads back as time zero.
  if (ms.count() == 0) return text;
  const hh_mm_ss<milliseconds> hms{ms};
  text += ' ';
  AppendTwo(text, hms.hours().count());
  text += ':';
  AppendTwo(text, hms.minutes().count());
  text += ':';
  AppendTwo(text, static_cast<long>(hms.seconds().count()));
  if (const long fraction = hms.subseconds().count(); fraction != 0) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, ".%03ld", fraction);
    text += buffer;
  }
  return text;
}

namespace {

// Parses the whole text; the date part, and the time of day (zero for a date alone).
bool ParseIso(std::string_view s, Date& date, milliseconds& time) {
  int y, m, d;
  // The length test comes first because s[4] and s[7] are read directly.
  if (s.size() < 10 || !Digits(s, 0, 4, y) || s[4] != '-' || !Digits(s, 5, 2, m) || s[7] != '-' ||
      !Digits(s, 8, 2, d)) {
    return false;
  }
  date = year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)};
  // Refuses well-formed days that do not exist, such as 2023-02-29.
  if (!date.ok()) return false;
  time = milliseconds{0};
  if (s.size() == 10) return true;
  int hh, mm, ss;
  // Seconds are required: "2024-03-07 12:30" has 16 characters and fails. Either a blank or a T
  // may separate date and time.
  if (s.size() < 19 || (s[10] != ' ' && s[10] != 'T') || !Digits(s, 11, 2, hh) || s[13] != ':' ||
      !Digits(s, 14, 2, mm) || s[16] != ':' || !Digits(s, 17, 2, ss) || hh > 23 || mm > 59 ||
      ss > 59) {
    return false;
  }
  int fraction = 0;
  if (s.size() > 19) {
    if (s[19] != '.' || s.size() == 20) return false;
    int scale = 100;
    for (std::size_t i = 20; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      // The first digit counts hundreds of milliseconds, so ".5" is 500. After three digits scale
      // is 0: further ones are checked but add nothing, and ".1239" gives 123.
      fraction += (s[i] - '0') * scale;
      scale /= 10;
    }
  }
  time = hours{hh} + minutes{mm} + seconds{ss} + milliseconds{fraction};
  return true;
}

}  // namespace

std::optional<Date> ParseDbDate(std::string_view text) {
  Date date;
  milliseconds time;
  if (!ParseIso(text, date, time)) return std::nullopt;
  return date;
}

std::optional<DateTime> ParseDbDateTime(std::string_view text) {
  Date date;
  milliseconds time;
  if (!ParseIso(text, date, time)) return std::nullopt;
  // The text carries no time zone, and none is applied.
  return DateTime{local_days{date}} + time;
}

std::string QuoteIdentifier(std::string_view name) {
  // A zero byte would end the SQL text early for SQLite, so such a name is refused; the message
  // shows only the part before it.
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    throw DbError("\"" + std::string(name.substr(0, name.find('\0'))) + "\" is not a usable table or column name");
  }
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += '"';
  for (const char c : name) {
    // A quote inside the name is doubled, so that it does not end the identifier: a"b becomes
    // "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace platform
