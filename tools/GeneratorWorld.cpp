/*
 * Builds an invented racing world in memory from a seed: pedigree, breeders and owners first, then
 * for each wanted area its people, horses and races with runners, odds, results, corners and laps.
 * BuildWorld makes the shared parts and hands the world to one AreaBuilder per area, which picks
 * from them by index. Within an area each step draws on the lists the steps before it filled, and
 * horses carry their last run and weight from one race day to the next. A builder takes its draws
 * from a single random stream, so adding, dropping or moving one draw changes everything made
 * after it. Horses, people and races refer to each other by position in vectors, which therefore
 * only grow at the end.
 */
#include "tools/GeneratorWorld.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

#include "tools/GeneratorCalendar.h"
#include "tools/GeneratorRandom.h"

namespace gen {

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Random streams of one seed; each part of the world draws from its own.
enum Stream : std::uint64_t { kPedigreeStream = 1, kPeopleStream = 2, kCentralStream = 10, kLocalStream = 20 };

// Racing horses, people and races of one area.
class AreaBuilder {
 public:
  // Options and world are held by reference and must outlive the builder; the results go straight
  // into the world's central or local part. The names come by value, so names used here do not
  // affect the caller's copy.
  AreaBuilder(const GeneratorOptions& options, Side side, World& world, Names names)
      : options_(options),
        side_(side),
        world_(world),
        area_(side == Side::Central ? world.central : world.local),
        r_(options.seed, side == Side::Central ? kCentralStream : kLocalStream),
        names_(std::move(names)) {}

  // The special slots are chosen before any race is made, because MakeDay must know which races to
  // cancel and which to keep free of forced results. The extras come last: they copy the finished
  // main race and use horses with their final history.
  void Build() {
    area_.side = side_;
    area_.today = options_.today;
    area_.live = options_.live;
    area_.racingDay = options_.racingDay;
    const std::vector<DayPlan> plans = PlanDays(options_, side_ == Side::Central, r_);
    MakePeople();
    MakeHorses(plans);
    ChooseSpecials(plans);
    for (const DayPlan& plan : plans) MakeDay(plan);
    MakeExtras();
  }

 private:
  bool central() const { return side_ == Side::Central; }

  // -- people --------------------------------------------------------------------------------

  Person MakePerson(int code, int region, const std::string& area) {
    // Expects the area text already in Shift_JIS. The draws for name, age, birthday and licence
    // are made in this order, which is part of what a seed reproduces.
    Person p;
    p.code = code;
    p.name = names_.Person(r_);
    p.region = region;
    p.area = area;
    const int born = static_cast<int>(options_.today.year()) - r_.Between(20, 60);
    // Days stop at 28 so that the date exists in every month, February included.
    p.birth = Date{year{born}, month{static_cast<unsigned>(r_.Between(1, 12))},
                   day{static_cast<unsigned>(r_.Between(1, 28))}};
    p.licensed = Date{year{born + 18 + r_.Between(0, 4)}, month{3}, day{1}};
    return p;
  }

  void MakePeople() {
    if (central()) {
      for (int i = 0; i < 100; ++i) {
        // Of the 100 jockeys the first 92 alternate between regions 1 and 2, the next four belong
        // to local courses and the last four come from abroad.
        int region = i % 2 + 1;
        std::string area;
        if (i >= 92 && i < 96) {
          region = 3;
          area = Names::Sjis(kLocalCourseNames[i % kLocalCourseCount]);
        } else if (i >= 96) {
          region = 4;
          area = Names::Sjis(i % 2 ? "フランス" : "アイルランド");
        }
        Person p = MakePerson(1001 + i, region, area);
        // The region test comes first, so for the jockeys of regions 3 and 4 nothing is drawn
        // here.
        if (region <= 2 && r_.Percent(10)) p.apprentice = r_.Between(1, 3);
        area_.jockeys.push_back(std::move(p));
      }
      for (int i = 0; i < 80; ++i) area_.trainers.push_back(MakePerson(1001 + i, i % 2 + 1, ""));
    } else {
      for (int c = 0; c < kLocalCourseCount; ++c) {
        // Six jockeys and six trainers for each local course, numbered in a row: the fourth of the
        // third course has 5001 + 12 + 3 = 5016. All flat trainers thus stand before the Ban'ei
        // trainers added below, and NewHorse relies on that split.
        for (int i = 0; i < 6; ++i) {
          area_.jockeys.push_back(MakePerson(5001 + c * 6 + i, 3, Names::Sjis(kLocalCourseNames[c])));
          area_.trainers.push_back(MakePerson(5001 + c * 6 + i, 3, Names::Sjis(kLocalCourseNames[c])));
        }
      }
      for (int i = 0; i < 12; ++i) {
        baneiJockeys_.push_back(static_cast<int>(area_.jockeys.size()));
        area_.jockeys.push_back(MakePerson(9001 + i, 3, Names::Sjis("帯広")));
        area_.trainers.push_back(MakePerson(9001 + i, 3, Names::Sjis("帯広")));
      }
    }
    // A jockey who never rides; the variations delete his record.
    area_.extraJockey = static_cast<int>(area_.jockeys.size());
    area_.jockeys.push_back(MakePerson(central() ? 1999 : 5999, central() ? 1 : 3, ""));
    // Everyone but the Ban'ei jockeys and the last entry, who is the extra jockey. Leaving him out
    // here is what keeps him from ever being given a ride.
    for (int i = 0; i < static_cast<int>(area_.jockeys.size()) - 1; ++i) {
      if (std::find(baneiJockeys_.begin(), baneiJockeys_.end(), i) == baneiJockeys_.end()) flatJockeys_.push_back(i);
    }
  }

  // -- horses --------------------------------------------------------------------------------

  int AgeShare(int age) const {
    // Relative shares of the horse pool by age. For the ages 2 to 7 that MakeHorses asks for they
    // add up to 100.
    switch (age) {
      case 2:
        return 22;
      case 3:
        return 26;
      case 4:
        return 20;
      case 5:
        return 14;
      case 6:
        return 10;
      default:
        return 8;
    }
  }

  // Tries up to 30 random sires for one at least four years older than the foal, then settles for
  // the first in the list. The limit keeps the loop finite when few or none are old enough.
  int PickSire(int foalYear) {
    const Pedigree& p = world_.pedigree;
    for (int attempt = 0; attempt < 30; ++attempt) {
      const int s = r_.Pick(p.sires);
      if (p.horses[static_cast<std::size_t>(s)].birthYear <= foalYear - 4) return s;
    }
    return p.sires.front();
  }

  // Works like PickSire, but a mare needs to be only three years older than the foal.
  int PickDam(int foalYear) {
    const Pedigree& p = world_.pedigree;
    for (int attempt = 0; attempt < 30; ++attempt) {
      const int m = r_.Pick(p.mares);
      if (p.horses[static_cast<std::size_t>(m)].birthYear <= foalYear - 3) return m;
    }
    return p.mares.front();
  }

