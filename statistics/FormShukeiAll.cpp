/*
 * Lets the operator aggregate the results of sires, dams' sires and sire lines over a chosen
 * period, area and method, then view, filter and save them. Everything passes through three tables
 * in memory, kettoF_, kettoMF_ and keitoF_: ReflectSelection fills them from the stored files of
 * the selected area and method, and RunShukei replaces them with fresh results. The grids are
 * drawn from those tables through a display filter, and saving writes the tables, not the grids.
 * The automatic sequence runs and saves the three methods in turn. setupMark_ and autoSaveMark_
 * keep selections made by the program from reloading the tables, so they must be set before a
 * radio button is checked and cleared afterwards.
 */
#include "statistics/FormShukeiAll.h"

#include "statistics/FormShukeiParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassErrorLog.h"
#include "core/FormAlarmDialog.h"
#include "core/FormKeyFilter.h"
#include "core/FormProgress.h"
#include "core/RightEdit.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"

// Set by the constructor and cleared by the destructor, so a non-null value means that a window
// exists.
TfrmShukeiAll* frmShukeiAll = nullptr;

namespace {

// Serves both as the window title and as the tag of this window's lines in the error log.
constexpr const char* kCaption = "集計データの更新";

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr const char* kMessageText =
    "・集計方法１．こまかい集計について\r\n"
    "　一般的な集計方法です。競馬場、芝・ダート・障害の区別は当然として、\r\n"
    "　京都芝１４００ｍのように距離が同じでも内回りと外回りは区別して集計します。\r\n"
    "\r\n"
    "・集計方法２．ふつうの集計について\r\n"
    "　「ふつう」というより「ややざっくり」という表現の方が適切かもしれませんが、\r\n"
    "　距離が同じであれば、内回りと外回りも同じと捉えて集計します。\r\n"
    "　また距離も５つの区分（短距離、マイル、中距離、中長距離、長距離）に分けて集計します。\r\n"
    "　競馬場は別に集計するので、「東京の芝はこんな感じで中山の芝はこう」みたいな集計結果になります。\r\n"
    "\r\n"
    "・集計方法３．ざっくり集計について\r\n"
    "　競馬場の違いも区別せず、芝かダートか障害かの区別と、５つの距離区分だけ区別します。\r\n"
    "　例えば、札幌芝１５００ｍ、東京芝１６００ｍ、阪神芝１４００ｍは全て「芝のマイル」と捉えて集計します。\r\n"
    "　試行回数の少ないコースはこの集計方法が役に立てると思います。\r\n"
    "\r\n"
    "・距離区分の定義は環境設定で変更できます。\r\n";

// The labels of the twelve stages of the time report, in stage order.
constexpr const char* kStageLabels[12] = {
    "系統情報取得・・・・・・・・", "系統情報中央取得・・・・・・", "レース情報取得・・・・・・・",
    "血統情報中央設定・・・・・・", "血統情報中央設定の系統設定・", "払戻情報取得・・・・・・・・",
    "集計（血統父）・・・・・・・", "集計（血統母父）・・・・・・", "集計（系統父）・・・・・・・",
    "表示（血統父）・・・・・・・", "表示（血統母父）・・・・・・", "表示（系統父）・・・・・・・"};

// The window's own date boxes as last closed (apart from the period of each set).
std::array<std::string*, 6> WindowDateSettings() {
  // The order year, month, day of the start, then of the end, has to match DateBoxes(), because
  // callers pair the two arrays by index. The pointers lead into ConfigShukei, so writing through
  // them changes the settings directly.
  return {&ConfigShukei->ShukeiYYYY1, &ConfigShukei->ShukeiMM1, &ConfigShukei->ShukeiDD1,
          &ConfigShukei->ShukeiYYYY2, &ConfigShukei->ShukeiMM2, &ConfigShukei->ShukeiDD2};
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------------------

TfrmShukeiAll::TfrmShukeiAll(QWidget* parent) : QWidget(parent), progress_(nullptr) {
  setObjectName(QStringLiteral("frmShukeiAll"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Closing destroys the window, and the destructor then clears frmShukeiAll, so the next
  // ShowFrmShukeiAll builds a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1000, 700);

  auto* top = new QVBoxLayout(this);
  lblSetsumei = ShukeiLabel("指定した条件で、父や母父の成績を集計します。ここで保存した内容は出馬表など他の画面で使われます。", this);
  lblSetsumei->setObjectName(QStringLiteral("lblSetsumei"));
  top->addWidget(lblSetsumei);

  auto* upper = new QHBoxLayout;
  top->addLayout(upper);

  // 集計条件
  grbKyotsuJoken = new QGroupBox(QStringLiteral("集計条件"), this);
  grbKyotsuJoken->setObjectName(QStringLiteral("grbKyotsuJoken"));
  auto* kyotsu = new QVBoxLayout(grbKyotsuJoken);
  const std::array<TRightEdit*, 6> dateBoxes = BuildShukeiDateBoxes(grbKyotsuJoken, kyotsu);
  edtYYYY1 = dateBoxes[0], edtMM1 = dateBoxes[1], edtDD1 = dateBoxes[2];
  edtYYYY2 = dateBoxes[3], edtMM2 = dateBoxes[4], edtDD2 = dateBoxes[5];

  radBasho = new QGroupBox(grbKyotsuJoken);
  radBasho->setObjectName(QStringLiteral("radBasho"));
  auto* basho = new QHBoxLayout(radBasho);
  // The ids are the area index used throughout: 0 for 中央 and 1 for 地方. BashoIndex and
  // SetBashoIndex depend on them.
  bashoGroup_ = new QButtonGroup(this);
  for (int i = 0; i < 2; ++i) {
    auto* item = new QRadioButton(i == 0 ? QStringLiteral("中央") : QStringLiteral("地方"), radBasho);
    bashoGroup_->addButton(item, i);
    basho->addWidget(item);
  }
  kyotsu->addWidget(radBasho);

  // These three exclude one another because they share the parent grbKyotsuJoken. The area buttons
  // sit in their own box, radBasho, so choosing a method does not uncheck an area.
  radShukeiHoho0 = new QRadioButton(QStringLiteral("こまかい集計（一般的なコースごとに集計）"), grbKyotsuJoken);
  radShukeiHoho1 = new QRadioButton(QStringLiteral("ふつうの集計（競馬場、芝ダート障害、距離区分ごと）"), grbKyotsuJoken);
  radShukeiHoho2 = new QRadioButton(QStringLiteral("ざっくり集計（芝ダート障害、距離区分ごと）"), grbKyotsuJoken);
  radShukeiHoho0->setObjectName(QStringLiteral("radShukeiHoho0"));
  radShukeiHoho1->setObjectName(QStringLiteral("radShukeiHoho1"));
  radShukeiHoho2->setObjectName(QStringLiteral("radShukeiHoho2"));
  kyotsu->addWidget(radShukeiHoho0);
  kyotsu->addWidget(radShukeiHoho1);
  kyotsu->addWidget(radShukeiHoho2);
  chkShukeiBabaBetsu = new QCheckBox(QStringLiteral("良馬場と重馬場を区別して集計する"), grbKyotsuJoken);
  chkShukeiBabaBetsu->setObjectName(QStringLiteral("chkShukeiBabaBetsu"));
  chkShukeiKeito = new QCheckBox(QStringLiteral("系統情報も集計する"), grbKyotsuJoken);
  chkShukeiKeito->setObjectName(QStringLiteral("chkShukeiKeito"));
  kyotsu->addWidget(chkShukeiBabaBetsu);
  kyotsu->addWidget(chkShukeiKeito);
  upper->addWidget(grbKyotsuJoken);

  // 表示条件
  grbDispJoken = new QGroupBox(QStringLiteral("表示条件"), this);
  grbDispJoken->setObjectName(QStringLiteral("grbDispJoken"));
  auto* disp = new QVBoxLayout(grbDispJoken);
  auto* surface = new QHBoxLayout;
  chkDispShiba = new QCheckBox(QStringLiteral("芝"), grbDispJoken);
  chkDispDirt = new QCheckBox(QStringLiteral("ダート"), grbDispJoken);
  chkDispShogai = new QCheckBox(QStringLiteral("障害"), grbDispJoken);
  for (QCheckBox* box : {chkDispShiba, chkDispDirt, chkDispShogai}) {
    box->setChecked(true);
    surface->addWidget(box);
  }
  surface->addStretch();
  disp->addLayout(surface);
  auto* bands = new QHBoxLayout;
  // The position in this list is the band index that ReadFilter copies into the filter, while the
  // object names count from 1: index 0, 短距離, becomes chkDispKyori1.
  static const char* const kBands[5] = {"短距離", "マイル", "中距離", "中長距離", "長距離"};
  for (std::size_t i = 0; i < 5; ++i) {
    chkDispKyori[i] = new QCheckBox(QString::fromUtf8(kBands[i]), grbDispJoken);
    chkDispKyori[i]->setObjectName(QStringLiteral("chkDispKyori%1").arg(i + 1));
    chkDispKyori[i]->setChecked(true);
    bands->addWidget(chkDispKyori[i]);
  }
  bands->addStretch();
  disp->addLayout(bands);
  limits_ = BuildShukeiLimitBoxesOf(*this, disp);
  btnFilter = ShukeiButton("btnFilter", "上の条件に当てはまるデータのみを表示する", grbDispJoken);
  disp->addWidget(btnFilter);
  upper->addWidget(grbDispJoken);

  memMain = new QPlainTextEdit(this);
  memMain->setObjectName(QStringLiteral("memMain"));
  memMain->setReadOnly(true);
  memMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  upper->addWidget(memMain, 1);

  auto* buttons = new QHBoxLayout;
  btnShukei = ShukeiButton("btnShukei", "集計", this);
  btnSaveShukeiFile = ShukeiButton("btnSaveShukeiFile", "集計した内容を保存する", this);
  btnShukeiAuto = ShukeiButton("btnShukeiAuto", "自動集計保存", this);
  btnSaveGridData = ShukeiButton("btnSaveGridData", "ファイル出力", this);
  btnMessage = ShukeiButton("btnMessage", "この画面の説明", this);
  btnClose = ShukeiButton("btnClose", "閉じる", this);
  for (QPushButton* b : {btnShukei, btnSaveShukeiFile, btnShukeiAuto, btnSaveGridData, btnMessage}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  top->addLayout(buttons);

  pagShukeiAll = new QTabWidget(this);
  pagShukeiAll->setObjectName(QStringLiteral("pagShukeiAll"));
  grdShukeiKettoF = ShukeiGrid("grdShukeiKettoF", ShukeiGridKind::KettoF, pagShukeiAll);
  grdShukeiKettoMF = ShukeiGrid("grdShukeiKettoMF", ShukeiGridKind::KettoMF, pagShukeiAll);
  grdShukeiKeitoF = ShukeiGrid("grdShukeiKeitoF", ShukeiGridKind::KeitoF, pagShukeiAll);
  pagShukeiAll->addTab(grdShukeiKettoF, QStringLiteral("父"));
  pagShukeiAll->addTab(grdShukeiKettoMF, QStringLiteral("母父"));
  pagShukeiAll->addTab(grdShukeiKeitoF, QStringLiteral("父系統"));
  top->addWidget(pagShukeiAll, 1);

  // Replaces the progress object made with a null pointer in the initializer list. It needs
  // memMain to exist, and it must be in place before ReflectSelection below, which passes it to
  // ShowShukeiRows.
  progress_ = TShukeiWindowProgress(memMain);

  // Events.
  connect(btnShukei, &QPushButton::clicked, this, [this] { btnShukeiClick(); });
  connect(btnSaveShukeiFile, &QPushButton::clicked, this, [this] { btnSaveShukeiFileClick(); });
  connect(btnShukeiAuto, &QPushButton::clicked, this, [this] { btnShukeiAutoClick(); });
  connect(btnMessage, &QPushButton::clicked, this, [this] { btnMessageClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnSaveGridData, &QPushButton::clicked, this, [this] { btnSaveGridDataClick(); });
  connect(btnFilter, &QPushButton::clicked, this, [this] { btnFilterClick(); });
  // A selection made by the program reads the set back as a click does.
  connect(bashoGroup_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    // A change of area toggles two buttons, one off and one on. Reacting only to the one switched
    // on gives a single reload per change.
    if (on) ReflectSelection();
  });
  for (QRadioButton* r : {radShukeiHoho0, radShukeiHoho1, radShukeiHoho2}) {
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) ReflectSelection();
    });
  }
  for (platform::QtGrid* grid : {grdShukeiKettoF, grdShukeiKettoMF, grdShukeiKeitoF}) {
    ConnectShukeiGridEvents(grid, grid != grdShukeiKeitoF, edtBamei, [this] { btnFilterClick(); });
  }
  grdShukeiKeitoF->OnClickCell = [this](int col, int row) {
    platform::Grid& g = grdShukeiKeitoF->store();
    // Clicks on the header rows or outside the filled rows change nothing.
    if (row < g.FixedRows() || row >= g.RowCount()) return;
    // The colour of the clicked cell decides for its whole row: a white cell turns the row to the
    // mark colour, any other colour turns it back to white, so a second click removes the mark.
    const bool white = g.CellStyle(col, row).background == platform::kGridWhite;
    g.SetRowColor(row, white ? platform::GridRgb(192, 220, 192) : platform::kGridWhite);
  };

  // FormCreate.
  filterMark_ = false;
  // An explicit disable on the button itself, which enabling its group box does not lift;
  // SetControlsEnabled therefore sets btnFilter separately. With filterMark_ false, the first load
  // below also shows its rows with the filter inactive.
  btnFilter->setEnabled(false);
  if (ErrorLog != nullptr) {
    ErrorLog->SetShowDialog(1);
    ErrorLog->AddTaggedLine(kCaption, "起動");
  }
  // The dialog is shared and belongs to the main frame, so it outlives this window.
  // btnShukeiAutoClick uses it without a null check and relies on this line.
  if (frmAlarmDialog == nullptr) frmAlarmDialog = new TfrmAlarmDialog(MainFrameWindow());
  const std::array<TRightEdit*, 6> boxes = DateBoxes();
  const std::array<std::string*, 6> stored = WindowDateSettings();
  for (std::size_t i = 0; i < 6; ++i) boxes[i]->setText(Q(*stored[i]));
  // The signals are already connected, so checking the buttons below would start a reload for each
  // one. The mark holds these back, and the single ReflectSelection call after it is cleared does
  // the loading.
  setupMark_ = true;
  // Any stored value other than 1 selects 中央. The method is treated likewise below: a value other
  // than 0 or 1 selects ざっくり集計.
  SetBashoIndex(ConfigShukei->ShukeiBashoIndex == 1 ? 1 : 0);
  const int hoho = ConfigShukei->ShukeiHohoIndex;
  (hoho == 0 ? radShukeiHoho0 : hoho == 1 ? radShukeiHoho1 : radShukeiHoho2)->setChecked(true);
  // Has to follow both selections, since the area and the method decide which period is read. Its
  // dates replace the window's own dates put into the boxes above.
  LoadKikan();
  setupMark_ = false;
  ReflectSelection();
  pagShukeiAll->setCurrentIndex(0);
  btnSaveGridData->setVisible(ShukeiOperatorMode());
  // Zero in either stored dimension leaves the size set at the top of the constructor, 1000 by
  // 700.
  if (ConfigShukei->FormShukeiAllHeight != 0 && ConfigShukei->FormShukeiAllWidth != 0) {
    resize(ConfigShukei->FormShukeiAllWidth, ConfigShukei->FormShukeiAllHeight);
  }
  frmShukeiAll = this;
}

TfrmShukeiAll::~TfrmShukeiAll() {
  // The test leaves the pointer alone if it already refers to another window.
  if (frmShukeiAll == this) frmShukeiAll = nullptr;
}

// Returns the open window, creating it first if there is none. The constructor assigns
// frmShukeiAll itself, which is why the result of new is not stored here and the pointer can be
// used right after.
TfrmShukeiAll* ShowFrmShukeiAll() {
  if (frmShukeiAll == nullptr) OpenInMainFrame(new TfrmShukeiAll, true);
  ShowInFront(frmShukeiAll);
  return frmShukeiAll;
}

void TfrmShukeiAll::closeEvent(QCloseEvent* event) {
  // The boxes are read while the window still exists; accepting the event at the end leads to its
  // deletion. SaveKikan only assigns settings in ConfigShukei, so the SaveSettings call below is
  // also what hands on periods changed during the session.
  NoteShukeiWindowClosing(this, kCaption);
  // SaveFormSettings: the date boxes and the method, not the area.
  const std::array<std::string*, 6> stored = WindowDateSettings();
  const ShukeiDateTexts texts = DateTexts();
  for (std::size_t i = 0; i < 6; ++i) *stored[i] = texts[i];
  ConfigShukei->ShukeiHohoIndex = HohoIndex();
  ConfigShukei->SaveSettings();
  Config->SaveSettings();
  event->accept();
}

// ---- Small parts ---------------------------------------------------------------------------------

int TfrmShukeiAll::BashoIndex() const { return bashoGroup_->checkedId() == 1 ? 1 : 0; }

// Checking a button that was unchecked emits idToggled and so runs ReflectSelection, unless one of
// the two marks is set. Checking the button already selected emits nothing.
void TfrmShukeiAll::SetBashoIndex(int index) { bashoGroup_->button(index == 1 ? 1 : 0)->setChecked(true); }

// Returns 2 also when no button is checked, which is why LoadKikan tests the three buttons itself
// before it uses this value.
int TfrmShukeiAll::HohoIndex() const {
  if (radShukeiHoho0->isChecked()) return 0;
  if (radShukeiHoho1->isChecked()) return 1;
  return 2;
}

// This order is shared by WindowDateSettings, the dates of ShukeiSetKeys, the texts from DateTexts
// and the focus index of the period check. Changing it here alone would mix up years, months and
// days.
std::array<TRightEdit*, 6> TfrmShukeiAll::DateBoxes() const { return {edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2}; }

ShukeiDateTexts TfrmShukeiAll::DateTexts() const { return ShukeiBoxTexts(DateBoxes()); }

void TfrmShukeiAll::AddMessage(const std::string& text) { memMain->appendPlainText(Q(text)); }

void TfrmShukeiAll::btnMessageClick() { platform::ShowInformation(kMessageText); }

void TfrmShukeiAll::btnCloseClick() { CloseShukeiWindow(this, kCaption); }

// The two group boxes carry their child controls with them. The grids are hidden rather than
// disabled while value is false, so they are not seen half filled.
void TfrmShukeiAll::SetControlsEnabled(bool value) {
  for (QWidget* w : std::initializer_list<QWidget*>{grbKyotsuJoken, grbDispJoken, btnShukei, btnShukeiAuto,
                                                    btnSaveShukeiFile, btnClose, btnMessage}) {
    w->setEnabled(value);
  }
  ShowShukeiGrids({grdShukeiKettoF, grdShukeiKettoMF, grdShukeiKeitoF}, value);
  // Needed although the button lies inside grbDispJoken: the constructor disabled it individually,
  // and Qt keeps such a child disabled when its parent is enabled.
  btnFilter->setEnabled(value);
}

// Puts the stored settings into the controls, overwriting whatever was typed there. The sire line
// option is one setting for all sets, whereas the dates and the going option are looked up by area
// and method.
void TfrmShukeiAll::LoadKikan() {
  chkShukeiKeito->setChecked(ConfigShukei->ShukeiKeito);
  if (!radShukeiHoho0->isChecked() && !radShukeiHoho1->isChecked() && !radShukeiHoho2->isChecked()) return;
  const ShukeiSetKeys keys = ShukeiSetSettings(*ConfigShukei, BashoIndex() == 0, HohoIndex());
  const auto boxes = DateBoxes();
  for (std::size_t i = 0; i < 6; ++i) boxes[i]->setText(Q(*keys.dates[i]));
  chkShukeiBabaBetsu->setChecked(*keys.babaBetsu);
}

// The reverse of LoadKikan: it writes through the pointers of the set selected at this moment, so
// the area and method must not change between entering a period and calling this.
void TfrmShukeiAll::SaveKikan() {
  ConfigShukei->ShukeiKeito = chkShukeiKeito->isChecked();
  const ShukeiSetKeys keys = ShukeiSetSettings(*ConfigShukei, BashoIndex() == 0, HohoIndex());
  const ShukeiDateTexts texts = DateTexts();
  for (std::size_t i = 0; i < 6; ++i) *keys.dates[i] = texts[i];
  *keys.babaBetsu = chkShukeiBabaBetsu->isChecked();
}

// Fills from and to only when it returns true. A refused period shows the warning and remembers
// the box at fault in checkFocus_, because RunShukei calls this with the boxes disabled and has to
// set the focus again later. An exception is logged without a warning.
bool TfrmShukeiAll::CheckKikan(platform::Date& from, platform::Date& to) {
  try {
    const ShukeiPeriodCheck check = CheckShukeiPeriod(DateTexts());
    if (!check.ok) {
      platform::ShowWarning(check.message);
      checkFocus_ = check.focus;
      DateBoxes()[static_cast<std::size_t>(check.focus)]->setFocus();
      return false;
    }
    from = check.from;
    to = check.to;
    return true;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, std::string(kCaption) + " - 日付条件チェック", e.what(), "");
    return false;
  }
}

void TfrmShukeiAll::SetGridColWidths() {
  const int method = HohoIndex();
  SetShukeiColWidths(grdShukeiKettoF->store(), ShukeiGridKind::KettoF, method);
  SetShukeiColWidths(grdShukeiKettoMF->store(), ShukeiGridKind::KettoMF, method);
  SetShukeiColWidths(grdShukeiKeitoF->store(), ShukeiGridKind::KeitoF, method);
}

// Gathers the display conditions from the controls; filterMark_ decides whether the filter is
// active at all. Of the callers, only btnFilterClick acts on the result, while the others show
// their rows either way.
bool TfrmShukeiAll::ReadFilter(ShukeiDisplayFilter& f, bool warn) {
  f.active = filterMark_;
  f.surfaceTests = true;
  f.method = HohoIndex();
  f.SetBands(*Config);
  f.shiba = chkDispShiba->isChecked();
  f.dirt = chkDispDirt->isChecked();
  f.shogai = chkDispShogai->isChecked();
  for (std::size_t i = 0; i < 5; ++i) f.kyori[i] = chkDispKyori[i]->isChecked();
  return ReadShukeiLimitBoxes(limits_, f, warn);
}

void TfrmShukeiAll::ShowGrids(bool withKeito) {
  ShukeiDisplayFilter filter;
  ReadFilter(filter, false);
  // Stages 9 to 11 continue the numbering of the timer inside shukei_, which supplies stages 0 to
  // 8. WriteTimeReport joins the two by these numbers, so they must stay in step with
  // kStageLabels.
  displayTimer_.Start(9);
  ShowShukeiRows(grdShukeiKettoF->store(), ShukeiGridKind::KettoF, kettoF_, filter, progress_);
  displayTimer_.Stop();
  displayTimer_.Start(10);
  ShowShukeiRows(grdShukeiKettoMF->store(), ShukeiGridKind::KettoMF, kettoMF_, filter, progress_);
  displayTimer_.Stop();
  if (withKeito) {
    displayTimer_.Start(11);
    ShowShukeiRows(grdShukeiKeitoF->store(), ShukeiGridKind::KeitoF, keitoF_, filter, progress_);
    displayTimer_.Stop();
  }
}

// ---- Selection -----------------------------------------------------------------------------------

void TfrmShukeiAll::ReflectSelection() {
  // While the window is being set up or the automatic sequence switches methods, a reload would
  // read files and redraw grids for nothing and replace the dates in the boxes.
  if (setupMark_ || autoSaveMark_) return;
  // Switching the area or method brings in the period stored for the new set. Dates typed for the
  // previous set but neither run nor saved are dropped.
  LoadKikan();
  SetControlsEnabled(false);
  SetGridColWidths();
  const bool central = BashoIndex() == 0;
  const int method = HohoIndex();
  const char* area = central ? "JRA" : "NAR";
  // Each file is guarded separately, so a failure with one table still lets the other two load.
  const auto load = [](auto loader) {
    try {
      loader();
    } catch (const std::exception& e) {
      // A file that cannot be read shows as an empty table.
      if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, e.what());
    }
  };
  ShukeiDisplayFilter filter;
  ReadFilter(filter, filterMark_);
  load([&] { LoadShukeiKetto(ShukeiKettoFile(*Config, area, "F", method), kettoF_); });
  ShowShukeiRows(grdShukeiKettoF->store(), ShukeiGridKind::KettoF, kettoF_, filter, progress_);
  load([&] { LoadShukeiKetto(ShukeiKettoFile(*Config, area, "MF", method), kettoMF_); });
  ShowShukeiRows(grdShukeiKettoMF->store(), ShukeiGridKind::KettoMF, kettoMF_, filter, progress_);
  load([&] { LoadShukeiKeito(ShukeiKeitoFile(*Config, central, method), keitoF_); });
  ShowShukeiRows(grdShukeiKeitoF->store(), ShukeiGridKind::KeitoF, keitoF_, filter, progress_);
  // Set only after the rows are shown: the first load is unfiltered and gives no limit warnings,
  // while later selections apply the conditions on screen.
  filterMark_ = true;
  // Handles the messages that piled up during the load while the controls are still disabled, so
  // that a click on a condition or button made meanwhile does not start anything.
  platform::ProcessMessages();
  SetControlsEnabled(true);
}

