/*
 * Writes the combined index of each race in a period to day files. Run has SelectRaces query the
 * races; ExportSisu then loads each into one reused TRace, computes its index from pedigree
 * results and an outside index by their ratios, and adds the record to line buffers. WriteDay
 * empties these buffers into files when the day or the area changes, so rows must arrive grouped
 * by day and, within it, by area. Joken must be filled before Run, and the files are synced once
 * at its end.
 */
#include "indices/ClassSisuExport.h"

#include "indices/ClassDownload.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include "import/ClassKeitoInfo.h"

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "race/UnitRaceFiles.h"
#include "simulation/ClassSimulationJoken.h"
#include "simulation/ClassSimulationKetto.h"
#include "simulation/ClassSimulationRun.h"
#include "simulation/UnitKaimeJoken.h"

namespace {

// The precision pads with zeros and does not cut: 5 in width 2 gives "05", 123 stays "123".
std::string Digits(int value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*d", width, value);
  return buf;
}

// A box read as a whole number or a decimal, 0 when empty or not a number.
int BoxInt(const std::string& text) { return ReadJokenInteger(text).value_or(0); }
double BoxFloat(const std::string& text) {
  const auto v = TryStrToFloat(text);
  // A text that reads as infinity or NaN also counts as 0, so it cannot spread through the index.
  return v && std::isfinite(*v) ? *v : 0.0;
}

// One decimal place, halves up, for the non-negative values compared here.
double SimpleRound1(double x) { return std::floor(x * 10 + 0.5) / 10; }

// Members count from 1, and a record has room for 18 horses, so loops over the runners stop there.
int Horses(const TRace& race) { return std::min<int>(race.EntryCount(), 18); }

std::string Ymd(platform::Date date) {
  std::string yyyy, mmdd;
  DayFileParts(date, yyyy, mmdd);
  return yyyy + mmdd;
}

// Date, course code and race number: race 5 at course "05" on 2024/05/03 gives "202405030505".
std::string RaceKey12(const TRace& race) {
  return Ymd(race.KaisaiDate) + race.KeibajoCode + Digits(race.RaceNo, 2);
}

}  // namespace

std::string SisuExportValueText(double value) {
  if (!std::isfinite(value)) value = 0;
  // The limits are the widest values that fit five characters: "-99.9" and "999.9". A value of
  // 1234.5 is written as 999.9, so the columns after it do not move.
  return FormatFixed(std::clamp(value, -99.9, 999.9), 1, 5);
}

// A line of fixed width: the key, 18 fields of five characters and 21 zeros, which is 12 + 90 + 21
// = 123 characters with a two-character course code. Places without a runner hold a zero of the
// same width.
std::string SisuExportRecord(const TRace& race) {
  std::string line = RaceKey12(race);
  const int horses = Horses(race);
  for (int h = 1; h <= 18; ++h)
    line += h <= horses ? SisuExportValueText(race.Member[static_cast<std::size_t>(h)].MatomeSisu) : "  0.0";
  line += std::string(21, '0');
  return line;
}

// Unlike the fixed record, the key here also carries KaisaiKai and KaisaiNichime, and a value and
// rank pair follows for each runner present. A runner marked Torikeshi gets rank 0.
std::string SisuExportTargetLine(const TRace& race) {
  std::string line = Ymd(race.KaisaiDate) + race.KeibajoCode + Digits(race.KaisaiKai, 2) +
                     Digits(race.KaisaiNichime, 2) + Digits(race.RaceNo, 2);
  for (int h = 1; h <= Horses(race); ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    line += "," + FormatFixed(m.MatomeSisu, 1) + "," + std::to_string(m.Torikeshi ? 0 : m.MatomeSisuRank);
  }
  return line;
}

std::string PlainFileName(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos) out += c;
  // Repeated until no pair of dots is left, because an erase can bring two more together: "...."
  // becomes ".." and then nothing. "a/../b" loses its slashes first and ends as "ab". The result
  // is one folder name that cannot climb out of its parent.
  for (std::size_t p; (p = out.find("..")) != std::string::npos;) out.erase(p, 2);
  return out;
}

