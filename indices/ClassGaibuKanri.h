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
#include "platform/AccessDatabase.h"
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
  // The window's folder box of the other program's database, the focus on it, and the save of
  // the window's settings.
  std::function<std::string()> DBFolder;
  std::function<void()> FocusDBFolder;
  std::function<void()> SaveWindowSettings;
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

  // ---- The other program's scores (ClassGaibuKanriBao.cpp) ------------------------------------
  // BaoZ.mdb (or BaoZ.ex.mdb) of the folder box into the day files BAOTOK and BAOYTS.
  void ImportBaoZ();
  bool CheckBaoZFolder();
  // 0 with the database open, -900 after its error box.
  int OpenBaoZDatabase(platform::AccessDatabase& db);
  // 0 done, -902 no records, -901 cancelled, -900 the file could not be read (its box shown),
  // -999 failure.
  int ImportBaoGaibuSisu(platform::AccessDatabase& db);
  // 4 another day, 3 another race of the day, else 1 for horse 1 and 2 for the others.
  static int CompareBaoRaceKey(const std::string& key, const std::string& previous, int umaban);
  // The line of a race: the key, horses 1..18 by their numbers ("%5.1f" cut to five, blank for a
  // horse without a record), 21 "0".
  static std::string PadBaoLine(const std::string& key, const std::array<std::string, 18>& values);
  void SaveBaoTokFile(const std::string& yyyy, const std::string& mmdd);
  void SaveBaoYtsFile(const std::string& yyyy, const std::string& mmdd);
  std::vector<std::string> BaoTokLines;
  std::vector<std::string> BaoYtsLines;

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
