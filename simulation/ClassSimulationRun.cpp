/*
 * Runs a betting simulation over a period and writes its result rows and totals. Run resets the
 * state, queries the races and passes them to Loop, which loads and tests each race and simulates
 * those that qualify. For a qualifying race the runners are filtered, combinations are built on a
 * work list, the chosen ones move to the purchase list, and the payout record decides the hits.
 * One race object and its lists are reused from race to race, so each step relies on the resets
 * made before it. Figures add up per race, per day or month, and for the whole run.
 */
#include "simulation/ClassSimulationRun.h"

#include <cstdio>
#include <exception>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "core/jString.h"
#include "import/ClassKeitoInfo.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "simulation/UnitKaimeJoken.h"

// The position in this table is the stage number given to BeginStage, and WriteTimingReport pairs
// labels with times by that index. A new or moved stage must be changed in both places.
const std::array<const char*, 10> kSimStageLabels = {
    "データ抽出・・・・", "ＨＲ読込・・・・・", "ＲＡ読込・・・・・", "ＳＥ読込・・・・・", "ＳＥ過去読込・・・",
    "ＵＭ読込・・・・・", "集計読込・・・・・", "買い目構成・・・・", "オッズ読込・・・・", "的中判定・・・・・"};

namespace {

constexpr const char* kLoopProcess = "馬券購入シミュレーション - 統計処理";

// The race at hand in an error entry's detail.
std::string RaceDetailOf(platform::Date date, const std::string& course, int raceNo) {
  return "開催日 = " + FormatShortDate(date) + "\r\n" + "競馬場 = " + course + "\r\n" + "レース番号 = " +
         std::to_string(raceNo);
}

// A loop failure names its class and its message, as the error entries of the other runs do.
std::string FailureText(const std::exception& e) { return ExceptionClassName(e) + " " + e.what(); }

// A rate as the grid shows it: the value times 100 with one decimal cut, then "%".
std::string Percent(double value) { return FormatFloatCut(1, value * 100.0) + "%"; }

// The denominator must not be 0, so callers test it or know it is positive. Decimals are cut, not
// rounded: 2 of 3 gives "66.6%".
std::string Ratio(std::int64_t num, std::int64_t den) {
  return Percent(static_cast<double>(num) / static_cast<double>(den));
}

std::string TwoDigits(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02u", v % 100);
  return b;
}

// Minutes, seconds and milliseconds: 125,034 ms gives "02:05.034". Minutes are taken modulo 60, so
// whole hours do not appear.
std::string FormatStageTime(std::chrono::nanoseconds t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
  char b[32];
  std::snprintf(b, sizeof b, "%02lld:%02lld.%03lld", static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return b;
}

// One read snapshot of a database over a race's loads. Without it every step of the loads'
// cursors takes and drops SQLite's shared lock on its own (a file lock and a look at the WAL
// index each time), which costs as much as the reading itself. A deferred BEGIN only reads. The
// snapshot is let go before the loop lets window messages through between races, so that no
// other work of the program finds the connection inside a transaction; it is left alone when
// the connection already holds one, and ended with COMMIT so that nothing written meanwhile on
// the connection could be lost.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(platform::Database& db) : db_(db) {}
  // Covers the early returns and exceptions of the loop. Errors are logged here because an
  // exception leaving a destructor would end the program.
  ~ReadSnapshot() {
    try {
      Release();
    } catch (const std::exception& e) {
      if (ErrorLog != nullptr) ErrorLog->WriteError(-999, kLoopProcess, e.what(), "");
    }
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  void Take() {
    // Leaves a transaction begun elsewhere to its owner; owned_ then stays false, and Release will
    // not commit it.
    if (owned_ || !db_.IsOpen() || db_.InTransaction()) return;
    db_.Prepare("BEGIN").Run();
    owned_ = true;
  }
  void Release() {
    if (!owned_) return;
    // Cleared before the COMMIT, so that a COMMIT that throws is not tried a second time by the
    // destructor.
    owned_ = false;
    if (db_.IsOpen() && db_.InTransaction()) db_.Prepare("COMMIT").Run();
  }

 private:
  platform::Database& db_;
  bool owned_ = false;
};

}  // namespace

void TSimFigures::Add(const TSimFigures& o) {
  Points += o.Points;
  Races += o.Races;
  HitPoints += o.HitPoints;
  HitRaces += o.HitRaces;
  Purchase += o.Purchase;
  Payout += o.Payout;
}

// The order of the headings must match the kSimCol constants, which the row writers use to address
// the cells.
void SetupSimResultGrid(platform::Grid& grid) {
  static const char* const kHeads[kSimColCount] = {"日付", "場名", "レース", "買い目", "的中", "購入金額",
                                                   "配当金", "点的中率", "レース的中率", "収支", "累計"};
  grid.SetColCount(kSimColCount);
  grid.SetFixedRows(1);
  grid.ClearToHeader();
  for (int c = 0; c < kSimColCount; ++c) grid.SetCells(c, 0, kHeads[c]);
}

// Builds the SQL text and its named parameters together. Fixed conditions are written as literals
// and chosen values are bound. QueryRaces reads the selected columns by position, so their order
// here must not change alone.
TSimRaceQuery BuildSimRaceQuery(const _SimJokenRec& j, const TSimListCodes& codes, const TSimPeriod& period,
                                bool entries) {
  TSimRaceQuery q;
  q.Sql = std::string(
              "SELECT 開催年月日, 競馬場コード, レース番号, 距離, トラックコード, 芝馬場状態コード, ダート馬場状態コード "
              "FROM レース詳細 WHERE データ区分 IN (") +
          (entries ? "'2', '3', '4', " : "") + "'5', '6', '7', 'A') AND 開催年月日 >= :開催年月日1 AND 開催年月日 <= :開催年月日2";
  q.Params.emplace_back(":開催年月日1", platform::DbValue(period.From));
  q.Params.emplace_back(":開催年月日2", platform::DbValue(period.To));
  if (!codes.KeibajoCode.empty()) {
    q.Sql += " AND 競馬場コード = :競馬場コード";
    q.Params.emplace_back(":競馬場コード", platform::DbValue(codes.KeibajoCode));
  }
  static const char* const kArea[4] = {
      " AND 競馬場コード <= '10'", " AND 競馬場コード > '10'", " AND 競馬場コード BETWEEN '42' AND '45'",
      " AND 競馬場コード > '10' AND 競馬場コード NOT BETWEEN '42' AND '45'"};
  // An index outside 0 to 3 adds no area condition. The course code is compared as two-character
  // text, with codes up to '10' forming the first area.
  if (j.SimJokenJRAFlagIndex >= 0 && j.SimJokenJRAFlagIndex < 4) q.Sql += kArea[j.SimJokenJRAFlagIndex];
  switch (codes.TrackIndex) {
    case 1: q.Sql += " AND トラックコード in (10,11,12,13,14,15,16,17,18,19,20,21,22)"; break;
    case 2: q.Sql += " AND トラックコード in (23,24,25,26,29)"; break;
    case 3: q.Sql += " AND トラックコード >= 51"; break;
    default: break;
  }
  if (codes.ShubetsuCode != 0) {
    q.Sql += " AND 競走種別コード = :競走種別コード";
    q.Params.emplace_back(":競走種別コード", platform::DbValue(codes.ShubetsuCode));
  }
  // The condition code is compared in SQL for 中央 only. For other areas LoadAndTest compares the
  // class derived from the race's condition name once the race is loaded.
  if (codes.JokenCode != 0 && codes.AreaText == "中央") {
    q.Sql += " AND 競走条件コード最若年条件 = :競走条件コード";
    q.Params.emplace_back(":競走条件コード", platform::DbValue(codes.JokenCode));
  }
  if (codes.JuryoCode != 0) {
    q.Sql += " AND 重量種別コード = :重量種別コード";
    q.Params.emplace_back(":重量種別コード", platform::DbValue(codes.JuryoCode));
  }
  // An empty or unreadable box and a typed 0 all give the default limit.
  const auto bound = [](const std::string& box, std::int32_t def) {
    const auto v = ReadJokenInteger(box);
    return v && *v != 0 ? *v : def;
  };
  // Adds an inclusive range with two parameters named after the column. With 1200 in the first
  // distance box and nothing in the second, 距離1 is 1200 and 距離2 is 9999.
  const auto range = [&](const char* column, const char* name, std::int32_t from, std::int32_t to) {
    q.Sql += std::string(" AND (") + column + " >= :" + name + "1 AND " + column + " <= :" + name + "2)";
    q.Params.emplace_back(std::string(":") + name + "1", platform::DbValue(from));
    q.Params.emplace_back(std::string(":") + name + "2", platform::DbValue(to));
  };
  range("距離", "距離", bound(j.SimJokenKyori1, 0), bound(j.SimJokenKyori2, 9999));
  range("出走頭数", "出走頭数", bound(j.SimJokenTosu1, 0), bound(j.SimJokenTosu2, 99));
  range("レース番号", "レース番号", bound(j.SimJokenRaceNo1, 0), bound(j.SimJokenRaceNo2, 12));
  // The order matters later: SimulateRace closes a day or month when its key changes, so the races
  // of one period must arrive together and in sequence.
  q.Sql += " ORDER BY 開催年月日, 競馬場コード, レース番号";
  return q;
}

// The filter and the combination builder are constructed from the objects behind race_ and temp_,
// so those two members must be declared before filter_ and kaime_ in the class.
TSimulationRun::TSimulationRun(const _SimJokenRec& joken, platform::Grid& grid)
    : joken_(joken),
      grid_(grid),
      race_(std::make_unique<TRace>(1, 0)),
      temp_(std::make_unique<TTempKaime>()),
      tohyo_(std::make_unique<TTohyoKaime>()),
      haito_(std::make_unique<THaito>()),
      filter_(joken, *race_),
      kaime_(*race_, *temp_) {
  // Without a configuration ketto_ stays null, and LoadAndTest then passes over the sire
  // statistics.
  if (Config != nullptr) {
    HaibunTekichuRitsuKubun = Config->HaibunTekichuRitsuKubun;
    RaceTekichuRitsu100 = Config->RaceTekichuRitsu100;
    ketto_ = std::make_unique<TSimulationKetto>(*Config);
  }
}

TSimulationRun::~TSimulationRun() = default;

// Stages do not nest: a second call before EndStage replaces the running stage, and its time so
// far is lost.
void TSimulationRun::BeginStage(int stage) {
  stage_ = stage;
  stageStart_ = std::chrono::steady_clock::now();
}

// Adds to the stage's sum over all races. With no stage open it does nothing, so error paths may
// call it without knowing whether one was running.
void TSimulationRun::EndStage() {
  if (stage_ < 0 || stage_ > 9) return;
  stages_[static_cast<std::size_t>(stage_)] += std::chrono::steady_clock::now() - stageStart_;
  stage_ = -1;
}

// Makes each horse number available for betting, so the usability check in TSimulationKaime
// excludes nobody until a flag is cleared.
void TSimulationRun::ResetUsableNumbers() { kaime_.Usable.fill(true); }

// Fills the purchase list for one race by enumerating combinations, settling stakes on the work
// list and then selecting. The caller must have cleared tohyo_ beforehand. A non-zero status from
// an earlier step returns before DecideKaime, so nothing is added to the purchase list.
int TSimulationRun::BuildKaime(std::uint8_t bakenShubetsu) {
  temp_->Clear();
  int status = 0;
  switch (bakenShubetsu) {
    case 1: status = kaime_.MakeTanshoKaime(); break;
    case 2: status = kaime_.MakeFukushoKaime(); break;
    case 4: status = kaime_.EnumUmarenKaime(); break;
    case 5: status = kaime_.EnumWideKaime(); break;
    case 6: status = kaime_.EnumUmatanKaime(); break;
    case 7: status = kaime_.EnumSanrenpukuKaime(); break;
    case 8: status = kaime_.EnumSanrentanKaime(); break;
    default: return -900;  // 枠連 is refused by the checks
  }
  if (status != 0) return status;
  // Mode 0 already gave each bet its stake while enumerating. In the other mode the bets were
  // entered without a final stake, and the amount is spread over them here. An out-of-range option
  // index is passed as 0.
  if (kingakuMode_ == 0) {
    const auto kind = joken_.SimJokenByebyeTorigamiIndex;
    temp_->ByebyeTorigami(kind >= 0 && kind <= 2 ? static_cast<std::uint8_t>(kind) : 0);
  } else {
    status = temp_->KingakuHaibun(1, kingaku_);
    if (status != 0) return status;
  }
  return DecideKaime();
}

// Copies the work-list rows marked Buy to the purchase list. Returns -902 when there is nothing to
// buy, the list's own status when it refuses a bet, and -999 after logging an exception.
int TSimulationRun::DecideKaime() {
  try {
    if (temp_->KaimeCount() == 0) return -902;
    // Selection has to come before the loop, which reads the Buy marks, and before SelectCount is
    // tested.
    const int selected = temp_->SelectKaime(false, 0, 0);
    if (selected != 0) return selected;
    if (temp_->SelectCount() == 0) return -902;
    for (std::int32_t i = 0; i < temp_->KaimeCount(); ++i) {
      const _TempKaimeRec& k = temp_->Kaime(i);
      if (!k.Buy) continue;
      const int added = tohyo_->AddKaime(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3, k.Kingaku, k.Ritsu);
      if (added != 0) return added;
      tohyo_->AddKitaichi(k.Kingaku, k.Ritsu, k.Odds.Value());
    }
    // Turns the accumulated sum into a value per yen staked. It must follow the loop, when the
    // total stake is complete, and a total of 0 gives 0.0 instead of a division by zero.
    tohyo_->TotalKitaichi =
        tohyo_->TotalKingaku != 0 ? tohyo_->TotalKitaichi / static_cast<double>(tohyo_->TotalKingaku) : 0.0;
    return 0;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券シミュレーション - 購入買い目の決定", e.what(), "");
    return -999;
  }
}

// Spreads the amount again by way of the race's own combination list: the purchases are copied
// there, HaibunKaime sets the stakes, and the purchase list is rebuilt from the result.
int TSimulationRun::ReallocateEqualPayout() {
  try {
    const std::int32_t n = tohyo_->KaimeCount;
    if (n == 0) return -902;
    TRace& race = *race_;
    // The argument is the last index to clear. It covers both the previous race's entries and the
    // new ones, within the list size: with 12 old and 30 new entries it is 29.
    race.ClearKaimeList(std::min(std::max(race.KaimeCount, n), kKaimeListSize) - 1);
    for (std::int32_t i = 0; i < n; ++i) {
      const _TohyoKaimeInfo& k = tohyo_->Kaime[static_cast<std::size_t>(i)];
      race.AddKaime(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3);
    }
    std::int32_t count = 0;
    std::int64_t total = 0;
    race.HaibunKaime(2, kingaku_, count, total);
    // Cleared only now, since the purchases were the source of the copy above.
    tohyo_->Clear();
    for (std::int32_t i = 0; i < race.KaimeCount; ++i) {
      const _KaimeInfo& k = race.KaimeList[static_cast<std::size_t>(i)];
      // Bets left without a stake are dropped. That can leave the list empty, which is why
      // SimulateRace tests the count again after this call.
      if (k.Kingaku > 0) tohyo_->AddKaime(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3, k.Kingaku, k.Ritsu);
    }
    return 0;
  } catch (const std::exception&) {
    return -999;
  }
}

// Reads the period's races into rows. False means either a logged query failure or, outside
// automatic output, an empty result that the user has been told about; Run answers kNoRace to
// both. With automatic output an empty result goes on, so that zero totals are still produced.
bool TSimulationRun::QueryRaces(const TSimPeriod& period, std::vector<RaceRow>& rows) {
  BeginStage(0);
  const TSimRaceQuery q = BuildSimRaceQuery(joken_, Codes, period);
  try {
    platform::DbStatement st = dmdKV->conRace.Prepare(q.Sql);
    for (const auto& [name, value] : q.Params) st.Bind(name, value);
    while (st.Step()) {
      RaceRow r;
      r.Date = st.GetDate(0).value_or(platform::Date{});
      r.Course = st.GetText(1);
      r.RaceNo = static_cast<std::uint8_t>(st.GetInt32(2));
      r.Kyori = st.GetInt32(3);
      r.Track = static_cast<std::uint8_t>(st.GetInt32(4));
      // The going columns are text, and an empty or unreadable one becomes 0.
      r.TurfGoing = ReadJokenInteger(st.GetText(5)).value_or(0);
      r.DirtGoing = static_cast<std::uint8_t>(ReadJokenInteger(st.GetText(6)).value_or(0));
      rows.push_back(std::move(r));
    }
  } catch (const std::exception& e) {
    EndStage();
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(-999, "馬券購入シミュレーション - 検索実行", e.what(), "SQL文 = " + q.Sql);
    return false;
  }
  EndStage();
  if (rows.empty() && !AutoOutputMode) {
    platform::ShowInformation("該当するレースがありません");
    return false;
  }
  return true;
}

// Resets what an earlier run left behind and copies the conditions into the members used for each
// race. The money mode, amount and unit are settled first because the combination builder takes
// its settings from them.
void TSimulationRun::Prepare() {
  runStart_ = std::chrono::steady_clock::now();
  stages_.fill(std::chrono::nanoseconds{0});
  SetupSimResultGrid(grid_);
  totals_ = {};
  run_ = period_ = {};
  periodKey_.clear();
  periodRuikei_ = raceRuikei_ = 0;
  // The starting extremes lie far outside normal balances, so the first row noted replaces them.
  maxShushi_ = maxRuikei_ = -999'999'999;
  minShushi_ = minRuikei_ = 999'999'999;
  rowCount_ = plusRows_ = simulatable_ = kettoLoads_ = 0;
  // The list index counts from 0 and the bet type from 1, so index 0 becomes type 1 (単勝) and index
  // 3 becomes type 4 (馬連).
  bakenShubetsu_ = static_cast<std::uint8_t>(joken_.SimJokenKakeshikiIndex + 1);
  kingakuMode_ = joken_.SimJokenKingakuHaibunIndex == 1 ? 1 : 0;
  kingaku_ = ReadJokenInteger(joken_.SimJokenHaibunKingaku).value_or(0);
  // 1 writes a row per race, 2 per day and 3 per month. With 0 no rows are written, and an index
  // above 3 is treated as 0.
  unit_ = joken_.SimJokenShukeiTanniIndex <= 3 ? joken_.SimJokenShukeiTanniIndex : 0;
  kaime_.KingakuMode = kingakuMode_;
  kaime_.Kingaku = kingaku_;
  kaime_.HaibunTekichuRitsuKubun = HaibunTekichuRitsuKubun;
  kaime_.OddsLower = joken_.SimJokenOdds1;
  kaime_.OddsUpper = joken_.SimJokenOdds2;
  filter_.SplitSelectBRCodes();
  zenso_ = filter_.UsesZensoJoken();
  allGoing_ =
      joken_.SimJokenBabaJotai1 && joken_.SimJokenBabaJotai2 && joken_.SimJokenBabaJotai3 && joken_.SimJokenBabaJotai4;
  raceName_ = TrimText(joken_.SimJokenRyakusyo10);
  // Tests the same callback that SimulateRace will choose, so that data is loaded for the
  // statistics only if something will receive them.
  const bool statistics = OperatorMode ? static_cast<bool>(OnShukeiTaishoAdmin) : static_cast<bool>(OnShukeiTaisho);
  needs_ = ComputeSimLoadNeeds(joken_, Use, statistics && !ShukeiReadsLater);
  // A horse runs many races of a period and a day's races share their day files: each is read
  // once a run (the data of past races does not change during one).
  race_->KeepRunData(false);
  race_->KeepRunData(true);
}

// A period row is written when the next period begins, so the last one is still open here. It must
// be written before the totals, whose highest and lowest values and share of winning rows include
// it.
void TSimulationRun::Finish() {
  if ((unit_ == 2 || unit_ == 3) && !periodKey_.empty()) WritePeriodRow();
  WriteTotals();
}

int TSimulationRun::Run(const TSimPeriod& period) {
  Prepare();
  std::vector<RaceRow> rows;
  if (!QueryRaces(period, rows)) return kNoRace;
  return Loop(rows);
}

// Shows the reason for the stop with the date, course and number of the race it stopped on.
void TSimulationRun::StopBox(const char* head, const RaceRow& r) const {
  platform::ShowError(std::string(head) + "\r\n\r\n開催年月日：" + FormatShortDate(r.Date) + "\r\n" + "競馬場：" +
                      CourseCodeToName(r.Course) + "\r\n" + "レース番号：" + std::to_string(r.RaceNo));
}

// Loads one race and tests it against the conditions. 0 means simulate it, 1 means skip it, and
// kStopped ends the run, with stopHead_ set when the user should see a message. Tests that need
// little data come first, so that a rejected race costs few reads.
int TSimulationRun::LoadAndTest(const RaceRow& r, std::string& lastArea) {
  TRace& race = *race_;
  // Ban'ei races run 200 m and have no going.
  if (!allGoing_ && r.Kyori != 200) {
    const int going = PickBySurface(r.Track, r.TurfGoing, r.DirtGoing);
    if (!filter_.IsBabaChecked(static_cast<std::uint8_t>(going))) return 1;
  }
  // A race for which no payout record is found cannot be settled, so it is skipped before any of
  // its details are loaded.
  BeginStage(1);
  const int seek = haito_->SeekHaraimodoshi(r.Course, r.RaceNo, r.Date);
  EndStage();
  if (seek != 0) return 1;
  // Points the reused race object at the new race; the loads below all depend on it.
  race.SetRaceReset(r.Course, r.RaceNo, r.Date, 0);
  BeginStage(2);
  const int info = race.LoadRaceInfo();
  EndStage();
  if (info != 0) {
    stopHead_ = "レース詳細の情報が正しくありません";
    return kStopped;
  }
  // A partial match is enough, and an empty name sets no condition.
  if (!raceName_.empty() && race.KyosoName10.find(raceName_) == std::string::npos) return 1;
  BeginStage(3);
  const int denma = race.LoadDenmaLite();
  EndStage();
  if (denma != 0) {
    stopHead_ = "馬毎レース情報が正しくありません";
    return kStopped;
  }
  if (zenso_) {
    BeginStage(4);
    const int kako = race.LoadKakoSeiseki(1);
    EndStage();
    if (kako != 0) {
      stopHead_ = "馬毎レース情報が正しくありません";
      return kStopped;
    }
  }
  // Course codes up to 10 are central, so "05" selects the JRA loaders and "42" the NAR ones. The
  // same flag later chooses the odds source and the mining data.
  const bool central = ReadJokenInteger(r.Course).value_or(0) <= 10;
  BeginStage(5);
  if (needs_.UmaInfo) {
    if (central) {
      race.LoadUmaInfoJRA();
    } else {
      race.LoadUmaInfoNAR();
    }
  }
  EndStage();
  LoadIndex(r, [&race] { race.LoadGaibuSisu(); });
  if (needs_.SisuFWS) LoadIndex(r, [&race] { race.LoadSisuFWS(); });
  if ((Use.KettoF || Use.KettoMF) && ketto_ != nullptr) {
    std::string area;
    Config->GetJraNarBanCode(r.Course, area);
    // The files are read only when the area differs from that of the last race that reached this
    // point. Loop keeps lastArea across races and starts it with a value that matches no area. The
    // reading happens before stage 6 begins, so that stage times the lookups alone.
    if (area != lastArea) {
      if (Use.KettoF) ketto_->LoadKettoShukeiF(r.Course, joken_.SimJokenShukeiHohoIndex);
      if (Use.KettoMF) ketto_->LoadKettoShukeiMF(r.Course, joken_.SimJokenShukeiHohoIndex);
      ++kettoLoads_;
      lastArea = area;
    }
    BeginStage(6);
    // These two areas match rows by the race's course, track and distance key. The remaining one
    // matches by the sire's name and needs no level.
    if (area == "JRA" || area == "NAR") {
      if (Use.KettoF) ketto_->LookupKettoSeisekiF(race, joken_.SimJokenShukeiHohoIndex);
      if (Use.KettoMF) ketto_->LookupKettoSeisekiMF(race, joken_.SimJokenShukeiHohoIndex);
    } else {
      if (Use.KettoF) ketto_->LookupKettoSeisekiBanF(race);
      if (Use.KettoMF) ketto_->LookupKettoSeisekiBanMF(race);
    }
    EndStage();
  }
  BeginStage(8);
  const auto odds = [&](std::uint8_t type) {
    return central ? race.LoadBakenOddsJRA(type) : race.LoadBakenOddsNAR(type);
  };
  int loaded = odds(bakenShubetsu_);
  // The win odds too: the favourite's band and the popularity conditions read them.
  if (loaded != -900 && bakenShubetsu_ != 1) loaded = odds(1);
  EndStage();
  // Ends the run without setting a heading, so Loop shows no message box. Other non-zero results
  // do not stop the race here.
  if (loaded == -900) return kStopped;
  // Skips a race for which the simulated bet type was not on sale.
  if (!race.IsHatsubai(bakenShubetsu_)) return 1;
  if (Codes.AreaText != "中央" && !Codes.JokenText.empty() && NARJokenToClass(race.JokenName) != Codes.JokenText)
    return 1;
  if (central && needs_.Mining) {
    race.LoadMiningTime();
    race.LoadMiningTaisen();
  }
  // Has to come after the win odds are loaded, because the favourite is judged by them.
  if (!filter_.CheckFavouriteOdds()) return 1;
  // An external index that the conditions use but that was not loaded rules the race out. Indexes
  // are numbered 1 to 6.
  for (std::size_t k = 1; k <= 6; ++k)
    if (Use.GaibuSisu[k] && race.GaibuSisuLoaded[k] == 0) return 1;
  // Left until the tests above have passed, so that skipped races do not cost these six reads.
  if (needs_.OtherSisu) {
    LoadIndex(r, [&race] { race.LoadSisuBAOTOK(); });
    LoadIndex(r, [&race] { race.LoadSisuBAOYTS(); });
    LoadIndex(r, [&race] { race.LoadSisuMVN(); });
    LoadIndex(r, [&race] { race.LoadSisuZRN(); });
    LoadIndex(r, [&race] { race.LoadSisuPLX(); });
    LoadIndex(r, [&race] { race.LoadSisuQXI(); });
  }
  return 0;
}

// Uses the quiet form of the log call, since a run may meet the same unreadable index in many
// races.
void LogSimIndexFailure(const std::exception& e, platform::Date date, const std::string& course, int raceNo) {
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, kLoopProcess, FailureText(e), RaceDetailOf(date, course, raceNo));
}

