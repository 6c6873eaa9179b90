/*
 * Drives a DataLink through stored and live record files laid out in a temporary folder, and
 * checks the exact answer codes, records and file names it gives back. The fixture builds the
 * folder tree the link works on: link.ini for settings, stored/ as the source of downloads,
 * save/cache/ as their target and rt/ for live files. For stored data the calls run Init, Open,
 * Status until the files are in the cache, Read until kLinkOk, then Close; live data goes from
 * RTOpen straight to Read. Tests that damage a file, a setting or the call order then check both
 * the refusal and what the link can still do after it.
 */
#include "platform/DataLink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// An identification that Init accepts: 34 printable ASCII characters, within the limit of 64.
constexpr const char* kSid = "SA000000/SD000000/FENLOW/Ver.1.2.3";

// Binary mode keeps CR LF and Shift-JIS bytes as given, which the byte counts in the tests depend
// on. The stream is a temporary, so the file is flushed and closed before the function returns and
// a link can read it at once.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One answer of Read.
struct ReadStep {
  int result;
  std::string record;
  std::string file;
  // Lets a test compare code, record and file name in one EXPECT_EQ, so a right code with a stale
  // record or the wrong file still fails.
  bool operator==(const ReadStep&) const = default;
};

// Found by gtest through the namespace of ReadStep when a comparison fails; without it the failure
// message would show raw object bytes.
std::ostream& operator<<(std::ostream& os, const ReadStep& s) {
  return os << "{" << s.result << ", \"" << s.record << "\", " << s.file << "}";
}

class DataLinkTest : public ::testing::Test {
 protected:
  TempDir tmp_{"fenlow-link"};
  // Initialised from tmp_, so it must stay declared after it: members are initialised in the order
  // of declaration.
  fs::path root_ = tmp_ / "jv";

  void SetUp() override { fs::create_directories(root_); }

  // The constructor already takes its settings from link.ini, so a test writes the file before it
  // makes the link. Init looks at the file again: one spoilt after construction makes a later Init
  // fail.
  void Ini(const std::string& text) { WriteBytes(root_ / "link.ini", text); }
  void Stored(const std::string& dataKind, const std::string& file, const std::string& bytes) {
    WriteBytes(root_ / "stored" / dataKind / file, bytes);
  }
  // Holds for the default save folder; a test that sets SavePath in link.ini would find its cache
  // elsewhere.
  fs::path Cache(const std::string& dataKind, const std::string& file) const {
    return root_ / "save" / "cache" / dataKind / file;
  }

  // A link that passed Init.
  DataLink Ready(DataLinkFlavour flavour = DataLinkFlavour::Central) {
    DataLink link(flavour, root_);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot
    // stand in a function that returns a link. After a failed Init the test therefore runs on with
    // an unusable link.
    EXPECT_EQ(link.Init(kSid), kLinkOk);
    return link;
  }

  // The start values are ones Open does not give in these tests, so an output it left unwritten
  // shows up as -9 or "unset" instead of passing for a zero or an empty string.
  struct Opened {
    int result = 0;
    int readCount = -9;
    int downloadCount = -9;
    std::string last = "unset";
  };
  static Opened Open(DataLink& link, const std::string& dataKind, const std::string& from, int option) {
    Opened o;
    o.result = link.Open(dataKind, from, option, o.readCount, o.downloadCount, o.last);
    return o;
  }

  static ReadStep ReadOnce(DataLink& link) {
    ReadStep s{0, "", ""};
    s.result = link.Read(s.record, s.file);
    return s;
  }
  // The files in the order their ends (-1) come, after downloading everything.
  static std::vector<std::string> FilesInReadOrder(DataLink& link) {
    // With no StatusStep in link.ini a single Status call fetches everything that is missing, so
    // the loop below never has to wait for a download.
    EXPECT_GE(link.Status(), 0);
    std::vector<std::string> files;
    // The bound ends the test if Read should never reach its final answer. An end of file
    // (kLinkNoData) keeps the loop going, while kLinkOk or another code that is not positive stops
    // it.
    for (int guard = 0; guard < 1000; ++guard) {
      const ReadStep s = ReadOnce(link);
      if (s.result == kLinkNoData) files.push_back(s.file);
      if (s.result <= 0 && s.result != kLinkNoData) break;
    }
    return files;
  }
};

