// Odds of a race from the odds day files (one file per odds kind and race date, one raw record
// line per race) into the fixed odds tables, and the lookup of one combination.
//
// A day file is indexed once (where each line starts, and its race key) and the index kept while
// the file stays as it is, so the races of one day each read only their own line: a 3 MB file of
// 36 ３連単 lines is scanned once for its line ends, not once per race. A small day file that has
// settled (not written for a while) is also kept whole, so that a run over years of races asks
// the file system one question per race and odds kind (has the file changed?) instead of opening
// and reading it again.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "platform/AtomicFile.h"
#include "race/ClassRace.h"

namespace {

// The odds kinds O1 .. O6: record length and the process label of their error entries.
struct OddsKind {
  const char* name;
  const char* label;
};
constexpr std::array<OddsKind, 7> kKinds = {{
    {"", ""},
    {"O1", "RaceClass - 単複枠オッズ読込"},
    {"O2", "RaceClass - 馬連オッズ読込"},
    {"O3", "RaceClass - ワイドオッズ読込"},
    {"O4", "RaceClass - 馬単オッズ読込"},
    {"O5", "RaceClass - ３連複オッズ読込"},
    {"O6", "RaceClass - ３連単オッズ読込"},
}};

// Where a bet type's items stand in its record and how one item is laid out (1-based
// characters within the item).
struct ItemLayout {
  int kind;             // O1 .. O6
  std::size_t first;    // character of the record where item 1 starts
  std::size_t count;    // items
  std::size_t width;    // characters per item
  int numbers;          // horse or bracket numbers at the item's start
  std::size_t numberWidth;
  std::size_t oddsAt;   // lowest odds for 複勝 and ワイド
  std::size_t oddsWidth;
  std::size_t highAt;   // highest odds; 0 when the type has one odds field
  std::size_t popularityAt;
  std::size_t popularityWidth;
  std::int32_t nines;   // what an all-zeros odds field stands for
};
constexpr std::array<ItemLayout, 9> kLayouts = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 44, 28, 8, 1, 2, 3, 4, 0, 7, 2, 9999},           // 単勝
    {1, 268, 28, 12, 1, 2, 3, 4, 7, 11, 2, 9999},        // 複勝
    {1, 604, 36, 9, 2, 1, 3, 5, 0, 8, 2, 99999},         // 枠連
    {2, 41, 153, 13, 2, 2, 5, 6, 0, 11, 3, 999999},      // 馬連
    {3, 41, 153, 17, 2, 2, 5, 5, 10, 15, 3, 99999},      // ワイド
    {4, 41, 306, 13, 2, 2, 5, 6, 0, 11, 3, 999999},      // 馬単
    {5, 41, 816, 15, 3, 2, 7, 6, 0, 13, 3, 999999},      // ３連複
    {6, 41, 4896, 17, 3, 2, 7, 7, 0, 14, 4, 9999999},    // ３連単
}};

