/*
 * Expands a betting ticket into the single combinations it buys and settles a history line against
 * the payouts and refunds of its race. ExpandKaime turns the three place bitmaps into number lists
 * and passes them to the expander of the bet type, which fills a TKaimeMatrix. JudgeTohyoLine
 * splits a line, expands its ticket into the judge's own matrix, looks the race up and counts paid
 * and refunded cells, so the matrix must be filled before anything is counted. The last race
 * lookup is kept between calls, which pays off when lines of one race follow each other. The
 * remaining functions build the display names of a ticket.
 */
#include "voting/UnitShushiKanri.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"

namespace {

constexpr const char* kProcessExpand = "投票履歴 - 買い目展開";
constexpr const char* kProcessJudge = "投票履歴 - 的中判定";

// Expansion and judging run once per line of a search, over files that may be damaged: what
// fails is logged, never shown line by line (the reader of the files tells the user once).
void LogError(const char* process, const std::string& message) {
  // Without a log object the message is dropped, so expansion and judging also work before one
  // exists.
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, process, message, "");
}

using Numbers = std::vector<int>;

// The numbers set in characters 1 .. 18 of a bitmap, ascending; `limit` cuts them (8 for 枠連).
Numbers SetNumbers(const std::string& flag, int limit) {
  Numbers out;
  for (int n = 1; n <= 18 && static_cast<std::size_t>(n) <= flag.size(); ++n) {
    if (flag[static_cast<std::size_t>(n - 1)] == '1' && n <= limit) out.push_back(n);
  }
  return out;
}
// Counts without the frame limit of SetNumbers, so for 枠連 the count can be larger than the list
// made from the same bitmap.
int CountSet(const std::string& flag) {
  int c = 0;
  for (std::size_t i = 0; i < 18 && i < flag.size(); ++i) c += flag[i] == '1' ? 1 : 0;
  return c;
}

// Unordered bets are stored ascending, so 5-2 and 2-5 land in the same cell and count as one
// point.
void SetSorted2(TKaimeMatrix& m, int i, int j) { m.Set(std::min(i, j), std::max(i, j), 0); }
void SetSorted3(TKaimeMatrix& m, int i, int j, int k) {
  std::array<int, 3> v{i, j, k};
  std::sort(v.begin(), v.end());
  m.Set(v[0], v[1], v[2]);
}
void SetAllOrders(TKaimeMatrix& m, int i, int j, int k) {
  std::array<int, 3> v{i, j, k};
  // next_permutation returns false once it wraps round to ascending order, so only a sorted start
  // visits all orders: three different numbers give six cells.
  std::sort(v.begin(), v.end());
  do m.Set(v[0], v[1], v[2]);
  while (std::next_permutation(v.begin(), v.end()));
}
bool Different(int i, int j, int k) { return i != j && j != k && i != k; }

// 枠連 (frames, the same frame twice allowed, the formation's partners in the second and third
// places, the one-axis method on the first frame of several), 馬連 and ワイド.
void ExpandPairs(TKaimeMatrix& m, bool waku, int method, int c1, int c2, int c3, const Numbers& p1,
                 const Numbers& p2, const Numbers& p3) {
  // Outside 枠連 a number paired with itself is no bet and is dropped here, so the cases below need
  // not test for it.
  const auto put = [&](int i, int j) {
    if (waku || i != j) SetSorted2(m, i, j);
  };
  switch (method) {
    case 0:
      if (c1 == 1 && c2 == 1) put(p1[0], p2[0]);
      break;
    // Places 1,2 and 2,3 give 1-2, 1-3 and 2-3 for 馬連; 枠連 also keeps 2-2. Pairs reached twice,
    // such as 1-2 and 2-1, collapse in the matrix.
    case 1:
      if (c1 < 1 || c2 < 1) break;
      for (int i : p1) {
        for (int j : p2) put(i, j);
        if (waku)
          for (int j : p3) put(i, j);
      }
      break;
    case 2:
      if (c1 < 2) break;
      // p1 is ascending and b starts after a, so each pair is already sorted and comes up once:
      // four numbers give six pairs. A box therefore never holds the same frame twice.
      for (std::size_t a = 0; a < p1.size(); ++a)
        for (std::size_t b = a + 1; b < p1.size(); ++b) m.Set(p1[a], p1[b], 0);
      break;
    case 3:
      if ((waku ? c1 < 1 : c1 != 1) || c3 < 1) break;
      for (int j : p3) put(p1[0], j);
      break;
    default:
      break;
  }
}

