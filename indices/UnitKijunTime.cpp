/*
 * Turns stored race results into the text lines of two time files and two surveys. For a time file
 * the loops in the header parse each course line, and MakeKijunTimeLine or MakeHyojunTimeLine
 * tests it against the conditions, queries averages in tenths of a second and joins the line's key
 * with the resulting time. The queries must return the fastest average first, because
 * KijunTimeOfAverages uses the front of the list. An exception in a course line's work reaches the
 * loop, which reports it and goes on.
 */
#include "indices/UnitKijunTime.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "race/UnitRaceFiles.h"
#include "race/UnitRaceQuery.h"

namespace {

// A finishing time MSSs in tenths of a second, as SQL: first digit × 600 + last three digits.
constexpr const char* kTenthsSql = "((u.走破タイム / 1000) * 600 + u.走破タイム % 1000)";

// Gives one row per runner, with the race's columns repeated on each. It starts with a space and
// ends without one, so whatever is appended must begin with a space.
constexpr const char* kJoinSql =
    " FROM レース詳細 r JOIN 馬毎レース情報 u ON u.開催年月日 = r.開催年月日 AND u.競馬場コード = r.競馬場コード"
    " AND u.レース番号 = r.レース番号";

// The going conditions of both time files, by the track's surface.
std::string GoingSql(int track) {
  // The bounds are tested in rising order, so each test covers only what the earlier ones left:
  // track 24 fails the first and gets the dirt condition, track 52 gets the turf one. Above 80 no
  // going condition is added.
  if (track <= 22) return " AND r.芝馬場状態コード = '1'";
  if (track <= 49) return " AND r.ダート馬場状態コード = '1'";
  if (track <= 80) return " AND r.芝馬場状態コード = '1'";
  return {};
}

// Ends inside the WHERE clause so that callers can append further AND conditions. The parameters
// ?1 to ?5 are filled by BindCourseLine and must stay in step with it.
std::string CourseLineSql() {
  return std::string(kJoinSql) +
         " WHERE r.データ区分 = '7' AND r.開催年月日 BETWEEN ?1 AND ?2 AND r.競馬場コード = ?3"
         " AND r.トラックコード = ?4 AND r.距離 = ?5";
}

void BindCourseLine(platform::DbStatement& q, platform::Date from, platform::Date to, const TKijunCourseLine& line) {
  // The course code is a text column: "01" must not be compared as the number 1.
  q.Bind(1, platform::DbValue(from)).Bind(2, platform::DbValue(to)).Bind(3, platform::DbValue(line.Course));
  q.Bind(4, platform::DbValue(line.Track)).Bind(5, platform::DbValue(line.Kyori));
}


}  // namespace

// Text that is no number counts as 0 and so falls on the side of the codes up to 10.
int CourseCodeNumber(std::string_view course) { return DecimalTextOr0(course); }

// Reads fixed positions: 01171800 gives course 01, track 17 and distance 1800. The length tests
// keep substr from throwing on a short line, whose missing parts stay 0.
TKijunCourseLine ParseKijunCourseLine(std::string_view line) {
  TKijunCourseLine c;
  c.Course = std::string(line.substr(0, std::min<std::size_t>(2, line.size())));
  if (line.size() > 2) c.Track = DecimalTextOr0(line.substr(2, 2));
  if (line.size() > 4) c.Kyori = DecimalTextOr0(line.substr(4, 4));
  return c;
}

// A chosen course decides alone and the area is not looked at; the area counts only when no course
// is chosen. The track choice applies in both cases: with TrackIndex 1, track 24 passes and track
// 17 does not.
bool IsTargetCourse(const TKijunTimeJoken& joken, std::string_view course, int track) {
  if (!joken.CourseName.empty()) {
    if (CourseNameToCode(joken.CourseName) != course) return false;
  } else {
    const int code = CourseCodeNumber(course);
    if (joken.AreaIndex == 1 && code > 10) return false;
    if (joken.AreaIndex == 2 && code <= 10) return false;
  }
  switch (joken.TrackIndex) {
    case 0: return track < 23;
    case 1: return track >= 23 && track <= 50;
    case 2: return track > 50;
    default: return true;
  }
}

// Integer division after adding 1 rounds half up: 6 days give 3 and 7 give 4. Five days still use
// all 5, so the count drops when a sixth day is added.
int KijunDayCount(int n) { return n <= 5 ? n : (n + 1) / 2; }

// For six averages 700, 710, 720, 730, 740 and 750 the first three count: their mean is 710, and
// 1.1 times that is 781 tenths, or 1:18.1. An empty list would divide zero by zero, so callers
// test for it first.
std::string KijunTimeOfAverages(const std::vector<double>& ascending) {
  const int m = KijunDayCount(static_cast<int>(ascending.size()));
  double sum = 0;
  for (int i = 0; i < m; ++i) sum += ascending[static_cast<std::size_t>(i)];
  return FormatKijunTime(sum / m, 1.1);
}

