#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/race/RaceTestSupport.h"
#include "tests/support/Fifo.h"

namespace {

class RaceOdds : public RaceFixture {
 protected:
  // Races 05-10 .. 05-12 of 2024-06-01 in every central day file; race 11 is the one read.
  void WriteDay(const std::vector<std::string>& patchedO1 = {}) {
    std::vector<std::string> records;
    for (int number : {10, 11, 12}) {
      const gen::Race race = MakeGenRace("05", number, number == 11 ? 16 : 10);
      const gen::RaceOdds odds = gen::ComputeOdds(race);
      if (number == 11) {
        race11_ = race;
        odds11_ = odds;
      }
      for (const char* kind : {"O1", "O2", "O3", "O4", "O5", "O6"}) records.push_back(Record(kind, race, odds));
    }
    for (const std::string& r : patchedO1) records.push_back(r);
    WriteDayLines(records);
    SetKey("05", 11);
  }
  gen::Race race11_;
  gen::RaceOdds odds11_;

  // Races 05-10 and 05-11 of 16 runners, and the path of their O1 day file, its folder made.
  struct TwoRaces {
    gen::Race r10, r11;
    gen::RaceOdds odds10, odds11;
    std::filesystem::path file;
  };
  TwoRaces MakeTwoRaces() {
    TwoRaces t{MakeGenRace("05", 10, 16), MakeGenRace("05", 11, 16), {}, {}, tmp_.path() / "db" / "JRA" / "O1" / "2024" / "0601.DAT"};
    t.odds10 = gen::ComputeOdds(t.r10);
    t.odds11 = gen::ComputeOdds(t.r11);
    std::filesystem::create_directories(t.file.parent_path());
    return t;
  }
  // Rewrites the file in place and sets its times back to what they were.
  static void RewriteKeepingTimes(const std::filesystem::path& file, const std::string& text) {
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
};

// What the day file gives for a slot: its odds, the nines of the field for all zeros.
int Expected(const gen::OddsSlot& s, int nines) { return s.odds == 0 ? nines : s.odds; }

TEST_F(RaceOdds, EveryTableHoldsTheGeneratedOdds) {
  WriteDay();
  ASSERT_EQ(race_->LoadOddsJRA(), 0);
  for (int b = 1; b <= 8; ++b) EXPECT_TRUE(race_->IsHatsubai(static_cast<std::uint8_t>(b))) << b;
  EXPECT_EQ(race_->OddsDataKubun, "1");
  struct Table {
    int bakenShubetsu;
    const std::vector<gen::OddsSlot>* slots;
    int nines;
  };
  const Table tables[] = {
      {1, &odds11_.win, 9999},          {2, &odds11_.place, 9999},   {3, &odds11_.bracket, 99999},
      {4, &odds11_.quinella, 999999},   {5, &odds11_.wide, 99999},   {6, &odds11_.exacta, 999999},
      {7, &odds11_.trio, 999999},       {8, &odds11_.trifecta, 9999999},
  };
  for (const Table& t : tables) {
    int checked = 0;
    for (const gen::OddsSlot& s : *t.slots) {
      if (!s.used || !s.sold) continue;
      std::string text;
      double odds = -1, ritsu = -1;
      ASSERT_TRUE(race_->GetOdds(static_cast<std::uint8_t>(t.bakenShubetsu), static_cast<std::uint8_t>(s.horses[0]),
                                 static_cast<std::uint8_t>(s.horses[1]), static_cast<std::uint8_t>(s.horses[2]),
                                 text, odds, ritsu));
      EXPECT_DOUBLE_EQ(odds, Expected(s, t.nines) / 10.0) << t.bakenShubetsu << " " << text;
      ++checked;
    }
    EXPECT_GT(checked, 0) << t.bakenShubetsu;
  }
  for (int h = 1; h <= 16; ++h) EXPECT_EQ(race_->OddsTansho(h).Ninki, odds11_.win[h - 1].popularity) << h;
}

TEST_F(RaceOdds, BlankZeroDashStarAndShortFields) {
  // A later line of the same race replaces the generated one (later announcement time).
  gen::Race race = MakeGenRace("05", 11, 16);
  gen::RaceOdds odds = gen::ComputeOdds(race);
  std::string o1 = gen::OddsRecord("O1", race, odds, '1', race.date, "06010945", true).bytes();
  Put(o1, 44 + 8 * 2, "030000");    // 単勝 horse 3: all zeros
  Put(o1, 44 + 8 * 3, "04----");    // 単勝 horse 4: dashes
  Put(o1, 44 + 8 * 4, "05****");    // 単勝 horse 5: stars
  Put(o1, 44 + 8 * 5, "        ");  // 単勝 horse 6: an empty slot
  Put(o1, 604, "11-----");          // 枠連 1-1: dashes
  Put(o1, 604 + 9, "1200000");      // 枠連 1-2: all zeros
  WriteDay({o1});
  race_->OddsTansho(4).Odds = 77;
  race_->OddsTansho(5).Odds = 78;
  race_->OddsWakuren(1, 1).Odds = 79;
  ASSERT_EQ(race_->LoadBakenOddsJRA(1), 0);
  ASSERT_EQ(race_->LoadBakenOddsJRA(3), 0);
  EXPECT_EQ(race_->OddsTansho(3).Odds, 9999);
  EXPECT_EQ(race_->OddsTansho(4).Odds, 77);
  EXPECT_EQ(race_->OddsTansho(5).Odds, 78);
  EXPECT_EQ(race_->OddsTansho(6).Odds, 0);
  EXPECT_EQ(race_->OddsTansho(7).Odds, odds.win[6].odds);
  EXPECT_EQ(race_->OddsWakuren(1, 1).Odds, 79);
  EXPECT_EQ(race_->OddsWakuren(1, 2).Odds, 99999);
  EXPECT_EQ(LogText().find("エラー"), std::string::npos);
}

TEST_F(RaceOdds, ShortLineReadsBlanksBeyondItsEnd) {
  gen::Race race = MakeGenRace("05", 11, 16);
  gen::RaceOdds odds = gen::ComputeOdds(race);
  std::string o1 = Record("O1", race, odds).substr(0, 44 + 8 * 3 - 1);  // three 単勝 items
  std::filesystem::path file = tmp_.path() / "db" / "JRA" / "O1" / "2024" / "0601.DAT";
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomically(file, o1 + "\r\n"));
  SetKey("05", 11);
  ASSERT_EQ(race_->ReadOddsO1(0, 1), 0);
  EXPECT_TRUE(race_->IsHatsubai(1));
  for (int h = 1; h <= 3; ++h) EXPECT_EQ(race_->OddsTansho(h).Odds, odds.win[h - 1].odds) << h;
  EXPECT_EQ(race_->OddsTansho(4).Odds, 0);
}

// Whatever ends the lines of a day file (CR LF, LF, a lone CR, mixed, split across the reader's
// blocks), every race finds its own line; a FIFO in the file's place is refused, not waited on.
TEST_F(RaceOdds, AnyLineEndAndNoFifo) {
  const gen::Race r10 = MakeGenRace("05", 10, 16);
  const gen::Race r11 = MakeGenRace("05", 11, 16);
  const gen::RaceOdds odds10 = gen::ComputeOdds(r10);
  const gen::RaceOdds odds11 = gen::ComputeOdds(r11);
  const std::filesystem::path file = tmp_.path() / "db" / "JRA" / "O1" / "2024" / "0601.DAT";
  std::filesystem::create_directories(file.parent_path());
  const std::string a = Record("O1", r10, odds10);
  const std::string b = Record("O1", r11, odds11);
  // Padding lines long enough to put a CR LF across the reader's 128 KiB blocks.
  std::string filler(131071 - a.size() - 1, 'x');
  const std::string cases[] = {a + "\r\n" + b + "\r\n", a + "\n" + b + "\n", a + "\r" + b + "\r", a + "\r" + b,
                               filler + "\n" + a + "\r\n" + b + "\r", a + "\r\n\r\n" + b + "\n"};
  for (const std::string& text : cases) {
    ASSERT_TRUE(platform::WriteFileAtomically(file, text));
    for (const auto& [number, odds] : {std::pair{10, &odds10}, std::pair{11, &odds11}}) {
      SetKey("05", number);
      ASSERT_EQ(race_->ReadOddsO1(0, 1), 0) << number;
      EXPECT_EQ(race_->OddsTansho(1).Odds, odds->win[0].odds) << number << " " << text.size();
    }
  }
  std::filesystem::remove(file);
  ASSERT_TRUE(MakeFifo(file));
  SetKey("05", 11);
  int result = 0;
  ASSERT_TRUE(ReturnsWithoutWriter(file, [&] { result = race_->ReadOddsO1(0, 1); }));
  EXPECT_NE(result, 0);
}

// A day file rewritten in place, the race's line moved, with its size and times as before:
// the next load still reads the race's new line, and a removed line is no longer found.
TEST_F(RaceOdds, RewrittenDayFileIsReadAgain) {
  auto [r10, r11, odds10, odds11, file] = MakeTwoRaces();
  const auto rewrite = [&](const std::string& text) { RewriteKeepingTimes(file, text); };
  ASSERT_TRUE(platform::WriteFileAtomically(file, Record("O1", r10, odds10) + "\r\n" + Record("O1", r11, odds11) + "\r\n"));
  SetKey("05", 11);
  ASSERT_EQ(race_->ReadOddsO1(0, 1), 0);
  EXPECT_EQ(race_->OddsTansho(1).Odds, odds11.win[0].odds);
  odds11.win[0].odds += 7;
  rewrite(Record("O1", r11, odds11) + "\r\n" + Record("O1", r10, odds10) + "\r\n");
  ASSERT_EQ(race_->ReadOddsO1(0, 1), 0);
  EXPECT_EQ(race_->OddsTansho(1).Odds, odds11.win[0].odds);
  rewrite(Record("O1", r10, odds10) + "\r\n" + Record("O1", r10, odds10) + "\r\n");
  SetKey("05", 11);
  ASSERT_EQ(race_->ReadOddsO1(0, 1), 0);
  EXPECT_FALSE(race_->IsOddsLoaded());
  EXPECT_EQ(race_->OddsTansho(1).Odds, 0);
}

// A day file written more than two seconds ago is kept whole after its first read. A rewrite in
// place with its size and times set back, a replacement by rename and a removal are each seen
// by the next load.
TEST_F(RaceOdds, SettledDayFileKeptWholeFollowsEveryChange) {
  auto [r10, r11, odds10, odds11, file] = MakeTwoRaces();
  const auto day = [&] { return Record("O1", r10, odds10) + "\r\n" + Record("O1", r11, odds11) + "\r\n"; };
  const auto readsRace11 = [&](const char* step) {
    SetKey("05", 11);
    ASSERT_EQ(race_->ReadOddsO1(0, 1), 0) << step;
    EXPECT_EQ(race_->OddsTansho(1).Odds, odds11.win[0].odds) << step;
  };
  ASSERT_TRUE(platform::WriteFileAtomically(file, day()));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  readsRace11("first read");
  readsRace11("from the kept copy");

  odds11.win[0].odds += 7;
  RewriteKeepingTimes(file, day());
  readsRace11("rewritten in place, times set back");

  odds11.win[0].odds += 7;
  ASSERT_TRUE(platform::WriteFileAtomically(file, day()));
  readsRace11("replaced");

  std::filesystem::remove(file);
  SetKey("05", 11);
  ASSERT_EQ(race_->ReadOddsO1(0, 1), 0);
  EXPECT_FALSE(race_->IsOddsLoaded());
}

TEST_F(RaceOdds, PlaceAndWideFollowTheirSetting) {
  struct Case {
    std::uint8_t bakenShubetsu;
    std::uint8_t setting;
    const char* item;
    int expected;
  };
  const Case cases[] = {
      {2, 0, "010012002001", 12},       {2, 1, "010012002001", 16},      {2, 2, "010012002001", 20},
      {2, 1, "010015002001", 17},       {2, 3, "010012002001", 5},       {2, 2, "010000002001", 9999},
      {5, 0, "0102000120002501", 12},   {5, 1, "01020001500020001", 17}, {5, 2, "01020001200020001", 20},
      {5, 2, "01020000000020001", 99999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The other bet type's setting differs, so that reading the wrong one shows.
    const std::uint8_t other = static_cast<std::uint8_t>((c.setting + 1) % 3);
    config_->DenmaFukushoTekiyo = c.bakenShubetsu == 2 ? c.setting : other;
    config_->DenmaWideTekiyo = c.bakenShubetsu == 5 ? c.setting : other;
    _OddsCell& cell = c.bakenShubetsu == 2 ? race_->OddsFukusho(1) : race_->OddsWide(1, 2);
    cell.Odds = 5;
    EXPECT_TRUE(race_->SetOddsCell(c.bakenShubetsu, c.item));
    EXPECT_EQ(cell.Odds, c.expected);
  }
}

TEST_F(RaceOdds, ItemsThatAreIgnored) {
  const struct {
    std::uint8_t bakenShubetsu;
    const char* item;
  } cases[] = {
      {7, "0001020012340001"},  // ３連複 with horse 00
      {1, " 10012 01"},         // first character not a digit
      {4, "0102------001"},     // odds dashes
      {8, "010203*******0001"}, // odds stars
  };
  for (const auto& c : cases) EXPECT_TRUE(race_->SetOddsCell(c.bakenShubetsu, c.item)) << c.item;
  EXPECT_EQ(race_->OddsSanrenpuku(1, 2, 3).Odds, 0);
  EXPECT_EQ(LogText().find("エラー"), std::string::npos);
}

TEST_F(RaceOdds, OutOfRangeNumbersAreRefusedAndLogged) {
  const struct {
    std::uint8_t bakenShubetsu;
    const char* item;
  } cases[] = {
      {1, "25001201"},          {1, "00001201"},          {2, "290012002001"},
      {3, "9100123001"},        {4, "0201000123001"},     {4, "2425000123001"},
      {5, "01250012300150001"}, {6, "0125000123001"},     {6, "0000000123001"},
      {7, "230102000123001"},   {8, "01022500001230001"}, {4, "0a02000123001"},
  };
  for (const auto& c : cases) {
    race_->Hatsubai[c.bakenShubetsu] = 1;
    EXPECT_FALSE(race_->SetOddsCell(c.bakenShubetsu, c.item)) << c.item;
    EXPECT_EQ(race_->Hatsubai[c.bakenShubetsu], 0) << c.item;
  }
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "エラー : -999"), std::size(cases));
  EXPECT_NE(log.find("処理 : RaceClass - ３連単オッズ読込"), std::string::npos);
  EXPECT_NE(log.find("レース番号 = 0\r\n01\r\n02\r\n25\r\n0000123\r\n0001\r\n01022500001230001"), std::string::npos);
}

