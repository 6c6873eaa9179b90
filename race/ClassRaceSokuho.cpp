// Live (速報) announcements laid over a loaded race: the weather and going of the meeting, and
// the scratches, horse weights and jockey changes of the race, from the lines the import keeps
// in the live day folder <program folder>/Sokuho/<yyyymmdd>/.
//
// The lines are raw records (Shift-JIS, without their CR LF); fields are cut by byte positions.
// Every horse number read from a line is checked (1 .. 24) before it picks an entry, and the
// loops run over the lines the file has, however many.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "core/jString.h"
#include "import/ClassSokuhoStore.h"
#include "platform/CodePage.h"
#include "race/ClassRace.h"
#include "race/UnitRaceFiles.h"
#include "race/UnitRaceQuery.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProcessTenkoBaba = "RACEクラス - 速報レースデータ読込み";
constexpr const char* kProcessUma = "RACEクラス - 速報出馬データ読込み";

// Lines of the live files without their CR LF.
constexpr std::size_t kWidthWE = 40;
constexpr std::size_t kWidthAV = 76;
constexpr std::size_t kWidthWH = 845;
constexpr std::size_t kWidthJC = 159;
// Horse places of a WH line: horse number 2, name 36, weight 3, sign 1, change 3.
constexpr std::size_t kWHFirstPlace = 36;
constexpr std::size_t kWHPlaceWidth = 45;
constexpr int kWHPlaces = 18;
constexpr std::size_t kKishuNameBytes = 8;

// Characters first..last (1-based, inclusive) of a line already filled to its width.
std::string_view Chars(const std::string& line, std::size_t first, std::size_t last) {
  return std::string_view(line).substr(first - 1, last - first + 1);
}

