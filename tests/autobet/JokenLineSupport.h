#pragma once
// Condition lines of the automatic-betting list for tests: the items given, every other empty.

#include <string>
#include <utility>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "core/ClassConfig.h"

inline std::string JokenLine(const std::vector<std::pair<int, std::string>>& items) {
  std::vector<std::string> all(kAutoHandleJokenItems);
  for (const auto& [index, text] : items) all[static_cast<std::size_t>(index)] = text;
  return JoinCommaText(all);
}

// A ticked central condition over races `first` to `last` of every course, 100 yen a bet, with
// the further items given.
inline std::string TickedCentralJoken(int first, int last, std::vector<std::pair<int, std::string>> more = {}) {
  std::vector<std::pair<int, std::string>> items = {
      {1, "1"},  {2, "0"}, {15, "1"}, {16, "1"}, {17, "1"}, {18, "1"}, {19, std::to_string(first)},
      {20, std::to_string(last)}, {23, "1"}, {133, "100"}, {135, "1"}};
  items.insert(items.end(), more.begin(), more.end());
  return JokenLine(items);
}

// Makes `j` a central condition of any going and any runner, 100 yen a bet from IPAT account 1:
// the bet type and the runners' bounds that a test sets beside it choose the bets.
inline void SetAnyRunnerJoken(TAutoHandleJoken& j) {
  j.HaibunKingaku = "100";
  j.BabaJotai1 = j.BabaJotai2 = j.BabaJotai3 = j.BabaJotai4 = true;
  j.PatNo = 1;
  j.Uma1Sex1 = j.Uma1Sex2 = j.Uma1Sex3 = j.Uma2Sex1 = j.Uma2Sex2 = j.Uma2Sex3 = true;
  j.Uma3Sex1 = j.Uma3Sex2 = j.Uma3Sex3 = true;
  j.TohyoArea = 0;
}
