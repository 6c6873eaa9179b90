#pragma once
// Condition lines of the automatic-betting list for tests: the items given, every other empty.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "core/ClassConfig.h"

inline std::string JokenLine(std::initializer_list<std::pair<int, std::string>> items) {
  std::vector<std::string> all(kAutoHandleJokenItems);
  for (const auto& [index, text] : items) all[static_cast<std::size_t>(index)] = text;
  return JoinCommaText(all);
}

// A ticked central condition over races `first` to `last` of every course, 100 yen a bet.
inline std::string TickedCentralJoken(int first, int last) {
  return JokenLine({{1, "1"}, {2, "0"}, {15, "1"}, {16, "1"}, {17, "1"}, {18, "1"}, {19, std::to_string(first)},
                    {20, std::to_string(last)}, {23, "1"}, {133, "100"}, {135, "1"}});
}
