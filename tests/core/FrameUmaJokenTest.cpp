/*
 * Checks the condition pages that BuildPage lays out for one place, from 1 to 3, on a plain
 * QWidget. The place number is part of each control's name, so the names looked up must carry the
 * number given to BuildPage. Find fetches a control by name, and RowText, TabOf and GroupOf turn
 * its surroundings into text that is compared with what a user would read. Place 1 differs from
 * place 2 by a sixth tab and by name boxes that are not hidden, and the last test clicks controls
 * to try the rules between them.
 */
#include "core/FrameUmaJoken.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/QtApp.h"
#include "tests/support/RowText.h"

namespace {

using row_text::GroupOf;
using row_text::RowText;
using row_text::TabOf;

// In the row text, [name] is an edit or combo box, <caption> a button and (caption) a check box;
// other text comes from labels. Any control of a row may stand in box, since the whole row is read
// from it.
struct Row {
  const char* box;    // a box of the row (place 2's names)
  const char* tab;    // its sub-page ("" for the result groups)
  const char* group;  // the group box around it
  const char* text;   // the row as the user reads it
  int width;          // characters the box takes (0: not tested)
};

// The rows of a runner page as the condition editor's and the simulation's texts give them.
const Row kRows[] = {
    {"edtUma2Ritsu1F", "", "父の成績", "勝率：[edtUma2Ritsu1F]%～", 4},
    {"edtUma2Ritsu2F", "", "父の成績", "連率：[edtUma2Ritsu2F]%～", 4},
    {"edtUma2Ritsu3F", "", "父の成績", "複率：[edtUma2Ritsu3F]%～", 4},
    {"edtUma2TanKaiRitsuF", "", "父の成績", "単回率：[edtUma2TanKaiRitsuF]%～", 4},
    {"edtUma2FukuKaiRitsuF", "", "父の成績", "複回率：[edtUma2FukuKaiRitsuF]%～", 4},
    {"edtUma2RCountF", "", "父の成績", "出走数：[edtUma2RCountF]回～", 4},
    {"edtUma2RCountKeisuF", "", "父の成績", "出走数：平均×[edtUma2RCountKeisuF]%～", 4},
    {"edtUma2Ritsu1MF", "", "母父の成績", "勝率：[edtUma2Ritsu1MF]%～", 4},
    {"edtUma2RCountMF", "", "母父の成績", "出走数：[edtUma2RCountMF]回～", 4},
    {"edtUma2RCountKeisuMF", "", "母父の成績", "出走数：平均×[edtUma2RCountKeisuMF]%～", 4},
    {"edtUma2TanshoOdds1", "設定１", "", "単勝オッズ：[edtUma2TanshoOdds1]倍～[edtUma2TanshoOdds2]倍", 5},
    {"chkUma2Sex1", "設定１", "", "性別：(牡)(牝)(セン)", 0},
    {"edtUma2TanshoNinki1", "設定１", "", "単勝人気：[edtUma2TanshoNinki1]番～[edtUma2TanshoNinki2]番", 2},
    {"edtUma2Wakuban1", "設定１", "", "枠番：[edtUma2Wakuban1]番～[edtUma2Wakuban2]番", 1},
    {"edtUma2Umaban1", "設定１", "", "馬番：[edtUma2Umaban1]番～[edtUma2Umaban2]番", 2},
    {"edtUma2Barei1", "設定１", "", "馬齢：[edtUma2Barei1]歳～[edtUma2Barei2]歳", 2},
    {"edtUma2ZensoNinki1", "設定１", "", "前走人気：[edtUma2ZensoNinki1]番～[edtUma2ZensoNinki2]番", 2},
    {"edtUma2ZensoChakujun1", "設定１", "", "前走着順：[edtUma2ZensoChakujun1]着～[edtUma2ZensoChakujun2]着", 2},
    {"edtUma2Zenso4Corner1", "設定１", "", "前走４角：[edtUma2Zenso4Corner1]番～[edtUma2Zenso4Corner2]番", 2},
    {"chkUma2ZensoShiba", "設定１", "", "(前走芝)(前走ダート)", 0},
    {"edtUma2MingTIMRank1", "設定２", "データマイニング", "タイム型順位：[edtUma2MingTIMRank1]位～[edtUma2MingTIMRank2]位", 2},
    {"edtUma2MingOPPRank1", "設定２", "データマイニング", "対戦型順位：[edtUma2MingOPPRank1]位～[edtUma2MingOPPRank2]位", 2},
    {"edtUma2MingOPPScore1", "設定２", "データマイニング", "対戦型スコア：[edtUma2MingOPPScore1]点～[edtUma2MingOPPScore2]点", 5},
    {"edtUma2CustomSisuSisu1", "設定２", "カスタム指数", "指数：[edtUma2CustomSisuSisu1]～[edtUma2CustomSisuSisu2]", 5},
    {"edtUma2CustomSisuRank1", "設定２", "カスタム指数", "順位：[edtUma2CustomSisuRank1]位～[edtUma2CustomSisuRank2]位", 2},
    {"lblUma2GaibuSisu1Name", "設定３", "", "外部指数１の設定指数", 0},
    {"edtUma2GaibuSisu1Sisu1", "設定３", "", "外部指数１：[edtUma2GaibuSisu1Sisu1]～[edtUma2GaibuSisu1Sisu2]", 5},
    {"edtUma2GaibuSisu1Rank1", "設定３", "", "順位：[edtUma2GaibuSisu1Rank1]位～[edtUma2GaibuSisu1Rank2]位", 2},
    {"edtUma2GaibuSisu3Sisu1", "設定３", "", "外部指数３：[edtUma2GaibuSisu3Sisu1]～[edtUma2GaibuSisu3Sisu2]", 5},
    {"edtUma2GaibuSisu4Sisu1", "設定４", "", "外部指数４：[edtUma2GaibuSisu4Sisu1]～[edtUma2GaibuSisu4Sisu2]", 5},
    {"edtUma2GaibuSisu6Rank1", "設定４", "", "順位：[edtUma2GaibuSisu6Rank1]位～[edtUma2GaibuSisu6Rank2]位", 2},
    {"chkUma2ZensoKyoriJoken", "設定５", "", "(前走との距離を比較する)", 0},
    {"edtUma2ZensoKyori1", "設定５", "",
     "前走から距離が[edtUma2ZensoKyori1]ｍ以上[cboUma2ZensoKyoriKubun]になった馬を買う", 4},
    {"chkUma2ZensoKyoriRange", "設定５", "", "(範囲指定)", 0},
};

TEST(FrameUmaJoken, RowsOfARunnerPage) {
  EnsureQApplication();
  QWidget page;
  // The 2 must match the digit in the names of kRows, or the lookups below would find nothing.
  uma_joken::BuildPage(&page, 2);
  const auto* tabs = page.findChild<QTabWidget*>(QStringLiteral("pagUma2Settei"));
  // This and the check on box are ASSERTs because the pointers are dereferenced right after; going
  // on with null would crash the whole test program.
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 5);  // 設定６ is the first place's only
  for (const Row& r : kRows) {
    QWidget* box = uma_joken::Find(&page, r.box);
    ASSERT_NE(box, nullptr) << r.box;
    EXPECT_EQ(RowText(box), r.text) << r.box;
    // A control outside the tabs gives an empty tab title, and one without a group box an empty
    // group title, so each row states both where its control is and where it is not.
    EXPECT_EQ(TabOf(tabs, box), r.tab) << r.box;
    EXPECT_EQ(GroupOf(box), r.group) << r.box;
    // A nonzero width also promises that the control is a QLineEdit, since the cast below is
    // unchecked. Rows naming a check box or a label must keep 0.
    if (r.width > 0) {
      EXPECT_EQ(static_cast<QLineEdit*>(box)->maxLength(), r.width) << r.box;
      // The upper box of a pair takes the same characters.
      const std::string name = r.box;
      // The partner's name swaps the last character for 2: edtUma2TanshoOdds1 leads to
      // edtUma2TanshoOdds2. A box without a partner, such as edtUma2Ritsu1F, leads to
      // edtUma2Ritsu12, and the null from the lookup or the cast skips the check.
      if (auto* upper = qobject_cast<QLineEdit*>(uma_joken::Find(&page, name.substr(0, name.size() - 1) + "2"))) {
        EXPECT_EQ(upper->maxLength(), r.width) << r.box;
      }
    }
  }
  // The names exist on places 2 and 3, hidden.
  EXPECT_TRUE(uma_joken::Find(&page, "edtUma2BameiF")->isHidden());
}

