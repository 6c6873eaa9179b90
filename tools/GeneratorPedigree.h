#pragma once
// The breeding horses (HN) and sire lines (BT) of the data set: four root lines, generations of
// stallions below them with lines of their own here and there, the mares, and a few male lines
// made on purpose so that the import's sire-line search meets each of its outcomes.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/GeneratorNames.h"
#include "tools/GeneratorRandom.h"

namespace gen {

struct SireLine {
  int founder = -1;  // breeding horse index
  std::string id;    // two digits per level: "0102" lies under "01"
  std::string name;  // Shift-JIS
  std::string description;
};

// A breeding horse (HN).
struct BreedingHorse {
  std::int64_t number = 0;  // 繁殖登録番号
  std::int64_t ketto = 0;   // 血統登録番号; 0 for an imported horse
  NameForms names;
  int birthYear = 0;
  int sex = 1;  // 1 stallion, 2 mare
  int color = 3;
  bool imported = false;
  int importYear = 0;
  std::string origin;  // 産地名
  int father = -1;     // indexes into Pedigree::horses, -1 unknown
  int mother = -1;
  bool hasRecord = true;  // false: named as a father only, no HN record of its own
  int line = -1;          // the sire line this horse founds
  int generation = 0;
};

struct Pedigree {
  std::vector<BreedingHorse> horses;
  std::vector<SireLine> lines;
  std::vector<int> sires;  // stallions of the racing horses
  std::vector<int> mares;  // dams of the racing horses
  // Sires whose line is found in a particular way (made at the end of GeneratorPedigree.cpp).
  int chainSire = -1;         // line found only by walking HN two generations above the sire's sire's sire
  int breakZeroSire = -1;     // the walk meets a horse without a known father
  int breakMissingSire = -1;  // the walk meets a father that has no HN record
  int ownLineSire = -1;       // founds a line under the line its father founds; imported, number above 2^31
  int unusedStallion = -1;    // founds a line, sires nothing: its HN and BT records are deleted later
  int unusedMare = -1;        // no foal: its HN record is deleted later

  std::int64_t Number(int index) const { return index < 0 ? 0 : horses[static_cast<std::size_t>(index)].number; }
  int Father(int index) const { return index < 0 ? -1 : horses[static_cast<std::size_t>(index)].father; }
  int Mother(int index) const { return index < 0 ? -1 : horses[static_cast<std::size_t>(index)].mother; }
};

// The sire line the import gives a horse: the line founded by the sire, the sire's sire or the
// sire's sire's sire, else by the first founder met walking up the HN father links from the
// highest named ancestor; none (-1) when the walk meets an unknown father or a missing record.
// `hnSteps` counts the HN rows the walk reads.
int ExpectedLine(const Pedigree& pedigree, const std::vector<int>& named, int* hnSteps = nullptr);

// Stallions and mares born up to baseYear; the racing horses of baseYear have sires among
// Pedigree::sires and dams among Pedigree::mares.
Pedigree BuildPedigree(Random& random, Names& names, int baseYear);

}  // namespace gen
