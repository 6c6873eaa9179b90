/*
 * Lets the user set which races a custom index is exported for, how it is calculated and where it
 * goes, and runs the export. The widgets hold the working conditions: CaptureExportJoken turns
 * them into one record and ApplyExportJoken writes a record back. That record travels to and from
 * the settings through ToConfig and FromConfig, and to and from condition files through joken_. An
 * export captures the record, checks it, resolves the period, fetches external indices if asked,
 * then hands everything to TSisuExport with progress callbacks. The automatic export repeats load,
 * apply and export for the files of one folder. While running_ is set, a second export and closing
 * the window are refused.
 */
#include "indices/FormSisuExport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/FormGetDirectory.h"
#include "core/FormProgress.h"
#include "core/RightEdit.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitKeyFilter.h"
#include "core/UnitMainFrame.h"
#include "indices/ClassSisuExport.h"
#include "indices/FormGaibuKanri.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/RunPace.h"
#include "race/ClassRaceSearch.h"
#include "simulation/ClassSimulationJoken.h"
#include "simulation/ClassSimulationRun.h"
#include "simulation/UnitKaimeJoken.h"
#include "statistics/FormShukeiParts.h"

// The one open window, or null. The constructor sets it and the destructor clears it;
// ShowFrmSisuExport relies on this to choose between building a window and raising the existing
// one.
TfrmSisuExport* frmSisuExport = nullptr;

namespace {

constexpr const char* kCaption = "カスタム指数出力";
constexpr int kDesignWidth = 1072;
constexpr int kDesignHeight = 680;

// Q and S convert between UTF-8 std::string, used by records, settings and paths, and QString,
// used by the widgets.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The object name matters beyond styling: a failed check reports its control by name, and Named
// finds the widget through it. Renaming one here breaks that link without a compile error.
QPushButton* Button(const char* name, const char* text, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromUtf8(name));
  return b;
}
QCheckBox* Check(const char* name, const char* text, QWidget* parent) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(QString::fromUtf8(name));
  return c;
}
QComboBox* Combo(const char* name, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromUtf8(name));
  return c;
}
// Qt selects the first item when one is added to an empty combo box, so the index has to be set
// after the items. Passing -1 leaves nothing selected, which is how a condition without
// restriction is shown.
void Fill(QComboBox* combo, const TComboList& list, int index) {
  combo->clear();
  for (const std::string& item : list.Items) combo->addItem(Q(item));
  combo->setCurrentIndex(index);
}

// Without a main frame the answer is false, so the operator's controls stay hidden when the window
// is used on its own.
bool OperatorMode() { return MainFrame() != nullptr && MainFrame()->IsOperatorMode(); }

// The fields the settings keep under the same names as a condition file.
#define FENLOW_SISU_EXPORT_SAME_FIELDS(X)                                                                  \
  X(ExpJokenYYYY1) X(ExpJokenMM1) X(ExpJokenDD1) X(ExpJokenYYYY2) X(ExpJokenMM2) X(ExpJokenDD2)           \
  X(ExpJokenFromToday) X(ExpJokenJRAFlagIndex) X(ExpJokenJomeiIndex) X(ExpJokenTrackIndex)                \
  X(ExpJokenKyori1) X(ExpJokenKyori2) X(ExpJokenShubetsuIndex) X(ExpJokenJokenName) X(ExpJokenJuryoIndex) \
  X(ExpJokenRaceNo1) X(ExpJokenRaceNo2) X(ExpJokenBabajotaiIndex) X(ExpJokenDestPVR) X(ExpJokenDestPX2)   \
  X(ExpJokenDestPX3) X(ExpJokenDestMTC) X(ExpJokenDestMINTIM) X(ExpJokenDestMINOPP) X(ExpJokenDestTGT)    \
  X(ExpJokenSisuReadPathPRAVEN) X(ExpJokenSubDirTarget) X(ExpJokenKeisuF) X(ExpJokenKeisuMF)              \
  X(ExpJokenShukeiHohoIndex) X(ExpJokenUseRitsu1F) X(ExpJokenUseRitsu2F) X(ExpJokenUseRitsu3F)            \
  X(ExpJokenRCountF) X(ExpJokenRCountKeisuF) X(ExpJokenTanKaiRitsuF) X(ExpJokenFukuKaiRitsuF)             \
  X(ExpJokenUseRitsu1MF) X(ExpJokenUseRitsu2MF) X(ExpJokenUseRitsu3MF) X(ExpJokenRCountMF)                \
  X(ExpJokenRCountKeisuMF) X(ExpJokenTanKaiRitsuMF) X(ExpJokenFukuKaiRitsuMF) X(ExpJokenRatioKettoSisu)  \
  X(ExpJokenRatioGaibuSisu) X(ExpJokenSelectGaibuSisuIndex) X(ExpJokenImportGaibuSisu)

// The settings keep the 5th and 6th per-area destinations under the names NAB and HIT.
std::array<bool*, 10> ConfigDestH(TConfig& c) {
  // Pointers instead of values let FromConfig read and ToConfig write through the same table. Slot
  // i stands for the field numbered i + 1, so slot 0 is ExpJokenDestH01 and slot 9 is
  // ExpJokenDestH10.
  return {&c.ExpJokenDestH01, &c.ExpJokenDestH02, &c.ExpJokenDestH03, &c.ExpJokenDestH04, &c.ExpJokenDestH05,
          &c.ExpJokenDestH06, &c.ExpJokenDestH07, &c.ExpJokenDestH08, &c.ExpJokenDestH09, &c.ExpJokenDestH10};
}

// Builds a condition record from the settings in three parts: the fields with equal names through
// the macro list, the two destinations stored under other names, and the ten numbered destinations
// through ConfigDestH. ToConfig must stay its exact mirror, or a value would change between
// closing and reopening the window.
_ExpJokenRec FromConfig(TConfig& c) {
  _ExpJokenRec r;
#define FENLOW_COPY(f) r.f = c.f;
  // The list expands to one assignment per name. A new field that has the same name on both sides
  // needs just an entry in the list, and both directions then carry it.
  FENLOW_SISU_EXPORT_SAME_FIELDS(FENLOW_COPY)
#undef FENLOW_COPY
  r.ExpJokenDestZEB = c.ExpJokenDestNAB;
  r.ExpJokenDestGRN = c.ExpJokenDestHIT;
  const auto h = ConfigDestH(c);
  for (int i = 0; i < 10; ++i) r.ExpJokenDestH[i] = *h[static_cast<std::size_t>(i)];
  return r;
}

// Writes into the existing settings object, so settings that do not belong to this window keep
// their values. Nothing reaches the disk here; closeEvent calls SaveSettings afterwards.
void ToConfig(const _ExpJokenRec& r, TConfig& c) {
#define FENLOW_COPY(f) c.f = r.f;
  FENLOW_SISU_EXPORT_SAME_FIELDS(FENLOW_COPY)
#undef FENLOW_COPY
  c.ExpJokenDestNAB = r.ExpJokenDestZEB;
  c.ExpJokenDestHIT = r.ExpJokenDestGRN;
  const auto h = ConfigDestH(c);
  for (int i = 0; i < 10; ++i) *h[static_cast<std::size_t>(i)] = r.ExpJokenDestH[i];
}

// The order is shared with kDestNames, chkDest and the dest arrays in CaptureExportJoken and
// ApplyExportJoken. Entries 0 to 7 are the named destinations, and entries 8 to 17 map to
// ExpJokenDestH[i - 8]: entry 10 is 補正入力3 and is kept in ExpJokenDestH[2].
const char* const kDestCaptions[18] = {
    "KV☆PRAVEN!指数の補正入力", "KV☆PRAVEN!2指数の補正入力", "KV☆PRAVEN!3指数の補正入力",
    "KV☆TOPAZ!CLASSIC指数の補正入力", "新ＺＥ値の補正入力", "ＧＲＮ指数の補正入力", "タイム型DMの補正入力",
    "対戦型DMの補正入力", "補正入力1", "補正入力2", "補正入力3", "補正入力4", "補正入力5", "補正入力6",
    "補正入力7", "補正入力8", "補正入力9", "補正入力10"};
