// The sire lines and their colours: the line table, the preparation over UM with the walk up
// HN, and the colour updates of the horse tables.

#include "racecard/ClassSetColorList.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/Clock.h"
#include "platform/ScriptedDialogService.h"
#include "racecard/FormSetColorList.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"

// Pins the line table entry by entry. The position counts as well as the content, because other
// tests here reach a line by its index, such as 2 for SundaySilence, so an entry moved or inserted
// shows up here first.
TEST(SetColorList, TheTwentySevenLinesAsTheWindowListsThem) {
  // One expected entry. `white` stands for the text colour: true means 16777215 in the settings,
  // false means 0.
  struct Row {
    const char *tab, *name, *key, *id, *caption;
    std::int32_t back;
    bool white;
  };
  const Row rows[27] = {
      {"★ターントゥ系", "ブライアンズタイム", "BriansTime", "0101080201010101", "1985年生　シェア約１％", 0xE16941, true},
      {"★ターントゥ系", "ヘイロー", "Halo", "01010802010102", "1969年生　シェア約２％", 0xE16941, true},
      {"★ターントゥ系", "サンデーサイレンス", "SundaySilence", "0101080201010201", "1986年生　シェア約１６％", 0xE16941, true},
      {"★ターントゥ系", "グラスワンダー", "GrassWonder", "0101080201010102", "1995年生　シェア約４％", 0xE16941, true},
      {"★ターントゥ系", "シンボリクリスエス", "SymboliKrisS", "0101080201010103", "1999年生　シェア約３％", 0xE16941, true},
      {"★ターントゥ系", "ゴールドアリュール", "GoldAllure", "010108020101020105", "1999年生　シェア約２％", 0xE16941, true},
      {"★ターントゥ系", "ネオユニヴァース", "NeoUniverse", "010108020101020106", "2000年生　シェア約１％", 0xE16941, true},
      {"★ターントゥ系", "ディープインパクト", "DeepImpact", "010108020101020107", "2002年生　シェア約１６％", 0xE16941, true},
      {"★ミスタープロスペクター系", "ミスタープロスペクター", "MrProspector", "0101090101", "1970年生　シェア約０％", 0x00A5FF, false},
      {"★ミスタープロスペクター系", "ファピアノ", "Fappiano", "010109010101", "1977年生　シェア約２％", 0x00A5FF, false},
      {"★ミスタープロスペクター系", "フォーティナイナー", "FortyNiner", "010109010108", "1985年生　シェア約３％", 0x00A5FF, false},
      {"★ミスタープロスペクター系", "キングマンボ", "Kingmambo", "010109010111", "1990年生　シェア約２％", 0x00A5FF, false},
      {"★ミスタープロスペクター系", "シーキングザゴールド", "SeekingTheGold", "010109010109", "1985年生　シェア約１％", 0x00A5FF, false},
      {"★ミスタープロスペクター系", "キングカメハメハ", "KingKamehameha", "01010901011101", "2001年生　シェア約１６％", 0x00A5FF, false},
      {"★ミスタープロスペクター系", "ゴーンウエスト", "GoneWest", "010109010106", "1984年生　シェア約０％", 0x00A5FF, false},
      {"★ノーザンダンサー系", "グリーンデザート", "GreenDesert", "01010803010501", "1983年生　シェア約１％", 0x32CD32, false},
      {"★ノーザンダンサー系", "ノーザンダンサー", "NorthernDancer", "0101080301", "1961年生　シェア約２％", 0x32CD32, false},
      {"★ノーザンダンサー系", "ヴァイスリージェント", "ViceRegent", "010108030102", "1967年生　シェア約１％", 0x32CD32, false},
      {"★ノーザンダンサー系", "ダンジグ", "Danzig", "010108030105", "1977年生　シェア約２％", 0x32CD32, false},
      {"★ノーザンダンサー系", "サドラーズウェルズ", "SadlersWells", "010108030108", "1981年生　シェア約２％", 0x32CD32, false},
      {"★ノーザンダンサー系", "ストームキャット", "StormCat", "01010803010701", "1983年生　シェア約８％", 0x32CD32, false},
      {"★ノーザンダンサー系", "デインヒル", "Danehill", "01010803010502", "1986年生　シェア約２％", 0x32CD32, false},
      {"★ナスルーラ系", "エーピーインディ", "APIndy", "01010801030101", "1989年生　シェア約４％", 0xE22B8A, true},
      {"★ナスルーラ系", "ブラッシンググルーム", "BlushingGroom", "010108010401", "1974年生　シェア約０％", 0xE22B8A, true},
      {"★ナスルーラ系", "カロ", "Caro", "01010801010101", "1967年生　シェア約０％", 0xE22B8A, true},
      {"★ナスルーラ系", "サクラバクシンオー", "SakuraBakushinO", "01010801020101", "1989年生　シェア約１％", 0xE22B8A, true},
      {"★ブランドフォード系", "ブランドフォード", "Blandford", "010105", "1919年生　シェア約１％", 0x00FFFF, false},
  };
  // No settings are loaded or changed here, so its colour members are read as the constructor
  // leaves them.
  TConfig defaults(std::filesystem::temp_directory_path(), std::filesystem::temp_directory_path());
  for (std::size_t i = 0; i < 27; ++i) {
    // Back and Font in a line are pointers to members of TConfig, so `defaults.*l.Back` reads the
    // setting that belongs to this very line.
    const TKeitoLine& l = kKeitoLines[i];
    const Row& r = rows[i];
    EXPECT_STREQ(l.Tab, r.tab) << i;
    EXPECT_STREQ(l.Name, r.name) << i;
    EXPECT_STREQ(l.Key, r.key) << i;
    EXPECT_STREQ(l.KeitoID, r.id) << i;
    EXPECT_STREQ(l.Caption, r.caption) << i;
    EXPECT_EQ(l.SampleBack, r.back) << i;
    EXPECT_EQ(l.SampleWhite, r.white) << i;
    // The settings start with the sample colours of the line's tab.
    EXPECT_EQ(defaults.*l.Back, r.back) << i;
    EXPECT_EQ(defaults.*l.Font, r.white ? 16777215 : 0) << i;
  }
  // The sample order differs from the table order. A line whose ID is the beginning of another's
  // comes before it: Halo (01010802010102) before SundaySilence (0101080201010201), and Danzig
  // before GreenDesert and Danehill, although the table puts GreenDesert ahead of Danzig.
  const char* const order[27] = {"Halo", "BriansTime", "GrassWonder", "SymboliKrisS", "SundaySilence", "GoldAllure",
                                 "NeoUniverse", "DeepImpact", "MrProspector", "Fappiano", "GoneWest", "FortyNiner",
                                 "SeekingTheGold", "Kingmambo", "KingKamehameha", "NorthernDancer", "ViceRegent",
                                 "Danzig", "SadlersWells", "GreenDesert", "StormCat", "Danehill", "Caro",
                                 "BlushingGroom", "SakuraBakushinO", "APIndy", "Blandford"};
  for (std::size_t i = 0; i < 27; ++i) EXPECT_STREQ(kSampleColorOrder[i], order[i]) << i;
}