TEST(FrameUmaJoken, FirstPlaceNamesAndBreederPage) {
  EnsureQApplication();
  QWidget page;
  uma_joken::BuildPage(&page, 1);
  const auto* tabs = page.findChild<QTabWidget*>(QStringLiteral("pagUma1Settei"));
  ASSERT_EQ(tabs->count(), 6);
  // U+FF11 is the full-width digit one, so i from 0 to 5 gives the titles 設定１ to 設定６. An ASCII
  // digit would not match.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tabs->tabText(i), QStringLiteral("設定%1").arg(QChar(0xFF11 + i)));
  // Only the first place offers the names for use, each with a button to choose from.
  EXPECT_EQ(RowText(uma_joken::Find(&page, "edtUma1BameiF")), "父：[edtUma1BameiF]<選択>");
  EXPECT_EQ(RowText(uma_joken::Find(&page, "edtUma1BameiMF")), "母父：[edtUma1BameiMF]<選択>");
  // The father's box takes 36 characters, twice as many as the dam-sire's 18.
  EXPECT_EQ(static_cast<QLineEdit*>(uma_joken::Find(&page, "edtUma1BameiF"))->maxLength(), 36);
  EXPECT_EQ(static_cast<QLineEdit*>(uma_joken::Find(&page, "edtUma1BameiMF"))->maxLength(), 18);
  QWidget* caption = uma_joken::Find(&page, "lblUma1SelectBRPatternCaption");
  EXPECT_EQ(TabOf(tabs, caption), "設定６");
  // A fresh page has no breeder pattern chosen, and the caption says that this means all breeders.
  EXPECT_EQ(RowText(caption), "現在の選択状態：指定なし（全ての生産者を選択）");
  EXPECT_EQ(RowText(uma_joken::Find(&page, "btnUma1SelectBR")), "<生産者の選択>");
  // The page is never shown, so isVisible would be false for every control on it. isHidden tells
  // apart those that were hidden explicitly.
  EXPECT_TRUE(uma_joken::Find(&page, "lblUma1SelectBRPatternIndex")->isHidden());
}

