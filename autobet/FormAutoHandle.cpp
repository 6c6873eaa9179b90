/*
 * Builds the window in which betting conditions are listed, edited and started, and keeps that
 * list on disk. A condition takes three shapes: the editor's controls, the working object joken_,
 * and a text line in the grid column kJokenListLineCol, which is what the list file stores.
 * ReadJokenEditor and ShowJoken move it between controls and joken_; SaveToLine and LoadFromLine
 * move it between joken_ and the line. Handlers that change the list therefore rebuild the row
 * from its line, then recount, reset the columns and save. Closing ends a running run first and
 * then saves through FormCloseSteps; the destructor does the same work for a window destroyed
 * without a close.
 */
#include "autobet/FormAutoHandle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <type_traits>
#include <variant>

#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/ClassAutoHandleRaces.h"
#include "autobet/ClassAutoHandleRun.h"
#include "autobet/FormAutoHandleOption.h"
#include "autobet/FormFukusuJoSentaku.h"
#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FrameChushutsuJoken.h"
#include "core/FrameUmaJoken.h"
#include "core/RightEdit.h"
#include "core/UnitGeneralCodes.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "core/jString.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "platform/PlatformIni.h"
#include "platform/ProgramFolder.h"
#include "platform/QtGrid.h"
#include "indices/FormGaibuKanri.h"
#include "race/ClassRaceSearch.h"
#include "simulation/ClassSimulationJoken.h"
#include "simulation/FormSelectBRJRA.h"
#include "simulation/FormSelectCaller.h"
#include "simulation/FormSelectHorse.h"

namespace fs = std::filesystem;

// The one open window, or null. The constructor sets it, the destructor clears it, and
// ShowFrmAutoHandle makes a window when it is null.
TfrmAutoHandle* frmAutoHandle = nullptr;

namespace {

// Q and S convert between the UTF-8 std::string of the condition and settings classes and the
// QString of the widgets; text crosses that border through them.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }
std::string Trimmed(const QLineEdit* edit) { return S(edit->text().trimmed()); }

// Qt selects the first item by itself when an empty combo gets one, so the list's own index is set
// last. An ItemIndex of -1 leaves nothing chosen.
void FillCombo(QComboBox* combo, const TComboList& list) {
  combo->clear();
  for (const std::string& item : list.Items) combo->addItem(Q(item));
  combo->setCurrentIndex(list.ItemIndex);
}

const char* const kPlaceNames[3] = {"１着馬", "２着馬", "３着馬"};

// The boxes of a runner page, shared with the simulation window.
using uma_joken::kPairControls;
using uma_joken::kStatControls;
using uma_joken::PairControl;
using uma_joken::StatControl;

// Places count from 1, so this gives "Uma1" to "Uma3". The prefix is shared by the controls'
// object names and the condition's field names, which is what lets the loops below address both by
// one string.
std::string Uma(int place) { return "Uma" + std::to_string(place); }

// The text boxes of a place that hold a field as typed, in the order the editor reads them.
std::vector<std::string> PlaceTextFields(int place) {
  // The names carry no "edt", so one string serves twice: with the prefix it finds the text box,
  // without it JokenTextField finds the field. For place 2 and a stat with the parent MF the
  // result is "Uma2" + base + "MF". A name must exist on both sides, because the callers
  // dereference the results unchecked.
  std::vector<std::string> names;
  for (const char* parent : {"F", "MF"})
    for (const StatControl& s : kStatControls) names.push_back(Uma(place) + s.base + parent);
  for (const PairControl& p : kPairControls) {
    names.push_back(Uma(place) + p.base + "1");
    names.push_back(Uma(place) + p.base + "2");
  }
  names.push_back(Uma(place) + "ZensoKyori1");
  names.push_back(Uma(place) + "ZensoKyori2");
  return names;
}
// The same scheme for the check boxes: "chk" + name is the control, and the bare name is the key
// for JokenFlagField. For place 1 the first entry is "Uma1Sex1".
std::vector<std::string> PlaceFlagFields(int place) {
  std::vector<std::string> names;
  for (const char* f : {"Sex1", "Sex2", "Sex3", "ZensoShiba", "ZensoDirt", "ZensoKyoriJoken", "ZensoKyoriRange"})
    names.push_back(Uma(place) + f);
  return names;
}

constexpr auto MakeEdit = uma_joken::MakeBox;

// How the height left between the day bar and the buttons is shared when it is short: the
// editor up to its own height, the list with the lower panel at least the rest of its share.
constexpr int kEditorShare = 5;
// These are stretch factors of the root layout. Of 900 pixels to be shared, the editor gets about
// 500 and the splitter about 400, unless the maximum height set by FitEditorHeight stops the
// editor earlier; the splitter then takes the surplus.
constexpr int kListShare = 4;

// The lower panel's height as the settings keep it.
int ClampLowerHeight(int height) { return std::clamp(height, 83, 360); }

// The screen-log line of a run ended because its window closes.
constexpr const char* kClosingRunLine = "画面を閉じるため、自動投票を終了します";

// A stop limit as the settings keep it: the amount the box shows ("５，０００" is 5000), or the
// text as typed when it shows none.
std::string StopLimitSaveText(const QLineEdit* edit) {
  // The text is read as the box shows it, untrimmed; ReadStopLimit decides whether it is an
  // amount. Closing and the destructor both save through here, so the settings get the same form
  // by either way.
  const std::string text = S(edit->text());
  const std::optional<std::int64_t> amount = ReadStopLimit(text);
  return amount ? std::to_string(*amount) : text;
}

}  // namespace

// ---- Creation -----------------------------------------------------------------------------------

TfrmAutoHandle::TfrmAutoHandle(QWidget* parent, bool unattended)
    : QWidget(parent), joken_(std::make_unique<TAutoHandleJoken>()), yoso_(platform::ProgramFolder()) {
  setObjectName(QStringLiteral("frmAutoHandle"));
  setWindowTitle(QStringLiteral("自動投票"));
  // Set before the children are built. The destructor resets it only if it still points to this
  // window.
  frmAutoHandle = this;
  // An accepted close deletes the window, while an ignored one leaves it alive; closeEvent relies
  // on that difference.
  setAttribute(Qt::WA_DeleteOnClose);

  // The root layout must exist before BuildDayBar, which fetches it through layout() to add its
  // row.
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 0);
  root->setSpacing(4);
  BuildDayBar(this);
  // The editor in three columns (race filters, money and account, the runner pages), so that
  // it is no taller than its runner pages and leaves the list its rows.
  pnlJoken = new QWidget;
  pnlJoken->setObjectName(QStringLiteral("pnlJoken"));
  auto* jokenLayout = new QHBoxLayout(pnlJoken);
  jokenLayout->setContentsMargins(0, 0, 0, 0);
  jokenLayout->setSpacing(4);
  jokenLayout->addWidget(BuildRacePart(), 0);
  jokenLayout->addWidget(BuildMoneyPart(), 0);
  pagKaime = new QTabWidget(pnlJoken);
  pagKaime->setObjectName(QStringLiteral("pagKaime"));
  // The pages go in by place, so place n is tab n - 1. ApplyRangeRule and the error paths of
  // ReadJokenEditor count on this order.
  for (int place = 1; place <= 3; ++place) pagKaime->addTab(BuildRunnerPage(place), QString::fromUtf8(kPlaceNames[place - 1]));
  jokenLayout->addWidget(pagKaime, 1);
  // The editor's rows sit as closely as a form of fixed-height boxes, thin margins in its groups.
  CompactRows(pnlJoken, true);
  // A window too low for the whole editor scrolls the editor rather than squeezing the list:
  // the editor takes at most its share of the height, the list and the lower panel the rest.
  scrJoken = new QScrollArea(this);
  scrJoken->setObjectName(QStringLiteral("scrJoken"));
  scrJoken->setFrameShape(QFrame::NoFrame);
  scrJoken->setWidgetResizable(true);
  scrJoken->setWidget(pnlJoken);
  root->addWidget(scrJoken, kEditorShare);
  // A first cap on the editor's height; resizeEvent repeats it, since the cap depends on whether
  // the horizontal scroll bar is needed at the current width.
  FitEditorHeight();

  splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("splitter"));
  splitter->addWidget(BuildListPanel());
  splitter->addWidget(BuildLowerPanel());
  // A change of the window's height goes to the list; the lower panel keeps the height it has.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setChildrenCollapsible(false);
  root->addWidget(splitter, kListShare);

  auto* buttons = new QHBoxLayout;
  // Adds the button to the row as it creates it, so the order of the calls is the order on screen,
  // and the stretch between them pushes the three file buttons to the right.
  const auto button = [&](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromUtf8(name));
    buttons->addWidget(b);
    return b;
  };
  btnStart = button("btnStart", "開始");
  btnPreCheck = button("btnPreCheck", "投票内容の事前確認");
  btnAutoHandleOption = button("btnAutoHandleOption", "設定");
  btnCancel = button("btnCancel", "キャンセル");
  btnClose = button("btnClose", "閉じる");
  buttons->addStretch(1);
  btnSaveJoken = button("btnSaveJoken", "条件ファイル保存");
  btnLoadJoken = button("btnLoadJoken", "条件ファイル読込");
  btnLoadSimulationJoken = button("btnLoadSimulationJoken", "シミュレーションの条件ファイル読込");
  root->addLayout(buttons);
  // The status line: the operations' texts on the left; the red run indicator in a place of its
  // own on the right, where no text ever runs under it.
  stbStatusBar = new QStatusBar(this);
  stbStatusBar->setObjectName(QStringLiteral("stbStatusBar"));
  stbStatusBar->setSizeGripEnabled(false);
  lblRunning = new QLabel(QStringLiteral("自動運転稼動中"), stbStatusBar);
  lblRunning->setObjectName(QStringLiteral("lblRunning"));
  lblRunning->setStyleSheet(QStringLiteral("QLabel { background: red; color: white; padding: 0 8px; }"));
  stbStatusBar->addPermanentWidget(lblRunning);
  lblRunning->hide();
  root->addWidget(stbStatusBar);
  // A text tells of the last operation: a new one (a pre-check or a run starting) and the end of
  // a run take it away.
  lblRunning->installEventFilter(this);
  btnPreCheck->installEventFilter(this);

  connect(btnAutoHandleOption, &QPushButton::clicked, this, &TfrmAutoHandle::btnAutoHandleOptionClick);
  connect(btnStart, &QPushButton::clicked, this, &TfrmAutoHandle::btnStartClick);
  // The pre-check button leads to the handler called btnSimulationClick; the simulation file
  // button has a different one, btnLoadSimulationJokenClick.
  connect(btnPreCheck, &QPushButton::clicked, this, &TfrmAutoHandle::btnSimulationClick);
  // btnIkkatsu is made by BuildListPanel, so these connections have to come after the panels are
  // built.
  connect(btnIkkatsu, &QPushButton::clicked, this, &TfrmAutoHandle::btnIkkatsuClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmAutoHandle::btnCancelClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmAutoHandle::btnCloseClick);
  connect(btnSaveJoken, &QPushButton::clicked, this, &TfrmAutoHandle::btnSaveJokenClick);
  connect(btnLoadJoken, &QPushButton::clicked, this, &TfrmAutoHandle::btnLoadJokenClick);
  connect(btnLoadSimulationJoken, &QPushButton::clicked, this, &TfrmAutoHandle::btnLoadSimulationJokenClick);

  // Files and the run's folder.
  listFile_ = platform::ProgramFolder() / kJokenListFileName;
  logFolder_ = AutoRunFolder(platform::Clock::Today());
  // The error_code overload keeps a folder that cannot be created from throwing out of the
  // constructor.
  std::error_code ec;
  fs::create_directories(logFolder_, ec);

  // The settings and the stop limits.
  if (AutoHandleConfig == nullptr) {
    // The settings object is shared through a global. If nobody has made one, this window makes
    // and owns it, and the destructor takes the global back before the object goes.
    ownedConfig_ = std::make_unique<TAutoHandleConfig>();
    AutoHandleConfig = ownedConfig_.get();
  }
  // The settings are loaded before the mail object and the limit boxes use them.
  AutoHandleConfig->LoadSettings();
  mail_.Config = AutoHandleConfig;
  mail_.AddLog = [this](const std::string& text) { AddLog(text); };
  ShowStopLimits();

  // Other code reaches the working condition through this global. It points into joken_, so it is
  // valid only as long as this window lives.
  CurrentAutoHandleJoken = joken_.get();
  SetListColumnWidths();
  // The combos need their items before ClearJokenEditor chooses the first of each and before a
  // stored condition looks up its indexes.
  InitJokenCombos();
  // The editor starts at its defaults; a stored condition shown below replaces them.
  ClearJokenEditor();
  // Nobody may be there to answer a box while the operator's schedule makes the window.
  SkipConfirmation = unattended;
  // No race day means a result of -902, and the start button stays locked. startAllowed_ keeps the
  // outcome for later.
  startAllowed_ = LoadKaisaibiList() == 0;
  btnStart->setEnabled(startAllowed_);
  // Still inside the span in which SkipConfirmation reflects the caller: a list file that cannot
  // be read then goes to the log and not to a box nobody would answer.
  LoadJokenList();
  SkipConfirmation = false;
  pagKaime->setCurrentIndex(0);
  // Made after ClearJokenEditor, which skips the dialog while it is null; hence the explicit
  // SetupForArea on the next line.
  if (frmFukusuJoSentaku == nullptr) frmFukusuJoSentaku = new TfrmFukusuJoSentaku(this);
  frmFukusuJoSentaku->SetupForArea(joken_->TohyoArea);
  // Selects the first condition, if there is one, and thereby replaces the editor's defaults with
  // it.
  RefreshJokenList();
  // Outside operator mode these controls are hidden but still exist with their initial ticks, so
  // code that reads them needs no null check.
  const bool operatorMode = MainFrame() != nullptr && MainFrame()->IsOperatorMode();
  for (QWidget* w : std::initializer_list<QWidget*>{chkOutputBlogData, chkOutputYoso, btnUpload, chkAutoFTP,
                                                    chkIgnoreNoSisu, btnIkkatsu})
    w->setVisible(operatorMode);
  // The stored size is the one the frame's child window is made to hold (sizeHint); the lower
  // panel gets its stored height when the window is first shown.
  if (Config != nullptr) {
    storedSize_ = QSize(Config->FormAutoHandleWidth, Config->FormAutoHandleHeight);
    lowerHeight_ = ClampLowerHeight(Config->FormAutoHandlePnlShuryoJokenHeight);
    // Zero means that no size was stored. Width and height are tested apart, so one may be stored
    // without the other.
    if (storedSize_.height() != 0) resize(width(), storedSize_.height());
    if (storedSize_.width() != 0) resize(storedSize_.width(), height());
  }
  // A height the user sets by dragging is the one kept from then on.
  connect(splitter, &QSplitter::splitterMoved, this, [this] { lowerPending_ = false; });
}

