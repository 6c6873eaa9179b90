/*
 * Turns the horse table into a ranked list of sires or dam-sires and keeps that list in a text
 * file. SelectUMInfo reads the horses, CountHorseList folds them into name and count entries, and
 * HorseListRows filters and orders those for display. SaveHorseListFile and LoadHorseListFile
 * carry the same entries to and from disk, without their breeding numbers. Nothing is kept between
 * calls: the caller owns the list, and CountHorseList adds to whatever it already holds.
 */
#include "simulation/UnitSelectHorse.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Database.h"
#include "platform/DatabaseStatement.h"
#include "platform/TextLines.h"
#include "race/UnitRaceQuery.h"

namespace fs = std::filesystem;

fs::path HorseListPath(const fs::path& programDir, bool central, const std::string& kind) {
  return programDir / "Data" / (std::string(central ? "JRA" : "NAR") + (kind == "F" ? "F" : "MF") + "List.csv");
}

int LoadHorseListFile(const fs::path& path, std::vector<_ShukeiInfo>& list) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return -900;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return -900;
  // Cleared only after the file has been read, so a failed read leaves the old entries. A file of
  // blank lines gets past this point and ends with an empty list and -900.
  list.clear();
  const std::string text = platform::SjisToUtf8(bytes);
  std::size_t pos = 0;
  std::string_view piece, lineEnd;
  while (platform::NextTextLine(text, pos, piece, lineEnd)) {
    const std::string line(piece);
    if (line.empty()) continue;
    const std::size_t comma = line.find(',');
    _ShukeiInfo e;
    e.Bamei = line.substr(0, comma);
    if (comma != std::string::npos) {
      const std::string count = line.substr(comma + 1);
      std::int32_t v = 0;
      const auto r = std::from_chars(count.data(), count.data() + count.size(), v);
      // The whole rest of the line has to be the number: "12" gives 12, while "12,3" stops at the
      // second comma and leaves the count at 0.
      if (r.ec == std::errc{} && r.ptr == count.data() + count.size()) e.Count = v;
    }
    list.push_back(std::move(e));
  }
  return list.empty() ? -900 : 0;
}

bool SaveHorseListFile(const fs::path& path, const std::vector<_ShukeiInfo>& entries, std::string* error) {
  // Returns before touching the disk, so a file already at the path stays as it was.
  if (entries.size() < 2) return true;
  std::string text;
  for (const _ShukeiInfo& e : entries) text += e.Bamei + "," + std::to_string(e.Count) + "\r\n";
  std::error_code ec;
  // The error code is not looked at; the answer comes from the write below alone.
  fs::create_directories(path.parent_path(), ec);
  return platform::WriteFileAtomically(path, platform::Utf8ToSjis(text), error);
}

std::vector<_UmaMasterInfo> SelectUMInfo(platform::Database& horse, const std::string& table, bool sire,
                                         const std::function<void(int, int, const std::string*)>& onRecord) {
  // The table name comes from a fixed pair, never from outside.
  const std::string name = table == "NU" ? "NU" : "UM";
  std::vector<_UmaMasterInfo> rows;
  int count = 0;
  {
    auto c = horse.Prepare("SELECT COUNT(*) FROM " + name);
    if (c.Step()) count = c.GetInt32(0);
  }
  // The column order here is what the numbered reads below rely on. The fixed row order also
  // settles which name CountHorseList meets last.
  auto q = horse.Prepare(
      "SELECT 血統登録番号, 競走馬抹消区分, 馬名, 繁殖登録番号父, 馬名父, 繁殖登録番号母父, 馬名母父 FROM " + name +
      " ORDER BY rowid");
  int index = 0;
  while (q.Step()) {
    ++index;
    const std::string kubun = q.GetText(1);
    std::int32_t code = 0;
    const auto r = std::from_chars(kubun.data(), kubun.data() + kubun.size(), code);
    const bool numeric = !kubun.empty() && r.ec == std::errc{} && r.ptr == kubun.data() + kubun.size();
    const std::string ketto = q.GetText(0);
    if (!numeric || code == 1 || ketto.rfind("21", 0) == 0) {
      // A skipped record still moves the progress on; the null name marks it as not taken.
      if (onRecord) onRecord(index, count, nullptr);
      continue;
    }
    _UmaMasterInfo u;
    u.KettoNum = q.GetInt64(0);
    u.MasshoKubun = code;
    u.Bamei = q.GetText(2);
    u.FNum = q.GetInt64(3);
    u.FBamei = q.GetText(4);
    u.MFNum = q.GetInt64(5);
    u.MFBamei = q.GetText(6);
    rows.push_back(std::move(u));
    // The pointer leads into `rows` and holds only during the call, since the next push_back may
    // move the elements.
    if (onRecord) onRecord(index, count, sire ? &rows.back().FBamei : &rows.back().MFBamei);
  }
  return rows;
}

