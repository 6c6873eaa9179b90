/*
 * Measures how far races were won by less favoured runners, grouped by two chosen keys.
 * CheckRoughJoken tests the typed conditions and BuildRoughRaceQuery turns them into SQL;
 * TRoughRaceScan::Run reads the matching races and reduces each to one record through
 * MakeRoughTaishoRace. MakeRoughShukei then sums the records into groups, CalcRoughHensachi scores
 * the groups against each other, and RoughDisplayRows formats and sorts them. The scoring has to
 * come before the formatting, which prints the stored score.
 */
#include "statistics/ClassRoughRaceInfo.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <typeinfo>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "core/jString.h"
#include "platform/DialogService.h"
#include "platform/RunPace.h"
#include "race/ClassHaito.h"
#include "race/ClassRace.h"
#include "race/UnitRaceQuery.h"
#include "statistics/ClassShukeiProgress.h"
#include "statistics/UnitRaceRows.h"

namespace {

constexpr const char* kScanProcess = "馬券購入シミュレーション - 統計処理";
constexpr const char* kQueryProcess = "馬券購入シミュレーション - 検索実行";

// Pads to at least four characters with one decimal, so 3.25 or 5 takes a leading blank.
// RoughDisplayRows reads such a text back with std::stod, which skips that blank.
std::string F41(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%4.1f", v);
  return b;
}

std::string WithoutWideBlanks(std::string s) {
  static const std::string kWide = "\xE3\x80\x80";
  // The search resumes at p itself, not after it, because erasing moves the following text there;
  // a second blank right behind the first is found that way.
  for (std::size_t p = s.find(kWide); p != std::string::npos; p = s.find(kWide, p)) s.erase(p, kWide.size());
  return s;
}

// Without a configuration the distance itself serves as its class, so each distance forms its own
// group.
std::int32_t KyoriKubun(int level, std::int32_t kyori) {
  return Config != nullptr ? Config->GetKyoriKubunCode(level, kyori) : kyori;
}

std::string CourseKomakaCode(const _SimTaishoRec& r) {
  return CourseGroupCode(0, r.KeibajoCode) + std::to_string(TrackGroupCode(0, r.TrackCode)) +
         std::to_string(KyoriKubun(0, r.Kyori));
}

// Uses the record's own course, track and distance, while CourseKomakaCode uses their level 0
// group codes. Should several courses share a code, MakeRoughShukei shows the name of the last
// record added.
std::string CourseKomakaName(const _SimTaishoRec& r) {
  return CourseCodeToName(r.KeibajoCode) + "\xE3\x80\x80" +
         WithoutWideBlanks(TrackCodeToDetailName(static_cast<std::uint8_t>(r.TrackCode))) + "\xE3\x80\x80" +
         KyoriKeyToName(r.Kyori);
}

bool IsBlank(const std::string& s) { return TrimText(s).empty(); }

// A box that must hold a whole number: the number, or none for a text that is no number.
std::optional<std::int32_t> BoxNumber(const std::string& box) {
  // std::stoi throws on text that does not begin with a number, so text failing IsNumeric returns
  // none first.
  const std::string t = TrimText(box);
  if (!IsNumeric(t)) return std::nullopt;
  return std::stoi(t);
}

}  // namespace

// The numbers are positions in the table of RoughKey1FromIndex, and the two must change together.
// JoCodeTrackKubun has no position: it gives -1, which RoughKey1FromIndex turns into None.
int RoughKey1ToIndex(RoughKey1 key) {
  switch (key) {
    case RoughKey1::None: return 0;
    case RoughKey1::JoCode: return 1;
    case RoughKey1::JoCodeTrackKubun: return -1;
    case RoughKey1::Course0: return 2;
    case RoughKey1::Course2: return 3;
    case RoughKey1::SyubetuCD: return 4;
    case RoughKey1::JyokenCD: return 5;
    case RoughKey1::JuryoCD: return 6;
    case RoughKey1::Jusyo: return 7;
  }
  return 0;
}

