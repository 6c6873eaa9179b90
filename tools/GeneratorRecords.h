#pragma once
// The record layouts: one function per record kind, from the world's content to the record
// line. Positions are the published layouts' 1-based byte positions.

#include <string>

#include "tools/GeneratorOdds.h"
#include "tools/GeneratorRecord.h"
#include "tools/GeneratorWorld.h"

namespace gen {

// "MMDDhhmm" of an announcement.
std::string Announced(Date date, int hour, int minute);

// Races and runners. `results` writes the finishing fields; without it they stay empty (entries).
Record RaceRecord(const Race& race, char dataKind, Date created, bool results);  // RA
Record RunnerRecord(const World& world, const AreaData& area, const Race& race, const Runner& runner, char dataKind,
                    Date created, bool results);                                                 // SE
Record PayoutRecord(const Race& race, const RacePayouts& payouts, char dataKind, Date created);  // HR

// Horses and people.
Record HorseRecord(const World& world, const AreaData& area, const Horse& horse, char dataKind,
                   Date created);                                                         // UM, NU
Record BreedingRecord(const Pedigree& pedigree, int horse, char dataKind, Date created);  // HN
Record LineRecord(const Pedigree& pedigree, int line, char dataKind, Date created);       // BT
Record JockeyRecord(const Person& jockey, char dataKind, Date created);                   // KS
Record TrainerRecord(const Person& trainer, char dataKind, Date created);                 // CH
Record BreederRecord(const Breeder& breeder, char dataKind, Date created);                // BR

// Odds: kind "O1" .. "O6" or "OA"; `onSale` false writes the sale flags off and no items.
Record OddsRecord(std::string_view kind, const Race& race, const RaceOdds& odds, char dataKind, Date created,
                  const std::string& announced, bool onSale);

// Mining (central): time type and match type.
Record MiningTimeRecord(const Race& race, char dataKind, Date created, const std::string& hhmm);   // DM
Record MiningMatchRecord(const Race& race, char dataKind, Date created, const std::string& hhmm);  // TM
// "hhmm" of a race's last prediction (data kind 3, 直前予想): half an hour before its post,
// once the weights are out.
std::string LastMiningTime(const Race& race);

// Live announcements.
// WE: change 1 first announcement, 2 weather, 3 going; the going is the moisture at Ban'ei.
Record WeatherRecord(const Race& firstRace, char dataKind, Date created, const std::string& announced, int change,
                     int weather, int turfGoing, int dirtGoing);
Record WeightRecord(const AreaData& area, const Race& race, char dataKind, Date created,
                    const std::string& announced);  // WH
Record ScratchRecord(const AreaData& area, const Race& race, const Runner& runner, char dataKind, Date created,
                     const std::string& announced);  // AV
Record JockeyChangeRecord(const AreaData& area, const Race& race, const Runner& runner, const Person& after,
                          int burdenAfter, char dataKind, Date created, const std::string& announced);  // JC
Record StartTimeRecord(const Race& race, const std::string& newStart, char dataKind, Date created,
                       const std::string& announced);  // TC
Record CourseChangeRecord(const Race& race, int distance, int track, char dataKind, Date created,
                          const std::string& announced);  // CC

// Kinds the program's stores do not take (their files are skipped): schedules and special
// registrations; only the head and the race key are filled.
Record ScheduleRecord(const Race& firstRace, char dataKind, Date created);  // YS
Record SpecialEntryRecord(const Race& race, char dataKind, Date created);   // TK

}  // namespace gen
