// The import of the other program's scores from a Jet 4 database written for the test, driven
// through the outside-index window.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/RightEdit.h"
#include "core/UnitGeneralCodes.h"
#include "indices/FormGaibuKanri.h"
#include "platform/ScriptedDialogService.h"
#include "tests/indices/IndicesFixture.h"
#include "tests/support/JetDamage.h"
#include "tests/support/JetTestFile.h"

namespace {

// One row of the import table. The tests below vary only these values, so the code string has to
// agree with y, m and d by hand: 1240501051101 reads as 1, 240501, course 05, race 11 and the rest
// 01.
struct Runner {
  const char* code;  // 競走コード: one character, yymmdd, course, race number, then anything
  int umaban;
  int y;
  unsigned m, d;
  double tokuten, yts;
};

// Builds the one table the import looks for. Cells are pushed by position, so the order in each
// row must stay the order of the column list, and the horse number is narrowed to 16 bits for its
// integer column.
jet4::Table RunnerTable(const std::vector<Runner>& runners) {
  jet4::Table t{"出走馬T",
                {{"競走コード", jet4::kText},
                 {"馬番", jet4::kInt},
                 {"年月日", jet4::kDateTime},
                 {"得点", jet4::kDouble},
                 {"予想タイム指数", jet4::kDouble}},
                {}};
  for (const Runner& r : runners)
    t.rows.push_back({jet4::Text(r.code), jet4::Int(static_cast<std::int16_t>(r.umaban)), jet4::Date(r.y, r.m, r.d),
                      jet4::Double(r.tokuten), jet4::Double(r.yts)});
  return t;
}

// Drives the real window: a test writes a database under db, sets the period and the two slots,
// clicks import, then reads the .DAT files, the window's log and the recorded boxes.
class BaoImport : public IndicesFixture {
 protected:
  void SetUp() override {
    // The base must run first, because it sets the global Config and ErrorLog before the window is
    // built.
    IndicesFixture::SetUp();
    std::filesystem::create_directories(db);
    window = std::make_unique<TfrmGaibuKanri>();
    // The unique_ptr owns the window. If Qt also deleted it on close, TearDown would delete it a
    // second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->edtDBDir->setText(QString::fromStdString(db.string()));
    // May 2024 is the default period, which is why most rows are dated in that month. A test that
    // needs another calls Period again before Fetch.
    Period("2024", "5", "1", "2024", "5", "31");
  }
  void TearDown() override {
    // The window goes before the base clears Config and ErrorLog, so it is never alive without
    // them.
    window.reset();
    IndicesFixture::TearDown();
  }
  void Period(const char* y1, const char* m1, const char* d1, const char* y2, const char* m2, const char* d2) {
    window->edtYYYY1->setText(y1), window->edtMM1->setText(m1), window->edtDD1->setText(d1);
    window->edtYYYY2->setText(y2), window->edtMM2->setText(m2), window->edtDD2->setText(d2);
  }
  // Hides the base class method of the same name: this one searches the window's log box, not the
  // lines of the download object. A whole line has to match, so a fragment is not found.
  bool Logged(const std::string& line) const {
    const QStringList all = window->memLog->toPlainText().split(QLatin1Char('\n'));
    return all.contains(QString::fromStdString(line));
  }
  // Sets both slots each time, so a slot left out is emptied and does not keep its value from an
  // earlier call in the same test.
  void Fetch(const char* slot1, const char* slot2 = "") {
    config->GaibuSisu1SisuKubun = slot1;
    config->GaibuSisu2SisuKubun = slot2;
    window->btnImport->click();
  }