// After a normal close closed_ is set and only the globals are left to clear. The block below must
// stay in step with closeEvent and FormCloseSteps, whose duties it takes over.
TfrmAutoHandle::~TfrmAutoHandle() {
  // Destroyed without having been closed: end a run as closing does, and keep the settings and
  // the list all the same.
  if (!closed_) {
    // A run inside a wake-up is left alone here; closeEvent likewise defers to the wake-up in that
    // case.
    if (RunActive() && !inWakeUp_) {
      AddLog(kClosingRunLine, 1);
      EndRunForClose();
    }
    if (AutoHandleConfig != nullptr)
      AutoHandleConfig->SaveSettings(StopLimitSaveText(edtKonyuKingakuJogen), StopLimitSaveText(edtShushiPlus),
                                     StopLimitSaveText(edtShushiMinus));
    SaveJokenList();
  }
  // Each global is cleared only if it still refers to what this window set, so a successor's
  // pointer is not wiped.
  if (ownedConfig_ != nullptr && AutoHandleConfig == ownedConfig_.get()) AutoHandleConfig = nullptr;
  if (CurrentAutoHandleJoken == joken_.get()) CurrentAutoHandleJoken = nullptr;
  if (frmAutoHandle == this) frmAutoHandle = nullptr;
}

// ---- Layout -------------------------------------------------------------------------------------

void TfrmAutoHandle::BuildDayBar(QWidget* parent) {
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("開催年月日："), parent));
  cboKaisaibi = new QComboBox(parent);
  cboKaisaibi->setObjectName(QStringLiteral("cboKaisaibi"));
  cboKaisaibi->setMinimumWidth(180);
  bar->addWidget(cboKaisaibi);
  chkTestMode = new QCheckBox(QStringLiteral("実際に投票はせずリアルタイムで動作確認する"), parent);
  chkTestMode->setObjectName(QStringLiteral("chkTestMode"));
  bar->addWidget(chkTestMode);
  bar->addStretch(1);
  btnHideJokenArea = new QPushButton(QStringLiteral("▲ 条件入力欄を隠す"), parent);
  btnHideJokenArea->setObjectName(QStringLiteral("btnHideJokenArea"));
  bar->addWidget(btnHideJokenArea);
  // The cast holds because the constructor gives this window a QVBoxLayout before it calls this
  // method.
  static_cast<QVBoxLayout*>(layout())->addLayout(bar);
  // The signal "activated" comes from the user's choice and not from setCurrentIndex, so
  // LoadKaisaibiList has to set kaisaibi_ itself. The item's place in the box is its index in
  // kaisaibiList_.
  connect(cboKaisaibi, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < kaisaibiList_.size()) kaisaibi_ = kaisaibiList_[static_cast<std::size_t>(index)];
  });
  connect(btnHideJokenArea, &QPushButton::clicked, this, &TfrmAutoHandle::btnHideJokenAreaClick);
}

// The grid is filled from the top by the counter row, shared by the local helpers. Besides the
// layout, this sets the members that ReadJokenEditor, ShowJoken and ClearJokenEditor use, so a
// control added here has to be added to those three as well.
QWidget* TfrmAutoHandle::BuildRacePart() {
  auto* panel = new QWidget(this);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  auto* race = new QGroupBox(QStringLiteral("レース抽出条件"), panel);
  auto* g = new QGridLayout(race);
  g->setVerticalSpacing(2);
  int row = 0;
  // Puts the label in the current row without advancing; the field that follows moves on with
  // row++. A caption without a field would be overlaid by the next one.
  const auto caption = [&](const char* text) { g->addWidget(new QLabel(QString::fromUtf8(text), race), row, 0); };
  const auto combo = [&](const char* name) {
    auto* c = new QComboBox(race);
    c->setObjectName(QString::fromUtf8(name));
    c->setMinimumWidth(150);
    return c;
  };
  // A whole "from - to" line: caption, two boxes and their units. The boxes are handed back
  // through e1 and e2, which are references to the window's members, and the row is advanced here.
  const auto range = [&](const char* text, const char* name1, const char* mid, const char* name2, const char* end,
                         int width, QLineEdit*& e1, QLineEdit*& e2) {
    caption(text);
    auto* h = new QHBoxLayout;
    e1 = MakeEdit(race, name1, width);
    e2 = MakeEdit(race, name2, width);
    h->addWidget(e1);
    h->addWidget(new QLabel(QString::fromUtf8(mid), race));
    h->addWidget(e2);
    h->addWidget(new QLabel(QString::fromUtf8(end), race));
    h->addStretch(1);
    g->addLayout(h, row++, 1);
  };
  caption("投票場所：");
  {
    auto* h = new QHBoxLayout;
    cboTohyoArea = combo("cboTohyoArea");
    btnFukusuJoSentaku = new QPushButton(QStringLiteral("複数選択"), race);
    btnFukusuJoSentaku->setObjectName(QStringLiteral("btnFukusuJoSentaku"));
    // Hidden from the user but not idle: ShowSimulationJoken selects the course of a simulation
    // file in it and reads the course's name back.
    cboJomei = combo("cboJomei");
    cboJomei->hide();
    h->addWidget(cboTohyoArea);
    h->addWidget(btnFukusuJoSentaku);
    h->addWidget(cboJomei);
    h->addStretch(1);
    g->addLayout(h, row++, 1);
  }
  caption("トラック：");
  cboTrack = combo("cboTrack");
  g->addWidget(cboTrack, row++, 1, Qt::AlignLeft);
  range("距離：", "edtKyori1", "ｍ～", "edtKyori2", "ｍ", 4, edtKyori1, edtKyori2);
  caption("競走種別：");
  cboShubetsu = combo("cboShubetsu");
  g->addWidget(cboShubetsu, row++, 1, Qt::AlignLeft);
  caption("競走条件：");
  cboJoken = combo("cboJoken");
  g->addWidget(cboJoken, row++, 1, Qt::AlignLeft);
  caption("重量種別：");
  cboJuryo = combo("cboJuryo");
  g->addWidget(cboJuryo, row++, 1, Qt::AlignLeft);
  range("頭数：", "edtTosu1", "頭～", "edtTosu2", "頭", 4, edtTosu1, edtTosu2);
  caption("馬場状態：");
  {
    auto* h = new QHBoxLayout;
    const char* const names[4] = {"良", "稍重", "重", "不良"};
    for (int i = 0; i < 4; ++i) {
      // The array counts from 0 and the object names from 1: chkBabaJotai[0] is "chkBabaJotai1"
      // and belongs to the field BabaJotai1.
      chkBabaJotai[static_cast<std::size_t>(i)] = new QCheckBox(QString::fromUtf8(names[i]), race);
      chkBabaJotai[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("chkBabaJotai%1").arg(i + 1));
      h->addWidget(chkBabaJotai[static_cast<std::size_t>(i)]);
    }
    h->addStretch(1);
    g->addLayout(h, row++, 1);
  }
  range("レース：", "edtRaceNo1", "Ｒ～", "edtRaceNo2", "Ｒ", 2, edtRaceNo1, edtRaceNo2);
  range("１番人気：", "edtOdds1banNinki1", "倍～", "edtOdds1banNinki2", "倍", 5, edtOdds1banNinki1, edtOdds1banNinki2);
  caption("馬券種類：");
  cboKakeshiki = combo("cboKakeshiki");
  g->addWidget(cboKakeshiki, row++, 1, Qt::AlignLeft);
  v->addWidget(race);

  auto* buttons = new QHBoxLayout;
  btnClear = new QPushButton(QStringLiteral("項目クリア"), panel);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  btnNew = new QPushButton(QStringLiteral("新規追加"), panel);
  btnNew->setObjectName(QStringLiteral("btnNew"));
  btnUpdate = new QPushButton(QStringLiteral("上書き更新"), panel);
  btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
  buttons->addWidget(btnClear);
  buttons->addStretch(1);
  buttons->addWidget(btnNew);
  buttons->addWidget(btnUpdate);
  v->addLayout(buttons);
  v->addStretch(1);

  // Fires for the user's choice only. Code that sets the area itself must call cboTohyoAreaChange
  // afterwards, as ClearJokenEditor and ShowJoken do, or the class list and the accounts stay
  // those of the previous area.
  connect(cboTohyoArea, &QComboBox::activated, this, [this] { cboTohyoAreaChange(); });
  connect(btnFukusuJoSentaku, &QPushButton::clicked, this, &TfrmAutoHandle::btnFukusuJoSentakuClick);
  connect(btnClear, &QPushButton::clicked, this, &TfrmAutoHandle::ClearJokenEditor);
  connect(btnNew, &QPushButton::clicked, this, &TfrmAutoHandle::btnNewClick);
  connect(btnUpdate, &QPushButton::clicked, this, &TfrmAutoHandle::btnUpdateClick);
  return panel;
}

// The middle column. Its controls are read last by ReadJokenEditor, apart from the aggregation
// file and the odds, which are read before the runner pages.
QWidget* TfrmAutoHandle::BuildMoneyPart() {
  auto* panel = new QWidget(this);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  grbShukeiFile = new QGroupBox(QStringLiteral("使用する集計ファイル"), panel);
  grbShukeiFile->setObjectName(QStringLiteral("grbShukeiFile"));
  auto* sh = new QHBoxLayout(grbShukeiFile);
  cboShukeiHoho = new QComboBox(grbShukeiFile);
  cboShukeiHoho->setObjectName(QStringLiteral("cboShukeiHoho"));
  // The long names fit the open list; the closed box needs no more width than the column.
  cboShukeiHoho->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cboShukeiHoho->setMinimumContentsLength(16);
  sh->addWidget(cboShukeiHoho);
  // A group box has no click signal, so eventFilter watches for the mouse release that shows the
  // aggregation period.
  grbShukeiFile->installEventFilter(this);
  v->addWidget(grbShukeiFile);

  auto* haibun = new QGroupBox(QStringLiteral("金額配分"), panel);
  haibun->setObjectName(QStringLiteral("grpKingakuHaibun"));
  auto* hg = new QGridLayout(haibun);
  radHaibunKinto = new QRadioButton(QStringLiteral("均等配分"), haibun);
  radHaibunKinto->setObjectName(QStringLiteral("radHaibunKinto"));
  radHaibunHaraimodoshi = new QRadioButton(QStringLiteral("均等払戻"), haibun);
  radHaibunHaraimodoshi->setObjectName(QStringLiteral("radHaibunHaraimodoshi"));
  lblHaibunKingaku = new QLabel(QStringLiteral("配分額："), haibun);
  edtHaibunKingaku = MakeEdit(haibun, "edtHaibunKingaku", 7);
  hg->addWidget(radHaibunKinto, 0, 0);
  hg->addWidget(radHaibunHaraimodoshi, 0, 1);
  hg->addWidget(lblHaibunKingaku, 1, 0);
  auto* amount = new QHBoxLayout;
  amount->addWidget(edtHaibunKingaku);
  amount->addWidget(new QLabel(QStringLiteral("円"), haibun));
  amount->addStretch(1);
  hg->addLayout(amount, 1, 1);
  v->addWidget(haibun);
  auto* odds = new QGroupBox(QStringLiteral("オッズ"), panel);
  auto* oh = new QHBoxLayout(odds);
  fraAutoJoken = new TfraChushutsuJoken(odds);
  fraAutoJoken->setObjectName(QStringLiteral("fraAutoJoken"));
  oh->addWidget(fraAutoJoken);
  v->addWidget(odds);

  auto* lower = new QHBoxLayout;
  auto* pat = new QGroupBox(QStringLiteral("投票 口座"), panel);
  pat->setObjectName(QStringLiteral("grpPatNo"));
  auto* ph = new QHBoxLayout(pat);
  cboPatNo = new QComboBox(pat);
  cboPatNo->setObjectName(QStringLiteral("cboPatNo"));
  cboPatNo->setMinimumWidth(110);
  lblRakuten = new QLabel(QStringLiteral("楽天銀行"), pat);
  lblRakuten->setObjectName(QStringLiteral("lblRakuten"));
  ph->addWidget(cboPatNo);
  ph->addWidget(lblRakuten);
  lower->addWidget(pat);
  auto* jogen = new QGroupBox(QStringLiteral("上限金額"), panel);
  auto* jh = new QHBoxLayout(jogen);
  edtJogenKingaku = MakeEdit(jogen, "edtJogenKingaku", 9);
  jh->addWidget(edtJogenKingaku);
  jh->addWidget(new QLabel(QStringLiteral("円"), jogen));
  lower->addWidget(jogen);
  v->addLayout(lower);

  // One choice a line: the column stays as narrow as its other groups.
  auto* tori = new QGroupBox(QStringLiteral("トリガミ回避"), panel);
  tori->setObjectName(QStringLiteral("rgrByeByeTorigami"));
  auto* tv = new QVBoxLayout(tori);
  const char* const toriNames[3] = {"特に何もしない", "低配当の買い目を削除", "高配当の買い目を削除"};
  for (int i = 0; i < 3; ++i) {
    // Radio buttons with the same parent exclude each other in Qt, so no button group is needed;
    // the array index is the value stored in ByeByeTorigami.
    rgrByeByeTorigami[static_cast<std::size_t>(i)] = new QRadioButton(QString::fromUtf8(toriNames[i]), tori);
    tv->addWidget(rgrByeByeTorigami[static_cast<std::size_t>(i)]);
  }
  v->addWidget(tori);
  v->addStretch(1);

  // Changing the choice toggles both buttons and so calls the slot twice. That does no harm,
  // because it just sets the caption from the current state.
  connect(radHaibunKinto, &QRadioButton::toggled, this, &TfrmAutoHandle::KingakuRadioSelect);
  connect(radHaibunHaraimodoshi, &QRadioButton::toggled, this, &TfrmAutoHandle::KingakuRadioSelect);
  return panel;
}

