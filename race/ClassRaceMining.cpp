// The two data-mining loads of central racing (time type and match type, from the day files
// the import writes), the past index of the runners and the storing of a computed index item.

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassConfigMakeSisu.h"
#include "core/ClassErrorLog.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/jString.h"
#include "platform/AtomicFile.h"
#include "race/ClassRace.h"
#include "race/UnitRaceFiles.h"
#include "race/UnitRaceNumber.h"
#include "race/UnitRaceQuery.h"

namespace {

// The items of a record hold horse numbers 1 .. 18.
constexpr int kMiningItems = 18;

// Characters first .. first + width - 1 (1-based) of a line, blanks beyond its end, trimmed.
std::string Item(std::string_view line, std::size_t first, std::size_t width) {
  if (first - 1 >= line.size()) return {};
  return std::string(TrimBlanks(line.substr(first - 1, width)));
}

// The lines of a mining day file, in UTF-8, into `lines`. The races of one day read the same
// file: the lines of the last file of each type (`slot`) are kept with the bytes they came
// from, and the bytes read now are compared with those before the lines are taken again, so
// a changed file is always converted anew. Throws when the file cannot be read or converted
// (`lines` then empty).
void ReadMiningLines(const std::filesystem::path& path, int slot, std::vector<std::string>& lines) {
  struct Kept {
    std::filesystem::path path;
    std::string bytes;
    std::vector<std::string> lines;
  };
  static thread_local std::array<Kept, 2> kept;
  static thread_local std::string bytes;
  Kept& k = kept[static_cast<std::size_t>(slot)];
  if (!platform::ReadWholeFile(path, bytes)) {
    lines.clear();
    throw std::runtime_error("ファイルを読めません " + path.string());
  }
  if (k.path != path || k.bytes != bytes) {
    k.path.clear();
    SplitRawLines(bytes, k.lines);
    try {
      SjisLinesToUtf8(path, k.lines);
    } catch (...) {
      lines.clear();
      throw;
    }
    k.path = path;
    k.bytes.swap(bytes);
  }
  lines = k.lines;
}

}  // namespace

int TRace::LoadMiningTime() { return LoadMining(true); }

int TRace::LoadMiningTaisen() { return LoadMining(false); }

int TRace::LoadMining(bool time) {
  try {
    if (Config == nullptr) throw std::runtime_error("設定がありません");
    std::string yyyy, mmdd;
    DayFileParts(KaisaiDate, yyyy, mmdd);
    const std::filesystem::path path =
        std::filesystem::path(Config->DatabaseDir) / "JRA" / (time ? "DM" : "TM") / yyyy / (mmdd + ".DAT");
    // A run that keeps its data walks the day's kept lines in place (SisuLines is filled only
    // when a file of the day is first read).
    const std::vector<std::string>* lines = DayLines(path.native(), [&](std::vector<std::string>& into) {
      std::error_code ec;
      if (!std::filesystem::exists(path, ec)) return false;
      ReadMiningLines(path, time ? 0 : 1, into);
      return true;
    });
    if (lines == nullptr) return kRaceNotFound;
    if (time) DmLoaded = 0;
    else TmLoaded = 0;
    const int course = DecimalTextOr0(KeibajoCode);
    // The model runs without windows: the lines are read in one go, without letting
    // messages through between them.
    bool found = false;
    for (const std::string& line : *lines) {
      const std::string_view head = std::string_view(line).substr(0, time ? 301 : 139);
      if (DecimalTextOr0(Item(head, 20, 2)) != course || DecimalTextOr0(Item(head, 26, 2)) != RaceNo) continue;
      found = true;
      if (EntryCount() > kMiningItems)
        throw std::out_of_range("登録頭数 " + std::to_string(TorokuTosu) + " はマイニングの18頭を超えています");
      const std::string kind = head.size() >= 3 ? std::string(head.substr(2, 1)) : std::string();
      for (int i = 1; i <= EntryCount(); ++i) {
        _MemberInfo& m = Member[static_cast<std::size_t>(i)];
        const std::size_t n = static_cast<std::size_t>(i - 1);
        if (time) {
          DmDataKubun = kind;
          m.DmDataKubun = kind;
          m.DmTime = Item(head, 34 + 15 * n, 5);
          m.DmGosaPlus = Item(head, 39 + 15 * n, 4);
          m.DmGosaMinus = Item(head, 43 + 15 * n, 4);
          m.DmTimeValue = MiningTimeToSeconds(m.DmTime);
          if (!m.DmTime.empty()) DmLoaded = 1;
        } else {
          TmDataKubun = kind;
          m.TmText = kind;
          m.TmValue = DecimalTextOr0(Item(head, 34 + 6 * n, 4)) / 10.0;
          if (m.TmValue != 0) TmLoaded = 1;
        }
      }
      break;
    }
    if (time && DmLoaded) RankTimeGata();
    if (!time && found) RankTaisenGata();
    return kRaceOk;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(kRaceException, time ? "RaceClass - マイニングタイム型のロード" : "RaceClass - マイニング対戦型のロード",
                           e.what(), RaceDetail());
    return kRaceFailure;
  }
}

