// The per-race task's reports: the three race tables against their headers and widths, the
// トリガミ report and the missing-index text.
#include "autobet/UnitAutoHandleTaskReport.h"

#include <gtest/gtest.h>

#include "autobet/UnitAutoHandleTohyoText.h"
#include "core/ClassConfig.h"
#include "core/UnitGeneralCodes.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "tests/support/TempDir.h"

namespace {

// The detailed track name without its full-width blanks.
std::string TrackName(std::uint8_t code) {
  std::string name = TrackCodeToDetailName(code);
  // A full-width blank takes three bytes in UTF-8. The search starts over after each removal until
  // none is left.
  for (std::size_t p; (p = name.find("　")) != std::string::npos;) name.erase(p, 3);
  return name;
}

// The first runner fills nearly all columns and the second only a few, so the second entry shows
// what is printed for values that are not set.
std::unique_ptr<TRace> TwoRunners() {
  auto race = std::make_unique<TRace>(0, 0);
  race->TorokuTosu = 2;
  _MemberInfo& a = race->Member[1];
  a.Wakuban = 1;
  a.Bamei = "ディープインパクト";  // nine characters: 18 bytes
  a.SeibetsuCode = 1;
  a.Barei = 4;
  a.Ninki = 2;
  a.KishuName = "武豊";
  a.ChokyoshiName = "池江";
  a.SeisanshaName = "ノーザンＦ";
  a.ChichiName = "Aサンデーサイレンス";  // 19 bytes: cut before the last character
  a.ChichiSeiseki.Runs = 1234;
  a.ChichiSeiseki.ShoRitsu = 12.34;
  a.ChichiSeiseki.RentaiRitsu = 23.4;
  a.ChichiSeiseki.FukushoRitsu = 34.5;
  a.ChichiSeiseki.TanKaishu = 101.25;
  a.HahaChichiName = "アルザオ";
  a.DmTime = "13456";
  a.TmValue = 7.5;
  a.GaibuSisu[1] = 55.5;
  a.GaibuSisuRank[1] = 3;
  a.MatomeSisu = 60.25;
  a.MatomeSisuRank = 1;
  // One past run fills 前人 and 前着 with 5 and 12. The second runner has none and gets -- in both.
  a.Kako.resize(1);
  a.Kako[0].Ninki = 5;
  a.Kako[0].Chakujun = 12;
  // Odds are held in tenths: 35 is printed as 3.5.
  race->OddsTansho(1) = {35, 0, 2};
  _MemberInfo& b = race->Member[2];
  b.Wakuban = 2;
  b.Bamei = "ｱｲ";
  b.SeibetsuCode = 3;
  b.Barei = 10;
  return race;
}

TEST(AutoHandleReport, RaceTablesHeadersAndColumns) {
  const auto race = TwoRunners();
  const std::vector<std::string> lines = MakeRaceTables(*race, "東京11R ");
  // Three tables of title, dashes, header, dashes, two entries, dashes; an empty line after
  // the first two.
  ASSERT_EQ(lines.size(), 3U * 7U + 2U);
  struct Row {
    std::size_t title;
    const char* titleText;
    std::size_t dashes;
    const char* header;
  };
  // Seven lines and an empty one put the titles at 0, 8 and 16, with the entries 4 and 5 lines
  // below each title. The dashes are as long as each table needs, so their count differs.
  const Row rows[] = {
      {0, "【東京11R 出馬表情報】", 112,
       "枠 馬 馬名               性齢 人気   単勝 前人 前着 騎手     調教師　 生産者"},
      {8, "【東京11R 父と母父の成績情報】", 132,
       "枠 馬 馬名               性齢 父                 出走数  勝率  連率  複率 単回率 母父               出走数  勝率  連率  複率 単回率"},
      {16, "【東京11R 指数系の情報】", 132,
       "枠 馬 馬名               性齢 タイム型  対戦型 外部指数１  外部指数２  外部指数３  外部指数４  外部指数５  外部指数６  カスタム指数"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.titleText);
    EXPECT_EQ(lines[r.title], r.titleText);
    EXPECT_EQ(lines[r.title + 1], std::string(r.dashes, '-'));
    EXPECT_EQ(lines[r.title + 2], r.header);
    EXPECT_EQ(lines[r.title + 3], std::string(r.dashes, '-'));
    EXPECT_EQ(lines[r.title + 6], std::string(r.dashes, '-'));
  }
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[15], "");
  // Every entry begins with the same columns: bracket, number, the name in 18 bytes, sex, age.
  EXPECT_EQ(lines[4],
            " 1 01 ディープインパクト 牡 4 　 2    3.5    5   12 武豊 池江 ノーザンＦ");
  // Two half-width kana are 2 bytes in Shift-JIS but 6 in UTF-8. The name needs 16 blanks to fill
  // 18 bytes, so the padding has to count Shift-JIS bytes.
  EXPECT_EQ(lines[5], " 2 02 ｱｲ                 ｾﾝ10 　 0    0.0   --   -- " "  ");
  // The sire's name is one byte and nine characters of two. A cut at 18 bytes would split the last
  // character, so it stops at 17 and a blank fills the gap. The return of 101.25 is printed as
  // 101.2, not 101.3.
  EXPECT_EQ(lines[12],
            " 1 01 ディープインパクト 牡 4 Aサンデーサイレン    1234  12.3  23.4  34.5  101.2 アルザオ                0   0.0   0.0   0.0    0.0");
  // "13456" is split into 1, 34 and 56 for the time. GaibuSisu[1] fills the first external index;
  // those not set show 0.0 and 0位.
  EXPECT_EQ(lines[20],
            " 1 01 ディープインパクト 牡 4 1分34秒56    7.5  55.5  3位     0.0  0位     0.0  0位     0.0  0位     0.0  0位     0.0  0位　   60.2  1位");
  // The fixed columns line up: the name column ends at the same byte in every table.
  EXPECT_EQ(SjisWidth(lines[5].substr(0, lines[5].find("ｾﾝ"))), SjisWidth("枠 馬 馬名               "));
}

