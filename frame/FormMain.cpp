/*
 * Builds the program's main window and runs its commands, from start-up wiring to shutdown. Each
 * command is an action; menu items and tool buttons trigger the action and never the command
 * method, and settings changes and data imports are announced the same way. A menu item adds a
 * switch of its own on top of its action's. Closing the window or the terminate command leads to
 * FormClose, which does its work once: it saves the settings and closes the databases. The
 * destructor then frees the shared objects and withdraws the global pointers to them.
 */
#include "voting/UnitIpatUtility.h"
#include "frame/FormMain.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

#include "core/ApplicationTitle.h"
#include "core/ClassConfig.h"
#include "core/ClassConfigMakeSisu.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassConfigSimulation.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormAlarmDialog.h"
#include "core/FormOptionSetting.h"
#include "core/FormProgress.h"
#include "core/UnitGeneralForms.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/PracticeBetting.h"
#include "platform/QtDataLinkDialog.h"
#include "race/ClassSisu.h"

// Set by the constructor; the destructor clears it only while it still names the window being
// destroyed.
TfrmMain* frmMain = nullptr;

namespace {

constexpr const char* kMainFormTag = "メインフォーム";
// Dynamic properties of a menu item: its own switch, and the action it stands for.
constexpr const char* kItemEnabled = "itemEnabled";
constexpr const char* kItemAction = "itemAction";
constexpr int kToolButtonHeight = 25;

// A menu item shows its own switch and its action's together.
void SyncItem(QAction* item) {
  // An item without the action property gives a null pointer here and follows its own switch
  // alone.
  const auto* action = qobject_cast<const QAction*>(item->property(kItemAction).value<QObject*>());
  const bool own = item->property(kItemEnabled).toBool();
  if (action == nullptr) {
    item->setEnabled(own);
    return;
  }
  // The caption is copied on every change, so renaming the action renames the item. For the state
  // both switches have to be on: an item switched off stays off however often its action changes,
  // and one switched on stays grey while its action is disabled.
  item->setText(action->text());
  item->setEnabled(own && action->isEnabled());
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
  // Both global ways to this window are set before the building steps, so code reached from them
  // can already find the frame.
  frmMain = this;
  SetMainFrame(this);
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  mdiArea_->setObjectName(QStringLiteral("mdiArea"));
  mdiArea_->setBackground(QBrush(QColor(0xA0, 0xA0, 0xA0)));
  // A child window larger than the frame (a race card on a small screen) can still be reached.
  mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdiArea_);
  resize(1024, 768);

  // The menus and the tool bar are made from the action pointers, so the actions have to exist
  // first.
  BuildActions();
  BuildMenu();
  BuildToolBar();
  LinkLowerWindows();
}

TfrmMain::~TfrmMain() {
  if (createRan_) FreeSharedObjects();
  UnlinkLowerWindows();
  // Both registrations are withdrawn only if they still point here, so another window that has
  // registered since keeps its place.
  if (frmMain == this) frmMain = nullptr;
  if (MainFrame() == this) SetMainFrame(nullptr);
}

// ---- Actions -----------------------------------------------------------------------------------