void CountHorseList(const std::vector<_UmaMasterInfo>& horses, bool sire, std::vector<_ShukeiInfo>& list) {
  // Each number counts on its first entry; the index finds it without a walk over the whole
  // list for every horse of the master table.
  std::unordered_map<std::int64_t, std::size_t> index;
  // When a number occurs twice, try_emplace keeps the earlier position. Entries read from a file
  // all carry 0, so just the first of them is indexed.
  for (std::size_t i = 0; i < list.size(); ++i) index.try_emplace(list[i].HanshokuNum, i);
  for (const _UmaMasterInfo& h : horses) {
    const std::int64_t num = sire ? h.FNum : h.MFNum;
    const std::string& name = sire ? h.FBamei : h.MFBamei;
    const auto [at, added] = index.try_emplace(num, list.size());
    if (added) list.push_back(_ShukeiInfo{num, "", 0});
    // Taken after the push_back, which may move the list and would leave an earlier reference
    // dangling.
    _ShukeiInfo& e = list[at->second];
    e.Bamei = name;
    ++e.Count;
  }
}

namespace {

// The first character of a UTF-8 text.
std::string FirstChar(const std::string& s) {
  if (s.empty()) return "";
  const auto b = static_cast<unsigned char>(s[0]);
  // The lead byte gives the length: 0xE3, which starts the full-width katakana, shifts to 0xE and
  // means 3 bytes. A stray continuation byte counts as 1, and the cut below never runs past the
  // end.
  const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  return s.substr(0, std::min(n, s.size()));
}

// No character takes two bytes in Shift-JIS (ASCII and half-width katakana only).
bool SingleByteOnly(const std::string& s) {
  // An empty text passes.
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // U+FF61 .. U+FF9F: EF BD A1 .. EF BD BF, EF BE 80 .. EF BE 9F.
    if (b == 0xEF && i + 2 < s.size()) {
      const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
      if ((b1 == 0xBD && b2 >= 0xA1) || (b1 == 0xBE && b2 <= 0x9F)) {
        i += 3;
        continue;
      }
    }
    return false;
  }
  return true;
}

}  // namespace

bool MatchInitialFilter(const std::string& name, HorseInitial filter) {
  // Indexed by the enum's value, so the rows must follow the order of HorseInitial; the empty
  // first row holds the place of All.
  static const std::array<const char*, 11> rows = {
      "",
      "アイウエオヴ",
      "カキクケコガギグゲゴ",
      "サシスセソザジズゼゾ",
      "タチツテトダヂヅデド",
      "ナニヌネノ",
      "ハヒフヘホバビブベボパピプペポ",
      "マミムメモ",
      "ヤユヨ",
      "ラリルレロ",
      "ワヲン"};
  if (filter == HorseInitial::All) return true;
  if (filter == HorseInitial::Eiji) return SingleByteOnly(name);
  const std::string first = FirstChar(name);
  if (first.size() != 3) return false;  // every katakana above takes 3 bytes
  const std::string row = rows[static_cast<std::size_t>(filter)];
  // Steps of 3 bytes keep each comparison on a character boundary.
  for (std::size_t at = 0; at + 3 <= row.size(); at += 3)
    if (row.compare(at, 3, first) == 0) return true;
  return false;
}

std::vector<_ShukeiInfo> HorseListRows(const std::vector<_ShukeiInfo>& list, HorseInitial filter) {
  std::vector<_ShukeiInfo> rows;
  for (const _ShukeiInfo& e : list)
    if (MatchInitialFilter(e.Bamei, filter)) rows.push_back(e);
  // Names compare by their UTF-8 bytes, which is code point order; entries equal in both count and
  // name keep their list order.
  std::stable_sort(rows.begin(), rows.end(), [](const _ShukeiInfo& a, const _ShukeiInfo& b) {
    if (a.Count != b.Count) return a.Count > b.Count;
    return a.Bamei < b.Bamei;
  });
  return rows;
}

std::string FormatStageTime(std::int64_t ms) {
  if (ms < 0) ms = 0;
  char buf[32];
  // 65432 ms gives "01:05.432". Minutes do not roll over into hours: 6000000 ms gives
  // "100:00.000".
  std::snprintf(buf, sizeof buf, "%02lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return buf;
}
