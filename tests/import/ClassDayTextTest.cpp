#include "import/ClassDayText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Side = TDayText::Side;

namespace {

// Record lengths of the data service's layouts, closing CR LF included.
const std::map<std::string, std::size_t> kRecordLength = {
    {"O1", 962}, {"O2", 2042}, {"O3", 2654}, {"O4", 4031}, {"O5", 12293},
    {"O6", 83285}, {"OA", 693}, {"DM", 303}, {"TM", 141},
};

// The head every kind shares; `fill` marks the rest of the line, so a test can tell which of
// two records of the same race a file kept (character 36).
struct Rec {
  std::string kind = "O1";
  char dataKind = '1';
  std::string made = "20240601";
  std::string date = "20240601";
  std::string course = "05";
  std::string race = "01";
  std::string announce = "06011000";
  char fill = 'a';

  std::string Line() const {
    std::string text = kind + dataKind + made + date + course + "0102" + race + announce;
    text.resize(kRecordLength.at(kind) - 2, fill);
    return text;
  }
  std::string Text() const { return Line() + "\r\n"; }
  // The creation date as the dispatcher hands it over (an unreadable one as date 0).
  platform::Date MakeDate() const {
    platform::Date d;
    YmdToDate(made, d);
    return d;
  }
};

int Write(TDayText& days, const std::string& kind, std::string_view text, platform::Date made) {
  if (kind == "O1") return days.ReflectO1Text(text, made);
  if (kind == "O2") return days.ReflectO2Text(text, made);
  if (kind == "O3") return days.ReflectO3Text(text, made);
  if (kind == "O4") return days.ReflectO4Text(text, made);
  if (kind == "O5") return days.ReflectO5Text(text, made);
  if (kind == "O6") return days.ReflectO6Text(text, made);
  if (kind == "OA") return days.ReflectOAText(text, made);
  if (kind == "DM") return days.ReflectDMText(text);
  if (kind == "TM") return days.ReflectTMText(text);
  ADD_FAILURE() << kind;
  return 1;
}
int Write(TDayText& days, const Rec& r) { return Write(days, r.kind, r.Text(), r.MakeDate()); }

// "ccrr" + the fill character of each line.
std::string Tag(const std::string& line) {
  return line.size() < 36 ? "short" : line.substr(19, 2) + line.substr(25, 2) + line[35];
}

class DayText : public ::testing::Test {
 protected:
  std::string Db() const { return (tmp_.path() / "db").string() + "/"; }
  fs::path DayFile(const std::string& side, const std::string& kind, const std::string& yyyy,
                   const std::string& mmdd) const {
    return tmp_.path() / "db" / side / kind / yyyy / (mmdd + ".DAT");
  }
  static std::string Bytes(const fs::path& file) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(file, bytes)) << file;
    return bytes;
  }
  // The file's lines; every line, the last included, must end with CR LF.
  static std::vector<std::string> Lines(const fs::path& file) {
    const std::string bytes = Bytes(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) {
        ADD_FAILURE() << "no CR LF after the last line of " << file;
        break;
      }
      lines.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  static std::vector<std::string> Tags(const fs::path& file) {
    std::vector<std::string> tags;
    for (const auto& line : Lines(file)) tags.push_back(Tag(line));
    return tags;
  }
  static void Put(const fs::path& file, const std::vector<std::string>& lines) {
    fs::create_directories(file.parent_path());
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    ASSERT_TRUE(platform::WriteFileAtomically(file, bytes));
  }
  // Every regular file below the temporary folder, relative to it.
  std::vector<std::string> AllFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(tmp_.path())) {
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), tmp_.path()).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  TempDir tmp_{"fenlow-daytext"};
};

// Installs a log in the temporary folder for one test; boxes go to the scripted service.
class DayTextLogged : public DayText {
 protected:
  void SetUp() override {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0, 0));
    fs::create_directories(tmp_.path() / "prog" / "Log");
    log_ = std::make_unique<TErrorLog>(tmp_.path() / "prog");
    ErrorLog = log_.get();
  }
  void TearDown() override {
    CloseLog();
    platform::Clock::ReleaseForTest();
  }
  void CloseLog() {
    ErrorLog = nullptr;
    log_.reset();
  }
  std::string LogText() {
    CloseLog();
    return platform::SjisToUtf8(Bytes(tmp_.path() / "prog" / "Log" / "Log20240601.txt"));
  }

  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TErrorLog> log_;
};

}  // namespace

