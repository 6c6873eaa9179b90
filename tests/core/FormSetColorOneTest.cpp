/*
 * Drives the dialog that sets one stallion's display colour, calling its click handlers directly
 * on a form rooted in a temporary folder. A colour choice goes from the sample shape and the font
 * check box into a per-number CSV file, into the horse database and into the form's change fields,
 * and the tests read each of these back. The form reaches its log and database through the global
 * pointers ErrorLog and dmdKV, so a test that sets one has to null it before the object behind it
 * goes away. A failed database update or file write still lets the form close.
 */
#include "core/FormSetColorOne.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <memory>
#include <gtest/gtest.h>

#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitDBUtility.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// EXPECT is used because gtest's ASSERT macros need a function returning void. After a failed read
// the path is reported and the test goes on with whatever bytes holds.
std::string ReadBytes(const fs::path& path) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(path, bytes)) << path;
  return bytes;
}

// Forms are locals of the test bodies, so they are made after SetUp has provided the QApplication
// that widgets need, and they are gone before tmp_ and dialogs_ are destroyed.
class FormSetColorOne : public ::testing::Test {
 protected:
  void SetUp() override { EnsureQApplication(); }
  platform::ScopedScriptedDialogs dialogs_;
  TempDir tmp_;
};

TEST_F(FormSetColorOne, ColorFileIsOneShiftJisLineWithFourFieldsReplacedWhole) {
  TfrmSetColorOne frm(nullptr, tmp_.path());
  const std::int64_t number = 1234567890123LL;  // beyond 32 bits
  // Colours are written in decimal: 0x0080FF is 128 * 256 + 255 = 33023. The test makes no
  // folders, so SaveColorFile has to create Data/Color itself.
  frm.SaveColorFile("サンデーサイレンス", number, 0x0080FF, 16777215);
  const fs::path file = tmp_ / "Data" / "Color" / "1234567890123.csv";
  EXPECT_EQ(frm.ColorFilePath(number), file);
  EXPECT_EQ(ReadBytes(file),
            platform::Utf8ToSjis("1234567890123,サンデーサイレンス,33023,16777215\r\n"));

  // The second line is shorter than the first, so comparing the whole file would show both an
  // appended line and a leftover tail of the old one.
  frm.SaveColorFile("サンデーサイレンス", number, 255, 0);
  EXPECT_EQ(platform::SjisToUtf8(ReadBytes(file)), "1234567890123,サンデーサイレンス,255,0\r\n");
}

TEST_F(FormSetColorOne, NegativeNumberMakesNoFile) {
  TfrmSetColorOne frm(nullptr, tmp_.path());
  // The number becomes the file name, so a negative one is refused with an exception and no -5.csv
  // appears.
  EXPECT_THROW(frm.SaveColorFile("X", -5, 0, 0), std::runtime_error);
  EXPECT_FALSE(fs::exists(tmp_ / "Data" / "Color" / "-5.csv"));
}

