/*
 * Builds the widget tree for one finishing place and leaves its inputs reachable by object name
 * instead of keeping pointers to them. BuildPage puts the result groups first and the names and
 * tab pages after them, filling the first four tabs from kPairControls and the others with
 * hand-written builders. It looks controls up with Find to connect their signals only after the
 * builders have created them. No state is kept here: ApplyKyoriRange finds its controls again from
 * the page and the place number.
 */
#include "core/FrameUmaJoken.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <map>

#include "core/RightEdit.h"

namespace uma_joken {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
// The middle part of the object names: place 2 gives "Uma2", so a box becomes "edtUma2Barei1".
std::string Uma(int place) { return "Uma" + std::to_string(place); }

QLabel* MakeLabel(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

// The sire's and the dam-sire's result groups.
QWidget* BuildKettoGroups(QWidget* page, const std::string& uma, Arrangement arrangement) {
  auto* column = new QWidget(page);
  // The groups run across the page's own direction: Beside stacks them in a column, Stacked puts
  // them in a row. The casts give both branches one type, which the conditional operator needs.
  QBoxLayout* v = arrangement == Arrangement::Beside ? static_cast<QBoxLayout*>(new QVBoxLayout(column))
                                                     : static_cast<QBoxLayout*>(new QHBoxLayout(column));
  v->setContentsMargins(0, 0, 0, 0);
  // The loop value is also the name suffix, giving "edtUma1Ritsu1F" for the sire and
  // "edtUma1Ritsu1MF" for the dam-sire.
  for (const char* parent : {"F", "MF"}) {
    auto* group = new QGroupBox(std::string(parent) == "F" ? QStringLiteral("父の成績") : QStringLiteral("母父の成績"), column);
    group->setObjectName(Q("grb" + uma + parent));
    auto* g = new QGridLayout(group);
    g->setVerticalSpacing(1);
    g->setHorizontalSpacing(3);
    int row = 0;
    for (const StatControl& s : kStatControls) {
      g->addWidget(MakeLabel(s.caption, group), row, 0);
      g->addWidget(MakeBox(group, "edt" + uma + s.base + parent, 4), row, 1);
      g->addWidget(MakeLabel(s.unit, group), row, 2);
      ++row;
    }
    v->addWidget(group);
  }
  v->addStretch(1);
  return column;
}

// "父：" and "母父：" with their "選択" buttons; hidden on places 2 and 3.
QGridLayout* BuildNames(QWidget* page, const std::string& uma, int place) {
  // Created without a parent; the caller's addLayout takes ownership. The widgets get `page` as
  // parent at once, so they do not depend on that step.
  auto* names = new QGridLayout;
  for (int k = 0; k < 2; ++k) {
    const std::string kind = k == 0 ? "F" : "MF";
    auto* label = new QLabel(k == 0 ? QStringLiteral("父：") : QStringLiteral("母父："), page);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(Q("edt" + uma + "Bamei" + kind));
    edit->setMaxLength(k == 0 ? 36 : 18);
    auto* select = new QPushButton(QStringLiteral("選択"), page);
    select->setObjectName(Q("btn" + uma + "Select" + kind));
    names->addWidget(label, k, 0);
    names->addWidget(edit, k, 1);
    names->addWidget(select, k, 2);
    // Hidden rather than left out, so that a lookup such as "edtUma2BameiF" still finds a control
    // on places 2 and 3.
    if (place != 1) {
      label->hide();
      edit->hide();
      select->hide();
    }
  }
  return names;
}

// A row of tick boxes named by `names` after the place's prefix.
QHBoxLayout* TickRow(QWidget* parent, const std::string& uma, std::initializer_list<std::pair<const char*, const char*>> boxes) {
  // The row has no parent until the caller adds it to a grid, but the boxes belong to `parent`
  // from the start.
  auto* row = new QHBoxLayout;
  for (const auto& [field, caption] : boxes) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(Q("chk" + uma + field));
    row->addWidget(box);
  }
  row->addStretch(1);
  return row;
}

// 設定５: the distance change from the last run.
void BuildKyoriPage(QGridLayout* g, const std::string& uma) {
  // Works because the grid was constructed on its tab page; a grid without a widget would give
  // null here.
  QWidget* w = g->parentWidget();
  auto* compare = new QCheckBox(QStringLiteral("前走との距離を比較する"), w);
  compare->setObjectName(Q("chk" + uma + "ZensoKyoriJoken"));
  g->addWidget(compare, 0, 0, 1, 3);
  auto* line = new QHBoxLayout;
  line->addWidget(MakeLabel("前走から距離が", w));
  line->addWidget(MakeBox(w, "edt" + uma + "ZensoKyori1", 4));
  auto* unit1 = MakeLabel("ｍ以上", w);
  // Named because ApplyKyoriRange rewrites this label's text when the range box changes.
  unit1->setObjectName(Q("lbl" + uma + "ZensoKyori1"));
  line->addWidget(unit1);
  line->addWidget(MakeBox(w, "edt" + uma + "ZensoKyori2", 4));
  auto* unit2 = MakeLabel("ｍ", w);
  unit2->setObjectName(Q("lbl" + uma + "ZensoKyori2"));
  line->addWidget(unit2);
  auto* kubun = new QComboBox(w);
  kubun->setObjectName(Q("cbo" + uma + "ZensoKyoriKubun"));
  // The order fixes the item indexes: 短縮 is 0 and 延長 is 1.
  kubun->addItems({QStringLiteral("短縮"), QStringLiteral("延長")});
  line->addWidget(kubun);
  line->addWidget(MakeLabel("になった馬を買う", w));
  line->addStretch(1);
  g->addLayout(line, 1, 0, 1, 3);
  auto* range = new QCheckBox(QStringLiteral("範囲指定"), w);
  range->setObjectName(Q("chk" + uma + "ZensoKyoriRange"));
  g->addWidget(range, 2, 0, 1, 3);
  g->setRowStretch(3, 1);
}

// 設定６ of place 1: the breeder choice, with its two hidden labels.
void BuildBreederPage(QGridLayout* g) {
  QWidget* w = g->parentWidget();
  g->addWidget(MakeLabel("現在の選択状態：", w), 0, 0);
  auto* caption = MakeLabel("指定なし（全ての生産者を選択）", w);
  caption->setObjectName(QStringLiteral("lblUma1SelectBRPatternCaption"));
  g->addWidget(caption, 0, 1);
  auto* select = new QPushButton(QStringLiteral("生産者の選択"), w);
  select->setObjectName(QStringLiteral("btnUma1SelectBR"));
  g->addWidget(select, 1, 0);
  auto* pattern = MakeLabel("0", w);
  pattern->setObjectName(QStringLiteral("lblUma1SelectBRPatternIndex"));
  // This label is in no layout, and a child widget appears together with its parent unless hidden
  // explicitly. Without this call it would be drawn over the page's top left corner; the same
  // holds for the record label below.
  pattern->hide();
  auto* record = new QLabel(w);
  record->setObjectName(QStringLiteral("lblUma1SelectBRRecord"));
  record->hide();
  g->setRowStretch(2, 1);
  g->setColumnStretch(2, 1);
}

}  // namespace