void TSimulationRun::LoadIndex(const RaceRow& r, const std::function<void()>& load) {
  try {
    load();
  } catch (const std::exception& e) {
    // An index file that cannot be read costs that index only: the race goes on without it
    // (a condition on it then skips the race).
    LogSimIndexFailure(e, r.Date, r.Course, r.RaceNo);
  }
}

// Drives the run race by race. Finish is reached only when the rows are exhausted; cancelling, a
// stop or an exception returns earlier, leaving the rows already in the grid but writing neither
// the open period nor the totals.
int TSimulationRun::Loop(const std::vector<RaceRow>& rows) {
  stopHead_ = nullptr;
  std::string lastArea = "\x01";  // no area yet
  if (OnStart) OnStart(static_cast<int>(rows.size()));
  const RaceRow* at = nullptr;
  try {
    // Declared inside the try block, so both snapshots are already released when the catch block
    // writes to the log.
    ReadSnapshot race(dmdKV->conRace), horse(dmdKV->conHorse);
    for (const RaceRow& r : rows) {
      // Remembered for the catch block, which names the race being worked on when the exception
      // came.
      at = &r;
      race.Release();
      horse.Release();
      // A true answer from the callback cancels the run.
      if (OnRace && OnRace()) return kCanceled;
      race.Take();
      horse.Take();
      const int tested = LoadAndTest(r, lastArea);
      if (tested < 0) {
        // The box waits for the user: the snapshots go first.
        race.Release();
        horse.Release();
        if (stopHead_ != nullptr) StopBox(stopHead_, r);
        return tested;
      }
      if (tested > 0) continue;
      // Counts races that passed the tests, including those for which no bet is built afterwards.
      ++simulatable_;
      SimulateRace(r.Date, r.Course, r.RaceNo);
    }
    Finish();
    // The warning that no race was simulatable is the window's: it comes after the progress
    // window is closed and the zero totals are shown.
    return kFinished;
  } catch (const std::exception& e) {
    // Closes the stage that the exception interrupted, so its time is still counted.
    EndStage();
    if (ErrorLog != nullptr) {
      const std::string detail = at != nullptr ? RaceDetailOf(at->Date, at->Course, at->RaceNo) : std::string();
      ErrorLog->WriteError(-999, kLoopProcess, FailureText(e), detail);
    }
    return kException;
  }
}

