/*
 * Measures how closely an index ranking matches the finishing order and prepares the results for a
 * grid and CSV files. CalcRaceSeido reduces one race to errors and hits, and TSeidoShukei::Add
 * books these in one table per group kind through AddShukei. After the last Add, Sort orders the
 * tables and Rows turns the sums into text averages. SeidoColors reads those texts back to compare
 * a row with the overall record, so the column order of Rows and the cell format are shared
 * between them.
 */
#include "indices/UnitSeido.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "race/UnitRaceQuery.h"

const std::array<const char*, 7> kSeidoColumns = {"集計グループ", "集計値", "レース数", "着順３位内誤差",
                                                  "着順１位誤差", "指数３位内的中率", "指数１位的中率"};
// Rows picks the label by the TSeidoGroup value, so the order must match the enum: index 6 is
// kGroupBaba, 馬場状態. A label left out at the end would be a null pointer.
const std::array<const char*, kSeidoGroupCount> kSeidoGroupLabels = {
    "総合", "トラック区分", "Smile", "競走条件", "重量種別", "競走種別", "馬場状態", "競馬場", "距離", "頭数", "コース"};

const char kSeidoCsvHeader[] =
    "指数,場所,集計開始日,集計終了日,集計グループ,集計値,レース数,着順３位内誤差,着順１位誤差,指数３位内的中率,"
    "指数１位的中率,出力日,コメント";

void AddShukei(TSeidoTable& table, const std::string& key, int sortKey, int err3, int err1, bool hit1, bool hit3) {
  auto row = std::find_if(table.begin(), table.end(), [&](const TSeidoRecord& r) { return r.Key == key; });
  // The insert may move the table's storage, so the iterator it returns replaces the old one.
  if (row == table.end()) row = table.insert(table.end(), TSeidoRecord{});
  row->Key = key;
  row->SortKey = sortKey;
  row->Races += 1;
  // The sum covers three places, so a third of it is booked: a race with Err3 of 4 adds 1.33.
  row->Err3 += err3 / 3.0;
  row->Err1 += err1;
  if (hit1) row->Hit1 += 1;
  if (hit3) row->Hit3 += 1;
}

void SortShukei(TSeidoTable& table, bool byKeyText) {
  std::stable_sort(table.begin(), table.end(), [byKeyText](const TSeidoRecord& a, const TSeidoRecord& b) {
    return byKeyText ? a.Key < b.Key : a.SortKey < b.SortKey;
  });
}

// If the first three finishers were ranked 2, 1 and 5, Err3 is 1 + 1 + 2 = 4, Err1 is 1, Hit1 is
// false and Hit3 is true. A rank of 0, meaning none, still adds to the errors but cannot count as
// a hit.
TRaceSeido CalcRaceSeido(const std::vector<std::pair<int, int>>& chakujunAndRank) {
  TRaceSeido s;
  for (const auto& [p, r] : chakujunAndRank) {
    if (p >= 1 && p <= 3) s.Err3 += std::abs(p - r);
    if (p == 1) {
      // Each winner of a dead heat adds its own error and hits.
      s.Err1 += std::abs(1 - r);
      if (r == 1) s.Hit1 = true;
      if (r >= 1 && r <= 3) s.Hit3 = true;
    }
  }
  return s;
}

bool IsTargetBaba(int babaCode, const std::array<bool, 4>& ticked) {
  // The range test must come first, as it keeps the index within 0 to 3.
  return babaCode >= 1 && babaCode <= 4 && ticked[static_cast<std::size_t>(babaCode - 1)];
}

