/*
 * Builds the betting simulation window, moves its conditions between the controls and a condition
 * record, and carries out a run. The controls come from a table of setting keys: each key is
 * paired with its widget in controls_, and ScreenToJoken and JokenToScreen walk that list in
 * opposite directions for settings, condition files and runs. A run reads the screen into a record
 * of its own, checks it, hands it to a TSimulationRun that fills the result grid, and then shows
 * the totals and the aggregation tab. Controls are found by object name, so the pages must be
 * built before the lists are filled and the settings read. While a run is going, running_ keeps
 * the window from closing.
 */
#include "simulation/FormBakenSimulation.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <variant>

#include "core/ClassConfig.h"
#include "core/ClassConfigSimulation.h"
#include "core/ClassErrorLog.h"
#include "core/FormKeyFilter.h"
#include "core/FormProgress.h"
#include "core/FrameChushutsuJoken.h"
#include "core/RightEdit.h"
#include "core/FrameUmaJoken.h"
#include "core/UnitGeneralCodes.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "import/ClassKeitoInfo.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"
#include "platform/RunPace.h"
#include "race/ClassRaceSearch.h"
#include "simulation/FormSelectBRJRA.h"
#include "simulation/FormSelectCaller.h"
#include "simulation/FormSelectHorse.h"
#include "simulation/UnitKaimeJoken.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

constexpr const char* kCaption = "馬券シミュレーション";

const char* const kCautions =
    "１．シミュレーションの条件に、「単勝回収率１００％以上」など、父や母父の成績を含めると良い結果になりやすいです。\r\n"
    "　それはそもそも父や母父の成績を集計した結果が１００％以上になった条件を改めてシミュレーションで指定しているからで、\r\n"
    "　当然と言えば当然の結果です。普通では手にすることのできない大穴も拾いまくるためです。\r\n\r\n"
    "　問題はその傾向が今後も続くかです。そういった条件を見つけ出せるかがシミュレーションのポイントだと思います。\r\n"
    "　結果を過信しすぎないようご注意ください。\r\n"
    "　この問題を簡単に回避するには、集計期間とシミュレーションの期間をずらすことです。\r\n"
    "　例えば２０１８年の集計データで、２０１９年のシミュレーションをするということです。\r\n\r\n\r\n"
    "２．「トリガミ回避」機能は、買い目がいったん作成されたあと\r\n"
    "　「的中してもマイナスになる」買い目を削除することができます。\r\n"
    "　この機能は「均等配分」のみ対象です。\r\n\r\n\r\n"
    "３．集計の表示順は、１つ目の集計項目、２つ目の集計項目、着度数順です。\r\n"
    "　また集計の対象馬は１着馬のみです。\r\n\r\n\r\n"
    "４．マイニング対戦型や外部指数で使われている「順位」ですが、例えばスコア（指数値）が同じでも順位は同じにはなりません。\r\n"
    "　馬番が若い方が良い順位になります。";

// Captions of the boxes by the key's name without "SimJoken" and the slot prefix.
const std::map<std::string, const char*>& Captions() {
  // A lookup that finds nothing is allowed: a check box then gets no caption and a row label shows
  // the key's own name.
  static const std::map<std::string, const char*> m = {
      {"JRAFlagIndex", "投票場所："}, {"JomeiIndex", "競馬場："},
      {"TrackIndex", "トラック："}, {"Kyori1", "距離："}, {"BabaJotai1", "良"}, {"BabaJotai2", "稍重"},
      {"BabaJotai3", "重"}, {"BabaJotai4", "不良"}, {"ShubetsuIndex", "競走種別："}, {"JokenName", "競走条件："},
      {"JuryoIndex", "重量種別："}, {"Tosu1", "頭数："}, {"RaceNo1", "レース："}, {"Odds1banNinki1", "１番人気："},
      {"Ryakusyo10", "競走名："}, {"KakeshikiIndex", "馬券種類："}, {"ShukeiHohoIndex", "使用する集計ファイル"},
      {"HaibunKingaku", "配分額："}};

  return m;
}

// The date boxes of the period and the unit after each.
struct PeriodUnit {
  const char* stem;
  const char* unit;
  // Lets std::find compare an entry of kPeriodUnits directly with a key name, which is how
  // BuildControls tells the date boxes from the rest.
  bool operator==(const std::string& s) const { return s == stem; }
};
constexpr PeriodUnit kPeriodUnits[] = {{"YYYY1", "年"}, {"MM1", "月"}, {"DD1", "日～"},
                                       {"YYYY2", "年"}, {"MM2", "月"}, {"DD2", "日"}};
// The race pairs: the label after the lower box and after the upper box, by the pair's key.
const std::map<std::string, std::pair<const char*, const char*>> kRaceUnits = {
    {"Kyori", {"ｍ～", "ｍ"}}, {"Tosu", {"頭～", "頭"}}, {"RaceNo", {"Ｒ～", "Ｒ"}}, {"Odds1banNinki", {"倍～", "倍"}}};

// What a text box of the condition screen takes: its length and its key filter (none: any text).
struct BoxRule {
  // The length is the most characters the box takes. A null filter means that no key filter is
  // installed.
  int length;
  KeyFilter filter;
};

// By the key's name without "SimJoken" and the slot prefix.
BoxRule BoxRuleOf(const std::string& local) {
  const auto is = [&](std::initializer_list<const char*> names) {
    // Compares whole names, while starts below matches just the beginning of a name.
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return local == n; });
  };
  const auto starts = [&](const char* head) { return local.rfind(head, 0) == 0; };
  // The first rule that matches wins, so a narrow prefix must stand before a wider one, and names
  // that match nothing fall through to five free characters at the end.
  if (starts("YYYY")) return {4, PermitIntOnly};
  if (starts("MM") || starts("DD")) return {2, PermitIntOnly};
  if (starts("Kyori") || starts("ZensoKyori")) return {4, PermitIntOnly};
  if (starts("Tosu") || starts("RaceNo")) return {2, PermitIntOnly};
  // This covers the favourite's odds pair. The plain names "Odds1" and "Odds2" do not start this
  // way and would fall to the last rule.
  if (starts("Odds1banNinki")) return {5, nullptr};
  if (local == "Ryakusyo10") return {10, nullptr};
  if (local == "BameiF") return {36, nullptr};
  if (local == "BameiMF") return {18, nullptr};
  // The sire and dam-sire results: rates digits and ".", the run counts and their weight free.
  if (starts("RCount")) return {4, nullptr};
  if (starts("Ritsu") || starts("TanKaiRitsu") || starts("FukuKaiRitsu")) return {4, PermitFloatOnly};
  if (starts("Wakuban")) return {1, PermitIntOnly};
  if (starts("TanshoOdds")) return {5, nullptr};
  // The search starts at position 9, just past the leading "GaibuSisu". "GaibuSisu1Sisu1" is found
  // at 10 and takes five characters; "GaibuSisu1Rank1" has no second "Sisu" and goes on to the
  // two-digit rule.
  if (starts("MingOPPScore") || starts("CustomSisuSisu") ||
      (starts("GaibuSisu") && local.find("Sisu", 9) != std::string::npos))
    return {5, PermitFloatOnly};
  if (is({"TanshoNinki1", "TanshoNinki2", "Barei1", "Barei2", "Umaban1", "Umaban2", "ZensoNinki1", "ZensoNinki2",
          "ZensoChakujun1", "ZensoChakujun2", "Zenso4Corner1", "Zenso4Corner2", "MingTIMRank1", "MingTIMRank2",
          "MingOPPRank1", "MingOPPRank2", "CustomSisuRank1", "CustomSisuRank2"}) ||
      (starts("GaibuSisu") && local.find("Rank") != std::string::npos))
    return {2, PermitIntOnly};
  // The amount and the odds band.
  return {5, nullptr};
}

