/*
 * Measures a chosen index over the races that match the conditions and shows the counts in a grid,
 * with deviations from the total in red or blue. btnSimulateClick leads the run: CheckJoken,
 * SaveJoken, SearchRace, CalcSeido, ShowSeido and ColorSeido, in that order. CheckJoken leaves the
 * checked ranges in kyori_, tosu_ and raceNo_ for SearchRace, and CalcSeido leaves its counts in
 * shukei_ for display. marks_ runs parallel to the grid rows and is read when a cell is painted.
 * ConfigMakeSisu keeps the conditions between sessions, loaded at the end of the constructor and
 * saved at each run and on close.
 */
#include "indices/FormMakeSisu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <optional>
#include <typeinfo>

#include "core/UnitGeneralForms.h"
#include "core/ClassConfig.h"
#include "core/ClassConfigMakeSisu.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormKeyFilter.h"
#include "core/FormProgress.h"
#include "core/RightEdit.h"
#include "indices/FormIndicesParts.h"
#include "indices/UnitKijunTime.h"
#include "indices/UnitSeidoRun.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/QtGrid.h"
#include "platform/RunPace.h"
#include "race/ClassRaceSearch.h"
#include "race/ClassSisu.h"
#include "statistics/FormShukeiParts.h"
#include "statistics/UnitShukeiDisplay.h"

namespace {

constexpr const char* kCaption = "指数作成";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

constexpr const char* kCheckProcess = "馬券購入シミュレーション - 検索条件チェック";

// The Ban'ei correction coefficients: caption, tick key and value key (ten-thousandths).
struct CoefficientKey {
  const char* caption;
  // Pointers to members: a table row names its tick and its value without an object, and LoadJoken
  // and SaveJoken apply them to the settings with c.*, so one loop serves every coefficient.
  bool TConfigMakeSisu::*enabled;
  std::int64_t TConfigMakeSisu::*value;
};
// Its four rows take places 0 to 3 in coefficientChecks_ and coefficientBoxes_. A row may be added
// freely as long as both tables are walked in the same order everywhere.
constexpr CoefficientKey kKakoKeys[] = {
    {"１００．馬場補正係数", &TConfigMakeSisu::KakoHoseiSuibunKeisuBaneiEnabled, &TConfigMakeSisu::KakoHoseiSuibunKeisuBanei},
    {"１１２．馬番補正係数", &TConfigMakeSisu::KakoHoseiUmabanKeisuBaneiEnabled, &TConfigMakeSisu::KakoHoseiUmabanKeisuBanei},
    {"１５０．斤量補正係数", &TConfigMakeSisu::KakoHoseiKinryoKeisuBaneiEnabled, &TConfigMakeSisu::KakoHoseiKinryoKeisuBanei},
    {"１６０．騎手補正係数", &TConfigMakeSisu::KakoHoseiKisyuKeisuBaneiEnabled, &TConfigMakeSisu::KakoHoseiKisyuKeisuBanei},
};
// These three rows follow those of kKakoKeys and take places 4 to 6 in the widget vectors.
constexpr CoefficientKey kKonkaiKeys[] = {
    {"２１２．馬番補正係数", &TConfigMakeSisu::KonkaiHoseiUmabanKeisuBaneiEnabled, &TConfigMakeSisu::KonkaiHoseiUmabanKeisuBanei},
    {"２５０．斤量補正係数", &TConfigMakeSisu::KonkaiHoseiKinryoKeisuBaneiEnabled, &TConfigMakeSisu::KonkaiHoseiKinryoKeisuBanei},
    {"２３０．騎手補正係数", &TConfigMakeSisu::KonkaiHoseiKisyuKeisuBaneiEnabled, &TConfigMakeSisu::KonkaiHoseiKisyuKeisuBanei},
};


TRightEdit* Box(QWidget* parent, const char* name, int length, KeyFilter filter = PermitIntOnly) {
  auto* box = new TRightEdit(parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setMaxLength(length);
  // The width follows the permitted length: 4 characters give 14 * 4 + 16 = 72 pixels, 2 give 44.
  box->setFixedWidth(14 * length + 16);
  InstallKeyFilter(box, filter);
  return box;
}

QComboBox* Combo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromUtf8(name));
  c->setMinimumWidth(110);
  return c;
}

void Fill(QComboBox* combo, const TComboList& list) {
  combo->clear();
  for (const std::string& item : list.Items) combo->addItem(Q(item));
  // Adding to an empty combo box selects its first item, so the selection is removed again here;
  // callers that want a default choose it themselves.
  combo->setCurrentIndex(-1);
}

