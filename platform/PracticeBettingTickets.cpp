// Vote lines as the practice service reads them, and the single combinations a ticket buys.

#include <algorithm>
#include <set>

#include "platform/PracticeBetting.h"

namespace platform::practice {
namespace {

using Combo = std::array<int, 3>;

// An empty text is not a number, so it answers false; IsBitmap answers true for one.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsBitmap(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '0' || c == '1'; });
}

// Neither the characters nor overflow are checked: callers run AllDigits first and pass at most
// five digits, so the largest value is 99999.
int Number(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// The date with this month and day nearest to today (lines carry no year).
std::optional<Date> NearestDate(unsigned month, unsigned day, Date today) {
  // With today 2024-01-05 and 12/28 in the line, 2023-12-28 is 8 days away and 2024-12-28 is 358,
  // so last year's date wins.
  std::optional<Date> best;
  long bestDistance = 0;
  for (int dy : {-1, 0, 1}) {
    const Date d{today.year() + std::chrono::years{dy}, std::chrono::month{month}, std::chrono::day{day}};
    // 02/29 exists only in leap years, so single years may drop out; a day that exists in none of
    // the three leaves the result empty.
    if (!d.ok()) continue;
    const long distance = std::abs((std::chrono::sys_days{d} - std::chrono::sys_days{today}).count());
    if (!best || distance < bestDistance) {
      best = d;
      bestDistance = distance;
    }
  }
  return best;
}

// Race date, course and race number at positions 2-9 of both layouts.
bool ReadRaceKey(std::string_view line, Date today, Ticket& t) {
  // Indexes the line without a length check, so the callers compare its size first. The ticket is
  // written only after the date was found.
  if (line[0] != '0' || !AllDigits(line.substr(1, 8))) return false;
  const auto date = NearestDate(static_cast<unsigned>(Number(line.substr(1, 2))),
                                static_cast<unsigned>(Number(line.substr(3, 2))), today);
  if (!date) return false;
  t.raceDate = *date;
  t.course = std::string(line.substr(5, 2));
  t.raceNo = Number(line.substr(7, 2));
  return true;
}

bool IsMethodCode(char c) { return (c >= '0' && c <= '9') || c == 'A'; }

// Flag i stands for number i + 1, so "0110..." gives 2 and 3. The numbers come out ascending,
// which the pair loops of ExpandTicket build on.
std::vector<int> Members(const std::string& bitmap) {
  std::vector<int> out;
  for (std::size_t i = 0; i < bitmap.size() && i < 18; ++i) {
    if (bitmap[i] == '1') out.push_back(static_cast<int>(i) + 1);
  }
  return out;
}

// Collects combinations in a set, so one reached by several paths of the loops counts once. Unused
// places hold 0: a single is {a, 0, 0}, a pair {a, b, 0}.
class Expansion {
 public:
  explicit Expansion(bool ordered) : ordered_(ordered) {}

  void Add(int a, int b, int c = 0) {
    Combo k{a, b, c};
    // Without order 7-3 and 3-7 are one bet, stored as {3, 7, 0}. The sort of a pair stops before
    // the third place, or its 0 would move to the front.
    if (!ordered_ && b != 0) std::sort(k.begin(), c == 0 ? k.begin() + 2 : k.end());
    set_.insert(k);
  }
  // Every order of a, b, c.
  void AddAllOrders(int a, int b, int c) {
    Combo k{a, b, c};
    // next_permutation ends at the last order in sequence, so only a sorted start visits all six.
    // They go into the set directly, since Add would sort them back into one when order does not
    // count.
    std::sort(k.begin(), k.end());
    do set_.insert(k);
    while (std::next_permutation(k.begin(), k.end()));
  }
  void AddTriple(bool allOrders, int a, int b, int c) {
    // One horse cannot fill two places; dropping such triples here lets the callers loop over
    // overlapping places without checks of their own.
    if (a == b || b == c || a == c) return;
    if (allOrders) {
      AddAllOrders(a, b, c);
    } else {
      Add(a, b, c);
    }
  }
  std::vector<Combo> Result() const { return {set_.begin(), set_.end()}; }

 private:
  bool ordered_;
  std::set<Combo> set_;
};

int MethodNumber(char method) { return method == 'A' ? 10 : method - '0'; }

}  // namespace

std::optional<Ticket> ReadIpatLine(std::string_view line, Date today) {
  // The fixed length comes first because everything after it reads by position: race key to index
  // 8, method 9, bet type 10, three blocks of 18 flags from 11, units 65-69, a fixed '0' at 70 and
  // the multi flag at 71.
  if (line.size() != 72) return std::nullopt;
  Ticket t;
  if (!ReadRaceKey(line, today, t)) return std::nullopt;
  const char type = line[10];
  if (type < '1' || type > '8' || !IsMethodCode(line[9])) return std::nullopt;
  t.betType = type - '0';
  t.method = line[9];
  for (int p = 0; p < 3; ++p) t.places[p] = std::string(line.substr(11 + 18 * p, 18));
  if (!IsBitmap(line.substr(11, 54)) || !AllDigits(line.substr(65, 5)) || line[70] != '0') return std::nullopt;
  if (line[71] != '0' && line[71] != '1') return std::nullopt;
  t.units = Number(line.substr(65, 5));
  t.multi = line[71] == '1';
  return t;
}

std::optional<Ticket> ReadRakutenLine(std::string_view line, Date today) {
  // Same race key as the other layout, but the bet type (9) stands before the method (10), and the
  // three blocks take 24 flags each, which puts the units at 83-87 and the multi flag at 89.
  if (line.size() != 90) return std::nullopt;
  Ticket t;
  if (!ReadRaceKey(line, today, t)) return std::nullopt;
  // The local nine kinds in the central order; 枠単 keeps a number of its own.
  static constexpr int kCentralType[10] = {0, 1, 2, 3, 9, 4, 6, 5, 7, 8};
  const char type = line[9];
  if (type < '1' || type > '9') return std::nullopt;
  // Local type 4 becomes 9 and local 5 becomes 4, for example; from here on the ticket carries
  // central numbers only.
  t.betType = kCentralType[type - '0'];
  // The local method codes in the central coding; a two-horse formation keeps its partners in
  // the second place, the central 流し has them in the third.
  switch (line[10]) {
    case '0': case '5': case '6': case '7': case '8': t.method = line[10]; break;
    case '1': t.method = '3'; break;
    case '2': t.method = '4'; break;
    case '3': case '4': t.method = '2'; break;
    case '9': t.method = '1'; break;
    default: return std::nullopt;
  }
  const std::string_view flags = line.substr(11, 72);
  if (!IsBitmap(flags) || !AllDigits(line.substr(83, 5)) || line[88] != '0') return std::nullopt;
  if (line[89] != '0' && line[89] != '1') return std::nullopt;
  std::array<std::string, 3> blocks;
  for (int p = 0; p < 3; ++p) {
    // Local racing has at most 16 horses; a number beyond 18 cannot be read back.
    if (flags.substr(24 * p + 18, 6).find('1') != std::string_view::npos) return std::nullopt;
    blocks[p] = std::string(flags.substr(24 * p, 18));
  }
  const int m = MethodNumber(t.method);
  // Tests the converted code: local '1', '2' and '5' have become 3, 4 and 5 and get their second
  // and third blocks exchanged, so ExpandTicket finds the partners in places[2] for both layouts.
  const bool swap = m >= 3 && m <= 5;
  t.places = {blocks[0], swap ? blocks[2] : blocks[1], swap ? blocks[1] : blocks[2]};
  t.units = Number(line.substr(83, 5));
  t.multi = line[89] == '1';
  return t;
}

// Chooses by bet type, then by method and by how many numbers each place marks. A ticket whose
// counts fit no branch, or whose type is unknown, yields an empty list; otherwise the combinations
// come sorted and without duplicates.
std::vector<std::array<int, 3>> ExpandTicket(const Ticket& t) {
  const std::vector<int> p1 = Members(t.places[0]);
  const std::vector<int> p2 = Members(t.places[1]);
  const std::vector<int> p3 = Members(t.places[2]);
  const std::size_t c1 = p1.size(), c2 = p2.size(), c3 = p3.size();
  const int m = MethodNumber(t.method);
  const bool ordered = t.betType == 6 || t.betType == 8 || t.betType == 9;
  Expansion e(ordered);

  switch (t.betType) {
    case 1:
    case 2:
      // The method plays no part here; a single needs exactly one marked number.
      if (c1 == 1) e.Add(p1[0], 0);
      break;
    case 3:  // 枠連: both horses may stand in one frame
    case 4:
    case 5: {
      const bool same = t.betType == 3;
      const auto pair = [&](int i, int j) {
        if (same || i != j) e.Add(i, j);
      };
      if (m == 0 && c1 == 1 && c2 == 1) pair(p1[0], p2[0]);
      // First place {1, 2} with second {2, 3} gives 1-2, 1-3 and 2-3 for types 4 and 5; type 3
      // adds 2-2 and also pairs the first place with the third.
      if (m == 1 && c1 >= 1 && c2 >= 1) {
        for (int i : p1) {
          for (int j : p2) pair(i, j);
          if (same) {
            for (int j : p3) pair(i, j);
          }
        }
      }
      if (m == 2 && c1 >= 2) {
        // Starting b after a meets each pair once and never a number with itself: four numbers
        // give six pairs.
        for (std::size_t a = 0; a < c1; ++a)
          for (std::size_t b = a + 1; b < c1; ++b) pair(p1[a], p1[b]);
      }
      if (m == 3 && c1 >= 1 && c3 >= 1 && (same || c1 == 1)) {
        for (int j : p3) pair(p1[0], j);
      }
      break;
    }
    case 6:  // 馬単
    case 9: {  // 枠単: both frames may be the same
      const bool same = t.betType == 9;
      // `both` adds the reverse order too; for i equal to j that is the same entry, which the set
      // keeps once.
      const auto add = [&](int i, int j, bool both) {
        if (!same && i == j) return;
        e.Add(i, j);
        if (both) e.Add(j, i);
      };
      if ((m == 0 && c1 == 1 && c2 == 1) || (m == 1 && c1 >= 1 && c2 >= 1)) {
        for (int i : p1)
          for (int j : p2) add(i, j, t.multi);
      }
      if (m == 2 && c1 >= 2) {
        for (int i : p1)
          for (int j : p1)
            if (i != j) add(i, j, false);
      }
      // Method 3 puts the single number first, 4 puts it second, and 9 buys both orders whatever
      // the multi flag says.
      if ((m == 3 || m == 4 || m == 9) && c1 == 1 && c3 >= 1) {
        for (int j : p3) {
          if (m == 3) add(p1[0], j, t.multi);
          if (m == 4) add(j, p1[0], t.multi);
          if (m == 9) add(p1[0], j, true);
        }
      }
      break;
    }
    case 7:  // ３連複
      if ((m == 0 && c1 == 1 && c2 == 1 && c3 == 1) || (m == 1 && c1 >= 1 && c2 >= 1 && c3 >= 1) ||
          (m == 6 && c1 == 1 && c2 == 1 && c3 >= 1)) {
        // With {1}, {2, 3} and {2, 3, 4}, 1-2-2 and 1-3-3 are dropped and 1-3-2 falls together
        // with 1-2-3, leaving 1-2-3, 1-2-4 and 1-3-4.
        for (int i : p1)
          for (int j : p2)
            for (int k : p3) e.AddTriple(false, i, j, k);
      }
      if (m == 2 && c1 >= 3) {
        // Four numbers make 64 rounds, but repeats are dropped and the orders of a triple merge,
        // so four combinations remain.
        for (int i : p1)
          for (int j : p1)
            for (int k : p1) e.AddTriple(false, i, j, k);
      }
      if (m == 3 && c1 == 1 && c3 >= 2) {
        for (std::size_t a = 0; a < c3; ++a)
          for (std::size_t b = a + 1; b < c3; ++b) e.AddTriple(false, p1[0], p3[a], p3[b]);
      }
      break;
    case 8: {  // ３連単
      const bool multi = t.multi;
      if ((m == 0 && c1 == 1 && c2 == 1 && c3 == 1) || (m == 1 && c1 >= 1 && c2 >= 1 && c3 >= 1)) {
        for (int i : p1)
          for (int j : p2)
            for (int k : p3) e.AddTriple(multi, i, j, k);
      }
      if (m == 2 && c1 >= 3) {
        for (int i : p1)
          for (int j : p1)
            for (int k : p1) e.AddTriple(true, i, j, k);
      }
      // The single number stands first for method 3, second for 4 and third for 5, with each pair
      // of partners in both orders. Four partners make 6 pairs and 12 combinations; multi or
      // method 9 takes all six orders of each, 36.
      if ((m == 3 || m == 4 || m == 5 || m == 9) && c1 == 1 && c3 >= 2) {
        const int i = p1[0];
        for (std::size_t a = 0; a < c3; ++a) {
          for (std::size_t b = a + 1; b < c3; ++b) {
            const int j = p3[a], k = p3[b];
            const bool all = multi || m == 9;
            if (m == 3 || m == 9) { e.AddTriple(all, i, j, k); e.AddTriple(all, i, k, j); }
            if (m == 4) { e.AddTriple(all, j, i, k); e.AddTriple(all, k, i, j); }
            if (m == 5) { e.AddTriple(all, j, k, i); e.AddTriple(all, k, j, i); }
          }
        }
      }
      // Two fixed numbers and one partner: for 1, 2 and partner 3, method 6 gives 1-2-3, 7 gives
      // 1-3-2, 8 gives 3-1-2 and 10 all six orders. Method 9 has one fixed number and belongs to
      // the branch above.
      if (m >= 6 && m != 9 && c1 == 1 && c2 == 1 && c3 >= 1) {
        const int i = p1[0], j = p2[0];
        for (int k : p3) {
          const bool all = multi || m == 10;
          if (m == 6 || m == 10) e.AddTriple(all, i, j, k);
          if (m == 7) e.AddTriple(all, i, k, j);
          if (m == 8) e.AddTriple(all, k, i, j);
        }
      }
      break;
    }
    default:
      break;
  }
  return e.Result();
}

}  // namespace platform::practice