void ExpandUmatan(TKaimeMatrix& m, int method, bool multi, int c1, int c2, int c3, const Numbers& p1,
                  const Numbers& p2, const Numbers& p3) {
  // Order matters here: cell (i, j) means i first and j second, and `both` adds the reverse
  // finish.
  const auto pair = [&](int i, int j, bool both) {
    m.Set(i, j, 0);
    if (both) m.Set(j, i, 0);
  };
  switch (method) {
    case 0:
      if (c1 == 1 && c2 == 1 && p1[0] != p2[0]) pair(p1[0], p2[0], multi);
      break;
    case 1:
      if (c1 < 1 || c2 < 1) break;
      for (int i : p1)
        for (int j : p2)
          if (i != j) pair(i, j, multi);
      break;
    case 2:
      if (c1 < 2) break;
      // A box buys both orders of each pair, whatever the マルチ flag says: three horses give six
      // points.
      for (std::size_t a = 0; a < p1.size(); ++a)
        for (std::size_t b = a + 1; b < p1.size(); ++b) pair(p1[a], p1[b], true);
      break;
    case 3:
    case 4:
    case 9:
      if (c1 != 1 || c3 < 1) break;
      // With axis 3 and partner 5, method 3 sets 3-5, method 4 sets 5-3 and method 9 sets both.
      // The axis is skipped when it also appears among its partners.
      for (int j : p3) {
        if (j == p1[0]) continue;
        if (method == 3) pair(p1[0], j, multi);
        if (method == 4) pair(j, p1[0], multi);
        if (method == 9) pair(p1[0], j, true);
      }
      break;
    default:
      break;
  }
}

void ExpandSanrenpuku(TKaimeMatrix& m, int method, int c1, int c2, int c3, const Numbers& p1, const Numbers& p2,
                      const Numbers& p3) {
  switch (method) {
    case 0:
      if (c1 == 1 && c2 == 1 && c3 == 1 && Different(p1[0], p2[0], p3[0])) SetSorted3(m, p1[0], p2[0], p3[0]);
      break;
    case 1:
      if (c1 < 1 || c2 < 1 || c3 < 1) break;
      // Sorting merges the orders of one trio: places 1,2 / 1,2 / 3 reach 1-2-3 and 2-1-3 but set
      // a single cell. Picks that repeat a horse are dropped.
      for (int i : p1)
        for (int j : p2)
          for (int k : p3)
            if (Different(i, j, k)) SetSorted3(m, i, j, k);
      break;
    case 2:
      if (c1 < 3) break;
      for (std::size_t a = 0; a < p1.size(); ++a)
        for (std::size_t b = a + 1; b < p1.size(); ++b)
          for (std::size_t c = b + 1; c < p1.size(); ++c) m.Set(p1[a], p1[b], p1[c]);
      break;
    case 3:
      if (c1 != 1 || c3 < 2) break;
      // The axis is joined with each pair of partners, so four partners other than the axis give
      // six trios.
      for (std::size_t a = 0; a < p3.size(); ++a)
        for (std::size_t b = a + 1; b < p3.size(); ++b)
          if (Different(p1[0], p3[a], p3[b])) SetSorted3(m, p1[0], p3[a], p3[b]);
      break;
    case 6:
      // Both axes are fixed, one in the first and one in the second bitmap, and each partner
      // completes one trio.
      if (c1 != 1 || c2 != 1 || c3 < 1) break;
      for (int k : p3)
        if (Different(p1[0], p2[0], k)) SetSorted3(m, p1[0], p2[0], k);
      break;
    default:
      break;
  }
}