// The whole trimmed text must be a number: " 12" gives 12, while an empty text or "1a" gives the
// fallback.
int IntOr(const QString& text, int fallback) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// The distinct index names of the catalogue (the name before "「"), in catalogue order.
std::vector<std::string> SisuKindNames() {
  std::vector<std::string> names;
  if (Sisu == nullptr) return names;
  for (int i = 0; i < Sisu->SisuCount(); ++i) {
    std::string name;
    Sisu->GetSisuName(i, name);
    // A name without the bracket stays whole, because find then returns npos and substr takes
    // everything.
    name = name.substr(0, name.find("「"));
    // Several catalogue items can share a name before the bracket; the first one fixes its place
    // in the list.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// Year, month and day are zero-padded to eight characters, 5 March 2025 being "20250305".
// btnOutputClick cuts the text at fixed places and relies on this.
std::string Yyyymmdd(platform::Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

}  // namespace

TfrmMakeSisu::TfrmMakeSisu(QWidget* parent) : QWidget(parent) {
  StartIndicesWindow(this, "frmMakeSisu", kCaption);
  auto* top = new QVBoxLayout(this);
  pages = new QTabWidget(this);
  top->addWidget(pages, 1);

  // ---- メイン
  auto* main = new QWidget(pages);
  auto* mainLayout = new QVBoxLayout(main);
  auto* upper = new QHBoxLayout;
  auto* search = new QGroupBox(QStringLiteral("レース検索条件"), main);
  auto* searchLayout = new QVBoxLayout(search);
  const auto dates = BuildShukeiDateBoxes(search, searchLayout);
  edtYYYY1 = dates[0], edtMM1 = dates[1], edtDD1 = dates[2];
  edtYYYY2 = dates[3], edtMM2 = dates[4], edtDD2 = dates[5];
  auto* combos = new QGridLayout;
  // Label and combo box take two grid columns together: col 2 puts the label in column 4 and the
  // box in column 5.
  const auto addCombo = [&](int row, int col, const char* label, QComboBox* c) {
    combos->addWidget(new QLabel(QString::fromUtf8(label), search), row, col * 2);
    combos->addWidget(c, row, col * 2 + 1);
  };
  cboTohyoArea = Combo(search, "cboTohyoArea");
  cboJomei = Combo(search, "cboJomei");
  cboTrack = Combo(search, "cboTrack");
  cboShubetsu = Combo(search, "cboShubetsu");
  cboJoken = Combo(search, "cboJoken");
  cboJuryo = Combo(search, "cboJuryo");
  addCombo(0, 0, "投票場所：", cboTohyoArea);
  addCombo(0, 1, "競馬場：", cboJomei);
  addCombo(0, 2, "トラック：", cboTrack);
  addCombo(1, 0, "競走種別：", cboShubetsu);
  addCombo(1, 1, "競走条件：", cboJoken);
  addCombo(1, 2, "重量種別：", cboJuryo);
  searchLayout->addLayout(combos);

  auto* kyori = new QHBoxLayout;
  kyori->addWidget(new QLabel(QStringLiteral("距離："), search));
  edtKyori1 = Box(search, "edtKyori1", 4);
  lblKyori1 = new QLabel(search);
  edtKyori2 = Box(search, "edtKyori2", 4);
  chkKyoriRange = new QCheckBox(QStringLiteral("範囲"), search);
  for (QWidget* w : std::initializer_list<QWidget*>{edtKyori1, lblKyori1, edtKyori2, chkKyoriRange}) kyori->addWidget(w);
  kyori->addSpacing(16);
  kyori->addWidget(new QLabel(QStringLiteral("馬場状態："), search));
  static const char* const kBaba[4] = {"良", "稍重", "重", "不良"};
  // The position in this array is also the meaning elsewhere: index 0 to 3 matches
  // SeidoJokenBabaJotai1 to 4 in the settings and joken.Baba in the run.
  for (std::size_t i = 0; i < 4; ++i) {
    chkBabaJotai[i] = new QCheckBox(QString::fromUtf8(kBaba[i]), search);
    chkBabaJotai[i]->setObjectName(QStringLiteral("chkBabaJotai%1").arg(i + 1));
    kyori->addWidget(chkBabaJotai[i]);
  }
  kyori->addStretch();
  searchLayout->addLayout(kyori);

  auto* tosu = new QHBoxLayout;
  tosu->addWidget(new QLabel(QStringLiteral("頭数："), search));
  edtTosu1 = Box(search, "edtTosu1", 2);
  lblTosu1 = new QLabel(QStringLiteral("頭"), search);
  edtTosu2 = Box(search, "edtTosu2", 2);
  lblTosu2 = new QLabel(QStringLiteral("頭"), search);
  chkTosuRange = new QCheckBox(QStringLiteral("範囲"), search);
  for (QWidget* w : std::initializer_list<QWidget*>{edtTosu1, lblTosu1, edtTosu2, lblTosu2, chkTosuRange}) tosu->addWidget(w);
  tosu->addSpacing(16);
  tosu->addWidget(new QLabel(QStringLiteral("レース："), search));
  edtRaceNo1 = Box(search, "edtRaceNo1", 2);
  edtRaceNo2 = Box(search, "edtRaceNo2", 2);
  tosu->addWidget(edtRaceNo1);
  tosu->addWidget(new QLabel(QStringLiteral("R ～"), search));
  tosu->addWidget(edtRaceNo2);
  tosu->addWidget(new QLabel(QStringLiteral("R"), search));
  tosu->addSpacing(16);
  tosu->addWidget(new QLabel(QStringLiteral("充足率："), search));
  edtJusokuRitsu1 = Box(search, "edtJusokuRitsu1", 3);
  edtJusokuRitsu2 = Box(search, "edtJusokuRitsu2", 3);
  lblJusokuRitsu2 = new QLabel(QStringLiteral("%未満"), search);
  chkJusokuRitsuRange = new QCheckBox(QStringLiteral("範囲"), search);
  tosu->addWidget(edtJusokuRitsu1);
  tosu->addWidget(new QLabel(QStringLiteral("%以上"), search));
  for (QWidget* w : std::initializer_list<QWidget*>{edtJusokuRitsu2, lblJusokuRitsu2, chkJusokuRitsuRange}) tosu->addWidget(w);
  tosu->addStretch();
  searchLayout->addLayout(tosu);
  upper->addWidget(search);

  auto* side = new QVBoxLayout;
  auto* sisu = new QGroupBox(QStringLiteral("対象指数"), main);
  auto* sisuLayout = new QVBoxLayout(sisu);
  cboSisuCode = Combo(sisu, "cboSisuCode");
  sisuLayout->addWidget(cboSisuCode);
  side->addWidget(sisu);
  auto* color = new QGroupBox(QStringLiteral("数値の色付け（赤：良い　青：悪い）"), main);
  auto* colorLayout = new QHBoxLayout(color);
  colorLayout->addWidget(new QLabel(QStringLiteral("総合からの乖離が"), color));
  edtColorKijun = Box(color, "edtColorKijun", 2);
  colorLayout->addWidget(edtColorKijun);
  colorLayout->addWidget(new QLabel(QStringLiteral("％"), color));
  colorLayout->addStretch();
  side->addWidget(color);
  chkUseOriginalSisu = new QCheckBox(QStringLiteral("オリジナル指数を使う"), main);
  chkUseOriginalSisu->setObjectName(QStringLiteral("chkUseOriginalSisu"));
  chkShukeiCourse = new QCheckBox(QStringLiteral("コースごとの集計もする"), main);
  chkShukeiCourse->setObjectName(QStringLiteral("chkShukeiCourse"));
  side->addWidget(chkUseOriginalSisu);
  side->addWidget(chkShukeiCourse);
  side->addStretch();
  upper->addLayout(side);
  mainLayout->addLayout(upper);

  grdSeido = new platform::QtGrid(main);
  grdSeido->setObjectName(QStringLiteral("grdSeido"));
  platform::Grid& g = grdSeido->store();
  g.SetColCount(7);
  g.SetFixedRows(1);
  g.SetFixedCols(0);
  // Row 0 is the header, so an empty result is a grid with one row, and result rows count from 1.
  g.SetRowCount(1);
  static constexpr int kWidths[7] = {112, 144, 64, 120, 120, 120, 120};
  for (int c = 0; c < 7; ++c) {
    g.SetCells(c, 0, kSeidoColumns[static_cast<std::size_t>(c)]);
    // The first two columns keep the default alignment; from column 2 on the cells are set to the
    // right.
    if (c >= 2) g.SetColAlignment(c, platform::GridAlign::Right);
  }
  for (int c = 0; c < 7; ++c) g.SetColWidths(c, kWidths[c]);
  // Called while a cell is painted. Columns 3 to 6 can carry a mark, so column 3 reads element 0
  // and column 6 element 3. The size test is needed because ShowSeido can make the grid longer
  // than marks_ until ColorSeido catches up.
  g.OnGetCellColor = [this](int col, int row, platform::GridCellStyle& style) {
    if (col < 3 || row < 1 || static_cast<std::size_t>(row) >= marks_.size()) return;
    const TSeidoColor mark = marks_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col - 3)];
    if (mark == TSeidoColor::None) return;
    style.font = mark == TSeidoColor::Red ? platform::GridRgb(255, 0, 0) : platform::GridRgb(0, 0, 255);
    style.bold = true;
  };
  mainLayout->addWidget(grdSeido, 1);
  pages->addTab(main, QStringLiteral("メイン"));

  // ---- 過去指数 and 馬ごと補正
  const auto coefficientGroup = [this](QWidget* page, const CoefficientKey* keys, std::size_t count) {
    auto* group = new QGroupBox(QStringLiteral("過去指数の設定（ばんえい）"), page);
    auto* layout = new QGridLayout(group);
    for (std::size_t i = 0; i < count; ++i) {
      auto* check = new QCheckBox(QString::fromUtf8(keys[i].caption), group);
      auto* box = Box(group, "edtKeisu", 3, PermitFloatOnly);
      layout->addWidget(check, static_cast<int>(i), 0);
      layout->addWidget(box, static_cast<int>(i), 1);
      // Both coefficient groups append to the same two vectors, so the order of the two calls
      // below fixes which widget belongs to which setting. Building the pages the other way round
      // would pair values with the wrong boxes.
      coefficientChecks_.push_back(check);
      coefficientBoxes_.push_back(box);
    }
    return group;
  };
  auto* kako = new QWidget(pages);
  auto* kakoLayout = new QVBoxLayout(kako);
  auto* konkaiSetting = new QGroupBox(QStringLiteral("今回指数の設定"), kako);
  auto* ks = new QGridLayout(konkaiSetting);
  const auto settingRow = [&](int row, const char* label, TRightEdit* box) {
    ks->addWidget(new QLabel(QString::fromUtf8(label), konkaiSetting), row, 0);
    ks->addWidget(box, row, 1);
  };
  // The number is the longest input in digits: the count of past runs can reach 99 and the first
  // two ratios 999.
  edtKakuninKakosoCount = Box(konkaiSetting, "edtKakuninKakosoCount", 2);
  edtKakoSisuRatioMAX = Box(konkaiSetting, "edtKakoSisuRatioMAX", 3);
  edtKakoSisuRatioAVG = Box(konkaiSetting, "edtKakoSisuRatioAVG", 3);
  edtKakoSisuRatioKinso = Box(konkaiSetting, "edtKakoSisuRatioKinso", 2);
  edtKakoSisuRatioSame = Box(konkaiSetting, "edtKakoSisuRatioSame", 2);
  settingRow(0, "１．過去ｎ走まで見る", edtKakuninKakosoCount);
  settingRow(1, "最高値の比率", edtKakoSisuRatioMAX);
  settingRow(2, "平均値の比率", edtKakoSisuRatioAVG);
  settingRow(3, "近走重視の比率", edtKakoSisuRatioKinso);
  settingRow(4, "同条件平均の比率", edtKakoSisuRatioSame);
  kakoLayout->addWidget(konkaiSetting);
  kakoLayout->addWidget(coefficientGroup(kako, kKakoKeys, std::size(kKakoKeys)));
  kakoLayout->addStretch();
  pages->addTab(kako, QStringLiteral("過去指数"));
  auto* uma = new QWidget(pages);
  auto* umaLayout = new QVBoxLayout(uma);
  auto* kisyu = new QHBoxLayout;
  kisyu->addWidget(new QLabel(QStringLiteral("騎手成績期間（日）"), uma));
  edtKisyuSeisekiKikan = Box(uma, "edtKisyuSeisekiKikan", 3);
  kisyu->addWidget(edtKisyuSeisekiKikan);
  kisyu->addStretch();
  umaLayout->addLayout(kisyu);
  umaLayout->addWidget(coefficientGroup(uma, kKonkaiKeys, std::size(kKonkaiKeys)));
  umaLayout->addStretch();
  pages->addTab(uma, QStringLiteral("馬ごと補正"));

  // ---- bottom panel
  auto* bottom = new QHBoxLayout;
  btnSimulate = IndicesButton(this, "btnSimulate", "精度確認");
  btnClearJoken = IndicesButton(this, "btnClearJoken", "条件全クリア");
  btnReDisp = IndicesButton(this, "btnReDisp", "絞り込み");
  btnOutput = IndicesButton(this, "btnOutput", "ファイル出力");
  btnClose = IndicesButton(this, "btnClose", "閉じる");
  edtComment = new QLineEdit(this);
  edtComment->setObjectName(QStringLiteral("edtComment"));
  edtComment->setMaxLength(20);
  for (QPushButton* b : {btnSimulate, btnClearJoken, btnReDisp, btnOutput}) bottom->addWidget(b);
  bottom->addWidget(new QLabel(QStringLiteral("コメント："), this));
  bottom->addWidget(edtComment);
  bottom->addStretch();
  bottom->addWidget(btnClose);
  top->addLayout(bottom);

  connect(btnSimulate, &QPushButton::clicked, this, [this] { btnSimulateClick(); });
  connect(btnReDisp, &QPushButton::clicked, this, [this] { btnReDispClick(); });
  connect(btnOutput, &QPushButton::clicked, this, [this] { btnOutputClick(); });
  connect(btnClearJoken, &QPushButton::clicked, this, [this] { btnClearJokenClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(chkKyoriRange, &QCheckBox::toggled, this, [this](bool on) { SetKyoriRangeMode(on); });
  connect(chkTosuRange, &QCheckBox::toggled, this, [this](bool on) { SetTosuRangeMode(on); });
  connect(chkJusokuRitsuRange, &QCheckBox::toggled, this, [this](bool on) { SetJusokuRitsuRangeMode(on); });
  // The course list depends on the area, so each change of area refills it and drops the chosen
  // course.
  connect(cboTohyoArea, &QComboBox::currentIndexChanged, this, [this](int) { RebuildJomei(); });

  // The signals are connected by now, so filling the area list already runs RebuildJomei; it needs
  // the combo boxes but no stored settings.
  InitJokenCombo();
  // Called directly because toggled is sent only on a change: the boxes start unticked, and
  // without these calls the second boxes would stay visible.
  SetKyoriRangeMode(false);
  SetTosuRangeMode(false);
  SetJusokuRitsuRangeMode(false);
  int height = 680, width = 1000;
  // A stored height of 0 means that no size has been kept yet, and the design size of 1000 by 680
  // applies.
  if (Config != nullptr && Config->FormBakenSimulationHeight != 0) {
    height = Config->FormBakenSimulationHeight;
    width = Config->FormBakenSimulationWidth;
  }
  size_ = QSize(width, height);
  resize(size_);
  // Comes after the lists are filled, since the stored conditions are mostly list positions and an
  // empty list cannot take them.
  LoadJoken();
}

QSize TfrmMakeSisu::sizeHint() const {
  // The stored or design size, or what the layout needs beyond it, within the frame's area.
  return WithinFrameArea(this, size_.expandedTo(QWidget::sizeHint()));
}

// The width at which no column is cut: both frame edges, the vertical scroll bar and the columns.
// The constructor's widths add up to 112 + 144 + 64 + 4 * 120 = 800 before ViewWidth converts each
// one.
int TfrmMakeSisu::GridWidth() const {
  const platform::Grid& g = grdSeido->store();
  int width = 2 * grdSeido->frameWidth() + grdSeido->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < g.ColCount(); ++c) width += grdSeido->ViewWidth(g.ColWidths(c));
  return width;
}

void TfrmMakeSisu::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can be shown more than once, for instance after being hidden. Only the first time may
  // widen it, so a size the user chose later is left alone.
  if (shown_) return;
  shown_ = true;
  // Laid out only once shown: then the window is widened where its grid would cut a column.
  QTimer::singleShot(0, this, [this] { FitGridWidth(); });
}

