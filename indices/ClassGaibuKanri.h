#pragma once
// What the outside-index window does, in plain code: the period check of its six date boxes,
// the fetch of the six slots (or of one index the custom-index export names), the fetch of each
// partner index with its job list, and the single-job entry of the automatic run. The window
// (FormGaibuKanri) holds the controls and gives this its boxes, its focus and its database
// import through the hooks below.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "indices/ClassDownload.h"
#include "platform/Clock.h"

// The entries each slot's list offers, in order.
extern const std::array<const char*, 7> kGaibuSisuChoices;

// A slot's setting in the settings (1..6); nullptr for another slot.
std::string* GaibuSisuSlotSetting(int slot);
// "１" … "６": the slot's digit in the log texts.
std::string GaibuSisuSlotDigit(int slot);

class TGaibuKanri {
 public:
  explicit TGaibuKanri(TDownload& download) : Download(download) {}

  TDownload& Download;
  // The period of the last successful check; not ok until then.
  platform::Date StartDate{};
  platform::Date EndDate{};
  // One index code to fetch instead of the slots; cleared after every fetch.
  std::string TargetKubun;
  // The database import ran in this fetch (it writes both of its kinds).
  bool BaoDone = false;
  std::vector<std::string> JobList;

  // The six date boxes as typed: first year, month, day, last year, month, day.
  std::function<std::array<std::string, 6>()> PeriodBoxes;
  // Moves the focus to box 0..5 of PeriodBoxes.
  std::function<void(int box)> FocusBox;
  // The database import of the other program (the window's; it needs the window's folder box).
  std::function<void()> ImportBaoZ;
  // The fetch button on (false) or off (true) while one index is fetched.
  std::function<void(bool busy)> SetFetching;

  // Checks the period boxes: 0 and the two dates, or the warning box, the focus and -900.
  int CheckKikan();

  // The whole fetch: the target index, or the six slots in order with their log lines.
  void FetchAll();
  void FetchKubun(const std::string& code);
  void DownloadMVN();
  void DownloadZRN();
  void DownloadPLX();
  void DownloadQXI();
  void ImportALG();
  void ImportKAT();
  void ImportBAO();

  // With `single` set the job list is that job alone and no past data is fetched.
  void SetSingleJob(const std::string& jobCode, bool single);
  int GetDownloadResult() const { return Download.LastResult; }

  // The frame of each index fetch: result reset, cancel mark off, button off, Temp emptied; and
  // Temp emptied, button on again.
  void BeginFetch();
  void EndFetch();

 private:
  void DownloadIndex(std::vector<std::string> jobs, bool keepSingleList);
  void ImportFolder(const std::string& code);
};
