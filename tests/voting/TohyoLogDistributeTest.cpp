// The raw vote logs moved into the day files: by marker and race date, refused records kept, and
// every record exactly once when the process is killed in the middle.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "platform/AtomicFile.h"
#include "tests/voting/DistributionTestSupport.h"
#include "tests/voting/VoteTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Record(const char* marker, const char* raceDate, const char* race, const char* units = "00001") {
  return JoinCommaText({marker, "20240525", "0000", "23:59", "00", raceDate, "05", race, "4", "0",
                        std::string(18, '0') + std::string(18, '0') + std::string(18, '0'), "0", units, "AB1*****", "2"});
}

class DistributeTest : public VoteTest {
 protected:
  fs::path Folder() const { return tmp_.path() / "TohyoLog"; }
  void Raw(const std::string& name, const std::vector<std::string>& records) {
    fs::create_directories((Folder() / name).parent_path());
    std::string bytes;
    for (const auto& r : records) bytes += r + "\r\n";
    ASSERT_TRUE(platform::WriteFileAtomically(Folder() / name, bytes));
  }
  std::vector<std::string> Lines(const fs::path& relative) const {
    std::string bytes;
    if (!platform::ReadWholeFile(Folder() / relative, bytes)) return {};
    return SplitTohyoLogLines(bytes);
  }
  // A distribution killed after its appends, before the raw log is removed.
  void KilledAfterAppend() { KillDistributionAfterAppend(Folder()); }
  // Every file under the folder, relative, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(Folder())) {
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), Folder()).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

}  // namespace

TEST_F(DistributeTest, MarkerAndRaceDateDecide) {
  const std::string jra = Record("OVBETLOG001", "20240526", "11");
  const std::string rakuten = Record("XRAKULOG001", "20240526", "03");  // in an IPAT file
  const std::string nextDay = Record("OVBETLOG001", "20240601", "01");  // voted 05-25 late at night
  const std::string win5 = Record("OVBETWIN5LOG01", "20240526", "11");
  const std::string oneDigitMonth = Record("OVBETLOG001", "2024526", "12");
  Raw("ipat240525235900.log", {jra, rakuten, nextDay, win5, oneDigitMonth});
  Raw("nar240525235901.log", {Record("XRAKULOG001", "20240526", "04")});
  Raw("ipat240525235902.log", {});

  ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"2024/05/skjra20240526.txt", "2024/05/sknar20240526.txt",
                                               "2024/05/skwin520240526.txt", "2024/06/skjra20240601.txt"}));
  auto repaired = SplitCommaText(oneDigitMonth);
  repaired[5] = "20240526";
  EXPECT_EQ(Lines("2024/05/skjra20240526.txt"), (std::vector<std::string>{jra, JoinCommaText(repaired)}));
  EXPECT_EQ(Lines("2024/05/sknar20240526.txt"),
            (std::vector<std::string>{rakuten, Record("XRAKULOG001", "20240526", "04")}));
  EXPECT_EQ(Lines("2024/06/skjra20240601.txt"), std::vector<std::string>{nextDay});
  EXPECT_EQ(Lines("2024/05/skwin520240526.txt"), std::vector<std::string>{win5});

  // A second run changes nothing; a later raw log is appended behind.
  ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
  EXPECT_EQ(Lines("2024/05/skjra20240526.txt").size(), 2u);
  Raw("ipat240526090000.log", {Record("OVBETLOG001", "20240526", "05")});
  ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
  EXPECT_EQ(Lines("2024/05/skjra20240526.txt").back(), Record("OVBETLOG001", "20240526", "05"));
  EXPECT_EQ(DistributeTohyoLog((tmp_.path() / "missing").string()), 0);
}

