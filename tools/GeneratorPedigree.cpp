/*
 * Builds an invented family tree of breeding horses and tells which sire line a horse descends
 * from. Build creates founders, six generations of sons, old mares and the dams in that order,
 * since each step picks parents from the earlier ones, and adds a few hand-made male lines last.
 * Horses and lines refer to each other by index into the vectors of Pedigree, with -1 for none.
 * All draws come from one shared Random, so adding or moving a draw changes everything after it.
 * ExpectedLine follows the same father links upwards.
 */
#include "tools/GeneratorPedigree.h"

#include <algorithm>
#include <set>

#include "tools/GeneratorRecord.h"

namespace gen {

namespace {

// Good for one Build, which moves the finished pedigree out. It keeps references to the random
// source and the names, so both must outlive it.
class PedigreeBuilder {
 public:
  PedigreeBuilder(Random& random, Names& names, int baseYear) : r_(random), names_(names), base_(baseYear) {}

  Pedigree Build() {
    // Four root founders, imported long ago.
    std::vector<std::vector<int>> generations(7);
    // Born in base_ - 76, -73, -70 and -67; each founds a line at the top level.
    for (int i = 0; i < 4; ++i) {
      const int h = Stallion(-1, 0, base_ - 76 + 3 * i, true);
      Found(h, "");
      generations[0].push_back(h);
    }
    for (int g = 1; g <= 6; ++g) {
      for (int father : generations[static_cast<std::size_t>(g - 1)]) {
        const int sons = g <= 2 ? r_.Between(2, 3) : (g <= 3 ? r_.Between(1, 3) : r_.Between(1, 2));
        // The cap of 170 limits each generation. A son is born at least seven years after his
        // father: the fourth founder dates from base_ - 67, so his sons fall in base_ - 60,
        // although their generation's window ends at base_ - 62.
        for (int s = 0; s < sons && generations[static_cast<std::size_t>(g)].size() < 170; ++s) {
          // Generations ten years apart, so that the youngest sire the racing horses.
          const int born = std::max(base_ - 76 + 10 * g + r_.Between(0, 4),
                                    p_.horses[static_cast<std::size_t>(father)].birthYear + 7);
          const int h = Stallion(father, g, born, r_.Percent(15));
          generations[static_cast<std::size_t>(g)].push_back(h);
          // About one son in five starts a line of his own below the nearest one above him. The
          // size test keeps the ids founded in this loop to eight characters, four levels.
          if (g <= 5 && r_.Percent(20) && LineOf(father) >= 0 &&
              p_.lines[static_cast<std::size_t>(LineOf(father))].id.size() < 8) {
            Found(h, p_.lines[static_cast<std::size_t>(LineOf(father))].id);
          }
        }
      }
    }
    // Old mares (granddams) and the dams of the racing horses.
    for (int i = 0; i < 120; ++i) {
      const int born = base_ - 40 + r_.Between(0, 16);
      oldMares_.push_back(Mare(PickFather(generations, 3, 4, born), -1, born, false));
    }
    // Mothers are set only now because the old mares need sires from these generations. About 60
    // percent get one, and fewer where no mare is old enough.
    for (int g = 4; g <= 6; ++g) {
      for (int h : generations[static_cast<std::size_t>(g)]) {
        if (r_.Percent(60))
          p_.horses[static_cast<std::size_t>(h)].mother = PickOldMare(p_.horses[static_cast<std::size_t>(h)].birthYear);
      }
    }
    for (int i = 0; i < 700; ++i) {
      const int born = base_ - 20 + r_.Between(0, 15);
      const int father = PickFather(generations, 4, 6, born);
      p_.mares.push_back(Mare(father, PickOldMare(born), born, r_.Percent(8)));
    }
    // Only the two youngest generations become sires of the racing horses.
    for (int g = 5; g <= 6; ++g) {
      for (int h : generations[static_cast<std::size_t>(g)]) p_.sires.push_back(h);
    }
    // These horses are never entered in `generations`, so the random picks above cannot use them
    // as fathers.
    AddSpecials(generations);
    return std::move(p_);
  }

 private:
  // The nearest line on the male side, the horse itself included. It ends because a father is
  // always added before his sons.
  int LineOf(int horse) const {
    for (int h = horse; h >= 0; h = p_.horses[static_cast<std::size_t>(h)].father) {
      if (p_.horses[static_cast<std::size_t>(h)].line >= 0) return p_.horses[static_cast<std::size_t>(h)].line;
    }
    return -1;
  }

