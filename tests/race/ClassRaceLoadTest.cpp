// Loading a race from the databases: header, entries, horses and past runs, on hand-made rows
// and on a generated data set compared with its manifest.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/UnitGeneral.h"
#include "platform/AtomicFile.h"
#include "race/ClassRace.h"
#include "tests/race/RaceLoadTestSupport.h"

namespace {

using race_test::Row;
using race_test::Ymd;

// Writes hand-made rows into the test tables with AddRace, AddRunner and Insert, points a TRace
// object at one race, and checks what the loaders store, return and log. The usual order is rows,
// then the race key, then LoadRaceInfo for the header, LoadDenma for the runners, and last the
// horse records or past runs, which are stored in the runners already loaded. Return codes and
// stored values are checked separately, because a load that fails can still leave earlier or
// partial data in the object. Tests that use one race key for several cases delete the old rows
// between them.
class RaceLoad : public race_test::RaceDbFixture {};

TEST_F(RaceLoad, HeaderFieldsAndTitle) {
  AddRace("05", 11, 2,
          {{"重賞回次", 12}, {"グレードコード", "A"}, {"競走種別コード", 11}, {"重量種別コード", 3},
           {"競走条件コード最若年条件", 999}, {"コース区分", "A "}, {"天候コード", 1}, {"本賞金1", 20000}});
  Key("05", 11);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  EXPECT_EQ(race_->KyosoName, "テスト特別");
  EXPECT_EQ(race_->Kyori, 1600);
  EXPECT_EQ(race_->TrackType, 1);
  EXPECT_EQ(race_->Surface, 1);
  EXPECT_EQ(race_->HassoTime, "15:40");
  EXPECT_EQ(race_->HassoJikoku, "1540");
  // The column holds "A " with a trailing blank, and the loaded value must come without it.
  EXPECT_EQ(race_->CourseKubun, "A");
  EXPECT_EQ(race_->TorokuTosu, 2);
  EXPECT_EQ(race_->BabaCode, 1);
  EXPECT_EQ(race_->BabaName, BabaCodeToName(1));
  EXPECT_EQ(race_->Honshokin[0], 20000);
  EXPECT_EQ(race_->KeibajoName, CourseCodeToName("05"));
  // The title is put together from the meeting count, race name, grade in full-width brackets,
  // race type, condition and weight rule. The code names come from the same lookup functions, so a
  // reworded name does not break the test, while a changed order or separator does.
  EXPECT_EQ(race_->RaceTitle, "第12回 テスト特別（" + GradeCodeToName("A") + "）" + ShubetsuCodeToName(11) + " " +
                                  JokenCodeToName(999) + " " + JuryoCodeToName(3));
}

TEST_F(RaceLoad, MissingRaceKeepsHeader) {
  AddRace("05", 1, 2);
  Key("05", 1);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  // The object still holds race 1 when it is pointed at race 2, which has no row. The failed load
  // must leave the old header alone, so callers have to check the return code and not the fields.
  race_->SetRace("05", 2, Ymd(2024, 6, 1));
  EXPECT_EQ(race_->LoadRaceInfo(), kRaceFailure);
  EXPECT_EQ(race_->KyosoName, "テスト特別");
  EXPECT_EQ(race_->LoadDenma(), kRaceNotFound);
  // A race that is not in the database is reported by return code alone; no error text may reach
  // the log.
  EXPECT_EQ(LogText().find("エラー"), std::string::npos);
}

TEST_F(RaceLoad, BaneiMoisture) {
  struct Case {
    const char* turf;
    const char* dirt;
    double suibun;
    // The two going codes are read together as one hexadecimal number in tenths: "1" and "5" give
    // 0x15 = 21, so 2.1, and "6" and "4" give 0x64 = 100, so 10.0. Zero and unreadable codes both
    // give 0, shown as a full-width blank.
    const char* name;
  } const cases[] = {{"1", "5", 2.1, "2.1"}, {"0", "0", 0, "　"}, {"6", "4", 10.0, "10.0"}, {"x", "", 0, "　"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.turf) + c.dirt);
    // Every case adds the same race again, so the row of the case before has to go first.
    dm_->conRace.Execute("DELETE FROM レース詳細");
    AddRace("83", 1, 1, {{"距離", 200}, {"トラックコード", 23}, {"芝馬場状態コード", c.turf}, {"ダート馬場状態コード", c.dirt}});
    Key("83", 1);
    ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
    EXPECT_DOUBLE_EQ(race_->Suibun, c.suibun);
    EXPECT_EQ(race_->BabaName, c.name);
    // At this course the moisture text takes the place of the going name, and the going code stays
    // 0.
    EXPECT_EQ(race_->BabaCode, 0);
    EXPECT_EQ(race_->SuibunKubun, Config->GetSuibunKubun(true, c.suibun));
  }
}

