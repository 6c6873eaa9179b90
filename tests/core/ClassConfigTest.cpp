#include "core/ClassConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ClassErrorLog.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/DataProtection.h"
#include "platform/IniFile.h"
#include "platform/ScriptedDialogService.h"
#include "platform/UserKeyStore.h"
#include "tests/support/SettingKeyValues.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

constexpr const char* kLoadError = "SYSTEM-ERROR\r\n設定ファイル読込エラー";
constexpr const char* kSaveError = "SYSTEM-ERROR\r\n設定ファイル書込エラー";

class ClassConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 31 March: a month earlier is the last of February.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 3, 31, 10, 20, 30));
    fs::create_directories(programDir_);
  }
  void TearDown() override { platform::Clock::ReleaseForTest(); }

  fs::path IniPath() const { return programDir_ / "fenloW.ini"; }
  // The ini file as the user has it on disk (ASCII or Shift-JIS bytes).
  void WriteIni(const std::string& bytes) const { WriteBytes(IniPath(), bytes); }
  platform::IniFile ReadIni() const {
    platform::IniFile ini(IniPath());
    EXPECT_TRUE(ini.Load());
    return ini;
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& b : dialogs_->boxes()) texts.push_back(b.text);
    return texts;
  }
  // Runs `body` with a log of the program folder installed; answers the log's file, written
  // when the log is gone.
  template <class Body>
  fs::path WithLog(const Body& body) {
    fs::create_directories(programDir_ / "Log");
    TErrorLog log(programDir_);
    ErrorLog = &log;
    body();
    ErrorLog = nullptr;
    return log.GetLogFileName();
  }
  void PutUserString(const std::string& name, const std::string& value) const {
    platform::UserKeyStore store(userDir_);
    ASSERT_TRUE(store.OpenKey(true));
    store.WriteString(name, value);
  }

  TempDir tmp_{"fenlow-config"};
  fs::path programDir_ = tmp_.path() / "home";
  fs::path userDir_ = tmp_.path() / "user";
  platform::ScopedScriptedDialogs dialogs_;
};

TEST_F(ClassConfigTest, FixedFieldsAndClockDefaults) {
  TConfig c(programDir_.string() + "/", userDir_);
  EXPECT_EQ(c.ProgramDir, programDir_.generic_string());
  EXPECT_EQ(c.DatabaseDir, programDir_.generic_string() + "/db/");
  EXPECT_EQ(c.IpatDllSettingFile, programDir_.generic_string() + "/ovbetsetting.ini");
  EXPECT_EQ(c.BackUpDir, programDir_.generic_string() + "/backup");
  EXPECT_EQ(c.WakurenRuleDate, platform::Date(year{2005}, January, day{1}));
  EXPECT_EQ(c.LatestDate, "20240229102030");
  EXPECT_EQ(c.UmaConnCheckMonth, "202402");
  EXPECT_EQ(c.TOKU, "20240324102030");
  EXPECT_EQ(c.YSCHNV, "20240324102030");
  EXPECT_EQ(c.IpatLatestKanriDate, platform::Date(year{2024}, March, day{30}));
  EXPECT_EQ(c.NARLatestKanriDate, platform::Date(year{2024}, March, day{30}));
}

TEST_F(ClassConfigTest, MissingFileGivesDefaultsAndFirstSaveWritesEveryWrittenKey) {
  TConfig c(programDir_, userDir_);
  ASSERT_TRUE(c.LoadSettings());
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_TRUE(c.FirstTimeFlag);
  EXPECT_EQ(c.CommitKensuJV, 500);
  EXPECT_EQ(c.MinTanshoRitsu, 1000);
  EXPECT_EQ(c.ExpJokenSisuReadPathPRAVEN, "C:\\KVPRAVEN");
  EXPECT_EQ(c.FontColorHalo, 16777215);
  EXPECT_EQ(c.ColShushiKanriDetailKaime, 178);
  EXPECT_EQ(c.RACENV, "20240324102030");

  ASSERT_TRUE(c.SaveSettings());
  const platform::IniFile ini = ReadIni();
  for (const auto& k : TConfig::SettingKeys()) {
    EXPECT_EQ(ini.ValueExists(k.section, k.key), (k.access & kSettingWrite) != 0) << k.key;
  }
  EXPECT_EQ(ini.ReadString("CustomSetting", "NaviJokenOdds", "x"), "");
  EXPECT_EQ(ini.ReadString("CustomSetting", "MinTanshoRitsu", ""), "0.1");
  EXPECT_EQ(ini.ReadString("Ipat", "IpatLatestKanriDate", ""), "2024/03/30");
  EXPECT_EQ(ini.ReadString("System", "LogOutput", ""), "1");
  EXPECT_EQ(dialogs_->waitDepth(), 0);
  EXPECT_GT(dialogs_->waitCursorShown(), 0);
}