// Simulates one loaded race from filtering to settlement. A race that ends without purchases
// returns early and adds nothing to the period or run figures, not even to the number of races.
void TSimulationRun::SimulateRace(platform::Date date, const std::string& course, std::uint8_t raceNo) {
  const bool zenso = zenso_;
  if (unit_ == 2 || unit_ == 3) {
    const platform::Date d = date;
    // The key is also the text of the row's date cell: "2024/05/12" by day, "2024/05" by month.
    std::string key = std::to_string(static_cast<int>(d.year())) + "/" + TwoDigits(unsigned(d.month()));
    if (unit_ == 2) key += "/" + TwoDigits(unsigned(d.day()));
    if (key != periodKey_) {
      // The finished period is written before its figures are zeroed. This happens ahead of any
      // early return, so a period whose races had no bets still gets its row.
      if (!periodKey_.empty()) WritePeriodRow();
      period_ = {};
      periodKey_ = key;
    }
  }
  TSimFigures f;
  f.Races = 1;
  // The order counts: the filter must judge this race's runners before its flags are copied, and
  // both the flags and the usable numbers must be ready before BuildKaime.
  ResetUsableNumbers();
  filter_.FilterRunners();
  kaime_.SetPassFlags(filter_);

  // Statistics are gathered before the bets are built, so a race without purchases still
  // contributes to them.
  if (OperatorMode && OnShukeiTaishoAdmin) {
    OnShukeiTaishoAdmin(bakenShubetsu_, *haito_, zenso);
  } else if (!OperatorMode && OnShukeiTaisho) {
    ForEachSlot1Finisher([&](int h, int chakujun, std::int32_t tan, std::int32_t fuku) {
      OnShukeiTaisho(h, chakujun, zenso, tan, fuku);
    });
  }

  BeginStage(7);
  tohyo_->Clear();
  // The outcome is read from the purchase list and not from the returned status.
  BuildKaime(bakenShubetsu_);
  EndStage();
  if (tohyo_->KaimeCount == 0) return;
  if (kingakuMode_ == 1 && (ReallocateEqualPayout() != 0 || tohyo_->KaimeCount == 0)) return;
  f.Points = tohyo_->KaimeCount;
  f.Purchase = tohyo_->TotalKingaku;

  BeginStage(9);
  for (std::int32_t i = 0; i < tohyo_->KaimeCount; ++i) {
    const _TohyoKaimeInfo& k = tohyo_->Kaime[static_cast<std::size_t>(i)];
    const std::int32_t yen = haito_->GetHaraimodoshi(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3);
    if (yen > 0) {
      // Payouts are per 100 yen: a stake of 500 with a payout of 340 returns 5 * 340 = 1,700. The
      // cast makes the multiplication 64-bit.
      f.Payout += static_cast<std::int64_t>(k.Kingaku / 100) * yen;
      ++f.HitPoints;
    }
  }
  // A race counts once however many of its bets hit, while HitPoints counts each of them.
  f.HitRaces = f.HitPoints > 0 ? 1 : 0;
  EndStage();

  if (unit_ == 1) WriteRaceRow(date, course, raceNo, f);
  period_.Add(f);
  run_.Add(f);
}