// Object names in the order of kDestCaptions; the two arrays must be changed together.
const char* const kDestNames[18] = {"chkDestPVR", "chkDestPX2", "chkDestPX3", "chkDestMTC", "chkDestZEB",
                                    "chkDestGRN", "chkDestMINTIM", "chkDestMINOPP", "chkDestH01", "chkDestH02",
                                    "chkDestH03", "chkDestH04", "chkDestH05", "chkDestH06", "chkDestH07",
                                    "chkDestH08", "chkDestH09", "chkDestH10"};

// Lines joined by CR LF, two empty lines after each paragraph.
constexpr const char* kUsage =
    "１．出力先にすでにファイルがある場合は上書きしますのでご注意ください。\r\n\r\n\r\n"
    "２．この画面上には書いていませんが、TARGETの外部指数の設定だけでは、外部指数が表示されないこともあります。\r\n"
    "　その場合、例えば出馬表の項目選択機能から外部指数の表示を追加したりすることで表示されます。\r\n"
    "　詳しくはサポートページなどをご覧ください。\r\n\r\n\r\n"
    "３．「指数の自動出力」機能の使い方\r\n"
    "　自動で出力したい条件を「条件ファイル保存」ボタンから保存します。\r\n"
    "　保存する際に「自動出力対象」というフォルダ中に保存すると自動で出力する対象になります。\r\n"
    "　複数の条件をまとめて出力したいときに便利です。\r\n\r\n\r\n"
    "４．「出力時の馬場状態」について\r\n"
    "　この指定は集計画面で「良馬場」と「重馬場」に分けて集計してある場合のみ意味がある機能です。\r\n"
    "　このオプションができるまでは、馬場状態が決まっていない明日のレースなどは固定で「良馬場」の成績を使っていました。\r\n"
    "　今後は「明日は馬場が悪そうだな～」というときは「重馬場」のときの成績を出力したり、\r\n"
    "　「良馬場」と「重馬場」の両方とも出力してTARGETの出馬表で道悪巧者を見つけるのも簡単になるかと思います。\r\n"
    "　また、選択肢にある「未来」というのは「馬場状態が決まっていないレース」のことを指しています。\r\n\r\n\r\n"
    "５．「出力前に外部指数を取得する」について\r\n"
    "　指数出力時に外部指数を使用する場合、出力する期間の外部指数を取得してから指数を出力するようになります。\r\n"
    "　すでに必要な期間の外部指数を取得されている場合、このチェックは不要です。\r\n\r\n";

}  // namespace

