// Index values of a race from the index day files: one text file per index kind and meeting day
// under Data/<folder>/<yyyy>/<mmdd>.DAT, one line per race, one value per horse. The outside
// indices of the six slots, the fixed outside indices, the summary index, the index chosen for
// the export, and the program's own index items with their correction inputs.
//
// A file is read whole into SisuLines as raw Shift-JIS lines and walked for the race's line; only
// that line is cut into values. The fields read are plain digits, so nothing is converted but the
// level character: a line cut in the middle of a double-byte character by a writer counting bytes
// costs nothing, where converting whole lines would lose the day. Files written on Windows are
// found whatever the letter case of their names.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/jString.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "race/ClassRace.h"
#include "race/ClassSisu.h"
#include "race/UnitRaceFiles.h"
#include "race/UnitRaceNumber.h"
#include "race/UnitSisuLine.h"

namespace {

const SisuLineLayout& LayoutOf(char layout) {
  switch (layout) {
    case 'A': return kSisuLayoutA;
    case 'B': return kSisuLayoutB;
    case 'C': return kSisuLayoutC;
    default: throw std::invalid_argument("unknown index line layout");
  }
}

const TConfig& Settings() {
  if (Config == nullptr) throw std::logic_error("設定が読み込まれていません");
  return *Config;
}

// Stores horse h's value of the line into every entry 1 .. TorokuTosu (0 past the line's
// horses, and for a scratched entry when `zeroScratched`); true when a value above 0 was stored.
template <typename Store>
bool StoreLineValues(TRace& race, const std::string& line, char layout, bool zeroScratched, Store store) {
  const SisuLineLayout& l = LayoutOf(layout);
  const int n = std::min<int>(race.TorokuTosu, kMaxUma);
  bool any = false;
  for (int h = 1; h <= n; ++h) {
    _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    double value = SisuHorseValue(line, l, h);
    if (zeroScratched && m.Torikeshi != 0) value = 0;
    store(m, h, value);
    if (value > 0) any = true;
  }
  return any;
}

// The level character at position 1 of a layout-B line, in UTF-8; a blank for an empty line or
// a character that does not convert.
std::string LevelOf(const std::string& line) {
  if (line.empty()) return " ";
  std::string level;
  if (!platform::TryConvert(std::string_view(line).substr(0, IsDbcsLead(line, 0) ? 2 : 1), platform::Encoding::Cp932,
                            platform::Encoding::Utf8, level))
    return " ";
  return level;
}

// The index folders found missing under a program folder's Data, known while neither the
// program folder nor Data changed (a folder made or renamed into one changes it): an
// installation without an index kind is probed once, not at every race. Only settled stamps
// are trusted (FileStamp), so a miss right after a change is probed again.
class MissingIndexFolders {
 public:
  bool Known(const std::string& base, const FileStamp& baseStamp, const FileStamp& dataStamp,
             const std::string& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return Same(base, baseStamp, dataStamp) && folders_.count(folder) > 0;
  }
  void Add(const std::string& base, const FileStamp& baseStamp, const FileStamp& dataStamp, const std::string& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!Same(base, baseStamp, dataStamp)) {
      base_ = base;
      baseStamp_ = baseStamp;
      dataStamp_ = dataStamp;
      folders_.clear();
    }
    folders_.insert(folder);
  }

 private:
  bool Same(const std::string& base, const FileStamp& baseStamp, const FileStamp& dataStamp) const {
    return base_ == base && baseStamp_ == baseStamp && dataStamp_ == dataStamp;
  }
  std::mutex mutex_;
  std::string base_;
  FileStamp baseStamp_, dataStamp_;
  std::set<std::string> folders_;
};

MissingIndexFolders& MissingFolders() {
  static MissingIndexFolders missing;
  return missing;
}

