/*
 * Turns one betting condition into bets on a loaded race. ApplyKishuHenkoJogai sets the usable
 * flags first. ComposeKaime then works out the stake, lets the composer for the bet type log
 * combinations and collect candidates in temp_, and applies the stake rules. DecideKaime moves the
 * selected bets into the caller's vote table. temp_, usable_ and kitaichi_ are the shared state,
 * and a non-zero result from any of these stages ends the composition. The prediction table at the
 * end is a separate, simpler store.
 */
#include "autobet/ClassAutoHandleKaime.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "autobet/UnitAutoHandleTaskReport.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "simulation/UnitKaimeJoken.h"

namespace {

// Output longer than 63 bytes is cut by snprintf. A precision such as "%6.6s" counts bytes, not
// characters, which suits the text of digits and separators passed here.
std::string Format(const char* format, const std::string& text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, text.c_str());
  return buffer;
}

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Odds are held in tenths and the rate in ten-thousandths, so Odds 35 reads as 3.5 and Ritsu 1250
// as 0.125.
double OddsOf(const _OddsCell& cell) { return cell.Odds / 10.0; }
double RitsuOf(const _OddsCell& cell) { return static_cast<double>(cell.Ritsu) / 10'000.0; }

// The labels of types 4 to 8 end in a line break because AdderProcess puts the date straight after
// them.
const char* ComposerProcess(std::uint8_t kakeshiki) {
  switch (kakeshiki) {
    case 1:
      return "自動投票 - 買い目構成（単勝）";
    case 2:
      return "自動投票 - 買い目構成（複勝）";
    case 3:
      return "自動投票 - 買い目構成（枠連）";
    case 4:
      return "馬券シミュレーション - 馬連買い目検証\r\n";
    case 5:
      return "馬券シミュレーション - ワイド買い目検証\r\n";
    case 6:
      return "馬券シミュレーション - 馬単買い目検証\r\n";
    case 7:
      return "馬券シミュレーション - ３連複買い目検証\r\n";
    default:
      return "馬券シミュレーション - ３連単買い目検証\r\n";
  }
}

// Does nothing while no global error log exists, so composing also works without one.
void WriteQuiet(const std::string& process, const std::string& content) {
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(kKaimeFailure, process, content, "");
}

// The adder's process text: the bet type's label, the race and the horses.
std::string AdderProcess(std::uint8_t kakeshiki, const TRace& race, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  char date[16];
  // The year is reduced to two digits: 2024 becomes 24.
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", static_cast<int>(race.KaisaiDate.year()) % 100,
                static_cast<unsigned>(race.KaisaiDate.month()), static_cast<unsigned>(race.KaisaiDate.day()));
  std::string text = ComposerProcess(kakeshiki);
  text += std::string(date) + "\r\n" + race.KeibajoName + "\r\n" + std::to_string(race.RaceNo) + "R\r\n";
  text += std::to_string(a) + "-" + std::to_string(b);
  // A third number of 0 marks a two-horse bet, so it is left out of the text.
  if (c != 0) text += "-" + std::to_string(c);
  return text;
}

// Expects types 4 to 6; whatever is neither 4 nor 5 is read from the 馬単 table, where the order of
// a and b matters.
const _OddsCell& PairCell(const TRace& race, std::uint8_t kakeshiki, int a, int b) {
  if (kakeshiki == 4) return race.OddsUmaren(a, b);
  if (kakeshiki == 5) return race.OddsWide(a, b);
  return race.OddsUmatan(a, b);
}

const _OddsCell& TripleCell(const TRace& race, std::uint8_t kakeshiki, int a, int b, int c) {
  if (kakeshiki == 7) return race.OddsSanrenpuku(a, b, c);
  return race.OddsSanrentan(a, b, c);
}

}  // namespace

// Must run before ComposeKaime. The flags start out false, so without this call IsUsable refuses
// every horse and no candidate is found.
void TAutoHandleKaime::ApplyKishuHenkoJogai(const TRace& race, const TKishuCodes& kishuAtStart) {
  usable_.fill(true);
  // Slot 0 is no horse; keeping it false lets horse numbers index the array directly.
  usable_[0] = false;
  if (!KishuHenkoJogai) return;
  std::string excluded;
  // Both limits are needed: the flags and the recorded codes end at 18, even if the race has more
  // entries.
  for (int h = 1; h <= race.EntryCount() && h <= kMaxUsableUma; ++h) {
    if (race.Member[static_cast<std::size_t>(h)].KishuCode == kishuAtStart[static_cast<std::size_t>(h)]) continue;
    usable_[static_cast<std::size_t>(h)] = false;
    char number[16];
    std::snprintf(number, sizeof number, "%.2d", h);
    if (!excluded.empty()) excluded += ",";
    excluded += number;
  }
  // The line is written even when nobody is excluded, but not when the exclusion is off, since
  // that case has already returned.
  log_.AddLog("騎手変更により馬券対象外となる馬番 = " + (excluded.empty() ? std::string("なし") : excluded), true, false);
}

