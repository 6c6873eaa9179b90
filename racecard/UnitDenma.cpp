// The race card's rules without a window (see UnitDenma.h).

#include "racecard/UnitDenma.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/ClassConfig.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "platform/Database.h"
#include "platform/DatabaseStatement.h"
#include "race/ClassRace.h"

namespace {

using namespace std::chrono;

// The sum goes through sys_days, so month and year ends carry over: 1 March less 14 days is 15
// February in a common year.
platform::Date AddDays(platform::Date date, int days) { return platform::Date{sys_days{date} + std::chrono::days{days}}; }

std::string TwoDigits(unsigned value) {
  char buf[8];
  // The remainder keeps the text at two digits whatever comes in, and the precision pads with a
  // zero, so 5 becomes "05".
  std::snprintf(buf, sizeof buf, "%.2u", value % 100);
  return buf;
}

// Decides which race names go under a meeting date. IsRaceListed tests a wider set of grades for
// its own filter, so a change here does not reach it.
bool IsGraded(std::string_view grade) { return grade == "A" || grade == "B" || grade == "C"; }

}  // namespace

// Zero stands both for a real 0 and for text that TryStrToInt refuses; callers that must tell the
// two apart need another way.
int TextToIntOr0(std::string_view text) {
  const std::optional<std::int32_t> value = TryStrToInt(text);
  return value ? *value : 0;
}

// The code is compared as a number, so one that cannot be read counts as 0 and falls on the
// central side.
bool IsLocalCourse(std::string_view keibajoCode) { return TextToIntOr0(keibajoCode) > 10; }

std::optional<platform::Date> QueryLatestKaisaiDate(platform::Database& db, platform::Date today) {
  platform::DbStatement q = db.Prepare(
      "SELECT MAX(開催年月日) AS 最新日付 FROM レース詳細 WHERE 競馬場コード <= '83'  AND 開催年月日 >= :開始年月日 "
      " AND データ区分 <= '7'");
  // The search has a lower bound only, so the newest date found may lie after today.
  // KaisaiBaseDate deals with that case.
  q.Bind(":開始年月日", platform::DbValue(AddDays(today, -14)));
  if (!q.Step() || q.IsNull(0)) return std::nullopt;
  return q.GetDate(0);
}

// With a newest date of the 20th and today the 18th the base is the 18th, and the two extra days
// in QueryKaisaiList still reach the 20th. With today the 25th the base is the 20th, so the list
// does not start after the last known meeting.
platform::Date KaisaiBaseDate(platform::Date newest, platform::Date today) { return today > newest ? newest : today; }

std::vector<KaisaiListItem> QueryKaisaiList(platform::Database& db, platform::Date base, int fromDays) {
  platform::DbStatement q = db.Prepare(
      "SELECT 開催年月日, 競馬場コード, 競走名略称10文字, グレードコード FROM レース詳細 WHERE データ区分 <= '7' "
      " AND 競馬場コード <= '83'  AND レース番号 <= 12  AND 開催年月日 >= :開始年月日  AND 開催年月日 <= :終了年月日 "
      "ORDER BY 開催年月日 DESC");
  q.Bind(":開始年月日", platform::DbValue(AddDays(base, -fromDays)));
  q.Bind(":終了年月日", platform::DbValue(AddDays(base, 2)));
  std::vector<KaisaiListItem> list;
  while (q.Step()) {
    const std::optional<platform::Date> date = q.GetDate(0);
    if (!date) continue;
    // The query gives one row per race with the dates in descending order, so comparing with the
    // last item is enough to group them. Without that order one date could appear as several
    // items.
    if (list.empty() || list.back().KaisaiDate != *date) list.push_back({*date, {}, {}});
    KaisaiListItem& item = list.back();
    item.KeibajoCodes += q.GetText(1);
    if (IsGraded(q.GetText(3))) {
      if (!item.JushoNames.empty()) item.JushoNames += " / ";
      item.JushoNames += q.GetText(2);
    }
  }
  return list;
}

std::string FormatKaisaiDate(platform::Date date) {
  // ISO numbering runs from Monday as 1 to Sunday as 7, and WeekdayToName is handed that number.
  const unsigned day = std::chrono::weekday(sys_days{date}).iso_encoding();
  return TwoDigits(static_cast<unsigned>(date.month())) + "月" + TwoDigits(static_cast<unsigned>(date.day())) + "日" +
         WeekdayToName(static_cast<int>(day));
}