void TfrmMakeSisu::FitGridWidth() {
  QWidget* frame = FrameWindowOf(this);
  // A maximised or minimised frame must keep its size, and a grid on a hidden tab has no reliable
  // width to compare with.
  if (frame->isMaximized() || frame->isMinimized() || !grdSeido->isVisible()) return;
  // The missing width, not the new one: a grid that needs 830 pixels and has 800 gives 30, and the
  // frame grows by that amount. Zero or less means that the columns already fit.
  int wider = GridWidth() - grdSeido->width();
  if (wider <= 0) return;
  // Inside the main window the growth stops at the right edge of the area. With an area of 1200,
  // the window at 100 and 1000 wide, 100 pixels remain. The result can be zero or negative when
  // the window touches or crosses the edge, hence the test that follows.
  if (const auto* sub = qobject_cast<const QMdiSubWindow*>(frame); sub != nullptr && sub->mdiArea() != nullptr)
    wider = std::min(wider, sub->mdiArea()->viewport()->width() - sub->x() - sub->width());
  if (wider > 0) frame->resize(frame->width() + wider, frame->height());
}

// ---- Conditions ----------------------------------------------------------------------------------

void TfrmMakeSisu::InitJokenCombo() {
  TComboList list;
  SetAreaCombo(list);
  Fill(cboTohyoArea, list);
  cboTohyoArea->setCurrentIndex(0);
  SetTrackCombo(list);
  Fill(cboTrack, list);
  // A failure here is logged quietly and the window still opens, with the lists that were filled
  // up to that point. The code vectors are kept because SearchRace turns a list position into a
  // code through them.
  try {
    SetShubetsuCombo(list, shubetsuCodes_);
    Fill(cboShubetsu, list);
    SetJokenCombo(list, jokenCodes_);
    Fill(cboJoken, list);
    SetJuryoCombo(list, juryoCodes_);
    Fill(cboJuryo, list);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "指数作成 - 条件リスト構成", e.what(), "");
  }
  cboSisuCode->clear();
  // The names come from the catalogue and not from a fixed list, so without a catalogue this box
  // stays empty and CheckJoken refuses to run.
  for (const std::string& name : SisuKindNames()) cboSisuCode->addItem(Q(name));
  RebuildJomei();
}