// Gives the fixed stake per bet, or 0 when a payout split is chosen. Unreadable text throws, and
// ComposeKaime turns that into kKaimeFailure before any candidate is built.
std::int32_t TAutoHandleKaime::Stake(const TAutoHandleJoken& joken) const {
  if (joken.HaibunHaraimodoshi != 0) return 0;  // 均等払戻: the split sets the stakes
  // An amount that is no number is a broken condition: it must not become a bet of 0 yen.
  const std::optional<std::int32_t> amount = ReadJokenInteger(joken.HaibunKingaku);
  if (!amount) throw std::invalid_argument("'" + joken.HaibunKingaku + "' is not a valid integer value");
  return RoundKingaku(0, *amount, HaibunTekichuRitsuKubun);
}

std::int32_t TAutoHandleKaime::ComposeKaime(std::uint8_t kakeshiki, const TAutoHandleJoken& joken, const TRace& race,
                                            const TAutoHandleSelect& legs, TTohyoKaime& tohyo) {
  // Candidates and expectation are reset before the first possible return, so a failed call does
  // not leave the previous condition's values readable.
  temp_.Clear();
  kitaichi_ = 0;
  log_.AddLog("--------------------", false, true);
  log_.AddLog("買い目      オッズ", false, true);
  log_.AddLog("--------------------", false, true);
  if (kakeshiki < 1 || kakeshiki > 8) return kKaimeError;

  std::int32_t stake = 0;
  try {
    stake = Stake(joken);
  } catch (const std::exception& e) {
    WriteQuiet(ComposerProcess(kakeshiki), e.what());
    return kKaimeFailure;
  }
  // Context holds references to the arguments, so it must not outlive this call.
  const Context c{joken, race, legs, stake};
  std::int32_t result = kKaimeOk;
  try {
    if (kakeshiki <= 2)
      result = ComposeTansho(c, kakeshiki);
    else if (kakeshiki == 3)
      result = ComposeWakuren(c);
    else if (kakeshiki <= 6)
      result = ComposePairs(c, kakeshiki);
    else
      result = ComposeTriples(c, kakeshiki);
  } catch (const std::exception& e) {
    // For types 4 to 8 AddKaime writes its own entry, naming the race and the horses. The
    // composers of types 1 to 3 catch nothing themselves, so their failures are logged here.
    if (kakeshiki <= 3) WriteQuiet(ComposerProcess(kakeshiki), e.what());
    result = kKaimeFailure;
  }
  if (result != kKaimeOk) return result;

  // Exactly 30 candidates still pass and 31 give kKaimeError. The check comes before DecideKaime,
  // so the vote table is untouched when it stops the condition.
  if (OutputYoso && (kakeshiki == 4 || kakeshiki == 5) && temp_.KaimeCount() > 30) {
    log_.AddLog("馬連かワイドの件数が30件を超えています。おかしくないですか？", false, true);
    return kKaimeError;
  }
  log_.AddLog("--------------------", false, true);
  // Stakes must be final before DecideKaime, which applies the upper amount to them. The
  // equal-payout split needs the complete candidate list, hence its place after the composers;
  // there HaibunKingaku is passed to the split instead of being the stake of one bet.
  if (joken.HaibunHaraimodoshi == 0) {
    temp_.ByebyeTorigami(static_cast<std::uint8_t>(joken.ByeByeTorigami));
  } else if (joken.HaibunHaraimodoshi == 1) {
    result = temp_.KingakuHaibun(1, ReadJokenInteger(joken.HaibunKingaku).value_or(0));
    if (result != kKaimeOk) return result;
  }
  return DecideKaime(joken, tohyo);
}