TEST_F(DayText, EachKindStoresItsRecordWithoutLineEndInItsSidesFolder) {
  struct Case {
    Side side;
    std::string folder;
    std::string kind;
  };
  const Case cases[] = {
      {Side::Central, "JRA", "O1"}, {Side::Central, "JRA", "O2"}, {Side::Central, "JRA", "O3"},
      {Side::Central, "JRA", "O4"}, {Side::Central, "JRA", "O5"}, {Side::Central, "JRA", "O6"},
      {Side::Central, "JRA", "DM"}, {Side::Central, "JRA", "TM"}, {Side::Local, "NAR", "O1"},
      {Side::Local, "NAR", "O5"},   {Side::Local, "NAR", "O6"},   {Side::Local, "NAR", "OA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.kind);
    TDayText days(Db(), c.side);
    days.ClearDayText();
    Rec r;
    r.kind = c.kind;
    r.date = "20140601";
    EXPECT_EQ(Write(days, r), 0);
    days.SaveDayText();
    const std::string bytes = Bytes(DayFile(c.folder, c.kind, "2014", "0601"));
    EXPECT_EQ(bytes.size(), kRecordLength.at(c.kind));  // L - 2 characters and one CR LF
    EXPECT_EQ(bytes, r.Line() + "\r\n");
  }
}

TEST_F(DayText, RacesTakeTheirPlaceByRaceKeyOrByFirstArrival) {
  struct Case {
    const char* name;
    Side side;
    std::string kind;
    std::vector<std::string> onDisk;    // "ccrr" of lines already in the file
    std::vector<std::string> arrivals;  // "ccrr" of the records, in order
    std::vector<std::string> expected;  // "ccrr" of the file's lines afterwards
  };
  const Case cases[] = {
      {"first record of a date", Side::Central, "O1", {}, {"0511"}, {"0511"}},
      {"insert between, before and after", Side::Central, "O1", {"0501", "0503"},
       {"0502", "0412", "0504", "0601"}, {"0412", "0501", "0502", "0503", "0504", "0601"}},
      {"race number within a course", Side::Central, "O6", {}, {"0511", "0501", "0510"},
       {"0501", "0510", "0511"}},
      {"mining kinds are ordered", Side::Central, "TM", {"0803"}, {"0801", "0805"},
       {"0801", "0803", "0805"}},
      {"local odds are ordered", Side::Local, "O3", {}, {"4511", "3001"}, {"3001", "4511"}},
      {"local O6 keeps the order of arrival", Side::Local, "O6", {"4503"}, {"4511", "3001", "4502"},
       {"4503", "4511", "3001", "4502"}},
      {"local OA keeps the order of arrival", Side::Local, "OA", {}, {"4511", "3001"},
       {"4511", "3001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir{"fenlow-daytext"};
    const std::string db = (dir.path() / "db").string() + "/";
    const fs::path file =
        dir.path() / "db" / (c.side == Side::Central ? "JRA" : "NAR") / c.kind / "2024" / "0601.DAT";
    std::vector<std::string> onDisk;
    for (const auto& cr : c.onDisk) {
      Rec r{.kind = c.kind, .course = cr.substr(0, 2), .race = cr.substr(2, 2), .fill = 'a'};
      onDisk.push_back(r.Line());
    }
    if (!onDisk.empty()) Put(file, onDisk);

    TDayText days(db, c.side);
    days.ClearDayText();
    for (const auto& cr : c.arrivals) {
      Rec r{.kind = c.kind, .course = cr.substr(0, 2), .race = cr.substr(2, 2), .fill = 'b'};
      EXPECT_EQ(Write(days, r), 0) << cr;
    }
    days.SaveDayText();
    std::vector<std::string> got;
    for (const auto& line : Lines(file)) got.push_back(line.substr(19, 2) + line.substr(25, 2));
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(DayText, OddsLineIsReplacedInPlaceOnlyByALaterCreationDateOrAnnouncement) {
  struct Case {
    const char* name;
    std::string storedMade, storedAnnounce;
    std::string made, announce;
    bool replaced;
  };
  const Case cases[] = {
      {"later creation date", "20240531", "06011500", "20240601", "06011000", true},
      {"same date, later announcement", "20240601", "06011000", "20240601", "06011001", true},
      {"same date, same announcement", "20240601", "06011000", "20240601", "06011000", false},
      {"same date, earlier announcement", "20240601", "06011000", "20240601", "06010959", false},
      {"earlier creation date, later announcement", "20240601", "06011000", "20240531", "06011500", false},
      {"stored date unreadable", "00000000", "06011000", "20240101", "06010000", true},
      {"both unreadable, later announcement", "        ", "06011000", "00000000", "06011001", true},
  };
  for (const Side side : {Side::Central, Side::Local}) {
    for (const std::string kind : {"O1", "O6", "OA"}) {
      if (kind == "OA" && side == Side::Central) continue;
      for (const Case& c : cases) {
        SCOPED_TRACE(kind + (side == Side::Central ? " central: " : " local: ") + c.name);
        TDayText days(Db(), side);
        days.ClearDayText();
        // The race in question sits between two others, so a replacement must keep its place.
        for (const std::string race : {"01", "05", "09"}) {
          Rec r{.kind = kind, .made = race == "05" ? c.storedMade : "20240601", .race = race,
                .announce = race == "05" ? c.storedAnnounce : "06011000", .fill = 'a'};
          ASSERT_EQ(Write(days, r), 0);
        }
        Rec again{.kind = kind, .made = c.made, .race = "05", .announce = c.announce, .fill = 'b'};
        EXPECT_EQ(Write(days, again), 0);
        days.SaveDayText();
        const fs::path file = DayFile(side == Side::Central ? "JRA" : "NAR", kind, "2024", "0601");
        const std::vector<std::string> expected = {"0501a", c.replaced ? "0505b" : "0505a", "0509a"};
        EXPECT_EQ(Tags(file), expected);
        fs::remove(file);
      }
    }
  }
}

TEST_F(DayText, MiningLineIsReplacedOnlyByAGreaterDataKind) {
  struct Case {
    char stored, incoming;
    bool replaced;
  };
  const Case cases[] = {
      {'1', '1', false}, {'1', '2', true}, {'2', '1', false}, {'A', '1', false},  // A reads as 1
      {'A', '2', true},  {'7', 'B', false},                                        // B reads as 1
  };
  for (const std::string kind : {"DM", "TM"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(kind + " " + c.stored + " then " + c.incoming);
      TDayText days(Db(), Side::Central);
      days.ClearDayText();
      // The creation date plays no part: the stored line is the newer one.
      ASSERT_EQ(Write(days, Rec{.kind = kind, .dataKind = c.stored, .made = "20240602", .fill = 'a'}), 0);
      EXPECT_EQ(Write(days, Rec{.kind = kind, .dataKind = c.incoming, .made = "20240601", .fill = 'b'}), 0);
      days.SaveDayText();
      const fs::path file = DayFile("JRA", kind, "2024", "0601");
      EXPECT_EQ(Tags(file), std::vector<std::string>{c.replaced ? "0501b" : "0501a"});
      fs::remove(file);
    }
  }
}

TEST_F(DayText, DeletionRecordsAreStoredLikeAnyOther) {
  TDayText days(Db(), Side::Central);
  days.ClearDayText();
  EXPECT_EQ(Write(days, Rec{.kind = "DM", .dataKind = '0'}), 0);
  EXPECT_EQ(Write(days, Rec{.kind = "O2", .dataKind = '0'}), 0);
  days.SaveDayText();
  EXPECT_EQ(Lines(DayFile("JRA", "DM", "2024", "0601")).size(), 1u);
  EXPECT_EQ(Lines(DayFile("JRA", "O2", "2024", "0601")).size(), 1u);
}

TEST_F(DayText, ClearDropsUnsavedMergesAndSaveWritesOnlyWhatIsLoaded) {
  const fs::path file = DayFile("JRA", "O1", "2024", "0601");
  TDayText days(Db(), Side::Central);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.race = "01"}), 0);
  days.ClearDayText();
  days.SaveDayText();  // nothing loaded: nothing written
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(Bytes(file), "");  // created empty when the record arrived, the merge dropped

  // A later run loads what is on disk and rewrites the file whole.
  Put(file, {Rec{.race = "03"}.Line()});
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.race = "02", .fill = 'b'}), 0);
  EXPECT_EQ(Tags(file), std::vector<std::string>{"0503a"});  // the merge itself writes nothing
  days.SaveDayText();
  EXPECT_EQ(Tags(file), (std::vector<std::string>{"0502b", "0503a"}));
  days.SaveDayText();  // saving twice changes nothing
  EXPECT_EQ(Tags(file), (std::vector<std::string>{"0502b", "0503a"}));
}

