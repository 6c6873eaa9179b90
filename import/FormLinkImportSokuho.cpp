// The live (速報) fetchers both import windows share: the real-time open, the live read loop and
// the day-level and per-race fetch flows, with the failure lines that reach the automatic-betting
// window's screen log.

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <string>

#include "core/ClassErrorLog.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneralForms.h"
#include "import/ClassTablesCommon.h"
#include "import/FormLinkImport.h"
#include "platform/RunPace.h"

namespace {

constexpr int kRunNormal = 0;
constexpr int kRunStopped = 9;
constexpr int kRunFailed = -1;

std::string YmdText(platform::Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string MeetingDetail(platform::Date date) { return "開催日 = " + FormatShortDate(date); }

// The automatic-betting form, found the way IsFormOpen finds windows: a top-level window, or a
// form in (or being) a child window of the main frame.
QWidget* FindAutoHandleForm() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  const QString name = QStringLiteral("frmAutoHandle");
  const auto widgets = QApplication::allWidgets();
  for (QWidget* w : widgets) {
    if (w->objectName() != name) continue;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return FormOf(sub) != nullptr ? FormOf(sub) : sub;
    if (w->isWindow() || SubWindowOf(w) != nullptr) return w;
  }
  return nullptr;
}

}  // namespace

void AddAutoHandleLog(const std::string& text) {
  QWidget* form = FindAutoHandleForm();
  if (form == nullptr) return;
  // The window stands above this folder, so it is reached by its slot's name.
  QMetaObject::invokeMethod(form, "AddLinkLog", Qt::DirectConnection, Q_ARG(QString, QString::fromStdString(text)));
}

void TfrmLinkImport::ReportSokuhoFailure(const std::string& line, int code) {
  Log(line);
  AddAutoHandleLog(line + "：" + std::to_string(code));
}

int TfrmLinkImport::ExecRTOpen(const std::string& dataSpec, const std::string& key) {
  Log("速報系ダウンロード実行（" + dataSpec + "," + key + "）");
  RunState = kRunNormal;
  int result = 0;
  try {
    link_->Init(Sid);
    result = link_->RTOpen(dataSpec, key);
  } catch (const std::exception&) {
    return RTOpenException(result);
  }
  return result;
}

int TfrmLinkImport::ExecReadSokuho() {
  Memo("> 読込処理開始");
  int fileCount = 0;
  int totalCount = 0;
  std::int64_t cumulativeSize = 0;
  txtTotalReadCount->setText(QStringLiteral("0"));
  // The count is shown on the clock, and exactly when the read leaves.
  platform::RunPace pace([&] { txtTotalReadCount->setText(QString::number(totalCount)); });
  std::string record;
  std::string fileName;
  for (;;) {
    pace.Tick();
    if (RunState == kRunStopped) {
      Memo("> 読込処理 キャンセル");
      break;
    }
    const int r = link_->Read(record, fileName);
    if (r > 0) {
      readingFile_ = fileName;
      const int t = tables_->ReflectSokuhoRecord(record);
      if (t == kTablesNotHandled && profile_.SkipUnhandledSokuho) {
        // The rest of a file of a kind without a live handler is left unread.
        link_->Skip();
        cumulativeSize += link_->CurrentReadFileSize();
        barRead->setValue(static_cast<int>(cumulativeSize / 1000));
        fileCount = 0;
        continue;
      }
      if (t != kTablesOk && t != kTablesStoredNewer) {
        RunState = kRunFailed;
        break;
      }
      ++fileCount;
      ++totalCount;
    } else if (r == -1) {
      pace.Show();
      cumulativeSize += link_->CurrentReadFileSize();
      barRead->setValue(static_cast<int>(cumulativeSize / 1000));
      Memo("> " + readingFile_ + " " + std::to_string(fileCount) + "件");
      fileCount = 0;
    } else if (r == 0) {
      barRead->setValue(barRead->maximum());
      break;
    } else {
      if (ErrorLog != nullptr) ErrorLog->AddLine(profile_.ReadSokuhoErrorLine + GetResultText(r));
      Memo("> " + FailingFile(fileName) + " エラー" + std::to_string(r));
      RunState = kRunFailed;
      break;
    }
  }
  if (RunState == kRunNormal) {
    Memo("> 読込処理終了");
    return 0;
  }
  if (RunState == kRunStopped) {
    Memo("> 読込処理キャンセル");
    return kImportStopped;
  }
  Memo("> 読込処理中にエラー");
  return kImportFailure;
}

