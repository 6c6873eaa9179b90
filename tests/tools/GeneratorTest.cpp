/*
 * Runs the data generator into temporary folders and reads the written bytes back, so what is
 * checked is what stands on disk and not the generator's own view of it. Most tests share one
 * small set: its files are split into record lines once, and each test picks lines by area and
 * record kind, cuts columns out of them and compares these with each other or with the named
 * values of the manifest. Tests of other options, seeds or the clock-driven live files make sets
 * of their own. Column pairs passed to the field helpers are 1-based and inclusive, while direct
 * indexing into the bytes is 0-based.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "import/RecordField.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DataLinkLive.h"
#include "tests/support/TempDir.h"
#include "tools/Generator.h"
#include "tools/GeneratorRecord.h"

namespace {

namespace fs = std::filesystem;
using gen::Generator;
using gen::GeneratorOptions;
using gen::Manifest;

// One day with one course in each area, to keep the run short. Options not set here stay at their
// defaults, and the shared set relies on these for its variations and odds, so callers that want
// less switch parts off afterwards.
GeneratorOptions SmallSet(const fs::path& root, std::uint64_t seed = 11) {
  GeneratorOptions o;
  o.root = root;
  o.seed = seed;
  o.days = 1;
  o.centralCourses = 1;
  o.localCourses = 1;
  return o;
}

// Reads a file in one piece (the data sets are many megabytes; a character-wise read is slow
// in the sanitizer build).
bool Slurp(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The size comes from the end position, so the buffer is allocated once and filled by a single
  // read. A file of no bytes still counts as read.
  in.seekg(0, std::ios::end);
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  return static_cast<bool>(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

// One record with its CR LF still attached, so that its size can be held against the full record
// length. The kind is a view into the bytes and is valid only while this object stays in place
// unchanged.
struct Line {
  std::string area;  // "central" or "local"
  std::string path;  // under the root
  std::string bytes;
  std::string_view kind() const { return std::string_view(bytes).substr(0, 2); }
  char dataKind() const { return bytes[2]; }
};

// Every record line of every file under the roots, split at CR LF.
std::vector<Line> ReadAll(const Manifest& m) {
  std::vector<Line> lines;
  for (const auto& [area, root] : m.roots) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      // The link's settings file lies in the same tree but holds no records; splitting it would
      // add lines of no known kind.
      if (e.is_regular_file() && e.path().filename() != "link.ini") files.push_back(e.path());
    }
    // Directory iteration has no fixed order. Sorting by path puts the time-stamped files of a
    // folder in time order, which the tests that let a later record win depend on.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::string text;
      EXPECT_TRUE(Slurp(f, text)) << f;
      const std::string rel = fs::relative(f, root).generic_string();
      std::size_t start = 0;
      while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // A tail without CR LF is kept as a line of its own rather than dropped, so the test of
        // lengths and line ends gets to see it.
        const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
        lines.push_back({area, rel, text.substr(start, stop - start)});
        start = stop;
      }
    }
  }
  return lines;
}

// Reads columns first to last, both included and counted from 1: 33 to 92 are the 60 bytes at
// index 32. A field that cannot be read fails the test, but the value is still returned and the
// caller goes on.
std::string Text(const std::string& record, std::size_t first, std::size_t last) {
  const auto field = FieldTrimmedWide(record, first, last);
  EXPECT_TRUE(field.ok()) << first << "-" << last;
  return field.value;
}

// Registration and breeding numbers are read as 64-bit values because some exceed a signed 32-bit
// integer. Unlike the text helper, this one does not check that the field was readable.
std::int64_t Big(const std::string& record, std::size_t first, std::size_t last) {
  return FieldBigNumber(record, first, last).value;
}

// Joins the eight-digit race date, the two-digit course and the last two digits of the race's
// identification into 12 characters, leaving out the four bytes between course and end. With
// "20241222", "83" and "07" the key is "202412228307". It holds only for kinds that carry the race
// identification at index 11.
std::string RaceKey(const std::string& record) {
  return record.substr(11, 8) + record.substr(19, 2) + record.substr(25, 2);
}

// One data set shared by the tests of this file: making it is the slow part.
class GeneratorTest : public testing::Test {
 protected:
  // The order matters: the generator writes into the folder, and the lines are read through the
  // roots that its manifest names. The tests share the result, so none may alter the files below
  // these roots or the lines.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>("fenlow-gen");
    manifest_ = std::make_unique<Manifest>(Generator(SmallSet(dir_->path())).Run());
    lines_ = std::make_unique<std::vector<Line>>(ReadAll(*manifest_));
  }
  // Released here in reverse order of creation, because static pointers would otherwise keep the
  // folder and all lines until the process ends.
  static void TearDownTestSuite() {
    lines_.reset();
    manifest_.reset();
    dir_.reset();
  }

  static const Manifest& manifest() { return *manifest_; }
  static const std::vector<Line>& lines() { return *lines_; }
  static std::string Cell(const char* area, const char* name) { return manifest_->Cell(area, name); }

  // The pointers lead into the shared lines and stay valid until the suite is torn down. They keep
  // the path order of the reading. A kind that does not occur gives an empty list, so a loop over
  // it checks nothing; tests that need records assert a count or a flag as well.
  static std::vector<const Line*> Records(std::string_view area, std::string_view kind) {
    std::vector<const Line*> found;
    for (const auto& l : lines()) {
      if (l.area == area && l.kind() == kind) found.push_back(&l);
    }
    return found;
  }

  static std::unique_ptr<TempDir> dir_;
  static std::unique_ptr<Manifest> manifest_;
  static std::unique_ptr<std::vector<Line>> lines_;
};

std::unique_ptr<TempDir> GeneratorTest::dir_;
std::unique_ptr<Manifest> GeneratorTest::manifest_;
std::unique_ptr<std::vector<Line>> GeneratorTest::lines_;

TEST_F(GeneratorTest, EveryLineHasItsKindsLengthEndsInCrLfAndIsShiftJis) {
  // Guards the loop below, which would pass without a single check if nothing had been read.
  ASSERT_GT(lines().size(), 1000u);
  std::map<std::string, std::string> kindOfStoredFile;
  for (const auto& l : lines()) {
    const std::size_t length = gen::RecordLength(l.kind());
    // A length of 0 is the answer for a kind the generator does not know, so this must be ruled
    // out before the size comparison and the cut at length - 2.
    ASSERT_GT(length, 0u) << l.path << ": unknown kind " << l.kind();
    ASSERT_EQ(l.bytes.size(), length) << l.path << " " << l.kind();
    ASSERT_EQ(l.bytes.substr(length - 2), "\r\n") << l.path;
    std::string utf8;
    std::size_t bad = 0;
    ASSERT_TRUE(platform::TryConvert(l.bytes, platform::Encoding::Cp932, platform::Encoding::Utf8, utf8, &bad))
        << l.path << " " << l.kind() << " byte " << bad;
    if (l.path.rfind("stored/", 0) == 0) {
      // The first line of a file fixes its kind and the later ones are compared with it. The area
      // is part of the key because both links can hold a file of the same relative path.
      auto [it, added] = kindOfStoredFile.try_emplace(l.area + l.path, std::string(l.kind()));
      ASSERT_EQ(it->second, l.kind()) << "a stored file holds one record kind: " << l.path;
    }
  }
}

TEST_F(GeneratorTest, FilesFollowTheLinkFolderLayout) {
  // Stored files sit in a four-character folder and start with a 14-digit stamp. Live files are
  // named by a day of 8 digits or by a race key of 12, so both "rt/0B12/20241222.txt" and a file
  // for one race of that day match.
  const std::regex stored(R"(stored/[0-9A-Z]{4}/[0-9]{14}_[A-Z0-9_]+\.txt)");
  const std::regex live(R"(rt/0B[0-9]{2}/[0-9]{8}([0-9]{4})?\.txt)");
  for (const auto& f : manifest().files) {
    EXPECT_TRUE(std::regex_match(f.path, stored) || std::regex_match(f.path, live)) << f.path;
  }
  for (const auto& [area, version] : {std::pair{"central", "0490"}, std::pair{"local", "0330"}}) {
    std::string ini;
    ASSERT_TRUE(platform::ReadWholeFile(fs::path(manifest().Root(area)) / "link.ini", ini));
    EXPECT_EQ(ini, "[Link]\r\nVersion=" + std::string(version) + "\r\nSavePath=" + manifest().Root(area) +
                       "/save\r\nStatusStep=0\r\n");
  }
  EXPECT_EQ(manifest().Root("central"), (dir_->path() / "jv").generic_string());
  EXPECT_EQ(manifest().Root("local"), (dir_->path() / "nv").generic_string());
}

TEST_F(GeneratorTest, ManifestCountsMatchTheFiles) {
  // Three tallies of the same lines, each built from the disk alone, so that the manifest's lists
  // and its sums are checked independently of each other.
  std::map<std::pair<std::string, std::string>, std::map<std::string, std::size_t>> perFile;
  std::map<std::pair<std::string, std::string>, std::size_t> perKind;
  std::map<std::tuple<std::string, std::string, char>, std::size_t> perDataKind;
  for (const auto& l : lines()) {
    ++perFile[{l.area, l.path}][std::string(l.kind())];
    ++perKind[{l.area, std::string(l.kind())}];
    ++perDataKind[{l.area, std::string(l.kind()), l.dataKind()}];
  }
  // The loop below walks only the files the manifest lists; the equal number is what reveals a
  // file on disk that it leaves out. A listed file without any record would fail too, as it never
  // enters the tally.
  ASSERT_EQ(manifest().files.size(), perFile.size());
  for (const auto& f : manifest().files) {
    const auto it = perFile.find({f.area, f.path});
    ASSERT_NE(it, perFile.end()) << f.path;
    std::map<std::string, std::size_t> listed(f.kinds.begin(), f.kinds.end());
    EXPECT_EQ(listed, it->second) << f.path;
  }
  for (const auto& [key, n] : perKind) EXPECT_EQ(manifest().Count(key.first, key.second), n) << key.second;
  for (const auto& [key, n] : perDataKind) {
    EXPECT_EQ(manifest().Count(std::get<0>(key), std::get<1>(key), std::get<2>(key)), n)
        << std::get<1>(key) << std::get<2>(key);
  }
  // The manifest file reads back as written.
  const fs::path path = dir_->path() / "manifest.txt";
  // Written beside the two link roots, not inside them, so the record files stay as they were read
  // for the other tests.
  ASSERT_TRUE(gen::WriteManifest(manifest(), path));
  std::string error;
  const auto read = gen::ReadManifest(path, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->files.size(), manifest().files.size());
  EXPECT_EQ(read->Count("central", "SE"), manifest().Count("central", "SE"));
  EXPECT_EQ(read->Count("local", "RA", 'A'), manifest().Count("local", "RA", 'A'));
  EXPECT_EQ(read->Cell("central", "race.name"), Cell("central", "race.name"));
  ASSERT_EQ(read->variations.size(), manifest().variations.size());
  EXPECT_EQ(read->variations.back().detail, manifest().variations.back().detail);
}

TEST_F(GeneratorTest, CrossReferencesHold) {
  // Central breeding records are collected before the loop over the areas because local horses
  // name their ancestors by the same numbers and are checked against the same set.
  std::set<std::int64_t> breeding, founders;
  std::map<std::int64_t, std::int64_t> fatherOf;
  for (const Line* l : Records("central", "HN")) {
    breeding.insert(Big(l->bytes, 12, 21));
    fatherOf[Big(l->bytes, 12, 21)] = Big(l->bytes, 230, 239);
  }
  for (const Line* l : Records("central", "BT")) founders.insert(Big(l->bytes, 12, 21));
  for (std::int64_t f : founders) EXPECT_TRUE(breeding.count(f)) << "line founder " << f << " has no HN record";
  // One father is named without a record of its own (the break of a sire line).
  int dangling = 0;
  // Counts the horses whose father is named but has no record. A father of 0 means none is given
  // and does not count. The sum is over children, so two horses sharing one unrecorded father
  // would give 2.
  for (const auto& [horse, father] : fatherOf) dangling += father != 0 && !breeding.count(father);
  EXPECT_EQ(dangling, 1);

  for (const char* area : {"central", "local"}) {
    const char* horseKind = std::string_view(area) == "central" ? "UM" : "NU";
    std::set<std::int64_t> horses;
    for (const Line* l : Records(area, horseKind)) {
      horses.insert(Big(l->bytes, 12, 21));
      // Sire, dam, sire's sire, dam-sire, sire's sire's sire, dam-sire's sire: breeding horses,
      // or 0 for the Ban'ei horses, whose parents are named only.
      for (std::size_t at : {205, 251, 297, 389, 481, 665}) {
        const std::int64_t n = Big(l->bytes, at, at + 9);
        if (n != 0) {
          EXPECT_TRUE(breeding.count(n)) << horseKind << " " << Big(l->bytes, 12, 21) << " ancestor at " << at;
        }
      }
      if (Big(l->bytes, 205, 214) == 0) {
        // In this byte a letter marks the Ban'ei breeds and a digit the others, and ASCII digits
        // sort below 'A'.
        EXPECT_GE(l->bytes[201], 'A') << "only Ban'ei horses lack a sire number";
      }
    }
    std::set<std::string> races;
    for (const Line* l : Records(area, "RA")) races.insert(RaceKey(l->bytes));
    std::size_t runners = 0;
    for (const Line* l : Records(area, "SE")) {
      ++runners;
      EXPECT_TRUE(races.count(RaceKey(l->bytes))) << "runner of a race without RA: " << RaceKey(l->bytes);
      const std::int64_t ketto = Big(l->bytes, 31, 40);
      // An entry may carry no registration number, written as 0; only a real number has to lead to
      // a horse record.
      if (ketto != 0) {
        EXPECT_TRUE(horses.count(ketto)) << "runner without a horse record: " << ketto;
      }
    }
    // Keeps the loop above from passing on an empty or nearly empty set of runners.
    EXPECT_GT(runners, 100u);
    // The list serves both areas. A kind that one link does not have, such as DM in the local one,
    // simply yields no records here; whether a kind must exist is tested by the list of data
    // kinds.
    for (const char* kind : {"HR", "O1", "O6", "DM", "TM", "WH", "AV", "JC", "TC", "CC"}) {
      for (const Line* l : Records(area, kind))
        EXPECT_TRUE(races.count(RaceKey(l->bytes))) << kind << " " << RaceKey(l->bytes);
    }
    std::set<std::int64_t> jockeys;
    for (const Line* l : Records(area, "KS")) jockeys.insert(Big(l->bytes, 12, 16));
    for (const Line* l : Records(area, "SE")) EXPECT_TRUE(jockeys.count(Big(l->bytes, 297, 301)));
  }
  std::set<std::int64_t> breeders;
  for (const Line* l : Records("central", "BR")) breeders.insert(Big(l->bytes, 12, 19));
  for (const Line* l : Records("central", "UM")) EXPECT_TRUE(breeders.count(Big(l->bytes, 883, 890)));
}

// The sire line by the import's rule, worked out from the written HN and BT records.
TEST_F(GeneratorTest, SireLinesOfTheManifestFollowFromTheRecords) {
  std::map<std::int64_t, std::int64_t> fatherOf;
  std::map<std::int64_t, std::string> lineOf;
  for (const Line* l : Records("central", "HN")) {
    // Records of data kind 0 and those of the _SAME variations stay out of the map. Assignment
    // lets a later record overwrite an earlier one, so what is left out here decides which father
    // the walk follows.
    if (l->dataKind() != '0' && l->path.find("_SAME") == std::string::npos)
      fatherOf[Big(l->bytes, 12, 21)] = Big(l->bytes, 230, 239);
  }
  for (const Line* l : Records("central", "BT")) {
    if (l->dataKind() != '0') lineOf[Big(l->bytes, 12, 21)] = FieldTrimmed(l->bytes, 22, 51).value;
  }
  std::map<std::int64_t, std::string> um;
  for (const Line* l : Records("central", "UM")) um[Big(l->bytes, 12, 21)] = l->bytes;
  // Finds the line of a horse from its named ancestors, nearest first. If one of them founded a
  // line, that line is the answer with 0 steps. Otherwise the walk climbs from the last named one
  // through the HN records and counts each record found. With 10, 20, 30 named, 40 the father of
  // 30, 50 the father of 40 and a line at 50, it returns that line after 2 steps. The list must
  // not be empty, and the fathers must form no circle.
  auto line = [&](std::vector<std::int64_t> named, int& steps) -> std::string {
    steps = 0;
    for (std::int64_t n : named) {
      if (lineOf.count(n)) return lineOf[n];
    }
    for (std::int64_t n = named.back(); n != 0;) {
      const auto it = fatherOf.find(n);
      // The two ways a line can break are counted differently: a missing record ends the walk
      // before the step is counted, while a record whose father is 0 has been read and counts as
      // one.
      if (it == fatherOf.end()) return "";
      ++steps;
      if (it->second == 0) return "";
      if (lineOf.count(it->second)) return lineOf[it->second];
      n = it->second;
    }
    return "";
  };
  for (const char* prefix : {"horse", "horse.chain", "horse.breakZero", "horse.breakMissing", "horse.ownLine"}) {
    SCOPED_TRACE(prefix);
    const std::string p = prefix;
    const std::int64_t ketto = std::stoll(Cell("central", (p + ".ketto").c_str()));
    // Checked before the lookup, since indexing the map with an unknown number would insert an
    // empty record and the column reads would then run on nothing.
    ASSERT_TRUE(um.count(ketto));
    const std::string& r = um[ketto];
    EXPECT_EQ(Text(r, 47, 82), Cell("central", (p + ".name").c_str()));
    EXPECT_EQ(std::to_string(Big(r, 205, 214)), Cell("central", (p + ".sire").c_str()));
    int steps = 0;
    // The sire's side passes three generations, the sire, his sire and the sire of that one, so
    // the HN walk begins only above the third. The dam's side below has two, the dam's sire and
    // his sire.
    EXPECT_EQ(line({Big(r, 205, 214), Big(r, 297, 306), Big(r, 481, 490)}, steps),
              Cell("central", (p + ".line.id").c_str()));
    EXPECT_EQ(std::to_string(steps), Cell("central", (p + ".line.hnSteps").c_str()));
    EXPECT_EQ(line({Big(r, 389, 398), Big(r, 665, 674)}, steps), Cell("central", (p + ".mfline.id").c_str()));
  }
  // The chain needs the HN walk above the sire's sire's sire; the breaks find no line.
  EXPECT_FALSE(Cell("central", "horse.chain.line.id").empty());
  EXPECT_GE(std::stoi(Cell("central", "horse.chain.line.hnSteps")), 2);
  EXPECT_EQ(Cell("central", "horse.breakZero.line.id"), "");
  EXPECT_EQ(Cell("central", "horse.breakMissing.line.id"), "");
  // A sire that founds a line of its own under the line of its father.
  const std::string own = Cell("central", "horse.ownLine.line.id");
  const std::int64_t ownSire = std::stoll(Cell("central", "horse.ownLine.sire"));
  EXPECT_EQ(lineOf[ownSire], own);
  const std::string fatherLine = lineOf[fatherOf[ownSire]];
  // An empty string is the beginning of every string, so without this the next comparison would
  // hold even when the father has no line.
  ASSERT_FALSE(fatherLine.empty());
  EXPECT_EQ(own.substr(0, fatherLine.size()), fatherLine);
  // A breeding number beyond a signed 32-bit integer.
  EXPECT_GT(std::stoll(Cell("central", "hn.big.number")), 2147483647LL);
  EXPECT_TRUE(fatherOf.count(std::stoll(Cell("central", "hn.big.number"))));
}

TEST_F(GeneratorTest, FieldsAreWhereTheImportReadsThem) {
  // The main race and its winner.
  const std::string key = Cell("central", "race.key");
  ASSERT_EQ(key.size(), 12u);
  const Line* ra = nullptr;
  for (const Line* l : Records("central", "RA")) {
    // The race occurs in several files and states. Data kind 7 and a name ending in _RA.txt select
    // a record from the day's own files and pass over the variations, whose names carry a further
    // suffix.
    if (RaceKey(l->bytes) == key && l->dataKind() == '7' && l->path.find("RACE/") != std::string::npos &&
        l->path.find("_RA.txt") != std::string::npos) {
      ra = l;
      break;
    }
  }
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(Text(ra->bytes, 33, 92), Cell("central", "race.name"));
  EXPECT_EQ(std::to_string(FieldNumber(ra->bytes, 698, 701).value), Cell("central", "race.distance"));
  EXPECT_EQ(std::to_string(FieldNumber(ra->bytes, 706, 707).value), Cell("central", "race.track"));
  EXPECT_EQ(std::to_string(FieldNumber(ra->bytes, 882, 883).value), Cell("central", "race.entries"));
  EXPECT_EQ(FieldAsIs(ra->bytes, 874, 877).value, Cell("central", "race.start"));
  EXPECT_TRUE(FieldStrictNumber(ra->bytes, 22, 23).ok());
  // Set when a record with finishing position 1 turns up. The comparisons sit inside the loop, so
  // without the flag a missing winner would go unnoticed.
  bool winnerFound = false;
  for (const Line* l : Records("central", "SE")) {
    if (RaceKey(l->bytes) != key || FieldNumber(l->bytes, 335, 336).value != 1 ||
        l->path.find("_SE.txt") == std::string::npos)
      continue;
    winnerFound = true;
    EXPECT_EQ(std::to_string(FieldStrictNumber(l->bytes, 31, 40).value), Cell("central", "race.winner.ketto"));
    EXPECT_EQ(Text(l->bytes, 41, 76), Cell("central", "race.winner.name"));
    EXPECT_EQ(std::to_string(FieldNumber(l->bytes, 297, 301).value), Cell("central", "race.winner.jockey"));
    EXPECT_EQ(std::to_string(FieldNumber(l->bytes, 339, 342).value), Cell("central", "race.winner.time"));
    EXPECT_TRUE(FieldStrictNumber(l->bytes, 29, 30).ok());
  }
  EXPECT_TRUE(winnerFound);
  // Entries carry no going yet: blanks, which the import stores as "0".
  bool entries = false;
  for (const Line* l : Records("central", "RA")) {
    if (l->dataKind() != '2') continue;
    entries = true;
    EXPECT_EQ(l->bytes.substr(888, 2), "  ");
  }
  EXPECT_TRUE(entries);
  // Ban'ei: hexadecimal burden and weight, a breed letter, the moisture in the going columns.
  const std::string banei = Cell("local", "banei.race");
  ASSERT_FALSE(banei.empty());
  // The course follows the eight digits of the date in the key, and 83 is the one course where
  // Ban'ei races are run.
  EXPECT_EQ(banei.substr(8, 2), "83");
  for (const Line* l : Records("local", "SE")) {
    if (RaceKey(l->bytes) != banei ||
        FieldNumber(l->bytes, 29, 30).value != std::stoi(Cell("local", "banei.runner.number")) ||
        l->path.find("_SE.txt") == std::string::npos)
      continue;
    EXPECT_EQ(FieldAsIs(l->bytes, 289, 291).value, Cell("local", "banei.runner.burdenText"));
    // The burden has three columns and is written in hexadecimal: "2BC" stands for 700, as 2*256 +
    // 11*16 + 12. The manifest holds both the text and the number, so the text is tied to the
    // columns above and to its meaning here.
    EXPECT_EQ(std::stoi(Cell("local", "banei.runner.burdenText"), nullptr, 16),
              std::stoi(Cell("local", "banei.runner.burdenKg")));
    EXPECT_EQ(FieldAsIs(l->bytes, 325, 327).value, Cell("local", "banei.runner.weightText"));
    EXPECT_GE(l->bytes[79], 'A');
    EXPECT_LE(l->bytes[79], 'I');
  }
  for (const Line* l : Records("local", "RA")) {
    if (RaceKey(l->bytes) == banei && l->dataKind() == '7') {
      EXPECT_EQ(l->bytes.substr(888, 2), Cell("local", "banei.moistureText"));
      EXPECT_EQ(FieldNumber(l->bytes, 698, 701).value, 200);
    }
  }
  // The description that fills its whole field ends on a whole character.
  for (const Line* l : Records("central", "BT")) {
    if (FieldTrimmed(l->bytes, 22, 51).value != Cell("central", "bt.fullDescription.id")) continue;
    const auto text = FieldBytes(l->bytes, 88, 6887).value;
    // Columns 88 to 6887 are 6800 bytes. The text is cut before a double-byte character that would
    // straddle the end, so one byte may stay unused and 6799 is still full.
    EXPECT_GE(gen::FittingBytes(text, 6800), 6799u);
    EXPECT_TRUE(FieldTrimmedWide(l->bytes, 88, 6887).ok());
  }
}

TEST_F(GeneratorTest, PayoutsShowTheDeadHeats) {
  // Gives the first payout record of data kind 2 for a race, or null when there is none; each
  // caller asserts that before it reads the columns.
  auto payoutOf = [&](const std::string& key) -> const Line* {
    for (const Line* l : Records("central", "HR")) {
      if (RaceKey(l->bytes) == key && l->dataKind() == '2') return l;
    }
    return nullptr;
  };
  const std::string first = Cell("central", "deadheat.first.race");
  ASSERT_FALSE(first.empty());
  const Line* hr = payoutOf(first);
  ASSERT_NE(hr, nullptr);
  // Two wins, and both orders of the two winners in the exacta.
  std::string winners = FieldAsIs(hr->bytes, 103, 104).value + "," + FieldAsIs(hr->bytes, 116, 117).value;
  EXPECT_EQ(winners, Cell("central", "deadheat.first.winners"));
  EXPECT_EQ(FieldAsIs(hr->bytes, 129, 130).value, "  ");
  EXPECT_GT(FieldNumber(hr->bytes, 474, 482).value, 0);  // the second exacta pays too
  const std::string third = Cell("central", "deadheat.third.race");
  ASSERT_FALSE(third.empty());
  hr = payoutOf(third);
  ASSERT_NE(hr, nullptr);
  std::string placed;
  // Five places of 13 columns each, the last at 142 + 13 * 4 = 194. Unused ones are blank and
  // skipped, and the rest are joined by commas in the manifest's form.
  for (std::size_t n = 0; n < 5; ++n) {
    const std::string number = FieldAsIs(hr->bytes, 142 + 13 * n, 143 + 13 * n).value;
    if (number != "  ") placed += (placed.empty() ? "" : ",") + number;
  }
  EXPECT_EQ(placed, Cell("central", "deadheat.third.placed"));
  // One comma fewer than horses, so three commas are four placed horses: first, second and the two
  // that share third.
  EXPECT_EQ(std::count(placed.begin(), placed.end(), ',') + 1, 4);
  // A scratched horse is refunded.
  const std::string scratch = Cell("central", "scratch.race");
  ASSERT_FALSE(scratch.empty());
  hr = payoutOf(scratch);
  ASSERT_NE(hr, nullptr);
  EXPECT_EQ(hr->bytes[49], '1');
  const int scratched = std::stoi(Cell("central", "scratch.scratched"));
  // One byte for each horse number, beginning with number 1 at index 58; horse 5 has its mark at
  // index 62.
  EXPECT_EQ(hr->bytes[58 + static_cast<std::size_t>(scratched) - 1], '1');
}

TEST_F(GeneratorTest, EveryDataKindOfAKindIsPresent) {
  // Each character of the last member is one data kind that must occur at least once for that area
  // and record kind. A data kind the generator gains is not covered until it is added here.
  const struct {
    const char* area;
    const char* kind;
    const char* dataKinds;
  } cases[] = {
      {"central", "RA", "12345679AB0"}, {"central", "SE", "12345679AB0"}, {"central", "HR", "1290"},
      {"central", "UM", "120"},         {"central", "HN", "120"},         {"central", "BT", "120"},
      {"central", "KS", "120"},         {"central", "BR", "120"},         {"central", "O1", "1234590"},
      {"central", "O6", "12349"},       {"central", "DM", "1230"},        {"central", "TM", "1230"},
      {"central", "AV", "120"},         {"local", "RA", "1234567A9B0"},   {"local", "SE", "1234567A9B0"},
      {"local", "NU", "120"},           {"local", "KS", "120"},           {"local", "OA", "2459"},
      {"local", "HR", "1290"},
  };
  for (const auto& c : cases) {
    for (const char* d = c.dataKinds; *d; ++d)
      EXPECT_GT(manifest().Count(c.area, c.kind, *d), 0u) << c.area << " " << c.kind << " " << *d;
  }
  // Every record kind of both links.
  for (const char* kind : {"RA", "SE", "HR", "UM", "HN", "BT", "KS", "BR", "CH", "O1", "O2", "O3",
                           "O4", "O5", "O6", "DM", "TM", "WE", "WH", "AV", "JC", "TC", "CC", "YS"}) {
    EXPECT_GT(manifest().Count("central", kind), 0u) << kind;
  }
  for (const char* kind : {"RA", "SE", "HR", "NU", "KS", "CH", "O1", "O6", "OA", "WE", "WH", "AV", "JC", "TC", "YS"}) {
    EXPECT_GT(manifest().Count("local", kind), 0u) << kind;
  }
  // The local link describes its horses in NU records and has no mining predictions, so these two
  // must be absent and not merely few.
  EXPECT_EQ(manifest().Count("local", "UM"), 0u);
  EXPECT_EQ(manifest().Count("local", "DM"), 0u);
}

// A past day's mining ends as a user's stored data of it end: every central race that was run
// has its last prediction (data kind 3), made on its day; only the main race of the variations
// keeps its morning one, which they replace in turn.
TEST_F(GeneratorTest, PastCentralRacesEndWithTheirLastMiningPrediction) {
  std::set<std::string> run;
  for (const Line* l : Records("central", "RA")) {
    if (l->path.rfind("stored/RACE/", 0) == 0 && l->dataKind() == '7') run.insert(RaceKey(l->bytes));
  }
  ASSERT_FALSE(run.empty());
  const std::string main = Cell("central", "race.key");
  // The main race is the one exception in the comparison below, so it has to be among the races
  // that were run or the exception would never be tried.
  ASSERT_TRUE(run.count(main));
  for (const std::string kind : {"DM", "TM"}) {
    std::map<std::string, char> last;
    for (const Line* l : Records("central", kind)) {
      // The days' own files in their order (the variations' files are named after them).
      if (l->path.rfind("stored/MING/", 0) != 0 || !l->path.ends_with("_" + kind + ".txt")) continue;
      // Overwriting keeps the last record of each race. That is the latest prediction only because
      // the lines come sorted by path, and so by the stamp in the file name.
      last[RaceKey(l->bytes)] = l->dataKind();
      if (l->dataKind() == '3') EXPECT_EQ(l->bytes.substr(3, 8), RaceKey(l->bytes).substr(0, 8)) << kind;
    }
    // A race without any prediction gets a zero character from the map lookup, which equals
    // neither expected kind and so fails with the race named.
    for (const std::string& race : run) EXPECT_EQ(last[race], race == main ? '2' : '3') << kind << " " << race;
  }
}

TEST_F(GeneratorTest, VariationsComeLastAndNameTheirRecords) {
  ASSERT_FALSE(manifest().variations.empty());
  std::set<std::string> expects;
  // The highest 14-digit stamp among the ordinary stored files, without the variations and the
  // DIFN folder. As the stamps have equal length, comparing them as text compares them in time.
  std::string latestMain;
  for (const auto& f : manifest().files) {
    if (f.path.rfind("stored/", 0) == 0 && f.path.find("_SAME") == std::string::npos &&
        f.path.find("_OLDER") == std::string::npos && f.path.find("_NEWER") == std::string::npos &&
        f.path.find("_KIND") == std::string::npos && f.path.find("_AGAIN") == std::string::npos &&
        f.path.find("DIFN/") == std::string::npos) {
      // "stored/" is 7 characters long, so the search from there finds the slash after the folder
      // name, and the stamp begins right behind it.
      latestMain = std::max(latestMain, f.path.substr(f.path.find('/', 7) + 1, 14));
    }
  }
  for (const auto& v : manifest().variations) {
    expects.insert(v.expect);
    std::set<std::string> keys;
    bool found = false;
    for (const Line* l : Records(v.area, v.kind)) {
      // A variation is found by its file, data kind and creation date together; the file alone is
      // not enough, as it may hold several records.
      if (l->path != v.file || l->dataKind() != v.dataKind || l->bytes.substr(3, 8) != v.created) continue;
      found = true;
    }
    EXPECT_TRUE(found) << v.kind << " " << v.file << " " << v.key;
    // These variations have to carry a later stamp than the ordinary files, so that in name order
    // they come after the records they repeat.
    if (v.file.find("_SAME") != std::string::npos || v.file.find("_KIND") != std::string::npos) {
      EXPECT_GT(v.file.substr(v.file.find('/', 7) + 1, 14), latestMain) << v.file;
    }
  }
  for (const char* e : {"replace", "keep", "append", "delete", "ignore", "none", "add"})
    EXPECT_TRUE(expects.count(e)) << e;
  // The same record with an equal, an older and a newer creation date, for each table kind.
  for (const char* area : {"central", "local"}) {
    for (const char* kind : {"RA", "SE", "HR", "KS", "O1"}) {
      std::vector<std::string> seen;
      for (const auto& v : manifest().variations) {
        if (v.area == area && v.kind == kind &&
            (v.file.find("_SAME") != std::string::npos || v.file.find("_OLDER") != std::string::npos ||
             v.file.find("_NEWER") != std::string::npos)) {
          seen.push_back(v.expect);
        }
      }
      // The manifest lists the three in the order equal, older, newer. A record of the same date
      // replaces the stored one, an older one leaves it as it is and a newer one replaces it. The
      // exact list also fails when one of them is missing or occurs twice.
      EXPECT_EQ(seen, (std::vector<std::string>{"replace", "keep", "replace"})) << area << " " << kind;
    }
  }
}

TEST(Generator, TheSameSeedGivesTheSameBytes) {
  TempDir a("fenlow-gen-a"), b("fenlow-gen-b"), c("fenlow-gen-c");
  auto options = [](const fs::path& root, std::uint64_t seed) {
    // Odds and live data are made from the same draws as the rest; leaving them out keeps
    // the three runs short.
    GeneratorOptions o = SmallSet(root, seed);
    o.oddsDays = 0;
    o.live = false;
    return o;
  };
  const Manifest ma = Generator(options(a.path(), 5)).Run();
  const Manifest mb = Generator(options(b.path(), 5)).Run();
  const Manifest mc = Generator(options(c.path(), 6)).Run();
  // Must hold before the loop, which uses one index for both lists of files.
  ASSERT_EQ(ma.files.size(), mb.files.size());
  std::size_t same = 0, differ = 0;
  for (std::size_t i = 0; i < ma.files.size(); ++i) {
    ASSERT_EQ(ma.files[i].path, mb.files[i].path);
    const fs::path sub = ma.files[i].area == "central" ? "jv" : "nv";
    std::string x, y, z;
    ASSERT_TRUE(Slurp(a.path() / sub / ma.files[i].path, x));
    ASSERT_TRUE(Slurp(b.path() / sub / ma.files[i].path, y));
    EXPECT_EQ(x, y) << ma.files[i].path;
    // Another seed may lead to other file names, so a file without a counterpart is left out. Some
    // files can come out equal by their nature, and therefore the test asks only for more
    // different files than equal ones.
    if (Slurp(c.path() / sub / ma.files[i].path, z)) (x == z ? same : differ) += 1;
  }
  EXPECT_GT(differ, same) << "another seed gives other data";
}

TEST(Generator, AreasAndSizesFollowTheOptions) {
  TempDir dir("fenlow-gen");
  GeneratorOptions o = SmallSet(dir.path());
  // With the central area off and no ordinary local course, only Ban'ei racing is left. That makes
  // the number of races and the set of courses exact.
  o.central = false;
  o.banei = true;
  o.localCourses = 0;
  o.races = 15;
  o.live = false;
  o.variations = false;
  const Manifest m = Generator(o).Run();
  EXPECT_FALSE(fs::exists(dir.path() / "jv"));
  EXPECT_EQ(m.Root("central"), "");
  EXPECT_EQ(m.Cell("local", "races.finished"), "15");
  std::set<std::string> courses;
  for (const auto& l : ReadAll(m)) {
    if (l.kind() == "RA") courses.insert(l.bytes.substr(19, 2));
    EXPECT_EQ(l.path.find("rt/"), std::string::npos) << "no live data without a live day";
  }
  EXPECT_EQ(courses, (std::set<std::string>{"83"}));
}

TEST(Generator, ATextLongerThanItsFieldIsCutBeforeADoubleByteCharacter) {
  gen::Record r("RA", '7', gen::Date{std::chrono::year{2024}, std::chrono::month{1}, std::chrono::day{6}});
  // 59 single bytes, then a double-byte character that no longer fits the 60 bytes.
  const std::string name = std::string(59, 'A') + platform::Utf8ToSjis("馬");
  r.Text(33, 60, name);
  EXPECT_EQ(r.bytes().substr(32, 60), std::string(59, 'A') + " ");
  EXPECT_EQ(r.bytes().size(), 1272u);
  EXPECT_EQ(r.bytes().substr(0, 11), "RA720240106");
  // A number that is too wide throws where a text is cut: 12345 has five digits for four columns,
  // and a shortened number would be a different value.
  EXPECT_THROW(r.Number(698, 4, 12345), std::logic_error);
  EXPECT_THROW(r.Text(1271, 1, "x"), std::logic_error) << "the CR LF belongs to no field";
}

TEST(Generator, ManifestReaderRefusesOtherFiles) {
  TempDir dir("fenlow-gen");
  ASSERT_TRUE(platform::WriteFileAtomically(dir / "m.txt", "something else\n"));
  std::string error;
  EXPECT_FALSE(gen::ReadManifest(dir / "m.txt", &error));
  EXPECT_NE(error.find("m.txt:1"), std::string::npos) << error;
  ASSERT_TRUE(platform::WriteFileAtomically(dir / "m.txt", "fenlow-gen-manifest\t1\ncount\tcentral\tRA\tmany\n"));
  EXPECT_FALSE(gen::ReadManifest(dir / "m.txt", &error));
  EXPECT_NE(error.find(":2:"), std::string::npos) << error;
}

}  // namespace

namespace {

// The records of a live file the data link would answer at hh:mm of 2024-12-22.
std::vector<std::string> LiveAt(const fs::path& file, int hour, int minute) {
  std::string bytes;
  if (!Slurp(file, bytes)) return {};
  // The cut by time is left to the data link's own function, so the tests see the records as a
  // program asking at that minute would. A file that cannot be read gives an empty list, the same
  // as a time before the first announcement.
  const std::string served = platform::LiveRecordsAnnouncedBy(bytes, platform::MakeDateTime(2024, 12, 22, hour, minute));
  std::vector<std::string> records;
  for (std::size_t at = 0; at < served.size();) {
    // Relies on each served record ending in CR LF; the 2 takes the line end into the record and
    // puts the next start behind it.
    const std::size_t end = served.find("\r\n", at) + 2;
    records.push_back(served.substr(at, end - at));
    at = end;
  }
  return records;
}

// A small set whose live day is all that matters: no odds days, no variations.
GeneratorOptions LiveDaySet(const fs::path& root) {
  GeneratorOptions o = SmallSet(root);
  o.oddsDays = 0;
  o.variations = false;
  return o;
}

// The default for the data kind is the zero character, which means any kind. It is not the same as
// '0', which is a data kind of its own.
int CountKind(const std::vector<std::string>& records, std::string_view kind, char dataKind = 0) {
  return static_cast<int>(std::count_if(records.begin(), records.end(), [&](const std::string& r) {
    return r.compare(0, 2, kind) == 0 && (dataKind == 0 || r[2] == dataKind);
  }));
}

}  // namespace

// A racing day run under a moving clock: in the morning the changes and no result; each race's
// morning odds an hour before its post, its final odds, results and payout from the post on.
TEST(Generator, ARacingDayIsServedByTheClock) {
  TempDir dir("fenlow-gen-day");
  GeneratorOptions o = LiveDaySet(dir.path());
  o.racingDay = true;
  o.local = o.banei = false;
  const Manifest m = Generator(o).Run();
  const fs::path rt = dir.path() / "jv" / "rt";
  const auto results = [&](int h, int mi) { return LiveAt(rt / "0B12" / "20241222.txt", h, mi); };
  // At 23:59 everything of the day has been announced, so this list is the full set the earlier
  // times are measured against.
  const auto all = results(23, 59);
  const int races = CountKind(all, "RA");
  ASSERT_GE(races, 8);
  EXPECT_EQ(CountKind(all, "HR"), races);
  EXPECT_EQ(CountKind(results(9, 30), "RA"), 0);
  EXPECT_EQ(CountKind(results(9, 30), "HR"), 0);

  // The post-time change and the jockey changes are out by 10:30; nothing is scratched.
  const auto changes = LiveAt(rt / "0B14" / "20241222.txt", 10, 30);
  EXPECT_EQ(CountKind(changes, "TC"), 1);
  EXPECT_GE(CountKind(changes, "JC"), 2);
  EXPECT_EQ(CountKind(LiveAt(rt / "0B14" / "20241222.txt", 23, 59), "AV"), 0);
  const std::string moved = m.Cell("central", "live.startChange.race");
  const std::string newStart = m.Cell("central", "live.startChange.start");
  ASSERT_EQ(moved.size(), 12u);
  ASSERT_EQ(newStart.size(), 4u);

  // Each race: its results exactly from its post time (the moved one from its new time).
  for (const std::string& ra : all) {
    if (ra.compare(0, 2, "RA") != 0) continue;
    const std::string key = ra.substr(11, 8) + ra.substr(19, 2) + ra.substr(25, 2);
    const int post = std::stoi(ra.substr(873, 4));
    if (key == moved) {
      EXPECT_EQ(ra.substr(873, 4), newStart);
    }
    const int h = post / 100, mi = post % 100;
    // The minute before the post, with the hour borrowed at a full hour: for 10:00 it is 9:59, for
    // 10:05 it is 10:04.
    const auto before = results(mi == 0 ? h - 1 : h, mi == 0 ? 59 : mi - 1);
    const auto at = results(h, mi);
    // The count must rise by exactly one within that minute, which shows that this race's results
    // appear neither early nor late. It needs post times that differ between the races, as they do
    // with a single course.
    EXPECT_EQ(CountKind(at, "RA") - CountKind(before, "RA"), 1) << key;
    EXPECT_EQ(CountKind(at, "HR") - CountKind(before, "HR"), 1) << key;
    // Odds: nothing before post − 60, the morning odds from then, the final ones at the post.
    const fs::path oddsFile = rt / "0B30" / (key + ".txt");
    // Counted in minutes since midnight so that the hour borrows by itself: a post at 10:05 is
    // 605, less 60 is 545 or 9:05, and the minute before is 544 or 9:04.
    const int morning = h * 60 + mi - 60;
    EXPECT_EQ(LiveAt(oddsFile, (morning - 1) / 60, (morning - 1) % 60).size(), 0u) << key;
    const auto early = LiveAt(oddsFile, morning / 60, morning % 60);
    EXPECT_EQ(CountKind(early, "O1", '1'), 1) << key;
    EXPECT_EQ(CountKind(early, "O1", '3'), 0) << key;
    // The race with the changed start is left out here; for it the time in the loop is the new
    // start, and its final odds are not checked against that.
    if (key != moved) {
      EXPECT_EQ(CountKind(LiveAt(oddsFile, h, mi), "O1", '3'), 1) << key;
    }
  }
}

// Outside a racing day the local link's live fetch of the races finds the results of the races
// run so far after their entries, the same records the confirmed-results folder 0B12 serves.
TEST(Generator, LocalResultsFollowTheLocalEntries) {
  TempDir dir("fenlow-gen-local");
  GeneratorOptions o = LiveDaySet(dir.path());
  o.banei = false;
  Generator(o).Run();
  const std::string day = "20241222";
  std::string results, races;
  ASSERT_TRUE(Slurp(dir.path() / "nv" / "rt" / "0B12" / (day + ".txt"), results));
  ASSERT_TRUE(Slurp(dir.path() / "nv" / "rt" / "0B15" / (day + ".txt"), races));
  ASSERT_NE(results.find("HR"), std::string::npos);
  // Strictly longer, so that something stands before the results. It also keeps the unsigned
  // subtraction in the next line from wrapping around.
  ASSERT_GT(races.size(), results.size());
  // The whole results file must be the tail of the races file, byte for byte, so any record after
  // the results would fail as well.
  EXPECT_EQ(races.substr(races.size() - results.size()), results);
  EXPECT_FALSE(fs::exists(dir.path() / "jv" / "rt" / "0B15"));
}
