#pragma once
// The texts of an automatic vote as the screen log and the vote mail show them: the result of
// an account's vote, the captions of the Rakuten service's codes, the amount lines and the bets
// of an account's vote lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "race/UnitRaceQuery.h"

// The label padded with blanks to 8 Shift-JIS bytes, a blank and "(" + yen + ")円".
std::string MakeAmountLine(std::string_view label, std::int64_t yen);

// One bet and its amount: the horses in bet notation ("%.2d" numbers, "-" between the horses of
// unordered bet types, ">" for 馬単 and ３連単, one-digit brackets for 枠連) and " (" + yen + ")円".
std::string MakeKaimeAmountLine(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3,
                                std::int64_t yen);

// Two lines naming the step and the reason of a Rakuten code ("処理：ログイン" CR LF
// "理由：暗証番号が違います"); empty for 0. A step without text leaves the first line empty.
std::string GetNARErrorCaption(std::int32_t code);

// The result of one account's vote: "投票結果正常" for code 0; otherwise "一部投票エラー（コード=n）"
// when the race has bought something so far, else "投票エラー（コード=n）", then CR LF and the
// service's caption of the code.
std::string MakeTohyoResultText(std::int32_t lastCode, std::int64_t raceVoted, std::string_view caption);

// The bets of an account's vote lines (IPAT or Rakuten layout), one per line joined by CR LF:
// bet type, horses in bet notation and the amount "(n)円". Lines up to the first empty one.
std::string MakeKaimeTextJRA(const std::vector<std::string>& lines);
std::string MakeKaimeTextNAR(const std::vector<std::string>& lines);