QLineEdit* MakeBox(QWidget* parent, const std::string& name, int width) {
  auto* edit = new TRightEdit(parent);
  edit->setObjectName(Q(name));
  edit->setMaxLength(width);
  // Pixels: 18 for the frame and 9 per character, with at least two characters counted. Widths 1
  // and 2 both give 36, width 5 gives 63.
  edit->setFixedWidth(18 + 9 * std::max(width, 2));
  return edit;
}

// The search is recursive, so it reaches through the tab pages and group boxes. Callers cast the
// result statically, so the name they ask for must belong to a control of that type.
QWidget* Find(QWidget* page, const std::string& name) { return page->findChild<QWidget*>(Q(name)); }

void BuildPage(QWidget* page, int place, Arrangement arrangement) {
  const std::string uma = Uma(place);
  QBoxLayout* h = arrangement == Arrangement::Beside ? static_cast<QBoxLayout*>(new QHBoxLayout(page))
                                                     : static_cast<QBoxLayout*>(new QVBoxLayout(page));
  h->setContentsMargins(4, 4, 4, 4);
  h->addWidget(BuildKettoGroups(page, uma, arrangement));

  auto* right = new QVBoxLayout;
  right->addLayout(BuildNames(page, uma, place));
  auto* sub = new QTabWidget(page);
  sub->setObjectName(Q("pag" + uma + "Settei"));
  // The sixth entry stays null on places 2 and 3, which have five tabs. No table row may therefore
  // use page 5, and BuildBreederPage is called for place 1 alone.
  std::array<QGridLayout*, 6> grids{};
  for (int i = 0; i < (place == 1 ? 6 : 5); ++i) {
    auto* w = new QWidget(sub);
    grids[static_cast<std::size_t>(i)] = new QGridLayout(w);
    grids[static_cast<std::size_t>(i)]->setVerticalSpacing(2);
    grids[static_cast<std::size_t>(i)]->setColumnStretch(5, 1);
    // 0xFF11 is the full-width digit １, so i = 0 gives 設定１ and i = 5 gives 設定６.
    sub->addTab(w, QStringLiteral("設定%1").arg(QChar(0xFF11 + i)));
  }
  // The next free grid row of each tab. A pair takes one row, and some pairs take another for a
  // label above or tick boxes below.
  std::array<int, 6> rows{};
  std::map<std::string, std::pair<QGridLayout*, int>> groups;  // by caption: its layout and next row
  for (const PairControl& p : kPairControls) {
    QGridLayout* g = grids[static_cast<std::size_t>(p.page)];
    int* row = &rows[static_cast<std::size_t>(p.page)];
    if (p.group != nullptr) {
      auto it = groups.find(p.group);
      // The first pair with a given caption creates the group box, which uses one row of the tab.
      // Later pairs with that caption join it, so on 設定２ three pairs share row 0 and two share row
      // 1.
      if (it == groups.end()) {
        auto* box = new QGroupBox(QString::fromUtf8(p.group), g->parentWidget());
        auto* inner = new QGridLayout(box);
        inner->setVerticalSpacing(2);
        inner->setColumnStretch(5, 1);
        g->addWidget(box, (*row)++, 0, 1, 6);
        it = groups.emplace(p.group, std::make_pair(inner, 0)).first;
      }
      // From here on the pair is placed in the group's inner grid and counts the group's rows, not
      // the tab's.
      g = it->second.first;
      row = &it->second.second;
    }
    // Read after the possible switch to a group, so the new widgets are children of the group box
    // when there is one.
    QWidget* parentWidget = g->parentWidget();
    const std::string base = p.base;
    // The search starts at 9 to skip the "Sisu" inside the prefix itself. "GaibuSisu3Sisu" matches
    // and "GaibuSisu3Rank" does not, so each slot gets one name label. Character 9 is the slot
    // digit: '3' becomes ３ in the caption, and the label is named "lblUma1GaibuSisu3Name".
    if (base.rfind("GaibuSisu", 0) == 0 && base.find("Sisu", 9) != std::string::npos) {
      // The caption naming the index configured for the slot.
      auto* name = new QLabel(QStringLiteral("外部指数%1の設定指数").arg(QChar(0xFF10 + (base[9] - '0'))), parentWidget);
      name->setObjectName(Q("lbl" + uma + base.substr(0, 10) + "Name"));
      g->addWidget(name, (*row)++, 0, 1, 5);
    }
    g->addWidget(MakeLabel(p.caption, parentWidget), *row, 0);
    // Suffix 1 is the lower bound and suffix 2 the upper, as in "edtUma1Barei1" and
    // "edtUma1Barei2".
    g->addWidget(MakeBox(parentWidget, "edt" + uma + base + "1", p.width), *row, 1);
    g->addWidget(MakeLabel(p.mid, parentWidget), *row, 2);
    g->addWidget(MakeBox(parentWidget, "edt" + uma + base + "2", p.width), *row, 3);
    g->addWidget(MakeLabel(p.end, parentWidget), *row, 4);
    ++*row;
    if (base == "TanshoOdds") {
      // The sexes right after the odds.
      g->addWidget(MakeLabel("性別：", parentWidget), *row, 0);
      g->addLayout(TickRow(parentWidget, uma, {{"Sex1", "牡"}, {"Sex2", "牝"}, {"Sex3", "セン"}}), (*row)++, 1, 1, 4);
    }
    if (base == "Zenso4Corner")
      g->addLayout(TickRow(parentWidget, uma, {{"ZensoShiba", "前走芝"}, {"ZensoDirt", "前走ダート"}}), (*row)++, 1, 1, 4);
  }
  // The row after the last used one takes the spare height, which keeps the pairs at the top. The
  // remaining tabs set their own stretch in their builders.
  for (int i = 0; i < 4; ++i) grids[static_cast<std::size_t>(i)]->setRowStretch(rows[static_cast<std::size_t>(i)], 1);
  BuildKyoriPage(grids[4], uma);
  if (place == 1) BuildBreederPage(grids[5]);
  right->addWidget(sub, 1);
  h->addLayout(right, 1);

  // 前走芝 and 前走ダート of one place exclude each other.
  auto* shiba = static_cast<QCheckBox*>(Find(page, "chk" + uma + "ZensoShiba"));
  auto* dirt = static_cast<QCheckBox*>(Find(page, "chk" + uma + "ZensoDirt"));
  // A user's tick only: a condition shown as stored keeps both, and the checks before a run say so.
  QObject::connect(shiba, &QCheckBox::clicked, dirt, [dirt](bool on) { if (on) dirt->setChecked(false); });
  // Clearing a box from code does not emit clicked, so the two handlers cannot set each other off.
  QObject::connect(dirt, &QCheckBox::clicked, shiba, [shiba](bool on) { if (on) shiba->setChecked(false); });
  auto* range = static_cast<QCheckBox*>(Find(page, "chk" + uma + "ZensoKyoriRange"));
  // Unlike clicked, toggled also fires when code changes the tick, so showing a stored condition
  // updates the boxes too.
  QObject::connect(range, &QCheckBox::toggled, page, [page, place] { ApplyKyoriRange(page, place); });
  // No signal has fired yet for the initial unticked state, so the second box must be hidden here.
  ApplyKyoriRange(page, place);
}

void ApplyKyoriRange(QWidget* page, int place) {
  const std::string uma = Uma(place);
  auto* range = static_cast<QCheckBox*>(Find(page, "chk" + uma + "ZensoKyoriRange"));
  // A page without the tick box is left alone. The controls used below are created with it in
  // BuildKyoriPage, so they are looked up without a check.
  if (range == nullptr) return;
  const bool on = range->isChecked();
  static_cast<QLabel*>(Find(page, "lbl" + uma + "ZensoKyori1"))->setText(on ? QStringLiteral("ｍ～") : QStringLiteral("ｍ以上"));
  Find(page, "edt" + uma + "ZensoKyori2")->setVisible(on);
  Find(page, "lbl" + uma + "ZensoKyori2")->setVisible(on);
}

}  // namespace uma_joken