TEST_F(DataLinkTest, InstalledMeansASetExistingFolderAndVersionDefaultsByFlavour) {
  // An empty path, a missing one and a plain file all count as not installed; an existing folder
  // is enough, even with no link.ini in it.
  EXPECT_FALSE(DataLink::IsInstalled(""));
  EXPECT_FALSE(DataLink::IsInstalled(tmp_ / "missing"));
  WriteBytes(tmp_ / "plain", "x");
  EXPECT_FALSE(DataLink::IsInstalled(tmp_ / "plain"));
  EXPECT_TRUE(DataLink::IsInstalled(root_));

  EXPECT_EQ(DataLink(DataLinkFlavour::Central, root_).Version(), "0490");
  EXPECT_EQ(DataLink(DataLinkFlavour::Local, root_).Version(), "0330");
  // Without its folder the link has no version and no save path, not even the default of its
  // flavour.
  DataLink absent(DataLinkFlavour::Central, tmp_ / "missing");
  EXPECT_EQ(absent.Version(), "");
  EXPECT_TRUE(absent.SavePath().empty());

  // A Version in link.ini wins over the flavour, here 0203 over Local's 0330. SavePath is not
  // given and falls back to "save" in the link folder.
  Ini("[Link]\r\nVersion=0203\r\nStatusStep=4\r\n");
  DataLink link(DataLinkFlavour::Local, root_);
  EXPECT_EQ(link.Version(), "0203");
  EXPECT_EQ(link.SavePath(), root_ / "save");
  EXPECT_EQ(link.StatusStep(), 4);
}

// The length limit is inclusive, 64 characters pass and 65 do not. A space is refused at the start
// but allowed inside, and the accepted characters end at '~' (0x7E): DEL, a tab and UTF-8 bytes
// are refused.
TEST_F(DataLinkTest, InitChecksTheIdentificationThenTheFolder) {
  const struct {
    std::string sid;
    int expected;
  } cases[] = {
      {"", kLinkNoSid},
      {std::string(65, 'A'), kLinkSidTooLong},
      {std::string(64, 'A'), kLinkOk},
      {" SA000000", kLinkBadSid},
      {"SA000000 X", kLinkOk},
      {"SA\t000000", kLinkBadSid},
      {"SA000000\x7f", kLinkBadSid},
      {"\xe6\x97\xa5\xe6\x9c\xac", kLinkBadSid},
      {"~!", kLinkOk},
  };
  DataLink link(DataLinkFlavour::Central, root_);
  for (const auto& c : cases) EXPECT_EQ(link.Init(c.sid), c.expected) << "[" << c.sid << "]";

  DataLink absent(DataLinkFlavour::Central, tmp_ / "missing");
  EXPECT_EQ(absent.Init(kSid), kLinkBadRegistry);
  // The identification is judged before the folder, so an empty one gives kLinkNoSid even where
  // the folder is missing.
  EXPECT_EQ(absent.Init(""), kLinkNoSid);

  // A link.ini that is not Shift-JIS text makes the link's settings unusable.
  Ini("[Link]\r\nSavePath=\x80\xff\r\n");
  EXPECT_EQ(link.Init(kSid), kLinkBadRegistry);
  // The last identification in the table had passed, so this shows that an Init failing on the
  // settings also takes away the earlier success.
  Opened o = Open(link, "RACE", "20240101000000", 1);
  EXPECT_EQ(o.result, kLinkNotInitialised);
}

TEST_F(DataLinkTest, RelativeSavePathLiesInTheLinkFolder) {
  Ini("[Link]\r\nSavePath=dl/here\r\nStatusStep=-3\r\n");
  DataLink link = Ready();
  EXPECT_EQ(link.SavePath(), root_ / "dl" / "here");
  // A negative step is read as 0, the same as no step at all, and not refused as SaveSettings
  // refuses it.
  EXPECT_EQ(link.StatusStep(), 0);
}

