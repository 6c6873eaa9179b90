/*
 * Writes votes, their amounts and their outcome as text for people to read. The two MakeKaimeText
 * functions differ only in a reader that brings a service's line layout to common type, method and
 * selection values; KaimeText then expands and prices the bets for both. GetNARErrorCaption splits
 * a code into step and reason and looks each up in its own table, and such a caption can be handed
 * to MakeTohyoResultText. There is no shared state, and the functions can be called in any order.
 */
#include "autobet/UnitAutoHandleTohyoText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "voting/UnitIpatUtility.h"
#include "voting/UnitShushiKanri.h"
#include "core/UnitGeneralCodes.h"
#include "race/UnitRaceQuery.h"

std::string MakeAmountLine(std::string_view label, std::int64_t yen) {
  return PadSjisBytes(label, 8) + " (" + std::to_string(yen) + ")円";
}

// Types up to 2 use one horse, 3 to 6 two and higher ones three; surplus horse arguments are
// ignored. Type 8 with 3, 11, 7 and 500 yen gives "03>11>07 (500)円", while type 3 with 2 and 5
// starts "2-5".
std::string MakeKaimeAmountLine(std::uint8_t type, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3,
                                std::int64_t yen) {
  const int horses = type <= 2 ? 1 : type <= 6 ? 2 : 3;
  const char* separator = type == 6 || type == 8 ? ">" : "-";
  const std::uint8_t uma[] = {uma1, uma2, uma3};
  std::string text;
  for (int i = 0; i < horses; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, type == 3 ? "%d" : "%02d", static_cast<int>(uma[i]));
    if (i > 0) text += separator;
    text += number;
  }
  return text + " (" + std::to_string(yen) + ")円";
}

namespace {

struct CaptionRow {
  int code;
  const char* text;
};

// Keyed by the first two digits of the code text. Step 0 has an empty text of its own, so it does
// not fall back to the 不明 wording.
constexpr CaptionRow kNarSteps[] = {
    {0, ""},
    {1, "処理：認証コードチェック"},
    {2, "処理：投票パラメタ変換"},
    {3, "処理：コンボ情報取得"},
    {11, "処理：トップページへのアクセス"},
    {12, "処理：ログイン"},
    {13, "処理：ログアウト"},
    {14, "処理：投票要領情報取得"},
    {15, "処理：投票"},
    {16, "処理：合計確認"},
    {17, "処理：投票結果"},
    {22, "処理：照会ページへのアクセス"},
    {31, "処理：入金ページへのアクセス"},
    {32, "処理：入金指示"},
    {33, "処理：入金確認"},
    {34, "処理：入金結果"},
};

// Keyed by the three digits after the step. A number absent from the table is shown as 不明 with its
// digits.
constexpr CaptionRow kNarReasons[] = {
    {0, "結果コード：正常"},
    {1, "理由：パラメタにデータがありません"},
    {2, "理由：通信タイムオーバーとなりました"},
    {3, "理由：アクセスに失敗しました"},
    {4, "理由：パラメタが不正です"},
    {5, "理由：ログインまたはログアウトに失敗"},
    {6, "理由：対象競馬場なし"},
    {7, "理由：開催情報ファイル取得に失敗"},
    {8, "理由：投票画面遷移に失敗"},
    {601, "理由：開催情報エラー"},
    {602, "理由：式別エラー"},
    {603, "理由：式別取消"},
    {604, "理由：レース番号エラー"},
    {606, "理由：馬／枠番エラー"},
    {607, "理由：出走取消／除外"},
    {609, "理由：投票内容エラー"},
    {610, "理由：同枠取消"},
    {699, "理由：フォーマットエラー"},
    {799, "理由：該当レース締切済み"},
    {802, "理由：楽天サーバとの通信に失敗"},
    {803, "理由：購入限度額を超過しました。購入限度額をご確認下さい"},
    {804, "理由：一部投票申込が受け付けられませんでした"},
    {805, "理由：締切または取消により、投票は受け付けられませんでした"},
    {806, "理由：発売開始前"},
    {807, "理由：暗証番号が違います"},
    {808, "理由：暗証番号がロックされています"},
    {809, "理由：１日の購入件数上限を超えるため、投票は受け付けられませんでした"},
    {810, "理由：投票金額の入力ミスです"},
    {811, "理由：MAX受付IDオーバー"},
    {812, "理由：サービス終了済み"},
    {813, "理由：コール数オーバー"},
    {814, "理由：加入者仕掛中"},
    {815, "理由：入力パラメータエラー"},
    {816, "理由：楽天本会員でも準会員でもない"},
    {817, "理由：楽天準会員"},
    {818, "理由：規約に同意していない"},
    {819, "理由：暗証番号認証トークン不正"},
    {820, "理由：暗証番号認証トークン有効期限切れ"},
    {821, "理由：暗証番号が未入力"},
    {897, "理由：不正な操作が行われました"},
    {898, "理由：応答がありません(取消馬指定ありまたはパラメタ不正)"},
    {899, "理由：締切後または取消馬指定ありまたは購入限度額オーバー"},
    {900, "理由：エラー全般（原因が特定できません）"},
    {901, "理由：キャンセルされました"},
    {902, "理由：楽天ウェブサービス内のエラー（api logic error）"},
    {903, "理由：メンテナンス・リクエスト過多（service unavailable）"},
    {904, "理由：メンテナンス・リクエスト過多（api system error）"},
    {999, "理由：予期せぬエラーが発生しました"},
};

// The bets of vote lines whose bet type, method and 54-character selection the reader takes.
template <class Read>
std::string KaimeText(const std::vector<std::string>& lines, Read read) {
  std::string text;
  for (const std::string& line : lines) {
    // An empty line ends the list, so bets placed after one are not shown.
    if (line.empty()) break;
    std::uint8_t type = 0;
    std::string hoshiki, flags;
    std::int32_t units = 0;
    // A line the reader refuses is left out of the text and the rest still follow.
    if (!read(line, type, hoshiki, flags, units)) continue;
    // Three places of 18 flags each. A reader that answers true must supply at least 54
    // characters: substr throws when the text ends before a start position, and a shorter last
    // place would be incomplete.
    const std::array<std::string, 3> places{flags.substr(0, 18), flags.substr(18, 18), flags.substr(36, 18)};
    // A merged line stands for every combination it holds, each bought with its units.
    TKaimeMatrix combinations;
    ExpandKaime(combinations, type, hoshiki, 0, places);
    // The count is held to at least 1, so a line that expands to nothing still shows the price of
    // one bet. Three combinations at 2 units give 2 * 100 * 3 = 600 yen; the 64-bit type keeps
    // large products from overflowing.
    const std::int64_t count = std::max(1, combinations.Count());
    if (!text.empty()) text += "\r\n";
    text += KakeshikiToName(type) + " " + UmaFlagsToKaimeText(type, places) + " (" +
            std::to_string(static_cast<std::int64_t>(units) * 100 * count) + ")円";
  }
  return text;
}

}  // namespace