// Passes on the runners that passed slot 1 and finished 1st to 18th, each with its win and place
// payout. A finishing position outside that range is left out.
void TSimulationRun::ForEachSlot1Finisher(
    const std::function<void(int umaban, int chakujun, std::int32_t tan, std::int32_t fuku)>& add) {
  TRace& race = *race_;
  for (int h = 1; h <= race.EntryCount(); ++h) {
    const int chakujun = race.Member[static_cast<std::size_t>(h)].Chakujun;
    if (!filter_.IsPassed(1, h) || chakujun < 1 || chakujun > 18) continue;
    const auto u = static_cast<std::uint8_t>(h);
    add(h, chakujun, haito_->GetHaraimodoshi(1, u, 0, 0), haito_->GetHaraimodoshi(2, u, 0, 0));
  }
}

// Gathers what WriteTotals needs from the rows. A balance of exactly 0 is not counted as a winning
// row.
void TSimulationRun::NoteRow(std::int64_t balance, std::int64_t cumulative) {
  maxShushi_ = std::max(maxShushi_, balance);
  minShushi_ = std::min(minShushi_, balance);
  maxRuikei_ = std::max(maxRuikei_, cumulative);
  minRuikei_ = std::min(minRuikei_, cumulative);
  ++rowCount_;
  if (balance > 0) ++plusRows_;
}

