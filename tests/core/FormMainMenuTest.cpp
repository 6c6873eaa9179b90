// The main window's menu, tool bar and actions, on a frame that has not run the start-up: their
// captions and order, the menu state, and the commands that work today (the import windows, the
// options and maintenance dialogs, the caches, the pages, the broadcast and the exception
// handler).

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autobet/FormAutoHandle.h"
#include "voting/FormIpatNinshoCode.h"
#include "voting/FormShushiKanri.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneralForms.h"
#include "frame/FormMain.h"
#include "frame/FormMainEvents.h"
#include "core/FormOptionSetting.h"
#include "import/FormJVLink.h"
#include "indices/ClassDownload.h"
#include "indices/FormGaibuKanri.h"
#include "indices/FormDataUpdate.h"
#include "indices/FormMakeKijunTime.h"
#include "indices/FormMakeSisu.h"
#include "import/FormNVLink.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedDialogService.h"
#include "platform/UserError.h"
#include "simulation/ClassSimulationJoken.h"
#include "tests/voting/ScriptedBettingService.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"

namespace {

// What the broadcast calls on the automatic-betting window.
class FakeAutoHandle : public QWidget {
  Q_OBJECT
 public:
  // Counts the calls that arrive. Each fake window has its own counter, so a test can tell which
  // of several windows was reached.
  int refreshed = 0;
  // The fake shares no class with the real window beyond QWidget, so a caller can reach this
  // method only by name through the meta-object. Q_INVOKABLE registers it there; without it the
  // call would find nothing.
  Q_INVOKABLE void RefreshJokenList() { ++refreshed; }
};

// The object names of a menu's entries in order, "-" for a separator.
std::vector<std::string> Entries(const QMenu* menu) {
  // Object names are compared rather than captions, so the order checks survive a change of
  // wording.
  std::vector<std::string> names;
  for (const QAction* a : menu->actions()) names.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
  return names;
}

// The frame is built with nothing but a QApplication: no config, log or database is set up here,
// so constructing it must work without them.
TEST(FormMainMenu, ActionsCarryTheirCaptionsAndOnlyTheWorkingOnesAreEnabled) {
  EnsureQApplication();
  TfrmMain frm;
  struct Row {
    QAction* action;
    const char* name;
    const char* caption;
    bool enabled;
  };
  // Each row ties a member of the frame to its object name, caption and enabled state. The
  // ampersand is part of the text, because QAction::text() returns the mnemonic marker too. The
  // order of rows does not matter, as each is checked through its own pointer.
  const Row rows[] = {
      {frm.actTerminate, "actTerminate", "終了(&X)", true},
      {frm.actDenma, "actDenma", "出馬表(&M)", true},
      {frm.actTrend, "actTrend", "本日の傾向(&K)", true},
      {frm.actBakenSimulationShow, "actBakenSimulationShow", "馬券シミュレーション(&B)", true},
      {frm.actAutoHandleShow, "actAutoHandleShow", "自動投票(&A)", true},
      {frm.actShushiKanriShow, "actShushiKanriShow", "投票履歴(&L)", true},
      {frm.actShukeiAll, "actShukeiAll", "集計データの更新(&S)", true},
      {frm.actSetColorList, "actSetColorList", "系統ごと色設定", true},
      {frm.actGaibuSisuKanri, "actGaibuSisuKanri", "外部指数管理(&G)", true},
      {frm.actSisuExportShow, "actSisuExportShow", "カスタム指数出力(&O)", true},
      {frm.actBaoExport, "actBaoExport", "おまけ", true},
      {frm.actAdminMenu, "actAdminMenu", "管理者メニュー", true},
      {frm.actMakeSisu, "actMakeSisu", "指数作成", true},
      {frm.actPrepareSisu, "actPrepareSisu", "指数準備", true},
      {frm.actDataUpdate, "actDataUpdate", "データ更新", true},
      {frm.actJvImport, "actJvImport", "中央競馬データのインポート(&J)", true},
      {frm.actNvImport, "actNvImport", "地方競馬データのインポート(&N)", true},
      {frm.actJvLinkProperties, "actJvLinkProperties", "JV-Linkのプロパティ(&V)", true},
      {frm.actNvLinkProperties, "actNvLinkProperties", "UmaConnのプロパティ(&X)", true},
      {frm.actJVDeleteCache, "actJVDeleteCache", "JV-Linkキャッシュ削除(&Y)", true},
      {frm.actNVDeleteCache, "actNVDeleteCache", "UmaConnキャッシュ削除(&Z)", true},
      {frm.actOptionSettingShow, "actOptionSettingShow", "環境設定(&O)...", true},
      {frm.actIpatNinshoCodeShow, "actIpatNinshoCodeShow", "IPAT認証コード設定(&I)", true},
      {frm.actDeleteRecord, "actDeleteRecord", "レコード削除(&D)", true},
      {frm.actBackUpDB, "actBackUpDB", "データベースのバックアップ(&B)", true},
      {frm.actAboutShow, "actAboutShow", "バージョン情報(&V)...", true},
      {frm.actSokuPatNyukin, "actSokuPatNyukin", "即PAT入金(&N)", true},
      {frm.actRakutenNyukin, "actRakutenNyukin", "楽天入金(&A)", true},
      {frm.actRakutenAccountChange, "actRakutenAccountChange", "楽天アカウント変更(&R)", true},
      {frm.actCompactDB, "actCompactDB", "データベース最適化(&C)", true},
      {frm.actBroadcastConfigChange, "actBroadcastConfigChange", "設定変更の即時反映", true},
      {frm.actBroadcastDataImport, "actBroadcastDataImport", "", true},
      {frm.actBroadcastKubunChange, "actBroadcastKubunChange", "", true},
      {frm.actBrowseInetID, "actBrowseInetID", "INET-ID 入力画面を開く(&N)", true},
      {frm.actBrowseSupport, "actBrowseSupport", "サポートページ(&S)", true},
      {frm.actBrowseJraVan, "actBrowseJraVan", "JRA-VANデータラボ(&J)", true},
      {frm.actBrowseChihou, "actBrowseChihou", "地方競馬DATA(&C)", true},
  };
  for (const Row& r : rows) {
    // Names the row in a failure message, which would otherwise show just the loop's line.
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.action->objectName().toStdString(), r.name);
    EXPECT_EQ(r.action->text().toStdString(), r.caption);
    EXPECT_EQ(r.action->isEnabled(), r.enabled);
    EXPECT_EQ(r.action->actionGroup(), frm.aclMain);
  }
  // Closes the table from the other side: an action added to the group without a row here makes
  // the count differ, so a new action needs a new row.
  EXPECT_EQ(frm.aclMain->actions().size(), static_cast<qsizetype>(std::size(rows)));
}