RoughKey1 RoughKey1FromIndex(int index) {
  static const RoughKey1 kKeys[] = {RoughKey1::None,      RoughKey1::JoCode,   RoughKey1::Course0,
                                    RoughKey1::Course2,   RoughKey1::SyubetuCD, RoughKey1::JyokenCD,
                                    RoughKey1::JuryoCD,   RoughKey1::Jusyo};
  return index >= 0 && index < 8 ? kKeys[index] : RoughKey1::None;
}

// Codes 1 and 2 become 12, codes 3 and 4 become 34, anything else 0. MakeRoughShukei compares
// against the same 12 and 34 when it names the group.
std::uint8_t RoughBabaKubun(std::uint8_t babaCode) {
  if (babaCode == 1 || babaCode == 2) return 12;
  if (babaCode == 3 || babaCode == 4) return 34;
  return 0;
}

// Reduces a race to the average popularity and summed payouts of its finishers in positions 1 to
// n. With n = 3 and popularities 1, 5 and 9 the average is 5.0. The race must already be loaded,
// and pay must answer for that same race.
std::optional<_SimTaishoRec> MakeRoughTaishoRace(const TRace& race, int n,
                                                 const std::function<std::int32_t(int, int)>& pay, bool jusyo) {
  int counted = 0;
  double ninki = 0;
  std::int64_t tan = 0, fuku = 0;
  for (int t = 1; t <= race.EntryCount(); ++t) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(t)];
    // Position 0 means no finishing position. Ties can bring in more than n runners: positions 1,
    // 2, 3, 3 with n = 3 count four.
    if (m.Chakujun == 0 || m.Chakujun > n) continue;
    ++counted;
    ninki += m.Ninki;
    tan += pay(1, t);
    fuku += pay(2, t);
  }
  // A race without a counted finisher has no average; it would divide by zero.
  if (counted == 0) return std::nullopt;
  if (jusyo && (IsBlank(race.GradeCode) || IsBlank(race.KyosoName10))) return std::nullopt;
  _SimTaishoRec r;
  r.KeibajoCode = race.KeibajoCode;
  r.TrackCode = race.TrackCode;
  r.Kyori = race.Kyori;
  r.KaisaiNichime = race.KaisaiNichime;
  r.ShubetsuCode = race.ShubetsuCode;
  r.JuryoCode = race.JuryoCode;
  r.JokenCode = race.JokenCode;
  r.JokenName = race.JokenMeisho;
  r.GradeCode = race.GradeCode;
  r.KyosoName10 = TrimText(race.KyosoName10);
  r.BabaCode = race.BabaCode;
  r.BabaKubun = RoughBabaKubun(race.BabaCode);
  r.AvgNinki = ninki / counted;
  r.TanTotal = tan;
  r.FukuTotal = fuku;
  // The stake is 100 for each counted runner, so ties raise it along with the payouts: four
  // runners give 400.
  r.Kingaku = static_cast<std::int64_t>(counted) * 100;
  return r;
}