void ExpandSanrentan(TKaimeMatrix& m, int method, bool multi, int c1, int c2, int c3, const Numbers& p1,
                     const Numbers& p2, const Numbers& p3) {
  // One ordered combination, or all its orders with マルチ.
  const auto put = [&](int a, int b, int c, bool all) {
    if (!Different(a, b, c)) return;
    if (all) {
      SetAllOrders(m, a, b, c);
    } else {
      m.Set(a, b, c);
    }
  };
  switch (method) {
    case 0:
      if (c1 == 1 && c2 == 1 && c3 == 1) put(p1[0], p2[0], p3[0], multi);
      break;
    case 1:
      if (c1 < 1 || c2 < 1 || c3 < 1) break;
      for (int i : p1)
        for (int j : p2)
          for (int k : p3) put(i, j, k, multi);
      break;
    case 2:
      if (c1 < 3) break;
      // Each trio is taken once and set in all six orders, so four horses give 4 x 6 = 24 points.
      for (std::size_t a = 0; a < p1.size(); ++a)
        for (std::size_t b = a + 1; b < p1.size(); ++b)
          for (std::size_t c = b + 1; c < p1.size(); ++c) put(p1[a], p1[b], p1[c], true);
      break;
    case 3:
    case 4:
    case 5:
    case 9:
      if (c1 != 1 || c3 < 2) break;
      // Each pair of partners is visited once, so the fixed-place methods put both orders of the
      // pair. With axis 1 and partners 2 and 3, method 3 sets 1-2-3 and 1-3-2, method 4 sets 2-1-3
      // and 3-1-2, method 5 sets 2-3-1 and 3-2-1. With マルチ both calls produce the same six cells,
      // which the matrix counts once.
      for (std::size_t a = 0; a < p3.size(); ++a) {
        for (std::size_t b = a + 1; b < p3.size(); ++b) {
          const int i = p1[0], j = p3[a], k = p3[b];
          if (!Different(i, j, k)) continue;
          const bool all = method == 9 || multi;
          if (method == 3) put(i, j, k, all), put(i, k, j, all);
          if (method == 4) put(j, i, k, all), put(k, i, j, all);
          if (method == 5) put(j, k, i, all), put(k, j, i, all);
          if (method == 9) put(i, j, k, true);
        }
      }
      break;
    case 6:
    case 7:
    case 8:
    case 10:
      if (c1 != 1 || c2 != 1 || c3 < 1) break;
      // With axes 1 and 2 and partner 3, method 6 sets 1-2-3, method 7 sets 1-3-2, method 8 sets
      // 3-1-2 and method 10 all six orders. `put` drops a partner equal to an axis.
      for (int k : p3) {
        const int i = p1[0], j = p2[0];
        if (method == 6) put(i, j, k, multi);
        if (method == 7) put(i, k, j, multi);
        if (method == 8) put(k, i, j, multi);
        if (method == 10) put(i, j, k, true);
      }
      break;
    default:
      break;
  }
}

// Accepts only text that is a number from end to end: from_chars skips no blanks, and leftover
// characters or a value too large for T throw. A minus sign passes for signed types, so callers
// check the range themselves.
template <class T>
T ParseField(const std::string& text, const char* what) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) {
    throw std::runtime_error(std::string("'") + text + "' is not a valid integer value (" + what + ")");
  }
  return value;
}

}  // namespace

