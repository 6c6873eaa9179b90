// The custom-index export without a window: the record and TARGET formats, plain file names,
// and whole runs over a small race database with aggregation files and outside-index day files.

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QMdiArea>
#include <QPushButton>
#include <QLabel>
#include <gtest/gtest.h>

#include <fstream>

#include "indices/ClassDownload.h"
#include "indices/ClassSisuExport.h"
#include "core/FormProgress.h"
#include "core/RightEdit.h"
#include "core/UnitGeneralForms.h"
#include "indices/FormBaoExport.h"
#include "indices/FormSisuExport.h"
#include "simulation/ClassSimulationKetto.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/RowText.h"
#include "tests/support/TestMainFrame.h"

namespace {

using race_test::Ymd;
namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> out;
  const std::string text = ReadText(file);
  for (std::size_t p = 0, e; (e = text.find("\r\n", p)) != std::string::npos; p = e + 2) out.push_back(text.substr(p, e - p));
  return out;
}

// The value fields (1..18) of a race record.
std::string Field(const std::string& record, int h) { return record.substr(12 + 5 * (h - 1), 5); }

TEST(SisuExportFormat, ValueTexts) {
  const std::pair<double, const char*> cases[] = {
      {12.34, " 12.3"}, {0, "  0.0"}, {999.9, "999.9"}, {1234.5, "999.9"}, {-150, "-99.9"}, {-5.25, " -5.2"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(SisuExportValueText(v), text) << v;
}

TEST(SisuExportFormat, SixteenRunnersGiveEighteenFieldsAndThirtyTwoValues) {
  TRace race(0, 0);
  race.KaisaiDate = Ymd(2024, 1, 6);
  race.KeibajoCode = "06";
  race.KaisaiKai = 1;
  race.KaisaiNichime = 2;
  race.RaceNo = 11;
  race.TorokuTosu = 16;
  for (int h = 1; h <= 16; ++h) {
    race.Member[static_cast<std::size_t>(h)].MatomeSisu = h == 1 ? 12.34 : h;
    race.Member[static_cast<std::size_t>(h)].MatomeSisuRank = 17 - h;
  }
  race.Member[5].Torikeshi = 1;
  const std::string record = SisuExportRecord(race);
  ASSERT_EQ(record.size(), 123u);
  EXPECT_EQ(record.substr(0, 12), "202401060611");
  EXPECT_EQ(Field(record, 1), " 12.3");
  EXPECT_EQ(Field(record, 16), " 16.0");
  EXPECT_EQ(Field(record, 17), "  0.0");
  EXPECT_EQ(Field(record, 18), "  0.0");
  EXPECT_EQ(record.substr(102), std::string(21, '0'));

  const std::string target = SisuExportTargetLine(race);
  EXPECT_EQ(target.substr(0, 16), "2024010606010211");
  EXPECT_EQ(std::count(target.begin(), target.end(), ','), 32);
  EXPECT_EQ(target.substr(16, 12), ",12.3,16,2.0");
  EXPECT_NE(target.find(",5.0,0,"), std::string::npos);  // scratched: rank 0
}

// The place value is 500 divided by the average place: an average of 5th gives 100; a row
// without runs gives 0 everywhere.
TEST(SisuExportFormat, PlaceValueOfAResultRow) {
  _ShukeiKetto row;
  row.RaceCount = 10;
  row.ChakuSum = 50;
  row.Chaku[0] = 2;
  _KettoSeiseki block;
  FillKettoSeiseki(row, block);
  EXPECT_DOUBLE_EQ(block.ExportScore, 100.0);
  EXPECT_DOUBLE_EQ(block.ShoRitsu, 20.0);
  row.RaceCount = 0;
  FillKettoSeiseki(row, block);
  EXPECT_EQ(block.ExportScore, 0.0);
  EXPECT_EQ(block.ShoRitsu, 0.0);
}

TEST(SisuExportFormat, PlainFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"FWSISU", "FWSISU"}, {"../etc", "etc"}, {"a/b\\c", "abc"}, {"x:*?\"<>|y", "xy"}, {"....", ""}, {"指数", "指数"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(PlainFileName(in), out) << in;
}

// Races of two days: 1 June at Tokyo (05, races 1 and 2), 浦和 (44, 南関東) and 金沢 (46, 800 m),
// 2 June at Tokyo (races 1 and 2). Sire 1001 and dam-sire 3003 have rows in the files; sire 2002 has none.
class SisuExportRun : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    RaceDbFixture::SetUp();
    dir = fs::path(Config->ProgramDir);
    const platform::Date d1 = Ymd(2024, 6, 1), d2 = Ymd(2024, 6, 2);
    AddRace("05", 1, 16);
    AddRace("05", 2, 3);
    AddRace("44", 1, 3, {{"トラックコード", 24}, {"ダート馬場状態コード", "1"}});
    AddRace("46", 1, 3, {{"トラックコード", 24}, {"距離", 800}, {"ダート馬場状態コード", "1"}});
    AddRace("05", 1, 3, {{"開催年月日", d2}});
    AddRace("05", 2, 3, {{"開催年月日", d2}});
    const auto runners = [&](const std::string& c, int r, int n, platform::Date d) {
      for (int h = 1; h <= n; ++h) AddRunner(c, r, h, {{"開催年月日", d}});
    };
    runners("05", 1, 16, d1);
    runners("05", 2, 3, d1);
    runners("44", 1, 3, d1);
    runners("46", 1, 3, d1);
    runners("05", 1, 3, d2);
    runners("05", 2, 3, d2);
    for (int h = 1; h <= 16; ++h) {
      const race_test::Row uma{{"血統登録番号", 2020100000 + h},
                               {"繁殖登録番号父", h == 2 ? 2002 : 1001},
                               {"繁殖登録番号母父", 3003}};
      Insert(dm_->tblUM, uma);
      Insert(dm_->tblNU, uma);
    }
    // Sire: 3, 2 and 4 of 20 runs (15 + 25 + 45 = 85); dam-sire 2, 2, 2 of 20 (10 + 20 + 30 = 60).
    Write(dir / "Data" / "ShukeiKettoJRAF0.csv", Line("05", 11, 1600, 1001, 3, 2, 4, 20));
    Write(dir / "Data" / "ShukeiKettoJRAMF0.csv", Line("05", 11, 1600, 3003, 2, 2, 2, 20));
    Write(dir / "Data" / "ShukeiKettoNARF0.csv",
          Line("44", 24, 1600, 1001, 1, 1, 1, 10) + Line("46", 24, 800, 1001, 2, 0, 0, 10));
    joken.Clear();
    joken.Rec.ExpJokenJRAFlagIndex = -1;
    joken.Rec.ExpJokenJomeiIndex = joken.Rec.ExpJokenTrackIndex = -1;
    joken.Rec.ExpJokenShubetsuIndex = joken.Rec.ExpJokenJuryoIndex = -1;
    joken.Rec.ExpJokenKeisuF = "40";
    joken.Rec.ExpJokenKeisuMF = "20";
    joken.Rec.ExpJokenRCountF = joken.Rec.ExpJokenRCountMF = "1";
    joken.Rec.ExpJokenRatioKettoSisu = "100";
    joken.Rec.ExpJokenSelectGaibuSisuIndex = 3;  // ZRN
    joken.Rec.ExpJokenDestTGT = true;
  }
  static std::string Line(const std::string& course, int track, int kyori, long long hno, int c1, int c2, int c3,
                          int runs) {
    std::string s = course + "," + std::to_string(track) + "," + std::to_string(kyori) + "," + std::to_string(hno) +
                    ",N,5," + std::to_string(c1) + "," + std::to_string(c2) + "," + std::to_string(c3);
    for (int i = 4; i <= 18; ++i) s += ",0";
    return s + "," + std::to_string(runs) + ",0.00,0,0\r\n";
  }
  static void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // The outside index of a race of the day, horse h getting values[h - 1].
  void Gaibu(const std::string& key, const std::vector<double>& numbers, const std::string& mmdd = "0601") {
    std::vector<std::string> values;
    for (double v : numbers) values.push_back(GaibuSisuValueText(v));
    const fs::path file = dir / "Data" / "ZRNJRA" / "2024" / (mmdd + ".DAT");
    std::string old = fs::exists(file) ? ReadText(file) : "";
    Write(file, old + GaibuSisuKeyLine(key, values, ' ') + "\r\n");
  }
  int Run(TSisuExport& e, platform::Date last = Ymd(2024, 6, 2)) {
    e.Joken = joken.Rec;
    return e.Run(Ymd(2024, 6, 1), last);
  }
  fs::path Fws(const std::string& area, const std::string& mmdd = "0601") {
    return dir / "Data" / ("FWS" + area) / "2024" / (mmdd + ".DAT");
  }

  fs::path dir;
  TExportJoken joken;
};