TEST_F(RaceLoad, BaneiHexWeights) {
  AddRace("83", 1, 3, {{"距離", 200}});
  // With breed code "A" the weight is hexadecimal: 3F2 is 3 * 256 + 15 * 16 + 2 = 1010. The change
  // in weight is hexadecimal too.
  AddRunner("83", 1, 1, {{"品種コード", "A"}, {"馬体重", "3F2"}, {"増減符号", "+"}, {"増減差", "A"}});
  // "ZZZ" is a number in neither base; the weight becomes 0 and the load still succeeds.
  AddRunner("83", 1, 2, {{"品種コード", "I"}, {"馬体重", "ZZZ"}});
  // With breed code "J" the weight is decimal at the same course. Read as hexadecimal, 480 would
  // come out as 1152.
  AddRunner("83", 1, 3, {{"品種コード", "J"}, {"馬体重", "480"}});
  Key("83", 1);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  ASSERT_EQ(race_->LoadDenma(), kRaceOk);
  EXPECT_EQ(race_->Member[1].Bataiju, 1010);
  EXPECT_EQ(race_->Member[1].ZogenText, FormatBataijuZogenHex("+", "A"));
  EXPECT_EQ(race_->Member[2].Bataiju, 0);
  EXPECT_EQ(race_->Member[3].Bataiju, 480);
  EXPECT_EQ(race_->Member[3].ZogenText, FormatBataijuZogen("+", "4"));
}

TEST_F(RaceLoad, EntriesAndDeadHeat) {
  AddRace("05", 3, 4);
  AddRunner("05", 3, 1, {{"確定着順", 1}, {"騎手名略称", "ルメール"}, {"ブリンカー使用区分", 1}, {"着差コード", "D  "}});
  AddRunner("05", 3, 2, {{"確定着順", 1}, {"着差コード", "D  "}});
  AddRunner("05", 3, 3, {{"確定着順", 3}, {"異常区分コード", 0}});
  AddRunner("05", 3, 4, {{"確定着順", 0}, {"異常区分コード", 1}, {"単勝人気順", 0}});
  AddRunner("05", 4, 1);  // the next race is not read
  Key("05", 3);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  ASSERT_EQ(race_->LoadDenma(), kRaceOk);
  EXPECT_EQ(race_->Member[1].Chakujun, 1);
  EXPECT_EQ(race_->Member[2].Chakujun, 1);
  EXPECT_EQ(race_->Member[1].KishuName, "ルメール");
  EXPECT_EQ(race_->Member[1].Blinker, "B");
  // Unlike the course section in the header, the margin code keeps its trailing blanks.
  EXPECT_EQ(race_->Member[1].Chakusa[0], "D  ");
  EXPECT_EQ(race_->Member[1].Bamei, "テストホース1");
  EXPECT_EQ(race_->Member[4].Torikeshi, 1);
  EXPECT_EQ(race_->Member[4].Ninki, 0);
  // Runner 4 carries abnormal code 1, so three of the four entries count as starters, yet its
  // element is still filled.
  EXPECT_EQ(race_->ShussoCount, 3);
  EXPECT_EQ(race_->Waku[2].UmaCount, 2);
  // Elements past the entry count stay at zero.
  EXPECT_EQ(race_->Member[5].KettoTorokuBango, 0);
}