  // Adds the horse to the area and to the pool of its birth year, and returns its index. The
  // vector may move its contents while growing, so a reference to a horse must not be kept across
  // this call.
  int NewHorse(int birthYear, bool banei) {
    Horse h;
    h.names = names_.Horse(r_);
    h.birth = Date{year{birthYear}, month{static_cast<unsigned>(r_.Between(2, 5))},
                   day{static_cast<unsigned>(r_.Between(1, 28))}};
    const int age = static_cast<int>(options_.today.year()) - birthYear;
    const int roll = r_.Between(0, 99);
    // Rolls 0 to 49 give 1, 50 to 91 give 2 and the rest 3, except that horses aged two or less
    // get 2 instead of 3.
    h.sex = roll < 50 ? 1 : (roll < 92 || age <= 2 ? 2 : 3);
    // Repeated values act as weights: 3 stands three times among twelve and so comes up in a
    // quarter of the draws.
    h.color = r_.Pick(std::vector<int>{1, 1, 2, 3, 3, 3, 4, 4, 5, 6, 7, 11});
    h.mark = r_.Percent(90) ? 0 : r_.Pick(std::vector<int>{1, 3, 4, 21});
    h.ability = r_.Normal();
    // The upper bound is one short of the last breeder, who is kept without horses so that his
    // record can be deleted.
    h.breeder = r_.Between(0, static_cast<int>(world_.breeders.size()) - 2);
    h.owner = r_.Between(0, static_cast<int>(world_.owners.size()) - 1);
    h.registered = Date{year{birthYear + 2}, month{static_cast<unsigned>(r_.Between(1, 6))},
                        day{static_cast<unsigned>(r_.Between(1, 28))}};
    if (banei) {
      h.breed = static_cast<char>('A' + r_.Between(0, 8));
      h.sireName = names_.Horse(r_).name;
      h.damName = names_.Horse(r_).name;
      h.damSireName = names_.Horse(r_).name;
      h.sireSireName = names_.Horse(r_).name;
      h.baseWeight = r_.Between(850, 1150);
      // Counts back from the end of the list, where the twelve Ban'ei trainers stand.
      h.trainer = static_cast<int>(area_.trainers.size()) - 1 - r_.Between(0, 11);
      h.ketto = static_cast<std::int64_t>(birthYear) * 1000000 + 900000 + ++serial_;
      h.hometown = Names::Sjis("帯広市");
    } else {
      h.breed = '1';
      h.sire = PickSire(birthYear);
      h.dam = PickDam(birthYear);
      h.baseWeight = r_.Between(420, 520);
      // Local flat horses may use only the trainers before the Ban'ei ones; in the central area
      // the whole list is open.
      const int trainers = central() ? static_cast<int>(area_.trainers.size()) : kLocalCourseCount * 6;
      h.trainer = r_.Between(0, trainers - 1);
      // Birth year, a block for the area and a running number: a central foal of 2021 with serial
      // 12 gets 2021100012. The blocks 100000, 500000 and 900000 keep the three groups of horses
      // apart as long as the serials stay well below the gaps.
      h.ketto = static_cast<std::int64_t>(birthYear) * 1000000 + (central() ? 100000 : 500000) + ++serial_;
      h.hometown = names_.HomeTown(r_);
    }
    h.region = area_.trainers[static_cast<std::size_t>(h.trainer)].region;
    const int index = static_cast<int>(area_.horses.size());
    area_.horses.push_back(std::move(h));
    (banei ? baneiByYear_ : flatByYear_)[birthYear].push_back(index);
    return index;
  }

  void MakeHorses(const std::vector<DayPlan>& plans) {
    double flatRuns = 0, baneiRuns = 0;
    for (const auto& plan : plans) {
      // Estimates the starts to be filled from a typical field size, so twelve central races count
      // as 162. It only sizes the pool; if it turns out too small, PickHorse adds horses as
      // needed.
      for (const auto& m : plan.meetings)
        (m.banei ? baneiRuns : flatRuns) += m.races * (m.banei ? 9.0 : (central() ? 13.5 : 10.5));
    }
    const int days = static_cast<int>(plans.size());
    const int baseYear = static_cast<int>(options_.today.year());
    auto fill = [&](double runs, bool banei) {
      // Over a longer span horses run more often, between one and eight times: 20 central days
      // give 4 runs each. The spare factor then makes the pool half as large again as the runs
      // call for.
      double perHorse = std::clamp(days / (central() ? 5.0 : 4.0), 1.0, 8.0);
      double spare = 1.5;
      if (options_.spanDays > 0 && !plans.empty()) {
        // A short span: each horse runs about as often as its rest allows over the span, with a
        // few spare horses, so that the later races are mostly of horses seen before.
        const int calendarDays = DaysBetween(plans.front().date, plans.back().date) + 1;
        // Divides the calendar days by the rest plus the race day itself: 28 days at a central
        // rest of 13 give two runs each. At least one run is assumed.
        perHorse = std::max(1.0, calendarDays / (RestDays(banei) + 1.0));
        spare = 1.15;
      }
      // With 1620 runs at 4 per horse and half as many again this is 608 horses, plus 40 so that
      // small programmes have a choice too. No runs means no horses.
      const int count = static_cast<int>(std::ceil(runs / perHorse * spare)) + (runs > 0 ? 40 : 0);
      int shares = 0;
      for (int age = 2; age <= 7; ++age) shares += AgeShare(age);
      for (int age = 2; age <= 7; ++age) {
        // Rounds up, so every age gets at least one horse whenever any are wanted: 648 horses with
        // a share of 22 in 100 give 143.
        const int n = (count * AgeShare(age) + shares - 1) / shares;
        for (int i = 0; i < n; ++i) NewHorse(baseYear - age, banei);
      }
    };
    fill(flatRuns, false);
    if (!central()) fill(baneiRuns, true);
    // The horses whose sire lines the manifest names.
    const Pedigree& p = world_.pedigree;
    const int specials[] = {p.chainSire, p.breakZeroSire, p.breakMissingSire, p.ownLineSire};
    int next = 0;
    for (int i = 0; i < static_cast<int>(area_.horses.size()) && next < 4; ++i) {
      // The first four horses with a sire index get the four special sires in turn. Names, owners
      // and breeders stay as drawn.
      Horse& h = area_.horses[static_cast<std::size_t>(i)];
      if (h.sire < 0) continue;
      h.sire = specials[next++];
    }
    for (auto& h : area_.horses) {
      if (h.sire >= 0) {
        h.names = names_.LongestHorse(r_);
        break;
      }
    }
  }

  // The days a horse rests at least between two races.
  int RestDays(bool banei) const { return banei ? 6 : (central() ? 13 : 9); }