void TfrmMain::BuildActions() {
  // A QActionGroup is exclusive by default, with at most one checked action; this one only gathers
  // the actions.
  aclMain = new QActionGroup(this);
  aclMain->setObjectName(QStringLiteral("aclMain"));
  aclMain->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);

  // A row ties together the field, object name, caption and method of one command. A new command
  // needs a row here and the field and method that the row names.
  struct Definition {
    QAction* TfrmMain::*member;
    const char* name;
    const char* caption;
    void (TfrmMain::*execute)();
  };
  // Tools whose windows the program does not have yet have no command and stay disabled.
  static const Definition kActions[] = {
      {&TfrmMain::actTerminate, "actTerminate", "終了(&X)", &TfrmMain::actTerminateExecute},
      {&TfrmMain::actDenma, "actDenma", "出馬表(&M)", &TfrmMain::actDenmaExecute},
      {&TfrmMain::actTrend, "actTrend", "本日の傾向(&K)", &TfrmMain::actTrendExecute},
      {&TfrmMain::actBakenSimulationShow, "actBakenSimulationShow", "馬券シミュレーション(&B)", &TfrmMain::actBakenSimulationShowExecute},
      {&TfrmMain::actAutoHandleShow, "actAutoHandleShow", "自動投票(&A)", &TfrmMain::actAutoHandleShowExecute},
      {&TfrmMain::actShushiKanriShow, "actShushiKanriShow", "投票履歴(&L)", &TfrmMain::actShushiKanriShowExecute},
      {&TfrmMain::actShukeiAll, "actShukeiAll", "集計データの更新(&S)", &TfrmMain::actShukeiAllExecute},
      {&TfrmMain::actSetColorList, "actSetColorList", "系統ごと色設定", &TfrmMain::actSetColorListExecute},
      {&TfrmMain::actGaibuSisuKanri, "actGaibuSisuKanri", "外部指数管理(&G)", &TfrmMain::actGaibuSisuKanriExecute},
      {&TfrmMain::actSisuExportShow, "actSisuExportShow", "カスタム指数出力(&O)", &TfrmMain::actSisuExportShowExecute},
      {&TfrmMain::actBaoExport, "actBaoExport", "おまけ", &TfrmMain::actBaoExportExecute},
      {&TfrmMain::actAdminMenu, "actAdminMenu", "管理者メニュー", &TfrmMain::actAdminMenuExecute},
      {&TfrmMain::actMakeSisu, "actMakeSisu", "指数作成", &TfrmMain::actMakeSisuExecute},
      {&TfrmMain::actPrepareSisu, "actPrepareSisu", "指数準備", &TfrmMain::actPrepareSisuExecute},
      {&TfrmMain::actDataUpdate, "actDataUpdate", "データ更新", &TfrmMain::actDataUpdateExecute},
      {&TfrmMain::actJvImport, "actJvImport", "中央競馬データのインポート(&J)", &TfrmMain::actJvImportExecute},
      {&TfrmMain::actNvImport, "actNvImport", "地方競馬データのインポート(&N)", &TfrmMain::actNvImportExecute},
      {&TfrmMain::actJvLinkProperties, "actJvLinkProperties", "JV-Linkのプロパティ(&V)", &TfrmMain::actJvLinkPropertiesExecute},
      {&TfrmMain::actNvLinkProperties, "actNvLinkProperties", "UmaConnのプロパティ(&X)", &TfrmMain::actNvLinkPropertiesExecute},
      {&TfrmMain::actJVDeleteCache, "actJVDeleteCache", "JV-Linkキャッシュ削除(&Y)", &TfrmMain::actJVDeleteCacheExecute},
      {&TfrmMain::actNVDeleteCache, "actNVDeleteCache", "UmaConnキャッシュ削除(&Z)", &TfrmMain::actNVDeleteCacheExecute},
      {&TfrmMain::actOptionSettingShow, "actOptionSettingShow", "環境設定(&O)...", &TfrmMain::actOptionSettingShowExecute},
      {&TfrmMain::actIpatNinshoCodeShow, "actIpatNinshoCodeShow", "IPAT認証コード設定(&I)", &TfrmMain::actIpatNinshoCodeShowExecute},
      {&TfrmMain::actDeleteRecord, "actDeleteRecord", "レコード削除(&D)", &TfrmMain::actDeleteRecordExecute},
      {&TfrmMain::actBackUpDB, "actBackUpDB", "データベースのバックアップ(&B)", &TfrmMain::actBackUpDBExecute},
      {&TfrmMain::actAboutShow, "actAboutShow", "バージョン情報(&V)...", &TfrmMain::actAboutShowExecute},
      {&TfrmMain::actSokuPatNyukin, "actSokuPatNyukin", "即PAT入金(&N)", &TfrmMain::actSokuPatNyukinExecute},
      {&TfrmMain::actRakutenNyukin, "actRakutenNyukin", "楽天入金(&A)", &TfrmMain::actRakutenNyukinExecute},
      {&TfrmMain::actRakutenAccountChange, "actRakutenAccountChange", "楽天アカウント変更(&R)", &TfrmMain::actRakutenAccountChangeExecute},
      {&TfrmMain::actCompactDB, "actCompactDB", "データベース最適化(&C)", &TfrmMain::actCompactDBExecute},
      {&TfrmMain::actBroadcastConfigChange, "actBroadcastConfigChange", "設定変更の即時反映", &TfrmMain::actBroadcastConfigChangeExecute},
      {&TfrmMain::actBroadcastDataImport, "actBroadcastDataImport", "", &TfrmMain::actBroadcastDataImportExecute},
      {&TfrmMain::actBroadcastKubunChange, "actBroadcastKubunChange", "", &TfrmMain::actBroadcastKubunChangeExecute},
      {&TfrmMain::actBrowseInetID, "actBrowseInetID", "INET-ID 入力画面を開く(&N)", &TfrmMain::actBrowseInetIDExecute},
      {&TfrmMain::actBrowseSupport, "actBrowseSupport", "サポートページ(&S)", &TfrmMain::actBrowseSupportExecute},
      {&TfrmMain::actBrowseJraVan, "actBrowseJraVan", "JRA-VANデータラボ(&J)", &TfrmMain::actBrowseJraVanExecute},
      {&TfrmMain::actBrowseChihou, "actBrowseChihou", "地方競馬DATA(&C)", &TfrmMain::actBrowseChihouExecute},
  };
  for (const Definition& d : kActions) {
    auto* action = new QAction(QString::fromUtf8(d.caption), this);
    action->setObjectName(QString::fromUtf8(d.name));
    action->setEnabled(d.execute != nullptr);
    aclMain->addAction(action);
    // The member pointer of the row selects the field to fill; BuildMenu and BuildToolBar read
    // these fields later.
    this->*d.member = action;
    if (d.execute != nullptr) connect(action, &QAction::triggered, this, d.execute);
  }
}

