#pragma once
// The content of a synthetic data set before it becomes records: the breeding horses and sire
// lines, the people, the racing horses of each area and every race with its runners and
// results. Everything is made from the seed; nothing here writes a file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/GeneratorNames.h"
#include "tools/GeneratorOptions.h"
#include "tools/GeneratorPedigree.h"
#include "tools/GeneratorRecord.h"

namespace gen {

enum class Side { Central, Local };

struct Person {
  int code = 0;
  PersonName name;
  int region = 1;    // 東西所属コード
  std::string area;  // 招待地域名, Shift-JIS
  int apprentice = 0;
  Date birth{};
  Date licensed{};
};

struct Breeder {
  int code = 0;  // written as eight digits
  Names::Farm farm;
  std::string address;
};

struct Owner {
  int code = 0;
  std::string name;
};

// A racing horse (UM central, NU local).
struct Horse {
  std::int64_t ketto = 0;
  NameForms names;
  Date birth{};
  int sex = 1;  // 1 牡, 2 牝, 3 セン
  char breed = '1';
  int color = 3;
  int mark = 0;   // 馬記号コード
  int sire = -1;  // pedigree indexes; -1 for Ban'ei horses, whose parents are named only
  int dam = -1;
  std::string sireName, damName, damSireName, sireSireName;  // Ban'ei: names without breeding records
  int trainer = 0;                                           // indexes
  int owner = 0;
  int breeder = 0;
  int region = 1;
  std::string hometown;
  Date registered{};
  double ability = 0;
  int baseWeight = 480;
  bool extra = false;  // never races; its record is deleted later
  // The racing so far, while the races are made in date order.
  int lastWeight = 0;
  int lastRunDay = -100000;
  int runs = 0;
  std::array<int, 4> styles{};
};

struct Runner {
  int horse = 0;
  int bracket = 0;
  int number = 0;
  int jockey = 0;
  int burden = 0;  // tenths of a kilogram; whole kilograms for Ban'ei
  int blinker = 0;
  int weight = 0;  // 0: not announced
  char sign = ' ';
  int change = 0;
  bool firstRun = false;
  int abnormal = 0;  // 異常区分コード
  int arrival = 0;
  int finish = 0;
  int time = 0;  // tenths of a second
  std::string margin = "   ";
  std::array<int, 4> corners{};  // by corner number 1 .. 4
  int popularity = 0;
  int odds10 = 0;
  int last3 = 0;
  int timeDiff = 0;
  int style = 0;
  double strength = 0;  // chance of winning, over the starters
  double performance = 0;
  int predicted = 0;  // mining time type, hundredths of a second
  int score = 0;      // mining match type, tenths
};

enum class RaceState { Finished, Upcoming, Cancelled };

struct Race {
  Side side = Side::Central;
  bool banei = false;
  Date date{};
  std::string course;
  int kai = 1;
  int nichime = 1;
  int number = 1;
  std::string name, name10, name3;  // Shift-JIS
  int jushoKai = 0;
  char grade = ' ';
  int shubetsu = 0;
  std::string kigo = "000";
  int juryo = 3;
  int joken = 0;
  std::string condition;  // 競走条件名称, Shift-JIS
  int distance = 1600;
  int track = 17;
  std::string courseKubun = "  ";
  std::array<int, 7> prize{};  // hundreds of yen
  std::string start = "1000";  // hhmm
  int weather = 1;
  int turfGoing = 1;
  int dirtGoing = 1;
  int moisture = 0;  // Ban'ei: tenths of a percent
  std::vector<Runner> runners;
  RaceState state = RaceState::Finished;
  char liveKind = '7';  // today's finished races: the data kind of their live results
  bool today = false;
  std::array<int, 25> laps{};
  int mileTime = 0;
  int front3 = 0, front4 = 0, last3 = 0, last4 = 0;
  std::array<int, 4> cornerNumbers{};  // slot -> corner number, 0 unused
  std::array<std::string, 4> cornerOrders;
  // A race made for the variations only: not part of the main data.
  bool extra = false;

  int Starters() const;
  int Arrived() const;
  std::string Key() const;  // yyyymmdd + course + race number, 12 characters
};

struct AreaData {
  Side side = Side::Central;
  std::vector<Horse> horses;
  std::vector<Person> jockeys;
  std::vector<Person> trainers;
  std::vector<Race> races;     // main data in date, course, number order; extras at the end
  std::vector<Date> raceDays;  // finished race days in date order (today not included)
  Date today{};
  bool live = false;
  bool racingDay = false;
  // Special races (indexes into races, -1 when the set is too small).
  int mainRace = -1;       // a finished race whose records come again in the variations
  int cancelledRace = -1;  // entries only; cancelled by the variations
  int deletedRace = -1;    // extra: a race with a wrong key, deleted by the variations
  int deadHeatFirst = -1;
  int deadHeatThird = -1;
  int scratchRace = -1;
  int otherKindRace = -1;  // extra: central 'A' (a local race), local 'B'
  int overseasRace = -1;   // extra, central: 'B' (overseas)
  int storedARace = -1;    // local: a finished race stored with data kind 'A'
  int extraHorse = -1;
  int extraJockey = -1;
};

struct World {
  Pedigree pedigree;
  std::vector<Breeder> breeders;
  std::vector<Owner> owners;
  int extraBreeder = -1;
  AreaData central;
  AreaData local;
};

World BuildWorld(const GeneratorOptions& options);

}  // namespace gen