// Gives each test its own installation in a temporary folder, a stopped clock and two line
// founders in BT. The tests add pedigrees with Father() and Horse(), run the work object, and read
// the outcome back from UM with Column().
class SetColorListDb : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is stopped before anything else is built. The update date written to UM and the
    // age of a registration are both judged against 2024-06-01.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0, 0));
    MakeTestInstallation(tmp_.path(), config_, log_, dm_);
    // The two founders carry IDs from the line table: 1000 is SundaySilence, 2000 is MrProspector.
    // Any other breeding number used in the tests has no line of its own.
    db().Execute("INSERT INTO BT (繁殖登録番号, 系統ID, 系統名) VALUES (1000, '0101080201010201', 'サンデーサイレンス');"
                 "INSERT INTO BT (繁殖登録番号, 系統ID, 系統名) VALUES (2000, '0101090101', 'ミスタープロスペクター')");
  }
  // The globals outlive the fixture, while the objects they point to are freed with it. Setting
  // them to null keeps the next test from reaching freed settings or a freed log.
  void TearDown() override {
    dm_.reset();
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
    platform::Clock::ReleaseForTest();
  }
  platform::Database& db() { return dm_->conHorse; }
  // Adds one step of the male line, from a horse to its father. Chains and loops are built from
  // several calls.
  void Father(std::int64_t horse, std::int64_t father) {
    db().Prepare("INSERT INTO HN (繁殖登録番号, 父繁殖登録番号) VALUES (?, ?)").Bind(1, horse).Bind(2, father).Run();
  }
  // Adds a horse with its sire, the sire's sire and grandsire, the dam-sire and the dam-sire's
  // sire; the tests pass 0 for an ancestor that plays no part. A given `keito` makes the horse one
  // whose sire line is already set, with "x" as a filler name.
  void Horse(std::int32_t ketto, std::int64_t f, std::int64_t ff, std::int64_t fff, std::int64_t mf, std::int64_t mff,
             const std::string& keito = "", const std::string& registered = "2020-01-01", const std::string& retired = "0") {
    db().Prepare(
            "INSERT INTO UM (血統登録番号, 馬名, 競走馬抹消区分, 競走馬登録年月日, 繁殖登録番号父, 繁殖登録番号父父, "
            "繁殖登録番号父父父, 繁殖登録番号母父, 繁殖登録番号母父父, 系統ID, 系統名) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
        .Bind(1, ketto).Bind(2, "テスト" + std::to_string(ketto)).Bind(3, retired).Bind(4, registered)
        .Bind(5, f).Bind(6, ff).Bind(7, fff).Bind(8, mf).Bind(9, mff).Bind(10, keito).Bind(11, keito.empty() ? "" : "x")
        .Run();
  }
  // Gives "(null)" both for a NULL and for a missing row, so a test can tell either from an empty
  // text. The column name is joined into the statement because SQL parameters can stand for values
  // only.
  std::string Column(std::int32_t ketto, const std::string& column) {
    auto st = db().Prepare("SELECT " + column + " FROM UM WHERE 血統登録番号 = ?");
    st.Bind(1, ketto);
    return st.Step() && !st.IsNull(0) ? st.GetValue(0).AsText() : std::string("(null)");
  }

  // Members are destroyed in reverse order, so the temporary folder outlives the settings, the log
  // and the data module that were set up on its path.
  platform::ScopedScriptedDialogs dialogs_;
  TempDir tmp_{"fenlow-setcolor"};
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
};

