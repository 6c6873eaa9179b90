#include "tools/GeneratorIndexFiles.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "platform/AtomicFile.h"

namespace gen {

namespace {

// A folder and the layout of its lines: 'A' the date, course, race and five characters a
// runner; 'B' the same after a level character.
struct IndexKind {
  std::string folder;
  char layout;
};

std::vector<IndexKind> KindsOf(const Race& race) {
  const bool central = race.side == Side::Central;
  const std::string partner = central ? "JRA" : race.banei ? "BAN" : "NAR";
  std::string area;
  TConfig::GetAreaCode(race.course, area);
  std::vector<IndexKind> kinds = {{"BAOTOK", 'A'}, {"BAOYTS", 'A'}, {"MVN" + partner, 'B'}, {"ZRN" + partner, 'A'},
                                  {"PLX" + partner, 'A'}, {"QXI" + partner, 'A'}};
  if (!area.empty()) kinds.push_back({"FWS" + area, 'A'});
  return kinds;
}

// A value of 20.0 .. 99.9 that depends on the race, the kind and the runner alone.
std::string ValueText(const std::string& raceKey, const std::string& folder, int umaban) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const char c : raceKey + folder) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  h = (h ^ static_cast<std::uint64_t>(umaban)) * 1099511628211ULL;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%5.1f", 20.0 + static_cast<double>(h % 800) / 10.0);
  return buffer;
}

std::string Line(const Race& race, const IndexKind& kind) {
  std::string line = kind.layout == 'B' ? "A" : "";
  line += race.Key();
  for (const Runner& runner : race.runners) line += ValueText(race.Key(), kind.folder, runner.number);
  return line + "\r\n";
}

}  // namespace

void WriteIndexDayFiles(const std::vector<const AreaData*>& areas, const std::filesystem::path& dataDir, bool upcoming) {
  // Per file its lines, area by area in race order: the BAO folders hold the races of both.
  std::map<std::filesystem::path, std::string> files;
  for (const AreaData* area : areas) {
    for (const Race& race : area->races) {
      const bool wanted = race.state == RaceState::Finished || (upcoming && race.state == RaceState::Upcoming);
      if (race.extra || !wanted) continue;
      const std::string day = DateText(race.date);  // yyyymmdd
      for (const IndexKind& kind : KindsOf(race)) {
        files[dataDir / kind.folder / day.substr(0, 4) / (day.substr(4) + ".DAT")] += Line(race, kind);
      }
    }
  }
  for (const auto& [path, text] : files) {
    std::filesystem::create_directories(path.parent_path());
    std::string error;
    if (!platform::ReplaceFileUnsynced(path, text, &error)) throw std::runtime_error("cannot write " + path.string() + ": " + error);
  }
}

}  // namespace gen