TEST_F(RaceOdds, BadItemOfOneTypeGoesOnBadWinItemStops) {
  gen::Race race = MakeGenRace("05", 11, 16);
  gen::RaceOdds odds = gen::ComputeOdds(race);
  std::string o2 = gen::OddsRecord("O2", race, odds, '1', race.date, "06010945", true).bytes();
  Put(o2, 41, "2a");  // first 馬連 item: a horse field that is no number
  WriteDay({o2});
  ASSERT_EQ(race_->LoadOddsJRA(), 0);
  EXPECT_FALSE(race_->IsHatsubai(4));
  EXPECT_TRUE(race_->IsHatsubai(5));  // O3 was read after the bad O2 item
  EXPECT_EQ(race_->OddsUmaren(1, 3).Odds, Expected(odds.quinella[1], 999999));

  race_->SetRace("05", 11, race_->KaisaiDate);
  std::string o1 = gen::OddsRecord("O1", race, odds, '1', race.date, "06011000", true).bytes();
  Put(o1, 44 + 8, "29");  // second 単勝 item: horse 29
  WriteDayLines({o1});
  EXPECT_EQ(race_->LoadOddsJRA(), -900);
  EXPECT_EQ(race_->OddsTansho(1).Odds, odds.win[0].odds);
  EXPECT_EQ(race_->OddsTansho(3).Odds, 0);
  EXPECT_EQ(race_->Hatsubai[4], 0);  // O2 not read
  EXPECT_EQ(Count(LogText(), "処理 : RaceClass - 単複枠オッズ読込"), 1u);
}