TEST_F(DistributeTest, RecordsWithoutValidDateOrMarkerAreKeptAndLogged) {
  const std::vector<std::string> refused = {Record("OVBETLOG001", "20241301", "11"),  // month 13
                                            Record("OVBETLOG001", "2024-05-26", "11"),
                                            Record("OVBETLOG001", "../../x", "11"), "OVBETLOG001,20240525,0000",
                                            "SOMETHING,ELSE"};
  std::vector<std::string> raw = refused;
  raw.insert(raw.begin() + 2, Record("OVBETLOG001", "20240526", "11"));
  Raw("ipat240525235900.log", raw);

  ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"2024/05/skjra20240526.txt", "refused_ipat240525235900.log"}));
  EXPECT_EQ(Lines("refused_ipat240525235900.log"), refused);
  const std::string log = ProgramLog();
  EXPECT_NE(log.find("振分できない記録を退避 ipat240525235900.log レース日付が正しくありません"), std::string::npos);
  EXPECT_NE(log.find("記録種別が不明です : SOMETHING,ELSE"), std::string::npos);
}

// A kill after the records were appended and before the raw log was removed, then a new run:
// every bet is in its day file once. A part-written append is completed, not doubled.
TEST_F(DistributeTest, KillBetweenAppendAndRemovalBuysNothingTwice) {
  const std::vector<std::string> first = {Record("OVBETLOG001", "20240526", "11", "00001"),
                                          Record("OVBETLOG001", "20240526", "11", "00001"),  // the same bet twice
                                          Record("XRAKULOG001", "20240526", "03", "00002"),
                                          Record("OVBETLOG001", "20240601", "01", "00003")};
  Raw("ipat240525235900.log", first);
  Raw("nar240525235901.log", {Record("XRAKULOG001", "20240526", "04", "00004")});
  Raw("2024/05/skjra20240526.txt", {Record("OVBETLOG001", "20240526", "01", "00009")});  // distributed earlier

  KilledAfterAppend();
  ASSERT_TRUE(fs::exists(Folder() / "ipat240525235900.log"));  // the kill left the raw log
  EXPECT_EQ(Lines("2024/05/skjra20240526.txt").size(), 3u);

  ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
  EXPECT_EQ(Lines("2024/05/skjra20240526.txt"),
            (std::vector<std::string>{Record("OVBETLOG001", "20240526", "01", "00009"), first[0], first[1]}));
  EXPECT_EQ(Lines("2024/05/sknar20240526.txt"),
            (std::vector<std::string>{first[2], Record("XRAKULOG001", "20240526", "04", "00004")}));
  EXPECT_EQ(Lines("2024/06/skjra20240601.txt"), std::vector<std::string>{first[3]});
  EXPECT_FALSE(fs::exists(Folder() / "ipat240525235900.log"));
  EXPECT_FALSE(fs::exists(Folder() / "distribute.journal"));

  // A kill in the middle of an append: the journal holds the bytes and the size before; the
  // rerun cuts the part and appends the whole.
  Raw("ipat240526100000.log", {Record("OVBETLOG001", "20240601", "02", "00005")});
  const auto day = Folder() / "2024/06/skjra20240601.txt";
  const auto before = fs::file_size(day);
  KilledAfterAppend();
  fs::resize_file(day, before + 20);
  ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
  EXPECT_EQ(Lines("2024/06/skjra20240601.txt"),
            (std::vector<std::string>{first[3], Record("OVBETLOG001", "20240601", "02", "00005")}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"2024/05/skjra20240526.txt", "2024/05/sknar20240526.txt",
                                               "2024/06/skjra20240601.txt"}));
}