TEST(AutoHandleReport, TorigamiReportListsTheRemovedBets) {
  TTempKaime temp;
  // The second argument picks the bet type and the seventh is the odds in tenths: 1 with 15 is 単勝
  // at 1.5, 3 with 20 is 枠連 at 2.0.
  temp.AddKaime(0, 1, 3, 0, 0, 0, 15, 100);
  temp.AddKaime(0, 3, 2, 5, 0, 0, 20, 100);
  temp.AddKaime(0, 7, 1, 2, 3, 0, 1234, 100);
  temp.AddKaime(0, 4, 4, 6, 0, 0, 900, 100);
  TAutoHandleLog log;
  LogTorigamiReport(log, temp);
  // Until bets have been removed the report writes nothing, not even its frame of dashes.
  EXPECT_TRUE(log.Lines.empty());
  // Four bets of 100 yen cost 400. The odds of 1.5 and 2.0 return 150 and 200, less than that, and
  // these two are removed; 90.0 and 123.4 return far more and stay.
  temp.ByebyeTorigami(1);
  LogTorigamiReport(log, temp);
  ASSERT_GE(log.Lines.size(), 3U);
  EXPECT_EQ(log.Lines[0].Text, std::string(40, '-'));
  EXPECT_TRUE(log.Lines[0].Time);
  EXPECT_EQ(log.Lines[1].Text, "トリガミ回避機能により以下の買い目が削除されました");
  EXPECT_EQ(log.Lines.back().Text, std::string(40, '-'));
  for (std::size_t i = 2; i + 1 < log.Lines.size(); ++i) EXPECT_TRUE(log.Lines[i].Indent);
  // The removed ones in the list's order: 単勝 in 6 and three blanks, 枠連 like 馬連 in 5 and
  // four blanks, then the odds in 9.
  std::vector<std::string> removed;
  for (std::size_t i = 2; i + 1 < log.Lines.size(); ++i) removed.push_back(log.Lines[i].Text);
  // The order is not that of adding: 枠連 was added after 単勝 but is listed first.
  const std::vector<std::string> expected = {"枠連02-05          2.0", "単勝    03         1.5"};
  EXPECT_EQ(removed, expected);
}