// Refills the courses of the chosen area together with courseCodes_, so that position i in the box
// and in the vector mean the same course. The area list is rebuilt locally just to hand the chosen
// position to SetKeibajoCombo. The course falls back to the first item, so a caller that wants
// another one must select it afterwards.
void TfrmMakeSisu::RebuildJomei() {
  TComboList area;
  SetAreaCombo(area);
  area.ItemIndex = cboTohyoArea->currentIndex();
  TComboList courses;
  SetKeibajoCombo(area, courses, courseCodes_);
  Fill(cboJomei, courses);
  cboJomei->setCurrentIndex(0);
}

// Changes the display only. A text in the hidden second box stays there and is still saved;
// whether it counts is decided by the tick that CheckJoken passes along.
void TfrmMakeSisu::SetKyoriRangeMode(bool range) {
  edtKyori2->setVisible(range);
  lblKyori1->setText(range ? QStringLiteral(" ～") : QString());
}

void TfrmMakeSisu::SetTosuRangeMode(bool range) {
  edtTosu2->setVisible(range);
  lblTosu2->setVisible(range);
  lblTosu1->setText(range ? QStringLiteral("頭 ～") : QStringLiteral("頭"));
}

void TfrmMakeSisu::SetJusokuRitsuRangeMode(bool range) {
  edtJusokuRitsu2->setVisible(range);
  lblJusokuRitsu2->setVisible(range);
}

std::string TfrmMakeSisu::AreaText() const { return S(cboTohyoArea->currentText()); }