int TfrmLinkImport::FetchSokuhoRaceFile(const std::string& dataSpec, const std::string& courseCode,
                                        std::uint8_t raceNum, platform::Date raceDate, const char* logLine,
                                        const char* process) {
  Log(logLine);
  char race[8];
  std::snprintf(race, sizeof race, "%.2d", static_cast<int>(raceNum));
  const std::string key = YmdText(raceDate) + courseCode + race;
  bool linkOpen = false;
  try {
    const int o = ExecRTOpen(dataSpec, key);
    linkOpen = true;
    int r = 0;
    if (o == 0) {
      tables_->ClearDayText();
      r = ExecReadSokuho();
      tables_->SaveDayText();
    }
    linkOpen = false;
    ExecClose();
    return o != 0 ? o : r;
  } catch (const std::exception& e) {
    WriteError(kImportException, process, e.what(), "Key = " + key);
    // A link left open would refuse every later real-time open.
    if (linkOpen) {
      try {
        ExecClose();
      } catch (const std::exception&) {
      }
    }
    return kImportFailure;
  }
}

int TfrmLinkImport::GetSokuhoOdds(const std::string& courseCode, std::uint8_t raceNum, platform::Date raceDate) {
  const bool local = profile_.Flavour == platform::DataLinkFlavour::Local;
  return FetchSokuhoRaceFile("0B30", courseCode, raceNum, raceDate, "速報オッズ取得メソッド",
                             local ? "地方速報オッズ取得" : "速報オッズ取得");
}

int TfrmLinkImport::FetchSokuhoDay(const char* dataSpec, platform::Date date, const char* process, bool withTables,
                                   bool dayFile) {
  bool linkOpen = false;
  bool tablesOpen = false;
  try {
    const int o = ExecRTOpen(dataSpec, YmdText(date));
    if (o == -1) return 0;  // no live data yet is no failure
    if (o != 0) return kImportFailure;
    linkOpen = true;
    if (withTables) {
      // A refused live transaction leaves the cursors closed: every live row then fails, and
      // the read loop reports it.
      tables_->OpenSokuhoTables();
      tablesOpen = true;
    }
    if (dayFile) tables_->ClearDayText();
    const int r = ExecReadSokuho();
    if (withTables) {
      tablesOpen = false;
      tables_->CloseSokuhoTables(r == 0 ? 1 : 0);
    }
    if (dayFile) tables_->SaveDayText();
    linkOpen = false;
    ExecClose();
    return r == 0 ? 0 : kImportFailure;
  } catch (const std::exception& e) {
    WriteError(kImportException, process, e.what(), MeetingDetail(date));
    // Nothing of a failed fetch stays: its live rows are rolled back, and the link is closed
    // so that the next fetch can open it again.
    if (tablesOpen) tables_->CloseSokuhoTables(0);
    if (linkOpen) {
      try {
        ExecClose();
      } catch (const std::exception&) {
      }
    }
    return kImportFailure;
  }
}

int TfrmLinkImport::GetSokuhoRace(platform::Date meetingDate) {
  return FetchSokuhoDay("0B12", meetingDate, "速報レース情報取得", true, false);
}

int TfrmLinkImport::GetSokuhoBataiju(platform::Date date) {
  return FetchSokuhoDay("0B11", date, "速報馬体重情報取得", false, false);
}

int TfrmLinkImport::GetSokuhoKaisai(platform::Date date) {
  return FetchSokuhoDay("0B14", date, "速報開催情報取得", true, false);
}

int TfrmLinkImport::RequestSokuhoDay(platform::Date meetingDate, const std::function<int()>& raceFetch,
                                     const char* raceFailure, const char* process) {
  try {
    Log("速報開催情報取得メソッド");
    Tables().BeginSokuhoText(meetingDate);
    int code = raceFetch();
    if (code != 0) {
      ReportSokuhoFailure(raceFailure, code);
      return kImportFailure;
    }
    code = GetSokuhoBataiju(meetingDate);
    if (code != 0) {
      ReportSokuhoFailure("速報馬体重取得エラー", code);
      return kImportFailure;
    }
    code = GetSokuhoKaisai(meetingDate);
    if (code != 0) {
      ReportSokuhoFailure("速報開催情報(一括)取得エラー", code);
      return kImportFailure;
    }
    // A day that delivered no weights or changes (-902) counts as a failure too.
    return Tables().WriteSokuhoText(meetingDate) == 0 ? 0 : kImportFailure;
  } catch (const std::exception& e) {
    WriteError(kImportException, process, e.what(), MeetingDetail(meetingDate));
    return kImportFailure;
  }
}