void TSimulationRun::WriteRaceRow(platform::Date date, const std::string& course, std::uint8_t raceNo,
                                  const TSimFigures& f) {
  std::string kaime;
  for (std::int32_t i = 0; i < tohyo_->KaimeCount; ++i) {
    const _TohyoKaimeInfo& k = tohyo_->Kaime[static_cast<std::size_t>(i)];
    // Bets without a stake are not listed. The asterisk below marks a bet whose type differs from
    // the simulated one.
    if (k.Kingaku == 0) continue;
    if (!kaime.empty()) kaime += ' ';
    if (k.BakenShubetsu != bakenShubetsu_) kaime += '*';
    kaime += FormatKaime(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3);
  }
  // The limit is in bytes of the joined text; a longer list is replaced by a notice.
  if (kaime.size() > 30000) kaime = "※買い目多数につき表示不可";
  const std::int64_t balance = f.Payout - f.Purchase;
  raceRuikei_ += balance;
  const int row = grid_.AddRow();
  grid_.SetCells(kSimColDate, row, FormatShortDate(date));
  grid_.SetCells(kSimColJomei, row, CourseCodeToName(course));
  grid_.SetCells(kSimColRace, row, std::to_string(raceNo));
  grid_.SetCells(kSimColKaime, row, std::move(kaime));
  grid_.SetCells(kSimColTekichu, row, f.HitPoints > 0 ? "的中" : "×");
  grid_.SetCells(kSimColPurchase, row, FormatThousands(f.Purchase));
  grid_.SetCells(kSimColPayout, row, FormatThousands(f.Payout));
  grid_.SetCells(kSimColTenRitsu, row, Ratio(f.HitPoints, f.Points));
  // RaceTekichuRitsu100 decides whether several hits count once. With two hits in the race the
  // cell shows "100.0%" when it is set and "200.0%" when it is not.
  grid_.SetCells(kSimColRaceRitsu, row, Ratio(RaceTekichuRitsu100 ? f.HitRaces : f.HitPoints, f.Races));
  grid_.SetCells(kSimColShushi, row, FormatThousands(balance));
  grid_.SetCells(kSimColRuikei, row, FormatThousands(raceRuikei_));
  NoteRow(balance, raceRuikei_);
}