std::string GetOldKijunTime(const std::vector<std::string>& oldLines, std::string_view course, int track, int kyori) {
  std::string time = "0000";
  for (const std::string& line : oldLines) {
    if (line.size() < 8) continue;
    const TKijunCourseLine key = ParseKijunCourseLine(line);
    if (key.Course == course && key.Track == track && key.Kyori == kyori) time = line.substr(8, 4);
  }
  return time;
}

// Course 01, track 17 and distance 1200 give 01171200. ParseKijunCourseLine can read this back
// because the track has two digits and the distance four.
std::string KijunLineKey(const TKijunCourseLine& line) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d%.4d", line.Track, line.Kyori);
  return line.Course + buf;
}

// Grouping by day merges all matching races of one day on the course line into a single average. A
// stored time of 1123 counts as 600 + 123 = 723 tenths. No matching row leaves the list empty,
// which the caller takes as no new time.
std::vector<double> QueryKijunDayAverages(platform::Database& db, platform::Date from, platform::Date to,
                                          const TKijunCourseLine& line) {
  std::string extra = GoingSql(line.Track);
  if (line.Track <= 22) extra += " AND r.開催回 <= 2";
  // Courses with a code above 10 are limited by prize money, the others by the race condition
  // code, which differs for tracks above 49.
  if (CourseCodeNumber(line.Course) > 10) {
    extra += " AND r.本賞金1 <= 5000000";
  } else {
    extra += line.Track > 49 ? " AND r.競走条件コード最若年条件 = 703" : " AND r.競走条件コード最若年条件 = 5";
  }
  auto q = db.Prepare(std::string("SELECT AVG(") + kTenthsSql + ") AS 平均タイム" + CourseLineSql() +
                      " AND u.確定着順 BETWEEN 1 AND 5" + extra +
                      " GROUP BY r.開催年月日, r.競馬場コード, r.トラックコード, r.距離 ORDER BY 平均タイム");
  BindCourseLine(q, from, to, line);
  std::vector<double> averages;
  while (q.Step()) averages.push_back(q.GetDouble(0));
  return averages;
}

// Differs from the standard-time query in grouping by condition code as well, so a day with two
// classes gives two averages. It also has no limit on meeting, class or prize money.
std::vector<THyojunAverage> QueryHyojunAverages(platform::Database& db, platform::Date from, platform::Date to,
                                                const TKijunCourseLine& line) {
  auto q = db.Prepare(std::string("SELECT r.競走条件コード最若年条件, AVG(") + kTenthsSql + ") AS 平均タイム" +
                      CourseLineSql() + " AND u.確定着順 BETWEEN 1 AND 5" + GoingSql(line.Track) +
                      " GROUP BY r.開催年月日, r.競馬場コード, r.トラックコード, r.距離, r.競走条件コード最若年条件"
                      " ORDER BY 平均タイム");
  BindCourseLine(q, from, to, line);
  std::vector<THyojunAverage> averages;
  while (q.Step()) averages.push_back({q.GetInt32(0), q.GetDouble(1)});
  return averages;
}

std::string MakeKijunTimeLine(platform::Database& db, platform::Date from, platform::Date to,
                              const TKijunTimeJoken& joken, const TKijunCourseLine& line,
                              const std::vector<std::string>& oldLines) {
  std::vector<double> averages;
  // A course line outside the conditions is not queried and its list stays empty, so it takes the
  // same path as one without results. A run for one course therefore renews that course and
  // carries the previous times of the others over.
  if (IsTargetCourse(joken, line.Course, line.Track)) averages = QueryKijunDayAverages(db, from, to, line);
  const std::string time =
      averages.empty() ? GetOldKijunTime(oldLines, line.Course, line.Track, line.Kyori) : KijunTimeOfAverages(averages);
  return KijunLineKey(line) + time;
}

std::string MakeHyojunTimeLine(platform::Database& db, platform::Date from, platform::Date to,
                               const TKijunTimeJoken& joken, const TKijunCourseLine& line) {
  std::vector<THyojunAverage> averages;
  if (IsTargetCourse(joken, line.Course, line.Track)) averages = QueryHyojunAverages(db, from, to, line);
  // There is no fallback to an earlier file here: a line without averages is written as its bare
  // key.
  if (averages.empty()) return KijunLineKey(line);
  std::vector<double> times;
  for (const THyojunAverage& a : averages) times.push_back(a.Average);
  char joken3[16];
  // The class is that of the fastest average, padded to three digits (5 becomes 005), while the
  // time is computed from the averages of all classes together.
  std::snprintf(joken3, sizeof joken3, "%.3d", averages.front().Joken);
  return KijunLineKey(line) + joken3 + KijunTimeOfAverages(times);
}