TEST_F(RaceOdds, NothingForTheRace) {
  struct Case {
    const char* name;
    bool write;
    std::string course;
    int raceNo;
    bool winOnSale;
  };
  const Case cases[] = {
      {"no day file", false, "05", 11, true},
      {"no line for the race", true, "06", 11, true},
      {"単勝 not on sale", true, "05", 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tmp_.path() / "db");
    if (c.write) {
      gen::Race race = MakeGenRace("05", 11, 16);
      gen::RaceOdds odds = gen::ComputeOdds(race);
      WriteDayLines({Record("O1", race, odds, c.winOnSale), Record("O2", race, odds)});
    }
    SetKey(c.course, c.raceNo);
    EXPECT_EQ(race_->LoadOddsJRA(), -902);
    EXPECT_FALSE(race_->IsOddsLoaded());
    EXPECT_FALSE(race_->Hatsubai[4]);  // O2 never read
    EXPECT_EQ(race_->LoadBakenOddsJRA(2), 0);
    EXPECT_EQ(race_->OddsFukusho(1).Odds, 0);
  }
  EXPECT_EQ(race_->LoadBakenOddsJRA(9), -900);
  EXPECT_EQ(race_->LoadBakenOddsJRA(0), -900);
}

TEST_F(RaceOdds, BracketFlagOffLeavesItsTable) {
  gen::Race race = MakeGenRace("05", 11, 16);
  gen::RaceOdds odds = gen::ComputeOdds(race);
  std::string o1 = Record("O1", race, odds);
  Put(o1, 42, "0");
  WriteDayLines({o1});
  SetKey("05", 11);
  ASSERT_EQ(race_->LoadBakenOddsJRA(1), 0);
  EXPECT_TRUE(race_->IsHatsubai(1));
  EXPECT_TRUE(race_->IsHatsubai(2));
  EXPECT_FALSE(race_->IsHatsubai(3));
  ASSERT_EQ(race_->ReadOddsO1(0, 1), 0);
  EXPECT_GT(race_->OddsFukusho(1).Odds, 0);
  EXPECT_EQ(race_->OddsWakuren(1, 2).Odds, 0);
}