// uma_joken::BuildPage creates the controls under their object names; this method then looks up
// the ones the window handles itself.
QWidget* TfrmAutoHandle::BuildRunnerPage(int place) {
  auto* page = new QWidget(this);
  page->setObjectName(Q("tab" + Uma(place)));
  uma_joken::BuildPage(page, place);
  // Breeder and horse selection exist for the first place alone, which is why the condition's
  // fields for them are all named Uma1.
  if (place == 1) {
    lblUma1SelectBRPatternCaption = page->findChild<QLabel*>(QStringLiteral("lblUma1SelectBRPatternCaption"));
    lblUma1SelectBRPatternIndex = page->findChild<QLabel*>(QStringLiteral("lblUma1SelectBRPatternIndex"));
    lblUma1SelectBRRecord = page->findChild<QLabel*>(QStringLiteral("lblUma1SelectBRRecord"));
    btnUma1SelectBR = page->findChild<QPushButton*>(QStringLiteral("btnUma1SelectBR"));
    connect(btnUma1SelectBR, &QPushButton::clicked, this, &TfrmAutoHandle::btnUma1SelectBRClick);
    connect(page->findChild<QPushButton*>(QStringLiteral("btnUma1SelectF")), &QPushButton::clicked, this,
            &TfrmAutoHandle::btnUma1SelectFClick);
    connect(page->findChild<QPushButton*>(QStringLiteral("btnUma1SelectMF")), &QPushButton::clicked, this,
            &TfrmAutoHandle::btnUma1SelectMFClick);
  }
  return page;
}

// Place n is widget n - 1 of the tabs. Call it after the page's check boxes have been set, since
// the rule is applied to their present state.
void TfrmAutoHandle::ApplyRangeRule(int place) { uma_joken::ApplyKyoriRange(pagKaime->widget(place - 1), place); }

// Builds the grid and its row of buttons. Row 0 is the header, column 0 is fixed, column 1 has the
// check box, and the line column holds the condition from which the rest of the row can be
// rebuilt.
QWidget* TfrmAutoHandle::BuildListPanel() {
  auto* panel = new QWidget(this);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  grdList = new platform::QtGrid(panel);
  grdList->setObjectName(QStringLiteral("grdList"));
  platform::Grid& g = grdList->store();
  g.SetColCount(kJokenListCols);
  // A grid with just its header counts as empty: JokenRowCount subtracts this one row.
  g.SetRowCount(1);
  g.SetFixedRows(1);
  g.SetFixedCols(1);
  for (int c = 0; c < kJokenListCols; ++c) g.SetCells(c, 0, JokenListColumns()[static_cast<std::size_t>(c)].header);
  g.SortOnHeaderClick = true;
  grdList->SetRowSelect(true);
  // Only the check box column of a data row may be edited; other cells are derived from the line
  // and would no longer match it.
  grdList->OnCanEditCell = [this](int col, int row) { return JokenRowCount() > 0 && col == 1 && row >= 1; };
  // A tick has to reach the line too, because saving writes the lines and ignores the check boxes.
  // The row's condition is loaded into joken_, its Taisho is changed and the line is written back,
  // so joken_ holds this row's condition afterwards.
  grdList->OnCheckBoxClick = [this](int, int row, bool checked) {
    if (JokenRowCount() == 0) return;
    joken_->LoadFromLine(grdList->store().Cells(kJokenListLineCol, row));
    joken_->Taisho = checked;
    grdList->store().SetCells(kJokenListLineCol, row, joken_->SaveToLine());
    CountTaishoJoken();
    SaveJokenList();
  };
  grdList->OnSelectionChanged = [this](int, int top, int, int) { grdListSelectionChanged(top); };
  grdList->OnClickSort = [this](int) {
    // Sorting can put another condition under the selected row number, so the editor is filled
    // again from whatever is there now.
    if (JokenRowCount() > 0 && grdList->Row() >= 1) ShowJoken(grdList->store().Cells(kJokenListLineCol, grdList->Row()));
    // The sorted order is the list's order from now on.
    if (JokenRowCount() > 0) SaveJokenList();
  };
  v->addWidget(grdList, 1);

  auto* h = new QHBoxLayout;
  h->addWidget(new QLabel(QStringLiteral("対象条件数："), panel));
  lblTaishoCount = new QLabel(QStringLiteral("0"), panel);
  lblTaishoCount->setObjectName(QStringLiteral("lblTaishoCount"));
  h->addWidget(lblTaishoCount);
  h->addStretch(1);
  const auto button = [&](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), panel);
    b->setObjectName(QString::fromUtf8(name));
    h->addWidget(b);
    return b;
  };
  // The tick is set here, before the click handlers are connected, so the defaults do not set them
  // off.
  const auto check = [&](const char* name, const char* text, bool ticked) {
    auto* b = new QCheckBox(QString::fromUtf8(text), panel);
    b->setObjectName(QString::fromUtf8(name));
    b->setChecked(ticked);
    h->addWidget(b);
    return b;
  };
  chkOutputBlogData = check("chkOutputBlogData", "ブログ出力", false);
  chkOutputYoso = check("chkOutputYoso", "予想出力", false);
  btnUpload = button("btnUpload", "アップロード");
  chkAutoFTP = check("chkAutoFTP", "自動FTP", true);
  chkIgnoreNoSisu = check("chkIgnoreNoSisu", "指数なし無視", true);
  btnIkkatsu = button("btnIkkatsu", "一括");
  btnDown = button("btnDown", "下に移動");
  btnUp = button("btnUp", "上に移動");
  btnDelete = button("btnDelete", "削除");
  v->addLayout(h);
  connect(btnDown, &QPushButton::clicked, this, &TfrmAutoHandle::btnDownClick);
  connect(btnUp, &QPushButton::clicked, this, &TfrmAutoHandle::btnUpClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmAutoHandle::btnDeleteClick);
  // "clicked" is not sent by setChecked, so the two output handlers call each other directly when
  // one unticks the other's box.
  connect(chkOutputBlogData, &QCheckBox::clicked, this, &TfrmAutoHandle::chkOutputBlogDataClick);
  connect(chkOutputYoso, &QCheckBox::clicked, this, &TfrmAutoHandle::chkOutputYosoClick);
  connect(btnUpload, &QPushButton::clicked, this, &TfrmAutoHandle::btnUploadClick);
  return panel;
}

// Stop limits on the left and the screen log on the right. The log takes the extra width.
QWidget* TfrmAutoHandle::BuildLowerPanel() {
  pnlShuryoJoken = new QWidget(this);
  pnlShuryoJoken->setObjectName(QStringLiteral("pnlShuryoJoken"));
  // The same 83 pixels as the lower bound of ClampLowerHeight, so a stored height is not smaller
  // than what the panel accepts.
  pnlShuryoJoken->setMinimumHeight(83);
  auto* h = new QHBoxLayout(pnlShuryoJoken);
  h->setContentsMargins(0, 0, 0, 0);
  auto* stop = new QGroupBox(QStringLiteral("終了条件"), pnlShuryoJoken);
  stop->setObjectName(QStringLiteral("grbShuryoJoken"));
  auto* g = new QGridLayout(stop);
  g->setContentsMargins(6, 4, 6, 4);
  g->setVerticalSpacing(1);
  // Returns the edit box so that the caller can keep it in its member; the sign label is empty for
  // the purchase amount, which has no direction.
  const auto line = [&](int row, const char* caption, const char* sign, const char* name) {
    g->addWidget(new QLabel(QString::fromUtf8(caption), stop), row, 0);
    g->addWidget(new QLabel(QString::fromUtf8(sign), stop), row, 1);
    QLineEdit* edit = MakeEdit(stop, name, 9);
    g->addWidget(edit, row, 2);
    g->addWidget(new QLabel(QStringLiteral("円"), stop), row, 3);
    return edit;
  };
  edtKonyuKingakuJogen = line(0, "購入金額：", "", "edtKonyuKingakuJogen");
  edtShushiPlus = line(1, "収支（プラス）：", "＋", "edtShushiPlus");
  edtShushiMinus = line(2, "収支（マイナス）：", "－", "edtShushiMinus");
  // A higher lower panel gives the log more lines; the three limits stay together at the top.
  g->setRowStretch(3, 1);
  h->addWidget(stop);
  memLog = new QPlainTextEdit(pnlShuryoJoken);
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setReadOnly(true);
  h->addWidget(memLog, 1);
  return pnlShuryoJoken;
}

// ---- Racing day ---------------------------------------------------------------------------------

