#include "simulation/ClassSimulationKetto.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/ClassConfig.h"
#include "core/UnitGeneralCodes.h"
#include "race/UnitRaceFiles.h"

namespace {

std::string Digits(int value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*d", width, value);
  return buf;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

double Percent(double part, std::int32_t runs) { return runs > 0 ? part / runs * 100.0 : 0.0; }

// Fills the block of every entry whose sire (dam-sire) is the row's, by breeding number or by
// name, and counts each match for the mean run count.
void FillMatches(TRace& race, const _ShukeiKetto& row, bool damSire, bool byName, double& sum, int& count) {
  for (int h = 1; h <= race.EntryCount(); ++h) {
    _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    const bool same = byName ? (damSire ? m.HahaChichiName : m.ChichiName) == row.Name
                             : (damSire ? m.HahaChichiHanshoku : m.ChichiHanshoku) == row.HanshokuNo;
    if (!same) continue;
    FillKettoSeiseki(row, damSire ? m.HahaChichiSeiseki : m.ChichiSeiseki);
    sum += row.RaceCount;
    ++count;
  }
}

}  // namespace

void FillKettoSeiseki(const _ShukeiKetto& row, _KettoSeiseki& block) {
  const std::int32_t runs = row.RaceCount;
  block.Found = 1;
  block.Chaku1 = row.Chaku[0];
  block.Chaku2 = row.Chaku[1];
  block.Chaku3 = row.Chaku[2];
  block.Runs = runs;
  block.ShoRitsu = Percent(block.Chaku1, runs);
  block.RentaiRitsu = Percent(static_cast<double>(block.Chaku1) + block.Chaku2, runs);
  block.FukushoRitsu = Percent(static_cast<double>(block.Chaku1) + block.Chaku2 + block.Chaku3, runs);
  // Payouts are per 100 yen: the total over the runs is already a percentage.
  block.TanKaishu = runs > 0 ? static_cast<double>(row.TanHaraimodoshi) / runs : 0.0;
  block.FukuKaishu = runs > 0 ? static_cast<double>(row.FukuHaraimodoshi) / runs : 0.0;
  block.ExportScore = runs > 0 && row.ChakuSum > 0 ? 500.0 * runs / row.ChakuSum : 0.0;
}

namespace {

// The loaded files, kept while each is the file it was: six, the card's two files of each of the
// three methods; a simulation of another area takes the least used. Each holds a whole file's
// rows, so no more are kept.
struct CachedTable {
  std::string path;
  ShukeiSumForm form = ShukeiSumForm::Decimal2;
  FileStamp stamp;
  std::uint64_t used = 0;
  std::shared_ptr<const TSimulationKetto::Table> table;
};

const std::shared_ptr<const TSimulationKetto::Table>& EmptyTable() {
  static const std::shared_ptr<const TSimulationKetto::Table> empty = std::make_shared<TSimulationKetto::Table>();
  return empty;
}

// Reads the file and orders and indexes its rows. Throws as LoadShukeiKetto, and with the first
// short line when a line has fewer than 28 fields.
std::shared_ptr<const TSimulationKetto::Table> ReadTable(const std::filesystem::path& file, ShukeiSumForm form) {
  std::vector<_ShukeiKetto> rows;
  int firstShort = 0;
  if (LoadShukeiKetto(file, rows, form, &firstShort) > 0) throw TShukeiFileError(file, firstShort);
  if (rows.empty()) return EmptyTable();
  auto table = std::make_shared<TSimulationKetto::Table>();
  // Rows in the order of their lines, compared without case.
  std::vector<std::pair<std::string, std::size_t>> order;
  order.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) order.emplace_back(Lower(ShukeiKettoLine(rows[i], form)), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  table->rows.reserve(rows.size());
  for (const auto& o : order) table->rows.push_back(std::move(rows[o.second]));
  const std::vector<_ShukeiKetto>& sorted = table->rows;
  // Lines sort by their text, so a distance of fewer than four digits does not sort by the
  // formatted key (800 m after 1,000 m): each key keeps the first of its rows, not a bisection.
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    table->first.try_emplace(TSimulationKetto::RowKey(sorted[i]), static_cast<int>(i));
    const bool sameKeys = i > 0 && sorted[i].CourseKey == sorted[i - 1].CourseKey &&
                          sorted[i].TrackKey == sorted[i - 1].TrackKey && sorted[i].KyoriKey == sorted[i - 1].KyoriKey;
    if (sameKeys) table->runs.back().end = static_cast<int>(i) + 1;
    else table->runs.push_back({static_cast<int>(i), static_cast<int>(i) + 1});
  }
  return table;
}

std::shared_ptr<const TSimulationKetto::Table> CachedRead(const std::filesystem::path& file, ShukeiSumForm form) {
  // Only a settled regular file is kept (FileStamp): anything else (none, a folder in its place,
  // a file just written) is read as before, which answers an empty table or throws.
  const std::optional<FileStamp> stamp = StampOf(file);
  if (!stamp || !stamp->regular || !stamp->Settled()) return ReadTable(file, form);
  static std::mutex mutex;
  static std::array<CachedTable, 6> cache;
  static std::uint64_t uses = 0;
  const std::lock_guard<std::mutex> lock(mutex);
  for (CachedTable& c : cache) {
    if (c.table != nullptr && c.path == file.native() && c.form == form && c.stamp == *stamp) {
      c.used = ++uses;
      return c.table;
    }
  }
  // Described by the state seen before the read: a file changed while it is read is read again
  // next time.
  std::shared_ptr<const TSimulationKetto::Table> table = ReadTable(file, form);
  CachedTable& slot = *std::min_element(cache.begin(), cache.end(),
                                        [](const CachedTable& a, const CachedTable& b) { return a.used < b.used; });
  slot = {file.native(), form, *stamp, ++uses, table};
  return table;
}

}  // namespace