std::optional<int> ParseNumber(std::string_view text, int base) {
  if (text.empty() || text.size() > 7) return std::nullopt;
  int value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

// A field that must be a number: its digits (hexadecimal digits when `hex`), else a failure
// naming the field and the text.
int Number(std::string_view text, const char* field, bool hex = false) {
  const auto value = ParseNumber(text, hex ? 16 : 10);
  if (!value) throw std::invalid_argument(std::string(field) + "が数値ではありません（" + std::string(text) + "）");
  return *value;
}

// A horse number of a line: a number from 1 to 24, else a failure.
std::size_t Umaban(std::string_view text) {
  const int value = Number(text, "馬番");
  if (value < 1 || value > kMaxUma) throw std::out_of_range("馬番が範囲外です（" + std::string(text) + "）");
  return static_cast<std::size_t>(value);
}

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

std::vector<std::string> TRace::ReadSokuhoLines(std::string_view kind, std::size_t width) const {
  if (Config == nullptr) throw std::logic_error("the live data need the settings");
  // The course code and the date become part of the path: digits only.
  if (!IsSafePathPart(KeibajoCode) || KeibajoCode.find_first_not_of("0123456789") != std::string::npos)
    throw std::invalid_argument("競馬場コードが正しくありません（" + KeibajoCode + "）");
  const int year = static_cast<int>(KaisaiDate.year());
  if (!KaisaiDate.ok() || year < 1 || year > 9999) throw std::invalid_argument("開催日が正しくありません");
  char ymd[16];
  std::snprintf(ymd, sizeof ymd, "%04d%02u%02u", year, static_cast<unsigned>(KaisaiDate.month()),
                static_cast<unsigned>(KaisaiDate.day()));
  std::string name = std::string(kind) + KeibajoCode;
  if (kind != "WE") name += TwoDigits(RaceNo);
  name += ".dat";
  const fs::path base(Config->ProgramDir);
  const auto file = FindPathIgnoringCase(base, base / "Sokuho" / ymd / name);
  std::vector<std::string> lines;
  if (!file || !fs::is_regular_file(*file)) return lines;
  if (!ReadRawLines(*file, lines)) throw std::runtime_error(file->string() + " を読み込めません");
  // The writer stores them so; a file copied from elsewhere is read in the same order.
  std::stable_sort(lines.begin(), lines.end(), SokuhoLineLess);
  for (std::string& line : lines) line.resize(width, ' ');
  return lines;
}

int TRace::LoadSokuhoTenkoBaba() {
  try {
    const bool central = ParseNumber(KeibajoCode, 10).value_or(0) <= 10;
    // Once results are announced the database holds the final weather and going.
    if (DataKubun >= (central ? "3" : "7")) return kRaceOk;
    const bool banei = IsBaneiCourse(KeibajoCode);
    for (const std::string& line : ReadSokuhoLines("WE", kWidthWE)) {
      // Only announcements made up to the start time count.
      if (Chars(line, 30, 33) > std::string_view(HassoJikoku)) continue;
      const char change = line[33];
      if (change == '1' || change == '2') {
        TenkoName = TenkoCodeToName(static_cast<std::uint8_t>(Number(Chars(line, 35, 35), "天候コード")));
      }
      if (change == '1' || change == '3') {
        if (banei) {
          const int tenths = ParseNumber(Chars(line, 36, 37), 16).value_or(0);
          BabaName = SuibunText(tenths);
        } else {
          const int turf = Number(Chars(line, 36, 36), "芝馬場状態コード");
          const int dirt = Number(Chars(line, 37, 37), "ダート馬場状態コード");
          BabaCode = static_cast<std::uint8_t>(PickBySurface(TrackCode, turf, static_cast<std::uint8_t>(dirt)));
          BabaName = BabaCodeToName(BabaCode);
        }
      }
    }
    return kRaceOk;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(kRaceException, kProcessTenkoBaba, e.what(), "");
    return kRaceException;
  }
}

int TRace::LoadSokuhoUma() {
  std::string detail;
  try {
    if (DataKubun >= "7") return kRaceOk;
    const bool banei = IsBaneiCourse(KeibajoCode);
    int result = kRaceOk;

    // Scratches and exclusions; a later line for the same horse wins.
    const std::vector<std::string> av = ReadSokuhoLines("AV", kWidthAV);
    for (std::size_t i = 0; i < av.size(); ++i) {
      const std::string& line = av[i];
      detail = "AV " + std::to_string(i + 1) + "行目";
      const std::size_t h = Umaban(Chars(line, 36, 37));
      Member[h].Torikeshi = static_cast<std::uint8_t>(Number(Chars(line, 3, 3), "データ区分"));
    }
    if (!av.empty() && SetWakuInfo() != kRaceOk) result = kRaceFailure;

    // Weights: the first line only; place h is horse h.
    const std::vector<std::string> wh = ReadSokuhoLines("WH", kWidthWH);
    if (!wh.empty()) {
      const std::string& line = wh.front();
      const int places = std::min<int>({TorokuTosu, kWHPlaces, kMaxUma});
      for (int h = 1; h <= places; ++h) {
        const std::size_t at = kWHFirstPlace + kWHPlaceWidth * static_cast<std::size_t>(h - 1);
        detail = "WH 1行目 馬番 = " + std::to_string(h);
        _MemberInfo& m = Member[static_cast<std::size_t>(h)];
        m.Bataiju = ParseNumber(Chars(line, at + 38, at + 40), banei ? 16 : 10).value_or(0);
        if (m.Torikeshi != 1) {
          const std::string_view sign = Chars(line, at + 41, at + 41);
          const std::string_view change = Chars(line, at + 42, at + 44);
          m.ZogenText = banei ? FormatBataijuZogenHex(sign, change) : FormatBataijuZogen(sign, change);
        }
      }
    }

    // Jockey changes; a later line for the same horse wins.
    const std::vector<std::string> jc = ReadSokuhoLines("JC", kWidthJC);
    for (std::size_t i = 0; i < jc.size(); ++i) {
      const std::string& line = jc[i];
      detail = "JC " + std::to_string(i + 1) + "行目";
      const std::size_t h = Umaban(Chars(line, 36, 37));
      const int kishuCode = Number(Chars(line, 77, 81), "騎手コード");
      const int futan = Number(Chars(line, 74, 76), "負担重量", banei);
      const std::string kishuName = CutSjisBytes(platform::SjisToUtf8(Chars(line, 82, 115)), kKishuNameBytes);
      _MemberInfo& m = Member[h];
      m.KishuCode = kishuCode;
      m.KishuName = kishuName;
      m.Futan = futan / 10.0;
      m.KishuChanged = 1;
    }
    return result;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(kRaceException, kProcessUma, e.what(), RaceDetail() + (detail.empty() ? "" : "\r\n" + detail));
    return kRaceException;
  }
}