int TfrmAutoHandle::LoadKaisaibiList() {
  // The box and the list are emptied first, and the box stays locked unless a day is found, so a
  // failed load leaves no earlier day to choose.
  cboKaisaibi->clear();
  cboKaisaibi->setEnabled(false);
  kaisaibiList_.clear();
  const platform::Date today = platform::Clock::Today();
  // The day is added on sys_days, a plain count of days, so the last day of a month or year rolls
  // over correctly.
  const platform::Date tomorrow{std::chrono::sys_days{today} + std::chrono::days{1}};
  // With the database absent or closed the query is skipped and the list stays empty, which ends
  // in the same refusal as a query without rows.
  if (dmdKV != nullptr && dmdKV->conRace.IsOpen()) {
    platform::DbStatement q = dmdKV->conRace.Prepare(
        "SELECT 開催年月日 FROM レース詳細 WHERE 競馬場コード <= '84' AND レース番号 <= 12 AND 開催年月日 >= :TODAY "
        "AND 開催年月日 <= :TOMORROW GROUP BY 開催年月日");
    q.Bind(":TODAY", platform::DbValue(today));
    q.Bind(":TOMORROW", platform::DbValue(tomorrow));
    while (q.Step() && kaisaibiList_.size() < 3) {
      if (const std::optional<platform::Date> date = q.GetDate(0)) kaisaibiList_.push_back(*date);
    }
  }
  if (kaisaibiList_.empty()) {
    constexpr const char* kNoDay = "本日以降のレースデータが取得されていません";
    // An unattended start must not stop at a message box, so the reason goes to RefuseRun instead.
    if (SkipConfirmation) {
      RefuseRun(kNoDay);
    } else {
      platform::ShowWarning(std::string("自動投票\r\n") + kNoDay);
    }
    return -902;
  }
  for (const platform::Date& d : kaisaibiList_) {
    // iso_encoding counts Monday as 1 up to Sunday as 7, and that number is what WeekdayToName
    // receives.
    const unsigned weekday = std::chrono::weekday(std::chrono::sys_days{d}).iso_encoding();
    char text[32];
    std::snprintf(text, sizeof text, "%04d年 %02u 月 %02u日", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    cboKaisaibi->addItem(Q(text + WeekdayToName(static_cast<int>(weekday))));
  }
  cboKaisaibi->setCurrentIndex(0);
  // Set by hand together with the first item, because the box's own signal does not fire for a
  // selection made in code.
  kaisaibi_ = kaisaibiList_.front();
  cboKaisaibi->setEnabled(true);
  return 0;
}

// Asks whether central courses (codes up to '10') have races in the period still of interest,
// which shrinks to tomorrow in the evening. Without an open race database the answer is no.
bool TfrmAutoHandle::HasJRAKaisai() const {
  if (dmdKV == nullptr || !dmdKV->conRace.IsOpen()) return false;
  const platform::DateTime now = platform::Clock::Now();
  // Date and hour come from the single reading in now, so they cannot fall on two sides of
  // midnight.
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const long hour = std::chrono::duration_cast<std::chrono::hours>(now - day).count();
  const platform::Date today{std::chrono::sys_days{day.time_since_epoch()}};
  const platform::Date tomorrow{std::chrono::sys_days{today} + std::chrono::days{1}};
  platform::DbStatement q = dmdKV->conRace.Prepare(
      "SELECT 開催年月日 FROM レース詳細 WHERE 競馬場コード <= '10' AND レース番号 <= 12 AND 開催年月日 >= :TODAY AND "
      "開催年月日 <= :TOMORROW");
  // At 16:59 the hour is 16 and the search covers today and tomorrow. From 17:00 the lower bound
  // becomes tomorrow, so both bounds are the same day and races held today no longer count.
  q.Bind(":TODAY", platform::DbValue(hour >= 17 ? tomorrow : today));
  q.Bind(":TOMORROW", platform::DbValue(tomorrow));
  // One row is enough for a yes; the dates themselves are not read.
  return q.Step();
}

// ---- Editor -------------------------------------------------------------------------------------

void TfrmAutoHandle::InitJokenCombos() {
  // Fills the boxes whose items do not depend on stored data. Where a code list is filled beside a
  // combo, the two are parallel: item i has code i, and the IndexOf methods and ReadJokenEditor
  // rely on that.
  TComboList list;
  SetAreaCombo(list);
  FillCombo(cboTohyoArea, list);
  cboTohyoArea->setCurrentIndex(0);
  TComboList courses;
  // The list just filled with areas is passed on as the chosen area, so the courses match its
  // ItemIndex.
  SetKeibajoCombo(list, courses, jomeiCodes_);
  FillCombo(cboJomei, courses);
  SetTrackCombo(list);
  FillCombo(cboTrack, list);
  SetShubetsuCombo(list, shubetsuCodes_);
  FillCombo(cboShubetsu, list);
  SetClassComboJRA(list, jokenCodes_);
  FillCombo(cboJoken, list);
  SetJuryoCombo(list, juryoCodes_);
  FillCombo(cboJuryo, list);
  SetBakenCombo(list);
  FillCombo(cboKakeshiki, list);
  cboKakeshiki->setCurrentIndex(0);
  // The order of these items matters: the index is stored as ShukeiHoho and becomes the digit in
  // the setting names built by GetShukeiKikanText.
  cboShukeiHoho->clear();
  cboShukeiHoho->addItems({QStringLiteral("こまかい集計（コースごと）"),
                           QStringLiteral("ふつうの集計（競馬場、芝ダート障害、距離区分ごと）"),
                           QStringLiteral("ざっくり集計（芝ダート障害、距離区分ごと）")});
  cboShukeiHoho->setCurrentIndex(0);
}

// Refills what depends on the area: courses, classes, the course dialog and the account box. The
// refilled boxes lose their selection, so callers that show a condition must run this first and
// choose items in those boxes afterwards.
void TfrmAutoHandle::cboTohyoAreaChange() {
  TComboList area;
  SetAreaCombo(area);
  // SetKeibajoCombo takes the area from the list's ItemIndex, so the index of the visible box is
  // copied there first.
  area.ItemIndex = cboTohyoArea->currentIndex();
  TComboList courses;
  SetKeibajoCombo(area, courses, jomeiCodes_);
  FillCombo(cboJomei, courses);
  TComboList classes;
  const std::string text = S(cboTohyoArea->currentText());
  // An empty text, as when no area is selected, is treated as the central area.
  const bool central = text == "中央" || text.empty();
  if (central) {
    SetClassComboJRA(classes, jokenCodes_);
  } else {
    SetClassComboNAR(classes);
  }
  FillCombo(cboJoken, classes);
  cboJoken->setCurrentIndex(0);
  const int index = cboTohyoArea->currentIndex();
  // A newly chosen area gets every one of its courses ticked there.
  if (frmFukusuJoSentaku != nullptr) frmFukusuJoSentaku->SetupForArea(index);
  // The central area bets through one of the named accounts. Other areas show the fixed bank label
  // instead, and ReadJokenEditor then stores account 1 without looking at the box.
  if (index <= 0) {
    lblRakuten->hide();
    cboPatNo->show();
    cboPatNo->clear();
    if (Config != nullptr) {
      // The accounts are numbered 1 to 5. If just 1 and 3 have names, the box has two items, and
      // the second, at index 1, carries 3; so look accounts up with findData and read them with
      // currentData, not by index.
      for (int n = 1; n <= 5; ++n) {
        const std::string& name = Config->IpatAccounts[n].Name;
        // Only named accounts are offered, so an item's place is not its account: it carries it.
        if (!name.empty()) cboPatNo->addItem(Q(name), n);
      }
    }
  } else {
    cboPatNo->hide();
    lblRakuten->show();
  }
  tohyoAreaIndex_ = index;
}

// Puts the controls at the state of a new condition. joken_ is changed only in its courses; the
// other fields follow when ReadJokenEditor is next called. It also serves as the slot of the clear
// button.
void TfrmAutoHandle::ClearJokenEditor() {
  cboTohyoArea->setCurrentIndex(0);
  // Called by hand because setting the index does not raise "activated". It refills the class,
  // course and account boxes, so it has to come before they are set to their first item.
  cboTohyoAreaChange();
  for (QComboBox* combo : {cboJomei, cboTrack, cboShubetsu, cboJoken, cboJuryo, cboKakeshiki, cboShukeiHoho})
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
  for (QLineEdit* edit : {edtKyori1, edtKyori2, edtTosu1, edtTosu2, edtRaceNo1, edtRaceNo2, edtOdds1banNinki1,
                          edtOdds1banNinki2, edtHaibunKingaku, edtJogenKingaku})
    edit->clear();
  for (QCheckBox* box : chkBabaJotai) box->setChecked(true);
  fraAutoJoken->Clear();
  pagKaime->setCurrentIndex(0);
  for (int place = 1; place <= 3; ++place) {
    const std::string uma = Uma(place);
    // Covers the stat boxes, the pairs and the distance boxes of the place; the two horse name
    // boxes are not in that list and are cleared after the loop.
    for (const std::string& name : PlaceTextFields(place)) Control<QLineEdit>("edt" + name)->clear();
    // All sexes start ticked, since ReadJokenEditor refuses a place with none.
    for (const char* sex : {"Sex1", "Sex2", "Sex3"}) Control<QCheckBox>("chk" + uma + sex)->setChecked(true);
    for (const char* off : {"ZensoShiba", "ZensoDirt", "ZensoKyoriJoken", "ZensoKyoriRange"})
      Control<QCheckBox>("chk" + uma + off)->setChecked(false);
    Control<QComboBox>("cbo" + uma + "ZensoKyoriKubun")->setCurrentIndex(0);
    // After the check boxes above are reset, so that the distance boxes match the unticked state.
    ApplyRangeRule(place);
  }
  Control<QLineEdit>("edtUma1BameiF")->clear();
  Control<QLineEdit>("edtUma1BameiMF")->clear();
  lblUma1SelectBRPatternIndex->setText(QStringLiteral("0"));
  lblUma1SelectBRPatternCaption->setText(Q(ShowSelectBRPattern(0)));
  lblUma1SelectBRRecord->clear();
  radHaibunKinto->setChecked(true);
  KingakuRadioSelect();
  rgrByeByeTorigami[0]->setChecked(true);
  cboPatNo->setCurrentIndex(cboPatNo->count() > 0 ? 0 : -1);
  joken_->SetAllCourses();
  if (frmFukusuJoSentaku != nullptr) {
    // The dialog's earlier ticks are dropped before the central courses are ticked, which fits the
    // area index 0 chosen at the top.
    frmFukusuJoSentaku->ClearAll();
    frmFukusuJoSentaku->TickJRA();
  }
}

namespace {

// A failed check: the focus goes to its control and the reading ends.
int Refuse(QWidget* control) {
  // Returning the error code here lets a failed check both move the focus and leave the reader in
  // one statement.
  if (control != nullptr) control->setFocus();
  return -900;
}

// Unlike Trimmed, this keeps leading and trailing blanks as they were typed.
std::string Text(const QLineEdit* edit) { return S(edit->text()); }

}  // namespace

// Reads the controls into joken_ and returns 0, or -900 at the first value refused. joken_ is
// cleared at the start and filled on the way, so after a refusal it is half read and must not be
// saved. The ticked courses and Taisho are not read here: btnNewClick and btnUpdateClick add them
// between this call and SaveToLine.
int TfrmAutoHandle::ReadJokenEditor() {
  TAutoHandleJoken& j = *joken_;
  j.Clear();
  // A stored condition can leave a box without a selection, as SetIndex gives -1 for an unknown
  // value. Such a box is moved to its first item before it is read.
  for (QComboBox* combo : {cboJomei, cboTrack, cboShubetsu, cboJoken, cboJuryo})
    if (combo->currentIndex() < 0 && combo->count() > 0) combo->setCurrentIndex(0);
  j.TohyoArea = cboTohyoArea->currentIndex();
  // The Check methods test the fields already put into j, so each has to follow the assignments it
  // depends on. A result other than 0 means refused.
  if (j.CheckTohyoArea() != 0) return Refuse(cboTohyoArea);
  j.Track = static_cast<std::uint8_t>(std::max(0, cboTrack->currentIndex()));
  j.Kyori1 = Trimmed(edtKyori1);
  j.Kyori2 = Trimmed(edtKyori2);
  if (j.CheckKyori() != 0) return Refuse(edtKyori1);
  j.BabaJotai1 = chkBabaJotai[0]->isChecked();
  j.BabaJotai2 = chkBabaJotai[1]->isChecked();
  j.BabaJotai3 = chkBabaJotai[2]->isChecked();
  j.BabaJotai4 = chkBabaJotai[3]->isChecked();
  if (j.CheckBabaJotai() != 0) return -900;
  // Turns a combo index into its code through the parallel list. No selection, or an index beyond
  // the list, gives 0.
  const auto code = [](const auto& codes, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < codes.size() ? codes[static_cast<std::size_t>(index)] : 0;
  };
  j.ShubetsuCode = static_cast<std::uint8_t>(code(shubetsuCodes_, cboShubetsu->currentIndex()));
  j.Shubetsu = S(cboShubetsu->currentText());
  j.JokenCode = static_cast<std::uint16_t>(code(jokenCodes_, cboJoken->currentIndex()));
  j.Joken = S(cboJoken->currentText());
  j.JuryoCode = static_cast<std::uint8_t>(code(juryoCodes_, cboJuryo->currentIndex()));
  j.Juryo = S(cboJuryo->currentText());
  j.Tosu1 = Trimmed(edtTosu1);
  j.Tosu2 = Trimmed(edtTosu2);
  if (j.CheckTosu() != 0) return Refuse(edtTosu1);
  j.RaceNo1 = Trimmed(edtRaceNo1);
  j.RaceNo2 = Trimmed(edtRaceNo2);
  if (j.CheckRaceNo() != 0) return Refuse(edtRaceNo1);
  j.Odds1banNinki1 = Trimmed(edtOdds1banNinki1);
  j.Odds1banNinki2 = Trimmed(edtOdds1banNinki2);
  if (j.CheckOdds1banNinki() != 0) return Refuse(edtOdds1banNinki1);
  // Stored from 1 while the combo counts from 0: the first item is kept as 1, and ShowJoken takes
  // the 1 off again.
  j.Kakeshiki = cboKakeshiki->currentIndex() + 1;
  if (j.CheckKakeshiki() != 0) return Refuse(cboKakeshiki);
  // Tested by the item's text, not by its number, so the check survives a change in the order of
  // the list.
  if (cboKakeshiki->currentText() == QStringLiteral("枠連")) {
    platform::ShowWarning("枠連は出馬表でのみご利用いただけます");
    return Refuse(cboKakeshiki);
  }
  j.ShukeiHoho = std::max(0, cboShukeiHoho->currentIndex());
  j.Odds1 = Trimmed(fraAutoJoken->edtOdds1);
  j.Odds2 = Trimmed(fraAutoJoken->edtOdds2);
  if (j.CheckOdds() != 0) return Refuse(fraAutoJoken->edtOdds1);

  for (int place = 1; place <= 3; ++place) {
    const std::string uma = Uma(place);
    if (place == 1) {
      // The horse names, and the boxes of the runner pages below, are taken as typed, without
      // trimming.
      j.Uma1BameiF = Text(Control<QLineEdit>("edtUma1BameiF"));
      j.Uma1BameiMF = Text(Control<QLineEdit>("edtUma1BameiMF"));
    }
    // JokenTextField returns a pointer to the field of that name inside j, so writing through it
    // fills the condition. The same names address the boxes, with "edt" in front.
    for (const char* parent : {"F", "MF"})
      for (const StatControl& s : kStatControls)
        *JokenTextField(j, uma + s.base + parent) = Text(Control<QLineEdit>("edt" + uma + s.base + parent));
    // Pairs are read in the order of the rules. The checks of sexes and of surface hang on two of
    // these pairs, so the first fault reported follows that order; removing either rule would also
    // drop its check and the flags stored with it.
    for (const JokenPairRule& rule : JokenPairRules()) {
      QLineEdit* from = Control<QLineEdit>("edt" + uma + rule.base + "1");
      QLineEdit* to = Control<QLineEdit>("edt" + uma + rule.base + "2");
      if (!JokenPairInOrder(rule, S(from->text()), S(to->text()))) {
        // The page is brought to the front first, because the control that gets the focus may be
        // on a tab that is not showing.
        pagKaime->setCurrentIndex(place - 1);
        platform::ShowWarning("入力値が不正です");
        return Refuse(from);
      }
      *JokenTextField(j, uma + rule.base + "1") = Text(from);
      *JokenTextField(j, uma + rule.base + "2") = Text(to);
      if (std::string_view(rule.base) == "TanshoOdds") {
        QCheckBox* sex[3] = {Control<QCheckBox>("chk" + uma + "Sex1"), Control<QCheckBox>("chk" + uma + "Sex2"),
                             Control<QCheckBox>("chk" + uma + "Sex3")};
        // With no sex chosen no horse could match the place, so the condition is refused. One
        // ticked box is enough.
        if (!sex[0]->isChecked() && !sex[1]->isChecked() && !sex[2]->isChecked()) {
          pagKaime->setCurrentIndex(place - 1);
          platform::ShowWarning("対象となる性別が一つも指定されていません");
          return Refuse(sex[0]);
        }
        for (int s = 0; s < 3; ++s) *JokenFlagField(j, uma + "Sex" + std::to_string(s + 1)) = sex[s]->isChecked();
      }
      if (std::string_view(rule.base) == "Zenso4Corner") {
        QCheckBox* shiba = Control<QCheckBox>("chk" + uma + "ZensoShiba");
        QCheckBox* dirt = Control<QCheckBox>("chk" + uma + "ZensoDirt");
        // The previous race was run on turf or on dirt, so both ticks together are refused.
        // Neither ticked is accepted.
        if (shiba->isChecked() && dirt->isChecked()) {
          pagKaime->setCurrentIndex(place - 1);
          platform::ShowWarning("前走芝と前走ダートのチェックはどちらかにしてください");
          return Refuse(shiba);
        }
        *JokenFlagField(j, uma + "ZensoShiba") = shiba->isChecked();
        *JokenFlagField(j, uma + "ZensoDirt") = dirt->isChecked();
      }
    }
    *JokenFlagField(j, uma + "ZensoKyoriJoken") = Control<QCheckBox>("chk" + uma + "ZensoKyoriJoken")->isChecked();
    *JokenTextField(j, uma + "ZensoKyori1") = Text(Control<QLineEdit>("edt" + uma + "ZensoKyori1"));
    *JokenTextField(j, uma + "ZensoKyori2") = Text(Control<QLineEdit>("edt" + uma + "ZensoKyori2"));
    *JokenFlagField(j, uma + "ZensoKyoriRange") = Control<QCheckBox>("chk" + uma + "ZensoKyoriRange")->isChecked();
    *JokenIntField(j, uma + "ZensoKyoriKubun") = std::max(0, Control<QComboBox>("cbo" + uma + "ZensoKyoriKubun")->currentIndex());
    if (place == 1) {
      bool ok = false;
      // The hidden label is where the breeder dialog's choice is kept, as text. A text that is not
      // a number counts as pattern 0, meaning no restriction.
      const int pattern = lblUma1SelectBRPatternIndex->text().toInt(&ok);
      j.Uma1SelectBRPatternIndex = ok ? pattern : 0;
      j.Uma1SelectBRRecord = S(lblUma1SelectBRRecord->text());
    }
  }
  j.HaibunHaraimodoshi = radHaibunHaraimodoshi->isChecked() ? 1 : 0;
  j.HaibunKingaku = S(edtHaibunKingaku->text());
  if (j.CheckHaibunKingaku() != 0) return Refuse(edtHaibunKingaku);
  // The 0 stands if no button is checked; otherwise the index of the checked one is stored.
  j.ByeByeTorigami = 0;
  for (int i = 0; i < 3; ++i)
    if (rgrByeByeTorigami[static_cast<std::size_t>(i)]->isChecked()) j.ByeByeTorigami = i;
  j.JogenKingaku = S(edtJogenKingaku->text());
  if (j.CheckJogenKingaku() != 0) return Refuse(edtJogenKingaku);
  // Outside the central area the account box is hidden and may still hold an earlier selection, so
  // it is ignored and account 1 is stored.
  if (cboTohyoArea->currentIndex() != 0) {
    j.PatNo = 1;
    return 0;
  }
  // The account number comes from the item's data, not its place. Without a selection 0 is handed
  // to CheckPatNo.
  j.PatNo = static_cast<std::uint8_t>(cboPatNo->currentIndex() >= 0 ? cboPatNo->currentData().toInt() : 0);
  if (j.CheckPatNo() != 0) return Refuse(cboPatNo);
  return 0;
}

// The reverse of the code lookup in ReadJokenEditor, looking at no more than the first 12 entries.
// A code that is not found gives 0, so the first item is shown. The two methods below work alike
// with limits of 31 and 5.
int TfrmAutoHandle::IndexOfShubetsu(int code) const {
  for (std::size_t i = 0; i < shubetsuCodes_.size() && i < 12; ++i)
    if (shubetsuCodes_[i] == code) return static_cast<int>(i);
  return 0;
}
int TfrmAutoHandle::IndexOfJoken(int code) const {
  for (std::size_t i = 0; i < jokenCodes_.size() && i < 31; ++i)
    if (jokenCodes_[i] == code) return static_cast<int>(i);
  return 0;
}
int TfrmAutoHandle::IndexOfJuryo(int code) const {
  for (std::size_t i = 0; i < juryoCodes_.size() && i < 5; ++i)
    if (juryoCodes_[i] == code) return static_cast<int>(i);
  return 0;
}

namespace {

// An index outside the items clears the selection, so a value from an old or damaged line shows as
// an empty box and not as a wrong item.
void SetIndex(QComboBox* combo, int index) { combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1); }

// The captions of a place's outside-index slots: the index configured for each.
void ShowGaibuSisuNames(const TfrmAutoHandle& form, int place) {
  // Without the configuration there are no names to show, and the captions stay as they are.
  if (Config == nullptr) return;
  for (int n = 1; n <= 6; ++n) {
    std::string name;
    // The name is returned through the second argument; each slot starts with an empty string, so
    // nothing is carried over from the slot before.
    Config->GetGaibuSisuName(n, name);
    if (auto* label = form.Control<QLabel>("lbl" + Uma(place) + "GaibuSisu" + std::to_string(n) + "Name"))
      label->setText(Q(name));
  }
}

}  // namespace