TEST_F(DayText, AlternatingDatesAndKindsSaveEachFileBeforeLoadingTheNext) {
  TDayText days(Db(), Side::Central);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.date = "20240601", .race = "01"}), 0);
  ASSERT_EQ(Write(days, Rec{.date = "20240602", .race = "01"}), 0);
  // Moving to the second file wrote the first.
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0601")), std::vector<std::string>{"0501a"});
  ASSERT_EQ(Write(days, Rec{.date = "20240601", .race = "02"}), 0);
  ASSERT_EQ(Write(days, Rec{.kind = "DM", .date = "20240601", .race = "04"}), 0);
  ASSERT_EQ(Write(days, Rec{.date = "20240602", .race = "02"}), 0);
  ASSERT_EQ(Write(days, Rec{.date = "20231231", .race = "12"}), 0);
  days.SaveDayText();
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0601")), (std::vector<std::string>{"0501a", "0502a"}));
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0602")), (std::vector<std::string>{"0501a", "0502a"}));
  EXPECT_EQ(Tags(DayFile("JRA", "DM", "2024", "0601")), std::vector<std::string>{"0504a"});
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2023", "1231")), std::vector<std::string>{"0512a"});
}

TEST_F(DayText, StoredLinesShortOrWithLoneLineFeedsAreReadWithoutHarm) {
  // A line cut short reads blanks where it ends, so it sorts first and is kept as it is.
  const fs::path file = DayFile("JRA", "O1", "2024", "0601");
  fs::create_directories(file.parent_path());
  const std::string stored = Rec{.race = "03"}.Line();
  ASSERT_TRUE(platform::WriteFileAtomically(file, "O1120240\n" + stored));  // no CR LF at all
  TDayText days(Db(), Side::Central);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.race = "02", .fill = 'b'}), 0);
  days.SaveDayText();
  EXPECT_EQ(Lines(file), (std::vector<std::string>{"O1120240", Rec{.race = "02", .fill = 'b'}.Line(), stored}));
}

