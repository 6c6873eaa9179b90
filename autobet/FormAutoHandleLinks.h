#pragma once
// What the automatic-betting window asks of windows above it: the outside-index window for the
// last-minute index before voting, and the simulation's sire and breeder selection dialogs,
// which hand their answer back to the window's controls. The main window sets these; a hook
// left empty is a service that is not available.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleRaces.h"
#include "autobet/ClassYosoXml.h"

class QWidget;
class TRace;

// What the window hands to the automatic run once the start checks and the confirmation passed.
struct AutoHandleRunStart {
  platform::Date RunDay{};
  bool TestMode = false;
  std::int32_t StartTime = 0;  // hhnnss
  // The stop limits in yen, 0 for none; the minus limit as the negative balance that stops.
  std::int64_t KonyuKingakuJogen = 0;
  std::int64_t ShushiPlus = 0;
  std::int64_t ShushiMinus = 0;
  std::vector<AutoHandleTickedJoken> Ticked;
  TAutoHandleRaces Races;
  // The run's screen-log lines: text, with the time, indented.
  std::function<void(const std::string& text, bool withTime, bool indent)> AddLog;
  // The run's mails: kind, subject part, body.
  std::function<void(int kind, const std::string& subjectPart, const std::string& body)> SendMail;
  // Writes the screen log to the run's log file, so that the file follows the screen.
  std::function<void()> SaveScreenLog;
  // The operator's outputs ticked at the start (予想出力, ブログ出力) and the operator mode.
  bool OperatorMode = false;
  bool OutputYoso = false;
  bool OutputBlogData = false;
  // The window's blog lists, which the pre-check's races go on filling: the win-bet picks (the
  // blog lines) and the notice of the Godolphin line's runners (the GA lines). A real run leaves
  // them unset.
  std::vector<std::string>* BlogLines = nullptr;
  std::vector<std::string>* GALines = nullptr;
  // The window's prediction-file writer: a race's element with its bets, then at the end of every
  // race task its close and, in a real run, the file.
  std::function<void(TRace& race, const std::vector<YosoKaime>& kaime, const YosoUmaFlags& firstLeg, bool real)>
      AddYosoRace;
  std::function<void(TRace& race, bool real, const std::string& indexNote)> EndYosoRace;
  // The window's last-minute fetch of the outside index of a race's area.
  std::function<int(const std::string& keibajoCode)> GetChokuzenSisu;
};

struct AutoHandleLinks {
  // The outside-index window: mark a single job ("MVNJRA" / "MVNNAR"), fetch it, its result
  // (0 success, -9004 data not ready, -9000/-9001 authentication), and clear the mark again.
  std::function<void(const std::string& job, bool on)> SetSingleJob;
  std::function<void()> DownloadMVN;
  std::function<int()> GetDownloadResult;
  std::function<void()> ClearSingleJob;
  // The breeder dialog preset with the pattern and the breeder codes, shown modally for
  // `window`; it writes the choice into the window's hidden labels.
  std::function<void(QWidget* window, int pattern, const std::string& codes)> SelectBreeder;
  // The sire ("F") or dam-sire ("MF") dialog for central (1) or local (0) horses.
  std::function<void(QWidget* window, int central, const std::string& kind)> SelectHorse;
  // Reads a simulation condition file (.sim): 0 and every key of its section as text (flags "1"
  // or "0"), or the reader's code (-902 no file, -999 unreadable).
  std::function<int(const std::filesystem::path& file, std::map<std::string, std::string>& keys)> LoadSimulationJoken;
  // The automatic run, which stands above this window: started once (false: it could not
  // start), then woken by the window's timer. One wake-up answers true once the run has ended;
  // with `cancel` it ends the run.
  std::function<bool(AutoHandleRunStart start)> StartRun;
  std::function<bool(bool cancel)> RunCycle;
  // The operator menu's log memo, while that window is open: one line added.
  std::function<void(const std::string& line)> AddAdminMenuLog;
  // The pre-check over the list of `start`: every matching race composed and logged, nothing
  // voted or mailed; with `yosoToday` races past their prediction deadline are left out;
  // `cancelled` is asked before every race. The stake of the composed bets.
  std::function<std::int64_t(AutoHandleRunStart start, bool yosoToday, const std::function<bool()>& cancelled)>
      PreCheckRun;
};

// The links of the program's automatic-betting window.
AutoHandleLinks& AutoHandleHooks();