// A runner without popularity in a race with results: the popularity of every runner comes from
// the win odds of the race (lowest odds first), whatever the state of the results.
TEST_F(RaceLoad, PopularityFromOddsWhenMissing) {
  AddRace("05", 11, 3);
  AddRunner("05", 11, 1, {{"確定着順", 1}, {"単勝人気順", 2}});
  AddRunner("05", 11, 2, {{"確定着順", 2}, {"単勝人気順", 0}});
  AddRunner("05", 11, 3, {{"確定着順", 3}, {"単勝人気順", 1}});
  Key("05", 11);
  // 単勝 on sale; odds 12.0, 3.5 and 5.0.
  std::string o1(44 + 8 * 3, '0');
  o1.replace(0, 2, "O1");
  o1[2] = '7';
  o1.replace(19, 2, "05");
  o1.replace(25, 2, "11");
  o1[39] = '7';
  o1.replace(43, 24, "010120010200350203005003");  // the file's own popularity 1, 2, 3
  // Odds are read from a day file, not from a table: the folder is named by year and the file by
  // month and day. It has to be in place before LoadDenma runs.
  const std::filesystem::path dir = std::filesystem::path(Config->DatabaseDir) / "JRA" / "O1" / "2024";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(platform::WriteFileAtomically(dir / "0601.DAT", o1 + "\r\n"));
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  ASSERT_EQ(race_->LoadDenma(), kRaceOk);
  // The rows say 2, 0, 1 and the file says 1, 2, 3, so 3, 1, 2 can come only from sorting the
  // odds: 3.5, then 5.0, then 12.0. Runners 1 and 3 lose the popularity stored in their rows.
  EXPECT_EQ(race_->Member[1].Ninki, 3);
  EXPECT_EQ(race_->Member[2].Ninki, 1);
  EXPECT_EQ(race_->Member[3].Ninki, 2);
}

TEST_F(RaceLoad, NoResultsBeforeDataKind3) {
  AddRace("05", 1, 1);
  AddRunner("05", 1, 1, {{"データ区分", "2"}, {"確定着順", 1}, {"走破タイム", 1345}, {"単勝人気順", 1}});
  Key("05", 1);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  ASSERT_EQ(race_->LoadDenma(), kRaceOk);
  // The row holds a finish, a time and a popularity, but LoadDenma leaves them all at 0 for data
  // kind "2".
  EXPECT_EQ(race_->Member[1].Chakujun, 0);
  EXPECT_EQ(race_->Member[1].SohaTime, 0);
  EXPECT_EQ(race_->Member[1].Ninki, 0);
  // LoadDenmaLite takes the popularity from the very same row, so the two loads are not
  // interchangeable before the results are in.
  EXPECT_EQ(race_->LoadDenmaLite(), kRaceOk);
  EXPECT_EQ(race_->Member[1].Ninki, 1);
}

TEST_F(RaceLoad, FewerRowsThanEntries) {
  AddRace("05", 1, 3);
  AddRunner("05", 1, 1);
  AddRunner("05", 1, 3);
  Key("05", 1);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  // The header announces three entries and only two rows exist, which is a failure. The rows found
  // are kept, and horse 3 sits in element 3 by its horse number, not in element 2 by its position.
  EXPECT_EQ(race_->LoadDenma(), kRaceFailure);
  EXPECT_EQ(race_->Member[3].Bamei, "テストホース3");
}

