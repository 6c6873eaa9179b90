/*
 * Counts the runners of recent races by finishing place under eight kinds of key and turns those
 * counts into sorted grid texts. A run builds its SQL from the window's conditions, reads the
 * matching race rows in one go, then loads each race in turn through one reused race object. The
 * counts go into local tables that replace the member tables only after the last race, and the
 * grid texts are made from a finished table afterwards. The database module, the settings and the
 * error log are shared globals; the last two are tested for null before use.
 */
#include "statistics/ClassTrend.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <typeinfo>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "platform/DialogService.h"
#include "platform/RunPace.h"
#include "race/ClassRace.h"
#include "statistics/ClassShukeiProgress.h"
#include "statistics/UnitRaceRows.h"

namespace {

// The width of 4 is a minimum: 5 gives " 5.0" with a leading blank, while 100 gives "100.0".
std::string F41(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%4.1f", v);
  return b;
}

// A value outside 0 to 255 becomes 0 instead of wrapping round; a plain cast would turn 300 into
// 44.
std::uint8_t Byte(std::int32_t v) { return static_cast<std::uint8_t>(v >= 0 && v <= 255 ? v : 0); }

}  // namespace

// The place is checked before a row is looked up or added, so a throw leaves the table as it was.
// A row is born with its first counted run, so Runs is at least 1 in each row, which the divisions
// in TrendGridRows rely on.
void TTrendTable::Add(const std::string& key, int place, std::int64_t tan, std::int64_t fuku) {
  if (place == 0) return;
  if (place < 0 || place > 18) throw std::out_of_range("着順 " + std::to_string(place) + " は範囲外です");
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const _ShukeiStrKey& r) { return r.Key == key; });
  if (it == rows_.end()) {
    it = rows_.insert(rows_.end(), _ShukeiStrKey{});
    it->Key = key;
  }
  ++it->Runs;
  ++it->Chaku[static_cast<std::size_t>(place - 1)];
  // Places from 4 on count twice: a 5th place raises both Chaku[4] and Chakugai.
  if (place > 3) ++it->Chakugai;
  it->TanTotal += tan;
  it->FukuTotal += fuku;
}

// The rates are divided by a double, so they keep their fraction: 1 win in 8 runs gives 12.5.
std::vector<std::vector<std::string>> TrendGridRows(const TTrendTable& table, TrendTableKind kind) {
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  for (const _ShukeiStrKey& r : table.Rows()) {
    const double runs = r.Runs;
    // Run stores the running style as a decimal number, which is turned into its name only here.
    // std::stoi throws on other text, so the kind must belong to the table passed.
    const std::string key = kind == kTrendKyakushitsu ? KyakushitsuToName(Byte(std::stoi(r.Key))) : r.Key;
    char sort[16];
    // Wins weigh 1000, seconds 100 and thirds 10: 2 wins, 1 second and 3 thirds give 2130, written
    // "002130". The leading zeros make the text comparison below follow the numbers while they fit
    // in six digits.
    std::snprintf(sort, sizeof sort, "%.6d", r.Chaku[0] * 1000 + r.Chaku[1] * 100 + r.Chaku[2] * 10);
    rows.push_back({sort,
                    {key, std::to_string(r.Chaku[0]), std::to_string(r.Chaku[1]), std::to_string(r.Chaku[2]),
                     std::to_string(r.Chakugai), std::to_string(r.Runs), F41(r.Chaku[0] / runs * 100),
                     F41((r.Chaku[0] + r.Chaku[1]) / runs * 100),
                     F41((r.Chaku[0] + r.Chaku[1] + r.Chaku[2]) / runs * 100), F41(r.TanTotal / runs),
                     F41(r.FukuTotal / runs), "", sort}});
  }
  // The sort is stable, so rows with equal weights stay in the order their keys were first met.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::vector<std::string>> out;
  out.reserve(rows.size());
  for (auto& r : rows) out.push_back(std::move(r.second));
  return out;
}

// An index outside the list falls back to 1 day; index 4 means 10 days, not 4.
int TrendDaysBack(int fromDateIndex) {
  static const int kDays[] = {0, 1, 2, 3, 10};
  return fromDateIndex >= 0 && fromDateIndex < 5 ? kDays[fromDateIndex] : 1;
}