TEST_F(DayTextLogged, RecordWithABadMeetingDateFailsAndNeverBecomesAPath) {
  const std::string bad[] = {"../../..", "/tmp/x/y", "20241301", "20230229", "00000000", "2024 601", "2024060\x82"};
  TDayText days(Db(), Side::Central);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.race = "01"}), 0);
  for (const std::string& date : bad) {
    SCOPED_TRACE(date);
    EXPECT_EQ(Write(days, Rec{.date = date, .race = "02"}), -900);
  }
  // The file in hand keeps its merges.
  days.SaveDayText();
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0601")), std::vector<std::string>{"0501a"});
  CloseLog();
  EXPECT_EQ(AllFiles(), (std::vector<std::string>{"db/JRA/O1/2024/0601.DAT", "prog/Log/Log20240601.txt"}));

  ASSERT_EQ(dialogs_->boxes().size(), std::size(bad));
  const std::string& box = dialogs_->boxes()[0].text;
  EXPECT_NE(box.find("エラー : -900"), std::string::npos) << box;
  EXPECT_NE(box.find("処理 : ClassTablesJV - ReflectO1Text"), std::string::npos) << box;
  EXPECT_TRUE(box.ends_with("\r\n詳細 : O1120240601../../..")) << box;
}

TEST_F(DayTextLogged, ShortOrBrokenRecordFailsWithoutReadingPastItsEnd) {
  const std::string full = Rec{.kind = "OA", .race = "07"}.Line();  // 691 characters
  std::string broken = full;
  broken[100] = '\n';
  struct Case {
    std::string text;
    int status;
  };
  const Case cases[] = {
      {full.substr(0, 690) + "\r\n", -900},  // one character short, its CR LF inside the width
      {full.substr(0, 12), -900},            // not even a meeting date
      {"", -900},
      {broken + "\r\n", -900},  // a line break inside would split the line when read back
      {full, 0},  // the whole line without its CR LF is a whole record
  };
  TDayText days(Db(), Side::Local);
  days.ClearDayText();
  for (const Case& c : cases) EXPECT_EQ(days.ReflectOAText(c.text, platform::Date{}), c.status) << c.text.size();
  days.SaveDayText();
  EXPECT_EQ(Lines(DayFile("NAR", "OA", "2024", "0601")), std::vector<std::string>{full});

  const std::string log = LogText();
  EXPECT_NE(log.find("処理 : ClassTablesNV - ReflectOAText\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("詳細 : OA12024060120240601\r\n"), std::string::npos) << log;
  // The whole record follows the entry as a plain line.
  EXPECT_NE(log.find(" " + full.substr(0, 690) + "\r\n"), std::string::npos);
}

TEST_F(DayTextLogged, FailedSaveKeepsTheLinesForTheNextTry) {
  TDayText days(Db(), Side::Central);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.race = "01"}), 0);
  ASSERT_EQ(Write(days, Rec{.race = "02"}), 0);
  // The day's folder replaced by a file: the write cannot happen, whoever runs the test.
  const fs::path folder = DayFile("JRA", "O1", "2024", "0601").parent_path();
  fs::remove_all(folder);
  Put(tmp_.path() / "elsewhere", {"x"});
  fs::rename(tmp_.path() / "elsewhere", folder);

  EXPECT_THROW(days.SaveDayText(), std::runtime_error);
  // A record for another file must save the loaded one first: it fails and keeps the lines.
  EXPECT_EQ(Write(days, Rec{.date = "20240602"}), -900);

  fs::remove(folder);
  fs::create_directories(folder);
  ASSERT_EQ(Write(days, Rec{.date = "20240602"}), 0);
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0601")), (std::vector<std::string>{"0501a", "0502a"}));
  EXPECT_NE(LogText().find("処理 : ClassTablesJV - ReflectO1Text"), std::string::npos);
}