// A raw log that cannot be removed once its records are in the history (here a folder with a
// file in it stands in its place, which not even root can unlink) is told once; it never goes
// over again, and the raw logs after it still do.
TEST_F(DistributeTest, UnremovableRawLogIsReportedOnceAndLaterOnesGoOn) {
  const std::string first = Record("OVBETLOG001", "20240526", "11", "00001");
  const std::string second = Record("OVBETLOG001", "20240526", "12", "00002");
  const std::string third = Record("OVBETLOG001", "20240526", "01", "00003");
  Raw("ipat240526090000.log", {first});
  Raw("ipat240526090100.log", {second});
  const fs::path stuck = Folder() / "ipat240526090000.log", aside = tmp_.path() / "aside.log";
  std::vector<std::string> reports;
  TTohyoLogDistribution distribution;
  distribution.Unremovable = [&](const std::string& source, const std::string& message) {
    reports.push_back(source + " " + message);
  };
  distribution.AfterAppend = [&](const std::string& source) {
    if (source != stuck.filename().string()) return;
    fs::rename(stuck, aside);
    fs::create_directories(stuck / "in-use");
  };

  ASSERT_EQ(distribution.Run(Folder().string()), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].starts_with("ipat240526090000.log 投票ログ ipat240526090000.log を削除できません（"));
  EXPECT_EQ(Lines("2024/05/skjra20240526.txt"), (std::vector<std::string>{first, second}));
  EXPECT_FALSE(fs::exists(Folder() / "ipat240526090100.log"));

  // Every later call (the automatic run wakes every few seconds) still goes on, silently.
  for (int call = 0; call < 2; ++call) ASSERT_EQ(distribution.Run(Folder().string()), 0);
  Raw("ipat240526100000.log", {third});
  ASSERT_EQ(distribution.Run(Folder().string()), 0);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(Lines("2024/05/skjra20240526.txt"), (std::vector<std::string>{first, second, third}));

  // Once the raw log can be removed it is, without going over a second time.
  fs::remove_all(stuck);
  fs::rename(aside, stuck);
  EXPECT_EQ(TohyoLogDistributedBytes(Folder().string(), stuck.filename().string()), fs::file_size(stuck));
  EXPECT_EQ(TohyoLogDistributedBytes(Folder().string(), "ipat240526100000.log"), 0u);
  ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"2024/05/skjra20240526.txt"});
  EXPECT_EQ(Lines("2024/05/skjra20240526.txt"), (std::vector<std::string>{first, second, third}));
  const std::string log = ProgramLog();
  const std::size_t at = log.find("を削除できません");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.find("を削除できません", at + 1), std::string::npos);
}

// A step cut short whose day file no longer fits it (rewritten from outside, or a journal of an
// earlier build that held no bytes) can be neither finished nor taken back without doubling or
// losing a record: its raw log and journal are set aside once, with an entry asking the user to
// check them, and the raw logs after it go over.
TEST_F(DistributeTest, StepThatNoLongerFitsItsFileIsSetAsideAndLaterOnesGoOn) {
  const std::string earlier = Record("OVBETLOG001", "20240526", "01", "00009");
  const std::string first = Record("OVBETLOG001", "20240526", "11", "00001");
  const std::string later = Record("OVBETLOG001", "20240526", "12", "00002");
  const std::vector<std::string> judged = {earlier + ",1,100,1,0,0,0,0,0,0", first + ",1,100,1,0,0,0,0,0,0"};
  for (const bool earlierBuild : {false, true}) {
    SCOPED_TRACE(earlierBuild ? "journal of an earlier build" : "day file rewritten from outside");
    fs::remove_all(Folder());
    Raw("2024/05/skjra20240526.txt", {earlier});
    Raw("ipat240526090000.log", {first});
    if (earlierBuild) {
      ASSERT_TRUE(platform::WriteFileAtomically(
          Folder() / "distribute.journal",
          "source=ipat240526090000.log\r\n" + std::to_string(earlier.size() + 2) + "\t2024/05/skjra20240526.txt\r\n"));
    } else {
      KilledAfterAppend();
    }
    Raw("2024/05/skjra20240526.txt", judged);
    Raw("ipat240526100000.log", {later});
    dialogs_->ClearBoxes();

    EXPECT_EQ(DistributeTohyoLog(Folder().string()), -999);
    EXPECT_EQ(Files(), (std::vector<std::string>{"2024/05/skjra20240526.txt", "ipat240526100000.log",
                                                 "unsettled_ipat240526090000.log",
                                                 "unsettled_ipat240526090000.log.journal"}));
    ASSERT_EQ(dialogs_->boxes().size(), 1u);
    EXPECT_NE(ProgramLog().find("振分の途中の投票ログ ipat240526090000.log を完了も取消もできないため "
                                "unsettled_ipat240526090000.log に退避しました"),
              std::string::npos);
    ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
    EXPECT_EQ(Lines("2024/05/skjra20240526.txt"), (std::vector<std::string>{judged[0], judged[1], later}));
    EXPECT_EQ(dialogs_->boxes().size(), 1u);
  }
}