// The data kind must be whole groups of four known letters, in capitals; a live kind such as 0B12
// belongs to RTOpen. Times must be real moments, so 29 February passes in 2024 and not in 2023.
// What follows the 14 digits decides which code comes: an "X" spoils the from-time, while a "-"
// opens a to-time that is then judged by itself. Option 2 takes RACE, TOKU, TCVN and RCVN but
// refuses DIFN, and refuses RACEMING for its second part.
TEST_F(DataLinkTest, OpenRefusesBadArguments) {
  const struct {
    const char* dataKind;
    const char* from;
    int option;
    int expected;
  } cases[] = {
      {"", "20240101000000", 1, kLinkBadDataSpec},
      {"RAC", "20240101000000", 1, kLinkBadDataSpec},
      {"RACED", "20240101000000", 1, kLinkBadDataSpec},
      {"race", "20240101000000", 1, kLinkBadDataSpec},
      {"RACEXXXX", "20240101000000", 1, kLinkBadDataSpec},
      {"0B12", "20240101000000", 1, kLinkBadDataSpec},
      {"RACE", "", 1, kLinkBadFromTime},
      {"RACE", "2024010100000", 1, kLinkBadFromTime},
      {"RACE", "2024010100000a", 1, kLinkBadFromTime},
      {"RACE", "20241301000000", 1, kLinkBadFromTime},
      {"RACE", "20230229000000", 1, kLinkBadFromTime},
      {"RACE", "20240101240000", 1, kLinkBadFromTime},
      {"RACE", "20240101006000", 1, kLinkBadFromTime},
      {"RACE", "20240101000000X", 1, kLinkBadFromTime},
      {"RACE", "20240101000000-", 1, kLinkBadToTime},
      {"RACE", "20240101000000-2024", 1, kLinkBadToTime},
      {"RACE", "20240101000000-20240132000000", 1, kLinkBadToTime},
      {"RACE", "20240101000000-202402010000001", 1, kLinkBadToTime},
      {"RACE", "20240101000000", 0, kLinkBadOption},
      {"RACE", "20240101000000", 5, kLinkBadOption},
      {"DIFN", "20240101000000", 2, kLinkBadSpecOption},
      {"RACEMING", "20240101000000", 2, kLinkBadSpecOption},
      // Good arguments, nothing stored.
      {"RACETOKUTCVNRCVN", "20240229235959", 2, kLinkNoData},
      {"DIFNBLDNMINGSLOPWOODYSCHHOSNHOYUCOMMSNPNDIFFBLODSNAP", "20240101000000-20241231235959", 4, kLinkNoData},
  };
  // One link serves the whole table. A refusal or an empty result that left something open would
  // turn the next row's answer into kLinkNotClosed.
  DataLink link = Ready();
  for (const auto& c : cases) {
    const Opened o = Open(link, c.dataKind, c.from, c.option);
    EXPECT_EQ(o.result, c.expected) << c.dataKind << " " << c.from << " " << c.option;
    // The outputs are reset even when the call is refused, so a caller never sees the counts of an
    // earlier Open.
    EXPECT_EQ(o.readCount, 0);
    EXPECT_EQ(o.downloadCount, 0);
    EXPECT_EQ(o.last, "");
  }
}

TEST_F(DataLinkTest, CallsOutOfOrderAreRefused) {
  Stored("RACE", "20240105000000_RA.txt", "RA1\r\n");
  // The live file exists, so the refusals below come from the state of the link and not from
  // missing data.
  WriteBytes(root_ / "rt" / "0B12" / "20240105.txt", "RT1\r\n");
  DataLink link(DataLinkFlavour::Central, root_);
  std::string record, file;
  EXPECT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkNotInitialised);
  EXPECT_EQ(link.RTOpen("0B12", "20240105"), kLinkNotInitialised);
  EXPECT_EQ(link.Status(), kLinkNotOpened);
  EXPECT_EQ(link.Read(record, file), kLinkNotOpened);
  EXPECT_EQ(link.Skip(), kLinkNotOpened);
  EXPECT_EQ(link.Cancel(), kLinkNotOpened);
  // Close is allowed in any state, before Init and twice in a row, so callers can clean up without
  // asking what is open.
  EXPECT_EQ(link.Close(), kLinkOk);

  ASSERT_EQ(link.Init(kSid), kLinkOk);
  ASSERT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkOk);
  EXPECT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkNotClosed);
  EXPECT_EQ(link.RTOpen("0B12", "20240105"), kLinkNotClosed);
  // Init leaves the open data kind open.
  ASSERT_EQ(link.Init(kSid), kLinkOk);
  EXPECT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkNotClosed);
  EXPECT_EQ(link.Status(), 1);
  EXPECT_EQ(ReadOnce(link), (ReadStep{5, "RA1\r\n", "20240105000000_RA.txt"}));
  EXPECT_EQ(link.Close(), kLinkOk);
  EXPECT_EQ(link.Read(record, file), kLinkNotOpened);

  ASSERT_EQ(link.RTOpen("0B12", "20240105"), kLinkOk);
  EXPECT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkNotClosed);
  EXPECT_EQ(link.RTOpen("0B12", "20240105"), kLinkNotClosed);
  EXPECT_EQ(link.Status(), kLinkNotOpened);  // live data has nothing to download
  EXPECT_EQ(link.Close(), kLinkOk);
  EXPECT_EQ(link.Close(), kLinkOk);
  // Init holds across Close: one call is enough for a series of opens.
  EXPECT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkOk);
}