// Menu entries are compared by the item's own name and the tool bar by the action behind each
// button, because a menu item such as mnuTerminate is a separate object from the action
// actTerminate.
TEST(FormMainMenu, MenusAndToolBarInTheirOrder) {
  EnsureQApplication();
  TfrmMain frm;
  std::vector<std::string> titles;
  for (const QAction* a : frm.menuBar()->actions()) titles.push_back(a->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"ファイル(&F)", "スタート(&S)", "データ(&D)", "ツール(&T)", "ウィンドウ(&W)",
                                              "ヘルプ(&H)"}));
  EXPECT_EQ(Entries(frm.mnuMainFile), std::vector<std::string>{"mnuTerminate"});
  EXPECT_EQ(Entries(frm.mnuMainStart),
            (std::vector<std::string>{"mnuRaceSearch", "mnuBakenSimulation", "mnuTohyoRireki", "mnuAutoHandle"}));
  EXPECT_EQ(Entries(frm.mnuMainData),
            (std::vector<std::string>{"mnuJVImport", "mnuNVImport", "mnuGaibuSisuKanri", "mnuSisuExportShow", "-",
                                      "mnuDataUpdate", "mnuPrepareSisu", "mnuMakeSisu"}));
  EXPECT_EQ(Entries(frm.mnuMainTool),
            (std::vector<std::string>{"mnuJvLinkProperties", "mnuNvLinkProperties", "-", "mnuCompactDB", "mnuDelete",
                                      "mnuBackUpDB", "mnuJVDeleteCache", "mnuNVDeleteCache", "-", "mnuSokuPatNyukin",
                                      "mnuRakutenNyukin", "mnuIpatNinshoCode", "mnuRakutenAccountChange", "-",
                                      "mnuSetColorList", "mnuOptionSetting"}));
  EXPECT_EQ(Entries(frm.mnuMainHelp),
            (std::vector<std::string>{"mnuSupportPage", "mnuJraVanPage", "mnuChihouPage", "-", "mnuBaoExport", "-",
                                      "mnuAbout", "menuAdminMenu"}));
  EXPECT_EQ(frm.mnuTileHorizontal->text().toStdString(), "上下に並べて表示(&H)");
  EXPECT_EQ(frm.mnuTileVertical->text().toStdString(), "左右に並べて表示(&T)");
  // Items show their action's caption; the INET-ID item opens the page.
  EXPECT_EQ(frm.mnuSokuPatNyukin->text().toStdString(), "INET-ID 入力画面を開く(&N)");
  EXPECT_EQ(frm.mnuOptionSetting->text().toStdString(), "環境設定(&O)...");

  std::vector<std::pair<std::string, QAction*>> buttons;
  for (QAction* a : frm.toolbarMain->actions()) {
    // A widget placed in a tool bar is wrapped in an action of its own, so the command must be
    // read from the button's defaultAction(), not from the entry being looped over. A separator or
    // another kind of widget gives null from the cast and stops the test at the next line.
    auto* b = qobject_cast<QToolButton*>(frm.toolbarMain->widgetForAction(a));
    ASSERT_NE(b, nullptr);
    buttons.emplace_back(b->objectName().toStdString(), b->defaultAction());
    EXPECT_EQ(b->height(), 25);
  }
  // The pairs hold pointers, so a button must carry the very action of the frame, not one with the
  // same caption. Names and actions do not always match: btnDataUpdate carries actTrend.
  const std::vector<std::pair<std::string, QAction*>> expected = {
      {"sbtnDenma", frm.actDenma},           {"btnDataUpdate", frm.actTrend},
      {"btnBakenSimulation", frm.actBakenSimulationShow}, {"btnShukeiUpdate", frm.actShukeiAll},
      {"btnAutoHandle", frm.actAutoHandleShow}, {"btnShushiKanri", frm.actShushiKanriShow},
      {"btnTerminate", frm.actTerminate}};
  EXPECT_EQ(buttons, expected);
}

