// The local-racing import window: its profile, its record store, its from-times and the slots
// of its two data kinds, and the start-up fetch that is not repeated on the next day.

#include "import/FormNVLink.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>

#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include "core/ClassConfig.h"
#include "core/UnitMainFrame.h"
#include "import/ClassTablesNV.h"
#include "platform/Clock.h"

// Supplies the local side's answers to the steps that the shared import window calls, and keeps
// one window in a global pointer that is filled on first request and emptied on destruction.
// Creation hands the profile to the base and then runs the shared creation, which calls back here
// for the record store and the version check. For a run, one of three preparation methods fills
// the slots, taking stored from-times out of the configuration where the mode needs them. Failed
// preparations answer -900, while exceptions around the link answer -999.
TfrmNVLink* frmNVLink = nullptr;

namespace {

// The stored data kinds of the modes, in slot order from slot 0.
const std::vector<const char*> kDataSpecs = {"RACE", "DIFN"};
// Prepared in the normal mode but not run.
constexpr const char* kScheduleSpec = "YSCH";
// Links below this version cannot deliver the set-up data.
constexpr const char* kSetupVersion = "0203";
constexpr int kSetupMode = 2;
constexpr int kModeGroupHeightWithoutSetup = 96;

// Zero-padded, so 7 March 2005 gives "20050307" and can be compared with the first eight
// characters of a from-time.
std::string YmdText(platform::Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace

// The base keeps only a reference to the profile, so it has to be static and outlive the windows.
// The values are matched by position and must follow the field order of Profile.
const TfrmLinkImport::Profile& TfrmNVLink::NVProfile() {
  static const Profile profile{
      "地方競馬データ インポート処理",
      "SA316047/SD902531",
      "UmaConn : ",
      "FormNVLink - ",
      platform::DataLinkFlavour::Local,
      3,
      "地方競馬 蓄積系データ インポート開始",
      "地方競馬 蓄積系データ インポート終了",
      2005,
      "開始年は2005年以降である必要があります",
      1,
      "ExecNVReadChikuseki#NVRead()でエラー発生：",
      "ExecNVReadSokuho#NVRead()でエラー発生：",
      "NV-Link NVClose()",
      false,
      true,
      "NVLink - NVOpen実行(",
      "ImportNVData",
      {
          {-3, "NVReadエラー。ファイルダウンロード中。少し待ってから再開してください。"},
          {-201, "NVInitが行われていない"},
          {-202, "前回のNVOpen/NVRTOpenに対してNVCloseが呼ばれていない"},
          {-203, "NVOpenが行われていない"},
          {-304, "NARレーシングビュアー連携機能認証エラー"},
          {-401, "UmaConn内部エラー"},
      },
  };
  return profile;
}

TfrmNVLink::TfrmNVLink(QWidget* owner) : TfrmLinkImport(NVProfile(), owner) {
  setObjectName(QStringLiteral("frmNVLink"));
  // Called here and not in the base constructor, because the virtual steps reach this class's
  // overrides only once the base part is built.
  FormCreate();
}

TfrmNVLink::~TfrmNVLink() {
  // Only the registered window clears the pointer; after that EnsureFrmNVLink builds a new one.
  if (frmNVLink == this) frmNVLink = nullptr;
}

TfrmNVLink* EnsureFrmNVLink() {
  if (frmNVLink == nullptr) frmNVLink = new TfrmNVLink(MainFrameWindow());
  return frmNVLink;
}

std::unique_ptr<TTablesCommon> TfrmNVLink::CreateTables() { return std::make_unique<TNVTables>(); }

void TfrmNVLink::FormCreateSide() {
  // The betting calls set the parent window themselves, before they log in.
  if (LinkModule().Version() < kSetupVersion) {
    // The other modes keep their ids 0 and 1 when this button goes.
    if (QAbstractButton* setup = rgrShoriKubunItems->button(kSetupMode)) {
      rgrShoriKubunItems->removeButton(setup);
      delete setup;
    }
    rgrShoriKubun->setFixedHeight(kModeGroupHeightWithoutSetup);
  }
}

int TfrmNVLink::ImportDiffData(const std::string& dataSpec) {
  std::string fromTime;
  GetFromTime(dataSpec, fromTime);
  // The start-up fetch of the day after the last one has nothing new yet.
  const platform::Date yesterday{std::chrono::sys_days(platform::Clock::Today()) - std::chrono::days{1}};
  // With today 2 May 2024, a from-time of "20240501235959" returns 0 without opening the link. An
  // empty or short from-time, or one of any other day, goes on to the import.
  if (fromTime.size() >= 8 && fromTime.compare(0, 8, YmdText(yesterday)) == 0) return 0;
  return TfrmLinkImport::ImportDiffData(dataSpec);
}

void TfrmNVLink::GetFromTime(const std::string& dataSpec, std::string& fromTime) const {
  // Without a configuration `fromTime` stays as the caller passed it.
  if (Config != nullptr) Config->GetNVFromTime(dataSpec, fromTime);
}

void TfrmNVLink::SetFromTime(const std::string& dataSpec, const std::string& fromTime) {
  if (Config != nullptr) Config->SetNVFromTime(dataSpec, fromTime);
}

int TfrmNVLink::SetSabunPara() {
  try {
    for (std::size_t i = 0; i < kDataSpecs.size(); ++i) {
      _ImportPara& slot = ImportPara[i];
      slot.DataSpec = kDataSpecs[i];
      slot.Use = true;
      // Cleared first, since GetFromTime may leave the text untouched and the slot would then keep
      // the time of an earlier run.
      slot.FromTime.clear();
      GetFromTime(slot.DataSpec, slot.FromTime);
      slot.Option = 1;
    }
    // Slot 2 is the last of the profile's three and follows the two kinds of kDataSpecs; a third
    // kind there would be overwritten here.
    _ImportPara& schedule = ImportPara[2];
    schedule.DataSpec = kScheduleSpec;
    schedule.Use = false;
    schedule.FromTime.clear();
    GetFromTime(schedule.DataSpec, schedule.FromTime);
    schedule.Option = 1;
    return 0;
  } catch (const std::exception& e) {
    WriteError(kImportException, "差分取得パラメタ設定", e.what(), "Exception");
    return kImportFailure;
  }
}

int TfrmNVLink::SetKobetsuPara() {
  try {
    // A refused input also comes back as -900, after its warning box; only an exception adds an
    // error entry.
    return PrepareKobetsuSlots(0, kDataSpecs);
  } catch (const std::exception& e) {
    WriteError(kImportException, "個別取得パラメタ設定", e.what(), "Exception");
    return kImportFailure;
  }
}

int TfrmNVLink::SetSetupPara() {
  try {
    return PrepareSetupSlot(kDataSpecs);
  } catch (const std::exception& e) {
    WriteError(kImportException, "セットアップ取得パラメタ設定", e.what(), "Exception");
    return kImportFailure;
  }
}

void TfrmNVLink::LoadKobetsuSettei() { LoadKobetsuBoxes(kDataSpecs); }

int TfrmNVLink::OpenException(int resultSoFar) {
  const std::string code = std::to_string(resultSoFar);
  Log("蓄積系ダウンロード　例外発生：リターンコード：" + code);
  Memo("> 蓄積系ダウンロード　例外発生：" + code);
  return kImportException;
}

// In ExecRTOpen the result is assigned only when the open returns, so the code logged here is 0.
// The -999 reaches the caller of a per-race fetch unchanged, while a day fetch turns it into -900.
int TfrmNVLink::RTOpenException(int resultSoFar) {
  Log("速報系ダウンロード　例外発生：リターンコード：" + std::to_string(resultSoFar));
  return kImportException;
}
