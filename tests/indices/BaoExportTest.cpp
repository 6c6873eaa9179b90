// The other program's score export: its window over a Jet file written for the test.

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <fstream>

#include "core/ClassConfig.h"
#include "core/RightEdit.h"
#include "indices/ClassBaoExport.h"
#include "indices/FormBaoExport.h"
#include "platform/ScriptedDialogService.h"
#include "tests/indices/IndicesFixture.h"
#include "tests/support/JetDamage.h"
#include "tests/support/JetTestFile.h"

namespace {

// One row of the table that Database() writes. The tests fill it by position, so the order of the
// fields matters; d is a day of May 2024, and nullYts may be left out, in which case yts is
// stored.
struct Runner {
  const char* code;
  int umaban;
  unsigned d;
  double tokuten, yts;
  bool nullYts = false;
};

// Each test writes a database below db, starts the export through the window's button method, and
// reads the outcome back from the files under SISU, the window's log box and the recorded dialogs.
class BaoExport : public IndicesFixture {
 protected:
  void SetUp() override {
    IndicesFixture::SetUp();
    std::filesystem::create_directories(db);
    window = std::make_unique<TfrmBaoExport>();
    // The unique_ptr owns the window. If Qt also deleted it on close, reset() would free it a
    // second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const char* dates[6] = {"2024", "5", "1", "2024", "5", "31"};
    for (std::size_t i = 0; i < 6; ++i) window->edtDate[i]->setText(dates[i]);
    window->edtDBDir->setText(QString::fromStdString(db.string()));
  }
  void TearDown() override {
    // The window goes before the base class tears down; left to the member's destructor, it would
    // outlive that step.
    window.reset();
    IndicesFixture::TearDown();
  }
  void Database(const std::vector<Runner>& runners) {
    jet4::Table t{"出走馬T",
                  {{"競走コード", jet4::kText},
                   {"馬番", jet4::kInt},
                   {"年月日", jet4::kDateTime},
                   {"得点", jet4::kDouble},
                   {"予想タイム指数", jet4::kDouble}},
                  {}};
    // Rows are stored in the order given, so a test can put horse 2 before horse 1. With nullYts
    // the last column gets an empty Value instead of a number.
    for (const Runner& r : runners)
      t.rows.push_back({jet4::Text(r.code), jet4::Int(static_cast<std::int16_t>(r.umaban)), jet4::Date(2024, 5, r.d),
                        jet4::Double(r.tokuten), r.nullYts ? jet4::Value{} : jet4::Double(r.yts)});
    jet4::WriteDatabase(db / "BaoZ.mdb", {t});
  }
  // Compares whole lines, not parts of them, so a text that itself holds a line break cannot
  // match.
  bool Logged(const std::string& line) const {
    return window->memLog->toPlainText().split(QLatin1Char('\n')).contains(QString::fromStdString(line));
  }
  // Reads in binary mode so that the CRLF line ends can be checked. A file that does not exist
  // gives an empty string.
  std::string File(const char* kind, const char* day) {
    std::ifstream in(dir.path() / "SISU" / kind / (std::string("GAIBU") + day + ".CSV"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path db = dir.path() / "BaoZ" / "DB";
  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmBaoExport> window;
};

TEST_F(BaoExport, OneFilePerDayOfCentralRacesWithValuesInHorseOrder) {
  Database({
      {"12405010502", 2, 1, 30.4, 81.26},
      {"12405010502", 1, 1, 52.6, 88.0, true},
      {"12405010503", 1, 1, 7.0, 7.5},
      {"12405014401", 1, 1, 9.0, 9.0},  // local: not written
      {"12405020601", 1, 2, 1.0, 2.0},
  });
  EXPECT_EQ(window->btnBaoExportClick(), 0);
  // Horse 2 was stored first, yet 52.6 of horse 1 leads: 52.6 becomes 53 and 30.4 becomes 30. The
  // race code's leading 1 turns into 20, so 12405010502 is written as 202405010502.
  EXPECT_EQ(File("得点", "20240501"), "202405010502,53,30\r\n202405010503,7\r\n");
  // This file keeps one decimal: the null of horse 1 becomes 0.0, which holds its place in the
  // line, and 81.26 becomes 81.3.
  EXPECT_EQ(File("予想タイム指数", "20240501"), "202405010502,0.0,81.3\r\n202405010503,7.5\r\n");
  EXPECT_NE(File("得点", "20240502").find("202405020601,1\r\n"), std::string::npos);
  // The first pair shares its day and differs in the race, giving 3; the second pair differs in
  // the day, giving 4.
  EXPECT_EQ(TBaoExport::ClassifyRecord("202405010502", "202405010501", 1), 3);
  EXPECT_EQ(TBaoExport::ClassifyRecord("202405020502", "202405010502", 2), 4);
}

// The path boxes show where their paths begin, also when the box is too narrow for the whole
// path, which is then the box's hint.
TEST_F(BaoExport, PathBoxesShowTheStartOfTheirPaths) {
  Config->ExpBaoDBDir = "/home/user/Documents/BaoZ/DB/" + std::string(60, 'x');
  window->LoadSettings();
  for (QLineEdit* box : {window->edtTargetTokuten, window->edtTargetTimeSisu, window->edtDBDir}) box->setMaximumWidth(160);
  window->resize(992, 521);
  window->show();
  // Lets the pending show and layout events run, since the widths measured below depend on them.
  QCoreApplication::processEvents();
  for (QLineEdit* box : {window->edtTargetTokuten, window->edtTargetTimeSisu, window->edtDBDir}) {
    SCOPED_TRACE(box->objectName().toStdString());
    // Makes sure the text really overflows the box; otherwise the checks that follow would prove
    // nothing.
    EXPECT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width());
    EXPECT_EQ(box->cursorPosition(), 0);
    // The cursor stands at position 0, so its rectangle near the left edge shows that the box is
    // scrolled to the start of the path.
    EXPECT_LT(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), box->fontMetrics().averageCharWidth() * 2);
    EXPECT_EQ(box->toolTip(), box->text());
  }
  EXPECT_TRUE(window->edtTargetTimeSisu->text().endsWith(QStringLiteral("/SISU/予想タイム指数/GAIBU%Y3%M1%D1.CSV")));
  window->edtDBDir->setText(QStringLiteral("/data/BaoZ"));
  EXPECT_EQ(window->edtDBDir->toolTip(), QStringLiteral("/data/BaoZ"));
}

TEST_F(BaoExport, ChecksAndAMissingDatabase) {
  window->edtDBDir->clear();
  EXPECT_EQ(window->btnBaoExportClick(), 1);
  EXPECT_EQ(dialogs->boxes().back().text, "馬王Ｚのデータベースの場所を選択してください");
  window->edtDBDir->setText(QString::fromStdString(db.string()));
  // SetUp made the folder but Database() was not called, so the folder check passes and the file
  // check refuses.
  EXPECT_EQ(window->btnBaoExportClick(), 1);
  EXPECT_EQ(dialogs->boxes().back().text, "指定されたデータベースファイルが存在しません ： BaoZ：" + (db / "BaoZ.mdb").string());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "SISU"));
}