// An empty list also gives 0, so the caller has to check for items before it uses the result as an
// index.
int SelectKaisaiIndex(const std::vector<KaisaiListItem>& list, platform::Date today) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].KaisaiDate == today) return static_cast<int>(i);
  }
  return list.size() >= 2 ? 1 : 0;
}

std::vector<RaceListItem> QueryRaceList(platform::Database& db, platform::Date date, int orderIndex) {
  std::string sql =
      "SELECT データ区分, 開催年月日, 競馬場コード, レース番号,   競走名略称10文字, グレードコード, 競走種別コード, "
      "競走記号コード,   重量種別コード, 競走条件コード最若年条件,   競走条件名称, 距離, トラックコード, 発走時刻, 登録頭数 "
      "FROM レース詳細 WHERE データ区分 <= '7'  AND 競馬場コード <= '83'  AND レース番号 <= 12   AND 開催年月日 = "
      ":開催年月日 ";
  // Any order index other than 0 sorts by post time; course and race number then settle the order
  // of races that start together.
  sql += orderIndex == 0 ? "ORDER BY 競馬場コード, レース番号" : "ORDER BY 発走時刻, 競馬場コード, レース番号";
  platform::DbStatement q = db.Prepare(sql);
  q.Bind(":開催年月日", platform::DbValue(date));
  std::vector<RaceListItem> list;
  while (q.Step()) {
    RaceListItem r;
    r.DataKubun = q.GetText(0);
    r.KaisaiDate = q.GetDate(1).value_or(date);
    r.KeibajoCode = q.GetText(2);
    r.RaceNo = q.GetInt32(3);
    r.KyosoName10 = q.GetText(4);
    r.GradeCode = q.GetText(5);
    r.ShubetsuCode = q.GetInt32(6);
    r.KigoCode = q.GetText(7);
    r.JuryoCode = q.GetInt32(8);
    r.JokenCode = q.GetInt32(9);
    r.JokenMeisho = q.GetText(10);
    r.Kyori = q.GetInt32(11);
    const std::int32_t track = q.GetInt32(12);
    // A value outside one byte becomes 0 instead of wrapping in the cast, which would turn 266
    // into the unrelated track code 10.
    r.TrackCode = static_cast<std::uint8_t>(track >= 0 && track <= 255 ? track : 0);
    r.HassoJikoku = q.GetText(13);
    r.TorokuTosu = q.GetInt32(14);
    list.push_back(std::move(r));
  }
  return list;
}

// The filters add up: each test can only reject, and a race is listed when none does. With both
// showJRA and showNAR off nothing is listed.
bool IsRaceListed(const RaceListItem& item, const RaceListFilter& filter) {
  const bool local = IsLocalCourse(item.KeibajoCode);
  if (!filter.showJRA && !local) return false;
  if (!filter.showNAR && local) return false;
  // Hiding applies only to races on the date of filter.now; races of other dates stay, whatever
  // their post time.
  if (filter.hideAfter && item.KaisaiDate == platform::DateOf(filter.now)) {
    // Division "9" disappears at once, without waiting for the post time.
    if (item.DataKubun == "9") return false;
    // The post time is read as one number and split: "1545" gives 15 hours and 45 minutes, and
    // with jokenNN "30" the limit is 16:15.
    const int hhmm = TextToIntOr0(item.HassoJikoku);
    const platform::DateTime limit = platform::StartOf(item.KaisaiDate) + hours{hhmm / 100} + minutes{hhmm % 100} +
                                     minutes{TextToIntOr0(filter.jokenNN)};
    // Passing the limit is not enough. A race whose division is not yet 6 or 7 stays listed
    // however late it is, and at exactly the limit a race still shows.
    if (filter.now > limit && (item.DataKubun == "6" || item.DataKubun == "7")) return false;
  }
  if (filter.jushoOnly) {
    static constexpr std::string_view kJusho[] = {"A", "B", "C", "D", "F", "G", "H", "P", "Q", "R"};
    bool graded = false;
    for (std::string_view g : kJusho) graded = graded || item.GradeCode == g;
    if (!graded) return false;
  }
  return true;
}

