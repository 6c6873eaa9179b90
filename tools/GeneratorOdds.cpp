/*
 * Turns the strengths of a race's runners into odds for each bet type, and its finishing order
 * into payouts read from those same odds. ComputeOdds normalises the strengths to chances, fills
 * one vector of slots per bet type in a fixed order and ranks the slots by odds. ComputePayouts
 * needs that result for the same race: it expands dead heats into finishing orders, collects the
 * winning combinations and looks up their slots. Both functions share the tables of SlotTables, so
 * the order in which slots are filled and the order in which they are looked up must stay the
 * same.
 */
#include "tools/GeneratorOdds.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace gen {

namespace {

// The index arrays are 19 wide so that horse numbers 1 to 18 index them directly; entry 0 stays
// unused.
constexpr int kMaxHorses = 18;

// Slot tables of the odds records: the combinations of horses 1 .. 18 in the order the records
// list them.
struct SlotTables {
  std::vector<std::array<int, 3>> pairs, ordered, triples, orderedTriples;
  // Pairs that do not exist keep 0 here, which is also the slot of 1-2, so a lookup must pass two
  // different horses, the lower number first for pairIndex.
  int pairIndex[19][19]{};
  int orderedIndex[19][19]{};
  // Flat cube addressed by (i * 19 + j) * 19 + k, so 1-2-3 lies at 402. Triples that are not
  // listed stay -1; in tripleIndex these include all whose numbers do not rise.
  std::vector<int> tripleIndex = std::vector<int>(19 * 19 * 19, -1);
  std::vector<int> orderedTripleIndex = std::vector<int>(19 * 19 * 19, -1);

  SlotTables() {
    // The first horse varies slowest: 1-2 gets slot 0, 1-18 slot 16 and 2-3 slot 17.
    for (int i = 1; i <= kMaxHorses; ++i) {
      for (int j = i + 1; j <= kMaxHorses; ++j) {
        pairIndex[i][j] = static_cast<int>(pairs.size());
        pairs.push_back({i, j, 0});
      }
    }
    for (int i = 1; i <= kMaxHorses; ++i) {
      for (int j = 1; j <= kMaxHorses; ++j) {
        if (i == j) continue;
        orderedIndex[i][j] = static_cast<int>(ordered.size());
        ordered.push_back({i, j, 0});
      }
    }
    for (int i = 1; i <= kMaxHorses; ++i) {
      for (int j = i + 1; j <= kMaxHorses; ++j) {
        for (int k = j + 1; k <= kMaxHorses; ++k) {
          tripleIndex[static_cast<std::size_t>((i * 19 + j) * 19 + k)] = static_cast<int>(triples.size());
          triples.push_back({i, j, k});
        }
      }
    }
    for (int i = 1; i <= kMaxHorses; ++i) {
      for (int j = 1; j <= kMaxHorses; ++j) {
        for (int k = 1; k <= kMaxHorses; ++k) {
          if (i == j || j == k || i == k) continue;
          orderedTripleIndex[static_cast<std::size_t>((i * 19 + j) * 19 + k)] = static_cast<int>(orderedTriples.size());
          orderedTriples.push_back({i, j, k});
        }
      }
    }
  }
};

const SlotTables& Tables() {
  // Built on the first call and kept for the whole run, so the triple loops run once.
  static const SlotTables tables;
  return tables;
}

// Needs a <= b. The row of a first bracket x holds 9 - x pairs, x-x to x-8. For 2-3 the row of
// bracket 1 adds 8 and b - a adds 1, giving 9; 8-8 gives 35, the last of the 36 slots.
int BracketPairIndex(int a, int b) {
  int index = 0;
  for (int x = 1; x < a; ++x) index += 9 - x;
  return index + (b - a);
}

// Odds × 10 from a chance and the share the pool pays back; 0 (no votes) when they do not fit
// the field.
int OddsOf(double chance, double payback, int fieldMax) {
  if (chance <= 0) return 0;
  // The return per unit staked is held at 1.0 or more before scaling: chance 0.25 with payback
  // 0.75 gives 3.0, stored as 30, while chance 0.9 would give less than 1 and is stored as 10.
  const double odds = std::max(1.0, payback / chance) * 10.0;
  if (odds > fieldMax) return 0;
  return std::max(10, static_cast<int>(std::lround(odds)));
}

// Sorts pointers, so the slots stay in record order and only their popularity changes. Unused and
// unsold slots keep the popularity they had. Equal odds keep slot order and get consecutive ranks,
// not a shared one.
void Rank(std::vector<OddsSlot>& slots) {
  std::vector<OddsSlot*> order;
  for (auto& s : slots) {
    if (s.used && s.sold) order.push_back(&s);
  }
  // No votes (odds 0) ranks last.
  std::stable_sort(order.begin(), order.end(), [](const OddsSlot* a, const OddsSlot* b) {
    // 1 << 30 lies above the largest field limit used here, 9999999.
    const int x = a->odds == 0 ? 1 << 30 : a->odds, y = b->odds == 0 ? 1 << 30 : b->odds;
    return x < y;
  });
  for (std::size_t i = 0; i < order.size(); ++i) order[i]->popularity = static_cast<int>(i) + 1;
}

}  // namespace

