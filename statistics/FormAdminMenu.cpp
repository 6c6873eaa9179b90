/*
 * Builds the operator's window and drives the timed prediction output from it. The constructor
 * lays out the controls and wires the schedule's hooks to this window and to the links other
 * windows provide. Each timeout stops the timer, runs one tick of the schedule and starts the
 * timer again with the interval the schedule now asks for. Re-output by hand walks the days of the
 * date boxes instead and uses the same prediction link. One global pointer tracks the open window,
 * so opening it again only raises it.
 */
#include "statistics/FormAdminMenu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/RightEdit.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralForms.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/DialogService.h"
#include "platform/ProgramFolder.h"
#include "statistics/FormAdminMenuLinks.h"
#include "statistics/FormRoughRaceInfo.h"
#include "statistics/FormShukeiBanei.h"

namespace fs = std::filesystem;

// Set by the constructor and cleared by the destructor; null means that ShowFrmAdminMenu has to
// create the window.
TfrmAdminMenu* frmAdminMenu = nullptr;

// The static is made at the first call, so links can be filled in from elsewhere without depending
// on initialization order. A link may be empty, so each use in this window tests it before
// calling.
AdminMenuLinks& AdminMenuHooks() {
  static AdminMenuLinks links;
  return links;
}

namespace {

constexpr const char* kCaption = "管理者メニュー";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A box's text as a whole number, 0 when empty or not a number.
int BoxNumber(const TRightEdit* box) {
  bool ok = false;
  const int v = box->text().trimmed().toInt(&ok);
  return ok ? v : 0;
}

// Joins the boxes into one yyyymmdd number without checking that it is a date: 2024, 5 and 7 give
// 20240507, month 13 passes as it is, and three empty boxes give 0. The buffer has room for three
// full-length ints.
int YmdNumber(const TRightEdit* y, const TRightEdit* m, const TRightEdit* d) {
  char text[40];
  std::snprintf(text, sizeof text, "%.4d%.2d%.2d", BoxNumber(y), BoxNumber(m), BoxNumber(d));
  bool ok = false;
  const int v = QString::fromLatin1(text).toInt(&ok);
  return ok ? v : 0;
}

}  // namespace