// Builds the widgets, connects them, fills the combo boxes and loads the stored conditions last.
// Config must exist before the window is built, since its folder is read here without a test,
// while ErrorLog may be null.
TfrmSisuExport::TfrmSisuExport(QWidget* parent) : QWidget(parent), joken_(std::make_unique<TExportJoken>()) {
  frmSisuExport = this;
  // Publishes a plain pointer to the object joken_ owns. closeEvent withdraws it, so that it does
  // not outlive the window.
  ExportJoken = joken_.get();
  setObjectName(QStringLiteral("frmSisuExport"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // An accepted close destroys the window together with its widgets. Whatever has to survive is
  // therefore stored in closeEvent, and the next ShowFrmSisuExport builds a new window.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(kDesignWidth, kDesignHeight);
  if (ErrorLog != nullptr) {
    ErrorLog->SetShowDialog(1);
    ErrorLog->AddTaggedLine(kCaption, "起動");
  }

  auto* top = new QVBoxLayout(this);
  auto* upper = new QHBoxLayout;
  // A window higher than its rows need gives the room to the upper groups, below their rows;
  // the formula's rows stay together.
  top->addLayout(upper, 1);

  // ---- Races ----
  auto* race = new QGroupBox(QStringLiteral("出力するレース条件"), this);
  auto* raceLayout = new QVBoxLayout(race);
  // The six boxes are year, month and day of the start, then year, month and day of the end.
  // Capturing, applying, SetDatesFromToday and FetchGaibuSisu all index them in this order.
  edtDate = BuildShukeiDateBoxes(race, raceLayout, "開催日：");
  chkFromToday = Check("chkFromToday", "常に今日以降を出力する", race);
  raceLayout->addWidget(chkFromToday);
  auto* grid = new QGridLayout;
  const auto row = [&](int r, const char* label, QWidget* w) {
    grid->addWidget(ShukeiLabel(label, race), r, 0);
    grid->addWidget(w, r, 1);
  };
  row(0, "場所：", cboTohyoArea = Combo("cboTohyoArea", race));
  row(1, "競馬場：", cboJomei = Combo("cboJomei", race));
  cboJomei->setMaxVisibleItems(11);
  row(2, "トラック：", cboTrack = Combo("cboTrack", race));
  row(3, "競走条件：", cboJoken = Combo("cboJoken", race));
  row(4, "重量種別：", cboJuryo = Combo("cboJuryo", race));
  row(5, "競走種別：", cboShubetsu = Combo("cboShubetsu", race));
  // Puts two integer boxes and their units into one holder widget, so that a range takes a single
  // grid row. Both boxes are returned for std::tie to store in the members.
  const auto pair = [&](int r, const char* label, const char* name1, const char* name2, const char* unit1,
                        const char* unit2, int length) {
    auto* box = new QWidget(race);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto* a = ShukeiBox(box, name1, length, PermitIntOnly);
    auto* b = ShukeiBox(box, name2, length, PermitIntOnly);
    h->addWidget(a);
    h->addWidget(ShukeiLabel(unit1, box));
    h->addWidget(b);
    h->addWidget(ShukeiLabel(unit2, box));
    h->addStretch();
    row(r, label, box);
    return std::pair{a, b};
  };
  std::tie(edtKyori1, edtKyori2) = pair(6, "距離：", "edtKyori1", "edtKyori2", "ｍ～", "ｍ", 4);
  std::tie(edtRaceNo1, edtRaceNo2) = pair(7, "レース：", "edtRaceNo1", "edtRaceNo2", "Ｒ～", "Ｒ", 2);
  raceLayout->addLayout(grid);
  // The group is as tall as the going and destination column beside it: its rows stay at the
  // top, the room left is below them.
  raceLayout->addStretch(1);
  upper->addWidget(race);

  auto* right = new QVBoxLayout;
  upper->addLayout(right, 1);
  auto* baba = new QGroupBox(QStringLiteral("出力時の馬場（使い方に説明あります）"), this);
  // Two choices a line: the column stays low enough for the window to fit a screen of 768
  // lines.
  auto* babaLayout = new QGridLayout(baba);
  // The position in this table is the value kept in ExpJokenBabajotaiIndex, 0 to 3. Reordering the
  // lines would change the meaning of stored settings and condition files.
  static const char* const kBaba[4][2] = {{"radPastRealFutureRyo", "過去は実際の馬場、未来は良馬場"},
                                          {"radPastRealFutureOmo", "過去は実際の馬場、未来は重馬場"},
                                          {"radPastRyoFutureRyo", "過去も未来も全て良馬場とする"},
                                          {"radPastOmoFutureOmo", "過去も未来も全て重馬場とする"}};
  for (int i = 0; i < 4; ++i) {
    radBaba[static_cast<std::size_t>(i)] = new QRadioButton(QString::fromUtf8(kBaba[i][1]), baba);
    radBaba[static_cast<std::size_t>(i)]->setObjectName(QString::fromUtf8(kBaba[i][0]));
    babaLayout->addWidget(radBaba[static_cast<std::size_t>(i)], i / 2, i % 2);
    // A change of choice toggles two buttons, one off and one on, and the test for on lets the
    // newly chosen one write. The setting changes at once, also when ApplyExportJoken checks a
    // button, and btnSisuExportClick reads the going from there. The index is captured by value
    // because the loop variable is gone when the signal arrives.
    connect(radBaba[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [i](bool on) {
      if (on && Config != nullptr) Config->ExpJokenBabajotaiIndex = i;
    });
  }
  right->addWidget(baba);

  // ---- Destinations ----
  pagDest = new QTabWidget(this);
  pagDest->setObjectName(QStringLiteral("pagDest"));
  pagDest->setTabPosition(QTabWidget::West);
  auto* target = new QWidget(pagDest);
  auto* targetPage = new QVBoxLayout(target);
  auto* destTarget = new QGroupBox(QStringLiteral("出力先の設定"), target);
  auto* destLayout = new QVBoxLayout(destTarget);
  chkDestTGT = Check("chkDestTGT", "TARGET外部指数用に指数を出力する", destTarget);
  destLayout->addWidget(chkDestTGT);
  auto* folder = new QHBoxLayout;
  folder->addWidget(ShukeiLabel("ファイルの出力先：", destTarget));
  auto* folderLabel = new QLabel(Q(Config->ProgramDir + "/SISU/"), destTarget);
  folderLabel->setObjectName(QStringLiteral("lblTargetDir"));
  folder->addWidget(folderLabel, 1);
  destLayout->addLayout(folder);
  auto* sub = new QHBoxLayout;
  sub->addWidget(ShukeiLabel("サブフォルダ名：", destTarget));
  edtSubDirTarget = new QLineEdit(destTarget);
  edtSubDirTarget->setObjectName(QStringLiteral("edtSubDirTarget"));
  edtSubDirTarget->setMaxLength(50);
  sub->addWidget(edtSubDirTarget, 1);
  destLayout->addLayout(sub);
  targetPage->addWidget(destTarget);
  auto* settings = new QGroupBox(QStringLiteral("TARGET外部指数の設定画面に設定する内容"), target);
  auto* targetLayout = new QVBoxLayout(settings);
  for (const char* hint : {"　指数名：任意（例：ＦＷ指数）", "　パス・ファイル名（コピーしてお使いください）："})
    targetLayout->addWidget(ShukeiLabel(hint, settings));
  edtTargetPathName = new QLineEdit(settings);
  edtTargetPathName->setObjectName(QStringLiteral("edtTargetPathName"));
  // UpdateTargetPath derives this text from the subfolder box, so typing here is barred, while the
  // text can still be selected and copied.
  edtTargetPathName->setReadOnly(true);
  targetLayout->addWidget(edtTargetPathName);
  for (const char* hint : {"　ファイル形式：「レース単位・CSV形式」を選択", "　内容：「指数+順位」を選択",
                           "　※指数順位判定は非活性で「大きい方が優先」を選択", "　レースID：「新仕様(16/18桁)」を選択",
                           "　指数表示桁数：実数(0～999.99)を選択"})
    targetLayout->addWidget(ShukeiLabel(hint, settings));
  targetPage->addWidget(settings);
  targetPage->addStretch();
  pagDest->addTab(target, QStringLiteral("TARGET"));
  auto* praven = new QWidget(pagDest);
  auto* pravenLayout = new QVBoxLayout(praven);
  auto* destGroup = new QGroupBox(QStringLiteral("指数をKV☆PRAVEN!ソフトへ出力する"), praven);
  auto* destGrid = new QGridLayout(destGroup);
  for (int i = 0; i < 18; ++i) {
    chkDest[static_cast<std::size_t>(i)] = Check(kDestNames[i], kDestCaptions[i], destGroup);
    // The eight named destinations fill columns 0 and 1, four to a column, and the numbered ones
    // start again at column 2. For example i = 5 lands in column 1, row 1, and i = 13 gives 13 - 8
    // = 5, hence column 2 + 1 = 3, row 1.
    const int col = i < 8 ? i / 4 : 2 + (i - 8) / 4;
    const int r = i < 8 ? i % 4 : (i - 8) % 4;
    destGrid->addWidget(chkDest[static_cast<std::size_t>(i)], r, col);
  }
  pravenLayout->addWidget(destGroup);
  auto* pravenRow = new QHBoxLayout;
  pravenRow->addWidget(ShukeiLabel("ソフトのインストール場所（出力先）：", praven));
  edtSisuReadPathPRAVEN = new QLineEdit(praven);
  edtSisuReadPathPRAVEN->setObjectName(QStringLiteral("edtSisuReadPathPRAVEN"));
  pravenRow->addWidget(edtSisuReadPathPRAVEN, 1);
  btnSisuReadPathPRAVEN = Button("btnSisuReadPathPRAVEN", "参照", praven);
  pravenRow->addWidget(btnSisuReadPathPRAVEN);
  pravenLayout->addLayout(pravenRow);
  pagDest->addTab(praven, QStringLiteral("KV☆PRAVEN!"));
  right->addWidget(pagDest, 1);

  // ---- Formula ----
  auto* lower = new QHBoxLayout;
  top->addLayout(lower);
  auto* formula = new QGroupBox(QStringLiteral("出力する血統指数の計算式"), this);
  auto* formulaLayout = new QVBoxLayout(formula);
  auto* expr = new QHBoxLayout;
  expr->addWidget(ShukeiLabel("指数　＝　（父の成績値　×", formula));
  expr->addWidget(edtKeisuF = ShukeiBox(formula, "edtKeisuF", 3, PermitIntOnly));
  expr->addWidget(ShukeiLabel("％）　＋　（母父の成績値　×", formula));
  expr->addWidget(edtKeisuMF = ShukeiBox(formula, "edtKeisuMF", 3, PermitIntOnly));
  expr->addWidget(ShukeiLabel("％）", formula));
  expr->addStretch();
  formulaLayout->addLayout(expr);
  auto* method = new QHBoxLayout;
  method->addWidget(ShukeiLabel("使用する集計ファイル", formula));
  method->addWidget(cboShukeiHoho = Combo("cboShukeiHoho", formula));
  method->addStretch();
  formulaLayout->addLayout(method);
  auto* sides = new QHBoxLayout;
  static const char* const kSide[2] = {"F", "MF"};
  // Side 0 is the sire and side 1 the dam's sire. The suffix F or MF completes the object names,
  // so both groups come from the same code and share the index s in chkUse, edtLimit and
  // lblSeisekiValue.
  for (int s = 0; s < 2; ++s) {
    const std::string k = kSide[s];
    auto* g = new QGroupBox(s == 0 ? QStringLiteral("父の成績値の設定") : QStringLiteral("母父の成績値の設定"), formula);
    auto* gl = new QVBoxLayout(g);
    lblSeisekiValue[static_cast<std::size_t>(s)] = new QLabel(g);
    lblSeisekiValue[static_cast<std::size_t>(s)]->setObjectName(Q("lblSeisekiValue" + k));
    gl->addWidget(lblSeisekiValue[static_cast<std::size_t>(s)]);
    auto* ticks = new QHBoxLayout;
    const std::string names[4] = {"chkUseRitsu1" + k, "chkUseRitsu2" + k, "chkUseRitsu3" + k, "chkUseChakuValue" + k};
    static const char* const kTicks[4] = {"勝率を使用", "連対率を使用", "複勝率を使用", "着数を使用"};
    for (int t = 0; t < 4; ++t) {
      auto* c = Check(names[t].c_str(), kTicks[t], g);
      // Ticks 0 to 2 are the three rates and have fields in the record. Tick 3, 着数, belongs to the
      // operator and has none, which is why the loops over the record stop at 3 and the export
      // reads this box directly.
      chkUse[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)] = c;
      ticks->addWidget(c);
      connect(c, &QCheckBox::toggled, this, [this, s] { UpdateSeisekiLabel(s); });
    }
    gl->addLayout(ticks);
    const std::string boxes[4] = {"edtRCount" + k, "edtRCountKeisu" + k, "edtTanKaiRitsu" + k, "edtFukuKaiRitsu" + k};
    static const char* const kBefore[4] = {"出走数が", "出走数が平均の", "単勝回収率が", "複勝回収率が"};
    static const char* const kAfter[4] = {"回未満の場合は成績値を０とする", "％未満の場合は成績値を０とする",
                                          "％未満の場合は成績値を０とする", "％未満の場合は成績値を０とする"};
    for (int t = 0; t < 4; ++t) {
      auto* h = new QHBoxLayout;
      h->addWidget(ShukeiLabel(kBefore[t], g));
      // The first two limits, a number of runs and a percentage of the average, take whole
      // numbers; the two recovery rates also accept decimals.
      auto* box = ShukeiBox(g, boxes[t].c_str(), 3, t < 2 ? PermitIntOnly : PermitFloatOnly);
      edtLimit[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)] = box;
      h->addWidget(box);
      h->addWidget(ShukeiLabel(kAfter[t], g));
      h->addStretch();
      gl->addLayout(h);
    }
    sides->addWidget(g);
  }
  formulaLayout->addLayout(sides);
  lower->addWidget(formula, 1);

  auto* custom = new QGroupBox(QStringLiteral("カスタム指数を作成する"), this);
  auto* customLayout = new QVBoxLayout(custom);
  auto* ratio = new QGroupBox(QStringLiteral("配合割合（合計で100％になるようにしてください）"), custom);
  auto* ratioLayout = new QHBoxLayout(ratio);
  ratioLayout->addWidget(ShukeiLabel("血統指数", ratio));
  ratioLayout->addWidget(edtRatioKettoSisu = ShukeiBox(ratio, "edtRatioKettoSisu", 3, PermitIntOnly));
  ratioLayout->addWidget(ShukeiLabel("％", ratio));
  ratioLayout->addWidget(ShukeiLabel("外部指数", ratio));
  ratioLayout->addWidget(edtRatioGaibuSisu = ShukeiBox(ratio, "edtRatioGaibuSisu", 3, PermitIntOnly));
  ratioLayout->addWidget(ShukeiLabel("％", ratio));
  customLayout->addWidget(ratio);
  auto* gaibu = new QGroupBox(QStringLiteral("外部指数の選択"), custom);
  auto* gaibuLayout = new QVBoxLayout(gaibu);
  gaibuLayout->addWidget(cboGaibuSisu = Combo("cboGaibuSisu", gaibu));
  gaibuLayout->addWidget(chkImportGaibuSisu = Check("chkImportGaibuSisu", "出力前に外部指数を取得する", gaibu));
  customLayout->addWidget(gaibu);
  customLayout->addStretch();
  lower->addWidget(custom);

  // ---- Buttons ----
  auto* buttons = new QHBoxLayout;
  btnSisuExport = Button("btnSisuExport", "指数の出力", this);
  btnSisuExport->setDefault(true);
  btnMessage = Button("btnMessage", "使い方", this);
  btnSisuExportAuto = Button("btnSisuExportAuto", "指数の自動出力", this);
  btnSaveJoken = Button("btnSaveJoken", "条件ファイル保存", this);
  btnLoadJoken = Button("btnLoadJoken", "条件ファイル読込", this);
  btnClearJoken = Button("btnClearJoken", "条件クリア", this);
  btnAdmin = Button("btnAdmin", "管理者用出力", this);
  btnClose = Button("btnClose", "閉じる", this);
  for (QPushButton* b : {btnSisuExport, btnMessage, btnSisuExportAuto, btnSaveJoken, btnLoadJoken, btnClearJoken, btnAdmin})
    buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  top->addLayout(buttons);

  connect(btnSisuExport, &QPushButton::clicked, this, [this] { btnSisuExportClick(); });
  connect(btnSisuExportAuto, &QPushButton::clicked, this, &TfrmSisuExport::btnSisuExportAutoClick);
  connect(btnSaveJoken, &QPushButton::clicked, this, &TfrmSisuExport::btnSaveJokenClick);
  connect(btnLoadJoken, &QPushButton::clicked, this, &TfrmSisuExport::btnLoadJokenClick);
  connect(btnClearJoken, &QPushButton::clicked, this, &TfrmSisuExport::btnClearJokenClick);
  connect(btnMessage, &QPushButton::clicked, this, &TfrmSisuExport::btnMessageClick);
  connect(btnAdmin, &QPushButton::clicked, this, &TfrmSisuExport::btnAdminClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmSisuExport::btnCloseClick);
  connect(chkFromToday, &QCheckBox::toggled, this, &TfrmSisuExport::chkFromTodayClick);
  // The activated signal comes from a choice by the user, not from setCurrentIndex. Code that sets
  // the area itself therefore has to call cboTohyoAreaChange afterwards, as ApplyExportJoken,
  // ClearConditions and btnAdminClick do.
  connect(cboTohyoArea, QOverload<int>::of(&QComboBox::activated), this, [this] { cboTohyoAreaChange(); });
  connect(edtSubDirTarget, &QLineEdit::textChanged, this, [this] { UpdateTargetPath(); });
  // The value is checked when the user leaves the box or presses Enter, not at every keystroke, so
  // a half-typed number is not refused.
  connect(edtKyori1, &QLineEdit::editingFinished, this, [this] { CheckKyoriValue(edtKyori1); });
  connect(edtKyori2, &QLineEdit::editingFinished, this, [this] { CheckKyoriValue(edtKyori2); });
  connect(edtRaceNo1, &QLineEdit::editingFinished, this, [this] { CheckRaceNoValue(edtRaceNo1); });
  connect(edtRaceNo2, &QLineEdit::editingFinished, this, [this] { CheckRaceNoValue(edtRaceNo2); });
  connect(btnSisuReadPathPRAVEN, &QPushButton::clicked, this, &TfrmSisuExport::btnSisuReadPathPRAVENClick);

  // The lists must exist before the stored conditions are applied, because selecting an index in
  // an empty combo box selects nothing.
  FillJokenCombos();
  // Read once and kept for the life of the window. It decides whether the second destination page,
  // the administrator's button and the 着数 ticks are shown, and it is passed on to
  // CheckExportJoken.
  operator_ = OperatorMode();
  pagDest->setTabVisible(1, operator_);
  btnAdmin->setVisible(operator_);
  for (int s = 0; s < 2; ++s) {
    QCheckBox* chaku = chkUse[static_cast<std::size_t>(s)][3];
    // A tick the user cannot see must be off, because btnSisuExportClick reads these boxes whether
    // they are visible or not.
    if (!operator_) chaku->setChecked(false);
    chaku->setVisible(operator_);
  }
  LoadJokenFromConfig();
  // The textChanged signal does not come when the stored subfolder name equals the empty text
  // already in the box, so the path is filled once explicitly.
  UpdateTargetPath();
  CompactRows(this);
}

// Width and height grow independently: if the layout asks for 1100 by 600, the size passed to
// WithinFrameArea is 1100 by 680.
QSize TfrmSisuExport::sizeHint() const {
  // The design size, or what the layout needs beyond it.
  return WithinFrameArea(this, QSize(kDesignWidth, kDesignHeight).expandedTo(QWidget::sizeHint()));
}

TfrmSisuExport::~TfrmSisuExport() {
  // The comparison keeps a window that is being destroyed from clearing the pointer to another one
  // created since.
  if (frmSisuExport == this) frmSisuExport = nullptr;
}

// Gives null when no widget below this window has that name, so callers test the result before
// using it.
QWidget* TfrmSisuExport::Named(const std::string& name) const { return findChild<QWidget*>(Q(name)); }

// Lies inside the ExpJoken folder where the save dialog starts. Saving a condition file into this
// subfolder is all it takes to include it in the automatic export.
std::filesystem::path TfrmSisuExport::AutoFolder() const {
  return std::filesystem::path(Config->ProgramDir) / "ExpJoken" / "自動出力対象";
}

// The area is filled first with its first entry selected, and cboTohyoAreaChange runs last because
// the racecourse and class lists depend on that choice. The code lists returned beside the texts
// are dropped, since the record keeps combo indices for these conditions.
void TfrmSisuExport::FillJokenCombos() {
  TComboList list;
  SetAreaCombo(list);
  Fill(cboTohyoArea, list, 0);
  SetTrackCombo(list);
  Fill(cboTrack, list, -1);
  std::vector<std::uint8_t> codes;
  SetShubetsuCombo(list, codes);
  Fill(cboShubetsu, list, -1);
  SetJuryoCombo(list, codes);
  Fill(cboJuryo, list, -1);
  list.Items = {"こまかい集計（コースごと）", "ふつうの集計（競馬場、芝ダート障害、距離区分ごと）",
                "ざっくり集計（芝ダート障害、距離区分ごと）"};
  Fill(cboShukeiHoho, list, 0);
  list.Items = {"馬王Ｚ（得点）", "馬王Ｚ（予想タイム指数）", "MORVENA2指数", "ゾラン指数", "ＰＬＸ指数", "ＱＸＩ指数"};
  Fill(cboGaibuSisu, list, 0);
  cboTohyoAreaChange();
}

void TfrmSisuExport::FillClassCombo() {
  TComboList list;
  // No area or 中央 gets the JRA classes, and other areas get the NAR classes. Because the list
  // varies with the area, the record keeps the class by its text and not by its index.
  if (cboTohyoArea->currentText().isEmpty() || cboTohyoArea->currentText() == QStringLiteral("中央")) {
    std::vector<std::int32_t> codes;
    SetClassComboJRA(list, codes);
  } else {
    SetClassComboNAR(list);
  }
  Fill(cboJoken, list, -1);
}

// Rebuilds the two lists that depend on the area and leaves both without a selection. Callers must
// therefore set the area first and the racecourse and class after this call. The area list is
// built again just to give SetKeibajoCombo a list carrying the current index.
void TfrmSisuExport::cboTohyoAreaChange() {
  TComboList areaList;
  SetAreaCombo(areaList);
  areaList.ItemIndex = cboTohyoArea->currentIndex();
  TComboList courseList;
  std::vector<std::string> codes;
  SetKeibajoCombo(areaList, courseList, codes);
  Fill(cboJomei, courseList, -1);
  FillClassCombo();
}

// Today becomes the start and the end is emptied. The numbers carry no leading zero, so March is
// written as 3.
void SetDatesFromToday(const std::array<TRightEdit*, 6>& boxes) {
  const platform::Date today = platform::Clock::Today();
  boxes[0]->setText(QString::number(static_cast<int>(today.year())));
  boxes[1]->setText(QString::number(static_cast<unsigned>(today.month())));
  boxes[2]->setText(QString::number(static_cast<unsigned>(today.day())));
  for (std::size_t i = 3; i < 6; ++i) boxes[i]->clear();
}

// Removing the tick leaves the dates as they stand, so they can be edited from there.
void TfrmSisuExport::chkFromTodayClick(bool on) {
  if (on) SetDatesFromToday(edtDate);
}

void TfrmSisuExport::UpdateSeisekiLabel(int side) {
  // The operator's 着数 takes no name here.
  static const char* const kParts[3] = {"勝率", "連対率", "複勝率"};
  std::string text;
  for (int t = 0; t < 3; ++t) {
    if (!chkUse[static_cast<std::size_t>(side)][static_cast<std::size_t>(t)]->isChecked()) continue;
    text += (text.empty() ? "" : "　＋　") + std::string(kParts[t]);
  }
  lblSeisekiValue[static_cast<std::size_t>(side)]->setText(Q((side == 0 ? "父の成績値　＝　" : "母父の成績値　＝　") + text));
}

// Shows the path to paste into TARGET. The part %Y3%M1%D1 is literal text that is not expanded
// here, and the subfolder name passes through PlainFileName before it becomes part of the path.
void TfrmSisuExport::UpdateTargetPath() {
  edtTargetPathName->setText(Q(Config->ProgramDir + "/SISU/" + PlainFileName(S(edtSubDirTarget->text())) +
                               "/FW%Y3%M1%D1.CSV"));
}

_ExpJokenRec TfrmSisuExport::CaptureExportJoken() const {
  // Starting from the last record loaded or saved, instead of an empty one, keeps the value of any
  // field that has no widget. It also supplies the going when no radio button is checked.
  _ExpJokenRec r = joken_->Rec;
  r.ExpJokenYYYY1 = S(edtDate[0]->text());
  r.ExpJokenMM1 = S(edtDate[1]->text());
  r.ExpJokenDD1 = S(edtDate[2]->text());
  r.ExpJokenYYYY2 = S(edtDate[3]->text());
  r.ExpJokenMM2 = S(edtDate[4]->text());
  r.ExpJokenDD2 = S(edtDate[5]->text());
  r.ExpJokenFromToday = chkFromToday->isChecked();
  r.ExpJokenJRAFlagIndex = cboTohyoArea->currentIndex();
  r.ExpJokenJomeiIndex = cboJomei->currentIndex();
  r.ExpJokenTrackIndex = cboTrack->currentIndex();
  r.ExpJokenKyori1 = S(edtKyori1->text());
  r.ExpJokenKyori2 = S(edtKyori2->text());
  r.ExpJokenShubetsuIndex = cboShubetsu->currentIndex();
  r.ExpJokenJokenName = S(cboJoken->currentText());
  r.ExpJokenJuryoIndex = cboJuryo->currentIndex();
  r.ExpJokenRaceNo1 = S(edtRaceNo1->text());
  r.ExpJokenRaceNo2 = S(edtRaceNo2->text());
  for (int i = 0; i < 4; ++i)
    if (radBaba[static_cast<std::size_t>(i)]->isChecked()) r.ExpJokenBabajotaiIndex = i;
  // The order must match kDestNames, because the loop below pairs the entries by index. Index 8
  // and above go to the numbered fields, so checkbox 9 is stored in ExpJokenDestH[1].
  bool* dest[8] = {&r.ExpJokenDestPVR, &r.ExpJokenDestPX2, &r.ExpJokenDestPX3,    &r.ExpJokenDestMTC,
                   &r.ExpJokenDestZEB, &r.ExpJokenDestGRN, &r.ExpJokenDestMINTIM, &r.ExpJokenDestMINOPP};
  for (int i = 0; i < 18; ++i)
    (i < 8 ? *dest[i] : r.ExpJokenDestH[i - 8]) = chkDest[static_cast<std::size_t>(i)]->isChecked();
  r.ExpJokenDestTGT = chkDestTGT->isChecked();
  r.ExpJokenSisuReadPathPRAVEN = S(edtSisuReadPathPRAVEN->text());
  r.ExpJokenSubDirTarget = S(edtSubDirTarget->text());
  r.ExpJokenKeisuF = S(edtKeisuF->text());
  r.ExpJokenKeisuMF = S(edtKeisuMF->text());
  r.ExpJokenShukeiHohoIndex = cboShukeiHoho->currentIndex();
  bool* ticks[2][3] = {{&r.ExpJokenUseRitsu1F, &r.ExpJokenUseRitsu2F, &r.ExpJokenUseRitsu3F},
                       {&r.ExpJokenUseRitsu1MF, &r.ExpJokenUseRitsu2MF, &r.ExpJokenUseRitsu3MF}};
  std::string* boxes[2][4] = {
      {&r.ExpJokenRCountF, &r.ExpJokenRCountKeisuF, &r.ExpJokenTanKaiRitsuF, &r.ExpJokenFukuKaiRitsuF},
      {&r.ExpJokenRCountMF, &r.ExpJokenRCountKeisuMF, &r.ExpJokenTanKaiRitsuMF, &r.ExpJokenFukuKaiRitsuMF}};
  // The pointer tables have the same shape as chkUse and edtLimit, so one pair of indices
  // addresses both the field and its widget.
  for (std::size_t s = 0; s < 2; ++s) {
    for (std::size_t t = 0; t < 3; ++t) *ticks[s][t] = chkUse[s][t]->isChecked();
    for (std::size_t t = 0; t < 4; ++t) *boxes[s][t] = S(edtLimit[s][t]->text());
  }
  r.ExpJokenRatioKettoSisu = S(edtRatioKettoSisu->text());
  r.ExpJokenRatioGaibuSisu = S(edtRatioGaibuSisu->text());
  r.ExpJokenSelectGaibuSisuIndex = cboGaibuSisu->currentIndex();
  r.ExpJokenImportGaibuSisu = chkImportGaibuSisu->isChecked();
  return r;
}

// Counterpart of CaptureExportJoken: a field added to one has to be added to the other. It leaves
// joken_ alone, and since the widgets' signals stay active, the handlers for the dates, the going
// and the target path run while the values are written.
void TfrmSisuExport::ApplyExportJoken(const _ExpJokenRec& r) {
  const std::string dates[6] = {r.ExpJokenYYYY1, r.ExpJokenMM1, r.ExpJokenDD1,
                                r.ExpJokenYYYY2, r.ExpJokenMM2, r.ExpJokenDD2};
  for (std::size_t i = 0; i < 6; ++i) edtDate[i]->setText(Q(dates[i]));
  // Comes after the dates on purpose: when this switches the tick on, chkFromTodayClick replaces
  // the dates just written with a period starting today.
  chkFromToday->setChecked(r.ExpJokenFromToday);
  cboTohyoArea->setCurrentIndex(r.ExpJokenJRAFlagIndex);
  // Has to stand between the area and the racecourse. It empties the racecourse and class
  // selections, so calling it later would lose the values applied below.
  cboTohyoAreaChange();
  cboJomei->setCurrentIndex(r.ExpJokenJomeiIndex);
  cboTrack->setCurrentIndex(r.ExpJokenTrackIndex);
  edtKyori1->setText(Q(r.ExpJokenKyori1));
  edtKyori2->setText(Q(r.ExpJokenKyori2));
  cboShubetsu->setCurrentIndex(r.ExpJokenShubetsuIndex);
  // A class name that is not in the list for this area gives -1, which leaves the box without a
  // selection.
  cboJoken->setCurrentIndex(cboJoken->findText(Q(r.ExpJokenJokenName)));
  cboJuryo->setCurrentIndex(r.ExpJokenJuryoIndex);
  edtRaceNo1->setText(Q(r.ExpJokenRaceNo1));
  edtRaceNo2->setText(Q(r.ExpJokenRaceNo2));
  // An index outside 0 to 3 is ignored and the radio buttons keep their present choice.
  if (r.ExpJokenBabajotaiIndex >= 0 && r.ExpJokenBabajotaiIndex < 4)
    radBaba[static_cast<std::size_t>(r.ExpJokenBabajotaiIndex)]->setChecked(true);
  const bool dest[8] = {r.ExpJokenDestPVR, r.ExpJokenDestPX2, r.ExpJokenDestPX3,    r.ExpJokenDestMTC,
                        r.ExpJokenDestZEB, r.ExpJokenDestGRN, r.ExpJokenDestMINTIM, r.ExpJokenDestMINOPP};
  for (int i = 0; i < 18; ++i) chkDest[static_cast<std::size_t>(i)]->setChecked(i < 8 ? dest[i] : r.ExpJokenDestH[i - 8]);
  chkDestTGT->setChecked(r.ExpJokenDestTGT);
  edtSisuReadPathPRAVEN->setText(Q(r.ExpJokenSisuReadPathPRAVEN));
  edtSubDirTarget->setText(Q(r.ExpJokenSubDirTarget));
  edtKeisuF->setText(Q(r.ExpJokenKeisuF));
  edtKeisuMF->setText(Q(r.ExpJokenKeisuMF));
  cboShukeiHoho->setCurrentIndex(r.ExpJokenShukeiHohoIndex);
  const bool ticks[2][3] = {{r.ExpJokenUseRitsu1F, r.ExpJokenUseRitsu2F, r.ExpJokenUseRitsu3F},
                            {r.ExpJokenUseRitsu1MF, r.ExpJokenUseRitsu2MF, r.ExpJokenUseRitsu3MF}};
  const std::string boxes[2][4] = {
      {r.ExpJokenRCountF, r.ExpJokenRCountKeisuF, r.ExpJokenTanKaiRitsuF, r.ExpJokenFukuKaiRitsuF},
      {r.ExpJokenRCountMF, r.ExpJokenRCountKeisuMF, r.ExpJokenTanKaiRitsuMF, r.ExpJokenFukuKaiRitsuMF}};
  for (std::size_t s = 0; s < 2; ++s) {
    for (std::size_t t = 0; t < 3; ++t) chkUse[s][t]->setChecked(ticks[s][t]);
    for (std::size_t t = 0; t < 4; ++t) edtLimit[s][t]->setText(Q(boxes[s][t]));
    // Ticks that already had the right state send no signal, so the label is refreshed explicitly.
    UpdateSeisekiLabel(static_cast<int>(s));
  }
  edtRatioKettoSisu->setText(Q(r.ExpJokenRatioKettoSisu));
  edtRatioGaibuSisu->setText(Q(r.ExpJokenRatioGaibuSisu));
  cboGaibuSisu->setCurrentIndex(r.ExpJokenSelectGaibuSisuIndex);
  chkImportGaibuSisu->setChecked(r.ExpJokenImportGaibuSisu);
}

void TfrmSisuExport::LoadJokenFromConfig() { ApplyExportJoken(FromConfig(*Config)); }

// No check is run here, so incomplete conditions are also kept and come back when the window is
// next opened.
void TfrmSisuExport::SaveJokenToConfig() { ToConfig(CaptureExportJoken(), *Config); }

// Kept apart from ClearConditions because btnAdminClick resets the other conditions but exports
// for the dates the user entered.
void TfrmSisuExport::ClearDates() {
  for (TRightEdit* box : edtDate) box->clear();
  chkFromToday->setChecked(false);
}

// Resets to the defaults, which are not blank everywhere: the subfolder becomes FWSISU, the first
// counting method is selected and the three rates are ticked on both sides. The dates, the going
// and the 着数 ticks are left as they are.
void TfrmSisuExport::ClearConditions() {
  cboTohyoArea->setCurrentIndex(0);
  cboTohyoAreaChange();
  cboJomei->setCurrentIndex(-1);
  cboTrack->setCurrentIndex(-1);
  cboShubetsu->setCurrentIndex(-1);
  edtKyori1->clear();
  edtKyori2->clear();
  cboJoken->setCurrentIndex(-1);
  cboJuryo->setCurrentIndex(-1);
  edtRaceNo1->clear();
  edtRaceNo2->clear();
  for (QCheckBox* c : chkDest) c->setChecked(false);
  chkDestTGT->setChecked(false);
  edtSisuReadPathPRAVEN->clear();
  edtSubDirTarget->setText(QStringLiteral("FWSISU"));
  edtKeisuF->clear();
  edtKeisuMF->clear();
  cboShukeiHoho->setCurrentIndex(0);
  for (std::size_t s = 0; s < 2; ++s) {
    for (std::size_t t = 0; t < 3; ++t) chkUse[s][t]->setChecked(true);
    for (TRightEdit* box : edtLimit[s]) box->clear();
  }
  edtRatioKettoSisu->clear();
  edtRatioGaibuSisu->clear();
  cboGaibuSisu->setCurrentIndex(0);
  chkImportGaibuSisu->setChecked(false);
}

// Returns true when the conditions can be used. An exception during the check is logged and counts
// as a refusal without a message box; an ordinary failure shows its message and moves the focus to
// the control it names.
bool TfrmSisuExport::CheckJoken(const _ExpJokenRec& rec) {
  std::optional<TSisuCheckFailure> f;
  try {
    f = CheckExportJoken(rec, operator_, chkUse[0][3]->isChecked(), chkUse[1][3]->isChecked());
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "指数出力 - 検索条件チェック", e.what(), "");
    return false;
  }
  if (!f) return true;
  // During an automatic export the progress window can still be up from the file before, so it is
  // closed before the warning appears.
  CloseProgress();
  platform::ShowWarning(f->Message);
  if (QWidget* w = Named(f->Control)) {
    // The cast is not verified at run time, so a failure that sets ClearBox has to name a line
    // edit.
    if (f->ClearBox) static_cast<QLineEdit*>(w)->clear();
    w->setFocus();
  }
  return false;
}