void ExpandKaime(TKaimeMatrix& m, std::uint8_t bakenShubetsu, std::string_view hoshiki, std::uint8_t multi,
                 const std::array<std::string, 3>& flags) {
  // Cleared before anything can return or throw, so no cell of the previous ticket survives into
  // this one.
  m.Clear();
  try {
    // The expanders test these counts before they index the lists. Frames 3 and 9 give c1 = 2 but
    // p1 = {3}, so a single bet is refused although one usable number is left. Frame 9 alone gives
    // c1 = 1 with an empty p1, where p1[0] would read past the end; the check below stops that.
    const int c1 = CountSet(flags[0]), c2 = CountSet(flags[1]), c3 = CountSet(flags[2]);
    const int limit = bakenShubetsu == 3 ? 8 : 18;
    const Numbers p1 = SetNumbers(flags[0], limit), p2 = SetNumbers(flags[1], limit), p3 = SetNumbers(flags[2], limit);
    // A bitmap counted with a number beyond the frames holds none the expansion can use.
    if ((c1 > 0 && p1.empty()) || (c2 > 0 && p2.empty()) || (c3 > 0 && p3.empty())) return;
    const int method = HoshikiCodeToNumber(hoshiki);
    const bool isMulti = multi == 1;
    switch (bakenShubetsu) {
      // 単勝 and 複勝 ignore the method and need exactly one horse, stored with zeros in the other two
      // places.
      case 1:
      case 2:
        if (c1 == 1) m.Set(p1[0], 0, 0);
        break;
      case 3:
      case 4:
      case 5:
        ExpandPairs(m, bakenShubetsu == 3, method, c1, c2, c3, p1, p2, p3);
        break;
      case 6:
        ExpandUmatan(m, method, isMulti, c1, c2, c3, p1, p2, p3);
        break;
      case 7:
        ExpandSanrenpuku(m, method, c1, c2, c3, p1, p2, p3);
        break;
      case 8:
        ExpandSanrentan(m, method, isMulti, c1, c2, c3, p1, p2, p3);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    LogError(kProcessExpand, e.what());
  }
}

// ---- Hit judging -----------------------------------------------------------------------------------

bool CutPlainTohyoLine(std::string_view line, TTohyoLineFields& fields) {
  std::size_t n = 0;
  std::size_t start = 0;
  // Fields past the 24th are counted but not kept, so Count can exceed the size of F and callers
  // must compare the two.
  const auto comma = [&](std::size_t at) {
    if (n < fields.F.size()) fields.F[n] = line.substr(start, at - start);
    ++n;
    start = at + 1;
  };
  const char* const p = line.data();
  const std::size_t size = line.size();
  std::size_t i = 0;
  // Only on a little-endian machine is the lowest byte of the word the earliest character, which
  // the bit scan below relies on to meet commas in order.
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: a byte-wise loop mispredicts its branch at nearly every comma.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kLow = 0x7F7F7F7F7F7F7F7FULL;
    // The high bit of every byte of `word` that is `c`, and no other bit.
    const auto bytesOf = [](std::uint64_t word, unsigned char c) {
      // A matching byte becomes zero. Adding 0x7F to the low seven bits of a byte sets its high
      // bit unless they are all zero, and the sum is at most 0xFE, so nothing carries into the
      // next byte and there are no false matches.
      const std::uint64_t t = word ^ (kOnes * c);
      return ~(((t & kLow) + kLow) | t | kLow);
    };
    // Quotes and blanks are looked for once over the line (memchr is faster still).
    if (std::memchr(p, '"', size) != nullptr || std::memchr(p, ' ', size) != nullptr) return false;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      // The mark of byte k is bit 8k + 7, so dividing by 8 gives k: a comma in byte 2 sets bit 23,
      // and 23 / 8 = 2. `commas & (commas - 1)` clears the mark just handled.
      for (std::uint64_t commas = bytesOf(word, ','); commas != 0; commas &= commas - 1) {
        comma(i + static_cast<std::size_t>(std::countr_zero(commas)) / 8);
      }
    }
  }
  // Takes the last bytes that do not fill a word, or the whole line where the word loop is not
  // compiled in; there the quote and blank test happens only here.
  for (; i < size; ++i) {
    const char c = p[i];
    if (c == '"' || c == ' ') return false;
    if (c == ',') comma(i);
  }
  // The text after the last comma is a field too, even when empty, so n commas make n + 1 fields.
  if (n < fields.F.size()) fields.F[n] = line.substr(start);
  fields.Count = n + 1;
  return true;
}