void TfrmMakeSisu::LoadJoken() {
  // Without stored settings the controls keep the state the constructor gave them.
  if (ConfigMakeSisu == nullptr) return;
  const TConfigMakeSisu& c = *ConfigMakeSisu;
  const std::array<const std::string*, 6> dates = {&c.SeidoJokenYYYY1, &c.SeidoJokenMM1, &c.SeidoJokenDD1,
                                                   &c.SeidoJokenYYYY2, &c.SeidoJokenMM2, &c.SeidoJokenDD2};
  const std::array<TRightEdit*, 6> boxes = {edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
  for (std::size_t i = 0; i < 6; ++i) boxes[i]->setText(Q(*dates[i]));
  // The order is fixed: area, course list, course. The explicit rebuild is there for an unchanged
  // area, which sends no signal; selecting the course first would lose it to the rebuild.
  cboTohyoArea->setCurrentIndex(c.SeidoJokenTohyoAreaIndex);
  RebuildJomei();
  cboJomei->setCurrentIndex(c.SeidoJokenJomeiIndex);
  cboTrack->setCurrentIndex(c.SeidoJokenTrackIndex);
  cboShubetsu->setCurrentIndex(c.SeidoJokenShubetsuIndex);
  cboJoken->setCurrentIndex(c.SeidoJokenJokenIndex);
  cboJuryo->setCurrentIndex(c.SeidoJokenJuryoIndex);
  edtKyori1->setText(Q(c.SeidoJokenKyori1));
  edtKyori2->setText(Q(c.SeidoJokenKyori2));
  chkKyoriRange->setChecked(c.SeidoJokenKyoriRange);
  // The tick sends toggled only if it changes, so the mode is set here as well and matches the
  // settings either way.
  SetKyoriRangeMode(c.SeidoJokenKyoriRange);
  const std::array<bool, 4> baba = {c.SeidoJokenBabaJotai1, c.SeidoJokenBabaJotai2, c.SeidoJokenBabaJotai3,
                                    c.SeidoJokenBabaJotai4};
  for (std::size_t i = 0; i < 4; ++i) chkBabaJotai[i]->setChecked(baba[i]);
  edtTosu1->setText(Q(c.SeidoJokenTosu1));
  edtTosu2->setText(Q(c.SeidoJokenTosu2));
  chkTosuRange->setChecked(c.SeidoJokenTosuRange);
  SetTosuRangeMode(c.SeidoJokenTosuRange);
  edtRaceNo1->setText(Q(c.SeidoJokenRaceNo1));
  edtRaceNo2->setText(Q(c.SeidoJokenRaceNo2));
  edtJusokuRitsu1->setText(Q(c.SeidoJokenJusokuRitsu1));
  edtJusokuRitsu2->setText(Q(c.SeidoJokenJusokuRitsu2));
  chkJusokuRitsuRange->setChecked(c.SeidoJokenJusokuRitsuRange);
  SetJusokuRitsuRangeMode(c.SeidoJokenJusokuRitsuRange);
  // The settings keep the index as a code and not as a position. A missing catalogue, an empty
  // code or an exception leaves -1, which becomes the first item below, or no selection if the
  // list is empty.
  int sisuIndex = -1;
  try {
    if (Sisu != nullptr && !c.SeidoJokenSisuKubun.empty()) sisuIndex = Sisu->IndexOfSisuKind(c.SeidoJokenSisuKubun);
  } catch (const std::exception&) {
    sisuIndex = -1;
  }
  cboSisuCode->setCurrentIndex(sisuIndex >= 0 ? sisuIndex : (cboSisuCode->count() > 0 ? 0 : -1));
  edtColorKijun->setText(Q(c.SeidoJokenKairi));
  chkUseOriginalSisu->setChecked(c.UseOriginalSisu);
  edtKakuninKakosoCount->setText(QString::number(c.KakuninKakosoCount));
  edtKakoSisuRatioMAX->setText(QString::number(c.KakoSisuRatioMAX));
  edtKakoSisuRatioAVG->setText(QString::number(c.KakoSisuRatioAVG));
  edtKakoSisuRatioKinso->setText(QString::number(c.KakoSisuRatioKinso));
  edtKakoSisuRatioSame->setText(QString::number(c.KakoSisuRatioSame));
  edtKisyuSeisekiKikan->setText(QString::number(c.KonkaiSisuKisyuSeisekiKikan));
  // k runs on through both tables, from 0 to 6, and finds the widgets, while i starts again at 0
  // for the second table.
  std::size_t k = 0;
  // The loop variable points at the first row of a table and no longer knows its length, so the
  // count is found by comparing it with the start of kKakoKeys.
  for (const auto* keys : {std::begin(kKakoKeys), std::begin(kKonkaiKeys)}) {
    const std::size_t count = keys == std::begin(kKakoKeys) ? std::size(kKakoKeys) : std::size(kKonkaiKeys);
    for (std::size_t i = 0; i < count; ++i, ++k) {
      coefficientChecks_[k]->setChecked(c.*(keys[i].enabled));
      // The setting is a whole number of ten-thousandths: 12500 is shown as 12500 / 10000 = 1.25.
      coefficientBoxes_[k]->setText(Q(platform::FormatGeneralFloat(static_cast<double>(c.*(keys[i].value)) / 10000)));
    }
  }
}

// Writes the controls back as they are, valid or not, since closing saves them without CheckJoken.
// The numeric settings are the exception: text that cannot be read is replaced by a default.
void TfrmMakeSisu::SaveJoken() {
  if (ConfigMakeSisu == nullptr) return;
  TConfigMakeSisu& c = *ConfigMakeSisu;
  c.SeidoJokenYYYY1 = S(edtYYYY1->text());
  c.SeidoJokenMM1 = S(edtMM1->text());
  c.SeidoJokenDD1 = S(edtDD1->text());
  c.SeidoJokenYYYY2 = S(edtYYYY2->text());
  c.SeidoJokenMM2 = S(edtMM2->text());
  c.SeidoJokenDD2 = S(edtDD2->text());
  c.SeidoJokenTohyoAreaIndex = cboTohyoArea->currentIndex();
  c.SeidoJokenJomeiIndex = cboJomei->currentIndex();
  c.SeidoJokenTrackIndex = cboTrack->currentIndex();
  c.SeidoJokenShubetsuIndex = cboShubetsu->currentIndex();
  c.SeidoJokenJokenIndex = cboJoken->currentIndex();
  c.SeidoJokenJuryoIndex = cboJuryo->currentIndex();
  c.SeidoJokenKyori1 = S(edtKyori1->text());
  c.SeidoJokenKyori2 = S(edtKyori2->text());
  c.SeidoJokenKyoriRange = chkKyoriRange->isChecked();
  c.SeidoJokenBabaJotai1 = chkBabaJotai[0]->isChecked();
  c.SeidoJokenBabaJotai2 = chkBabaJotai[1]->isChecked();
  c.SeidoJokenBabaJotai3 = chkBabaJotai[2]->isChecked();
  c.SeidoJokenBabaJotai4 = chkBabaJotai[3]->isChecked();
  c.SeidoJokenTosu1 = S(edtTosu1->text());
  c.SeidoJokenTosu2 = S(edtTosu2->text());
  c.SeidoJokenTosuRange = chkTosuRange->isChecked();
  c.SeidoJokenRaceNo1 = S(edtRaceNo1->text());
  c.SeidoJokenRaceNo2 = S(edtRaceNo2->text());
  c.SeidoJokenJusokuRitsu1 = S(edtJusokuRitsu1->text());
  c.SeidoJokenJusokuRitsu2 = S(edtJusokuRitsu2->text());
  c.SeidoJokenJusokuRitsuRange = chkJusokuRitsuRange->isChecked();
  // Stored as a code so that the choice survives a change in the order of the names. Without a
  // catalogue the code stays empty, and LoadJoken then picks the first item.
  std::string code;
  if (Sisu != nullptr) Sisu->GetSisuCodeByName(S(cboSisuCode->currentText()), "", code);
  c.SeidoJokenSisuKubun = code;
  c.SeidoJokenKairi = S(edtColorKijun->text());
  c.UseOriginalSisu = chkUseOriginalSisu->isChecked();
  // An unreadable count of past runs becomes 5 and an unreadable jockey period 90, while the
  // ratios become 0.
  c.KakuninKakosoCount = IntOr(edtKakuninKakosoCount->text(), 5);
  c.KakoSisuRatioMAX = IntOr(edtKakoSisuRatioMAX->text(), 0);
  c.KakoSisuRatioAVG = IntOr(edtKakoSisuRatioAVG->text(), 0);
  c.KakoSisuRatioKinso = IntOr(edtKakoSisuRatioKinso->text(), 0);
  c.KakoSisuRatioSame = IntOr(edtKakoSisuRatioSame->text(), 0);
  c.KonkaiSisuKisyuSeisekiKikan = IntOr(edtKisyuSeisekiKikan->text(), 90);
  std::size_t k = 0;
  for (const auto* keys : {std::begin(kKakoKeys), std::begin(kKonkaiKeys)}) {
    const std::size_t count = keys == std::begin(kKakoKeys) ? std::size(kKakoKeys) : std::size(kKonkaiKeys);
    for (std::size_t i = 0; i < count; ++i, ++k) {
      c.*(keys[i].enabled) = coefficientChecks_[k]->isChecked();
      // The reverse of the division in LoadJoken: "0.985" is stored as 9850. Rounding keeps a
      // product that falls just below a whole number from losing one unit. Text that is no finite
      // number is stored as 10000, which is a coefficient of 1.
      bool ok = false;
      const double v = coefficientBoxes_[k]->text().toDouble(&ok);
      c.*(keys[i].value) = ok && std::isfinite(v) ? static_cast<std::int64_t>(std::llround(v * 10000)) : 10000;
    }
  }
  c.SaveSettings();
}

// Resets the search conditions, the index and the colour threshold. The ratios, the coefficients,
// the jockey period and the comment stay. The cleared state reaches the settings with the next
// SaveJoken, at a run or on close.
void TfrmMakeSisu::ClearJoken() {
  for (QLineEdit* box : std::initializer_list<QLineEdit*>{edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2,
                                                          edtKyori1, edtKyori2, edtTosu1, edtTosu2, edtRaceNo1,
                                                          edtRaceNo2, edtJusokuRitsu1, edtJusokuRitsu2, edtColorKijun}) {
    box->clear();
  }
  cboTohyoArea->setCurrentIndex(0);
  // The area may have been at its first item already, in which case no signal comes and the course
  // would keep its selection.
  RebuildJomei();
  for (QComboBox* c : {cboTrack, cboShubetsu, cboJoken, cboJuryo}) c->setCurrentIndex(-1);
  for (QCheckBox* c : {chkKyoriRange, chkTosuRange, chkJusokuRitsuRange}) c->setChecked(false);
  // All four states are ticked, not cleared, because CheckJoken refuses a search without any of
  // them.
  for (QCheckBox* c : chkBabaJotai) c->setChecked(true);
  cboSisuCode->setCurrentIndex(cboSisuCode->count() > 0 ? 0 : -1);
}

// Stops at the first condition that fails, shows its message and puts the focus on the box
// concerned. A true result is the precondition for SearchRace, which reads the ranges kept here;
// the period is checked there and not in this method.
bool TfrmMakeSisu::CheckJoken() {
  try {
    // Returns false so that a check can leave the method in one statement. The last argument tells
    // whether the bad text is removed: it is for distance and number of runners, while the race
    // number and the rate stay to be corrected.
    const auto refuse = [](const TJokenRange& r, QLineEdit* first, QLineEdit* second, bool empty) {
      platform::ShowWarning(r.Message);
      QLineEdit* box = r.FocusBox == 0 ? first : second;
      if (empty) box->clear();
      box->setFocus();
      return false;
    };
    kyori_ = CheckKyoriRange(S(edtKyori1->text()), S(edtKyori2->text()), chkKyoriRange->isChecked());
    if (!kyori_.Ok) return refuse(kyori_, edtKyori1, edtKyori2, true);
    if (!std::any_of(chkBabaJotai.begin(), chkBabaJotai.end(), [](QCheckBox* c) { return c->isChecked(); })) {
      platform::ShowWarning("対象となる馬場状態が一つも指定されていません");
      return false;
    }
    tosu_ = CheckTosuRange(S(edtTosu1->text()), S(edtTosu2->text()), chkTosuRange->isChecked());
    if (!tosu_.Ok) return refuse(tosu_, edtTosu1, edtTosu2, true);
    raceNo_ = CheckRaceNoRange(S(edtRaceNo1->text()), S(edtRaceNo2->text()));
    if (!raceNo_.Ok) return refuse(raceNo_, edtRaceNo1, edtRaceNo2, false);
    const TJokenRange ritsu = CheckJusokuRitsuRange(S(edtJusokuRitsu1->text()), S(edtJusokuRitsu2->text()),
                                                    chkJusokuRitsuRange->isChecked());
    if (!ritsu.Ok) return refuse(ritsu, edtJusokuRitsu1, edtJusokuRitsu2, false);
    std::string kind;
    // An index is tied to areas, so a name from the list can still be refused for the chosen area.
    // Without a catalogue nothing can be confirmed, and that counts as refused.
    if (Sisu != nullptr) Sisu->GetSisuKindCode(S(cboSisuCode->currentText()), kind);
    if (Sisu == nullptr || !Sisu->IsSisuArea(AreaText(), "", kind)) {
      platform::ShowWarning("選択されている指数が不正です");
      cboSisuCode->setFocus();
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, kCheckProcess, e.what(), "");
    return false;
  }
}

bool TfrmMakeSisu::SearchRace(std::vector<TSeidoFoundRace>& races) {
  // The six texts go in as start and then end, each as year, month and day; the checked limits
  // come back in period.from and period.to.
  const ShukeiPeriodCheck period = CheckShukeiPeriod(
      {S(edtYYYY1->text()), S(edtMM1->text()), S(edtDD1->text()), S(edtYYYY2->text()), S(edtMM2->text()),
       S(edtDD2->text())});
  if (!period.ok) {
    platform::ShowWarning(period.message);
    return false;
  }
  TSeidoSearch s;
  s.From = period.from;
  s.To = period.to;
  s.AreaIndex = cboTohyoArea->currentIndex();
  // Item 0 stands for no particular course, so CourseCode is set only from item 1 on. The size
  // test also covers a position for which no code was loaded.
  const int course = cboJomei->currentIndex();
  if (course > 0 && static_cast<std::size_t>(course) < courseCodes_.size()) s.CourseCode = courseCodes_[course];
  // No selection is -1 and counts as the first item here.
  s.TrackIndex = std::max(0, cboTrack->currentIndex());
  // Gives -1, no restriction, for an empty selection, for the first item and for a position
  // without a code. Item 3 gives codes[3], as the code vectors have an entry for the first item
  // too.
  const auto code = [](QComboBox* c, const auto& codes) {
    const int i = c->currentIndex();
    return i > 0 && static_cast<std::size_t>(i) < codes.size() ? static_cast<int>(codes[i]) : -1;
  };
  s.ShubetsuCode = code(cboShubetsu, shubetsuCodes_);
  s.JokenCode = code(cboJoken, jokenCodes_);
  s.JuryoCode = code(cboJuryo, juryoCodes_);
  s.KyoriLow = kyori_.Low, s.KyoriHigh = kyori_.High;
  s.TosuLow = tosu_.Low, s.TosuHigh = tosu_.High;
  s.RaceNoLow = raceNo_.Low, s.RaceNoHigh = raceNo_.High;
  try {
    races = SearchSeidoRaces(dmdKV->conRace, s);
  } catch (const std::exception& e) {
    // The statement is logged with the message, so a failed search can be repeated by hand with
    // the same conditions.
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(-999, "馬券購入シミュレーション - 検索実行", e.what(), "SQL文 = " + SeidoSearchSql(s));
    }
    return false;
  }
  // Finding nothing is reported and returned as false, like a failure, so the caller does not
  // start a calculation over no races. The progress window goes first to leave the message in
  // view.
  if (races.empty()) {
    if (frmProgress != nullptr) frmProgress->close();
    platform::ShowInformation("該当するレースがありません");
    return false;
  }
  return true;
}