// Files are ordered by stamp, then data kind, then name. The two files of 20240101120000 show the
// middle step: by name RA would come before UM, but UM is a DIFN file and DIFN goes before RACE,
// whichever order the caller names them in.
TEST_F(DataLinkTest, FilesComeInStampSpecAndNameOrder) {
  Stored("RACE", "20240101120000_RA.txt", "a\r\n");
  Stored("DIFN", "20240101120000_UM.txt", "b\r\n");
  Stored("RACE", "20240102090000_SE2.txt", "c\r\n");
  Stored("RACE", "20240102090000_SE1.txt", "d\r\n");
  Stored("DIFN", "20240102090000_KS.txt", "e\r\n");
  Stored("MING", "20240102090000_DM.txt", "f\r\n");  // a data kind not asked for
  // Not data files.
  Stored("RACE", "readme.txt", "x\r\n");
  // The stamp has 13 digits instead of 14. This and the next three entries carry a later date than
  // the real files, so one taken by mistake would change both the read count and the last stamp.
  Stored("RACE", "2024010312000_RA.txt", "x\r\n");
  Stored("RACE", "20240103120000_RA.dat", "x\r\n");
  Stored("RACE", "20240103120000_.txt", "x\r\n");
  fs::create_directories(root_ / "stored" / "RACE" / "20240103120000_dir.txt");

  DataLink link = Ready();
  // Normal: strictly newer than the from-time.
  Opened o = Open(link, "RACEDIFN", "20240101120000", 1);
  ASSERT_EQ(o.result, kLinkOk);
  // Of the five files asked for, the two stamped exactly 20240101120000 fall away, which leaves
  // three. The same from-time with option 3 keeps them and gives five.
  EXPECT_EQ(o.readCount, 3);
  EXPECT_EQ(o.last, "20240102090000");
  EXPECT_EQ(FilesInReadOrder(link),
            (std::vector<std::string>{"20240102090000_KS.txt", "20240102090000_SE1.txt", "20240102090000_SE2.txt"}));
  link.Close();

  // Set-up: from the from-time on.
  o = Open(link, "RACEDIFN", "20240101120000", 3);
  ASSERT_EQ(o.result, kLinkOk);
  EXPECT_EQ(o.readCount, 5);
  EXPECT_EQ(FilesInReadOrder(link),
            (std::vector<std::string>{"20240101120000_UM.txt", "20240101120000_RA.txt", "20240102090000_KS.txt",
                                      "20240102090000_SE1.txt", "20240102090000_SE2.txt"}));
  link.Close();

  // A to-time keeps the later files out; it counts as "not newer".
  o = Open(link, "DIFNRACE", "20240101000000-20240101120000", 1);
  ASSERT_EQ(o.result, kLinkOk);
  EXPECT_EQ(o.last, "20240101120000");
  EXPECT_EQ(FilesInReadOrder(link), (std::vector<std::string>{"20240101120000_UM.txt", "20240101120000_RA.txt"}));
  link.Close();

  // Nothing newer: -1 and nothing stays open.
  o = Open(link, "RACEDIFN", "20240102090000", 1);
  EXPECT_EQ(o.result, kLinkNoData);
  EXPECT_EQ(o.readCount, 0);
  EXPECT_EQ(o.last, "");
  std::string record, file;
  EXPECT_EQ(link.Read(record, file), kLinkNotOpened);
  // The same from-time that found nothing with option 1 succeeds with option 4, which like option
  // 3 includes files stamped at the from-time itself.
  EXPECT_EQ(Open(link, "RACE", "20240102090000", 4).result, kLinkOk);
}

