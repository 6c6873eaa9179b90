/*
 * Builds a group box of period, area, course and track conditions, moves them between its boxes
 * and Config, and runs four file exports on them. Each run goes through MakeTimeFile or
 * MakeSurveyFile, which check the period, switch the window's buttons off, let the UnitKijunTime
 * functions compute the lines from the race database and write them to the Data folder. The course
 * list depends on the area, so code that sets both has to set the area first. The runs need dmdKV,
 * while Config, ErrorLog and frmProgress may be null.
 */
#include "indices/FrameKijunTimeJoken.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <typeinfo>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormProgress.h"
#include "core/RightEdit.h"
#include "platform/DialogService.h"
#include "platform/ProgramFolder.h"
#include "platform/RunPace.h"
#include "race/UnitRaceFiles.h"
#include "statistics/FormShukeiParts.h"
#include "statistics/UnitShukeiDisplay.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kChuo[] = {"札幌", "函館", "福島", "新潟", "東京", "中山", "中京", "京都", "阪神", "小倉"};
constexpr const char* kChiho[] = {"門別", "盛岡", "浦和", "船橋", "大井", "川崎", "金沢",
                                  "笠松", "名古屋", "園田", "姫路", "高知", "佐賀", "帯広"};

// Zero-padded to eight digits, so 5 March 2024 gives 20240305 and the dated file names sort by
// day.
std::string Yyyymmdd(platform::Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

// typeid on the reference yields the class that was thrown, not std::exception, so the log tells
// the kind of error as well as its text.
std::string ExceptionText(const std::exception& e) { return std::string(typeid(e).name()) + " " + e.what(); }

// The run's buttons off, and on again however the run ends.
struct ButtonsOff {
  // Keeps a reference, not a copy, so the function must outlive the guard; the runs pass the
  // frame's own member. An empty function is skipped at both ends.
  explicit ButtonsOff(const std::function<void(bool)>& set) : set_(set) {
    if (set_) set_(false);
  }
  ~ButtonsOff() {
    if (set_) set_(true);
  }
  const std::function<void(bool)>& set_;
};

}  // namespace

TFrameKijunTimeJoken::TFrameKijunTimeJoken(std::string caption, std::function<void(bool)> setButtonsEnabled,
                                           QWidget* parent)
    : QGroupBox(QStringLiteral("共通条件"), parent),
      caption_(std::move(caption)),
      setButtonsEnabled_(std::move(setButtonsEnabled)) {
  setObjectName(QStringLiteral("grbKyotsuJoken"));
  auto* layout = new QVBoxLayout(this);
  const auto boxes = BuildShukeiDateBoxes(this, layout);
  // The order is year, month, day of the first date, then of the last. DateBoxes, LoadJoken,
  // SaveJoken and the focus index of the period check all rely on it.
  edtYYYY1 = boxes[0], edtMM1 = boxes[1], edtDD1 = boxes[2];
  edtYYYY2 = boxes[3], edtMM2 = boxes[4], edtDD2 = boxes[5];
  auto* row = new QHBoxLayout;
  const auto combo = [&](const char* name, const char* label) {
    row->addWidget(new QLabel(QString::fromUtf8(label), this));
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromUtf8(name));
    c->setMinimumWidth(90);
    row->addWidget(c);
    return c;
  };
  cboTohyoArea = combo("cboTohyoArea", "投票場所：");
  cboJomei = combo("cboJomei", "競馬場：");
  cboTrack = combo("cboTrack", "トラック：");
  row->addStretch();
  layout->addLayout(row);
  InitJokenCombo();
  // Connected only after the first fill, so the signals of that fill do not rebuild the course
  // list; InitJokenCombo calls RebuildJomei itself.
  connect(cboTohyoArea, &QComboBox::currentIndexChanged, this, [this](int) { RebuildJomei(); });
}

