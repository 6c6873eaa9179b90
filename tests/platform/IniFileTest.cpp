/*
 * Checks how settings files are read, changed in memory and saved again, down to the single byte.
 * A typical test puts raw bytes into a file in its own temporary folder, loads them into an
 * IniFile, reads values with a default that shows up when a value is unusable, and after writes
 * and Save compares the raw bytes on disk. Writes stay in memory until Save. Texts pass through
 * the interface as UTF-8 and are stored as Shift-JIS, so the expected file contents are spelled as
 * byte escapes where they are not ASCII.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempDir.h"

using namespace platform;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder and a path for one file in it. The file itself does not exist
// until a test writes or saves it, which the tests of a missing file depend on.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path();
    path_ = dir_ / "test.ini";
  }

  TempDir tmp_{"fenlow-ini"};

  void WriteRaw(const std::string& bytes) {
    // The unnamed stream is closed at the end of the statement, so the bytes are on disk before a
    // following Load.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string ReadRaw() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  IniFile Loaded(const std::string& bytes) {
    WriteRaw(bytes);
    IniFile ini(path_);
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. After a failed load the test therefore runs on.
    EXPECT_TRUE(ini.Load(&error)) << error;
    return ini;
  }

  fs::path dir_;
  fs::path path_;
};

// -99 is the default passed to each read, so it marks the texts that are refused. Hex needs the 0x
// prefix, may carry a sign, and must fit the signed range: 0x80000000 is 2147483648 and falls back
// to the default instead of wrapping to a negative number. Quotes around a value are removed
// before it is converted.
TEST_F(IniFileTest, IntegersTakeDecimalAnd0xHexOnly) {
  const struct {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"30", 30},          {"-7", -7},           {"+12", 12},         {"0x1E", 30},
      {"0X1e", 30},        {"$1E", -99},         {"-$10", -99},       {"-0x10", -16},
      {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"2147483648", -99}, {"0x80000000", -99},
      {"99999999999999999999", -99}, {"abc", -99}, {"", -99},        {"0x", -99},
      {"$", -99},          {"12abc", -99},       {"1.5", -99},        {"\"42\"", 42},
  };
  std::string file = "[S]\r\n";
  // The keys are k0, k1 and so on by position in the table, so one file holds every case and the
  // reading loop finds each by the same index.
  for (std::size_t i = 0; i < std::size(cases); ++i) file += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
  const IniFile ini = Loaded(file);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ini.ReadInteger("S", "k" + std::to_string(i), -99), cases[i].expected) << cases[i].text;
  }
  EXPECT_EQ(ini.ReadInteger("S", "missing", -99), -99);
  EXPECT_EQ(ini.ReadInteger("Nowhere", "k0", -99), -99);
}

// Any integer but 0 is true. "yes" is no integer, so it yields whichever default was passed, which
// is why it is read with both.
TEST_F(IniFileTest, BooleansAreIntegersWithTheDefaultAsOneOrZero) {
  const IniFile ini = Loaded("[S]\r\ntwo=2\r\nzero=0\r\nyes=yes\r\n");
  EXPECT_TRUE(ini.ReadBool("S", "two", false));
  EXPECT_FALSE(ini.ReadBool("S", "zero", true));
  EXPECT_TRUE(ini.ReadBool("S", "yes", true));
  EXPECT_FALSE(ini.ReadBool("S", "yes", false));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
}

// The default -1.0 marks a refused text. The words inf and nan and hex are refused although strtod
// would accept them, and so are a decimal comma, an exponent without digits and a number too large
// for a double.
TEST_F(IniFileTest, FloatsReadThePlainDecimalFormOnly) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {{"0.1235", 0.1235}, {"-.5", -0.5}, {"3.", 3.0},      {"1e3", 1000.0}, {"+2.5E-1", 0.25},
               {"abc", -1.0},      {"1,5", -1.0}, {"inf", -1.0},    {"nan", -1.0},   {"0x10", -1.0},
               {"1e", -1.0},       {".", -1.0},   {"", -1.0},       {"1e999", -1.0}};
  std::string file = "[S]\r\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) file += "k" + std::to_string(i) + "=" + cases[i].text + "\r\n";
  const IniFile ini = Loaded(file);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "k" + std::to_string(i), -1.0), cases[i].expected) << cases[i].text;
  }
}

// At most 15 significant digits are written, the last one rounded: 2/3 ends in 7. The exponent
// form begins where the whole part would need a 16th digit, so 123456789012345 stays plain and
// 1e15 becomes 1E15. On the small side 0.0001 is still plain and 0.00001 is not. The exponent
// carries no plus sign and no padding.
TEST_F(IniFileTest, FloatsAreWrittenInDelphisGeneralForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"},
               {0.1235, "0.1235"},
               {100, "100"},
               {-2.5, "-2.5"},
               {0, "0"},
               {1.0 / 3, "0.333333333333333"},
               {2.0 / 3, "0.666666666666667"},
               {123456789012345.0, "123456789012345"},
               {1e15, "1E15"},
               {1.5e20, "1.5E20"},
               {0.0001, "0.0001"},
               {0.00001, "1E-5"},
               {-1.25e-7, "-1.25E-7"}};
  for (const auto& c : cases) EXPECT_EQ(FormatGeneralFloat(c.value), c.text) << c.value;

  // No Load comes first: an object that was never loaded starts empty, and Save creates the file.
  IniFile ini(path_);
  ini.WriteFloat("S", "MinTanshoRitsu", 0.1235);
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadRaw(), "[S]\r\nMinTanshoRitsu=0.1235\r\n");
}

// Month and day may have one digit, but the year needs four, the separator must be a slash and
// nothing may follow the date. 2023/02/29 has the right form and is refused because that day does
// not exist.
TEST_F(IniFileTest, DatesUseSlashesWithOrWithoutLeadingZeros) {
  const Date def{year{1999} / 12 / 31};
  const IniFile ini =
      Loaded("[S]\r\na=2005/01/01\r\nb=2024/2/9\r\nc=2023/02/29\r\nd=05/01/01\r\ne=2005-01-01\r\nf=2005/01/01 10:00\r\n");
  EXPECT_EQ(ini.ReadDate("S", "a", def), (Date{year{2005} / 1 / 1}));
  EXPECT_EQ(ini.ReadDate("S", "b", def), (Date{year{2024} / 2 / 9}));
  for (const char* bad : {"c", "d", "e", "f", "missing"}) EXPECT_EQ(ini.ReadDate("S", bad, def), def) << bad;

  IniFile out(path_);
  // Writing pads to two digits, 3 to 03 and 5 to 05. The text is read back from memory, without a
  // Save.
  out.WriteDate("Ipat", "IpatLatestKanriDate", Date{year{2024} / 3 / 5});
  EXPECT_EQ(out.ReadString("Ipat", "IpatLatestKanriDate", ""), "2024/03/05");
}

TEST_F(IniFileTest, NamesAreCaseInsensitiveAndValuesTrimmedAsWindowsDoes) {
  const IniFile ini = Loaded(
      "[System]\r\n"
      "LogOutput=1\r\n"
      "  Url \t=\t http://host/a?x=1&y=2  \r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Empty=\r\n"
      "; Commented=1\r\n"
      "NoEquals\r\n");
  EXPECT_EQ(ini.ReadString("SYSTEM", "logoutput", "d"), "1");
  // Only the first equals sign separates name and value, so those inside the address stay. Blanks
  // and tabs go on both sides of the name and of the value.
  EXPECT_EQ(ini.ReadString("system", "URL", "d"), "http://host/a?x=1&y=2");
  // One matching pair of quotes, double or single, is removed after the trimming, so blanks inside
  // it survive. The unpaired quote of Half stays part of the value.
  EXPECT_EQ(ini.ReadString("System", "Quoted", "d"), "  spaced  ");
  EXPECT_EQ(ini.ReadString("System", "Single", "d"), "x");
  EXPECT_EQ(ini.ReadString("System", "Half", "d"), "\"open");
  // A key with nothing after its equals sign exists and reads as empty; the default is for keys
  // that are not there.
  EXPECT_EQ(ini.ReadString("System", "Empty", "d"), "");
  EXPECT_FALSE(ini.ValueExists("System", "; Commented"));
  EXPECT_FALSE(ini.ValueExists("System", "NoEquals"));
  EXPECT_TRUE(ini.SectionExists("sYsTeM"));
}

// Names match without regard to case, so "K" repeats "k" and "[a]" repeats "[A]". A write changes
// the line that reading uses and leaves the later duplicates in place.
TEST_F(IniFileTest, TheFirstOfDuplicateKeysWinsForReadingAndWriting) {
  IniFile ini = Loaded("[A]\r\nk=first\r\nK=second\r\n[a]\r\nk=third\r\n");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "first");
  ini.WriteString("A", "k", "new");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadRaw(), "[A]\r\nk=new\r\nK=second\r\n[a]\r\nk=third\r\n");
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"A"});
}

TEST_F(IniFileTest, LoadAndSaveWithoutWritesKeepsTheFileByteForByte) {
  // Preamble, comments, blank lines, LF and CRLF mixed, tabs, Shift-JIS text, a duplicate key,
  // an unknown section and no line end at the end of the file.
  const std::string file =
      "; settings\r\n"
      "orphan=1\n"
      "\r\n"
      "[System]\r\n"
      "  LogOutput =  1 \t\r\n"
      "\x95\x5C\x8E\xA6=\x83\x5C\x83\x74\x83\x67\r\n"  // 表示=ソフト
      "LogOutput=2\n"
      "\r\n"
      "[Unknown]\r\n"
      "junk line\r\n"
      "x=\x87\x40";  // ①
  WriteRaw(file);
  IniFile ini(path_);
  ASSERT_TRUE(ini.Load());
  // Nothing was written, so Save has to give back even what parsing ignores or trims, such as the
  // blanks around LogOutput and the missing last line end.
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadRaw(), file);
  EXPECT_EQ(ini.ReadString("System", "表示", ""), "ソフト");
  EXPECT_EQ(ini.ReadString("Unknown", "x", ""), "①");

  // A file whose lines end with a lone CR reads key by key and comes back as it was.
  const std::string crOnly = "[System]\rLogOutput=1\rKakosoCount=8\r[Other]\rx=y\r";
  WriteRaw(crOnly);
  IniFile cr(path_);
  ASSERT_TRUE(cr.Load());
  EXPECT_EQ(cr.ReadInteger("System", "KakosoCount", 0), 8);
  EXPECT_EQ(cr.ReadString("Other", "x", ""), "y");
  ASSERT_TRUE(cr.Save());
  EXPECT_EQ(ReadRaw(), crOnly);
}

TEST_F(IniFileTest, WritesReplaceInPlaceAppendToTheSectionAndAddSectionsAtTheEnd) {
  IniFile ini = Loaded(
      "; top\r\n"
      "[System]\r\n"
      "LogOutput=0\r\n"
      "; about the next key\r\n"
      "Unknown=keep\r\n"
      "\r\n"
      "[Other]\r\n"
      "a=1");
  // The line takes the spelling passed by the caller, so LogOutput becomes LOGOUTPUT, while the
  // section header keeps its own.
  ini.WriteBool("system", "LOGOUTPUT", true);
  // A new key goes after the section's last line that is not blank, so the blank line before
  // [Other] still separates the two.
  ini.WriteInteger("System", "LogHozonKikan", -7);
  // An unknown section is added at the end of the file after a blank line, even though a key is
  // added to [Other] after this call.
  ini.WriteString("NAR", "NARLatestUpdateTime", "03/05 18:30");
  // The last line "a=1" has no line end; it gets one before the new key follows.
  ini.WriteString("Other", "b", "2");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadRaw(),
            "; top\r\n"
            "[System]\r\n"
            "LOGOUTPUT=1\r\n"
            "; about the next key\r\n"
            "Unknown=keep\r\n"
            "LogHozonKikan=-7\r\n"
            "\r\n"
            "[Other]\r\n"
            "a=1\r\n"
            "b=2\r\n"
            "\r\n"
            "[NAR]\r\n"
            "NARLatestUpdateTime=03/05 18:30\r\n");
}

// A file that is not there loads successfully as empty. The first section saved has no blank line
// above it, while the second has one.
TEST_F(IniFileTest, AMissingFileIsEmptyAndTheFirstSaveCreatesIt) {
  IniFile ini(path_);
  ASSERT_TRUE(ini.Load());
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteString("System", "FirstTimeFlag", "1");
  ini.WriteString("Database", "Path", "db");
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadRaw(), "[System]\r\nFirstTimeFlag=1\r\n\r\n[Database]\r\nPath=db\r\n");
}

TEST_F(IniFileTest, JapaneseTextIsShiftJisOnDiskAndBracketTrailBytesDoNotCutNames) {
  // 犠 is 0x8B 0x5D in Shift-JIS: its second byte is "]".
  IniFile ini = Loaded("[\x8B\x5D]\r\n\x8B\x5D=\x8B\x5D\r\n");
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"犠"});
  EXPECT_EQ(ini.ReadString("犠", "犠", ""), "犠");
  ini.WriteString("CustomSetting", "Folder", "設定①");
  ASSERT_TRUE(ini.Save());
  // The lines that were loaded come back unchanged, and the new text is converted on saving: ①
  // becomes the two bytes 0x87 0x40.
  EXPECT_EQ(ReadRaw(), "[\x8B\x5D]\r\n\x8B\x5D=\x8B\x5D\r\n\r\n[CustomSetting]\r\nFolder=\x90\xDD\x92\xE8\x87\x40\r\n");
}

TEST_F(IniFileTest, ABadByteFailsTheLoadNamingFileAndLineAndKeepsTheOldContents) {
  IniFile ini = Loaded("[A]\r\nk=old\r\n");
  // 0x81 opens a two-byte character and the line end after it cannot complete one, so the third
  // line does not convert.
  WriteRaw("[A]\r\nk=new\r\nbad=\x81\r\n");
  std::string error;
  EXPECT_FALSE(ini.Load(&error));
  EXPECT_NE(error.find(path_.string()), std::string::npos) << error;
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  // The line with k=new is sound and stands before the bad one, yet it is not taken over: a failed
  // Load changes nothing in memory.
  EXPECT_EQ(ini.ReadString("A", "k", ""), "old");
}

// A settings file with a stray byte stays usable: the line is kept byte for byte, only the key
// it holds is unreadable, and a write replaces it.
TEST_F(IniFileTest, KeptUndecodableLinesSurviveAndOnlyTheirKeyFails) {
  const std::string file =
      "pre\xFF\r\n"                      // before the first section
      "[A]\r\nk=1\r\nbad=caf\xE9\r\n"     // a Latin-1 value under a known name
      "\xE9t\xE9=x\r\n"                   // a name that does not convert
      "; comment \x81\r\n"
      "[B\xFF]\r\nk=hidden\r\n"           // a section that can never be found
      "[C]\r\nk=3\r\n";
  WriteRaw(file);
  IniFile ini(path_);
  // Has to be set before Load; by default an undecodable byte makes the whole load fail, as the
  // test above shows.
  ini.SetKeepUndecodableLines(true);
  std::string error;
  ASSERT_TRUE(ini.Load(&error)) << error;
  EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1);
  EXPECT_EQ(ini.ReadInteger("C", "k", 0), 3);
  EXPECT_TRUE(ini.ValueExists("A", "bad"));
  // The key is known but its value cannot be converted, so the read gives the default. ValueError
  // tells this apart from a key that is merely absent, for which it returns nothing.
  EXPECT_EQ(ini.ReadString("A", "bad", "def"), "def");
  const auto why = ini.ValueError("A", "bad");
  ASSERT_TRUE(why.has_value());
  EXPECT_NE(why->find("line 4"), std::string::npos) << *why;
  // Lines and columns count from 1: "bad=caf" fills columns 1 to 7, so the stray byte is in column
  // 8.
  EXPECT_NE(why->find("column 8"), std::string::npos) << *why;
  EXPECT_FALSE(ini.ValueError("A", "k").has_value());
  EXPECT_FALSE(ini.ValueError("A", "missing").has_value());
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(ini.ReadString("B", "k", "none"), "none");

  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadRaw(), file);

  ini.WriteString("A", "bad", "fixed");
  ini.WriteInteger("C", "k", 4);
  ASSERT_TRUE(ini.Save());
  std::string expected = file;
  // The 8 bytes replaced are "bad=" and the four bytes of the old value. The other undecodable
  // lines must still be there as they were.
  expected.replace(expected.find("bad=caf\xE9"), 8, "bad=fixed");
  expected.replace(expected.find("k=3"), 3, "k=4");
  EXPECT_EQ(ReadRaw(), expected);
}

// Each character is named once, in the order of first appearance, so the second é of "Café née ë"
// adds nothing. Line breaks count as unstorable because a value has to fit on one line. An empty
// result means that the value can be stored.
TEST_F(IniFileTest, UnstorableCharactersAreNamedOnce) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {
      {"C:/backup/テスト①", ""},
      {"Café", "é"},
      {"Café née ë", "éë"},
      {"a\r\nb", "\r\n"},
      {"😀x😀", "😀"},
  };
  for (const auto& c : cases) EXPECT_EQ(IniFile::UnstorableCharacters(c.value), c.expected) << c.value;
}

TEST_F(IniFileTest, WhatCannotBeWrittenBackFailsTheSaveAndLeavesFileAndMemory) {
  const std::string original = "[A]\r\nk=old\r\n";
  // Apart from the emoji, these would be read back as something else: "k=v" would split at the
  // wrong place, "[k]" would look like a section, ";k" like a comment, and a line break would
  // start a new line.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"A", "k", "emoji 😀"},  // not in CP932
      {"A", "k", "two\r\nlines"},
      {"A", "k=v", "x"},
      {"A", "[k]", "x"},
      {"A", ";k", "x"},
      {"A", "", "x"},
      {"A]", "k", "x"},
      {"A\nB", "k", "x"},
  };
  for (const auto& c : cases) {
    // Loaded writes the original file again, so each case starts from the same bytes and a refused
    // write cannot carry over to the next.
    IniFile ini = Loaded(original);
    ini.WriteString(c.section, c.key, c.value);
    std::string error;
    EXPECT_FALSE(ini.Save(&error)) << c.key << " " << c.value;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadRaw(), original);
  }
}

TEST_F(IniFileTest, AFailedWriteLeavesTheOldFileUntouched) {
  const std::string original = "[A]\r\nk=old\r\n";
  IniFile ini = Loaded(original);
  // Far more than the 16 bytes allowed below, so the save is bound to hit the limit. The original
  // file is written before the limit is set.
  ini.WriteString("A", "k", std::string(4096, 'x'));
  // A file-size limit makes every write fail, even for root, whom folder permissions do not stop.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that Save
  // can report.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights.
  tiny.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  std::string error;
  // The result is kept and checked only after the limit and the handler are back, so that the
  // test's own output is not held to 16 bytes.
  const bool saved_ok = ini.Save(&error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved_ok);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadRaw(), original);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary file is left";
}

TEST_F(IniFileTest, SavingIntoAFolderThatCannotBeWrittenFails) {
  WriteRaw("not a folder");
  // The parent of inner.ini is an ordinary file, so nothing can be created below it, whatever
  // rights the user has.
  IniFile ini(path_ / "inner.ini");
  ini.WriteString("A", "k", "v");
  std::string error;
  EXPECT_FALSE(ini.Save(&error));
  EXPECT_FALSE(error.empty());
}

TEST_F(IniFileTest, SectionsAndKeysCanBeListedErasedAndDeleted) {
  IniFile ini = Loaded("x=0\r\n[A]\r\nk1=1\r\n; c\r\nK2=2\r\nk1=dup\r\n\r\n[B]\r\nb=1\r\n[a]\r\nk3=3\r\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B"}));
  // The keys come from the first section of that name, each listed once in its first spelling. The
  // second k1 is left out, and so is k3 from the later [a].
  EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"k1", "K2"}));
  EXPECT_TRUE(ini.ReadSection("none").empty());

  // Both k1 lines have to go; if only the first went, the duplicate would take its place and the
  // key would still exist.
  ini.DeleteKey("A", "K1");
  EXPECT_FALSE(ini.ValueExists("A", "k1"));
  EXPECT_TRUE(ini.ValueExists("A", "k2"));
  // Removes every section of that name with its comments and blank lines, both [A] and the later
  // [a]. The line before the first section belongs to none and stays.
  ini.EraseSection("a");
  EXPECT_FALSE(ini.SectionExists("A"));
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadRaw(), "x=0\r\n[B]\r\nb=1\r\n");
}

}  // namespace