  // A horse of one of the birth years that may run, rested since its last race, and not
  // already in this race; a new horse when the pool has none.
  int PickHorse(const std::vector<int>& years, bool banei, int dayNumber, const std::vector<int>& taken) {
    auto& byYear = banei ? baneiByYear_ : flatByYear_;
    const int rest = RestDays(banei);
    // The total is counted once, since nothing in the search adds horses. An empty pool skips the
    // search and goes straight to a new horse.
    int total = 0;
    for (int y : years) total += static_cast<int>(byYear[y].size());
    for (int attempt = 0; total > 0 && attempt < 80; ++attempt) {
      // One number is drawn over all years together, so each horse is equally likely whatever its
      // age. With pools of 10 and 5 horses, 12 falls in the second pool at index 2.
      int pick = r_.Between(0, total - 1);
      int chosen = -1;
      for (int y : years) {
        const auto& bucket = byYear[y];
        if (pick < static_cast<int>(bucket.size())) {
          chosen = bucket[static_cast<std::size_t>(pick)];
          break;
        }
        pick -= static_cast<int>(bucket.size());
      }
      const Horse& h = area_.horses[static_cast<std::size_t>(chosen)];
      if (h.extra || std::find(taken.begin(), taken.end(), chosen) != taken.end()) continue;
      const int gap = dayNumber - h.lastRunDay;
      // The first 40 tries insist on the full rest. After that any horse that last ran on an
      // earlier day will do, but never one that has run on the same day. A central horse with a
      // gap of 7 days is refused at first and accepted later.
      if (gap >= rest || (attempt >= 40 && gap > 0)) return chosen;
    }
    // Reached when the pool is empty or 80 tries failed, so a race always gets its full field.
    return NewHorse(r_.Pick(years), banei);
  }

  // -- races ---------------------------------------------------------------------------------

  struct RaceSlot {
    // Names a race by date, course and number before it exists, so that MakeDay can recognise the
    // chosen ones while building them.
    Date date;
    std::string course;
    int number;
    bool operator==(const RaceSlot& o) const { return date == o.date && course == o.course && number == o.number; }
  };

  // Walks back from the end to the latest day that is not today. If there is none, haveLastDay_
  // stays false, the slots stay unset and MakeExtras stops after the extra horse.
  void ChooseSpecials(const std::vector<DayPlan>& plans) {
    // The last finished day carries the races of the variations.
    for (auto it = plans.rbegin(); it != plans.rend(); ++it) {
      if (it->today) continue;
      const Meeting& first = it->meetings.front();
      const Meeting& last = it->meetings.back();
      // Race 11, or the last race of a shorter meeting.
      mainSlot_ = {it->date, first.course, std::min(11, first.races)};
      if (last.races >= 3 && !(last.course == first.course && std::min(11, first.races) == 2)) {
        cancelledSlot_ = {it->date, last.course, 2};
      }
      // With at least four races the main race is number 4 or higher, so race 3 cannot be the main
      // race; nor can it be the cancelled race, which is always number 2.
      if (!central() && first.races >= 4) storedASlot_ = {it->date, first.course, 3};
      lastDay_ = it->date;
      lastDayCourses_.clear();
      // Kept for UnusedCourse, which looks for a course that held no racing on this day.
      for (const auto& m : it->meetings) lastDayCourses_.push_back(m.course);
      haveLastDay_ = true;
      break;
    }
  }

  // Makes the races of one day in order and stores each when it is complete. Days must come in
  // date order, because runners take their rest and weight from the races before.
  void MakeDay(const DayPlan& plan) {
    if (!plan.today) area_.raceDays.push_back(plan.date);
    const int dayNumber = DaysBetween(CalendarEpoch(), plan.date);
    for (std::size_t k = 0; k < plan.meetings.size(); ++k) {
      const Meeting& m = plan.meetings[k];
      // Today's first half of each meeting has been run; on a racing day every race will have
      // been, and the clock tells which results are out.
      const int finishedToday = options_.racingDay ? m.races : m.races / 2;
      for (int n = 1; n <= m.races; ++n) {
        Race race = m.banei ? BaneiRace(plan.date, m, n)
                            : (central() ? CentralRace(plan.date, m, n, static_cast<int>(k))
                                         : LocalRace(plan.date, m, n, static_cast<int>(k)));
        race.today = plan.today;
        const RaceSlot slot{plan.date, m.course, n};
        if (plan.today) {
          race.state = n <= finishedToday ? RaceState::Finished : RaceState::Upcoming;
          // The newest result is the least complete.
          const int behind = finishedToday - n;
          // Counts back from the newest result: with six races finished, race 6 gets '3', race 5
          // '4', race 4 '5' and the first three '6'. On a racing day every race gets '6'.
          race.liveKind = options_.racingDay ? '6' : behind <= 0 ? '3' : (behind == 1 ? '4' : (behind == 2 ? '5' : '6'));
        } else if (cancelledSlot_ && slot == *cancelledSlot_) {
          race.state = RaceState::Cancelled;
        }
        AddRunners(race, dayNumber);
        // Upcoming and cancelled races keep their runners but get no results, and their horses'
        // last run and weight stay as they were.
        if (race.state == RaceState::Finished) {
          // The main race, the stored 'A' race and today's races are kept free of forced outcomes,
          // because the variations or the live data use them.
          const bool special = (slot == mainSlot_) || (storedASlot_ && slot == *storedASlot_) || plan.today;
          int forced = 0;  // 1 dead heat for first, 3 dead heat for third, 9 scratch
          if (!special && race.Starters() >= 8) {
            // Each forced outcome is used up by the first race that suits it, one per race: first
            // the dead heat for first, then the one for third, then the scratching, which needs
            // nine runners.
            if (area_.deadHeatFirst < 0)
              forced = 1;
            else if (area_.deadHeatThird < 0)
              forced = 3;
            else if (area_.scratchRace < 0 && race.runners.size() >= 9)
              forced = 9;
          }
          Results(race, forced);
          // The race is added to the list only at the end of the loop, so the present size is the
          // index it will get.
          const int index = static_cast<int>(area_.races.size());
          if (forced == 1) area_.deadHeatFirst = index;
          if (forced == 3) area_.deadHeatThird = index;
          if (forced == 9) area_.scratchRace = index;
          for (auto& runner : race.runners) Ran(runner, dayNumber);
        }
        const int index = static_cast<int>(area_.races.size());
        if (slot == mainSlot_ && !plan.today) area_.mainRace = index;
        if (cancelledSlot_ && slot == *cancelledSlot_ && !plan.today) area_.cancelledRace = index;
        if (storedASlot_ && slot == *storedASlot_ && !plan.today) area_.storedARace = index;
        area_.races.push_back(std::move(race));
      }
    }
  }

  // Carries a result over to the horse. Runners with abnormal 1 or 2 did not start, so their last
  // run, weight and counts are left alone.
  void Ran(const Runner& runner, int dayNumber) {
    Horse& h = area_.horses[static_cast<std::size_t>(runner.horse)];
    if (runner.abnormal == 1 || runner.abnormal == 2) return;
    h.lastRunDay = dayNumber;
    h.lastWeight = runner.weight;
    ++h.runs;
    if (runner.style >= 1 && runner.style <= 4) ++h.styles[static_cast<std::size_t>(runner.style - 1)];
  }

  // The short forms are cut by bytes, at most 20 and 6, since Shift_JIS mixes one-byte and
  // two-byte characters; FittingBytes gives the length to cut at.
  static void SetName(Race& race, const std::string& name) {
    race.name = name;
    race.name10 = name.substr(0, FittingBytes(name, 20));
    race.name3 = name.substr(0, FittingBytes(name, 6));
  }

