/*
 * Builds and runs a window that collects a period and a database folder and passes them to an
 * exporter, whose log lines come back into the window. Values start in Config, are edited in the
 * boxes, and return to Config after the database has opened or when the window closes. While an
 * export runs, a flag blocks a second start and also refuses to close the window, because the
 * exporter's log callback points into it. The global pointer is set by the constructor and cleared
 * by the destructor, so the show function can reuse the open window.
 */
#include "indices/FormBaoExport.h"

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
#include <QVBoxLayout>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/FormGetDirectory.h"
#include "core/RightEdit.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "indices/ClassBaoExport.h"
#include "indices/FormSisuExport.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "simulation/ClassSimulationJoken.h"
#include "simulation/ClassSimulationRun.h"
#include "statistics/FormShukeiParts.h"

TfrmBaoExport* frmBaoExport = nullptr;

namespace {

constexpr const char* kCaption = "馬王Ｚの指数出力";
constexpr int kDesignWidth = 992;
constexpr int kDesignHeight = 521;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The order must match edtDate, since loading and saving pair the two by index. The pointers lead
// straight into Config, so writing through them changes the settings in memory.
std::array<std::string*, 6> DateSettings() {
  return {&Config->ExpBaoJokenYYYY1, &Config->ExpBaoJokenMM1, &Config->ExpBaoJokenDD1,
          &Config->ExpBaoJokenYYYY2, &Config->ExpBaoJokenMM2, &Config->ExpBaoJokenDD2};
}

// A path box shows the start of its path, where a narrow box would show only its end; the
// whole path is the box's hint.
void ShowPath(QLineEdit* box, const QString& path) {
  box->setText(path);
  box->setCursorPosition(0);
  box->setToolTip(path);
}


// Makes one group of setup hints and hands its read-only path box back through `path`. The object
// name also chooses the wording: "edtTargetTokuten" gets the score example, another name the
// time-index example.
QGroupBox* TargetHints(QWidget* parent, const char* title, const char* name, const char* digits, QLineEdit*& path,
                       const std::string& file) {
  auto* g = new QGroupBox(QString::fromUtf8(title), parent);
  auto* l = new QVBoxLayout(g);
  const bool tokuten = std::string(name) == "edtTargetTokuten";
  for (const char* hint : {"１．TARGETを起動し、環境設定→外部指数の設定を選択します。", "２．外部指数の設定画面では以下のように設定します。",
                           tokuten ? "　指数名：任意（例：得点）" : "　指数名：任意（例：タイム指数）",
                           "　パス・ファイル名（コピーしてお使いください）："})
    l->addWidget(new QLabel(QString::fromUtf8(hint), g));
  path = new QLineEdit(g);
  path->setObjectName(QString::fromUtf8(name));
  path->setReadOnly(true);
  ShowPath(path, Q(file));
  l->addWidget(path);
  for (const char* hint : {"　ファイル形式：「レース単位・CSV形式」を選択", "　内容：「指数」を選択",
                           "　指数順位判定：「大きい方が優先」を選択", "　レースID：「年月日+R/+馬番(12/14桁)」を選択", digits})
    l->addWidget(new QLabel(QString::fromUtf8(hint), g));
  return g;
}

}  // namespace