// Replaces a list's items with those of a search list and selects the item at `index`.
void FillCombo(QComboBox* combo, const TComboList& list, int index) {
  // The old items are dropped first, so refilling never appends. An index of -1 leaves the list
  // with nothing selected.
  combo->clear();
  for (const std::string& item : list.Items) combo->addItem(Q(item));
  combo->setCurrentIndex(index);
}

// "SimJokenKyori1" becomes "Kyori1". The key must be at least as long as the prefix, since substr
// throws when it starts past the end.
std::string StemOf(const std::string& key) { return key.substr(std::string("SimJoken").size()); }

// The slot of a key (1 .. 3), 0 for the race and money keys.
int SlotOfKey(const std::string& stem) {
  // "Uma2Barei1" gives 2, and callers then drop four characters to get "Barei1". The size is
  // tested before the digit is read.
  if (stem.rfind("Uma", 0) == 0 && stem.size() > 3 && stem[3] >= '1' && stem[3] <= '3') return stem[3] - '0';
  return 0;
}

}  // namespace

TfrmBakenSimulation::TfrmBakenSimulation(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmBakenSimulation"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Qt deletes the window once a close is accepted, so it must be created with new and not be used
  // after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  if (ErrorLog != nullptr) ErrorLog->SetShowDialog(1);
  Log("起動");
  joken_ = std::make_unique<TSimulationJoken>();
  CurrentSimulationJoken = joken_.get();
  // The order matters: the lists need their controls, and ReadScreenSettings needs both the filled
  // lists and the item lists of the aggregation page.
  BuildControls();
  BuildShukeiPage();
  FillConditionCombos();
  // The selection dialogs live with this window; the globals name the ones of the window opened
  // last, and this window always uses its own.
  selectHorse_ = new TfrmSelectHorse(this);
  selectBR_ = new TfrmSelectBRJRA(this);
  frmSelectHorse = selectHorse_;
  frmSelectBRJRA = selectBR_;
  SetSelectCaller("SIM", this);
  // The selection buttons and the run go through these hooks. What is set here is the default
  // behaviour, which a caller can replace.
  OnSelectHorse = [this](const std::string& kind) { DefaultSelectHorse(kind); };
  OnSelectBreeder = [this] { DefaultSelectBreeder(); };
  OnPrepareRun = [this](TSimulationRun& run) {
    run.ShukeiReadsLater = true;
    // The callbacks hold a reference to the engine they are stored in. That holds because the
    // engine outlives its own callbacks, but they must not be copied elsewhere and called later.
    run.OnShukeiTaisho = [this, &run](int h, int chakujun, bool zenso, std::int32_t tan, std::int32_t fuku) {
      AddShukeiTaisho(run.Race(), h, chakujun, zenso, tan, fuku);
    };
    run.OnShukeiTaishoAdmin = [this, &run](std::uint8_t shubetsu, THaito&, bool zenso) {
      AddShukeiTaishoAdmin(run, shubetsu, zenso);
    };
  };
  RefreshShukei = [this] { RefreshShukeiTab(); };
  ReadScreenSettings();
  // These sizes apply when there is no configuration or when the saved height is 0, which counts
  // as never saved.
  int height = 680, width = 1000;
  if (Config != nullptr && Config->FormBakenSimulationHeight != 0) {
    height = Config->FormBakenSimulationHeight;
    width = Config->FormBakenSimulationWidth;
  }
  resize(width, height);
}

TfrmBakenSimulation::~TfrmBakenSimulation() {
  ClearSelectCaller("SIM", this);
  // A window opened later may have put its own record into the global, so it is reset just when it
  // still points to this window's record, which is about to be freed.
  if (CurrentSimulationJoken == joken_.get()) CurrentSimulationJoken = nullptr;
}

std::string TfrmBakenSimulation::Caption() const { return kCaption; }

void TfrmBakenSimulation::Log(const std::string& text) const {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, text);
}

QWidget* TfrmBakenSimulation::Control(const std::string& name) const {
  // The search goes through all levels below the window and gives null when no name matches. Many
  // callers cast the result without a test, so renaming a control breaks them.
  return findChild<QWidget*>(Q(name));
}

// ---- Building from the key table ---------------------------------------------------------------

QWidget* TfrmBakenSimulation::MakeControl(ControlDef& def, QWidget* parent) {
  // Creates the widget for a key outside the runner pages, names it and stores it in the
  // definition. It stays null for radio keys, whose buttons are made by BuildControls.
  QWidget* w = nullptr;
  switch (def.Kind) {
    case Kind::Edit: {
      auto* e = new QLineEdit(parent);
      const std::string stem = StemOf(def.Key->key);
      // The rules are written without the slot prefix, so "Uma1" and the like is cut off first
      // when the key has one.
      const BoxRule rule = BoxRuleOf(SlotOfKey(stem) ? stem.substr(4) : stem);
      e->setMaxLength(rule.length);
      if (rule.filter != nullptr) InstallKeyFilter(e, rule.filter);
      // Wide enough for its characters: digits, or the kanji of a race name.
      const QChar widest = stem == "Ryakusyo10" ? QChar(0x7AF6) : QLatin1Char('0');
      e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(std::max(rule.length, 2), widest)) + 14);
      w = e;
      break;
    }
    case Kind::Check: {
      // A slot key loses both "SimJoken" and its four-character slot prefix before the lookup.
      const auto it = Captions().find(StemOf(def.Key->key).substr(SlotOfKey(StemOf(def.Key->key)) ? 4 : 0));
      w = new QCheckBox(QString::fromUtf8(it != Captions().end() ? it->second : ""), parent);
      break;
    }
    case Kind::Combo:
    case Kind::ComboText:
      w = new QComboBox(parent);
      break;
    case Kind::Label: {
      auto* l = new QLabel(parent);
      l->setVisible(false);
      w = l;
      break;
    }
    case Kind::Radio:
      break;
  }
  if (w != nullptr) w->setObjectName(Q(def.Name));
  def.Widget = w;
  return w;
}