// The order must match SisuExportDestTicks, as the writers pair the two by index. The flag tells
// whether a destination has a folder for each area or one for both.
const std::array<TSisuExportDest, 18>& SisuExportDests() {
  static const std::array<TSisuExportDest, 18> dests = {{
      {"PVR", true}, {"PX2", true}, {"PX3", true}, {"MTC", true}, {"ZEB", true}, {"GRN", true},
      {"MINTIM", false}, {"MINOPP", false}, {"HOSEIO", false}, {"HOSEIO2", false}, {"HOSEIO3", false},
      {"HOSEIO4", false}, {"HOSEIO5", false}, {"HOSEIO6", false}, {"HOSEIO7", false}, {"HOSEIO8", false},
      {"HOSEIO9", false}, {"HOSEIO10", false},
  }};
  return dests;
}

std::array<bool, 18> SisuExportDestTicks(const _ExpJokenRec& r) {
  std::array<bool, 18> t = {r.ExpJokenDestPVR, r.ExpJokenDestPX2,    r.ExpJokenDestPX3,   r.ExpJokenDestMTC,
                            r.ExpJokenDestZEB, r.ExpJokenDestGRN,    r.ExpJokenDestMINTIM, r.ExpJokenDestMINOPP};
  // The eight named destinations take 0 to 7, so ExpJokenDestH[0] belongs to index 8, the entry
  // HOSEIO.
  for (int i = 0; i < 10; ++i) t[static_cast<std::size_t>(8 + i)] = r.ExpJokenDestH[i];
  return t;
}

// Item 0 is already BAOTOK; this list has no leading entry for no setting as kGaibuSisuChoices
// has. An item outside 0..5 gives an empty code, and ExportSisu then loads no outside index.
std::string SisuExportGaibuCode(std::int32_t item) {
  static const char* const kCodes[] = {"BAOTOK", "BAOYTS", "MVN", "ZRN", "PLX", "QXI"};
  return item >= 0 && item < 6 ? kCodes[item] : "";
}

TSisuExport::TSisuExport(std::filesystem::path programDir) : programDir_(std::move(programDir)) {}
TSisuExport::~TSisuExport() = default;

// One stage is timed at a time, since its number and start are single fields: a second start
// before StopTimer would lose the first. Times add up over the races.
void TSisuExport::StartTimer(int stage) {
  stage_ = stage;
  stageStart_ = std::chrono::steady_clock::now();
}
void TSisuExport::StopTimer() { stages_[static_cast<std::size_t>(stage_)] += std::chrono::steady_clock::now() - stageStart_; }

std::filesystem::path TSisuExport::FwsPath(const std::string& area, const std::string& yyyy,
                                           const std::string& mmdd) const {
  return programDir_ / "Data" / ("FWS" + area) / yyyy / (mmdd + ".DAT");
}
std::filesystem::path TSisuExport::TargetPath(const std::string& yyyy, const std::string& mmdd) const {
  // The folder is text typed by the user, so it is reduced to a plain name first. If nothing is
  // left, the file goes directly into SISU.
  return programDir_ / "SISU" / PlainFileName(Joken.ExpJokenSubDirTarget) / ("FW" + yyyy + mmdd + ".CSV");
}
std::filesystem::path TSisuExport::HoseiPath(const std::string& folder, const std::string& yyyy,
                                             const std::string& mmdd) const {
  return std::filesystem::path(Joken.ExpJokenSisuReadPathPRAVEN) / "data" / "Hosei" / folder / yyyy / (mmdd + ".DAT");
}

namespace {
// Each file is replaced whole through a temporary file; the run syncs the file system once at
// its end instead of once per file.
void SaveLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  SaveDayLines(path, lines, false);
}
}  // namespace

// Does not depend on the ticked destinations: this file is written for each day and area that has
// records.
void TSisuExport::WriteFWSFile(const std::string& yyyy, const std::string& mmdd, const std::string& area) {
  if (fws_.empty()) return;
  SaveLines(FwsPath(area, yyyy, mmdd), fws_);
  fws_.clear();
}

void TSisuExport::WriteHoseiFilesByArea(const std::string& yyyy, const std::string& mmdd, const std::string& area) {
  if (hoseiByArea_.empty()) return;
  const auto ticks = SisuExportDestTicks(Joken);
  for (std::size_t i = 0; i < ticks.size(); ++i)
    if (ticks[i] && SisuExportDests()[i].perArea)
      SaveLines(HoseiPath(SisuExportDests()[i].code + area, yyyy, mmdd), hoseiByArea_);
  // Emptied even when nothing was ticked; otherwise these lines would turn up in the file of the
  // next area or day.
  hoseiByArea_.clear();
}