// Each record goes to the group with its pair of key codes, and groups keep the order in which
// they first appear. A key of None leaves its code empty, so it does not split the records.
std::vector<_SimShukeiRec> MakeRoughShukei(const std::vector<_SimTaishoRec>& records, RoughKey1 key1, RoughKey2 key2) {
  std::vector<_SimShukeiRec> groups;
  for (const _SimTaishoRec& r : records) {
    std::string c1, n1, c2, n2;
    switch (key1) {
      case RoughKey1::None: break;
      case RoughKey1::JoCode:
        c1 = r.KeibajoCode;
        n1 = CourseCodeToName(r.KeibajoCode);
        break;
      case RoughKey1::JoCodeTrackKubun:
        c1 = r.KeibajoCode + std::to_string(TrackCodeToTrackType(static_cast<std::uint8_t>(r.TrackCode)));
        n1 = CourseCodeToName(r.KeibajoCode) + TrackCodeToName(static_cast<std::uint8_t>(r.TrackCode));
        break;
      case RoughKey1::Course0:
        c1 = CourseKomakaCode(r);
        n1 = CourseKomakaName(r);
        break;
      case RoughKey1::Course2: {
        // Here the name is built from the grouped codes as well, so every record of a group yields
        // the same name.
        const std::string course = CourseGroupCode(2, r.KeibajoCode);
        const int track = TrackGroupCode(2, r.TrackCode);
        const std::int32_t kyori = KyoriKubun(2, r.Kyori);
        c1 = course + std::to_string(track) + std::to_string(kyori);
        n1 = CourseCodeToName(course) + "\xE3\x80\x80" + TrackCodeToDetailName(static_cast<std::uint8_t>(track)) +
             "\xE3\x80\x80" + KyoriKeyToName(kyori);
        break;
      }
      case RoughKey1::SyubetuCD:
        c1 = std::to_string(r.ShubetsuCode);
        n1 = ShubetsuCodeToName(r.ShubetsuCode);
        break;
      case RoughKey1::JyokenCD:
        c1 = std::to_string(r.JokenCode);
        n1 = JokenCodeToName(r.JokenCode);
        break;
      case RoughKey1::JuryoCD:
        c1 = std::to_string(r.JuryoCode);
        n1 = JuryoCodeToName(r.JuryoCode);
        break;
      case RoughKey1::Jusyo:
        // The race name is part of the code, so different races over the same course stay apart.
        // The name column holds just the course; the race name is shown by key 2 when that is
        // None.
        c1 = CourseKomakaCode(r) + " " + r.KyosoName10;
        n1 = CourseKomakaName(r);
        break;
    }
    switch (key2) {
      case RoughKey2::None:
        if (key1 == RoughKey1::Jusyo) {
          c2 = r.KyosoName10;
          n2 = GradeCodeToName(r.GradeCode) + " " + r.KyosoName10;
        }
        break;
      case RoughKey2::Nichiji:
        c2 = n2 = std::to_string(r.KaisaiNichime);
        break;
      case RoughKey2::BabaCD:
        c2 = std::to_string(r.BabaCode);
        n2 = BabaCodeToName(r.BabaCode);
        break;
      case RoughKey2::BabaKubun:
        c2 = std::to_string(r.BabaKubun);
        n2 = r.BabaKubun == 12 ? "良馬場" : r.BabaKubun == 34 ? "重馬場" : "不明";
        break;
    }
    // Groups are matched on codes alone; names are overwritten by each further record. The linear
    // search makes the cost grow with records times groups.
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const _SimShukeiRec& g) { return g.Key1Code == c1 && g.Key2Code == c2; });
    if (it == groups.end()) it = groups.insert(groups.end(), _SimShukeiRec{});
    it->Key1Code = c1;
    it->Key1Name = n1;
    it->Key2Code = c2;
    it->Key2Name = n2;
    ++it->RaceCount;
    // Sums the per-race averages, so each race weighs the same however many finishers it counted:
    // averages 5.0 and 3.0 give 8.0 over 2 races, shown as 4.0.
    it->NinkiSum += r.AvgNinki;
    it->TanTotal += r.TanTotal;
    it->FukuTotal += r.FukuTotal;
    it->Kingaku += r.Kingaku;
  }
  return groups;
}

// Each group enters the population once, whatever its number of races. Group averages 2, 4 and 6
// have mean 4 and deviation 2, so they score 40, 50 and 60. With fewer than three groups, or equal
// averages, all scores are 0. RaceCount must be above 0, as MakeRoughShukei leaves it.
void CalcRoughHensachi(std::vector<_SimShukeiRec>& groups, TDeviation& deviation) {
  if (groups.empty()) return;
  deviation.Clear();
  for (const _SimShukeiRec& g : groups) deviation.AddValue(g.NinkiSum / g.RaceCount);
  deviation.Calculate();
  for (_SimShukeiRec& g : groups) g.Hensachi = deviation.GetHensachi(g.NinkiSum / g.RaceCount);
}