// Lays out the window in one pass. The frames and runner pages come first, then the key loop
// creates or finds a control for each key, and after it come the event hooks, the result grid, the
// totals and the buttons.
void TfrmBakenSimulation::BuildControls() {
  auto* root = new QVBoxLayout(this);
  pagMain = new QTabWidget(this);
  pagMain->setObjectName(QStringLiteral("pagMain"));
  root->addWidget(pagMain);
  auto* simPage = new QWidget(pagMain);
  pagMain->addTab(simPage, QStringLiteral("シミュレーション"));
  auto* simLayout = new QHBoxLayout(simPage);

  // Left: the conditions; right: the results.
  auto* condScroll = new QScrollArea(simPage);
  condScroll->setWidgetResizable(true);
  auto* cond = new QWidget(condScroll);
  condScroll->setWidget(cond);
  condScroll->setMinimumWidth(430);
  auto* condLayout = new QVBoxLayout(cond);
  auto* race = new QGroupBox(QStringLiteral("レース抽出条件"), cond);
  auto* raceGrid = new QGridLayout(race);
  condLayout->addWidget(race);
  // The odds band: the shared frame of the race card and the automatic run.
  auto* odds = new QGroupBox(QStringLiteral("オッズ"), cond);
  auto* oddsLayout = new QHBoxLayout(odds);
  auto* fraOdds = new TfraChushutsuJoken(odds);
  oddsLayout->addWidget(fraOdds);
  oddsLayout->addStretch(1);
  condLayout->addWidget(odds);
  pagKaime = new QTabWidget(cond);
  pagKaime->setObjectName(QStringLiteral("pagKaime"));
  condLayout->addWidget(pagKaime);
  for (int s = 1; s <= 3; ++s) {
    auto* page = new QWidget(pagKaime);
    // The pages must exist before the key loop, because the slot keys do not create controls but
    // look them up here by name.
    uma_joken::BuildPage(page, s, uma_joken::Arrangement::Stacked);
    pagKaime->addTab(page, QString::fromUtf8(s == 1 ? "１着馬" : s == 2 ? "２着馬" : "３着馬"));
  }
  auto* money = new QGroupBox(QStringLiteral("金額配分"), cond);
  auto* moneyLayout = new QGridLayout(money);
  condLayout->addWidget(money);

  int raceRow = 0;
  QHBoxLayout* periodRow = nullptr;
  QHBoxLayout* goingRow = nullptr;
  std::map<std::string, QHBoxLayout*> boxRows;  // by the key less its last character
  const auto keys = TSimulationJoken::SettingKeys();
  // One definition is added for each key that has a place on the screen.
  controls_.reserve(keys.size());
  for (const auto& key : keys) {
    const std::string stem = StemOf(key.key);
    ControlDef def{&key, "", Kind::Edit};
    // The type of the record's field decides the control: text gives an edit box, bool a check box
    // and a number a list, apart from the keys named below.
    const bool isText = std::holds_alternative<std::string _SimJokenRec::*>(key.field);
    const bool isBool = std::holds_alternative<bool _SimJokenRec::*>(key.field);
    if (stem == "Uma1HNumF" || stem == "Uma1HNumMF") continue;  // never on the screen
    // The special keys are tested before the general types. "JokenName", for one, is a text field
    // and would otherwise become an edit box instead of a list.
    if (stem == "JRAFlagIndex") {
      def.Name = "cboTohyoArea", def.Kind = Kind::Combo;
    } else if (stem == "JokenName") {
      def.Name = "cboJoken", def.Kind = Kind::ComboText;
    } else if (stem == "Uma1SelectBRPatternIndex" || stem == "Uma1SelectBRRecord") {
      def.Name = "lbl" + stem, def.Kind = Kind::Label;
    } else if (stem == "KingakuHaibunIndex" || stem == "ShukeiTanniIndex" || stem == "ByebyeTorigamiIndex") {
      def.Kind = Kind::Radio;
      def.Name = stem == "KingakuHaibunIndex" ? "radHaibun" : stem == "ShukeiTanniIndex" ? "rgrShukeiTanni" : "rgrByeByeTorigami";
    } else if (isText) {
      def.Name = "edt" + stem;
    } else if (isBool) {
      def.Name = "chk" + stem, def.Kind = Kind::Check;
    } else {
      std::string n = stem;
      // The ending "Index" is dropped from list names, so "KakeshikiIndex" becomes "cboKakeshiki".
      // A name of five characters or fewer is left alone, which keeps the subtraction from going
      // below zero.
      if (n.size() > 5 && n.compare(n.size() - 5, 5, "Index") == 0) n.resize(n.size() - 5);
      def.Name = "cbo" + n, def.Kind = Kind::Combo;
    }
    const int slot = SlotOfKey(stem);
    const std::string local = slot ? stem.substr(4) : stem;
    if (def.Kind == Kind::Radio) {
      const std::vector<const char*> items =
          stem == "KingakuHaibunIndex"   ? std::vector<const char*>{"均等配分", "均等払戻"}
          : stem == "ShukeiTanniIndex"   ? std::vector<const char*>{"計のみ", "レースごと", "日ごと", "月ごと"}
                                         : std::vector<const char*>{"特に何もしない", "低配当の買い目を削除", "高配当の買い目を削除"};
      // The two ways of splitting the money go into the existing money box; the other two radio
      // keys get a group box of their own.
      QGroupBox* box = stem == "KingakuHaibunIndex" ? money
                                                    : new QGroupBox(QString::fromUtf8(stem == "ShukeiTanniIndex" ? "集計単位" : "トリガミ回避"), cond);
      if (box != money) {
        box->setObjectName(Q(def.Name));
        box->setLayout(new QVBoxLayout);
        condLayout->addWidget(box);
      }
      def.Group = new QButtonGroup(box);
      for (std::size_t i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(items[i]), box);
        if (box == money) {
          b->setObjectName(i == 0 ? QStringLiteral("radHaibunKinto") : QStringLiteral("radHaibunHaraimodoshi"));
          moneyLayout->addWidget(b, 0, static_cast<int>(i));
        } else {
          box->layout()->addWidget(b);
        }
        // The button's id is its position in the list and also the number stored in the record, so
        // the order of the captions must not change without converting saved conditions.
        def.Group->addButton(b, static_cast<int>(i));
      }
      def.Widget = box;
      if (stem == "KingakuHaibunIndex")
        connect(def.Group, &QButtonGroup::idClicked, this, [this](int) { KingakuRadioSelect(); });
      controls_.push_back(def);
      continue;
    }
    if (stem == "Odds1" || stem == "Odds2") {
      // The shared frame already has these two boxes, so the key just takes them over and no new
      // control is made.
      def.Widget = stem == "Odds1" ? static_cast<QWidget*>(fraOdds->edtOdds1) : fraOdds->edtOdds2;
      controls_.push_back(def);
      continue;
    }
    if (slot) {
      // The runner pages are laid out already: the key takes its control there.
      def.Widget = Control(def.Name);
      // Slot keys can also be check boxes, lists or labels; the cast gives null for those and they
      // get no filter.
      if (auto* e = qobject_cast<QLineEdit*>(def.Widget)) {
        // The runner pages set the box's length; the key brings its key filter.
        const BoxRule rule = BoxRuleOf(local);
        if (rule.filter != nullptr) InstallKeyFilter(e, rule.filter);
      }
      controls_.push_back(def);
      continue;
    }
    // A pair's upper box goes beside its lower box.
    const bool upper = isText && !local.empty() && local.back() == '2' && Control("edt" + stem.substr(0, stem.size() - 1) + "1");
    // The amount is the one edit box that goes into the money grid.
    QGridLayout* grid = stem == "HaibunKingaku" ? moneyLayout : raceGrid;
    const auto period = std::find(std::begin(kPeriodUnits), std::end(kPeriodUnits), local);
    // The period stands above the race conditions.
    QWidget* parent = period != std::end(kPeriodUnits) ? cond : grid->parentWidget();
    QWidget* w = MakeControl(def, parent);
    const auto going = local.rfind("BabaJotai", 0) == 0;
    if (period != std::end(kPeriodUnits)) {
      // The row is created when the first date key arrives and put at position 0, above the race
      // conditions already in the layout.
      if (periodRow == nullptr) {
        periodRow = new QHBoxLayout;
        periodRow->setSpacing(3);
        periodRow->addWidget(new QLabel(QStringLiteral("開催年月日："), parent));
        condLayout->insertLayout(0, periodRow);
      }
      periodRow->addWidget(w);
      periodRow->addWidget(new QLabel(QString::fromUtf8(period->unit), parent));
      // The stretch closes the row, so DD2 must be the last date key in the table; a later one
      // would land behind the gap.
      if (local == "DD2") periodRow->addStretch(1);
    } else if (going) {
      if (goingRow == nullptr) {
        goingRow = new QHBoxLayout;
        grid->addWidget(new QLabel(QStringLiteral("馬場状態："), parent), raceRow, 0);
        // The going row takes a single grid row for its four boxes. raceRow moves on once here, so
        // the next condition starts below it.
        grid->addLayout(goingRow, raceRow++, 1, 1, 4);
      }
      goingRow->addWidget(w);
      if (local == "BabaJotai4") goingRow->addStretch(1);
    } else if (upper) {
      // Into the lower box's row, before its closing stretch: unit, upper box, unit.
      QHBoxLayout* line = boxRows[stem.substr(0, stem.size() - 1)];
      const auto units = kRaceUnits.find(local.substr(0, local.size() - 1));
      // The last item of the row is the stretch. With a lower box and the stretch the count is 2,
      // so the label goes to 1, the upper box to 2 and its unit to 3, and the stretch stays last.
      const int at = line->count() - 1;
      line->insertWidget(at, new QLabel(units != kRaceUnits.end() ? QString::fromUtf8(units->second.first) : QStringLiteral("～"), parent));
      line->insertWidget(at + 1, w);
      if (units != kRaceUnits.end()) line->insertWidget(at + 2, new QLabel(QString::fromUtf8(units->second.second), parent));
    } else {
      // The amount sits in row 1 because the radio buttons of the money box fill row 0. The race
      // conditions take the next free row.
      const int r = stem == "HaibunKingaku" ? 1 : raceRow++;
      const auto it = Captions().find(local);
      if (def.Kind != Kind::Check) {
        auto* label = new QLabel(Q(it != Captions().end() ? it->second : local), parent);
        if (stem == "ShukeiHohoIndex") label->setObjectName(QStringLiteral("grbShukeiFile"));
        if (stem == "HaibunKingaku") {
          // The label is kept in a member because its text changes with the way the money is
          // split.
          lblHaibunKingaku = label;
          label->setObjectName(QStringLiteral("lblHaibunKingaku"));
        }
        grid->addWidget(label, r, 0);
      }
      // A list or a row of boxes takes columns 1 to 4, so that nothing pushes a pair's upper box
      // out of sight.
      if (def.Kind == Kind::Combo || def.Kind == Kind::ComboText) {
        auto* combo = static_cast<QComboBox*>(w);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
        grid->addWidget(w, r, 1, 1, 4);
      } else if (def.Kind == Kind::Edit) {
        // A box leads its row; a pair's upper box and the units join it.
        auto* line = new QHBoxLayout;
        line->addWidget(w);
        if (stem == "HaibunKingaku") line->addWidget(new QLabel(QStringLiteral("円"), parent));
        line->addStretch(1);
        grid->addLayout(line, r, 1, 1, 4);
        // The row is stored under the name without its last digit so that an upper box can join it
        // later.
        boxRows[stem.substr(0, stem.size() - 1)] = line;
      } else {
        grid->addWidget(w, r, 1);
      }
    }
    controls_.push_back(def);
  }
  // These six are the boxes that CheckSimSingleBox knows. The filter lets the window check them as
  // soon as the user leaves them.
  for (const char* name : {"edtKyori1", "edtKyori2", "edtTosu1", "edtTosu2", "edtRaceNo1", "edtRaceNo2"})
    Control(name)->installEventFilter(this);
  // The aggregation file's hint: the period of the file chosen, shown for ten seconds.
  for (const char* name : {"grbShukeiFile", "cboShukeiHoho"}) {
    // The list's loss of focus reaches RangeBoxExit too, where it is passed over because it is not
    // an edit box.
    Control(name)->installEventFilter(this);
    Control(name)->setToolTipDuration(10000);
  }
  // activated comes just from a choice by the user. Code that sets the area must call
  // cboTohyoAreaChange itself to refill the dependent lists.
  connect(static_cast<QComboBox*>(Control("cboTohyoArea")), QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { cboTohyoAreaChange(); });
  // The free column after the pairs takes the spare width.
  raceGrid->setColumnStretch(4, 1);
  const auto onClick = [this](const char* name, void (TfrmBakenSimulation::*handler)()) {
    connect(static_cast<QPushButton*>(Control(name)), &QPushButton::clicked, this, handler);
  };
  onClick("btnUma1SelectF", &TfrmBakenSimulation::btnUma1SelectFClick);
  onClick("btnUma1SelectMF", &TfrmBakenSimulation::btnUma1SelectMFClick);
  onClick("btnUma1SelectBR", &TfrmBakenSimulation::btnUma1SelectBRClick);
  condLayout->addStretch();
  // As wide as the conditions want, beside the vertical scroll bar: never a sideways scroll.
  condScroll->setMinimumWidth(std::max(430, cond->minimumSizeHint().width() + condScroll->verticalScrollBar()->sizeHint().width() +
                                                2 * condScroll->frameWidth()));
  simLayout->addWidget(condScroll);

  auto* results = new QVBoxLayout;
  simLayout->addLayout(results, 1);
  grdSimulation = new platform::QtGrid(simPage);
  grdSimulation->setObjectName(QStringLiteral("grdSimulation"));
  SetupSimResultGrid(grdSimulation->store());
  static const int kWidths[kSimColCount] = {70, 40, 40, 136, 32, 80, 72, 58, 80, 72, 78};
  for (int c = 0; c < kSimColCount; ++c) grdSimulation->store().SetColWidths(c, kWidths[c]);
  // Row 0 is the heading and is centred in every column. Below it, columns not named here are set
  // to the right, as suits figures.
  grdSimulation->store().OnGetAlignment = [](int col, int row, platform::GridAlign& align) {
    if (row == 0 || col == kSimColJomei || col == kSimColTekichu) {
      align = platform::GridAlign::Center;
    } else if (col == kSimColDate || col == kSimColKaime) {
      align = platform::GridAlign::Left;
    } else {
      align = platform::GridAlign::Right;
    }
  };
  results->addWidget(grdSimulation, 1);
  auto* totals = new QGridLayout;
  results->addLayout(totals);
  // Three figures a row, each box wide enough for a signed sum in the hundreds of millions with its commas:
  // the results share the width with the condition panel.
  int placed = 0;
  const auto box = [&](const char* name, const char* caption) {
    auto* e = new QLineEdit(simPage);
    e->setObjectName(QString::fromUtf8(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-999,999,999")) + 12);
    // Each figure takes two columns, label and box. The fifth one has placed = 4, so it goes to
    // row 1 with its label in column 2 and its box in column 3.
    const int r = placed / 3, c = placed % 3 * 2;
    ++placed;
    totals->addWidget(new QLabel(QString::fromUtf8(caption), simPage), r, c);
    totals->addWidget(e, r, c + 1);
    return e;
  };
  static const char* const kTotalNames[5] = {"edtTotalKonyu", "edtTotalHaito", "edtTotalTenRitsu", "edtTotalRaceRitsu", "edtTotalShushi"};
  static const char* const kTotalCaptions[5] = {"購入金額", "配当金", "点的中率", "レース的中率", "収支"};
  // The order of these five must match the array in ShowTotals, which fills the boxes by position.
  for (int i = 0; i < 5; ++i) edtTotal[static_cast<std::size_t>(i)] = box(kTotalNames[i], kTotalCaptions[i]);
  edtKaishuritsu = box("edtKaishuritsu", "回収率：");
  edtTekichuRace = box("edtTekichuRace", "的中レース：");
  edtTaishoRace = box("edtTaishoRace", "対象レース：");
  edtShoritsu = box("edtShoritsu", "勝率：");
  edtMinShushi = box("edtMinShushi", "最小収支：");
  edtMaxShushi = box("edtMaxShushi", "最大収支：");
  edtMinRuikei = box("edtMinRuikei", "最小累計：");
  edtMaxRuikei = box("edtMaxRuikei", "最大累計：");

  auto* buttons = new QHBoxLayout;
  root->addLayout(buttons);
  // The button is passed as a reference to the member pointer, so the member is set here and the
  // caller needs no assignment.
  const auto button = [&](QPushButton*& b, const char* name, const char* caption, void (TfrmBakenSimulation::*slot)()) {
    b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromUtf8(name));
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, slot);
  };
  button(btnSimulate, "btnSimulate", "シミュレーション", &TfrmBakenSimulation::btnSimulateClick);
  btnSimulate->setDefault(true);
  button(btnMessage, "btnMessage", "注意事項", &TfrmBakenSimulation::btnMessageClick);
  button(btnSaveJoken, "btnSaveJoken", "条件ファイル保存", &TfrmBakenSimulation::btnSaveJokenClick);
  button(btnLoadJoken, "btnLoadJoken", "条件ファイル読込", &TfrmBakenSimulation::btnLoadJokenClick);
  button(btnClearJoken, "btnClearJoken", "条件全クリア", &TfrmBakenSimulation::btnClearJokenClick);
  button(btnClose, "btnClose", "閉じる", &TfrmBakenSimulation::btnCloseClick);
  button(btnSaveGridData, "btnSaveGridData", "ファイル出力", &TfrmBakenSimulation::btnSaveGridDataClick);
  button(btnSaveGridDataAutoKetto, "btnSaveGridDataAutoKetto", "自動出力血統",
         &TfrmBakenSimulation::btnSaveGridDataAutoKettoClick);
  button(btnSaveGridDataAutoGaibu, "btnSaveGridDataAutoGaibu", "自動出力外部",
         &TfrmBakenSimulation::btnSaveGridDataAutoGaibuClick);
  // The operator's buttons.
  const bool operatorMode = MainFrame() != nullptr && MainFrame()->IsOperatorMode();
  // The buttons exist in either mode and are just hidden, so code that uses them needs no null
  // test. The F4 key also goes by this state.
  for (QPushButton* b : {btnSaveGridData, btnSaveGridDataAutoKetto, btnSaveGridDataAutoGaibu})
    b->setVisible(operatorMode);
}