void TfrmMakeSisu::SetButtonsEnabled(bool enabled) {
  SetIndicesButtonsEnabled(enabled, {btnSimulate, btnClearJoken, btnClose});
}

// ---- The accuracy run ----------------------------------------------------------------------------

void TfrmMakeSisu::ClearSeido() {
  grdSeido->store().ClearToHeader();
  // One empty entry remains for the header row, so that marks_[n] belongs to grid row n from the
  // start.
  marks_.assign(1, {});
}

void TfrmMakeSisu::btnSimulateClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「シミュレーション」ボタン");
  // Cleared before the check: if a condition is refused, no result of earlier conditions is left
  // beside the new ones.
  ClearSeido();
  if (!CheckJoken()) return;
  // Must come before the run is set up, because the number of past runs is read from
  // ConfigMakeSisu further down and not from its box.
  SaveJoken();
  SetButtonsEnabled(false);
  // Held in an optional so that the wait cursor can be ended by reset before the buttons are
  // enabled; a plain local would keep it until the method returns.
  std::optional<platform::WaitCursor> wait(std::in_place);
  if (frmProgress != nullptr) frmProgress->Start("しばらくお待ち下さい", true, true);
  TSeidoRunJoken joken;
  joken.UseOriginalSisu = chkUseOriginalSisu->isChecked();
  joken.SisuName = S(cboSisuCode->currentText());
  for (std::size_t i = 0; i < 4; ++i) joken.Baba[i] = chkBabaJotai[i]->isChecked();
  // Any item after the first is a particular course; the tick for counts per course is passed
  // beside it.
  joken.Options.CourseChosen = cboJomei->currentIndex() > 0;
  joken.Options.PerCourse = chkShukeiCourse->isChecked();
  joken.KakoCount = ConfigMakeSisu != nullptr ? ConfigMakeSisu->KakuninKakosoCount : 5;
  std::vector<TSeidoFoundRace> races;
  std::size_t done = 0;
  try {
    if (SearchRace(races)) {
      // One slot beyond the catalogue holds the own index of a race the catalogue has no item for.
      const int items = Sisu != nullptr ? Sisu->SisuCount() : 0;
      // With a catalogue of 40 items, slots 0 to 39 are taken, the own index gets slot 40 and the
      // race needs 41 slots. Without a catalogue the own slot is 0.
      joken.OwnSlot = items;
      TRace race(1, items + 1);
      if (frmProgress != nullptr) frmProgress->SetMax(static_cast<int>(races.size()));
      // The progress bar is moved through pace and not directly for each race. done is shared by
      // reference between this callback, the count below and the error report.
      platform::RunPace pace([&done] {
        if (frmProgress != nullptr) frmProgress->SetPosition(static_cast<int>(done));
      });
      // CalcSeido fills shukei_ and calls back to report progress; the callback's false, after a
      // cancel, tells it to stop. Without a progress window there is no cancel and the answer
      // stays true.
      const TSeidoRunResult result = CalcSeido(race, races, joken, shukei_, [&] {
        ++done;
        pace.Tick();
        return frmProgress == nullptr || !frmProgress->IsCanceled();
      });
      if (frmProgress != nullptr) frmProgress->close();
      if (result.End == TSeidoRunEnd::LoadError) platform::ShowError(result.Message);
      // The grid is filled after a complete run only; after a cancel or a load error it stays
      // empty as ClearSeido left it.
      if (result.End == TSeidoRunEnd::Done) {
        ShowSeido(result.LastBanei);
        ColorSeido(false);
        // Lets the grid be painted before a message box holds up the method.
        platform::ProcessMessages();
        if (shukei_.UsedRaces() == 0) platform::ShowWarning("シミュレーション可能なレースが1件もありません");
      }
    }
  } catch (const std::exception& e) {
    if (frmProgress != nullptr) frmProgress->close();
    ClearSeido();
    // done counts from 1, so the race counted last is at done - 1. The range test keeps a failure
    // before the first count, or during the search, from naming a race.
    const TSeidoFoundRace* r = done > 0 && done <= races.size() ? &races[done - 1] : nullptr;
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(-999, "馬券購入シミュレーション - 統計処理", std::string(typeid(e).name()) + " " + e.what(),
                           r == nullptr ? std::string()
                                        : "開催日 = " + Yyyymmdd(r->KaisaiDate) + "\r\n" + "競馬場 = " + r->Course +
                                              "\r\n" + "レース番号 = " + std::to_string(r->RaceNo));
    }
  }
  // Reached on all paths that go on after the try block, among them a search that returned false,
  // where the progress window may still be open.
  if (frmProgress != nullptr) frmProgress->close();
  wait.reset();
  SetButtonsEnabled(true);
}