TEST_F(ClassConfigTest, ValueForms) {
  struct Case {
    const char* line;  // in [System] or [CustomSetting]
    const char* section;
    void (*check)(const TConfig&);
  };
  const Case cases[] = {
      {"LogHozonKikan=abc", "System", [](const TConfig& c) { EXPECT_EQ(c.LogHozonKikan, 7); }},
      {"LogHozonKikan=0x1E", "System", [](const TConfig& c) { EXPECT_EQ(c.LogHozonKikan, 30); }},
      {"LogHozonKikan=$1E", "System", [](const TConfig& c) { EXPECT_EQ(c.LogHozonKikan, 7); }},
      {"LogHozonKikan=", "System", [](const TConfig& c) { EXPECT_EQ(c.LogHozonKikan, 7); }},
      {"LogOutput=2", "System", [](const TConfig& c) { EXPECT_TRUE(c.LogOutput); }},
      {"LogOutput=yes", "System", [](const TConfig& c) { EXPECT_TRUE(c.LogOutput); }},
      {"LogOutput=0", "System", [](const TConfig& c) { EXPECT_FALSE(c.LogOutput); }},
      {"MinTanshoRitsu=0.123456", "CustomSetting", [](const TConfig& c) { EXPECT_EQ(c.MinTanshoRitsu, 1235); }},
      {"MinTanshoRitsu=x", "CustomSetting", [](const TConfig& c) { EXPECT_EQ(c.MinTanshoRitsu, 1000); }},
      {"NaviHaibunType=255", "CustomSetting", [](const TConfig& c) { EXPECT_EQ(c.NaviHaibunType, 255); }},
      {"ShushiKanriRaceHeight=65535", "CustomSetting",
       [](const TConfig& c) { EXPECT_EQ(c.ShushiKanriRaceHeight, 65535); }},
      {"KakosoCount=-3", "CustomSetting", [](const TConfig& c) { EXPECT_EQ(c.KakosoCount, -3); }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.line);
    dialogs_->ClearBoxes();
    WriteIni(std::string("[") + tc.section + "]\r\n" + tc.line + "\r\n");
    TConfig c(programDir_, userDir_);
    EXPECT_TRUE(c.LoadSettings());
    EXPECT_TRUE(dialogs_->boxes().empty());
    tc.check(c);
  }
}

TEST_F(ClassConfigTest, DecimalIsWrittenBackRounded) {
  WriteIni("[CustomSetting]\r\nMinTanshoRitsu=0.123456\r\n");
  TConfig c(programDir_, userDir_);
  ASSERT_TRUE(c.LoadSettings());
  ASSERT_TRUE(c.SaveSettings());
  EXPECT_EQ(ReadIni().ReadString("CustomSetting", "MinTanshoRitsu", ""), "0.1235");
}

// A narrow key out of range stops the reading: earlier keys are read, later keys and the
// registry are not.
TEST_F(ClassConfigTest, NarrowKeyOutOfRangeStopsLoading) {
  struct Case {
    const char* section;
    const char* line;
  };
  const Case cases[] = {
      {"CustomSetting", "TrendFromDateIndex=300"},
      {"Database", "CommitKensuJV=-1"},
      {"CustomSetting", "NaviHaibunType=256"},
      {"CustomSetting", "ShushiKanriRaceHeight=70000"},
  };
  PutUserString("MiradelID", "member");
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.line);
    dialogs_->ClearBoxes();
    WriteIni(std::string("[System]\r\nLogHozonKikan=9\r\n[") + tc.section + "]\r\n" + tc.line +
             "\r\n[NAR]\r\nNARLatestKonyuKingaku=777\r\n");
    TConfig c(programDir_, userDir_);
    EXPECT_FALSE(c.LoadSettings());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kLoadError});
    EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(c.LogHozonKikan, 9);
    EXPECT_EQ(c.NARLatestKonyuKingaku, 0);
    EXPECT_EQ(c.MiradelID, "");
  }
}