void TfrmBakenSimulation::keyPressEvent(QKeyEvent* event) {
  // Without modifiers means that Alt+F4 still closes the window. A hidden button turns the key off
  // as well, so it is handled only in operator mode.
  if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier && !btnSaveGridData->isHidden()) {
    btnSaveGridDataClick();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TfrmBakenSimulation::eventFilter(QObject* watched, QEvent* event) {
  // The tip is refreshed when Qt asks for it. The event then goes on to the widget, which shows
  // the new text.
  if (event->type() == QEvent::ToolTip &&
      (watched == Control("grbShukeiFile") || watched == Control("cboShukeiHoho")))
    grbShukeiFileMouseUp();
  // Leaving the box for another control; not the window losing the focus to another program or
  // to a pop-up.
  if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      RangeBoxExit(watched->objectName().toStdString());
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmBakenSimulation::grbShukeiFileMouseUp() {
  // Both the label and the list carry the hint, so it appears over either.
  const QString hint = Q(GetShukeiKikanText());
  for (const char* name : {"grbShukeiFile", "cboShukeiHoho"}) Control(name)->setToolTip(hint);
}

void TfrmBakenSimulation::RangeBoxExit(const std::string& name) {
  // The warning takes the focus from the box once more: that second exit finds the box empty.
  if (inBoxExit_) return;
  auto* box = qobject_cast<QLineEdit*>(Control(name));
  if (box == nullptr) return;
  // The object name of the box is also the name the check goes by.
  const auto failure = CheckSimSingleBox(name, S(box->text()));
  if (!failure) return;
  // The destructor resets the flag however the method is left, even by an exception; otherwise the
  // boxes would never be checked again.
  struct Busy {
    bool& flag;
    ~Busy() { flag = false; }
  } busy{inBoxExit_ = true};
  // The box is emptied before the warning opens, and the focus goes back to it once the warning is
  // closed.
  box->clear();
  platform::ShowWarning(failure->Message);
  box->setFocus();
}

void TfrmBakenSimulation::FillConditionCombos() {
  const auto fill = [](QComboBox* combo, const TComboList& list) { FillCombo(combo, list, list.ItemIndex); };
  TComboList list;
  SetAreaCombo(list);
  // Index 0 is set explicitly so that an area is selected before the lists that depend on it are
  // filled.
  list.ItemIndex = 0;
  fill(static_cast<QComboBox*>(Control("cboTohyoArea")), list);
  SetTrackCombo(list);
  fill(static_cast<QComboBox*>(Control("cboTrack")), list);
  // These two lists are filled from code tables. If that fails the error is logged and the
  // remaining lists are still filled, so the window opens all the same.
  try {
    std::vector<std::uint8_t> codes;
    // The codes are not kept. ResolveSimListCodes builds the same lists again at the start of a
    // run to turn the index into a code.
    SetShubetsuCombo(list, codes);
    fill(static_cast<QComboBox*>(Control("cboShubetsu")), list);
    SetJuryoCombo(list, codes);
    fill(static_cast<QComboBox*>(Control("cboJuryo")), list);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "馬券購入シミュレーション - 条件リスト構成", e.what(), "");
  }
  SetBakenCombo(list);
  fill(static_cast<QComboBox*>(Control("cboKakeshiki")), list);
  list.Items = {"こまかい集計（コースごと）", "ふつうの集計（競馬場、芝ダート障害、距離区分ごと）", "ざっくり集計（芝ダート障害、距離区分ごと）"};
  list.ItemIndex = 0;
  fill(static_cast<QComboBox*>(Control("cboShukeiHoho")), list);
  // ItemIndex is still 0 from the list before, so the first entry is selected on each of the three
  // pages.
  list.Items = {"短縮", "延長"};
  for (int s = 1; s <= 3; ++s) fill(static_cast<QComboBox*>(Control("cboUma" + std::to_string(s) + "ZensoKyoriKubun")), list);
  // This comes last because it fills the racecourses and classes from the area selected above.
  cboTohyoAreaChange();
}

void TfrmBakenSimulation::FillClassCombo() {
  auto* area = static_cast<QComboBox*>(Control("cboTohyoArea"));
  auto* combo = static_cast<QComboBox*>(Control("cboJoken"));
  TComboList list;
  // The central classes also serve for a blank area. ResolveSimListCodes uses the same rule when
  // it looks up the class code, so the two must be changed together.
  if (area->currentText().isEmpty() || area->currentText() == QStringLiteral("中央")) {
    std::vector<std::int32_t> codes;
    SetClassComboJRA(list, codes);
  } else {
    SetClassComboNAR(list);
  }
  FillCombo(combo, list, 0);
}

void TfrmBakenSimulation::cboTohyoAreaChange() {
  auto* area = static_cast<QComboBox*>(Control("cboTohyoArea"));
  auto* course = static_cast<QComboBox*>(Control("cboJomei"));
  TComboList areaList;
  SetAreaCombo(areaList);
  // The list of racecourses depends on the selected area, so the area list is rebuilt and given
  // the screen's index before it is passed on.
  areaList.ItemIndex = area->currentIndex();
  TComboList courseList;
  std::vector<std::string> codes;
  SetKeibajoCombo(areaList, courseList, codes);
  // The earlier racecourse is lost, since its index means another course in the new list. A caller
  // that restores a course must therefore set it after this call.
  FillCombo(course, courseList, 0);
  FillClassCombo();
}

void TfrmBakenSimulation::KingakuRadioSelect() {
  Log("区分切替");
  // The amount means a total when the payouts are evened out and a share otherwise, and the label
  // follows the button that is checked.
  const bool payout = static_cast<QRadioButton*>(Control("radHaibunHaraimodoshi"))->isChecked();
  lblHaibunKingaku->setText(payout ? QStringLiteral("合計額：") : QStringLiteral("配分額："));
}

// Slots count from 1 and tab pages from 0, hence the subtraction.
void TfrmBakenSimulation::ZensoKyoriRangeClick(int slot) { uma_joken::ApplyKyoriRange(pagKaime->widget(slot - 1), slot); }

// ---- Screen and condition record ---------------------------------------------------------------

void TfrmBakenSimulation::ScreenToJoken(_SimJokenRec& joken, bool blankCourseAsZero) const {
  // Writes just the fields that have a control. The two breeding numbers have none and keep what
  // the caller's record holds, so callers must supply them where they matter.
  for (const ControlDef& d : controls_) {
    // The key's field is a pointer to a member of one of several types. visit calls the lambda
    // with the actual type, and the branches for the other types are left out at compile time.
    std::visit(
        [&](auto member) {
          auto& v = joken.*member;
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) {
            if (d.Kind == Kind::Edit) v = S(static_cast<QLineEdit*>(d.Widget)->text());
            if (d.Kind == Kind::Label) v = S(static_cast<QLabel*>(d.Widget)->text());
            if (d.Kind == Kind::ComboText) v = S(static_cast<QComboBox*>(d.Widget)->currentText());
          } else if constexpr (std::is_same_v<T, bool>) {
            v = static_cast<QCheckBox*>(d.Widget)->isChecked();
          } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint8_t>) {
            int index = 0;
            if (d.Kind == Kind::Combo) {
              index = static_cast<QComboBox*>(d.Widget)->currentIndex();
              // A condition file gets 0 instead of -1 for an empty racecourse list. Runs and
              // settings pass false and keep the -1.
              if (index < 0 && blankCourseAsZero && d.Name == "cboJomei") index = 0;
            } else if (d.Kind == Kind::Radio) {
              // checkedId gives -1 when no button is checked, which is stored as 0, the first
              // choice.
              index = std::max(0, d.Group->checkedId());
            } else if (d.Kind == Kind::Label) {
              // A label that holds no number counts as 0.
              index = ReadJokenInteger(S(static_cast<QLabel*>(d.Widget)->text())).value_or(0);
            }
            // When nothing is chosen, the -1 becomes 255 in a uint8_t field. JokenToScreen turns
            // that back into an empty selection, because 255 lies past the end of a shorter list.
            v = static_cast<T>(index);
          }
        },
        d.Key->field);
  }
}