std::string GetNARErrorCaption(std::int32_t code) {
  if (code == 0) return {};
  const std::string d = BetErrorCodeText(code);
  // For the code text "12807" the step is 12 (ログイン) and the reason 807 (暗証番号が違います). atoi drops
  // leading zeros, so "02" finds row 2, while the fallback texts keep the digits as written.
  const int step = std::atoi(d.substr(0, 2).c_str()), reason = std::atoi(d.substr(2, 3).c_str());
  std::string stepText = "不明(" + d.substr(0, 2) + ")";
  for (const CaptionRow& r : kNarSteps) {
    if (r.code == step) stepText = r.text;
  }
  std::string reasonText = "理由：不明(" + d.substr(2, 3) + ")";
  for (const CaptionRow& r : kNarReasons) {
    if (r.code == reason) reasonText = r.text;
  }
  return stepText + "\r\n" + reasonText;
}

std::string MakeTohyoResultText(std::int32_t lastCode, std::int64_t raceVoted, std::string_view caption) {
  if (lastCode == 0) return "投票結果正常";
  // raceVoted is the amount bought for the race so far, so a failure after an earlier purchase
  // reads as partial. The caption goes in unchanged and may itself span two lines, as
  // GetNARErrorCaption's does.
  return std::string(raceVoted > 0 ? "一部投票エラー（コード=" : "投票エラー（コード=") + std::to_string(lastCode) +
         "）\r\n" + std::string(caption);
}

std::string MakeKaimeTextJRA(const std::vector<std::string>& lines) {
  return KaimeText(lines, [](const std::string& line, std::uint8_t& type, std::string& hoshiki, std::string& flags,
                            std::int32_t& units) {
    // The length is checked before any position is read. The layout has the method at 9, the type
    // digit at 10 and the selection from 11 to 64, so the minimum length must cover 65 characters.
    if (line.size() < kIpatLineLength) return false;
    type = static_cast<std::uint8_t>(line[10] - '0');
    hoshiki = line.substr(9, 1);
    flags = line.substr(11, 54);
    units = IpatLineKuchisu(line);
    return true;
  });
}

std::string MakeKaimeTextNAR(const std::vector<std::string>& lines) {
  return KaimeText(lines, [](const std::string& line, std::uint8_t& type, std::string& hoshiki, std::string& flags,
                            std::int32_t& units) {
    if (line.size() < kRakutenLineLength) return false;
    // Here the type comes before the method, the reverse of the IPAT order, and both are converted
    // to the common codes.
    type = static_cast<std::uint8_t>(std::atoi(NARKakeshikiToKakeshiki(line.substr(9, 1)).c_str()));
    hoshiki = NARHoshikiToHoshiki(line.substr(10, 1));
    // The selection is 72 characters in this layout. The already converted method decides how it
    // is rearranged into the three places, so hoshiki has to be set first.
    flags = ReorderNARUmaFlags(hoshiki, line.substr(11, 72));
    units = RakutenLineKuchisu(line);
    // A rearranged selection under 54 characters could not fill the three places, so the line is
    // refused before KaimeText cuts it up.
    return flags.size() >= 54;
  });
}