// A load that stopped at a bad value must not cost the user the values stored after it.
TEST_F(ClassConfigTest, SaveAfterFailedLoadKeepsTheUnreadValues) {
  WriteIni(
      "[Database]\r\nCommitKensuJV=-1\r\n"
      "[CustomSetting]\r\nKakosoCount=9\r\nDenmaOdds1=12.5\r\n"
      "[NAR]\r\nNARLatestKonyuKingaku=777\r\n");
  TConfig c(programDir_, userDir_);
  EXPECT_FALSE(c.LoadSettings());
  EXPECT_EQ(c.KakosoCount, 5);
  c.DenmaOdds2 = "3.0";  // a screen changed a field after the failed load
  ASSERT_TRUE(c.SaveSettings());

  const platform::IniFile ini = ReadIni();
  EXPECT_EQ(ini.ReadString("CustomSetting", "KakosoCount", ""), "9");
  EXPECT_EQ(ini.ReadString("CustomSetting", "DenmaOdds1", ""), "12.5");
  EXPECT_EQ(ini.ReadString("NAR", "NARLatestKonyuKingaku", ""), "777");
  EXPECT_EQ(ini.ReadString("CustomSetting", "DenmaOdds2", ""), "3.0");
  EXPECT_EQ(ini.ReadString("CustomSetting", "WakuColor3", ""), "255");  // missing: written

  TConfig again(programDir_, userDir_);
  EXPECT_TRUE(again.LoadSettings());
  EXPECT_EQ(again.KakosoCount, 9);
  EXPECT_EQ(again.CommitKensuJV, 500);
}

TEST_F(ClassConfigTest, LinesThisProgramDoesNotWriteStayByteForByte) {
  const std::string foreign[] = {
      "; comment line",
      "UnknownKey = keep  this ",
      "DenmaCellShussoSpan2=120",
  };
  WriteIni("[CustomSetting]\r\n" + foreign[0] + "\r\n" + foreign[1] + "\r\n" + foreign[2] +
           "\r\n[Other]\r\nX=\x83\x65\x83\x58\x83\x67\r\n");  // テスト in Shift-JIS
  TConfig c(programDir_, userDir_);
  ASSERT_TRUE(c.LoadSettings());
  EXPECT_EQ(c.DenmaCellShussoSpan2, 120);
  c.DenmaCellShussoSpan2 = 1;  // never written
  ASSERT_TRUE(c.SaveSettings());
  ASSERT_TRUE(c.SaveSettings());
  const std::string bytes = ReadBytes(IniPath());
  for (const auto& line : foreign) EXPECT_NE(bytes.find(line + "\r\n"), std::string::npos) << line;
  EXPECT_NE(bytes.find("[Other]\r\nX=\x83\x65\x83\x58\x83\x67\r\n"), std::string::npos);
}

// Bytes that are not Shift-JIS in lines the program does not own cost nothing: the file loads,
// saves, and keeps those lines byte for byte.
TEST_F(ClassConfigTest, ForeignLinesWithBadBytesAreKept) {
  const std::string foreign[] = {"Bad=\x81", "Caf\xE9=1", "; \xFF\xFE", "[Other\xE9]\r\nLogHozonKikan=5"};
  WriteIni("[System]\r\nLogHozonKikan=3\r\n" + foreign[0] + "\r\n" + foreign[1] + "\r\n" + foreign[2] +
           "\r\n" + foreign[3] + "\r\n");
  TConfig c(programDir_, userDir_);
  EXPECT_TRUE(c.LoadSettings());
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(c.LogHozonKikan, 3);
  c.LogHozonKikan = 4;
  ASSERT_TRUE(c.SaveSettings());
  EXPECT_TRUE(dialogs_->boxes().empty());
  const std::string bytes = ReadBytes(IniPath());
  for (const auto& line : foreign) EXPECT_NE(bytes.find(line + "\r\n"), std::string::npos) << line;
  EXPECT_NE(bytes.find("[System]\r\nLogHozonKikan=4\r\n"), std::string::npos);
}