// Gives each test a main window on an installation in a temporary folder, with the program's
// globals pointing at objects the fixture owns. Messages go to scripted dialogs, so no box waits
// for a user.
class FormMainCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    // Set before the installation and the frame are made, so that whatever looks up the user's
    // configuration folder from then on finds the temporary one.
    configHome_.emplace("XDG_CONFIG_HOME", (dir.path() / "config").string());
    // The commands look for platform.ini and resolve relative paths from this folder, which is why
    // WritePlatformIni writes to its root.
    platform::SetProgramFolder(dir.path());
    MakeTestInstallation(dir.path(), config, log, dm);
    frm = std::make_unique<TfrmMain>();
  }
  void TearDown() override {
    // Deleting null does nothing, so this suits tests that never opened the window. A test that
    // deletes it itself relies on the pointer being null again by now.
    delete frmJVLink;
    // The frame goes while Config and dmdKV still point at live objects. The globals are then
    // cleared before their objects are destroyed, so none of them is left dangling.
    frm.reset();
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
    dm.reset();
    log.reset();
    config.reset();
    platform::SetProgramFolder({});
    configHome_.reset();
  }

  // The day's log as written so far; the log object is closed for it.
  std::string LogText() {
    // The name is fetched first because log is null after the reset. For the same reason a test
    // can call this once, after the last action whose log line it needs; anything later runs with
    // ErrorLog null.
    const auto file = log->GetLogFileName();
    log.reset();
    ErrorLog = nullptr;
    std::string bytes;
    // EXPECT is required here: the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_TRUE(platform::ReadWholeFile(file, bytes));
    // The file holds Shift-JIS, while the literals it is searched for are UTF-8.
    return platform::SjisToUtf8(bytes);
  }

  void WritePlatformIni(const std::string& text) {
    // Each call replaces the whole file, so keys from an earlier call are gone. The temporary
    // stream closes at the end of the statement, so the next command reads complete text; binary
    // mode keeps the line ends as given.
    std::ofstream(dir.path() / "platform.ini", std::ios::binary) << text;
  }

  // Declared first and therefore destroyed last, so the folder outlives every object that has
  // files in it.
  TempDir dir;
  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TErrorLog> log;
  std::unique_ptr<TdmdKV> dm;
  std::unique_ptr<TfrmMain> frm;

 private:
  // An optional, because the value depends on dir and is set in SetUp; TearDown ends it after
  // everything else.
  std::optional<ScopedEnv> configHome_;
};

TEST_F(FormMainCommands, MenuStateFollowsTheInstalledLinks) {
  // The state before any ApplyMenuState call: the Start menu is visible and the tool bar hidden.
  // Applying the state swaps the two.
  EXPECT_TRUE(frm->toolbarMain->isHidden());
  EXPECT_TRUE(frm->mnuMainStart->menuAction()->isVisible());
  EXPECT_FALSE(frm->mnuJVImport->isEnabled());

  // Setting the flags changes nothing by itself; the menu follows when ApplyMenuState reads them.
  Config->JVLinkInstalled = true;
  Config->UmaConnInstalled = false;
  frm->ApplyMenuState();

  EXPECT_FALSE(frm->toolbarMain->isHidden());
  EXPECT_FALSE(frm->mnuMainStart->menuAction()->isVisible());
  // QAction::isVisible() is the item's own flag, so it stays true although the Start menu that
  // holds it is now hidden.
  EXPECT_TRUE(frm->mnuBakenSimulation->isVisible());
  EXPECT_TRUE(frm->mnuAutoHandle->isVisible());
  EXPECT_TRUE(frm->mnuJVImport->isEnabled());
  EXPECT_FALSE(frm->mnuNVImport->isEnabled());
  EXPECT_TRUE(frm->mnuJvLinkProperties->isEnabled());
  EXPECT_FALSE(frm->mnuNvLinkProperties->isEnabled());

  Config->JVLinkInstalled = false;
  Config->UmaConnInstalled = true;
  // The flags are swapped and no direct ApplyMenuState call follows, so the broadcast itself must
  // bring the menu up to date.
  frm->actBroadcastConfigChange->trigger();
  EXPECT_FALSE(frm->mnuJVImport->isEnabled());
  EXPECT_TRUE(frm->mnuNVImport->isEnabled());
  // The Rakuten deposit follows the local link.
  EXPECT_TRUE(frm->mnuRakutenNyukin->isEnabled());
  // A disabled action keeps its item disabled until it is enabled again.
  frm->actNvImport->setEnabled(false);
  EXPECT_FALSE(frm->mnuNVImport->isEnabled());
  frm->actNvImport->setEnabled(true);
  EXPECT_TRUE(frm->mnuNVImport->isEnabled());
}