void TfrmSisuExport::btnSisuReadPathPRAVENClick() {
  TfrmGetDirectory picker(this);
  // Zero means that no folder was taken, and the text then stays. The test below runs in either
  // case on whatever the box holds; it warns about a missing folder but keeps the path. The error
  // code overload avoids an exception for a path that cannot be examined.
  if (picker.Execute(QStringLiteral("KV☆PRAVEN!ソフトのインストールフォルダの選択"), edtSisuReadPathPRAVEN->text(), QString()) != 0)
    edtSisuReadPathPRAVEN->setText(picker.GetPath());
  std::error_code ec;
  const QString path = edtSisuReadPathPRAVEN->text();
  if (!path.isEmpty() && !std::filesystem::is_directory(std::filesystem::path(S(path)), ec))
    platform::ShowWarning("指定されたフォルダは存在しません");
}

bool TfrmSisuExport::CheckKyoriValue(TRightEdit* box) {
  // An empty box means no limit and passes. Text that cannot be read counts as 0 and is refused
  // like 0 itself, while 1200 passes.
  if (box->text().isEmpty() || ReadJokenInteger(S(box->text())).value_or(0) > 0) return true;
  platform::ShowWarning("距離の値が不正です");
  box->clear();
  box->setFocus();
  return false;
}