TEST_F(DataLinkTest, DownloadsCountWhatTheCacheLacksAndStatusCopiesStepByStep) {
  Ini("[Link]\r\nStatusStep=2\r\n");
  const std::vector<std::string> names = {"20240101000001_A.txt", "20240101000002_B.txt", "20240101000003_C.txt",
                                          "20240101000004_D.txt", "20240101000005_E.txt"};
  for (const auto& name : names) Stored("RACE", name, name + "\r\n");
  WriteBytes(Cache("RACE", names[0]), names[0] + "\r\n");  // already there
  // Five bytes where the stored file has 22. A file of that name in the cache is not enough to
  // count as downloaded, so this one is fetched again.
  WriteBytes(Cache("RACE", names[2]), "short");              // a broken earlier copy

  DataLink link = Ready();
  const Opened o = Open(link, "RACE", "20240101000000", 1);
  ASSERT_EQ(o.result, kLinkOk);
  EXPECT_EQ(o.readCount, 5);
  // B, C, D and E: A is complete in the cache, C is there but broken.
  EXPECT_EQ(o.downloadCount, 4);
  EXPECT_EQ(link.TotalReadFileSize(), 1);  // 5 x 22 bytes, in thousands rounded up
  // Status answers the files fetched so far, not those of this call. With a step of 2 the four
  // downloads take two calls, and a further call repeats the total.
  EXPECT_EQ(link.Status(), 2);
  EXPECT_EQ(link.Status(), 4);
  EXPECT_EQ(link.Status(), 4);
  for (const auto& name : names) EXPECT_EQ(ReadBytes(Cache("RACE", name)), name + "\r\n") << name;
  // No temporary files stay behind in the cache.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "save" / "cache" / "RACE"), fs::directory_iterator()), 5);
  // On the stored files' own file system a download is a second name of the file, never a copy
  // of its bytes; the broken earlier copy was replaced by it.
  for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
    // B was missing and C was broken, so both ways of filling the cache are covered.
    EXPECT_TRUE(fs::equivalent(Cache("RACE", names[i]), root_ / "stored" / "RACE" / names[i])) << names[i];
  }
  link.Close();

  // The cache outlives Close, so opening the same data again finds nothing left to fetch.
  EXPECT_EQ(Open(link, "RACE", "20240101000000", 1).downloadCount, 0);
}

TEST_F(DataLinkTest, ReadDeliversRecordsFileByFileWithEndsSkipsAndEmptyFiles) {
  // Shift-JIS bytes come through untouched.
  Stored("RACE", "20240101000001_RA.txt", "RA\x82\xa0\r\nRA2\r\n");
  Stored("RACE", "20240101000002_SE.txt", "");
  Stored("RACE", "20240101000003_HR.txt", "HR1\r\nHR2");
  Stored("RACE", "20240101000004_O1.txt", "O11\r\nO12\r\nO13\r\n");
  Stored("RACE", "20240101000005_WE.txt", "WE1\r\n");
  DataLink link = Ready();
  ASSERT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkOk);
  ASSERT_EQ(link.Status(), 5);

  // The result is the record's length with its line end, so a last line without CR LF gives 3 for
  // "HR2". Each file that holds records closes with kLinkNoData under its own name, while the
  // empty file gives just kLinkEmptyFile and no end after it.
  const std::vector<ReadStep> expected = {
      {6, "RA\x82\xa0\r\n", "20240101000001_RA.txt"},
      {5, "RA2\r\n", "20240101000001_RA.txt"},
      {kLinkNoData, "", "20240101000001_RA.txt"},
      {kLinkEmptyFile, "", "20240101000002_SE.txt"},
      {5, "HR1\r\n", "20240101000003_HR.txt"},
      {3, "HR2", "20240101000003_HR.txt"},
      {kLinkNoData, "", "20240101000003_HR.txt"},
      {5, "O11\r\n", "20240101000004_O1.txt"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ReadOnce(link), expected[i]) << i;
    if (i == 2) {
      // Both records of the file, 6 + 5 bytes.
      EXPECT_EQ(link.CurrentReadFileSize(), 11);
    }
  }
  // Drops O12 and O13, and no end of file is reported for the file left this way: the next Read is
  // already in the WE file. Until then the size is still that of the skipped file, 3 x 5 = 15.
  EXPECT_EQ(link.Skip(), kLinkOk);
  EXPECT_EQ(link.CurrentReadFileSize(), 15);
  EXPECT_EQ(ReadOnce(link), (ReadStep{5, "WE1\r\n", "20240101000005_WE.txt"}));
  EXPECT_EQ(ReadOnce(link).result, kLinkNoData);
  EXPECT_EQ(ReadOnce(link).result, kLinkOk);
  // Once all files are through, Read keeps answering kLinkOk, so an extra call does no harm.
  EXPECT_EQ(ReadOnce(link).result, kLinkOk);
}

TEST_F(DataLinkTest, ALineBeyondTheReadBufferIsRefused) {
  // A full buffer (CR LF included) is a record; one byte more is an error naming the file,
  // nothing of the line is handed over, and the next read goes on after it.
  const std::string fits = "RA" + std::string(kLinkReadBufferSize - 4, 'x') + "\r\n";
  const std::string tooLong = "RA" + std::string(kLinkReadBufferSize - 3, 'y') + "\r\n";
  const std::string lastLine = "RA" + std::string(kLinkReadBufferSize - 1, 'z');
  Stored("RACE", "20240101000001_RA.txt", fits + tooLong + "SE\r\n");
  Stored("RACE", "20240101000002_RA.txt", lastLine);
  DataLink link = Ready();
  ASSERT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkOk);
  ASSERT_EQ(link.Status(), 2);

  const std::string first = "20240101000001_RA.txt";
  const std::string second = "20240101000002_RA.txt";
  EXPECT_EQ(ReadOnce(link), (ReadStep{static_cast<int>(kLinkReadBufferSize), fits, first}));
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkBadFileContent, "", first}));
  EXPECT_EQ(ReadOnce(link), (ReadStep{4, "SE\r\n", first}));
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkNoData, "", first}));
  // A last line without its CR LF counts the same way.
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkBadFileContent, "", second}));
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkNoData, "", second}));
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkOk, "", ""}));
}

