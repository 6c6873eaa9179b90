/*
 * Prepares the race list of an automatic run. GetCourseCodes gathers the racecourses of the ticked
 * conditions, LoadDayRaces reads that day's races into Races, and MatchJokenRaces then attaches
 * the conditions to them, so loading has to come first. Matching can also record the jockeys of a
 * race. The caller's condition object is reloaded for each ticked line and ends up holding the
 * last one read. Database errors are caught in the two main steps, reported through Tell and
 * returned as -999.
 */
#include "autobet/ClassAutoHandleRaces.h"

#include <cstdio>
#include <exception>

#include "core/ProcessFormats.h"
#include "platform/Database.h"
#include "platform/DialogService.h"
#include "platform/ProgramFolder.h"

namespace {

// The meeting date as the race tables store it.
std::string ShortDate(platform::Date d) {
  // Zero padding gives a fixed width, such as 2024-03-09, which the equality tests in the queries
  // rely on.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return text;
}

std::string Trim(std::string s) {
  const auto first = s.find_first_not_of(" \t　");
  if (first == std::string::npos) return {};
  // The full-width blank is three bytes: trim whole characters only.
  std::size_t last = s.size();
  // Works back from the end, one byte for a blank or tab and three for a full-width blank, until
  // something else is met.
  while (last > first) {
    if (s[last - 1] == ' ' || s[last - 1] == '\t') {
      --last;
    } else if (last - first >= 3 && s.compare(last - 3, 3, "　") == 0) {
      last -= 3;
    } else {
      break;
    }
  }
  return s.substr(first, last - first);
}

// Finds a column by name, for queries whose column order is not fixed in this code. A missing name
// throws, which MatchJokenRaces reports as -999.
int Column(const platform::DbStatement& st, const char* name) {
  for (int c = 0; c < st.ColumnCount(); ++c)
    if (st.ColumnName(c) == name) return c;
  throw std::runtime_error(std::string("column ") + name + " missing");
}

// Reads a number stored as text. NULL, blank, non-numeric and overflowing values give 0, so a
// caller cannot tell them from a real 0. Leading zeros are harmless: "0935" gives 935.
std::int32_t IntOf(const platform::DbStatement& st, int column) {
  if (st.IsNull(column)) return 0;
  const std::string text = Trim(st.GetText(column));
  try {
    return text.empty() ? 0 : std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// A Report callback, when set, replaces the dialogs entirely, so a run can proceed without a
// window to answer.
void TAutoHandleRaces::Tell(const std::string& text, const std::string& caption, bool error) const {
  if (Report) {
    Report(text, caption, error);
  } else if (error) {
    platform::ShowError(text, caption);
  } else {
    platform::ShowWarning(text, caption);
  }
}

// An empty result means no restriction on the course, not that no course matches.
std::vector<std::string> TAutoHandleRaces::GetCourseCodes(const std::vector<AutoHandleTickedJoken>& ticked,
                                                         TAutoHandleJoken& current) {
  std::vector<std::string> pieces;
  bool everyCourse = false;
  for (const AutoHandleTickedJoken& joken : ticked) {
    current.LoadFromLine(joken.Line);
    const std::string& list = current.FukusuJo;
    // One condition without a course code covers all courses, so the codes of the other conditions
    // may no longer narrow the query.
    if (list.size() < 2) everyCourse = true;
    // Codes stand side by side, two characters each: "050609" gives 05, 06 and 09. A single
    // leftover character is ignored.
    for (std::size_t i = 0; i + 2 <= list.size(); i += 2) pieces.push_back(list.substr(i, 2));
  }
  if (everyCourse) return {};
  return TAutoHandleJoken::DistinctCourseCodes(pieces);
}

// Returns text to append to a WHERE clause and fills params with the matching values. Two codes
// give " AND 競馬場コード IN (:Course1, :Course2)"; none gives an empty string, which leaves the query
// unrestricted. The caller has to bind each returned pair.
std::string TAutoHandleRaces::GetCourseInClause(const std::vector<std::string>& codes,
                                                std::vector<std::pair<std::string, std::string>>& params) {
  params.clear();
  // Course codes come from condition files: only two-digit codes, and only as parameters.
  const std::vector<std::string> distinct = TAutoHandleJoken::DistinctCourseCodes(codes);
  if (distinct.empty()) return {};
  std::string clause = " AND 競馬場コード IN (";
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const std::string name = ":Course" + std::to_string(i + 1);
    clause += (i > 0 ? ", " : "") + name;
    params.emplace_back(name, distinct[i]);
  }
  return clause + ")";
}

// Returns 0 with Races filled, -902 when no race is left, or -999 after an exception.
int TAutoHandleRaces::LoadDayRaces(platform::Database& db, platform::Date runDay, int runMode,
                                   const std::vector<std::string>& courseCodes, bool mailAllSeiseki) {
  try {
    Races.clear();
    std::string sql =
        "SELECT データ区分, 競馬場コード, レース番号, 発走時刻, トラックコード, 距離, コース区分 FROM レース詳細 "
        "WHERE 開催年月日 = :開催年月日";
    std::vector<std::pair<std::string, std::string>> params;
    sql += GetCourseInClause(courseCodes, params);
    sql += " ORDER BY 発走時刻, 競馬場コード";
    platform::DbStatement st = db.Prepare(sql);
    st.Bind(":開催年月日", ShortDate(runDay));
    for (const auto& [name, code] : params) st.Bind(name, code);

    // The cut-off: on or after the run's day the time of day now, before it midnight.
    const platform::DateTime now = platform::Clock::Now();
    const bool today = std::chrono::sys_days(platform::DateOf(now)) >= std::chrono::sys_days(runDay);
    const auto cutOff = today ? platform::TimeOfDay(now) : std::chrono::milliseconds(0);

    bool anyRow = false;
    while (st.Step()) {
      anyRow = true;
      const std::string hasso = Trim(st.GetText(3));
      // "0935" splits into 9 and 35. Text shorter than four characters counts as 0:00, so a real
      // run drops such a race once the cut-off is past midnight.
      const int hour = hasso.size() >= 4 ? IntOf(st, 3) / 100 : 0;
      const int minute = hasso.size() >= 4 ? IntOf(st, 3) % 100 : 0;
      // Applies to real runs only; other modes keep races that have already started. Skipped rows
      // do not use up the kMaxRaces limit below.
      if (runMode == kRunReal && std::chrono::hours(hour) + std::chrono::minutes(minute) < cutOff) continue;
      // Rows arrive by start time, so the races kept at the limit are the earliest ones.
      if (Races.size() >= kMaxRaces) break;
      _RaceKanriWork race;
      race.DataKubun = st.GetText(0);
      race.KeibajoCode = st.GetText(1);
      race.RaceNo = static_cast<std::uint8_t>(IntOf(st, 2));
      race.HassoJi = static_cast<std::uint16_t>(hour);
      race.HassoFun = static_cast<std::uint16_t>(minute);
      race.TrackCode = static_cast<std::uint8_t>(IntOf(st, 4));
      race.Kyori = static_cast<std::uint16_t>(IntOf(st, 5));
      race.CourseKubun = Trim(st.GetText(6));
      race.MailAllSeiseki = mailAllSeiseki;
      Races.push_back(std::move(race));
    }
    // anyRow separates a date with no races at all from one whose races were all skipped; the
    // messages differ, the code is the same.
    if (!anyRow) {
      Tell("指定された日付のレースデータが存在しません", "", false);
      return -902;
    }
    if (Races.empty()) {
      Tell("対象となるレースデータが存在しません", "", false);
      return -902;
    }
    return 0;
  } catch (const std::exception& e) {
    // Drops a partly filled list so that later steps do not work on half a day.
    Races.clear();
    Tell(e.what(), "自動投票 - 基本レース抽出例外", true);
    return -999;
  }
}

// Stores the jockey code of each horse number of one race. Nothing is written unless the number of
// rows equals the registered number of runners; a mismatch returns -900, which ends the matching.
int TAutoHandleRaces::ReadKishu(platform::Database& db, const std::string& day, _RaceKanriWork& race,
                                std::int32_t torokuTosu) {
  platform::DbStatement st = db.Prepare(
      "SELECT 馬番, 騎手コード FROM 馬毎レース情報 WHERE 開催年月日 = :開催年月日 AND 競馬場コード = :競馬場コード "
      "AND レース番号 = :レース番号");
  st.Bind(":開催年月日", day).Bind(":競馬場コード", race.KeibajoCode).Bind(":レース番号", race.RaceNo);
  std::vector<std::pair<std::int32_t, std::int32_t>> entries;
  while (st.Step()) entries.emplace_back(IntOf(st, 0), IntOf(st, 1));
  if (static_cast<std::int32_t>(entries.size()) != torokuTosu) {
    Tell("出馬表データ不整合", "", true);
    return -900;
  }
  for (const auto& [umaban, kishu] : entries)
    if (umaban >= 1 && umaban <= 18) race.KishuCode[static_cast<std::size_t>(umaban)] = kishu;
  return 0;
}

// Runs each ticked condition's own query and notes the condition on the loaded races it returns.
// Races the query finds but Races does not hold are passed over. JokenCount is not reset here, so
// a second call on the same list would append to it.
int TAutoHandleRaces::MatchJokenRaces(platform::Database& db, platform::Date runDay,
                                      const std::vector<AutoHandleTickedJoken>& ticked, TAutoHandleJoken& current,
                                      bool kishuHenkoJogai) {
  JokenRaceCount = 0;
  JokenMatchCount = 0;
  JokenDropCount = 0;
  if (ticked.empty()) return -902;
  try {
    const std::string day = ShortDate(runDay);
    for (const AutoHandleTickedJoken& joken : ticked) {
      current.LoadFromLine(joken.Line);
      const AutoHandleRaceQuery q = current.GetRaceSql();
      platform::DbStatement st = db.Prepare(q.sql);
      st.Bind(":開催年月日", day);
      for (const auto& [name, code] : q.courseParams) st.Bind(name, code);
      int courseColumn = -1, raceColumn = -1, tosuColumn = -1;
      while (st.Step()) {
        // The column positions are looked up once per query, at its first row; a query without
        // rows needs none.
        if (courseColumn < 0) {
          courseColumn = Column(st, "競馬場コード");
          raceColumn = Column(st, "レース番号");
          tosuColumn = Column(st, "登録頭数");
        }
        const std::string course = st.GetText(courseColumn);
        const std::int32_t raceNo = IntOf(st, raceColumn);
        for (_RaceKanriWork& race : Races) {
          if (race.KeibajoCode != course || race.RaceNo != raceNo) continue;
          // A race holds at most 100 conditions; the ones beyond are counted, not kept.
          if (race.JokenCount >= kMaxJoken) {
            ++JokenDropCount;
            continue;
          }
          // Raised before it is used as the index, so conditions sit at 1 to JokenCount and slot 0
          // stays unused.
          ++race.JokenCount;
          race.Joken[race.JokenCount].JokenRow = joken.Row;
          if (kishuHenkoJogai) {
            const int r = ReadKishu(db, day, race, IntOf(st, tosuColumn));
            if (r != 0) return r;
          }
        }
      }
    }
    // Totals are taken after all conditions are attached: races with 2, 0 and 3 conditions give
    // JokenRaceCount 2 and JokenMatchCount 5. An early return leaves both at 0.
    for (const _RaceKanriWork& race : Races) {
      if (race.JokenCount == 0) continue;
      ++JokenRaceCount;
      JokenMatchCount = static_cast<std::uint16_t>(JokenMatchCount + race.JokenCount);
    }
    return 0;
  } catch (const std::exception& e) {
    Tell(e.what(), "自動投票 - 条件レース抽出例外", true);
    return -999;
  }
}

// Builds the path of one day's folder under the program folder's Auto directory; the folder itself
// is not created here.
std::filesystem::path AutoRunFolder(platform::Date day) {
  return platform::ProgramFolder() / "Auto" / FormatShortDate(day);
}
