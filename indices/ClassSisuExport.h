#pragma once
// One run of the custom-index export: the races of the period and filters, each runner's blood
// index from the sire and dam-sire rows of the aggregation files, the blend with one outside
// index, the summary index ranked per race, and the files written day by day (summary-index day
// files, correction files of the sibling product, TARGET's outside-index CSV files).
//
// The aggregation rows of an area are read and ordered once per run, when the first race of
// that area comes; later races of the area, after races of another area, reuse them.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "indices/ClassExportJoken.h"
#include "platform/Clock.h"
#include "race/ClassRace.h"

class TSimulationKetto;

// "%5.1f" of a summary index for the five-character fields of the race record; a value whose
// text would not fit is held at -99.9 or 999.9.
std::string SisuExportValueText(double value);
// The 123-character race record: date, course, "%.2d" race number, the summary indices of
// horses 1..18 ("  0.0" past the registered runners) and 21 zeros.
std::string SisuExportRecord(const TRace& race);
// TARGET's line of a central race: the 16-character race ID, then "," index "%.1f" "," rank for
// each registered runner up to 18.
std::string SisuExportTargetLine(const TRace& race);
// A folder or file name typed by the user or read from a condition file, made a plain name:
// path separators, ".." and the characters :*?"<>| are dropped.
std::string PlainFileName(const std::string& text);

// The correction destinations in the order their files are written: the folder code and
// whether there is one folder per index area.
struct TSisuExportDest {
  const char* code;
  bool perArea;
};
const std::array<TSisuExportDest, 18>& SisuExportDests();
// The ticks of the record in the destinations' order.
std::array<bool, 18> SisuExportDestTicks(const _ExpJokenRec& rec);
// The outside-index code of the list item; empty for another item.
std::string SisuExportGaibuCode(std::int32_t item);

class TSisuExport {
 public:
  // Results of Run.
  static constexpr int kDone = 0;
  static constexpr int kNoRace = 1;        // nothing in the period: silent
  static constexpr int kNothingOut = 2;    // every race skipped by the local class filter
  static constexpr int kStopped = -900;    // a race failed to load (its box was shown)
  static constexpr int kCancelled = -901;
  static constexpr int kError = -999;      // logged

  // `programDir` is where Data/, SISU/ and Log/ are.
  explicit TSisuExport(std::filesystem::path programDir);
  ~TSisuExport();

  // The conditions of the run. Every ticked correction destination is written, also outside
  // the operator mode (a tick stored in the settings or a condition file counts).
  _ExpJokenRec Joken;
  // "着数を使用" of the sire and the dam-sire (offered in the operator mode only).
  bool UseChakuValueF = false;
  bool UseChakuValueMF = false;

  // Progress: the number of races before the loop, then once per race; answering true cancels.
  std::function<void(int count)> OnStart;
  std::function<bool()> OnRace;

  // The period is first..last, both included.
  int Run(platform::Date first, platform::Date last);

  // The run's stage times (0 query, 2 race header, 3 runners, 4 lineage, 5 aggregation rows).
  const std::array<std::chrono::nanoseconds, 100>& StageTimes() const { return stages_; }
  std::chrono::nanoseconds TotalTime() const { return total_; }
  // The timing report Log/ReportSisuExport.txt.
  void WriteTimeReport() const;

  // Paths of the files of a day.
  std::filesystem::path FwsPath(const std::string& area, const std::string& yyyy, const std::string& mmdd) const;
  std::filesystem::path TargetPath(const std::string& yyyy, const std::string& mmdd) const;
  std::filesystem::path HoseiPath(const std::string& folder, const std::string& yyyy, const std::string& mmdd) const;

  // How many times the aggregation files were read in the last run.
  int ShukeiLoads() const { return shukeiLoads_; }

 private:
  struct Row {
    platform::Date date{};
    std::string course;
    std::uint8_t raceNo = 0;
  };
  bool SelectRaces(platform::Date first, platform::Date last, std::vector<Row>& rows);
  int ExportSisu(const std::vector<Row>& rows);
  void ExportRace(TRace& race, const Row& row, int rk, int rg, const std::string& gaibu, int& count,
                  bool& written);
  TSimulationKetto& KettoOf(const std::string& course);
  void SetSeisekiUseFlags(const TRace& race);
  void CalcExportKettoSisu(TRace& race) const;

  void WriteDay(platform::Date date, const std::string& area, bool all);
  void WriteFWSFile(const std::string& yyyy, const std::string& mmdd, const std::string& area);
  void WriteHoseiFilesByArea(const std::string& yyyy, const std::string& mmdd, const std::string& area);
  void WriteHoseiFiles(const std::string& yyyy, const std::string& mmdd);
  void WriteTargetFile(const std::string& yyyy, const std::string& mmdd);

  void StartTimer(int stage);
  void StopTimer();

  std::filesystem::path programDir_;
  std::vector<std::string> hoseiByArea_, hosei_, target_, fws_;
  std::map<std::string, std::unique_ptr<TSimulationKetto>> ketto_;
  std::array<bool, 19> useF_{}, useMF_{};
  std::array<std::chrono::nanoseconds, 100> stages_{};
  int stage_ = 0;
  std::chrono::steady_clock::time_point stageStart_{}, runStart_{};
  std::chrono::nanoseconds total_{};
  int shukeiLoads_ = 0;
  std::string areaText_, jokenText_;
};

// A condition of the export window that fails its check: the warning, the control that gets
// the focus (empty for none) and whether that box is emptied.
struct TSisuCheckFailure {
  std::string Message;
  std::string Control;
  bool ClearBox = false;
};
// The checks of the conditions before a run or a save, in the window's order. `operatorFlag`
// lets a run start without a destination; `chakuF` / `chakuMF` are the ticks "着数を使用".
std::optional<TSisuCheckFailure> CheckExportJoken(const _ExpJokenRec& joken, bool operatorFlag, bool chakuF,
                                                  bool chakuMF);
// The files of the automatic export: every *.expj of the folder, in name order.
std::vector<std::filesystem::path> ListAutoJokenFiles(const std::filesystem::path& folder);