// A bad byte in a value the program reads stops the load at that key, as a narrow key out of
// range does; the keys read before it keep their values and a later save works.
TEST_F(ClassConfigTest, BadByteInAnOwnedValueStopsTheLoadThere) {
  WriteIni("[System]\r\nLogHozonKikan=3\r\nBackUpDir=/data/backup\xEB\r\nCloseAfterExport=0\r\n");
  TConfig c(programDir_, userDir_);
  EXPECT_FALSE(c.LoadSettings());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kLoadError});
  EXPECT_EQ(c.LogHozonKikan, 3);
  EXPECT_EQ(c.BackUpDir, programDir_.generic_string() + "/backup");
  EXPECT_TRUE(c.CloseAfterExport);  // after the bad key: not read

  dialogs_->ClearBoxes();
  c.TOKU = "20240301000000";
  ASSERT_TRUE(c.SaveSettings());
  EXPECT_TRUE(dialogs_->boxes().empty());
  TConfig again(programDir_, userDir_);
  EXPECT_TRUE(again.LoadSettings());
  EXPECT_EQ(again.TOKU, "20240301000000");
  EXPECT_EQ(again.LogHozonKikan, 3);
  EXPECT_FALSE(again.CloseAfterExport);  // the unread value was kept
  EXPECT_EQ(again.BackUpDir, programDir_.generic_string() + "/backup");
}

// A value the file cannot hold that still reaches the save is left out with an error entry;
// every other key, a from-time set in the same run included, is written, and so is every
// later save.
TEST_F(ClassConfigTest, UnstorableValueSkipsOnlyItsKey) {
  WriteIni("[CustomSetting]\r\nRaceDispJokenNN=45\r\n");
  fs::create_directories(programDir_ / "Log");
  TErrorLog log(programDir_);
  ErrorLog = &log;
  TConfig c(programDir_, userDir_);
  ASSERT_TRUE(c.LoadSettings());
  c.RaceDispJokenNN = "Café";
  c.BackUpDir = "/data/sauvegardë";
  c.SetJVFromTime("RACE", "20240330120000");
  EXPECT_TRUE(c.SaveSettings());
  c.SetJVFromTime("TOKU", "20240330130000");
  EXPECT_TRUE(c.SaveSettings());
  ErrorLog = nullptr;

  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 4u);  // two keys, two saves
  EXPECT_NE(boxes[0].find("エラー : -900"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("処理 : 設定ファイル保存 - fenloW.ini"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("BackUpDir"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("「ë」"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("RaceDispJokenNN"), std::string::npos) << boxes[1];
  EXPECT_NE(boxes[1].find("「é」"), std::string::npos) << boxes[1];

  const platform::IniFile ini = ReadIni();
  EXPECT_EQ(ini.ReadString("CurrentInformation", "RACE", ""), "20240330120000");
  EXPECT_EQ(ini.ReadString("CurrentInformation", "TOKU", ""), "20240330130000");
  EXPECT_EQ(ini.ReadString("CustomSetting", "RaceDispJokenNN", ""), "45");
  EXPECT_FALSE(ini.ValueExists("System", "BackUpDir"));
  EXPECT_TRUE(ini.ValueExists("System", "LogHozonKikan"));
}

TEST_F(ClassConfigTest, SaveFailureShowsTheWriteErrorAndRestoresTheCursor) {
  fs::create_directories(IniPath());  // a folder where the file should be
  TConfig c(programDir_, userDir_);
  c.KakosoCount = 8;
  EXPECT_FALSE(c.SaveSettings());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kSaveError});
  EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(dialogs_->waitDepth(), 0);
  EXPECT_EQ(c.KakosoCount, 8);
}

TEST_F(ClassConfigTest, RegistryTroubleIsALoadFailure) {
  struct Case {
    const char* what;
    void (*prepare)(const fs::path& userDir);
  };
  const Case cases[] = {
      {"value of another type",
       [](const fs::path& dir) {
         platform::UserKeyStore store(dir);
         ASSERT_TRUE(store.OpenKey(true));
         store.WriteBinary("MiradelID", "abc");
       }},
      {"store that is a folder", [](const fs::path& dir) { fs::create_directories(dir / platform::UserKeyStore::kFileName); }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    TempDir user("fenlow-config-user");
    tc.prepare(user.path());
    dialogs_->ClearBoxes();
    TConfig c(programDir_, user.path());
    EXPECT_FALSE(c.LoadSettings());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kLoadError});
  }
}