namespace {

int SmileSortKey(std::string_view smile) {
  static constexpr std::string_view kOrder[] = {"B", "S", "M", "I", "L", "E"};
  for (int i = 0; i < 6; ++i) {
    if (smile == kOrder[i]) return i + 1;
  }
  // Any other text sorts after the six known classes.
  return 7;
}

// Codes 701 and 703 get the keys 1 and 3, which places them ahead of a code such as 005 with key
// 5. Rows with equal keys stay in the order in which they were first added, because SortShukei is
// stable.
int JokenSortKey(std::string_view key) {
  if (key == "701") return 1;
  if (key == "703") return 3;
  return DecimalTextOr0(key);
}

std::string Format41(double v, bool percent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, percent ? "%4.1f%%" : "%4.1f", v);
  return buf;
}

// `lastBanei` is one flag for the whole grid: it chooses how every condition and going key is
// named, not only those of the last race.
std::string ShownValue(TSeidoGroup g, const std::string& key, bool lastBanei) {
  switch (g) {
    case kGroupAll: return "総合";
    case kGroupTrack: return key == "1" ? "芝" : key == "2" ? "ダート" : "障害";
    case kGroupSmile: return SmileToName(key);
    case kGroupJoken: return lastBanei ? key : JokenCodeToName(DecimalTextOr0(key));
    case kGroupJuryo: return JuryoCodeToName(DecimalTextOr0(key));
    case kGroupShubetsu: return ShubetsuCodeToName(DecimalTextOr0(key));
    case kGroupBaba:
      return lastBanei ? SuibunBandToName(DecimalTextOr0(key))
                       : BabaCodeToName(static_cast<std::uint8_t>(DecimalTextOr0(key)));
    case kGroupCourse: return CourseCodeToName(key);
    // Cuts up the fixed-width key built in Add: two characters of course, two of track code and
    // four of distance.
    case kGroupCourseKyori:
      return CourseCodeToName(key.substr(0, 2)) + " " +
             TrackCodeToDetailName(static_cast<std::uint8_t>(DecimalTextOr0(key.substr(2, 2)))) + " " +
             key.substr(4, 4);
    default: return key;
  }
}

}  // namespace

void TSeidoShukei::Clear() {
  for (auto& t : tables_) t.clear();
}

void TSeidoShukei::Add(const TSeidoRace& race, const TRaceSeido& s, const TSeidoOptions& options) {
  const bool banei = race.Course == "83";
  const auto add = [&](TSeidoGroup g, const std::string& key, int sortKey) {
    AddShukei(tables_[g], key, sortKey, s.Err3, s.Err1, s.Hit1, s.Hit3);
  };
  // Using the number as sort key puts 900 before 1600, which the key texts would not.
  const auto number = [&](TSeidoGroup g, int value) { add(g, std::to_string(value), value); };
  add(kGroupAll, "ALL", 0);
  // Ban'ei races get no track, Smile, distance or course-and-distance row, and their condition and
  // going are grouped by name and moisture band instead.
  if (!banei) {
    number(kGroupTrack, TrackCodeToTrackType(static_cast<std::uint8_t>(race.TrackCode)));
    const std::string smile = KyoriToSmile(race.Kyori);
    add(kGroupSmile, smile, SmileSortKey(smile));
  }
  const std::string joken = banei ? NARJokenToGroup(race.JokenName) : std::to_string(race.JokenCode);
  add(kGroupJoken, joken, JokenSortKey(joken));
  number(kGroupJuryo, race.JuryoCode);
  number(kGroupShubetsu, race.ShubetsuCode);
  number(kGroupBaba, banei ? SuibunToBand(race.Suibun) : race.BabaCode);
  if (!options.CourseChosen) add(kGroupCourse, race.Course, 0);
  if (!banei) number(kGroupKyori, race.Kyori);
  number(kGroupTosu, race.Tosu);
  if (!banei && options.PerCourse) {
    char buf[32];
    // Course "05", track 17 and 1600 m give the key "05171600". Padding keeps the parts in place,
    // and since a blank sorts before a digit, 800 m comes before 1600 m in text order.
    std::snprintf(buf, sizeof buf, "%2d%4d", race.TrackCode, race.Kyori);
    add(kGroupCourseKyori, race.Course + buf, 0);
  }
}

