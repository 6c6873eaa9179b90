// The small race queries (title, last race of the day, point price) and the text and number
// rules the loaders share.

#include "race/UnitRaceQuery.h"

#include <exception>
#include <limits>

#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "core/jString.h"
#include "race/ClassRace.h"

namespace {

// The code point at `pos` and the bytes it takes; a byte that starts no valid sequence counts
// as one character of its own.
char32_t NextCodePoint(std::string_view s, std::size_t pos, std::size_t& length) {
  // The lead byte's high bits give the length: 110 means two bytes, 1110 three, 11110 four. E3 81
  // 82 keeps 3 from its lead byte, then takes six bits from each follower: 3, C1, 3042.
  const auto b = static_cast<unsigned char>(s[pos]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  // A sequence cut short by the end of the text falls back to one byte, so the loop below never
  // reads past the view.
  if (pos + n > s.size()) n = 1;
  char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t i = 1; i < n; ++i) cp = cp << 6 | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  length = n;
  // A stray byte of 0x80 or above comes back as U+FFFD, which SjisCharWidth counts as two bytes.
  return n == 1 && b >= 0x80 ? 0xFFFD : cp;
}

// Visits each character with its Shift-JIS byte span [start, end).
template <typename Visit>
void ForEachSjisChar(std::string_view utf8, Visit visit) {
  // Two offsets run side by side, `pos` in UTF-8 bytes and `sjis` in Shift-JIS bytes. For "aあ" the
  // visitor gets the spans [0,1) and [1,3). A visitor that returns false ends the walk.
  std::size_t sjis = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::size_t length = 1;
    const char32_t cp = NextCodePoint(utf8, pos, length);
    const std::size_t width = SjisCharWidth(cp);
    if (!visit(utf8.substr(pos, length), sjis, sjis + width)) return;
    sjis += width;
    pos += length;
  }
}

}  // namespace

std::string RaceKeyDetail(platform::Date kaisaiDate, std::string_view keibajoCode, int raceNo) {
  return "開催日 = " + FormatShortDate(kaisaiDate) + "\r\n競馬場 = " + std::string(keibajoCode) + "\r\nレース番号 = " +
         std::to_string(raceNo);
}

std::string CutSjisBytes(std::string_view utf8, std::size_t bytes) {
  std::string out;
  ForEachSjisChar(utf8, [&](std::string_view ch, std::size_t, std::size_t end) {
    // Stops at the first character that does not fit, even if a narrower one follows: "aあい" cut to
    // 4 gives "aあ", 3 bytes wide.
    if (end > bytes) return false;
    out += ch;
    return true;
  });
  return out;
}

std::size_t SjisWidth(std::string_view utf8) {
  std::size_t width = 0;
  ForEachSjisChar(utf8, [&](std::string_view, std::size_t, std::size_t end) {
    width = end;
    return true;
  });
  return width;
}

std::string PadSjisBytes(std::string_view utf8, std::size_t bytes, bool alignRight) {
  std::string out;
  std::size_t used = 0;
  ForEachSjisChar(utf8, [&](std::string_view ch, std::size_t, std::size_t end) {
    if (end > bytes) return false;
    out += ch;
    used = end;
    return true;
  });
  // `used` never exceeds `bytes`, so the unsigned subtraction cannot wrap. "あい" padded to 3
  // becomes "あ" and one blank.
  const std::string fill(bytes - used, ' ');
  return alignRight ? fill + out : out + fill;
}