bool TfrmSisuExport::CheckRaceNoValue(TRightEdit* box) {
  if (box->text().isEmpty()) return true;
  const auto v = ReadJokenInteger(S(box->text()));
  // The first box must be at least 1 and the second at most 12. Unreadable text is replaced by 0
  // or 99 respectively, values chosen to fail the test of their box; in the second box 12 passes
  // and 13 is refused.
  const bool bad = box == edtRaceNo1 ? v.value_or(0) <= 0 : v.value_or(99) >= 13;
  if (!bad) return true;
  platform::ShowWarning("レースの値が不正です");
  box->clear();
  box->setFocus();
  return false;
}

void TfrmSisuExport::SetControlsEnabled(bool enabled) {
  // When this window stands outside the frame, the whole frame is locked for the run. When it lies
  // inside, window() is the frame itself, and disabling that would lock this window too, so just
  // the listed buttons are switched.
  if (QWidget* frame = MainFrameWindow(); frame != nullptr && frame != window()) frame->setEnabled(enabled);
  for (QPushButton* b : {btnSisuExport, btnSisuExportAuto, btnSaveJoken, btnLoadJoken, btnClearJoken, btnClose})
    b->setEnabled(enabled);
}

// Drives the external index window as a user would: selects the source, copies the six dates and
// presses its import button. If that window is not available, the fetch is skipped and the export
// continues.
void TfrmSisuExport::FetchGaibuSisu() {
  TfrmGaibuKanri* kanri = ShowFrmGaibuKanri();
  if (kanri == nullptr) return;
  kanri->Kanri().TargetKubun = SisuExportGaibuCode(cboGaibuSisu->currentIndex());
  TRightEdit* boxes[6] = {kanri->edtYYYY1, kanri->edtMM1, kanri->edtDD1, kanri->edtYYYY2, kanri->edtMM2, kanri->edtDD2};
  for (std::size_t i = 0; i < 6; ++i) boxes[i]->setText(edtDate[i]->text());
  kanri->btnImportClick();
}

