// The races of the history's "詳細" search: the conditions as SQL with bound values, and the
// going filter.

#include <set>
#include <stdexcept>

#include "voting/UnitShushiKanri.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "platform/Database.h"
#include "platform/DatabaseStatement.h"
#include "platform/DialogService.h"

namespace {

// A distance or runner box: nothing or "*" is 0; a number its value; anything else nullopt.
std::optional<int> BoxValue(const std::string& text) {
  if (text.empty() || text == "*") return 0;
  // At most six digits, so the sum below stays within 999999 and cannot overflow an int.
  if (text.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// Appends one condition per filled field and its value to `params` in the same order. The two
// dates of the period are not in `params`: the caller binds them first. On -900 `sql` is cut short
// and must not be run; `message` and `focus` are set only then.
int BuildSearchRaceSql(const TShushiKanriJoken& j, std::string& sql, std::vector<std::string>& params,
                       std::string& message, int& focus) {
  // SearchRace reads these columns by position, so their order is fixed.
  sql = "SELECT 開催年月日, 競馬場コード, レース番号, 距離, トラックコード,芝馬場状態コード, ダート馬場状態コード "
        "FROM レース詳細 WHERE 開催年月日 >= ? AND 開催年月日 <= ?";
  params.clear();
  const auto add = [&](const char* text, const std::string& value) {
    sql += text;
    params.push_back(value);
  };
  // A chosen course overrides the area. With area 1, "05" passes `<= "10"`; with area 2, "30"
  // passes `> "10"`.
  if (!j.JyoCode.empty()) {
    add(" AND 競馬場コード = ?", j.JyoCode);
  } else if (j.Area == 1) {
    add(" AND 競馬場コード <= ?", "10");  // compared as text, as the codes are
  } else if (j.Area == 2) {
    add(" AND 競馬場コード > ?", "10");
  }
  if (!j.GradeCode.empty()) add(" AND グレードコード = ?", j.GradeCode);
  if (j.JuryoCode) add(" AND 重量種別コード = ?", std::to_string(*j.JuryoCode));
  if (j.ShubetsuCode) add(" AND 競走種別コード = ?", std::to_string(*j.ShubetsuCode));
  if (j.JokenCode) add(" AND 競走条件コード最若年条件 = ?", std::to_string(*j.JokenCode));
  if (!j.KigoCode.empty()) add(" AND 競走記号コード = ?", j.KigoCode);
  // An exact track code overrides the surface, whose conditions are literals and add nothing to
  // `params`.
  if (j.TrackCode) {
    add(" AND トラックコード = ?", std::to_string(*j.TrackCode));
  } else if (j.Surface == 1) {
    sql += " AND トラックコード in (10,11,12,13,14,15,16,17,18,19,20,21,22)";
  } else if (j.Surface == 2) {
    sql += " AND トラックコード in (23,24,25,26,29)";
  } else if (j.Surface == 3) {
    sql += " AND トラックコード >= 51";
  }
  const auto range = [&](const std::string& box1, const std::string& box2, bool ranged, const char* column,
                         int open, const char* warning, int box) {
    const auto v1 = BoxValue(box1);
    // Without a range the second box is ignored, so bad text in it raises no warning.
    const auto v2 = ranged ? BoxValue(box2) : std::optional<int>(0);
    if (!v1 || !v2) {
      message = warning;
      focus = box;
      return false;
    }
    // An empty side of a range is open: "1600" and "" give >= 1600 and <= 9999, "" and "1200" give
    // >= 0 and <= 1200. Both empty add no condition.
    if (ranged && (*v1 != 0 || *v2 != 0)) {
      add((std::string(" AND ") + column + " >= ?").c_str(), std::to_string(*v1));
      add((std::string(" AND ") + column + " <= ?").c_str(), std::to_string(*v2 == 0 ? open : *v2));
    } else if (!ranged && *v1 != 0) {
      add((std::string(" AND ") + column + " = ?").c_str(), std::to_string(*v1));
    }
    return true;
  };
  if (!range(j.Kyori1, j.Kyori2, j.KyoriRange, "距離", 9999, "距離を正しく指定して下さい", 0)) return -900;
  if (j.WeatherCode) add(" AND 天候コード = ?", std::to_string(*j.WeatherCode));
  if (!range(j.Tosu1, j.Tosu2, j.TosuRange, "登録頭数", 99, "頭数を正しく指定して下さい", 1)) return -900;
  // SearchRace compares a day only with the last one kept, and MakeDetailByRace passes over its
  // races once, going forward; both need this order.
  sql += " order by 開催年月日, 競馬場コード, レース番号";
  return 0;
}

TShushiKanriRaces SearchRace(platform::Database& race, const TShushiKanriJoken& joken, platform::Date from,
                             platform::Date to) {
  TShushiKanriRaces out;
  std::string sql;
  std::vector<std::string> params;
  out.Result = BuildSearchRaceSql(joken, sql, params, out.Message, out.Focus);
  if (out.Result != 0) return out;
  try {
    platform::DbStatement q = race.Prepare(sql);
    q.Bind(1, platform::DbValue(from)).Bind(2, platform::DbValue(to));
    // Placeholders count from 1 and the dates hold 1 and 2, so `params[0]` goes to 3.
    for (std::size_t i = 0; i < params.size(); ++i) q.Bind(static_cast<int>(i + 3), params[i]);
    bool any = false;
    while (q.Step()) {
      // Set before the filters below: -902 means the query gave no row, while rows all dropped by
      // the going leave Result 0 and empty lists.
      any = true;
      const std::string iso = q.GetText(0);  // YYYY-MM-DD
      if (iso.size() < 10) continue;
      const std::string day = iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
      const int kyori = q.GetInt32(3);
      const int track = q.GetInt32(4);
      // Ban'ei races (200 metres) have no going of turf or dirt and are never left out for it.
      if (joken.Baba != 0 && kyori != 200) {
        // A track code outside a byte goes in as 0; a bare cast would turn 266 into 10, a turf
        // code.
        const int baba = PickBySurface(static_cast<std::uint8_t>(track >= 0 && track <= 255 ? track : 0),
                                       q.GetInt32(5), static_cast<std::uint8_t>(q.GetInt32(6)));
        if (baba != joken.Baba) continue;
      }
      char raceNo[8];
      // Two digits keep the keys in text order: race 5 becomes "05", after "20240506" and the
      // course code.
      std::snprintf(raceNo, sizeof raceNo, "%02d", q.GetInt32(2));
      out.Races.push_back(day + q.GetText(1) + raceNo);
      if (out.Days.empty() || out.Days.back() != day) out.Days.push_back(day);
    }
    if (!any) out.Result = -902;
  } catch (const std::exception& e) {
    // The database's own words are for the log.
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "投票履歴 - レース検索", e.what(), "");
    platform::Dialogs().EndWaitCursor();
    platform::ShowError("レースを検索できませんでした。\r\n詳しい内容はエラーログに記録しました。");
    // Races gathered before the failure stay in `out`, so Result has to be checked first.
    out.Result = -999;
  }
  return out;
}