// ---- Past index -------------------------------------------------------------------------------

namespace {

int KakosoCount() { return Config != nullptr ? Config->KakosoCount : 5; }

// The counted past index values of an entry, newest first.
template <typename Visit>
void ForEachCountedKakoSisu(const _MemberInfo& m, Visit visit) {
  const int examined = ConfigMakeSisu != nullptr ? ConfigMakeSisu->KakuninKakosoCount : 5;
  const std::size_t cells = std::min(m.Kako.size(), static_cast<std::size_t>(std::max(0, examined)));
  for (std::size_t k = 0; k < cells; ++k) {
    const _SeisekiCell& c = m.Kako[k];
    if (c.SisuText.empty()) return;
    const double value = TryStrToFloat(c.SisuText).value_or(-99999);
    if (value == -99999 || c.IjoShort == "消" || c.IjoShort == "除" || c.IjoShort == "止") continue;
    visit(value);
  }
}

}  // namespace

void TRace::CalcKettoSisu() {
  if (KakosoCount() == 0) return;
  CalcKakoSisu();
  for (int h = 1; h <= EntryCount(); ++h) {
    _MemberInfo& m = Member[static_cast<std::size_t>(h)];
    m.KettoSisuWork = m.KettoSisuBase;
  }
}

void TRace::CalcKakoSisu() {
  if (KakosoCount() == 0) return;
  CalcKakoSisuMax();
  CalcKakoSisuAvg();
  const double ratioMax = ConfigMakeSisu != nullptr ? ConfigMakeSisu->KakoSisuRatioMAX : 20;
  const double ratioAvg = ConfigMakeSisu != nullptr ? ConfigMakeSisu->KakoSisuRatioAVG : 80;
  for (int h = 1; h <= EntryCount(); ++h) {
    _MemberInfo& m = Member[static_cast<std::size_t>(h)];
    m.KettoSisuBase = ratioMax * m.KakoSisuRatioMax / 100 + ratioAvg * m.KakoSisuRatioAvg / 100;
  }
}

void TRace::CalcKakoSisuMax() {
  for (int h = 1; h <= EntryCount(); ++h) {
    _MemberInfo& m = Member[static_cast<std::size_t>(h)];
    ForEachCountedKakoSisu(m, [&](double v) {
      if (v > m.KakoSisuRatioMax) m.KakoSisuRatioMax = v;
    });
  }
}

void TRace::CalcKakoSisuAvg() {
  for (int h = 1; h <= EntryCount(); ++h) {
    _MemberInfo& m = Member[static_cast<std::size_t>(h)];
    double sum = 0;
    int counted = 0;
    ForEachCountedKakoSisu(m, [&](double v) {
      sum += v;
      ++counted;
    });
    // One decimal, halves away from zero; a mean whose tenths do not fit keeps the old value.
    if (counted > 0) {
      if (const auto tenths = RoundToInt32(sum / counted * 10)) m.KakoSisuRatioAvg = *tenths / 10.0;
    }
  }
}

void TRace::StoreSisuValue(int sisuIndex) {
  if (sisuIndex < 0 || static_cast<std::size_t>(sisuIndex) >= SisuLoaded.size()) return;
  const auto i = static_cast<std::size_t>(sisuIndex);
  for (int h = 1; h <= EntryCount(); ++h) {
    _MemberInfo& m = Member[static_cast<std::size_t>(h)];
    if (i < m.SisuValue.size()) m.SisuValue[i] = m.KettoSisuWork;
  }
  SisuLoaded[i] = 1;
}
