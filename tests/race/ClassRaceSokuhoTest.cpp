// Live announcements laid over a race, from live day files written by the import's own writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UnitGeneralCodes.h"
#include "import/ClassDayText.h"
#include "import/ClassSokuhoStore.h"
#include "tests/race/RaceTestSupport.h"

namespace {

// Lays live announcements over a loaded race and checks which of them the race takes. Each test
// builds fixed-width records, has the import's own store write them as the day's live text, then
// calls LoadSokuhoTenkoBaba for weather and going or LoadSokuhoUma for scratches, weights and
// jockeys. The outcome is read back from race_, whose starting values from Race() let an untouched
// field be told from an overwritten one. The records have to be written before the load, because
// the race reads them from files.
const platform::Date kDay{std::chrono::year{2024}, std::chrono::June, std::chrono::day{1}};

// Pads to the two digits the number fields need: 7 becomes "07", 12 stays "12".
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

class SokuhoTest : public RaceFixture {
 protected:
  void SetUp() override {
    RaceFixture::SetUp();
    Race("05", 11, 11, 12, "1");
  }

  // The loaded race the live data are laid over: 12 entries, two per bracket, jockey and weight
  // of each as the database gave them.
  void Race(const std::string& course, int raceNo, int trackCode, int entries, const std::string& dataKubun) {
    SetKey(course, raceNo);
    TRace& r = *race_;
    r.TrackCode = static_cast<std::uint8_t>(trackCode);
    r.TorokuTosu = static_cast<std::uint8_t>(entries);
    r.DataKubun = dataKubun;
    r.HassoJikoku = "1540";
    r.TenkoName = "晴";
    // Weather 晴, going 1/良 and the change text 元 stand for "not touched" in the tests, so a record
    // meant to show a change has to carry other values.
    r.BabaCode = 1;
    r.BabaName = "良";
    for (int h = 1; h <= entries; ++h) {
      _MemberInfo& m = r.Member[static_cast<std::size_t>(h)];
      // Horses 5 and 6 both land in bracket 3: (5+1)/2 = 3 and (6+1)/2 = 3 in whole numbers.
      m.Wakuban = static_cast<std::uint8_t>((h + 1) / 2);
      m.KishuCode = 100 + h;
      m.KishuName = "元騎手";
      m.Futan = 55;
      m.Bataiju = 0;
      m.ZogenText = "元";
    }
    // The bracket and runner counts are built from the members, so this has to come after the
    // loop. A failing ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(r.SetWakuInfo(), 0);
  }