// A local race of 24 entries fills every element; a header claiming 99 entries is cut to the
// 24 the model holds, and the cut is logged.
TEST_F(RaceLoad, EntryCountClamp) {
  struct Case {
    int toroku;
    int expected;
  } const cases[] = {{24, 24}, {99, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toroku);
    dm_->conRace.Execute("DELETE FROM レース詳細");
    dm_->conRace.Execute("DELETE FROM 馬毎レース情報");
    AddRace("44", 1, c.toroku);
    // (h + 2) / 3 puts three horses in each of eight frames: horses 1 to 3 give 1, and horse 24
    // gives 26 / 3 = 8.
    for (int h = 1; h <= 24; ++h) AddRunner("44", 1, h, {{"枠番", (h + 2) / 3}});
    Key("44", 1);
    ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
    EXPECT_EQ(race_->TorokuTosu, c.expected);
    EXPECT_EQ(race_->LoadDenma(), kRaceOk);
    EXPECT_EQ(race_->Member[24].Bamei, "テストホース24");
    EXPECT_EQ(race_->LoadKakoSeiseki(2), kRaceOk);
    EXPECT_EQ(race_->CountShusso(), 24);
  }
  // The log covers both cases. Exactly one message may appear, from the header with 99 entries; a
  // count of exactly 24 is within the limit and logs nothing.
  const std::string log = LogText();
  const std::size_t at = log.find("登録頭数 99 を 24 頭に制限しました");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.find("登録頭数", at + 1), std::string::npos);
  EXPECT_EQ(log.find("登録頭数 24"), std::string::npos);
}

TEST_F(RaceLoad, HorseNumberOutOfRangeFails) {
  AddRace("05", 1, 2);
  AddRunner("05", 1, 1);
  // The row count agrees with the header, so the failure comes from the number 25 alone. A header
  // count above 24 is cut, but a horse number above 24 fails the load.
  AddRunner("05", 1, 25);
  Key("05", 1);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  EXPECT_EQ(race_->LoadDenma(), kRaceFailure);
  EXPECT_EQ(race_->Member[1].Bamei, "テストホース1");
  // The log entry names the load that failed and the race it was reading.
  const std::string log = LogText();
  EXPECT_NE(log.find("RaceClass - 出馬表情報読込"), std::string::npos);
  EXPECT_NE(log.find("開催日 = 2024/06/01\r\n競馬場 = 05\r\nレース番号 = 1"), std::string::npos);
}