TEST_F(DataLinkTest, BigFilesAreReadWholeInPieces) {
  // Files are read a megabyte at a time: records cross the pieces, one record's CR LF is split
  // between two pieces (the first record makes the CR the last byte of the first megabyte), and a
  // line of several megabytes is passed over in pieces.
  std::vector<std::string> records = {"RA" + std::string(48577 - 4, 'a') + "\r\n"};
  // The filling letter changes from record to record, from 'b' to 'u', so a record joined from the
  // wrong pieces cannot equal its neighbour.
  for (int i = 0; i < 30; ++i) records.push_back("RA" + std::string(100000 - 4, static_cast<char>('b' + i % 20)) + "\r\n");
  const std::string huge = "RA" + std::string(3000000, 'h') + "\r\n";
  std::string bytes;
  for (const auto& r : records) bytes += r;
  bytes += huge + "SE\r\n";
  Stored("RACE", "20240101000001_RA.txt", bytes);
  DataLink link = Ready();
  ASSERT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkOk);
  ASSERT_EQ(link.Status(), 1);
  const std::string file = "20240101000001_RA.txt";
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(ReadOnce(link), (ReadStep{static_cast<int>(records[i].size()), records[i], file})) << i;
  }
  // Checked before the huge line is read: the size is that of the whole file, not of the part
  // delivered so far.
  EXPECT_EQ(link.CurrentReadFileSize(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkBadFileContent, "", file}));
  EXPECT_EQ(ReadOnce(link), (ReadStep{4, "SE\r\n", file}));
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkNoData, "", file}));
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkOk, "", ""}));
}

TEST_F(DataLinkTest, IsLinkDateTimeTakesOnlyARealMoment) {
  // Each field is tried one past its range (month 13, hour 24, minute 60, second 60), then the
  // length one short and one over, and a letter after 13 digits.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"20240615123456", true}, {"20240229235959", true},  {"20230229000000", false}, {"20241301000000", false},
      {"20240615240000", false}, {"20240615126000", false}, {"20240615123460", false}, {"2024061512345", false},
      {"202406151234567", false}, {"abc", false},           {"", false},               {"2024061512345x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLinkDateTime(c.text), c.valid) << c.text;
}

TEST_F(DataLinkTest, ReadWaitsForTheDownloadAndCancelStopsIt) {
  Ini("[Link]\r\nStatusStep=1\r\n");
  Stored("RACE", "20240101000001_RA.txt", "RA\r\n");
  Stored("RACE", "20240101000002_SE.txt", "SE\r\n");
  Stored("RACE", "20240101000003_HR.txt", "HR\r\n");
  WriteBytes(Cache("RACE", "20240101000003_HR.txt"), "HR\r\n");
  DataLink link = Ready();
  // HR is already complete in the cache, so just RA and SE are left to fetch.
  ASSERT_EQ(Open(link, "RACE", "20240101000000", 1).downloadCount, 2);

  // While its file is missing, Read names the file it waits for and does not move, so it can be
  // called again after the next Status.
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkDownloading, "", "20240101000001_RA.txt"}));
  EXPECT_EQ(ReadOnce(link).result, kLinkDownloading);
  EXPECT_EQ(link.Status(), 1);
  EXPECT_EQ(ReadOnce(link), (ReadStep{4, "RA\r\n", "20240101000001_RA.txt"}));
  EXPECT_EQ(ReadOnce(link).result, kLinkNoData);
  EXPECT_EQ(link.Cancel(), kLinkOk);
  // After Cancel, Status fetches nothing more and repeats the count reached, here 1 of 2.
  EXPECT_EQ(link.Status(), 1);
  EXPECT_FALSE(fs::exists(Cache("RACE", "20240101000002_SE.txt")));
  // HR lies ready in the cache, yet Read does not pass over the missing SE file to reach it: the
  // order of the files holds even after a cancelled download.
  EXPECT_EQ(ReadOnce(link), (ReadStep{kLinkDownloading, "", "20240101000002_SE.txt"}));
}