// The lines of the day files read last, kept while each file is unchanged (settled, FileStamp):
// the races of a day read the same few files, once per race and kind.
bool ReadDayFileLines(const std::string& file, std::vector<std::string>& lines) {
  const std::optional<FileStamp> stamp = StampOf(file);
  if (!stamp || !stamp->regular || !stamp->Settled()) return ReadRawLines(file, lines);
  struct Kept {
    std::string path;
    FileStamp stamp;
    std::vector<std::string> lines;
    std::uint64_t used = 0;
  };
  static std::mutex mutex;
  static std::array<Kept, 32> kept;  // a day of every index kind, with room
  static std::uint64_t uses = 0;
  const std::lock_guard<std::mutex> lock(mutex);
  for (Kept& k : kept) {
    if (k.used != 0 && k.path == file && k.stamp == *stamp) {
      k.used = ++uses;
      lines = k.lines;
      return true;
    }
  }
  // Described by the state seen before the read: a file changed while it is read is read again.
  if (!ReadRawLines(file, lines)) return false;
  Kept& slot = *std::min_element(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
  slot.path = file;
  slot.stamp = *stamp;
  slot.lines = lines;
  slot.used = ++uses;
  return true;
}

}  // namespace

std::string TRace::FindSisuDayFile(const std::string& folder) const {
  RunData* kept = KeptForDay();
  if (kept != nullptr) {
    if (auto it = kept->dayFiles.find(folder); it != kept->dayFiles.end()) return it->second;
  }
  std::string found = LookForSisuDayFile(folder);
  if (kept != nullptr) kept->dayFiles.emplace(folder, found);
  return found;
}

std::string TRace::LookForSisuDayFile(const std::string& folder) const {
  std::string yyyy, mmdd;
  DayFileParts(KaisaiDate, yyyy, mmdd);
  // The folder comes from the catalogue or the settings: only a plain name becomes a path.
  if (!IsSafePathPart(folder) || !IsSafePathPart(yyyy) || !IsSafePathPart(mmdd)) return {};
  const std::filesystem::path base(Settings().ProgramDir);
  // The file spelled as written is the usual case: one look settles it, without the folder
  // stamps or the probe in any letter case.
  std::filesystem::path exact = base / "Data" / folder / yyyy / (mmdd + ".DAT");
  if (const std::optional<FileStamp> stamp = StampOf(exact); stamp && stamp->regular) return exact.string();
  // Taken before the probe: a folder made while probing changes them and is seen next time.
  // Only a Data folder spelled as such is watched; another spelling is probed every time.
  const std::optional<FileStamp> baseStamp = StampOf(base);
  const std::optional<FileStamp> dataStamp = StampOf(base / "Data");
  const bool watched = baseStamp && dataStamp && baseStamp->folder && dataStamp->folder;
  if (watched && MissingFolders().Known(base.native(), *baseStamp, *dataStamp, folder)) return {};
  const std::optional<std::filesystem::path> found =
      FindPathIgnoringCase(base, exact);
  std::error_code ec;
  if (found && std::filesystem::is_regular_file(*found, ec)) return found->string();
  if (watched && !found && baseStamp->Settled() && dataStamp->Settled() &&
      !FindPathIgnoringCase(base, base / "Data" / folder))
    MissingFolders().Add(base.native(), *baseStamp, *dataStamp, folder);
  return {};
}

// Loads `file` into SisuLines (raw bytes) and finds the race's line: the first, or the last when
// `lastLineWins`. kRaceNotFound when there is no file (SisuLines then unchanged); a file that
// exists but cannot be read throws. A run that keeps its data (KeepRunData) fills SisuLines
// only when it first reads a file of the day.
int TRace::ReadSisuDayFile(const std::string& file, char layout, bool lastLineWins, const std::string*& line) {
  line = nullptr;
  if (file.empty()) return kRaceNotFound;
  // The lines are read over the previous file's: their buffers are reused rather than freed
  // and taken again at every race and index kind. A run that keeps its data walks the day's kept
  // lines in place.
  const std::vector<std::string>* lines = DayLines(file, [&file](std::vector<std::string>& into) {
    if (!ReadDayFileLines(file, into)) {
      into.clear();
      throw std::runtime_error("指数ファイルを読み込めません: " + file);
    }
    return true;
  });
  // Window messages are let through once per file rather than per line: a walk over a few
  // hundred lines takes microseconds. The summary index (the last line wins) lets none through.
  if (!lastLineWins) platform::ProcessMessages();
  const SisuLineLayout& l = LayoutOf(layout);
  const std::int32_t course = SisuNumberOf(KeibajoCode);
  for (const std::string& candidate : *lines) {
    if (SisuNumberOf(SisuLineField(candidate, l.coursePos, 2)) != course ||
        SisuNumberOf(SisuLineField(candidate, l.racePos, 2)) != RaceNo)
      continue;
    line = &candidate;
    if (!lastLineWins) break;
  }
  return kRaceOk;
}