// Loads a list line into joken_ and shows it in the controls, replacing whatever was typed there.
// Afterwards joken_ and the editor describe the same condition.
void TfrmAutoHandle::ShowJoken(const std::string& line) {
  TAutoHandleJoken& j = *joken_;
  j.LoadFromLine(line);
  // An area index outside the box falls back to the first area, since the refill on the next line
  // needs an area to work from.
  cboTohyoArea->setCurrentIndex(j.TohyoArea >= 0 && j.TohyoArea < cboTohyoArea->count() ? j.TohyoArea : 0);
  // Has to precede the class and account selections below, because it empties and refills both
  // boxes.
  cboTohyoAreaChange();
  SetIndex(cboTrack, j.Track);
  edtKyori1->setText(Q(j.Kyori1));
  edtKyori2->setText(Q(j.Kyori2));
  chkBabaJotai[0]->setChecked(j.BabaJotai1);
  chkBabaJotai[1]->setChecked(j.BabaJotai2);
  chkBabaJotai[2]->setChecked(j.BabaJotai3);
  chkBabaJotai[3]->setChecked(j.BabaJotai4);
  SetIndex(cboShubetsu, IndexOfShubetsu(j.ShubetsuCode));
  SetIndex(cboJoken, IndexOfJoken(j.JokenCode));
  SetIndex(cboJuryo, IndexOfJuryo(j.JuryoCode));
  edtTosu1->setText(Q(j.Tosu1));
  edtTosu2->setText(Q(j.Tosu2));
  edtRaceNo1->setText(Q(j.RaceNo1));
  edtRaceNo2->setText(Q(j.RaceNo2));
  edtOdds1banNinki1->setText(Q(j.Odds1banNinki1));
  edtOdds1banNinki2->setText(Q(j.Odds1banNinki2));
  // The stored kind starts at 1, so 1 selects item 0. A stored 0 becomes -1 and leaves the box
  // empty.
  SetIndex(cboKakeshiki, j.Kakeshiki - 1);
  SetIndex(cboShukeiHoho, j.ShukeiHoho);
  fraAutoJoken->edtOdds1->setText(Q(j.Odds1));
  fraAutoJoken->edtOdds2->setText(Q(j.Odds2));
  Control<QLineEdit>("edtUma1BameiF")->setText(Q(j.Uma1BameiF));
  Control<QLineEdit>("edtUma1BameiMF")->setText(Q(j.Uma1BameiMF));
  for (int place = 1; place <= 3; ++place) {
    // The pointers are used without a check: each name from PlaceTextFields must be known to
    // JokenTextField and have a box on the page. The flags on the next line follow the same rule.
    for (const std::string& name : PlaceTextFields(place)) Control<QLineEdit>("edt" + name)->setText(Q(*JokenTextField(j, name)));
    for (const std::string& name : PlaceFlagFields(place)) Control<QCheckBox>("chk" + name)->setChecked(*JokenFlagField(j, name));
    SetIndex(Control<QComboBox>("cbo" + Uma(place) + "ZensoKyoriKubun"), *JokenIntField(j, Uma(place) + "ZensoKyoriKubun"));
    ShowGaibuSisuNames(*this, place);
    // Comes after the flags are shown, as the distance boxes depend on them.
    ApplyRangeRule(place);
  }
  lblUma1SelectBRPatternIndex->setText(QString::number(j.Uma1SelectBRPatternIndex));
  lblUma1SelectBRPatternCaption->setText(Q(ShowSelectBRPattern(j.Uma1SelectBRPatternIndex)));
  lblUma1SelectBRRecord->setText(Q(j.Uma1SelectBRRecord));
  (j.HaibunHaraimodoshi == 1 ? radHaibunHaraimodoshi : radHaibunKinto)->setChecked(true);
  KingakuRadioSelect();
  edtHaibunKingaku->setText(Q(j.HaibunKingaku));
  // A value outside 0 to 2 leaves the button that is checked at the moment.
  if (j.ByeByeTorigami >= 0 && j.ByeByeTorigami < 3) rgrByeByeTorigami[static_cast<std::size_t>(j.ByeByeTorigami)]->setChecked(true);
  edtJogenKingaku->setText(Q(j.JogenKingaku));
  // Finds the item that carries the stored account. If that account has no name any more, findData
  // gives -1 and the box shows no selection.
  SetIndex(cboPatNo, cboPatNo->findData(static_cast<int>(j.PatNo)));
}

// ---- Simulation conditions ----------------------------------------------------------------------

std::string TfrmAutoHandle::ShowSelectBRPattern(int pattern) {
  // Returns the caption only; the caller puts it in the label. Pattern 1 buys just the ticked
  // breeders, 2 leaves them out, and another number means no restriction.
  switch (pattern) {
    case 1: return "チェックをした生産者だけを買う";
    case 2: return "チェックをした生産者は買わない";
    default: return "指定なし（全ての生産者を選択）";
  }
}

// Gives a place in the account box, not an account number: the item of the account selected in the
// configuration, or the first one if that account is not offered.
int TfrmAutoHandle::GetDefaultPatIndex() const {
  if (cboTohyoArea->currentIndex() != 0) return 1;
  const int found = Config != nullptr ? cboPatNo->findData(Config->SelectedIpatSetNo) : -1;
  return found >= 0 ? found : 0;
}