  // Gives the horse the next free id below parentId; an empty one makes a top-level line. Only
  // direct children count, ids longer by exactly two characters: with "0101" and "0102" present,
  // "01" gets child number 3. parentId may refer to an entry of p_.lines, so it must not be read
  // after the push_back.
  void Found(int horse, const std::string& parentId) {
    int children = 0;
    for (const auto& line : p_.lines) {
      if (line.id.size() == parentId.size() + 2 && line.id.compare(0, parentId.size(), parentId) == 0) ++children;
    }
    SireLine line;
    line.founder = horse;
    line.id = parentId + TwoDigits(children + 1);
    BreedingHorse& h = p_.horses[static_cast<std::size_t>(horse)];
    line.name = h.names.name + Names::Sjis("系");
    const int depth = static_cast<int>(line.id.size() / 2);
    // Descriptions of different lengths; the first one fills the whole field, so that its
    // last double-byte character meets the field's end.
    const std::size_t length = p_.lines.empty() ? 6800 : static_cast<std::size_t>(r_.Between(60, 900));
    line.description = names_.LineDescription(h.names.name, depth + 2, length);
    // Taken before the push_back, so the size is the index the new line will get.
    h.line = static_cast<int>(p_.lines.size());
    p_.lines.push_back(std::move(line));
  }

  // Returns the index of the new horse. The vector may move when it grows, so no reference to a
  // horse may be kept across this call.
  int Add(BreedingHorse h) {
    p_.horses.push_back(std::move(h));
    return static_cast<int>(p_.horses.size()) - 1;
  }

  int Stallion(int father, int generation, int born, bool imported) {
    BreedingHorse h;
    h.names = names_.Horse(r_);
    h.birthYear = born;
    h.sex = 1;
    // Repeated values make a colour more frequent.
    h.color = r_.Pick(std::vector<int>{1, 3, 3, 4, 4, 5, 6, 7});
    h.father = father;
    h.generation = generation;
    // Must come after birthYear is set, since Identify derives the import year or the ketto value
    // from it.
    Identify(h, imported, 0);
    return Add(std::move(h));
  }

  int Mare(int father, int mother, int born, bool imported) {
    BreedingHorse h;
    h.names = names_.Horse(r_);
    h.birthYear = born;
    h.sex = 2;
    h.color = r_.Pick(std::vector<int>{1, 2, 3, 3, 4, 7});
    h.father = father;
    h.mother = mother;
    Identify(h, imported, 1);
    return Add(std::move(h));
  }

  // Numbers: domestic stallions 11..., domestic mares 12...; imported horses 30... and 31...,
  // above the range of a signed 32-bit integer.
  void Identify(BreedingHorse& h, bool imported, int mareFlag) {
    // One counter serves stallions and mares, so serials never repeat.
    const int serial = ++serial_;
    h.imported = imported;
    if (imported) {
      h.number = (mareFlag ? 3100000000LL : 3000000000LL) + serial;
      h.ketto = 0;
      h.importYear = h.birthYear + r_.Between(3, 6);
      h.origin = names_.ImportCountry(r_);
    } else {
      h.number = (mareFlag ? 1200000000LL : 1100000000LL) + serial;
      // Year, then a tail from 180000 to 199999: born 1990 with serial 25 gives 1990180025. The
      // modulo keeps the serial from running into the year.
      h.ketto = static_cast<std::int64_t>(h.birthYear) * 1000000 + 180000 + serial % 20000;
      h.origin = names_.HomeTown(r_);
    }
  }

  // Tries 40 random picks for a father at least four years older than the foal. Failing that, it
  // takes the first horse of generation `from` without checking his age, or -1 when that
  // generation is empty.
  int PickFather(const std::vector<std::vector<int>>& generations, int from, int to, int foalYear) {
    for (int attempt = 0; attempt < 40; ++attempt) {
      const auto& gen = generations[static_cast<std::size_t>(r_.Between(from, to))];
      if (gen.empty()) continue;
      const int h = r_.Pick(gen);
      if (p_.horses[static_cast<std::size_t>(h)].birthYear <= foalYear - 4) return h;
    }
    return generations[static_cast<std::size_t>(from)].empty() ? -1
                                                               : generations[static_cast<std::size_t>(from)].front();
  }

  // Unlike PickFather it has no substitute: after 20 misses the mother stays unknown, -1.
  int PickOldMare(int foalYear) {
    for (int attempt = 0; attempt < 20 && !oldMares_.empty(); ++attempt) {
      const int h = r_.Pick(oldMares_);
      if (p_.horses[static_cast<std::size_t>(h)].birthYear <= foalYear - 4) return h;
    }
    return -1;
  }