void TSeidoShukei::Sort() {
  // The overall table is left out because it holds a single row at most.
  for (int g = kGroupTrack; g < kSeidoGroupCount; ++g) {
    SortShukei(tables_[g], g == kGroupCourse || g == kGroupCourseKyori);
  }
}

std::vector<std::array<std::string, 7>> TSeidoShukei::Rows(bool lastBanei) const {
  std::vector<std::array<std::string, 7>> rows;
  for (int g = 0; g < kSeidoGroupCount; ++g) {
    for (const TSeidoRecord& r : tables_[g]) {
      // A row exists only once AddShukei has counted a race in it, so this divisor is at least 1.
      const double races = r.Races;
      rows.push_back({kSeidoGroupLabels[g], ShownValue(static_cast<TSeidoGroup>(g), r.Key, lastBanei),
                      std::to_string(r.Races), Format41(r.Err3 / races, false), Format41(r.Err1 / races, false),
                      Format41(r.Hit3 / races * 100, true), Format41(r.Hit1 / races * 100, true)});
    }
  }
  return rows;
}

double SeidoCellValue(std::string_view cell) {
  std::string text;
  for (char c : cell) {
    // Format41 pads to four characters and may append a percent sign, so both are dropped: " 8.3%"
    // reads as 8.3.
    if (c != '%' && c != ' ') text += c;
  }
  if (text.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  return end && *end == '\0' ? v : 0;
}

double SeidoKairi(std::string_view box) {
  std::string text(TrimBlanks(box));
  char* end = nullptr;
  const double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
  // "15" gives 0.15, while an empty box or "abc" gives 0.20. The test on `end` requires the whole
  // text to be read as a number.
  return (text.empty() || !end || *end != '\0' ? 20.0 : v) / 100.0;
}

std::array<TSeidoColor, 4> SeidoColors(const TSeidoRecord& overall, const std::array<std::string, 7>& row, double k) {
  const double races = overall.Races;
  const double a3 = overall.Err3 / races, a1 = overall.Err1 / races;
  const double r3 = overall.Hit3 / races * 100, r1 = overall.Hit1 / races * 100;
  // Errors are better below the overall value, hit rates above it.
  const auto error = [k](double v, double a) {
    // With k = 0.2 and an overall error of 2.5, a cell of 3.1 is Blue and 1.9 is Red; values
    // between the two limits stay unmarked. For hit rates the colours are swapped.
    return v > a * (1 + k) ? TSeidoColor::Blue : v < a * (1 - k) ? TSeidoColor::Red : TSeidoColor::None;
  };
  const auto rate = [k](double v, double a) {
    return v < a * (1 - k) ? TSeidoColor::Blue : v > a * (1 + k) ? TSeidoColor::Red : TSeidoColor::None;
  };
  return {error(SeidoCellValue(row[3]), a3), error(SeidoCellValue(row[4]), a1), rate(SeidoCellValue(row[5]), r3),
          rate(SeidoCellValue(row[6]), r1)};
}

// Four leading fields, the seven cells and two closing fields make the 13 columns of
// kSeidoCsvHeader, in the same order.
std::string SeidoCsvLine(const TSeidoCsvJoken& joken, const std::array<std::string, 7>& row) {
  std::string line = joken.SisuName + "," + joken.Area + "," + joken.FromDate + "," + joken.ToDate;
  for (const std::string& cell : row) line += "," + cell;
  return line + "," + joken.Today + "," + joken.Comment;
}

std::string SeidoCsvName(std::string_view kind, std::string_view sisuName, std::string_view area,
                         std::string_view yyyymmdd, std::string_view comment) {
  return std::string(kind) + std::string(sisuName) + std::string(area) + std::string(yyyymmdd) +
         std::string(comment) + ".csv";
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // The cast matters where char is signed: bytes of Japanese text would be negative there and
    // would be taken for control characters.
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}