std::vector<RoughRow> RoughDisplayRows(const std::vector<_SimShukeiRec>& groups, std::optional<int> minRaces) {
  std::vector<std::pair<double, RoughRow>> shown;
  for (const _SimShukeiRec& g : groups) {
    // The minimum hides rows without touching Hensachi, so hidden groups that were scored still
    // count in the scores of the others.
    if (minRaces && g.RaceCount < *minRaces) continue;
    const double avg = g.NinkiSum / g.RaceCount;
    // A stake of 1 stands in for none, to avoid dividing by zero. Payouts of 450 on a stake of 300
    // show as 150.0.
    const double stake = g.Kingaku > 0 ? static_cast<double>(g.Kingaku) : 1.0;
    RoughRow row{g.Key1Code,
                 g.Key1Name,
                 g.Key2Code,
                 g.Key2Name,
                 F41(avg),
                 F41(g.Hensachi),
                 std::to_string(g.RaceCount),
                 F41(static_cast<double>(g.TanTotal) / stake * 100.0),
                 F41(static_cast<double>(g.FukuTotal) / stake * 100.0),
                 g.Key1Code,
                 F41(avg)};
    // Sorting uses the rounded text in element 10, so 4.01 and 4.04 tie at 4.0 and fall back to
    // the key-1 code in element 9. std::move is just a cast here; the row is still whole when
    // std::stod reads it.
    shown.emplace_back(std::stod(row[10]), std::move(row));
  }
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second[9] < b.second[9];
  });
  std::vector<RoughRow> rows;
  rows.reserve(shown.size());
  for (auto& s : shown) rows.push_back(std::move(s.second));
  return rows;
}

// Gives the n of MakeRoughTaishoRace; without a usable number the first three positions are
// counted.
int RoughChakujun(const std::string& box) {
  const auto n = BoxNumber(box);
  return n ? *n : 3;
}

// Returns the first failure found, with its message and the name of the input control. The last
// field is true for a bad single value and false for a wrong range or no going chosen.
std::optional<TRoughCheckFailure> CheckRoughJoken(const TRoughJoken& j) {
  const auto pair = [](const std::string& a, const std::string& b, const char* ca, const char* cb, std::int32_t defFrom,
                       std::int32_t defTo, const char* bad, const char* badRange) -> std::optional<TRoughCheckFailure> {
    // A blank box keeps its default, the same one BuildRoughRaceQuery uses: a lower distance of
    // 1600 alone means 1600 to 9999. Zero is refused only when typed.
    std::int32_t from = defFrom, to = defTo;
    if (!IsBlank(a)) {
      const auto v = BoxNumber(a);
      if (!v || *v <= 0) return TRoughCheckFailure{bad, ca, true};
      from = *v;
    }
    if (!IsBlank(b)) {
      const auto v = BoxNumber(b);
      if (!v || *v <= 0) return TRoughCheckFailure{bad, cb, true};
      to = *v;
    }
    if (from > to) return TRoughCheckFailure{badRange, ca, false};
    return std::nullopt;
  };
  if (auto f = pair(j.Kyori1, j.Kyori2, "edtKyori1", "edtKyori2", 0, 9999, "距離の値が不正です", "距離の範囲指定が不正です"))
    return f;
  if (auto f = pair(j.Tosu1, j.Tosu2, "edtTosu1", "edtTosu2", 0, 99, "頭数の値が不正です", "頭数の範囲指定が不正です"))
    return f;
  if (!j.Baba[0] && !j.Baba[1] && !j.Baba[2] && !j.Baba[3])
    return TRoughCheckFailure{"対象となる馬場状態が一つも指定されていません", "chkBabaJotai1", false};
  std::int32_t from = 0, to = 12;
  if (!IsBlank(j.RaceNo1)) {
    const auto v = BoxNumber(j.RaceNo1);
    if (!v || *v <= 0) return TRoughCheckFailure{"レースの値が不正です", "edtRaceNo1", true};
    from = *v;
  }
  if (!IsBlank(j.RaceNo2)) {
    // The 99 stands for text that is no number and fails the test below, so one test covers both
    // bad text and numbers above 12.
    const std::int32_t v = BoxNumber(j.RaceNo2).value_or(99);
    if (v >= 13) return TRoughCheckFailure{"レースの値が不正です", "edtRaceNo2", true};
    to = v;
  }
  if (from > to) return TRoughCheckFailure{"レースの範囲指定が不正です", "edtRaceNo1", false};
  return std::nullopt;
}