// 範囲指定 switches the unit after the first distance box and shows the second box; a user's
// tick of 前走芝 unticks 前走ダート of the same place.
TEST(FrameUmaJoken, RangeRuleAndTurfOrDirt) {
  EnsureQApplication();
  QWidget page;
  uma_joken::BuildPage(&page, 3);
  auto* range = static_cast<QCheckBox*>(uma_joken::Find(&page, "chkUma3ZensoKyoriRange"));
  QWidget* lower = uma_joken::Find(&page, "edtUma3ZensoKyori1");
  // The first click ticks the box: the unit after the lower distance changes from ｍ以上 to ｍ～ and
  // the second distance box joins the row. RowText leaves hidden controls out, so the row text
  // alone proves both changes.
  range->click();
  EXPECT_EQ(RowText(lower),
            "前走から距離が[edtUma3ZensoKyori1]ｍ～[edtUma3ZensoKyori2]ｍ[cboUma3ZensoKyoriKubun]になった馬を買う");
  // The second click unticks the box, and the row must return to exactly the text it has on a new
  // page.
  range->click();
  EXPECT_EQ(RowText(lower), "前走から距離が[edtUma3ZensoKyori1]ｍ以上[cboUma3ZensoKyoriKubun]になった馬を買う");
  // The order of the entries is checked as well as their texts: shorter at index 0, longer at
  // index 1.
  auto* kubun = static_cast<QComboBox*>(uma_joken::Find(&page, "cboUma3ZensoKyoriKubun"));
  ASSERT_EQ(kubun->count(), 2);
  EXPECT_EQ(kubun->itemText(0), "短縮");
  EXPECT_EQ(kubun->itemText(1), "延長");

  auto* shiba = static_cast<QCheckBox*>(uma_joken::Find(&page, "chkUma3ZensoShiba"));
  auto* dirt = static_cast<QCheckBox*>(uma_joken::Find(&page, "chkUma3ZensoDirt"));
  // click acts as the user does and emits clicked. The turf box is ticked first and the dirt box
  // second, so this tries the rule from the dirt side: the later tick wins.
  shiba->click();
  dirt->click();
  EXPECT_FALSE(shiba->isChecked());
  EXPECT_TRUE(dirt->isChecked());
  // Shown as stored, both ticks stay: the checks before a run report them.
  shiba->setChecked(true);
  // setChecked emits toggled but not clicked, so ticking turf this way does not run the rule, and
  // values loaded into the page are left as they were.
  EXPECT_TRUE(dirt->isChecked());
}

}  // namespace
