// Loading a race, the horses: pedigree data from UM (central) or NU (local), the sires' and
// dam-sires' data from HN, and every runner's past runs through the index SeisekiKey.

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/jString.h"
#include "race/ClassRace.h"
#include "race/ClassRaceLoadSupport.h"
#include "race/UnitRaceQuery.h"

using race_load::Number;

namespace {

// Adds to the runners already in Member their pedigree, data on their sires and dam-sires, and
// their past runs. The runner load must come first, since the lookups go by KettoTorokuBango and a
// runner with 0 there is skipped. LoadHanshokuInfo in turn depends on the breeding numbers that
// LoadUmaInfo stores, while LoadKakoSeiseki needs neither of them. Pedigree records can be kept
// between races in runData_, so a horse met again costs no further seek. A std::exception is
// logged and returned as kRaceFailure.
constexpr const char* kProcessUma = "RaceClass - 競走馬情報読込";
constexpr const char* kProcessHanshoku = "RaceClass - ＨＮ";
constexpr const char* kProcessKako = "RaceClass - 過去成績情報読込";

// Counts calendar days, positive when `to` is the later date: 28 February to 1 March gives 2 in a
// leap year.
int DaysBetween(platform::Date from, platform::Date to) {
  return static_cast<int>((std::chrono::sys_days(to) - std::chrono::sys_days(from)).count());
}

// The format must hold exactly one floating-point conversion; integers go to the overload below,
// since a mismatch is undefined behaviour. Results longer than 31 characters are cut.
std::string Printf(const char* format, double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Printf(const char* format, int value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A value for a byte field of the display; 0 when it does not fit one.
std::uint8_t ByteOr0(int value) { return static_cast<std::uint8_t>(value >= 0 && value <= 255 ? value : 0); }

// Closes a cursor when the loader leaves, however it leaves.
struct CloseOnExit {
  TKVTable& table;
  ~CloseOnExit() { table.Close(); }
};

}  // namespace

int TRace::LoadUmaInfoJRA() { return LoadUmaInfo(true); }

int TRace::LoadUmaInfoNAR() { return LoadUmaInfo(false); }

// Returns null when the horse was never looked up or has been dropped, and a pointer to an empty
// optional when it was looked up and has no row. A hit in `older` moves to `newer`, so horses in
// use survive the next turnover. Use the pointer before the next Find or Add.
const std::optional<TRace::UmaInfoRecord>* TRace::KeptHorses::Find(std::int64_t number, std::size_t generation) {
  if (auto it = newer.find(number); it != newer.end()) return &it->second;
  auto it = older.find(number);
  if (it == older.end()) return nullptr;
  // The record is taken out and its entry erased before Add runs, because Add may replace the
  // whole of `older` and leave the iterator dangling.
  std::optional<UmaInfoRecord> record = std::move(it->second);
  older.erase(it);
  return &Add(number, std::move(record), generation);
}

// Limits the memory used by keeping two generations. With a generation of 2, adding A, B and C
// moves A and B to `older`; D joins C, and E then drops A and B unless Find has brought them back.
const std::optional<TRace::UmaInfoRecord>& TRace::KeptHorses::Add(std::int64_t number,
                                                                  std::optional<UmaInfoRecord> record,
                                                                  std::size_t generation) {
  if (newer.size() >= generation) {
    older = std::move(newer);
    // A moved-from container has an unspecified content, so it is emptied explicitly.
    newer.clear();
  }
  return newer.insert_or_assign(number, std::move(record)).first->second;
}

namespace {

// The caller reuses one record for all horses, so every field must be assigned here; one left out
// would carry over the previous horse's value.
void ReadUmaInfo(const TKVTable& t, TRace::UmaInfoRecord& r) {
  // Breeding numbers that are not numeric become 0, which LoadHanshokuInfo treats as nothing to
  // look up.
  r.ChichiHanshoku = race_load::Int64Or0(t, "繁殖登録番号父");
  r.HahaHanshoku = race_load::Int64Or0(t, "繁殖登録番号母");
  r.HahaChichiHanshoku = race_load::Int64Or0(t, "繁殖登録番号母父");
  r.ChichiName = TrimText(t.GetText("馬名父"));
  r.HahaName = TrimText(t.GetText("馬名母"));
  r.HahaChichiName = TrimText(t.GetText("馬名母父"));
  r.KeitoId = TrimText(t.GetText("系統ID"));
  r.KeitoName = TrimText(t.GetText("系統名"));
  r.BoKeitoId = TrimText(t.GetText("母父系統ID"));
  r.BoKeitoName = TrimText(t.GetText("母父系統名"));
  r.ChichiBackColor = t.GetInt32("父背景色");
  r.ChichiFontColor = t.GetInt32("父文字色");
  r.HahaChichiBackColor = t.GetInt32("母父背景色");
  r.HahaChichiFontColor = t.GetInt32("母父文字色");
  // Pads to eight digits: 12345 becomes "00012345".
  r.SeisanshaCode = Printf("%.8d", t.GetInt32("生産者コード"));
  r.SeisanshaName = t.GetText("生産者名法人格無");
}

void PutUmaInfo(const TRace::UmaInfoRecord& r, bool central, _MemberInfo& m) {
  m.ChichiHanshoku = r.ChichiHanshoku;
  m.HahaHanshoku = r.HahaHanshoku;
  m.HahaChichiHanshoku = r.HahaChichiHanshoku;
  m.ChichiName = r.ChichiName;
  m.HahaName = r.HahaName;
  m.HahaChichiName = r.HahaChichiName;
  // Only central horses pass the names on to the sire statistics; for local ones those names stay
  // as they were.
  if (central) {
    m.ChichiSeiseki.Name = m.ChichiName;
    m.HahaChichiSeiseki.Name = m.HahaChichiName;
  }
  m.KeitoId = r.KeitoId;
  m.KeitoName = r.KeitoName;
  m.BoKeitoId = r.BoKeitoId;
  m.BoKeitoName = r.BoKeitoName;
  m.ChichiBackColor = r.ChichiBackColor;
  m.ChichiFontColor = r.ChichiFontColor;
  m.HahaChichiBackColor = r.HahaChichiBackColor;
  m.HahaChichiFontColor = r.HahaChichiFontColor;
  m.SeisanshaCode = r.SeisanshaCode;
  m.SeisanshaName = r.SeisanshaName;
}

}  // namespace

// Tries the kept records first and seeks only for the rest. A horse without a row keeps its Member
// fields unchanged and does not fail the load.
int TRace::LoadUmaInfo(bool central) {
  try {
    TKVTable& t = race_load::Cursors(central ? &TdmdKV::tblRefUM : &TdmdKV::tblRefNU);
    platform::DbReadScope scope(t.Connection());
    // Declared after the read scope, so the cursor is closed before the scope ends.
    CloseOnExit closer{t};
    // Central and local horses are kept apart because the same number is looked up in different
    // tables.
    auto* kept = runData_ != nullptr ? &runData_->horses[central ? 0 : 1] : nullptr;
    if (kept == nullptr) t.Open();
    UmaInfoRecord record;
    for (int h = 1; h <= EntryCount(); ++h) {
      _MemberInfo& m = Member[static_cast<std::size_t>(h)];
      if (m.KettoTorokuBango == 0) continue;
      if (kept != nullptr) {
        if (const auto* record = kept->Find(m.KettoTorokuBango, runData_->horsesPerGeneration)) {
          // An empty record means an earlier seek found nothing, so the horse is passed over
          // without asking the database again.
          if (*record) PutUmaInfo(**record, central, m);
          continue;
        }
      }
      // The cursor is opened at the first horse not kept.
      t.Open();
      const bool found = t.Seek({platform::DbValue(m.KettoTorokuBango)});
      if (found) ReadUmaInfo(t, record);
      // Misses are kept as well, as an empty optional, which spares the seek next time.
      if (kept != nullptr)
        kept->Add(m.KettoTorokuBango, found ? std::optional(record) : std::nullopt, runData_->horsesPerGeneration);
      if (found) PutUmaInfo(record, central, m);
    }
    return kRaceOk;
  } catch (const std::exception& e) {
    LogLoadFailure(kRaceException, kProcessUma, e.what());
    return kRaceFailure;
  }
}

// Uses one cursor for two seeks per runner, first the sire and then the dam's sire. Each group of
// fields is written only when its seek succeeds, so an unknown parent leaves the old values and is
// no error.
int TRace::LoadHanshokuInfo() {
  try {
    TKVTable& t = race_load::Cursors(&TdmdKV::tblRefHN);
    platform::DbReadScope scope(t.Connection());
    t.Open();
    CloseOnExit closer{t};
    for (int h = 1; h <= EntryCount(); ++h) {
      _MemberInfo& m = Member[static_cast<std::size_t>(h)];
      if (m.ChichiHanshoku != 0 && t.Seek({platform::DbValue(m.ChichiHanshoku)})) {
        m.ChichiKettoBango = t.GetInt32("血統登録番号");
        m.ChichiSeinen = t.GetInt32("生年");
        m.ChichiSanchi = TrimText(t.GetText("産地名"));
      }
      if (m.HahaChichiHanshoku != 0 && t.Seek({platform::DbValue(m.HahaChichiHanshoku)})) {
        m.HahaChichiKettoBango = t.GetInt32("血統登録番号");
        m.HahaChichiSeinen = t.GetInt32("生年");
        m.HahaChichiSanchi = TrimText(t.GetText("産地名"));
      }
    }
    return kRaceOk;
  } catch (const std::exception& e) {
    LogLoadFailure(kRaceException, kProcessHanshoku, e.what());
    return kRaceFailure;
  }
}

void TRace::ClearKakoSeiseki() {
  for (int h = 1; h <= EntryCount(); ++h) {
    for (_SeisekiCell& cell : Member[static_cast<std::size_t>(h)].Kako) {
      cell = _SeisekiCell{};
      // -1 marks that no earlier run is known; LoadKakoSeiseki overwrites it when it stores the
      // next older run.
      cell.IntervalBefore = -1;
    }
  }
}

namespace {

// A horse's earlier runs, newest first (rows of one date in the order they were stored), each
// with its race's row; the race columns are NULL when the race is not in レース詳細. The
// statement walks the index SeisekiKey and yields rows one by one, so the reader steps only as
// far as it takes runs.
constexpr const char* kPastRunsSql =
    "SELECT s.データ区分, s.開催年月日, s.競馬場コード, s.レース番号, s.馬番, s.入線順位, s.確定着順, "
    "s.コーナーでの順位1, s.コーナーでの順位2, s.コーナーでの順位3, s.コーナーでの順位4, s.異常区分コード, "
    "s.タイム差, s.単勝人気順, s.後３ハロンタイム, s.ブリンカー使用区分, s.騎手コード, s.騎手名略称, s.負担重量, "
    "s.馬体重, s.走破タイム, "
    "r.rowid, r.距離, r.トラックコード, r.登録頭数, r.出走頭数, r.グレードコード, r.競走条件コード最若年条件, "
    "r.競走名略称3文字, r.競走条件名称, r.芝馬場状態コード, r.ダート馬場状態コード "
    "FROM 馬毎レース情報 AS s LEFT JOIN レース詳細 AS r "
    "ON r.開催年月日 = s.開催年月日 AND r.競馬場コード = s.競馬場コード AND r.レース番号 = s.レース番号 "
    "WHERE s.血統登録番号 = ?1 AND s.開催年月日 < ?2 ORDER BY s.開催年月日 DESC, s.rowid";

// The columns of kPastRunsSql.
enum PastRunColumn : int {
  // The order must match the SELECT list exactly, since the values serve as column indexes. A
  // column added to one has to be added to the other at the same place.
  kRunKind, kRunDate, kRunCourse, kRunRaceNo, kRunUmaban, kRunNyusen, kRunChakujun, kRunCorner1,
  // The jump of 4 leaves room for the corner columns, which are read as kRunCorner1 + 0 to 3.
  kRunIjo = kRunCorner1 + 4, kRunTimeSa, kRunNinki, kRunAgari, kRunBlinker, kRunKishuCode, kRunKishuName,
  kRunFutan, kRunBataiju, kRunSoha,
  kRaceRow, kRaceKyori, kRaceTrack, kRaceToroku, kRaceShusso, kRaceGrade, kRaceJoken, kRaceName3,
  kRaceJokenMeisho, kRaceTurf, kRaceDirt,
};

}  // namespace

// A count below 1 means five cells. All Member slots are resized, even those beyond the entry
// count, and cells without a run stay in their cleared state.
int TRace::LoadKakoSeiseki(int count) {
  const int cells = count < 1 ? 5 : count;
  for (_MemberInfo& m : Member) {
    m.Kako.clear();
    m.Kako.resize(static_cast<std::size_t>(cells));
  }
  ClearKakoSeiseki();
  // Declared outside the try block so that the handler can report which runner and run failed.
  int h = 0;
  int k = 0;
  try {
    TKVTable& runs = race_load::Cursors(&TdmdKV::tblRefSeiseki);
    if (runs.IndexName() != "SeisekiKey") runs.SetIndexName("SeisekiKey");
    platform::Database& db = runs.Connection();
    platform::DbReadScope scope(db);
    platform::DbStatement past = db.Prepare(kPastRunsSql);
    const platform::DbValue raceDate(KaisaiDate);
    // The date is the same for all runners, so it is bound once; this relies on Reset keeping the
    // bindings. The query asks for strictly earlier dates, so runs on the race day itself are left
    // out.
    past.Bind(2, raceDate);
    for (h = 1; h <= EntryCount(); ++h) {
      _MemberInfo& m = Member[static_cast<std::size_t>(h)];
      // A horse without a registration number has no runs of its own to look up.
      if (m.KettoTorokuBango == 0) continue;
      k = 0;
      // The previous horse may have left the statement part-way through its rows, so it is reset
      // before a new number is bound.
      past.Reset();
      past.Bind(1, platform::DbValue(m.KettoTorokuBango));
      // The cell count is tested first, so no row is fetched once the cells are full.
      while (k < cells && past.Step()) {
        const std::string kind = past.GetText(kRunKind);
        // Rows of other kinds are skipped without using up a cell, as k moves on only after a run
        // is stored.
        if (kind != "7" && kind != "A" && kind != "B") continue;
        const std::optional<platform::Date> date = past.GetDate(kRunDate);
        const std::string course = past.GetText(kRunCourse);
        const std::uint8_t raceNo = Number<std::uint8_t>(past, kRunRaceNo, "レース番号");
        // A run whose race is not stored is passed over.
        if (!date || past.IsNull(kRaceRow)) continue;
        _SeisekiCell& c = m.Kako[static_cast<std::size_t>(k)];
        // Intervals run between stored runs, with the current race as the newest point. With runs
        // 14 and 42 days before it, cell 0 gets IntervalAfter 14 and IntervalBefore 28, and cell 1
        // gets IntervalAfter 28. A skipped run simply widens the gap.
        const platform::Date newer = k == 0 ? KaisaiDate : m.Kako[static_cast<std::size_t>(k - 1)].KaisaiDate;
        c.IntervalAfter = DaysBetween(*date, newer);
        if (k >= 1) m.Kako[static_cast<std::size_t>(k - 1)].IntervalBefore = c.IntervalAfter;
        c.DataKubun = kind;
        c.KaisaiDate = *date;
        c.DateText = Printf("%.2d", static_cast<int>(static_cast<unsigned>(date->month()))) + "/" +
                     Printf("%.2d", static_cast<int>(static_cast<unsigned>(date->day())));
        c.KeibajoCode = course;
        c.RaceNo = raceNo;
        c.Umaban = Number<std::uint8_t>(past, kRunUmaban, "馬番");

        c.Kyori = past.GetInt32(kRaceKyori);
        c.TrackCode = Number<std::uint8_t>(past, kRaceTrack, "トラックコード");
        c.TrackType = static_cast<std::uint8_t>(TrackCodeToTrackType(c.TrackCode));
        c.TorokuTosuText = CutSjisBytes(Printf("%.2d", past.GetInt32(kRaceToroku)), 2);
        c.ShussoTosu = Number<std::uint8_t>(past, kRaceShusso, "出走頭数");
        c.GradeCode = past.GetText(kRaceGrade);
        const int joken = past.GetInt32(kRaceJoken);
        c.JokenShort = CutSjisBytes(JokenCodeToShortName(joken), 4);
        const std::string name3 = past.GetText(kRaceName3);
        std::string shortName;
        // Local races prefer their stored short name and fall back on the condition's name.
        // Central ones show the condition, except code 999, which takes the stored short name.
        if (DecimalTextOr0(course) >= 11) shortName = !name3.empty() ? name3 : CutSjisBytes(past.GetText(kRaceJokenMeisho), 6);
        else shortName = joken != 999 ? JokenCodeToShortName(joken) : name3;
        c.RaceShortName = CutSjisBytes(shortName, 6);
        const std::string turf = past.GetText(kRaceTurf);
        const std::string dirt = past.GetText(kRaceDirt);
        if (c.Kyori == 200) {
          c.Suibun = BaneiSuibunTenths(turf, dirt) / 10.0;
          c.BabaCode = 0;
        } else {
          const int surface = TrackCodeToSurface(c.TrackCode);
          // Surface 1 reads the turf column and 2 the dirt column; any other has no going code and
          // gets 0.
          const int going = surface == 1 ? DecimalTextOr0(turf) : surface == 2 ? DecimalTextOr0(dirt) : 0;
          c.BabaCode = ByteOr0(going);
          c.Suibun = 0;
        }

        c.Nyusen = Number<std::uint8_t>(past, kRunNyusen, "入線順位");
        c.Chakujun = Number<std::uint8_t>(past, kRunChakujun, "確定着順");
        for (std::size_t i = 0; i < 4; ++i)
          c.Corner[i] = Number<std::uint16_t>(past, kRunCorner1 + static_cast<int>(i), race_load::kCornerColumns[i]);
        c.Corner4 = ByteOr0(c.Corner[3]);
        c.ChakujunText = ChakujunText(c.Chakujun, Number<std::uint8_t>(past, kRunIjo, "異常区分コード"));
        // The margin is stored in tenths: 12 becomes " 1.2", padded to four characters.
        c.TimeSa = CutSjisBytes(Printf("%4.1f", past.GetInt32(kRunTimeSa) / 10.0), 4);
        c.Ninki = past.GetInt32(kRunNinki);
        c.NinkiText = UmabanToCircled(ByteOr0(c.Ninki));
        const std::string agari = Printf("%.3d", past.GetInt32(kRunAgari));
        // A stored 0 means no time, so dashes are shown instead of zeros.
        c.Agari3F = agari == "000" ? "---" : agari;
        c.Blinker = BlinkerToMark(Number<std::uint8_t>(past, kRunBlinker, "ブリンカー使用区分"));
        c.KishuCode = past.GetInt32(kRunKishuCode);
        c.KishuName = CutSjisBytes(past.GetText(kRunKishuName), 6);
        c.Futan = past.GetDouble(kRunFutan);
        c.Bataiju = CutSjisBytes(past.GetText(kRunBataiju), 3);
        c.CornerText.clear();
        for (std::size_t i = 0; i < 4; ++i)
          c.CornerText += UmabanToCircled(ByteOr0(c.Corner[i]));
        // Eight bytes hold four circled numbers at two Shift-JIS bytes each.
        c.CornerText = CutSjisBytes(c.CornerText, 8);
        c.SohaTime = past.GetInt32(kRunSoha);
        // Needs the starter count and the corner places, so it follows their assignment above.
        c.Kyakushitsu = GetKyakushitsuByCorner(c.ShussoTosu, ByteOr0(c.Corner[0]), ByteOr0(c.Corner[1]),
                                               ByteOr0(c.Corner[2]), c.Corner4);
        ++k;
      }
    }
    past.Reset();
    return kRaceOk;
  } catch (const std::exception& e) {
    // Here k is the number of runs already stored for runner h, so it also points at the cell
    // being filled.
    LogLoadFailure(kRaceException, kProcessKako, e.what(),
                   "\r\n馬番 = " + std::to_string(h) + "\r\n" + std::to_string(k) + "前走");
    return kRaceFailure;
  }
}