TEST_F(SisuExportRun, BloodIndexAloneWritesOneFilePerDayAndArea) {
  TSisuExport e(dir);
  ASSERT_EQ(Run(e), TSisuExport::kDone);
  const auto jra = Lines(Fws("JRA"));
  ASSERT_EQ(jra.size(), 2u);
  // 40 % of 85 + 20 % of 60; the sire without a row has no runs and gives only the dam-sire's 12.
  EXPECT_EQ(Field(jra[0], 1), " 46.0");
  EXPECT_EQ(Field(jra[0], 2), " 12.0");
  EXPECT_EQ(Field(jra[0], 16), " 46.0");
  EXPECT_EQ(Field(jra[0], 17), "  0.0");
  // 南関東: the sire's 1, 1, 1 of 10 (10 + 20 + 30) at 40 %, no dam-sire row.
  EXPECT_EQ(Field(Lines(Fws("NAN")).at(0), 1), " 24.0");
  // 金沢 800 m: the key pads the distance to "0800"; 2 wins of 10 runs (20 + 20 + 20).
  EXPECT_EQ(Field(Lines(Fws("KAN")).at(0), 1), " 24.0");
  EXPECT_EQ(Lines(Fws("JRA", "0602")).size(), 2u);
  // TARGET: central races only, one file per day.
  const auto target = Lines(dir / "SISU" / "FWSISU" / "FW20240601.CSV");
  ASSERT_EQ(target.size(), 2u);
  EXPECT_EQ(std::count(target[0].begin(), target[0].end(), ','), 32);
  EXPECT_EQ(target[0].substr(16, 18), ",46.0,1,12.0,16,46");
  EXPECT_TRUE(fs::exists(dir / "SISU" / "FWSISU" / "FW20240602.CSV"));
  // Each area's rows were read once although the areas alternate (JRA, NAR, JRA).
  EXPECT_EQ(e.ShukeiLoads(), 2);
}