TEST_F(DataLinkTest, AFailedCopyAnswers502AndIsTriedAgain) {
  Stored("RACE", "20240101000001_RA.txt", "RA\r\n");
  // A plain file in this place keeps the cache folder from being created, which makes the copy
  // fail whatever rights the test runs with.
  WriteBytes(root_ / "save" / "cache", "a file where the cache folder belongs");
  DataLink link = Ready();
  ASSERT_EQ(Open(link, "RACE", "20240101000000", 1).downloadCount, 1);
  EXPECT_EQ(link.Status(), kLinkDownloadFailed);
  std::string record, file;
  EXPECT_EQ(link.Read(record, file), kLinkDownloading);
  fs::remove(root_ / "save" / "cache");
  // The failure is not remembered: once the obstacle is gone, the same open data is fetched by the
  // next Status without a new Open.
  EXPECT_EQ(link.Status(), 1);
  EXPECT_EQ(link.Read(record, file), 4);
}

TEST_F(DataLinkTest, FaultsAnswerOnceAtTheirStepAndCountAgainAfterInit) {
  // An entry reads "<which call>,<answer>": the second Read answers -403, the first Status -502
  // and the third Init -211.
  Ini("[Link]\r\n[Fault]\r\nRead=2,-403\r\nStatus=1,-502\r\nInit=3,-211\r\n");
  Stored("RACE", "20240101000001_RA.txt", "R1\r\nR2\r\n");
  DataLink link = Ready();  // Init 1
  ASSERT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkOk);
  EXPECT_EQ(link.Status(), kLinkDownloadFailed);
  // A faulted Status does no work, so the file arrives with the second call.
  EXPECT_FALSE(fs::exists(Cache("RACE", "20240101000001_RA.txt")));
  EXPECT_EQ(link.Status(), 1);
  EXPECT_EQ(ReadOnce(link).record, "R1\r\n");
  // The fault names the file in hand, and the reading stays where it was.
  EXPECT_EQ(ReadOnce(link), (ReadStep{-403, "", "20240101000001_RA.txt"}));
  EXPECT_EQ(ReadOnce(link).record, "R2\r\n");

  ASSERT_EQ(link.Init(kSid), kLinkOk);  // Init 2: the counts start again
  // Read 1 of the new count; the position in the open file was kept, so it finds the end after R2.
  // The second call then gives the fault again, and the third the end of all data.
  EXPECT_EQ(ReadOnce(link).result, kLinkNoData);
  EXPECT_EQ(ReadOnce(link).result, -403);
  EXPECT_EQ(ReadOnce(link).result, kLinkOk);
  EXPECT_EQ(link.Status(), kLinkDownloadFailed);

  // Init counts since the link was made; its fault changes nothing, not even the counts.
  EXPECT_EQ(link.Init(kSid), kLinkBadRegistry);
  // This is Status call 2 since the second Init. Had the faulted Init reset the counts, it would
  // be call 1 and answer the fault again.
  EXPECT_EQ(link.Status(), 1);
  EXPECT_EQ(link.Init(kSid), kLinkOk);
}

TEST_F(DataLinkTest, FaultsCanThrowAndAFaultedCloseStillCloses) {
  // "throw" in place of a code raises DataLinkError, in small or capital letters.
  Ini("[Link]\r\n[Fault]\r\nOpen=1,throw\r\nClose=1,-1\r\nRTOpen=1,THROW\r\nSkip=2,junk\r\n");
  Stored("RACE", "20240101000001_RA.txt", "R1\r\n");
  DataLink link = Ready();
  int reads = 0, downloads = 0;
  std::string last;
  EXPECT_THROW(link.Open("RACE", "20240101000000", 1, reads, downloads, last), DataLinkError);
  // The thrown call was counted and opened nothing, so the second Open passes.
  ASSERT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkOk);
  EXPECT_EQ(link.Skip(), kLinkOk);
  EXPECT_EQ(link.Skip(), kLinkOk);  // an entry that is not "<step>,<code>" is no fault
  // The fault replaces the answer but not the work. The Open at the end of the test would give
  // kLinkNotClosed if the data had stayed open.
  EXPECT_EQ(link.Close(), kLinkNoData);
  EXPECT_THROW(link.RTOpen("0B12", "20240101"), DataLinkError);
  EXPECT_EQ(Open(link, "RACE", "20240101000000", 1).result, kLinkOk);
}