TEST_F(DayTextLogged, FileThatCannotBeCreatedIsLoadedAgainByTheNextRecord) {
  TDayText days(Db(), Side::Central);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.kind = "TM", .race = "01"}), 0);
  // The O3 kind folder is blocked by a file.
  Put(tmp_.path() / "blocker", {"x"});
  fs::rename(tmp_.path() / "blocker", tmp_.path() / "db" / "JRA" / "O3");
  EXPECT_EQ(Write(days, Rec{.kind = "O3", .race = "01"}), -900);
  // The TM lines were saved before the failed load and are no longer held.
  EXPECT_EQ(Tags(DayFile("JRA", "TM", "2024", "0601")), std::vector<std::string>{"0501a"});

  fs::remove(tmp_.path() / "db" / "JRA" / "O3");
  ASSERT_EQ(Write(days, Rec{.kind = "O3", .race = "02"}), 0);
  days.SaveDayText();
  EXPECT_EQ(Tags(DayFile("JRA", "O3", "2024", "0601")), std::vector<std::string>{"0502a"});
  EXPECT_EQ(Tags(DayFile("JRA", "TM", "2024", "0601")), std::vector<std::string>{"0501a"});
  EXPECT_NE(LogText().find("処理 : ClassTablesJV - ReflectO3Text"), std::string::npos);
}

TEST_F(DayText, FailuresWithoutALogStillAnswerFailure) {
  ASSERT_EQ(ErrorLog, nullptr);
  TDayText days(Db(), Side::Central);
  EXPECT_EQ(Write(days, Rec{.date = "2024xx01"}), -900);
  EXPECT_EQ(days.ReflectTMText("TM1"), -900);
}

TEST_F(DayText, DeferredSavesWaitInMemoryForTheSync) {
  const fs::path held = DayFile("JRA", "O1", "2024", "0603");
  Put(held, {Rec{.date = "20240603", .race = "09"}.Line()});  // lines of a finished run
  TDayText days(Db(), Side::Central);
  days.DeferSync(true);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.date = "20240601", .race = "01"}), 0);
  ASSERT_EQ(Write(days, Rec{.date = "20240602", .race = "01"}), 0);
  ASSERT_EQ(Write(days, Rec{.date = "20240603", .race = "01"}), 0);
  ASSERT_EQ(Write(days, Rec{.date = "20240601", .race = "02"}), 0);
  days.SaveDayText();
  EXPECT_EQ(days.PendingSync(), 3u);
  // Nothing reaches the disk before the commit point, not even an empty file.
  EXPECT_FALSE(fs::exists(DayFile("JRA", "O1", "2024", "0601")));
  EXPECT_FALSE(fs::exists(DayFile("JRA", "O1", "2024", "0602")));
  EXPECT_EQ(Tags(held), std::vector<std::string>{"0509a"});
  days.SyncDayText();
  EXPECT_EQ(days.PendingSync(), 0u);
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0601")), (std::vector<std::string>{"0501a", "0502a"}));
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0602")), std::vector<std::string>{"0501a"});
  EXPECT_EQ(Tags(held), (std::vector<std::string>{"0501a", "0509a"}));

  // Without deferral every save is written and flushed at once.
  days.DeferSync(false);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.date = "20240604", .race = "01"}), 0);
  days.SaveDayText();
  EXPECT_EQ(days.PendingSync(), 0u);
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0604")), std::vector<std::string>{"0501a"});
  EXPECT_EQ(AllFiles().size(), 4u);  // no temporary file left behind
}

// A day file that several runs of records reach is read once: later runs merge into the lines
// held in memory, whatever the disk holds meanwhile, and the file is written once at the sync.
TEST_F(DayText, HeldFileIsReadOnceAndWrittenOnce) {
  const fs::path file = DayFile("JRA", "O1", "2024", "0601");
  TDayText days(Db(), Side::Central);
  days.DeferSync(true);
  for (const char* race : {"03", "01", "02"}) {
    days.ClearDayText();
    ASSERT_EQ(Write(days, Rec{.date = "20240601", .race = race}), 0);
    days.SaveDayText();
    // Only the held lines count: something else on the disk is never read back.
    Put(file, {Rec{.date = "20240601", .race = "09", .fill = 'x'}.Line()});
  }
  days.ClearDayText();
  days.SyncDayText();
  EXPECT_EQ(Tags(file), (std::vector<std::string>{"0501a", "0502a", "0503a"}));
}