  // The places are percentages of the first prize, rounded down: 5500 gives 5500, 2200, 1375, 825,
  // 550 and twice 0.
  void SetPrize(Race& race, int first) {
    const int shares[7] = {100, 40, 25, 15, 10, 0, 0};
    for (int i = 0; i < 7; ++i) race.prize[static_cast<std::size_t>(i)] = first * shares[i] / 100;
  }

  // The going follows the weather: weather 3 or 5 adds two steps and 4 or 6 one, and chance may
  // add one more. Weather 3 thus gives going 3 or 4. Turf and dirt are drawn separately and can
  // differ.
  void SetWeather(Race& race) {
    const int roll = r_.Between(0, 99);
    race.weather = roll < 55 ? 1 : roll < 85 ? 2 : roll < 93 ? 3 : roll < 98 ? 4 : r_.Between(5, 6);
    const int wet = race.weather == 3 || race.weather == 5 ? 2 : (race.weather == 4 || race.weather == 6 ? 1 : 0);
    race.turfGoing = std::clamp(1 + wet + (r_.Percent(15) ? 1 : 0), 1, 4);
    race.dirtGoing = std::clamp(1 + wet + (r_.Percent(20) ? 1 : 0), 1, 4);
  }

  // Takes minutes after midnight and returns "hhmm", wrapping past midnight: 845 becomes "1405".
  static std::string Clock(int minutes) { return TwoDigits(minutes / 60 % 24) + TwoDigits(minutes % 60); }

  Race BaseRace(Date date, const Meeting& m, int number) {
    Race race;
    race.side = side_;
    race.banei = m.banei;
    race.date = date;
    race.course = m.course;
    race.kai = m.kai;
    race.nichime = m.nichime;
    race.number = number;
    return race;
  }

  // Draws the kind of race first, since distance, track, grade, prize and name all depend on it.
  // The race number steers the choice, so later races are of a higher class.
  Race CentralRace(Date date, const Meeting& m, int number, int courseIndex) {
    Race race = BaseRace(date, m, number);
    const int monthNo = static_cast<int>(static_cast<unsigned>(date.month()));
    // Overseas courses are country codes such as "A6".
    const int code = std::isdigit(static_cast<unsigned char>(m.course[0])) ? std::stoi(m.course) : 0;
    const bool leftHanded = code == 4 || code == 5 || code == 7;
    std::vector<int> ages;
    // Only the first two races can take this branch. Its tracks are all 51 or higher, which
    // Results, Corners and Laps test to leave out closing times, corners and laps.
    if (number <= 2 && r_.Percent(12)) {
      race.shubetsu = monthNo >= 6 ? 18 : 19;
      race.joken = r_.Percent(60) ? 703 : 999;
      race.track = r_.Pick(std::vector<int>{51, 52, 54, 54, 55, 56});
      race.distance = r_.Pick(std::vector<int>{2750, 2860, 2880, 3000, 3110, 3200, 3300, 3350, 3570});
      race.juryo = race.joken == 999 ? 2 : 4;
    } else {
      if (monthNo >= 6 && number <= 5 && r_.Percent(35)) {
        race.shubetsu = 11;
        race.joken = (monthNo <= 8 || number <= 2) && r_.Percent(50) ? 701 : 703;
        race.juryo = 3;
      } else if (monthNo <= 9 && number <= 6 && r_.Percent(55)) {
        race.shubetsu = 12;
        race.joken = number <= 3 ? 703 : (r_.Percent(75) ? 5 : 999);
        race.juryo = race.joken == 999 ? 2 : 3;
      } else {
        race.shubetsu = monthNo >= 6 ? 13 : 14;
        // Conditions rise with the number: race 3 gets 5, race 9 gets 10 or 16, and race 11 gets
        // 999 three times out of four.
        race.joken = number <= 4    ? 5
                     : number <= 8  ? r_.Pick(std::vector<int>{5, 10})
                     : number <= 10 ? r_.Pick(std::vector<int>{10, 16})
                     : number == 11 ? (r_.Percent(75) ? 999 : 16)
                                    : r_.Pick(std::vector<int>{5, 10});
        race.juryo = race.joken == 999 ? 2 : 4;
        if (number >= 11 && r_.Percent(12)) race.juryo = 1;
      }
      // A 999 race is always on turf. The chance stands first so that it is drawn in either case.
      const bool turf = r_.Percent(45) || race.joken == 999;
      if (turf) {
        // Turf tracks are 22 or lower and the dirt tracks below are 23 and 24; WinnerTime and
        // Results tell the two apart by that border.
        race.track = leftHanded ? (r_.Percent(70) ? 11 : 12) : (r_.Percent(70) ? 17 : 18);
        race.distance = r_.Pick(std::vector<int>{1200, 1400, 1600, 1600, 1800, 2000, 2000, 2200, 2400, 2500, 3000});
        race.courseKubun = r_.Pick(std::vector<std::string>{"A ", "B ", "C ", "D "});
        // This overrides track, distance and course setting together. Track 10 has no corners, so
        // Corners checks for it.
        if (code == 4 && r_.Percent(8)) {
          race.track = 10;
          race.distance = 1000;
          race.courseKubun = "  ";
        }
      } else {
        race.track = leftHanded ? 23 : 24;
        race.distance = r_.Pick(std::vector<int>{1000, 1150, 1200, 1400, 1600, 1700, 1800, 1900, 2100});
      }
    }
    race.kigo = r_.Pick(std::vector<std::string>{"000", "A01", "A03", "B01", "C01"});
    const bool open = race.joken == 999;
    const bool sunday = Weekday(date) == 7;
    // Grades go only to a 999 race number 11 with shubetsu below 18: on Sundays straight to the 55
    // percent draw, on other days only after a further 30 percent draw.
    if (number == 11 && open && race.shubetsu < 18 && (sunday || r_.Percent(30)) && r_.Percent(55)) {
      const int roll = r_.Between(0, 99);
      race.grade = roll < 15 ? 'A' : (roll < 45 ? 'B' : 'C');
      race.jushoKai = r_.Between(1, 80);
      race.juryo = race.grade == 'A' ? 4 : (r_.Percent(25) ? 1 : 2);
    } else if (open && r_.Percent(30)) {
      race.grade = 'L';
    }
    if (number >= 9 || open)
      SetName(race, names_.CentralRaceName(r_, race.grade == 'A' || race.grade == 'B' || race.grade == 'C'));
    int first = 0;
    // The first prize follows the condition; only the default case looks at the grade, and
    // ungraded 999 races and those graded 'L' get 22000 there.
    switch (race.joken) {
      case 701:
      case 703:
        first = race.shubetsu >= 18 ? 7000 : 5500;
        break;
      case 5:
        first = 7800;
        break;
      case 10:
        first = 10400;
        break;
      case 16:
        first = 15000;
        break;
      default:
        first = race.grade == 'A' ? 150000 : race.grade == 'B' ? 60000 : race.grade == 'C' ? 40000 : 22000;
    }
    SetPrize(race, first);
    // From 9:50 on, 30 minutes per race and 5 per course, so that meetings do not start together,
    // with 15 more from race 11. Race 11 at the third course starts at 15:15.
    race.start = Clock(9 * 60 + 50 + 5 * courseIndex + 30 * (number - 1) + (number >= 11 ? 15 : 0));
    SetWeather(race);
    return race;
  }