TEST_F(FormSetColorOne, ColourValuesHoldRedInTheLowByte) {
  // Red 0x12 stays in the low byte, green 0x34 moves up 8 bits and blue 0x56 up 16, giving
  // 0x563412. White reads the same in either byte order, so only the mixed colour proves the
  // order.
  EXPECT_EQ(TfrmSetColorOne::FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);
  EXPECT_EQ(TfrmSetColorOne::ToQColor(0x563412), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(TfrmSetColorOne::FromQColor(Qt::white), TfrmSetColorOne::kWhite);
}

TEST_F(FormSetColorOne, FontWhiteBoxTurnsTheLabelWhite) {
  TfrmSetColorOne frm(nullptr, tmp_.path());
  // setChecked is enough to recolour the label; no click is needed. The label's palette and
  // LabelFontColor must agree.
  frm.chkFontWhite->setChecked(true);
  EXPECT_EQ(frm.LabelFontColor(), TfrmSetColorOne::kWhite);
  EXPECT_EQ(frm.lblBamei->palette().color(QPalette::WindowText), QColor(Qt::white));
  frm.chkFontWhite->setChecked(false);
  EXPECT_EQ(frm.LabelFontColor(), TfrmSetColorOne::kBlack);
}

TEST_F(FormSetColorOne, SelectColorTakesTheChosenColourOnlyOnOk) {
  TfrmSetColorOne frm(nullptr, tmp_.path());
  frm.SetSampleColor(0x00FF00);
  // btnSelectColorClick does not return until the colour dialog is answered, so the answer is
  // queued first and runs inside the dialog's event loop. Queued after the call, it would come too
  // late. This first answer also checks that the dialog opens on the current sample colour.
  QTimer::singleShot(0, &frm, [&] {
    EXPECT_EQ(frm.dlgColor->currentColor(), QColor(0, 0xFF, 0));
    frm.dlgColor->setCurrentColor(QColor(0x10, 0x20, 0x30));
    frm.dlgColor->reject();
  });
  frm.btnSelectColorClick();
  EXPECT_EQ(frm.SampleColor(), 0x00FF00);

  // The same choice accepted: QColor(0x10, 0x20, 0x30) is stored as 0x302010, and the sample shape
  // is repainted with it.
  QTimer::singleShot(0, &frm, [&] {
    frm.dlgColor->setCurrentColor(QColor(0x10, 0x20, 0x30));
    frm.dlgColor->accept();
  });
  frm.btnSelectColorClick();
  EXPECT_EQ(frm.SampleColor(), 0x302010);
  EXPECT_EQ(frm.shpFMFColor->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
}

TEST_F(FormSetColorOne, SetColorWritesTheFileKeepsTheChangeAndLogs) {
  fs::create_directories(tmp_ / "Log");
  auto log = std::make_unique<TErrorLog>(tmp_.path());
  log->SetShowDialog(0);
  // ErrorLog only borrows the object and log keeps ownership. The inner block destroys the form
  // while the pointer is still valid.
  ErrorLog = log.get();
  {
    TfrmSetColorOne frm(nullptr, tmp_.path());
    frm.SetTarget(0, "テスト馬", 42);
    frm.SetSampleColor(0x112233);
    frm.chkFontWhite->setChecked(true);
    // The form is shown first because isVisible is false for a form that was never shown, which
    // would make the check for closing meaningless.
    frm.show();
    frm.btnSetColorClick();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.ColorChanged, 1);
    EXPECT_EQ(frm.ChangedBackgroundColor, 0x112233);
    EXPECT_EQ(frm.ChangedTextColor, TfrmSetColorOne::kWhite);
    EXPECT_EQ(frm.centralFlag, 0);
    EXPECT_TRUE(frm.btnSetColor->isEnabled());
    // 0x112233 is 17 * 65536 + 34 * 256 + 51 = 1122867.
    EXPECT_EQ(platform::SjisToUtf8(ReadBytes(tmp_ / "Data" / "Color" / "42.csv")),
              "42,テスト馬,1122867,16777215\r\n");
  }
  ErrorLog = nullptr;
  // The name has to be fetched before reset destroys the log, and the file can be read only after
  // it.
  const fs::path logFile = log->GetLogFileName();
  log.reset();  // writes the day's file
  const std::string text = platform::SjisToUtf8(ReadBytes(logFile));
  EXPECT_NE(text.find("[父と母父の表示色の設定] 起動"), std::string::npos) << text;
  // The test never calls btnCloseClick, yet its log line is expected: setting the colour also
  // leaves by way of the close step.
  EXPECT_NE(text.find("[父と母父の表示色の設定] 「閉じる」ボタン"), std::string::npos) << text;
}

TEST_F(FormSetColorOne, FailedFileWriteStillClosesWithButtonsEnabled) {
  fs::create_directories(tmp_ / "Data");
  // A plain file named Color keeps the folder from being created, so the save fails. ColorChanged
  // is still 1, so the caller learns of the new colour although no file holds it.
  std::ofstream(tmp_ / "Data" / "Color") << "a file where the folder should be";
  TfrmSetColorOne frm(nullptr, tmp_.path());
  frm.SetTarget(1, "テスト馬", 7);
  frm.show();
  frm.btnSetColorClick();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_TRUE(frm.btnClose->isEnabled());
  EXPECT_EQ(frm.ColorChanged, 1);
}

// The field order must match the column order of the SELECT in Colors, which fills the struct by
// position. The stream operator below lets gtest print readable values when a comparison fails.
struct HorseColors {
  std::int64_t fatherBack, fatherText, damSireBack, damSireText, kind;
  bool operator==(const HorseColors&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HorseColors& c) {
  return out << c.fatherBack << "/" << c.fatherText << " " << c.damSireBack << "/" << c.damSireText << " kind "
             << c.kind;
}

class SetColorDatabaseStep : public FormSetColorOne {
 protected:
  static constexpr std::int64_t kStallion = 2222222222;  // beyond 32 bits, as registration numbers go

  void SetUp() override {
    FormSetColorOne::SetUp();
    const fs::path horse = tmp_ / "db" / "horse.mdb";
    CreateDatabaseFile(horse, DatabaseKind::Horse);
    // dmdKV points at a member of the fixture, so TearDown nulls it before dm_ is destroyed. The
    // base fixture's tmp_ outlives dm_, so the folder is still there while the database object is
    // torn down.
    dm_.conHorse.Open(horse);
    dmdKV = &dm_;
    for (const char* table : {"UM", "NU"}) {
      // The std::string makes this a comparison of text; two const char* would compare addresses.
      // UM gets the horses 1 to 3 and NU 11 to 13.
      const int base = std::string(table) == "UM" ? 0 : 10;
      platform::DbStatement insert = dm_.conHorse.Prepare(
          std::string("INSERT INTO ") + table +
          " (\"血統登録番号\", \"繁殖登録番号父\", \"繁殖登録番号母父\") VALUES (?1, ?2, ?3)");
      // Each pair is sire and dam-sire: the stallion is the sire of the first horse, the dam-sire
      // of the second and absent from the third. The colour columns are left to their defaults,
      // which the tests expect as untouched.
      const std::int64_t rows[][2] = {{kStallion, 5}, {6, kStallion}, {7, 8}};
      for (int i = 0; i < 3; ++i) {
        insert.Bind(1, base + i + 1).Bind(2, rows[i][0]).Bind(3, rows[i][1]).Run();
      }
    }
  }
  void TearDown() override { dmdKV = nullptr; }

  HorseColors Colors(const char* table, int number) {
    // A table name cannot be a bound parameter, so it is joined into the SQL, while the horse
    // number is bound.
    platform::DbStatement read = dm_.conHorse.Prepare(
        std::string("SELECT \"父背景色\", \"父文字色\", \"母父背景色\", \"母父文字色\", \"色の更新区分\" FROM ") +
        table + " WHERE \"血統登録番号\" = ?1");
    read.Bind(1, number);
    EXPECT_TRUE(read.Step());
    return {read.GetInt64(0), read.GetInt64(1), read.GetInt64(2), read.GetInt64(3), read.GetInt64(4)};
  }

  TdmdKV dm_;
};

TEST_F(SetColorDatabaseStep, StallionsHorsesOfItsRacingGetTheColoursMarkedAsSetByHand) {
  const HorseColors untouched{16777215, 0, 16777215, 0, 0};
  for (const std::uint8_t central : {1, 0}) {
    const char* table = central == 1 ? "UM" : "NU";
    const char* other = central == 1 ? "NU" : "UM";
    const int base = central == 1 ? 0 : 10;
    TfrmSetColorOne frm(nullptr, tmp_.path());
    frm.SetTarget(central, "テスト種牡馬", kStallion);
    frm.SetSampleColor(0x123456);
    frm.chkFontWhite->setChecked(central == 1);
    const std::int64_t text = central == 1 ? TfrmSetColorOne::kWhite : TfrmSetColorOne::kBlack;
    frm.show();
    frm.btnSetColorClick();

    // A horse gets only the colour pair of the side the stallion stands on; the other pair keeps
    // its defaults. The kind becomes 2 in both cases.
    EXPECT_EQ(Colors(table, base + 1), (HorseColors{0x123456, text, 16777215, 0, 2})) << table;  // sire
    EXPECT_EQ(Colors(table, base + 2), (HorseColors{16777215, 0, 0x123456, text, 2})) << table;  // dam-sire
    EXPECT_EQ(Colors(table, base + 3), untouched) << table;
    // Only the first pass can check the other table: by the second pass UM already holds the
    // colours set in the first.
    if (central == 1) {
      for (int n = 11; n <= 13; ++n) EXPECT_EQ(Colors(other, n), untouched) << other << n;
    }
    EXPECT_TRUE(fs::exists(tmp_ / "Data" / "Color" / "2222222222.csv"));
  }
}

TEST_F(SetColorDatabaseStep, FailedUpdateIsIgnoredAndTheFileStillWritten) {
  // With the connection closed but dmdKV still set, the form does try the update and fails. The
  // failure must show no box and must not stop the file from being written.
  dm_.conHorse.Close();
  TfrmSetColorOne frm(nullptr, tmp_.path());
  frm.SetTarget(1, "テスト種牡馬", kStallion);
  frm.show();
  frm.btnSetColorClick();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_TRUE(fs::exists(tmp_ / "Data" / "Color" / "2222222222.csv"));
}

TEST_F(FormSetColorOne, CloseLeavesNoChangeRecord) {
  TfrmSetColorOne frm(nullptr, tmp_.path());
  EXPECT_EQ(frm.windowTitle().toStdString(), "父と母父の表示色の設定");
  frm.show();
  frm.btnCloseClick();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_EQ(frm.ColorChanged, 0);
  // The folder itself is absent, so closing has not even prepared for a save.
  EXPECT_FALSE(fs::exists(tmp_ / "Data" / "Color"));
}

}  // namespace