// The order must match kRaceListWidths, column by column. The two empty texts fill columns 10 and
// 11, which have width 0, and keep the race condition in column 12. The length test before the
// minutes is needed because substr throws when its start lies beyond the end of a short post time.
std::array<std::string, kRaceListCols> RaceListRow(const RaceListItem& item) {
  const bool local = IsLocalCourse(item.KeibajoCode);
  const std::string& t = item.HassoJikoku;
  return {FormatShortDate(item.KaisaiDate),
          item.KeibajoCode,
          CourseCodeToName(item.KeibajoCode),
          std::to_string(item.RaceNo),
          t.substr(0, 2) + ":" + (t.size() > 2 ? t.substr(2, 2) : std::string()),
          item.KyosoName10,
          TrackCodeToName(item.TrackCode),
          std::to_string(item.Kyori),
          std::to_string(item.TorokuTosu),
          ShubetsuCodeToName(item.ShubetsuCode),
          {},
          {},
          local ? item.JokenMeisho : JokenCodeToName(item.JokenCode)};
}

// Times are compared as text once the colon is dropped, which works only while both sides are
// zero-padded to four digits. With rows "10:05" and "10:35" and now "1010", "1005" is not later
// but "1035" is, so row 2 is chosen.
int SelectRaceRowIndex(const std::vector<std::string>& postTimes, bool today, const std::string& nowHHNN) {
  if (postTimes.empty()) return 0;
  if (!today) return 1;
  for (std::size_t i = 0; i < postTimes.size(); ++i) {
    std::string hhnn;
    for (char c : postTimes[i]) {
      if (c != ':') hhnn += c;
    }
    if (hhnn > nowHHNN) return static_cast<int>(i) + 1;
  }
  return static_cast<int>(postTimes.size());
}

bool ShouldFetchSokuho(bool autoGet, int intervalMinutes, platform::DateTime last, platform::DateTime now,
                       std::string_view dataKubun) {
  if (!autoGet) return false;
  // The difference is cut to whole seconds, so with an interval of 5 minutes 299.9 seconds count
  // as 299 and do not fetch yet. Taking the absolute value means a last fetch that lies in the
  // future does not block fetching for good.
  const auto seconds = std::llabs(duration_cast<std::chrono::seconds>(now - last).count());
  // The interval is widened before it is multiplied, so a large setting cannot overflow. A
  // division that is no number counts as 0 and allows the fetch.
  return seconds >= static_cast<long long>(intervalMinutes) * 60 && TextToIntOr0(dataKubun) <= 5;
}

bool ShouldFetchOdds(bool autoGet, std::string_view oddsDataKubun) {
  // Odds whose division is no number count as 0, thus as not final, and are fetched.
  return autoGet && TextToIntOr0(oddsDataKubun) < 4;
}

// A width outside the range is not moved to the nearer end: 1000 gives 384, not 896.
int DenmaPageWidth(int stored) { return stored >= 384 && stored <= 896 ? stored : 384; }

std::optional<SelectColumnsLayout> SelectColumnsFor(int betType) {
  SelectColumnsLayout l;
  switch (betType) {
    case 1: l = {{16, 16, 24, 0, 0}, 0, {"1着", nullptr, nullptr, nullptr}, {0, -1, -1}, false}; break;
    case 2: l = {{16, 16, 24, 0, 0}, 0, {"馬", nullptr, nullptr, nullptr}, {0, -1, -1}, false}; break;
    // Only this type uses column 6: columns 2 to 5 shrink to width 0 and the tick box for equal
    // brackets is shown.
    case 3: l = {{16, 0, 0, 0, 0}, 24, {nullptr, nullptr, nullptr, "枠"}, {2, -1, -1}, true}; break;
    case 4:
    case 5: l = {{16, 16, 24, 24, 0}, 0, {"馬1", "馬2", nullptr, nullptr}, {0, 0, -1}, false}; break;
    case 6: l = {{16, 16, 24, 24, 0}, 0, {"1着", "2着", nullptr, nullptr}, {0, 0, -1}, false}; break;
    case 7: l = {{16, 16, 24, 24, 24}, 0, {"馬1", "馬2", "馬3", nullptr}, {0, 0, 0}, false}; break;
    case 8: l = {{16, 16, 24, 24, 24}, 0, {"1着", "2着", "3着", nullptr}, {0, 0, 0}, false}; break;
    default: return std::nullopt;
  }
  return l;
}