void TfrmBakenSimulation::JokenToScreen(const _SimJokenRec& j) {
  // The area first: its handler refills the racecourse and class lists.
  static_cast<QComboBox*>(Control("cboTohyoArea"))->setCurrentIndex(j.SimJokenJRAFlagIndex);
  // Setting the index in code does not trigger the handler, so it is called here. It must run
  // before the loop, because it resets the racecourse and class that the loop then sets.
  cboTohyoAreaChange();
  for (const ControlDef& d : controls_) {
    if (d.Name == "cboTohyoArea") continue;
    std::visit(
        [&](auto member) {
          const auto& v = j.*member;
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) {
            if (d.Kind == Kind::Edit) static_cast<QLineEdit*>(d.Widget)->setText(Q(v));
            if (d.Kind == Kind::Label) static_cast<QLabel*>(d.Widget)->setText(Q(v));
            if (d.Kind == Kind::ComboText) {
              auto* c = static_cast<QComboBox*>(d.Widget);
              // Saved class names may be old ones and are converted before the search. An empty
              // name or one that is not in the list leaves nothing selected.
              c->setCurrentIndex(v.empty() ? -1 : c->findText(Q(OldJokenNameToNew(v))));
            }
          } else if constexpr (std::is_same_v<T, bool>) {
            static_cast<QCheckBox*>(d.Widget)->setChecked(v);
          } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint8_t>) {
            const int index = static_cast<int>(v);
            if (d.Kind == Kind::Combo) {
              auto* c = static_cast<QComboBox*>(d.Widget);
              // An index past the end, such as one saved with a longer list, clears the selection
              // rather than choosing a wrong entry.
              c->setCurrentIndex(index < c->count() ? index : -1);
            } else if (d.Kind == Kind::Radio) {
              // For the split of the money, a number other than 1 counts as 0. For the other
              // groups an unknown number finds no button and leaves the choice as it was.
              const int id = d.Name == "radHaibun" ? (index == 1 ? 1 : 0) : index;
              if (QAbstractButton* b = d.Group->button(id)) b->setChecked(true);
            } else if (d.Kind == Kind::Label) {
              static_cast<QLabel*>(d.Widget)->setText(QString::number(index));
            }
          }
        },
        d.Key->field);
  }
  // The caption is not a key of its own, so the loop does not set it; it is worked out from the
  // pattern index.
  static_cast<QLabel*>(Control("lblUma1SelectBRPatternCaption"))
      ->setText(Q(TSimulationFilter::SelectBRPatternCaption(j.SimJokenUma1SelectBRPatternIndex)));
  ShowGaibuSisuNames();
  // This has to follow the loop, since it works on the values just put into the pages.
  for (int s = 1; s <= 3; ++s) ZensoKyoriRangeClick(s);
  KingakuRadioSelect();
}