std::string SjisByteRange(std::string_view utf8, std::size_t first, std::size_t last) {
  std::string out;
  if (first == 0 || last < first) return out;
  ForEachSjisChar(utf8, [&](std::string_view ch, std::size_t start, std::size_t end) {
    if (end > last) return false;
    // `start` counts from 0 and `first` from 1, hence the + 1. With `first` 7, a character
    // starting at offset 6 is the earliest one taken.
    if (start + 1 >= first) out += ch;
    return true;
  });
  return out;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::int32_t HexTextOr0(std::string_view text) {
  // A ninth digit would push the first one out of the 32-bit value, so longer texts are refused
  // before the loop.
  if (text.empty() || text.size() > 8) return 0;
  std::uint32_t value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return 0;
    // "3F2" builds up as 3, 63, 1010.
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  // Eight digits reach past a signed 32-bit number from 80000000 on.
  if (value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return 0;
  return static_cast<std::int32_t>(value);
}

std::int32_t DecimalTextOr0(std::string_view text) {
  return TryStrToInt(TrimBlanks(text)).value_or(0);
}

std::int32_t BaneiSuibunTenths(std::string_view turf, std::string_view dirt) {
  // Going characters "1" and "5" join to "15", hexadecimal for 21, which SuibunText shows as
  // "2.1".
  return HexTextOr0(std::string(turf) + std::string(dirt));
}

std::string SuibunText(std::int32_t tenths) {
  if (tenths == 0) return "　";
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

char PointKakakuGrade(int keibajoCode, int trackType) {
  // Above 10 the course alone decides and `trackType` is not looked at. A course outside the list
  // gives 0, which PointKakakuOfGrade prices at 100, the same as 'D'.
  if (keibajoCode > 10) {
    switch (keibajoCode) {
      case 36: case 43: case 50: return 'B';
      case 42: case 44: case 45: case 47: return 'A';
      case 30: case 35: case 46: case 48: case 54: case 55: return 'D';
      default: return 0;
    }
  }
  // Courses 01 .. 10: turf, dirt; jumps and other tracks are always D.
  static constexpr char kCentral[11][2] = {{0, 0},     {'A', 'D'}, {'A', 'B'}, {'A', 'B'}, {'B', 'C'}, {'D', 'C'},
                                           {'D', 'C'}, {'B', 'D'}, {'D', 'D'}, {'C', 'D'}, {'D', 'C'}};
  // Must come before the table lookup: DecimalTextOr0 yields 0 for an unreadable course code, and
  // a negative code would index outside the table.
  if (keibajoCode < 1) return 0;
  // Course 4 on dirt reads row 4, column 1: 'C', a price of 150.
  if (trackType == 1 || trackType == 2) return kCentral[keibajoCode][trackType - 1];
  return 'D';
}

int PointKakakuOfGrade(char grade) {
  switch (grade) {
    case 'A': return 250;
    case 'B': return 200;
    case 'C': return 150;
    default: return 100;
  }
}

// ---- TRace -----------------------------------------------------------------------------------

void TRace::MakeRaceTitle(std::string& title) const {
  title.clear();
  if (JushoKaiji > 0) title += "第" + std::to_string(JushoKaiji) + "回 ";
  title += KyosoName;
  const std::string grade = TrimText(GradeName);
  title += grade.empty() ? " " : "（" + grade + "）";
  title += ShubetsuName + " ";
  if (DecimalTextOr0(KeibajoCode) > 10) {
    // Six Shift-JIS bytes are three full-width characters. If "歳" is among them, that age part is
    // dropped and the title continues from byte 7.
    std::string joken = SjisByteRange(JokenMeisho, 1, 6).find("歳") != std::string::npos
                            ? SjisByteRange(JokenMeisho, 7, 60)
                            : SjisByteRange(JokenMeisho, 1, 60);
    // The full-width blank is three bytes in UTF-8. The search resumes at the same position
    // because the text has closed up there, so runs of blanks disappear too.
    for (std::size_t at = joken.find("　"); at != std::string::npos; at = joken.find("　", at)) joken.erase(at, 3);
    title += joken + "　";
  } else {
    title += JokenName + " ";
  }
  title += JuryoName;
}

int TRace::GetLastRaceNo() {
  // The race's own number is the answer for a day without rows or after a failure, and
  // GetPointKakaku then treats the race as the last of the day.
  int answer = RaceNo;
  try {
    if (dmdKV == nullptr) throw std::runtime_error("データモジュールがありません");
    // The cursor walk of the day's races: a day without races simply has no last row, where a
    // MAX over no rows would answer a NULL row.
    TKVTable& races = dmdKV->tblRefRace;
    races.Open();
    if (races.Seek({platform::DbValue(KaisaiDate), platform::DbValue(KeibajoCode)})) {
      int last = 0;
      do {
        // The seek gives only the date and course, so the walk itself must notice when it leaves
        // them. The number kept is that of the last row passed, not a maximum, so it depends on
        // the table's order.
        if (races.GetDate("開催年月日") != KaisaiDate || races.GetText("競馬場コード") != KeibajoCode) break;
        last = races.GetInt32("レース番号");
      } while (races.MoveNext());
      if (last != 0) answer = last;
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(kRaceException, "RaceClass - 最終レース取得", e.what(),
                           "開催日 = " + FormatShortDate(KaisaiDate) + "\r\nレース番号 = " + std::to_string(RaceNo));
  }
  return answer;
}

// The surcharges add up. On course 42 (grade A, 250), race 11 of 12 starting at "1640" gets 50 as
// the race before the last and 50 for the hour: 350, or 400 with option 1.
void TRace::GetPointKakaku(std::uint8_t option, std::string& text) {
  const int course = DecimalTextOr0(KeibajoCode);
  int price = PointKakakuOfGrade(PointKakakuGrade(course, TrackType));
  const int last = GetLastRaceNo();
  if (course > 10) {
    if (last == RaceNo + 1) price += 50;
    // A text comparison, which follows the clock as long as the times are four digits with a
    // leading zero.
    if (HassoJikoku >= "1640") price += 50;
  }
  if (last == RaceNo) price += 50;
  if (option == 1) price += 50;
  text = std::to_string(price);
}
