// The pages of the options dialog: their controls, captions and layout.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "core/FormKeyFilter.h"
#include "core/FormOptionSetting.h"
#include "core/RightEdit.h"

namespace {

// The parent owns the label, so the page makers need not keep a pointer to it. Captions are UTF-8
// literals, hence fromUtf8.
QLabel* Label(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

QCheckBox* CheckBox(const char* name, const char* caption, QWidget* parent) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  return box;
}

// A number box; `intOnly` lets only digits and backspace through the keyboard.
TRightEdit* NumberEdit(const char* name, QWidget* parent, bool intOnly, int maxLength = 0, int width = 56) {
  auto* edit = new TRightEdit(parent);
  edit->setObjectName(name);
  // 0 stands for no limit of our own and must not reach setMaxLength, which would then let no
  // character in.
  if (maxLength > 0) edit->setMaxLength(maxLength);
  edit->setFixedWidth(width);
  // The filter sees key presses only, and Ctrl+V passes it, so pasted text may hold other
  // characters. The checks and fallbacks behind OK therefore still have to deal with text that is
  // no number.
  if (intOnly) InstallKeyFilter(edit, PermitIntOnly);
  return edit;
}

// A row of widgets: texts become labels, widgets are placed as they are.
struct Cell {
  // Neither constructor is explicit, so a braced list can mix captions and controls, as in
  // {"ログ保存期間：", edtLogHozonKikan, "日間"}. Each sets one pointer and leaves the other null, and Row
  // tells the two apart by `widget`. A control must therefore be created before it is listed.
  Cell(const char* t) : text(t) {}
  Cell(QWidget* w) : widget(w) {}
  const char* text = nullptr;
  QWidget* widget = nullptr;
};

QHBoxLayout* Row(QWidget* parent, std::initializer_list<Cell> cells) {
  // The row has no parent yet; it gets one when the caller adds it to a layout or passes it to
  // Group.
  auto* row = new QHBoxLayout;
  for (const Cell& c : cells) row->addWidget(c.widget != nullptr ? c.widget : Label(c.text, parent));
  // Takes up the spare width, so that the cells stay together at the left.
  row->addStretch(1);
  return row;
}

QGroupBox* Group(const char* title, QWidget* parent, QLayout* content) {
  auto* group = new QGroupBox(QString::fromUtf8(title), parent);
  // Hands the layout to the box and makes the box the parent of the widgets in it, although they
  // were created on the page. `content` must not belong to another widget or layout.
  group->setLayout(content);
  return group;
}

// A radio group: a titled box of exclusive buttons numbered from 0.
QButtonGroup* RadioGroup(const char* name, const char* title, std::initializer_list<const char*> items,
                         QWidget* parent, QVBoxLayout* into) {
  auto* box = new QGroupBox(QString::fromUtf8(title), parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  // A QButtonGroup is not a widget and shows nothing; as a child of the box it is deleted together
  // with it.
  auto* group = new QButtonGroup(box);
  group->setObjectName(name);
  // The ids are given explicitly because Qt would otherwise assign negative ones. SetItemIndex and
  // StoreSettings rely on id and position being equal: for the race order, "競馬場順" is 0 and "発走時刻順"
  // is 1. Moving an item changes the meaning of settings already saved.
  int id = 0;
  for (const char* item : items) {
    auto* button = new QRadioButton(QString::fromUtf8(item), box);
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  // Unlike Group, which returns its box, this places the box itself, since the caller gets only
  // the button group. The call's position in the page maker therefore decides where the box
  // appears.
  into->addWidget(box);
  return group;
}

QVBoxLayout* PageLayout(QWidget* page) {
  // Constructing the layout with the page installs it there, so callers only add to it.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(8, 8, 8, 8);
  return layout;
}

}  // namespace

QWidget* TfrmOptionSetting::MakeDefMsgPage() {
  auto* page = new QWidget(this);
  page->setObjectName("tabDefMsg");
  auto* layout = PageLayout(page);
  QLabel* title = Label("環境設定", page);
  QFont font = title->font();
  // Scaled from the label's own font, so the title follows the system's text size: 9 points become
  // 13.5.
  font.setPointSizeF(font.pointSizeF() * 1.5);
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title);
  layout->addWidget(Label("左側のメニューを選択して下さい。", page));
  layout->addStretch(1);
  return page;
}

QWidget* TfrmOptionSetting::MakeSystemPage() {
  auto* page = new QWidget(this);
  page->setObjectName("tabSystem");
  auto* layout = PageLayout(page);

  // The page makers only create the controls and store them in the members; the values come later
  // from FormCreate. Every control that FormCreate or StoreSettings uses must be assigned by the
  // time the constructor has made all pages.
  chkLogOutput = CheckBox("chkLogOutput", "ログを出力する", page);
  auto* basic = new QVBoxLayout;
  basic->addWidget(chkLogOutput);
  layout->addWidget(Group("基本設定", page, basic));

  chkAutoDelete = CheckBox("chkAutoDelete", "アプリケーション終了時にログ・速報データの自動削除を行う", page);
  // The retention boxes take any text; what is not a number is stored as 0.
  edtLogHozonKikan = NumberEdit("edtLogHozonKikan", page, false);
  edtSokuhoDataHozonKikan = NumberEdit("edtSokuhoDataHozonKikan", page, false);
  auto* deletion = new QVBoxLayout;
  deletion->addWidget(chkAutoDelete);
  deletion->addLayout(Row(page, {"ログ保存期間：", edtLogHozonKikan, "日間"}));
  deletion->addLayout(Row(page, {"速報データ保存期間：", edtSokuhoDataHozonKikan, "日間"}));
  layout->addWidget(Group("自動削除", page, deletion));

  chkAutoGetDataNARRACE = CheckBox("chkAutoGetDataNARRACE", "地方のレース情報", page);
  chkAutoGetDataNARDIFF = CheckBox("chkAutoGetDataNARDIFF", "地方の競走馬情報", page);
  auto* startup = new QVBoxLayout;
  startup->addWidget(chkAutoGetDataNARRACE);
  startup->addWidget(chkAutoGetDataNARDIFF);
  // Only a note: this data has no check box here and no setting in StoreSettings.
  startup->addWidget(Label("※中央競馬のデータ取得は必須です", page));
  layout->addWidget(Group("ソフト起動時に自動で取得するデータ", page, startup));

  chkCloseAfterExport = CheckBox(
      "chkCloseAfterExport",
      "指数出力など、起動時の指定（fenlow autose / autobe）によるソフト起動後、処理が終わったらソフトを終了する", page);
  chkKeitoUpdateWhenInsert =
      CheckBox("chkKeitoUpdateWhenInsert", "データ取得で競走馬を新規追加するときに系統も設定する", page);
  layout->addWidget(chkCloseAfterExport);
  layout->addWidget(chkKeitoUpdateWhenInsert);
  layout->addStretch(1);
  return page;
}

QWidget* TfrmOptionSetting::MakeDenmaPage() {
  auto* page = new QWidget(this);
  page->setObjectName("tabDenma1");
  auto* layout = PageLayout(page);

  // The key filter lets a 0 through; ValidateInput refuses it on OK, and the interval box below is
  // treated alike.
  edtKaisaiFromDate = NumberEdit("edtKaisaiFromDate", page, true);
  layout->addWidget(Group("表示", page, Row(page, {"開催日の一覧は", edtKaisaiFromDate, "日前から表示する"})));

  chkAutoSokuhoDataGet = CheckBox("chkAutoSokuhoDataGet", "出馬表を開くときに速報データを自動で取得する", page);
  edtSokuhoDataGetInterval = NumberEdit("edtSokuhoDataGetInterval", page, true);
  auto* sokuho = new QVBoxLayout;
  sokuho->addWidget(chkAutoSokuhoDataGet);
  sokuho->addLayout(
      Row(page, {"自動で取得するとき、前回取得してから", edtSokuhoDataGetInterval, "分経っていたら取得する"}));
  layout->addWidget(Group("速報データ", page, sokuho));

  chkAutoSokuhoOddsGet = CheckBox("chkAutoSokuhoOddsGet", "出馬表を開くときに速報オッズを自動で取得する", page);
  auto* odds = new QVBoxLayout;
  odds->addWidget(chkAutoSokuhoOddsGet);
  layout->addWidget(Group("速報オッズ", page, odds));

  rdoRaceDispOrder = RadioGroup("rdoRaceDispOrder", "レースの表示順", {"競馬場順", "発走時刻順"}, page, layout);

  // Only digits can be typed, yet the setting is kept as text. IsRaceDispJokenNNValid judges it on
  // OK, and its refusal leads back to this page.
  edtRaceDispJokenNN = NumberEdit("edtRaceDispJokenNN", page, true);
  auto* joken = new QVBoxLayout;
  joken->addLayout(Row(page, {"成績が確定していて、発走後", edtRaceDispJokenNN, "分経過したレースは非表示にする"}));
  joken->addWidget(Label("※出馬表画面の左下にある「発走後しばらくしたら非表示」のチェックをしたときに有効", page));
  layout->addWidget(Group("レースの表示条件", page, joken));
  layout->addStretch(1);
  return page;
}

QWidget* TfrmOptionSetting::MakeOddsPage() {
  auto* page = new QWidget(this);
  page->setObjectName("tabOddsSet");
  auto* layout = PageLayout(page);
  // Both groups list minimum, middle and maximum in this order, so 0, 1 and 2 mean the same in the
  // two settings.
  rgrFukushoTekiyo = RadioGroup("rgrFukushoTekiyo", "複勝オッズの適用値", {"最小値", "中間値", "最大値"}, page, layout);
  rgrWideTekiyo = RadioGroup("rgrWideTekiyo", "ワイド オッズの適用値", {"最小値", "中間値", "最大値"}, page, layout);
  layout->addStretch(1);
  return page;
}

QWidget* TfrmOptionSetting::MakeShukeiPage() {
  auto* page = new QWidget(this);
  page->setObjectName("tabShukeiAll");
  auto* layout = PageLayout(page);
  layout->addWidget(Label("ここで設定を変更しても集計しなおさなければ集計データは変更されません。", page));

  // Four characters limit a distance to 9999. The other number boxes pass no limit.
  const auto distance = [page](const char* name) { return NumberEdit(name, page, true, 4, 48); };
  edtKyoriKubun1_2 = distance("edtKyoriKubun1_2");
  edtKyoriKubun2_1 = distance("edtKyoriKubun2_1");
  edtKyoriKubun2_2 = distance("edtKyoriKubun2_2");
  edtKyoriKubun3_1 = distance("edtKyoriKubun3_1");
  edtKyoriKubun3_2 = distance("edtKyoriKubun3_2");
  edtKyoriKubun4_1 = distance("edtKyoriKubun4_1");
  edtKyoriKubun4_2 = distance("edtKyoriKubun4_2");
  edtKyoriKubun5_1 = distance("edtKyoriKubun5_1");

  // Columns: band, lower end, "ｍ以上", upper end, "ｍ未満".
  struct BandRow {
    const char* name;
    TRightEdit* from;
    TRightEdit* below;
  };
  // A null end marks an open band: the shortest has no lower end, the longest no upper one. The
  // rows copy the pointers, so the eight boxes must exist before this array is built.
  const BandRow rows[] = {{"短距離：", nullptr, edtKyoriKubun1_2},
                          {"マイル：", edtKyoriKubun2_1, edtKyoriKubun2_2},
                          {"中距離：", edtKyoriKubun3_1, edtKyoriKubun3_2},
                          {"中長距離：", edtKyoriKubun4_1, edtKyoriKubun4_2},
                          {"長距離：", edtKyoriKubun5_1, nullptr}};
  auto* grid = new QGridLayout;
  int r = 0;
  for (const BandRow& row : rows) {
    grid->addWidget(Label(row.name, page), r, 0);
    // A missing end leaves its cells empty and the column numbers unchanged, so the upper end of
    // the first band still lines up in column 3 with those below it.
    if (row.from != nullptr) {
      grid->addWidget(row.from, r, 1);
      grid->addWidget(Label("ｍ以上", page), r, 2);
    }
    if (row.below != nullptr) {
      grid->addWidget(row.below, r, 3);
      grid->addWidget(Label("ｍ未満", page), r, 4);
    }
    ++r;
  }
  // Column 5 holds nothing and takes the spare width, which keeps the boxes next to their units.
  grid->setColumnStretch(5, 1);
  layout->addWidget(Group("距離区分", page, grid));

  // These two buttons belong to no QButtonGroup, so FormCreate and StoreSettings address each of
  // them directly instead of going through an id.
  radBabaType0 = new QRadioButton("良馬場は「良と稍重」、重馬場は「重と不良」として集計する", page);
  radBabaType0->setObjectName("radBabaType0");
  radBabaType1 = new QRadioButton("良馬場は「良と稍重と重」、重馬場は「不良」のみとして集計する", page);
  radBabaType1->setObjectName("radBabaType1");
  auto* baba = new QVBoxLayout;
  baba->addWidget(Label("集計時に、良馬場と重馬場を区別する場合の定義です。", page));
  baba->addWidget(radBabaType0);
  baba->addWidget(radBabaType1);
  // The box becomes the buttons' parent, so they exclude only each other.
  layout->addWidget(Group("馬場定義", page, baba));
  layout->addStretch(1);
  return page;
}

QWidget* TfrmOptionSetting::MakeNinshoCodePage() {
  auto* page = new QWidget(this);
  page->setObjectName("tabNinshoCode");
  auto* layout = PageLayout(page);

  edtMiradelID = new QLineEdit(page);
  edtMiradelID->setObjectName("edtMiradelID");
  // The limit also applies to setText, so FormCreate cannot put more than eight characters into
  // the box; the password box has the same limit.
  edtMiradelID->setMaxLength(8);
  edtMiradelPass = new QLineEdit(page);
  edtMiradelPass->setObjectName("edtMiradelPass");
  edtMiradelPass->setMaxLength(8);
  // Hides the characters on the screen only: text() still returns what was typed, and
  // StoreSettings reads that.
  edtMiradelPass->setEchoMode(QLineEdit::Password);
  edtMiradelPass->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");  // "*"

  lblMemberTorokuLinkMiradel = Label("会員登録がお済みでない方は先にサイトで登録をお願いします。", page);
  lblMemberTorokuLinkMiradel->setObjectName("lblMemberTorokuLinkMiradel");
  // Without this the label would be plain text, since hovering and clicking reach the dialog only
  // through its eventFilter.
  lblMemberTorokuLinkMiradel->installEventFilter(this);

  auto* grid = new QGridLayout;
  grid->addWidget(Label("ID：", page), 0, 0);
  grid->addWidget(edtMiradelID, 0, 1);
  grid->addWidget(Label("パスワード：", page), 1, 0);
  grid->addWidget(edtMiradelPass, 1, 1);
  grid->setColumnStretch(2, 1);
  auto* account = new QVBoxLayout;
  account->addLayout(grid);
  account->addWidget(lblMemberTorokuLinkMiradel);
  layout->addWidget(Group("ミラデルWEB", page, account));
  layout->addStretch(1);
  return page;
}