bool ReadSjisLinesIfAny(const std::filesystem::path& file, std::vector<std::string>& lines) {
  lines.clear();
  std::error_code ec;
  // The overload with an error code does not throw; it answers false when the file's state cannot
  // be found out, and that counts as missing too.
  if (!std::filesystem::exists(file, ec)) return true;
  return ReadSjisLines(file, lines);
}

bool WriteSjisLines(const std::filesystem::path& file, const std::vector<std::string>& lines, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Tests the error code and not the return value, because create_directories also returns false
  // when the folder already exists.
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  std::vector<std::string> sjis;
  sjis.reserve(lines.size());
  // All lines are converted before the file is written, so an exception during conversion leaves
  // the previous file as it was.
  for (const std::string& line : lines) sjis.push_back(platform::Utf8ToSjis(line));
  return platform::WriteLinesAtomically(file, sjis, "\r\n", true, error);
}

// The column order must match the order in which MakePaceChosaLines joins its fields.
const char kPaceChosaHeader[] = "開催年月日,競馬場,レース,馬番,トラックコード,距離, 前３Ｆ,後３Ｆ,タイム";

std::vector<std::string> MakePaceChosaLines(platform::Database& db, platform::Date from, platform::Date to) {
  auto q = db.Prepare(std::string("SELECT r.開催年月日, r.競馬場コード, r.レース番号, u.馬番, r.トラックコード, r.距離,"
                                  " u.後３ハロンタイム, u.走破タイム") +
                      kJoinSql +
                      " WHERE r.データ区分 = '7' AND r.開催年月日 BETWEEN ?1 AND ?2 AND r.トラックコード BETWEEN 20 AND 29"
                      " AND r.競走条件コード最若年条件 = 5 AND r.ダート馬場状態コード = '1' AND u.確定着順 BETWEEN 1 AND 3"
                      " ORDER BY r.競馬場コード, r.トラックコード, r.距離, u.後３ハロンタイム DESC");
  q.Bind(1, platform::DbValue(from)).Bind(2, platform::DbValue(to));
  std::vector<std::string> lines{kPaceChosaHeader};
  while (q.Step()) {
    // The numbers follow the order of the SELECT list. The finishing time is converted to tenths
    // for the estimate of the first three furlongs, while the last two columns are written as
    // stored.
    const int kyori = q.GetInt32(5);
    const int agari = q.GetInt32(6);
    const int soha = q.GetInt32(7);
    const auto date = q.GetDate(0);
    lines.push_back((date ? FormatShortDate(*date) : std::string()) + "," + CourseCodeToName(q.GetText(1)) + "," +
                    q.GetText(2) + "," + q.GetText(3) + "," + q.GetText(4) + "," + std::to_string(kyori) + "," +
                    std::to_string(EstimateZenhan3F(kyori, SohaTimeToTenths(soha), agari)) + "," + q.GetText(6) + "," +
                    q.GetText(7));
  }
  return lines;
}

const char kBaneiJokenTimeHeader[] = "競走条件１０,平均タイム（秒）, レース数";

std::vector<std::string> MakeBaneiJokenTimeLines(platform::Database& db, platform::Date from, platform::Date to) {
  auto q = db.Prepare(std::string("SELECT r.競走条件名称, ") + kTenthsSql + kJoinSql +
                      " WHERE r.データ区分 = '7' AND r.競馬場コード = '83' AND r.開催年月日 BETWEEN ?1 AND ?2"
                      " AND u.確定着順 BETWEEN 1 AND 3");
  q.Bind(1, platform::DbValue(from)).Bind(2, platform::DbValue(to));
  struct Group {
    double sum = 0;
    int count = 0;
  };
  // Names are grouped by their first ten Shift-JIS bytes; a double-byte character across the
  // tenth byte is left out rather than split.
  std::map<std::string, Group> groups;
  while (q.Step()) {
    // The first use of a name creates a group with sum and count 0. Names that share their first
    // five double-byte characters fall into one group.
    Group& g = groups[CutSjisBytes(q.GetText(0), 10)];
    g.sum += q.GetDouble(1);
    ++g.count;
  }
  // A map keeps its own key order, so the groups are copied to a vector to be sorted by mean. The
  // stable sort leaves equal means in name order, and each group has at least one row, so no
  // division is by zero.
  std::vector<std::pair<std::string, Group>> ordered(groups.begin(), groups.end());
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
    return a.second.sum / a.second.count < b.second.sum / b.second.count;
  });
  std::vector<std::string> lines{kBaneiJokenTimeHeader};
  for (const auto& [name, g] : ordered) {
    lines.push_back(name + "," + platform::FormatGeneralFloat(g.sum / g.count) + "," + std::to_string(g.count));
  }
  return lines;
}
