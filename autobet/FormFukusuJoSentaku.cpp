/*
 * Shows racecourses as check boxes and turns the ticked ones into a string of two-character codes.
 * The table kCourseBoxes ties a position to a code and a name, and boxes_ uses the same positions.
 * SetupForArea must run before each showing: it sets area_, which later ticking, checking and
 * storing go by, and loads the ticks from CurrentAutoHandleJoken. OK checks that something is
 * ticked, writes the list back into that condition and closes.
 */
#include "autobet/FormFukusuJoSentaku.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "core/ClassErrorLog.h"
#include "platform/DialogService.h"

// The destructor resets this pointer, so it does not outlive the dialog it names.
TfrmFukusuJoSentaku* frmFukusuJoSentaku = nullptr;

namespace {

constexpr const char* kCaption = "競馬場　複数選択";

struct Course {
  const char* code;
  const char* name;
};
// The boxes in group order: 中央 (0-9), 南関東 (10-13), 南関東以外の地方 (14-24).
constexpr std::array<Course, TfrmFukusuJoSentaku::kCourses> kCourseBoxes = {{
    {"01", "札幌"}, {"02", "函館"}, {"03", "福島"}, {"04", "新潟"}, {"05", "東京"},  {"06", "中山"}, {"07", "中京"},
    {"08", "京都"}, {"09", "阪神"}, {"10", "小倉"}, {"42", "浦和"}, {"43", "船橋"},  {"44", "大井"}, {"45", "川崎"},
    {"30", "門別"}, {"35", "盛岡"}, {"36", "水沢"}, {"46", "金沢"}, {"47", "笠松"}, {"48", "名古屋"}, {"50", "園田"},
    {"51", "姫路"}, {"54", "高知"}, {"55", "佐賀"}, {"83", "帯広ば"},
}};

// The courses of an area in the order their codes are run together.
std::vector<std::string> AreaCodes(int area) {
  const std::string list = TAutoHandleJoken::AreaCourseList(area, "0");
  std::vector<std::string> codes;
  // An area outside 0 to 3 has no courses here, so ticking or storing for it touches no box.
  if (area < 0 || area > 3) return codes;
  // Codes are two characters each: "4243" gives "42" and "43". A single character left at the end
  // is dropped.
  for (std::size_t i = 0; i + 2 <= list.size(); i += 2) codes.push_back(list.substr(i, 2));
  return codes;
}

}  // namespace

TfrmFukusuJoSentaku::TfrmFukusuJoSentaku(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmFukusuJoSentaku"));
  setWindowTitle(QString::fromUtf8(kCaption));
  auto* layout = new QVBoxLayout(this);
  // Builds one group and fills boxes_ from first to last, both included. The three calls must
  // cover every position without a gap, because ClearAll and the Tick methods use the pointers
  // unchecked.
  const auto group = [&](const char* name, const char* caption, std::size_t first, std::size_t last) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), this);
    g->setObjectName(QString::fromUtf8(name));
    auto* grid = new QGridLayout(g);
    for (std::size_t i = first; i <= last; ++i) {
      auto* box = new QCheckBox(QString::fromUtf8(kCourseBoxes[i].name), g);
      box->setObjectName(QStringLiteral("chkFukusuJo") + QString::fromUtf8(kCourseBoxes[i].code));
      box->setChecked(true);
      const int n = static_cast<int>(i - first);
      // Five boxes to a row, counted from the group's own start: position 24 is n = 10 in the last
      // group and lands in row 2, column 0.
      grid->addWidget(box, n / 5, n % 5);
      boxes_[i] = box;
    }
    layout->addWidget(g);
    return g;
  };
  grbJRA = group("grbJRA", "中央", 0, 9);
  grbNankan = group("grbNankan", "南関東", 10, 13);
  grbNotNankan = group("grbNotNankan", "南関東以外の地方", 14, 24);
  auto* buttons = new QHBoxLayout;
  btnCheckALL = new QPushButton(QStringLiteral("全チェック"), this);
  btnCheckALL->setObjectName(QStringLiteral("btnCheckALL"));
  btnCheckClear = new QPushButton(QStringLiteral("全クリア"), this);
  btnCheckClear->setObjectName(QStringLiteral("btnCheckClear"));
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnCheckALL);
  buttons->addWidget(btnCheckClear);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btnOK, &QPushButton::clicked, this, &TfrmFukusuJoSentaku::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnCheckALL, &QPushButton::clicked, this, &TfrmFukusuJoSentaku::btnCheckALLClick);
  connect(btnCheckClear, &QPushButton::clicked, this, &TfrmFukusuJoSentaku::btnCheckClearClick);
}