// Writes the period that has just ended and carries its balance into the running total. The race,
// combination and hit columns are not filled, as they have no single value for a period.
void TSimulationRun::WritePeriodRow() {
  const TSimFigures& f = period_;
  const std::int64_t balance = f.Payout - f.Purchase;
  periodRuikei_ += balance;
  const int row = grid_.AddRow();
  grid_.SetCells(kSimColDate, row, periodKey_);
  grid_.SetCells(kSimColJomei, row, Codes.KeibajoText);
  grid_.SetCells(kSimColPurchase, row, FormatThousands(f.Purchase));
  grid_.SetCells(kSimColPayout, row, FormatThousands(f.Payout));
  // A period may hold no purchases, so the divisor is tested here, unlike in WriteRaceRow, which
  // is reached only with at least one bet.
  grid_.SetCells(kSimColTenRitsu, row, f.Points > 0 ? Ratio(f.HitPoints, f.Points) : "0.0%");
  grid_.SetCells(kSimColRaceRitsu, row,
                 f.Races > 0 ? Ratio(RaceTekichuRitsu100 ? f.HitRaces : f.HitPoints, f.Races) : "0.0%");
  grid_.SetCells(kSimColShushi, row, FormatThousands(balance));
  grid_.SetCells(kSimColRuikei, row, FormatThousands(periodRuikei_));
  NoteRow(balance, periodRuikei_);
}

