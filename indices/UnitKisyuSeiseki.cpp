/*
 * Works out average finishing positions of jockeys for one race day and writes them as a file.
 * GetKaisaiDates finds the race days of a period, GetKisyuCodes the jockeys of one day, and
 * MakeKisyuSeisekiLine turns one jockey's runs into a line. MakeKisyuSeiseki in the header calls
 * them in that order and passes the lines to WriteKisyuSeisekiFile. No state is kept between
 * calls.
 */
#include "indices/UnitKisyuSeiseki.h"

#include <cstdio>
#include <stdexcept>

#include "indices/UnitKijunTime.h"
#include "platform/IniFile.h"

namespace {

platform::Date AddDays(platform::Date day, int days) {
  return platform::Date(std::chrono::sys_days(day) + std::chrono::days(days));
}

}  // namespace

std::pair<platform::Date, platform::Date> KisyuSeisekiWindow(TKisyuSeisekiMode mode, platform::Date day) {
  // Both ends of the window count, so going 99 days back covers 100 days. In current use the
  // window ends the day before, which keeps the day's own results out of the average.
  const platform::Date to = mode == TKisyuSeisekiMode::Kako ? day : AddDays(day, -1);
  return {AddDays(to, -99), to};
}

std::filesystem::path GetKisyuSeisekiPath(const std::filesystem::path& programDir, TKisyuSeisekiMode mode,
                                          platform::Date day) {
  char yyyy[8], mm[4], dd[4];
  std::snprintf(yyyy, sizeof yyyy, "%04d", static_cast<int>(day.year()));
  std::snprintf(mm, sizeof mm, "%02u", static_cast<unsigned>(day.month()));
  std::snprintf(dd, sizeof dd, "%02u", static_cast<unsigned>(day.day()));
  const std::filesystem::path month = programDir / "Tokei" / "KisyuSeiseki" / yyyy / mm;
  // On the fifth of a month the modes give 05/Kako.csv and 05Konkai.csv, the latter directly in
  // the month's folder.
  return mode == TKisyuSeisekiMode::Kako ? month / dd / "Kako.csv" : month / (std::string(dd) + "Konkai.csv");
}

std::vector<platform::Date> GetKaisaiDates(platform::Database& db, platform::Date from, platform::Date to) {
  auto q = db.Prepare(
      "SELECT DISTINCT 開催年月日 FROM レース詳細 WHERE データ区分 = '7' AND 開催年月日 BETWEEN ?1 AND ?2"
      " ORDER BY 開催年月日");
  q.Bind(1, platform::DbValue(from)).Bind(2, platform::DbValue(to));
  std::vector<platform::Date> days;
  while (q.Step()) {
    if (const auto d = q.GetDate(0)) days.push_back(*d);
  }
  return days;
}

std::vector<std::int32_t> GetKisyuCodes(platform::Database& db, platform::Date day) {
  auto q = db.Prepare(
      "SELECT DISTINCT 騎手コード FROM 馬毎レース情報 WHERE データ区分 = '7' AND 開催年月日 = ?1 ORDER BY 騎手コード");
  q.Bind(1, platform::DbValue(day));
  std::vector<std::int32_t> codes;
  while (q.Step()) codes.push_back(q.GetInt32(0));
  return codes;
}

std::string MakeKisyuSeisekiLine(platform::Database& db, std::int32_t kisyuCode, TKisyuSeisekiMode mode,
                                 platform::Date day) {
  const auto [from, to] = KisyuSeisekiWindow(mode, day);
  // Rows with a finishing position below 1 enter neither the sum nor the number of runs.
  auto q = db.Prepare(
      "SELECT 騎手コード, 騎手名略称, SUM(確定着順) AS 着順合計, COUNT(*) AS レース数 FROM 馬毎レース情報"
      " WHERE データ区分 = '7' AND 騎手コード = ?1 AND 確定着順 >= 1 AND 開催年月日 BETWEEN ?2 AND ?3"
      " GROUP BY 騎手コード, 騎手名略称 ORDER BY 騎手コード");
  q.Bind(1, platform::DbValue(kisyuCode)).Bind(2, platform::DbValue(from)).Bind(3, platform::DbValue(to));
  std::string code, name;
  std::int64_t sum = 0;
  std::int64_t count = 0;
  // The group read last wins: a jockey whose rows carry two short names gives one line.
  while (q.Step()) {
    code = q.GetText(0);
    name = q.GetText(1);
    sum = q.GetInt64(2);
    count = q.GetInt64(3);
  }
  // With GROUP BY, no matching row means no group, so count is still 0. Leaving here also protects
  // the division below.
  if (count == 0) return {};
  // The mean rounded half up to hundredths in whole numbers, so that 4.565 is never 4.56.
  const std::int64_t hundredths = (200 * sum + count) / (2 * count);
  return code + "," + name + "," + platform::FormatGeneralFloat(static_cast<double>(hundredths) / 100) + "," +
         std::to_string(count);
}

void WriteKisyuSeisekiFile(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::string error;
  // MakeKisyuSeiseki catches exceptions only around its queries, so this one ends the whole run.
  if (!WriteSjisLines(file, lines, &error)) throw std::runtime_error(file.string() + ": " + error);
}