TEST_F(RaceOdds, GetOddsLooksUpSortedAndRefusesOutOfRange) {
  race_->OddsUmaren(3, 7).Odds = 123;
  race_->OddsUmaren(3, 7).Ritsu = 125000;
  std::string text = "keep";
  double odds = 0, ritsu = 0;
  ASSERT_TRUE(race_->GetOdds(4, 7, 3, 0, text, odds, ritsu));
  EXPECT_EQ(text, "07-03");
  EXPECT_DOUBLE_EQ(odds, 12.3);
  EXPECT_DOUBLE_EQ(ritsu, 12.5);

  const struct {
    std::uint8_t b, u1, u2, u3;
  } refused[] = {{8, 0, 1, 2}, {1, 25, 0, 0}, {3, 9, 1, 0}, {7, 1, 2, 25}, {6, 1, 0, 0}};
  for (const auto& r : refused) {
    text = "keep";
    odds = 5;
    ritsu = 6;
    EXPECT_FALSE(race_->GetOdds(r.b, r.u1, r.u2, r.u3, text, odds, ritsu)) << int(r.b);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(odds, 5);
    EXPECT_EQ(ritsu, 6);
  }
  // A bet type outside 1 .. 8 chooses no cell: true, the odds and rate as given, no text, no entry.
  for (const std::uint8_t b : {0, 9}) {
    text = "keep";
    odds = 5;
    ritsu = 6;
    EXPECT_TRUE(race_->GetOdds(b, 1, 2, 3, text, odds, ritsu)) << int(b);
    EXPECT_EQ(text, "");
    EXPECT_EQ(odds, 5);
    EXPECT_EQ(ritsu, 6);
  }
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "処理 : RaceClass - オッズ参照関数"), std::size(refused));
  EXPECT_NE(log.find("賭式 = ３連単\r\n目 = 0,1,2"), std::string::npos);
}