TfrmBaoExport::TfrmBaoExport(QWidget* parent) : QWidget(parent) {
  // Set here and not in ShowFrmBaoExport, which reads the pointer again right after creating the
  // window.
  frmBaoExport = this;
  setObjectName(QStringLiteral("frmBaoExport"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Closing deletes the object, so callers must not keep the pointer past an accepted close.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(kDesignWidth, kDesignHeight);
  if (ErrorLog != nullptr) {
    ErrorLog->SetShowDialog(1);
    ErrorLog->AddTaggedLine(kCaption, "起動");
  }
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(QStringLiteral("この機能は馬王Ｚの得点や予想タイム指数をTARGETの外部指数ファイルとして出力する機能です。"), this));
  top->addWidget(new QLabel(QStringLiteral("馬王Ｚの有料会員の方にしか意味のない機能です。"), this));
  auto* body = new QHBoxLayout;
  top->addLayout(body, 1);
  auto* left = new QVBoxLayout;
  body->addLayout(left, 1);
  auto* race = new QGroupBox(QStringLiteral("出力するレース条件"), this);
  auto* raceLayout = new QVBoxLayout(race);
  edtDate = BuildShukeiDateBoxes(race, raceLayout);
  chkFromToday = new QCheckBox(QStringLiteral("常に今日以降を出力する"), race);
  chkFromToday->setObjectName(QStringLiteral("chkFromToday"));
  raceLayout->addWidget(chkFromToday);
  left->addWidget(race);
  auto* db = new QGroupBox(QStringLiteral("馬王Ｚのデータベースフォルダの選択"), this);
  auto* dbLayout = new QVBoxLayout(db);
  dbLayout->addWidget(new QLabel(QStringLiteral("詳細は馬王Ｚソフトのファイル→データベース情報→「メインデータベース情報」にあります。"), db));
  dbLayout->addWidget(new QLabel(QStringLiteral("例：　/home/ユーザー名/Documents/BaoZ/DB"), db));
  auto* dbRow = new QHBoxLayout;
  edtDBDir = new QLineEdit(db);
  edtDBDir->setObjectName(QStringLiteral("edtDBDir"));
  btnSisuReadPathBAO = new QPushButton(QStringLiteral("参照"), db);
  btnSisuReadPathBAO->setObjectName(QStringLiteral("btnSisuReadPathBAO"));
  dbRow->addWidget(edtDBDir, 1);
  dbRow->addWidget(btnSisuReadPathBAO);
  dbLayout->addLayout(dbRow);
  left->addWidget(db);
  memLog = new QPlainTextEdit(this);
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setReadOnly(true);
  left->addWidget(memLog, 1);
  auto* buttons = new QHBoxLayout;
  btnBaoExport = new QPushButton(QStringLiteral("指数の出力"), this);
  btnBaoExport->setObjectName(QStringLiteral("btnBaoExport"));
  btnBaoExport->setDefault(true);
  btnClose = new QPushButton(QStringLiteral("閉じる"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  buttons->addWidget(btnBaoExport);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  left->addLayout(buttons);
  auto* right = new QVBoxLayout;
  body->addLayout(right, 1);
  right->addWidget(TargetHints(this, "「得点」を外部指数とする際のTARGET側の設定（初回のみ）", "edtTargetTokuten",
                               "　指数表示桁数：整数(0～999999)", edtTargetTokuten,
                               Config->ProgramDir + "/SISU/得点/GAIBU%Y3%M1%D1.CSV"));
  right->addWidget(TargetHints(this, "「予想タイム指数」を外部指数とする際のTARGET側の設定（初回のみ）", "edtTargetTimeSisu",
                               "　指数表示桁数：実数(0～999.99)を選択", edtTargetTimeSisu,
                               Config->ProgramDir + "/SISU/予想タイム指数/GAIBU%Y3%M1%D1.CSV"));

  connect(btnBaoExport, &QPushButton::clicked, this, [this] { btnBaoExportClick(); });
  connect(btnClose, &QPushButton::clicked, this, &TfrmBaoExport::btnCloseClick);
  connect(btnSisuReadPathBAO, &QPushButton::clicked, this, &TfrmBaoExport::btnSisuReadPathBAOClick);
  connect(chkFromToday, &QCheckBox::toggled, this, &TfrmBaoExport::chkFromTodayClick);
  // ShowPath sets the hint for paths set by code; this keeps it in step while the user types.
  connect(edtDBDir, &QLineEdit::textChanged, edtDBDir, &QWidget::setToolTip);
  // Must come after the connections: restoring the tick has to reach chkFromTodayClick.
  LoadSettings();
}

// With a design size of 992 x 521, a layout needing 1000 x 500 gives 1000 x 521, which
// WithinFrameArea then receives.
QSize TfrmBaoExport::sizeHint() const {
  // The design size, or what the layout needs beyond it.
  return WithinFrameArea(this, QSize(kDesignWidth, kDesignHeight).expandedTo(QWidget::sizeHint()));
}

TfrmBaoExport::~TfrmBaoExport() {
  // The comparison keeps an older window's destruction from clearing a pointer that already names
  // another one.
  if (frmBaoExport == this) frmBaoExport = nullptr;
}

void TfrmBaoExport::AddLog(const std::string& text) { memLog->appendPlainText(Q(text)); }

void TfrmBaoExport::LoadSettings() {
  const auto settings = DateSettings();
  for (std::size_t i = 0; i < 6; ++i) edtDate[i]->setText(Q(*settings[i]));
  // Comes after the dates on purpose. If the saved tick is on, this emits toggled, and
  // chkFromTodayClick replaces the stored dates just shown; in the reverse order the stored dates
  // would win.
  chkFromToday->setChecked(Config->ExpBaoJokenFromToday);
  ShowPath(edtDBDir, Q(Config->ExpBaoDBDir));
}

// Changes Config in memory; closeEvent follows it with Config->SaveSettings.
void TfrmBaoExport::SaveSettings() {
  const auto settings = DateSettings();
  for (std::size_t i = 0; i < 6; ++i) *settings[i] = edtDate[i]->text().toStdString();
  Config->ExpBaoJokenFromToday = chkFromToday->isChecked();
  Config->ExpBaoDBDir = edtDBDir->text().toStdString();
}

void TfrmBaoExport::chkFromTodayClick(bool on) {
  // Clearing the tick leaves the dates as they are.
  if (on) SetDatesFromToday(edtDate);
}

void TfrmBaoExport::SetControlsEnabled(bool enabled) {
  // When this window sits inside the main frame, window() is the frame itself, and disabling it
  // would also disable this window and its log. The frame is therefore disabled only when this
  // window stands apart from it.
  if (QWidget* frame = MainFrameWindow(); frame != nullptr && frame != window()) frame->setEnabled(enabled);
  btnBaoExport->setEnabled(enabled);
  btnClose->setEnabled(enabled);
}

int TfrmBaoExport::btnBaoExportClick() {
  // A second call during a run leaves before Restore exists, so it cannot re-enable the buttons or
  // reset the flag of the run in progress.
  if (running_) return 1;
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「馬王Ｚ出力」ボタン");
  running_ = true;
  SetControlsEnabled(false);
  // Undoes the two lines above on every way out, whether an early return, the normal end or an
  // exception. Without it a failed check would leave the window disabled and, through running_,
  // impossible to close.
  struct Restore {
    TfrmBaoExport* w;
    ~Restore() {
      w->SetControlsEnabled(true);
      w->running_ = false;
    }
  } restore{this};
  platform::WaitCursor wait;
  // Borrows the simulation's condition record to carry the six date texts, so that CheckSimPeriod
  // can check them and fill `period`.
  _SimJokenRec dates;
  dates.SimJokenYYYY1 = edtDate[0]->text().toStdString(), dates.SimJokenMM1 = edtDate[1]->text().toStdString();
  dates.SimJokenDD1 = edtDate[2]->text().toStdString(), dates.SimJokenYYYY2 = edtDate[3]->text().toStdString();
  dates.SimJokenMM2 = edtDate[4]->text().toStdString(), dates.SimJokenDD2 = edtDate[5]->text().toStdString();
  TSimPeriod period;
  if (const auto f = CheckSimPeriod(dates, period)) {
    platform::ShowWarning(f->Message);
    // Found by object name, so the names given to the date boxes must match those the check
    // answers; with no match the focus stays where it is.
    if (auto* w = findChild<QWidget*>(Q(f->Control))) w->setFocus();
    return 1;
  }
  if (edtDBDir->text().isEmpty()) {
    platform::ShowWarning("馬王Ｚのデータベースの場所を選択してください");
    edtDBDir->setFocus();
    return 1;
  }
  TBaoExport exporter(Config->ProgramDir);
  exporter.DBFolder = edtDBDir->text().toStdString();
  exporter.StartDate = period.From;
  exporter.EndDate = period.To;
  // The exporter is local to this call and the window cannot close while running_ is set, so
  // `this` stays valid for each log line.
  exporter.LogSink = [this](const std::string& line) { AddLog(line); };
  platform::AccessDatabase db;
  if (exporter.OpenBaoDatabase(db) != 0) return 1;
  // Placed after the open, so a folder that fails to open is not copied to Config by this click.
  SaveSettings();
  return exporter.ImportBaoGaibuSisu(db);
}

void TfrmBaoExport::btnSisuReadPathBAOClick() {
  TfrmGetDirectory picker(this);
  if (picker.Execute(QStringLiteral("馬王Ｚのデータベースフォルダの選択"), edtDBDir->text(), QString()) != 0)
    ShowPath(edtDBDir, picker.GetPath());
  std::error_code ec;
  // Also runs when the picker was left without a choice, and so checks a typed path too. It just
  // warns: the text stays in the box.
  if (!edtDBDir->text().isEmpty() && !std::filesystem::is_directory(edtDBDir->text().toStdString(), ec))
    platform::ShowWarning("指定されたフォルダは存在しません");
}

void TfrmBaoExport::btnCloseClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「閉じる」ボタン");
  // The frame's sub-window closes with the window, never left empty behind.
  FrameWindowOf(this)->close();
}

void TfrmBaoExport::closeEvent(QCloseEvent* event) {
  // An ignored close event keeps the window alive, and with it the objects the running export
  // uses.
  if (running_) {
    event->ignore();
    return;
  }
  NoteChildWindowClosing(this, kCaption);
  // The boxes must be copied to Config first, or the save that follows would store the earlier
  // values.
  SaveSettings();
  Config->SaveSettings();
  event->accept();
}

TfrmBaoExport* ShowFrmBaoExport() {
  if (frmBaoExport == nullptr) ShowInFrame(new TfrmBaoExport, Config->ChildFormMaximize);
  RaiseInFrame(frmBaoExport);
  return frmBaoExport;
}

QWidget* RunAutoBaoExport() {
  TfrmBaoExport* window = ShowFrmBaoExport();
  // Runs with what LoadSettings put in the boxes if the window is new, or with their present
  // contents if it was already open. The export's result is dropped, and failed checks still show
  // their warnings.
  if (window != nullptr) window->btnBaoExportClick();
  return window;
}