// ---- Run -----------------------------------------------------------------------------------------

void TfrmShukeiAll::btnShukeiClick() { RunShukei(); }

// Returns true only if the period was accepted and the run reached kDone without an exception. The
// tables are emptied before the period is checked, so after false they may be empty or incomplete
// and must not be saved; btnShukeiAutoClick stops for that reason.
bool TfrmShukeiAll::RunShukei() {
  runStarted_ = std::chrono::steady_clock::now();
  SetControlsEnabled(false);
  // Makes ShowGrids show the new results in full, whatever the display conditions say. The filter
  // becomes active again below once the grid has rows.
  filterMark_ = false;
  pagShukeiAll->setCurrentIndex(0);
  kettoF_.clear();
  kettoMF_.clear();
  keitoF_.clear();
  displayTimer_.Reset();

  const int basho = BashoIndex();
  areaText_ = basho == 1 ? "NAR" : "JRA";
  // The area is recorded here and not on closing, so a window opened later starts with the area
  // last run, not the one last looked at.
  ConfigShukei->ShukeiBashoIndex = basho;
  ConfigShukei->ShukeiHohoIndex = HohoIndex();
  ConfigShukei->ShukeiKeito = chkShukeiKeito->isChecked();
  SaveKikan();
  SetGridColWidths();

  platform::Date from{}, to{};
  if (!CheckKikan(from, to)) {
    SetControlsEnabled(true);
    // The box the warning names takes the focus once its group is enabled again.
    DateBoxes()[static_cast<std::size_t>(checkFocus_)]->setFocus();
    return false;
  }

  bool ok = true;
  try {
    TShukeiCondition condition;
    condition.Central = basho == 0;
    condition.Method = HohoIndex();
    condition.BabaBetsu = chkShukeiBabaBetsu->isChecked();
    condition.Keito = chkShukeiKeito->isChecked();
    condition.From = from;
    condition.To = to;
    condition.OperatorMode = ShukeiOperatorMode();
    // A run that ends with another result still has its tables copied and shown; only the return
    // value tells that it did not finish.
    ok = shukei_.Run(condition, progress_) == TShukeiAll::kDone;
    kettoF_ = shukei_.KettoF();
    kettoMF_ = shukei_.KettoMF();
    keitoF_ = shukei_.KeitoF();
    // The automatic sequence saves straight from the tables, so drawing the grids for each method
    // is skipped and the progress is closed here instead.
    if (autoSaveMark_) {
      progress_.Close();
    } else {
      ShowGrids(chkShukeiKeito->isChecked());
    }
    platform::ProcessMessages();
  } catch (const std::exception& e) {
    ok = false;
    progress_.Close();
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "一括集計", e.what(), "");
  }

  if (ShukeiOperatorMode()) WriteTimeReport();
  SetControlsEnabled(true);
  // One row is the header alone, so more than one means that the grid holds results to filter.
  if (grdShukeiKettoF->store().RowCount() > 1) filterMark_ = true;
  if (ShukeiOperatorMode()) {
    try {
      std::string text;
      for (const std::string& line : shukei_.DebugList()) text += line + "\r\n";
      SaveShukeiText(ShukeiProgramPath("Debug.txt"), text);
    } catch (const std::exception& e) {
      if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, e.what());
    }
  }
  return ok;
}