  // A live record of `kind` for course 05 race 11 of 1 June 2024, CR LF included; `at` is the
  // announcement time (mmddhhmm, characters 28-35; WE: 26-33).
  static std::string Record(const std::string& kind, const std::string& at, const std::string& course = "05",
                            int raceNo = 11) {
    // Lengths include CR LF. For WH that is 35 characters of head, 18 horse places of 45 and the
    // line end: 35 + 810 + 2 = 847. Kinds not named here get the JC length.
    const std::size_t length = kind == "WE" ? 42 : kind == "AV" ? 78 : kind == "WH" ? 847 : 161;
    std::string r(length, ' ');
    r.replace(0, 2, kind);
    r[2] = '1';
    Put(r, 4, "20240601");
    Put(r, 12, "20240601");
    Put(r, 20, course);
    Put(r, 22, "0302");
    // A WE record speaks for a whole meeting and has no race number, so its time starts two
    // characters earlier and raceNo goes unused.
    if (kind == "WE") {
      Put(r, 26, at);
    } else {
      Put(r, 26, Two(raceNo));
      Put(r, 28, at);
    }
    r[length - 2] = '\r';
    r[length - 1] = '\n';
    return r;
  }
  static std::string WE(const std::string& at, char change, const std::string& codes, const std::string& course = "05") {
    std::string r = Record("WE", at, course);
    // Index 33 is character 34, straight after the time in 26-33; the codes follow from character
    // 35.
    r[33] = change;
    Put(r, 35, codes);
    return r;
  }
  static std::string AV(const std::string& at, char kubun, const std::string& umaban) {
    std::string r = Record("AV", at);
    // Replaces the '1' set by Record. The race keeps this kind as the horse's Torikeshi: '1' gives
    // 1, '2' gives 2, and '0' takes a scratch back.
    r[2] = kubun;
    Put(r, 36, umaban);
    return r;
  }
  // The weight carried is three digits in tenths, so "560" means 56.0.
  static std::string JC(const std::string& at, const std::string& umaban, const std::string& futan,
                        const std::string& kishuCode, const std::string& kishuNameUtf8) {
    std::string r = Record("JC", at);
    Put(r, 36, umaban);
    Put(r, 74, futan);
    Put(r, 77, kishuCode);
    // Field positions count Shift-JIS bytes, so the name must be converted before it is placed; a
    // kanji takes two bytes there but three in UTF-8.
    Put(r, 82, platform::Utf8ToSjis(kishuNameUtf8));
    return r;
  }
  // One horse place of a WH line.
  static void Weight(std::string& wh, int h, const std::string& weight, const std::string& sign,
                     const std::string& change) {
    // Places are 45 characters long, starting at 36: horse 2 is at 81, horse 13 at 576. Within the
    // place of horse 1 the weight fills 74-76, the sign 77 and the change 78-80.
    const std::size_t at = 36 + 45 * static_cast<std::size_t>(h - 1);
    Put(wh, at, Two(h));
    Put(wh, at + 38, weight);
    Put(wh, at + 41, sign);
    Put(wh, at + 42, change);
  }

  // The day's live folder as the import writes it.
  void WriteLive(const std::vector<std::string>& records) {
    TDayText days(Config->DatabaseDir, TDayText::Side::Central);
    TSokuhoStore store(TSokuhoStore::Side::Central, Config->ProgramDir, days, {});
    // Tests that call WriteLive in a loop rely on each call replacing the records of the one
    // before. In ChangeKindsAndSurfaces, "weather only" expects going 1 although the previous case
    // wrote a going of 4.
    store.BeginSokuhoText(kDay);
    for (const std::string& r : records) ASSERT_EQ(store.ReflectSokuhoRecord(r), 0) << r.substr(0, 40);
    ASSERT_EQ(store.WriteSokuhoText(kDay), 0);
  }