TEST_F(FormMainCommands, BroadcastRefreshesTheAutomaticBettingWindow) {
  auto* autoHandle = new FakeAutoHandle;
  // Both windows are of the same class, so the object name is all that tells the broadcast which
  // one to refresh. The second is a control that must stay at zero.
  autoHandle->setObjectName(QStringLiteral("frmAutoHandle"));
  // The area wraps the widget in a sub window that owns it, so the fakes go with the frame and are
  // not deleted here.
  frm->mdiArea()->addSubWindow(autoHandle);
  auto* other = new FakeAutoHandle;
  other->setObjectName(QStringLiteral("frmDenma"));
  frm->mdiArea()->addSubWindow(other);

  frm->actBroadcastConfigChange->trigger();
  frm->actBroadcastDataImport->trigger();

  // Two broadcasts were sent and one refresh is expected, so one of the two must leave the
  // condition list alone.
  EXPECT_EQ(autoHandle->refreshed, 1);
  EXPECT_EQ(other->refreshed, 0);
}

TEST_F(FormMainCommands, AutomaticBettingOpensOnceAndNotBesideTheSimulation) {
  // Hides the fixture's member of the same name; the checks below read the boxes recorded by this
  // one.
  platform::ScopedScriptedDialogs dialogs;
  auto* simulation = new FakeAutoHandle;
  // The frame recognises an open simulation by this name, so a plain fake is enough to block the
  // command.
  simulation->setObjectName(QStringLiteral("frmBakenSimulation"));
  QMdiSubWindow* sub = frm->mdiArea()->addSubWindow(simulation);
  simulation->show();
  frm->actAutoHandleShow->trigger();
  ASSERT_FALSE(dialogs->boxes().empty());
  EXPECT_EQ(dialogs->boxes().back().text, "自動投票画面を起動するには馬券シミュレーション画面を閉じてください。");
  EXPECT_EQ(frmAutoHandle, nullptr);
  // Deletes the sub window and the fake inside it, which lifts the block for the next trigger.
  delete sub;

  frm->actAutoHandleShow->trigger();
  ASSERT_NE(frmAutoHandle, nullptr);
  TfrmAutoHandle* first = frmAutoHandle;
  frm->actAutoHandleShow->trigger();
  EXPECT_EQ(frmAutoHandle, first);
  // The pointer check alone would miss a second window that left the global untouched, so the
  // children are counted too.
  EXPECT_EQ(frm->mdiArea()->findChildren<TfrmAutoHandle*>().size(), 1);
  // The simulation now refuses to open beside it.
  dialogs->ClearBoxes();
  // The block works in both directions. The boxes were cleared just before, so the message must
  // come from this trigger.
  frm->actBakenSimulationShow->trigger();
  ASSERT_FALSE(dialogs->boxes().empty());
  EXPECT_EQ(dialogs->boxes().back().text, "馬券シミュレーション画面を起動するには自動投票画面を閉じてください。");
  // Deletes the frame around the form and the form with it. The global must then be null, or the
  // next trigger would work on a dead window.
  delete FrameWindowOf(first);
  EXPECT_EQ(frmAutoHandle, nullptr);
}