void TfrmMakeSisu::ShowSeido(bool lastBanei) {
  platform::Grid& g = grdSeido->store();
  const auto rows = shukei_.Rows(lastBanei);
  // One row more than the results, for the header: 5 result rows make 6 grid rows, filled from row
  // 1. Neither marks_ nor the row colours change here, so ColorSeido has to follow.
  g.SetRowCount(1 + static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < 7; ++c) g.SetCells(c, static_cast<int>(r + 1), rows[r][static_cast<std::size_t>(c)]);
  }
}

// Compares each row with the first entry of the overall table and stores the marks that the paint
// callback reads. With hide set, rows without a mark are folded away as well; without it the row
// heights are left as they are.
void TfrmMakeSisu::ColorSeido(bool hide) {
  const TSeidoTable& all = shukei_.Table(kGroupAll);
  platform::Grid& g = grdSeido->store();
  marks_.assign(static_cast<std::size_t>(g.RowCount()), {});
  if (all.empty()) return;
  // The threshold is read from its box at each call, so a new number takes effect through the
  // filter button without another run.
  const double k = SeidoKairi(S(edtColorKijun->text()));
  for (int row = 1; row < g.RowCount(); ++row) {
    // Odd rows get a pale tint and even rows white, to make long lines easier to follow.
    g.SetRowColor(row, row % 2 == 1 ? platform::GridRgb(0xFF, 0xFB, 0xF0) : platform::kGridWhite);
    // Row 1 is coloured but neither compared nor hidden; it is the row that btnOutputClick writes
    // alone into the total-only file.
    if (row < 2) continue;
    std::array<std::string, 7> cells;
    for (int c = 0; c < 7; ++c) cells[static_cast<std::size_t>(c)] = g.Cells(c, row);
    marks_[static_cast<std::size_t>(row)] = SeidoColors(all[0], cells, k);
    if (hide) {
      const auto& m = marks_[static_cast<std::size_t>(row)];
      const bool any = std::any_of(m.begin(), m.end(), [](TSeidoColor c) { return c != TSeidoColor::None; });
      // A height of 0 hides the row but keeps its cells, so a later press with a lower threshold
      // can bring it back at 21, and the file output still contains it.
      g.SetRowHeights(row, any ? 21 : 0);
    }
  }
  // The grid does not know about marks_, so it has to be told to paint again.
  grdSeido->viewport()->update();
}