// Holds the day's races of all areas together, so it must be called at the end of the day and not
// at a change of area, which would replace the file with a part of the day.
void TSisuExport::WriteHoseiFiles(const std::string& yyyy, const std::string& mmdd) {
  if (hosei_.empty()) return;
  const auto ticks = SisuExportDestTicks(Joken);
  for (std::size_t i = 0; i < ticks.size(); ++i)
    if (ticks[i] && !SisuExportDests()[i].perArea)
      SaveLines(HoseiPath(SisuExportDests()[i].code, yyyy, mmdd), hosei_);
  hosei_.clear();
}

void TSisuExport::WriteTargetFile(const std::string& yyyy, const std::string& mmdd) {
  if (target_.empty()) return;
  // The lines are collected whether or not the file is wanted; the tick decides here.
  if (Joken.ExpJokenDestTGT) SaveLines(TargetPath(yyyy, mmdd), target_);
  target_.clear();
}

// The date and area are those of the finished lines, not of the race about to start. With all
// false, only the buffers kept by area go out, while those for the whole day keep collecting.
void TSisuExport::WriteDay(platform::Date date, const std::string& area, bool all) {
  std::string yyyy, mmdd;
  DayFileParts(date, yyyy, mmdd);
  WriteHoseiFilesByArea(yyyy, mmdd, area);
  if (all) {
    WriteHoseiFiles(yyyy, mmdd);
    WriteTargetFile(yyyy, mmdd);
  }
  WriteFWSFile(yyyy, mmdd, area);
}