std::optional<WakuLook> WakuColorsOf(std::int64_t waku) {
  using platform::GridRgb;
  static constexpr WakuLook kLooks[] = {
      {GridRgb(255, 255, 255), platform::kGridBlack}, {GridRgb(0, 0, 0), platform::kGridWhite},
      {GridRgb(255, 0, 0), platform::kGridWhite},     {GridRgb(0, 0, 255), platform::kGridWhite},
      {GridRgb(255, 255, 0), platform::kGridBlack},   {GridRgb(0, 128, 0), platform::kGridWhite},
      {GridRgb(255, 153, 0), platform::kGridBlack},   {GridRgb(255, 0, 255), platform::kGridWhite},
  };
  // The test must come before the lookup, since bracket 1 is entry 0 and the table holds only
  // eight entries.
  if (waku < 1 || waku > 8) return std::nullopt;
  return kLooks[waku - 1];
}

platform::GridColor ChakujunColor(std::int64_t place) {
  switch (place) {
    case 1: return platform::GridRgb(255, 255, 0);
    case 2: return platform::GridRgb(0, 255, 255);
    case 3: return platform::GridRgb(0, 255, 0);
    default: return platform::kGridWhite;
  }
}

std::string FirstChars(std::string_view utf8, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < utf8.size(); ++count) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    // The lead byte tells the length of the character: 0xE6 shifted right by four is 0xE, so three
    // bytes. A byte that fits no pattern counts as one character, so the loop still moves on.
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    // A character cut off at the end of the text must not push the position past it.
    pos = std::min(utf8.size(), pos + len);
  }
  return std::string(utf8.substr(0, pos));
}

std::string ZensoText(const _SeisekiCell& run) {
  if (run.KeibajoCode.empty()) return {};
  char ninki[16];
  // The width of 2 lines up the popularity: 3 becomes " 3" and 12 stays "12".
  std::snprintf(ninki, sizeof ninki, "%2d", run.Ninki);
  // Names are cut by characters, not bytes, because a byte cut would split the Japanese text in
  // the middle of a character.
  return run.DateText + FirstChars(CourseCodeToShortName(run.KeibajoCode), 2) +
         FirstChars(TrackCodeToName(run.TrackCode), 1) + std::to_string(run.Kyori) +
         FirstChars(BabaCodeToName(run.BabaCode), 1) + ninki + "人" + run.ChakujunText + " " + run.RaceShortName;
}

std::string FutanText(double futan) {
  if (futan == 0) return {};
  char buf[32];
  // Only an exact 0 is left blank; 55 gives "55.0".
  std::snprintf(buf, sizeof buf, "%.1f", futan);
  return buf;
}

std::string OddsText(std::int32_t oddsTimesTen) {
  if (oddsTimesTen == 0) return {};
  char buf[32];
  // Dividing by 10.0 keeps the tenth that integer division would drop: 35 gives 3.5, padded on the
  // left to six characters.
  std::snprintf(buf, sizeof buf, "%6.1f", oddsTimesTen / 10.0);
  return buf;
}