// The texts of the log file once the log is gone.
std::string LogText(const fs::path& file) {
  std::string bytes;
  platform::ReadWholeFile(file, bytes);
  return platform::SjisToUtf8(bytes);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Damaged values of the key store read as free sets and the sets after them still read; the
// start shows no box, the log gets one error entry once it exists, and the next save keeps the
// damaged lines aside so that the dialog can store the codes again.
TEST_F(ClassConfigTest, DamagedKeyStoreValuesReadAsFreeSets) {
  TConfig writer(programDir_, userDir_);
  writer.WriteIpatCodeSet(3, "1,三,DEMO0003,00000003,3333,3333");
  const fs::path store = userDir_ / platform::UserKeyStore::kFileName;
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(store, bytes));
  bytes += "IPATCODE1=string:\x81\x82\r\nIPATCODE2=binary:***\r\n";
  WriteBytes(store, bytes);

  TConfig c(programDir_, userDir_);
  EXPECT_TRUE(c.LoadSettings());
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(c.SelectedIpatSetNo, 3);
  EXPECT_EQ(c.IpatAccounts[3].InetID, "DEMO0003");
  EXPECT_EQ(c.IpatAccounts[1].InetID, "");
  const fs::path logFile = WithLog([&] {
    c.ReportKeyStoreFaults();
    c.ReadIpatCodeSets();  // read again, as the dialog does: nothing new to tell
    c.WriteIpatCodeSet(1, "0,一,DEMO0001,00000001,1111,1111");
    c.ReadIpatCodeSets();
  });
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(c.IpatAccounts[1].InetID, "DEMO0001");
  EXPECT_EQ(c.IpatAccounts[3].InetID, "DEMO0003");
  const std::string text = LogText(logFile);
  EXPECT_EQ(Count(text, "壊れている値を空として読み込みました: IPATCODE1, IPATCODE2"), 1u) << text;
  std::string aside;
  ASSERT_TRUE(platform::ReadWholeFile(userDir_ / platform::UserKeyStore::kDamagedFileName, aside));
  EXPECT_EQ(aside, "IPATCODE1=string:\x81\x82\r\nIPATCODE2=binary:***\r\n");
}

// A damaged user key opens none of the protected values: they read as free sets, one box says
// what the user can do (once per run), and storing the codes again makes a new key.
TEST_F(ClassConfigTest, DamagedUserKeyIsToldOnceAndReplacedOnSave) {
  TConfig writer(programDir_, userDir_);
  writer.WriteIpatCodeSet(2, "1,二,DEMO0002,00000002,2222,2222");
  WriteBytes(platform::DataProtection(userDir_).KeyFilePath(), "damaged");

  TConfig c(programDir_, userDir_);
  EXPECT_TRUE(c.LoadSettings());
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(c.IpatAccounts[2].InetID, "");
  const fs::path logFile = WithLog([&] {
    c.ReportKeyStoreFaults();
    c.ReadIpatCodeSets();
    EXPECT_EQ(BoxTexts().size(), 1u);
    c.WriteIpatCodeSet(2, "1,二,DEMO0002,00000002,2222,2222");
    c.ReadIpatCodeSets();
  });
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("もう一度入力して保存してください"), std::string::npos) << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[0].find(platform::DataProtection(userDir_).KeyFilePath().string()), std::string::npos);
  EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Warning);
  EXPECT_EQ(c.IpatAccounts[2].InetID, "DEMO0002");
  EXPECT_EQ(c.SelectedIpatSetNo, 2);
  EXPECT_EQ(Count(LogText(logFile), "鍵ファイルが壊れています"), 1u);
  // The codes never reach the log.
  EXPECT_EQ(LogText(logFile).find("2222"), std::string::npos);
}