// Typed values travel as named parameters; only fixed text is joined into the SQL. Each optional
// condition adds its clause and its parameter together, so the two lists stay in step.
TRoughRaceQuery BuildRoughRaceQuery(const TRoughJoken& j) {
  TRoughRaceQuery q;
  q.Sql =
      std::string("SELECT ") + kStatRaceColumns +
      " FROM レース詳細 WHERE データ区分 IN ('5', '6', '7', 'A') AND 開催年月日 >= :開催年月日1 AND 開催年月日 <= :開催年月日2";
  q.Params.emplace_back(":開催年月日1", platform::DbValue(j.From));
  q.Params.emplace_back(":開催年月日2", platform::DbValue(j.To));
  if (!j.KeibajoCode.empty()) {
    q.Sql += " AND 競馬場コード = :競馬場コード";
    q.Params.emplace_back(":競馬場コード", platform::DbValue(j.KeibajoCode));
  }
  // Indexes 0 to 3 choose an area by comparing course codes as text; any other index adds no area
  // condition.
  static const char* const kArea[4] = {
      " AND 競馬場コード <= '10'", " AND 競馬場コード > '10'", " AND 競馬場コード BETWEEN '42' AND '45'",
      " AND 競馬場コード > '10' AND 競馬場コード NOT BETWEEN '42' AND '45'"};
  if (j.AreaIndex >= 0 && j.AreaIndex < 4) q.Sql += kArea[j.AreaIndex];
  switch (j.TrackIndex) {
    case 1: q.Sql += " AND トラックコード BETWEEN 10 AND 22"; break;
    case 2: q.Sql += " AND トラックコード IN (23, 24, 25, 26, 29)"; break;
    case 3: q.Sql += " AND トラックコード >= 51"; break;
    default: break;
  }
  if (j.ShubetsuCode != 0) {
    q.Sql += " AND 競走種別コード = :競走種別コード";
    q.Params.emplace_back(":競走種別コード", platform::DbValue(j.ShubetsuCode));
  }
  // The condition code is compared only for the central area. For other areas Run compares the
  // class derived from the race's condition name after loading it.
  if (j.JokenCode != 0 && j.AreaText == "中央") {
    q.Sql += " AND 競走条件コード最若年条件 = :競走条件コード";
    q.Params.emplace_back(":競走条件コード", platform::DbValue(j.JokenCode));
  }
  if (j.JuryoCode != 0) {
    q.Sql += " AND 重量種別コード = :重量種別コード";
    q.Params.emplace_back(":重量種別コード", platform::DbValue(j.JuryoCode));
  }
  const auto bound = [](const std::string& box, std::int32_t def) {
    const auto v = BoxNumber(box);
    return v ? *v : def;
  };
  // The column and its parameters share a stem, such as :距離1 and :距離2. The clause is added even
  // for blank boxes, with the defaults as bounds, so a row with NULL in the column is left out.
  const auto range = [&](const char* column, const char* name, std::int32_t from, std::int32_t to) {
    q.Sql += std::string(" AND ") + column + " BETWEEN :" + name + "1 AND :" + name + "2";
    q.Params.emplace_back(std::string(":") + name + "1", platform::DbValue(from));
    q.Params.emplace_back(std::string(":") + name + "2", platform::DbValue(to));
  };
  range("距離", "距離", bound(j.Kyori1, 0), bound(j.Kyori2, 9999));
  range("出走頭数", "出走頭数", bound(j.Tosu1, 0), bound(j.Tosu2, 99));
  range("レース番号", "レース番号", bound(j.RaceNo1, 0), bound(j.RaceNo2, 12));
  q.Sql += " ORDER BY 開催年月日, 競馬場コード, レース番号";
  return q;
}