// The loaders of one fixed kind: its flag is 0 before the search and 1 when the race's line gave
// a runner a value above 0; scratched entries get 0.
int TRace::LoadFixedSisu(const std::string& folder, char layout, double _MemberInfo::*value, std::uint8_t& loaded,
                         bool lastLineWins) {
  const std::string* line = nullptr;
  if (const int r = ReadSisuDayFile(FindSisuDayFile(folder), layout, lastLineWins, line); r != kRaceOk) return r;
  loaded = 0;
  if (line != nullptr)
    loaded = StoreLineValues(*this, *line, layout, true, [value](_MemberInfo& m, int, double v) { m.*value = v; }) ? 1 : 0;
  return kRaceOk;
}

// The fixed outside indices are ranked when the race's line gave a value.
int TRace::LoadRankedSisu(const std::string& folder, char layout, double _MemberInfo::*value, std::uint8_t& loaded,
                          void (TRace::*rank)()) {
  const int r = LoadFixedSisu(folder, layout, value, loaded);
  if (r == kRaceOk && loaded == 1) (this->*rank)();
  return r;
}

// The partner services' folders: the kind and "JRA", "NAR" or "BAN" of the racecourse.
std::string TRace::PartnerFolder(const char* kind) const {
  std::string area;
  Settings().GetJraNarBanCode(KeibajoCode, area);
  return kind + area;
}

int TRace::LoadSisuBAOTOK() {
  return LoadRankedSisu("BAOTOK", 'A', &_MemberInfo::BaoTok, BaoTokLoaded, &TRace::RankSisuBAOTOK);
}
int TRace::LoadSisuBAOYTS() {
  return LoadRankedSisu("BAOYTS", 'A', &_MemberInfo::BaoYts, BaoYtsLoaded, &TRace::RankSisuBAOYTS);
}
int TRace::LoadSisuMVN() {
  return LoadRankedSisu(PartnerFolder("MVN"), 'B', &_MemberInfo::Mvn, MvnLoaded, &TRace::RankSisuMVN);
}
int TRace::LoadSisuZRN() {
  return LoadRankedSisu(PartnerFolder("ZRN"), 'A', &_MemberInfo::Zrn, ZrnLoaded, &TRace::RankSisuZRN);
}
int TRace::LoadSisuPLX() {
  return LoadRankedSisu(PartnerFolder("PLX"), 'A', &_MemberInfo::Plx, PlxLoaded, &TRace::RankSisuPLX);
}
int TRace::LoadSisuQXI() {
  return LoadRankedSisu(PartnerFolder("QXI"), 'A', &_MemberInfo::Qxi, QxiLoaded, &TRace::RankSisuQXI);
}

// Several lines may hold the race: the last one wins. The ranks are made also when none did.
int TRace::LoadSisuFWS() {
  std::string area;
  TConfig::GetAreaCode(KeibajoCode, area);
  const int r = LoadFixedSisu("FWS" + area, 'A', &_MemberInfo::MatomeSisu, MatomeSisuLoaded, true);
  if (r == kRaceOk) RankMatomeSisu();
  return r;
}

int TRace::LoadExportSisu(const std::string& code) {
  std::string folder = code;
  if (code != "BAOTOK" && code != "BAOYTS") folder += SisuNumberOf(KeibajoCode) <= 10 ? "JRA" : "NAR";
  return LoadFixedSisu(folder, 'A', &_MemberInfo::ExportSisu, ExportSisuLoaded);
}

int TRace::LoadSlotSisu(const std::string& code, std::uint8_t slot, bool mvnFormat) {
  const char layout = mvnFormat ? 'B' : 'A';
  try {
    if (slot < 1 || slot > 6) throw std::out_of_range("range error: slot " + std::to_string(slot));
    const std::string* line = nullptr;
    if (const int r = ReadSisuDayFile(FindSisuDayFile(code), layout, false, line); r != kRaceOk) return r;
    if (line == nullptr) return kRaceNotFound;
    const bool loaded =
        StoreLineValues(*this, *line, layout, true, [slot](_MemberInfo& m, int, double v) { m.GaibuSisu[slot] = v; });
    GaibuSisuLoaded[slot] = loaded ? 1 : 0;
    if (loaded) GaibuSisuLevel[slot] = mvnFormat ? LevelOf(*line) : "3";
    return kRaceOk;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(kRaceException,
                           mvnFormat ? "RaceClass - SubLoadSisuMVNFormatの指数ファイル読込"
                                     : "RaceClass - 補正入力系の指数ファイル読込",
                           RaceDetail(), e.what());
    return kRaceFailure;
  }
}

