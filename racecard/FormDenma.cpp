// The race card window: its controls, its life, the meeting-date and race lists and the race
// switch. The views it fills are in FormDenmaViews.cpp.

#include "racecard/FormDenma.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "autobet/ClassYosoXml.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormKeyFilter.h"
#include "core/FormProgress.h"
#include "core/FormSetColorOne.h"
#include "core/FrameChushutsuJoken.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "platform/DialogService.h"
#include "platform/PlatformIni.h"
#include "race/ClassRace.h"
#include "race/ClassSisu.h"
#include "voting/ClassTohyoKaime.h"
#include "racecard/UnitDenmaShukei.h"

TfrmDenma* frmDenma = nullptr;

namespace {

constexpr const char* kCaption = "出馬表";
constexpr const char* kNoRace = "レース情報が見つかりませんでした";

platform::QtGrid* MakeGrid(QWidget* parent, const char* name, int cols, int rows = 1) {
  auto* grid = new platform::QtGrid(parent);
  grid->setObjectName(QString::fromUtf8(name));
  grid->store().SetColCount(cols);
  grid->store().SetRowCount(rows);
  grid->SetRowSelect(false);
  return grid;
}

// Showing or hiding a tab lays the whole tab widget out and repaints it, even when the tab
// stays as it was.
void ShowTab(QTabWidget* tabs, QWidget* page, bool shown) {
  const int index = tabs->indexOf(page);
  if (tabs->isTabVisible(index) != shown) tabs->setTabVisible(index, shown);
}

QWidget* Page(QTabWidget* tabs, QWidget* content, const char* caption) {
  auto* page = new QWidget(tabs);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  content->setParent(page);
  layout->addWidget(content);
  tabs->addTab(page, QString::fromUtf8(caption));
  return page;
}

void Log(const std::string& text) {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, text);
}

// An extraction box's caption, unit and key filter, in the order of the seven thresholds.
struct UmaBoxLook {
  const char* caption;
  const char* unit;
  bool decimal;
};
const UmaBoxLook& UmaBoxLookOf(int item, bool damSire) {
  static constexpr UmaBoxLook kLooks[] = {
      {"勝率：", "%～", true},         {"連対率：", "%～", true}, {"複勝率：", "%～", true},
      {"出走数：", "回～", false},     {"出走数：平均×", "%～", false}, {"単回率：", "%～", true},
      {"複回率：", "%～", false},
  };
  // The dam-sire's 複回率 takes decimals; the sire's only whole numbers.
  static constexpr UmaBoxLook kDamSireFukuKaiRitsu = {"複回率：", "%～", true};
  return item == 6 && damSire ? kDamSireFukuKaiRitsu : kLooks[item];
}

// The date list's height for whole rows, given `room`, the height it shares with the race list
// under it: a quarter of the room, as near to it as whole rows come, and never so much that the
// race list gets less than `raceLeast`. Counted from what the list is made of (its frame, its
// header row, the scroll bars it shows at that height), not from its last layout, which at the
// first showing has not run yet.
int DateListHeight(const platform::QtGrid& dates, int room, int raceLeast) {
  const int row = dates.ViewHeight(dates.store().DefaultRowHeight());
  if (row <= 0) return dates.height();
  const int chrome = 2 * dates.frameWidth() + dates.FrozenHeight();
  const int across = dates.horizontalHeader()->length();
  const int held = dates.store().RowCount() - dates.store().FixedRows();
  const auto rowsWith = [&](int chrome) {
    const int quarter = static_cast<int>(std::lround((room / 4.0 - chrome) / row));
    return std::max(1, std::min(quarter, (room - raceLeast - chrome) / row));
  };
  // The scroll bar across shows where the columns are wider than the list, less the bar down
  // where the rows do not all fit.
  const int barAcross = dates.horizontalScrollBar()->sizeHint().height();
  const int inside = dates.width() - 2 * dates.frameWidth();
  bool acrossShown = across > inside;
  int rows = rowsWith(chrome + (acrossShown ? barAcross : 0));
  if (!acrossShown && held > rows && across > inside - dates.verticalScrollBar()->sizeHint().width()) {
    acrossShown = true;
    rows = rowsWith(chrome + barAcross);
  }
  return chrome + (acrossShown ? barAcross : 0) + rows * row;
}

// The left column: the date list held at whole rows (DateListHeight), so that no date shows cut
// in half while the race list, scrolled anyway, has the room; the race list under it takes the
// rest. Worked out in the layout's own pass, the first showing is already whole.
class DateColumnLayout final : public QVBoxLayout {
 public:
  using QVBoxLayout::QVBoxLayout;
  void setGeometry(const QRect& rect) override {
    QVBoxLayout::setGeometry(rect);
    if (dates == nullptr || races == nullptr) return;
    const int height = DateListHeight(*dates, dates->height() + races->height(), races->minimumSizeHint().height());
    if (dates->minimumHeight() == height && dates->maximumHeight() == height) return;
    dates->setFixedHeight(height);
    QVBoxLayout::setGeometry(rect);
  }

  platform::QtGrid* dates = nullptr;
  platform::QtGrid* races = nullptr;
};

}  // namespace

TfrmDenma::TfrmDenma(QWidget* parent) : QWidget(parent) {
  setObjectName("frmDenma");
  setWindowTitle(QString::fromUtf8(kCaption));
  BuildControls();
}

TfrmDenma::~TfrmDenma() {
  if (frmDenma == this) frmDenma = nullptr;
}