TEST_F(FormMainCommands, AutomaticBettingTakesASimulationConditionFile) {
  platform::ScopedScriptedDialogs dialogs;
  TSimulationJoken sim;
  sim.Clear();
  sim.Joken.SimJokenJRAFlagIndex = 0;
  // This class caption does not come back as written: after the load the box shows １勝クラス, so old
  // condition files still select an entry.
  sim.Joken.SimJokenJokenName = "５００万円以下";
  // Index 3 must select 馬連 in the window's box.
  sim.Joken.SimJokenKakeshikiIndex = 3;
  sim.Joken.SimJokenUma2Barei1 = "3";
  // Sex2 is switched off while Sex1 keeps the value Clear() gave it, and the window must show them
  // as off and on. A load that treated the row as one setting would fail.
  sim.Joken.SimJokenUma3Sex2 = false;
  sim.Joken.SimJokenHaibunKingaku = "700";
  const std::filesystem::path file = dir.path() / "SimJoken" / "a.sim";
  std::filesystem::create_directories(file.parent_path());
  ASSERT_EQ(sim.SaveToFile(file), kSimJokenOk);
  frm->actAutoHandleShow->trigger();
  ASSERT_NE(frmAutoHandle, nullptr);
  // A leftover entry that the condition does not set. It must be blank after the load, which
  // proves that loading replaces the window's contents instead of filling in around them.
  frmAutoHandle->edtJogenKingaku->setText("5000");
  ASSERT_EQ(frmAutoHandle->LoadSimulationJokenFile(file), 0);
  EXPECT_EQ(frmAutoHandle->cboJoken->currentText(), QStringLiteral("１勝クラス"));
  EXPECT_EQ(frmAutoHandle->edtJogenKingaku->text(), QString());
  EXPECT_EQ(frmAutoHandle->cboKakeshiki->currentText(), QStringLiteral("馬連"));
  // The numbered fields are looked up by object name, so renaming a control breaks this at run
  // time, not at compile time.
  EXPECT_EQ(frmAutoHandle->Control<QLineEdit>("edtUma2Barei1")->text(), QStringLiteral("3"));
  EXPECT_FALSE(frmAutoHandle->Control<QCheckBox>("chkUma3Sex2")->isChecked());
  EXPECT_TRUE(frmAutoHandle->Control<QCheckBox>("chkUma3Sex1")->isChecked());
  EXPECT_EQ(frmAutoHandle->edtHaibunKingaku->text(), QStringLiteral("700"));
  // A missing file is reported through the return code, not by an exception.
  EXPECT_EQ(frmAutoHandle->LoadSimulationJokenFile(dir.path() / "none.sim"), kSimJokenNoFile);
  delete FrameWindowOf(frmAutoHandle);
}

// The last-minute index of the automatic run goes through the outside-index window, made when
// none is open, and the single-job mark is taken away again afterwards.
TEST_F(FormMainCommands, AutomaticBettingReachesTheOutsideIndexWindow) {
  platform::ScopedScriptedDialogs dialogs;
  frm->actAutoHandleShow->trigger();
  ASSERT_NE(frmAutoHandle, nullptr);
  // Makes sure the window found below was created by the call and not left open by something
  // earlier.
  ASSERT_EQ(frmGaibuKanri, nullptr);
  const int result = frmAutoHandle->GetChokuzenSisu("01");
  ASSERT_NE(frmGaibuKanri, nullptr);
  ASSERT_NE(Download, nullptr);
  EXPECT_FALSE(Download->SingleJob);
  // No fixed value is expected, since the outcome of the job depends on its surroundings; what
  // matters is that the job's own result is passed back unchanged.
  EXPECT_EQ(result, Download->LastResult);
  delete FrameWindowOf(frmGaibuKanri);
  delete FrameWindowOf(frmAutoHandle);
}

// A name given to an account in the code dialog is offered at once by the open automatic-betting
// window's account box, through the link the frame set when it was made.
TEST_F(FormMainCommands, TheCodeDialogRefreshesTheOpenAutomaticBettingWindow) {
  frm->actAutoHandleShow->trigger();
  ASSERT_NE(frmAutoHandle, nullptr);
  ASSERT_EQ(frmAutoHandle->JokenRowCount(), 0);
  // findText gives -1 for a missing entry, so the name found later must have come from the dialog.
  EXPECT_EQ(frmAutoHandle->cboPatNo->findText(QStringLiteral("サブ口座")), -1);
  {
    // The dialog lives in its own block and is gone before the box is examined, so the list may
    // not depend on it.
    TfrmIpatNinshoCode dialog(frm.get());
    dialog.radUse[0]->setChecked(true);
    // One row per account, with the columns in the order of the four code fields filled below.
    const char* codes[2][4] = {{"AB12CD34", "12345678", "9876", "5555"}, {"EF56GH78", "87654321", "1234", "6666"}};
    for (int row = 0; row < 2; ++row) {
      dialog.edtName[row]->setText(row == 0 ? QStringLiteral("メイン") : QStringLiteral("サブ口座"));
      dialog.edtInetID[row]->setText(QString::fromLatin1(codes[row][0]));
      dialog.edtKanyushaNo[row]->setText(QString::fromLatin1(codes[row][1]));
      dialog.edtAnshoNo[row]->setText(QString::fromLatin1(codes[row][2]));
      dialog.edtParsNo[row]->setText(QString::fromLatin1(codes[row][3]));
    }
    // Called directly without running the dialog, so no modal loop starts and the call returns by
    // itself.
    dialog.btnOKClick();
  }
  // Only named accounts are offered; each item keeps the account it stands for.
  const int item = frmAutoHandle->cboPatNo->findText(QStringLiteral("サブ口座"));
  // Must stop on failure: itemData(-1) is an invalid value that toInt() turns into 0, which would
  // blur the cause.
  ASSERT_GE(item, 0);
  // Accounts are numbered from 1 in the item data, so the second row, index 1, is stored as 2. The
  // position in the box cannot be used instead, because unnamed accounts are left out.
  EXPECT_EQ(frmAutoHandle->cboPatNo->itemData(item).toInt(), 2);
  delete FrameWindowOf(frmAutoHandle);
}

