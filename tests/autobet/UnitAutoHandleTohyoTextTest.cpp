// The texts of the automatic vote: the Rakuten captions and the result texts.
#include "autobet/UnitAutoHandleTohyoText.h"

#include <gtest/gtest.h>

#include "voting/UnitIpatUtility.h"
#include "platform/Clock.h"

namespace {

// A code splits into a step (the thousands) and a reason (the last three digits), and the sign
// does not matter: -12807 is step 12 with reason 807, and 16610 reads as step 16 with reason 610.
// Code 0 gives an empty text, while -34000, step 34 with reason 0, still gets both of its lines.
TEST(AutoHandleTohyoText, RakutenCaptions) {
  struct Row {
    std::int32_t code;
    const char* caption;
  };
  // An unknown reason keeps its number, as 不明(555) for -12555. An unknown step does too, but loses
  // the 処理 heading, as 不明(99) for -99004. Step 0 leaves the first line empty, so the text of -807
  // begins with the line break.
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

// Code 0 gives the fixed text with no caption line after it. For another code the second argument
// picks the opening words, 0 for a plain error and 300 for a partial one, and the caption follows
// after a line break.
TEST(AutoHandleTohyoText, ResultTextsByCodeAndWhatTheRaceBought) {
  EXPECT_EQ(MakeTohyoResultText(0, 0, ""), "投票結果正常");
  EXPECT_EQ(MakeTohyoResultText(-15805, 0, "処理：投票\r\n理由：x"), "投票エラー（コード=-15805）\r\n処理：投票\r\n理由：x");
  // An earlier account (or block) of the race bought something.
  EXPECT_EQ(MakeTohyoResultText(-15805, 300, "c"), "一部投票エラー（コード=-15805）\r\nc");
}

// A kanji counts as two bytes, and one more blank always stands before the bracket: 払戻計 is 6 bytes
// and gets 2 + 1 blanks, 投票累計 is 8 and gets 0 + 1, 残高 is 4 and gets 4 + 1.
TEST(AutoHandleTohyoText, AmountLinesPadTheLabelToEightShiftJisBytes) {
  EXPECT_EQ(MakeAmountLine("払戻計", 1520), "払戻計   (1520)円");
  EXPECT_EQ(MakeAmountLine("投票累計", 5700), "投票累計 (5700)円");
  EXPECT_EQ(MakeAmountLine("残高", 0), "残高     (0)円");
  // The bet type picks the form: type 3 leaves its numbers unpadded, the others here use two
  // digits. Types 6 and 8 join with > and keep the order given, so 5 and 3 stay 05>03.
  EXPECT_EQ(MakeKaimeAmountLine(1, 3, 0, 0, 100), "03 (100)円");
  EXPECT_EQ(MakeKaimeAmountLine(3, 2, 5, 0, 200), "2-5 (200)円");
  EXPECT_EQ(MakeKaimeAmountLine(6, 5, 3, 0, 300), "05>03 (300)円");
  EXPECT_EQ(MakeKaimeAmountLine(7, 1, 2, 3, 400), "01-02-03 (400)円");
  EXPECT_EQ(MakeKaimeAmountLine(8, 1, 2, 3, 500), "01>02>03 (500)円");
}

TEST(AutoHandleTohyoText, BetsOfVoteLinesCountEveryCombinationOfAMergedLine) {
  const platform::Date day{std::chrono::year{2024}, std::chrono::month{5}, std::chrono::day{26}};
  // In a flag string the position is the horse number, so the ones at places 2, 3 and 8 are the
  // partners of horse 5. The empty third line must add nothing to the text.
  const std::vector<std::string> ipat = {MakeIpatKaimeLine(day, "05", 11, 4, 1, 3, 0, 2),
                                         MakeIpatVoteLine(day, "05", 11, '3', 4,
                                                          {MakeUmabanFlagJRA(5), std::string(18, '0'),
                                                           "011000010000000000"},
                                                          1),
                                         ""};
  // A unit is 100 yen and a merged line pays for each pair: 2 units on 1-3 make 200, 1 unit on
  // three pairs makes 300. The last line has no line break after it.
  EXPECT_EQ(MakeKaimeTextJRA(ipat), "馬連 1-3 (200)円\r\n馬連 5-2,3,8 (300)円");
  const std::vector<std::string> nar = {MakeRakutenKaimeLine(day, "42", 3, 1, 7, 0, 0, 3)};
  EXPECT_EQ(MakeKaimeTextNAR(nar), "単勝 7 (300)円");
}

// Every row of the step and reason tables of the Rakuten service's codes.
TEST(AutoHandleTohyoText, RakutenCaptionTablesRowByRow) {
  struct Row {
    // The step number in the first table, the reason number in the second.
    int digits;
    const char* text;
  };
  const Row steps[] = {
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
  for (const Row& r : steps) {
    // Step 00 has no text: the -807 case above shows it.
    const std::string caption = GetNARErrorCaption(-(r.digits * 1000));
    // Only the part before the line break is the step text; the reason 0 line behind it is cut off
    // here and checked in the second table.
    EXPECT_EQ(caption.substr(0, caption.find("\r\n")), r.text) << r.digits;
  }
  const Row reasons[] = {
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
  for (const Row& r : reasons) {
    // The step stays at 15 so that only the reason varies: 15000 + 805 gives -15805. A reason has
    // at most three digits, or it would carry over into the step.
    const std::string caption = GetNARErrorCaption(-(15000 + r.digits));
    EXPECT_EQ(caption, std::string("処理：投票\r\n") + r.text) << r.digits;
  }
}

}  // namespace