TEST_F(DataLinkTest, RealTimeOpenChecksSpecAndKeyAndReadsTheLiveFile) {
  WriteBytes(root_ / "rt" / "0B12" / "20241222.txt", "RA1\r\nSE1\r\n");
  WriteBytes(root_ / "rt" / "0B30" / "202412220511.txt", "O1\r\n");
  DataLink link = Ready();
  const struct {
    const char* dataKind;
    const char* key;
    int expected;
  } cases[] = {
      {"0b12", "20241222", kLinkBadDataSpec},   {"0B1", "20241222", kLinkBadDataSpec},
      {"0BA2", "20241222", kLinkBadDataSpec},   {"RACE", "20241222", kLinkBadDataSpec},
      {"0B123", "20241222", kLinkBadDataSpec},  {"0B12", "", kLinkBadKey},
      {"0B12", "2024122", kLinkBadKey},         {"0B12", "20241322", kLinkBadKey},
      {"0B12", "20230229", kLinkBadKey},        {"0B12", "2024122205", kLinkBadKey},
      {"0B12", "2024122205x1", kLinkBadKey},    {"0B12", "../../../x", kLinkBadKey},
      {"0B12", "20241223", kLinkNoData},        {"0B30", "202412220512", kLinkNoData},
  };
  for (const auto& c : cases) EXPECT_EQ(link.RTOpen(c.dataKind, c.key), c.expected) << c.dataKind << " " << c.key;

  ASSERT_EQ(link.RTOpen("0B12", "20241222"), kLinkOk);
  // No Status call comes first: live files are read where they lie.
  EXPECT_EQ(ReadOnce(link), (ReadStep{5, "RA1\r\n", "20241222.txt"}));
  EXPECT_EQ(ReadOnce(link), (ReadStep{5, "SE1\r\n", "20241222.txt"}));
  EXPECT_EQ(ReadOnce(link).result, kLinkNoData);
  EXPECT_EQ(link.CurrentReadFileSize(), 10);
  EXPECT_EQ(ReadOnce(link).result, kLinkOk);
  link.Close();

  ASSERT_EQ(link.RTOpen("0B30", "202412220511"), kLinkOk);
  EXPECT_EQ(ReadOnce(link), (ReadStep{4, "O1\r\n", "202412220511.txt"}));
}

TEST_F(DataLinkTest, SaveSettingsKeepsTheOtherLinesAndRefusesUnusableValues) {
  const std::string before =
      "; written by hand\r\n[Link]\r\nVersion=0490\r\nSavePath=old\r\nExtra=1\r\n[Fault]\r\nRead=9,-1\r\n"
      "[Other]\r\nName=\x82\xa0\r\n";
  Ini(before);
  DataLink link = Ready();
  // The path goes in as UTF-8 and into link.ini as Shift-JIS, the encoding the whole file is read
  // in.
  ASSERT_EQ(link.SaveSettings("\xe4\xbf\x9d\xe5\xad\x98", 3), kLinkOk);  // 保存
  EXPECT_EQ(link.SavePath(), root_ / "\xe4\xbf\x9d\xe5\xad\x98");
  EXPECT_EQ(link.StatusStep(), 3);
  // SavePath is replaced on its own line, and StatusStep, which was missing, is added at the end
  // of [Link], ahead of [Fault]. The hand-written line, the unknown key and the other sections
  // come back byte for byte.
  EXPECT_EQ(ReadBytes(root_ / "link.ini"),
            "; written by hand\r\n[Link]\r\nVersion=0490\r\nSavePath=\x95\xdb\x91\xb6\r\nExtra=1\r\nStatusStep=3\r\n"
            "[Fault]\r\nRead=9,-1\r\n[Other]\r\nName=\x82\xa0\r\n");

  // A second link shows that the values can be read back from the file, not just from the memory
  // of the first.
  DataLink again(DataLinkFlavour::Central, root_);
  EXPECT_EQ(again.SavePath(), root_ / "\xe4\xbf\x9d\xe5\xad\x98");
  EXPECT_EQ(again.StatusStep(), 3);

  const std::string saved = ReadBytes(root_ / "link.ini");
  EXPECT_EQ(link.SaveSettings("", 1), kLinkBadParameter);
  EXPECT_EQ(link.SaveSettings("x", -1), kLinkBadParameter);
  // A refused call changes neither the file nor the settings in use, so the step is still 3.
  EXPECT_EQ(ReadBytes(root_ / "link.ini"), saved);
  EXPECT_EQ(link.StatusStep(), 3);
  DataLink absent(DataLinkFlavour::Central, tmp_ / "missing");
  EXPECT_EQ(absent.SaveSettings(tmp_ / "save", 0), kLinkBadParameter);
}

}  // namespace