void TfrmBakenSimulation::ShowGaibuSisuNames() {
  for (int k = 1; k <= 6; ++k) {
    // The text for "not set" is the starting value and stays on the labels when there is no
    // configuration to ask.
    std::string name = "（設定なし）";
    if (Config != nullptr) Config->GetGaibuSisuName(k, name);
    for (int s = 1; s <= 3; ++s) {
      const std::string label = "lblUma" + std::to_string(s) + "GaibuSisu" + std::to_string(k) + "Name";
      // A label that a page does not have is skipped.
      if (auto* l = qobject_cast<QLabel*>(Control(label))) l->setText(Q(name));
    }
  }
}

void TfrmBakenSimulation::ReadScreenSettings() {
  if (ConfigSimulation == nullptr) {
    // Without saved settings the window starts with the same state as after clearing the
    // conditions.
    ClearJoken();
    return;
  }
  _SimJokenRec j;
// The key table calls this macro once for each key, so a key added to the table is copied without
// a change here. Both records must use the same field names.
#define FENLOW_COPY_FROM_CONFIG(type, name, def) j.name = ConfigSimulation->name;
  FENLOW_SIM_JOKEN_KEYS(FENLOW_COPY_FROM_CONFIG)
#undef FENLOW_COPY_FROM_CONFIG
  JokenToScreen(j);
  {
    // The signals of both lists are held back until the end of the block, so restoring the rows
    // does not set off their handlers.
    const QSignalBlocker b1(lstShukeiItem1), b2(lstShukeiItem2);
    // The saved row is cut to the last row there is. An empty list gives -1, which selects
    // nothing.
    lstShukeiItem1->setCurrentRow(std::min<int>(ConfigSimulation->SimJokenShukeiKey1Index, lstShukeiItem1->count() - 1));
    lstShukeiItem2->setCurrentRow(std::min<int>(ConfigSimulation->SimJokenShukeiKey2Index, lstShukeiItem2->count() - 1));
  }
}

