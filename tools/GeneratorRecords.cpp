/*
 * Turns the generator's races, runners, horses, people, pedigree and odds into finished records,
 * one function for each kind of record. Each function creates a blank Record, writes the key, then
 * the fields at their byte positions, and returns it by value; what it does not write stays blank.
 * The functions read the model through indexes without checking their range, and draw no random
 * numbers, so the same input gives the same bytes. Races and runners use one function for both
 * states, with the results flag choosing between real values and the zeros or blanks of a race not
 * yet run.
 */
#include "tools/GeneratorRecords.h"

#include <algorithm>
#include <cstring>

namespace gen {

namespace {

// Writes value as width decimal digits with leading zeros (the caller keeps it in range).
inline void Digits(char* out, int width, std::int64_t value) {
  // Unlike Record::Number, this drops digits that do not fit instead of throwing: 1234 in width 3
  // becomes "234".
  for (int i = width - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

inline void Fill(char* out, int width, char c) { std::memset(out, c, static_cast<std::size_t>(width)); }

// The key fills bytes 12 to 27, so the fields particular to a kind start at 28. Raw takes its
// width from the text, so the course must be exactly two bytes to meet the next field.
void RaceKey(Record& r, const Race& race) {
  r.DateAt(12, race.date)
      .Raw(20, race.course)
      .Number(22, 2, race.kai)
      .Number(24, 2, race.nichime)
      .Number(26, 2, race.number);
}

// Minutes, seconds and tenths as one number: 1345 is 1 min 34.5 s.
int TimeField(int tenths) { return tenths / 600 * 1000 + tenths % 600; }

// Minutes, seconds and hundredths (MSSff).
int MiningTimeField(int hundredths) { return hundredths / 6000 * 10000 + hundredths % 6000; }

// 曜日コード: 1 Saturday, 2 Sunday, 4 Monday ... 8 Friday.
char WeekdayCode(Date date) {
  // Weekday counts Monday as 1, so adding it to '3' gives '4' for Monday up to '8' for Friday.
  // Saturday and Sunday would run on to '9' and beyond, hence their own cases.
  switch (Weekday(date)) {
    case 6:
      return '1';
    case 7:
      return '2';
    default:
      return static_cast<char>('3' + Weekday(date));
  }
}

// Age goes by calendar year, not birthday: a horse born in April 2020 is 4 on every day of 2024.
int AgeIn(const Horse& h, const Race& race) {
  return static_cast<int>(race.date.year()) - static_cast<int>(h.birth.year());
}

std::string Fit(const std::string& sjis, std::size_t width) { return sjis.substr(0, FittingBytes(sjis, width)); }

// The youngest age a race admits, and whether an age slot of the condition fields applies.
bool AdmitsAge(const Race& race, int age) {
  // RaceRecord asks this for ages 2 to 5, one for each condition slot. Type 12 fills only the slot
  // for age 3, while a type without a case of its own fills those for 3, 4 and 5.
  switch (race.shubetsu) {
    case 11:
      return age == 2;
    case 12:
      return age == 3;
    case 14:
    case 19:
      return age >= 4;
    default:
      return age >= 3;
  }
}

}  // namespace

// Drops the year from the date, giving eight bytes mmddhhmm: 5 March, 9:07 is "03050907". The
// callers write it with Raw, so its length is also the field width; hour and minute must lie in 0
// to 99.
std::string Announced(Date date, int hour, int minute) {
  std::string text = DateText(date).substr(4, 4);
  text += static_cast<char>('0' + hour / 10);
  text += static_cast<char>('0' + hour % 10);
  text += static_cast<char>('0' + minute / 10);
  text += static_cast<char>('0' + minute % 10);
  return text;
}

// With results false, the fields known only after the race are zeroed or blanked here, even if the
// race already holds its outcome. The generator can therefore simulate a race first and still
// write the record as it stood beforehand.
Record RaceRecord(const Race& race, char dataKind, Date created, bool results) {
  Record r("RA", dataKind, created);
  RaceKey(r, race);
  r.Char(28, WeekdayCode(race.date));
  // A named race gets a number derived from its race number, so race 11 gives 1011; an unnamed one
  // gets 0.
  r.Number(29, 4, race.name.empty() ? 0 : 1000 + race.number);
  r.Text(33, 60, race.name);
  r.Text(573, 20, race.name10).Text(593, 12, Fit(race.name, 12)).Text(605, 6, race.name3);
  r.Char(611, '0');
  r.Number(612, 3, race.jushoKai);
  r.Char(615, race.grade).Char(616, ' ');
  r.Number(617, 2, race.shubetsu).Raw(619, race.kigo).Number(622, 1, race.juryo);
  // Slots 0 to 3 stand for ages 2 to 5 at bytes 623, 626, 629 and 632. An age the race does not
  // admit gets 000 instead of the condition code.
  for (int slot = 0; slot < 4; ++slot)
    r.Number(623 + 3 * static_cast<std::size_t>(slot), 3, AdmitsAge(race, slot + 2) ? race.joken : 0);
  r.Number(635, 3, race.joken);
  r.Text(638, 60, race.condition);
  r.Number(698, 4, race.distance).Number(702, 4, 0).Number(706, 2, race.track).Number(708, 2, 0);
  r.Raw(710, race.courseKubun).Raw(712, "  ");
  for (int n = 0; n < 7; ++n)
    r.Number(714 + 8 * static_cast<std::size_t>(n), 8, race.prize[static_cast<std::size_t>(n)]);
  // Thirteen groups of eight digits would fit here, but the range is zeroed as a whole through
  // Span, which still checks its bounds.
  std::memset(r.Span(770, 104), '0', 104);
  r.Raw(874, race.start).Number(878, 4, 0);
  const int runners = static_cast<int>(race.runners.size());
  // Before the race every entered runner counts as a starter and none has arrived, so scratches do
  // not show until the results record.
  r.Number(882, 2, runners)
      .Number(884, 2, results ? race.Starters() : runners)
      .Number(886, 2, results ? race.Arrived() : 0);
  // At Ban'ei the moisture takes both going characters as two hexadecimal digits, so 25 becomes
  // "19"; other races use one digit each for turf and dirt.
  if (results) {
    r.Number(888, 1, race.weather);
    if (race.banei)
      r.Hex(889, 2, race.moisture);
    else
      r.Number(889, 1, race.turfGoing).Number(890, 1, race.dirtGoing);
  } else {
    // Before the race the going is not known: blanks.
    r.Number(888, 1, 0).Char(889, ' ').Char(890, ' ');
  }
  // All 25 slots of three digits are written, so race.laps must hold 25 entries when results is
  // set.
  for (int n = 0; n < 25; ++n)
    r.Number(891 + 3 * static_cast<std::size_t>(n), 3, results ? race.laps[static_cast<std::size_t>(n)] : 0);
  r.Number(966, 4, results ? TimeField(race.mileTime) : 0);
  r.Number(970, 3, results ? race.front3 : 0).Number(973, 3, results ? race.front4 : 0);
  r.Number(976, 3, results ? race.last3 : 0).Number(979, 3, results ? race.last4 : 0);
  // Each corner block has 72 bytes: the corner number, one digit that is 1 for a used block, and
  // 70 bytes of running order. A corner number of 0 marks an unused block, whose order stays
  // blank. Four blocks from 982 end at 1269, just before the last field.
  for (int c = 0; c < 4; ++c) {
    const std::size_t at = 982 + 72 * static_cast<std::size_t>(c);
    const int number = results ? race.cornerNumbers[static_cast<std::size_t>(c)] : 0;
    r.Number(at, 1, number)
        .Number(at + 1, 1, number > 0 ? 1 : 0)
        .Text(at + 2, 70, number > 0 ? race.cornerOrders[static_cast<std::size_t>(c)] : "");
  }
  r.Char(1270, '0');
  return r;
}

// The runner must be an element of race.runners itself, not a copy: the tie count and the search
// for the opponent recognize it by its address. The horse, trainer and jockey come from the area,
// but the owner comes from the world, which the areas share.
Record RunnerRecord(const World& world, const AreaData& area, const Race& race, const Runner& runner, char dataKind,
                    Date created, bool results) {
  const Horse& h = area.horses[static_cast<std::size_t>(runner.horse)];
  const Person& trainer = area.trainers[static_cast<std::size_t>(h.trainer)];
  const Person& jockey = area.jockeys[static_cast<std::size_t>(runner.jockey)];
  const Owner& owner = world.owners[static_cast<std::size_t>(h.owner)];
  Record r("SE", dataKind, created);
  RaceKey(r, race);
  r.Number(28, 1, runner.bracket).Number(29, 2, runner.number).Number(31, 10, h.ketto);
  r.Text(41, 36, h.names.name).Number(77, 2, h.mark).Number(79, 1, h.sex).Char(80, h.breed).Number(81, 2, h.color);
  r.Number(83, 2, AgeIn(h, race)).Number(85, 1, h.region);
  r.Number(86, 5, trainer.code).Text(91, 8, trainer.name.brief);
  r.Number(99, 6, owner.code).Text(105, 64, owner.name);
  // Ban'ei burdens and weights are hexadecimal.
  if (race.banei)
    r.Hex(289, 3, runner.burden);
  else
    r.Number(289, 3, runner.burden);
  r.Number(292, 3, 0).Number(295, 1, runner.blinker);
  r.Number(297, 5, jockey.code).Number(302, 5, 0).Text(307, 8, jockey.name.brief);
  r.Number(323, 1, jockey.apprentice).Number(324, 1, 0);
  // Horses with abnormal code 1 or 2, and those without a weight, keep bytes 325 to 331 blank. The
  // same holds for every runner before the results.
  const bool weighed = results && runner.weight > 0 && runner.abnormal != 1 && runner.abnormal != 2;
  if (weighed) {
    if (race.banei)
      r.Hex(325, 3, runner.weight);
    else
      r.Number(325, 3, runner.weight);
    // The direction of the weight change is held in this sign alone. The change below must be a
    // magnitude, because Number and Hex throw on a negative value.
    r.Char(328, runner.sign);
    if (runner.firstRun)
      r.Text(329, 3, "");
    else if (race.banei)
      r.Hex(329, 3, runner.change);
    else
      r.Number(329, 3, runner.change);
  }
  // Zeros go to the outcome fields and the function returns early, so the opponent and the
  // predicted time are never written before the race. The margin at 343 stays blank, as there is
  // no result to describe.
  if (!results) {
    r.Raw(332, "0000000");  // abnormal, arrival, finish, dead heat
    r.Raw(339, "0000");
    std::memset(r.Span(352, 8), '0', 8);
    r.Raw(360, "000000");
    std::memset(r.Span(366, 16), '0', 16);
    r.Raw(388, "000000").Raw(532, "0000").Char(536, '0').Number(553, 1, 0);
    return r;
  }
  r.Number(332, 1, runner.abnormal).Number(333, 2, runner.arrival).Number(335, 2, runner.finish);
  // Counts the other runners with the same finish, so a dead heat of three gives 2 for each of
  // them. Unplaced horses have finish 0 and must not count as tied with one another. The cap of 9
  // keeps the count in one digit.
  int tied = 0;
  for (const auto& other : race.runners) {
    if (&other != &runner && other.finish > 0 && other.finish == runner.finish) ++tied;
  }
  r.Number(337, 1, tied > 0 ? 1 : 0).Number(338, 1, std::min(tied, 9));
  r.Number(339, 4, TimeField(runner.time)).Raw(343, runner.margin);
  for (int c = 0; c < 4; ++c)
    r.Number(352 + 2 * static_cast<std::size_t>(c), 2, runner.corners[static_cast<std::size_t>(c)]);
  r.Number(360, 4, runner.odds10).Number(364, 2, runner.popularity);
  // Places 1 to 7 take prize[0] to prize[6]; a horse that did not finish, or finished lower, gets
  // 0.
  const int prize =
      runner.finish >= 1 && runner.finish <= 7 ? race.prize[static_cast<std::size_t>(runner.finish - 1)] : 0;
  r.Number(366, 8, prize).Number(374, 8, 0).Number(388, 3, 0).Number(391, 3, runner.last3);
  // The horse it beat or lost to: the second for the winner, the winner for the others.
  const Runner* other = nullptr;
  // For a winner this takes the first match in list order, either the second or another winner in
  // a dead heat. If there is no such horse, the opponent's number and name stay blank.
  for (const auto& x : race.runners) {
    if (runner.finish == 1 ? x.finish == 2 || (x.finish == 1 && &x != &runner) : x.finish == 1) {
      other = &x;
      break;
    }
  }
  if (other && runner.finish > 0) {
    const Horse& oh = area.horses[static_cast<std::size_t>(other->horse)];
    r.Number(394, 10, oh.ketto).Text(404, 36, oh.names.name);
  }
  // The clamp keeps the difference within the three digits after the sign: -12 becomes "-012" and
  // 1500 becomes "+999". Without a finish the field holds four zeros and no sign.
  if (runner.finish > 0)
    r.Signed(532, 4, std::clamp(runner.timeDiff, -999, 999));
  else
    r.Raw(532, "0000");
  r.Char(536, '0');
  // Only central races with a prediction get these fields; elsewhere they stay blank. A prediction
  // of 9450 hundredths is written as 13450, that is 1 min 34.50 s.
  if (race.side == Side::Central && runner.predicted > 0) {
    r.Char(537, '2')
        .Number(538, 5, MiningTimeField(runner.predicted))
        .Number(543, 4, 30)
        .Number(547, 4, 40)
        .Number(551, 2, 0);
  }
  r.Number(553, 1, runner.style);
  return r;
}

Record PayoutRecord(const Race& race, const RacePayouts& payouts, char dataKind, Date created) {
  Record r("HR", dataKind, created);
  RaceKey(r, race);
  r.Number(28, 2, static_cast<std::int64_t>(race.runners.size())).Number(30, 2, race.Starters());
  r.Raw(32, "000000000").Raw(41, "000000000");
  const char flag = payouts.refunds ? '1' : '0';
  // The refund flag is repeated over bytes 50 to 58 except 55, which stays '0' whatever was
  // refunded.
  for (std::size_t p = 50; p <= 58; ++p) r.Char(p, p == 55 ? '0' : flag);
  // The refund marks are indexed from 0 by position: entry i goes to byte 59 + i for horses and 87
  // + i for brackets.
  for (std::size_t i = 0; i < 28; ++i) r.Char(59 + i, payouts.refundHorse[i] ? '1' : '0');
  for (std::size_t i = 0; i < 8; ++i) r.Char(87 + i, payouts.refundBracket[i] ? '1' : '0');
  for (std::size_t i = 0; i < 8; ++i) r.Char(95 + i, '0');
  // Writes one bet type as repeated items of combination, nine digits of yen and popularity. The
  // stride must equal the sum of these widths, as in 4 + 9 + 3 = 16 for the quinella. Lines beyond
  // the slots are dropped and slots without a line stay blank. A combination shorter than its
  // width would leave blanks before the yen, since Raw does not pad.
  auto put = [&](std::size_t first, std::size_t stride, std::size_t slots, std::size_t combination,
                 std::size_t popularity, const std::vector<PayoutLine>& lines) {
    for (std::size_t i = 0; i < slots && i < lines.size(); ++i) {
      const std::size_t at = first + stride * i;
      r.Raw(at, lines[i].combination.substr(0, combination));
      r.Number(at + combination, 9, lines[i].yen);
      r.Number(at + combination + 9, popularity, lines[i].popularity);
    }
  };
  put(103, 13, 3, 2, 2, payouts.win);
  put(142, 13, 5, 2, 2, payouts.place);
  put(207, 13, 3, 2, 2, payouts.bracket);
  put(246, 16, 3, 4, 3, payouts.quinella);
  put(294, 16, 7, 4, 3, payouts.wide);
  // Starts 48 bytes after the last wide slot ends; bytes 406 to 453 stay blank.
  put(454, 16, 6, 4, 3, payouts.exacta);
  put(550, 18, 3, 6, 3, payouts.trio);
  put(604, 19, 6, 6, 4, payouts.trifecta);
  return r;
}

// Central horses get a UM record and the others NU. Both have the same layout up to byte 1052 and
// differ after it in the length of the zeroed block, which moves the running styles.
Record HorseRecord(const World& world, const AreaData& area, const Horse& h, char dataKind, Date created) {
  const bool central = area.side == Side::Central;
  Record r(central ? "UM" : "NU", dataKind, created);
  r.Number(12, 10, h.ketto).Char(22, '0').DateAt(23, h.registered).Raw(31, "00000000").DateAt(39, h.birth);
  r.Text(47, 36, h.names.name).Text(83, 36, h.names.kana).Text(119, 60, h.names.latin);
  r.Char(179, '0');
  r.Number(199, 2, h.mark).Number(201, 1, h.sex).Char(202, h.breed).Number(203, 2, h.color);
  // Three generations: F, M, FF, FM, MF, MM, FFF, FFM, FMF, FMM, MFF, MFM, MMF, MMM.
  const Pedigree& p = world.pedigree;
  // Father and Mother return -1 for an index of -1, so an unknown ancestor passes on to its whole
  // branch and no step needs a check.
  const int f = h.sire, m = h.dam;
  const int ff = p.Father(f), fm = p.Mother(f), mf = p.Father(m), mm = p.Mother(m);
  const int ancestors[14] = {f,
                             m,
                             ff,
                             fm,
                             mf,
                             mm,
                             p.Father(ff),
                             p.Mother(ff),
                             p.Father(fm),
                             p.Mother(fm),
                             p.Father(mf),
                             p.Mother(mf),
                             p.Father(mm),
                             p.Mother(mm)};
  // Each ancestor has 46 bytes, a number of 10 and a name of 36, so the 14 slots fill 205 to 848
  // exactly. An unknown one gets number 0 and a blank name.
  for (std::size_t i = 0; i < 14; ++i) {
    const std::size_t at = 205 + 46 * i;
    const int a = ancestors[i];
    r.Number(at, 10, p.Number(a)).Text(at + 10, 36, a >= 0 ? p.horses[static_cast<std::size_t>(a)].names.name : "");
  }
  // This must follow the loop, which has just blanked these names. The positions are the name
  // parts of slots F, M, FF and MF: the last is 205 + 46 * 4 + 10 = 399. The registration numbers
  // stay 0.
  if (h.sire < 0) {
    // Ban'ei horses: the parents are known by name only.
    r.Text(215, 36, h.sireName).Text(261, 36, h.damName).Text(307, 36, h.sireSireName).Text(399, 36, h.damSireName);
  }
  const Person& trainer = area.trainers[static_cast<std::size_t>(h.trainer)];
  const Breeder& breeder = world.breeders[static_cast<std::size_t>(h.breeder)];
  const Owner& owner = world.owners[static_cast<std::size_t>(h.owner)];
  r.Number(849, 1, h.region).Number(850, 5, trainer.code).Text(855, 8, trainer.name.brief).Text(863, 20, "");
  r.Number(883, 8, breeder.code).Text(891, 72, breeder.farm.name).Text(963, 20, h.hometown);
  r.Number(983, 6, owner.code).Text(989, 64, owner.name);
  // The start of the styles also sets how much is zeroed: 540 bytes for UM, 423 for NU. Four
  // counts of three digits and the number of runs follow, and end at the last byte before the CR
  // LF in both kinds.
  const std::size_t styles = central ? 1593 : 1476;
  std::memset(r.Span(1053, styles - 1053), '0', styles - 1053);
  for (std::size_t i = 0; i < 4; ++i) r.Number(styles + 3 * i, 3, h.styles[i]);
  r.Number(styles + 12, 3, h.runs);
  return r;
}

// Parents are written by number, 0 when unknown. hasRecord is not consulted, so a father without
// an HN record of his own is still named here; leaving out such a horse's own record is up to the
// caller.
Record BreedingRecord(const Pedigree& pedigree, int index, char dataKind, Date created) {
  const BreedingHorse& h = pedigree.horses[static_cast<std::size_t>(index)];
  Record r("HN", dataKind, created);
  r.Number(12, 10, h.number).Number(30, 10, h.ketto);
  r.Text(41, 36, h.names.name).Text(77, 40, h.names.kana).Text(117, 80, h.names.latin);
  r.Number(197, 4, h.birthYear).Number(201, 1, h.sex).Char(202, '1').Number(203, 2, h.color);
  r.Number(205, 1, h.imported ? 2 : 0).Number(206, 4, h.importYear).Text(210, 20, h.origin);
  r.Number(230, 10, pedigree.Number(h.father)).Number(240, 10, pedigree.Number(h.mother));
  return r;
}

// The founder is written as his breeding number, not his index, which is what ties the line to an
// HN record. The description may fill everything from byte 88 up to the CR LF.
Record LineRecord(const Pedigree& pedigree, int line, char dataKind, Date created) {
  const SireLine& l = pedigree.lines[static_cast<std::size_t>(line)];
  Record r("BT", dataKind, created);
  r.Number(12, 10, pedigree.Number(l.founder)).Text(22, 30, l.id).Text(52, 36, l.name).Text(88, 6800, l.description);
  return r;
}

// The layout matches the trainer's up to byte 75. After the full name 34 bytes stay blank, so the
// kana starts at 110 here but at 76 in a trainer record.
Record JockeyRecord(const Person& j, char dataKind, Date created) {
  Record r("KS", dataKind, created);
  r.Number(12, 5, j.code).Char(17, '0').DateAt(18, j.licensed).Raw(26, "00000000").DateAt(34, j.birth);
  r.Text(42, 34, j.name.full).Text(110, 30, j.name.kana).Text(140, 8, j.name.brief).Text(148, 80, j.name.latin);
  r.Char(228, '1').Char(229, '1').Number(230, 1, j.apprentice).Number(231, 1, j.region).Text(232, 20, j.area);
  r.Number(252, 5, 0);
  return r;
}

// The kana follows the full name directly, so the later offsets cannot be shared with
// JockeyRecord.
Record TrainerRecord(const Person& t, char dataKind, Date created) {
  Record r("CH", dataKind, created);
  r.Number(12, 5, t.code).Char(17, '0').DateAt(18, t.licensed).Raw(26, "00000000").DateAt(34, t.birth);
  r.Text(42, 34, t.name.full).Text(76, 30, t.name.kana).Text(106, 8, t.name.brief).Text(114, 80, t.name.latin);
  r.Number(194, 1, t.region).Text(195, 20, t.area);
  return r;
}

Record BreederRecord(const Breeder& b, char dataKind, Date created) {
  Record r("BR", dataKind, created);
  r.Number(12, 8, b.code).Text(20, 72, b.farm.withForm).Text(92, 72, b.farm.name).Text(164, 72, b.farm.kana);
  r.Text(236, 168, b.farm.latin).Text(404, 20, b.address);
  const int year = static_cast<int>(created.year());
  // The sums and counts are derived from the breeder code, so they vary between breeders yet
  // repeat on every run. Code 100 gives 100 % 97 * 1234 = 3702 here, and 100 / 3 % 40 = 33 as the
  // first count below. The year comes from the creation date.
  r.Number(424, 4, year).Number(428, 10, b.code % 97 * 1234).Number(438, 10, 0);
  for (std::size_t i = 0; i < 6; ++i) r.Number(448 + 6 * i, 6, (b.code / (i + 3)) % 40);
  r.Number(484, 4, 0).Number(488, 10, b.code % 89 * 45678).Number(498, 10, 0);
  for (std::size_t i = 0; i < 6; ++i) r.Number(508 + 6 * i, 6, (b.code / (i + 2)) % 400);
  return r;
}

// The kind decides which odds are read and where they go; O1 holds win, place and bracket
// together, the other kinds one bet type each. The key, the runner counts and the sale flags are
// written in any case, but with onSale false the items and vote totals stay blank.
Record OddsRecord(std::string_view kind, const Race& race, const RaceOdds& odds, char dataKind, Date created,
                  const std::string& announced, bool onSale) {
  Record r(kind, dataKind, created);
  RaceKey(r, race);
  r.Raw(28, announced).Number(36, 2, odds.runners).Number(38, 2, odds.starters);
  const bool o1 = kind == "O1";
  r.Char(40, onSale ? '7' : '0');
  if (o1) {
    // Place betting needs at least five starters. The items further down are written under the
    // same condition, so the two tests must change together.
    r.Char(41, onSale && odds.starters >= 5 ? '7' : '0');
    r.Char(42, onSale && odds.bracketSold ? '7' : '0');
    r.Char(43, odds.starters <= 7 ? '2' : '3');
  }
  // The lambda below adds to this sum for each item sold. O1 writes three totals from it and must
  // reset it after each, or the place total would include the win votes.
  std::int64_t votes = 0;
  // An item: its horse or bracket numbers, the odds (dashes for a combination that cannot be
  // bought) and the popularity.
  auto items = [&](std::size_t first, std::size_t stride, const std::vector<OddsSlot>& slots, int numberWidth,
                   int numbers, int oddsWidth, bool high, int popularityWidth) {
    // The slot index fixes the position, so an unused slot leaves a blank gap instead of moving
    // the later items up.
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const OddsSlot& s = slots[i];
      if (!s.used) continue;
      // Span checks the whole item once; after that the raw pointer moves on unchecked. The widths
      // passed in must therefore add up to the stride: a place item is 2 + 4 + 4 + 2 = 12.
      char* out = r.Span(first + stride * i, stride);
      for (int k = 0; k < numbers; ++k, out += numberWidth)
        Digits(out, numberWidth, s.horses[static_cast<std::size_t>(k)]);
      const int fields = high ? 2 : 1;
      // Wide and place odds are ranges and take two fields, low then high; the other bet types
      // have one.
      for (int f = 0; f < fields; ++f, out += oddsWidth) {
        if (s.sold)
          Digits(out, oddsWidth, f == 0 ? s.odds : s.high);
        else
          Fill(out, oddsWidth, '-');
      }
      if (s.sold)
        Digits(out, popularityWidth, s.popularity);
      else
        Fill(out, popularityWidth, '-');
      // Shorter odds mean more votes: odds of 25 add 1000000 / 25 + 100 = 40100. Odds of 0 are
      // left out because they would divide by zero. The totals are written as this sum times 100.
      if (s.sold && s.odds > 0) votes += 1000000 / s.odds + 100;
    }
  };
  if (!onSale) return r;
  if (o1) {
    items(44, 8, odds.win, 2, 1, 4, false, 2);
    r.Number(928, 11, votes * 100);
    votes = 0;
    if (odds.starters >= 5) items(268, 12, odds.place, 2, 1, 4, true, 2);
    r.Number(939, 11, votes * 100);
    votes = 0;
    if (odds.bracketSold) items(604, 9, odds.bracket, 1, 2, 5, false, 2);
    r.Number(950, 11, votes * 100);
  } else if (kind == "O2") {
    items(41, 13, odds.quinella, 2, 2, 6, false, 3);
    r.Number(2030, 11, votes * 100);
  } else if (kind == "O3") {
    items(41, 17, odds.wide, 2, 2, 5, true, 3);
    r.Number(2642, 11, votes * 100);
  } else if (kind == "O4") {
    items(41, 13, odds.exacta, 2, 2, 6, false, 3);
    r.Number(4019, 11, votes * 100);
  } else if (kind == "O5") {
    items(41, 15, odds.trio, 2, 3, 6, false, 3);
    r.Number(12281, 11, votes * 100);
  } else if (kind == "O6") {
    items(41, 17, odds.trifecta, 2, 3, 7, false, 4);
    r.Number(83273, 11, votes * 100);
  } else if (kind == "OA") {
    items(41, 10, odds.bracketExacta, 1, 2, 5, false, 3);
    r.Number(681, 11, votes * 100);
  }
  return r;
}

// Holds one item of 15 bytes for each runner, at most 18, which reach exactly to the CR LF.
// Runners beyond the eighteenth are left out.
Record MiningTimeRecord(const Race& race, char dataKind, Date created, const std::string& hhmm) {
  Record r("DM", dataKind, created);
  RaceKey(r, race);
  r.Raw(28, hhmm);
  for (std::size_t i = 0; i < race.runners.size() && i < 18; ++i) {
    const Runner& x = race.runners[i];
    const std::size_t at = 32 + 15 * i;
    r.Number(at, 2, x.number);
    // A scratched horse has no prediction: its item stays blank.
    if (x.abnormal == 1 || x.abnormal == 2) continue;
    // The two margins are made up from the horse number so that they differ between runners:
    // number 4 gets 32 and 33.
    r.Number(at + 2, 5, MiningTimeField(x.predicted))
        .Number(at + 7, 4, 20 + x.number * 3)
        .Number(at + 11, 4, 25 + x.number * 2);
  }
  return r;
}

// Gives the time 30 minutes before the start: "1510" is minute 910, less 30 is 880, which is
// "1440". A start before 00:30 gives "0000" instead of going back to the day before. The start
// must be four digits, as each is read by position.
std::string LastMiningTime(const Race& race) {
  const int start = ((race.start[0] - '0') * 10 + (race.start[1] - '0')) * 60 + (race.start[2] - '0') * 10 +
                    (race.start[3] - '0');
  const int at = std::max(0, start - 30);
  std::string text;
  for (int v : {at / 60, at % 60}) {
    text += static_cast<char>('0' + v / 10);
    text += static_cast<char>('0' + v % 10);
  }
  return text;
}

// Items take 6 bytes, a horse number and a score of four digits, and 18 of them end just before
// the CR LF. Horses with abnormal code 1 or 2 keep their number but have a blank score.
Record MiningMatchRecord(const Race& race, char dataKind, Date created, const std::string& hhmm) {
  Record r("TM", dataKind, created);
  RaceKey(r, race);
  r.Raw(28, hhmm);
  for (std::size_t i = 0; i < race.runners.size() && i < 18; ++i) {
    const Runner& x = race.runners[i];
    r.Number(32 + 6 * i, 2, x.number);
    if (x.abnormal == 1 || x.abnormal == 2) continue;
    r.Number(34 + 6 * i, 4, x.score);
  }
  return r;
}

// The key stops before the race number, because the report is for the whole day at a course; any
// race of that day supplies it. At Ban'ei turfGoing carries the moisture and dirtGoing is ignored.
Record WeatherRecord(const Race& first, char dataKind, Date created, const std::string& announced, int change,
                     int weather, int turfGoing, int dirtGoing) {
  Record r("WE", dataKind, created);
  r.DateAt(12, first.date).Raw(20, first.course).Number(22, 2, first.kai).Number(24, 2, first.nichime);
  r.Raw(26, announced).Number(34, 1, change).Number(35, 1, weather);
  // At Ban'ei the two going characters hold the moisture (tenths of a percent) in hexadecimal.
  if (first.banei)
    r.Hex(36, 2, turfGoing);
  else
    r.Number(36, 1, turfGoing).Number(37, 1, dirtGoing);
  r.Raw(38, "000");
  return r;
}

// Items take 45 bytes: number, name, weight, sign and change; runners beyond the eighteenth are
// left out. A horse that was not weighed still gets its number and name.
Record WeightRecord(const AreaData& area, const Race& race, char dataKind, Date created, const std::string& announced) {
  Record r("WH", dataKind, created);
  RaceKey(r, race);
  r.Raw(28, announced);
  for (std::size_t i = 0; i < race.runners.size() && i < 18; ++i) {
    const Runner& x = race.runners[i];
    const std::size_t at = 36 + 45 * i;
    r.Number(at, 2, x.number).Text(at + 2, 36, area.horses[static_cast<std::size_t>(x.horse)].names.name);
    if (x.abnormal == 1 || x.abnormal == 2 || x.weight <= 0) continue;
    if (race.banei)
      r.Hex(at + 38, 3, x.weight);
    else
      r.Number(at + 38, 3, x.weight);
    r.Char(at + 41, x.sign);
    // A first run has no earlier weight to compare with, so the change stays blank after the sign.
    if (x.firstRun) continue;
    if (race.banei)
      r.Hex(at + 42, 3, x.change);
    else
      r.Number(at + 42, 3, x.change);
  }
  return r;
}

Record ScratchRecord(const AreaData& area, const Race& race, const Runner& runner, char dataKind, Date created,
                     const std::string& announced) {
  Record r("AV", dataKind, created);
  RaceKey(r, race);
  r.Raw(28, announced)
      .Number(36, 2, runner.number)
      .Text(38, 36, area.horses[static_cast<std::size_t>(runner.horse)].names.name);
  r.Raw(74, "001");
  return r;
}

// The new jockey and burden come first, then the old ones, which are read from the runner. The
// runner must therefore still hold its former jockey and burden when this is called.
Record JockeyChangeRecord(const AreaData& area, const Race& race, const Runner& runner, const Person& after,
                          int burdenAfter, char dataKind, Date created, const std::string& announced) {
  const Person& before = area.jockeys[static_cast<std::size_t>(runner.jockey)];
  Record r("JC", dataKind, created);
  RaceKey(r, race);
  r.Raw(28, announced)
      .Number(36, 2, runner.number)
      .Text(38, 36, area.horses[static_cast<std::size_t>(runner.horse)].names.name);
  // Both burdens must use the same base as the runner record: hexadecimal at Ban'ei, decimal
  // elsewhere.
  auto burden = [&](std::size_t at, int value) {
    if (race.banei)
      r.Hex(at, 3, value);
    else
      r.Number(at, 3, value);
  };
  burden(74, burdenAfter);
  r.Number(77, 5, after.code).Text(82, 34, after.name.full).Number(116, 1, after.apprentice);
  burden(117, runner.burden);
  r.Number(120, 5, before.code).Text(125, 34, before.name.full).Number(159, 1, before.apprentice);
  return r;
}

// The new time precedes the old one, which is taken from the race, so the record must be built
// before race.start is updated. Both are written raw and must be four bytes.
Record StartTimeRecord(const Race& race, const std::string& newStart, char dataKind, Date created,
                       const std::string& announced) {
  Record r("TC", dataKind, created);
  RaceKey(r, race);
  r.Raw(28, announced).Raw(36, newStart).Raw(40, race.start);
  return r;
}

// The new distance and track come from the arguments and the old ones from the race, so the race
// must not have been changed yet.
Record CourseChangeRecord(const Race& race, int distance, int track, char dataKind, Date created,
                          const std::string& announced) {
  Record r("CC", dataKind, created);
  RaceKey(r, race);
  r.Raw(28, announced)
      .Number(36, 4, distance)
      .Number(40, 2, track)
      .Number(42, 4, race.distance)
      .Number(46, 2, race.track);
  r.Char(48, '1');
  return r;
}

// Covers one day at a course, so the key has no race number and everything after the weekday stays
// blank.
Record ScheduleRecord(const Race& first, char dataKind, Date created) {
  Record r("YS", dataKind, created);
  r.DateAt(12, first.date).Raw(20, first.course).Number(22, 2, first.kai).Number(24, 2, first.nichime);
  r.Char(26, WeekdayCode(first.date));
  return r;
}

// Writes only the race's key, weekday, number and name; the rest of this long record stays blank.
// Unlike RaceRecord, it gives the race a number even when the name is empty.
Record SpecialEntryRecord(const Race& race, char dataKind, Date created) {
  Record r("TK", dataKind, created);
  RaceKey(r, race);
  r.Char(28, WeekdayCode(race.date)).Number(29, 4, 1000 + race.number).Text(33, 60, race.name);
  return r;
}

}  // namespace gen