// Makes a separate item for the action instead of putting the action itself into the menu. The
// item can then be hidden or switched off while a tool button on the same action stays as it is.
// Changes flow from the action to the item, clicks from the item to the action.
QAction* TfrmMain::AddItem(QMenu* menu, const char* name, QAction* action) {
  auto* item = new QAction(menu);
  item->setObjectName(QString::fromUtf8(name));
  item->setProperty(kItemEnabled, true);
  // Both properties have to be set before the first SyncItem: a missing switch reads as false and
  // would leave the new item disabled.
  item->setProperty(kItemAction, QVariant::fromValue<QObject*>(action));
  SyncItem(item);
  // The item is the context object of the connection, so the connection ends with the item and the
  // lambda cannot run on a deleted one.
  connect(action, &QAction::changed, item, [item] { SyncItem(item); });
  connect(item, &QAction::triggered, action, [action] { action->trigger(); });
  menu->addAction(item);
  return item;
}

void TfrmMain::LogStart(const char* text) {
  // Without a log the command still runs and merely leaves no line.
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kMainFormTag, text);
}

// Changes the item's own switch. Calling setEnabled on the item directly would not last, since the
// next change of its action runs SyncItem and recomputes the state from the property.
void TfrmMain::SetItemEnabled(QAction* item, bool enabled) {
  item->setProperty(kItemEnabled, enabled);
  SyncItem(item);
}