TSimulationKetto::TSimulationKetto(const TConfig& config) : config_(config), f_(EmptyTable()), mf_(EmptyTable()) {}

std::shared_ptr<const TSimulationKetto::Table> TSimulationKetto::Load(std::string_view keibajoCode,
                                                                      std::string_view kind,
                                                                      std::int32_t level) const {
  std::string relative;
  config_.GetShukeiKettoPath(keibajoCode, kind, level, relative);
  const std::filesystem::path file(config_.ProgramDir + relative);
  const ShukeiSumForm form = keibajoCode == "83" ? ShukeiSumForm::Integer : ShukeiSumForm::Decimal2;
  return CachedRead(file, form);
}

void TSimulationKetto::LoadKettoShukeiF(std::string_view keibajoCode, std::int32_t level) {
  f_ = EmptyTable();
  f_ = Load(keibajoCode, "F", level);
}

void TSimulationKetto::LoadKettoShukeiMF(std::string_view keibajoCode, std::int32_t level) {
  mf_ = EmptyTable();
  mf_ = Load(keibajoCode, "MF", level);
}

std::string TSimulationKetto::RowKey(const _ShukeiKetto& row) {
  return row.CourseKey + Digits(row.TrackKey, 2) + Digits(row.KyoriKey, 4);
}

std::string TSimulationKetto::RaceKey(const TRace& race, std::int32_t level) const {
  return CourseGroupCode(level, race.KeibajoCode) + Digits(TrackGroupCode(level, race.TrackCode), 2) +
         Digits(config_.GetKyoriKubunCode(level, race.Kyori), 4);
}

int TSimulationKetto::FindKey(const Table& table, std::string_view key) {
  const auto it = table.first.find(std::string(key));
  return it != table.first.end() ? it->second : -1;
}

void TSimulationKetto::Lookup(TRace& race, std::int32_t level, bool damSire, std::int32_t babaMode) const {
  const std::vector<_ShukeiKetto>& rows = damSire ? mf_->rows : f_->rows;
  const int first = FindKey(damSire ? *mf_ : *f_, RaceKey(race, level));
  if (first < 0) return;
  double sum = 0;
  int count = 0;
  const TRaceJoken joken = race.Joken();
  for (std::size_t i = static_cast<std::size_t>(first); i < rows.size(); ++i) {
    const _ShukeiKetto& row = rows[i];
    if (!race.MatchKeibajo(level, row.CourseKey) || !race.MatchTrack(level, row.TrackKey) ||
        !race.MatchKyori(level, row.KyoriKey))
      break;
    if (babaMode < 0 ? joken.MatchBaba(row.BabaKey) : joken.MatchBabaJoken(babaMode, row.BabaKey))
      FillMatches(race, row, damSire, false, sum, count);
  }
  if (count > 0) (damSire ? race.BoKettoAvgRuns : race.KettoAvgRuns) = sum / count;
}

void TSimulationKetto::LookupBan(TRace& race, bool damSire) const {
  double sum = 0;
  int count = 0;
  for (const _ShukeiKetto& row : damSire ? mf_->rows : f_->rows) {
    if (race.MatchSuibun(row.BabaKey)) FillMatches(race, row, damSire, true, sum, count);
  }
  if (count > 0) (damSire ? race.BoKettoAvgRuns : race.KettoAvgRuns) = sum / count;
}

void TSimulationKetto::LookupKettoSeisekiF(TRace& race, std::int32_t level, std::int32_t babaMode) const {
  Lookup(race, level, false, babaMode);
}
void TSimulationKetto::LookupKettoSeisekiMF(TRace& race, std::int32_t level, std::int32_t babaMode) const {
  Lookup(race, level, true, babaMode);
}
void TSimulationKetto::LookupKettoSeisekiBanF(TRace& race) const { LookupBan(race, false); }
void TSimulationKetto::LookupKettoSeisekiBanMF(TRace& race) const { LookupBan(race, true); }
