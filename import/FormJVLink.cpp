// The central-racing import window: its profile, its record store, its from-times and the
// slots of its four data kinds.

#include "import/FormJVLink.h"

#include <QButtonGroup>
#include <QWidget>

#include <exception>
#include <vector>

#include "core/ClassConfig.h"
#include "core/UnitMainFrame.h"
#include "import/ClassTablesJV.h"

// A plain pointer that owns nothing: the window belongs to its Qt parent, and the destructor
// empties the pointer so that no user keeps a dead window.
TfrmJVLink* frmJVLink = nullptr;

namespace {

// The stored data kinds of the modes, in slot order (slots 1 to 4; slot 0 is the set-up's).
const std::vector<const char*> kDataSpecs = {"RACE", "DIFN", "BLDN", "MING"};
// From this version on the link takes the application's window as its parent.
constexpr const char* kParentWindowVersion = "0200";

}  // namespace

// The static profile is built on the first call and shared from then on, which lets GetResultText
// work without a window. The values are matched by position, so their order must follow the fields
// of Profile.
const TfrmLinkImport::Profile& TfrmJVLink::JVProfile() {
  static const Profile profile{
      "JRA-VAN Data Lab.データ インポート処理",
      "SA103962/SD570418",
      "JV-Link : ",
      "FormJVLink - ",
      platform::DataLinkFlavour::Central,
      5,
      "中央競馬　蓄積系データ インポート開始",
      "中央競馬　蓄積系データ インポート終了",
      1986,
      "開始年は1986年以降である必要があります",
      2,
      "JVRead()でエラー発生  ",
      "JVRead()でエラー発生  ",
      "JV-Link JVClose()",
      true,
      false,
      "JVLink - JVOpen実行(",
      "ImportJVData",
      {},
  };
  return profile;
}

TfrmJVLink::TfrmJVLink(QWidget* owner) : TfrmLinkImport(JVProfile(), owner) {
  setObjectName(QStringLiteral("frmJVLink"));
  // Called here and not in the base constructor, where virtual calls would not yet reach the
  // overrides of this class.
  FormCreate();
}

TfrmJVLink::~TfrmJVLink() {
  // The comparison keeps the destruction of another instance from emptying the pointer to the
  // program's window.
  if (frmJVLink == this) frmJVLink = nullptr;
}

TfrmJVLink* EnsureFrmJVLink() {
  if (frmJVLink == nullptr) frmJVLink = new TfrmJVLink(MainFrameWindow());
  return frmJVLink;
}

std::string GetResultText(int code) { return TfrmLinkImport::ResultTextFor(TfrmJVLink::JVProfile(), code); }

// The caller owns the store. Making it throws std::logic_error while the data module or the
// settings do not exist.
std::unique_ptr<TTablesCommon> TfrmJVLink::CreateTables() { return std::make_unique<TJVTables>(); }

void TfrmJVLink::FormCreateSide() {
  // The versions are compared as text, which orders them properly as long as they are four digits
  // with leading zeros: "0199" < "0200" < "0490".
  if (LinkModule().Version() >= kParentWindowVersion) {
    QWidget* frame = MainFrameWindow();
    // In Qt, winId() creates the native window if there is none yet. Without a main window the
    // link gets 0.
    LinkModule().SetParentWindow(frame != nullptr ? static_cast<std::intptr_t>(frame->winId()) : 0);
  }
}

void TfrmJVLink::GetFromTime(const std::string& dataSpec, std::string& fromTime) const {
  // Without settings fromTime keeps the caller's value, which is why SetSabunPara clears it before
  // asking.
  if (Config != nullptr) Config->GetJVFromTime(dataSpec, fromTime);
}

void TfrmJVLink::SetFromTime(const std::string& dataSpec, const std::string& fromTime) {
  if (Config != nullptr) Config->SetJVFromTime(dataSpec, fromTime);
}

// Slot 0 is switched off because an earlier set-up run may have left it in use. The kinds then
// fill the slots one higher than their index: "RACE" goes to slot 1, "MING" to slot 4.
int TfrmJVLink::SetSabunPara() {
  try {
    ImportPara[0].Use = false;
    for (std::size_t i = 0; i < kDataSpecs.size(); ++i) {
      _ImportPara& slot = ImportPara[i + 1];
      slot.DataSpec = kDataSpecs[i];
      slot.Use = true;
      slot.FromTime.clear();
      GetFromTime(slot.DataSpec, slot.FromTime);
      slot.Option = 1;
    }
    return 0;
  } catch (const std::exception& e) {
    WriteError(kImportException, "差分取得パラメタ設定", e.what(), "Exception");
    return kImportFailure;
  }
}

int TfrmJVLink::SetKobetsuPara() {
  try {
    return PrepareKobetsuSlots(1, kDataSpecs);
  } catch (const std::exception& e) {
    WriteError(kImportException, "個別取得パラメタ設定", e.what(), "Exception");
    return kImportFailure;
  }
}

int TfrmJVLink::SetSetupPara() {
  try {
    // All kinds go into the one set-up slot, unlike the difference mode with its slot for each
    // kind.
    return PrepareSetupSlot(kDataSpecs);
  } catch (const std::exception& e) {
    WriteError(kImportException, "セットアップ取得パラメタ設定", e.what(), "Exception");
    return kImportFailure;
  }
}

void TfrmJVLink::LoadKobetsuSettei() { LoadKobetsuBoxes(kDataSpecs); }

// The link is initialised again after the exception, and the result so far is dropped in favour of
// kImportException.
int TfrmJVLink::OpenException(int /*resultSoFar*/) {
  Log("蓄積系ダウンロード 例外発生");
  LinkModule().Init(Sid);
  return kImportException;
}

// Recovers like OpenException; only the log text tells a live download from a stored one.
int TfrmJVLink::RTOpenException(int /*resultSoFar*/) {
  Log("速報系ダウンロード 例外発生");
  LinkModule().Init(Sid);
  return kImportException;
}