  Race LocalRace(Date date, const Meeting& m, int number, int courseIndex) {
    Race race = BaseRace(date, m, number);
    const int monthNo = static_cast<int>(static_cast<unsigned>(date.month()));
    const int roll = r_.Between(0, 99);
    // From June on 15 percent of the races are 11, and rolls up to 39 otherwise give 12; before
    // June the whole 40 percent go to 12.
    race.shubetsu = monthNo >= 6 && roll < 15 ? 11 : (roll < 40 ? 12 : 13);
    race.condition = race.shubetsu == 11 ? Names::Sjis("２歳　新馬") : names_.LocalCondition(r_);
    race.juryo = race.shubetsu == 13 ? 4 : 3;
    const bool leftHanded = m.course == "42" || m.course == "43" || m.course == "45" || m.course == "35";
    race.track = leftHanded ? 23 : 24;
    race.distance = r_.Pick(std::vector<int>{800, 1000, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 2000});
    if (m.course == "35" && r_.Percent(15)) race.track = 11;
    if (number >= 9 && r_.Percent(60)) SetName(race, names_.LocalRaceName(r_));
    SetPrize(race, r_.Between(3, 50) * 100);
    const bool night = m.course == "44" || m.course == "45";
    // Night courses begin at 14:50 and the others at 10:30, so race 12 at the first course starts
    // at 20:20 or 16:00.
    race.start = Clock((night ? 14 * 60 + 50 : 10 * 60 + 30) + 10 * courseIndex + 30 * (number - 1));
    SetWeather(race);
    return race;
  }

  // Shubetsu 0 matches no age rule in EligibleYears, which leaves the full range from 2 to 9.
  // Distance and track are fixed, and the moisture is set only here.
  Race BaneiRace(Date date, const Meeting& m, int number) {
    Race race = BaseRace(date, m, number);
    race.shubetsu = 0;
    race.condition = names_.LocalCondition(r_);
    race.juryo = 2;
    race.distance = 200;
    race.track = 29;
    if (number >= 9 && r_.Percent(60)) SetName(race, names_.BaneiRaceName(r_));
    SetPrize(race, r_.Between(1, 10) * 100);
    race.start = Clock(14 * 60 + 40 + 25 * (number - 1));
    SetWeather(race);
    race.moisture = r_.Between(5, 60);
    return race;
  }

  // Turns the race's age rule into birth years: shubetsu 12 in 2024 gives 2021. Only years with
  // horses in the pool are listed, and if there are none a single year is still returned so that
  // PickHorse can make a horse for it.
  std::vector<int> EligibleYears(const Race& race) const {
    const int y = static_cast<int>(race.date.year());
    int from = 2, to = 9;
    if (race.shubetsu == 11)
      from = to = 2;
    else if (race.shubetsu == 12)
      from = to = 3;
    else if (race.shubetsu == 14 || race.shubetsu == 19)
      from = 4;
    else if (race.shubetsu == 13 || race.shubetsu == 18)
      from = 3;
    std::vector<int> years;
    const auto& byYear = race.banei ? baneiByYear_ : flatByYear_;
    for (int age = from; age <= to; ++age) {
      if (byYear.count(y - age)) years.push_back(y - age);
    }
    if (years.empty()) years.push_back(y - std::max(from, 3));
    return years;
  }

  // With up to eight runners each has a bracket alone. With 12, brackets 1 to 4 take one horse and
  // 5 to 8 take two, so number 6 is in bracket 5.
  static int BracketOf(int number, int runners) {
    if (runners <= 8) return number;
    // Brackets fill from bracket 8 backwards: the last (runners % 8) brackets take one more.
    const int base = runners / 8, extra = runners % 8;
    int first = 1;
    for (int b = 1; b <= 8; ++b) {
      const int size = base + (b > 8 - extra ? 1 : 0);
      if (number < first + size) return b;
      first += size;
    }
    return 8;
  }

  void AddRunners(Race& race, int dayNumber) {
    int n;
    if (race.banei)
      n = r_.Between(8, 10);
    else if (!central())
      n = std::min(16, 7 + r_.Between(1, 5) + r_.Between(0, 3));
    else if (race.shubetsu >= 18)
      n = r_.Between(8, 14);
    else if (race.joken == 701)
      n = r_.Between(8, 16);
    else
      n = std::min(18, 9 + r_.Between(0, 5) + r_.Between(0, 4));
    const std::vector<int> years = EligibleYears(race);
    std::vector<int> taken;
    // The growing list is passed back in, which keeps a horse from being picked twice for the
    // race. All picks are made before the loop below takes references to horses, since a pick may
    // add a horse and move the vector.
    for (int i = 0; i < n; ++i) taken.push_back(PickHorse(years, race.banei, dayNumber, taken));
    for (int i = 0; i < n; ++i) {
      Runner runner;
      runner.horse = taken[static_cast<std::size_t>(i)];
      runner.number = i + 1;
      runner.bracket = BracketOf(i + 1, n);
      runner.jockey = race.banei ? r_.Pick(baneiJockeys_) : r_.Pick(flatJockeys_);
      const Horse& h = area_.horses[static_cast<std::size_t>(runner.horse)];
      const Person& jockey = area_.jockeys[static_cast<std::size_t>(runner.jockey)];
      const int age = static_cast<int>(race.date.year()) - static_cast<int>(h.birth.year());
      // Ban'ei loads depend on ability and are cut to steps of 10 between 480 and 1000: ability
      // 0.5 and a draw of 25 give 655, which becomes 650.
      if (race.banei) {
        runner.burden =
            std::clamp((600 + static_cast<int>(h.ability * 60) + r_.Between(-40, 120)) / 10 * 10, 480, 1000);
      } else if (race.juryo == 1) {
        runner.burden = r_.Between(100, 118) * 5;
      } else {
        // The base goes by age, less 20 for sex 2 and 10 for each apprentice step: a
        // three-year-old of sex 2 under an apprentice of step 1 carries 560 - 20 - 10 = 530. Local
        // racing replaces this with a drawn load.
        runner.burden = (age <= 2 ? 550 : age == 3 ? 560 : 580) - (h.sex == 2 ? 20 : 0) - jockey.apprentice * 10;
        if (!central()) runner.burden = 540 + r_.Between(0, 3) * 10 - (h.sex == 2 ? 20 : 0);
      }
      runner.blinker = r_.Percent(10) ? 1 : 0;
      // A last weight of 0 marks a horse that has not run yet, so there is no change to show and
      // the weight is drawn around its base weight.
      if (h.lastWeight == 0) {
        runner.firstRun = true;
        runner.weight = race.banei ? h.baseWeight + r_.Between(-20, 20) : h.baseWeight + 2 * r_.Between(-4, 4);
        runner.sign = ' ';
        runner.change = 0;
      } else {
        const int change = race.banei ? r_.Between(-25, 25) : (central() ? 2 * r_.Between(-5, 5) : r_.Between(-9, 9));
        runner.weight = std::clamp(h.lastWeight + change, race.banei ? 700 : 360, race.banei ? 1300 : 620);
        // Taken after the limits are applied, so that sign and change agree with the weight shown:
        // 618 plus a drawn 6 is held at 620 and gives '+' and 2.
        const int diff = runner.weight - h.lastWeight;
        runner.sign = diff > 0 ? '+' : (diff < 0 ? '-' : ' ');
        runner.change = diff < 0 ? -diff : diff;
      }
      race.runners.push_back(std::move(runner));
    }
    // Chances of winning, over the horses that will start.
    double total = 0;
    for (auto& runner : race.runners) {
      const Horse& h = area_.horses[static_cast<std::size_t>(runner.horse)];
      // The exponential keeps every chance above zero and makes ability count by ratio: one more
      // point of ability multiplies the strength by about 3.7. The values are then divided by
      // their sum so that they add up to 1.
      runner.strength = std::exp(1.3 * h.ability + 0.35 * r_.Normal());
      total += runner.strength;
    }
    for (auto& runner : race.runners) runner.strength /= total;
    // At this point no runner is marked abnormal, so these are odds over the full field. Results
    // works them out again once horses have dropped out.
    SetOdds(race);
    // Mining predictions (time type in hundredths, match type in tenths).
    const int expected = WinnerTime(race, false) * 10;
    // Predictions lean on ability with some noise: one point of ability is worth 40 hundredths of
    // a second and 120 in the score. The expected time is drawn without noise, so all runners
    // share one base.
    for (auto& runner : race.runners) {
      const Horse& h = area_.horses[static_cast<std::size_t>(runner.horse)];
      runner.predicted =
          std::max(1000, expected - static_cast<int>(h.ability * 40) + static_cast<int>(r_.Normal() * 30) + 60);
      runner.score = std::clamp(550 + static_cast<int>(h.ability * 120 + r_.Normal() * 40), 100, 999);
    }
  }