  // Member is indexed by the horse number itself, with no shift by one.
  _MemberInfo& M(int h) { return race_->Member[static_cast<std::size_t>(h)]; }
};

TEST_F(SokuhoTest, AnnouncementsUpToTheStart) {
  // 1005 first announcement (going 1), 1230 going change to 3, 1550 after the start.
  WriteLive({WE("06011005", '1', "111"), WE("06011230", '3', "133"), WE("06011550", '1', "344")});
  ASSERT_EQ(race_->LoadSokuhoTenkoBaba(), 0);
  EXPECT_EQ(race_->TenkoName, "晴");
  // Track code 11 reads the turf digit, the second one: "111" gives 1, then "133" gives 3. The 4
  // of the 1550 line is left out because the post time is 1540.
  EXPECT_EQ(race_->BabaCode, 3);
  EXPECT_EQ(race_->BabaName, "重");
}

// An announcement made at the post time itself still counts; one a minute later does not.
TEST_F(SokuhoTest, AnnouncementAtThePostTimeCounts) {
  WriteLive({WE("06011005", '1', "111"), WE("06011540", '3', "144"), WE("06011541", '3', "122")});
  ASSERT_EQ(race_->LoadSokuhoTenkoBaba(), 0);
  EXPECT_EQ(race_->BabaCode, 4);
  EXPECT_EQ(race_->BabaName, "不良");
}

TEST_F(SokuhoTest, ChangeKindsAndSurfaces) {
  struct Case {
    const char* name;
    int trackCode;
    char change;
    const char* codes;  // weather, turf, dirt
    const char* tenko;
    int baba;
    const char* babaName;
  };
  // Track code 11 takes the second digit and 23 the third, so "324" gives going 2 on one and 4 on
  // the other. Change kind 1 sets weather and going, 2 the weather only, 3 the going only, and 9
  // nothing; each x sits where the loader must not read.
  const Case cases[] = {
      {"first, turf", 11, '1', "324", "雨", 2, "稍重"},
      {"first, dirt", 23, '1', "324", "雨", 4, "不良"},
      {"weather only", 11, '2', "5xx", "雪", 1, "良"},
      {"going only", 23, '3', "x13", "晴", 3, "重"},
      {"other kind", 11, '9', "333", "晴", 1, "良"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts weather and going back to 晴 and 1, since the cases that change only one of them check
    // that the other kept its starting value.
    Race("05", 11, c.trackCode, 12, "1");
    WriteLive({WE("06010900", c.change, c.codes)});
    EXPECT_EQ(race_->LoadSokuhoTenkoBaba(), 0);
    EXPECT_EQ(race_->TenkoName, c.tenko);
    EXPECT_EQ(race_->BabaCode, c.baba);
    EXPECT_EQ(race_->BabaName, c.babaName);
  }
}

TEST_F(SokuhoTest, ResultsKeepDatabaseWeather) {
  struct Case {
    const char* course;
    const char* dataKubun;
    bool applied;
  };
  // The data kind at which live weather stops counting depends on the course: at 05 kind 3 already
  // keeps the database values, while at 44 kind 6 still takes the live ones and 7 and A do not.
  const Case cases[] = {{"05", "2", true}, {"05", "3", false}, {"05", "7", false},
                        {"44", "6", true}, {"44", "7", false}, {"44", "A", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.course) + "/" + c.dataKubun);
    Race(c.course, 11, 11, 12, c.dataKubun);
    WriteLive({WE("06010900", '1', "344", c.course)});
    EXPECT_EQ(race_->LoadSokuhoTenkoBaba(), 0);
    EXPECT_EQ(race_->BabaCode, c.applied ? 4 : 1);
  }
}

TEST_F(SokuhoTest, BaneiMoisture) {
  // The moisture is two hex digits in tenths: 1A is 26, so 2.6, and 64 is 100, so 10.0. Zero and
  // unreadable digits both give one full-width blank.
  const std::pair<const char*, const char*> cases[] = {{"1A", "2.6"}, {"00", "　"}, {"64", "10.0"}, {"zz", "　"}};
  for (const auto& [moisture, name] : cases) {
    SCOPED_TRACE(moisture);
    Race("83", 11, 0, 10, "1");
    // The moisture takes the two characters that hold turf and dirt on other courses.
    WriteLive({WE("06010900", '1', std::string("1") + moisture, "83")});
    EXPECT_EQ(race_->LoadSokuhoTenkoBaba(), 0);
    EXPECT_EQ(race_->BabaName, name);
    EXPECT_EQ(race_->BabaCode, 1);  // unchanged on a Ban'ei meeting
  }
}

TEST_F(SokuhoTest, BadWeatherStopsAndLogs) {
  // The second line has no digit for the weather. The load stops there and reports -999, but what
  // the first line set is not rolled back.
  WriteLive({WE("06010900", '1', "244"), WE("06011000", '2', "x")});
  EXPECT_EQ(race_->LoadSokuhoTenkoBaba(), -999);
  EXPECT_EQ(race_->TenkoName, "曇");  // the line before applied
  EXPECT_EQ(race_->BabaCode, 4);
  const std::string log = LogText();
  EXPECT_NE(log.find("RACEクラス - 速報レースデータ読込み"), std::string::npos);
  EXPECT_NE(log.find("天候コードが数値ではありません"), std::string::npos);
}

TEST_F(SokuhoTest, MissingFilesChangeNothing) {
  // Having no live files is a normal state: both loads report 0, not an error.
  EXPECT_EQ(race_->LoadSokuhoTenkoBaba(), 0);
  EXPECT_EQ(race_->LoadSokuhoUma(), 0);
  EXPECT_EQ(race_->BabaName, "良");
  EXPECT_EQ(M(3).KishuCode, 103);
  EXPECT_EQ(M(3).KishuChanged, 0);
  EXPECT_EQ(race_->ShussoCount, 12);
}

TEST_F(SokuhoTest, ScratchesRebuildBrackets) {
  // Horse 5 excluded; the scratch of horse 2 that the database holds withdrawn (data kind 0).
  // The lines are taken in text order, in which the data kind comes before the time.
  M(2).Torikeshi = 1;
  // Setting Torikeshi by hand leaves the counts stale, so they are rebuilt before the starting
  // state is checked.
  ASSERT_EQ(race_->SetWakuInfo(), 0);
  ASSERT_EQ(race_->ShussoCount, 11);
  WriteLive({AV("06010900", '2', "05"), AV("06010920", '0', "02")});
  ASSERT_EQ(race_->LoadSokuhoUma(), 0);
  EXPECT_EQ(M(5).Torikeshi, 2);
  EXPECT_EQ(M(2).Torikeshi, 0);
  // Still 11, but with other horses: 2 is back in and 5 is out.
  EXPECT_EQ(race_->ShussoCount, 11);
  // Horse 5 belongs to bracket 3 with horse 6, so one of its two horses still runs.
  EXPECT_EQ(race_->Waku[3].ShussoCount, 1);
  EXPECT_EQ(race_->Waku[3].UmaCount, 2);
  EXPECT_EQ(race_->CountShusso(), 11);
}

TEST_F(SokuhoTest, WeightsFromTheFirstLine) {
  std::string first = Record("WH", "06011300");
  Weight(first, 1, "480", "+", "004");
  Weight(first, 2, "512", "-", "010");
  Weight(first, 3, "470", " ", "000");
  // A blank weight means none was announced and gives 0 with 初, whereas 999 is kept as the weight
  // and its change shown as "---".
  Weight(first, 4, "   ", " ", "   ");
  Weight(first, 5, "999", " ", "999");
  Weight(first, 6, "466", "+", "002");
  Weight(first, 13, "400", "+", "001");  // past the 12 entries: not read
  // Only the earliest WH line counts, so horse 1 must stay at 480 and not become 490.
  std::string later = Record("WH", "06011400");
  Weight(later, 1, "490", "+", "014");
  WriteLive({AV("06010900", '1', "06"), first, later});
  ASSERT_EQ(race_->LoadSokuhoUma(), 0);
  struct Want {
    int h;
    int weight;
    const char* zogen;
  };
  const Want wants[] = {{1, 480, "+4"}, {2, 512, "-10"}, {3, 470, "0"}, {4, 0, "初"}, {5, 999, "---"},
                        {6, 466, "元"}};  // scratched: the weight, but not the change
  for (const Want& w : wants) {
    SCOPED_TRACE(w.h);
    EXPECT_EQ(M(w.h).Bataiju, w.weight);
    EXPECT_EQ(M(w.h).ZogenText, w.zogen);
  }
  EXPECT_EQ(M(13).Bataiju, 0);
}

TEST_F(SokuhoTest, LaterJockeyChangeWins) {
  // The 1100 change for horse 7 is handed over before the 1000 one, so the expected result shows
  // that the announcement time decides, not the order of arrival.
  WriteLive({JC("06011100", "07", "560", "01001", "後騎手一"), JC("06011000", "07", "540", "00999", "先騎手"),
             JC("06011000", "03", "570", "01234", "別騎手")});
  ASSERT_EQ(race_->LoadSokuhoUma(), 0);
  EXPECT_EQ(M(7).KishuCode, 1001);
  EXPECT_EQ(M(7).KishuName, "後騎手一");
  EXPECT_DOUBLE_EQ(M(7).Futan, 56.0);
  EXPECT_EQ(M(7).KishuChanged, 1);
  EXPECT_EQ(M(3).KishuCode, 1234);
  EXPECT_DOUBLE_EQ(M(3).Futan, 57.0);
  for (int h : {1, 2, 4, 5, 6, 8, 12}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(M(h).KishuChanged, 0);
    EXPECT_EQ(M(h).KishuCode, 100 + h);
  }
}

TEST_F(SokuhoTest, JockeyNameCutOnCharacter) {
  // Eight bytes: four double-byte characters; "A" and three characters leave 7 bytes, the
  // fourth character would be split.
  WriteLive({JC("06011000", "01", "550", "00001", "武豊騎手名前"), JC("06011000", "02", "550", "00002", "A武豊騎手"),
             JC("06011000", "03", "550", "00003", "ﾀｹ ﾕﾀｶ")});
  ASSERT_EQ(race_->LoadSokuhoUma(), 0);
  EXPECT_EQ(M(1).KishuName, "武豊騎手");
  EXPECT_EQ(M(2).KishuName, "A武豊騎");
  // Six half-width characters take six bytes; the two blanks that fill the eight bytes are kept.
  EXPECT_EQ(M(3).KishuName, "ﾀｹ ﾕﾀｶ  ");
}

TEST_F(SokuhoTest, BaneiHexWeights) {
  Race("83", 11, 0, 10, "1");
  std::string wh = Record("WH", "06011300", "83");
  // Ban'ei weights are hexadecimal: 3E8 is 1000 and 00A is 10.
  Weight(wh, 1, "3E8", "+", "00A");
  std::string jc = Record("JC", "06011000", "83");
  Put(jc, 36, "02");
  Put(jc, 74, "2EE");  // 750 tenths
  Put(jc, 77, "00042");
  Put(jc, 82, platform::Utf8ToSjis("ばんえい"));
  // WriteLive writes the central side, so the local store is driven by hand here.
  TDayText days(Config->DatabaseDir, TDayText::Side::Local);
  TSokuhoStore store(TSokuhoStore::Side::Local, Config->ProgramDir, days, {});
  store.BeginSokuhoText(kDay);
  ASSERT_EQ(store.ReflectSokuhoRecord(wh), 0);
  ASSERT_EQ(store.ReflectSokuhoRecord(jc), 0);
  ASSERT_EQ(store.WriteSokuhoText(kDay), 0);
  ASSERT_EQ(race_->LoadSokuhoUma(), 0);
  EXPECT_EQ(M(1).Bataiju, 1000);
  EXPECT_EQ(M(1).ZogenText, "+10");
  EXPECT_DOUBLE_EQ(M(2).Futan, 75.0);
  EXPECT_EQ(M(2).KishuName, "ばんえい");
}

TEST_F(SokuhoTest, BadHorseNumberRefused) {
  // Both 0 and 25 are out of range, while a number with a leading blank counts as not numeric and
  // is not read as 7.
  const std::pair<const char*, const char*> cases[] = {
      {"00", "馬番が範囲外です"}, {"25", "馬番が範囲外です"}, {"99", "馬番が範囲外です"},
      {"ab", "馬番が数値ではありません"}, {" 7", "馬番が数値ではありません"}};
  for (const auto& [umaban, message] : cases) {
    SCOPED_TRACE(umaban);
    Race("05", 11, 11, 12, "1");
    log_ = std::make_unique<TErrorLog>(tmp_.path());
    log_->SetShowDialog(0);
    // Assigning log_ destroyed the previous logger, so the global pointer has to be set again
    // before anything logs.
    ErrorLog = log_.get();
    // A scratch before the bad line is applied; the weights are applied; the jockey change
    // with the bad number stops the rest.
    std::string wh = Record("WH", "06011300");
    Weight(wh, 1, "480", "+", "004");
    WriteLive({AV("06010900", '1', "04"), wh, JC("06011000", umaban, "550", "00001", "騎手"),
               JC("06011100", "08", "550", "00002", "騎手")});
    EXPECT_EQ(race_->LoadSokuhoUma(), -999);
    EXPECT_EQ(M(4).Torikeshi, 1);
    EXPECT_EQ(M(1).Bataiju, 480);
    EXPECT_EQ(M(8).KishuChanged, 0);
    // Jockey code 1 appears only in the refused record, so no slot of the array may hold it,
    // including those that belong to no entry.
    for (const _MemberInfo& m : race_->Member) EXPECT_NE(m.KishuCode, 1);
    const std::string log = LogText();
    EXPECT_NE(log.find("RACEクラス - 速報出馬データ読込み"), std::string::npos);
    EXPECT_NE(log.find(std::string(message) + "（" + umaban + "）"), std::string::npos);
  }
}

TEST_F(SokuhoTest, BadAvNumberStopsBeforeWeights) {
  std::string wh = Record("WH", "06011300");
  Weight(wh, 1, "480", "+", "004");
  // Scratches are read before weights, so the bad second AV line keeps the WH line from being
  // reached; the first AV line stays applied.
  WriteLive({AV("06010900", '1', "03"), AV("06010910", '1', "26"), wh});
  EXPECT_EQ(race_->LoadSokuhoUma(), -999);
  EXPECT_EQ(M(3).Torikeshi, 1);
  EXPECT_EQ(M(1).Bataiju, 0);
  EXPECT_NE(LogText().find("AV 2行目"), std::string::npos);
}

TEST_F(SokuhoTest, ResultsKeepDatabaseRunners) {
  race_->DataKubun = "7";
  WriteLive({AV("06010900", '1', "03"), JC("06011000", "07", "560", "01001", "騎手")});
  EXPECT_EQ(race_->LoadSokuhoUma(), 0);
  EXPECT_EQ(M(3).Torikeshi, 0);
  EXPECT_EQ(M(7).KishuChanged, 0);
  // Data kind 3 (results announced on central racing) still takes them.
  race_->DataKubun = "3";
  // Reads the same files again; only the data kind differs from the load above.
  EXPECT_EQ(race_->LoadSokuhoUma(), 0);
  EXPECT_EQ(M(3).Torikeshi, 1);
  EXPECT_EQ(M(7).KishuChanged, 1);
}

TEST_F(SokuhoTest, ManyLinesAllRead) {
  // 300 scratch lines in announcement order: 289 for horse 1, then one for each of 2 .. 12.
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    char at[16];
    std::snprintf(at, sizeof at, "%08d", i);
    // The counter fills the time field, so text order equals the order of creation. i = 289 gives
    // horse 2 and i = 299 horse 12, which are lost if reading stops early.
    lines.push_back(AV(at, '2', Two(i < 289 ? 1 : i - 287)));
  }
  WriteLive(lines);
  ASSERT_EQ(race_->LoadSokuhoUma(), 0);
  for (int h = 1; h <= 12; ++h) {
    SCOPED_TRACE(h);
    EXPECT_EQ(M(h).Torikeshi, 2);
  }
  EXPECT_EQ(race_->ShussoCount, 0);

  // The same for the announcements of the meeting: the 300th line decides.
  std::vector<std::string> we;
  for (int i = 0; i < 300; ++i) {
    char at[16];
    // The counter sits in the month and day, up to "0299", so all the lines stay before the post
    // time of 1 June.
    std::snprintf(at, sizeof at, "%04d0900", i);
    we.push_back(WE(at, '1', i == 299 ? "144" : "111"));
  }
  WriteLive(we);
  ASSERT_EQ(race_->LoadSokuhoTenkoBaba(), 0);
  EXPECT_EQ(race_->BabaCode, 4);
}

}  // namespace