// Past runs, newest first: a run on the race day itself, a run of data kind "5" and a run
// whose race row is missing are passed over; the oldest cell keeps IntervalBefore -1.
// Kept horse records give the runners what a fresh read gives, the central and local tables
// apart and a horse without a record included; a horse met again is not read again.
TEST_F(RaceLoad, KeptHorseRecordsGiveWhatAFreshReadGives) {
  AddRace("05", 11, 3);
  AddRace("44", 1, 3);
  for (int u = 1; u <= 3; ++u) {
    AddRunner("05", 11, u);
    AddRunner("44", 1, u);
  }
  Insert(dm_->tblUM, {{"血統登録番号", 2020100001}, {"繁殖登録番号父", 1110001}, {"繁殖登録番号母", 1120001},
                      {"繁殖登録番号母父", 1130001}, {"馬名父", "チチウマ "}, {"馬名母", "ハハウマ"},
                      {"馬名母父", "ハハチチウマ"}, {"系統ID", "0102 "}, {"系統名", "テスト系"},
                      {"母父系統ID", "0304"}, {"母父系統名", "ハハチチ系"}, {"父背景色", 255}, {"父文字色", 1},
                      {"母父背景色", 65280}, {"母父文字色", 2}, {"生産者コード", 1234}, {"生産者名法人格無", "テスト牧場"}});
  Insert(dm_->tblUM, {{"血統登録番号", 2020100002}, {"繁殖登録番号父", 1110002}, {"馬名父", "ベツノチチ"}});
  Insert(dm_->tblNU, {{"血統登録番号", 2020100001}, {"繁殖登録番号父", 2110001}, {"馬名父", "チホウノチチ"},
                      {"馬名母父", "チホウノハハチチ"}, {"生産者コード", 99}, {"生産者名法人格無", "地方牧場"}});
  // Joins the pedigree and breeder fields of all runners into one text, a line per horse, so that
  // two loads can be compared with a single check.
  const auto horses = [](const TRace& race) {
    std::string text;
    for (int h = 1; h <= race.EntryCount(); ++h) {
      const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
      // A braced list in a range-for needs one element type, hence the conversion of the colour
      // fields.
      for (const std::int64_t n : {m.ChichiHanshoku, m.HahaHanshoku, m.HahaChichiHanshoku,
                                   std::int64_t{m.ChichiBackColor}, std::int64_t{m.ChichiFontColor},
                                   std::int64_t{m.HahaChichiBackColor}, std::int64_t{m.HahaChichiFontColor}})
        text += std::to_string(n) + ",";
      for (const std::string* s : {&m.ChichiName, &m.HahaName, &m.HahaChichiName, &m.KeitoId, &m.KeitoName,
                                   &m.BoKeitoId, &m.BoKeitoName, &m.SeisanshaCode, &m.SeisanshaName,
                                   &m.ChichiSeiseki.Name, &m.HahaChichiSeiseki.Name})
        text += *s + ",";
      text += "\n";
    }
    return text;
  };
  // Two generations of two horses keep the three runners of a race; of one horse, only the
  // last one read.
  TRace kept(0, 2), keptByTwo(0, 2), keptByOne(0, 2);
  kept.KeepRunData(true);
  keptByTwo.KeepRunData(true, 2);
  keptByOne.KeepRunData(true, 1);
  const auto load = [&](TRace& race, const char* course, int number) {
    race.SetRaceReset(course, static_cast<std::uint8_t>(number), Ymd(2024, 6, 1), 1);
    EXPECT_EQ(race.LoadRaceInfo(), kRaceOk);
    EXPECT_EQ(race.LoadDenma(), kRaceOk);
    // Race 11 is the central race here and race 1 the local one, so the number picks the loader.
    // Horse 3 has no record in either table, and the result must still be kRaceOk.
    EXPECT_EQ(number == 11 ? race.LoadUmaInfoJRA() : race.LoadUmaInfoNAR(), kRaceOk);
    return horses(race);
  };
  std::vector<std::string> fresh;
  // The central race comes round a second time after the local one, with the same horses, so a
  // local record kept under a central horse would show up.
  for (const auto& [course, number] : {std::pair{"05", 11}, std::pair{"44", 1}, std::pair{"05", 11}}) {
    fresh.push_back(load(*race_, course, number));
    for (TRace* race : {&kept, &keptByTwo, &keptByOne}) EXPECT_EQ(load(*race, course, number), fresh.back()) << course;
  }
  EXPECT_NE(fresh[0], fresh[1]);
  EXPECT_NE(fresh[0].find("テスト牧場"), std::string::npos);
  EXPECT_NE(fresh[1].find("00000099,地方牧場"), std::string::npos);

  // With the central rows gone, only kept records can still give the first text. The object that
  // keeps one horse and the one that keeps none must now differ, which shows that the matches
  // above them did not come from the table.
  dm_->conHorse.Execute("DELETE FROM UM");
  EXPECT_EQ(load(kept, "05", 11), fresh[0]);
  EXPECT_EQ(load(keptByTwo, "05", 11), fresh[0]);
  EXPECT_NE(load(keptByOne, "05", 11), fresh[0]);
  EXPECT_NE(load(*race_, "05", 11), fresh[0]);
}