void TfrmMain::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("mnuMain"));
  const auto menu = [bar](const char* name, const char* caption) {
    QMenu* m = bar->addMenu(QString::fromUtf8(caption));
    m->setObjectName(QString::fromUtf8(name));
    // The menu and the action that represents it in the bar are two objects; both get the name, so
    // a lookup by object name can find either.
    m->menuAction()->setObjectName(QString::fromUtf8(name));
    return m;
  };

  mnuMainFile = menu("mnuMainFile", "ファイル(&F)");
  mnuTerminate = AddItem(mnuMainFile, "mnuTerminate", actTerminate);

  mnuMainStart = menu("mnuMainStart", "スタート(&S)");
  // The race search lives on the race card; the item has no command of its own.
  mnuRaceSearch = mnuMainStart->addAction(QStringLiteral("レース検索"));
  mnuRaceSearch->setObjectName(QStringLiteral("mnuRaceSearch"));
  mnuBakenSimulation = AddItem(mnuMainStart, "mnuBakenSimulation", actBakenSimulationShow);
  mnuTohyoRireki = AddItem(mnuMainStart, "mnuTohyoRireki", actShushiKanriShow);
  mnuAutoHandle = AddItem(mnuMainStart, "mnuAutoHandle", actAutoHandleShow);
  // Hides the menu items only; the tool buttons for the same two actions are separate widgets and
  // are not affected.
  mnuBakenSimulation->setVisible(false);
  mnuAutoHandle->setVisible(false);

  mnuMainData = menu("mnuMainData", "データ(&D)");
  mnuJVImport = AddItem(mnuMainData, "mnuJVImport", actJvImport);
  mnuNVImport = AddItem(mnuMainData, "mnuNVImport", actNvImport);
  mnuGaibuSisuKanri = AddItem(mnuMainData, "mnuGaibuSisuKanri", actGaibuSisuKanri);
  mnuSisuExportShow = AddItem(mnuMainData, "mnuSisuExportShow", actSisuExportShow);
  // The data preparation and the index accuracy have no place of their own in the menus; they
  // sit with the data.
  mnuMainData->addSeparator();
  mnuDataUpdate = AddItem(mnuMainData, "mnuDataUpdate", actDataUpdate);
  mnuPrepareSisu = AddItem(mnuMainData, "mnuPrepareSisu", actPrepareSisu);
  mnuMakeSisu = AddItem(mnuMainData, "mnuMakeSisu", actMakeSisu);

  mnuMainTool = menu("mnuMainTool", "ツール(&T)");
  mnuJvLinkProperties = AddItem(mnuMainTool, "mnuJvLinkProperties", actJvLinkProperties);
  mnuNvLinkProperties = AddItem(mnuMainTool, "mnuNvLinkProperties", actNvLinkProperties);
  mnuMainTool->addSeparator();
  mnuCompactDB = AddItem(mnuMainTool, "mnuCompactDB", actCompactDB);
  mnuDelete = AddItem(mnuMainTool, "mnuDelete", actDeleteRecord);
  mnuBackUpDB = AddItem(mnuMainTool, "mnuBackUpDB", actBackUpDB);
  mnuJVDeleteCache = AddItem(mnuMainTool, "mnuJVDeleteCache", actJVDeleteCache);
  mnuNVDeleteCache = AddItem(mnuMainTool, "mnuNVDeleteCache", actNVDeleteCache);
  mnuMainTool->addSeparator();
  mnuSokuPatNyukin = AddItem(mnuMainTool, "mnuSokuPatNyukin", actBrowseInetID);
  mnuRakutenNyukin = AddItem(mnuMainTool, "mnuRakutenNyukin", actRakutenNyukin);
  mnuIpatNinshoCode = AddItem(mnuMainTool, "mnuIpatNinshoCode", actIpatNinshoCodeShow);
  mnuRakutenAccountChange = AddItem(mnuMainTool, "mnuRakutenAccountChange", actRakutenAccountChange);
  mnuMainTool->addSeparator();
  mnuSetColorList = AddItem(mnuMainTool, "mnuSetColorList", actSetColorList);
  mnuOptionSetting = AddItem(mnuMainTool, "mnuOptionSetting", actOptionSettingShow);
  // Until the start-up has probed the data links, their commands are off.
  for (QAction* item : {mnuJVImport, mnuJvLinkProperties, mnuNVImport, mnuNvLinkProperties, mnuRakutenNyukin}) {
    // Uses the items' own switches and leaves the actions enabled, so each item can be released by
    // itself with SetItemEnabled.
    SetItemEnabled(item, false);
  }
  mnuRakutenAccountChange->setVisible(false);

  mnuMainWindow = menu("mnuMainWindow", "ウィンドウ(&W)");
  mnuTileHorizontal = mnuMainWindow->addAction(QStringLiteral("上下に並べて表示(&H)"));
  mnuTileHorizontal->setObjectName(QStringLiteral("mnuTileHorizontal"));
  mnuTileVertical = mnuMainWindow->addAction(QStringLiteral("左右に並べて表示(&T)"));
  mnuTileVertical->setObjectName(QStringLiteral("mnuTileVertical"));
  mnuMainWindow->addSeparator();
  connect(mnuTileHorizontal, &QAction::triggered, this, [this] { TileChildren(true); });
  connect(mnuTileVertical, &QAction::triggered, this, [this] { TileChildren(false); });
  // The window list is rebuilt whenever the menu opens, so nothing has to keep it up to date while
  // child windows come, go or change their titles.
  connect(mnuMainWindow, &QMenu::aboutToShow, this, &TfrmMain::FillWindowList);

  mnuMainHelp = menu("mnuMainHelp", "ヘルプ(&H)");
  mnuSupportPage = AddItem(mnuMainHelp, "mnuSupportPage", actBrowseSupport);
  mnuJraVanPage = AddItem(mnuMainHelp, "mnuJraVanPage", actBrowseJraVan);
  mnuChihouPage = AddItem(mnuMainHelp, "mnuChihouPage", actBrowseChihou);
  mnuMainHelp->addSeparator();
  mnuBaoExport = AddItem(mnuMainHelp, "mnuBaoExport", actBaoExport);
  mnuMainHelp->addSeparator();
  mnuAbout = AddItem(mnuMainHelp, "mnuAbout", actAboutShow);
  menuAdminMenu = AddItem(mnuMainHelp, "menuAdminMenu", actAdminMenu);
  menuAdminMenu->setVisible(false);
}