int TRace::LoadGaibuSisuSlot(const std::string& code, std::uint8_t slot) { return LoadSlotSisu(code, slot, false); }

int TRace::SubLoadSisuMVNFormat(const std::string& code, std::uint8_t slot) { return LoadSlotSisu(code, slot, true); }

// Every catalogue item whose code or kind is a slot's kind is read into that slot, in catalogue
// order: the last item whose file holds the race decides the slot.
int TRace::LoadGaibuSisu() {
  std::array<std::string, 7> kinds;
  for (std::uint8_t s = 1; s <= 6; ++s) Settings().GetGaibuSisuKubun(s, kinds[s]);
  const std::int32_t items = Sisu != nullptr ? Sisu->SisuCount() : 0;
  std::string code;
  for (std::int32_t i = 0; i < items; ++i) {
    platform::ProcessMessages();
    Sisu->GetSisuCode(i, code);
    const std::string kind = code.substr(0, 3);
    const bool layoutA = code == "BAOTOK" || code == "BAOYTS" || kind == "KAT" || kind == "ALG" || kind == "ZRN" ||
                         kind == "PLX" || kind == "QXI";
    const bool layoutB = kind == "MVN";
    if (!layoutA && !layoutB) continue;
    for (std::uint8_t s = 1; s <= 6; ++s) {
      if (kinds[s].empty() || (kind != kinds[s] && code != kinds[s])) continue;
      LoadSlotSisu(code, s, layoutB);
    }
  }
  for (std::uint8_t s = 1; s <= 6; ++s)
    if (!kinds[s].empty()) RankGaibuSisu(s);
  return kRaceOk;
}

int TRace::LoadOwnSisu(std::int32_t sisuIndex, bool hosei) {
  try {
    if (Sisu == nullptr) throw std::logic_error("指数カタログが読み込まれていません");
    // An item added to the catalogue after this race object was made has no element here.
    if (sisuIndex < 0 || static_cast<std::size_t>(sisuIndex) >= SisuLoaded.size())
      throw std::out_of_range("range error: index " + std::to_string(sisuIndex));
    const std::size_t item = static_cast<std::size_t>(sisuIndex);
    std::string yyyy, mmdd;
    DayFileParts(KaisaiDate, yyyy, mmdd);
    std::string path;
    if (hosei)
      Sisu->GetHoseiPath(sisuIndex, yyyy, mmdd, path);
    else
      Sisu->GetSisuPath(sisuIndex, yyyy, mmdd, path);
    const char layout = hosei ? 'A' : 'C';
    const std::string* line = nullptr;
    if (const int r = ReadSisuDayFile(Sisu->FindSisuFile(path), layout, false, line); r != kRaceOk) return r;
    if (line == nullptr) return kRaceNotFound;
    if (hosei) {
      StoreLineValues(*this, *line, layout, false, [item](_MemberInfo& m, int, double v) {
        m.HoseiValue.at(item) = v;
        m.SisuValue.at(item) = v;
      });
      HoseiLoaded[item] = 1;
    } else {
      // The estimate's result is not acted on: the rates are stored as they stand.
      CalcTanshoRitsuFromLine(*line);
      StoreLineValues(*this, *line, layout, false, [this, item](_MemberInfo& m, int h, double v) {
        m.SisuValue.at(item) = v;
        const std::size_t i = static_cast<std::size_t>(h - 1);
        const double rate = i < TanshoRitsu.size() ? TanshoRitsu[i] : 0.0;
        m.SisuRitsu.at(item) = RoundToInt32Or(rate * 10000.0, 0);
      });
      SisuLoaded[item] = 1;
    }
    return kRaceOk;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(kRaceException,
                           hosei ? "RaceClass - 補正入力ファイル読込　インデックス指定" : "RaceClass - 指数ファイル読込",
                           RaceDetail(), e.what());
    return kRaceFailure;
  }
}

int TRace::LoadSisuFile(std::int32_t sisuIndex) { return LoadOwnSisu(sisuIndex, false); }

int TRace::LoadHoseiFile(std::int32_t sisuIndex) { return LoadOwnSisu(sisuIndex, true); }
