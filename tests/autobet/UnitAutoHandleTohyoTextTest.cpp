// The texts of the automatic vote: the Rakuten captions and the result texts.
#include "autobet/UnitAutoHandleTohyoText.h"

#include <gtest/gtest.h>

#include "autobet/UnitIpatUtility.h"
#include "platform/Clock.h"

namespace {

TEST(AutoHandleTohyoText, RakutenCaptions) {
  struct Row {
    std::int32_t code;
    const char* caption;
  };
  const Row rows[] = {
      {0, ""},
      {-12807, "処理：ログイン\r\n理由：暗証番号が違います"},
      {-807, "\r\n理由：暗証番号が違います"},
      {-17898, "処理：投票結果\r\n理由：応答がありません(取消馬指定ありまたはパラメタ不正)"},
      {-15805, "処理：投票\r\n理由：締切または取消により、投票は受け付けられませんでした"},
      {-15002, "処理：投票\r\n理由：通信タイムオーバーとなりました"},
      {-34000, "処理：入金結果\r\n結果コード：正常"},
      {-1811, "処理：認証コードチェック\r\n理由：MAX受付IDオーバー"},
      {-22903, "処理：照会ページへのアクセス\r\n理由：メンテナンス・リクエスト過多（service unavailable）"},
      {-12555, "処理：ログイン\r\n理由：不明(555)"},
      {-99004, "不明(99)\r\n理由：パラメタが不正です"},
      {16610, "処理：合計確認\r\n理由：同枠取消"},
  };
  for (const Row& r : rows) EXPECT_EQ(GetNARErrorCaption(r.code), r.caption) << r.code;
}

TEST(AutoHandleTohyoText, ResultTextsByCodeAndWhatTheRaceBought) {
  EXPECT_EQ(MakeTohyoResultText(0, 0, ""), "投票結果正常");
  EXPECT_EQ(MakeTohyoResultText(-15805, 0, "処理：投票\r\n理由：x"), "投票エラー（コード=-15805）\r\n処理：投票\r\n理由：x");
  // An earlier account (or block) of the race bought something.
  EXPECT_EQ(MakeTohyoResultText(-15805, 300, "c"), "一部投票エラー（コード=-15805）\r\nc");
}

TEST(AutoHandleTohyoText, AmountLinesPadTheLabelToEightShiftJisBytes) {
  EXPECT_EQ(MakeAmountLine("払戻計", 1520), "払戻計   (1520)円");
  EXPECT_EQ(MakeAmountLine("投票累計", 5700), "投票累計 (5700)円");
  EXPECT_EQ(MakeAmountLine("残高", 0), "残高     (0)円");
  EXPECT_EQ(MakeKaimeAmountLine(1, 3, 0, 0, 100), "03 (100)円");
  EXPECT_EQ(MakeKaimeAmountLine(3, 2, 5, 0, 200), "2-5 (200)円");
  EXPECT_EQ(MakeKaimeAmountLine(6, 5, 3, 0, 300), "05>03 (300)円");
  EXPECT_EQ(MakeKaimeAmountLine(7, 1, 2, 3, 400), "01-02-03 (400)円");
  EXPECT_EQ(MakeKaimeAmountLine(8, 1, 2, 3, 500), "01>02>03 (500)円");
}

TEST(AutoHandleTohyoText, BetsOfVoteLinesCountEveryCombinationOfAMergedLine) {
  const platform::Date day{std::chrono::year{2024}, std::chrono::month{5}, std::chrono::day{26}};
  const std::vector<std::string> ipat = {MakeIpatKaimeLine(day, "05", 11, 4, 1, 3, 0, 2),
                                         MakeIpatVoteLine(day, "05", 11, '3', 4,
                                                          {MakeUmabanFlagJRA(5), std::string(18, '0'),
                                                           "011000010000000000"},
                                                          1),
                                         ""};
  EXPECT_EQ(MakeKaimeTextJRA(ipat), "馬連 1-3 (200)円\r\n馬連 5-2,3,8 (300)円");
  const std::vector<std::string> nar = {MakeRakutenKaimeLine(day, "42", 3, 1, 7, 0, 0, 3)};
  EXPECT_EQ(MakeKaimeTextNAR(nar), "単勝 7 (300)円");
}

}  // namespace