// Merges after the last save are not saved: neither a clear nor the sync keeps them.
TEST_F(DayText, HeldFileKeepsOnlyItsSavedLines) {
  const fs::path file = DayFile("JRA", "O1", "2024", "0601");
  for (const bool clearFirst : {true, false}) {
    SCOPED_TRACE(clearFirst ? "clear, then sync" : "sync with merges after the save");
    fs::remove_all(tmp_.path() / "db");
    TDayText days(Db(), Side::Central);
    days.DeferSync(true);
    days.ClearDayText();
    ASSERT_EQ(Write(days, Rec{.race = "02"}), 0);
    days.SaveDayText();
    ASSERT_EQ(Write(days, Rec{.race = "01"}), 0);                                       // inserted
    ASSERT_EQ(Write(days, Rec{.made = "20240602", .race = "02", .fill = 'b'}), 0);      // replaced
    ASSERT_EQ(Write(days, Rec{.race = "03"}), 0);                                       // added
    if (clearFirst) days.ClearDayText();
    days.SyncDayText();
    EXPECT_EQ(Tags(file), std::vector<std::string>{"0502a"});
    if (!clearFirst) {
      days.SaveDayText();  // the merges are still loaded, and saved now
      days.SyncDayText();
      EXPECT_EQ(Tags(file), (std::vector<std::string>{"0501a", "0502b", "0503a"}));
    }
  }
}