TEST(AutoHandleReport, MissingIndexText) {
  TempDir dir;
  TConfig config(dir.path(), dir.path() / "user");
  // The text is made from this global, so it must be set before the calls. It is set back to null
  // at the end because the object it points to dies with the test.
  Config = &config;
  auto race = TwoRunners();
  EXPECT_EQ(MakeSisuCheckText(*race), "");
  config.GaibuSisu2SisuKubun = "MVN";
  config.GaibuSisu5SisuKubun = "ZRN";
  config.GaibuSisu6SisuKubun = "PLX";
  // Index 6 is chosen but counts as loaded, so it is not reported. Indexes 2 and 5 are chosen and
  // not loaded, and each gets a line.
  race->GaibuSisuLoaded[6] = 1;
  EXPECT_EQ(MakeSisuCheckText(*race), "【指数存在チェック】\r\nMORVENA2指数がありませんでした。\r\nゾラン指数がありませんでした。\r\n");
  Config = nullptr;
}

// Two runners of the line: the heading once, three lines each; the picks' statistics.
TEST(AutoHandleReport, BlogLists) {
  auto race = TwoRunners();
  race->KeibajoCode = "05";
  race->RaceNo = 11;
  race->TrackCode = 11;
  race->Kyori = 1600;
  race->JokenCode = 701;
  race->Member[1].KeitoName = race->Member[2].KeitoName = "インリアリティ";
  race->Member[1].KettoTorokuBango = 2002100816;
  std::vector<std::string> list;
  const platform::Date day{std::chrono::year{2024}, std::chrono::month{5}, std::chrono::day{26}};
  AddBlogKeito(*race, day, "https://k.example/", "https://db.example/", list);
  // Six lines of heading and three for each of two runners make 12. The second call on the same
  // list adds just the runners' six, which gives 18.
  ASSERT_EQ(list.size(), 12U);
  EXPECT_EQ(list[0], "がんばれ！ゴドルフィンアラビアン！05月26日（日）に末裔が出走します！");
  EXPECT_EQ(list[3], "https://k.example/");
  EXPECT_EQ(list[4], "");
  EXPECT_EQ(list[5], "◆◆◆◆◆　出走情報　◆◆◆◆◆");
  EXPECT_EQ(list[6], "・東京11Ｒ" + TrackName(11) + "1600ｍ　 1番");
  EXPECT_EQ(list[7], "　ディープインパクトが出走！");
  // The horse's link joins the second address with its KettoTorokuBango, while the first address
  // stands unchanged in the heading.
  EXPECT_EQ(list[8], "https://db.example/horse/2002100816/");
  EXPECT_EQ(list[9], "・東京11Ｒ" + TrackName(11) + "1600ｍ　 2番");
  AddBlogKeito(*race, day, "https://k.example/", "https://db.example/", list);
  EXPECT_EQ(list.size(), 18U) << "the heading is written once";

  std::vector<std::string> picks;
  AddBlogPickHeading(*race, picks);
  AddBlogPick(*race, 1, picks);
  // The rates are those of the sire, from ChichiSeiseki. The 複勝回収率 was not set by TwoRunners and
  // is printed as 0.0, padded to the same width as the others.
  const std::vector<std::string> expected = {"",
                                             "【東京11R　" + TrackName(11) + "1600m " + JokenCodeToName(701) + "】",
                                             "01番：ディープインパクト",
                                             "父　：Aサンデーサイレンス",
                                             "勝　率： 12.3％",
                                             "連対率： 23.4％",
                                             "複勝率： 34.5％",
                                             "単勝回収率： 101.2％",
                                             "複勝回収率：   0.0％",
                                             ""};
  EXPECT_EQ(picks, expected);
}

}  // namespace