TEST_F(SetColorListDb, WalkUpTheMaleLineFindsALineAndEndsAtACycle) {
  // Horse 1: the grandsires have no line; HN leads 30 -> 31 -> 1000 (a line founder).
  Father(30, 31);
  Father(31, 1000);
  // Neither 10, 20 nor 30 is in BT, so the line can come only from the two HN steps above 30.
  Horse(1, 10, 20, 30, 0, 0);
  // Horse 2: HN loops 40 -> 41 -> 40: the walk must end without a line.
  Father(40, 41);
  // Closes the loop. No HN row leads out of it, so a walk that did not notice the repeat would
  // never return and the test would hang.
  Father(41, 40);
  Horse(2, 11, 21, 40, 0, 0);
  // Horse 3: the dam-sire itself founds a line.
  Horse(3, 0, 0, 0, 2000, 0);
  TSetColorList work;
  std::vector<std::string> lines;
  // The lambda holds `lines` by reference, so the list has to stay alive as long as messages can
  // arrive.
  work.AddMessage = [&](const std::string& l) { lines.push_back(l); };
  ASSERT_EQ(work.UpdateKeito(false, false, 1), 0);
  EXPECT_EQ(Column(1, "系統ID"), "0101080201010201");
  EXPECT_EQ(Column(1, "系統名"), "サンデーサイレンス");
  // Empty, not "(null)": Horse() stored an empty ID, and a walk without a result leaves no line in
  // the column.
  EXPECT_EQ(Column(2, "系統ID"), "");
  EXPECT_EQ(Column(3, "母父系統名"), "ミスタープロスペクター");
  EXPECT_EQ(Column(3, "母父系統更新日"), "2024-06-01");
  // Sire and dam-sire lines are counted apart: horse 1 adds one to the first, horse 3 one to the
  // second, horse 2 nothing to either.
  EXPECT_EQ(work.SireCount(), 1);
  EXPECT_EQ(work.DamSireCount(), 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "今回設定された父系統の件数：1"), lines.end());
  // The name padded to 18 Shift-JIS bytes: "テスト1" takes 7.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "テスト1           の父系統にサンデーサイレンスを設定しました。"), lines.end());
}

