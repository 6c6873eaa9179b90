/*
 * Builds fixed-length record lines as byte strings and supplies the date and Shift-JIS helpers
 * they need. The constructor makes a blank line with its closing CR LF and head, then the
 * chainable writers overwrite fields in place. They reach the bytes through At, so a position
 * outside the record throws std::logic_error instead of writing past the buffer. The number
 * writers also throw when a value does not fit its field.
 */
#include "tools/GeneratorRecord.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/jString.h"

namespace gen {

namespace {

// Every kind the two data links deliver in this data set, with its published record length.
constexpr std::array<std::pair<std::string_view, std::size_t>, 27> kLengths{{
    {"RA", 1272},  {"SE", 555},   {"HR", 719},  {"UM", 1609}, {"NU", 1492}, {"HN", 251},   {"BT", 6889},
    {"KS", 4173},  {"BR", 545},   {"CH", 3862}, {"O1", 962},  {"O2", 2042}, {"O3", 2654},  {"O4", 4031},
    {"O5", 12293}, {"O6", 83285}, {"OA", 693},  {"DM", 303},  {"TM", 141},  {"WE", 42},    {"WH", 847},
    {"AV", 78},    {"JC", 161},   {"TC", 45},   {"CC", 50},   {"YS", 382},  {"TK", 21657},
}};

}  // namespace

std::size_t RecordLength(std::string_view kind) {
  for (const auto& [name, length] : kLengths) {
    if (name == kind) return length;
  }
  return 0;
}

// Packs the date into one number and peels off digits from the right, so 5 March 2024 becomes
// 20240305. The year must have at most four digits.
std::string DateText(Date date) {
  const int y = static_cast<int>(date.year());
  const unsigned m = static_cast<unsigned>(date.month());
  const unsigned d = static_cast<unsigned>(date.day());
  std::string text(8, '0');
  int value = y * 10000 + static_cast<int>(m) * 100 + static_cast<int>(d);
  for (int i = 7; i >= 0; --i, value /= 10) text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  return text;
}

// Keeps the last two digits only: 123 gives "23" without an error.
std::string TwoDigits(int n) {
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + n / 10 % 10);
  s[1] = static_cast<char>('0' + n % 10);
  return s;
}

// Going through sys_days carries over month and year ends: 31 January plus 1 day is 1 February.
Date AddDays(Date date, int days) { return Date{std::chrono::sys_days(date) + std::chrono::days(days)}; }

// Negative when b lies before a.
int DaysBetween(Date a, Date b) {
  return static_cast<int>((std::chrono::sys_days(b) - std::chrono::sys_days(a)).count());
}

int Weekday(Date date) { return static_cast<int>(std::chrono::weekday(std::chrono::sys_days(date)).iso_encoding()); }

// With width 3 and two double-byte characters the result is 2, because the second character would
// need bytes 3 and 4.
std::size_t FittingBytes(std::string_view sjis, std::size_t width) {
  std::size_t pos = 0;
  while (pos < sjis.size()) {
    const std::size_t size = IsDbcsLead(sjis, pos) ? 2 : 1;
    if (pos + size > width) break;
    pos += size;
  }
  return pos;
}

// An unknown kind has length 0 and must be refused before the CR LF is placed at length - 2.
Record::Record(std::string_view kind, char dataKind, Date created) {
  const std::size_t length = RecordLength(kind);
  if (length == 0 || kind.size() != 2) throw std::logic_error("unknown record kind " + std::string(kind));
  bytes_.assign(length, ' ');
  bytes_[length - 2] = '\r';
  bytes_[length - 1] = '\n';
  Raw(1, kind);
  Char(3, dataKind);
  DateAt(4, created);
}

// The last usable byte is size - 2: in a WE record of 42 bytes, a field of width 3 may start at 38
// but not at 39.
char* Record::At(std::size_t first, std::size_t width) {
  // The closing CR LF belongs to no field.
  if (first < 1 || first - 1 + width > bytes_.size() - 2) {
    throw std::logic_error("field " + std::to_string(first) + "+" + std::to_string(width) + " outside a " +
                           std::string(kind()) + " record");
  }
  return bytes_.data() + (first - 1);
}

// The whole width is rewritten, so nothing of an earlier, longer value stays behind.
Record& Record::Text(std::size_t first, std::size_t width, std::string_view sjis) {
  char* out = At(first, width);
  const std::size_t n = FittingBytes(sjis, width);
  std::memcpy(out, sjis.data(), n);
  std::memset(out + n, ' ', width - n);
  return *this;
}

// Digits are written from the right; whatever is left of value after width digits did not fit.
// Writing 123 in width 2 leaves 1 and throws.
Record& Record::Number(std::size_t first, std::size_t width, std::int64_t value) {
  char* out = At(first, width);
  if (value < 0) throw std::logic_error("negative number in an unsigned field");
  for (std::size_t i = width; i-- > 0; value /= 10) out[i] = static_cast<char>('0' + value % 10);
  if (value != 0) throw std::logic_error("number too wide for its field at " + std::to_string(first));
  return *this;
}

// Width 4 turns -15 into "-015"; the magnitude gets one digit less than the field.
Record& Record::Signed(std::size_t first, std::size_t width, std::int64_t value) {
  At(first, width)[0] = value < 0 ? '-' : '+';
  return Number(first + 1, width - 1, value < 0 ? -value : value);
}

// Width 3 turns 1000 into "3E8".
Record& Record::Hex(std::size_t first, std::size_t width, std::int64_t value) {
  char* out = At(first, width);
  if (value < 0) throw std::logic_error("negative hexadecimal number");
  for (std::size_t i = width; i-- > 0; value /= 16) out[i] = "0123456789ABCDEF"[value % 16];
  if (value != 0) throw std::logic_error("hexadecimal number too wide for its field at " + std::to_string(first));
  return *this;
}

Record& Record::Char(std::size_t position, char c) {
  *At(position, 1) = c;
  return *this;
}

Record& Record::DateAt(std::size_t first, Date date) { return Raw(first, DateText(date)); }

Record& Record::Raw(std::size_t first, std::string_view bytes) {
  std::memcpy(At(first, bytes.size()), bytes.data(), bytes.size());
  return *this;
}

}  // namespace gen