void TfrmShukeiAll::WriteTimeReport() {
  try {
    std::vector<std::pair<std::string, std::chrono::nanoseconds>> stages;
    for (int i = 0; i < 12; ++i) {
      // The index chooses the timer: stage 8, 集計（系統父）, is read from the run, and stage 9, 表示（血統父）,
      // from this window's display timer.
      stages.emplace_back(kStageLabels[i], i < 9 ? shukei_.Timer().Total(i) : displayTimer_.Total(i));
    }
    WriteShukeiTimeReport(ShukeiProgramPath("Log/Report.txt"), std::chrono::steady_clock::now() - runStarted_, stages);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, e.what());
  }
}

// ---- Save ----------------------------------------------------------------------------------------

void TfrmShukeiAll::btnSaveShukeiFileClick() { SaveShukeiFiles(); }

// The file names come from the current selection and the rows from the tables in memory. The two
// agree because ReflectSelection reloads the tables at each change of selection and the automatic
// sequence runs again after each switch. A new way of changing the selection has to keep this up.
bool TfrmShukeiAll::SaveShukeiFiles() {
  const bool central = BashoIndex() == 0;
  const int method = HohoIndex();
  const char* area = central ? "JRA" : "NAR";
  try {
    SaveShukeiKetto(ShukeiKettoFile(*Config, area, "F", method), kettoF_);
    SaveShukeiKetto(ShukeiKettoFile(*Config, area, "MF", method), kettoMF_);
    SaveShukeiKeito(ShukeiKeitoFile(*Config, central, method), keitoF_);
  } catch (const std::exception& e) {
    // The files written before the failure stay replaced; the period is not stored.
    if (ErrorLog != nullptr) ErrorLog->AddLine(e.what());
    platform::ShowError(e.what());
    return false;
  }
  // Reached only when all three files were written, so the stored period is updated together with
  // them.
  SaveKikan();
  LoadKikan();
  if (!autoSaveMark_) {
    AddMessage("");
    AddMessage("集計ファイルを保存しました。");
  }
  return true;
}