  // Winning time in tenths of a second from distance and a typical speed: 1600 m at 16.6 m/s gives
  // 964, or 96.4 s. With noise it varies by about 1.2 percent; without it nothing is drawn. Ban'ei
  // times do not come from the distance.
  int WinnerTime(const Race& race, bool noise) {
    if (race.banei) return 1100 + (noise ? r_.Between(-150, 400) : 100);
    double speed = 16.0;
    // The order of the tests matters: tracks from 51 on are taken first, then turf in both areas,
    // so only local dirt gets 15.6 and central dirt keeps 16.0.
    if (race.track >= 51)
      speed = 13.9;
    else if (race.track <= 22)
      speed = 16.6;
    else if (!central())
      speed = 15.6;
    const double t = race.distance / speed * 10.0 * (1.0 + (noise ? 0.012 * r_.Normal() : 0.0));
    return static_cast<int>(std::lround(t));
  }

  // Turns the gap to the horse in front, in tenths of a second, into a code that is always three
  // characters wide. Gaps of 13 to 17 give "Z  " and 18 or more "T  ".
  std::string MarginCode(int gap) {
    if (gap <= 0) return r_.Pick(std::vector<std::string>{"H  ", "A  ", "K  "});
    switch (gap) {
      case 1:
        return r_.Pick(std::vector<std::string>{" 12", " 34"});
      case 2:
        return r_.Pick(std::vector<std::string>{"1  ", "114"});
      case 3:
        return r_.Pick(std::vector<std::string>{"112", "134"});
      case 4:
        return "2  ";
      case 5:
        return r_.Pick(std::vector<std::string>{"212", "3  "});
      case 6:
      case 7:
        return r_.Pick(std::vector<std::string>{"312", "4  "});
      case 8:
      case 9:
        return r_.Pick(std::vector<std::string>{"5  ", "6  "});
      case 10:
      case 11:
      case 12:
        return r_.Pick(std::vector<std::string>{"7  ", "8  ", "9  "});
      default:
        return gap >= 18 ? "T  " : "Z  ";
    }
  }

  // The gap to the horse in front in tenths of a second, mostly small: three in four are 3 or
  // less. Ban'ei gaps are four times as wide.
  int Gap(bool banei) {
    const int roll = r_.Between(0, 99);
    int gap = roll < 22   ? 0
              : roll < 45 ? 1
              : roll < 62 ? 2
              : roll < 74 ? 3
              : roll < 84 ? r_.Between(4, 5)
              : roll < 93 ? r_.Between(6, 9)
                          : r_.Between(10, 25);
    return banei ? gap * 4 : gap;
  }

  // Odds and popularity from the chances of the horses that start.
  static void SetOdds(Race& race) {
    // Clears popularity and odds for everyone first, so that horses which no longer start end up
    // with 0 even if they had odds before.
    std::vector<Runner*> starters;
    for (auto& runner : race.runners) {
      runner.popularity = 0;
      runner.odds10 = 0;
      if (runner.abnormal != 1 && runner.abnormal != 2) starters.push_back(&runner);
    }
    double total = 0;
    for (Runner* s : starters) total += s->strength;
    for (Runner* s : starters) {
      // Scales the chances to add up to 1 over the starters again, which makes a second call after
      // a scratching give correct shares.
      s->strength /= total;
      // Odds times ten with a fifth held back: a chance of 0.25 gives 32, that is 3.2. The limits
      // keep them between 1.1 and 999.9.
      s->odds10 = std::clamp(static_cast<int>(std::lround(8.0 / s->strength)), 11, 9999);
    }
    std::vector<Runner*> byOdds = starters;
    // The sort is stable, so horses with equal odds are ranked by their number.
    std::stable_sort(byOdds.begin(), byOdds.end(),
                     [](const Runner* a, const Runner* b) { return a->odds10 < b->odds10; });
    for (std::size_t i = 0; i < byOdds.size(); ++i) byOdds[i]->popularity = static_cast<int>(i) + 1;
  }