TTrendQuery BuildTrendQuery(const TTrendJoken& j, platform::Date today) {
  TTrendQuery q;
  q.Sql =
      std::string("SELECT ") + kStatRaceColumns +
      " FROM レース詳細 WHERE データ区分 >= '2' AND データ区分 <= '7' AND 開催年月日 >= :開催年月日1 AND 開催年月日 <= :開催年月日2";
  // Both ends of the period are included: index 2 on the 10th starts at the 8th and covers three
  // days.
  const platform::Date from{std::chrono::sys_days(today) - std::chrono::days(TrendDaysBack(j.FromDateIndex))};
  q.Params.emplace_back(":開催年月日1", platform::DbValue(from));
  q.Params.emplace_back(":開催年月日2", platform::DbValue(today));
  if (!j.KeibajoCode.empty()) {
    q.Sql += " AND 競馬場コード = :競馬場コード";
    q.Params.emplace_back(":競馬場コード", platform::DbValue(j.KeibajoCode));
  }
  switch (j.TrackIndex) {
    case 1: q.Sql += " AND トラックコード <= 22"; break;
    case 2: q.Sql += " AND トラックコード >= 23 AND トラックコード <= 29"; break;
    case 3: q.Sql += " AND トラックコード >= 51 AND トラックコード <= 59"; break;
    default: break;
  }
  // A distance class includes its lower bound and excludes its upper one. Class 1 has only an
  // upper bound and class 5 only a lower one, so the zeros in those places are never bound.
  // Without Config, or with index 0, the distance is not limited.
  if (Config != nullptr && j.KyoriIndex >= 1 && j.KyoriIndex <= 5) {
    const TConfig& c = *Config;
    const std::int32_t lower[6] = {0, 0, c.KyoriKubun2_1, c.KyoriKubun3_1, c.KyoriKubun4_1, c.KyoriKubun5_1};
    const std::int32_t upper[6] = {0, c.KyoriKubun1_2, c.KyoriKubun2_2, c.KyoriKubun3_2, c.KyoriKubun4_2, 0};
    if (j.KyoriIndex >= 2) {
      q.Sql += " AND 距離 >= :距離1";
      q.Params.emplace_back(":距離1", platform::DbValue(lower[j.KyoriIndex]));
    }
    if (j.KyoriIndex <= 4) {
      q.Sql += " AND 距離 < :距離2";
      q.Params.emplace_back(":距離2", platform::DbValue(upper[j.KyoriIndex]));
    }
  }
  q.Sql += " ORDER BY 開催年月日 DESC, 発走時刻 DESC, レース番号 DESC";
  return q;
}

std::vector<std::string> TrendTodayKeibajo(platform::Date day) {
  std::vector<std::string> codes;
  platform::DbStatement st = dmdKV->conRace.Prepare(
      "SELECT 競馬場コード FROM レース詳細 WHERE 競馬場コード <= '80' AND 開催年月日 = :開催年月日 "
      "AND データ区分 >= '2' AND データ区分 <= '7' ORDER BY 発走時刻, 競馬場コード");
  st.Bind(":開催年月日", platform::DbValue(day));
  while (st.Step()) codes.push_back(st.GetText(0));
  return codes;
}

