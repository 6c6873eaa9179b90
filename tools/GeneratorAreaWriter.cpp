/*
 * Writes one side's races, central or local, as the files a data link would have delivered over
 * time, and notes in the manifest what a reader should then find. Master data come first, stamped
 * before the first racing day; the racing days follow in the order of the area's races, finished
 * days as results and today's as entries, and the variations come after them. A reader that asks
 * for files newer than some time goes by the stamps, so their order matters as much as the
 * records. The manifest's cells are read from the same world as the records, not from the files
 * written.
 */
#include "tools/GeneratorAreaWriter.h"

#include <algorithm>
#include <set>

#include "platform/CodePage.h"
#include "tools/GeneratorRecords.h"

namespace gen {

namespace {

// The post time is held as four digits, HHMM: "1540" gives hour 15 here and minute 40 below. The
// digits are read unchecked, so start must have at least four characters.
int Hour(const Race& race) { return (race.start[0] - '0') * 10 + (race.start[1] - '0'); }
int Minute(const Race& race) { return (race.start[2] - '0') * 10 + (race.start[3] - '0'); }

// Pads each number to two digits, so 3 and 11 give "03,11"; an empty list gives an empty text.
std::string Join(const std::vector<int>& numbers) {
  std::string text;
  for (int n : numbers) {
    if (!text.empty()) text += ',';
    if (n < 10) text += '0';
    text += std::to_string(n);
  }
  return text;
}

}  // namespace

// The area name is settled here by the side and marks each cell and variation. Both sides write
// into one manifest, so a cell name such as "today" can stand there once for each area.
AreaWriter::AreaWriter(const GeneratorOptions& options, const World& world, const AreaData& area, LinkFiles& files,
                       Manifest& manifest)
    : options_(options),
      world_(world),
      area_(area),
      files_(files),
      manifest_(manifest),
      areaName_(area.side == Side::Central ? "central" : "local") {}

// The record kinds run together without a separator and the callers cut them out in steps of two,
// so a kind added here has to be exactly two characters long.
const char* AreaWriter::OddsKinds() const { return central() ? "O1O2O3O4O5O6" : "O1O2O3O4O5O6OA"; }

// The winner of the main race, or null when the area has no main race or nobody in it finished
// first. In a dead heat the first such runner in the list is taken. The pointer leads into the
// area's own runners.
const Runner* AreaWriter::TargetRunner() const {
  if (area_.mainRace < 0) return nullptr;
  for (const auto& r : area_.races[static_cast<std::size_t>(area_.mainRace)].runners) {
    if (r.finish == 1) return &r;
  }
  return nullptr;
}

void AreaWriter::Cell(const std::string& name, const std::string& value) {
  manifest_.cells.push_back({areaName_, name, value});
}

// For names, which the world keeps in Shift-JIS as the records need them, while the manifest takes
// UTF-8. Numbers and keys in plain ASCII go straight to Cell.
void AreaWriter::SjisCell(const std::string& name, const std::string& sjis) { Cell(name, platform::SjisToUtf8(sjis)); }

void AreaWriter::Variation(const std::string& kind, const std::string& file, const std::string& key, char dataKind,
                           Date created, const std::string& expect, const std::string& detail) {
  Variation(kind, file, key, dataKind, DateText(created), expect, detail);
}

void AreaWriter::Variation(const std::string& kind, const std::string& file, const std::string& key, char dataKind,
                           const std::string& createdText, const std::string& expect, const std::string& detail) {
  manifest_.variations.push_back({areaName_, kind, file, key, dataKind, createdText, expect, detail});
}

void AreaWriter::Write() {
  const Date first = area_.raceDays.empty() ? area_.today : area_.raceDays.front();
  // Three days ahead keeps the masters older than the first results and also older than the first
  // Saturday update: with a first day on Saturday the 25th, setup_ is the 22nd and that update the
  // 23rd. Without racing days, today stands in for the first day.
  setup_ = AddDays(first, -3);
  WriteMasters();
  files_.Flush();
  const std::size_t n = area_.races.size();
  const int finishedDays = static_cast<int>(area_.raceDays.size());
  int dayIndex = 0;
  // Extra races have to stand behind all ordinary ones, because the loop ends at the first of
  // them. Races of one date have to stand together, because a day is the run from i up to, but not
  // including, j.
  for (std::size_t i = 0; i < n && !area_.races[i].extra;) {
    std::size_t j = i;
    while (j < n && !area_.races[j].extra && area_.races[j].date == area_.races[i].date) ++j;
    // The flag of the day's first race decides for the whole day.
    if (area_.races[i].today) {
      WriteTodayEntries(i, j);
      WriteLive(i, j);
    } else {
      // Counts down to the last finished day: with four racing days the calls get 3, 2, 1 and 0.
      // dayIndex moves on only here, so today's races do not shift the count.
      WriteFinishedDay(i, j, finishedDays - 1 - dayIndex++);
    }
    files_.Flush();
    i = j;
  }
  if (options_.variations) {
    WriteVariations();
    files_.Flush();
  }
  AddCells();
}

void AreaWriter::WriteMasters() {
  const std::string difn = Stamp(setup_, 10, 0, 0);
  for (const Horse& h : area_.horses)
    files_.Stored("DIFN", difn, central() ? "UM" : "NU", HorseRecord(world_, area_, h, '1', setup_));
  for (const Person& j : area_.jockeys) files_.Stored("DIFN", difn, "KS", JockeyRecord(j, '1', setup_));
  // Trainers are a kind the stores do not take: the import skips the file.
  for (const Person& t : area_.trainers) files_.Stored("DIFN", difn, "CH", TrainerRecord(t, '1', setup_));
  if (central()) {
    for (const Breeder& b : world_.breeders) files_.Stored("DIFN", difn, "BR", BreederRecord(b, '1', setup_));
    const std::string bldn = Stamp(setup_, 9, 0, 0);
    const Pedigree& p = world_.pedigree;
    for (std::size_t i = 0; i < p.horses.size(); ++i) {
      // The hasRecord flag also decides the cell hn.records in AddCells; the two have to go by the
      // same test.
      if (p.horses[i].hasRecord) files_.Stored("BLDN", bldn, "HN", BreedingRecord(p, static_cast<int>(i), '1', setup_));
    }
    for (std::size_t i = 0; i < p.lines.size(); ++i)
      files_.Stored("BLDN", bldn, "BT", LineRecord(p, static_cast<int>(i), '1', setup_));
  }
  const std::string ysch = Stamp(setup_, 8, 0, 0);
  const std::string toku = Stamp(setup_, 7, 0, 0);
  for (const Race& race : area_.races) {
    if (race.extra) continue;
    // One schedule record for each course and day, made from its first race; a day without a race
    // number 1 would get none.
    if (race.number == 1) files_.Stored("YSCH", ysch, "YS", ScheduleRecord(race, '1', setup_));
    if (central() && (race.grade == 'A' || race.grade == 'B' || race.grade == 'C')) {
      files_.Stored("TOKU", toku, "TK", SpecialEntryRecord(race, '1', setup_));
    }
  }
}

// The data kind given goes into the race and runner records only; payouts and odds carry fixed
// ones. Payouts are computed from the very odds written below, so the two agree, and they are
// written even when the odds are left out.
void AreaWriter::WriteRaceResults(const Race& race, char kind, const std::string& stamp, Date created, bool odds) {
  files_.Stored("RACE", stamp, "RA", RaceRecord(race, kind, created, true));
  for (const Runner& r : race.runners)
    files_.Stored("RACE", stamp, "SE", RunnerRecord(world_, area_, race, r, kind, created, true));
  const RaceOdds o = ComputeOdds(race);
  files_.Stored("RACE", stamp, "HR", PayoutRecord(race, ComputePayouts(race, o), '2', created));
  if (!odds) return;
  // Final odds carry the post time of their own race, so a start of "1540" is announced as 15:40
  // on the race day.
  const std::string announced = Announced(race.date, Hour(race), Minute(race));
  const std::string kinds = OddsKinds();
  for (std::size_t k = 0; k < kinds.size(); k += 2) {
    const std::string oddsKind = kinds.substr(k, 2);
    files_.Stored("RACE", stamp, oddsKind, OddsRecord(oddsKind, race, o, '4', created, announced, true));
  }
}

// The day's races run from first up to, but not including, last. daysAfter tells how many finished
// racing days follow this one, 0 for the latest.
void AreaWriter::WriteFinishedDay(std::size_t first, std::size_t last, int daysAfter) {
  const Date day = area_.races[first].date;
  const Date created = AddDays(day, 1);
  const std::string stamp = Stamp(created, 5, 0, 0);
  // A negative oddsDays gives every finished day its odds, 0 gives none, and 2 gives them where
  // daysAfter is 1 or 0, the last two days.
  const bool odds = options_.oddsDays < 0 || daysAfter < options_.oddsDays;
  std::vector<const Race*> mining;
  for (std::size_t k = first; k < last; ++k) {
    const Race& race = area_.races[k];
    if (race.state == RaceState::Cancelled) {
      // Entries only: the race was called off before it was run.
      files_.Stored("RACE", stamp, "RA", RaceRecord(race, '2', created, false));
      for (const Runner& r : race.runners)
        files_.Stored("RACE", stamp, "SE", RunnerRecord(world_, area_, race, r, '2', created, false));
      if (odds) {
        const RaceOdds o = ComputeOdds(race);
        const std::string kinds = OddsKinds();
        for (std::size_t x = 0; x < kinds.size(); x += 2) {
          files_.Stored(
              "RACE", stamp, kinds.substr(x, 2),
              OddsRecord(kinds.substr(x, 2), race, o, '9', created, Announced(day, Hour(race), Minute(race)), false));
        }
      }
      // Leaving here skips the payouts and the mining list, so a cancelled race gets neither
      // results nor predictions.
      continue;
    }
    WriteRaceResults(race, static_cast<int>(k) == area_.storedARace ? 'A' : '7', stamp, created, odds);
    mining.push_back(&race);
  }
  // The race under a wrong key comes only with the variations that delete it again.
  if (options_.variations && area_.deletedRace >= 0 &&
      area_.races[static_cast<std::size_t>(area_.deletedRace)].date == day) {
    const Race& z = area_.races[static_cast<std::size_t>(area_.deletedRace)];
    WriteRaceResults(z, '7', stamp, created, odds);
    mining.push_back(&z);
  }
  if (central()) {
    const std::string ming = Stamp(day, 8, 0, 0);
    for (const Race* race : mining) files_.Stored("MING", ming, "DM", MiningTimeRecord(*race, '2', day, "0800"));
    for (const Race* race : mining) files_.Stored("MING", ming, "TM", MiningMatchRecord(*race, '2', day, "0800"));
    // The day's mining ends, as on a live day, with each race's last prediction made just before
    // its post: a user's stored data of a past day hold it, so nothing newer is left to fetch.
    // The main race of the variations keeps the morning one, which they replace in turn.
    const Race* kept = options_.variations && area_.mainRace >= 0
                           ? &area_.races[static_cast<std::size_t>(area_.mainRace)]
                           : nullptr;
    std::vector<const Race*> last;
    std::string latest;
    for (const Race* race : mining) {
      if (race == kept) continue;
      last.push_back(race);
      // Comparing as text works because the times are four digits each: of "0955" and "1535" the
      // second is both the greater text and the later time.
      latest = std::max(latest, LastMiningTime(*race));
    }
    // The list is empty when each race was cancelled or the kept main race was the only one run;
    // latest then has no digits to read. Otherwise one stamp serves the whole batch, "1535" giving
    // 15:35:00, while each record still carries the time of its own race. The inner stamp hides
    // the outer one, which belongs to the next morning's race data.
    if (!last.empty()) {
      const std::string stamp =
          Stamp(day, (latest[0] - '0') * 10 + (latest[1] - '0'), (latest[2] - '0') * 10 + (latest[3] - '0'), 0);
      for (const Race* race : last) files_.Stored("MING", stamp, "DM", MiningTimeRecord(*race, '3', day, LastMiningTime(*race)));
      for (const Race* race : last) files_.Stored("MING", stamp, "TM", MiningMatchRecord(*race, '3', day, LastMiningTime(*race)));
    }
  }
  // Before each Saturday's racing some horses are delivered again with their latest details.
  if (Weekday(day) == 6) {
    const Date updated = AddDays(day, -2);
    const Runner* target = TargetRunner();
    // The main race's winner is passed over, so that this update leaves alone the horse the cells
    // describe. Without a winner, -1 matches no horse.
    const int skip = target ? target->horse : -1;
    // A set counts a horse once and keeps a fixed order, which the promise of equal bytes for
    // equal options needs. It stops at ten horses, or sooner when the day has fewer.
    std::set<int> sample;
    for (std::size_t k = first; k < last && sample.size() < 10; ++k) {
      for (const Runner& r : area_.races[k].runners) {
        if (r.horse != skip && sample.size() < 10) sample.insert(r.horse);
      }
    }
    const std::string stamp = Stamp(updated, 10, 0, 0);
    for (int h : sample) {
      files_.Stored("DIFN", stamp, central() ? "UM" : "NU",
                    HorseRecord(world_, area_, area_.horses[static_cast<std::size_t>(h)], '2', updated));
    }
  }
}

void AreaWriter::WriteTodayEntries(std::size_t first, std::size_t last) {
  const Date today = area_.today;
  // The name fits only when today is a Sunday; the date is simply three days back. The stamps then
  // rise from 15:00 on that day to the eve's card at 11:00, odds at 18:00 and, for the central
  // side, mining at 20:00, so a reader meets the stages in that order.
  const Date thursday = AddDays(today, -3), eve = AddDays(today, -1);
  const std::string names = Stamp(thursday, 15, 0, 0), card = Stamp(eve, 11, 0, 0), odds = Stamp(eve, 18, 0, 0);
  for (std::size_t k = first; k < last; ++k) {
    const Race& race = area_.races[k];
    files_.Stored("RACE", names, "RA", RaceRecord(race, '1', thursday, false));
    for (const Runner& r : race.runners)
      files_.Stored("RACE", names, "SE", RunnerRecord(world_, area_, race, r, '1', thursday, false));
  }
  // The same races and runners once more under data kind '2', in a later file that brings the
  // first entries up to date.
  for (std::size_t k = first; k < last; ++k) {
    const Race& race = area_.races[k];
    files_.Stored("RACE", card, "RA", RaceRecord(race, '2', eve, false));
    for (const Runner& r : race.runners)
      files_.Stored("RACE", card, "SE", RunnerRecord(world_, area_, race, r, '2', eve, false));
  }
  // All of today's races share this one time, as none has been run yet; a finished race's odds
  // carry its post time instead.
  const std::string announced = Announced(eve, 18, 0);
  const std::string kinds = OddsKinds();
  for (std::size_t k = first; k < last; ++k) {
    const Race& race = area_.races[k];
    const RaceOdds o = ComputeOdds(race);
    for (std::size_t x = 0; x < kinds.size(); x += 2) {
      files_.Stored("RACE", odds, kinds.substr(x, 2),
                    OddsRecord(kinds.substr(x, 2), race, o, '2', eve, announced, true));
    }
  }
  if (central()) {
    const std::string ming = Stamp(eve, 20, 0, 0);
    for (std::size_t k = first; k < last; ++k)
      files_.Stored("MING", ming, "DM", MiningTimeRecord(area_.races[k], '1', eve, "2000"));
    for (std::size_t k = first; k < last; ++k)
      files_.Stored("MING", ming, "TM", MiningMatchRecord(area_.races[k], '1', eve, "2000"));
  }
}

// Notes single values under fixed names, for checking an import against. Most cells are left out
// when their subject does not exist, so a reader has to allow for a missing name.
void AreaWriter::AddCells() {
  const Pedigree& p = world_.pedigree;
  Cell("today", DateText(area_.today));
  if (!area_.raceDays.empty()) {
    Cell("firstDay", DateText(area_.raceDays.front()));
    Cell("lastDay", DateText(area_.raceDays.back()));
  }
  int finished = 0, runners = 0;
  for (const Race& race : area_.races) {
    if (race.extra || race.today) continue;
    ++finished;
    runners += static_cast<int>(race.runners.size());
  }
  Cell("races.finished", std::to_string(finished));
  Cell("runners.finished", std::to_string(runners));
  // A negative index stands for "no such race" and gives an empty key instead of a look-up.
  auto raceKey = [&](int index) {
    return index < 0 ? std::string() : area_.races[static_cast<std::size_t>(index)].Key();
  };
  if (area_.mainRace >= 0) {
    const Race& x = area_.races[static_cast<std::size_t>(area_.mainRace)];
    Cell("race.key", x.Key());
    Cell("race.date", DateText(x.date));
    Cell("race.course", x.course);
    Cell("race.number", std::to_string(x.number));
    SjisCell("race.name", x.name);
    SjisCell("race.name10", x.name10);
    Cell("race.distance", std::to_string(x.distance));
    Cell("race.track", std::to_string(x.track));
    Cell("race.entries", std::to_string(x.runners.size()));
    Cell("race.starters", std::to_string(x.Starters()));
    Cell("race.start", x.start);
    if (const Runner* w = TargetRunner()) {
      const Horse& h = area_.horses[static_cast<std::size_t>(w->horse)];
      const Person& j = area_.jockeys[static_cast<std::size_t>(w->jockey)];
      Cell("race.winner.number", std::to_string(w->number));
      Cell("race.winner.ketto", std::to_string(h.ketto));
      SjisCell("race.winner.name", h.names.name);
      Cell("race.winner.jockey", std::to_string(j.code));
      SjisCell("race.winner.jockeyName", j.name.full);
      // The time is held in tenths of a second and written as minutes, two digits of seconds and
      // tenths: 945 is 1 minute and 345 tenths, so 1 * 1000 + 345 gives "1345", that is 1:34.5.
      Cell("race.winner.time", std::to_string(w->time / 600 * 1000 + w->time % 600));
    }
  }
  // Horses whose sire lines come out in particular ways.
  auto horseCells = [&](const std::string& prefix, const Horse& h) {
    Cell(prefix + ".ketto", std::to_string(h.ketto));
    SjisCell(prefix + ".name", h.names.name);
    SjisCell(prefix + ".kana", h.names.kana);
    Cell(prefix + ".birth", DateText(h.birth));
    // A horse with no sire in the pedigree has just the names it carries itself, so the numbers
    // and line cells are left out.
    if (h.sire < 0) {
      SjisCell(prefix + ".sireName", h.sireName);
      SjisCell(prefix + ".damSireName", h.damSireName);
      return;
    }
    // Father can answer a negative index for an unknown parent, and that answer goes on into
    // Father, Number and ExpectedLine. They have to accept one; only the direct look-up of a name
    // is guarded here.
    const int f = h.sire, ff = p.Father(f), fff = p.Father(ff);
    const int mf = p.Father(h.dam), mff = p.Father(mf);
    Cell(prefix + ".sire", std::to_string(p.Number(f)));
    SjisCell(prefix + ".sireName", p.horses[static_cast<std::size_t>(f)].names.name);
    Cell(prefix + ".dam", std::to_string(p.Number(h.dam)));
    Cell(prefix + ".damSire", std::to_string(p.Number(mf)));
    SjisCell(prefix + ".damSireName", mf >= 0 ? p.horses[static_cast<std::size_t>(mf)].names.name : "");
    int steps = 0;
    // The sire's side is searched over three generations, the dam's sire's side below over two.
    // Both calls share steps, so hnSteps has to be written before the second one.
    const int line = ExpectedLine(p, {f, ff, fff}, &steps);
    Cell(prefix + ".line.id", line >= 0 ? p.lines[static_cast<std::size_t>(line)].id : "");
    SjisCell(prefix + ".line.name", line >= 0 ? p.lines[static_cast<std::size_t>(line)].name : "");
    Cell(prefix + ".line.hnSteps", std::to_string(steps));
    const int mfLine = ExpectedLine(p, {mf, mff}, &steps);
    Cell(prefix + ".mfline.id", mfLine >= 0 ? p.lines[static_cast<std::size_t>(mfLine)].id : "");
    SjisCell(prefix + ".mfline.name", mfLine >= 0 ? p.lines[static_cast<std::size_t>(mfLine)].name : "");
  };
  if (const Runner* w = TargetRunner()) horseCells("horse", area_.horses[static_cast<std::size_t>(w->horse)]);
  const std::pair<const char*, int> special[] = {{"horse.chain", p.chainSire},
                                                 {"horse.breakZero", p.breakZeroSire},
                                                 {"horse.breakMissing", p.breakMissingSire},
                                                 {"horse.ownLine", p.ownLineSire}};
  for (const auto& [prefix, sire] : special) {
    for (const Horse& h : area_.horses) {
      // The first horse by that sire stands for the case. The test for sire >= 0 matters: a
      // special sire that is not set would otherwise match a horse that has no sire in the
      // pedigree.
      if (h.sire == sire && sire >= 0) {
        horseCells(prefix, h);
        break;
      }
    }
  }
  for (const Horse& h : area_.horses) {
    // The size is in Shift-JIS bytes, so 18 is nine characters of two bytes each.
    if (h.names.name.size() == 18) {
      SjisCell("horse.longestName", h.names.name);
      Cell("horse.longestName.ketto", std::to_string(h.ketto));
      break;
    }
  }
  // The central side relies on the world here: ownLineSire has to be a valid index, and there must
  // be at least one sire line and one breeder.
  if (central()) {
    const BreedingHorse& big = p.horses[static_cast<std::size_t>(p.ownLineSire)];
    Cell("hn.big.number", std::to_string(big.number));
    SjisCell("hn.big.name", big.names.name);
    int records = 0;
    for (const auto& h : p.horses) records += h.hasRecord ? 1 : 0;
    Cell("hn.records", std::to_string(records));
    Cell("bt.records", std::to_string(p.lines.size()));
    Cell("bt.fullDescription.id", p.lines.front().id);
    const Breeder& b = world_.breeders.front();
    Cell("breeder.code", std::to_string(b.code));
    SjisCell("breeder.name", b.farm.name);
    SjisCell("breeder.nameWithForm", b.farm.withForm);
  }
  if (!area_.jockeys.empty()) {
    const Person& j = area_.jockeys.front();
    Cell("jockey.code", std::to_string(j.code));
    SjisCell("jockey.name", j.name.full);
    SjisCell("jockey.brief", j.name.brief);
  }
  // Dead heats, scratches and the races of the variations.
  auto finishers = [&](int index, int place) {
    std::vector<int> numbers;
    for (const Runner& r : area_.races[static_cast<std::size_t>(index)].runners) {
      if (r.finish > 0 && r.finish <= place) numbers.push_back(r.number);
    }
    return Join(numbers);
  };
  if (area_.deadHeatFirst >= 0) {
    Cell("deadheat.first.race", raceKey(area_.deadHeatFirst));
    Cell("deadheat.first.winners", finishers(area_.deadHeatFirst, 1));
  }
  if (area_.deadHeatThird >= 0) {
    const Race& race = area_.races[static_cast<std::size_t>(area_.deadHeatThird)];
    Cell("deadheat.third.race", raceKey(area_.deadHeatThird));
    // With seven starters or fewer only the first two places count, from eight on the first three,
    // as for place bets. A dead heat for third among eight or more thus lists four numbers.
    Cell("deadheat.third.placed", finishers(area_.deadHeatThird, race.Starters() <= 7 ? 2 : 3));
  }
  if (area_.scratchRace >= 0) {
    Cell("scratch.race", raceKey(area_.scratchRace));
    std::vector<int> scratched, excluded;
    for (const Runner& r : area_.races[static_cast<std::size_t>(area_.scratchRace)].runners) {
      if (r.abnormal == 1) scratched.push_back(r.number);
      if (r.abnormal == 2) excluded.push_back(r.number);
    }
    Cell("scratch.scratched", Join(scratched));
    Cell("scratch.excluded", Join(excluded));
  }
  // These five are written in any case, with an empty value when the area has no such race, unlike
  // the dead heat and scratch cells above.
  Cell("cancelled.race", raceKey(area_.cancelledRace));
  Cell("deleted.race", raceKey(area_.deletedRace));
  Cell("otherKind.race", raceKey(area_.otherKindRace));
  Cell("overseas.race", raceKey(area_.overseasRace));
  Cell("storedA.race", raceKey(area_.storedARace));
  if (area_.extraHorse >= 0)
    Cell("deleted.horse", std::to_string(area_.horses[static_cast<std::size_t>(area_.extraHorse)].ketto));
  if (area_.extraJockey >= 0)
    Cell("deleted.jockey", std::to_string(area_.jockeys[static_cast<std::size_t>(area_.extraJockey)].code));
  // Ban'ei: hexadecimal burdens, weights and moisture.
  for (std::size_t i = 0; i < area_.races.size(); ++i) {
    const Race& race = area_.races[i];
    // Only the first finished Ban'ei race is described, by its first runner, and the loop ends
    // with it. An area without one gets no such cells.
    if (!race.banei || race.today || race.extra || race.state != RaceState::Finished) continue;
    const Runner& r = race.runners.front();
    // Fills the digits from the right and keeps leading zeros: a burden of 650 in three digits
    // gives "28A". A value too large for the width would lose its upper digits, so three digits
    // hold up to 4095 and two up to 255.
    auto hex = [](int value, int width) {
      std::string text(static_cast<std::size_t>(width), '0');
      for (int k = width - 1; k >= 0; --k, value /= 16)
        text[static_cast<std::size_t>(k)] = "0123456789ABCDEF"[value % 16];
      return text;
    };
    Cell("banei.race", race.Key());
    Cell("banei.runner.number", std::to_string(r.number));
    Cell("banei.runner.burdenText", hex(r.burden, 3));
    Cell("banei.runner.burdenKg", std::to_string(r.burden));
    Cell("banei.runner.weightText", hex(r.weight, 3));
    Cell("banei.runner.weightKg", std::to_string(r.weight));
    Cell("banei.runner.breed", std::string(1, area_.horses[static_cast<std::size_t>(r.horse)].breed));
    Cell("banei.moistureText", hex(race.moisture, 2));
    // Moisture is held in tenths: 23 is "17" in the hexadecimal cell and "2.3" here.
    Cell("banei.moisture", std::to_string(race.moisture / 10) + "." + std::to_string(race.moisture % 10));
    break;
  }
}

}  // namespace gen