// Handles single-horse bets using the first leg alone. Usable horses with a valid bet are logged
// with their odds, and selection and odds range then decide which become candidates.
std::int32_t TAutoHandleKaime::ComposeTansho(const Context& c, std::uint8_t kakeshiki) {
  bool headed = false;
  for (int h = 1; h <= c.Race.EntryCount(); ++h) {
    const auto uma = static_cast<std::uint8_t>(h);
    if (!IsUsable(h) || !c.Race.IsValidKaime(kakeshiki, uma, 0, 0)) continue;
    const _OddsCell& cell = kakeshiki == 1 ? c.Race.OddsTansho(h) : c.Race.OddsFukusho(h);
    log_.AddLog(Format("%6.6s", FormatKaime(kakeshiki, uma, 0, 0)) + "   " + Format("%9.1f", OddsOf(cell)), false, true);
    if (!c.Legs.UmaSelect1[static_cast<std::size_t>(h)]) continue;
    // This comes before the odds check, so a selected horse outside the range still enters the
    // blog text. The flag keeps the heading to one per call.
    if (kakeshiki == 1 && BlogPickList != nullptr) {
      if (!headed) AddBlogPickHeading(c.Race, *BlogPickList);
      headed = true;
      AddBlogPick(c.Race, h, *BlogPickList);
    }
    // The operator's prediction in a pre-check: the first pick alone, whatever its odds.
    if (kakeshiki == 1 && OperatorMode && OutputYoso && PreCheck) {
      const std::int32_t r = temp_.AddKaime(0, 1, uma, 0, 0, RitsuOf(cell), cell.Odds, c.Stake);
      if (r != kKaimeOk) return r;
      log_.AppendToLastLog("○");
      return kKaimeOk;
    }
    if (!c.Joken.IsOddsInRange(OddsOf(cell))) continue;
    const std::int32_t r = temp_.AddKaime(0, kakeshiki, uma, 0, 0, RitsuOf(cell), cell.Odds, c.Stake);
    if (r != kKaimeOk) return r;
    // The mark goes to the last log line, so nothing may be logged between this horse's own line
    // and here.
    log_.AppendToLastLog("○");
  }
  return kKaimeOk;
}

// Builds frame pairs from the race alone; the runner legs are not consulted. Pairs with w1 equal
// to w2 are included, since two horses may share a frame.
std::int32_t TAutoHandleKaime::ComposeWakuren(const Context& c) {
  std::array<int, kMaxWaku + 1> usable{};
  for (int h = 1; h <= c.Race.EntryCount(); ++h) {
    const _MemberInfo& m = c.Race.Member[static_cast<std::size_t>(h)];
    // Counts the horses that can still run per frame. The range test on Wakuban also guards the
    // array index.
    if (IsUsable(h) && m.Torikeshi == 0 && m.Wakuban >= 1 && m.Wakuban <= kMaxWaku) ++usable[m.Wakuban];
  }
  for (int w1 = 1; w1 <= kMaxWaku; ++w1) {
    for (int w2 = w1; w2 <= kMaxWaku; ++w2) {
      // A frame paired with itself needs two usable horses, two different frames need one each.
      // With one horse in frame 3 and one in frame 4, 3-4 is kept while 3-3 is skipped.
      if (w1 == w2 ? usable[static_cast<std::size_t>(w1)] < 2
                   : usable[static_cast<std::size_t>(w1)] == 0 || usable[static_cast<std::size_t>(w2)] == 0)
        continue;
      const auto a = static_cast<std::uint8_t>(w1);
      const auto b = static_cast<std::uint8_t>(w2);
      if (!c.Race.IsValidKaime(3, a, b, 0)) continue;
      const _OddsCell& cell = c.Race.OddsWakuren(w1, w2);
      // The cell carries no second value here; its column shows 0.
      log_.AddLog(Format("%8.8s", FormatKaime(3, a, b, 0)) + "  " + Format("%7.4f", RitsuOf(cell)) + "  " +
                      Format("%10.4f", 0.0) + " " + Format("%9.1f", OddsOf(cell)),
                  false, true);
      if (!c.Joken.IsOddsInRange(OddsOf(cell))) continue;
      const std::int32_t r = temp_.AddKaime(0, 3, a, b, 0, RitsuOf(cell), cell.Odds, c.Stake);
      if (r != kKaimeOk) return r;
      log_.AppendToLastLog("○");
    }
  }
  return kKaimeOk;
}

