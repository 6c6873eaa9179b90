/*
 * Converts a betting condition between its comma line and typed fields, checks the entered texts,
 * renders them for the list columns and builds the race query. Numeric texts stay as typed and are
 * parsed on use by the helpers at the top. GetRaceSql refreshes the working bounds through
 * ParseRangeBounds before composing its text; the odds band is no part of the query and is tested
 * by IsOddsInRange. The header's field list is expanded for saving, loading, emptying and
 * clearing, so a new item reaches all four, but kLaterGroups and the item count have to be
 * extended by hand.
 */
#include "autobet/ClassAutoHandleJoken.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "core/ClassConfig.h"
#include "core/UnitGeneralCodes.h"
#include "platform/DialogService.h"

TAutoHandleJoken* CurrentAutoHandleJoken = nullptr;

namespace {

constexpr int kCheckFailed = -900;

// Course codes of the areas run together, and their number.
constexpr std::array<std::string_view, 4> kAreaCourses = {
    "01020304050607080910", "303536424344454647485051545583", "42434445", "3035364647485051545583"};

// The groups of items that later versions added, each read only when the line holds more items
// than its first index; a line that ends inside a group is refused.
struct ItemGroup {
  std::size_t first;
  std::size_t last;
};
// The groups must run without a gap from 136 to 267, because LoadFromLine visits no other later
// index; a hole would leave a field with the previous line's value. A line of 142 items fills the
// first group and empties the other eighteen.
constexpr std::array<ItemGroup, 19> kLaterGroups = {{{136, 141}, {142, 147}, {148, 153}, {154, 159}, {160, 160},
                                                     {161, 172}, {173, 184}, {185, 196}, {197, 200}, {201, 204},
                                                     {205, 208}, {209, 220}, {221, 232}, {233, 244}, {245, 249},
                                                     {250, 254}, {255, 259}, {260, 261}, {262, 267}}};
constexpr std::size_t kFirstItems = 136;  // items 0..135 are in every line

// A whole decimal integer: optional sign and digits, nothing else.
std::optional<std::int64_t> ParseWhole(std::string_view text) {
  // std::from_chars accepts a minus sign but no plus, so one leading plus is removed by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Both tests are needed: from_chars stops at the first foreign character, so "12a" would pass as
  // 12, and a number too large for 64 bits shows only in ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::int64_t WholeOr(std::string_view text, std::int64_t fallback) { return ParseWhole(text).value_or(fallback); }

// A decimal read to four places (the fifth rounds halves away from zero), in ten-thousandths.
std::optional<std::int64_t> ParseFixed4(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t whole = 0;
  std::int64_t frac = 0;
  int fracDigits = 0;
  bool digits = false;
  bool point = false;
  bool roundUp = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = true;
    if (!point) {
      // Tested before the multiplication, this keeps the whole part near 10^12 at most; times
      // 10,000 that is about 10^16, well inside 64 bits.
      if (whole > 100'000'000'000LL) return std::nullopt;
      whole = whole * 10 + (c - '0');
    } else if (fracDigits < 4) {
      frac = frac * 10 + (c - '0');
      ++fracDigits;
    } else if (fracDigits == 4) {
      // Only the fifth decimal decides the rounding; later ones are still checked to be digits but
      // change nothing.
      roundUp = c >= '5';
      ++fracDigits;
    }
  }
  if (!digits) return std::nullopt;
  // Pads short fractions to four places: "2.5" has frac 5, which becomes 5000, giving 25000.
  while (fracDigits < 4) {
    frac *= 10;
    ++fracDigits;
  }
  // Rounding is done on the magnitude and the sign applied afterwards, so "1.23456" gives 12346
  // and "-1.23456" gives -12346.
  std::int64_t v = whole * 10'000 + frac + (roundUp ? 1 : 0);
  return negative ? -v : v;
}

// A from/to pair read to four places, empty sides taking the defaults 0 and 999999.
bool OddsPairValid(const std::string& from, const std::string& to) {
  const auto lo = from.empty() ? std::optional<std::int64_t>(0) : ParseFixed4(from);
  // The digits are grouped to show 999999 followed by four decimal places, the same scale
  // ParseFixed4 returns.
  const auto hi = to.empty() ? std::optional<std::int64_t>(999'999'0000) : ParseFixed4(to);
  if (!lo || !hi) return false;
  constexpr std::int64_t kMax = 999'999'0000;
  return *lo >= 0 && *lo <= kMax && *hi >= 0 && *hi <= kMax && *lo <= *hi;
}

// A from/to pair of whole numbers, empty sides taking the defaults, within [min, max], to >= from.
bool WholePairValid(const std::string& from, const std::string& to, std::int64_t fromDefault,
                    std::int64_t toDefault, std::int64_t min, std::int64_t max) {
  // An empty side takes its default, but a text that is no whole number refuses the pair. With the
  // race-number limits, "5" and an empty end are checked as 5 to 12.
  const auto lo = from.empty() ? std::optional<std::int64_t>(fromDefault) : ParseWhole(from);
  const auto hi = to.empty() ? std::optional<std::int64_t>(toDefault) : ParseWhole(to);
  if (!lo || !hi) return false;
  return *lo >= min && *lo <= max && *hi >= min && *hi <= max && *hi >= *lo;
}

int Refuse(const char* message) {
  platform::ShowWarning(message);
  return kCheckFailed;
}

// A range open on one side keeps its mark: "1600" with an empty end shows as "1600～".
std::string RangeText(const std::string& from, const std::string& to) {
  if (from.empty() && to.empty()) return "*";
  return from + "～" + to;
}

template <class T>
T ClampedBound(const std::string& text, std::int64_t emptyValue) {
  // An empty text and an unreadable one differ: the first takes emptyValue, the second 0. For a
  // 16-bit bound "70000" stops at 65535.
  const std::int64_t v = text.empty() ? emptyValue : WholeOr(text, 0);
  if (v < 0) return 0;
  if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// The items of a field's kind.
std::string ItemOf(const std::string& v) { return v; }
std::string ItemOf(bool v) { return TAutoHandleJoken::FlagToText(v); }
// std::to_string promotes the byte to int, so 7 is written as a digit and not as a character code.
std::string ItemOf(std::uint8_t v) { return std::to_string(v); }
std::string ItemOf(std::uint16_t v) { return std::to_string(v); }
std::string ItemOf(std::int32_t v) { return std::to_string(v); }

void ReadItem(std::string_view item, std::string& field) { field.assign(item); }
void ReadItem(std::string_view item, bool& field) { field = TAutoHandleJoken::TextToFlag(item); }
// Unlike the unsigned kinds below, a signed item out of range becomes 0 and does not stop the
// load.
void ReadItem(std::string_view item, std::int32_t& field) {
  const auto v = ParseWhole(item);
  field = v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max()
              ? static_cast<std::int32_t>(*v)
              : 0;
}
template <class T>
void ReadItem(std::string_view item, T& field) {
  // Text that is no number reads as 0, but a number the field cannot hold throws: "256" for an
  // 8-bit field ends the load, "abc" does not.
  const std::int64_t v = WholeOr(item, 0);
  if (v < 0 || v > std::numeric_limits<T>::max()) throw AutoHandleJokenLoadError("range error");
  field = static_cast<T>(v);
}

template <class T>
void Empty(T& field) {
  field = T{};
}

// The codes of a course list two characters at a time; a short end is no code.
std::vector<std::string> WholeCodes(std::string_view list) {
  std::vector<std::string> codes;
  // The i + 2 test drops an odd last character, so "010" yields "01" and the single "0" yields no
  // code at all.
  for (std::size_t i = 0; i + 2 <= list.size(); i += 2) codes.emplace_back(list.substr(i, 2));
  return codes;
}

bool IsTwoDigitCode(std::string_view code) {
  return code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' && code[1] <= '9';
}

}  // namespace

TAutoHandleJoken::~TAutoHandleJoken() {
  if (CurrentAutoHandleJoken == this) CurrentAutoHandleJoken = nullptr;
}

// ---- Line ---------------------------------------------------------------------------------------

std::string TAutoHandleJoken::SaveToLine() const {
  // Items are placed by their index, so an index of 268 or more in the field list would write past
  // the end of this vector.
  std::vector<std::string> items(kAutoHandleJokenItems);
#define FENLOW_AUTO_JOKEN_PUT(index, kind, name) items[index] = ItemOf(name);
  FENLOW_AUTO_HANDLE_JOKEN_FIELDS(FENLOW_AUTO_JOKEN_PUT)
#undef FENLOW_AUTO_JOKEN_PUT
  return JoinCommaText(items);
}

void TAutoHandleJoken::LoadFromLine(std::string_view line) {
  const std::vector<std::string> items = SplitCommaText(line);
  if (items.empty()) return;
  auto readField = [&](std::size_t index) {
    // Reached when the line ends among the first 136 items or inside a group already begun: 140
    // items pass the test for group 136..141 and fail at index 140.
    if (index >= items.size()) throw AutoHandleJokenLoadError("index error");
    const std::string& item = items[index];
    switch (index) {
#define FENLOW_AUTO_JOKEN_READ(i, kind, name) \
  case i:                                      \
    ReadItem(item, name);                      \
    break;
      FENLOW_AUTO_HANDLE_JOKEN_FIELDS(FENLOW_AUTO_JOKEN_READ)
#undef FENLOW_AUTO_JOKEN_READ
      default:
        break;
    }
    // Relies on item 2, the area, having been read just before item 3. For area 0 a stored "0"
    // becomes the ten codes of that area.
    if (index == 3 && (FukusuJo.empty() || FukusuJo == "0")) FukusuJo = AreaCourseList(TohyoArea, "0");
  };
  // The same object takes one line after another, so items missing from a shorter line must be
  // reset or they would keep the earlier line's values.
  auto emptyField = [&](std::size_t index) {
    switch (index) {
#define FENLOW_AUTO_JOKEN_EMPTY(i, kind, name) \
  case i:                                       \
    Empty(name);                                \
    break;
      FENLOW_AUTO_HANDLE_JOKEN_FIELDS(FENLOW_AUTO_JOKEN_EMPTY)
#undef FENLOW_AUTO_JOKEN_EMPTY
      default:
        break;
    }
  };
  for (std::size_t i = 0; i < kFirstItems; ++i) readField(i);
  for (const ItemGroup& g : kLaterGroups) {
    const bool present = items.size() > g.first;
    // The choice is made once per group, so a group is either read in full, throwing if the line
    // runs out, or emptied in full.
    for (std::size_t i = g.first; i <= g.last; ++i) present ? readField(i) : emptyField(i);
  }
}

// ---- Reset --------------------------------------------------------------------------------------

void TAutoHandleJoken::Clear() {
  // Saved first because assigning the fresh record below overwrites the course list as well.
  const std::string courses = FukusuJo;
  // Starts with every item empty and receives only the fields whose names begin with "Reserved".
  // Assigning it to the base part alone leaves the working bounds untouched.
  _AutoHandleJokenRec kept;
#define FENLOW_AUTO_JOKEN_KEEP_RESERVED(index, kind, name) \
  if constexpr (std::string_view(#name).starts_with("Reserved")) kept.name = name;
  FENLOW_AUTO_HANDLE_JOKEN_FIELDS(FENLOW_AUTO_JOKEN_KEEP_RESERVED)
#undef FENLOW_AUTO_JOKEN_KEEP_RESERVED
  static_cast<_AutoHandleJokenRec&>(*this) = std::move(kept);
  FukusuJo = courses;
  PatNo = Config != nullptr ? Config->SelectedIpatSetNo : 0;
}

// ---- Checks -------------------------------------------------------------------------------------

int TAutoHandleJoken::CheckTohyoArea() const {
  // Area 0 is a valid choice; only a negative value counts as not chosen.
  return TohyoArea >= 0 ? 0 : Refuse("投票場所が指定されていません");
}

int TAutoHandleJoken::CheckKyori() const {
  // The upper limit of 65535 matches the 16-bit distance bounds, so ParseRangeBounds need not cut
  // a value accepted here.
  return WholePairValid(Kyori1, Kyori2, 0, 9999, 0, 65535) ? 0 : Refuse("距離の指定が不正です");
}

int TAutoHandleJoken::CheckBabaJotai() const {
  return BabaJotai1 || BabaJotai2 || BabaJotai3 || BabaJotai4
             ? 0
             : Refuse("対象となる馬場状態が一つも指定されていません");
}

int TAutoHandleJoken::CheckTosu() const {
  // Runner bounds are 8 bits wide, hence the limit of 255, although an empty end counts as 99.
  return WholePairValid(Tosu1, Tosu2, 0, 99, 0, 255) ? 0 : Refuse("頭数の指定が不正です");
}

int TAutoHandleJoken::CheckRaceNo() const {
  return WholePairValid(RaceNo1, RaceNo2, 1, 12, 1, 12) ? 0 : Refuse("レース番号の指定が不正です");
}

int TAutoHandleJoken::CheckOdds1banNinki() const {
  return OddsPairValid(Odds1banNinki1, Odds1banNinki2) ? 0 : Refuse("１番人気オッズの指定が不正です");
}

int TAutoHandleJoken::CheckKakeshiki() const { return Kakeshiki > 0 ? 0 : Refuse("馬券種類が指定されていません"); }

int TAutoHandleJoken::CheckOdds() const {
  return OddsPairValid(Odds1, Odds2) ? 0 : Refuse("オッズの指定が不正です");
}

int TAutoHandleJoken::CheckHaibunKingaku() const {
  // An empty text, one that is no whole number and "0" are all refused, since the first two read
  // as 0.
  return WholeOr(HaibunKingaku, 0) != 0 ? 0 : Refuse("配分金額の値が不正です");
}

int TAutoHandleJoken::CheckJogenKingaku() const {
  if (JogenKingaku.empty()) return 0;
  const auto v = ParseWhole(JogenKingaku);
  return v && *v >= 100 ? 0 : Refuse("上限金額は100円以上か、もしくは空白でなければなりません");
}

int TAutoHandleJoken::CheckPatNo() const {
  if (PatNo == 0) return Refuse("使用する投票口座が選択されていません");
  // The account table is consulted for area 0 only; for other areas a number other than 0 is
  // enough.
  if (TohyoArea != 0) return 0;
  // Account numbers start at 1, so a number equal to the count is still valid. The bound is tested
  // before the table is indexed.
  const bool known = Config != nullptr && PatNo <= Config->IpatAccounts.Count() &&
                     !Config->IpatAccounts[PatNo].InetID.empty();
  return known ? 0 : Refuse("無効な投票口座が選択されています");
}

// ---- List texts ---------------------------------------------------------------------------------

std::string TAutoHandleJoken::GetTohyoAreaName() const {
  static constexpr std::array<const char*, 4> kNames = {"中央", "地方", "南関東", "南関東以外の地方"};
  return TohyoArea >= 0 && TohyoArea <= 3 ? kNames[static_cast<std::size_t>(TohyoArea)] : "";
}

std::string TAutoHandleJoken::GetKeibajoNames() {
  if (FukusuJo.empty() || FukusuJo == "0") FukusuJo = AreaCourseList(TohyoArea, "0");
  const std::vector<std::string> codes = WholeCodes(FukusuJo);
  if (codes.empty()) return {};
  // The comparison is by number alone, so "*" is right only while the list holds courses of its
  // own area, each once.
  if (IsAllCourses(TohyoArea, static_cast<int>(codes.size()))) return "*";
  std::string names;
  for (const std::string& code : codes) {
    if (!names.empty()) names += ",";
    names += CourseCodeToName(code);
  }
  return names;
}

std::string TAutoHandleJoken::GetRaceNoText() const { return RangeText(RaceNo1, RaceNo2); }

std::string TAutoHandleJoken::GetTrackName() const {
  static constexpr std::array<const char*, 4> kNames = {"*", "芝", "ダート", "障害"};
  // Track is unsigned, so the upper test is enough to keep the index inside the table.
  return Track <= 3 ? kNames[Track] : "";
}

std::string TAutoHandleJoken::GetKyoriText() const { return RangeText(Kyori1, Kyori2); }

std::string TAutoHandleJoken::GetBabaJotaiText() const {
  if (BabaJotai1 && BabaJotai2 && BabaJotai3 && BabaJotai4) return "*";
  std::string text;
  if (BabaJotai1) text += "良,";
  if (BabaJotai2) text += "稍,";
  if (BabaJotai3) text += "重,";
  if (BabaJotai4) text += "不良";
  // The first three names bring their own comma and the last has none: "良,稍," loses its final
  // comma, while a text ending in "不良" stays as it is.
  if (!text.empty() && text.back() == ',') text.pop_back();
  return text;
}

std::string TAutoHandleJoken::GetShubetsuText() const { return ShubetsuCode == 0 ? "*" : Shubetsu; }

std::string TAutoHandleJoken::GetJokenText() const { return JokenCode == 0 ? "*" : OldJokenNameToNew(Joken); }

std::string TAutoHandleJoken::GetJuryoText() const { return JuryoCode == 0 ? "*" : Juryo; }

std::string TAutoHandleJoken::GetTosuText() const { return RangeText(Tosu1, Tosu2); }

std::string TAutoHandleJoken::GetKakeshikiName() const {
  // The range is tested before narrowing; otherwise 256 would wrap to 0 and show the name of
  // another code.
  return Kakeshiki >= 0 && Kakeshiki <= 255 ? KakeshikiToName(static_cast<std::uint8_t>(Kakeshiki)) : "";
}

std::string TAutoHandleJoken::GetOddsText() const { return RangeText(Odds1, Odds2); }

std::string TAutoHandleJoken::GetHaibunName() const { return HaibunHaraimodoshi != 0 ? "均等払戻" : "均等配分"; }

std::string TAutoHandleJoken::GetTankaText() const { return HaibunKingaku; }

std::string TAutoHandleJoken::GetShukeiHohoName() const {
  static constexpr std::array<const char*, 3> kNames = {"こまかい集計", "ふつうの集計", "ざっくり集計"};
  return ShukeiHoho >= 0 && ShukeiHoho <= 2 ? kNames[static_cast<std::size_t>(ShukeiHoho)] : "";
}

std::string TAutoHandleJoken::GetJogenKingakuText() const {
  // A blank amount, "0" and text that is no whole number all read as 0 and show as "*".
  return WholeOr(JogenKingaku, 0) != 0 ? JogenKingaku : "*";
}

std::string TAutoHandleJoken::GetPatNoName() const {
  if (PatNo == 0) return "未設定";
  // Tested before the lookup, because for areas other than 0 the number does not refer to the IPAT
  // table.
  if (TohyoArea != 0) return "楽天銀行";
  if (Config == nullptr || PatNo > Config->IpatAccounts.Count()) return {};
  return Config->IpatAccounts[PatNo].Name;
}

// ---- Race query and odds ------------------------------------------------------------------------

void TAutoHandleJoken::ParseRangeBounds() {
  RaceNoMin = ClampedBound<std::uint8_t>(RaceNo1, 0);
  // Open race-number sides become 0 and 99 here, wider than the 1 and 12 used by CheckRaceNo.
  RaceNoMax = ClampedBound<std::uint8_t>(RaceNo2, 99);
  KyoriMin = ClampedBound<std::uint16_t>(Kyori1, 0);
  KyoriMax = ClampedBound<std::uint16_t>(Kyori2, 9999);
  TosuMin = ClampedBound<std::uint8_t>(Tosu1, 0);
  TosuMax = ClampedBound<std::uint8_t>(Tosu2, 99);
}

std::vector<std::string> TAutoHandleJoken::DistinctCourseCodes(const std::vector<std::string>& codes) {
  std::vector<std::string> distinct;
  for (const std::string& code : codes) {
    if (!IsTwoDigitCode(code)) continue;
    bool seen = false;
    // Compares against the codes already kept, so the first occurrence sets the position: "05",
    // "08", "05" gives "05", "08".
    for (const std::string& d : distinct) seen = seen || d == code;
    if (!seen) distinct.push_back(code);
  }
  return distinct;
}

AutoHandleRaceQuery TAutoHandleJoken::GetRaceSql() {
  // Must come first: the race-number and distance conditions below are written from the bounds it
  // fills.
  ParseRangeBounds();
  AutoHandleRaceQuery q;
  q.sql = "SELECT * FROM レース詳細 WHERE 開催年月日 = :開催年月日";
  const std::vector<std::string> codes = WholeCodes(FukusuJo);
  // A list too short to hold a code, such as "0", adds no course condition, which differs from a
  // list whose codes are all dropped below.
  if (!codes.empty()) {
    // Condition lines come from files the user loads: only two-digit codes reach the query,
    // and only as parameters. A list without one selects no race rather than every race.
    const std::vector<std::string> distinct = DistinctCourseCodes(codes);
    if (distinct.empty()) {
      q.sql += " AND 0 = 1";
    } else {
      q.sql += " AND 競馬場コード IN (";
      for (std::size_t i = 0; i < distinct.size(); ++i) {
        // Names count from 1 and are stored beside their codes: "0508" gives "IN (:Course1,
        // :Course2)" with "05" and "08" to bind.
        const std::string name = ":Course" + std::to_string(i + 1);
        q.sql += (i == 0 ? "" : ", ") + name;
        q.courseParams.emplace_back(name, distinct[i]);
      }
      q.sql += ")";
    }
  }
  // The values written straight into the text from here on are integers, so no text from a
  // condition line gets into the SQL.
  q.sql += " AND レース番号 BETWEEN " + std::to_string(RaceNoMin) + " AND " + std::to_string(RaceNoMax);
  switch (Track) {
    case 1:
      q.sql += " AND トラックコード BETWEEN 10 AND 22";
      break;
    case 2:
      q.sql += " AND トラックコード IN (23, 24, 25, 26, 29)";
      break;
    case 3:
      q.sql += " AND トラックコード >= 51";
      break;
    default:
      break;
  }
  q.sql += " AND 距離 BETWEEN " + std::to_string(KyoriMin) + " AND " + std::to_string(KyoriMax);
  if (ShubetsuCode != 0) q.sql += " AND 競走種別コード = " + std::to_string(ShubetsuCode);
  // This condition applies to area 0 only; for other areas a code that is set does not narrow the
  // query.
  if (JokenCode != 0 && TohyoArea == 0) q.sql += " AND 競走条件コード最若年条件 = " + std::to_string(JokenCode);
  if (JuryoCode != 0) q.sql += " AND 重量種別コード = " + std::to_string(JuryoCode);
  q.sql += " ORDER BY 発走時刻, 競馬場コード";
  return q;
}

bool TAutoHandleJoken::IsOddsInRange(double odds) const {
  // Zero is refused even though an empty lower bound is 0. The size limit keeps the scaled value
  // near 10^16, within what llround can return, and NaN or infinity has no integer to round to.
  if (odds == 0 || !std::isfinite(odds) || std::fabs(odds) > 1e12) return false;
  const auto lo = Odds1.empty() ? std::optional<std::int64_t>(0) : ParseFixed4(Odds1);
  const auto hi = Odds2.empty() ? std::optional<std::int64_t>(999'999'0000) : ParseFixed4(Odds2);
  if (!lo || !hi) return false;
  // Comparing integers avoids binary fractions: 1.1 times 10,000 may not be exactly 11000 as a
  // double, but it rounds to 11000 and so meets a bound of "1.1".
  const std::int64_t v = std::llround(odds * 10'000.0);
  return v >= *lo && v <= *hi;
}

// ---- Course lists -------------------------------------------------------------------------------

std::string TAutoHandleJoken::AreaCourseList(int area, std::string_view list) {
  // Only the exact text "0" is expanded, so callers that also treat an empty list as all courses
  // pass "0" themselves.
  if (list != "0" || area < 0 || area > 3) return std::string(list);
  return std::string(kAreaCourses[static_cast<std::size_t>(area)]);
}

bool TAutoHandleJoken::IsAllCourses(int area, int count) {
  if (area < 0 || area > 3) return false;
  // Codes are two characters wide, so the 20 characters of area 0 stand for 10 courses.
  return count == static_cast<int>(kAreaCourses[static_cast<std::size_t>(area)].size() / 2);
}