void TfrmMain::BuildToolBar() {
  toolbarMain = new QToolBar(this);
  toolbarMain->setObjectName(QStringLiteral("toolbarMain"));
  toolbarMain->setMovable(false);
  toolbarMain->setFloatable(false);
  addToolBar(Qt::TopToolBarArea, toolbarMain);
  const auto button = [this](const char* name, QAction* action) {
    auto* b = new QToolButton(toolbarMain);
    b->setObjectName(QString::fromUtf8(name));
    // The button takes caption, enabled state and click straight from the action, without the
    // extra switch a menu item has. Disabling an action therefore greys its button and its menu
    // item together.
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedHeight(kToolButtonHeight);
    toolbarMain->addWidget(b);
    return b;
  };
  sbtnDenma = button("sbtnDenma", actDenma);
  // This button carries actTrend; actDataUpdate is reached through the data menu.
  btnDataUpdate = button("btnDataUpdate", actTrend);
  btnBakenSimulation = button("btnBakenSimulation", actBakenSimulationShow);
  btnShukeiUpdate = button("btnShukeiUpdate", actShukeiAll);
  btnAutoHandle = button("btnAutoHandle", actAutoHandleShow);
  btnShushiKanri = button("btnShushiKanri", actShushiKanriShow);
  btnTerminate = button("btnTerminate", actTerminate);
  // The start-up shows it with the menu state.
  toolbarMain->setVisible(false);
}

// Divides the visible area among the child windows that are shown and not minimised: rows of full
// width when topToBottom is set, else columns of full height. Hidden and minimised windows keep
// their state and take up no share.
void TfrmMain::TileChildren(bool topToBottom) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
    if (w->isVisible() && !w->isMinimized()) windows.append(w);
  }
  if (windows.isEmpty()) return;
  const QRect area = mdiArea_->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    // A maximised child has to return to its normal state before it is given the geometry of a
    // tile.
    windows[i]->showNormal();
    if (topToBottom) {
      // Each tile ends where the next one starts, both edges being rounded by the same formula, so
      // no gap or overlap arises. A height of 100 with 3 windows gives tops 0, 33 and 66 and
      // heights 33, 33 and 34; the last tile takes the remainder.
      const int top = area.height() * i / n;
      windows[i]->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
    } else {
      // The same division across the width: 1000 with 3 windows gives left edges 0, 333 and 666
      // and widths 333, 333 and 334.
      const int left = area.width() * i / n;
      windows[i]->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
    }
  }
}