  // Can be initialised from dir because the base class members are built before these. The folder
  // itself is created in SetUp.
  std::filesystem::path db = dir.path() / "BaoZ" / "DB";
  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmGaibuKanri> window;
};

// A record is 12 characters of date, course and race, then 18 fields of five characters, 21 zeros
// and a line end: 12 + 90 + 21 + 2 = 125 bytes. Horse n has field n, and a horse without a row
// leaves its field blank.
TEST_F(BaoImport, ValuesGoToTheFieldOfTheirHorseNumber) {
  jet4::WriteDatabase(db / "BaoZ.mdb",
                      {RunnerTable({
                          {"1240501051101", 1, 2024, 5, 1, 52.3, 88.0},
                          {"1240501051101", 2, 2024, 5, 1, 1234.5, -7.0},
                          {"1240501051101", 4, 2024, 5, 1, 9.0, 10.0},
                          // Another course with the same race number, then a course of 62 or above.
                          {"1240501061102", 2, 2024, 5, 1, 3.0, 4.0},
                          {"1240501621101", 1, 2024, 5, 1, 5.0, 6.0},
                          // Another day, before the first in the table; one outside the period.
                          {"1240430051201", 1, 2024, 4, 30, 1.0, 1.0},
                          {"1240502301201", 1, 2024, 5, 2, 7.0, 8.0},
                      })});
  // Two files from before the import. No row falls on 3 May, so that file must survive, while the
  // one for 2 May has to be replaced as a whole.
  Write(Day("BAOTOK", "2024", "0503"), "kept\r\n");
  Write(Day("BAOTOK", "2024", "0502"), "replaced\r\n");
  Fetch("BAOTOK", "BAOYTS");

  const std::string zeros(21, '0');
  // Values are right-aligned with one decimal and cut at five characters, so 1234.5 becomes
  // "1234." and fills its field. Horse 3 has no row and stays blank, then horse 4 follows, and 70
  // blanks cover horses 5 to 18. The course 62 row yields no record.
  EXPECT_EQ(Read(Day("BAOTOK", "2024", "0501")),
            "202405010511 52.31234.     " "  9.0" + std::string(70, ' ') + zeros + "\r\n" +
                "202405010611       3.0" + std::string(80, ' ') + zeros + "\r\n");
  // The second kind comes from the same pass over the table, with a file of its own. The 32
  // characters are the 12 of the key and four fields.
  EXPECT_EQ(Read(Day("BAOYTS", "2024", "0501")).substr(0, 32), "202405010511 88.0 -7.0" + std::string(5, ' ') + " 10.0");
  EXPECT_EQ(Read(Day("BAOYTS", "2024", "0502")).substr(0, 17), "202405023012  8.0");
  // Exactly one record long, so nothing of the old text is left and no other race was added.
  EXPECT_EQ(Read(Day("BAOTOK", "2024", "0502")).size(), 125u);
  EXPECT_EQ(Read(Day("BAOTOK", "2024", "0503")), "kept\r\n");
  EXPECT_FALSE(std::filesystem::exists(Day("BAOTOK", "2024", "0430")));

  EXPECT_TRUE(Logged("接続先ＤＢ：" + (db / "BaoZ.mdb").string()));
  EXPECT_TRUE(Logged("馬王Ｚ　20240501" + CourseCodeToName("05") + "11Ｒ"));
  EXPECT_FALSE(window->memLog->toPlainText().contains(QStringLiteral("20240501") + QString::fromStdString(CourseCodeToName("62"))));
  EXPECT_TRUE(Logged("***　馬王Ｚの出力終了　***"));
  // Slot 2 holds the other kind of the same import.
  EXPECT_TRUE(Logged("馬王Ｚの場合、得点と予想タイム指数を同時に取得します。"));
  EXPECT_TRUE(Logged("先ほど取得済みなので今回はスキップします。"));
  // One start line for two filled slots shows that the table was not read a second time for slot
  // 2.
  EXPECT_EQ(window->memLog->toPlainText().count(QStringLiteral("***　馬王Ｚの出力開始　***")), 1);
}

// The only row lies in May and the period in June, with both day boxes left blank. Not even the
// Data folder may appear, so folders must not be created before a row is found.
TEST_F(BaoImport, AnEmptyPeriodWritesNothing) {
  jet4::WriteDatabase(db / "BaoZ.mdb", {RunnerTable({{"1240501051101", 1, 2024, 5, 1, 52.3, 88.0}})});
  Period("2024", "6", "", "2024", "6", "");
  Fetch("BAOYTS");
  EXPECT_TRUE(Logged("検索結果０件です。"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data"));
}

// The rows of race 11 start at horse 2, so a record must not depend on horse 1 to begin. Their
// codes end in 02 and 03, which shows that the characters after the race number do not split a
// race.
TEST_F(BaoImport, AFirstRaceWithoutHorseOneKeepsItsValuesAndACancelWritesNothing) {
  jet4::WriteDatabase(db / "BaoZ.mdb", {RunnerTable({{"1240501051102", 2, 2024, 5, 1, 30.0, 31.0},
                                                     {"1240501051103", 3, 2024, 5, 1, 40.0, 41.0},
                                                     {"1240501051201", 1, 2024, 5, 1, 50.0, 51.0}})});
  Fetch("BAOTOK");
  // Race 11 has a blank first field, two values and 15 blank fields (75 characters). Race 12 has
  // one value and 17 blank fields (85), so both records keep the same length.
  EXPECT_EQ(Read(Day("BAOTOK", "2024", "0501")),
            "202405010511      30.0 40.0" + std::string(75, ' ') + std::string(21, '0') + "\r\n" +
                "202405010512 50.0" + std::string(85, ' ') + std::string(21, '0') + "\r\n");

  // Removes the output of the first import, so that the check at the end can only see what the
  // cancelled one leaves.
  std::filesystem::remove_all(dir.path() / "Data");
  // The click blocks the test until the import is over, so Cancel has to be pressed from inside,
  // when the import lets messages be processed. The condition holds the press back until the start
  // line is in the log.
  dialogs->SetOnProcessMessages([this] {
    if (window->memLog->toPlainText().contains(QStringLiteral("馬王Ｚの出力開始"))) window->btnCancel->click();
  });
  Fetch("BAOTOK");
  // Takes the hook away again, so that no later message processing presses Cancel.
  dialogs->SetOnProcessMessages({});
  EXPECT_TRUE(Logged("キャンセルされました。"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data" / "BAOTOK"));
}

// Walks through the failures in the order a user could meet them. The boxes pile up over the whole
// test, so after the first one only the last is compared.
TEST_F(BaoImport, TheDatabaseFilesAndTheirMessages) {
  // No database: its box; no folder: the folder warning.
  Fetch("BAOTOK");
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  EXPECT_EQ(dialogs->boxes()[0].text, "指定されたデータベースファイルが存在しません ： BaoZ：" + (db / "BaoZ.mdb").string());
  window->edtDBDir->clear();
  Fetch("BAOTOK");
  EXPECT_EQ(dialogs->boxes().back().text, "馬王Ｚのデータベースの場所を選択してください");

  // A file that is no database.
  window->edtDBDir->setText(QString::fromStdString(db.string()));
  // The text holds the words of a Jet header, but the file is no database. It exists, so the
  // message has to differ from the one for a missing file.
  Write(db / "BaoZ.mdb", "Standard Jet DB? no");
  Fetch("BAOTOK");
  EXPECT_EQ(dialogs->boxes().back().text, "馬王Ｚのデータベースとして読み込めませんでした ： " + (db / "BaoZ.mdb").string());

  // BaoZ.mdb without the table: BaoZ.ex.mdb of the same folder.
  jet4::Table other{"レースT", {{"競走コード", jet4::kText}}, {{jet4::Text("x")}}};
  // A readable database without the runner table gives no complaint of its own: the import moves
  // on to the second file name, and the box then names that one as missing.
  jet4::WriteDatabase(db / "BaoZ.mdb", {other});
  Fetch("BAOTOK");
  EXPECT_EQ(dialogs->boxes().back().text, "指定されたデータベースファイルが存在しません ：" + (db / "BaoZ.ex.mdb").string());
  jet4::WriteDatabase(db / "BaoZ.ex.mdb", {RunnerTable({{"1240501051101", 1, 2024, 5, 1, 52.3, 88.0}})});
  // Counted beforehand because the earlier boxes are still in the list; an unchanged count means
  // the second file was taken without any message.
  const std::size_t boxes = dialogs->boxes().size();
  Fetch("BAOTOK");
  EXPECT_EQ(dialogs->boxes().size(), boxes);
  EXPECT_TRUE(Logged("接続先ＤＢ：" + (db / "BaoZ.ex.mdb").string()));
  EXPECT_TRUE(std::filesystem::exists(Day("BAOTOK", "2024", "0501")));
}

// The damage shows up only when the table is read. The user gets the same box as for a file that
// is no database, the log line says error instead of end, and no output folder is left behind.
TEST_F(BaoImport, AFileThatCrashesTheReaderIsRefusedWithItsBox) {
  jet4::WriteDatabase(db / "BaoZ.mdb", {RunnerTable({{"1240501051101", 1, 2024, 5, 1, 52.3, 88.0}})});
  jet4::BreakFirstTable(db / "BaoZ.mdb");
  Fetch("BAOTOK");
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  EXPECT_EQ(dialogs->boxes()[0].text, "馬王Ｚのデータベースとして読み込めませんでした ： " + (db / "BaoZ.mdb").string());
  EXPECT_TRUE(Logged("***　馬王Ｚの出力エラー　***"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data" / "BAOTOK"));
  // Reading the error log replaces the log object, so this comes after the import has finished.
  EXPECT_NE(ErrorLogText().find("エラー : -900"), std::string::npos);

  // Straight to the import: its answer.
  TGaibuKanri kanri(*download);
  platform::AccessDatabase access;
  // Opening the damaged file still succeeds, which places the -900 below in the import itself.
  ASSERT_TRUE(access.Open(db / "BaoZ.mdb"));
  EXPECT_EQ(kanri.ImportBaoGaibuSisu(access), -900);
  EXPECT_EQ(dialogs->boxes().back().text, "馬王Ｚのデータベースとして読み込めませんでした ： " + (db / "BaoZ.mdb").string());
}

// A single unreadable row must not cost the whole import: the rest is written, the number of lost
// rows goes to the window's log and the cause to the error log, and no box appears.
TEST_F(BaoImport, DamagedRowsAreLeftOutAndLogged) {
  jet4::WriteDatabase(db / "BaoZ.mdb", {RunnerTable({{"1240501051101", 1, 2024, 5, 1, 52.3, 88.0},
                                                     {"1240501051101", 2, 2024, 5, 1, 60.0, 61.0},
                                                     {"1240501051101", 3, 2024, 5, 1, 70.0, 71.0}})});
  jet4::BreakRow(db / "BaoZ.mdb", 1, 5, 1);
  Fetch("BAOTOK");
  EXPECT_TRUE(dialogs->boxes().empty());
  EXPECT_TRUE(Logged("読めない行を取り込みませんでした（1行）：" + (db / "BaoZ.mdb").string()));
  EXPECT_TRUE(Logged("***　馬王Ｚの出力終了　***"));
  // Horse 2 is the damaged row, so its field is five blanks between 52.3 and 70.0, just as if the
  // horse had no row.
  EXPECT_EQ(Read(Day("BAOTOK", "2024", "0501")).substr(0, 27), "202405010511 52.3      70.0");
  EXPECT_NE(ErrorLogText().find("Invalid data location"), std::string::npos);
}

}  // namespace