TEST_F(RaceOdds, SecondLoadKeepsOddsThatTurnedToDashes) {
  gen::Race race = MakeGenRace("05", 11, 16);
  gen::RaceOdds odds = gen::ComputeOdds(race);
  WriteDayLines({Record("O1", race, odds)});
  SetKey("05", 11);
  ASSERT_EQ(race_->LoadBakenOddsJRA(1), 0);
  odds.win[1].sold = false;
  odds.win[2].odds = 999;
  WriteDayLines({gen::OddsRecord("O1", race, odds, '1', race.date, "06011100", true).bytes()});
  ASSERT_EQ(race_->LoadBakenOddsJRA(1), 0);
  EXPECT_EQ(race_->OddsTansho(2).Odds, odds.win[1].odds);
  EXPECT_EQ(race_->OddsTansho(3).Odds, 999);
}

TEST_F(RaceOdds, LocalRaceOf24RunnersUsesTheNarFolder) {
  // A local O1 line with 24 単勝 items, written by hand after the generated head.
  gen::Race race = MakeGenRace("44", 3, 12);
  gen::RaceOdds odds = gen::ComputeOdds(race);
  std::string o1 = Record("O1", race, odds);
  for (int h = 1; h <= 24; ++h) {
    char item[9];
    std::snprintf(item, sizeof item, "%02d%04d%02d", h, 100 + h, h);
    Put(o1, 44 + 8 * static_cast<std::size_t>(h - 1), item);
  }
  WriteDayLines({o1}, false);
  SetKey("44", 3);
  race_->TorokuTosu = 24;
  race_->DataKubun = "1";
  EXPECT_EQ(race_->LoadBakenOddsJRA(1), 0);
  EXPECT_FALSE(race_->IsOddsLoaded());
  ASSERT_EQ(race_->LoadBakenOddsNAR(1), 0);
  for (int h = 1; h <= 24; ++h) {
    EXPECT_EQ(race_->OddsTansho(h).Odds, 100 + h) << h;
    EXPECT_EQ(race_->Member[static_cast<std::size_t>(h)].Ninki, h) << h;
  }
}

// A new race starts without odds or win popularity whichever way a table was written, also after
// a race that wrote nothing.
TEST(RaceOddsReset, NewRaceHasNoOdds) {
  TRace race;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    race.OddsTansho.cells()[0] = {12, 0, 1};
    race.OddsUmaren(1, 2).Odds = 34;
    race.OddsUmatan(2, 1) = {56, 0, 3};
    if (_OddsCell* cell = race.OddsSanrentan.Find(3, 2, 1)) cell->Odds = 78;
    race.SetRace("05", 1, race.KaisaiDate);
    race.SetRace("05", 2, race.KaisaiDate);
    EXPECT_EQ(race.OddsTansho(1).Odds, 0);
    EXPECT_EQ(race.OddsTansho(1).Ninki, 0);
    EXPECT_EQ(race.OddsUmaren(1, 2).Odds, 0);
    EXPECT_EQ(race.OddsUmatan(2, 1).Odds, 0);
    EXPECT_EQ(race.OddsUmatan(2, 1).Ninki, 0);
    EXPECT_EQ(race.OddsSanrentan(3, 2, 1).Odds, 0);
  }
}

}  // namespace