// Returns 1 if the export is refused before it starts, because another is running or the
// conditions do not pass; otherwise the result of TSisuExport::Run.
int TfrmSisuExport::btnSisuExportClick() {
  if (running_) return 1;
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「シミュレーション」ボタン");
  // The conditions are captured once, so the check and the run work on the same values even if a
  // widget changes in between. The 着数 ticks are read separately because the record has no field
  // for them.
  const _ExpJokenRec rec = CaptureExportJoken();
  const bool chakuF = chkUse[0][3]->isChecked(), chakuMF = chkUse[1][3]->isChecked();
  if (!CheckJoken(rec)) return 1;
  // The period check is shared with the simulation and expects its record, so just the six date
  // fields are carried over. On success it fills period, whose two ends are passed to the run.
  _SimJokenRec dates;
  dates.SimJokenYYYY1 = rec.ExpJokenYYYY1, dates.SimJokenMM1 = rec.ExpJokenMM1, dates.SimJokenDD1 = rec.ExpJokenDD1;
  dates.SimJokenYYYY2 = rec.ExpJokenYYYY2, dates.SimJokenMM2 = rec.ExpJokenMM2, dates.SimJokenDD2 = rec.ExpJokenDD2;
  TSimPeriod period;
  if (const auto f = CheckSimPeriod(dates, period)) {
    CloseProgress();
    platform::ShowWarning(f->Message);
    if (QWidget* w = Named(f->Control)) w->setFocus();
    return 1;
  }
  // With a share of 0 percent, or one that cannot be read, the external index adds nothing to the
  // result, so the fetch is skipped even when ticked.
  if (rec.ExpJokenImportGaibuSisu && ReadJokenInteger(rec.ExpJokenRatioGaibuSisu).value_or(0) >= 1) FetchGaibuSisu();

  // Messages are processed while the export is under way, so clicks and close requests can still
  // arrive. This flag turns them away here and in closeEvent.
  running_ = true;
  ++runCount_;
  SetControlsEnabled(false);
  TfrmProgress* progress = Progress();
  int result = TSisuExport::kDone;
  TSisuExport run(Config->ProgramDir);
  {
    // The enclosing block ends the lives of the wait cursor and the pace object before the result
    // is reported in a message box.
    platform::WaitCursor wait;
    progress->Start("しばらくお待ち下さい", true, true);
    // A window standing outside the frame locks the frame for the run, and with it the windows
    // the frame owns; the progress window must stay usable, or its キャンセル could not be pressed.
    progress->setEnabled(true);
    progress->raise();
    progress->SetMessage2("");
    platform::ProcessMessages();
    // Declared before pace because the callback holds it by reference. OnRace increases it race by
    // race, and the callback moves the bar to that count.
    int done = 0;
    platform::RunPace pace([&] { progress->SetPosition(done); });
    run.Joken = rec;
    // The going is taken from the settings, which the radio buttons update as soon as one is
    // checked.
    run.Joken.ExpJokenBabajotaiIndex = Config->ExpJokenBabajotaiIndex;
    run.UseChakuValueF = chakuF;
    run.UseChakuValueMF = chakuMF;
    run.OnStart = [&](int count) { progress->SetMax(count); };
    // The return value tells the run whether the user has pressed cancel in the progress window.
    run.OnRace = [&] {
      ++done;
      pace.Tick();
      return progress->IsCanceled();
    };
    result = run.Run(period.From, period.To);
  }
  // The automatic export keeps the window up from one condition file to the next; it goes
  // before any box.
  if (!autoExport_ || result == TSisuExport::kNothingOut) progress->close();
  platform::ProcessMessages();
  // The controls are released and running_ is cleared before the warning below, so the window is
  // back in its normal state while the box is open.
  SetControlsEnabled(true);
  running_ = false;
  if (result == TSisuExport::kNothingOut) platform::ShowWarning("出力可能なシミュレーション可能なレースが１件もありません");
  // Asks the frame again instead of using operator_, which btnAdminClick sets to true by itself.
  if (OperatorMode()) run.WriteTimeReport();
  return result;
}