// Being retired is not enough to be left out; the registration must also be old. Horse 3 at six
// months stays and horse 2 at fourteen months goes, while horse 4, registered in 2010, stays
// because it is in service.
TEST_F(SetColorListDb, SelectionSkipsDoneHorsesAndLongRetiredOnes) {
  Horse(1, 1000, 0, 0, 2000, 0, "0101");                          // sire line set: only the dam-sire side
  Horse(2, 1000, 0, 0, 0, 0, "", "2023-04-01", "1");              // retired, registered 14 months ago
  Horse(3, 1000, 0, 0, 0, 0, "", "2023-12-01", "1");              // retired, registered 6 months ago
  Horse(4, 1000, 0, 0, 0, 0, "", "2010-01-01", "0");              // in service
  TSetColorList work;
  ASSERT_EQ(work.UpdateKeito(false, true, 1), 0);
  std::vector<std::int32_t> picked;
  for (const auto& h : work.Horses()) picked.push_back(h.KettoTorokuNo);
  EXPECT_EQ(picked, (std::vector<std::int32_t>{1, 3, 4}));
  // The sire side keeps the short ID it had, although its sire 1000 would give 0101080201010201.
  // Only the empty dam-sire side was filled.
  EXPECT_EQ(Column(1, "系統ID"), "0101");
  EXPECT_EQ(Column(1, "母父系統ID"), "0101090101");
}

TEST_F(SetColorListDb, OverwriteOffKeepsTheOneSireColoursAndResetClearsThem) {
  Horse(1, 1000, 0, 0, 0, 0);
  Horse(2, 1000, 0, 0, 0, 0);
  TSetColorList work;
  // The colours are set by line, so both horses need their line in UM before UpdateColor can find
  // them.
  work.UpdateKeito(false, false, 1);
  // Makes horse 2 look like one whose colours were set for its sire alone: the mark 2 and a
  // background of its own.
  db().Execute("UPDATE UM SET 色の更新区分 = 2, 父背景色 = 255 WHERE 血統登録番号 = 2");
  const TKeitoLine& ss = kKeitoLines[2];
  ASSERT_STREQ(ss.Key, "SundaySilence");
  std::vector<std::string> lines;
  work.AddMessage = [&](const std::string& l) { lines.push_back(l); };
  // The last argument decides about overwriting. With false, horse 1 gets both colours and the
  // mark 1, while horse 2 with its mark 2 keeps 255.
  work.UpdateColor(false, ss, 0x123456, 16777215, false);
  EXPECT_EQ(Column(1, "父背景色"), std::to_string(0x123456));
  EXPECT_EQ(Column(1, "父文字色"), "16777215");
  EXPECT_EQ(Column(1, "色の更新区分"), "1");
  EXPECT_EQ(Column(2, "父背景色"), "255");
  // Both sides are reported, even though neither horse has a dam-sire. The first text starts with
  // a full-width space.
  EXPECT_EQ(lines, (std::vector<std::string>{"　父系統（サンデーサイレンス）の色設定が終わりました。",
                                             "母父系統（サンデーサイレンス）の色設定が終わりました。"}));
  work.UpdateColor(false, ss, 0x123456, 0, true);
  EXPECT_EQ(Column(2, "父背景色"), std::to_string(0x123456));
  // Takes no line: the background goes back to 16777215 and the mark to 0.
  work.ResetColors();
  EXPECT_EQ(Column(2, "父背景色"), "16777215");
  EXPECT_EQ(Column(2, "色の更新区分"), "0");
}

// ---- The window ----------------------------------------------------------------------------------