TEST_F(BaoExport, AFileThatCrashesTheReaderIsRefusedWithItsBox) {
  Database({{"12405010502", 1, 1, 30.4, 81.26}});
  jet4::BreakFirstTable(db / "BaoZ.mdb");
  EXPECT_EQ(window->btnBaoExportClick(), -900);
  // Stops the test here if the count differs, because the next line indexes the first box.
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  EXPECT_EQ(dialogs->boxes()[0].text, "馬王Ｚのデータベースとして読み込めませんでした ： " + (db / "BaoZ.mdb").string());
  EXPECT_TRUE(Logged("***　馬王Ｚの出力エラー　***"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "SISU"));
  const std::string log = ErrorLogText();
  EXPECT_NE(log.find("エラー : -900"), std::string::npos) << log;
  EXPECT_NE(log.find("読み取りプログラム"), std::string::npos) << log;
  // The window works on: a sound file exports.
  Database({{"12405010502", 1, 1, 30.4, 81.26}});
  EXPECT_EQ(window->btnBaoExportClick(), 0);
  EXPECT_EQ(File("得点", "20240501"), "202405010502,30\r\n");
}

TEST_F(BaoExport, DamagedRowsAreLeftOutAndLogged) {
  Database({
      {"12405010502", 1, 1, 30.4, 81.26},
      {"12405010502", 2, 1, 40.0, 82.0},
      {"12405010502", 3, 1, 50.0, 83.0},
  });
  jet4::BreakRow(db / "BaoZ.mdb", 1, 5, 1);
  EXPECT_EQ(window->btnBaoExportClick(), 0);
  EXPECT_TRUE(dialogs->boxes().empty());
  EXPECT_TRUE(Logged("読めない行を取り込みませんでした（1行）：" + (db / "BaoZ.mdb").string()));
  // Horse 2's 40 is gone and 50 follows 30 directly; the damaged row leaves no placeholder.
  EXPECT_EQ(File("得点", "20240501"), "202405010502,30,50\r\n");
  const std::string log = ErrorLogText();
  EXPECT_NE(log.find("Invalid data location"), std::string::npos) << log;
}

}  // namespace