// The column widths are read between MakeKijunTimeTrackIndex and ShushiKanriRaceHeight.
TEST_F(ClassConfigTest, ColumnWidthsAreReadInsideTheCustomSettings) {
  WriteIni(
      "[CustomSetting]\r\nMakeKijunTimeTrackIndex=4\r\nShushiKanriRaceHeight=200\r\n"
      "[ColWidths]\r\nColShushiKanriDetailUkeNo=70\r\nColShushiKanriDetailTime=70000\r\n");
  TConfig c(programDir_, userDir_);
  EXPECT_FALSE(c.LoadSettings());
  EXPECT_EQ(c.MakeKijunTimeTrackIndex, 4);
  EXPECT_EQ(c.ColShushiKanriDetailUkeNo, 70);
  EXPECT_EQ(c.ShushiKanriRaceHeight, 168);
}

TEST_F(ClassConfigTest, FromTimes) {
  TConfig c(programDir_, userDir_);
  std::string t = "caller";
  c.GetJVFromTime("YSCH", t);
  EXPECT_EQ(t, "caller");
  c.GetNVFromTime("TOKU", t);
  EXPECT_EQ(t, "caller");

  const TConfig before = c;
  c.SetNVFromTime("TOKU", "20200101000000");
  c.SetJVFromTime("YSCH", "20200101000000");
  EXPECT_EQ(StoredForms(c, TConfig::SettingKeys()), StoredForms(before, TConfig::SettingKeys()));

  const char* jv[] = {"TOKU", "RACE", "DIFN", "BLDN", "MING"};
  for (const char* dataSpec : jv) {
    c.SetJVFromTime(dataSpec, std::string("1") + dataSpec);
    c.GetJVFromTime(dataSpec, t);
    EXPECT_EQ(t, std::string("1") + dataSpec);
  }
  const char* nv[] = {"RACE", "DIFN", "YSCH"};
  for (const char* dataSpec : nv) {
    c.SetNVFromTime(dataSpec, std::string("2") + dataSpec);
    c.GetNVFromTime(dataSpec, t);
    EXPECT_EQ(t, std::string("2") + dataSpec);
  }
  EXPECT_EQ(c.RACE, "1RACE");
  EXPECT_EQ(c.RACENV, "2RACE");
  EXPECT_EQ(c.YSCHNV, "2YSCH");
}

// Every key, wired to its own field: set all fields to values of their own, save, load into a
// new object and compare.
TEST_F(ClassConfigTest, EveryKeyRoundTrips) {
  const auto keys = TConfig::SettingKeys();
  TConfig c(programDir_, userDir_);
  SetDistinctValues(c, keys);
  ASSERT_TRUE(c.SaveSettings());

  TConfig back(programDir_, userDir_);
  ASSERT_TRUE(back.LoadSettings());
  const std::vector<std::string> want = StoredForms(c, keys);
  const std::vector<std::string> fresh = StoredForms(TConfig(programDir_, userDir_), keys);
  const std::vector<std::string> got = StoredForms(back, keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].access == kSettingReadWrite) {
      EXPECT_EQ(got[i], want[i]) << keys[i].key;
    } else {
      EXPECT_EQ(got[i], fresh[i]) << keys[i].key;  // written-only or read-only: never stored
    }
  }
}

TEST_F(ClassConfigTest, KeyTableHasTheNarrowKeysAndTheOneWayKeys) {
  const auto keys = TConfig::SettingKeys();
  ASSERT_EQ(keys.size(), 448u);
  int u8 = 0, u16 = 0;
  std::vector<std::string> readOnly, writeOnly;
  for (const auto& k : keys) {
    if (std::holds_alternative<std::uint8_t TConfig::*>(k.field)) ++u8;
    if (std::holds_alternative<std::uint16_t TConfig::*>(k.field)) ++u16;
    if (k.access == kSettingRead) readOnly.push_back(k.key);
    if (k.access == kSettingWrite) writeOnly.push_back(k.key);
  }
  EXPECT_EQ(u8, 11);
  EXPECT_EQ(u16, 15);
  EXPECT_EQ(readOnly, std::vector<std::string>{"DenmaCellShussoSpan2"});
  EXPECT_EQ(writeOnly, std::vector<std::string>{"NaviJokenOdds"});
}

}  // namespace