// The held files stay within their bounds: the least recently used is written and let go
// first; the sync writes the rest.
TEST_F(DayText, HeldFilesArePushedOutOldestFirst) {
  const struct {
    const char* kind;
    std::size_t files;  // enough to pass one bound
  } cases[] = {
      {"DM", TDayText::kHeldFiles + 2},
      {"O6", TDayText::kHeldBytes / (kRecordLength.at("O6") - 2) + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove_all(tmp_.path() / "db");
    TDayText days(Db(), Side::Central);
    days.DeferSync(true);
    std::vector<fs::path> files;
    platform::Date date = std::chrono::year{2001} / 1 / 1;
    for (std::size_t i = 0; i < c.files; ++i, date = platform::Date{std::chrono::sys_days{date} + std::chrono::days{1}}) {
      char ymd[9];
      std::snprintf(ymd, sizeof ymd, "%04d%02u%02u", static_cast<int>(date.year()),
                    static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
      days.ClearDayText();
      ASSERT_EQ(Write(days, Rec{.kind = c.kind, .date = ymd}), 0);
      days.SaveDayText();
      files.push_back(DayFile("JRA", c.kind, std::string(ymd, 4), std::string(ymd + 4, 4)));
    }
    EXPECT_EQ(Tags(files.front()), std::vector<std::string>{"0501a"});
    EXPECT_FALSE(fs::exists(files[files.size() - 2]));
    EXPECT_FALSE(fs::exists(files.back()));
    EXPECT_EQ(days.PendingSync(), c.files);
    days.SyncDayText();
    EXPECT_EQ(days.PendingSync(), 0u);
    for (const fs::path& file : files) EXPECT_EQ(Tags(file), std::vector<std::string>{"0501a"}) << file;
  }
}

// A store that ends without its sync still writes what it saved.
TEST_F(DayText, HeldLinesAreWrittenWhenTheStoreEnds) {
  {
    TDayText days(Db(), Side::Central);
    days.DeferSync(true);
    days.ClearDayText();
    ASSERT_EQ(Write(days, Rec{.date = "20240601"}), 0);
    ASSERT_EQ(Write(days, Rec{.date = "20240602"}), 0);
    days.SaveDayText();
  }
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0601")), std::vector<std::string>{"0501a"});
  EXPECT_EQ(Tags(DayFile("JRA", "O1", "2024", "0602")), std::vector<std::string>{"0501a"});
}

namespace {

// Saves one mining line into each of `count` day files from `first` on, one file after another,
// so that the files held before are pushed out of memory. Answers the files.
std::vector<fs::path> SaveManyDays(TDayText& days, const fs::path& db, platform::Date first, std::size_t count) {
  std::vector<fs::path> files;
  for (platform::Date date = first; files.size() < count;
       date = platform::Date{std::chrono::sys_days{date} + std::chrono::days{1}}) {
    char ymd[9];
    std::snprintf(ymd, sizeof ymd, "%04d%02u%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    days.ClearDayText();
    EXPECT_EQ(Write(days, Rec{.kind = "DM", .date = ymd}), 0);
    days.SaveDayText();
    files.push_back(db / "JRA" / "DM" / std::string(ymd, 4) / (std::string(ymd + 4, 4) + ".DAT"));
  }
  return files;
}

// The temporaries below a folder, by the program's pattern.
std::vector<fs::path> TemporariesBelow(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (platform::IsTemporaryFileName(entry.path().filename().string())) found.push_back(entry.path());
  }
  return found;
}

}  // namespace

// A day file holding lines of a finished run stays as it is until the commit point: pushed out
// of memory, its new lines wait in a temporary beside it; read again within the run, the merge
// goes on from those lines; the sync puts them in the file's place and leaves no temporary.
TEST_F(DayText, FileWithLinesFromBeforeStaysWholeUntilTheCommitPoint) {
  const fs::path file = DayFile("JRA", "DM", "2024", "0601");
  Put(file, {Rec{.kind = "DM", .race = "09"}.Line()});
  const std::string before = Bytes(file);
  TDayText days(Db(), Side::Central);
  days.DeferSync(true);
  for (const char* race : {"01", "02"}) {
    SCOPED_TRACE(race);
    days.ClearDayText();
    ASSERT_EQ(Write(days, Rec{.kind = "DM", .race = race}), 0);
    days.SaveDayText();
    const std::vector<fs::path> others =
        SaveManyDays(days, tmp_.path() / "db", std::chrono::year{race[1] == '1' ? 2001 : 2003} / 1 / 1, TDayText::kHeldFiles + 2);
    EXPECT_TRUE(fs::exists(others.front()));  // a new file pushed out is written in place
    EXPECT_EQ(Bytes(file), before);
    const std::vector<fs::path> waiting = TemporariesBelow(file.parent_path());
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(Tags(waiting.front()), race[1] == '1' ? (std::vector<std::string>{"0501a", "0509a"})
                                                    : (std::vector<std::string>{"0501a", "0502a", "0509a"}));
    EXPECT_GT(days.PendingSync(), TDayText::kHeldFiles);
  }
  days.ClearDayText();
  days.SyncDayText();
  EXPECT_EQ(days.PendingSync(), 0u);
  EXPECT_EQ(Tags(file), (std::vector<std::string>{"0501a", "0502a", "0509a"}));
  EXPECT_TRUE(TemporariesBelow(tmp_.path()).empty());
}

// A live save of a day file whose new lines wait for the commit point is made from those lines
// and flushed at once; the later sync leaves it as the live save wrote it.
TEST_F(DayText, ALiveSaveOverAWaitingFileKeepsBothAndTheSyncKeepsIt) {
  const fs::path file = DayFile("JRA", "DM", "2024", "0601");
  Put(file, {Rec{.kind = "DM", .race = "09"}.Line()});
  TDayText days(Db(), Side::Central);
  days.DeferSync(true);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.kind = "DM", .race = "01"}), 0);
  days.SaveDayText();
  SaveManyDays(days, tmp_.path() / "db", std::chrono::year{2001} / 1 / 1, TDayText::kHeldFiles + 2);
  ASSERT_EQ(TemporariesBelow(file.parent_path()).size(), 1u);

  days.DeferSync(false);
  days.ClearDayText();
  ASSERT_EQ(Write(days, Rec{.kind = "DM", .race = "02"}), 0);
  days.SaveDayText();
  const std::vector<std::string> live{"0501a", "0502a", "0509a"};
  EXPECT_EQ(Tags(file), live);
  EXPECT_TRUE(TemporariesBelow(file.parent_path()).empty());
  days.SyncDayText();
  EXPECT_EQ(Tags(file), live);
  EXPECT_TRUE(TemporariesBelow(tmp_.path()).empty());
}

