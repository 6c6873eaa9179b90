/*
 * Decides whether an export may start from a given set of conditions, and finds the condition
 * files for unattended runs. The checks go one after another and the first failure is answered, so
 * later ones can rely on what earlier ones let through. Number boxes arrive as text and are read
 * through one helper, which turns an unreadable value into 0.
 */
#include <algorithm>

#include "indices/ClassSisuExport.h"
#include "simulation/UnitKaimeJoken.h"

namespace {
int Whole(const std::string& text) { return ReadJokenInteger(text).value_or(0); }
}  // namespace

std::optional<TSisuCheckFailure> CheckExportJoken(const _ExpJokenRec& j, bool operatorFlag, bool chakuF,
                                                  bool chakuMF) {
  const auto ticks = SisuExportDestTicks(j);
  const bool hosei = std::find(ticks.begin(), ticks.end(), true) != ticks.end();
  if (!hosei && !j.ExpJokenDestTGT && !operatorFlag) return TSisuCheckFailure{"出力先を選択してください", ""};
  if (hosei && j.ExpJokenSisuReadPathPRAVEN.empty())
    return TSisuCheckFailure{"出力ソフトのインストール先を選択してください", "edtSisuReadPathPRAVEN"};
  // A name that keeps nothing once separators and ".." are dropped names no folder either.
  if (j.ExpJokenDestTGT && PlainFileName(j.ExpJokenSubDirTarget).empty())
    return TSisuCheckFailure{"ターゲット外部指数用のサブフォルダ名を指定してください", "edtSubDirTarget"};
  const std::pair<const std::string*, const char*> kyori[] = {{&j.ExpJokenKyori1, "edtKyori1"},
                                                              {&j.ExpJokenKyori2, "edtKyori2"}};
  // Text that reads as 0 or less fails here, so past this loop a filled distance box holds a
  // positive number.
  for (const auto& [text, control] : kyori)
    if (!text->empty() && Whole(*text) <= 0) return TSisuCheckFailure{"距離の値が不正です", control, true};
  const int k1 = Whole(j.ExpJokenKyori1);
  // An upper limit that reads as 0 leaves the range open: 1600 with no upper limit is 1600 to
  // 9999, while 1800 to 1600 fails below.
  const int k2 = Whole(j.ExpJokenKyori2) != 0 ? Whole(j.ExpJokenKyori2) : 9999;
  if (k2 < k1) return TSisuCheckFailure{"距離の範囲指定が不正です", ""};
  if (!j.ExpJokenRaceNo1.empty() && Whole(j.ExpJokenRaceNo1) <= 0)
    return TSisuCheckFailure{"レースの値が不正です", "edtRaceNo1", true};
  // Unreadable text becomes 99 and is refused, while "0" passes here and turns into 12 below.
  if (!j.ExpJokenRaceNo2.empty() && ReadJokenInteger(j.ExpJokenRaceNo2).value_or(99) >= 13)
    return TSisuCheckFailure{"レースの値が不正です", "edtRaceNo2", true};
  const int r1 = Whole(j.ExpJokenRaceNo1);
  const int r2 = Whole(j.ExpJokenRaceNo2) != 0 ? Whole(j.ExpJokenRaceNo2) : 12;
  if (r2 < r1) return TSisuCheckFailure{"レースの範囲指定が不正です", ""};
  const int kf = Whole(j.ExpJokenKeisuF), kmf = Whole(j.ExpJokenKeisuMF);
  if (kf <= 0 && kmf <= 0)
    return TSisuCheckFailure{"父か母父の成績値に対する係数は１以上の値を入力してください", "edtKeisuF"};
  if (kf > 150) return TSisuCheckFailure{"父の成績値に対する係数は１５０％未満にしてください", "edtKeisuF"};
  if (kmf > 150) return TSisuCheckFailure{"母父の成績値に対する係数は１５０％未満にしてください", "edtKeisuMF"};
  // A coefficient of 0 drops this demand for its side: 100 for the sire and 0 for the dam-sire
  // needs a tick for the sire alone.
  if (kf > 0 && !j.ExpJokenUseRitsu1F && !j.ExpJokenUseRitsu2F && !j.ExpJokenUseRitsu3F && !chakuF)
    return TSisuCheckFailure{"父の成績をどれか１つ選択してください", "chkUseRitsu1F"};
  if (kmf > 0 && !j.ExpJokenUseRitsu1MF && !j.ExpJokenUseRitsu2MF && !j.ExpJokenUseRitsu3MF && !chakuMF)
    return TSisuCheckFailure{"母父の成績をどれか１つ選択してください", "chkUseRitsu1MF"};
  if (Whole(j.ExpJokenRatioKettoSisu) + Whole(j.ExpJokenRatioGaibuSisu) != 100)
    return TSisuCheckFailure{"割合の合計で100になるように設定してください", "edtRatioKettoSisu"};
  return std::nullopt;
}

std::vector<std::filesystem::path> ListAutoJokenFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".expj") files.push_back(entry.path());
  }
  // Directory iteration has no set order, so the sort is what makes the runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}