TfrmAdminMenu::TfrmAdminMenu(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmAdminMenu"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Closing the window also deletes it, so a pointer to it must not be kept past the close.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 520);
  frmAdminMenu = this;

  // The width follows the number of digits: 4 digits give 64 pixels, 2 digits give 40.
  const auto box = [this](const char* name, int length) {
    auto* e = new TRightEdit(this);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(length);
    e->setFixedWidth(12 * length + 16);
    return e;
  };
  const auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromUtf8(name));
    return b;
  };
  const auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(QString::fromUtf8(name));
    return l;
  };

  auto* top = new QVBoxLayout(this);
  auto* period = new QGroupBox(QStringLiteral("データ取得期間"), this);
  auto* dates = new QHBoxLayout(period);
  edtYYYY1 = box("edtYYYY1", 4);
  edtMM1 = box("edtMM1", 2);
  edtDD1 = box("edtDD1", 2);
  edtYYYY2 = box("edtYYYY2", 4);
  edtMM2 = box("edtMM2", 2);
  edtDD2 = box("edtDD2", 2);
  dates->addWidget(new QLabel(QStringLiteral("日付範囲："), period));
  for (QWidget* w : {static_cast<QWidget*>(edtYYYY1), static_cast<QWidget*>(edtMM1), static_cast<QWidget*>(edtDD1)}) {
    dates->addWidget(w);
  }
  dates->addWidget(new QLabel(QStringLiteral("～"), period));
  for (QWidget* w : {static_cast<QWidget*>(edtYYYY2), static_cast<QWidget*>(edtMM2), static_cast<QWidget*>(edtDD2)}) {
    dates->addWidget(w);
  }
  dates->addStretch();
  top->addWidget(period);

  auto* reOutput = new QGroupBox(QStringLiteral("指定した日の指数出力"), this);
  auto* reLayout = new QVBoxLayout(reOutput);
  btnYosoReOutput = button("btnYosoReOutput", "予想再出力");
  Label1 = label("Label1", "レースや各種指数は手動で取得し、条件ファイルは読み込んでおくこと。");
  reLayout->addWidget(btnYosoReOutput, 0, Qt::AlignLeft);
  reLayout->addWidget(Label1);
  top->addWidget(reOutput);

  auto* autoOutput = new QGroupBox(QStringLiteral("当日分の指数出力"), this);
  auto* autoLayout = new QVBoxLayout(autoOutput);
  auto* autoButtons = new QHBoxLayout;
  btnYosoAutoOutput = button("btnYosoAutoOutput", "予想自動出力");
  btnStop = button("btnStop", "中止");
  chkAutoFTP = new QCheckBox(QStringLiteral("自動FTP"), this);
  chkAutoFTP->setObjectName(QStringLiteral("chkAutoFTP"));
  chkAutoFTP->setChecked(true);
  autoButtons->addWidget(btnYosoAutoOutput);
  autoButtons->addWidget(btnStop);
  autoButtons->addWidget(chkAutoFTP);
  autoButtons->addStretch();
  autoLayout->addLayout(autoButtons);
  lblTimer = label("lblTimer", "");
  lblYosoTomorrow = label("lblYosoTomorrow", "");
  lblYosoToday = label("lblYosoToday", "");
  autoLayout->addWidget(lblTimer);
  autoLayout->addWidget(lblYosoTomorrow);
  autoLayout->addWidget(lblYosoToday);
  top->addWidget(autoOutput);

  memLog = new QPlainTextEdit(this);
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setReadOnly(true);
  memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The stretch of 1 gives the spare height to the log, while the groups above keep their own
  // size.
  top->addWidget(memLog, 1);

  auto* tools = new QHBoxLayout;
  btnCallRoughRaceinfo = button("btnCallRoughRaceinfo", "荒れ荒れ情報");
  btnCallShukeiBanei = button("btnCallShukeiBanei", "集計データの更新（ばんえい）");
  btnClose = button("btnClose", "閉じる");
  tools->addWidget(btnCallRoughRaceinfo);
  tools->addWidget(btnCallShukeiBanei);
  tools->addStretch();
  tools->addWidget(btnClose);
  top->addLayout(tools);

  timYoso = new QTimer(this);
  timYoso->setObjectName(QStringLiteral("timYoso"));
  // Only the interval is set here; the timer does not run until btnYosoAutoOutput is pressed.
  timYoso->setInterval(TYosoSchedule::kMinuteInterval);

  connect(btnYosoReOutput, &QPushButton::clicked, this, &TfrmAdminMenu::btnYosoReOutputClick);
  connect(btnYosoAutoOutput, &QPushButton::clicked, this, &TfrmAdminMenu::btnYosoAutoOutputClick);
  connect(btnStop, &QPushButton::clicked, this, &TfrmAdminMenu::btnStopClick);
  connect(btnCallRoughRaceinfo, &QPushButton::clicked, this, &TfrmAdminMenu::btnCallRoughRaceinfoClick);
  connect(btnCallShukeiBanei, &QPushButton::clicked, this, &TfrmAdminMenu::btnCallShukeiBaneiClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmAdminMenu::btnCloseClick);
  connect(timYoso, &QTimer::timeout, this, &TfrmAdminMenu::timYosoTimer);

  // The schedule works on the other windows through the operator menu's links.
  schedule_.AddLog = [this](const std::string& t) { AddLog(t); };
  schedule_.ShowYosoStatus = [this] { ShowYosoStatus(); };
  schedule_.PeriodBoxes = [this] { return PeriodBoxes(); };
  // InitKikan calls this hook without testing it, so it must be assigned before the constructor
  // gets there; calling an empty std::function throws. The texts are padded with zeros, so 7 May
  // 2024 fills in "2024", "05" and "07".
  schedule_.SetStartBoxes = [this](platform::Date d) {
    edtYYYY1->setText(QString::asprintf("%04d", static_cast<int>(d.year())));
    edtMM1->setText(QString::asprintf("%02u", static_cast<unsigned>(d.month())));
    edtDD1->setText(QString::asprintf("%02u", static_cast<unsigned>(d.day())));
  };
  // The links are looked up at each call, not copied here, so one that is set after this window
  // opens still takes effect.
  schedule_.AutoHandleOpen = [] { return AdminMenuHooks().AutoHandleOpen && AdminMenuHooks().AutoHandleOpen(); };
  schedule_.CloseAutoHandle = [] {
    if (AdminMenuHooks().CloseAutoHandle) AdminMenuHooks().CloseAutoHandle();
  };
  schedule_.JokenFilePath = [](const std::string& name) {
    return (platform::ProgramFolder() / "AutoHandle" / name).string();
  };
  // Looks at the same path that JokenFilePath reports in the log, so the two must change together.
  // A folder of that name does not count as a condition file.
  schedule_.JokenFileExists = [](const std::string& name) {
    return fs::is_regular_file(platform::ProgramFolder() / "AutoHandle" / name);
  };
  // The empty date is never read, since ImportLinkData uses the day only for the central import.
  schedule_.ImportLocalData = [this] { ImportLinkData(false, {}); };
  schedule_.ImportCentralData = [this](platform::Date tomorrow) { ImportLinkData(true, tomorrow); };
  // The boxes are read when the import runs, so it sees the start date that the morning reset may
  // have put in just before.
  schedule_.ImportGaibuSisu = [this] {
    if (AdminMenuHooks().ImportGaibuSisu) AdminMenuHooks().ImportGaibuSisu(PeriodBoxes());
  };
  schedule_.StartTojitsu = [this](const std::string& name) {
    // The check box is read at the moment of the call, so a change made between two ticks counts
    // from the next start.
    if (AdminMenuHooks().StartTojitsu) AdminMenuHooks().StartTojitsu(name, chkAutoFTP->isChecked());
  };
  schedule_.HoldAutoRun = [](int waitMs) {
    if (AdminMenuHooks().HoldAutoRun) AdminMenuHooks().HoldAutoRun(waitMs);
  };
  schedule_.ReleaseAutoRun = [] {
    if (AdminMenuHooks().ReleaseAutoRun) AdminMenuHooks().ReleaseAutoRun();
  };
  schedule_.WriteYoso = [this](const std::string& name, platform::Date day) {
    return AdminMenuHooks().WriteYoso && AdminMenuHooks().WriteYoso(name, day, chkAutoFTP->isChecked());
  };

  if (ErrorLog != nullptr) {
    ErrorLog->SetShowDialog(1);
    ErrorLog->AddTaggedLine(kCaption, "起動");
  }
  InitKikan();
  lblYosoTomorrow->clear();
  lblYosoToday->clear();
  schedule_.FlagShokikaDone = false;
}