std::vector<std::string> SplitTohyoLine(const std::string& line) {
  TTohyoLineFields cut;
  if (line.empty() || !CutPlainTohyoLine(line, cut)) return SplitCommaText(line);
  if (cut.Count <= cut.F.size()) {
    return std::vector<std::string>(cut.F.begin(), cut.F.begin() + static_cast<std::ptrdiff_t>(cut.Count));
  }
  // The cut keeps only 24 views, so a longer line is split again from the start to keep its
  // further fields.
  std::vector<std::string> f;
  f.reserve(cut.Count);
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    f.emplace_back(line, start, comma == std::string::npos ? std::string::npos : comma - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return f;
}

namespace {

// A line of 24 plain fields (no quotes, no blanks) judged already: nothing to do, and no need
// to split it. Repeated searches over old periods read mostly such lines.
bool IsPlainJudgedLine(const std::string& line) {
  TTohyoLineFields cut;
  // Exactly 24 fields are needed because a shorter line still has to be padded. A line with an
  // empty field takes the long way through SplitTohyoLine and JoinCommaText instead of being
  // returned as it is.
  if (!CutPlainTohyoLine(line, cut) || cut.Count != 24 || cut.F[17] != "1") return false;
  return std::none_of(cut.F.begin(), cut.F.end(), [](std::string_view f) { return f.empty(); });
}

}  // namespace

// Works on a split copy: parse, expand, fill in points and purchase, find the race, count.
// Everything that throws ends in the catch below, which returns the line as it came, so changes
// made to the copy by then are lost on purpose.
std::string TTohyoJudge::JudgeTohyoLine(const std::string& line, std::string* unreadable) {
  if (IsPlainJudgedLine(line)) return line;
  try {
    std::vector<std::string> f = SplitTohyoLine(line);
    if (f.size() <= 10 || f[10].empty()) return line;
    while (f.size() < 24) f.emplace_back("0");
    if (f[17] == "1") return JoinCommaText(f);

    // `date` here and `bitmaps` below refer into f, so f must not grow after this point; the
    // padding to 24 fields has to stay above.
    const std::string& date = f[5];
    platform::Date raceDate{};
    if (!YmdToDate(date, raceDate)) throw std::runtime_error("'" + date + "' is not a valid date");
    const auto bakenShubetsu = ParseField<int>(f[8], "bet type");
    const auto units = ParseField<std::int64_t>(f[12], "units");
    if (units < 0 || units > 99999) throw std::runtime_error("'" + f[12] + "' is not a valid number of units");
    const std::string& bitmaps = f[10];
    const std::array<std::string, 3> flags{bitmaps.substr(0, 18), bitmaps.size() > 18 ? bitmaps.substr(18, 18) : "",
                                           bitmaps.size() > 36 ? bitmaps.substr(36, 18) : ""};
    const std::uint8_t multi = f[11] == "1" ? 1 : 0;
    // A type outside 0 .. 255 becomes 0, which expands to nothing; a bare cast would wrap 259 to 3
    // and judge the ticket as 枠連.
    const std::uint8_t type = bakenShubetsu >= 0 && bakenShubetsu <= 255 ? static_cast<std::uint8_t>(bakenShubetsu) : 0;
    // Needed even when the points are already filled in, because hits and refunds are read from
    // this matrix.
    ExpandKaime(matrix_, type, f[9], multi, flags);

    if (f[15] == "0") {
      // A 通常 line buys its one combination, both orders of it with マルチ.
      const std::int64_t cells = matrix_.Count();
      // At least one point is charged for a 通常 ticket even when the expansion set no cell, as with
      // bet type 9. Four points at 5 units cost 5 x 4 x 100 = 2,000 yen.
      const std::int64_t points = f[9] == "0" ? std::max<std::int64_t>(1, cells) : cells;
      f[15] = std::to_string(points);
      f[16] = std::to_string(units * points * 100);
    }

    const std::string key = date + f[6] + f[7];
    // Date, course and race number name the race. After -999 the key is not kept, so the next line
    // of the same race tries the lookup again, while a found race or a -902 is reused.
    if (!haveKey_ || key != lastKey_) {
      const auto raceNo = ParseField<int>(f[7], "race number");
      if (raceNo < 0 || raceNo > 255) throw std::runtime_error("'" + f[7] + "' is not a valid race number");
      lastSeek_ = haito_.SeekHaraimodoshi(f[6], static_cast<std::uint8_t>(raceNo), raceDate);
      lastKey_ = key;
      haveKey_ = lastSeek_ != -999;
    }
    // No payout row yet: the mark in field 17 stays as it was, so a later read judges the line
    // again, but points and purchase are already kept.
    if (lastSeek_ == -902) return JoinCommaText(f);
    if (lastSeek_ != 0) return line;  // the lookup failed and logged it

    std::int64_t hits = 0, payout = 0, refunds = 0;
    // Other types skip payouts and refunds and are marked judged with zeros.
    if (type >= 1 && type <= 8) {
      for (const THaito::Paid& paid : haito_.GetPaidList(type)) {
        const auto [a, b, c] = paid.Numbers;
        // Payout numbers are looked up in the order they come, so for unordered types they match
        // only when ascending, as the expansion stores them.
        if (matrix_.Get(a, b, c)) {
          ++hits;
          // A unit is 100 yen and Yen is paid per 100 yen, so 1,230 yen at 5 units pays 6,150.
          payout += static_cast<std::int64_t>(paid.Yen) * units;
        }
      }
      const THaito::Henkan& h = haito_.GetHenkan();
      if (h.Flag[type]) {
        // The matrix holds numbers up to 18, so a larger field is cut to that.
        const int n = std::min<int>(h.TorokuTosu, 18);
        const auto uma = [&](int x) { return x >= 1 && x <= 28 && h.Umaban[static_cast<std::size_t>(x)]; };
        switch (type) {
          case 1:
          case 2:
            // Read from the first bitmap, not from the matrix; places past the end of a short
            // bitmap count as not bought.
            for (int x = 1; x <= n; ++x) refunds += uma(x) && flags[0].size() >= static_cast<std::size_t>(x) && flags[0][static_cast<std::size_t>(x - 1)] == '1';
            break;
          // Starts at j = i because a same-frame pair is a real bet. It has its own refund mark,
          // while a mixed pair is refunded when either frame is marked.
          case 3:
            for (int i = 1; i <= 8; ++i)
              for (int j = i; j <= 8; ++j)
                if (matrix_.Get(i, j, 0))
                  refunds += i == j ? h.Dowaku[static_cast<std::size_t>(i)]
                                    : (h.Wakuban[static_cast<std::size_t>(i)] || h.Wakuban[static_cast<std::size_t>(j)]);
            break;
          case 4:
          case 5:
            if (n < 2) break;
            // Only i < j is visited, as the cells are ascending. A combination adds one refund
            // however many of its horses are marked.
            for (int i = 1; i <= n; ++i)
              for (int j = i + 1; j <= n; ++j) refunds += matrix_.Get(i, j, 0) && (uma(i) || uma(j));
            break;
          case 6:
            // Both orders are separate bets and are visited separately; i == j adds nothing
            // because the expansion never sets such a cell.
            for (int i = 1; i <= n; ++i)
              for (int j = 1; j <= n; ++j) refunds += matrix_.Get(i, j, 0) && (uma(i) || uma(j));
            break;
          case 7:
            if (n < 3) break;
            for (int i = 1; i <= n; ++i)
              for (int j = i + 1; j <= n; ++j)
                for (int k = j + 1; k <= n; ++k) refunds += matrix_.Get(i, j, k) && (uma(i) || uma(j) || uma(k));
            break;
          case 8:
            for (int i = 1; i <= n; ++i)
              for (int j = 1; j <= n; ++j)
                for (int k = 1; k <= n; ++k) refunds += matrix_.Get(i, j, k) && (uma(i) || uma(j) || uma(k));
            break;
          default:
            break;
        }
      }
    }
    // From here on later reads leave the result alone, since both this function and
    // IsPlainJudgedLine return early on this mark.
    f[17] = "1";
    f[18] = std::to_string(hits);
    f[19] = std::to_string(payout);
    f[20] = std::to_string(refunds);
    f[21] = std::to_string(refunds * 100 * units);
    return JoinCommaText(f);
  } catch (const std::exception& e) {
    if (unreadable != nullptr) {
      *unreadable = e.what();
    } else {
      LogError(kProcessJudge, e.what());
    }
    return line;
  }
}

// ---- Names -------------------------------------------------------------------------------------------

std::string BakenShubetsuName(std::uint8_t bakenShubetsu) {
  static const char* const kNames[9] = {"", "単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};
  return bakenShubetsu <= 8 ? kNames[bakenShubetsu] : "";
}

std::string GetHoshikiName(std::uint8_t bakenShubetsu, std::string_view hoshiki) {
  // Columns: 枠連/馬連/ワイド, 馬単, ３連複, ３連単; rows: the method codes "1" .. "9", "A".
  struct Row {
    const char* code;
    const char* names[4];
  };
  static const Row kRows[] = {
      {"1", {"ﾌｫｰﾒｰｼｮﾝ", "ﾌｫｰﾒｰｼｮﾝ", "ﾌｫｰﾒｰｼｮﾝ", "ﾌｫｰﾒｰｼｮﾝ"}},
      {"2", {"BOX", "BOX", "BOX", "BOX"}},
      {"3", {"流し", "1着流し", "軸1頭流し", "1着流し"}},
      {"4", {"", "2着流し", "", "2着流し"}},
      {"5", {"", "", "", "3着流し"}},
      {"6", {"", "", "軸2頭流し", "1-2着流し"}},
      {"7", {"", "", "", "1-3着流し"}},
      {"8", {"", "", "", "2-3着流し"}},
      {"9", {"", "軸1頭流しマルチ", "軸1頭流しマルチ", "軸1頭流しマルチ"}},
      {"A", {"", "", "", "軸2頭流しマルチ"}},
  };
  int column = -1;
  if (bakenShubetsu >= 3 && bakenShubetsu <= 5) column = 0;
  // Types 6, 7 and 8 have a column each (6 - 5 = 1), while 3 to 5 share column 0. 単勝 and 複勝 have
  // no column and get an empty name.
  if (bakenShubetsu >= 6 && bakenShubetsu <= 8) column = bakenShubetsu - 5;
  if (column < 0) return "";
  for (const Row& row : kRows) {
    // Code "0" has no row, so a 通常 ticket falls through to the empty name.
    if (hoshiki == row.code) return row.names[column];
  }
  return "";
}

std::string MakeKaimeText(std::uint8_t bakenShubetsu, std::string_view hoshiki, std::uint8_t multi,
                          const std::array<std::string, 3>& flags) {
  // Both blanks are written even when the method name is empty, so such a text has two in a row.
  std::string text = BakenShubetsuName(bakenShubetsu) + " " + GetHoshikiName(bakenShubetsu, hoshiki) + " " +
                     UmaFlagsToKaimeText(bakenShubetsu, flags);
  if (multi == 1) text += " マルチ";
  return text;
}