void TfrmMain::FillWindowList() {
  // This is a copy of the menu's list, so removing entries in the loop does not shift the indexes.
  // The loop starts at a fixed index: another command placed ahead of the window list means
  // raising it, or that command is deleted at the first opening.
  const QList<QAction*> items = mnuMainWindow->actions();
  // The list follows the two tile commands and their separator.
  for (qsizetype i = 3; i < items.size(); ++i) {
    mnuMainWindow->removeAction(items[i]);
    // removeAction only takes the entry out of the menu and does not delete it. The deletion waits
    // for the event loop, since this runs inside the menu's own aboutToShow signal.
    items[i]->deleteLater();
  }
  const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
  for (qsizetype i = 0; i < windows.size(); ++i) {
    // The entry stays in the menu until the next rebuild, and the window may be destroyed before
    // that. The QPointer then reads null and a click does nothing.
    QPointer<QMdiSubWindow> window = windows[i];
    // The first window, titled A, becomes "&1 A" with 1 as its access key. From the tenth on only
    // the first digit follows the ampersand, so "&10" answers to 1 again.
    QAction* item = mnuMainWindow->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(window->windowTitle()));
    item->setCheckable(true);
    item->setChecked(window == mdiArea_->activeSubWindow());
    connect(item, &QAction::triggered, this, [this, window] {
      if (window) mdiArea_->setActiveSubWindow(window);
    });
  }
}

// ---- Commands ----------------------------------------------------------------------------------

void TfrmMain::actTerminateExecute() {
  // Set before the window closes: from here on showEvent no longer starts the first-show work.
  terminated_ = true;
  close();
  // The shutdown runs once, whichever of the two reaches it first.
  FormClose();
  // Ends the event loop explicitly instead of leaving that to the closing of the last window.
  QCoreApplication::quit();
}

void TfrmMain::actJvImportExecute() {
  LogStart("「JV-Dataインポート」起動");
  TfrmJVLink* window = EnsureFrmJVLink();
  window->show();
  // show() changes nothing for a window that is already open, so the two calls after it bring it
  // forward and ask for the focus.
  window->raise();
  window->activateWindow();
}

void TfrmMain::actNvImportExecute() {
  LogStart("「地方競馬ＤＡＴＡデータインポート」起動");
  TfrmNVLink* window = EnsureFrmNVLink();
  window->show();
  window->raise();
  window->activateWindow();
}

void TfrmMain::actJvLinkPropertiesExecute() {
  LogStart("「JV-Linkプロパティ」起動");
  // The link module belongs to the import window, so that window is obtained here although this
  // command does not show it.
  platform::ShowDataLinkSettings(EnsureFrmJVLink()->LinkModule(), this);
}

void TfrmMain::actNvLinkPropertiesExecute() {
  LogStart("「UmaConnプロパティ」起動");
  platform::ShowDataLinkSettings(EnsureFrmNVLink()->LinkModule(), this);
}

void TfrmMain::actOptionSettingShowExecute() {
  LogStart("「オプション設定」起動");
  std::unique_ptr<TfrmOptionSetting> dialog = std::make_unique<TfrmOptionSetting>(this);
  // The global names the dialog only while exec() runs and is cleared before the dialog is
  // destroyed, so it never points at a freed one.
  frmOptionSetting = dialog.get();
  const bool confirmed = dialog->exec() == QDialog::Accepted;
  frmOptionSetting = nullptr;
  dialog.reset();
  // The broadcast comes after the dialog is gone, and only when it was accepted; a cancelled
  // dialog leaves menus and windows untouched.
  if (confirmed) actBroadcastConfigChange->trigger();
}

// Finds the automatic-betting window by object name and calls its method by name, so this unit
// needs no header of that window. The compiler checks neither string: after a rename the refresh
// just stops happening. The object name may sit on the form or on the sub-window around it, hence
// the two tests. The direct connection finishes each refresh before the loop goes on.
void TfrmMain::actBroadcastConfigChangeExecute() {
  ApplyMenuState();
  for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
    QWidget* form = FormOf(sub);
    if (form != nullptr && form->objectName() == QStringLiteral("frmAutoHandle")) {
      QMetaObject::invokeMethod(form, "RefreshJokenList", Qt::DirectConnection);
    } else if (sub->objectName() == QStringLiteral("frmAutoHandle")) {
      QMetaObject::invokeMethod(sub, "RefreshJokenList", Qt::DirectConnection);
    }
  }
}

void TfrmMain::actBroadcastDataImportExecute() {}

void TfrmMain::actBroadcastKubunChangeExecute() {}

// Triggers the action rather than calling the execute method, so whatever else is connected to its
// signal is told too.
void TfrmMain::BroadcastConfigChange() { actBroadcastConfigChange->trigger(); }

void TfrmMain::BroadcastDataImport() { actBroadcastDataImport->trigger(); }