TEST_F(FormMainCommands, ImportCommandShowsTheCentralWindowCreatedOnce) {
  frm->actJvImport->trigger();
  ASSERT_NE(frmJVLink, nullptr);
  TfrmJVLink* first = frmJVLink;
  EXPECT_TRUE(first->isVisible());
  // Hidden, not destroyed, so the second command has to show the same window again.
  first->hide();
  frm->actJvImport->trigger();
  EXPECT_EQ(frmJVLink, first);
  EXPECT_TRUE(first->isVisible());

  // Sets off a second deletion of the same global in TearDown, which is harmless because the
  // window's destruction leaves the pointer null.
  delete frmJVLink;
  const auto file = log->GetLogFileName();
  log.reset();
  ErrorLog = nullptr;
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(file, bytes));
  const std::string text = platform::SjisToUtf8(bytes);
  const auto first_line = text.find("[メインフォーム] 「JV-Dataインポート」起動");
  EXPECT_NE(first_line, std::string::npos);
  // Searching from one byte past the first match demands a second entry: the start is logged on
  // each command, also when the window already exists.
  EXPECT_NE(text.find("[メインフォーム] 「JV-Dataインポート」起動", first_line + 1), std::string::npos);
}

TEST_F(FormMainCommands, OutsideIndexCommandShowsOneWindowInTheFrame) {
  frm->actGaibuSisuKanri->trigger();
  ASSERT_NE(frmGaibuKanri, nullptr);
  TfrmGaibuKanri* first = frmGaibuKanri;
  EXPECT_EQ(first->windowTitle(), QStringLiteral("外部指数管理"));
  // A sub window around the form shows that it opened inside the frame's MDI area and not as a
  // window of its own.
  EXPECT_NE(SubWindowOf(first), nullptr);
  frm->actGaibuSisuKanri->trigger();
  EXPECT_EQ(frmGaibuKanri, first);
  EXPECT_TRUE(frm->toolbarMain->isEnabled());
  delete FrameWindowOf(first);
  EXPECT_EQ(frmGaibuKanri, nullptr);
}

TEST_F(FormMainCommands, OptionsClosedWithOkBroadcastTheChange) {
  // Both passes use the same frame, so the second also shows that the options can be opened again
  // after a cancel.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    int broadcasts = 0;
    // The lambda holds a reference to a counter that ends with this pass, while the action lives
    // on. The connection must be cut before the pass ends, or the next trigger would write to a
    // dead variable.
    const auto connection =
        QObject::connect(frm->actBroadcastConfigChange, &QAction::triggered, [&broadcasts] { ++broadcasts; });
    bool wasShown = false;
    // The trigger below does not return until the dialog closes, so the click has to be queued
    // beforehand. The zero timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, frm.get(), [&] {
      wasShown = frmOptionSetting != nullptr && frmOptionSetting->isVisible() &&
                 frmOptionSetting->parentWidget() == frm.get();
      // Kept apart from the wasShown check: even a dialog with the wrong parent gets closed, so
      // the test fails instead of hanging.
      if (frmOptionSetting != nullptr) (ok ? frmOptionSetting->btnOK : frmOptionSetting->btnCancel)->click();
    });

    frm->actOptionSettingShow->trigger();

    QObject::disconnect(connection);
    EXPECT_TRUE(wasShown);
    EXPECT_EQ(frmOptionSetting, nullptr);
    EXPECT_EQ(broadcasts, ok ? 1 : 0);
  }
}


TEST_F(FormMainCommands, BettingHistoryOpensOnceInTheFrame) {
  frm->actShushiKanriShow->trigger();
  frm->actShushiKanriShow->trigger();
  int windows = 0;
  // Counts by the form's object name over all sub windows, so a second copy is found even if the
  // global points at just one. FormOf may give null and is checked first.
  for (QMdiSubWindow* sub : frm->FrameMdiArea()->subWindowList()) {
    windows += FormOf(sub) != nullptr && FormOf(sub)->objectName() == "frmShushiKanri" ? 1 : 0;
  }
  EXPECT_EQ(windows, 1);
  ASSERT_NE(frmShushiKanri, nullptr);
  EXPECT_EQ(frmShushiKanri->windowTitle().toStdString(), "投票履歴");
  frm->FrameMdiArea()->closeAllSubWindows();
  // Closing only schedules the deletion, and no event loop runs here to carry it out. Without this
  // line the form would still exist and the global would not be null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmShushiKanri, nullptr);
  // Read after the close, because the form's closing entry is one of the two lines wanted.
  const std::string text = LogText();
  EXPECT_NE(text.find("[メインフォーム] 「投票履歴」起動"), std::string::npos);
  EXPECT_NE(text.find("[投票履歴] 終了"), std::string::npos);
}