TfrmAdminMenu::~TfrmAdminMenu() {
  // Clears the pointer only if it still names this window, so another one that has taken its place
  // stays reachable.
  if (frmAdminMenu == this) frmAdminMenu = nullptr;
}

// The order of the boxes is a contract: the check reports the box at fault as an index into it,
// and CheckKikan below uses that index on a list in the same order.
ShukeiDateTexts TfrmAdminMenu::PeriodBoxes() const {
  ShukeiDateTexts boxes;
  const TRightEdit* edits[] = {edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = edits[i]->text().toStdString();
  return boxes;
}

// Puts the time of day before the text, so a line logged at 8:05 starts with "08時05分 ".
void TfrmAdminMenu::AddLog(const std::string& text) {
  const auto tod = std::chrono::duration_cast<std::chrono::minutes>(platform::TimeOfDay(platform::Clock::Now())).count();
  char head[32];
  std::snprintf(head, sizeof head, "%02d時%02d分 ", static_cast<int>(tod / 60), static_cast<int>(tod % 60));
  memLog->appendPlainText(Q(head + text));
}

// The start becomes today and the end is left empty. An empty end counts as 0 in
// btnYosoReOutputClick, below any start, so no day is written by hand until the operator fills it
// in.
void TfrmAdminMenu::InitKikan() {
  schedule_.SetStartBoxes(platform::Clock::Today());
  edtYYYY2->clear();
  edtMM2->clear();
  edtDD2->clear();
}

// Checks by the schedule's own rule but answers with a warning box and moves the focus, so it is
// meant for work started by hand. The tick calls the static check itself and only logs a refusal.
// Returns 0 when the period is accepted and -900 when it is not.
int TfrmAdminMenu::CheckKikan() {
  const ShukeiPeriodCheck check = TYosoSchedule::CheckKikan(PeriodBoxes());
  if (check.ok) return 0;
  platform::ShowWarning(check.message);
  TRightEdit* edits[] = {edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
  // An index outside 0 to 5 names no box, and the focus then stays where it is.
  if (check.focus >= 0 && check.focus < 6) edits[check.focus]->setFocus();
  return -900;
}

// Reads the timer as it stands, so callers change the timer first and call this after. During a
// tick the label therefore says that the timer is stopped.
void TfrmAdminMenu::ShowYosoStatus() {
  lblTimer->setText(timYoso->isActive()
                        ? Q("タイマ稼働中（処理間隔：" + FormatElapsedMs(timYoso->interval()) + "）")
                        : QStringLiteral("タイマ停止中"));
  lblYosoTomorrow->setText(schedule_.YokujitsuIkkatsuDone ? QStringLiteral("翌日一括出力済み")
                                                           : QStringLiteral("翌日一括未出力"));
  lblYosoToday->setText(schedule_.TojitsuChikujiSet ? QStringLiteral("当日逐次設定済み")
                                                     : QStringLiteral("当日逐次未設定"));
}

void TfrmAdminMenu::btnCloseClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「閉じる」ボタン");
  // closeEvent saves the settings as well, since a close need not come through this button.
  if (Config != nullptr) Config->SaveSettings();
  FrameWindowOf(this)->close();
}

void TfrmAdminMenu::closeEvent(QCloseEvent* event) {
  timYoso->stop();
  NoteChildWindowClosing(this, kCaption);
  if (Config != nullptr) Config->SaveSettings();
  // Accepting lets the close go on, and with WA_DeleteOnClose set the window is then deleted.
  event->accept();
}

void TfrmAdminMenu::btnCallRoughRaceinfoClick() { ShowFrmRoughRaceInfo(); }

void TfrmAdminMenu::btnCallShukeiBaneiClick() { ShowFrmShukeiBanei(); }

void TfrmAdminMenu::btnYosoAutoOutputClick() {
  btnYosoAutoOutput->setEnabled(false);
  // A cancel flag left from an earlier stop would make every tick return before any output. The
  // marks for work already done are not touched, so a restart on the same day does not repeat the
  // batch by itself.
  schedule_.YosoCancel = false;
  schedule_.Interval = TYosoSchedule::kMinuteInterval;
  timYoso->setInterval(schedule_.Interval);
  // The first tick comes one full interval after the press, here 60,000 ms, not at once.
  timYoso->start();
  ShowYosoStatus();
}

void TfrmAdminMenu::btnStopClick() {
  // The flag is needed besides stopping the timer: if the press arrives while a tick is letting
  // messages through, the end of that tick starts the timer again, and the next tick then returns
  // at the flag.
  schedule_.YosoCancel = true;
  timYoso->stop();
  ShowYosoStatus();
}

void TfrmAdminMenu::timYosoTimer() {
  // A tick can outlast the interval and lets messages through during the imports. With the timer
  // still running, a timeout could enter the schedule a second time in the middle of the first.
  timYoso->stop();
  ShowYosoStatus();
  // The timer comes back after the tick whatever the tick did; a failure still reaches the
  // program's handler.
  const auto resume = [this] {
    // The tick may have changed the interval, for example to 3,600,000 ms outside the output
    // hours, and the change reaches the timer only here.
    timYoso->setInterval(schedule_.Interval);
    timYoso->start();
    ShowYosoStatus();
  };
  // While the automatic run is busy the whole tick is skipped. No mark changes, so work that is
  // due is tried again at the next timeout.
  if (AdminMenuHooks().AutoRunBusy && AdminMenuHooks().AutoRunBusy()) {
    resume();
    return;
  }
  try {
    schedule_.DoYosoSchedule();
  } catch (...) {
    resume();
    throw;
  }
  resume();
}

void TfrmAdminMenu::btnYosoReOutputClick() {
  // Both numbers are taken once, before the first day, so editing the boxes during the run does
  // not change which days are visited. From 20240430 to 20240502 the days are 30 April, 1 May and
  // 2 May.
  const int start = YmdNumber(edtYYYY1, edtMM1, edtDD1);
  const int end = YmdNumber(edtYYYY2, edtMM2, edtDD2);
  // The period is checked before every day, but its first refusal ends the run: boxes left empty
  // make the range start in year 1, and a warning per day would never end.
  for (const platform::Date& day : TYosoSchedule::ReOutputDays(start, end))
    if (!ReOutputYosoDay(day)) return;
}

bool TfrmAdminMenu::ReOutputYosoDay(platform::Date day) {
  // The boxes are read afresh for each day, so an edit that makes the period invalid ends the run
  // at the next day.
  if (CheckKikan() != 0) return false;
  // The result is not looked at: a day for which no files were written does not stop the days
  // after it.
  if (AdminMenuHooks().WriteYoso) AdminMenuHooks().WriteYoso("", day, chkAutoFTP->isChecked());
  return true;
}

// Runs the two imports one after the other in the central or the local import window, both handled
// through their common base type, and for central racing then fetches the mining data of the given
// day. It returns only when all of this has ended, so the schedule can go on to work that needs
// the data.
void TfrmAdminMenu::ImportLinkData(bool central, platform::Date tomorrow) {
  TfrmLinkImport* window = central ? static_cast<TfrmLinkImport*>(EnsureFrmJVLink())
                                   : static_cast<TfrmLinkImport*>(EnsureFrmNVLink());
  // The window stays for its later users: it is only hidden again, also after a failure.
  const auto release = [window] {
    if (window->btnExecDownload != nullptr) window->btnExecDownload->setEnabled(true);
    window->hide();
  };
  // Keeps the operator from starting a download by this button while the waits below let messages
  // through; release enables it again on both ways out.
  if (window->btnExecDownload != nullptr) window->btnExecDownload->setEnabled(false);
  try {
    window->show();
    window->ImportDiffData("RACE");
    WaitWithMessages(100);
    window->show();
    window->ImportDiffData("DIFN");
    WaitWithMessages(100);
    if (central) {
      // The cast down is valid only because central selected the JVLink window above.
      static_cast<TfrmJVLink*>(window)->GetSokuhoMiningData(tomorrow);
      WaitWithMessages(100);
    }
  } catch (...) {
    // The window is put back before the error travels on, through the schedule, to timYosoTimer,
    // which restarts the timer and passes it further.
    release();
    throw;
  }
  release();
}

TfrmAdminMenu* ShowFrmAdminMenu() {
  if (frmAdminMenu == nullptr) {
    // The constructor stores the new window in frmAdminMenu, so the raise below works on the same
    // pointer whether the window is new or was already open.
    auto* window = new TfrmAdminMenu;
    ShowInFrame(window, Config != nullptr && Config->ChildFormMaximize);
  }
  RaiseInFrame(frmAdminMenu);
  return frmAdminMenu;
}