// ---- Showing and closing -----------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored, and do not count as the first show. Neither does a show before started_ is set or
  // after the program was terminated.
  if (event->spontaneous() || firstShown_ || !started_ || terminated_) return;
  // Set before the call, so a show event raised from within FormShow cannot start it again.
  // StorePlacement reads the same flag.
  firstShown_ = true;
  FormShow();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  FormClose();
  // The close cannot be refused here: the event is accepted even when FormClose returned early.
  event->accept();
}

// The shutdown work, in an order that matters: windows close, then settings are saved, then the
// import windows go and last the databases close. It does nothing until createRan_ is set.
void TfrmMain::FormClose() {
  if (!createRan_ || shutdownDone_) return;
  // Set before the work starts, so a second call, even one made while the child windows are
  // closing, returns at once.
  shutdownDone_ = true;
  if (ErrorLog != nullptr) ErrorLog->AddLine("アプリケーション終了");
  if (Config != nullptr && Config->AutoDelete) PurgeOldLogs();
  // The child windows close ahead of the saving below, so a setting that one of them changes while
  // closing is still written.
  mdiArea_->closeAllSubWindows();
  // Writes into Config only, so it has to run before Config->SaveSettings() or the placement would
  // miss the file.
  StorePlacement();
  if (ConfigSimulation != nullptr) ConfigSimulation->SaveSettings();
  if (ConfigShukei != nullptr) ConfigShukei->SaveSettings();
  if (Config != nullptr) Config->SaveSettings();
  const bool rakutenLoginDone = Config != nullptr && Config->RakutenLoginDone;
  delete frmJVLink;
  // The logout is a call on the import window and so has to come before its deletion; it is made
  // only when a login was recorded.
  if (frmNVLink != nullptr && rakutenLoginDone) frmNVLink->RakutenLogout();
  delete frmNVLink;
  // The connections close after the import windows are deleted, so those can still use the
  // databases while they go.
  if (dmdKV != nullptr) {
    dmdKV->conHorse.Close();
    dmdKV->conRace.Close();
    dmdKV->conSokuhoRace.Close();
    dmdKV->conMaster.Close();
    dmdKV->conCode.Close();
  }
}

void TfrmMain::StorePlacement() {
  // A window never shown has no placement of the user's to keep.
  if (Config == nullptr || !firstShown_) return;
  // A maximised window keeps the last normal placement for the next start.
  if (isMaximized()) {
    Config->FormMainMaximize = true;
    return;
  }
  // pos() is the corner of the window including its frame, while height() and width() measure the
  // area inside it. That is the pair move() and resize() take, so restoring with those two does
  // not make the window creep or grow.
  Config->FormMainTop = pos().y();
  Config->FormMainLeft = pos().x();
  Config->FormMainHeight = height();
  Config->FormMainWidth = width();
  Config->FormMainMaximize = false;
}

void TfrmMain::FreeSharedObjects() {
  // The import windows log while they go, so they go before the log.
  delete frmJVLink;
  delete frmNVLink;
  SetIpatCodeDialog(nullptr);
  // The service is withdrawn only if it is this window's own, and before it is destroyed, so the
  // registration never names a freed object. The globals below that are compared with their owner
  // follow the same pattern.
  if (platform::CurrentBettingService() == betting_.get()) platform::SetBettingService(nullptr);
  betting_.reset();
  delete frmProgress;
  if (Sisu == sisu_.get()) Sisu = nullptr;
  sisu_.reset();
  delete frmAlarmDialog;
  frmAlarmDialog = nullptr;
  // The log outlives the windows and the index object freed above, so they can still write to it
  // while they go.
  if (ErrorLog == errorLog_.get()) ErrorLog = nullptr;
  errorLog_.reset();
  if (ConfigShukei == configShukei_.get()) ConfigShukei = nullptr;
  configShukei_.reset();
  if (ConfigSimulation == configSimulation_.get()) ConfigSimulation = nullptr;
  configSimulation_.reset();
  if (ConfigMakeSisu == configMakeSisu_.get()) ConfigMakeSisu = nullptr;
  configMakeSisu_.reset();
  // Config goes last, so the objects destroyed before it can still read the settings.
  if (Config == config_.get()) Config = nullptr;
  config_.reset();
}
