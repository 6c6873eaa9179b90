// The checks of the export conditions, in their order, and the listing of the automatic set.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "indices/ClassSisuExport.h"
#include "tests/support/TempDir.h"

namespace {

// Conditions that pass every check, so a case has to spoil only what it tests. The rest stays at
// the defaults of TExportJoken, which must leave at least one rate ticked for the sire and one for
// the dam-sire, or the "valid" case would fail.
_ExpJokenRec Valid() {
  TExportJoken j;
  j.Rec.ExpJokenDestTGT = true;
  j.Rec.ExpJokenKeisuF = "40";
  j.Rec.ExpJokenKeisuMF = "20";
  j.Rec.ExpJokenRatioKettoSisu = "100";
  return j.Rec;
}

TEST(SisuExportCheck, Table) {
  struct Case {
    const char* name;
    std::function<void(_ExpJokenRec&)> set;
    const char* message;  // nullptr: passes
    // Empty when the failure names no single field, as with a missing destination or a reversed
    // range.
    const char* control;
    bool operatorFlag = false;
  };
  // Race number 13 fails differently by field. As the second number it is out of bounds and names
  // its own field; as the first it is compared with the open upper end of 12, so the range is
  // reversed and no field is named. An empty ratio counts as 0, so 100 and empty add up to 100,
  // while 60 and 50 give 110 and fail. An empty sire coefficient with a dam-sire coefficient of 0
  // leaves nothing to weigh and is refused.
  const Case cases[] = {
      {"valid", [](_ExpJokenRec&) {}, nullptr, ""},
      {"no destination", [](_ExpJokenRec& j) { j.ExpJokenDestTGT = false; }, "出力先を選択してください", ""},
      {"operator needs none", [](_ExpJokenRec& j) { j.ExpJokenDestTGT = false; }, nullptr, "", true},
      {"correction without folder", [](_ExpJokenRec& j) { j.ExpJokenDestH[4] = true; },
       "出力ソフトのインストール先を選択してください", "edtSisuReadPathPRAVEN"},
      {"empty subfolder", [](_ExpJokenRec& j) { j.ExpJokenSubDirTarget = ""; },
       "ターゲット外部指数用のサブフォルダ名を指定してください", "edtSubDirTarget"},
      {"subfolder of dots", [](_ExpJokenRec& j) { j.ExpJokenSubDirTarget = "../.."; },
       "ターゲット外部指数用のサブフォルダ名を指定してください", "edtSubDirTarget"},
      {"distance zero", [](_ExpJokenRec& j) { j.ExpJokenKyori1 = "0"; }, "距離の値が不正です", "edtKyori1"},
      {"only upper distance", [](_ExpJokenRec& j) { j.ExpJokenKyori2 = "1000"; }, nullptr, ""},
      {"only lower distance", [](_ExpJokenRec& j) { j.ExpJokenKyori1 = "1200"; }, nullptr, ""},
      {"distance pair", [](_ExpJokenRec& j) { j.ExpJokenKyori1 = "1600", j.ExpJokenKyori2 = "1200"; },
       "距離の範囲指定が不正です", ""},
      {"second race 13", [](_ExpJokenRec& j) { j.ExpJokenRaceNo2 = "13"; }, "レースの値が不正です", "edtRaceNo2"},
      {"first race 13", [](_ExpJokenRec& j) { j.ExpJokenRaceNo1 = "13"; }, "レースの範囲指定が不正です", ""},
      {"no coefficient", [](_ExpJokenRec& j) { j.ExpJokenKeisuF = "", j.ExpJokenKeisuMF = "0"; },
       "父か母父の成績値に対する係数は１以上の値を入力してください", "edtKeisuF"},
      {"sire 150", [](_ExpJokenRec& j) { j.ExpJokenKeisuF = "150"; }, nullptr, ""},
      {"sire 151", [](_ExpJokenRec& j) { j.ExpJokenKeisuF = "151"; }, "父の成績値に対する係数は１５０％未満にしてください",
       "edtKeisuF"},
      {"dam-sire 151", [](_ExpJokenRec& j) { j.ExpJokenKeisuMF = "151"; },
       "母父の成績値に対する係数は１５０％未満にしてください", "edtKeisuMF"},
      {"sire no component", [](_ExpJokenRec& j) { j.ExpJokenUseRitsu1F = j.ExpJokenUseRitsu2F = j.ExpJokenUseRitsu3F = false; },
       "父の成績をどれか１つ選択してください", "chkUseRitsu1F"},
      {"dam-sire no component", [](_ExpJokenRec& j) { j.ExpJokenUseRitsu1MF = j.ExpJokenUseRitsu2MF = j.ExpJokenUseRitsu3MF = false; },
       "母父の成績をどれか１つ選択してください", "chkUseRitsu1MF"},
      {"ratios 60 50", [](_ExpJokenRec& j) { j.ExpJokenRatioKettoSisu = "60", j.ExpJokenRatioGaibuSisu = "50"; },
       "割合の合計で100になるように設定してください", "edtRatioKettoSisu"},
      {"ratios 100 empty", [](_ExpJokenRec& j) { j.ExpJokenRatioGaibuSisu = ""; }, nullptr, ""},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one case's change cannot cause the next one's failure.
    _ExpJokenRec j = Valid();
    c.set(j);
    const auto f = CheckExportJoken(j, c.operatorFlag, false, false);
    if (c.message == nullptr) {
      // The message is read only when the expectation fails, which is when f holds a value.
      EXPECT_FALSE(f.has_value()) << c.name << ": " << f->Message;
      continue;
    }
    // Must be an ASSERT, since the next lines dereference f. A failure here ends the test and
    // leaves the later cases unchecked.
    ASSERT_TRUE(f.has_value()) << c.name;
    EXPECT_EQ(f->Message, c.message) << c.name;
    EXPECT_EQ(f->Control, c.control) << c.name;
  }
}

TEST(SisuExportCheck, AutomaticSetListsConditionFilesOnly) {
  TempDir dir;
  // All three files get the same content, so only the extension can keep note.txt out. Creating b
  // before a shows that the listing sorts by name. Each stream is a temporary that closes at the
  // end of its statement, so the files are complete before they are listed.
  for (const char* name : {"b.expj", "a.expj", "note.txt"}) std::ofstream(dir.path() / name) << "[ExportJoken]\n";
  const auto files = ListAutoJokenFiles(dir.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename(), "a.expj");
  // A folder that does not exist gives an empty list instead of an exception.
  EXPECT_TRUE(ListAutoJokenFiles(dir.path() / "none").empty());
}

}  // namespace