TfrmFukusuJoSentaku::~TfrmFukusuJoSentaku() {
  // Only the registered dialog clears the global; destroying another instance leaves it alone.
  if (frmFukusuJoSentaku == this) frmFukusuJoSentaku = nullptr;
}

QCheckBox* TfrmFukusuJoSentaku::CourseBox(std::string_view code) const {
  for (std::size_t i = 0; i < kCourses; ++i) {
    if (code == kCourseBoxes[i].code) return boxes_[i];
  }
  return nullptr;
}

void TfrmFukusuJoSentaku::ClearAll() {
  for (QCheckBox* box : boxes_) box->setChecked(false);
}

void TfrmFukusuJoSentaku::TickJRA() {
  // These are positions in kCourseBoxes, not course codes, and must follow the group limits in the
  // constructor. Boxes already ticked elsewhere stay ticked.
  for (std::size_t i = 0; i <= 9; ++i) boxes_[i]->setChecked(true);
}

void TfrmFukusuJoSentaku::TickNankan() {
  for (std::size_t i = 10; i <= 13; ++i) boxes_[i]->setChecked(true);
}

void TfrmFukusuJoSentaku::TickNotNankan() {
  for (std::size_t i = 14; i <= 24; ++i) boxes_[i]->setChecked(true);
}

void TfrmFukusuJoSentaku::TickArea(bool ticked) {
  // The box is used without a null test, so every code that AreaCodes returns needs an entry in
  // kCourseBoxes.
  for (const std::string& code : AreaCodes(area_)) CourseBox(code)->setChecked(ticked);
}

void TfrmFukusuJoSentaku::SetupForArea(int area) {
  ClearAll();
  // Set before any TickArea call below, which would otherwise tick the courses of the previous
  // area.
  area_ = area;
  const std::string list = CurrentAutoHandleJoken != nullptr ? CurrentAutoHandleJoken->FukusuJo : std::string();
  // Fewer than two characters hold no code, so an empty list or "0" means the whole area. A list
  // such as "0508" ticks only 東京 and 京都.
  if (list.size() < 2) {
    TickArea(true);
  } else {
    for (std::size_t i = 0; i + 2 <= list.size(); i += 2) {
      if (QCheckBox* box = CourseBox(std::string_view(list).substr(i, 2))) box->setChecked(true);
    }
  }
  // Area 0 shows the central courses, 2 and 3 one local group each, and 1 both local groups.
  grbJRA->setVisible(area == 0);
  grbNankan->setVisible(area == 1 || area == 2);
  grbNotNankan->setVisible(area == 1 || area == 3);
  // The stored list belongs to another area here, so the whole new area is ticked. Ticks it left
  // in hidden groups do no harm to the result, since checking and storing look only at the courses
  // of area_.
  if (CurrentAutoHandleJoken == nullptr || area != CurrentAutoHandleJoken->TohyoArea) TickArea(true);
}

int TfrmFukusuJoSentaku::CheckAnyTicked() {
  // Without this exit an unknown area would have an empty code list and always end in the warning.
  if (area_ < 0 || area_ > 3) return 0;
  for (const std::string& code : AreaCodes(area_)) {
    if (CourseBox(code)->isChecked()) return 0;
  }
  platform::ShowWarning("どれか１つはチェックをしてください。");
  return -900;
}

void TfrmFukusuJoSentaku::StoreToJoken() {
  if (CurrentAutoHandleJoken == nullptr) return;
  // The list is assigned after this call, so the ticked codes are what remains in FukusuJo.
  CurrentAutoHandleJoken->SetAllCourses();
  std::string list;
  for (const std::string& code : AreaCodes(area_)) {
    if (CourseBox(code)->isChecked()) list += code;
  }
  // An empty list would be read back by SetupForArea as the whole area, which is why the OK button
  // calls CheckAnyTicked first. A fully ticked area is stored as its full list of codes.
  CurrentAutoHandleJoken->FukusuJo = list;
}

void TfrmFukusuJoSentaku::btnCheckALLClick() { TickArea(true); }

void TfrmFukusuJoSentaku::btnCheckClearClick() { TickArea(false); }

void TfrmFukusuJoSentaku::btnOKClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「OK」ボタン");
  btnOK->setEnabled(false);
  platform::WaitCursor hourglass;
  if (CheckAnyTicked() == 0) {
    StoreToJoken();
    accept();
  }
  // Reached on both paths: accept() does not leave the function, and the button must work again at
  // the next showing or after the warning.
  btnOK->setEnabled(true);
}