void TfrmMakeSisu::btnReDispClick() {
  // Before a run, or after one that counted nothing, there is nothing to filter.
  if (shukei_.Table(kGroupAll).empty()) return;
  ColorSeido(true);
}

void TfrmMakeSisu::btnOutputClick() {
  // Disabled while the files are written and enabled again on both ways out of the method.
  btnOutput->setEnabled(false);
  const platform::Grid& g = grdSeido->store();
  const std::string today = Yyyymmdd(platform::Clock::Today());
  TSeidoCsvJoken j;
  j.SisuName = S(cboSisuCode->currentText());
  j.Area = AreaText();
  j.FromDate = S(edtYYYY1->text()) + "/" + S(edtMM1->text()) + "/" + S(edtDD1->text());
  j.ToDate = S(edtYYYY2->text()) + "/" + S(edtMM2->text()) + "/" + S(edtDD2->text());
  // The eight characters are cut at fixed places: "20250305" becomes "2025/03/05".
  j.Today = today.substr(0, 4) + "/" + today.substr(4, 2) + "/" + today.substr(6, 2);
  j.Comment = S(edtComment->text());
  // With the own index in use, the file names are built without an index name; the lines of the
  // file still carry the selected one through j.SisuName.
  const std::string x = chkUseOriginalSisu->isChecked() ? std::string() : j.SisuName;
  const std::string onlyName = SeidoCsvName("総合のみ", x, j.Area, today, j.Comment);
  const std::string allName = SeidoCsvName("全部出力", x, j.Area, today, j.Comment);
  // The comment and the index name become part of the file name: they may not lead outside the
  // folder.
  if (!IsPlainFileName(onlyName) || !IsPlainFileName(allName)) {
    platform::ShowWarning("コメントまたは指数名にファイル名として使えない文字が含まれています");
    btnOutput->setEnabled(true);
    return;
  }
  const std::filesystem::path folder = platform::ProgramFolder() / "Accuracy";
  std::vector<std::string> lines{kSeidoCsvHeader};
  std::string error;
  bool ok = true;
  // A failed write ends the loop and also skips the second file, so the message shows the error of
  // the write that failed. The rows come from the grid's store, so hidden ones are written too.
  for (int row = 1; row < g.RowCount() && ok; ++row) {
    std::array<std::string, 7> cells;
    for (int c = 0; c < 7; ++c) cells[static_cast<std::size_t>(c)] = g.Cells(c, row);
    lines.push_back(SeidoCsvLine(j, cells));
    // At this point lines holds the header and row 1, which is the whole total-only file. The loop
    // then goes on collecting the same lines for the full file.
    if (row == 1) ok = WriteSjisLines(folder / onlyName, lines, &error);
  }
  // For an empty grid the loop does not run; this call then writes a file with the header alone,
  // and no total-only file is made.
  if (ok) ok = WriteSjisLines(folder / allName, lines, &error);
  if (!ok) platform::ShowError("ファイルを保存できません : " + error);
  btnOutput->setEnabled(true);
}

// ---- Buttons and close ---------------------------------------------------------------------------

void TfrmMakeSisu::btnClearJokenClick() {
  if (AskClearJoken()) ClearJoken();
}

void TfrmMakeSisu::btnCloseClick() {
  CloseIndicesButton(this, kCaption);
}

void TfrmMakeSisu::closeEvent(QCloseEvent* event) {
  QWidget* frame = FrameWindowOf(this);
  // The size of a maximised or minimised window is not kept, so the next opening gets the last
  // normal size. This has to precede CloseIndicesWindow, which writes Config to its store.
  if (Config != nullptr && !frame->isMaximized() && !frame->isMinimized()) {
    const QSize shown = ShownSizeOf(this);
    Config->FormBakenSimulationHeight = shown.height();
    Config->FormBakenSimulationWidth = shown.width();
  }
  CloseIndicesWindow(this, kCaption, [this] { SaveJoken(); });
  event->accept();
}