// Takes the runner at index h - 1 as horse h, so the runners must stand in horse number order. Win
// odds and popularity are copied from the runner, which is why the win slots are not ranked here;
// the other bet types get their odds from the chances.
RaceOdds ComputeOdds(const Race& race) {
  const SlotTables& t = Tables();
  RaceOdds o;
  // The slot tables end at 18, so later runners get no slots.
  const int n = std::min(kMaxHorses, static_cast<int>(race.runners.size()));
  o.runners = n;
  std::array<double, 19> p{};
  std::array<int, 19> bracketOf{};
  for (int h = 1; h <= n; ++h) {
    const Runner& r = race.runners[static_cast<std::size_t>(h - 1)];
    bracketOf[static_cast<std::size_t>(h)] = r.bracket;
    // A horse with abnormal 1 or 2 keeps chance 0. That makes the chance of each combination
    // containing it 0, and the sold flags below follow from it.
    if (r.abnormal != 1 && r.abnormal != 2) {
      p[static_cast<std::size_t>(h)] = r.strength;
      ++o.starters;
    }
  }
  // Chances over the horses that start: a scratch shifts the others' chances up.
  double total = 0;
  for (double x : p) total += x;
  // With no strength at all the chances stay 0 and the division by zero is avoided. Strengths 5, 2
  // and 3 become 0.5, 0.2 and 0.3.
  if (total > 0) {
    for (double& x : p) x /= total;
  }
  // Bracket sales depend on the registered horses, the number of places on those that start.
  // ComputePayouts repeats the limit of seven starters, so the two must change together.
  o.bracketSold = n >= 9;
  const int places = o.starters <= 7 ? 2 : 3;
  // Chance that i wins and j comes second: j's share of what is left once i is gone. With 0.5 and
  // 0.2 this is 0.1 / 0.5 = 0.2. A horse holding the whole chance would divide by zero, so it
  // yields 0.
  auto exacta = [&](int i, int j) {
    const double pi = p[static_cast<std::size_t>(i)], pj = p[static_cast<std::size_t>(j)];
    return pi >= 1.0 ? 0.0 : pi * pj / (1.0 - pi);
  };
  // Extends exacta by k's share of what remains after i and j: 0.2 * 0.3 / 0.3 = 0.2 for chances
  // 0.5, 0.2 and 0.3. The small limit instead of 0 catches rounding when the first two hold all
  // the chance.
  auto trifecta = [&](int i, int j, int k) {
    const double pi = p[static_cast<std::size_t>(i)], pj = p[static_cast<std::size_t>(j)],
                 pk = p[static_cast<std::size_t>(k)];
    const double rest = 1.0 - pi - pj;
    return rest <= 1e-12 ? 0.0 : exacta(i, j) * pk / rest;
  };

  // The slots beyond the field keep used at false.
  o.win.resize(28);
  o.place.resize(28);
  for (int h = 1; h <= n; ++h) {
    const Runner& r = race.runners[static_cast<std::size_t>(h - 1)];
    const double ph = p[static_cast<std::size_t>(h)];
    OddsSlot& w = o.win[static_cast<std::size_t>(h - 1)];
    w.horses = {h, 0, 0};
    w.used = true;
    w.sold = ph > 0;
    w.odds = w.sold ? r.odds10 : 0;
    w.popularity = w.sold ? r.popularity : 0;
    OddsSlot& pl = o.place[static_cast<std::size_t>(h - 1)];
    pl.horses = {h, 0, 0};
    pl.used = true;
    pl.sold = ph > 0;
    // An estimate instead of a sum over finishing orders. With ph 0.2 and three places the
    // exponent is 3.45 and the chance about 0.537; 0.68 / 0.537 gives odds 13, and the upper value
    // is 13 * 16 / 10 + 2 = 22.
    const double chance = 1.0 - std::pow(1.0 - ph, places * 1.15);
    pl.odds = pl.sold ? std::clamp(OddsOf(chance, 0.8 * 0.85, 9999), 10, 9999) : 0;
    pl.high = pl.sold ? std::min(9999, pl.odds * 16 / 10 + 2) : 0;
  }
  Rank(o.place);

  o.bracket.resize(36);
  for (int a = 1; a <= 8; ++a) {
    for (int b = a; b <= 8; ++b) {
      OddsSlot& s = o.bracket[static_cast<std::size_t>(BracketPairIndex(a, b))];
      s.horses = {a, b, 0};
      double chance = 0;
      int members = 0;
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          // For two different brackets the loops meet each pair of horses once, so both orders are
          // added. Within one bracket they meet the pair as (i, j) and as (j, i), and adding both
          // orders would count it twice.
          if (i == j || bracketOf[static_cast<std::size_t>(i)] != a || bracketOf[static_cast<std::size_t>(j)] != b)
            continue;
          ++members;
          chance += exacta(i, j) + (a == b ? 0.0 : exacta(j, i));
        }
      }
      // A bracket paired with itself needs two horses in it; with one, members stays 0 and the
      // slot is unused.
      s.used = o.bracketSold && members > 0;
      s.sold = chance > 0;
      s.odds = OddsOf(chance, 0.775, 99999);
    }
  }
  Rank(o.bracket);

  o.quinella.resize(t.pairs.size());
  o.wide.resize(t.pairs.size());
  for (std::size_t x = 0; x < t.pairs.size(); ++x) {
    const int i = t.pairs[x][0], j = t.pairs[x][1];
    OddsSlot& q = o.quinella[x];
    OddsSlot& w = o.wide[x];
    q.horses = w.horses = t.pairs[x];
    // j is the higher number, so testing it alone covers the pair.
    q.used = w.used = j <= n;
    const double chance = exacta(i, j) + exacta(j, i);
    q.sold = w.sold = chance > 0;
    q.odds = OddsOf(chance, 0.775, 999999);
    // The chance that both horses reach the first three is estimated from the quinella chance: 0.1
    // becomes 0.26, which gives odds 30 and an upper value of 30 * 3 / 2 + 3 = 48.
    w.odds = OddsOf(std::min(0.95, chance * 2.6), 0.775, 99999);
    w.high = w.odds == 0 ? 0 : std::min(99999, w.odds * 3 / 2 + 3);
  }
  Rank(o.quinella);
  Rank(o.wide);

  o.exacta.resize(t.ordered.size());
  for (std::size_t x = 0; x < t.ordered.size(); ++x) {
    const int i = t.ordered[x][0], j = t.ordered[x][1];
    OddsSlot& s = o.exacta[x];
    s.horses = t.ordered[x];
    s.used = i <= n && j <= n;
    const double chance = exacta(i, j);
    s.sold = chance > 0;
    s.odds = OddsOf(chance, 0.75, 999999);
  }
  Rank(o.exacta);

  o.trio.resize(t.triples.size());
  for (std::size_t x = 0; x < t.triples.size(); ++x) {
    const int i = t.triples[x][0], j = t.triples[x][1], k = t.triples[x][2];
    OddsSlot& s = o.trio[x];
    s.horses = t.triples[x];
    s.used = k <= n;
    // A skipped slot still has sold at its default of true; used is what keeps it out of the
    // ranking.
    if (!s.used) continue;
    // The bet wins in any order, so all six orders of the three horses are summed.
    const double chance = trifecta(i, j, k) + trifecta(i, k, j) + trifecta(j, i, k) + trifecta(j, k, i) +
                          trifecta(k, i, j) + trifecta(k, j, i);
    s.sold = chance > 0;
    s.odds = OddsOf(chance, 0.75, 999999);
  }
  Rank(o.trio);

  o.trifecta.resize(t.orderedTriples.size());
  for (std::size_t x = 0; x < t.orderedTriples.size(); ++x) {
    const int i = t.orderedTriples[x][0], j = t.orderedTriples[x][1], k = t.orderedTriples[x][2];
    OddsSlot& s = o.trifecta[x];
    s.horses = t.orderedTriples[x];
    // Ordered triples can hold their highest number in any position, so all three are tested.
    s.used = i <= n && j <= n && k <= n;
    if (!s.used) continue;
    const double chance = trifecta(i, j, k);
    s.sold = chance > 0;
    s.odds = OddsOf(chance, 0.725, 9999999);
  }
  Rank(o.trifecta);

  o.bracketExacta.resize(64);
  for (int a = 1; a <= 8; ++a) {
    for (int b = 1; b <= 8; ++b) {
      // Row a, column b: 1-1 is slot 0 and 8-8 slot 63. Unlike the bracket quinella, a-b and b-a
      // are separate slots, and each sums one order only.
      OddsSlot& s = o.bracketExacta[static_cast<std::size_t>((a - 1) * 8 + (b - 1))];
      s.horses = {a, b, 0};
      double chance = 0;
      int members = 0;
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          if (i == j || bracketOf[static_cast<std::size_t>(i)] != a || bracketOf[static_cast<std::size_t>(j)] != b)
            continue;
          ++members;
          chance += exacta(i, j);
        }
      }
      s.used = members > 0;
      s.sold = chance > 0;
      s.odds = OddsOf(chance, 0.75, 99999);
    }
  }
  Rank(o.bracketExacta);
  return o;
}