void TSisuExport::WriteTimeReport() const {
  const auto text = [](std::chrono::nanoseconds t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
    char buf[32];
    // Minutes, seconds and milliseconds: 125042 ms is shown as "02:05.042".
    std::snprintf(buf, sizeof buf, "%02lld:%02lld.%03lld", static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return std::string(buf);
  };
  std::vector<std::string> lines = {"トータル処理時間 = " + text(total_), ""};
  static const char* const kHeads[] = {"データ抽出・・・・", "ＨＲ読込・・・・・", "ＲＡ読込・・・・・",
                                       "ＳＥ読込・・・・・", "ＵＭ読込・・・・・", "集計読込・・・・・"};
  // The headings follow the stage numbers given to StartTimer, so the two must change together.
  for (int i = 0; i < 6; ++i) lines.push_back(kHeads[i] + text(stages_[static_cast<std::size_t>(i)]));
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  std::filesystem::create_directories(programDir_ / "Log");
  platform::WriteFileAtomically(programDir_ / "Log" / "ReportSisuExport.txt", platform::Utf8ToSjis(bytes));
}

// Borrows the race query of the simulation by copying the export conditions into its record. False
// means either no race or a failed query; Run answers kNoRace for both, and the failure is told
// apart in the error log.
bool TSisuExport::SelectRaces(platform::Date first, platform::Date last, std::vector<Row>& rows) {
  StartTimer(0);
  _SimJokenRec s;
  s.SimJokenJRAFlagIndex = Joken.ExpJokenJRAFlagIndex;
  s.SimJokenJomeiIndex = Joken.ExpJokenJomeiIndex;
  s.SimJokenTrackIndex = Joken.ExpJokenTrackIndex;
  s.SimJokenShubetsuIndex = Joken.ExpJokenShubetsuIndex;
  s.SimJokenJuryoIndex = Joken.ExpJokenJuryoIndex;
  s.SimJokenJokenName = Joken.ExpJokenJokenName;
  // The list positions must be in the record before this call, which turns them into codes and
  // texts.
  const TSimListCodes codes_ = ResolveSimListCodes(s);
  // Kept for ExportSisu, which tests the class of a race once it is loaded.
  areaText_ = codes_.AreaText;
  jokenText_ = codes_.JokenText;
  s.SimJokenKyori1 = Joken.ExpJokenKyori1;
  s.SimJokenKyori2 = Joken.ExpJokenKyori2;
  s.SimJokenRaceNo1 = Joken.ExpJokenRaceNo1;
  s.SimJokenRaceNo2 = Joken.ExpJokenRaceNo2;
  const TSimRaceQuery q = BuildSimRaceQuery(s, codes_, TSimPeriod{first, last}, true);
  const std::string& sql = q.Sql;
  try {
    platform::DbStatement st = dmdKV->conRace.Prepare(sql);
    // Values are bound by name and do not become part of the SQL text.
    for (const auto& [name, value] : q.Params) st.Bind(name, value);
    while (st.Step()) {
      Row r;
      r.date = st.GetDate(0).value_or(platform::Date{});
      r.course = st.GetText(1);
      r.raceNo = static_cast<std::uint8_t>(st.GetInt32(2));
      rows.push_back(std::move(r));
    }
  } catch (const std::exception& e) {
    StopTimer();
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 検索実行", e.what(), "SQL文 = " + sql);
    return false;
  }
  StopTimer();
  return !rows.empty();
}

TSimulationKetto& TSisuExport::KettoOf(const std::string& course) {
  std::string area;
  Config->GetJraNarBanCode(course, area);
  // One set of totals for each area, loaded at its first race and reused afterwards, so a run over
  // two areas loads twice however many races it has. Run clears the map, which makes the next run
  // read fresh totals.
  auto& ketto = ketto_[area];
  if (!ketto) {
    ketto = std::make_unique<TSimulationKetto>(*Config);
    ketto->LoadKettoShukeiF(course, Joken.ExpJokenShukeiHohoIndex);
    ketto->LoadKettoShukeiMF(course, Joken.ExpJokenShukeiHohoIndex);
    ++shukeiLoads_;
  }
  return *ketto;
}

// Decides for each runner whether its two pedigree results may count. CalcExportKettoSisu reads
// these flags, so this must run first for the same race, after the results are looked up.
void TSisuExport::SetSeisekiUseFlags(const TRace& race) {
  useF_.fill(false);
  useMF_.fill(false);
  const auto pass = [](const _KettoSeiseki& s, double avg, const std::string& rcount, const std::string& keisu,
                       const std::string& tan, const std::string& fuku) {
    // An empty box reads as 0 and so sets no limit, here and in the tests below.
    if (s.Runs < BoxInt(rcount)) return false;
    // A minimum relative to the race average: 50 percent of 12.5 runs is 6.25, rounded to 6.3, so
    // 6 runs fail and 7 pass.
    if (s.Runs < SimpleRound1(BoxFloat(keisu) * avg / 100)) return false;
    // Both sides are rounded to one decimal before comparing, so 79.96 meets a limit of 80. An
    // equal value passes.
    if (SimpleRound1(BoxFloat(tan)) > SimpleRound1(s.TanKaishu)) return false;
    if (SimpleRound1(BoxFloat(fuku)) > SimpleRound1(s.FukuKaishu)) return false;
    return true;
  };
  for (int h = 1; h <= Horses(race); ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    useF_[static_cast<std::size_t>(h)] = pass(m.ChichiSeiseki, race.KettoAvgRuns, Joken.ExpJokenRCountF,
                                              Joken.ExpJokenRCountKeisuF, Joken.ExpJokenTanKaiRitsuF,
                                              Joken.ExpJokenFukuKaiRitsuF);
    useMF_[static_cast<std::size_t>(h)] = pass(m.HahaChichiSeiseki, race.BoKettoAvgRuns, Joken.ExpJokenRCountMF,
                                               Joken.ExpJokenRCountKeisuMF, Joken.ExpJokenTanKaiRitsuMF,
                                               Joken.ExpJokenFukuKaiRitsuMF);
  }
}

// Adds up the ticked rates of each side and weights the sum by its coefficient in percent. With
// rates 10, 20 and 30 all ticked and a coefficient of 60, one side gives 60 * 60 / 100 = 36. A
// side that failed its conditions adds 0, and the other is not scaled up for it.
void TSisuExport::CalcExportKettoSisu(TRace& race) const {
  const double kf = BoxFloat(Joken.ExpJokenKeisuF), kmf = BoxFloat(Joken.ExpJokenKeisuMF);
  const auto sum = [](const _KettoSeiseki& s, bool r1, bool r2, bool r3, bool chaku) {
    return (r1 ? s.ShoRitsu : 0) + (r2 ? s.RentaiRitsu : 0) + (r3 ? s.FukushoRitsu : 0) + (chaku ? s.ExportScore : 0);
  };
  for (int h = 1; h <= Horses(race); ++h) {
    _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    const double sf = useF_[static_cast<std::size_t>(h)]
                          ? sum(m.ChichiSeiseki, Joken.ExpJokenUseRitsu1F, Joken.ExpJokenUseRitsu2F,
                                Joken.ExpJokenUseRitsu3F, UseChakuValueF)
                          : 0;
    const double smf = useMF_[static_cast<std::size_t>(h)]
                           ? sum(m.HahaChichiSeiseki, Joken.ExpJokenUseRitsu1MF, Joken.ExpJokenUseRitsu2MF,
                                 Joken.ExpJokenUseRitsu3MF, UseChakuValueMF)
                           : 0;
    m.KettoSisu = kf * sf / 100 + kmf * smf / 100;
  }
}

int TSisuExport::Run(platform::Date first, platform::Date last) {
  stages_.fill(std::chrono::nanoseconds{0});
  runStart_ = std::chrono::steady_clock::now();
  ketto_.clear();
  shukeiLoads_ = 0;
  std::vector<Row> rows;
  int result = kNoRace;
  if (SelectRaces(first, last, rows)) result = ExportSisu(rows);
  // Done after a cancel or an error too, since days finished before that are already written
  // without a sync of their own.
  platform::SyncFileSystemOf(programDir_);
  const auto ticks = SisuExportDestTicks(Joken);
  // The second folder is synced only if a destination there is ticked. The FWS and target files
  // lie under programDir_ and are covered by the first call.
  if (std::find(ticks.begin(), ticks.end(), true) != ticks.end())
    platform::SyncFileSystemOf(Joken.ExpJokenSisuReadPathPRAVEN);
  total_ = std::chrono::steady_clock::now() - runStart_;
  return result;
}

int TSisuExport::ExportSisu(const std::vector<Row>& rows) {
  // A run that was cancelled or failed can leave lines behind, which would otherwise open the
  // first file of this one.
  hoseiByArea_.clear();
  hosei_.clear();
  target_.clear();
  fws_.clear();
  // A ratio below 1 switches its part off: nothing is loaded for it and it adds 0. An empty box
  // does the same.
  const int rk = BoxInt(Joken.ExpJokenRatioKettoSisu), rg = BoxInt(Joken.ExpJokenRatioGaibuSisu);
  const std::string gaibu = SisuExportGaibuCode(Joken.ExpJokenSelectGaibuSisuIndex);
  TRace race(1, 0);
  // A horse runs many races of the period: its record is read once for the run, not once per
  // race. The databases do not change under an export.
  race.KeepRunData(true);
  platform::Date prevDate{};
  bool hasPrev = false;
  std::string prevArea;
  int count = 0;
  if (OnStart) OnStart(static_cast<int>(rows.size()));
  const Row* current = nullptr;
  try {
    for (const Row& row : rows) {
      current = &row;
      // Asked before the race is read. On a cancel the lines of the unfinished day are not
      // written; earlier days keep their files.
      if (OnRace && OnRace()) return kCancelled;
      std::string area;
      TConfig::GetAreaCode(row.course, area);
      // Comes before the race is added, so its record starts the new day. The previous date and
      // area move only with a written record, so after skipped races this may run again, with
      // empty buffers and no effect.
      if (hasPrev && row.date != prevDate) WriteDay(prevDate, prevArea, true);
      // If the date changed as well, the call above has already emptied the buffers and this one
      // does nothing.
      if (hasPrev && area != prevArea) WriteDay(prevDate, prevArea, false);
      race.SetRaceReset(row.course, row.raceNo, row.date, 0);
      // Names the race in a box and ends the whole run, because its data cannot be used.
      const auto stop = [&](const char* head) {
        platform::ShowError(std::string(head) + "\r\n\r\n開催年月日：" + FormatShortDate(row.date) + "\r\n" +
                            "競馬場：" + CourseCodeToName(row.course) + "\r\n" + "レース番号：" +
                            std::to_string(row.raceNo));
        return kStopped;
      };
      StartTimer(2);
      const int info = race.LoadRaceInfo();
      StopTimer();
      if (info != 0) return stop("レース詳細の情報が正しくありません");
      StartTimer(3);
      const int denma = race.LoadDenmaLite();
      StopTimer();
      if (denma != 0) return stop("馬毎レース情報が正しくありません");
      std::string shukeiArea;
      Config->GetJraNarBanCode(row.course, shukeiArea);
      if (rk >= 1) {
        // A runner without a row of its own keeps no result of the race before.
        for (auto& m : race.Member) m.ChichiSeiseki = m.HahaChichiSeiseki = _KettoSeiseki{};
        race.KettoAvgRuns = race.BoKettoAvgRuns = 0;
        StartTimer(4);
        // Course codes up to 10 take the JRA reading, higher ones the NAR reading.
        if (BoxInt(row.course) <= 10) race.LoadUmaInfoJRA();
        else race.LoadUmaInfoNAR();
        StopTimer();
        // Fetched between two timers, so loading the totals is not counted in the lookup stage.
        TSimulationKetto& ketto = KettoOf(row.course);
        StartTimer(5);
        // An area other than these two has its own lookup, which uses neither the counting method
        // nor the track condition.
        if (shukeiArea == "JRA" || shukeiArea == "NAR") {
          ketto.LookupKettoSeisekiF(race, Joken.ExpJokenShukeiHohoIndex, Joken.ExpJokenBabajotaiIndex);
          ketto.LookupKettoSeisekiMF(race, Joken.ExpJokenShukeiHohoIndex, Joken.ExpJokenBabajotaiIndex);
        } else {
          ketto.LookupKettoSeisekiBanF(race);
          ketto.LookupKettoSeisekiBanMF(race);
        }
        StopTimer();
      }
      // Needs the loaded race, as its JokenName is turned into a class here. A race skipped at
      // this point is not counted, so a run that skips them all returns kNothingOut.
      if (areaText_ != "中央" && !jokenText_.empty() && NARJokenToClass(race.JokenName) != jokenText_) continue;
      if (rg >= 1) {
        // The race object is reused, so the mark and the values of the race before must go first;
        // without a code they stay 0.
        race.ExportSisuLoaded = 0;
        for (auto& m : race.Member) m.ExportSisu = 0;
        if (!gaibu.empty()) race.LoadExportSisu(gaibu);
      }
      // Counts races that met the conditions, including those for which the next test then writes
      // no record.
      ++count;
      // The calculation sets runners only and is left out when its ratio is off, so old values are
      // cleared for all members.
      for (auto& m : race.Member) m.KettoSisu = 0;
      if (rk >= 1) {
        SetSeisekiUseFlags(race);
        CalcExportKettoSisu(race);
        race.RankKettoSisu();
      }
      // When both parts are wanted and the outside index is missing, the race gets no record; its
      // values would not be comparable with those of complete races.
      if (rk >= 1 && rg >= 1 && !race.ExportSisuLoaded) continue;
      for (int h = 1; h <= 18; ++h) {
        _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
        // With ratios 70 and 30, a KettoSisu of 36 and an ExportSisu of 50 give 25.2 + 15 = 40.2.
        // The ratios are used as they are and need not add up to 100.
        m.MatomeSisu = (rk >= 1 ? rk * m.KettoSisu / 100 : 0) + (rg >= 1 ? rg * m.ExportSisu / 100 : 0);
      }
      // Must follow the values and precede the target line, which prints the rank.
      race.RankMatomeSisu();
      const std::string record = SisuExportRecord(race);
      hoseiByArea_.push_back(record);
      hosei_.push_back(record);
      fws_.push_back(record);
      // The target file takes only races of course codes up to 10.
      if (BoxInt(race.KeibajoCode) <= 10) target_.push_back(SisuExportTargetLine(race));
      prevDate = row.date;
      prevArea = area;
      hasPrev = true;
    }
    // No later race closes the last day, so it is written here.
    if (hasPrev) WriteDay(prevDate, prevArea, true);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) {
      // The race being worked on goes into the log with the error. Lines still in the buffers are
      // not written, while files of earlier days stay.
      const std::string detail =
          current ? "開催日 = " + FormatShortDate(current->date) + "\r\n" + "競馬場 = " + current->course + "\r\n" +
                        "レース番号 = " + std::to_string(current->raceNo)
                  : std::string();
      ErrorLog->WriteError(-999, "指数の出力", ExceptionClassName(e) + " " + e.what(), detail);
    }
    return kError;
  }
  return count == 0 ? kNothingOut : kDone;
}