void TfrmBakenSimulation::WriteScreenSettings() {
  if (ConfigSimulation == nullptr) return;
  _SimJokenRec j;
  ScreenToJoken(j, false);
  // The new record holds no breeding numbers from the screen. They are taken from the settings
  // first, so that the copy of all keys below writes them back unchanged.
  j.SimJokenUma1HNumF = ConfigSimulation->SimJokenUma1HNumF;
  j.SimJokenUma1HNumMF = ConfigSimulation->SimJokenUma1HNumMF;
#define FENLOW_COPY_TO_CONFIG(type, name, def) ConfigSimulation->name = j.name;
  FENLOW_SIM_JOKEN_KEYS(FENLOW_COPY_TO_CONFIG)
#undef FENLOW_COPY_TO_CONFIG
  ConfigSimulation->SimJokenShukeiKey1Index = static_cast<std::uint8_t>(std::clamp(lstShukeiItem1->currentRow(), 0, 255));
  // No selected row, -1, is stored as 0, and the upper limit keeps the number within a uint8_t.
  ConfigSimulation->SimJokenShukeiKey2Index = static_cast<std::uint8_t>(std::clamp(lstShukeiItem2->currentRow(), 0, 255));
}

void TfrmBakenSimulation::ClearJoken() {
  // A fresh record supplies the defaults for all keys; the lines below set those for which the
  // cleared screen needs a definite value.
  TSimulationJoken cleared;
  _SimJokenRec j = cleared.Joken;
  j.SimJokenJRAFlagIndex = 0;
  // -1 leaves these lists without a selection instead of on their first entry.
  j.SimJokenJomeiIndex = j.SimJokenTrackIndex = j.SimJokenShubetsuIndex = j.SimJokenJuryoIndex = -1;
  // At least one going must be ticked for a run to be accepted, so clearing ticks all four.
  j.SimJokenBabaJotai1 = j.SimJokenBabaJotai2 = j.SimJokenBabaJotai3 = j.SimJokenBabaJotai4 = true;
  j.SimJokenKakeshikiIndex = 0;
  j.SimJokenShukeiHohoIndex = 0;
  j.SimJokenUma1SelectBRPatternIndex = 0;
  j.SimJokenKingakuHaibunIndex = 0;
  // The amount must be above 0 for a run, so it is given a value rather than left empty.
  j.SimJokenHaibunKingaku = "100";
  j.SimJokenShukeiTanniIndex = 3;
  j.SimJokenByebyeTorigamiIndex = 0;
  JokenToScreen(j);
  static_cast<QLabel*>(Control("lblUma1SelectBRRecord"))->setText(QString());
  pagKaime->setCurrentIndex(0);
}

int TfrmBakenSimulation::SaveJokenTo(const std::string& path) {
  // The breeding numbers have no box: the record keeps those of the last selection.
  ScreenToJoken(joken_->Joken, true);
  // The status is handed straight to the caller.
  return joken_->SaveToFile(path);
}

int TfrmBakenSimulation::LoadJokenFrom(const std::string& path) {
  const int status = joken_->LoadFromFile(path);
  // The screen changes only when the status is 0; after a failed load the controls keep their
  // values.
  if (status == 0) JokenToScreen(joken_->Joken);
  return status;
}

namespace {
// Without a configuration the folder is relative to the current directory.
std::string SimJokenDir() { return Config != nullptr ? Config->ProgramDir + "/SimJoken" : std::string("SimJoken"); }
}  // namespace

void TfrmBakenSimulation::btnSaveJokenClick() {
  std::error_code ec;
  // An error is caught in ec instead of being thrown, so the file dialog opens even if the folder
  // could not be made.
  std::filesystem::create_directories(SimJokenDir(), ec);
  QString file = QFileDialog::getSaveFileName(this, QString(), Q(SimJokenDir()), QStringLiteral("条件ファイル（*.sim）(*.sim)"));
  if (file.isEmpty()) return;
  // The comparison takes case into account: "a" becomes "a.sim", and "a.SIM" becomes "a.SIM.sim".
  if (!file.endsWith(QStringLiteral(".sim"))) file += QStringLiteral(".sim");
  SaveJokenTo(S(file));
}

void TfrmBakenSimulation::btnLoadJokenClick() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), Q(SimJokenDir()), QStringLiteral("条件ファイル（*.sim）(*.sim)"));
  if (file.isEmpty()) return;
  LoadJokenFrom(S(file));
}

void TfrmBakenSimulation::btnClearJokenClick() {
  if (!platform::AskYesNo("設定済みの全条件をクリアしますか？")) return;
  ClearJoken();
  for (int s = 1; s <= 3; ++s) ZensoKyoriRangeClick(s);
}

void TfrmBakenSimulation::btnMessageClick() { platform::ShowWarning(kCautions); }

void TfrmBakenSimulation::btnCloseClick() {
  Log("「閉じる」ボタン");
  // The frame's sub-window closes with the window, never left empty behind.
  FrameWindowOf(this)->close();
}

void TfrmBakenSimulation::btnUma1SelectFClick() {
  // Calling an empty std::function would throw, so the button does nothing when no hook is set.
  if (OnSelectHorse) OnSelectHorse("F");
}
void TfrmBakenSimulation::btnUma1SelectMFClick() {
  if (OnSelectHorse) OnSelectHorse("MF");
}
void TfrmBakenSimulation::btnUma1SelectBRClick() {
  if (OnSelectBreeder) OnSelectBreeder();
}

void TfrmBakenSimulation::closeEvent(QCloseEvent* event) {
  // Events are still handled during a run, so a close can arrive in the middle of it. Accepting it
  // would delete the window while btnSimulateClick is still using it.
  if (running_) {
    event->ignore();
    return;
  }
  Log("終了");
  if (Config != nullptr) {
    QWidget* frame = FrameWindowOf(this);
    // The size is saved just from a normal window; otherwise the size of a maximized or minimized
    // one would replace the size to go back to.
    if (!frame->isMaximized() && !frame->isMinimized()) {
      const QSize shown = ShownSizeOf(this);
      Config->FormBakenSimulationHeight = shown.height();
      Config->FormBakenSimulationWidth = shown.width();
    }
    Config->ChildFormMaximize = frame->isMaximized();
  }
  // The screen must be copied into the settings before they are saved to file in the next step.
  WriteScreenSettings();
  if (ConfigSimulation != nullptr) ConfigSimulation->SaveSettings();
  if (Config != nullptr) Config->SaveSettings();
  QWidget::closeEvent(event);
}