std::array<TRightEdit*, 6> TFrameKijunTimeJoken::DateBoxes() const {
  return {edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
}

void TFrameKijunTimeJoken::InitJokenCombo() {
  cboTohyoArea->clear();
  cboTohyoArea->addItems({QString(), QStringLiteral("中央"), QStringLiteral("地方")});
  cboTrack->clear();
  cboTrack->addItems({QStringLiteral("芝"), QStringLiteral("ダート"), QStringLiteral("障害")});
  // Qt selects the first item when an empty combo box is filled, so the selection is taken off
  // afterwards. IsTargetCourse takes -1 as any track.
  cboTrack->setCurrentIndex(-1);
  cboTohyoArea->setCurrentIndex(0);
  RebuildJomei();
}

// Refills the course list for the chosen area and leaves no course selected. A blank area offers
// an empty entry and the 中央 courses, so the same index means different courses: 札幌 is index 1
// under a blank area but index 0 under 中央.
void TFrameKijunTimeJoken::RebuildJomei() {
  cboJomei->clear();
  const int area = cboTohyoArea->currentIndex();
  if (area <= 0) cboJomei->addItem(QString());
  if (area == 2) {
    for (const char* name : kChiho) cboJomei->addItem(QString::fromUtf8(name));
  } else {
    for (const char* name : kChuo) cboJomei->addItem(QString::fromUtf8(name));
  }
  cboJomei->setCurrentIndex(-1);
}

void TFrameKijunTimeJoken::LoadJoken() {
  if (Config == nullptr) return;
  const std::array<std::string*, 6> stored = {&Config->MakeKijunTimeYYYY1, &Config->MakeKijunTimeMM1,
                                              &Config->MakeKijunTimeDD1,   &Config->MakeKijunTimeYYYY2,
                                              &Config->MakeKijunTimeMM2,   &Config->MakeKijunTimeDD2};
  for (std::size_t i = 0; i < 6; ++i) DateBoxes()[i]->setText(Q(*stored[i]));
  // The area comes before the course, because a change of area rebuilds the list and drops the
  // selected course. The explicit rebuild covers a stored area equal to the current one, where Qt
  // sends no signal.
  cboTohyoArea->setCurrentIndex(Config->MakeKijunTimeTohyoAreaIndex);
  RebuildJomei();
  cboJomei->setCurrentIndex(Config->MakeKijunTimeJomeiIndex);
  cboTrack->setCurrentIndex(Config->MakeKijunTimeTrackIndex);
}

// Only sets the fields of Config. The course is kept as an index, which has a meaning only
// together with the area index stored beside it.
void TFrameKijunTimeJoken::SaveJoken() {
  if (Config == nullptr) return;
  const ShukeiDateTexts texts = ShukeiBoxTexts(DateBoxes());
  Config->MakeKijunTimeYYYY1 = texts[0];
  Config->MakeKijunTimeMM1 = texts[1];
  Config->MakeKijunTimeDD1 = texts[2];
  Config->MakeKijunTimeYYYY2 = texts[3];
  Config->MakeKijunTimeMM2 = texts[4];
  Config->MakeKijunTimeDD2 = texts[5];
  Config->MakeKijunTimeTohyoAreaIndex = cboTohyoArea->currentIndex();
  Config->MakeKijunTimeJomeiIndex = cboJomei->currentIndex();
  Config->MakeKijunTimeTrackIndex = cboTrack->currentIndex();
}

void TFrameKijunTimeJoken::ClearJoken() {
  for (TRightEdit* box : DateBoxes()) box->clear();
  cboTohyoArea->setCurrentIndex(0);
  // Needed when the area was blank already: the line above then sends no signal, and a chosen
  // course would stay selected.
  RebuildJomei();
  cboTrack->setCurrentIndex(-1);
}

// Sets fromDate and toDate only when it answers true. A failed check shows its warning, but an
// exception goes only to the error log, so the caller just stops.
bool TFrameKijunTimeJoken::CheckDateJoken(platform::Date& fromDate, platform::Date& toDate) {
  try {
    const ShukeiPeriodCheck check = CheckShukeiPeriod(ShukeiBoxTexts(DateBoxes()));
    if (!check.ok) {
      platform::ShowWarning(check.message);
      DateBoxes()[static_cast<std::size_t>(check.focus)]->setFocus();
      return false;
    }
    fromDate = check.from;
    toDate = check.to;
    return true;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 日付条件チェック", e.what(), "");
    return false;
  }
}

TKijunTimeJoken TFrameKijunTimeJoken::Joken() const {
  TKijunTimeJoken j;
  // Taken as text rather than index, so it does not matter which list is showing. With nothing
  // selected the text is empty, which means no course chosen.
  j.CourseName = cboJomei->currentText().toStdString();
  j.AreaIndex = cboTohyoArea->currentIndex();
  j.TrackIndex = cboTrack->currentIndex();
  return j;
}

void TFrameKijunTimeJoken::MakeKijunTime() { MakeTimeFile(true); }

void TFrameKijunTimeJoken::MakeHyojunTime() { MakeTimeFile(false); }

// Makes KijunTime.txt when kijun is true, else HyojunTime.txt. The input files are read before the
// period is checked and before the buttons go off, so a failure up to there returns without
// touching any output. The previous lines are read only for the standard times, since the
// reference times never fall back on them.
void TFrameKijunTimeJoken::MakeTimeFile(bool kijun) {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(caption_, "「シミュレーション」ボタン");
  const std::filesystem::path dir = platform::ProgramFolder();
  const std::filesystem::path courseFile = dir / "db" / "Course.txt";
  const std::filesystem::path timeFile = dir / "Data" / (kijun ? "KijunTime.txt" : "HyojunTime.txt");
  std::vector<std::string> courses, old;
  try {
    if (!ReadSjisLines(courseFile, courses)) {
      platform::ShowError("ファイルを読み込めません : " + courseFile.string());
      return;
    }
    // A first run has no previous standard times: a missing file is read as empty.
    if (kijun && !ReadSjisLinesIfAny(timeFile, old)) {
      platform::ShowError("ファイルを読み込めません : " + timeFile.string());
      return;
    }
  } catch (const std::exception& e) {
    platform::ShowError(e.what());
    return;
  }
  platform::Date from{}, to{};
  if (!CheckDateJoken(from, to)) return;
  // Declared before the long work, so every way out of this method, an exception included,
  // switches the buttons on again.
  ButtonsOff off(setButtonsEnabled_);
  std::optional<platform::WaitCursor> wait(std::in_place);
  if (frmProgress != nullptr) {
    frmProgress->Start("しばらくお待ち下さい", true, false);
    // The maximum is the number of course lines, and the loops call step for skipped lines too, so
    // the last step reaches it.
    frmProgress->SetMax(static_cast<int>(courses.size()));
  }
  platform::ProcessMessages();
  int position = 0;
  // The callback reads position by reference, so it shows the newest value whenever the pace calls
  // it; step therefore stores the number before it ticks.
  platform::RunPace pace([&position] {
    if (frmProgress != nullptr) frmProgress->SetPosition(position);
  });
  const auto step = [&](int n) {
    position = n;
    pace.Tick();
  };
  const char* process = kijun ? "馬券購入シミュレーション - 統計処理" : "標準タイム作成処理";
  // Called from inside the loop for a course line that threw. The loop then goes on with the next
  // line, so one bad course does not end the run.
  const auto fail = [process](const std::string& course, const std::exception& e) {
    if (frmProgress != nullptr) frmProgress->close();
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, process, ExceptionText(e), "競馬場 = " + course);
  };
  const TKijunTimeJoken joken = Joken();
  const std::vector<std::string> lines =
      kijun ? MakeKijunTimeLines(dmdKV->conRace, from, to, joken, courses, old, step, fail)
            : MakeHyojunTimeLines(dmdKV->conRace, from, to, joken, courses, step, fail);
  std::string error;
  const std::string dated = (kijun ? "KijunTime" : "HyojunTime") + Yyyymmdd(platform::Clock::Today()) + ".txt";
  // The dated copy is written only after the main file succeeded, and error holds the reason of
  // whichever write failed.
  const bool saved = WriteSjisLines(timeFile, lines, &error) && WriteSjisLines(dir / "Data" / dated, lines, &error);
  if (frmProgress != nullptr) frmProgress->close();
  // Ends the wait cursor before an error message can appear; the buttons stay off until the method
  // returns.
  wait.reset();
  if (!saved) platform::ShowError("ファイルを保存できません : " + error);
}

void TFrameKijunTimeJoken::MakePaceChosa() { MakeSurveyFile("ペース調査.csv", true); }

void TFrameKijunTimeJoken::MakeBaneiJokenTime() { MakeSurveyFile("ばんえい競走条件ごとタイム.csv", false); }

// Shared by both surveys, which use only the period and ignore area, course and track. A failed
// write is shown to the user, while an exception is only logged.
void TFrameKijunTimeJoken::MakeSurveyFile(const char* fileName, bool pace) {
  platform::Date from{}, to{};
  if (!CheckDateJoken(from, to)) return;
  ButtonsOff off(setButtonsEnabled_);
  try {
    const std::vector<std::string> lines =
        pace ? MakePaceChosaLines(dmdKV->conRace, from, to) : MakeBaneiJokenTimeLines(dmdKV->conRace, from, to);
    std::string error;
    if (!WriteSjisLines(platform::ProgramFolder() / "Data" / fileName, lines, &error)) {
      platform::ShowError("ファイルを保存できません : " + error);
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 統計処理", ExceptionText(e), "");
  }
  // Runs while the guard still keeps the buttons off, so clicks made during the work do not start
  // another run.
  platform::ProcessMessages();
}