TEST_F(FormMainCommands, MaintenanceDialogsAreModalAndFreed) {
  struct Row {
    QAction* action;
    const char* className;
    const char* logLine;
  };
  // The dialogs are identified by class name through the meta-object, so their headers are not
  // needed here.
  const Row rows[] = {
      {frm->actDeleteRecord, "TfrmDelete", "[メインフォーム] 「レコード削除」起動"},
      {frm->actBackUpDB, "TfrmBackUp", "[メインフォーム] 「データベースのバックアップ」起動"},
      {frm->actAboutShow, "TfrmAbout", "[メインフォーム] 「バージョン情報」起動"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.className);
    std::string shown;
    QWidget* parent = nullptr;
    // Runs inside the dialog's modal loop, as in the options test. If no modal widget is up, shown
    // stays empty and the comparison with the class name fails.
    QTimer::singleShot(0, frm.get(), [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        shown = modal->metaObject()->className();
        parent = modal->parentWidget();
        modal->close();
      }
    });
    r.action->trigger();
    EXPECT_EQ(shown, r.className);
    EXPECT_EQ(parent, frm.get());
    // A dialog that was merely hidden would remain a child of the frame, so the search shows that
    // it was really freed.
    for (const QDialog* d : frm->findChildren<QDialog*>()) EXPECT_STRNE(d->metaObject()->className(), r.className);
  }
  // Read once after the loop, because LogText closes the log and the later dialogs could no longer
  // write to it.
  const std::string text = LogText();
  for (const Row& r : rows) EXPECT_NE(text.find(r.logLine), std::string::npos) << r.logLine;
}

TEST_F(FormMainCommands, CacheDeletionStaysInsideTheSaveFolder) {
  namespace fs = std::filesystem;
  // Under save, the data and cache folders are to be removed and keep is to stay; the outside
  // folder lies beyond the link's root altogether.
  const fs::path root = dir.path() / "links" / "jv";
  const fs::path save = root / "save";
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(save / "data" / "sub");
  fs::create_directories(save / "cache" / "RACE");
  fs::create_directories(save / "keep");
  fs::create_directories(outside);
  std::ofstream(save / "data" / "sub" / "a.txt") << "a";
  std::ofstream(save / "cache" / "RACE" / "b.txt") << "b";
  std::ofstream(outside / "c.txt") << "c";
  // A link inside the cache goes; what it points at stays.
  fs::create_directory_symlink(outside, save / "cache" / "link");
  // The relative root is taken from the program folder, so links/jv names the tree built above.
  WritePlatformIni("[JVLink]\r\nRoot=links/jv\r\n");

  // The first run answers No, and the files must be untouched.
  dialogs->QueueAnswer(platform::MsgResult::No);
  frm->actJVDeleteCache->trigger();
  EXPECT_TRUE(fs::exists(save / "data" / "sub" / "a.txt"));

  // Drops the question of the first run, so the two boxes counted below are the question and the
  // closing message of the second.
  dialogs->ClearBoxes();
  dialogs->QueueAnswer(platform::MsgResult::Yes);
  frm->actJVDeleteCache->trigger();
  EXPECT_FALSE(fs::exists(save / "data"));
  EXPECT_FALSE(fs::exists(save / "cache"));
  EXPECT_TRUE(fs::exists(save / "keep"));
  EXPECT_TRUE(fs::exists(outside / "c.txt"));
  ASSERT_EQ(dialogs->boxes().size(), 2u);
  EXPECT_EQ(dialogs->boxes()[0].text, "JV-Linkのキャッシュファイルを全て削除します。\r\nよろしいですか？");
  EXPECT_EQ(dialogs->boxes()[1].text, "JV-Linkキャッシュファイルの削除完了");
  EXPECT_EQ(dialogs->boxes()[1].icon, platform::MsgIcon::Information);
}

// No platform.ini is written, so there is no root to find. The question still comes first, and the
// failure is reported after the Yes as a warning.
TEST_F(FormMainCommands, CacheDeletionWithoutALinkFindsNoSaveFolder) {
  dialogs->QueueAnswer(platform::MsgResult::Yes);
  frm->actNVDeleteCache->trigger();
  ASSERT_EQ(dialogs->boxes().size(), 2u);
  EXPECT_EQ(dialogs->boxes()[0].text, "UmaConnのキャッシュファイルを全て削除します。\r\nよろしいですか？");
  EXPECT_EQ(dialogs->boxes()[1].text, "UmaConnキャッシュファイル保存場所が見つかりません");
  EXPECT_EQ(dialogs->boxes()[1].icon, platform::MsgIcon::Warning);
  // TearDown deletes the central import window but not this one, so a test whose commands may
  // create it cleans up itself.
  delete frmNVLink;
}

// Records what would go to the browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<std::string> opened;
 public slots:
  // QDesktopServices calls the handler by name with one QUrl, so the name and the signature must
  // match the string given to setUrlHandler.
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