TEST_F(SisuExportRun, OutsideIndexAloneKeepsRacesWithoutIt) {
  joken.Rec.ExpJokenRatioKettoSisu = "0";
  joken.Rec.ExpJokenRatioGaibuSisu = "100";
  Gaibu("202406010501", {50.5, 0, 12.0});
  TSisuExport e(dir);
  ASSERT_EQ(Run(e), TSisuExport::kDone);
  const auto jra = Lines(Fws("JRA"));
  ASSERT_EQ(jra.size(), 2u);
  EXPECT_EQ(Field(jra[0], 1), " 50.5");
  EXPECT_EQ(Field(jra[0], 3), " 12.0");
  EXPECT_EQ(jra[1].substr(12, 15), "  0.0  0.0  0.0");
  EXPECT_EQ(e.ShukeiLoads(), 0);
}

TEST_F(SisuExportRun, BlendSkipsRacesWithoutAnOutsideIndex) {
  joken.Rec.ExpJokenRatioKettoSisu = "60";
  joken.Rec.ExpJokenRatioGaibuSisu = "40";
  Gaibu("202406010501", {50.0, 10.0});
  Gaibu("202406010502", {0, 0, 0});  // all zeros counts as missing
  TSisuExport e(dir);
  ASSERT_EQ(Run(e), TSisuExport::kDone);
  const auto jra = Lines(Fws("JRA"));
  ASSERT_EQ(jra.size(), 1u);
  EXPECT_EQ(Field(jra[0], 1), " 47.6");  // 0.6 x 46 + 0.4 x 50
  EXPECT_EQ(Field(jra[0], 2), " 11.2");  // 0.6 x 12 + 0.4 x 10
  EXPECT_FALSE(fs::exists(Fws("NAN")));
  EXPECT_FALSE(fs::exists(Fws("JRA", "0602")));
}

TEST_F(SisuExportRun, CancelAfterTheFirstDayKeepsIt) {
  TSisuExport e(dir);
  int races = 0;
  e.OnRace = [&] { return ++races == 6; };  // the second race of 2 June
  ASSERT_EQ(Run(e), TSisuExport::kCancelled);
  EXPECT_TRUE(fs::exists(Fws("JRA")));
  EXPECT_TRUE(fs::exists(Fws("KAN")));
  EXPECT_FALSE(fs::exists(Fws("JRA", "0602")));
}

