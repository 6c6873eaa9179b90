/*
 * Runs the fetch of the outside indices. FetchAll takes the one code in TargetKubun or else the
 * codes of the six slot settings, and FetchKubun sends a code to its download or import. Each of
 * these runs inside a FetchFrame, so the button, the wait cursor and the Temp folder are put back
 * on every return. Downloads and the database import call CheckKikan first, because the dates it
 * stores are the period they work on.
 */
#include "indices/ClassGaibuKanri.h"

#include "core/ClassConfig.h"
#include "core/UnitGeneral.h"
#include "platform/DialogService.h"
#include "statistics/UnitShukeiDisplay.h"

const std::array<const char*, 7> kGaibuSisuChoices{"（設定なし）", "馬王Ｚ（得点）", "馬王Ｚ（予想タイム指数）",
                                                   "MORVENA2指数",  "ゾラン指数",     "ＰＬＸ指数",
                                                   "ＱＸＩ指数"};

// The pointer leads into the live settings, so writing through it changes the setting itself. It
// is nullptr before Config exists, which callers must test.
std::string* GaibuSisuSlotSetting(int slot) {
  if (Config == nullptr) return nullptr;
  switch (slot) {
    case 1: return &Config->GaibuSisu1SisuKubun;
    case 2: return &Config->GaibuSisu2SisuKubun;
    case 3: return &Config->GaibuSisu3SisuKubun;
    case 4: return &Config->GaibuSisu4SisuKubun;
    case 5: return &Config->GaibuSisu5SisuKubun;
    case 6: return &Config->GaibuSisu6SisuKubun;
    default: return nullptr;
  }
}

std::string GaibuSisuSlotDigit(int slot) {
  static const char* const kDigits[] = {"１", "２", "３", "４", "５", "６"};
  return slot >= 1 && slot <= 6 ? kDigits[slot - 1] : "";
}

int TGaibuKanri::CheckKikan() {
  ShukeiDateTexts boxes{};
  if (PeriodBoxes) {
    const auto texts = PeriodBoxes();
    for (std::size_t i = 0; i < 6; ++i) boxes[i] = texts[i];
  }
  ShukeiPeriodCheck check = CheckShukeiPeriod(boxes);
  // Both dates can be valid and still be in the wrong order: 2024/05/02 to 2024/05/01 is refused
  // here, with the focus on the year of the last date. Equal dates pass as a period of one day.
  if (check.ok && check.from > check.to) {
    check.ok = false;
    check.message = "日付の値が不正です";
    check.focus = kBoxYYYY2;
  }
  if (!check.ok) {
    platform::ShowWarning(check.message);
    if (FocusBox) FocusBox(check.focus);
    return -900;
  }
  // Stored after all checks, so a refused period leaves the dates of the last good one.
  StartDate = check.from;
  EndDate = check.to;
  return 0;
}

void TGaibuKanri::FetchAll() {
  if (!TargetKubun.empty()) {
    const std::string name = GaibuSisuCodeToName(TargetKubun);
    Download.AddLog("指数出力画面で指定された" + name + "の取得処理を始めます。");
    FetchKubun(TargetKubun);
    Download.AddLog("指数出力画面で指定された" + name + "の取得処理が終わりました。");
  } else {
    for (int slot = 1; slot <= 6; ++slot) {
      const std::string* setting = GaibuSisuSlotSetting(slot);
      // A missing setting is read as an empty one, which gives the skip line in the log.
      const std::string code = setting == nullptr ? std::string() : *setting;
      const std::string digit = GaibuSisuSlotDigit(slot);
      if (!code.empty()) {
        Download.AddLog("外部指数" + digit + "の取得処理を始めます。");
        FetchKubun(code);
        Download.AddLog("外部指数" + digit + "の取得処理が終わりました。");
      } else {
        Download.AddLog("外部指数" + digit + "の設定がされていないため処理をスキップします。");
      }
      Download.AddLog("");
      Download.AddLog("");
    }
  }
  Download.AddLog("");
  Download.AddLog("");
}