void TfrmShukeiAll::btnShukeiAutoClick() {
  frmAlarmDialog->SetMessages("自動集計保存（少し時間がかかります）", "３つの集計方法を順番に切り替えながら",
                              "集計して保存します。自動集計保存を開始しますか？", "はい");
  const int answer = frmAlarmDialog->exec();
  platform::ProcessMessages();
  if (answer != TfrmAlarmDialog::mrOk) return;
  // A period the check refuses would make each run stop at the check and each save replace the
  // stored files with empty ones: it stops the whole sequence before anything runs.
  platform::Date from{}, to{};
  if (!CheckKikan(from, to)) return;

  btnShukeiAuto->setEnabled(false);
  // Must be set before the first setChecked below. It holds back ReflectSelection, the drawing of
  // the grids and the message after each save.
  autoSaveMark_ = true;
  // The period is copied once and put back into the boxes for every method, so all three are
  // aggregated over the same dates. SaveKikan then stores that one period under each method.
  const ShukeiDateTexts texts = DateTexts();
  bool ok = true;
  QRadioButton* const methods[3] = {radShukeiHoho0, radShukeiHoho1, radShukeiHoho2};
  for (int m = 0; m < 3 && ok; ++m) {
    methods[m]->setChecked(true);
    const auto boxes = DateBoxes();
    for (std::size_t i = 0; i < 6; ++i) boxes[i]->setText(Q(texts[i]));
    // A failed run would save what it gathered over the stored files: the sequence stops.
    ok = RunShukei();
    if (!ok) break;
    WaitWithMessages(200);
    ok = SaveShukeiFiles();
    // There is a pause between each run and its save, and another before the next method. After
    // the third save, with m equal to 2, nothing follows and the pause is left out.
    if (ok && m < 2) WaitWithMessages(200);
  }
  // Has to be cleared before 0 is selected again below; otherwise ReflectSelection would return at
  // once. After a failure the method that failed stays selected and no closing message appears.
  autoSaveMark_ = false;
  btnShukeiAuto->setEnabled(true);
  if (!ok) return;
  AddMessage("");
  AddMessage("自動集計保存が終了しました");
  // Method 2 is checked at this point, so this is a real change: it loads the files just saved for
  // こまかい集計 and shows them in the grids, which were not drawn during the sequence.
  radShukeiHoho0->setChecked(true);
}