// The correction files are written wherever a destination is ticked: the page is only shown in
// the operator mode, but ticks stored in the settings or a condition file count in every mode.
TEST_F(SisuExportRun, CorrectionFilesFollowTheTicks) {
  joken.Rec.ExpJokenSisuReadPathPRAVEN = (dir / "praven").string();
  joken.Rec.ExpJokenDestPVR = true;
  joken.Rec.ExpJokenDestH[2] = true;
  joken.Rec.ExpJokenSubDirTarget = "../out";
  TSisuExport e(dir);
  ASSERT_EQ(Run(e, Ymd(2024, 6, 1)), TSisuExport::kDone);
  EXPECT_TRUE(fs::exists(dir / "SISU" / "out" / "FW20240601.CSV"));
  const fs::path hosei = dir / "praven" / "data" / "Hosei";
  EXPECT_EQ(Lines(hosei / "PVRJRA" / "2024" / "0601.DAT").size(), 2u);
  EXPECT_EQ(Lines(hosei / "PVRNAN" / "2024" / "0601.DAT").size(), 1u);
  EXPECT_EQ(Lines(hosei / "PVRKAN" / "2024" / "0601.DAT").size(), 1u);
  EXPECT_EQ(Lines(hosei / "HOSEIO3" / "2024" / "0601.DAT").size(), 4u);
  EXPECT_FALSE(fs::exists(hosei / "PX2JRA"));
}

}  // namespace

// ---- The window -----------------------------------------------------------------------------

namespace {

TEST_F(SisuExportRun, WindowChecksFirstAndAutomaticSetStopsAtAnUnreadableFile) {
  TfrmSisuExport window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.chkDestTGT->setChecked(false);
  EXPECT_EQ(window.btnSisuExportClick(), 1);
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "出力先を選択してください");
  EXPECT_EQ(window.RunCount(), 0);

  const fs::path autoDir = window.AutoFolder();
  fs::create_directories(autoDir);
  joken.Rec.ExpJokenYYYY1 = joken.Rec.ExpJokenYYYY2 = "2024";
  joken.Rec.ExpJokenMM1 = joken.Rec.ExpJokenMM2 = "6";
  joken.Rec.ExpJokenDD1 = joken.Rec.ExpJokenDD2 = "1";
  ASSERT_EQ(joken.SaveToFile(autoDir / "a.expj"), 0);
  fs::create_directories(autoDir / "b.expj");  // not a file: cannot be read
  ASSERT_EQ(joken.SaveToFile(autoDir / "c.expj"), 0);
  window.btnSisuExportAutoClick();
  EXPECT_EQ(window.RunCount(), 1);
  EXPECT_EQ(Lines(Fws("JRA")).size(), 2u);

  fs::remove(autoDir / "b.expj");
  ASSERT_EQ(joken.SaveToFile(autoDir / "b.expj"), 0);
  window.btnSisuExportAutoClick();
  EXPECT_EQ(window.RunCount(), 4);
  EXPECT_EQ(window.chkDestTGT->isChecked(), true);
}

// Outside the operator mode a condition file's correction tick still writes its files, into the
// folder the file names; without a folder the run stops with the check's box.
TEST_F(SisuExportRun, ACorrectionTickOfAConditionFileCountsOutsideTheOperatorMode) {
  TfrmSisuExport window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  const fs::path autoDir = window.AutoFolder();
  fs::create_directories(autoDir);
  joken.Rec.ExpJokenYYYY1 = joken.Rec.ExpJokenYYYY2 = "2024";
  joken.Rec.ExpJokenMM1 = joken.Rec.ExpJokenMM2 = "6";
  joken.Rec.ExpJokenDD1 = joken.Rec.ExpJokenDD2 = "1";
  joken.Rec.ExpJokenDestTGT = false;
  joken.Rec.ExpJokenDestPVR = true;
  ASSERT_EQ(joken.SaveToFile(autoDir / "a.expj"), 0);
  window.btnSisuExportAutoClick();
  EXPECT_EQ(window.RunCount(), 0);
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "出力ソフトのインストール先を選択してください");

  joken.Rec.ExpJokenSisuReadPathPRAVEN = (dir / "praven").string();
  ASSERT_EQ(joken.SaveToFile(autoDir / "a.expj"), 0);
  window.btnSisuExportAutoClick();
  EXPECT_EQ(window.RunCount(), 1);
  EXPECT_EQ(Lines(dir / "praven" / "data" / "Hosei" / "PVRJRA" / "2024" / "0601.DAT").size(), 2u);
}