// Fills the editor from a simulation file's settings, keyed by name. Only the area and the courses
// are put into joken_ directly; the rest reaches it when the user adds or updates and
// ReadJokenEditor runs. The list is not touched.
void TfrmAutoHandle::ShowSimulationJoken(const std::map<std::string, std::string>& sim) {
  // The value of the key "SimJoken" + name as the reader gave it.
  const auto text = [&sim](const std::string& name) -> const std::string* {
    // The callers pass the short name: "Kyori1" is looked up as "SimJokenKyori1". Null means the
    // key is absent, which is kept apart from an empty value.
    const auto it = sim.find("SimJoken" + name);
    return it == sim.end() ? nullptr : &it->second;
  };
  const auto str = [&](const std::string& name) { const std::string* v = text(name); return v != nullptr ? *v : std::string(); };
  // A missing key, a text without a leading number and a number too large for int all give the
  // default. stoi stops at the first other character, so "12x" reads as 12.
  const auto num = [&](const std::string& name, int def) {
    const std::string* v = text(name);
    if (v == nullptr) return def;
    try {
      return std::stoi(*v);
    } catch (const std::exception&) {
      return def;
    }
  };
  const auto flag = [&](const std::string& name) { return str(name) == "1"; };
  // A missing or unknown area index becomes 0, the central area.
  cboTohyoArea->setCurrentIndex(num("JRAFlagIndex", -1) >= 0 && num("JRAFlagIndex", -1) < cboTohyoArea->count()
                                    ? num("JRAFlagIndex", -1) : 0);
  // First, since it refills the course, class and account boxes chosen further down.
  cboTohyoAreaChange();
  SetIndex(cboJomei, num("JomeiIndex", -1));
  SetIndex(cboTrack, num("TrackIndex", -1));
  edtKyori1->setText(Q(str("Kyori1")));
  edtKyori2->setText(Q(str("Kyori2")));
  SetIndex(cboShubetsu, num("ShubetsuIndex", -1));
  // The class list of the area, then the item of the (new) class name.
  TComboList classes;
  const std::string area = S(cboTohyoArea->currentText());
  if (area.empty() || area == "中央") {
    SetClassComboJRA(classes, jokenCodes_);
  } else {
    SetClassComboNAR(classes);
  }
  FillCombo(cboJoken, classes);
  // The class is found by name and not by index: the old name is translated and must equal an item
  // exactly. If nothing matches, the box is left empty.
  cboJoken->setCurrentIndex(cboJoken->findText(Q(OldJokenNameToNew(TrimText(str("JokenName")))), Qt::MatchExactly));
  SetIndex(cboJuryo, num("JuryoIndex", -1));
  edtTosu1->setText(Q(str("Tosu1")));
  edtTosu2->setText(Q(str("Tosu2")));
  chkBabaJotai[0]->setChecked(flag("BabaJotai1"));
  chkBabaJotai[1]->setChecked(flag("BabaJotai2"));
  chkBabaJotai[2]->setChecked(flag("BabaJotai3"));
  chkBabaJotai[3]->setChecked(flag("BabaJotai4"));
  edtRaceNo1->setText(Q(str("RaceNo1")));
  edtRaceNo2->setText(Q(str("RaceNo2")));
  edtOdds1banNinki1->setText(Q(str("Odds1banNinki1")));
  edtOdds1banNinki2->setText(Q(str("Odds1banNinki2")));
  SetIndex(cboKakeshiki, num("KakeshikiIndex", -1));
  SetIndex(cboShukeiHoho, num("ShukeiHohoIndex", -1));
  fraAutoJoken->edtOdds1->setText(Q(str("Odds1")));
  fraAutoJoken->edtOdds2->setText(Q(str("Odds2")));
  Control<QLineEdit>("edtUma1BameiF")->setText(Q(str("Uma1BameiF")));
  Control<QLineEdit>("edtUma1BameiMF")->setText(Q(str("Uma1BameiMF")));
  for (int place = 1; place <= 3; ++place) {
    // Here an absent key leaves the box as it is, while the fields set through str above are
    // emptied when their key is absent. The flags below behave like these boxes.
    for (const std::string& name : PlaceTextFields(place))
      if (const std::string* value = text(name)) Control<QLineEdit>("edt" + name)->setText(Q(*value));
    for (const std::string& name : PlaceFlagFields(place))
      if (text(name) != nullptr) Control<QCheckBox>("chk" + name)->setChecked(flag(name));
    SetIndex(Control<QComboBox>("cbo" + Uma(place) + "ZensoKyoriKubun"), num(Uma(place) + "ZensoKyoriKubun", 0));
    ShowGaibuSisuNames(*this, place);
    ApplyRangeRule(place);
  }
  lblUma1SelectBRPatternIndex->setText(QString::number(num("Uma1SelectBRPatternIndex", 0)));
  lblUma1SelectBRPatternCaption->setText(Q(ShowSelectBRPattern(num("Uma1SelectBRPatternIndex", 0))));
  lblUma1SelectBRRecord->setText(Q(str("Uma1SelectBRRecord")));
  (num("KingakuHaibunIndex", -1) == 1 ? radHaibunHaraimodoshi : radHaibunKinto)->setChecked(true);
  KingakuRadioSelect();
  edtHaibunKingaku->setText(Q(str("HaibunKingaku")));
  // No upper limit is taken from the simulation settings, so one left from the condition shown
  // before is removed.
  edtJogenKingaku->clear();
  SetIndex(cboPatNo, GetDefaultPatIndex());
  // Index 0 stands for the whole area and becomes the list of its courses; a higher index is a
  // single course, found by the name now selected in the hidden box. Without the key, the area and
  // courses in joken_ stay as they were.
  if (num("JomeiIndex", -1) == 0) {
    joken_->TohyoArea = cboTohyoArea->currentIndex();
    joken_->FukusuJo = TAutoHandleJoken::AreaCourseList(joken_->TohyoArea, "0");
  } else if (num("JomeiIndex", -1) > 0) {
    joken_->TohyoArea = cboTohyoArea->currentIndex();
    joken_->FukusuJo = CourseNameToCode(S(cboJomei->currentText()));
  }
  // The dialog is set up again because the calls made by the area change came before joken_ had
  // its courses.
  if (frmFukusuJoSentaku != nullptr) frmFukusuJoSentaku->SetupForArea(joken_->TohyoArea);
  if (num("ByebyeTorigamiIndex", -1) >= 0 && num("ByebyeTorigamiIndex", -1) < 3)
    rgrByeByeTorigami[static_cast<std::size_t>(num("ByebyeTorigamiIndex", -1))]->setChecked(true);
}

// Returns 0, or the loader's code with the editor unchanged: the file is read into a local object,
// and the controls are filled only after it has loaded.
int TfrmAutoHandle::LoadSimulationJokenFile(const fs::path& file) {
  TSimulationJoken loaded;
  const int result = loaded.LoadFromFile(file);
  if (result != kSimJokenOk) return result;
  // Every key of the file's section as text, flags "1" or "0", as the editor reads them.
  std::map<std::string, std::string> sim;
  for (const SettingKey<_SimJokenRec>& key : TSimulationJoken::SettingKeys()) {
    // A key's field is a variant of member pointers of different types. visit runs the lambda for
    // the type it holds, and .*field fetches that member from the loaded settings.
    std::visit(
        [&](auto field) {
          const auto& value = loaded.Joken.*field;
          using T = std::decay_t<decltype(value)>;
          // The type is chosen at compile time. bool is an integral type too, so its branch stands
          // before the general one. A field of another type adds no key and is treated as absent
          // by ShowSimulationJoken.
          if constexpr (std::is_same_v<T, std::string>) {
            sim[key.key] = value;
          } else if constexpr (std::is_same_v<T, bool>) {
            sim[key.key] = value ? "1" : "0";
          } else if constexpr (std::is_integral_v<T>) {
            // to_string writes small integer types as numbers and not as characters: a one-byte 7
            // becomes "7".
            sim[key.key] = std::to_string(value);
          }
        },
        key.field);
  }
  ShowSimulationJoken(sim);
  return 0;
}

void TfrmAutoHandle::btnLoadSimulationJokenClick() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), Q((platform::ProgramFolder() / "SimJoken").string()),
                                                    QStringLiteral("条件ファイル（*.sim）(*.sim)"));
  // A cancelled dialog returns an empty name, and the editor stays as it is.
  if (!file.isEmpty()) LoadSimulationJokenFile(fs::path(S(file)));
}

// ---- Condition list -----------------------------------------------------------------------------

int TfrmAutoHandle::JokenRowCount() const { return grdList->store().RowCount() - 1; }

// Reads the rows back in the form SetJokenRow takes. Column 0 is left empty, since it is the
// grid's fixed column and SetJokenRow does not write it.
std::vector<JokenListRow> TfrmAutoHandle::JokenRows() const {
  std::vector<JokenListRow> rows;
  const platform::Grid& g = grdList->store();
  for (int r = 1; r < g.RowCount(); ++r) {
    JokenListRow row;
    for (int c = 2; c < kJokenListCols; ++c) row[static_cast<std::size_t>(c)] = g.Cells(c, r);
    // The tick comes from the check box state, not from the cell's text.
    row[1] = g.GetCheckBoxState(1, r) ? "1" : "0";
    rows.push_back(std::move(row));
  }
  return rows;
}

// Writes one row and appends it if the number lies past the end. Columns from 2 on are text and
// column 1 is the check box; the cells, including the line, are expected to belong together.
void TfrmAutoHandle::SetJokenRow(const JokenListRow& cells, int row) {
  platform::Grid& g = grdList->store();
  // With three conditions RowCount is 4, so row 4 is new. A larger number appends too, and the row
  // that AddRow returns is used, so no gap arises.
  if (row >= g.RowCount()) row = g.AddRow();
  for (int c = 2; c < kJokenListCols; ++c) g.SetCells(c, row, cells[static_cast<std::size_t>(c)]);
  // An existing row already has its box when it is overwritten; a new one gets it here, before its
  // state is set.
  if (!g.HasCheckBox(1, row)) g.AddCheckBox(1, row);
  g.SetCheckBoxState(1, row, cells[1] == "1");
}

// joken_ is handed over as the working object, so its content should not be counted on after the
// call. btnUpdateClick and btnNewClick make their line before calling it.
void TfrmAutoHandle::LoadJokenFromLine(const std::string& line, int row) { SetJokenRow(LoadJokenRow(*joken_, line), row); }

// Reports a file that could not be read. The entry in the program log is written in both modes;
// SkipConfirmation decides between the screen log and a message box.
void TfrmAutoHandle::ReportJokenFileError(const std::string& head, const fs::path& file, const JokenFileRead& read,
                                          const std::string& tail, const std::string& process) {
  const std::string where =
      file.string() + (read.failedLine > 0 ? "（" + std::to_string(read.failedLine) + "行目）" : std::string());
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, process, read.reason, where);
  const std::string text = head + "\r\n" + where + "\r\n" + read.reason + "\r\n" + tail;
  if (SkipConfirmation) {
    AddLog(text);  // the program log has the entry above
  } else {
    platform::ShowError(text);
  }
}

// Reads the stored list at start. The rows are placed in the grid only after the whole file has
// been read, and nothing is selected here; the constructor does that with RefreshJokenList.
void TfrmAutoHandle::LoadJokenList() {
  // Read with an instance of its own: a file refused halfway leaves nothing of it anywhere.
  TAutoHandleJoken scratch;
  const JokenFileRead read = ReadJokenFile(scratch, listFile_);
  if (!read.Ok()) {
    // A list that cannot be read whole is never written back over the file.
    listUnreadable_ = true;
    ReportJokenFileError("条件リストファイルを読み込めませんでした。", listFile_, read,
                         "このファイルは変更されません。内容を確認してください。", "自動投票 - 条件リスト読込");
    return;
  }
  // An empty or absent result leaves the grid with its header, as built.
  if (read.rows.empty()) return;
  grdList->store().ClearToHeader();
  for (std::size_t i = 0; i < read.rows.size(); ++i) SetJokenRow(read.rows[i], static_cast<int>(i) + 1);
}

// Writes the list file from the grid. Call it after a change to rows, ticks or order. False means
// nothing was stored, either through a write error, which is reported, or because the file was
// unreadable at start.
bool TfrmAutoHandle::SaveJokenList() {
  if (listUnreadable_) return false;
  std::vector<std::string> lines;
  const platform::Grid& g = grdList->store();
  // Only the line column is written, in the order on screen, so a change that has not been put
  // into the line is lost at the next start.
  for (int r = 1; r < g.RowCount(); ++r) lines.push_back(g.Cells(kJokenListLineCol, r));
  std::string error;
  if (WriteJokenLines(listFile_, lines, &error)) return true;
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "自動投票 - 条件リスト保存", error, listFile_.string());
  const std::string text = "条件リストを保存できませんでした。\r\n" + listFile_.string();
  if (SkipConfirmation) {
    AddLog(text);
  } else {
    platform::ShowError(text);
  }
  return false;
}

void TfrmAutoHandle::CountTaishoJoken() {
  int count = 0;
  const platform::Grid& g = grdList->store();
  for (int r = 1; r < g.RowCount(); ++r)
    if (g.GetCheckBoxState(1, r)) ++count;
  // The number is kept besides being shown, so that it can be used without reading the label.
  taishoCount_ = count;
  lblTaishoCount->setText(QString::number(count));
}

// Must be repeated when the conditions change, because which columns can be hidden depends on
// their contents. Each column gets its full width first, so one hidden earlier comes back when it
// is needed again.
void TfrmAutoHandle::SetListColumnWidths() {
  platform::Grid& g = grdList->store();
  for (int c = 0; c < kJokenListCols; ++c) {
    g.SetColWidths(c, JokenListColumns()[static_cast<std::size_t>(c)].width);
    const JokenListColumn::Align align = JokenListColumns()[static_cast<std::size_t>(c)].align;
    g.SetColAlignment(c, align == JokenListColumn::Left    ? platform::GridAlign::Left
                         : align == JokenListColumn::Right ? platform::GridAlign::Right
                                                           : platform::GridAlign::Center);
  }
  // CheckHideColumns looks at the current rows; entry k of its result belongs to column
  // kJokenListHideCols[k], and a width of 0 takes the column off the screen.
  hidden_ = CheckHideColumns(JokenRows());
  for (std::size_t k = 0; k < kJokenListHideCols.size(); ++k)
    if (hidden_[k]) g.SetColWidths(kJokenListHideCols[k], 0);
}

void TfrmAutoHandle::SelectListRow(int row) {
  grdList->SelectRow(row);
  // Called directly as well, so the editor and currentRow_ are brought up to date even if the grid
  // reports no change, as when the row was already selected.
  grdListSelectionChanged(row);
}

// Refills the account box after the accounts have changed. With conditions present it shows the
// selected one again, which refills the box and finds its account; values typed but not yet stored
// are overwritten by that.
void TfrmAutoHandle::RefreshAccounts() {
  if (JokenRowCount() == 0) {
    cboTohyoAreaChange();
    return;
  }
  grdListSelectionChanged(grdList->Row() >= 1 ? grdList->Row() : currentRow_);
}

// Shows the condition of the selected row. The header and an empty grid are ignored, so the editor
// and currentRow_ keep their values then.
void TfrmAutoHandle::grdListSelectionChanged(int top) {
  if (JokenRowCount() > 0 && top >= 1) {
    ShowJoken(grdList->store().Cells(kJokenListLineCol, top));
    // currentRow_ is the row the up and down buttons move. The grid's own row is preferred, and
    // top is used if it has none.
    currentRow_ = grdList->Row() >= 1 ? grdList->Row() : top;
  }
}

void TfrmAutoHandle::RefreshJokenList() {
  if (cboTohyoArea->currentIndex() < 0) {
    cboTohyoArea->setCurrentIndex(0);
    cboTohyoAreaChange();
  }
  // The count and the columns are set before the first row is selected, so they are right for an
  // empty list as well.
  CountTaishoJoken();
  SetListColumnWidths();
  if (JokenRowCount() > 0) SelectListRow(1);
}

// Adds the editor's content as a new row at the end. The order is fixed: the reader clears joken_,
// so the courses and the tick go in after it and before the line is made.
void TfrmAutoHandle::btnNewClick() {
  if (ReadJokenEditor() != 0) return;
  if (frmFukusuJoSentaku != nullptr) frmFukusuJoSentaku->StoreToJoken();
  joken_->Taisho = true;
  const std::string line = joken_->SaveToLine();
  // RowCount is one past the last row, so SetJokenRow appends: with three conditions the new one
  // gets row 4.
  const int row = grdList->store().RowCount();
  LoadJokenFromLine(line, row);
  grdList->SelectRow(row);
  CountTaishoJoken();
  SetListColumnWidths();
  currentRow_ = row;
  SaveJokenList();
}