  // Finishing order, times, margins, corners and odds of a finished race. `forced`: 1 a dead
  // heat for first, 3 a dead heat for third, 9 a scratched and an excluded horse.
  void Results(Race& race, int forced) {
    // The steps depend on each other: scratchings come first, then odds over the horses left, then
    // the order, the times, and last the corners and laps, which need the order and the winner's
    // time.
    const int n = static_cast<int>(race.runners.size());
    if (forced == 9 || r_.Percent(2.5)) race.runners[static_cast<std::size_t>(r_.Between(0, n - 1))].abnormal = 1;
    if (forced == 9 || r_.Percent(0.8)) {
      // Looks for a horse that is not already scratched, so that one horse does not get both
      // marks. It gives up after ten tries.
      for (int attempt = 0; attempt < 10; ++attempt) {
        Runner& x = race.runners[static_cast<std::size_t>(r_.Between(0, n - 1))];
        if (x.abnormal == 0) {
          x.abnormal = 2;
          break;
        }
      }
    }
    SetOdds(race);
    std::vector<Runner*> starters;
    for (auto& runner : race.runners) {
      if (runner.abnormal == 0) starters.push_back(&runner);
    }
    for (Runner* s : starters) {
      // Ability also feeds the odds, so favourites tend to do well, but the separate noise lets
      // outsiders win.
      s->performance = area_.horses[static_cast<std::size_t>(s->horse)].ability + 0.9 * r_.Normal();
    }
    std::vector<Runner*> order = starters;
    std::stable_sort(order.begin(), order.end(),
                     [](const Runner* a, const Runner* b) { return a->performance > b->performance; });
    if (order.size() >= 4 && forced == 0 && r_.Percent(0.8)) {
      // Starting at 1 keeps the winner in the race. The horse is taken out of the order and so
      // gets no place or time, though it did start and keeps its odds.
      const std::size_t stop = static_cast<std::size_t>(r_.Between(1, static_cast<int>(order.size()) - 1));
      order[stop]->abnormal = 4;
      order.erase(order.begin() + static_cast<std::ptrdiff_t>(stop));
    }
    int tieAt = 0;  // a dead heat between places tieAt and tieAt + 1
    if (forced == 1 || forced == 3)
      tieAt = forced;
    else if (order.size() >= 4 && r_.Percent(0.3))
      tieAt = r_.Percent(50) ? 1 : 3;
    // A dead heat needs a horse behind the tied place, so it is dropped when too few are left.
    if (static_cast<int>(order.size()) < tieAt + 1) tieAt = 0;
    int time = WinnerTime(race, true);
    for (std::size_t i = 0; i < order.size(); ++i) {
      Runner& x = *order[i];
      x.arrival = static_cast<int>(i) + 1;
      x.finish = x.arrival;
      if (i > 0) {
        const bool tied = static_cast<int>(i) == tieAt;
        // The last two places may fall up to 6 further back. Times add up along the order, so no
        // horse is faster than the one before it.
        const int gap = tied ? 0 : Gap(race.banei) + (i + 3 > order.size() ? r_.Between(0, 6) : 0);
        time += gap;
        x.margin = tied ? "D  " : MarginCode(gap);
        // The tied horse shares the place before it and the next one keeps its own count, which
        // gives 1, 1, 3 for a dead heat for first.
        if (tied) x.finish = order[i - 1]->finish;
      }
      x.time = time;
    }
    // A demoted horse: second past the post, placed third.
    if (order.size() >= 4 && tieAt == 0 && forced == 0 && r_.Percent(0.3)) {
      // Only the official places are swapped; arrival and time still show the order at the post.
      // It is left out when there is a dead heat, whose shared places it would mix up.
      order[1]->abnormal = 7;
      order[1]->finish = 3;
      order[2]->finish = 2;
    }
    const int winnerTime = order.empty() ? 0 : order[0]->time;
    const int secondTime = order.size() > 1 ? order[1]->time : winnerTime;
    for (Runner* x : order) {
      // The winner gets his lead over the second as a negative value and the others their distance
      // behind him: times 964 and 966 give -2 and 2.
      x->timeDiff = x == order[0] ? -(secondTime - winnerTime) : x->time - winnerTime;
      // Ban'ei races and tracks from 51 on have no closing time. Elsewhere it grows with the
      // place: third on central turf gets 339 to 359.
      if (race.banei || race.track >= 51)
        x->last3 = 0;
      else
        x->last3 = (race.track <= 22 ? 335 : 365) + (x->arrival - 1) * 2 + r_.Between(0, 20) + (central() ? 0 : 25);
    }
    Corners(race, order);
    Laps(race, winnerTime);
  }

  // Makes up the order at each corner from the final result, and from the first of them each
  // runner's running style.
  void Corners(Race& race, const std::vector<Runner*>& order) {
    int corners;
    if (race.banei || race.track >= 51 || race.track == 10)
      corners = 0;
    else if (race.distance < 1600)
      corners = 2;
    else
      corners = 4;
    for (int c = 0; c < corners; ++c) {
      // Shorter races have only the last two corners, numbered 3 and 4.
      const int number = corners == 2 ? c + 3 : c + 1;
      std::vector<std::pair<double, Runner*>> at;
      // The noise shrinks towards the finish, from a factor of 1.6 at the first of four corners to
      // 0.4 at the last, so the field gradually settles into its final order. The horse number
      // only breaks near ties.
      for (Runner* x : order)
        at.emplace_back(x->performance + r_.Normal() * 0.4 * (corners - c) - x->number * 0.001, x);
      // Horses that stopped are not in the order but did run, so they are added here far behind
      // everyone else.
      for (auto& runner : race.runners) {
        if (runner.abnormal == 4) at.emplace_back(-10.0 + r_.Unit(), &runner);
      }
      std::stable_sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      std::string text;
      for (std::size_t i = 0; i < at.size(); ++i) {
        at[i].second->corners[static_cast<std::size_t>(number - 1)] = static_cast<int>(i) + 1;
        // Every third horse is set off by a dash, which gives texts like "5,2,8-1,4".
        if (i > 0) text += (i % 3 == 0) ? "-" : ",";
        text += std::to_string(at[i].second->number);
      }
      // The race fills its corner slots from 0 on, while each runner's position is stored under
      // the corner number. With two corners the race uses slots 0 and 1 and the runners 2 and 3.
      race.cornerNumbers[static_cast<std::size_t>(c)] = number;
      race.cornerOrders[static_cast<std::size_t>(c)] = text;
    }
    const int starters = static_cast<int>(order.size());
    for (Runner* x : order) {
      int first = 0;
      for (int c : x->corners) {
        if (c > 0) {
          first = c;
          break;
        }
      }
      // No corner position is known in races without corners, so a random one stands in and every
      // horse still gets a style.
      if (first == 0) first = r_.Between(1, std::max(1, starters));
      // The leader gets 1 and the rest are split by thirds of the field: with 12 horses, places 2
      // to 4 give 2, 5 to 8 give 3 and later ones 4.
      x->style = first == 1 ? 1 : (first * 3 <= starters ? 2 : (first * 3 <= starters * 2 ? 3 : 4));
    }
  }

  void Laps(Race& race, int winnerTime) {
    if (race.banei) return;
    if (race.track >= 51) {
      // These races get the winner's average time per mile of 1609 m in place of laps: 2158 over
      // 3000 m gives 1157.
      race.mileTime = static_cast<int>(std::lround(winnerTime * 1609.0 / race.distance));
      return;
    }
    // One lap per 200 m, with any odd stretch as a shorter lap at the start: 1500 m gives eight
    // laps, the first of 100 m. More than 25 are cut off.
    const int count = std::min(25, (race.distance + 199) / 200);
    const int partial = race.distance % 200;
    int rest = winnerTime;
    int from = 0;
    if (partial != 0) {
      race.laps[0] = static_cast<int>(std::lround(winnerTime * static_cast<double>(partial) / race.distance));
      rest -= race.laps[0];
      from = 1;
    }
    const int full = count - from;
    for (int i = from; i < count; ++i) {
      const int left = count - i;
      if (left == 1) {
        // The last lap takes whatever time is left, so the laps always add up to the winner's
        // time, and for that reason it is not limited like the others.
        race.laps[static_cast<std::size_t>(i)] = rest;
        break;
      }
      // Starts from the even pace for the time still left, so earlier deviations are spread over
      // the later laps. The first two full laps are made faster.
      const int lap = rest / left + r_.Between(-4, 4) + (i == from ? -8 : 0) + (i == from + 1 ? -3 : 0);
      race.laps[static_cast<std::size_t>(i)] = std::clamp(lap, 95, 150);
      rest -= race.laps[static_cast<std::size_t>(i)];
    }
    if (full <= 0) return;
    auto sum = [&](int from, int count) {
      int s = 0;
      for (int i = from; i < from + count; ++i) s += race.laps[static_cast<std::size_t>(i)];
      return s;
    };
    // With fewer than four laps the four-lap sums would reach outside the race, so the sectional
    // times are left unset.
    if (count >= 4) {
      race.front3 = sum(0, 3);
      race.front4 = sum(0, 4);
      race.last3 = sum(count - 3, 3);
      race.last4 = sum(count - 4, 4);
    }
  }