namespace {

// Two digits with a leading zero, 7 as "07"; combination texts rely on this fixed width. The
// number must not be negative.
std::string Two(int n) { return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

// Every order of the finishers that their places allow: horses with the same place (a dead
// heat) may stand in either order.
std::vector<std::vector<int>> FinishOrders(const Race& race, std::size_t depth) {
  std::vector<std::pair<int, int>> finishers;  // place, horse number
  for (const auto& r : race.runners) {
    // Horses without a place, finish 0, take no part.
    if (r.finish > 0) finishers.emplace_back(r.finish, r.number);
  }
  std::sort(finishers.begin(), finishers.end());
  std::vector<std::vector<int>> groups;
  // Collects each run of equal places into one group; the sort above has put them side by side.
  for (std::size_t i = 0; i < finishers.size();) {
    std::vector<int> group;
    std::size_t j = i;
    for (; j < finishers.size() && finishers[j].first == finishers[i].first; ++j) group.push_back(finishers[j].second);
    groups.push_back(group);
    i = j;
  }
  // Starts from one empty order so that the first group has something to extend. Without finishers
  // that empty order is the result, so callers must check the length.
  std::vector<std::vector<int>> orders{{}};
  for (auto& group : groups) {
    bool full = true;
    // A group is appended whole, so orders can grow past depth; they are cut only at the end.
    for (const auto& o : orders) full = full && o.size() >= depth;
    if (full) break;
    std::vector<std::vector<int>> next;
    std::sort(group.begin(), group.end());
    // next_permutation runs through all orders only from a sorted start. Horses 4 and 7 tied for
    // first ahead of 2 give 4-7-2 and 7-4-2.
    do {
      for (const auto& o : orders) {
        auto extended = o;
        extended.insert(extended.end(), group.begin(), group.end());
        next.push_back(extended);
      }
    } while (std::next_permutation(group.begin(), group.end()));
    orders = std::move(next);
  }
  for (auto& o : orders) {
    // Cutting can leave equal orders, as when three horses tie for third; the sets in
    // ComputePayouts absorb them.
    if (o.size() > depth) o.resize(depth);
  }
  return orders;
}

}  // namespace

RacePayouts ComputePayouts(const Race& race, const RaceOdds& odds) {
  const SlotTables& t = Tables();
  RacePayouts pay;
  for (const auto& r : race.runners) {
    if (r.abnormal == 1 || r.abnormal == 2) {
      pay.refunds = true;
      if (r.number >= 1 && r.number <= 28) pay.refundHorse[static_cast<std::size_t>(r.number - 1)] = true;
    }
  }
  for (int b = 1; b <= 8; ++b) {
    // A bracket is refunded only when it has runners and all of them have abnormal 1 or 2; an
    // empty bracket is not.
    bool any = false, allOut = true;
    for (const auto& r : race.runners) {
      if (r.bracket != b) continue;
      any = true;
      allOut = allOut && (r.abnormal == 1 || r.abnormal == 2);
    }
    pay.refundBracket[static_cast<std::size_t>(b - 1)] = any && allOut;
  }
  const auto orders = FinishOrders(race, 3);
  const int places = odds.starters <= 7 ? 2 : 3;
  // Sets, because different finishing orders repeat the same combination; they also put the payout
  // lines in ascending order.
  std::set<int> winners, placed;
  std::set<std::pair<int, int>> brackets, quinellas, wides, exactas;
  std::set<std::array<int, 3>> trios, trifectas;
  // Finds a runner by position, so the runner numbers must run from 1 without gaps.
  auto horseBracket = [&](int number) { return race.runners[static_cast<std::size_t>(number - 1)].bracket; };
  for (const auto& o : orders) {
    if (!o.empty()) winners.insert(o[0]);
    // With horses 8 and 9 tied for third behind 5 and 6, the orders 5-6-8 and 5-6-9 together place
    // four horses.
    for (std::size_t i = 0; i < o.size() && static_cast<int>(i) < places; ++i) placed.insert(o[i]);
    if (o.size() >= 2) {
      const int a = horseBracket(o[0]), b = horseBracket(o[1]);
      // Lower bracket first, as BracketPairIndex requires.
      brackets.insert({std::min(a, b), std::max(a, b)});
      quinellas.insert({std::min(o[0], o[1]), std::max(o[0], o[1])});
      exactas.insert({o[0], o[1]});
    }
    if (o.size() >= 3) {
      for (int x = 0; x < 3; ++x) {
        for (int y = x + 1; y < 3; ++y) {
          wides.insert({std::min(o[static_cast<std::size_t>(x)], o[static_cast<std::size_t>(y)]),
                        std::max(o[static_cast<std::size_t>(x)], o[static_cast<std::size_t>(y)])});
        }
      }
      std::array<int, 3> trio{o[0], o[1], o[2]};
      std::sort(trio.begin(), trio.end());
      trios.insert(trio);
      trifectas.insert({o[0], o[1], o[2]});
    }
  }
  // Odds are stored × 10 and payouts are per 100 yen, so one more factor of 10 gives yen: odds 35
  // pay 350. With `high` set, the middle of the range counts: 13 and 22 give 17, or 170 yen. The
  // least payout is 100 yen.
  auto line = [](std::string combination, const OddsSlot& s, bool high) {
    // A winning combination nobody backed pays as the longest odds would.
    const int value = s.odds == 0 ? 999999 : (high && s.high > 0 ? (s.odds + s.high) / 2 : s.odds);
    return PayoutLine{std::move(combination), std::max(10, value) * 10LL, s.popularity};
  };
  for (int h : winners) pay.win.push_back(line(Two(h), odds.win[static_cast<std::size_t>(h - 1)], false));
  for (int h : placed) pay.place.push_back(line(Two(h), odds.place[static_cast<std::size_t>(h - 1)], true));
  if (odds.bracketSold) {
    for (const auto& [a, b] : brackets) {
      pay.bracket.push_back(line(std::to_string(a) + std::to_string(b),
                                 odds.bracket[static_cast<std::size_t>(BracketPairIndex(a, b))], false));
    }
  }
  for (const auto& [a, b] : quinellas)
    pay.quinella.push_back(line(Two(a) + Two(b), odds.quinella[static_cast<std::size_t>(t.pairIndex[a][b])], false));
  // With two paid places, at seven starters or fewer, no wide payouts are made.
  if (places == 3) {
    for (const auto& [a, b] : wides)
      pay.wide.push_back(line(Two(a) + Two(b), odds.wide[static_cast<std::size_t>(t.pairIndex[a][b])], false));
  }
  for (const auto& [a, b] : exactas)
    pay.exacta.push_back(line(Two(a) + Two(b), odds.exacta[static_cast<std::size_t>(t.orderedIndex[a][b])], false));
  // Each trio was sorted before it was stored; in another order tripleIndex would return -1.
  for (const auto& x : trios) {
    pay.trio.push_back(line(
        Two(x[0]) + Two(x[1]) + Two(x[2]),
        odds.trio[static_cast<std::size_t>(t.tripleIndex[static_cast<std::size_t>((x[0] * 19 + x[1]) * 19 + x[2])])],
        false));
  }
  for (const auto& x : trifectas) {
    pay.trifecta.push_back(line(Two(x[0]) + Two(x[1]) + Two(x[2]),
                                odds.trifecta[static_cast<std::size_t>(
                                    t.orderedTripleIndex[static_cast<std::size_t>((x[0] * 19 + x[1]) * 19 + x[2])])],
                                false));
  }
  return pay;
}

}  // namespace gen
