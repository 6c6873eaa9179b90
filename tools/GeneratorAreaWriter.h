#pragma once
// Writes one area's part of the data set (central or local) into its link root: the stored
// data day by day, the live data of today, the records of the import's edge cases, and the
// manifest's cells of the area.

#include <string>

#include "tools/GeneratorFiles.h"
#include "tools/GeneratorManifest.h"
#include "tools/GeneratorOdds.h"
#include "tools/GeneratorOptions.h"
#include "tools/GeneratorWorld.h"

namespace gen {

class AreaWriter {
 public:
  AreaWriter(const GeneratorOptions& options, const World& world, const AreaData& area, LinkFiles& files,
             Manifest& manifest);

  void Write();

 private:
  // Stored data (GeneratorAreaWriter.cpp).
  void WriteMasters();
  void WriteFinishedDay(std::size_t first, std::size_t last, int daysAfter);
  void WriteRaceResults(const Race& race, char kind, const std::string& stamp, Date created, bool odds);
  void WriteTodayEntries(std::size_t first, std::size_t last);
  void AddCells();
  // The edge cases (GeneratorVariations.cpp).
  void WriteVariations();
  // Live data of today (GeneratorLive.cpp).
  void WriteLive(std::size_t first, std::size_t last);

  bool central() const { return area_.side == Side::Central; }
  const char* OddsKinds() const;  // the odds kinds of the area, as consecutive two-letter codes
  // The target runner of the variations in the main race: the winner.
  const Runner* TargetRunner() const;

  void Cell(const std::string& name, const std::string& value);
  void SjisCell(const std::string& name, const std::string& sjis);
  void Variation(const std::string& kind, const std::string& file, const std::string& key, char dataKind, Date created,
                 const std::string& expect, const std::string& detail);
  // The same for a record whose creation date is no date (zeros or blanks).
  void Variation(const std::string& kind, const std::string& file, const std::string& key, char dataKind,
                 const std::string& createdText, const std::string& expect, const std::string& detail);

  const GeneratorOptions& options_;
  const World& world_;
  const AreaData& area_;
  LinkFiles& files_;
  Manifest& manifest_;
  std::string areaName_;
  Date setup_{};  // the day the masters (horses, people, breeding horses) are delivered
};

}  // namespace gen