  // -- races of the variations ----------------------------------------------------------------

  std::string UnusedCourse(Date date, const std::vector<std::string>& used) const {
    // Returns the first course that is not in the list, or an empty text when all are taken;
    // callers must check for that.
    if (central()) {
      for (int c = 1; c <= 10; ++c) {
        if (std::find(used.begin(), used.end(), TwoDigits(c)) == used.end()) return TwoDigits(c);
      }
    } else {
      for (const char* c : kLocalCourses) {
        if (std::find(used.begin(), used.end(), c) == used.end()) return c;
      }
    }
    return "";
  }

  // Adds a horse and races that are not part of any race day. Ran is not called for these races,
  // so they leave the horses' weights and run counts unchanged.
  void MakeExtras() {
    // A horse that never races.
    Horse extra = area_.horses.empty() ? Horse{} : area_.horses.front();
    extra.names = names_.Horse(r_);
    // The copy of the first horse needs a number of its own; 90000 further on lies beyond the
    // serials as long as there are fewer horses than that. It joins no birth-year pool, so
    // PickHorse cannot find it.
    extra.ketto += 90000;
    extra.extra = true;
    extra.lastWeight = 0;
    extra.runs = 0;
    extra.styles = {};
    area_.extraHorse = static_cast<int>(area_.horses.size());
    area_.horses.push_back(extra);
    if (!haveLastDay_ || area_.mainRace < 0) return;
    const int dayNumber = DaysBetween(CalendarEpoch(), lastDay_);
    const std::string unused = UnusedCourse(lastDay_, lastDayCourses_);
    // The main race again under a wrong key (a course that did not race that day).
    if (!unused.empty()) {
      // A full copy with runners and results; only the course differs, and that alone changes the
      // key.
      Race z = area_.races[static_cast<std::size_t>(area_.mainRace)];
      z.course = unused;
      z.extra = true;
      area_.deletedRace = static_cast<int>(area_.races.size());
      area_.races.push_back(std::move(z));
    }
    Meeting m;
    m.kai = 1;
    m.nichime = 1;
    m.races = 12;
    if (central()) {
      // A local race of central horses, delivered by the central link with data kind 'A'.
      m.course = "44";
      Race a = CentralRace(lastDay_, m, 11, 0);
      a.start = "2010";
      a.extra = true;
      // Counts as the day after the last race day, so horses that ran on that day have a gap of 1
      // and can be taken when rested ones run short.
      AddRunners(a, dayNumber + 1);
      Results(a, 0);
      area_.otherKindRace = static_cast<int>(area_.races.size());
      area_.races.push_back(std::move(a));
      // An overseas race (data kind 'B'), its course a country code.
      m.course = "A6";
      Race b = CentralRace(lastDay_, m, 11, 0);
      b.extra = true;
      AddRunners(b, dayNumber + 1);
      Results(b, 0);
      area_.overseasRace = static_cast<int>(area_.races.size());
      area_.races.push_back(std::move(b));
    } else if (!unused.empty()) {
      std::vector<std::string> used = lastDayCourses_;
      // The course given to the wrong-key race counts as used too, so the two extra races get
      // different keys.
      used.push_back(unused);
      m.course = UnusedCourse(lastDay_, used);
      if (!m.course.empty()) {
        Race b = LocalRace(lastDay_, m, 12, 0);
        b.extra = true;
        AddRunners(b, dayNumber + 1);
        Results(b, 0);
        area_.otherKindRace = static_cast<int>(area_.races.size());
        area_.races.push_back(std::move(b));
      }
    }
  }

 private:
  const GeneratorOptions& options_;
  Side side_;
  World& world_;
  // Refers to the central or local part inside world_, so both names reach the same data.
  AreaData& area_;
  Random r_;
  Names names_;
  // Counts on over flat and Ban'ei horses alike and is never reset, which keeps registration
  // numbers within an area distinct.
  int serial_ = 0;
  std::vector<int> baneiJockeys_, flatJockeys_;
  // Indexes into area_.horses by birth year, kept apart because flat and Ban'ei horses never meet
  // in a race.
  std::map<int, std::vector<int>> flatByYear_, baneiByYear_;
  RaceSlot mainSlot_{};
  std::optional<RaceSlot> cancelledSlot_, storedASlot_;
  Date lastDay_{};
  std::vector<std::string> lastDayCourses_;
  bool haveLastDay_ = false;
};

}  // namespace

// Horses that stopped or were placed lower did start and are counted; only abnormal 1 and 2 are
// left out.
int Race::Starters() const {
  int n = 0;
  for (const auto& r : runners) n += (r.abnormal == 1 || r.abnormal == 2) ? 0 : 1;
  return n;
}

// Horses with a place at the post, so those that stopped on the way are left out as well as the
// non-starters.
int Race::Arrived() const {
  int n = 0;
  for (const auto& r : runners) n += r.arrival > 0 ? 1 : 0;
  return n;
}

// Two races are the same to the import if date, course and number agree, so the extra races must
// differ in one of these.
std::string Race::Key() const { return DateText(date) + course + TwoDigits(number); }

// The shared lists must be complete before an area is built, because horses are given sires, dams,
// breeders and owners by index.
World BuildWorld(const GeneratorOptions& options) {
  World world;
  Names names;
  const int baseYear = static_cast<int>(options.today.year());
  {
    Random random(options.seed, kPedigreeStream);
    world.pedigree = BuildPedigree(random, names, baseYear);
  }
  {
    Random random(options.seed, kPeopleStream);
    // The last of the 151 breeders is reserved for deletion, and NewHorse leaves him out by his
    // position, so nothing may be added behind him. Codes go up in steps of 7, from 1000 to 2050.
    for (int i = 0; i < 151; ++i) {
      Breeder b;
      b.code = 1000 + i * 7;
      b.farm = names.Breeder(random);
      b.address = names.Prefecture(random);
      world.breeders.push_back(std::move(b));
    }
    world.extraBreeder = static_cast<int>(world.breeders.size()) - 1;
    for (int i = 0; i < 250; ++i) world.owners.push_back({100001 + i * 3, names.Owner(random)});
  }
  // Each area starts from the names used so far, so that its horses do not depend on whether
  // the other area is made too.
  if (options.central) AreaBuilder(options, Side::Central, world, names).Build();
  if (options.local) AreaBuilder(options, Side::Local, world, names).Build();
  return world;
}

}  // namespace gen