TEST_F(FormMainCommands, OnlyWebPagesGoToTheBrowser) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
  // The file scheme is caught as well, so an address that wrongly got through would appear in the
  // list instead of opening something on the machine.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
  WritePlatformIni(
      "[Net]\r\nPartnerBaseUrl=https://partner.example/\r\nSupportPageUrl=file:///etc/passwd\r\n"
      "InetIdPageUrl=http://ipat.example/inet\r\n");
  frm->actBrowseChihou->trigger();
  frm->actBrowseInetID->trigger();
  frm->actBrowseSupport->trigger();
  // Replaces the whole file, so one key is now empty and PartnerBaseUrl is gone. Both must give
  // the same message, and the second try of the same page shows that the settings are read anew
  // for each command.
  WritePlatformIni("[Net]\r\nJraVanPageUrl=\r\n");
  frm->actBrowseJraVan->trigger();
  frm->actBrowseChihou->trigger();
  // The handlers are global to the process while catcher is local, so they are removed before it
  // goes out of scope.
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

  EXPECT_EQ(catcher.opened,
            (std::vector<std::string>{"https://partner.example/members/chihou/", "http://ipat.example/inet"}));
  // Three of the five commands end in a box: the refused file address, the empty key and the
  // absent one.
  ASSERT_EQ(dialogs->boxes().size(), 3u);
  EXPECT_EQ(dialogs->boxes()[0].text, "ページのアドレスが正しくありません : file:///etc/passwd");
  EXPECT_EQ(dialogs->boxes()[1].text, "ページのアドレスが設定されていません（platform.ini）");
  EXPECT_EQ(dialogs->boxes()[2].text, "ページのアドレスが設定されていません（platform.ini）");
}

TEST_F(FormMainCommands, AnUncaughtExceptionIsLoggedAndTheProgramGoesOn) {
  int after = 0;
  // False stands for an exception that was caught; when nothing is thrown the function's own
  // result comes back, as the true case below shows.
  const bool handled = DeliverCatchingExceptions([]() -> bool { throw std::runtime_error("壊れたレコード"); });
  ++after;
  EXPECT_FALSE(handled);
  EXPECT_TRUE(DeliverCatchingExceptions([] { return true; }));
  EXPECT_EQ(after, 1);
  // The program's own errors: their text for the user, and the system's words for the log.
  EXPECT_FALSE(DeliverCatchingExceptions([]() -> bool {
    // The first text is meant for the user, the second for the log. The entry joins them, with the
    // second in brackets after the first.
    throw platform::UserError("鍵ファイルを作成できませんでした。", "cannot write the key file: File too large");
  }));
  EXPECT_TRUE(dialogs->boxes().empty());
  const std::string log = LogText();
  EXPECT_NE(log.find(" 壊れたレコード"), std::string::npos);
  EXPECT_NE(log.find(" 鍵ファイルを作成できませんでした。 (cannot write the key file: File too large)"), std::string::npos)
      << log;
}

}  // namespace

#include "FormMainMenuTest.moc"

// The fixture lies in an unnamed namespace, which is visible to the rest of this source file, so
// tests can follow the moc include.
TEST_F(FormMainCommands, DepositsGoToTheBettingService) {
  ScriptedBettingService service;
  // The program keeps just a pointer to this local object, so it is reset to null before the
  // service ends.
  platform::SetBettingService(&service);
  Config->SelectedInetID = "INET1";
  frm->actSokuPatNyukin->trigger();
  frm->actRakutenNyukin->trigger();
  platform::SetBettingService(nullptr);
  // One list covers both commands in the order they were triggered: the first makes a single call,
  // the second opens a session, deposits and closes the session again.
  EXPECT_EQ(service.Ops(), (std::vector<std::string>{"SokuPat", "LogIn", "Deposit", "LogOut"}));
  EXPECT_EQ(service.calls[0].inetId, "INET1");
  EXPECT_NE(frmNVLink, nullptr);
  // Not covered by TearDown, so it is deleted here, while the log is still open.
  delete frmNVLink;
  const std::string text = LogText();
  EXPECT_NE(text.find("[メインフォーム] 「即PAT入金」起動"), std::string::npos);
  EXPECT_NE(text.find("[メインフォーム] 「楽天入金」起動"), std::string::npos);
}

TEST_F(FormMainCommands, IndexToolsOpenOnceAtTheTopLeft) {
  frm->actPrepareSisu->trigger();
  // The repeated trigger must find the open window; the count of one below would be two if it made
  // another.
  frm->actPrepareSisu->trigger();
  frm->actDataUpdate->trigger();
  frm->actMakeSisu->trigger();
  EXPECT_EQ(frm->findChildren<TfrmMakeKijunTime*>().size(), 1);
  EXPECT_EQ(frm->findChildren<TfrmMakeSisu*>().size(), 1);
  auto* update = frm->findChild<TfrmDataUpdate*>(QStringLiteral("frmDataUpdate"));
  ASSERT_NE(update, nullptr);
  // The position is read from the surrounding sub window, since the form's own position is
  // relative to that frame and says nothing about the place in the MDI area.
  EXPECT_EQ(FrameWindowOf(update)->pos(), QPoint(0, 0));
  const std::string text = LogText();
  EXPECT_NE(text.find("「指数準備」起動"), std::string::npos);
  EXPECT_NE(text.find("「データ更新」起動"), std::string::npos);
}
