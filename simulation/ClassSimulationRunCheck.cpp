// The checks of a simulation's conditions and period before a run, and what the run derives
// from the conditions: the slots in use, the in-use flags and the codes of the list choices.

#include <initializer_list>
#include <string>

#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "race/ClassRaceSearch.h"
#include "simulation/ClassSimulationRun.h"
#include "simulation/UnitKaimeJoken.h"
#include "simulation/UnitSimulationSlot.h"

using namespace sim_slot;

namespace {

using Failure = std::optional<TSimCheckFailure>;

constexpr const char* kBadInput = "入力値が不正です";

// A box that holds text must hold a whole number above 0.
bool PositiveOrEmpty(const std::string& box) {
  if (box.empty()) return true;
  // Text that does not read as a whole number fails just as 0 or a negative does: "3" and an empty
  // box pass, "0", "-1" and "abc" do not.
  const auto v = ReadJokenInteger(box);
  return v && *v > 0;
}

// A box read as a whole number, the default when it holds none or 0.
std::int64_t OrDefault(const std::string& box, std::int64_t def) {
  const auto v = ReadJokenInteger(box);
  // A typed 0 is treated like an empty box. With a default of 9999, "0" gives 9999 and "1800"
  // gives 1800, so a range whose upper box holds 0 is open at the top.
  return v && *v != 0 ? *v : def;
}

// One-decimal money value (ten-thousandths), the default when unreadable.
std::int64_t Money(const std::string& box, std::int64_t def) {
  const auto v = ReadJokenDecimal(box);
  // Unlike OrDefault, a 0 is kept here; the default stands in just for text that cannot be read.
  return v ? RoundToOneDecimal(*v) : def;
}

// SlotName(2, "Barei1") gives "edtUma2Barei1". The result must equal the object name of the box on
// the screen, since the window looks the control up by it to set the focus.
std::string SlotName(int slot, const char* rest) { return "edtUma" + std::to_string(slot) + rest; }

// Tests one runner's boxes in a fixed order and returns the first failure, so the order of the
// lines decides which box the user is sent to when several are wrong.
Failure SlotChecks(const _SimJokenRec& j, int slot) {
  const SlotBoxes b = SlotOf(j, slot);
  // A bad pair is reported on its lower box even when the upper one is at fault. The false leaves
  // the typed text in place so that the user can correct it.
  const auto pair = [&](KaimeJokenItem item, const Pair& p, const char* lower) -> Failure {
    if (IsJokenRangeValid(item, *p.Lower, *p.Upper)) return std::nullopt;
    return TSimCheckFailure{kBadInput, SlotName(slot, lower), false};
  };
  Failure f;
  // The assignment inside the condition is intended: f takes the result and is then tested, and an
  // empty optional lets the next pair be checked.
  if ((f = pair(kJokenTanshoNinki, b.TanshoNinki, "TanshoNinki1"))) return f;
  if ((f = pair(kJokenTanshoOdds, b.TanshoOdds, "TanshoOdds1"))) return f;
  if (!*b.Sex[1] && !*b.Sex[2] && !*b.Sex[3])
    return TSimCheckFailure{"対象となる性別が一つも指定されていません", "chkUma" + std::to_string(slot) + "Sex1", false};
  if ((f = pair(kJokenBarei, b.Barei, "Barei1"))) return f;
  if ((f = pair(kJokenWakuban, b.Wakuban, "Wakuban1"))) return f;
  if ((f = pair(kJokenUmaban, b.Umaban, "Umaban1"))) return f;
  if ((f = pair(kJokenZensoNinki, b.ZensoNinki, "ZensoNinki1"))) return f;
  if ((f = pair(kJokenZensoChakujun, b.ZensoChakujun, "ZensoChakujun1"))) return f;
  if ((f = pair(kJokenZenso4Corner, b.Zenso4Corner, "Zenso4Corner1"))) return f;
  // The two flags exclude each other, so a slot may have one or neither set, but not both.
  if (*b.ZensoShiba && *b.ZensoDirt)
    return TSimCheckFailure{"前走芝と前走ダートのチェックはどちらかにしてください",
                            "chkUma" + std::to_string(slot) + "ZensoShiba", false};
  if ((f = pair(kJokenMingTIMRank, b.MingTIMRank, "MingTIMRank1"))) return f;
  if ((f = pair(kJokenMingOPPRank, b.MingOPPRank, "MingOPPRank1"))) return f;
  if ((f = pair(kJokenMingOPPScore, b.MingOPPScore, "MingOPPScore1"))) return f;
  if ((f = pair(kJokenCustomSisu, b.CustomSisu, "CustomSisuSisu1"))) return f;
  if ((f = pair(kJokenCustomSisuRank, b.CustomSisuRank, "CustomSisuRank1"))) return f;
  for (int k = 1; k <= 6; ++k) {
    // For slot 1 and k = 2 the lower boxes are named "edtUma1GaibuSisu2Sisu1" and
    // "edtUma1GaibuSisu2Rank1". The joined strings are temporaries, but they live until the call
    // to pair has returned.
    const std::string g = "GaibuSisu" + std::to_string(k);
    if ((f = pair(kJokenGaibuSisu, b.GaibuSisu[k], (g + "Sisu1").c_str()))) return f;
    if ((f = pair(kJokenGaibuSisuRank, b.GaibuSisuRank[k], (g + "Rank1").c_str()))) return f;
  }
  // The two distances are compared just when both flags are set. An open lower end counts as 1 and
  // an open upper end as 9999, so 1800 with an empty upper box passes and 1800 with 1600 fails.
  if (*b.ZensoKyoriJoken && *b.ZensoKyoriRange &&
      OrDefault(*b.ZensoKyori2, 9999) < OrDefault(*b.ZensoKyori1, 1))
    return TSimCheckFailure{kBadInput, SlotName(slot, "ZensoKyori1"), false};
  return std::nullopt;
}

Failure Conditions(const _SimJokenRec& j) {
  // The same check runs when the user leaves a box, so the message is the same there and at the
  // start of a run.
  const auto single = [](const std::string& box, const char* control) { return CheckSimSingleBox(control, box); };
  Failure f;
  if ((f = single(j.SimJokenKyori1, "edtKyori1"))) return f;
  if ((f = single(j.SimJokenKyori2, "edtKyori2"))) return f;
  // Each box has passed its own check by now, so this tests just the order of the two. Equal ends
  // are a valid range of one distance.
  if (OrDefault(j.SimJokenKyori2, 9999) < OrDefault(j.SimJokenKyori1, 0))
    return TSimCheckFailure{"距離の範囲指定が不正です", "", false};
  if ((f = single(j.SimJokenTosu1, "edtTosu1"))) return f;
  if ((f = single(j.SimJokenTosu2, "edtTosu2"))) return f;
  if (OrDefault(j.SimJokenTosu2, 99) < OrDefault(j.SimJokenTosu1, 0))
    return TSimCheckFailure{"頭数の範囲指定が不正です", "", false};
  if (!j.SimJokenBabaJotai1 && !j.SimJokenBabaJotai2 && !j.SimJokenBabaJotai3 && !j.SimJokenBabaJotai4)
    return TSimCheckFailure{"対象となる馬場状態が一つも指定されていません", "chkBabaJotai1", false};
  if ((f = single(j.SimJokenRaceNo1, "edtRaceNo1"))) return f;
  if ((f = single(j.SimJokenRaceNo2, "edtRaceNo2"))) return f;
  // Race 13 alone passes the check of the lower box, but with an empty upper box it fails here,
  // because 12 < 13.
  if (OrDefault(j.SimJokenRaceNo2, 12) < OrDefault(j.SimJokenRaceNo1, 0))
    return TSimCheckFailure{"レースの範囲指定が不正です", "", false};
  // The defaults are 1.0 and 999.9 in ten-thousandths. Both sides are rounded to one decimal
  // before they are compared.
  if (Money(j.SimJokenOdds1banNinki2, 9'999'000) < Money(j.SimJokenOdds1banNinki1, 10'000))
    return TSimCheckFailure{kBadInput, "edtOdds1banNinki1", false};
  // A list with nothing chosen gives -1, which is caught here before the index is used to pick the
  // slots.
  if (j.SimJokenKakeshikiIndex < 0 || j.SimJokenKakeshikiIndex > 7)
    return TSimCheckFailure{"馬券種類が選択されていません", "cboKakeshiki", false};
  // SimSlotsUsed gives 0 slots for this index, so it must not get past this point.
  if (j.SimJokenKakeshikiIndex == 2) return TSimCheckFailure{"枠連は出馬表でのみご利用いただけます", "cboKakeshiki", false};
  {
    const auto lower = ReadJokenDecimal(j.SimJokenOdds1);
    const auto upper = ReadJokenDecimal(j.SimJokenOdds2);
    // The band is compared in unrounded ten-thousandths, with an open end counting as 0 or
    // 999,999. The LL is needed because the product, 9,999,990,000, does not fit in 32 bits.
    if ((lower ? *lower : 0) > (upper ? *upper : 999'999LL * 10'000))
      return TSimCheckFailure{"オッズの範囲指定が不正です", "edtOdds1", false};
  }
  // All three slots are checked whatever the bet type, so a bad value on a page the bet does not
  // use still stops the run.
  for (int slot = 1; slot <= 3; ++slot)
    if ((f = SlotChecks(j, slot))) return f;
  // The amount is spent in 100-yen stakes: a negative one would buy nothing and count as a loss.
  const auto amount = ReadJokenInteger(j.SimJokenHaibunKingaku);
  if (!amount || *amount <= 0) return TSimCheckFailure{"配分金額の値が不正です", "edtHaibunKingaku", true};
  return std::nullopt;
}

// A date box: 0 when empty or "*"; nothing when it holds anything but a positive number.
std::optional<int> DateBox(const std::string& box) {
  // 0 stands for "not given" in the period check. A typed 0 is refused below, so the two cannot be
  // confused.
  if (box.empty() || box == "*") return 0;
  const auto v = ReadJokenInteger(box);
  if (!v || *v <= 0) return std::nullopt;
  return *v;
}

}  // namespace

// Checks one box by its control name, both on leaving the box and before a run. Names it does not
// know pass. Its failures ask for the box to be cleared.
std::optional<TSimCheckFailure> CheckSimSingleBox(const std::string& control, const std::string& text) {
  const auto positive = [&](const char* message) -> Failure {
    if (PositiveOrEmpty(text)) return std::nullopt;
    return TSimCheckFailure{message, control, true};
  };
  if (control == "edtKyori1" || control == "edtKyori2") return positive("距離の値が不正です");
  if (control == "edtTosu1" || control == "edtTosu2") return positive("頭数の値が不正です");
  if (control == "edtRaceNo1") return positive("レースの値が不正です");
  if (control == "edtRaceNo2" && !text.empty()) {
    // An empty upper box means any race, 0 the default 12; a text that is no number counts as 99.
    const auto v = ReadJokenInteger(text);
    // The accepted numbers are 0 to 12. The 0 passes here although the lower box refuses it,
    // because the range check turns it into 12.
    if (!v || *v >= 13 || *v < 0) return TSimCheckFailure{"レースの値が不正です", control, true};
  }
  return std::nullopt;
}


std::optional<TSimCheckFailure> CheckSimConditions(const _SimJokenRec& joken) {
  try {
    return Conditions(joken);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 検索条件チェック", e.what(), "");
    // A failure without a message still counts as a failure, so an exception stops the run instead
    // of letting unchecked conditions through.
    return TSimCheckFailure{};
  }
}

// Reads both ends of the period and writes to period only when both are valid; on a failure the
// caller's value stays as it was.
std::optional<TSimCheckFailure> CheckSimPeriod(const _SimJokenRec& j, TSimPeriod& period) {
  try {
    int ymd[2][3] = {};
    const std::string* boxes[2][3] = {{&j.SimJokenYYYY1, &j.SimJokenMM1, &j.SimJokenDD1},
                                      {&j.SimJokenYYYY2, &j.SimJokenMM2, &j.SimJokenDD2}};
    // Side 0 is the start and side 1 the end. The control names differ just in the last digit, 1
    // or 2.
    for (int side = 0; side < 2; ++side) {
      const std::string n = side == 0 ? "1" : "2";
      const auto year = DateBox(*boxes[side][0]);
      if (!year) return TSimCheckFailure{"年を正しく指定して下さい", "edtYYYY" + n, false};
      const auto month = DateBox(*boxes[side][1]);
      if (!month) return TSimCheckFailure{"月を正しく指定して下さい", "edtMM" + n, false};
      // A part needs the larger parts before it. Month 5 without a year points to the year box,
      // and 2019 with day 5 but no month points to the month box.
      if (*month != 0 && *year == 0) return TSimCheckFailure{"月を指定する場合は年の指定も必要です", "edtYYYY" + n, false};
      const auto day = DateBox(*boxes[side][2]);
      if (!day) return TSimCheckFailure{"日を正しく指定して下さい", "edtDD" + n, false};
      if (*day != 0 && *year == 0) return TSimCheckFailure{"日を指定する場合は年の指定も必要です", "edtYYYY" + n, false};
      if (*day != 0 && *month == 0) return TSimCheckFailure{"日を指定する場合は月の指定も必要です", "edtMM" + n, false};
      ymd[side][0] = *year, ymd[side][1] = *month, ymd[side][2] = *day;
    }
    // Parts left at 0 are passed on as they are, so a bare year or year and month can be given. An
    // empty result means the parts form no date.
    const auto from = MakeFromDate(ymd[0][0], ymd[0][1], ymd[0][2]);
    if (!from) return TSimCheckFailure{"日付の値が不正です", "edtYYYY1", false};
    const auto to = MakeToDate(ymd[1][0], ymd[1][1], ymd[1][2]);
    if (!to) return TSimCheckFailure{"日付の値が不正です", "edtYYYY2", false};
    period = {*from, *to};
    return std::nullopt;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 日付条件チェック", e.what(), "");
    return TSimCheckFailure{};
  }
}

// Tells how many runners, counted from slot 1, the chosen bet type uses. An index outside the
// listed cases gives 0, and loops over the slots then do nothing.
int SimSlotsUsed(std::int32_t kakeshikiIndex) {
  switch (kakeshikiIndex) {
    case 0:
    case 1:
      return 1;
    case 3:
    case 4:
    case 5:
      return 2;
    case 6:
    case 7:
      return 3;
    default:
      return 0;
  }
}

// Joins the flags over the slots the bet uses. With index 0 just slot 1 is read, so text left on
// the pages of slots 2 and 3 sets no flag.
TSimUseFlags ComputeSimUseFlags(const _SimJokenRec& j) {
  TSimUseFlags use;
  for (int slot = 1; slot <= SimSlotsUsed(j.SimJokenKakeshikiIndex); ++slot) {
    const SlotBoxes b = SlotOf(j, slot);
    use.KettoF = use.KettoF || AnyKettoBoxSet(b.F);
    use.KettoMF = use.KettoMF || AnyKettoBoxSet(b.MF);
    for (std::size_t k = 1; k <= 6; ++k)
      use.GaibuSisu[k] = use.GaibuSisu[k] || IsBoxSet(b.GaibuSisu[k].Lower) || IsBoxSet(b.GaibuSisu[k].Upper) ||
                         IsBoxSet(b.GaibuSisuRank[k].Lower) || IsBoxSet(b.GaibuSisuRank[k].Upper);
  }
  return use;
}

TSimLoadNeeds ComputeSimLoadNeeds(const _SimJokenRec& j, const TSimUseFlags& use, bool statistics) {
  // A statistics run takes the default needs and skips the narrowing by conditions below.
  if (statistics) return {};
  // Everything starts as not needed, and the tests below can only switch a need on.
  TSimLoadNeeds needs{false, false, false, false};
  // A pair with both boxes empty passes every runner (the range test's first rule), so only a
  // box with text reads the value. All three slots count: the filter sets the flags of each.
  const auto any = [](std::initializer_list<Pair> pairs) {
    for (const Pair& p : pairs)
      if (!p.Lower->empty() || !p.Upper->empty()) return true;
    return false;
  };
  for (int slot = 1; slot <= 3; ++slot) {
    const SlotBoxes b = SlotOf(j, slot);
    needs.Mining = needs.Mining || any({b.MingTIMRank, b.MingOPPRank, b.MingOPPScore});
    needs.SisuFWS = needs.SisuFWS || any({b.CustomSisu, b.CustomSisuRank});
  }
  const TSimUseFlags boxes = ComputeSimUseFlags(j);
  // The caller's flags and those computed afresh from the record are joined, so a flag set in
  // either one is enough to load the data.
  needs.UmaInfo = use.KettoF || use.KettoMF || boxes.KettoF || boxes.KettoMF || !j.SimJokenUma1BameiF.empty() ||
                  !j.SimJokenUma1BameiMF.empty() || j.SimJokenUma1SelectBRPatternIndex == 1 ||
                  j.SimJokenUma1SelectBRPatternIndex == 2;
  return needs;
}

TSimListCodes ResolveSimListCodes(const _SimJokenRec& j) {
  TSimListCodes c;
  TComboList area;
  SetAreaCombo(area);
  // An index outside 0 to 3 becomes -1, so that no area is selected in the rebuilt list.
  area.ItemIndex = j.SimJokenJRAFlagIndex >= 0 && j.SimJokenJRAFlagIndex < 4 ? j.SimJokenJRAFlagIndex : -1;
  c.AreaText = area.Text();
  // The lists backed by code tables are read only when an item beyond the blank one is chosen.
  if (j.SimJokenJomeiIndex > 0) {
    TComboList list;
    std::vector<std::string> codes;
    SetKeibajoCombo(area, list, codes);
    const auto i = static_cast<std::size_t>(j.SimJokenJomeiIndex);
    // The list is rebuilt for the chosen area, so the saved index points at the same entry as on
    // the screen. An index past either list leaves code and text at their defaults.
    if (i < list.Items.size() && i < codes.size()) {
      c.KeibajoCode = codes[i];
      c.KeibajoText = list.Items[i];
    }
  }
  // The range test comes before the cast: an unselected list's -1 would otherwise become 255 in a
  // uint8_t.
  c.TrackIndex = j.SimJokenTrackIndex >= 1 && j.SimJokenTrackIndex <= 3 ? static_cast<std::uint8_t>(j.SimJokenTrackIndex) : 0;
  if (j.SimJokenShubetsuIndex > 0) {
    TComboList list;
    std::vector<std::uint8_t> codes;
    SetShubetsuCombo(list, codes);
    if (static_cast<std::size_t>(j.SimJokenShubetsuIndex) < codes.size()) c.ShubetsuCode = codes[static_cast<std::size_t>(j.SimJokenShubetsuIndex)];
  }
  if (j.SimJokenJuryoIndex > 0) {
    TComboList list;
    std::vector<std::uint8_t> codes;
    SetJuryoCombo(list, codes);
    if (static_cast<std::size_t>(j.SimJokenJuryoIndex) < codes.size()) c.JuryoCode = codes[static_cast<std::size_t>(j.SimJokenJuryoIndex)];
  }
  c.JokenText = j.SimJokenJokenName;
  // A class name is turned into a code just for the central area or when no area is chosen;
  // otherwise the text alone is passed on.
  if (!c.JokenText.empty() && (c.AreaText == "中央" || c.AreaText.empty())) {
    TComboList list;
    std::vector<std::int32_t> codes;
    SetClassComboJRA(list, codes);
    // Entry 0 is skipped. The loop runs on after a match, so if a name occurs twice the last code
    // is kept.
    for (std::size_t i = 1; i < list.Items.size() && i < codes.size(); ++i)
      if (list.Items[i] == c.JokenText) c.JokenCode = codes[i];
  }
  return c;
}