// Checks the base from left to right, with i moving over host, port and path in turn, and gives up
// at the first character that does not fit. The page path is appended only after the whole base
// has been read.
std::string HorsePageUrl(std::string_view base, std::int64_t number) {
  if (number < 0) return {};
  // Marks where the host begins. It is also the floor for stripping trailing slashes, so the
  // scheme's own slashes survive.
  std::size_t rest = 0;
  if (base.starts_with("http://")) {
    rest = 7;
  } else if (base.starts_with("https://")) {
    rest = 8;
  } else {
    return {};
  }
  while (base.size() > rest && base.back() == '/') base.remove_suffix(1);
  // Host (letters, digits, dots, hyphens), an optional port, an optional plain path: nothing that
  // could carry a query, a user name or another scheme to the browser.
  std::size_t i = rest;
  while (i < base.size() && (std::isalnum(static_cast<unsigned char>(base[i])) || base[i] == '.' || base[i] == '-')) ++i;
  // A scheme with no host behind it is refused.
  if (i == rest) return {};
  if (i < base.size() && base[i] == ':') {
    // The position moves past the colon first, so that a colon without a digit can be told from a
    // real port. The size of the port number is not checked.
    const std::size_t digits = ++i;
    while (i < base.size() && std::isdigit(static_cast<unsigned char>(base[i]))) ++i;
    if (i == digits) return {};
  }
  // After host and port only the end or a path may follow.
  if (i < base.size() && base[i] != '/') return {};
  for (; i < base.size(); ++i) {
    const char c = base[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~'))
      return {};
  }
  std::string url(base);
  // Trailing slashes are already gone, so exactly one slash joins the parts: a base ending in
  // "/db/" with number 123 ends in "/db/horse/123/".
  url += number == 0 ? "/" : "/horse/" + std::to_string(number) + "/";
  return url;
}

// The TConfig text field of extraction box i (edtUma order: p, item, side F then MF).
std::string TConfig::*DenmaUmaField(int i) {
  // The order has to agree with DenmaUmaBoxName: for each p all seven F items, then all seven MF
  // items. The index is used unchecked, so i must lie in 0 to 41.
  static std::string TConfig::*const kFields[42] = {
      &TConfig::DenmaUma1Ritsu1F,      &TConfig::DenmaUma1Ritsu2F,      &TConfig::DenmaUma1Ritsu3F,
      &TConfig::DenmaUma1RCountF,      &TConfig::DenmaUma1RCountKeisuF, &TConfig::DenmaUma1TanKaiRitsuF,
      &TConfig::DenmaUma1FukuKaiRitsuF, &TConfig::DenmaUma1Ritsu1MF,    &TConfig::DenmaUma1Ritsu2MF,
      &TConfig::DenmaUma1Ritsu3MF,     &TConfig::DenmaUma1RCountMF,     &TConfig::DenmaUma1RCountKeisuMF,
      &TConfig::DenmaUma1TanKaiRitsuMF, &TConfig::DenmaUma1FukuKaiRitsuMF,
      &TConfig::DenmaUma2Ritsu1F,      &TConfig::DenmaUma2Ritsu2F,      &TConfig::DenmaUma2Ritsu3F,
      &TConfig::DenmaUma2RCountF,      &TConfig::DenmaUma2RCountKeisuF, &TConfig::DenmaUma2TanKaiRitsuF,
      &TConfig::DenmaUma2FukuKaiRitsuF, &TConfig::DenmaUma2Ritsu1MF,    &TConfig::DenmaUma2Ritsu2MF,
      &TConfig::DenmaUma2Ritsu3MF,     &TConfig::DenmaUma2RCountMF,     &TConfig::DenmaUma2RCountKeisuMF,
      &TConfig::DenmaUma2TanKaiRitsuMF, &TConfig::DenmaUma2FukuKaiRitsuMF,
      &TConfig::DenmaUma3Ritsu1F,      &TConfig::DenmaUma3Ritsu2F,      &TConfig::DenmaUma3Ritsu3F,
      &TConfig::DenmaUma3RCountF,      &TConfig::DenmaUma3RCountKeisuF, &TConfig::DenmaUma3TanKaiRitsuF,
      &TConfig::DenmaUma3FukuKaiRitsuF, &TConfig::DenmaUma3Ritsu1MF,    &TConfig::DenmaUma3Ritsu2MF,
      &TConfig::DenmaUma3Ritsu3MF,     &TConfig::DenmaUma3RCountMF,     &TConfig::DenmaUma3RCountKeisuMF,
      &TConfig::DenmaUma3TanKaiRitsuMF, &TConfig::DenmaUma3FukuKaiRitsuMF,
  };
  return kFields[i];
}

std::string DenmaUmaBoxName(int i) {
  static constexpr const char* kItems[] = {"Ritsu1", "Ritsu2", "Ritsu3", "RCount", "RCountKeisu", "TanKaiRitsu",
                                           "FukuKaiRitsu"};
  // Each p takes 14 boxes. For i = 16, 16 / 14 + 1 is 2, 16 % 7 is 2 and 16 % 14 is below 7,
  // giving "edtUma2Ritsu3F", which matches entry 16 of DenmaUmaField.
  return "edtUma" + std::to_string(i / 14 + 1) + kItems[i % 7] + ((i % 14) / 7 == 0 ? "F" : "MF");
}