// A window standing outside the frame locks the frame for its run, and with it the windows the
// frame owns; the progress window stays on the screen and usable all the while: through each run
// and from one condition file of the automatic export to the next, and its キャンセル stops a run
// at once.
TEST_F(SisuExportRun, TheProgressWindowIsShownAndUsableForTheWholeExport) {
  TestMainFrame frame;
  frame.FrameWindow()->show();
  auto* progress = new TfrmProgress(frame.FrameWindow());
  frmProgress = progress;
  auto* window = new TfrmSisuExport;
  window->show();
  const fs::path autoDir = window->AutoFolder();
  fs::create_directories(autoDir);
  joken.Rec.ExpJokenYYYY1 = joken.Rec.ExpJokenYYYY2 = "2024";
  joken.Rec.ExpJokenMM1 = joken.Rec.ExpJokenMM2 = "6";
  joken.Rec.ExpJokenDD1 = "1";
  joken.Rec.ExpJokenDD2 = "2";
  ASSERT_EQ(joken.SaveToFile(autoDir / "a.expj"), 0);
  ASSERT_EQ(joken.SaveToFile(autoDir / "b.expj"), 0);
  int passes = 0;
  bool shown = true, usable = true, locked = true;
  dialogs_->SetOnProcessMessages([&] {
    ++passes;
    shown = shown && progress->isVisible();
    usable = usable && progress->isEnabled() && progress->btnCancel->isEnabled();
    locked = locked && !frame.FrameWindow()->isEnabled();
  });
  window->btnSisuExportAutoClick();
  dialogs_->SetOnProcessMessages({});
  EXPECT_EQ(window->RunCount(), 2);
  EXPECT_GE(passes, 4);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(usable);
  EXPECT_TRUE(locked);
  EXPECT_FALSE(progress->isVisible());
  EXPECT_TRUE(frame.FrameWindow()->isEnabled());
  EXPECT_TRUE(dialogs_->boxes().empty());

  dialogs_->SetOnProcessMessages([&] { progress->btnCancel->click(); });
  EXPECT_EQ(window->btnSisuExportClick(), TSisuExport::kCancelled);
  dialogs_->SetOnProcessMessages({});
  EXPECT_FALSE(progress->isVisible());
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmSisuExport, nullptr);
  frmProgress = nullptr;
  delete progress;
}

// The race group is as tall as the column beside it: its rows stay together at its top.
TEST_F(SisuExportRun, TheDateRowStaysAtTheTopOfItsGroup) {
  TfrmSisuExport window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.resize(window.sizeHint());
  window.show();
  QCoreApplication::processEvents();
  QWidget* group = window.edtDate[0]->parentWidget();
  while (qobject_cast<QGroupBox*>(group) == nullptr) group = group->parentWidget();
  const int dateTop = window.edtDate[0]->mapTo(group, QPoint()).y();
  const int dateBottom = dateTop + window.edtDate[0]->height();
  const int tickTop = window.chkFromToday->mapTo(group, QPoint()).y();
  EXPECT_LT(dateTop, 2 * window.edtDate[0]->height());
  EXPECT_LT(tickTop - dateBottom, 12);
  EXPECT_GT(group->height(), window.edtRaceNo1->mapTo(group, QPoint()).y() + window.edtRaceNo1->height());
}

// On a screen of 1366 x 768 the frame's window area is about 718 pixels high: the window opens
// within it, 閉じる and 指数の出力 on the screen.
TEST_F(SisuExportRun, TheWindowFitsTheFrameOfASmallScreen) {
  TestMainFrame frame;
  frame.FrameWindow()->resize(1366, 718);
  frame.FrameMdiArea()->resize(1366, 718);
  frame.FrameWindow()->show();
  ShowInFrame(new TfrmSisuExport, false);
  QCoreApplication::processEvents();
  QWidget* sub = FrameWindowOf(frmSisuExport);
  EXPECT_LE(sub->frameGeometry().bottom(), 718);
  EXPECT_LE(sub->frameGeometry().right(), 1366);
  for (QWidget* button : {static_cast<QWidget*>(frmSisuExport->btnSisuExport), static_cast<QWidget*>(frmSisuExport->btnClose)})
    EXPECT_TRUE(frame.FrameMdiArea()->rect().contains(button->mapTo(frame.FrameMdiArea(), button->rect().bottomRight())));
  sub->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 閉じる of an export window closes its sub-window of the frame with it: nothing empty stays
// behind.
TEST_F(SisuExportRun, CloseButtonClosesTheFramesSubWindow) {
  TestMainFrame frame;
  ShowInFrame(new TfrmSisuExport, false);
  ShowInFrame(new TfrmBaoExport, false);
  ASSERT_EQ(frame.FrameMdiArea()->subWindowList().size(), 2);
  frmSisuExport->btnClose->click();
  frmBaoExport->btnClose->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmSisuExport, nullptr);
  EXPECT_EQ(frmBaoExport, nullptr);
  EXPECT_TRUE(frame.FrameMdiArea()->subWindowList().isEmpty());
}