void TSimulationRun::WriteTotals() {
  TSimTotals& t = totals_;
  // The extremes come from the written rows, so they are filled in only for the units that write
  // rows.
  if (unit_ >= 1 && unit_ <= 3) {
    t.MaxShushi = FormatThousands(maxShushi_);
    t.MinShushi = FormatThousands(minShushi_);
    t.MaxRuikei = FormatThousands(maxRuikei_);
    t.MinRuikei = FormatThousands(minRuikei_);
  }
  t.Purchase = FormatThousands(run_.Purchase);
  t.Payout = FormatThousands(run_.Payout);
  t.TenTekichuRitsu = run_.Points > 0 ? Ratio(run_.HitPoints, run_.Points) : "";
  t.RaceTekichuRitsu = run_.Races > 0 ? Ratio(RaceTekichuRitsu100 ? run_.HitRaces : run_.HitPoints, run_.Races) : "";
  t.Shushi = FormatThousands(run_.Payout - run_.Purchase);
  // Payout as a share of the purchases: 12,000 returned on 10,000 gives "120.0%".
  t.Kaishuritsu = run_.Purchase > 0 ? Ratio(run_.Payout, run_.Purchase) : "0%";
  t.TaishoRace = std::to_string(run_.Races);
  t.TekichuRace = std::to_string(RaceTekichuRitsu100 ? run_.HitRaces : run_.HitPoints);
  // The share of rows with a positive balance, where a row is a race, a day or a month depending
  // on the unit. 3 of 8 gives "37.5%".
  t.Shoritsu = rowCount_ > 0 ? FormatFloatCut(1, plusRows_ * 100.0 / rowCount_) + "%" : "";
}

// The total runs from Prepare to this call, so it also includes time outside the stages and any
// wait before the report is requested. Throws when the file cannot be written.
void TSimulationRun::WriteTimingReport() const {
  std::string text = "トータル処理時間 = " + FormatStageTime(std::chrono::steady_clock::now() - runStart_) + "\r\n\r\n";
  for (std::size_t s = 0; s < stages_.size(); ++s) text += std::string(kSimStageLabels[s]) + FormatStageTime(stages_[s]) + "\r\n";
  const std::string dir = Config != nullptr ? Config->ProgramDir : std::string(".");
  if (!platform::WriteFileAtomically(std::filesystem::path(dir) / "Log" / "ReportSim.txt", platform::Utf8ToSjis(text)))
    throw std::runtime_error("ReportSim.txt を書き込めません");
}