// ---- The run -----------------------------------------------------------------------------------

void TfrmBakenSimulation::ClearResults() {
  SetupSimResultGrid(grdSimulation->store());
  ShowTotals({});
  // Lets the emptied grid and boxes be painted before the work that follows holds up the window.
  platform::ProcessMessages();
}

void TfrmBakenSimulation::ShowTotals(const TSimTotals& t) {
  // The values stand in the order in which BuildControls created the edtTotal boxes.
  const std::string* totals[5] = {&t.Purchase, &t.Payout, &t.TenTekichuRitsu, &t.RaceTekichuRitsu, &t.Shushi};
  for (std::size_t i = 0; i < 5; ++i) edtTotal[i]->setText(Q(*totals[i]));
  edtKaishuritsu->setText(Q(t.Kaishuritsu));
  edtTekichuRace->setText(Q(t.TekichuRace));
  edtTaishoRace->setText(Q(t.TaishoRace));
  edtShoritsu->setText(Q(t.Shoritsu));
  edtMinShushi->setText(Q(t.MinShushi));
  edtMaxShushi->setText(Q(t.MaxShushi));
  edtMinRuikei->setText(Q(t.MinRuikei));
  edtMaxRuikei->setText(Q(t.MaxRuikei));
}

void TfrmBakenSimulation::SetRunControlsEnabled(bool enabled) {
  // Switches off the main frame too, so no other window in it can be used during a run.
  if (QWidget* frame = MainFrameWindow()) frame->setEnabled(enabled);
  for (QPushButton* b : {btnSimulate, btnSaveJoken, btnLoadJoken, btnClearJoken, btnClose}) b->setEnabled(enabled);
  // Re-enable this window itself when the frame's state reaches it.
  setEnabled(true);
  // closeEvent reads this flag, so it must be reset by the call with true on the way out of a run.
  running_ = !enabled;
}

// Shows a failed check to the user: the message if there is one, then the focus on the box named.
// The box is cleared only when the check asks for it. The result is false in every case.
bool TfrmBakenSimulation::Refuse(const TSimCheckFailure& f) {
  if (!f.Message.empty()) platform::ShowWarning(f.Message);
  if (QWidget* w = Control(f.Control)) {
    if (f.ClearBox) {
      if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    }
    w->setFocus();
  }
  return false;
}

void TfrmBakenSimulation::btnSimulateClick() {
  Log("「シミュレーション」ボタン");
  // Old results go before the checks, so a refused run does not leave figures on the screen that
  // belong to other conditions.
  ClearResults();
  lastRun_ = TSimulationRun::kNoRace;
  _SimJokenRec& j = joken_->Joken;
  const std::int32_t f = j.SimJokenUma1HNumF, mf = j.SimJokenUma1HNumMF;
  // The run works on a record of its own, so starting it does not change joken_. The breeding
  // numbers are carried over by hand because the screen does not have them.
  _SimJokenRec run;
  ScreenToJoken(run, false);
  run.SimJokenUma1HNumF = f, run.SimJokenUma1HNumMF = mf;
  if (const auto failure = CheckSimConditions(run)) {
    Refuse(*failure);
    return;
  }
  TSimPeriod period;
  // The period is checked after the conditions, and nothing has been locked or started yet, so a
  // plain return is enough when either check fails.
  if (const auto failure = CheckSimPeriod(run, period)) {
    Refuse(*failure);
    return;
  }
  TSimulationRun engine(run, grdSimulation->store());
  engine.Use = ComputeSimUseFlags(run);
  // The period of the aggregated data matters just when a condition uses the sire or dam-sire
  // results.
  if (engine.Use.KettoF || engine.Use.KettoMF) CheckShukeiKikanBeforeRun(period);
  engine.Codes = ResolveSimListCodes(run);
  // The text shown in the list replaces the resolved one, which is set only for an index above 0.
  engine.Codes.KeibajoText = S(static_cast<QComboBox*>(Control("cboJomei"))->currentText());
  engine.OperatorMode = MainFrame() != nullptr && MainFrame()->IsOperatorMode();
  engine.AutoOutputMode = AutoOutputMode;
  // The hook comes after the flags, codes and modes have been set, so it can see and change all of
  // them before the run starts.
  if (OnPrepareRun) OnPrepareRun(engine);

  SetRunControlsEnabled(false);
  TfrmProgress* progress = frmProgress;
  if (progress == nullptr) {
    // The window's own progress dialog is made the first time there is no shared one, and is kept
    // for later runs.
    if (!ownProgress_) ownProgress_ = std::make_unique<TfrmProgress>(this);
    progress = ownProgress_.get();
  }
  platform::WaitCursor wait;
  progress->Start("しばらくお待ち下さい", true, true);
  progress->SetMessage2("");
  platform::ProcessMessages();
  runIdle_ = false;
  // The targets of the last run must be gone before the engine's callbacks start to add new ones.
  ClearShukeiTaisho();
  int done = 0;
  {
    // done is captured by reference, so the position shown is the count at the time of the call,
    // even if several races have passed since the last one.
    platform::RunPace pace([&] { progress->SetPosition(done); });
    engine.OnStart = [&](int count) { progress->SetMax(count); };
    engine.OnRace = [&] {
      ++done;
      pace.Tick();
      // This result is how a press of the cancel button reaches the engine, once for each race.
      return progress->IsCanceled();
    };
    try {
      // The guard lives inside the try block, so the grid's update has ended, after an exception
      // too, before the results are shown.
      platform::GridUpdate update(grdSimulation->store());
      lastRun_ = engine.Run(period);
    } catch (const std::exception& e) {
      if (ErrorLog != nullptr)
        ErrorLog->WriteError(-999, "馬券購入シミュレーション - 統計処理", ExceptionClassName(e) + " " + e.what(), "");
      // The exception goes no further, so the steps below still close the progress dialog and
      // unlock the controls.
      lastRun_ = TSimulationRun::kException;
    }
  }
  // What the run loaded is in the targets; the tab reads the rest when a key shows it.
  shukei_.SetHeld(ShukeiValuesLoadedBy(engine.LoadNeeds()));
  progress->close();
  // A cancelled or failed run has empty totals, and the boxes stay as ClearResults left them.
  lastTotals_ = lastRun_ == TSimulationRun::kFinished ? engine.Totals() : TSimTotals{};
  if (lastRun_ == TSimulationRun::kFinished) ShowTotals(lastTotals_);
  pagMain->setCurrentIndex(0);
  if (RefreshShukei) RefreshShukei();
  // Set after the aggregation tab has been refreshed, and before the controls are unlocked.
  runIdle_ = true;
  btnFilter->setEnabled(true);
  SetRunControlsEnabled(true);
  if (engine.OperatorMode) engine.WriteTimingReport();
  // An automatic output run gets no warning, since the dialog would hold it up until someone
  // closed it.
  if (lastRun_ == TSimulationRun::kFinished && engine.SimulatableRaces() == 0 && !AutoOutputMode)
    platform::ShowWarning("シミュレーション可能なレースが１件もありません");
}