// Marks the wanted pairs first and then walks the race's combinations once, so unwanted pairs are
// logged too and the log order does not depend on the legs.
std::int32_t TAutoHandleKaime::ComposePairs(const Context& c, std::uint8_t kakeshiki) {
  const int n = c.Race.EntryCount();
  const bool ordered = kakeshiki == 6;
  std::array<std::array<bool, kMaxUma + 1>, kMaxUma + 1> wanted{};
  for (int a = 1; a <= n; ++a) {
    for (int b = 1; b <= n; ++b) {
      if (a == b || !c.Legs.UmaSelect1[static_cast<std::size_t>(a)] || !c.Legs.UmaSelect2[static_cast<std::size_t>(b)])
        continue;
      // Unordered types store the smaller number first. With horses 3 and 7 in both legs, 3-7 and
      // 7-3 fall on one cell and give one bet; for 馬単 they stay two bets.
      const int lo = ordered ? a : std::min(a, b);
      const int hi = ordered ? b : std::max(a, b);
      wanted[static_cast<std::size_t>(lo)][static_cast<std::size_t>(hi)] = true;
    }
  }
  for (int a = 1; a <= n; ++a) {
    for (int b = ordered ? 1 : a + 1; b <= n; ++b) {
      if (a == b) continue;
      const auto ua = static_cast<std::uint8_t>(a);
      const auto ub = static_cast<std::uint8_t>(b);
      log_.AddLog(Format("%5.5s", FormatKaime(kakeshiki, ua, ub, 0)) + "    " +
                      Format("%9.1f", OddsOf(PairCell(c.Race, kakeshiki, a, b))),
                  false, true);
      if (!wanted[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]) continue;
      const std::int32_t r = AddKaime(c, kakeshiki, ua, ub, 0);
      // A refusal leaves the line unmarked and goes on to the next pair. Another non-zero code,
      // such as a full table or a failure, ends the whole composition.
      if (r == kKaimeOk)
        log_.AppendToLastLog("○");
      else if (r != kKaimeRefused)
        return r;
    }
  }
  return kKaimeOk;
}

std::int32_t TAutoHandleKaime::ComposeTriples(const Context& c, std::uint8_t kakeshiki) {
  const int n = c.Race.EntryCount();
  const bool ordered = kakeshiki == 8;
  const auto& s1 = c.Legs.UmaSelect1;
  const auto& s2 = c.Legs.UmaSelect2;
  const auto& s3 = c.Legs.UmaSelect3;
  // ３連複: a triple is wanted when some ordering of it fills the three legs with three horses.
  std::vector<bool> wanted;
  // Flattens a triple into one index, with kMaxUma + 1 as the number base. Triples of numbers up
  // to kMaxUma therefore never share a slot.
  const auto at = [](int a, int b, int d) { return static_cast<std::size_t>((a * (kMaxUma + 1) + b) * (kMaxUma + 1) + d); };
  if (!ordered) {
    // The index of (kMaxUma + 1, 0, 0) is one past the last possible triple, which makes it the
    // table size. For ３連単 the table stays empty and is not read.
    wanted.assign(at(kMaxUma + 1, 0, 0), false);
    for (int a = 1; a <= n; ++a) {
      if (!s1[static_cast<std::size_t>(a)]) continue;
      for (int b = 1; b <= n; ++b) {
        if (b == a || !s2[static_cast<std::size_t>(b)]) continue;
        for (int d = 1; d <= n; ++d) {
          if (d == a || d == b || !s3[static_cast<std::size_t>(d)]) continue;
          // Sorting makes the result match the ascending walk below: legs 5, 2 and 9 mark 2-5-9,
          // which that loop reaches once.
          const auto t = SortTriple(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(d));
          wanted[at(t[0], t[1], t[2])] = true;
        }
      }
    }
  }
  for (int a = 1; a <= n; ++a) {
    for (int b = ordered ? 1 : a + 1; b <= n; ++b) {
      if (b == a) continue;
      for (int d = ordered ? 1 : b + 1; d <= n; ++d) {
        if (d == a || d == b) continue;
        const auto ua = static_cast<std::uint8_t>(a);
        const auto ub = static_cast<std::uint8_t>(b);
        const auto ud = static_cast<std::uint8_t>(d);
        log_.AddLog(Format("%8.8s", FormatKaime(kakeshiki, ua, ub, ud)) + " " +
                        Format("%9.1f", OddsOf(TripleCell(c.Race, kakeshiki, a, b, d))),
                    false, true);
        const bool want = ordered ? s1[static_cast<std::size_t>(a)] && s2[static_cast<std::size_t>(b)] &&
                                        s3[static_cast<std::size_t>(d)]
                                  : wanted[at(a, b, d)];
        if (!want) continue;
        const std::int32_t r = AddKaime(c, kakeshiki, ua, ub, ud);
        if (r == kKaimeOk)
          log_.AppendToLastLog("○");
        else if (r != kKaimeRefused)
          return r;
      }
    }
  }
  return kKaimeOk;
}

