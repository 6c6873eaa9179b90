#pragma once
// The race rows that the statistics windows walk: the key, distance, track and going columns of
// the race table read by one query (into memory, so that no read transaction stays open while
// the walk lets messages through), the going filter, and the texts that name a race in a
// message or an error entry.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/DatabaseValue.h"

struct TStatRaceRow {
  platform::Date Date{};
  std::string Course;
  std::int32_t RaceNo = 0, Kyori = 0, Track = 0;
  std::string Turf, Dirt;  // 芝馬場状態コード, ダート馬場状態コード
};

// The columns every query of these windows selects first, in this order.
inline constexpr const char* kStatRaceColumns =
    "開催年月日, 競馬場コード, レース番号, 距離, トラックコード, 芝馬場状態コード, ダート馬場状態コード";

// Runs the query on the race database. Throws what the database throws.
std::vector<TStatRaceRow> ReadStatRaceRows(const std::string& sql,
                                           const std::vector<std::pair<std::string, platform::DbValue>>& params);

// With all four going boxes ticked every race passes; otherwise the going of the race's
// surface must be 1 .. 4 and its box ticked. Races of 200 m (Ban'ei) carry the moisture in
// their going fields and are never filtered.
bool PassesGoingFilter(const TStatRaceRow& row, const std::array<bool, 4>& baba);

// "\r\n\r\n開催年月日：…\r\n競馬場：…\r\nレース番号：…", the tail of the box of a race that
// cannot be read.
std::string StatRaceWhere(const TStatRaceRow& row);
// "開催日 = …\r\n競馬場 = …\r\nレース番号 = …", the detail of an error entry; empty without a row.
std::string StatRaceDetail(const TStatRaceRow* row);