// Each file goes through the form, so its conditions appear in the widgets and pass the same
// checks as a manual export. A refused export does not stop the set, but a file that cannot be
// loaded ends it. Afterwards the form shows the last conditions applied, and closing the window
// stores those.
void TfrmSisuExport::btnSisuExportAutoClick() {
  const auto files = ListAutoJokenFiles(AutoFolder());
  if (files.empty()) {
    platform::ShowWarning("自動出力対象のファイルがありません");
    return;
  }
  {
    // One progress window for the whole set: each file's run starts its bar afresh.
    const QScopedValueRollback<bool> whole(autoExport_, true);
    for (const auto& file : files) {
      if (joken_->LoadFromFile(file) != 0) break;
      ApplyExportJoken(joken_->Rec);
      btnSisuExportClick();
    }
  }
  // The runs leave the progress window open while autoExport_ is set, so it is closed here once
  // the set is finished.
  CloseProgress();
}

// Prefers the application's shared progress window. If there is none, a private one is created on
// first use and kept for later runs.
TfrmProgress* TfrmSisuExport::Progress() {
  if (frmProgress != nullptr) return frmProgress;
  if (ownProgress_ == nullptr) ownProgress_ = std::make_unique<TfrmProgress>(this);
  return ownProgress_.get();
}