TEST_F(RaceLoad, PastRuns) {
  AddRace("05", 1, 1);
  AddRunner("05", 1, 1);
  const std::int64_t ketto = 2020100001;
  struct Run {
    platform::Date date;
    const char* kind;
    bool raceRow;
  } const runs[] = {{Ymd(2024, 6, 1), "7", true},  {Ymd(2024, 5, 18), "7", true}, {Ymd(2024, 5, 4), "5", true},
                    {Ymd(2024, 4, 20), "7", false}, {Ymd(2024, 4, 6), "A", true},  {Ymd(2023, 12, 24), "B", true}};
  // Raised before each insert, so every past run gets a race number of its own, starting at 6.
  int number = 5;
  for (const Run& r : runs) {
    // AddRunner has already written the run on the race day.
    if (r.date == Ymd(2024, 6, 1)) continue;
    ++number;
    Insert(dm_->tblSE, {{"データ区分", r.kind}, {"開催年月日", r.date}, {"競馬場コード", "06"}, {"レース番号", number},
                        {"馬番", 3}, {"血統登録番号", ketto}, {"確定着順", 2}, {"単勝人気順", 4}, {"タイム差", 3},
                        {"後３ハロンタイム", 0}, {"騎手名略称", "Ｍデムーロ"}, {"コーナーでの順位1", 2},
                        {"コーナーでの順位4", 1}, {"馬体重", "502"}});
    if (r.raceRow)
      Insert(dm_->tblRA, {{"データ区分", "7"}, {"開催年月日", r.date}, {"競馬場コード", "06"}, {"レース番号", number},
                          {"距離", 2000}, {"トラックコード", 23}, {"登録頭数", 9}, {"出走頭数", 9},
                          {"ダート馬場状態コード", "3"}, {"競走条件コード最若年条件", 999}, {"競走名略称3文字", "皐月賞"}});
  }
  Key("05", 1);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  ASSERT_EQ(race_->LoadDenma(), kRaceOk);
  ASSERT_EQ(race_->LoadKakoSeiseki(0), kRaceOk);
  const auto& kako = race_->Member[1].Kako;
  ASSERT_EQ(kako.size(), 5u);
  struct Cell {
    platform::Date date;
    const char* text;
    int after;
    // Days to the next newer kept run, or to the race day for the newest, and days back to the
    // next older one. 18 May to 1 June is 14; 6 April to 18 May is 42, because the runs passed
    // over on 20 April and 4 May do not split the gap.
    int before;
  } const expected[] = {{Ymd(2024, 5, 18), "05/18", 14, 42}, {Ymd(2024, 4, 6), "04/06", 42, 104},
                        {Ymd(2023, 12, 24), "12/24", 104, -1}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(kako[k].KaisaiDate, expected[k].date);
    EXPECT_EQ(kako[k].DateText, expected[k].text);
    EXPECT_EQ(kako[k].IntervalAfter, expected[k].after);
    EXPECT_EQ(kako[k].IntervalBefore, expected[k].before);
  }
  // Three runs fill three of the five cells; the others keep an empty date.
  EXPECT_EQ(kako[3].KaisaiDate, platform::Date{});
  EXPECT_EQ(kako[3].IntervalBefore, -1);
  const _SeisekiCell& c = kako[0];
  EXPECT_EQ(c.Umaban, 3);
  EXPECT_EQ(c.Kyori, 2000);
  EXPECT_EQ(c.TrackType, 2);
  EXPECT_EQ(c.BabaCode, 3);
  EXPECT_EQ(c.TorokuTosuText, "09");
  EXPECT_EQ(c.RaceShortName, "皐月賞");
  // The time difference is stored in tenths, so 3 becomes 0.3, padded to four characters. A
  // last-3F time of 0 becomes dashes.
  EXPECT_EQ(c.TimeSa, " 0.3");
  EXPECT_EQ(c.Agari3F, "---");
  EXPECT_EQ(c.KishuName, "Ｍデム");
  EXPECT_EQ(c.NinkiText, UmabanToCircled(4));
  EXPECT_EQ(c.CornerText, UmabanToCircled(2) + UmabanToCircled(0) + UmabanToCircled(0) + UmabanToCircled(1));
  EXPECT_EQ(c.Kyakushitsu, GetKyakushitsuByCorner(9, 2, 0, 0, 1));
  EXPECT_EQ(c.Bataiju, "502");
  EXPECT_EQ(c.ChakujunText, ChakujunText(2, 0));
  ASSERT_EQ(race_->LoadKakoSeiseki(1), kRaceOk);
  EXPECT_EQ(race_->Member[1].Kako.size(), 1u);
  // With one cell asked for, the run of 18 May has no older cell to measure from, so the 42 days
  // seen above turn into -1.
  EXPECT_EQ(race_->Member[1].Kako[0].IntervalBefore, -1);
}

}  // namespace