// Overwrites the selected row with the editor's content. A refused value leaves the row as it was,
// because the line is built only after the whole editor has been read.
void TfrmAutoHandle::btnUpdateClick() {
  if (JokenRowCount() == 0) {
    platform::ShowWarning("上書きすべき条件がありません");
    return;
  }
  const int row = grdList->Row();
  if (row < 1) return;
  if (ReadJokenEditor() != 0) return;
  if (frmFukusuJoSentaku != nullptr) frmFukusuJoSentaku->StoreToJoken();
  // The tick belongs to the list and has no control in the editor, so it is taken over from the
  // row that is being replaced.
  joken_->Taisho = grdList->store().GetCheckBoxState(1, row);
  LoadJokenFromLine(joken_->SaveToLine(), row);
  CountTaishoJoken();
  SetListColumnWidths();
  SaveJokenList();
}

// Removes the selected row after asking. The file is written right after the removal, before the
// display is refreshed.
void TfrmAutoHandle::btnDeleteClick() {
  if (JokenRowCount() == 0) return;
  const int row = grdList->Row();
  if (row < 1) {
    platform::ShowWarning("削除すべき条件が選択されていません");
    return;
  }
  if (!platform::AskYesNo("選択されている条件を削除します。\r\nよろしいですか？")) return;
  grdList->store().RemoveRows(row, 1);
  SaveJokenList();
  CountTaishoJoken();
  RefreshJokenList();
  // With the last condition gone there is nothing to show, so the editor goes back to its
  // defaults.
  if (JokenRowCount() == 0) {
    ClearJokenEditor();
    cboTohyoAreaChange();
    return;
  }
  // The refresh above selected row 1, so the place is restored here. Of five conditions, deleting
  // row 2 selects the one that followed, now row 2; deleting row 5 selects row 4.
  SelectListRow(std::min(row, JokenRowCount()));
}

// Swaps two rows by exchanging their lines and building both again from them, so the tick moves
// along because it is part of the line. Both numbers must be data rows; the two callers check
// that.
void TfrmAutoHandle::MoveRow(int from, int to) {
  // Both lines are copied before either row is written, as the first write would destroy the one
  // still needed.
  const std::string lineFrom = grdList->store().Cells(kJokenListLineCol, from);
  const std::string lineTo = grdList->store().Cells(kJokenListLineCol, to);
  LoadJokenFromLine(lineTo, from);
  LoadJokenFromLine(lineFrom, to);
  currentRow_ = to;
  SelectListRow(to);
  SaveJokenList();
}

// RowCount() - 1 is the last row, which cannot go down. In an empty list that is 0, so the test
// stops there too.
void TfrmAutoHandle::btnDownClick() {
  if (currentRow_ >= grdList->store().RowCount() - 1) return;
  MoveRow(currentRow_, currentRow_ + 1);
}

void TfrmAutoHandle::btnUpClick() {
  // Row 1 is the first condition; moving it up would swap it with the header.
  if (currentRow_ <= 1) return;
  MoveRow(currentRow_, currentRow_ - 1);
}

// Replaces the whole list by a condition file chosen by the user or the schedule. A file that
// fails leaves the list alone and gives false. On success the new list is also written to the
// program's own list file.
bool TfrmAutoHandle::LoadJokenFile(const fs::path& file) {
  TAutoHandleJoken scratch;
  const JokenFileRead read = ReadJokenFile(scratch, file);
  if (!read.Ok()) {
    ReportJokenFileError("条件ファイルを読み込めませんでした。", file, read, "条件リストは変更されていません。",
                         "自動投票 - 条件ファイル読込");
    return false;
  }
  // A file without conditions counts as read, yet the present list is kept.
  if (read.rows.empty()) return true;
  grdList->store().ClearToHeader();
  for (std::size_t i = 0; i < read.rows.size(); ++i) SetJokenRow(read.rows[i], static_cast<int>(i) + 1);
  CountTaishoJoken();
  SetListColumnWidths();
  SelectListRow(1);
  SaveJokenList();
  return true;
}

void TfrmAutoHandle::LoadJokenFileByName(const std::string& fileName) {
  // Only the last part of the name is used, so the file is looked for directly in the AutoHandle
  // folder: "x/a.dat" becomes "a.dat" there.
  const fs::path file = platform::ProgramFolder() / "AutoHandle" / fs::path(fileName).filename();
  if (!fs::is_regular_file(file)) throw std::runtime_error("条件ファイルがありません: " + file.string());
  // Nobody watches the schedule or the batch: the refusal goes to the logs, and the caller
  // stops rather than go on with the conditions that were there before.
  const QScopedValueRollback<bool> unattended(SkipConfirmation, true);
  if (!LoadJokenFile(file)) throw std::runtime_error("条件ファイルを読み込めませんでした: " + file.string());
}

// Writes the conditions to a separate file. It is not bound by listUnreadable_, which protects
// just the program's own list, so conditions can be exported while that file is kept untouched.
bool TfrmAutoHandle::SaveJokenFile(const fs::path& file) {
  std::vector<std::string> lines;
  for (const JokenListRow& row : JokenRows()) lines.push_back(row[kJokenListLineCol]);
  std::string error;
  if (WriteJokenLines(file, lines, &error)) return true;
  platform::ShowError("条件ファイルを保存できませんでした。\r\n" + file.string());
  return false;
}

void TfrmAutoHandle::btnSaveJokenClick() {
  if (JokenRowCount() == 0) {
    platform::ShowWarning("１つも条件がありません");
    return;
  }
  QString file = QFileDialog::getSaveFileName(this, QString(), Q((platform::ProgramFolder() / "AutoHandle").string()),
                                              QStringLiteral("条件ファイル（*.dat）(*.dat)"));
  if (file.isEmpty()) return;
  // "morning" becomes "morning.dat", while "MORNING.DAT" is kept, since the comparison ignores
  // case.
  if (!file.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive)) file += QStringLiteral(".dat");
  SaveJokenFile(fs::path(S(file)));
}

void TfrmAutoHandle::btnLoadJokenClick() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), Q((platform::ProgramFolder() / "AutoHandle").string()),
                                                    QStringLiteral("条件ファイル（*.dat）(*.dat)"));
  if (!file.isEmpty()) LoadJokenFile(fs::path(S(file)));
}

// ---- Buttons and check boxes --------------------------------------------------------------------

void TfrmAutoHandle::btnAutoHandleOptionClick() {
  // The dialog is modal and lives until the end of this method, so its mail object may safely log
  // through this window.
  auto dialog = std::make_unique<TfrmAutoHandleOption>(this);
  dialog->Mail().AddLog = [this](const std::string& text) { AddLog(text); };
  dialog->exec();
}

// The enclosing frame window is closed rather than this widget alone, so no empty child window
// remains; closeEvent still decides whether it may close.
void TfrmAutoHandle::btnCloseClick() { FrameWindowOf(this)->close(); }

// Asks isHidden and not isVisible: it tells whether the editor itself was hidden, whatever the
// state of the windows around it.
void TfrmAutoHandle::btnHideJokenAreaClick() {
  // The editor's scrolling frame goes with it, so that the list takes the whole height.
  const bool show = scrJoken->isHidden();
  scrJoken->setVisible(show);
  btnHideJokenArea->setText(show ? QStringLiteral("▲ 条件入力欄を隠す") : QStringLiteral("▼ 条件入力欄を表示"));
}

// The dialog is prepared for the area now in the box before it opens.
void TfrmAutoHandle::btnFukusuJoSentakuClick() {
  if (frmFukusuJoSentaku == nullptr) frmFukusuJoSentaku = new TfrmFukusuJoSentaku(this);
  frmFukusuJoSentaku->SetupForArea(cboTohyoArea->currentIndex());
  frmFukusuJoSentaku->exec();
}

// The simulation's selection dialogs answer this window as "AUTO", into its hidden labels.
void TfrmAutoHandle::btnUma1SelectBRClick() {
  bool ok = false;
  const int pattern = lblUma1SelectBRPatternIndex->text().toInt(&ok);
  // The caller is registered before the dialog is filled, so its answer is sent to this window.
  // The same dialog is also used by the simulation.
  SetSelectCaller("AUTO", this);
  // A dialog made earlier is a child of this window and is used again, so repeated clicks do not
  // pile up copies.
  auto* dialog = findChild<TfrmSelectBRJRA*>();
  if (dialog == nullptr) dialog = new TfrmSelectBRJRA(this);
  frmSelectBRJRA = dialog;
  dialog->SetSelectInfo(ok ? pattern : 0, S(lblUma1SelectBRRecord->text()), "AUTO");
  dialog->DispBRInfo();
  ShowSelectDialog(*dialog);
}

// Opens the horse selection for one of two name boxes; kind is "F" or "MF". Both buttons are
// locked while the dialog is being prepared, so a second click cannot start it again.
void TfrmAutoHandle::SelectHorse(const char* kind) {
  QPushButton* f = Control<QPushButton>("btnUma1SelectF");
  QPushButton* mf = Control<QPushButton>("btnUma1SelectMF");
  f->setEnabled(false);
  mf->setEnabled(false);
  // The destructor unlocks the buttons on each way out of the method, an exception included.
  struct Enable {
    QPushButton* a;
    QPushButton* b;
    ~Enable() {
      a->setEnabled(true);
      b->setEnabled(true);
    }
  } enable{f, mf};
  const std::string area = S(cboTohyoArea->currentText());
  SetSelectCaller("AUTO", this);
  auto* dialog = findChild<TfrmSelectHorse*>();
  if (dialog == nullptr) dialog = new TfrmSelectHorse(this);
  frmSelectHorse = dialog;
  // The mode is 1 for the central area, or when no area is chosen, and 0 for the others.
  dialog->SetSelectMode(static_cast<std::uint8_t>(area.empty() || area == "中央" ? 1 : 0), kind, "AUTO");
  dialog->PrepareHorseList();
  ShowSelectDialog(*dialog);
}

void TfrmAutoHandle::btnUma1SelectFClick() { SelectHorse("F"); }
void TfrmAutoHandle::btnUma1SelectMFClick() { SelectHorse("MF"); }

void TfrmAutoHandle::KingakuRadioSelect() {
  lblHaibunKingaku->setText(radHaibunHaraimodoshi->isChecked() ? QStringLiteral("合計額：") : QStringLiteral("配分額："));
}

// The two outputs exclude each other, the one just ticked winning. The box is unticked before the
// other handler is called, so that handler's own test fails and the calls end there. Ticking the
// blog output over the other one thus also turns the test mode off, through the last line of
// chkOutputYosoClick.
void TfrmAutoHandle::chkOutputBlogDataClick() {
  if (chkOutputBlogData->isChecked() && chkOutputYoso->isChecked()) {
    chkOutputYoso->setChecked(false);
    chkOutputYosoClick();
  }
}

void TfrmAutoHandle::chkOutputYosoClick() {
  if (chkOutputYoso->isChecked() && chkOutputBlogData->isChecked()) {
    chkOutputBlogData->setChecked(false);
    chkOutputBlogDataClick();
  }
  // The test mode follows this box at each click and overwrites what the user had set there.
  chkTestMode->setChecked(chkOutputYoso->isChecked());
}

// ---- Small operations ---------------------------------------------------------------------------

bool TfrmAutoHandle::NeedRakutenLogin() const { return ::NeedRakutenLogin(JokenRows()); }

void TfrmAutoHandle::ShowStopLimits() {
  // A stored "0" or an empty text appears as an empty box; another value is shown as stored.
  const auto show = [](QLineEdit* edit, const std::string& value) {
    edit->setText(value == "0" || value.empty() ? QString() : Q(value));
  };
  if (AutoHandleConfig == nullptr) return;
  show(edtKonyuKingakuJogen, AutoHandleConfig->KonyuKingakuJogenText);
  show(edtShushiPlus, AutoHandleConfig->ShushiPlusText);
  show(edtShushiMinus, AutoHandleConfig->ShushiMinusText);
}

// Collects the ticked rows with their row numbers and lets TAutoHandleRaces turn their courses
// into an SQL clause. The values are returned in params, which the caller has to bind to the same
// statement.
std::string TfrmAutoHandle::GetCourseInClause(std::vector<std::pair<std::string, std::string>>& params) {
  std::vector<AutoHandleTickedJoken> ticked;
  const platform::Grid& g = grdList->store();
  for (int r = 1; r < g.RowCount(); ++r) {
    if (g.GetCheckBoxState(1, r)) ticked.push_back({r, g.Cells(kJokenListLineCol, r)});
  }
  return TAutoHandleRaces::GetCourseInClause(TAutoHandleRaces::GetCourseCodes(ticked, *joken_), params);
}

// The cursor is a separate one, so a selection the user has made in the log is not moved by the
// writing. The view is then scrolled to the newest line.
void TfrmAutoHandle::AppendLogLine(const QString& line) {
  // Line by line, so that an empty first line counts like any other.
  QTextCursor cursor(memLog->document());
  cursor.movePosition(QTextCursor::End);
  // The counter tells a log with one empty line from a log with none, which the text alone cannot.
  // AddLog with one blank line on an empty log uses the first line for the blank and opens a
  // second for the text.
  if (logLines_++ > 0) cursor.insertBlock();
  cursor.insertText(line);
  memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}

