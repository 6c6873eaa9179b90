// The part both import windows share: the window itself, its creation, the three modes, the
// user's run and the stored import of one data kind from open to close.

#include "import/FormLinkImport.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QString>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitMainFrame.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "import/ClassTablesCommon.h"
#include "platform/DialogService.h"
#include "platform/PlatformIni.h"
#include "platform/ProgramFolder.h"
#include "platform/RunPace.h"

namespace {

// A bar's new value, painted with the window's next repaint on the run's clock: a progress bar
// paints itself at once when its value changes, and a read sets it at the end of every file.
void SetValueForNextPaint(QProgressBar* bar, int value) {
  bar->setUpdatesEnabled(false);
  bar->setValue(value);
  bar->setUpdatesEnabled(true);
}

constexpr int kRunNormal = 0;
constexpr int kRunStopped = 9;
constexpr int kRunCreationFailed = -1;
constexpr int kRunCreationUnknown = -999;

// The program's part of the software identification.
constexpr const char* kSidProduct = "/FENLOW/Ver.1.2.3";
// The message of a failure that names nothing; it is not worth an error entry.
constexpr const char* kUnknownError = "エラーを特定できません";

// The download status poll: the files are still coming.
constexpr int kStatusContinue = 1;
constexpr int kStatusWaitMs = 500;
// The databases are reconnected before the file after this many.
constexpr int kFilesPerConnection = 99;

constexpr const char* kModeCaptions[] = {"通常 （差分データ）", "個別設定 （メンテナンス）", "セットアップ （年次指定）"};
constexpr const char* kKobetsuNames[] = {"RACE", "DIFF", "BLOD", "MING"};
constexpr const char* kKobetsuCaptions[] = {"レース情報", "蓄積情報", "血統情報", "マイニング情報"};
constexpr const char* kSetupNames[] = {"RACE", "DIFF", "BLOD", "MING", "SLOP"};
constexpr const char* kSetupCaptions[] = {"レース情報", "蓄積情報", "血統情報", "マイニング情報", "坂路調教"};

struct ResultText {
  int code;
  const char* text;
};

// The central link's texts; the local window changes a few of them through its profile.
constexpr ResultText kResultTexts[] = {
    {0, "正常"},
    {-1, "該当データなし"},
    {-2, "セットアップダイアログでキャンセルが押された"},
    {-100, "パラメタが不正あるいはレジストリへの保存に失敗"},
    {-101, "sidが設定されていない"},
    {-102, "sidが64byteを超えている"},
    {-103, "sidが不正"},
    {-111, "dataspecパラメタが不正"},
    {-112, "fromdateパラメタが不正"},
    {-113, "todateパラメタが不正"},
    {-114, "keyパラメタが不正"},
    {-115, "optionパラメタが不正"},
    {-116, "dataspecとoptionの組み合わせが不正"},
    {-201, "JVInitが行われていない"},
    {-202, "前回のJVOpen/JVRTOpenに対してJVCloseが呼ばれていない"},
    {-203, "JVOpenが行われていない"},
    {-211, "レジストリ内容が不正"},
    {-301, "認証エラー"},
    {-302, "サービスキーの有効期限切れ"},
    {-303, "サービスキーが設定されていない"},
    {-304, "JRAレーシングビュアー連携機能認証エラー"},
    {-401, "JV-Link内部エラー"},
    {-402, "ダウンロードしたファイルが異常（サイズ=0）"},
    {-403, "ダウンロードしたファイルが異常（データ内容）"},
    {-411, "サーバエラー（HTTPステータス404NotFound）"},
    {-412, "サーバエラー（HTTPステータス403Forbidden）"},
    {-413, "サーバエラー（HTTPステータス200,403,404以外）"},
    {-421, "サーバエラー（サーバの応答が不正）"},
    {-431, "サーバエラー（サーバアプリケーション内部エラー）"},
    {-501, "セットアップ処理においてCD-ROMが無効"},
    {-502, "ダウンロード失敗"},
    {-503, "ファイルが見つからない"},
    {-504, "サーバメンテナンス中"},
    {-999, "Kolvane固有のエラー"},
};
constexpr const char* kOtherError = "その他エラー";

// Codes that end a user's run: the link cannot go on without the user's help.
constexpr int kLinkErrors[] = {-101, -102, -103, -201, -202, -203, -211, -301, -302, -303, -401,
                               -402, -403, -411, -412, -413, -421, -431, -501, -502, -503, -504};

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

QString Q(const std::string& text) { return QString::fromStdString(text); }
QString Q(const char* text) { return QString::fromUtf8(text); }

// A record kind as the memo shows it: printable ASCII as it is, any other byte (a broken or
// foreign line) as "\xNN", so that the memo never holds raw bytes.
std::string PrintableKind(std::string_view kind) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : kind) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
    }
  }
  return text;
}