// Checks one wanted combination and adds it to temp_. Refusal is a normal outcome, unlike
// kKaimeFailure; exceptions are logged here because the horses are known at this point.
std::int32_t TAutoHandleKaime::AddKaime(const Context& c, std::uint8_t kakeshiki, std::uint8_t a, std::uint8_t b,
                                        std::uint8_t d) {
  try {
    // Horse numbers above 18 have no usable flag: such a bet cannot be built.
    if (!IsUsable(a) || !IsUsable(b) || (d != 0 && !IsUsable(d))) return kKaimeRefused;
    if (!c.Race.IsValidKaime(kakeshiki, a, b, d)) return kKaimeRefused;
    const _OddsCell& cell = d == 0 ? PairCell(c.Race, kakeshiki, a, b) : TripleCell(c.Race, kakeshiki, a, b, d);
    // The prediction of a race whose odds are not fetched lists 馬連 and ワイド without odds.
    const bool skipBand = (kakeshiki == 4 || kakeshiki == 5) && OperatorMode && OutputYoso && !SokuhoShutoku;
    if (!skipBand && !c.Joken.IsOddsInRange(OddsOf(cell))) return kKaimeRefused;
    return temp_.AddKaime(0, kakeshiki, a, b, d, RitsuOf(cell), cell.Odds, c.Stake);
  } catch (const std::exception& e) {
    WriteQuiet(AdderProcess(kakeshiki, c.Race, a, b, d), e.what());
    return kKaimeFailure;
  }
}

// Applies the upper amount to the candidates and copies those flagged Buy into the vote table.
// Bets copied before an error code stay there.
std::int32_t TAutoHandleKaime::DecideKaime(const TAutoHandleJoken& joken, TTohyoKaime& tohyo) {
  try {
    if (temp_.KaimeCount() == 0) return kKaimeNothing;
    const std::int32_t cap = ReadJokenInteger(joken.JogenKingaku).value_or(0);
    // The limit takes effect from 100 yen up: 5000 switches it on, while 50, or text that gives no
    // number, leaves it off.
    const std::int32_t r = temp_.SelectKaime(cap >= 100, 0, cap);
    if (r != kKaimeOk) return r;
    if (temp_.SelectCount() == 0) return kKaimeNothing;
    for (std::int32_t i = 0; i < temp_.KaimeCount(); ++i) {
      const _TempKaimeRec& k = temp_.Kaime(i);
      if (!k.Buy) continue;
      const std::int32_t added = tohyo.AddKaime(k.BakenShubetsu, k.Uma1, k.Uma2, k.Uma3, k.Kingaku, k.Ritsu);
      if (added != kKaimeOk) return added;
      // Follows a successful add, so the expectation sum covers stored bets only.
      tohyo.AddKitaichi(k.Kingaku, k.Ritsu, k.Odds.Value());
    }
    // Covers the whole vote table, including bets already in it before this condition. A sum of
    // 900 over 1000 yen gives 0.9; an empty total gives 0 instead of a division by zero.
    kitaichi_ = tohyo.TotalKingaku == 0 ? 0.0 : tohyo.TotalKitaichi / static_cast<double>(tohyo.TotalKingaku);
    return kKaimeOk;
  } catch (const std::exception& e) {
    WriteQuiet("自動投票 - 投票買い目の決定", e.what());
    return kKaimeFailure;
  }
}

void TTohyoKaimeYoso::Clear() {
  KaimeCount = 0;
  TotalKingaku = 0;
  TotalTekichuRitsu = 0;
  TotalKitaichi = 0;
  for (Entry& e : Kaime) e = Entry{};
}

std::int32_t TTohyoKaimeYoso::AddKaime(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                                       std::uint8_t uma3, std::int32_t kingaku, double tekichuRitsu) {
  // A full table is refused before anything changes, so count and totals keep matching the
  // entries.
  if (KaimeCount >= kMaxKaime) return kKaimeFull;
  // Units are whole hundreds, cut downwards: 1250 yen is stored as 12 units, while Kingaku keeps
  // 1250.
  Kaime[static_cast<std::size_t>(KaimeCount)] = {bakenShubetsu, uma1, uma2, uma3, kingaku / 100, kingaku};
  ++KaimeCount;
  TotalKingaku += kingaku;
  TotalTekichuRitsu += tekichuRitsu;
  return kKaimeOk;
}