// Fills records_ and counted_ afresh on each call. It returns -999 when the query fails and
// kNoRace when no race matches; otherwise kDone, also after a cancel, a failed load or an
// exception, with the records gathered until then kept.
int TRoughRaceScan::Run() {
  records_.clear();
  counted_ = 0;
  const TRoughRaceQuery q = BuildRoughRaceQuery(joken_);
  std::vector<TStatRaceRow> rows;
  try {
    rows = ReadStatRaceRows(q.Sql, q.Params);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, kQueryProcess, e.what(), "SQL文 = " + q.Sql);
    return -999;
  }
  if (rows.empty()) {
    progress_.Close();
    platform::ShowInformation("該当するレースがありません");
    return kNoRace;
  }

  const int n = joken_.Chakujun;
  const bool narClass = joken_.AreaText != "中央" && !joken_.JokenText.empty();
  auto haito = std::make_unique<THaito>();
  TRace race(1, 0);
  progress_.SetMax(static_cast<int>(rows.size()));
  int position = 0;
  // The callback captures position by reference, so it reports the current row whenever the pace
  // lets it run.
  platform::RunPace pace([&] { progress_.SetPosition(position); });
  const TStatRaceRow* current = nullptr;
  try {
    for (const TStatRaceRow& row : rows) {
      // Remembered outside the loop so that the handler below can log which race was being read;
      // it stays null if the failure comes earlier.
      current = &row;
      ++position;
      pace.Tick();
      if (progress_.IsCanceled()) break;
      // Filtering on the row first spares the database loads for races whose going was not chosen.
      if (!PassesGoingFilter(row, joken_.Baba)) continue;
      // One read snapshot over the race's loads: without it every step of their cursors takes
      // and drops the database's lock on its own. It ends before the next race lets messages
      // through.
      platform::DbReadScope snapshot(dmdKV->conRace);
      // A plain cast would wrap 257 to race 1; numbers outside 0 to 255 become 0 instead.
      const auto raceNo = static_cast<std::uint8_t>(row.RaceNo >= 0 && row.RaceNo <= 255 ? row.RaceNo : 0);
      // This positions haito on the race before the payout callback below reads from it. A race
      // whose payouts cannot be found is skipped and not counted.
      if (haito->SeekHaraimodoshi(row.Course, raceNo, row.Date) != 0) continue;
      race.SetRaceReset(row.Course, raceNo, row.Date, 0);
      const std::string where = StatRaceWhere(row);
      if (race.LoadRaceInfo() != 0) {
        platform::ShowError("レース詳細の情報が正しくありません" + where);
        break;
      }
      if (race.LoadDenmaLite() != 0) {
        platform::ShowError("馬毎レース情報が正しくありません" + where);
        break;
      }
      // The condition name comes from the loaded race, so this test has to follow the loads.
      if (narClass && NARJokenToClass(race.JokenMeisho) != joken_.JokenText) continue;
      // Counted before the record is made: a race that MakeRoughTaishoRace rejects still counts,
      // so counted_ can exceed the number of records.
      ++counted_;
      auto rec = MakeRoughTaishoRace(
          race, n, [&](int kind, int uma) { return haito->GetHaraimodoshi(static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(uma), 0, 0); },
          joken_.Jusyo);
      if (rec) records_.push_back(std::move(*rec));
    }
    if (counted_ == 0 && !progress_.IsCanceled()) platform::ShowWarning("調査可能なレースが１件もありません");
  } catch (const std::exception& e) {
    progress_.Close();
    platform::ProcessMessages();
    if (ErrorLog != nullptr) {
      const std::string detail = StatRaceDetail(current);
      ErrorLog->WriteError(-999, kScanProcess, std::string(typeid(e).name()) + " " + e.what(), detail);
    }
  }
  return kDone;
}