// ---- Display -------------------------------------------------------------------------------------

void TfrmShukeiAll::btnFilterClick() {
  ShukeiDisplayFilter filter;
  // Leaves before the grids are hidden, so the rows shown so far stay when a limit is refused.
  if (!ReadFilter(filter, true)) return;
  ShowShukeiGrids({grdShukeiKettoF, grdShukeiKettoMF, grdShukeiKeitoF}, false);
  SetGridColWidths();
  ShowShukeiRows(grdShukeiKettoF->store(), ShukeiGridKind::KettoF, kettoF_, filter, progress_);
  ShowShukeiRows(grdShukeiKettoMF->store(), ShukeiGridKind::KettoMF, kettoMF_, filter, progress_);
  // The filter works on the tables in memory and reads no file. With an empty sire line table its
  // grid is left as it is.
  if (!keitoF_.empty()) ShowShukeiRows(grdShukeiKeitoF->store(), ShukeiGridKind::KeitoF, keitoF_, filter, progress_);
  ShowShukeiGrids({grdShukeiKettoF, grdShukeiKettoMF, grdShukeiKeitoF}, true);
}

void TfrmShukeiAll::btnSaveGridDataClick() {
  try {
    static const char* const kMethods[3] = {"こまかい集計", "ふつうの集計", "ざっくり集計"};
    // For 中央 with method 0 the stem is 中央こまかい集計, and the first grid goes to
    // Data/中央こまかい集計（父血統）.csv.
    const std::string stem = std::string(BashoIndex() == 1 ? "地方" : "中央") + kMethods[HohoIndex()];
    const std::pair<platform::QtGrid*, const char*> grids[3] = {
        {grdShukeiKettoF, "（父血統）.csv"}, {grdShukeiKettoMF, "（母父血統）.csv"}, {grdShukeiKeitoF, "（父系統）.csv"}};
    for (const auto& [grid, suffix] : grids) {
      // Exports what the grid holds, so rows left out by the display filter are not in the file. A
      // grid with only its header is skipped, and a file exported earlier under that name stays.
      if (grid->store().RowCount() > 1) SaveShukeiExport(ShukeiProgramPath("Data/" + stem + suffix), grid->store());
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, e.what());
  }
  AddMessage("");
  AddMessage("出力しました。");
}