  void AddSpecials(const std::vector<std::vector<int>>& generations) {
    // A chain: a founder and four generations below it without a line of their own. A horse
    // by the last one finds the line only two HN rows above its sire's sire's sire.
    int c = Stallion(generations[0][1], 2, base_ - 56, false);
    Found(c, p_.lines[static_cast<std::size_t>(p_.horses[static_cast<std::size_t>(generations[0][1])].line)].id);
    // The comma runs ++g first, so the longer step applies to the last horse: births in base_ -
    // 46, -36, -26 and -14.
    for (int g = 3, born = base_ - 46; g <= 6; ++g, born += (g == 6 ? 12 : 10)) c = Stallion(c, g, born, false);
    p_.chainSire = c;
    // A break: the male line ends in an imported horse of unknown father.
    int b = Stallion(-1, 3, base_ - 40, true);
    for (int g = 4, born = base_ - 32; g <= 6; ++g, born += (g == 6 ? 10 : 8)) b = Stallion(b, g, born, false);
    p_.breakZeroSire = b;
    // A break: the male line names a father that has no HN record.
    int d = Stallion(-1, 3, base_ - 42, false);
    // Only the top horse lacks a record; the ones below keep theirs, so a walk upwards breaks off
    // at him.
    p_.horses[static_cast<std::size_t>(d)].hasRecord = false;
    for (int g = 4, born = base_ - 33; g <= 6; ++g, born += (g == 6 ? 11 : 9)) d = Stallion(d, g, born, false);
    p_.breakMissingSire = d;
    // A sire that founds a line under the line of its father.
    const int grandsire = generations[4].empty() ? generations[0][0] : generations[4].front();
    const int father = Stallion(grandsire, 5, base_ - 26, false);
    Found(father, LineOf(grandsire) >= 0 ? p_.lines[static_cast<std::size_t>(LineOf(grandsire))].id : "");
    const int own = Stallion(father, 6, base_ - 13, true);
    // Relies on the call of Found for `father` just above, which set his line index.
    Found(own, p_.lines[static_cast<std::size_t>(p_.horses[static_cast<std::size_t>(father)].line)].id);
    p_.ownLineSire = own;
    // These four are not in `generations`, so they have to be added to the sires by hand.
    for (int s : {p_.chainSire, p_.breakZeroSire, p_.breakMissingSire, p_.ownLineSire}) p_.sires.push_back(s);
    // Records that the variations delete again; nothing refers to them.
    p_.unusedStallion = Stallion(generations[0][3], 4, base_ - 40, false);
    Found(p_.unusedStallion,
          p_.lines[static_cast<std::size_t>(p_.horses[static_cast<std::size_t>(generations[0][3])].line)].id);
    // Neither this mare nor the stallion above enters the lists of mares and sires.
    p_.unusedMare = Mare(-1, -1, base_ - 15, false);
  }

  Random& r_;
  Names& names_;
  int base_;
  int serial_ = 0;
  Pedigree p_;
  // Kept apart from p_.mares: they serve only as mothers.
  std::vector<int> oldMares_;
};

}  // namespace

Pedigree BuildPedigree(Random& random, Names& names, int baseYear) {
  return PedigreeBuilder(random, names, baseYear).Build();
}

// Looks first for a line among the `named` ancestors, in their order and at no step, then climbs
// from the last of them. hnSteps counts the rows read on the climb. With the chain sire, his
// father and grandfather named, it reads the rows of generations 4 and 3 and finds the line at
// generation 2: two steps.
int ExpectedLine(const Pedigree& pedigree, const std::vector<int>& named, int* hnSteps) {
  if (hnSteps) *hnSteps = 0;
  for (int h : named) {
    if (h >= 0 && pedigree.horses[static_cast<std::size_t>(h)].line >= 0)
      return pedigree.horses[static_cast<std::size_t>(h)].line;
  }
  // Stops the walk should the father links ever form a loop.
  std::set<int> seen;
  for (int h = named.empty() ? -1 : named.back(); h >= 0;) {
    const BreedingHorse& row = pedigree.horses[static_cast<std::size_t>(h)];
    // A missing record ends the search before it is counted as a step.
    if (!row.hasRecord || !seen.insert(h).second) return -1;
    if (hnSteps) ++*hnSteps;
    const int father = row.father;
    if (father < 0) return -1;
    if (pedigree.horses[static_cast<std::size_t>(father)].line >= 0)
      return pedigree.horses[static_cast<std::size_t>(father)].line;
    h = father;
  }
  return -1;
}

}  // namespace gen