int TTrendScan::Run(platform::Date today) {
  // The old results go first, so an early return cannot leave those of an earlier run on view.
  for (TTrendTable& t : tables_) t.Clear();
  runners_.clear();
  counted_ = 0;
  const TTrendQuery q = BuildTrendQuery(joken_, today);
  std::vector<TStatRaceRow> rows;
  try {
    rows = ReadStatRaceRows(q.Sql, q.Params);
  } catch (const std::exception& e) {
    progress_.Close();
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(-999, "馬券購入シミュレーション - 検索実行", e.what(), "SQL文 = " + q.Sql);
    return kException;
  }
  // On each way out the progress window is closed before a message is shown.
  if (rows.empty()) {
    progress_.Close();
    platform::ShowInformation("該当するレースがありません");
    return kNoRace;
  }

  // The tables are shown only when every race was read: a stop leaves them empty.
  std::array<TTrendTable, kTrendTableCount> tables;
  TRace race(1, 0);
  progress_.SetMax(static_cast<int>(rows.size()));
  int position = 0;
  platform::RunPace pace([&] { progress_.SetPosition(position); });
  // Tells the handler below which race was in hand; it points into rows, which outlives the try
  // block.
  const TStatRaceRow* current = nullptr;
  try {
    for (const TStatRaceRow& row : rows) {
      current = &row;
      // Counted before the filters, so skipped races move the bar too and it can reach its
      // maximum.
      ++position;
      pace.Tick();
      if (progress_.IsCanceled()) {
        progress_.Close();
        return kCanceled;
      }
      if (!PassesGoingFilter(row, joken_.Baba)) continue;
      // One read snapshot over the race's loads: without it every step of their cursors takes
      // and drops the database's lock on its own. It ends before the next race lets messages
      // through.
      platform::DbReadScope snapshot(dmdKV->conRace);
      race.SetRaceReset(row.Course, Byte(row.RaceNo), row.Date, 0);
      const std::string where = StatRaceWhere(row);
      if (race.LoadRaceInfo() != 0) {
        progress_.Close();
        platform::ShowError("レース詳細の情報が正しくありません" + where);
        return kStopped;
      }
      // The query lets "2" through, but such a race is dropped here, before its runners are
      // loaded.
      if (race.DataKubun <= "2") continue;  // no result yet
      if (race.LoadDenma() != 0) {
        progress_.Close();
        platform::ShowError("馬毎レース情報が正しくありません" + where);
        return kStopped;
      }
      if (row.Course > "10") race.LoadUmaInfoNAR();
      else race.LoadUmaInfoJRA();
      ++counted_;
      const std::string kyoriName =
          KyoriKeyToName(Config != nullptr ? Config->GetKyoriKubunCode(1, race.Kyori) : race.Kyori);
      for (int t = 1; t <= race.EntryCount(); ++t) {
        const _MemberInfo& m = race.Member[static_cast<std::size_t>(t)];
        const std::uint8_t style = GetKyakushitsuByLastCorner(race.ShussoTosu, Byte(m.Corner[0]), Byte(m.Corner[1]),
                                                              Byte(m.Corner[2]), Byte(m.Corner[3]));
        // Place 0 is ignored by the tables, yet the runner still enters the list, with the name of
        // its IjoCode instead of a place.
        const int place = m.Chakujun;
        tables[kTrendUmaban].Add(std::to_string(t), place);
        tables[kTrendWakuban].Add(std::to_string(m.Wakuban), place);
        tables[kTrendKettoF].Add(m.ChichiName, place);
        tables[kTrendKettoMF].Add(m.HahaChichiName, place);
        tables[kTrendKyakushitsu].Add(std::to_string(style), place);
        tables[kTrendNinki].Add(std::to_string(m.Ninki), place);
        tables[kTrendKisyu].Add(m.KishuName, place);
        tables[kTrendChokyosi].Add(m.ChokyoshiName, place);
        runners_.push_back({FormatShortDate(race.KaisaiDate), race.KeibajoName, std::to_string(race.RaceNo),
                            TrackCodeToName(race.TrackCode), std::to_string(race.Kyori), kyoriName,
                            BabaCodeToName(race.BabaCode),
                            place == 0 ? IjoCodeToName(m.IjoCode) : std::to_string(place), std::to_string(m.Wakuban),
                            std::to_string(t), m.Bamei, m.ChichiName, m.HahaChichiName, KyakushitsuToName(style),
                            m.Ninki == 0 ? std::string() : std::to_string(m.Ninki), m.KishuName, m.ChokyoshiName});
      }
    }
  } catch (const std::exception& e) {
    // A place above 18, thrown by Add, also ends here: the whole run gives kException and the
    // tables stay empty.
    progress_.Close();
    if (ErrorLog != nullptr) {
      const std::string detail = StatRaceDetail(current);
      ErrorLog->WriteError(-999, "馬券購入シミュレーション - 統計処理", std::string(typeid(e).name()) + " " + e.what(),
                           detail);
    }
    return kException;
  }
  tables_ = std::move(tables);
  progress_.Close();
  // Races were found but none passed the checks in the loop; this still counts as done, unlike
  // kNoRace, where the query itself found nothing.
  if (counted_ == 0) platform::ShowWarning("条件に合うレースが１件もありません");
  return kDone;
}
