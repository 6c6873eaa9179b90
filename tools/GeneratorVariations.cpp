// The records of the import's edge cases: the same record again with an equal, an older and a
// newer creation date, cancellations, deletions, and the data kinds the main data lack. They
// come after all other stored files (today 06:00:00 on), each group in files of its own, and
// the manifest says what the import should do with each.

#include <algorithm>

#include "platform/CodePage.h"
#include "tools/GeneratorAreaWriter.h"
#include "tools/GeneratorRecords.h"

namespace gen {

namespace {

// Names and texts are held in Shift_JIS, as the records need them; the manifest text is UTF-8, so
// each changed value is turned back here before it goes into a detail.
std::string Utf8(const std::string& sjis) { return platform::SjisToUtf8(sjis); }

// Writes the digits from the right by repeated division, so 1000 becomes "3E8" and small values
// keep leading zeros. The value must not be negative, and anything above 4095 (FFF) loses its
// upper digits.
std::string Hex3(int value) {
  std::string text(3, '0');
  for (int k = 2; k >= 0; --k, value /= 16) text[static_cast<std::size_t>(k)] = "0123456789ABCDEF"[value % 16];
  return text;
}

// One pass over the same records. The second goes into the file stamp, which gives each pass files
// of its own in a fixed order, and it also offsets the changed values so that no two passes write
// the same one.
struct Stage {
  int second;
  const char* name;
  int shift;           // days added to the stored record's creation date
  const char* expect;  // for the tables
  const char* marker;  // UTF-8
};

// The order matters: the stages are written with rising seconds, so OLDER is meant to meet the row
// that SAME left, and NEWER the row that outlived OLDER. With a stored creation date of 7 June the
// three stages carry 7, 6 and 8 June.
constexpr Stage kStages[] = {
    {0, "SAME", 0, "replace", "同日"},
    {1, "OLDER", -1, "keep", "旧"},
    {2, "NEWER", 1, "replace", "新"},
};

}  // namespace

// Each Stored call is paired with a Variation call that must name the same path, key, data kind
// and creation date, or the manifest would describe a record that is not there. Special races and
// horses are reached by index, and a negative index means that one was not made, so its part is
// skipped.
void AreaWriter::WriteVariations() {
  const Date today = area_.today;
  const Pedigree& p = world_.pedigree;
  const Runner* target = TargetRunner();
  // Without a finished race day there is no main race; x is then null and every part built on it
  // is skipped, while the master records that need only a target runner or an area index can still
  // be written.
  const Race* x = area_.mainRace >= 0 ? &area_.races[static_cast<std::size_t>(area_.mainRace)] : nullptr;
  // Results count as created on the day after the race, and the stage shifts are added to this
  // date. With no main race the value is a filler that is not used.
  const Date xCreated = x ? AddDays(x->date, 1) : today;
  // The main race's odds were stored when its day lies within the odds days (it is the last
  // finished day).
  const bool xOdds = x && options_.oddsDays != 0;
  const std::string horseKind = central() ? "UM" : "NU";

  if (x) {
    // The main race once more in the horse data dataSpec: a DIFN-only import skips these files.
    const std::string stamp = Stamp(today, 5, 30, 0);
    files_.Stored("DIFN", stamp, "RA", RaceRecord(*x, '7', xCreated, true));
    Variation("RA", LinkFiles::StoredPath("DIFN", stamp, "RA"), x->Key(), '7', xCreated, "replace",
              "skipped by a DIFN import; other imports store the same values again");
    // The runners share one data spec, stamp and kind, so a single Variation call after the loop
    // describes them all.
    for (const Runner& r : x->runners)
      files_.Stored("DIFN", stamp, "SE", RunnerRecord(world_, area_, *x, r, '7', xCreated, true));
    Variation("SE", LinkFiles::StoredPath("DIFN", stamp, "SE"), x->Key(), '7', xCreated, "replace",
              "every runner; skipped by a DIFN import");
  }

  // Each pass writes every record type once under one stamp, 06:00:00, 06:00:01 and 06:00:02, and
  // changes one visible field in most of them, so that the stored row shows which pass was applied
  // last.
  for (const Stage& s : kStages) {
    const std::string stamp = Stamp(today, 6, 0, s.second);
    const std::string marker = Names::Sjis(s.marker);
    // Builds the path from the same kind and stage suffix as store below, for example RA_OLDER;
    // the two must change together so that the manifest points at the written file.
    auto file = [&](const std::string& dataSpec, const std::string& kind) {
      return LinkFiles::StoredPath(dataSpec, stamp, kind + "_" + s.name);
    };
    auto store = [&](const std::string& dataSpec, const std::string& kind, const Record& record) {
      files_.Stored(dataSpec, stamp, kind + "_" + s.name, record);
    };
    if (x && target) {
      // This date belongs to the race records only; the master records further down shift the
      // setup date instead.
      const Date created = AddDays(xCreated, s.shift);
      Record ra = RaceRecord(*x, '7', created, true);
      // The stage marker goes in brackets behind the real name. All parts are Shift_JIS before
      // they are joined, because the name field is filled in bytes.
      const std::string name = x->name + Names::Sjis("（") + marker + Names::Sjis("）");
      ra.Text(33, 60, name);
      store("RACE", "RA", ra);
      Variation("RA", file("RACE", "RA"), x->Key(), '7', created, s.expect, "競走名本題=" + Utf8(name));

      Record se = RunnerRecord(world_, area_, *x, *target, '7', created, true);
      // Adds 2, 4 and 6 in the three stages, so a stored 480 becomes 482, 484 and 486 and no stage
      // repeats the stored weight.
      const int weight = target->weight + 2 * (s.second + 1);
      // Ban'ei weights can pass 999, which three decimal digits cannot hold, so the field is
      // hexadecimal there: 1300 is written as 514. The detail text below has to use the same form.
      if (x->banei)
        se.Hex(325, 3, weight);
      else
        se.Number(325, 3, weight);
      store("RACE", "SE", se);
      Variation("SE", file("RACE", "SE"), x->Key() + "-" + std::to_string(target->number), '7', created, s.expect,
                "馬体重=" + (x->banei ? Hex3(weight) : std::to_string(weight)));

      // Odds are worked out first because the payouts are derived from them; the O1 and OA records
      // below use the same odds object.
      const RaceOdds odds = ComputeOdds(*x);
      const RacePayouts payouts = ComputePayouts(*x, odds);
      Record hr = PayoutRecord(*x, payouts, '2', created);
      // Only the first win payout is changed, by 10, 20 or 30 yen. A race without win payouts
      // counts from 0, so the field still differs between stages.
      const std::int64_t yen = (payouts.win.empty() ? 0 : payouts.win.front().yen) + 10 * (s.second + 1);
      hr.Number(105, 9, yen);
      store("RACE", "HR", hr);
      Variation("HR", file("RACE", "HR"), x->Key(), '2', created, s.expect, "単勝払戻払戻金1=" + std::to_string(yen));

      if (xOdds) {
        // Odds lines: an equal date with a later announcement, an older date, a newer date.
        const int hour = (x->start[0] - '0') * 10 + (x->start[1] - '0'),
                  minute = (x->start[2] - '0') * 10 + (x->start[3] - '0');
        // Only the equal-date stage announces a minute after the start, since its date alone does
        // not set it apart. The cap at 59 keeps the minute valid without a carry into the hour.
        const std::string announced = s.shift == 0 ? Announced(x->date, hour, minute + 1 > 59 ? 59 : minute + 1)
                                                   : Announced(x->date, hour, minute);
        const char kind = s.shift > 0 ? '5' : '4';
        const int win = odds.win[static_cast<std::size_t>(target->number - 1)].odds + s.second + 1;
        Record o1 = OddsRecord("O1", *x, odds, kind, created, announced, true);
        // The win items are 8 bytes each from position 44, with the odds 2 bytes into the item:
        // horse 3 is at 44 + 16 + 2 = 62. This relies on runners being numbered from 1 without
        // gaps.
        o1.Number(44 + 8 * static_cast<std::size_t>(target->number - 1) + 2, 4, win);
        store("RACE", "O1", o1);
        Variation("O1", file("RACE", "O1"), x->Key(), kind, created, s.shift < 0 ? "keep" : "replace",
                  "単勝オッズ" + std::to_string(target->number) + "=" + std::to_string(win));
        if (!central()) {
          Record oa = OddsRecord("OA", *x, odds, kind, created, announced, true);
          store("RACE", "OA", oa);
          Variation("OA", file("RACE", "OA"), x->Key(), kind, created, s.shift < 0 ? "keep" : "replace",
                    "発表月日時分=" + announced);
        }
      }
      if (central()) {
        // Mining lines are replaced by a greater data kind only: 2 again and 1 stay, 3 wins.
        const char kind = s.shift == 0 ? '2' : (s.shift < 0 ? '1' : '3');
        const char* expect = s.shift > 0 ? "replace" : "keep";
        // Creation date and time are the same in all three stages, so the data kind is the only
        // thing that can decide between the lines.
        store("MING", "DM", MiningTimeRecord(*x, kind, x->date, "0900"));
        Variation("DM", file("MING", "DM"), x->Key(), kind, x->date, expect, std::string("データ区分=") + kind);
        store("MING", "TM", MiningMatchRecord(*x, kind, x->date, "0900"));
        Variation("TM", file("MING", "TM"), x->Key(), kind, x->date, expect, std::string("データ区分=") + kind);
      }
    }
    // Horses, people and pedigrees are dated from the setup day, not from a race, so their stages
    // shift that date.
    const Date created = AddDays(setup_, s.shift);
    if (target) {
      const Horse& h = area_.horses[static_cast<std::size_t>(target->horse)];
      Record um = HorseRecord(world_, area_, h, '2', created);
      const std::string owner = marker + Names::Sjis("オーナーズ");
      um.Text(989, 64, owner);
      store("DIFN", horseKind, um);
      Variation(horseKind, file("DIFN", horseKind), std::to_string(h.ketto), '2', created, s.expect,
                "馬主名法人格無=" + Utf8(owner));

      const Person& j = area_.jockeys[static_cast<std::size_t>(target->jockey)];
      Record ks = JockeyRecord(j, '2', created);
      const std::string region = marker + Names::Sjis("地区");
      ks.Text(232, 20, region);
      store("DIFN", "KS", ks);
      Variation("KS", file("DIFN", "KS"), std::to_string(j.code), '2', created, s.expect, "招待地域名=" + Utf8(region));

      if (central()) {
        // The deletion further down cannot hit this breeder: horses are never given the last
        // breeder in the list, and that is the one deleted.
        const Breeder& b = world_.breeders[static_cast<std::size_t>(h.breeder)];
        Record br = BreederRecord(b, '2', created);
        const std::string address = marker + Names::Sjis("県");
        br.Text(404, 20, address);
        store("DIFN", "BR", br);
        Variation("BR", file("DIFN", "BR"), std::to_string(b.code), '2', created, s.expect,
                  "生産者住所自治省名=" + Utf8(address));

        // The pedigree records follow the target horse's sire, so the changed place of origin and
        // line name show up in the pedigree of a horse that ran in the main race.
        Record hn = BreedingRecord(p, h.sire, '2', created);
        const std::string origin = marker + Names::Sjis("町");
        hn.Text(210, 20, origin);
        store("BLDN", "HN", hn);
        Variation("HN", file("BLDN", "HN"), std::to_string(p.Number(h.sire)), '2', created, s.expect,
                  "産地名=" + Utf8(origin));

        int line = ExpectedLine(p, {h.sire, p.Father(h.sire), p.Father(p.Father(h.sire))});
        if (line < 0) line = 0;
        Record bt = LineRecord(p, line, '2', created);
        const std::string lineName = p.lines[static_cast<std::size_t>(line)].name + marker;
        bt.Text(52, 36, lineName);
        store("BLDN", "BT", bt);
        Variation("BT", file("BLDN", "BT"), std::to_string(p.Number(p.lines[static_cast<std::size_t>(line)].founder)),
                  '2', created, s.expect, "系統名=" + Utf8(lineName));
      }
    }
  }

  // Data kinds: cancellation (9), deletion (0), 'A', 'B', and records that are passed over.
  {
    // Second 3 places these files behind the three stages, so they act on the rows the NEWER stage
    // left.
    const std::string stamp = Stamp(today, 6, 0, 3);
    auto file = [&](const std::string& dataSpec, const std::string& kind) {
      return LinkFiles::StoredPath(dataSpec, stamp, kind + "_KIND");
    };
    auto store = [&](const std::string& dataSpec, const std::string& kind, const Record& record) {
      files_.Stored(dataSpec, stamp, kind + "_KIND", record);
    };
    // Sends a race and all its runners with one data kind and date, but takes separate
    // expectations for the two tables. Without results the finishing fields stay empty, as a race
    // that was called off needs.
    auto raceAndRunners = [&](const Race& race, char kind, Date created, bool results, const char* raExpect,
                              const char* seExpect, const std::string& detail) {
      store("RACE", "RA", RaceRecord(race, kind, created, results));
      Variation("RA", file("RACE", "RA"), race.Key(), kind, created, raExpect, detail);
      for (const Runner& r : race.runners)
        store("RACE", "SE", RunnerRecord(world_, area_, race, r, kind, created, results));
      Variation("SE", file("RACE", "SE"), race.Key(), kind, created, seExpect, "every runner");
    };
    if (area_.cancelledRace >= 0) {
      const Race& c = area_.races[static_cast<std::size_t>(area_.cancelledRace)];
      const Date created = AddDays(c.date, 1);
      raceAndRunners(c, '9', created, false, "replace", "replace", "データ区分=9 (the race was called off)");
      // The payouts are empty because the race was never run, so the record carries little more
      // than its key.
      store("RACE", "HR", PayoutRecord(c, RacePayouts{}, '9', created));
      Variation("HR", file("RACE", "HR"), c.Key(), '9', created, "none", "no payout row to delete");
      if (central()) {
        store("MING", "DM", MiningTimeRecord(c, '0', c.date, "0900"));
        Variation("DM", file("MING", "DM"), c.Key(), '0', c.date, "add", "the race has no mining line yet");
        store("MING", "TM", MiningMatchRecord(c, '0', c.date, "0900"));
        Variation("TM", file("MING", "TM"), c.Key(), '0', c.date, "add", "the race has no mining line yet");
      }
    }
    if (area_.deletedRace >= 0) {
      const Race& z = area_.races[static_cast<std::size_t>(area_.deletedRace)];
      const Date created = AddDays(z.date, 1);
      // This race is a copy of the main race under another course, so its key differs while its
      // horses and results are the same.
      raceAndRunners(z, '0', created, true, "delete", "delete", "the race was delivered under a wrong key");
      const RaceOdds odds = ComputeOdds(z);
      store("RACE", "HR", PayoutRecord(z, ComputePayouts(z, odds), '0', created));
      Variation("HR", file("RACE", "HR"), z.Key(), '0', created, "delete", "");
      if (xOdds) {
        const int hour = (z.start[0] - '0') * 10 + (z.start[1] - '0'),
                  minute = (z.start[2] - '0') * 10 + (z.start[3] - '0');
        // One day later than the other deletion records of this race, that is two days after the
        // race, so the line counts as newer than the stored odds.
        store("RACE", "O1", OddsRecord("O1", z, odds, '0', AddDays(created, 1), Announced(z.date, hour, minute), true));
        Variation("O1", file("RACE", "O1"), z.Key(), '0', AddDays(created, 1), "replace",
                  "a deletion record replaces an odds line like any newer one");
      }
    }
    // Both areas expect the race to be appended: the builder makes it as an extra race, and these
    // are the first variation records for it.
    if (area_.otherKindRace >= 0) {
      const Race& a = area_.races[static_cast<std::size_t>(area_.otherKindRace)];
      const char kind = central() ? 'A' : 'B';
      raceAndRunners(a, kind, AddDays(a.date, 1), true, "append", "append",
                     central() ? "a local race in the central data" : "data kind B in the local data");
    }
    if (area_.overseasRace >= 0) {
      const Race& b = area_.races[static_cast<std::size_t>(area_.overseasRace)];
      raceAndRunners(b, 'B', AddDays(b.date, 1), true, "ignore", "ignore", "an overseas race");
    }
    if (x) {
      // 'A' over a stored '7' row: central keeps the row, local racing applies the record.
      const Date created = AddDays(xCreated, 2);
      // The date is two days past the stored one and so newer than the NEWER stage; where the row
      // is kept, the data kind is the reason and not the date.
      store("RACE", "RA", RaceRecord(*x, 'A', created, true));
      Variation("RA", file("RACE", "RA"), x->Key(), 'A', created, central() ? "keep" : "replace",
                "データ区分=A over a stored 7");
      // A runner without a registration number.
      const Runner& last = x->runners.back();
      Record se = RunnerRecord(world_, area_, *x, last, '7', xCreated, true);
      // The number after the last runner's is free in this race, so the record cannot fall on an
      // existing runner's row. The registration number is set to zeros in the same step.
      se.Number(29, 2, last.number + 1).Number(31, 10, 0);
      store("RACE", "SE", se);
      Variation("SE", file("RACE", "SE"), x->Key() + "-" + std::to_string(last.number + 1), '7', xCreated,
                central() ? "ignore" : "append", "血統登録番号=0000000000");
    }
    if (x) {
      // A payout row deleted by data kind 9: the race before the main race, when it was run.
      for (int k = area_.mainRace - 1; k >= 0; --k) {
        const Race& before = area_.races[static_cast<std::size_t>(k)];
        // Takes the nearest earlier race in the list that was run on a past day and has no role of
        // its own. The dead heats, the scratch race and the stored 'A' race keep their payout rows
        // for their own cases.
        if (before.state != RaceState::Finished || before.today || k == area_.deadHeatFirst ||
            k == area_.deadHeatThird || k == area_.scratchRace || k == area_.storedARace) {
          continue;
        }
        const Date created = AddDays(before.date, 1);
        store("RACE", "HR", PayoutRecord(before, ComputePayouts(before, ComputeOdds(before)), '9', created));
        Variation("HR", file("RACE", "HR"), before.Key(), '9', created, "delete",
                  "データ区分=9 deletes the payout row");
        // One deletion is enough; without this every ordinary race before the main race would lose
        // its payout row.
        break;
      }
      // Data kind 9 for a race never delivered: nothing to update.
      Race unknown = *x;
      // The key is built from date, course and number, so changing the number alone makes it
      // another race.
      unknown.number = 13;
      store("RACE", "RA", RaceRecord(unknown, '9', xCreated, false));
      Variation("RA", file("RACE", "RA"), unknown.Key(), '9', xCreated, "none", "no row of that race");
    }
    if (target) {
      // Creation dates that are no date: zeros for a new jockey (appended, as no row exists),
      // blanks for a known horse (the stored row has a real date and stays).
      Person newcomer = area_.jockeys[static_cast<std::size_t>(target->jockey)];
      // The code must be new: central jockeys have 1001 to 1100 and 1999, which leaves 1998 free.
      newcomer.code = central() ? 1998 : 5998;
      Record ks = JockeyRecord(newcomer, '1', today);
      // Overwrites the eight bytes of the creation date at position 4, so the date passed to the
      // record function above does not reach the file. The blank date below works the same way.
      ks.Raw(4, "00000000");
      store("DIFN", "KS", ks);
      Variation("KS", file("DIFN", "KS"), std::to_string(newcomer.code), '1', "00000000", "append",
                "データ作成年月日=00000000");
      const Horse& h = area_.horses[static_cast<std::size_t>(target->horse)];
      Record um = HorseRecord(world_, area_, h, '2', today);
      um.Raw(4, "        ");
      um.Text(989, 64, Names::Sjis("日付なしオーナーズ"));
      store("DIFN", horseKind, um);
      Variation(horseKind, file("DIFN", horseKind), std::to_string(h.ketto), '2', "        ", "keep",
                "データ作成年月日 blank; 馬主名法人格無=日付なしオーナーズ");
    }
    if (area_.storedARace >= 0) {
      // Local racing: a stored 'A' row takes a record whatever its date.
      const Race& a = area_.races[static_cast<std::size_t>(area_.storedARace)];
      // The creation date is the race day itself, a day earlier than the other race records use,
      // so a rule that goes by date alone would keep the stored row.
      Record ra = RaceRecord(a, 'A', a.date, true);
      const std::string name = Names::Sjis("（旧Ａ）");
      ra.Text(33, 60, name);
      store("RACE", "RA", ra);
      Variation("RA", file("RACE", "RA"), a.Key(), 'A', a.date, "replace", "競走名本題=" + Utf8(name));
    }
    // A day after the setup, so the deletions are newer than records dated on the setup day.
    const Date deleted = AddDays(setup_, 1);
    if (area_.extraHorse >= 0) {
      const Horse& h = area_.horses[static_cast<std::size_t>(area_.extraHorse)];
      store("DIFN", horseKind, HorseRecord(world_, area_, h, '0', deleted));
      Variation(horseKind, file("DIFN", horseKind), std::to_string(h.ketto), '0', deleted, "delete", "");
    }
    if (area_.extraJockey >= 0) {
      const Person& j = area_.jockeys[static_cast<std::size_t>(area_.extraJockey)];
      store("DIFN", "KS", JockeyRecord(j, '0', deleted));
      Variation("KS", file("DIFN", "KS"), std::to_string(j.code), '0', deleted, "delete", "");
    }
    if (central()) {
      // The last breeder in the list, whom no horse is given, so the deletion leaves no horse
      // pointing at a missing breeder.
      const Breeder& b = world_.breeders[static_cast<std::size_t>(world_.extraBreeder)];
      store("DIFN", "BR", BreederRecord(b, '0', deleted));
      Variation("BR", file("DIFN", "BR"), std::to_string(b.code), '0', deleted, "delete", "");
      for (int h : {p.unusedMare, p.unusedStallion}) {
        store("BLDN", "HN", BreedingRecord(p, h, '0', deleted));
        Variation("HN", file("BLDN", "HN"), std::to_string(p.Number(h)), '0', deleted, "delete", "");
      }
      // The line goes together with the unused stallion, and the manifest key is his number, where
      // the stage records above use the number of the line's founder.
      const int line = p.horses[static_cast<std::size_t>(p.unusedStallion)].line;
      store("BLDN", "BT", LineRecord(p, line, '0', deleted));
      Variation("BT", file("BLDN", "BT"), std::to_string(p.Number(p.unusedStallion)), '0', deleted, "delete", "");
    }
  }

  // Central racing: a second 'A' record over the stored 'A' row replaces it.
  if (central() && area_.otherKindRace >= 0) {
    // Second 4, because the first 'A' record came with second 3 and has to be stored before this
    // one can replace it. Its date is two days after the race against one for the first.
    const std::string stamp = Stamp(today, 6, 0, 4);
    const Race& a = area_.races[static_cast<std::size_t>(area_.otherKindRace)];
    const Date created = AddDays(a.date, 2);
    Record ra = RaceRecord(a, 'A', created, true);
    const std::string name = a.name + Names::Sjis("（再）");
    ra.Text(33, 60, name);
    files_.Stored("RACE", stamp, "RA_AGAIN", ra);
    Variation("RA", LinkFiles::StoredPath("RACE", stamp, "RA_AGAIN"), a.Key(), 'A', created, "replace",
              "競走名本題=" + Utf8(name));
  }
}

}  // namespace gen