// Looks the window up without calling Progress, which would create one merely to close it.
void TfrmSisuExport::CloseProgress() {
  TfrmProgress* progress = frmProgress != nullptr ? frmProgress : ownProgress_.get();
  if (progress != nullptr && progress->isVisible()) progress->close();
}

// Returns 1 when the check refuses the conditions, and otherwise the status of the save. joken_
// takes the new record after the check, so refused conditions never replace the last good ones.
int TfrmSisuExport::SaveJokenTo(const std::filesystem::path& file) {
  const _ExpJokenRec rec = CaptureExportJoken();
  if (!CheckJoken(rec)) return 1;
  joken_->Rec = rec;
  return joken_->SaveToFile(file);
}

// The form changes just when the status is 0; after a failed load the widgets keep what the user
// had entered.
int TfrmSisuExport::LoadJokenFrom(const std::filesystem::path& file) {
  const int status = joken_->LoadFromFile(file);
  if (status == 0) ApplyExportJoken(joken_->Rec);
  return status;
}

void TfrmSisuExport::btnSaveJokenClick() {
  const std::filesystem::path dir = std::filesystem::path(Config->ProgramDir) / "ExpJoken";
  std::error_code ec;
  // Created beforehand so that the dialog can open in it. A failure goes into the error code and
  // is ignored, since the user can still choose another folder.
  std::filesystem::create_directories(dir, ec);
  QString file = QFileDialog::getSaveFileName(this, QString(), Q(dir.string()), QStringLiteral("条件ファイル（*.expj）(*.expj)"));
  if (file.isEmpty()) return;
  // A typed name without the extension gets it appended, so that the file matches the filter of
  // the load dialog: abc becomes abc.expj.
  if (!file.endsWith(QStringLiteral(".expj"))) file += QStringLiteral(".expj");
  SaveJokenTo(S(file));
}

void TfrmSisuExport::btnLoadJokenClick() {
  const std::filesystem::path dir = std::filesystem::path(Config->ProgramDir) / "ExpJoken";
  const QString file = QFileDialog::getOpenFileName(this, QString(), Q(dir.string()), QStringLiteral("条件ファイル（*.expj）(*.expj)"));
  if (file.isEmpty()) return;
  LoadJokenFrom(S(file));
}

void TfrmSisuExport::btnClearJokenClick() {
  if (!platform::AskYesNo("設定済みの全条件をクリアしますか？")) return;
  ClearDates();
  ClearConditions();
}

void TfrmSisuExport::btnMessageClick() { platform::ShowInformation(kUsage); }

// Runs the export with a fixed preset, once for each of the first two areas, using the dates now
// in the form. The preset is written into the widgets because btnSisuExportClick takes its
// conditions from there.
void TfrmSisuExport::btnAdminClick() {
  // Set before the exports so that CheckExportJoken judges the preset by the operator's rules.
  operator_ = true;
  ClearConditions();
  edtKeisuF->setText(QStringLiteral("50"));
  edtKeisuMF->setText(QStringLiteral("25"));
  cboShukeiHoho->setCurrentIndex(2);
  for (std::size_t s = 0; s < 2; ++s) {
    // The preset replaces the three rates with the 着数 value on both sides. The first limit box is
    // the minimum number of runs, so by its label a value based on 39 runs counts as 0 and one
    // based on 40 is used.
    for (std::size_t t = 0; t < 3; ++t) chkUse[s][t]->setChecked(false);
    chkUse[s][3]->setChecked(true);
    edtLimit[s][0]->setText(QStringLiteral("40"));
  }
  edtRatioKettoSisu->setText(QStringLiteral("100"));
  edtRatioGaibuSisu->setText(QStringLiteral("0"));
  for (int area = 0; area < 2; ++area) {
    cboTohyoArea->setCurrentIndex(area);
    // The area was set by code, which sends no activated signal, so the dependent lists are
    // rebuilt here.
    cboTohyoAreaChange();
    btnSisuExportClick();
  }
  // Puts the stored settings back over the preset, so that closing the window does not save the
  // preset as the user's conditions.
  LoadJokenFromConfig();
}

void TfrmSisuExport::btnCloseClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「閉じる」ボタン");
  // The frame's sub-window closes with the window, never left empty behind.
  FrameWindowOf(this)->close();
}

void TfrmSisuExport::closeEvent(QCloseEvent* event) {
  // The export is still on the call stack and uses this window's members. Accepting the close
  // would destroy the window under it.
  if (running_) {
    event->ignore();
    return;
  }
  NoteChildWindowClosing(this, kCaption);
  // Must happen while the widgets still exist, as the values are read from them. SaveSettings then
  // writes what was copied into Config.
  SaveJokenToConfig();
  Config->SaveSettings();
  // Withdrawn just when it still refers to this window's object, so that a pointer published by
  // another owner is left alone.
  if (ExportJoken == joken_.get()) ExportJoken = nullptr;
  event->accept();
}

// Opens the window or brings the open one to the front. The constructor sets frmSisuExport, so the
// pointer is already valid for RaiseInFrame after a new window has been shown.
TfrmSisuExport* ShowFrmSisuExport() {
  if (frmSisuExport == nullptr) ShowInFrame(new TfrmSisuExport, Config->ChildFormMaximize);
  RaiseInFrame(frmSisuExport);
  return frmSisuExport;
}

// Starts the automatic export without a click. It needs the window because the files are exported
// through its widgets, and it leaves the window open and returns it to the caller.
QWidget* RunAutoSisuExport() {
  TfrmSisuExport* window = ShowFrmSisuExport();
  if (window != nullptr) window->btnSisuExportAutoClick();
  return window;
}