// A text with blanks beyond its end: a line shorter than its record reads as if filled up.
struct Padded {
  std::string_view text;
  char At(std::size_t pos1) const { return pos1 >= 1 && pos1 <= text.size() ? text[pos1 - 1] : ' '; }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

// A field read as a number: leading blanks, then digits only.
std::optional<std::int64_t> ReadNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  s.remove_prefix(i);
  if (!AllDigits(s) || s.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::int64_t NumberOr0(std::string_view s) { return ReadNumber(s).value_or(0); }

// Where each line of a day file starts, with its race key (racecourse code at characters
// 20-21 and race number at 26-27, read as numbers, 0 when not numbers), for the file as it was
// when indexed: its device, inode, size and modification time. An import replaces a day file
// by renaming a new one over it or rewrites it, which changes one of those, so a changed file
// is indexed again and never read through a stale index.
struct DayFileIndex {
  struct Line {
    std::int64_t course;
    std::int64_t raceNo;
    off_t offset;
    std::size_t length;  // without the line end (CR LF, LF or a lone CR)
  };
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  std::int64_t modified = 0;  // nanoseconds
  std::uint64_t used = 0;
  std::vector<Line> lines;
  // The whole file as it was indexed, when it is small and was settled then; empty otherwise.
  // Any later write or change of its times gives the file another status-change time (which
  // nobody can set back), so a copy never outlives the bytes it copies.
  std::string bytes;
  bool whole = false;
  std::int64_t changed = 0;  // status-change time of the copied file, nanoseconds

  static std::int64_t ModifiedOf(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  static std::int64_t ChangedOf(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  }
  bool Describes(const struct stat& st) const {
    return device == st.st_dev && inode == st.st_ino && size == st.st_size && modified == ModifiedOf(st);
  }
  bool KeptWholeAs(const struct stat& st) const { return whole && Describes(st) && changed == ChangedOf(st); }
};

// A day file up to this size is kept whole once settled: the odds kinds up to ３連複 (a
// central day's ３連複 file is about 450 KB), not the ３連単 ones.
constexpr off_t kKeepWhole = 1 << 20;

// A file last changed this long before it was read is settled: a later change gives it another
// status-change time, however coarse the file system's clock.
constexpr std::int64_t kSettledNs = 2'000'000'000;

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The race key of a line from its first characters (fewer than 27 when the line is shorter).
std::pair<std::int64_t, std::int64_t> RaceKeyOf(std::string_view head) {
  const Padded p{head};
  const char cc[2] = {p.At(20), p.At(21)};
  const char rr[2] = {p.At(26), p.At(27)};
  return {NumberOr0({cc, 2}), NumberOr0({rr, 2})};
}

// Indexes the open file `fd` by one pass over it in blocks. With `keep`, the file of `size` bytes
// is read in one block that stays in *keep (emptied when the file turned out to have another
// size). False with a message when it cannot be read.
bool IndexDayFile(int fd, DayFileIndex& index, std::string& message, std::string* keep = nullptr, off_t size = 0) {
  static thread_local std::vector<char> scratch(1 << 17);
  char* block = scratch.data();
  std::size_t blockSize = scratch.size();
  if (keep != nullptr) {
    // One byte more than the file: the read that fills the block is its last but one.
    keep->resize(static_cast<std::size_t>(size) + 1);
    block = keep->data();
    blockSize = keep->size();
  }
  index.lines.clear();
  constexpr std::size_t kKey = 27;
  char key[kKey];
  std::size_t keyLength = 0;
  off_t lineStart = 0;
  off_t at = 0;  // file offset of block[0]
  bool afterCR = false;  // the last line end was a CR: an LF right after it belongs to it
  const auto endLine = [&](off_t end) {
    const auto [course, raceNo] = RaceKeyOf(std::string_view(key, keyLength));
    index.lines.push_back({course, raceNo, lineStart, static_cast<std::size_t>(end - lineStart)});
  };
  for (;;) {
    const ssize_t n = ::pread(fd, block, blockSize, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      message = std::string("ファイルを読めません ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    const char* const begin = block;
    const char* p = begin;
    const char* const end = p + n;
    while (p < end) {
      if (keyLength < kKey) {
        while (p < end && keyLength < kKey && *p != '\n' && *p != '\r') key[keyLength++] = *p++;
        if (p == end) break;
      }
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>((nl ? nl : end) - p)));
      const char* stop = cr != nullptr ? cr : nl;
      if (stop == nullptr) {
        p = end;
        break;
      }
      const off_t stopAt = at + (stop - begin);
      if (!(*stop == '\n' && afterCR && stopAt == lineStart)) endLine(stopAt);
      afterCR = *stop == '\r';
      p = stop + 1;
      lineStart = at + (p - begin);
      keyLength = 0;
    }
    at += n;
  }
  // The last line has no line end.
  if (at > lineStart) endLine(at);
  if (keep != nullptr) keep->resize(at == size ? static_cast<std::size_t>(size) : 0);
  return true;
}

// The race's line of a day file: the first line whose racecourse code (characters 20-21) and
// race number (26-27) are the race's. The first read of a file indexes its lines (kept for the
// last few files, so the races of one day find their lines without scanning the file again);
// then only the race's line is read. False with a message when the file cannot be opened or
// read; `found` says whether the race has a line.
bool ReadRaceLine(const std::filesystem::path& path, std::int64_t course, std::int64_t raceNo, std::string& line,
                  bool& found, std::string& message, bool retry = true) {
  // A day holds eight day files (six odds kinds, central and local alike); a few days' worth
  // are kept.
  static thread_local std::array<DayFileIndex, 24> indexes;
  static thread_local std::uint64_t uses = 0;
  found = false;
  line.clear();
  const auto indexOf = [&]() -> DayFileIndex* {
    for (DayFileIndex& candidate : indexes) {
      if (candidate.size >= 0 && candidate.path == path.native()) return &candidate;
    }
    return nullptr;
  };
  const auto lineOf = [&](const DayFileIndex& index) -> const DayFileIndex::Line* {
    for (const DayFileIndex::Line& l : index.lines) {
      if (l.course == course && l.raceNo == raceNo) return &l;
    }
    return nullptr;
  };
  // A file kept whole and still as it was answers from memory.
  if (DayFileIndex* kept = indexOf(); kept != nullptr && kept->whole) {
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0 && kept->KeptWholeAs(now)) {
      kept->used = ++uses;
      const DayFileIndex::Line* hit = lineOf(*kept);
      if (hit == nullptr) return true;
      line.assign(kept->bytes, static_cast<std::size_t>(hit->offset), hit->length);
      found = true;
      return true;
    }
  }
  // Only a regular file is a day file: a FIFO or a folder in its place is refused at once.
  const int fd = platform::OpenDataFile(path);
  if (fd < 0) {
    const int error = errno;
    // No file (or no folder for it) is no failure: the race has no line. Anything else is
    // told as the file system tells it.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return true;
    message = ec ? "ファイルエラー " + ec.message() : std::string("ファイルを開けません ") + std::strerror(error);
    return false;
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    message = std::string("ファイルを読めません ") + std::strerror(errno);
    return false;
  }
  DayFileIndex* index = indexOf();
  if (index == nullptr || !index->Describes(st)) {
    if (index == nullptr) {
      index = &*std::min_element(indexes.begin(), indexes.end(),
                                 [](const DayFileIndex& a, const DayFileIndex& b) { return a.used < b.used; });
    }
    index->size = -1;  // unusable until indexed whole
    index->whole = false;
    const bool keep = st.st_size <= kKeepWhole && NowNs() - DayFileIndex::ChangedOf(st) >= kSettledNs;
    if (!IndexDayFile(fd, *index, message, keep ? &index->bytes : nullptr, st.st_size)) return false;
    index->path = path.native();
    index->device = st.st_dev;
    index->inode = st.st_ino;
    index->size = st.st_size;
    index->modified = DayFileIndex::ModifiedOf(st);
    // Kept whole only when the copy is the indexed file: unchanged since the first look.
    index->changed = DayFileIndex::ChangedOf(st);
    if (keep) {
      struct stat after {};
      index->whole = index->bytes.size() == static_cast<std::size_t>(st.st_size) && ::fstat(fd, &after) == 0;
      index->whole = index->whole && index->KeptWholeAs(after);
    }
    if (!index->whole) std::string().swap(index->bytes);
  }
  index->used = ++uses;
  const DayFileIndex::Line* hit = lineOf(*index);
  if (hit == nullptr) return true;
  // The line with its line end (none after the last line): the key and the end are checked
  // again, so that an index of a file changed within one tick of the clock is never trusted.
  const bool last = hit->offset + static_cast<off_t>(hit->length) >= st.st_size;
  line.resize(hit->length + (last ? 0 : 1));
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::pread(fd, line.data() + done, line.size() - done, hit->offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      message = std::string("ファイルを読めません ") + std::strerror(errno);
      index->size = -1;
      line.clear();
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool intact = done == line.size() && (last || line.back() == '\n' || line.back() == '\r') &&
                      std::memchr(line.data(), '\n', hit->length) == nullptr &&
                      std::memchr(line.data(), '\r', hit->length) == nullptr &&
                      RaceKeyOf(std::string_view(line).substr(0, std::min<std::size_t>(hit->length, 27))) ==
                          std::make_pair(course, raceNo);
  if (!intact) {
    index->size = -1;
    line.clear();
    if (retry) return ReadRaceLine(path, course, raceNo, line, found, message, false);
    message = "ファイルを読めません 読み込み中に変更されました";
    return false;
  }
  line.resize(hit->length);
  found = true;
  return true;
}

}  // namespace

void TRace::LogOddsFailure(int kind, const std::string& content, const std::string& extraDetail) const {
  if (ErrorLog == nullptr) return;
  std::string detail = RaceDetail();
  if (!extraDetail.empty()) detail += "\r\n" + extraDetail;
  ErrorLog->WriteError(kRaceException, kKinds[static_cast<std::size_t>(kind)].label, content, detail);
}

_OddsCell* TRace::CellOf(std::uint8_t b, std::uint8_t u1, std::uint8_t u2, std::uint8_t u3) {
  switch (b) {
    case 1:
      return OddsTansho.Find(u1);
    case 2:
      return OddsFukusho.Find(u1);
    case 3: {
      const auto [lo, hi] = SortPair(u1, u2);
      return OddsWakuren.Find(lo, hi);
    }
    case 4:
    case 5: {
      const auto [lo, hi] = SortPair(u1, u2);
      return b == 4 ? OddsUmaren.Find(lo, hi) : OddsWide.Find(lo, hi);
    }
    case 6:
      return OddsUmatan.Find(u1, u2);
    case 7: {
      const auto t = SortTriple(u1, u2, u3);
      return OddsSanrenpuku.Find(t[0], t[1], t[2]);
    }
    case 8:
      return OddsSanrentan.Find(u1, u2, u3);
    default:
      return nullptr;
  }
}

bool TRace::SetOddsCell(std::uint8_t bakenShubetsu, std::string_view item) {
  if (bakenShubetsu < 1 || bakenShubetsu > 8) return true;
  const ItemLayout& l = kLayouts[bakenShubetsu];
  // The item filled up with blanks to its width; the fields are views into it.
  std::array<char, 17> text;
  text.fill(' ');
  std::copy_n(item.begin(), std::min(item.size(), l.width), text.begin());
  const auto field = [&](std::size_t pos1, std::size_t width) { return std::string_view(text.data() + pos1 - 1, width); };
  if (!IsDigit(text[0])) return true;
  const std::string_view low = field(l.oddsAt, l.oddsWidth);
  if (!AllDigits(low)) return true;

  std::array<std::string_view, 3> numberText;
  std::array<std::int64_t, 3> numbers{};
  const std::string_view high = l.highAt != 0 ? field(l.highAt, l.oddsWidth) : std::string_view();
  const std::string_view popularity = field(l.popularityAt, l.popularityWidth);
  const auto fail = [&](const std::string& content) {
    std::string detail;
    for (int k = 0; k < l.numbers; ++k) detail.append(numberText[static_cast<std::size_t>(k)]).append("\r\n");
    detail.append(low).append("\r\n");
    if (l.highAt != 0) detail.append(high).append("\r\n");
    detail.append(popularity).append("\r\n").append(item);
    LogOddsFailure(l.kind, content, detail);
    Hatsubai[bakenShubetsu] = 0;
    return false;
  };
  const auto notNumber = [](std::string_view f) { return "変換エラー '" + std::string(f) + "' は数値ではありません"; };

  for (int k = 0; k < l.numbers; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    numberText[i] = field(1 + i * l.numberWidth, l.numberWidth);
    const auto n = ReadNumber(numberText[i]);
    if (!n) return fail(notNumber(numberText[i]));
    numbers[i] = *n;
  }
  if (bakenShubetsu == 7 && (numbers[0] == 0 || numbers[1] == 0 || numbers[2] == 0)) return true;

  std::optional<std::int32_t> odds;
  const std::int32_t lowValue = static_cast<std::int32_t>(*ReadNumber(low));
  if (lowValue == 0) {
    odds = l.nines;
  } else if (l.highAt == 0) {
    odds = lowValue;
  } else {
    const std::uint8_t rule = Config == nullptr ? 0
                              : bakenShubetsu == 2 ? Config->DenmaFukushoTekiyo
                                                   : Config->DenmaWideTekiyo;
    if (rule == 1 || rule == 2) {
      const auto highValue = ReadNumber(high);
      if (!highValue) return fail(notNumber(high));
      odds = rule == 1 ? static_cast<std::int32_t>((lowValue + *highValue) / 2)
                       : static_cast<std::int32_t>(*highValue);
    } else if (rule == 0) {
      odds = lowValue;
    }
  }
  std::optional<std::int64_t> ninki;
  if (bakenShubetsu == 1) {
    ninki = ReadNumber(popularity);
    if (!ninki) return fail(notNumber(popularity));
  }

  // The numbers stand as the file gives them; one outside the table is refused whole.
  const auto clip = [](std::int64_t n) { return static_cast<std::uint8_t>(std::min<std::int64_t>(n, 255)); };
  _OddsCell* cell = nullptr;
  const bool fits = numbers[0] <= 255 && numbers[1] <= 255 && numbers[2] <= 255;
  if (fits) {
    const std::uint8_t a = clip(numbers[0]), b = clip(numbers[1]), c = clip(numbers[2]);
    switch (bakenShubetsu) {
      case 1: cell = OddsTansho.Find(a); break;
      case 2: cell = OddsFukusho.Find(a); break;
      case 3: cell = OddsWakuren.Find(a, b); break;
      case 4: cell = OddsUmaren.Find(a, b); break;
      case 5: cell = OddsWide.Find(a, b); break;
      case 6: cell = OddsUmatan.Find(a, b); break;
      case 7: cell = OddsSanrenpuku.Find(a, b, c); break;
      case 8: cell = OddsSanrentan.Find(a, b, c); break;
      default: break;
    }
  }
  if (cell == nullptr) return fail("範囲エラー 組番がオッズ表の範囲外です");
  if (odds) cell->Odds = *odds;
  if (ninki) cell->Ninki = static_cast<std::int32_t>(*ninki);
  return true;
}

int TRace::ReadOdds(int kind, std::uint8_t bakenShubetsu, bool isJRA) {
  // The sale flags this reader owns go off before the search.
  if (kind == 1) {
    Hatsubai[1] = Hatsubai[2] = Hatsubai[3] = 0;
  } else {
    Hatsubai[static_cast<std::size_t>(kind + 2)] = 0;
  }
  if (!KaisaiDate.ok()) return kRaceOk;  // no date, no day file

  char name[32];
  std::snprintf(name, sizeof name, "%04d/%02u%02u.DAT", static_cast<int>(KaisaiDate.year()),
                static_cast<unsigned>(KaisaiDate.month()), static_cast<unsigned>(KaisaiDate.day()));
  const std::string dir = Config != nullptr ? Config->DatabaseDir : std::string();
  const std::filesystem::path path =
      dir + (isJRA ? "JRA/" : "NAR/") + kKinds[static_cast<std::size_t>(kind)].name + "/" + name;
  static thread_local std::string raceLine;
  bool found = false;
  std::string message;
  if (!ReadRaceLine(path, NumberOr0(KeibajoCode), static_cast<std::int64_t>(RaceNo), raceLine, found, message)) {
    LogOddsFailure(kind, message, path.string());
    return kRaceFailure;
  }
  if (!found) return kRaceOk;
  const Padded line{raceLine};

  // Items of one bet type. A failed item is logged and skipped, except for 単勝, where it
  // ends the read: false then.
  const auto items = [&](std::uint8_t b) {
    const ItemLayout& l = kLayouts[b];
    std::array<char, 17> buffer{};
    for (std::size_t i = 0; i < l.count; ++i) {
      const std::size_t at = l.first + i * l.width;
      if (line.At(at) == ' ') continue;  // an empty slot
      for (std::size_t k = 0; k < l.width; ++k) buffer[k] = line.At(at + k);
      if (!SetOddsCell(b, std::string_view(buffer.data(), l.width)) && b == 1) return false;
    }
    return true;
  };

  if (kind == 1) {
    Hatsubai[1] = line.At(40) == '7';
    Hatsubai[2] = line.At(41) == '7';
    Hatsubai[3] = line.At(42) == '7';
    OddsDataKubun = std::string(1, line.At(3));
    if (Hatsubai[1] == 0) return kRaceOk;
    if ((bakenShubetsu == 0 || bakenShubetsu == 1) && line.At(40) == '7' && !items(1)) return kRaceFailure;
    if ((bakenShubetsu == 0 || bakenShubetsu == 2) && line.At(41) == '7') items(2);
    if ((bakenShubetsu == 0 || bakenShubetsu == 3) && line.At(42) == '7') items(3);
    SetOddsNinki();
    return kRaceOk;
  }
  const std::uint8_t b = static_cast<std::uint8_t>(kind + 2);
  Hatsubai[b] = line.At(40) == '7';
  if (Hatsubai[b] == 0) return kRaceOk;
  items(b);
  return kRaceOk;
}

int TRace::ReadOddsO1(std::uint8_t bakenShubetsu, std::uint8_t isJRA) {
  return ReadOdds(1, bakenShubetsu, isJRA != 0);
}
int TRace::ReadOddsO2(std::uint8_t isJRA) { return ReadOdds(2, 4, isJRA != 0); }
int TRace::ReadOddsO3(std::uint8_t isJRA) { return ReadOdds(3, 5, isJRA != 0); }
int TRace::ReadOddsO4(std::uint8_t isJRA) { return ReadOdds(4, 6, isJRA != 0); }
int TRace::ReadOddsO5(std::uint8_t isJRA) { return ReadOdds(5, 7, isJRA != 0); }
int TRace::ReadOddsO6(std::uint8_t isJRA) { return ReadOdds(6, 8, isJRA != 0); }

namespace {

int LoadAll(TRace& race, std::uint8_t isJRA) {
  if (race.ReadOddsO1(0, isJRA) != kRaceOk) return kRaceFailure;
  if (!race.IsOddsLoaded()) return kRaceNotFound;
  if (race.ReadOddsO2(isJRA) != kRaceOk || race.ReadOddsO3(isJRA) != kRaceOk || race.ReadOddsO4(isJRA) != kRaceOk ||
      race.ReadOddsO5(isJRA) != kRaceOk || race.ReadOddsO6(isJRA) != kRaceOk)
    return kRaceFailure;
  return kRaceOk;
}

int LoadOne(TRace& race, std::uint8_t bakenShubetsu, std::uint8_t isJRA) {
  switch (bakenShubetsu) {
    case 1:
    case 2:
    case 3:
      return race.ReadOddsO1(bakenShubetsu, isJRA);
    case 4: return race.ReadOddsO2(isJRA);
    case 5: return race.ReadOddsO3(isJRA);
    case 6: return race.ReadOddsO4(isJRA);
    case 7: return race.ReadOddsO5(isJRA);
    case 8: return race.ReadOddsO6(isJRA);
    default: return kRaceFailure;
  }
}

}  // namespace

int TRace::LoadOddsJRA() { return LoadAll(*this, 1); }
int TRace::LoadOddsNAR() { return LoadAll(*this, 0); }
int TRace::LoadBakenOddsJRA(std::uint8_t bakenShubetsu) { return LoadOne(*this, bakenShubetsu, 1); }
int TRace::LoadBakenOddsNAR(std::uint8_t bakenShubetsu) { return LoadOne(*this, bakenShubetsu, 0); }

bool TRace::GetOdds(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3,
                    std::string& kaimeText, double& odds, double& ritsu) {
  // A bet type without a table chooses no cell: the odds and the rate stay as the caller gave
  // them, and there is no combination text.
  if (bakenShubetsu < 1 || bakenShubetsu > 8) {
    kaimeText.clear();
    return true;
  }
  const _OddsCell* cell = CellOf(bakenShubetsu, uma1, uma2, uma3);
  if (cell == nullptr) {
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(kRaceException, "RaceClass - オッズ参照関数", "組番がオッズ表の範囲外です",
                           RaceDetail() + "\r\n賭式 = " + KakeshikiToName(bakenShubetsu) + "\r\n目 = " +
                               std::to_string(uma1) + "," + std::to_string(uma2) + "," + std::to_string(uma3));
    return false;
  }
  odds = cell->Odds / 10.0;
  ritsu = static_cast<double>(cell->Ritsu) / 10000.0;
  kaimeText = FormatKaime(bakenShubetsu, uma1, uma2, uma3);
  return true;
}