class FormSetColorListTest : public SetColorListDb {
 protected:
  // Qt needs its application object before the first widget is built, so it comes ahead of the
  // shared set-up.
  void SetUp() override {
    EnsureQApplication();
    SetColorListDb::SetUp();
    Horse(1, 1000, 0, 0, 0, 0);
  }
  std::string Um(const char* column) { return Column(1, column); }
};

TEST_F(FormSetColorListTest, PreparesLinesSetsOneLinesColoursAndKeepsThemInTheSettings) {
  // The settings are filled before the window is made, because the window takes its colours and
  // ticks from them when it is built.
  config_->BackColorSundaySilence = 0x0000FF;
  config_->FontColorSundaySilence = 16777215;
  config_->NoKeitoOnly = false;
  // Held by a plain pointer and never deleted here: closing the window schedules its deletion.
  auto* w = new TfrmSetColorList;
  const std::size_t ss = 2;
  ASSERT_STREQ(kKeitoLines[ss].Key, "SundaySilence");
  EXPECT_TRUE(w->radBashoJRA->isChecked());
  EXPECT_FALSE(w->chkNoKeitoOnly->isChecked());
  EXPECT_TRUE(w->lines[ss].chkWhite->isChecked());
  EXPECT_EQ(w->lines[ss].back, 0x0000FF);
  // Reads as "if the box is ticked, the setting is white", so it holds whichever text colour
  // BriansTime starts with.
  EXPECT_FALSE(w->lines[0].chkWhite->isChecked() && config_->FontColorBriansTime != 16777215);

  w->btnUpdateKeito->click();
  EXPECT_EQ(Um("系統名"), "サンデーサイレンス");
  EXPECT_TRUE(w->memMain->toPlainText().contains(QStringLiteral("今回設定された父系統の件数：1")));
  EXPECT_TRUE(w->btnUpdateKeito->isEnabled());

  w->lines[ss].chkWhite->click();  // black text now
  // One click writes the colours to UM and keeps them in the settings; both are checked.
  w->lines[ss].btnUpdateColor->click();
  EXPECT_EQ(Um("父背景色"), std::to_string(0x0000FF));
  EXPECT_EQ(Um("父文字色"), "0");
  EXPECT_EQ(config_->FontColorSundaySilence, 0);

  // Clears the table, the window and the settings together, so all three are looked at.
  w->ApplyInitColors();
  EXPECT_EQ(Um("父背景色"), "16777215");
  EXPECT_EQ(w->lines[ss].back, 16777215);
  EXPECT_EQ(config_->BackColorSundaySilence, 16777215);

  // The sample colours go to every line, each written to the table as its own button would.
  w->ApplySampleColors();
  EXPECT_EQ(config_->BackColorSundaySilence, 0xE16941);
  EXPECT_EQ(config_->FontColorSundaySilence, 16777215);
  // Blandford is the last key of the sample order, so its setting shows that the run reached the
  // end.
  EXPECT_EQ(config_->BackColorBlandford, 0x00FFFF);
  EXPECT_EQ(config_->FontColorBlandford, 0);
  EXPECT_EQ(Um("父背景色"), std::to_string(0xE16941));
  EXPECT_EQ(w->pagSetColor->currentIndex(), 0);
  EXPECT_TRUE(w->btnClose->isEnabled());

  // Changed just before closing, without any other button, so only the closing can have carried it
  // into the settings.
  w->chkOverWriteColor->setChecked(true);
  w->close();
  // A deferred deletion waits for the event loop, which does not run in a test. Sending these
  // events by hand destroys the window now, and the global pointer can then be checked for null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(config_->OverWriteColor);
  EXPECT_EQ(frmSetColorList, nullptr);
}

TEST_F(FormSetColorListTest, ExplanationIsOneInformationBox) {
  auto* w = new TfrmSetColorList;
  w->btnMessage->click();
  // ASSERT rather than EXPECT, since the next line reads the first box and must not run on an
  // empty list.
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  // rfind with position 0 can match only at the very start, so this tests how the text begins.
  EXPECT_EQ(dialogs_->boxes()[0].text.rfind("１．設定できる系統は主要なものだけです。", 0), 0u);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