void TGaibuKanri::FetchKubun(const std::string& code) {
  if (code == "ALG") {
    ImportALG();
  } else if (code == "KAT") {
    ImportKAT();
  } else if (code == "MVN") {
    DownloadMVN();
  } else if (code == "ZRN") {
    DownloadZRN();
  } else if (code == "PLX") {
    DownloadPLX();
  } else if (code == "QXI") {
    DownloadQXI();
  } else if (code == "BAOTOK" || code == "BAOYTS") {
    // Both codes come from one import that writes both kinds, so slots set to BAOTOK and BAOYTS
    // run it once. The mark is set whatever the import's outcome, so a refused one does not show
    // its box again for the second slot.
    if (BaoDone) {
      Download.AddLog("馬王Ｚの場合、得点と予想タイム指数を同時に取得します。");
      Download.AddLog("先ほど取得済みなので今回はスキップします。");
    } else {
      ImportBAO();
      BaoDone = true;
    }
  }
}

void TGaibuKanri::BeginFetch() {
  // Reset for each index, so after several slots LastResult speaks for the latest fetch and a
  // cancel does not carry over to the next slot.
  Download.LastResult = 0;
  Download.CancelRequested = false;
  if (SetFetching) SetFetching(true);
  platform::Dialogs().BeginWaitCursor();
  DeleteFilesInFolder(Download.TempFolder());
}

void TGaibuKanri::EndFetch() {
  DeleteFilesInFolder(Download.TempFolder());
  platform::Dialogs().EndWaitCursor();
  if (SetFetching) SetFetching(false);
}

namespace {

// EndFetch on every path out of a fetch, an exception included.
struct FetchFrame {
  explicit FetchFrame(TGaibuKanri& k) : kanri(k) { kanri.BeginFetch(); }
  ~FetchFrame() { kanri.EndFetch(); }
  TGaibuKanri& kanri;
};

}  // namespace

void TGaibuKanri::DownloadIndex(std::vector<std::string> jobs, bool keepSingleList) {
  FetchFrame frame(*this);
  // With a single job set, the list from SetSingleJob stays: MVNNAR alone is then fetched instead
  // of MVNJRA and MVNNAR. Callers passing false replace the list even then.
  if (!(keepSingleList && Download.SingleJob)) JobList = std::move(jobs);
  if (CheckKikan() != 0) return;
  if (!Download.HasMemberAccount()) {
    Download.AddLog("*** ミラデルＷＥＢのIDが確認できませんでした。 ***");
    Download.AddLog("*** オプションの各指数の取得先設定で設定してください。 ***");
    return;
  }
  Download.DownloadJobs(JobList, StartDate, EndDate);
}

void TGaibuKanri::DownloadMVN() { DownloadIndex({"MVNJRA", "MVNNAR"}, true); }
void TGaibuKanri::DownloadZRN() { DownloadIndex({"ZRNJRA"}, false); }
void TGaibuKanri::DownloadPLX() { DownloadIndex({"PLXJRA"}, false); }
void TGaibuKanri::DownloadQXI() { DownloadIndex({"QXIJRA", "QXINAR"}, false); }

void TGaibuKanri::SetSingleJob(const std::string& jobCode, bool single) {
  Download.SingleJob = single;
  if (single) JobList = {jobCode};
}

// No period check here, unlike the downloads: the folder import is given the code and no dates.
void TGaibuKanri::ImportFolder(const std::string& code) {
  FetchFrame frame(*this);
  Download.ImportTargetGaibuSisu(code);
}

void TGaibuKanri::ImportALG() { ImportFolder("ALG"); }
void TGaibuKanri::ImportKAT() { ImportFolder("KAT"); }

void TGaibuKanri::ImportBAO() {
  FetchFrame frame(*this);
  // The check must come first, since the import picks its rows by StartDate and EndDate.
  if (CheckKikan() == 0) ImportBaoZ();
}
