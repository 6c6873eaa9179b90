#pragma once
// The sire and dam-sire results of a simulated race's runners, from the aggregation files: the
// file of the race's area is loaded when the run reaches a race of another area, and for every
// race each runner's result blocks and the race's mean run count are filled from the rows of
// the race's key (central and local racing) or by name (Ban'ei).
//
// A file is read, ordered and indexed once and kept, shared by every reader, while it stays the
// file it was (device, inode, size and modification time): the race card reads the same files at
// every race switch and the simulation at every change of area.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "race/ClassRace.h"
#include "statistics/ClassShukeiFile.h"

class TConfig;

class TSimulationKetto {
 public:
  explicit TSimulationKetto(const TConfig& config);

  // Loads the sire (dam-sire) file of the course's area at the level into the table, its rows
  // in the ascending order of their lines. A missing file leaves the table empty. Throws
  // TShukeiFileError (file and line) when the file cannot be read whole, a line of fewer than 28
  // fields included; the table is then empty and the run ends on it.
  void LoadKettoShukeiF(std::string_view keibajoCode, std::int32_t level);
  void LoadKettoShukeiMF(std::string_view keibajoCode, std::int32_t level);

  // Central and local races: the rows of the race's key at the level. The rows' going keys are
  // matched against the race's going, or, with a going mode 0..3 of the custom-index export,
  // as that mode says.
  void LookupKettoSeisekiF(TRace& race, std::int32_t level, std::int32_t babaMode = -1) const;
  void LookupKettoSeisekiMF(TRace& race, std::int32_t level, std::int32_t babaMode = -1) const;
  // Ban'ei: every row whose moisture key fits, by the sire's (dam-sire's) name.
  void LookupKettoSeisekiBanF(TRace& race) const;
  void LookupKettoSeisekiBanMF(TRace& race) const;

  // The first row of the key (course key, "%.2d" track key, "%.4d" distance key); -1 for none.
  int FindShukeiKeyF(std::string_view key) const { return FindKey(*f_, key); }
  int FindShukeiKeyMF(std::string_view key) const { return FindKey(*mf_, key); }

  // The key of a race at the level.
  std::string RaceKey(const TRace& race, std::int32_t level) const;
  static std::string RowKey(const _ShukeiKetto& row);

  const std::vector<_ShukeiKetto>& RowsF() const { return f_->rows; }
  const std::vector<_ShukeiKetto>& RowsMF() const { return mf_->rows; }

  // Where the rows of one course, track and distance key run: maximal runs of rows that share
  // those three keys, in row order, so that a caller testing a race's keys tests each run once.
  struct KeyRun {
    int begin;
    int end;
  };
  const std::vector<KeyRun>& RunsF() const { return f_->runs; }
  const std::vector<KeyRun>& RunsMF() const { return mf_->runs; }

  // A loaded file: its rows in the ascending order of their lines, the first row of every key
  // and the runs of equal keys.
  struct Table {
    std::vector<_ShukeiKetto> rows;
    std::unordered_map<std::string, int> first;
    std::vector<KeyRun> runs;
  };

 private:
  std::shared_ptr<const Table> Load(std::string_view keibajoCode, std::string_view kind, std::int32_t level) const;
  void Lookup(TRace& race, std::int32_t level, bool damSire, std::int32_t babaMode) const;
  void LookupBan(TRace& race, bool damSire) const;
  static int FindKey(const Table& table, std::string_view key);

  const TConfig& config_;
  std::shared_ptr<const Table> f_;
  std::shared_ptr<const Table> mf_;
};

// A result block from a row: counts, rates in percent, return rates and the place value (500
// divided by the average place). A row without runs gives rates and a place value of 0.
void FillKettoSeiseki(const _ShukeiKetto& row, _KettoSeiseki& block);