// The window's texts: the usage box, the empty automatic set, the formula labels and the groups
// of the TARGET page.
TEST_F(SisuExportRun, WindowTexts) {
  TfrmSisuExport window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.btnMessageClick();
  ASSERT_FALSE(dialogs_->boxes().empty());
  const std::vector<std::string> usage = {
      "１．出力先にすでにファイルがある場合は上書きしますのでご注意ください。", "", "",
      "２．この画面上には書いていませんが、TARGETの外部指数の設定だけでは、外部指数が表示されないこともあります。",
      "　その場合、例えば出馬表の項目選択機能から外部指数の表示を追加したりすることで表示されます。",
      "　詳しくはサポートページなどをご覧ください。", "", "",
      "３．「指数の自動出力」機能の使い方",
      "　自動で出力したい条件を「条件ファイル保存」ボタンから保存します。",
      "　保存する際に「自動出力対象」というフォルダ中に保存すると自動で出力する対象になります。",
      "　複数の条件をまとめて出力したいときに便利です。", "", "",
      "４．「出力時の馬場状態」について",
      "　この指定は集計画面で「良馬場」と「重馬場」に分けて集計してある場合のみ意味がある機能です。",
      "　このオプションができるまでは、馬場状態が決まっていない明日のレースなどは固定で「良馬場」の成績を使っていました。",
      "　今後は「明日は馬場が悪そうだな～」というときは「重馬場」のときの成績を出力したり、",
      "　「良馬場」と「重馬場」の両方とも出力してTARGETの出馬表で道悪巧者を見つけるのも簡単になるかと思います。",
      "　また、選択肢にある「未来」というのは「馬場状態が決まっていないレース」のことを指しています。", "", "",
      "５．「出力前に外部指数を取得する」について",
      "　指数出力時に外部指数を使用する場合、出力する期間の外部指数を取得してから指数を出力するようになります。",
      "　すでに必要な期間の外部指数を取得されている場合、このチェックは不要です。", "", ""};
  std::string joined;
  for (std::size_t i = 0; i < usage.size(); ++i) joined += (i == 0 ? "" : "\r\n") + usage[i];
  EXPECT_EQ(dialogs_->boxes().back().text, joined);

  // No condition file in the automatic set: a warning, no run.
  window.btnSisuExportAutoClick();
  EXPECT_EQ(dialogs_->boxes().back().text, "自動出力対象のファイルがありません");
  EXPECT_EQ(window.RunCount(), 0);

  // The formula label names the ticked rates; the operator's 着数 is not named.
  window.chkUse[0][0]->setChecked(true);
  window.chkUse[0][1]->setChecked(false);
  window.chkUse[0][2]->setChecked(true);
  window.chkUse[0][3]->setChecked(true);
  EXPECT_EQ(window.lblSeisekiValue[0]->text(), "父の成績値　＝　勝率　＋　複勝率");
  for (QCheckBox* c : window.chkUse[1]) c->setChecked(false);
  window.chkUse[1][1]->setChecked(true);
  EXPECT_EQ(window.lblSeisekiValue[1]->text(), "母父の成績値　＝　連対率");

  EXPECT_EQ(row_text::GroupOf(window.chkDestTGT), "出力先の設定");
  EXPECT_EQ(row_text::GroupOf(window.edtSubDirTarget), "出力先の設定");
  EXPECT_EQ(row_text::GroupOf(window.edtTargetPathName), "TARGET外部指数の設定画面に設定する内容");
  EXPECT_EQ(row_text::RowText(window.edtDate[0]),
            "開催日：[edtYYYY1]年[edtMM1]月[edtDD1]日～[edtYYYY2]年[edtMM2]月[edtDD2]日");
}

}  // namespace
