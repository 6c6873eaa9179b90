#include "simulation/ClassSimulationKetto.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "core/ClassConfig.h"
#include "core/UnitGeneralCodes.h"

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

void TSimulationKetto::Load(std::string_view keibajoCode, std::string_view kind, std::int32_t level,
                            std::vector<_ShukeiKetto>& rows, FirstRows& first) {
  rows.clear();
  first.clear();
  std::string relative;
  config_.GetShukeiKettoPath(keibajoCode, kind, level, relative);
  const std::filesystem::path file(config_.ProgramDir + relative);
  const ShukeiSumForm form = keibajoCode == "83" ? ShukeiSumForm::Integer : ShukeiSumForm::Decimal2;
  int firstShort = 0;
  if (LoadShukeiKetto(file, rows, form, &firstShort) > 0) {
    rows.clear();
    throw TShukeiFileError(file, firstShort);
  }
  // Rows in the order of their lines, compared without case.
  std::vector<std::pair<std::string, std::size_t>> order;
  order.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) order.emplace_back(Lower(ShukeiKettoLine(rows[i], form)), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<_ShukeiKetto> sorted;
  sorted.reserve(rows.size());
  for (const auto& o : order) sorted.push_back(std::move(rows[o.second]));
  rows = std::move(sorted);
  // Lines sort by their text, so a distance of fewer than four digits does not sort by the
  // formatted key (800 m after 1,000 m): each key keeps the first of its rows, not a bisection.
  for (std::size_t i = 0; i < rows.size(); ++i) first.try_emplace(RowKey(rows[i]), static_cast<int>(i));
}

void TSimulationKetto::LoadKettoShukeiF(std::string_view keibajoCode, std::int32_t level) {
  Load(keibajoCode, "F", level, rowsF_, firstF_);
}

void TSimulationKetto::LoadKettoShukeiMF(std::string_view keibajoCode, std::int32_t level) {
  Load(keibajoCode, "MF", level, rowsMF_, firstMF_);
}

std::string TSimulationKetto::RowKey(const _ShukeiKetto& row) {
  return row.CourseKey + Digits(row.TrackKey, 2) + Digits(row.KyoriKey, 4);
}

std::string TSimulationKetto::RaceKey(const TRace& race, std::int32_t level) const {
  return CourseGroupCode(level, race.KeibajoCode) + Digits(TrackGroupCode(level, race.TrackCode), 2) +
         Digits(config_.GetKyoriKubunCode(level, race.Kyori), 4);
}

int TSimulationKetto::FindKey(const FirstRows& first, std::string_view key) {
  const auto it = first.find(std::string(key));
  return it != first.end() ? it->second : -1;
}

void TSimulationKetto::Lookup(TRace& race, std::int32_t level, bool damSire, std::int32_t babaMode) const {
  const std::vector<_ShukeiKetto>& rows = damSire ? rowsMF_ : rowsF_;
  const int first = FindKey(damSire ? firstMF_ : firstF_, RaceKey(race, level));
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
  for (const _ShukeiKetto& row : damSire ? rowsMF_ : rowsF_) {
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
