/*
 * Copies query results into TStatRaceRow values by column position and judges a race's going by
 * the turf or dirt code that its track code calls for.
 */
#include "statistics/UnitRaceRows.h"

#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "race/UnitRaceQuery.h"

std::vector<TStatRaceRow> ReadStatRaceRows(const std::string& sql,
                                           const std::vector<std::pair<std::string, platform::DbValue>>& params) {
  std::vector<TStatRaceRow> rows;
  platform::Database& db = dmdKV->conRace;
  platform::DbReadScope scope(db);
  platform::DbStatement st = db.Prepare(sql);
  for (const auto& [name, value] : params) st.Bind(name, value);
  while (st.Step()) {
    // The query must select kStatRaceColumns first and in that order, as nothing is looked up by
    // name. A missing date becomes a default Date.
    rows.push_back(TStatRaceRow{st.GetDate(0).value_or(platform::Date{}), st.GetText(1), st.GetInt32(2),
                                st.GetInt32(3), st.GetInt32(4), st.GetText(5), st.GetText(6)});
  }
  return rows;
}

bool PassesGoingFilter(const TStatRaceRow& row, const std::array<bool, 4>& baba) {
  if (row.Kyori == 200) return true;
  if (baba[0] && baba[1] && baba[2] && baba[3]) return true;
  const std::int32_t dirt = DecimalTextOr0(row.Dirt);
  // Values outside a byte become 0 before the cast; a dirt code of 257 would otherwise wrap to 1
  // and pass as a real going.
  const int going = PickBySurface(static_cast<std::uint8_t>(row.Track >= 0 && row.Track <= 255 ? row.Track : 0),
                                  DecimalTextOr0(row.Turf), static_cast<std::uint8_t>(dirt >= 0 && dirt <= 255 ? dirt : 0));
  // Going 1 reads baba[0] and going 4 reads baba[3]; 0 is rejected before it could index -1.
  return going >= 1 && going <= 4 && baba[static_cast<std::size_t>(going - 1)];
}

std::string StatRaceWhere(const TStatRaceRow& row) {
  return "\r\n\r\n開催年月日：" + FormatShortDate(row.Date) + "\r\n競馬場：" + CourseCodeToName(row.Course) +
         "\r\nレース番号：" + std::to_string(row.RaceNo);
}

std::string StatRaceDetail(const TStatRaceRow* row) {
  return row == nullptr ? std::string() : RaceKeyDetail(row->Date, row->Course, row->RaceNo);
}