// Writes the blank lines first, without a time. The stamp and the indent then go in front of the
// text once, so further lines within the same text have neither.
void TfrmAutoHandle::AddLog(const std::string& text, int blankLines, bool withTime, bool indent) {
  for (int i = 0; i < blankLines; ++i) AppendLogLine(QString());
  std::string line;
  if (withTime) {
    const platform::DateTime now = platform::Clock::Now();
    // Seconds since midnight: 32707 is 9 hours, 5 minutes and 7 seconds, shown as "09:05:07 ".
    const auto secs = std::chrono::floor<std::chrono::seconds>(now - std::chrono::floor<std::chrono::days>(now)).count();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%02lld:%02lld:%02lld ", static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    line = stamp;
  }
  // Nine blanks are the width of the stamp with its trailing space, so a line without the time
  // lines up with those that have it.
  if (indent) line += std::string(9, ' ');
  AppendLogLine(Q(line + text));
}

// Writes the whole log each time rather than adding to the file, so it can be called after any
// step. With no file name set it does nothing.
void TfrmAutoHandle::SaveScreenLog() {
  if (ScreenLogFile.empty()) return;
  std::string error;
  std::string sjis;
  const std::string text = S(memLog->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))) + "\r\n";
  // The text is converted to CP932 in full before the file is touched; if that fails, the write is
  // not attempted and the previous file stays.
  if (!platform::TryConvert(text, platform::Encoding::Utf8, platform::Encoding::Cp932, sjis) ||
      !platform::WriteFileAtomically(ScreenLogFile, sjis, &error)) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "自動投票 - 画面ログファイル出力", error, "");
  }
}

bool TfrmAutoHandle::ShutdownPC() {
  // Never a forced power-off: the command the installation configured, or nothing.
  const std::string command = platform::PlatformIni::Current().ShutdownCommand();
  if (command.empty()) return false;
  // system waits for the command to end; only its exit status 0 is reported as success.
  return std::system(command.c_str()) == 0;
}

// Describes the period of the aggregation chosen in the editor. The text is empty when no method
// is selected, the configuration is missing or no dates are set, and eventFilter then shows
// nothing.
std::string TfrmAutoHandle::GetShukeiKikanText() const {
  const int method = cboShukeiHoho->currentIndex();
  if (method < 0 || method > 2 || ConfigShukei == nullptr) return {};
  // Method 0 of the central area gives "JRA0", so the starting year is looked up as
  // "ShukeiYYYY1_JRA0".
  const std::string set = std::string(cboTohyoArea->currentText() == QStringLiteral("中央") ? "JRA" : "NAR") +
                          std::to_string(method);
  const TConfigShukei& shukei = *ConfigShukei;
  const auto value = [&](const char* key) {
    const std::string name = std::string(key) + "_" + set;
    std::string found;
    // Offered one setting after another, it keeps the one whose name matches. Fields that are not
    // strings are dropped at compile time, as they could not be assigned to found.
    const auto take = [&](std::string_view field, const auto& v) {
      if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
        if (field == name) found = v;
    };
// The key list is a macro that applies this one to each setting: #field gives the name as text and
// shukei.field the value. It lets a setting be found by a name put together at run time.
#define FENLOW_TAKE_SHUKEI(section, type, field, def) take(#field, shukei.field);
    FENLOW_CONFIG_SHUKEI_KEYS(FENLOW_TAKE_SHUKEI)
#undef FENLOW_TAKE_SHUKEI
    return found;
  };
  const std::string text = FormatKikanDate(value("ShukeiYYYY1"), value("ShukeiMM1"), value("ShukeiDD1"), "から") +
                           FormatKikanDate(value("ShukeiYYYY2"), value("ShukeiMM2"), value("ShukeiDD2"), "まで");
  return text.empty() ? std::string() : "現在選択されている条件の集計期間：" + text;
}

std::string TfrmAutoHandle::GetChakujunText(const std::string& keibajoCode, int raceNo, platform::Date raceDate,
                                            int starters) {
  // Each message is also saved to the file at once, so it is there even if the run stops soon
  // after.
  const auto log = [this](const std::string& text) {
    AddLog(text);
    SaveScreenLog();
  };
  // Without the race database the text is built from an empty result, so the caller gets a string
  // in either case.
  if (dmdKV == nullptr || !dmdKV->conRace.IsOpen()) return ChakujunText(starters, std::vector<std::pair<int, std::string>>{});
  return ReadChakujunText(dmdKV->conRace, keibajoCode, raceNo, raceDate, starters, log);
}

// Fetches the last-minute index for the area of one course and returns the download's result, 0
// being success. The request is a single job of the outside-index window, and its settings are put
// back before this returns.
int TfrmAutoHandle::GetChokuzenSisu(const std::string& keibajoCode) {
  int code = 0;
  try {
    code = std::stoi(keibajoCode);
  } catch (const std::exception&) {
    code = 0;
  }
  // Codes up to 10 are central: "05" gives 5 and JRA, "42" gives NAR. A text that is no number was
  // set to 0 above and so counts as JRA.
  const std::string area = code > 10 ? "NAR" : "JRA";
  // Runs on each way out, also after an exception: the single job is switched off and this window
  // comes to the front again. The global is tested anew, as the other window may have gone in the
  // meantime.
  struct Restore {
    TfrmAutoHandle* form;
    ~Restore() {
      if (frmGaibuKanri != nullptr) frmGaibuKanri->SetSingleJob("", false);
      form->show();
      form->raise();
    }
  } restore{this};
  // The last-minute index goes through the outside-index window, made when none is open.
  TfrmGaibuKanri* gaibu = frmGaibuKanri != nullptr ? frmGaibuKanri : ShowFrmGaibuKanri();
  // The job is named after the area, "MVNJRA" or "MVNNAR", and has to be set before the download
  // starts.
  gaibu->SetSingleJob("MVN" + area, true);
  gaibu->DownloadMVN();
  const int result = gaibu->GetDownloadResult();
  // Results other than those named here add no line to the log; the caller still gets the number.
  if (result == 0) {
    AddLog("直前指数の取得成功");
  } else if (result == -9004) {
    AddLog("対象データが準備できていません\r\n販売元に問い合わせて下さい");
  } else if (result == -9000 || result == -9001) {
    AddLog("指数取得時の認証エラー");
  }
  SaveScreenLog();
  return result;
}

// ---- Closing ------------------------------------------------------------------------------------

void TfrmAutoHandle::FormCloseSteps() {
  // Makes a second call harmless. The same flag tells the destructor that the settings and the
  // list have been saved.
  if (closed_) return;
  if (AutoHandleConfig != nullptr)
    AutoHandleConfig->SaveSettings(StopLimitSaveText(edtKonyuKingakuJogen), StopLimitSaveText(edtShushiPlus),
                                   StopLimitSaveText(edtShushiMinus));
  SaveJokenList();
  // Set before the mails are waited for, so that a further call during the wait returns at once.
  closed_ = true;
  // The mails still going out get a moment; their lines join the log the window saves.
  if (timMailLog != nullptr) timMailLog->stop();
  // The log is saved again only if FinishMails reports something, as its lines came after the last
  // save.
  if (mail_.FinishMails()) SaveScreenLog();
  if (Config != nullptr) {
    const QWidget* frame = FrameWindowOf(this);
    // A maximized or minimized size is not the one to reopen with, so the stored size is kept; the
    // maximized state itself is recorded below.
    if (!frame->isMaximized() && !frame->isMinimized()) {
      const QSize shown = ShownSizeOf(this);
      Config->FormAutoHandleHeight = shown.height();
      Config->FormAutoHandleWidth = shown.width();
    }
    // The lower panel's height as shown, kept within 83 to 360. A window never shown, or too
    // low to give the panel its stored height, keeps the stored one rather than shrink it.
    const bool heightShown = shown_ && !lowerPending_;
    Config->FormAutoHandlePnlShuryoJokenHeight = ClampLowerHeight(heightShown ? pnlShuryoJoken->height() : lowerHeight_);
    Config->ChildFormMaximize = frame->isMaximized();
  }
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(S(windowTitle()), "FormClose");
}

// The size the frame gives a new child window. The two dimensions are settled separately, a stored
// value replacing the computed one.
QSize TfrmAutoHandle::sizeHint() const {
  // Without a stored size: room for the whole editor with the list beneath it.
  QSize size = QWidget::sizeHint();
  const QSize editor = pnlJoken->sizeHint();
  const QMargins margins = layout()->contentsMargins();
  // The scroll area asks for less than the editor inside it, and the difference is added: with a
  // hint of 900, an editor of 500 and a scroll area hint of 300, the height becomes 1100. An
  // editor that already fits adds 0.
  size = size.expandedTo(QSize(editor.width() + margins.left() + margins.right(),
                               size.height() + std::max(0, editor.height() - scrJoken->sizeHint().height())));
  if (storedSize_.width() > 0) size.setWidth(storedSize_.width());
  if (storedSize_.height() > 0) size.setHeight(storedSize_.height());
  return size;
}

// Run at construction and at each resize, because the scroll bar comes and goes with the width.
void TfrmAutoHandle::FitEditorHeight() {
  // Never taller than the editor itself (with the scroll bar under it while the window is too
  // narrow for the editor): the rest of the height goes to the list.
  const bool tooNarrow = scrJoken->width() < pnlJoken->minimumSizeHint().width();
  const int bar = tooNarrow ? scrJoken->horizontalScrollBar()->sizeHint().height() : 0;
  scrJoken->setMaximumHeight(pnlJoken->sizeHint().height() + bar);
}

void TfrmAutoHandle::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Lets FormCloseSteps tell a height that was on screen from one that was never laid out.
  shown_ = true;
  ApplyLowerHeight();
}

void TfrmAutoHandle::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The editor's cap is set before the lower panel, since it affects how much height the splitter
  // is given.
  FitEditorHeight();
  ApplyLowerHeight();
}

// Gives the lower panel its stored height once. It is tried at each show and resize until there is
// room; after success, or once the user drags the handle, lowerPending_ is false and the panel is
// left alone.
void TfrmAutoHandle::ApplyLowerHeight() {
  if (!lowerPending_ || !isVisible()) return;
  // The stored height gives way to what the panel's contents need at least.
  const int lower = std::max(lowerHeight_, pnlShuryoJoken->minimumSizeHint().height());
  const int list = splitter->widget(0)->minimumSizeHint().height();
  const int total = splitter->height() - splitter->handleWidth();
  // A window not yet at its size (a child window still being placed) waits for one that is.
  if (total < lower + list) return;
  // With 600 pixels in total and a lower panel of 150, the list gets 450. If the list needs at
  // least 200, a total of 300 would have been below 350 and the method would have waited.
  splitter->setSizes({total - lower, lower});
  lowerPending_ = false;
}

// Watches three widgets for events without a signal of their own. The events are passed on in each
// case, so the widgets keep their normal behaviour.
bool TfrmAutoHandle::eventFilter(QObject* watched, QEvent* event) {
  // The run indicator shown (a run starts) or hidden (it ended): the text of what went before
  // no longer holds. Likewise when the pre-check's button is locked by a pre-check or a run
  // starting, but not when the whole frame is locked by another window's export.
  if (watched == lblRunning && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
    stbStatusBar->clearMessage();
  if (watched == btnPreCheck && event->type() == QEvent::EnabledChange && !btnPreCheck->isEnabledTo(this))
    stbStatusBar->clearMessage();
  // The aggregation period of the chosen file, shown as the group's hint for ten seconds.
  if (watched == grbShukeiFile && event->type() == QEvent::MouseButtonRelease) {
    // Worked out at the click, so it fits the file and area chosen at that moment. An empty text
    // clears the hint of an earlier choice.
    const QString text = Q(GetShukeiKikanText());
    grbShukeiFile->setToolTip(text);
    grbShukeiFile->setToolTipDuration(10000);
    if (!text.isEmpty()) QToolTip::showText(QCursor::pos(), text, grbShukeiFile, {}, 10000);
  }
  return QWidget::eventFilter(watched, event);
}

// Decides whether the window may go: an upload refuses the close, and a wake-up under way
// postpones it. Otherwise the run is ended, then the settings are saved, then the close is
// accepted, which deletes the window.
void TfrmAutoHandle::closeEvent(QCloseEvent* event) {
  if (uploading_) {
    event->ignore();
    return;
  }
  // The title bar, the frame and the operator's schedule close the window also while a run is
  // on (閉じる is locked then): the run ends first, as キャンセル ends it.
  if (RunActive()) {
    // A postponed close may be asked for again; the flag keeps the line from being logged a second
    // time.
    if (!closeAfterWakeUp_) AddLog(kClosingRunLine, 1);
    if (inWakeUp_) {
      // A wake-up that lets messages through is under way: it must not lose its window or its
      // run halfway. It ends the run and closes the window when it returns.
      cancel_ = true;
      closeAfterWakeUp_ = true;
      event->ignore();
      return;
    }
    EndRunForClose();
  }
  // Everything is saved before the event is accepted, while the controls that are read still
  // exist.
  FormCloseSteps();
  event->accept();
}

// Returns the one window, making it first if needed. The argument unattended matters only when it
// is made; a window already open is just shown and brought to the front.
TfrmAutoHandle* ShowFrmAutoHandle(bool unattended) {
  if (frmAutoHandle == nullptr) {
    // The constructor sets frmAutoHandle, so the pointer is valid below without an assignment
    // here.
    auto* window = new TfrmAutoHandle(nullptr, unattended);
    // A stored height of 0 means that no size has been kept yet, and the window is then opened
    // maximized, as it is when the last child window was closed maximized.
    ShowInFrame(window, Config != nullptr && (Config->ChildFormMaximize || Config->FormAutoHandleHeight == 0));
  }
  frmAutoHandle->show();
  // Showing the window does not make it the active one inside the frame, so its area is told to
  // activate it.
  if (QMdiSubWindow* sub = SubWindowOf(frmAutoHandle)) {
    if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
  }
  return frmAutoHandle;
}