void TfrmDenma::BuildControls() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* body = new QHBoxLayout();
  root->addLayout(body, 1);

  // Left: dates, races and their filters.
  pnlLeft = new QWidget(this);
  pnlLeft->setObjectName("pnlLeft");
  auto* left = new DateColumnLayout(pnlLeft);
  left->setContentsMargins(2, 2, 2, 2);
  grdKaisaibiInfo = MakeGrid(pnlLeft, "grdKaisaibiInfo", 4);
  grdKaisaibiInfo->SetRowSelect(true);
  grdRaceList = MakeGrid(pnlLeft, "grdRaceList", kRaceListCols);
  grdRaceList->SetRowSelect(true);
  const auto check = [&](const char* name, const char* caption, bool on) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), pnlLeft);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
  };
  chkDispRaceJRA = check("chkDispRaceJRA", "中央競馬のレースだけを表示", true);
  chkDispRaceNAR = check("chkDispRaceNAR", "地方競馬のレースだけを表示", true);
  chkDispRaceJusho = check("chkDispRaceJusho", "重賞だけを表示", false);
  chkHideRaceIchiran = check("chkHideRaceIchiran", "発走後しばらくしたら非表示", false);
  btnChangeWidth = new QPushButton(QString::fromUtf8("レース一覧の幅を広げる"), pnlLeft);
  btnChangeWidth->setObjectName("btnChangeWidth");
  left->addWidget(grdKaisaibiInfo);
  left->addWidget(grdRaceList, 1);
  left->dates = grdKaisaibiInfo;
  left->races = grdRaceList;
  for (QWidget* w : {static_cast<QWidget*>(chkDispRaceJRA), static_cast<QWidget*>(chkDispRaceNAR),
                     static_cast<QWidget*>(chkDispRaceJusho), static_cast<QWidget*>(chkHideRaceIchiran),
                     static_cast<QWidget*>(btnChangeWidth)})
    left->addWidget(w);
  body->addWidget(pnlLeft);
  pnlLeft->setFixedWidth(ScaledWidth(216));

  // Right: header, buttons, the card and the views.
  pnlRight = new QWidget(this);
  pnlRight->setObjectName("pnlRight");
  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(2, 2, 2, 2);
  auto* header = new QHBoxLayout();
  lblRaceUP1 = new QLabel(pnlRight);
  lblRaceUP1->setObjectName("lblRaceUP1");
  txtRaceNo = new QLabel(pnlRight);
  txtRaceNo->setObjectName("txtRaceNo");
  lblRaceUP2 = new QLabel(pnlRight);
  lblRaceUP2->setObjectName("lblRaceUP2");
  QFont big = lblRaceUP2->font();
  big.setPointSize(big.pointSize() + 3);
  big.setBold(true);
  for (QLabel* l : {lblRaceUP1, txtRaceNo, lblRaceUP2}) {
    l->setFont(big);
    header->addWidget(l);
  }
  // The race's title never sets the window's width: a longer one for the next race would
  // lay the whole card out again.
  lblRaceUP2->setMinimumWidth(1);
  header->addStretch(1);
  right->addLayout(header);
  lblRaceDown1 = new QLabel(pnlRight);
  lblRaceDown1->setObjectName("lblRaceDown1");
  // A long condition line is cut in a narrow frame rather than widening the window
  // past it; where there is room the texts show whole as ever.
  lblRaceDown1->setMinimumWidth(1);
  right->addWidget(lblRaceDown1);

  auto* buttons = new QHBoxLayout();
  const auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), pnlRight);
    b->setObjectName(name);
    buttons->addWidget(b);
    return b;
  };
  cboKakeshiki = new QComboBox(pnlRight);
  cboKakeshiki->setObjectName("cboKakeshiki");
  for (const char* k : {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"})
    cboKakeshiki->addItem(QString::fromUtf8(k));
  buttons->addWidget(cboKakeshiki);
  chkZorome = new QCheckBox(QString::fromUtf8("ｿﾞﾛ目"), pnlRight);
  chkZorome->setObjectName("chkZorome");
  buttons->addWidget(chkZorome);
  cboDispShukeiHoho = new QComboBox(pnlRight);
  cboDispShukeiHoho->setObjectName("cboDispShukeiHoho");
  for (const char* k : {"こまかい集計（コースごと）", "ふつうの集計（競馬場、芝ダート障害、距離区分ごと）",
                        "ざっくり集計（芝ダート障害、距離区分ごと）"})
    cboDispShukeiHoho->addItem(QString::fromUtf8(k));
  buttons->addWidget(cboDispShukeiHoho);
  // The widest control of the row: in a narrow frame it gives way first (its list still opens
  // whole), so that the buttons to its right stay on screen.
  cboDispShukeiHoho->setMinimumWidth(cboDispShukeiHoho->fontMetrics().horizontalAdvance(QString(12, QChar(0x3042))));
  btnOddsGet = button("btnOddsGet", "オッズ取得");
  btnSokuhoGet = button("btnSokuhoGet", "速報取得");
  btnChushutsuSet = button("btnChushutsuSet", "抽出設定を開く");
  btnUmaChushutsu = button("btnUmaChushutsu", "馬の抽出");
  btnOutputYoso = button("btnOutputYoso", "予想出力");
  btnUpload = button("btnUpload", "アップロード");
  buttons->addStretch(1);
  btnClose = button("btnClose", "閉じる");
  right->addLayout(buttons);

  // Extraction thresholds: three pages of sire and dam-sire boxes, closed at first.
  pnlUmaChushutsu = new QWidget(pnlRight);
  pnlUmaChushutsu->setObjectName("pnlUmaChushutsu");
  pnlUmaChushutsu->setFixedHeight(0);
  auto* chushutsu = new QVBoxLayout(pnlUmaChushutsu);
  chushutsu->setContentsMargins(0, 0, 0, 0);
  pagKaime = new QTabWidget(pnlUmaChushutsu);
  pagKaime->setObjectName("pagKaime");
  chushutsu->addWidget(pagKaime);
  for (int p = 0; p < 3; ++p) {
    auto* page = new QWidget(pagKaime);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    for (int side = 0; side < 2; ++side) {
      auto* group = new QGroupBox(QString::fromUtf8(side == 0 ? "父の成績" : "母父の成績"), page);
      auto* cells = new QGridLayout(group);
      cells->setContentsMargins(4, 2, 4, 2);
      cells->setVerticalSpacing(2);
      for (int item = 0; item < 7; ++item) {
        const int i = p * 14 + side * 7 + item;
        const UmaBoxLook& look = UmaBoxLookOf(item, side == 1);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromStdString(DenmaUmaBoxName(i)));
        edit->setMaxLength(4);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        InstallKeyFilter(edit, look.decimal ? PermitFloatOnly : PermitIntOnly);
        edtUma[static_cast<std::size_t>(i)] = edit;
        // Four boxes on the first line, three on the second: label, box, unit.
        const int line = item < 4 ? 0 : 1;
        const int at = (item < 4 ? item : item - 4) * 3;
        cells->addWidget(new QLabel(QString::fromUtf8(look.caption), group), line, at, Qt::AlignRight);
        cells->addWidget(edit, line, at + 1);
        cells->addWidget(new QLabel(QString::fromUtf8(look.unit), group), line, at + 2);
      }
      row->addWidget(group);
    }
    row->addStretch(1);
    static constexpr const char* kPages[] = {"１着馬", "２着馬", "３着馬"};
    pagKaime->addTab(page, QString::fromUtf8(kPages[p]));
  }
  // The two groups of boxes hold the window no wider than its frame: in a frame too narrow for
  // them the pages give way (the groups' right ends are cut) and the card's buttons stay on screen.
  pagKaime->setMinimumWidth(1);
  right->addWidget(pnlUmaChushutsu);

  auto* split = new QSplitter(Qt::Horizontal, pnlRight);
  split->setObjectName("splDenma");
  split->setChildrenCollapsible(false);
  splDenma = split;
  split->installEventFilter(this);
  grdKaisaibiInfo->installEventFilter(this);
  grdRaceList->installEventFilter(this);
  pagDenma = new QTabWidget(split);
  pagDenma->setObjectName("pagDenma");
  grdDenmaMain = MakeGrid(pagDenma, "grdDenmaMain", 22);
  // Bracket, horse number and the tick boxes stay in view while the rest scrolls.
  grdDenmaMain->store().SetFixedCols(8);
  Page(pagDenma, grdDenmaMain, "出馬表");
  pagSubInfo = new QTabWidget(split);
  pagSubInfo->setObjectName("pagSubInfo");
  grdShukeiKettoF = MakeGrid(pagSubInfo, "grdShukeiKettoF", 19);
  grdShukeiKettoMF = MakeGrid(pagSubInfo, "grdShukeiKettoMF", 19);
  grdZenso = MakeGrid(pagSubInfo, "grdZenso", 5);
  grdKettoFMF = MakeGrid(pagSubInfo, "grdKettoFMF", 9);
  grdMing = MakeGrid(pagSubInfo, "grdMing", 9);
  grdGaibuSisu = MakeGrid(pagSubInfo, "grdGaibuSisu", 19);
  grdCustomSisu = MakeGrid(pagSubInfo, "grdCustomSisu", 3);
  grdSeiseki = MakeGrid(pagSubInfo, "grdSeiseki", 14);
  grdHaito1 = MakeGrid(pagSubInfo, "grdHaito1", 4, kHaitoRows);
  grdHaito1->store().SetFixedRows(0);
  Page(pagSubInfo, grdShukeiKettoF, "父の成績");
  Page(pagSubInfo, grdShukeiKettoMF, "母父の成績");
  Page(pagSubInfo, grdZenso, "前走");
  Page(pagSubInfo, grdKettoFMF, "父と母父");
  tabMining = Page(pagSubInfo, grdMing, "マイニング");
  Page(pagSubInfo, grdGaibuSisu, "外部指数");
  Page(pagSubInfo, grdCustomSisu, "カスタム指数");
  tabSeiseki = Page(pagSubInfo, grdSeiseki, "レース結果");
  tabHaito = Page(pagSubInfo, grdHaito1, "配当");
  // The payout grid stands at the top of its page, as high as its shown rows (ShowHaito).
  tabHaito->layout()->setAlignment(grdHaito1, Qt::AlignTop);
  split->addWidget(pagDenma);
  split->addWidget(pagSubInfo);
  split->setStretchFactor(1, 1);
  right->addWidget(split, 1);

  // Bottom: the bet navigator, its totals, the odds range and the stake inputs.
  auto* navi = new QHBoxLayout();
  grdNavi = MakeGrid(pnlRight, "grdNavi", 15);
  grdNavi->setMaximumHeight(160);
  navi->addWidget(grdNavi, 1);
  auto* side = new QVBoxLayout();
  const auto small = [&](auto* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  auto* totals = new QHBoxLayout();
  txtTotalKaimeCount = small(new QLineEdit(pnlRight), "txtTotalKaimeCount");
  txtTotalKonyuKingaku = small(new QLineEdit(pnlRight), "txtTotalKonyuKingaku");
  for (QLineEdit* e : {txtTotalKaimeCount, txtTotalKonyuKingaku}) {
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(72);
  }
  totals->addWidget(new QLabel(QString::fromUtf8("点数："), pnlRight));
  totals->addWidget(txtTotalKaimeCount);
  totals->addWidget(new QLabel(QString::fromUtf8("合計："), pnlRight));
  totals->addWidget(txtTotalKonyuKingaku);
  side->addLayout(totals);
  auto* range = new QHBoxLayout();
  fraChushutsuJoken = new TfraChushutsuJoken(pnlRight);
  fraChushutsuJoken->setObjectName("fraChushutsuJoken");
  range->addWidget(fraChushutsuJoken);
  btnKaimeChushutsu = small(new QPushButton(QString::fromUtf8("買い目抽出"), pnlRight), "btnKaimeChushutsu");
  range->addWidget(btnKaimeChushutsu);
  side->addLayout(range);
  auto* stakes = new QGridLayout();
  radHaibunKinto = small(new QRadioButton(QString::fromUtf8("均等配分"), pnlRight), "radHaibunKinto");
  radHaibunKinto->setChecked(true);
  radHaibunHaraimodoshi = small(new QRadioButton(QString::fromUtf8("均等払戻"), pnlRight), "radHaibunHaraimodoshi");
  edtHaibunTanka = small(new QLineEdit(QStringLiteral("100"), pnlRight), "edtHaibunTanka");
  edtHaibunTanka->setMaxLength(6);
  edtHaibunTotalKingaku = small(new QLineEdit(QStringLiteral("1000"), pnlRight), "edtHaibunTotalKingaku");
  edtHaibunTotalKingaku->setMaxLength(7);
  for (QLineEdit* e : {edtHaibunTanka, edtHaibunTotalKingaku}) {
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(72);
  }
  lblHaibunTanka = small(new QLabel(QString::fromUtf8("配分額："), pnlRight), "lblHaibunTanka");
  lblHaibunTankaYen = small(new QLabel(QString::fromUtf8("円"), pnlRight), "lblHaibunTankaYen");
  lblHaibunTotalKingaku = small(new QLabel(QString::fromUtf8("合計額："), pnlRight), "lblHaibunTotalKingaku");
  lblHaibunTotalKingakuYen = small(new QLabel(QString::fromUtf8("円"), pnlRight), "lblHaibunTotalKingakuYen");
  stakes->addWidget(radHaibunKinto, 0, 0);
  stakes->addWidget(lblHaibunTanka, 0, 1);
  stakes->addWidget(edtHaibunTanka, 0, 2);
  stakes->addWidget(lblHaibunTankaYen, 0, 3);
  stakes->addWidget(radHaibunHaraimodoshi, 1, 0);
  stakes->addWidget(lblHaibunTotalKingaku, 1, 1);
  stakes->addWidget(edtHaibunTotalKingaku, 1, 2);
  stakes->addWidget(lblHaibunTotalKingakuYen, 1, 3);
  btnHaibun = small(new QPushButton(QString::fromUtf8("自動配分"), pnlRight), "btnHaibun");
  stakes->addWidget(btnHaibun, 0, 4, 2, 1);
  side->addLayout(stakes);
  auto* vote = new QHBoxLayout();
  btnTohyo = small(new QPushButton(QString::fromUtf8("投　票"), pnlRight), "btnTohyo");
  btnGetPatZandaka = small(new QPushButton(QString::fromUtf8("口座情報取得"), pnlRight), "btnGetPatZandaka");
  vote->addWidget(btnTohyo);
  vote->addWidget(btnGetPatZandaka);
  side->addLayout(vote);
  navi->addLayout(side);
  right->addLayout(navi);
  body->addWidget(pnlRight, 1);
  // Hidden while a date is chosen, the right side keeps its room: the left panel stays put.
  QSizePolicy rightPolicy = pnlRight->sizePolicy();
  rightPolicy.setRetainSizeWhenHidden(true);
  pnlRight->setSizePolicy(rightPolicy);

  stbDenma = new QStatusBar(this);
  stbDenma->setObjectName("stbDenma");
  stbDenma->setSizeGripEnabled(false);
  for (std::size_t i = 0; i < stbPanels.size(); ++i) {
    stbPanels[i] = new QLabel(stbDenma);
    stbDenma->addWidget(stbPanels[i], i == 2 ? 1 : 0);
  }
  root->addWidget(stbDenma);

  popMarkHorse = new QMenu(this);
  popMarkHorse->setObjectName("popMarkHorse");
  pmnSetFMFColor = popMarkHorse->addAction(QString::fromUtf8("色を設定"));
  pmnSetFMFColor->setObjectName("pmnSetFMFColor");

  // Events.
  // The lists follow the selection, by click and by the arrow keys alike.
  grdKaisaibiInfo->OnClick = [this](int, int row) {
    grdKaisaibiInfo->setProperty("scrollPending", false);
    if (row >= 1) grdKaisaibiInfoClick();
  };
  grdRaceList->OnClick = [this](int, int row) {
    grdRaceList->setProperty("scrollPending", false);
    if (row >= 1) grdRaceListClick();
  };
  grdKaisaibiInfo->store().OnGetAlignment = [](int, int row, platform::GridAlign& a) {
    a = row == 0 ? platform::GridAlign::Center : platform::GridAlign::Left;
  };
  grdRaceList->store().OnGetAlignment = [](int col, int row, platform::GridAlign& a) {
    if (row == 0 || col == 4) a = platform::GridAlign::Center;
    else if (col == 3 || col == 7 || col == 8) a = platform::GridAlign::Right;
    else a = platform::GridAlign::Left;
  };
  for (QCheckBox* box : {chkDispRaceJRA, chkDispRaceNAR, chkDispRaceJusho, chkHideRaceIchiran})
    connect(box, &QCheckBox::clicked, this, [this] { FilterClick(); });
  grdDenmaMain->OnClickCell = [this](int c, int r) { grdDenmaMainClickCell(c, r); };
  grdDenmaMain->OnDblClickCell = [this](int c, int r) { grdDenmaMainDblClickCell(c, r); };
  grdDenmaMain->OnCanEditCell = [this](int c, int r) { return grdDenmaMainCanEditCell(c, r); };
  grdKettoFMF->OnClickCell = [this](int c, int r) { grdKettoFMFClickCell(c, r); };
  grdKettoFMF->OnDblClickCell = [this](int c, int r) { grdKettoFMFDblClickCell(c, r); };
  grdShukeiKettoF->OnDblClickCell = [this](int c, int r) { grdShukeiKettoDblClickCell(true, c, r); };
  grdShukeiKettoMF->OnDblClickCell = [this](int c, int r) { grdShukeiKettoDblClickCell(false, c, r); };
  grdShukeiKettoF->OnRightClickCell = [this](int c, int r) { ColorMenuRightClick(grdShukeiKettoF, true, c, r); };
  grdShukeiKettoMF->OnRightClickCell = [this](int c, int r) { ColorMenuRightClick(grdShukeiKettoMF, false, c, r); };
  grdKettoFMF->OnRightClickCell = [this](int c, int r) { ColorMenuRightClick(grdKettoFMF, c <= 4, c, r); };
  connect(pmnSetFMFColor, &QAction::triggered, this, [this] { pmnSetFMFColorClick(); });
  connect(btnChangeWidth, &QPushButton::clicked, this, [this] { btnChangeWidthClick(); });
  connect(btnChushutsuSet, &QPushButton::clicked, this, [this] { btnChushutsuSetClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnOutputYoso, &QPushButton::clicked, this, [this] { btnOutputYosoClick(); });
  connect(btnUpload, &QPushButton::clicked, this, [this] { btnUploadClick(); });
  connect(cboKakeshiki, &QComboBox::activated, this, [this](int) { cboKakeshikiChange(); });
  connect(cboDispShukeiHoho, &QComboBox::activated, this, [this](int) { cboDispShukeiHohoChange(); });
  connect(chkZorome, &QCheckBox::clicked, this, [this] { chkZoromeClick(); });
  connect(btnUmaChushutsu, &QPushButton::clicked, this, [this] { btnUmaChushutsuClick(); });
  connect(btnHaibun, &QPushButton::clicked, this, [this] { btnHaibunClick(); });
  connect(btnTohyo, &QPushButton::clicked, this, [this] { btnTohyoClick(); });
  connect(btnGetPatZandaka, &QPushButton::clicked, this, [this] { btnGetPatZandakaClick(); });
  connect(btnSokuhoGet, &QPushButton::clicked, this, [this] { btnSokuhoGetClick(); });
  connect(btnOddsGet, &QPushButton::clicked, this, [this] { btnOddsGetClick(); });
  grdSeiseki->OnDblClickCell = [this](int, int row) {
    if (row < 1 || row >= grdSeiseki->store().RowCount()) return;
    const std::int64_t h = CellIntOr0(grdSeiseki->store(), 2, row);
    if (h < 1 || h > 24) return;
    const _SeisekiInfo& s = SeisekiInfo[static_cast<std::size_t>(h)];
    OpenNamedHorse(s.Bamei, s.KettoTorokuBango);
  };
  grdSeiseki->OnClickCell = [this](int, int row) {
    if (row >= 1 && row < grdSeiseki->store().RowCount()) SyncRowColor(1, row, static_cast<int>(CellIntOr0(grdSeiseki->store(), 2, row)));
  };
  for (platform::QtGrid* grid : {grdShukeiKettoF, grdShukeiKettoMF, grdZenso, grdMing, grdGaibuSisu, grdCustomSisu}) {
    grid->OnClickCell = [this](int, int row) {
      if (Race != nullptr && row >= 1 && row <= Race->EntryCount()) SyncRowColor(0, row, row);
    };
  }
  connect(btnKaimeChushutsu, &QPushButton::clicked, this, [this] { btnKaimeChushutsuClick(); });
  connect(radHaibunKinto, &QRadioButton::clicked, this, [this] { radHaibunKintoClick(); });
  connect(radHaibunHaraimodoshi, &QRadioButton::clicked, this, [this] { radHaibunHaraimodoshiClick(); });
  grdDenmaMain->OnCheckBoxClick = [this](int c, int r, bool checked) { grdDenmaMainCheckBoxClick(c, r, checked); };
  grdNavi->OnCanEditCell = [this](int c, int r) { return r >= 1 && r < grdNavi->store().RowCount() && (c == 0 || c == 4); };
  grdNavi->OnGetEditorType = [](int c, int r) {
    return r >= 1 && c == 4 ? platform::GridEditor::PositiveNumber : platform::GridEditor::Text;
  };
  grdNavi->OnCellValidate = [this](int c, int r, std::string& value) { return grdNaviCellValidate(c, r, value); };
  grdNavi->AdvanceOnEnter = true;
  grdNavi->OnCheckBoxClick = [this](int, int, bool) { CalcNaviTotal(); };
  grdNavi->store().OnGetAlignment = [](int col, int row, platform::GridAlign& a) {
    a = row == 0 || col <= 2 ? platform::GridAlign::Center : platform::GridAlign::Right;
  };
  grdNavi->store().OnGetCellColor = [this](int col, int row, platform::GridCellStyle& style) {
    if (row >= 1) style.background = NaviCellColor(grdNavi->store(), col, row, HasPayouts(), HaitoKaime);
  };
  for (platform::QtGrid* grid : {grdShukeiKettoF, grdShukeiKettoMF}) {
    platform::Grid& g = grid->store();
    g.OnGetAlignment = [](int col, int row, platform::GridAlign& a) { a = ShukeiKettoAlignment(col, row); };
    g.OnGetCellColor = [&g](int col, int row, platform::GridCellStyle& style) { ShukeiKettoCellStyle(g, col, row, style); };
  }
  SetResultViewEvents();
  radHaibunKintoClick();
}

std::string TfrmDenma::Caption() const { return windowTitle().toStdString(); }

QWidget* TfrmDenma::TopWindow() { return FrameWindowOf(this); }

std::vector<platform::QtGrid*> TfrmDenma::HorseGrids() const {
  return {grdDenmaMain, grdShukeiKettoF, grdShukeiKettoMF, grdZenso, grdMing, grdKettoFMF, grdGaibuSisu, grdCustomSisu};
}

// ---- Life -------------------------------------------------------------------------------------

void TfrmDenma::FormCreate() {
  Log("生成");
  Ready = false;
  PhaseTimes.fill(std::chrono::milliseconds{0});
  TotalStart = platform::Clock::Elapsed();
  // Sized for the index catalogue loaded at start (none in a program without indices).
  Race = std::make_unique<TRace>(0, Sisu != nullptr ? Sisu->SisuCount() : 0);
  TohyoKaime = std::make_unique<TTohyoKaime>();
  if (frmProgress != nullptr) {
    frmProgress->Start("表示準備中", false, false);
    frmProgress->lblMessage2->setVisible(false);
  }
  HideRight(true);
  // A race database that is not open (or fails under the first queries) gives one message
  // naming it; the card stays empty instead of waiting under the progress window.
  try {
    if (dmdKV == nullptr || !dmdKV->conRace.IsOpen()) throw std::runtime_error("the race database is not open");
    StartPhase(0);
    const int loaded = LoadKaisaiList();
    EndPhase();
    if (loaded == 0) {
      StartPhase(1);
      ShowKaisaiList();
      EndPhase();
      StartPhase(2);
      SelectKaisaiDate();
      EndPhase();
      grdKaisaibiInfoClick();
    }
  } catch (const std::exception& e) {
    if (frmProgress != nullptr && frmProgress->isVisible()) frmProgress->close();
    const std::string file =
        Config != nullptr ? (std::filesystem::path(Config->DatabaseDir) / Config->RaceDbFile).string() : std::string();
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "出馬表 - 生成", e.what(), file);
    platform::ShowError("レースデータベース「" + file + "」を読み込めないため、出馬表を表示できません。\r\n"
                        "ソフトを再起動しても直らない場合は、データベースのファイルをバックアップから戻してください。");
  }
  // Without a date no race opens, so nothing else would close the progress window.
  if (frmProgress != nullptr && frmProgress->isVisible()) frmProgress->close();
  frmSetColorOne = new TfrmSetColorOne(this);
  TMainFrame* frame = MainFrame();
  const bool operatorMode = frame != nullptr && frame->IsOperatorMode();
  if (operatorMode) WritePhaseReport();
  btnOutputYoso->setVisible(operatorMode);
  btnUpload->setVisible(operatorMode);
}

void TfrmDenma::FormClose() {
  if (closed_) return;
  closed_ = true;
  Log("終了");
  if (Config != nullptr) {
    QWidget* top = TopWindow();
    const bool maximized = top->isMaximized();
    if (!maximized && !top->isMinimized()) {
      Config->FormDenmaHeight = top->height();
      Config->FormDenmaWidth = top->width();
    }
    Config->ChildFormMaximize = maximized;
    Config->DenmaWidth = UnscaledWidth(pagDenma->width());
    SaveScreenSettings();
    Config->SaveSettings();
  }
  Race.reset();
  delete frmSetColorOne;
  frmSetColorOne = nullptr;
}

void TfrmDenma::closeEvent(QCloseEvent* event) {
  if (uploading_) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TfrmDenma::btnCloseClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(Caption(), "「閉じる」ボタン");
  TopWindow()->close();
}

// ---- Phases -----------------------------------------------------------------------------------

void TfrmDenma::StartPhase(int phase) {
  phaseNo_ = phase >= 0 && phase < static_cast<int>(PhaseTimes.size()) ? phase : 0;
  phaseStart_ = platform::Clock::Elapsed();
}

void TfrmDenma::EndPhase() {
  PhaseTimes[static_cast<std::size_t>(phaseNo_)] += platform::Clock::Elapsed() - phaseStart_;
}

// ---- Meeting dates ----------------------------------------------------------------------------

platform::Date TfrmDenma::GetLatestKaisaiDate() {
  const platform::Date today = platform::Clock::Today();
  const std::optional<platform::Date> newest = QueryLatestKaisaiDate(dmdKV->conRace, today);
  if (newest) return *newest;
  platform::ShowWarning(kNoRace);
  return platform::Date{std::chrono::sys_days{today} - std::chrono::days{1}};
}

int TfrmDenma::LoadKaisaiList() {
  const platform::Date base = KaisaiBaseDate(GetLatestKaisaiDate(), platform::Clock::Today());
  KaisaiList = QueryKaisaiList(dmdKV->conRace, base, Config != nullptr ? Config->KaisaiFromDate : 30);
  if (KaisaiList.empty()) {
    platform::ShowWarning(kNoRace);
    return kRaceNotFound;
  }
  return 0;
}

void TfrmDenma::ShowKaisaiList() {
  platform::Grid& g = grdKaisaibiInfo->store();
  platform::GridUpdate guard(g);
  g.ClearToHeader();
  g.SetCells(0, 0, "開催日");
  g.SetCells(1, 0, "重賞");
  g.SetRowCount(static_cast<int>(KaisaiList.size()) + 1);
  for (std::size_t i = 0; i < KaisaiList.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    g.SetCells(0, row, FormatKaisaiDate(KaisaiList[i].KaisaiDate));
    g.SetCells(1, row, KaisaiList[i].JushoNames);
    g.SetCells(2, row, KaisaiList[i].KeibajoCodes);
    g.SetCells(3, row, FormatShortDate(KaisaiList[i].KaisaiDate));
  }
  const int widths[] = {80, 200, 0, 0};
  for (int c = 0; c < 4; ++c) g.SetColWidths(c, widths[c]);
}

void TfrmDenma::SelectKaisaiDate() {
  if (KaisaiList.empty()) return;
  grdKaisaibiInfo->SelectRow(SelectKaisaiIndex(KaisaiList, platform::Clock::Today()) + 1);
  ShowChosenRow(grdKaisaibiInfo);
}

void TfrmDenma::grdKaisaibiInfoClick() {
  // The date list takes no input until the end (and again at every exit); its controls are not
  // disabled for it, which would walk and repaint them all.
  platform::InputLock lock;
  lock.Lock({grdKaisaibiInfo});
  if (Ready) SaveScreenSettings();
  KaisaiIndex = grdKaisaibiInfo->Row();
  if (grdKaisaibiInfo->store().RowCount() <= 1 || KaisaiIndex < 1 ||
      KaisaiIndex > static_cast<int>(KaisaiList.size()))
    return;
  const platform::Date date = KaisaiList[static_cast<std::size_t>(KaisaiIndex - 1)].KaisaiDate;
  StartPhase(3);
  LoadRaceList(date);
  EndPhase();
  StartPhase(4);
  ShowRaceList();
  EndPhase();
  HideRight(true);
  if (Config != nullptr) Config->LastSokuhoGetTime = platform::StartOf(date);
  SelectRaceRow();
  if (grdRaceList->store().RowCount() > 1) grdRaceListClick();
}

// ---- Races ------------------------------------------------------------------------------------

int TfrmDenma::LoadRaceList(platform::Date date) {
  RaceList = QueryRaceList(dmdKV->conRace, date, Config != nullptr ? Config->RaceDispOrderIndex : 0);
  if (RaceList.empty()) {
    platform::ShowWarning(kNoRace);
    return kRaceNotFound;
  }
  return 0;
}

void TfrmDenma::ShowRaceList() {
  platform::Grid& g = grdRaceList->store();
  platform::GridUpdate guard(g);
  g.ClearToHeader();
  static constexpr const char* kHeaders[kRaceListCols] = {"日付", "場", "場", "R", "発走", "レース名", "",
                                                          "距離", "頭", "種別", "", "", "条件"};
  for (int c = 0; c < kRaceListCols; ++c) {
    g.SetCells(c, 0, kHeaders[c]);
    g.SetColWidths(c, kRaceListWidths[static_cast<std::size_t>(c)]);
  }
  RaceListFilter filter;
  filter.showJRA = chkDispRaceJRA->isChecked();
  filter.showNAR = chkDispRaceNAR->isChecked();
  filter.jushoOnly = chkDispRaceJusho->isChecked();
  filter.hideAfter = chkHideRaceIchiran->isChecked();
  filter.jokenNN = Config != nullptr ? Config->RaceDispJokenNN : "30";
  filter.now = platform::Clock::Now();
  for (const RaceListItem& item : RaceList) {
    if (!IsRaceListed(item, filter)) continue;
    const int row = g.AddRow();
    const auto cells = RaceListRow(item);
    for (int c = 0; c < kRaceListCols; ++c) g.SetCells(c, row, cells[static_cast<std::size_t>(c)]);
  }
}

void TfrmDenma::SelectRaceRow() {
  const platform::Grid& g = grdRaceList->store();
  if (g.RowCount() <= 1) return;
  const platform::Date today = platform::Clock::Today();
  bool racingDay = false;
  for (const RaceListItem& item : RaceList) racingDay = racingDay || item.KaisaiDate == today;
  std::vector<std::string> postTimes;
  for (int r = 1; r < g.RowCount(); ++r) postTimes.push_back(g.Cells(4, r));
  const auto tod = std::chrono::duration_cast<std::chrono::minutes>(platform::TimeOfDay(platform::Clock::Now()));
  char now[8];
  std::snprintf(now, sizeof now, "%.2d%.2d", static_cast<int>(tod.count() / 60), static_cast<int>(tod.count() % 60));
  RaceIndex = SelectRaceRowIndex(postTimes, racingDay, now);
  grdRaceList->SelectRow(RaceIndex);
  ShowChosenRow(grdRaceList);
}

void TfrmDenma::FilterClick() {
  ShowRaceList();
  HideRight(true);
  SelectRaceRow();
  if (grdRaceList->store().RowCount() > 1) grdRaceListClick();
}

void TfrmDenma::grdRaceListClick() {
  // The date and race lists take no input until the end, as the date list above. Nothing is
  // disabled, so the list keeps the keyboard and the arrow keys go on to the next race.
  platform::InputLock lock;
  lock.Lock({grdKaisaibiInfo, grdRaceList});
  if (Ready) SaveScreenSettings();
  const platform::Grid& g = grdRaceList->store();
  const int row = grdRaceList->Row();
  if (row < 1 || row >= g.RowCount()) return;
  RaceIndex = row;
  const std::optional<platform::Date> date = TryStrToDate(g.Cells(0, row));
  if (!date) return;
  const std::optional<std::int32_t> number = TryStrToInt(g.Cells(3, row));
  // The switch leaves the windows locked and the click unlocks them once the extraction has
  // ticked the card and the stakes are set: messages go through, and the window is painted,
  // once, with the card as the user is to see it.
  struct Unlock {
    TfrmDenma* f;
    ~Unlock() {
      f->unlockAfterClick_ = false;
      try {
        f->UnlockScreen();
      } catch (...) {
        f->screenLock_.Unlock();
      }
    }
  } unlock{this};
  unlockAfterClick_ = true;
  try {
    RaceChange(g.Cells(1, row), number ? *number : 1, *date);
  } catch (const ShukeiFileError&) {
    // Logged by the statistics view; the switch has restored the window and its run ends here.
    return;
  }
  StartPhase(10);
  btnUmaChushutsuClick();
  EndPhase();
  StartPhase(11);
  DistributeStake(false);
  EndPhase();
}

void TfrmDenma::HideRight(bool hide) { pnlRight->setVisible(!hide); }

void TfrmDenma::ApplyDenmaWidth() {
  // Before the window is laid out the splitter has no room to give: the width waits for it.
  const int width = denmaWidthToApply_;
  if (width <= 0 || splDenma->width() <= width + splDenma->handleWidth()) return;
  denmaWidthToApply_ = -1;
  splDenma->setSizes({width, splDenma->width() - width - splDenma->handleWidth()});
}

void TfrmDenma::ShowChosenRow(platform::QtGrid* list) {
  list->scrollTo(list->currentIndex());
  // Before the window is laid out the list cannot scroll: it does once it gets its size.
  list->setProperty("scrollPending", true);
}

bool TfrmDenma::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Resize && event->type() != QEvent::Show) return QWidget::eventFilter(watched, event);
  if (watched == splDenma && denmaWidthToApply_ > 0) {
    QMetaObject::invokeMethod(this, [this] { ApplyDenmaWidth(); }, Qt::QueuedConnection);
  }
  for (platform::QtGrid* list : {grdKaisaibiInfo, grdRaceList}) {
    // Until the user picks a row himself, the chosen one stays in view as the window is laid out.
    if (watched == list && list->property("scrollPending").toBool()) {
      QMetaObject::invokeMethod(
          list,
          [list] {
            if (list->isVisible() && list->property("scrollPending").toBool()) list->scrollTo(list->currentIndex());
          },
          Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The panel widths kept in the settings are pixels of the font the grids' widths were laid out
// for; shown, they grow with the grids' font.
int TfrmDenma::ScaledWidth(int width) const {
  return static_cast<int>(std::lround(width * grdRaceList->FontRatio()));
}

int TfrmDenma::UnscaledWidth(int width) const {
  return static_cast<int>(std::lround(width / grdRaceList->FontRatio()));
}

// ---- Screen lock ------------------------------------------------------------------------------

// The two windows take no input meanwhile; their controls keep their own enabled state, so
// nothing is walked or repainted for the lock itself.
void TfrmDenma::LockScreen() {
  screenLock_.Lock({TopWindow(), MainFrameWindow()});
  platform::ProcessMessages();
}

void TfrmDenma::UnlockScreen() {
  screenLock_.Unlock();
  platform::ProcessMessages();
}

// ---- The race switch --------------------------------------------------------------------------

void TfrmDenma::RaceChange(const std::string& keibajoCode, int raceNo, platform::Date date) {
  // Whatever happens below, the window and the frame end unlocked and usable.
  struct Restore {
    TfrmDenma* f;
    bool cursor = false;
    ~Restore() {
      f->inRaceChange_ = false;
      if (cursor) platform::Dialogs().EndWaitCursor();
      f->pagDenma->setVisible(true);
      if (frmProgress != nullptr && (!f->Ready || frmProgress->isVisible())) frmProgress->close();
      f->cboKakeshiki->setEnabled(true);
      f->btnOddsGet->setEnabled(true);
      f->btnSokuhoGet->setEnabled(true);
      f->HideRight(false);
      f->Ready = true;
      // Last, so that the messages let through paint the window as it stays.
      if (f->unlockAfterClick_) return;
      try {
        f->UnlockScreen();
      } catch (...) {
        // A failure while letting messages through must not leave the window locked.
        f->screenLock_.Unlock();
      }
    }
  } restore{this};

  Log("RaceChange");
  inRaceChange_ = true;
  platform::ProcessMessages();
  platform::Dialogs().BeginWaitCursor();
  restore.cursor = true;
  cboKakeshiki->setEnabled(false);
  grdNavi->store().ClearToHeader();
  NaviSelectedCount = 0;
  txtTotalKaimeCount->clear();
  txtTotalKonyuKingaku->clear();
  ClearHaitoKaime();
  PendingColor = {};
  LockScreen();

  const bool central = !IsLocalCourse(keibajoCode);
  TRace& race = *Race;
  StartPhase(5);
  race.SetRace(keibajoCode, static_cast<std::uint8_t>(raceNo >= 0 && raceNo <= 255 ? raceNo : 0), date);
  race.LoadRaceInfo();
  race.LoadDenma();
  race.LoadKakoSeiseki(5);
  EndPhase();

  StartPhase(6);
  const platform::DateTime now = platform::Clock::Now();
  if (Config != nullptr &&
      ShouldFetchSokuho(Config->AutoSokuhoDataGet, Config->SokuhoDataGetInterval, Config->LastSokuhoGetTime, now,
                        race.DataKubun)) {
    if (!Ready && frmProgress != nullptr) frmProgress->Start("速報データ取得", false, false);
    FetchSokuho();
    race.LoadRaceInfo();
    race.LoadDenma();
    Config->LastSokuhoGetTime = now;
  }
  race.LoadSokuhoTenkoBaba();
  race.LoadSokuhoUma();
  EndPhase();

  StartPhase(7);
  if (central) race.LoadBakenOddsJRA(1);
  else race.LoadBakenOddsNAR(1);
  // A fetch lets messages through, which would paint the card half filled: the odds and mining
  // of a past race have nothing left to fetch, and it goes without.
  const bool served = SokuhoServed(race.KaisaiDate, platform::Clock::Today());
  if (served && Config != nullptr && ShouldFetchOdds(Config->AutoSokuhoOddsGet, race.OddsDataKubun)) {
    if (!Ready && frmProgress != nullptr) frmProgress->Start("速報オッズ取得", false, false);
    btnOddsGetClick();
  }
  EndPhase();

  PrepareRows();
  // Emptying a label, even an empty one, lays the status bar out and repaints it.
  if (!stbPanels[1]->text().isEmpty()) stbPanels[1]->clear();
  // The card's layout and its bet-type columns reach the view as one change: the pick columns'
  // widths would otherwise go to the layout's and back on every switch, repainting the card.
  std::optional<platform::GridUpdate> cardLayout(std::in_place, grdDenmaMain->store());
  SetGridLayout();

  StartPhase(8);
  if (central) race.LoadUmaInfoJRA();
  else race.LoadUmaInfoNAR();
  SetKeitoColorF();
  SetKeitoColorMF();
  race.LoadHanshokuInfo();
  EndPhase();

  ShowTab(pagSubInfo, tabMining, central);
  if (central) {
    race.LoadMiningTime();
    race.LoadMiningTaisen();
    if (served && NeedsSokuhoMining(race.DmDataKubun, race.DmLoaded != 0, race.TmDataKubun, race.TmLoaded != 0)) {
      FetchSokuhoMining();
      race.LoadMiningTime();
      race.LoadMiningTaisen();
    }
    ShowMining();
  }
  // An index file that cannot be read costs that index only: the failure is reported as the
  // program-wide handler reports one (a beep and a log line), and the card is shown without it.
  const auto loadIndex = [](auto load) {
    try {
      load();
    } catch (const std::exception& e) {
      QApplication::beep();
      if (ErrorLog != nullptr) ErrorLog->AddLine(e.what());
    }
  };
  loadIndex([&race] { race.LoadGaibuSisu(); });
  ShowGaibuSisu();
  loadIndex([&race] { race.LoadSisuFWS(); });
  ShowCustomSisu();
  ShowRaceHeader();
  ShowDenma();
  ShowZenso();
  ShowBataiju();
  ReloadOdds();
  LoadScreenSettings();
  SetSelectColumns(cboKakeshiki->currentIndex() + 1);
  cardLayout.reset();
  pagDenma->setVisible(true);
  cboKakeshiki->setVisible(true);

  const bool noResults = race.DataKubun == "2" || race.DataKubun == "9";
  if (!noResults) {
    LoadSeiseki();
    ShowSeiseki();
    ShowHaito();
  }
  // Read before the tabs go: hiding the page shown brings up its neighbour instead.
  const bool onResults = pagSubInfo->currentWidget() == tabSeiseki || pagSubInfo->currentWidget() == tabHaito;
  ShowTab(pagSubInfo, tabSeiseki, !noResults);
  ShowTab(pagSubInfo, tabHaito, !noResults);
  const int placeWidth = noResults ? 0 : 32;
  grdShukeiKettoF->store().SetColWidths(3, placeWidth);
  grdShukeiKettoMF->store().SetColWidths(3, placeWidth);
  grdMing->store().SetColWidths(1, placeWidth);
  grdKettoFMF->store().SetColWidths(0, placeWidth);
  grdGaibuSisu->store().SetColWidths(0, placeWidth);
  grdCustomSisu->store().SetColWidths(0, placeWidth);
  if (!Ready) {
    pagSubInfo->setCurrentIndex(0);
    // The card starts at the kept width; the user moves the splitter from there.
    const int width = DenmaPageWidth(Config != nullptr ? Config->DenmaWidth : 384);
    denmaWidthToApply_ = ScaledWidth(width);
    ApplyDenmaWidth();
  }
  if (race.DataKubun == "2" && onResults) pagSubInfo->setCurrentIndex(0);

  StartPhase(9);
  ShowShukeiKetto();
  ShowKettoFMF();
  EndPhase();
  if (!Ready) {
    pnlUmaChushutsu->setFixedHeight(0);
    btnChushutsuSet->setText(QString::fromUtf8("抽出設定を開く"));
  }
}

void TfrmDenma::PrepareRows() {
  const TRace& race = *Race;
  const int n = race.EntryCount();
  for (platform::QtGrid* grid : HorseGrids()) {
    platform::Grid& g = grid->store();
    platform::GridUpdate guard(g);
    g.SplitAllCells();
    g.ClearToHeader();
    g.SetRowCount(n + 1);
  }
  // The result and payout views are refilled by their own views; nothing of the last race stays.
  grdSeiseki->store().ClearToHeader();
  grdHaito1->store().ClearNormalCells();
  platform::Grid& g = grdDenmaMain->store();
  platform::GridUpdate guard(g);
  for (int row = 1; row <= n; ++row) {
    for (int c : {0, 3, 4, 5, 6, 7}) g.AddCheckBox(c, row, false);
    g.SetCells(2, row, std::to_string(row));
  }
  for (int row = 1; row <= n;) {
    const int waku = race.Member[static_cast<std::size_t>(row)].Wakuban;
    int last = row;
    while (last + 1 <= n && race.Member[static_cast<std::size_t>(last + 1)].Wakuban == waku) ++last;
    g.SetCells(1, row, std::to_string(waku));
    if (last > row) {
      for (int c : {0, 1, 6, 7}) g.MergeCells(c, row, 1, last - row + 1);
    }
    row = last + 1;
  }
}

// ---- Window commands and the outside horse database -------------------------------------------

void TfrmDenma::btnChangeWidthClick() {
  if (btnChangeWidth->text() == QString::fromUtf8("レース一覧の幅を広げる")) {
    pnlLeft->setFixedWidth(ScaledWidth(416));
    btnChangeWidth->setText(QString::fromUtf8("レース一覧の幅を狭める"));
  } else {
    pnlLeft->setFixedWidth(ScaledWidth(216));
    btnChangeWidth->setText(QString::fromUtf8("レース一覧の幅を広げる"));
  }
}

void TfrmDenma::btnChushutsuSetClick() {
  if (btnChushutsuSet->text() == QString::fromUtf8("抽出設定を開く")) {
    pnlUmaChushutsu->setFixedHeight(136);
    btnChushutsuSet->setText(QString::fromUtf8("抽出設定を閉じる"));
    pagKaime->setCurrentIndex(0);
  } else {
    pnlUmaChushutsu->setFixedHeight(0);
    btnChushutsuSet->setText(QString::fromUtf8("抽出設定を開く"));
  }
}

void TfrmDenma::OpenHorsePage(std::int64_t number) {
  const std::string base = platform::PlatformIni::Current().File().ReadString("Net", "HorseDbBaseUrl", "");
  const std::string url = HorsePageUrl(base, number);
  if (url.empty()) {
    platform::ShowWarning("ページのアドレスが設定されていません（platform.ini）");
    return;
  }
  LastOpenedUrl = url;
  // Tests set no browser: the offscreen platform opens nothing.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

// ---- Opening from the frame -------------------------------------------------------------------

TfrmDenma* ShowFrmDenma() {
  TMainFrame* frame = MainFrame();
  QMdiArea* area = frame != nullptr ? frame->FrameMdiArea() : nullptr;
  if (frmDenma != nullptr) {
    if (QMdiSubWindow* sub = SubWindowOf(frmDenma); sub != nullptr && area != nullptr) area->setActiveSubWindow(sub);
    frmDenma->raise();
    return frmDenma;
  }
  auto* form = new TfrmDenma();
  frmDenma = form;
  if (area != nullptr) {
    ShowInFrame(form, true);
  } else {
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->showMaximized();
  }
  form->FormCreate();
  return form;
}