// A run that rewrites more files holding lines from before than the bound of waiting files puts
// the waiting ones in place on the way, so that their temporaries never take more room than the
// bound; every file ends with its old and its new line.
TEST_F(DayText, WaitingFilesPastTheBoundArePutInPlaceOnTheWay) {
  const std::size_t count = TDayText::kHeldFiles + TDayText::kWaitingFiles + 2;
  std::vector<fs::path> files;
  std::vector<std::string> dates;
  for (platform::Date date = std::chrono::year{2001} / 1 / 1; files.size() < count;
       date = platform::Date{std::chrono::sys_days{date} + std::chrono::days{1}}) {
    char ymd[9];
    std::snprintf(ymd, sizeof ymd, "%04d%02u%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()));
    dates.emplace_back(ymd);
    files.push_back(DayFile("JRA", "DM", std::string(ymd, 4), std::string(ymd + 4, 4)));
    // Lines of a finished run, written plainly: a thousand flushed writes would only slow the
    // test down.
    fs::create_directories(files.back().parent_path());
    std::FILE* f = std::fopen(files.back().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string line = Rec{.kind = "DM", .date = ymd, .race = "09"}.Line() + "\r\n";
    ASSERT_EQ(std::fwrite(line.data(), 1, line.size(), f), line.size());
    ASSERT_EQ(std::fclose(f), 0);
  }
  TDayText days(Db(), Side::Central);
  days.DeferSync(true);
  for (const std::string& ymd : dates) {
    days.ClearDayText();
    ASSERT_EQ(Write(days, Rec{.kind = "DM", .date = ymd}), 0);
    days.SaveDayText();
  }
  // Pushed out oldest first: the first kWaitingFiles files went in place together when the last
  // of them was pushed out; the one pushed out since waits, and the rest are still held.
  const std::vector<std::string> both{"0501a", "0509a"}, old{"0509a"};
  EXPECT_EQ(Tags(files.front()), both);
  EXPECT_EQ(Tags(files[TDayText::kWaitingFiles - 1]), both);
  EXPECT_EQ(Tags(files[TDayText::kWaitingFiles]), old);
  EXPECT_EQ(Tags(files.back()), old);
  EXPECT_EQ(TemporariesBelow(tmp_.path()).size(), 1u);
  days.ClearDayText();
  days.SyncDayText();
  for (const fs::path& file : files) ASSERT_EQ(Tags(file), both) << file;
  EXPECT_TRUE(TemporariesBelow(tmp_.path()).empty());
}

namespace {

int Hand(TDayText& days, const std::string& kind, std::string&& text, platform::Date made) {
  if (kind == "O1") return days.ReflectO1Text(std::move(text), made);
  if (kind == "O2") return days.ReflectO2Text(std::move(text), made);
  if (kind == "O3") return days.ReflectO3Text(std::move(text), made);
  if (kind == "O4") return days.ReflectO4Text(std::move(text), made);
  if (kind == "O5") return days.ReflectO5Text(std::move(text), made);
  if (kind == "O6") return days.ReflectO6Text(std::move(text), made);
  if (kind == "OA") return days.ReflectOAText(std::move(text), made);
  ADD_FAILURE() << kind;
  return 1;
}

}  // namespace

// A record handed over with its bytes becomes the same line as one passed by view, and is taken
// only when it was merged: a record that fails stays with its caller, whole, for the log.
TEST_F(DayTextLogged, AHandedOverRecordIsTakenOnlyWhenMerged) {
  TDayText days(Db(), Side::Local);
  days.ClearDayText();
  for (const std::string kind : {"O1", "O2", "O3", "O4", "O5", "O6", "OA"}) {
    SCOPED_TRACE(kind);
    const Rec newer{.kind = kind, .made = "20240602", .fill = 'b'};
    std::string text = Rec{.kind = kind}.Text();
    ASSERT_EQ(Hand(days, kind, std::move(text), Rec{}.MakeDate()), 0);
    EXPECT_TRUE(text.empty());
    text = newer.Text();
    ASSERT_EQ(Hand(days, kind, std::move(text), newer.MakeDate()), 0);
    text = Rec{.kind = kind, .fill = 'c'}.Text();  // older: merged, and lost against the line
    ASSERT_EQ(Hand(days, kind, std::move(text), Rec{}.MakeDate()), 0);
    days.SaveDayText();
    EXPECT_EQ(Lines(DayFile("NAR", kind, "2024", "0601")), std::vector<std::string>{newer.Line()});
  }

  // The O3 year folder blocked by a file: the day file cannot be made.
  Put(tmp_.path() / "db" / "NAR" / "O3" / "2025", {"x"});
  const Rec failing{.kind = "O3", .date = "20250603"};
  std::string text = failing.Text();
  EXPECT_EQ(Hand(days, "O3", std::move(text), failing.MakeDate()), -900);
  EXPECT_EQ(text, failing.Text());
  const Rec undated{.kind = "O1", .date = "2024xx01"};
  text = undated.Text();
  EXPECT_EQ(Hand(days, "O1", std::move(text), Rec{}.MakeDate()), -900);
  EXPECT_EQ(text, undated.Text());
  EXPECT_NE(LogText().find(" " + failing.Line() + "\r\n"), std::string::npos);
}