// A connection that is closed or broken keeps its size; its users report the failure.
void SetJournalPages(int pages) {
  if (dmdKV == nullptr) return;
  for (platform::Database* connection : {&dmdKV->conHorse, &dmdKV->conRace, &dmdKV->conMaster}) {
    if (connection->IsOpen()) connection->SetJournalPages(pages);
  }
}

}  // namespace

// ---- The window ------------------------------------------------------------------------------

TfrmLinkImport::TfrmLinkImport(const Profile& profile, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      profile_(profile) {
  setWindowTitle(Q(profile_.Caption));
  setModal(false);
  ImportPara.resize(static_cast<std::size_t>(profile_.SlotCount));
  BuildWidgets();
  // The link folder is a setting of the program folder's platform.ini; without one the link
  // counts as not installed and every call says so.
  const std::filesystem::path programDir =
      Config != nullptr ? std::filesystem::path(Config->ProgramDir) : platform::ProgramFolder();
  platform::PlatformIni ini(programDir);
  ini.Load();
  const bool central = profile_.Flavour == platform::DataLinkFlavour::Central;
  link_ = std::make_unique<platform::DataLink>(profile_.Flavour, central ? ini.JVLinkRoot() : ini.NVLinkRoot());
}

TfrmLinkImport::~TfrmLinkImport() = default;

void TfrmLinkImport::BuildWidgets() {
  const bool central = profile_.Flavour == platform::DataLinkFlavour::Central;
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Top panel: the modes, the chosen mode's name and the pages.
  auto* top = new QHBoxLayout;
  rgrShoriKubun = new QGroupBox(Q("処理区分"), this);
  rgrShoriKubun->setObjectName(QStringLiteral("rgrShoriKubun"));
  auto* modes = new QVBoxLayout(rgrShoriKubun);
  rgrShoriKubunItems = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    auto* item = new QRadioButton(Q(kModeCaptions[i]), rgrShoriKubun);
    modes->addWidget(item);
    rgrShoriKubunItems->addButton(item, i);
  }
  top->addWidget(rgrShoriKubun);
  txtShoriKubun = new QLabel(this);
  txtShoriKubun->setObjectName(QStringLiteral("txtShoriKubun"));
  top->addWidget(txtShoriKubun, 1);
  layout->addLayout(top);

  pagJVImport = new QTabWidget(this);
  pagJVImport->setObjectName(QStringLiteral("pagJVImport"));
  memLog = new QPlainTextEdit;
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setReadOnly(true);
  memLog->setMinimumSize(480, 220);
  pagJVImport->addTab(memLog, Q("処理ログ"));

  auto* settings = new QWidget;
  auto* settingsLayout = new QVBoxLayout(settings);
  grpSabun = new QGroupBox(settings);
  grpSabun->setObjectName(QStringLiteral("grpSabun"));
  auto* sabunLayout = new QVBoxLayout(grpSabun);
  sabunLayout->addWidget(new QLabel(Q("最新処理以降に提供された差分データを対象とします。"), grpSabun));
  settingsLayout->addWidget(grpSabun);

  grpKobetsuSettei = new QGroupBox(Q("取得対象データ・開始日時 個別設定"), settings);
  grpKobetsuSettei->setObjectName(QStringLiteral("grpKobetsuSettei"));
  auto* kobetsu = new QGridLayout(grpKobetsuSettei);
  const int kobetsuRows = central ? 4 : 2;
  for (int i = 0; i < kobetsuRows; ++i) {
    const QString name = Q(kKobetsuNames[i]);
    chkKobetsu[i] = new QCheckBox(Q(kKobetsuCaptions[i]), grpKobetsuSettei);
    chkKobetsu[i]->setObjectName(QStringLiteral("chkKobetsu") + name);
    chkKobetsu[i]->setChecked(true);
    edtKobetsuDate[i] = new QLineEdit(grpKobetsuSettei);
    edtKobetsuDate[i]->setObjectName(QStringLiteral("edtKobetsuDate") + name);
    edtKobetsuDate[i]->setInputMask(QStringLiteral("9999/99/99;_"));
    edtKobetsuTime[i] = new QLineEdit(grpKobetsuSettei);
    edtKobetsuTime[i]->setObjectName(QStringLiteral("edtKobetsuTime") + name);
    edtKobetsuTime[i]->setInputMask(QStringLiteral("99:99:99;_"));
    kobetsu->addWidget(chkKobetsu[i], i, 0);
    kobetsu->addWidget(edtKobetsuDate[i], i, 1);
    kobetsu->addWidget(edtKobetsuTime[i], i, 2);
  }
  settingsLayout->addWidget(grpKobetsuSettei);

  grpSetup = new QGroupBox(Q("取得対象データ"), settings);
  grpSetup->setObjectName(QStringLiteral("grpSetup"));
  auto* setup = new QGridLayout(grpSetup);
  for (int i = 0; i < 5; ++i) {
    // The central window has no slope-training box; the local one has no mining box, and its
    // breeding and slope boxes are kept hidden.
    if ((central && i == 4) || (!central && i == 3)) continue;
    chkSetup[i] = new QCheckBox(Q(kSetupCaptions[i]), grpSetup);
    chkSetup[i]->setObjectName(QStringLiteral("chkSetup") + Q(kSetupNames[i]));
    chkSetup[i]->setChecked(true);
    setup->addWidget(chkSetup[i], i, 0, 1, 5);
    if (!central && i >= 2) chkSetup[i]->setVisible(false);
  }
  setup->addWidget(new QLabel(Q("開始年月："), grpSetup), 5, 0);
  edtSetupFromYY = new QLineEdit(grpSetup);
  edtSetupFromYY->setObjectName(QStringLiteral("edtSetupFromYY"));
  edtSetupFromYY->setMaxLength(4);
  edtSetupFromYY->setAlignment(Qt::AlignRight);
  setup->addWidget(edtSetupFromYY, 5, 1);
  setup->addWidget(new QLabel(Q("年"), grpSetup), 5, 2);
  edtSetupFromMM = new QLineEdit(grpSetup);
  edtSetupFromMM->setObjectName(QStringLiteral("edtSetupFromMM"));
  edtSetupFromMM->setMaxLength(2);
  edtSetupFromMM->setAlignment(Qt::AlignRight);
  setup->addWidget(edtSetupFromMM, 5, 3);
  setup->addWidget(new QLabel(Q("月"), grpSetup), 5, 4);
  settingsLayout->addWidget(grpSetup);
  settingsLayout->addStretch(1);
  pagJVImport->addTab(settings, Q("対象データ設定"));
  layout->addWidget(pagJVImport);

  // Client panel: progress and counts.
  auto* client = new QGridLayout;
  barDL = new QProgressBar(this);
  barDL->setObjectName(QStringLiteral("barDL"));
  barRead = new QProgressBar(this);
  barRead->setObjectName(QStringLiteral("barRead"));
  txtTotalReadCount = new QLineEdit(this);
  txtTotalReadCount->setObjectName(QStringLiteral("txtTotalReadCount"));
  txtTotalReadCount->setReadOnly(true);
  txtReadingCount = new QLineEdit(this);
  txtReadingCount->setObjectName(QStringLiteral("txtReadingCount"));
  txtReadingCount->setReadOnly(true);
  for (QProgressBar* bar : {barDL, barRead}) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  client->addWidget(new QLabel(Q("ダウンロード"), this), 0, 0);
  client->addWidget(barDL, 0, 1, 1, 3);
  client->addWidget(new QLabel(Q("読込処理"), this), 1, 0);
  client->addWidget(barRead, 1, 1, 1, 3);
  client->addWidget(new QLabel(Q("読込済件数"), this), 2, 0);
  client->addWidget(txtTotalReadCount, 2, 1);
  client->addWidget(new QLabel(Q("処理中件数"), this), 2, 2);
  client->addWidget(txtReadingCount, 2, 3);
  layout->addLayout(client);

  // Bottom panel.
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnExecDownload = new QPushButton(Q("ダウンロード実行"), this);
  btnExecDownload->setObjectName(QStringLiteral("btnExecDownload"));
  btnExecDownload->setDefault(true);
  btnClose = new QPushButton(Q("閉じる"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnStop = new QPushButton(Q("中止"), this);
  btnStop->setObjectName(QStringLiteral("btnStop"));
  bottom->addWidget(btnExecDownload);
  bottom->addWidget(btnClose);
  bottom->addWidget(btnStop);
  layout->addLayout(bottom);

  staBar = new QStatusBar(this);
  staBar->setObjectName(QStringLiteral("staBar"));
  staBar->setSizeGripEnabled(false);
  const int widths[] = {130, 295, 295};
  for (std::size_t i = 0; i < staBarPanels.size(); ++i) {
    staBarPanels[i] = new QLabel(staBar);
    staBarPanels[i]->setFixedWidth(widths[i]);
    staBar->addWidget(staBarPanels[i]);
  }
  layout->addWidget(staBar);

  connect(btnExecDownload, &QPushButton::clicked, this, &TfrmLinkImport::btnExecDownloadClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmLinkImport::btnCloseClick);
  connect(btnStop, &QPushButton::clicked, this, &TfrmLinkImport::btnStopClick);
  connect(rgrShoriKubunItems, &QButtonGroup::idClicked, this, &TfrmLinkImport::rgrShoriKubunClick);
}

void TfrmLinkImport::FormCreate() {
  try {
    Log("生成");
    DIFNMode = false;
    tables_ = CreateTables();
    Sid = std::string(profile_.SidCode) + kSidProduct;
    link_->Init(Sid);
    FormCreateSide();
    LoadKobetsuSettei();
    memLog->clear();
    staBarPanels[0]->setText(Q(profile_.VersionLabel + GetVersionText()));
    staBarPanels[1]->clear();
    staBarPanels[2]->clear();
    RunState = kRunNormal;
    const int year = static_cast<int>(platform::Clock::Today().year());
    edtSetupFromYY->setText(QString::number(year - profile_.SetupYearOffset));
    edtSetupFromMM->setText(QStringLiteral("1"));
    SetShoriKubun(0);
    ShowShoriKubun();
    pagJVImport->setCurrentIndex(0);
    if (Config != nullptr && Config->KeitoUpdateWhenInsert) tables_->SetKeitoInfo();
  } catch (const std::exception& e) {
    RunState = kRunCreationFailed;
    if (e.what() == std::string(kUnknownError)) {
      RunState = kRunCreationUnknown;
    } else if (ErrorLog != nullptr) {
      ErrorLog->WriteError(kImportException, profile_.Caption, e.what(), "");
    }
  }
}

void TfrmLinkImport::closeEvent(QCloseEvent* event) {
  // Other windows keep calling the window while it is hidden: closing only hides it.
  event->accept();
}

int TfrmLinkImport::ShoriKubun() const { return rgrShoriKubunItems->checkedId(); }

void TfrmLinkImport::SetShoriKubun(int mode) {
  if (QAbstractButton* item = rgrShoriKubunItems->button(mode)) item->setChecked(true);
}

std::string TfrmLinkImport::MaskedText(const QLineEdit* box) {
  std::string text;
  for (const QChar c : box->text()) {
    if (c == u'/' || c == u':' || c == u' ' || c == u'_') continue;
    text += QString(c).toStdString();
  }
  return text;
}

void TfrmLinkImport::ShowShoriKubun() {
  const int mode = ShoriKubun();
  QAbstractButton* item = rgrShoriKubunItems->button(mode);
  txtShoriKubun->setText(item != nullptr ? item->text() : QString());
  grpSabun->setVisible(mode == 0);
  grpKobetsuSettei->setVisible(mode == 1);
  grpSetup->setVisible(mode == 2);
}

void TfrmLinkImport::rgrShoriKubunClick() { ShowShoriKubun(); }

void TfrmLinkImport::AfterUserRun(int /*mode*/) {}

// ---- The modes' slots ----------------------------------------------------------------------

void TfrmLinkImport::LoadKobetsuBoxes(const std::vector<const char*>& dataKinds) {
  for (std::size_t i = 0; i < dataKinds.size(); ++i) {
    std::string fromTime;
    GetFromTime(dataKinds[i], fromTime);
    edtKobetsuDate[i]->setText(Q(fromTime.substr(0, 8)));
    edtKobetsuTime[i]->setText(Q(fromTime.size() > 8 ? fromTime.substr(8, 6) : std::string()));
  }
}

int TfrmLinkImport::PrepareKobetsuSlots(std::size_t firstSlot, const std::vector<const char*>& dataKinds) {
  bool anyTicked = false;
  for (std::size_t i = 0; i < dataKinds.size(); ++i) anyTicked = anyTicked || chkKobetsu[i]->isChecked();
  if (!anyTicked) return ParaWarning("取得対象データ種別が指定されていません", chkKobetsu[0]);
  for (_ImportPara& slot : ImportPara) slot.Use = false;
  for (std::size_t i = 0; i < dataKinds.size(); ++i) {
    _ImportPara& slot = ImportPara.at(firstSlot + i);
    slot.DataSpec = dataKinds[i];
    slot.Use = chkKobetsu[i]->isChecked();
    slot.FromTime = MaskedText(edtKobetsuDate[i]) + MaskedText(edtKobetsuTime[i]);
    slot.Option = 1;
  }
  // An unticked data kind's boxes are checked too: they are stored again as they are.
  for (std::size_t i = 0; i < dataKinds.size(); ++i) {
    if (ImportPara.at(firstSlot + i).FromTime.size() != 14) {
      return ParaWarning("日付・時刻の指定が不正です", edtKobetsuDate[i]);
    }
  }
  return 0;
}

int TfrmLinkImport::PrepareSetupSlot(const std::vector<const char*>& dataKinds) {
  const std::string yearText = edtSetupFromYY->text().toStdString();
  const std::optional<std::int32_t> year = TryStrToInt(yearText);
  if (!year) return ParaWarning("開始年の指定が不正です", edtSetupFromYY);
  const std::optional<std::int32_t> month = TryStrToInt(edtSetupFromMM->text().toStdString());
  if (!month) return ParaWarning("開始月の指定が不正です", edtSetupFromMM);
  if (*year < profile_.SetupMinYear) return ParaWarning(profile_.SetupMinYearMessage, edtSetupFromYY);
  char monthText[16];
  std::snprintf(monthText, sizeof monthText, "%.2d", static_cast<int>(*month));
  const std::string fromTime = yearText + monthText + "01" + "000000";
  std::string dataSpec;
  for (std::size_t i = 0; i < dataKinds.size(); ++i) {
    if (chkSetup[i]->isChecked()) dataSpec += dataKinds[i];
  }
  if (dataSpec.empty()) return ParaWarning("取得対象データ種別が指定されていません", chkSetup[0]);
  for (_ImportPara& slot : ImportPara) slot.Use = false;
  ImportPara[0] = _ImportPara{dataSpec, true, fromTime, 3};
  return 0;
}

// ---- The user's run ------------------------------------------------------------------------

void TfrmLinkImport::btnExecDownloadClick() {
  Log("「ダウンロード実行」ボタン");
  FileCount = 0;
  const int mode = ShoriKubun();
  int prepared = kImportFailure;
  switch (mode) {
    case 0: prepared = SetSabunPara(); break;
    case 1: prepared = SetKobetsuPara(); break;
    case 2: prepared = SetSetupPara(); break;
    default: return;
  }
  if (prepared != 0) return;
  RunSlots(mode);
}

void TfrmLinkImport::RunSlots(int mode) {
  pagJVImport->setCurrentIndex(0);
  Memo(profile_.ImportStartLine);
  platform::Dialogs().BeginWaitCursor();
  btnExecDownload->setEnabled(false);
  btnClose->setEnabled(false);
  try {
    for (const _ImportPara& slot : ImportPara) {
      if (!slot.Use) continue;
      const int result = ImportData(slot.DataSpec, slot.FromTime, slot.Option);
      // A link that cannot go on ends the whole run: nothing more is saved or announced.
      if (result == kImportLinkError || result == kImportException) {
        TidyAfterRun();
        return;
      }
    }
    Memo("");
    Memo(profile_.ImportEndLine);
    if (Config != nullptr) Config->SaveSettings();
    AfterUserRun(mode);
    BroadcastConfigChange();
    TidyAfterRun();
    BroadcastDataImport();
  } catch (const std::exception& e) {
    // A handler must not let an exception into the event loop: report it, and give the user
    // the window back.
    WriteError(kImportException, "btnExecDownloadClick", e.what(), "Exception");
    try {
      TidyAfterRun();
    } catch (const std::exception& again) {
      WriteError(kImportException, "btnExecDownloadClick", again.what(), "Exception");
    }
  }
}

void TfrmLinkImport::TidyAfterRun() {
  staBarPanels[1]->clear();
  staBarPanels[2]->clear();
  barDL->setValue(0);
  barRead->setValue(0);
  btnExecDownload->setEnabled(true);
  btnClose->setEnabled(true);
  platform::Dialogs().EndWaitCursor();
  txtTotalReadCount->clear();
  txtReadingCount->clear();
  LoadKobetsuSettei();
  ReconnectDatabases(false);
}

void TfrmLinkImport::btnStopClick() {
  Log("「キャンセル」ボタン");
  RunState = kRunStopped;
}

void TfrmLinkImport::btnCloseClick() {
  Log("「閉じる」ボタン");
  close();
}

// ---- Import of one data kind -----------------------------------------------------------------

int TfrmLinkImport::ImportDiffData(const std::string& dataSpec) {
  FileCount = 0;
  std::string fromTime;
  GetFromTime(dataSpec, fromTime);
  // A stored from-time the link cannot take would fail this import at every start without a
  // word: the entry names the setting to correct.
  if (!platform::IsLinkDateTime(fromTime)) {
    WriteError(kImportFailure, "ImportDiffData", "取得開始日時が不正です",
               "[CurrentInformation] " + FromTimeKey(dataSpec) + " = " + fromTime);
    return kImportFailure;
  }
  const int result = ImportData(dataSpec, fromTime, 1);
  if (result != kImportLinkError && result != kImportException && Config != nullptr) Config->SaveSettings();
  ReconnectDatabases(false);
  return result;
}

int TfrmLinkImport::ImportData(const std::string& dataSpec, const std::string& fromTime, std::uint8_t option) {
  try {
    if (!tables_) throw std::runtime_error("the record store was not made");
    staBarPanels[1]->setText(Q("データ種別：" + dataSpec + "を処理中"));
    Memo("");
    Memo("データ種別：" + dataSpec);
    int opened = 0;
    int read = 0;
    try {
      opened = ExecOpen(dataSpec, fromTime, option);
      if (opened == 0) read = ExecReadChikuseki();
    } catch (...) {
      CloseAfterException();
      SyncAfterFailure();
      throw;
    }
    ExecClose();
    // What a stopped or failed read has committed reaches the disk with its day files, as a
    // finished one does below.
    if (read != 0) SyncAfterFailure();

    if (opened == kImportLinkError || opened == kImportException) {
      Memo("処理を中止します");
      return opened;
    }
    if (opened == kImportNothingNew) {
      Memo("新規データはありません");
      return 0;
    }
    if (opened != 0) {
      Memo("ダウンロードできませんでした");
      Memo("ダウンロード・エラーコード = " + std::to_string(opened));
      return kImportFailure;
    }
    if (read != 0) {
      Memo("DBに反映されなかったデータがあります");
      Memo("読込処理エラーコード = " + std::to_string(read));
      return kImportFailure;
    }
    // The day files and rows of the run are on disk before the from-time counts them as done.
    if (tables_->SyncToDisk() != 0) throw std::runtime_error("the imported data could not be flushed to disk");
    Memo("全件DBに反映されました");
    // A link that names no last file would leave an empty from-time behind, and the next run
    // would fetch everything again: the from-time of this run is kept instead.
    SetFromTime(dataSpec, LastFileTimestamp.empty() ? fromTime : LastFileTimestamp);
    if (Config != nullptr) Config->SaveSettings();
    return 0;
  } catch (const std::exception& e) {
    WriteError(kImportException, profile_.ImportDataProcess, e.what(), "Exception");
    Memo("DBに反映されなかったデータがあります");
    return kImportFailure;
  }
}

void TfrmLinkImport::SyncAfterFailure() noexcept {
  try {
    if (tables_) tables_->SyncToDisk();  // a failure is logged there
  } catch (const std::exception&) {
    // The first failure is the one reported.
  }
}

void TfrmLinkImport::CloseAfterException() noexcept {
  try {
    ExecClose();
  } catch (const std::exception&) {
    // The first failure is the one reported.
  }
}

int TfrmLinkImport::ExecOpen(const std::string& dataSpec, const std::string& fromTime, std::uint8_t option) {
  Log(profile_.OpenLogLine + dataSpec + ")");
  RunState = kRunNormal;
  DIFNMode = dataSpec == "DIFN";
  Memo("");
  Memo("> ダウンロード開始");
  link_->Init(Sid);

  LastFileTimestamp.clear();
  int result = 0;
  try {
    result = link_->Open(dataSpec, fromTime, option, ReadCount, DownloadCount, LastFileTimestamp);
  } catch (const std::exception&) {
    return OpenException(result);
  }
  // A bar whose maximum is 0 would turn into a busy indicator.
  barDL->setRange(0, std::max(DownloadCount, 1));
  barDL->setValue(0);
  barRead->setRange(0, std::max(ReadCount, 1));
  barRead->setValue(0);

  if (result == 0) {
    if (DownloadCount == 0) {
      barDL->setRange(0, 1);
      barDL->setValue(1);
    } else {
      int status = CheckDownloadStatus();
      while (status == kStatusContinue) {
        WaitWithMessages(kStatusWaitMs);
        status = CheckDownloadStatus();
      }
      result = status;
    }
  }

  if (result == 0) {
    // done
  } else if (result == platform::kLinkNoData) {
    result = kImportNothingNew;
  } else if (result == -504 && profile_.MapMaintenance) {
    result = kImportMaintenance;
  } else if (IsLinkError(result)) {
    Memo("> ダウンロード・エラー：" + GetResultText(result));
    result = kImportLinkError;
  } else {
    result = kImportFailure;
  }
  Memo("> ダウンロード終了");
  return result;
}

int TfrmLinkImport::CheckDownloadStatus() {
  platform::ProcessMessages();
  if (RunState == kRunStopped) {
    link_->Cancel();
    Memo("> ダウンロード キャンセル");
    return kImportStopped;
  }
  const int status = link_->Status();
  if (status < 0) return status;
  if (status < DownloadCount) {
    barDL->setValue(status);
    platform::ProcessMessages();
    return kStatusContinue;
  }
  if (status == DownloadCount) {
    barDL->setValue(barDL->maximum());
    platform::ProcessMessages();
    return 0;
  }
  return kImportFailure;
}

int TfrmLinkImport::ExecReadChikuseki() {
  Memo("> 読込処理開始");
  barRead->setRange(0, std::max(ClampToInt(link_->TotalReadFileSize()), 1));
  barRead->setValue(0);
  std::int64_t cumulativeSize = 0;
  int totalCount = 0;
  int fileRecordCount = 0;
  int sinceCommit = 0;
  txtTotalReadCount->setText(QStringLiteral("0"));
  txtReadingCount->setText(QStringLiteral("0"));
  readingFile_.clear();
  // The count of the file in hand is shown on the clock; it stays on the box after the file's
  // end until the next file starts.
  int shownReading = 0;
  const auto showReading = [&] { txtReadingCount->setText(QString::number(shownReading)); };
  // The journals may grow while the read runs; whichever way it ends, they are back to their
  // usual size afterwards.
  struct BulkJournals {
    BulkJournals() { SetJournalPages(platform::Database::kBulkJournalPages); }
    ~BulkJournals() { SetJournalPages(platform::Database::kUsualJournalPages); }
  } bulkJournals;
  // Memo lines wait for the clock too; whichever way the read ends, they are all shown.
  struct HeldMemo {
    TfrmLinkImport& window;
    explicit HeldMemo(TfrmLinkImport& w) : window(w) { window.memoHeld_ = true; }
    ~HeldMemo() {
      window.memoHeld_ = false;
      window.FlushMemo();
    }
  } heldMemo(*this);
  platform::RunPace pace([&] {
    showReading();
    FlushMemo();
  });

  // The kind whose tables are open, with its transaction; empty between files.
  std::string openKind;
  const auto endOpenKind = [&](bool commit) {
    if (openKind.empty()) return 0;
    const std::string kind = std::move(openKind);
    openKind.clear();
    return tables_->CloseTables(kind, commit);
  };
  const auto addFileSize = [&] {
    cumulativeSize += link_->CurrentReadFileSize();
    SetValueForNextPaint(barRead, ClampToInt(cumulativeSize / 1000));
  };
  // Leaves the rest of a file. What it gave so far stays: the run goes on past the file, and
  // a transaction left open would be joined by the next file's.
  const auto skipRestOfFile = [&] {
    const int closed = endOpenKind(true);
    link_->Skip();
    fileRecordCount = 0;
    return closed;
  };

  try {
    std::string record;
    std::string fileName;
    for (;;) {
      pace.Tick();
      if (RunState == kRunStopped) {
        Memo("> 読込処理 キャンセル");
        endOpenKind(false);
        return kImportStopped;
      }
      const int r = link_->Read(record, fileName);
      if (r > 0) {
        const std::string kind = record.substr(0, 2);
        // The race and runner records of the accumulated data are left to the race data.
        if (DIFNMode && (kind == "RA" || kind == "SE")) {
          if (const int closed = skipRestOfFile(); closed != 0) return closed;
          continue;
        }
        if (fileRecordCount == 0) {
          staBarPanels[2]->setText(Q(fileName));
          shownReading = 0;
          if (FileCount > kFilesPerConnection) {
            ReconnectDatabases(true);
            FileCount = 0;
          }
          const int opened = tables_->OpenTables(kind);
          ++FileCount;
          if (opened == kTablesNotHandled) {
            Memo("> " + fileName + " (" + PrintableKind(kind) + ") スキップ");
            link_->Skip();
            addFileSize();
            continue;
          }
          if (opened != 0) return opened;
          openKind = kind;
          readingFile_ = fileName;
          sinceCommit = 0;
        }
        ++fileRecordCount;
        shownReading = fileRecordCount;
        const int reflected = tables_->ReflectRecordOf(record);
        if (reflected == kTablesStoredNewer) continue;
        if (reflected == kTablesNotHandled) {
          Memo("> " + readingFile_ + " (" + PrintableKind(kind) + ") スキップ");
          if (const int closed = skipRestOfFile(); closed != 0) return closed;
          addFileSize();
          continue;
        }
        if (reflected != 0) {
          endOpenKind(false);
          Memo("> " + readingFile_ + " " + std::to_string(fileRecordCount) + "件目でエラー");
          return reflected;
        }
        if (++sinceCommit >= (Config != nullptr ? Config->CommitKensuJV : 500)) {
          // A commit that fails, or tables that do not open again, end the data kind: the records
          // after it would otherwise be written outside any transaction or not at all.
          const std::string committedKind = openKind;
          if (const int closed = endOpenKind(true); closed != 0) return closed;
          if (const int reopened = tables_->OpenTables(committedKind); reopened != 0) return reopened;
          openKind = committedKind;
          sinceCommit = 0;
        }
      } else if (r == platform::kLinkNoData) {
        totalCount += fileRecordCount;
        txtTotalReadCount->setText(QString::number(totalCount));
        showReading();
        addFileSize();
        // The file's records count as read only once they are committed.
        if (const int closed = endOpenKind(true); closed != 0) return closed;
        Memo("> " + readingFile_ + " " + std::to_string(fileRecordCount) + "件");
        fileRecordCount = 0;
      } else if (r == 0) {
        barRead->setValue(barRead->maximum());
        Memo("> 読込処理終了");
        pace.Flush();
        return 0;
      } else {
        if (ErrorLog != nullptr) ErrorLog->AddLine(profile_.ReadChikusekiErrorLine + GetResultText(r));
        Memo("> " + FailingFile(fileName) + " エラー" + std::to_string(r));
        endOpenKind(false);
        return r;
      }
    }
  } catch (...) {
    // Nothing half-done stays in a transaction when the read ends with an exception.
    try {
      endOpenKind(false);
    } catch (...) {
    }
    throw;
  }
}

int TfrmLinkImport::ExecClose() {
  const int result = link_->Close();
  unsetCursor();
  if (result != 0 && ErrorLog != nullptr) {
    ErrorLog->WriteError(result, profile_.CloseProcess, "終了エラー", GetResultText(result));
  }
  return result;
}

void TfrmLinkImport::ReconnectDatabases(bool midRead) {
  if (dmdKV == nullptr) return;
  const std::array<platform::Database*, 3> connections{&dmdKV->conHorse, &dmdKV->conRace, &dmdKV->conMaster};
  // After a run the journals are moved into their files (the last connection's close does it);
  // in the middle of a read they stay as they are for the next commits.
  if (!midRead) {
    for (platform::Database* connection : connections) connection->Close();
  }
  for (platform::Database* connection : connections) {
    // A file that cannot be opened again leaves its connection closed; its users report it.
    try {
      if (midRead && connection->IsOpen()) {
        connection->Reopen();
      } else {
        TdmdKV::Reconnect(*connection);
      }
    } catch (const std::exception& e) {
      WriteError(kImportException, "ReconnectDatabases", e.what(), connection->File().string());
    }
  }
}

// ---- Texts and small helpers -------------------------------------------------------------

std::string TfrmLinkImport::GetResultText(int code) const { return ResultTextFor(profile_, code); }

std::string TfrmLinkImport::ResultTextFor(const Profile& profile, int code) {
  const char* text = kOtherError;
  if (const auto o = profile.ResultTextOverrides.find(code); o != profile.ResultTextOverrides.end()) {
    text = o->second;
  } else {
    for (const ResultText& entry : kResultTexts) {
      if (entry.code == code) {
        text = entry.text;
        break;
      }
    }
  }
  return std::to_string(code) + " （" + text + "）";
}

bool TfrmLinkImport::IsLinkError(int code) {
  return std::find(std::begin(kLinkErrors), std::end(kLinkErrors), code) != std::end(kLinkErrors);
}

std::string TfrmLinkImport::GetVersionText() const {
  const std::string version = link_->Version();
  if (version.size() < 4) return {};
  return std::string(1, version[1]) + "." + version[2] + "." + version[3];
}

std::string TfrmLinkImport::GetSavePath() const { return link_->SavePath().string(); }

void TfrmLinkImport::Log(const std::string& text) const {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(profile_.Caption, text);
}

void TfrmLinkImport::Memo(const std::string& line) {
  if (memoHeld_) {
    heldMemo_.append(Q(line));
    return;
  }
  memLog->appendPlainText(Q(line));
}

void TfrmLinkImport::FlushMemo() {
  if (heldMemo_.isEmpty()) return;
  // One paragraph per line, laid out together.
  memLog->appendPlainText(heldMemo_.join(QLatin1Char('\n')));
  heldMemo_.clear();
}

std::string TfrmLinkImport::FailingFile(const std::string& fileName) const {
  return fileName.empty() ? readingFile_ : fileName;
}

std::string TfrmLinkImport::FromTimeKey(const std::string& dataSpec) const {
  return profile_.Flavour == platform::DataLinkFlavour::Local ? dataSpec + "NV" : dataSpec;
}

void TfrmLinkImport::WriteError(int code, const std::string& process, const std::string& content,
                                const std::string& detail) const {
  if (ErrorLog != nullptr) ErrorLog->WriteError(code, profile_.ProcessPrefix + process, content, detail);
}

int TfrmLinkImport::ParaWarning(const char* message, QWidget* focus) {
  platform::ShowWarning(message);
  if (focus != nullptr) focus->setFocus();
  return kImportFailure;
}

// ---- Broadcasts ------------------------------------------------------------------------------

void BroadcastConfigChange() {
  if (MainFrame() != nullptr) MainFrame()->BroadcastConfigChange();
}

void BroadcastDataImport() {
  if (MainFrame() != nullptr) MainFrame()->BroadcastDataImport();
}
