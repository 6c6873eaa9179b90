// The index catalogue the installation ships (data/Data/item.dat): its items as the catalogue
// reader gives them, the lookups the screens make with them, and the outside-index slots of a
// generated race filled through it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/UnitGeneral.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "race/ClassSisu.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

fs::path ShippedCatalogue() { return fs::path(FENLOW_TEST_DATA).parent_path().parent_path() / "data" / "Data" / "item.dat"; }

// A program folder holding the shipped catalogue where the program looks for it.
void InstallCatalogue(const fs::path& programDir) {
  fs::create_directories(programDir / "Data");
  fs::copy_file(ShippedCatalogue(), programDir / "Data" / "item.dat", fs::copy_options::overwrite_existing);
}

class ShippedCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCatalogue(dir_.path());
    sisu_.LoadSisuItem();
  }

  TempDir dir_{"fenlow-item"};
  TSisu sisu_{dir_.path()};
};

struct Item {
  const char* name;
  const char* code;
};

// Names and codes as the index screens, the downloads, the export and the correction inputs call
// them; an area-bound kind carries its area in 「」 after its name.
const Item kItems[] = {
    {"馬王Ｚ（得点）", "BAOTOK"},
    {"馬王Ｚ（予想タイム指数）", "BAOYTS"},
    {"MORVENA2指数「JRA」", "MVNJRA"},
    {"MORVENA2指数「NAR」", "MVNNAR"},
    {"ゾラン指数「JRA」", "ZRNJRA"},
    {"ＰＬＸ指数「JRA」", "PLXJRA"},
    {"ＱＸＩ指数「JRA」", "QXIJRA"},
    {"ＱＸＩ指数「NAR」", "QXINAR"},
    {"ALGO SPEEDER", "ALG"},
    {"カツラギ", "KAT"},
    {"まとめ指数「JRA」", "FWSJRA"},
    {"まとめ指数「HOK」", "FWSHOK"},
    {"まとめ指数「IWA」", "FWSIWA"},
    {"まとめ指数「NAN」", "FWSNAN"},
    {"まとめ指数「KAN」", "FWSKAN"},
    {"まとめ指数「TOK」", "FWSTOK"},
    {"まとめ指数「HYO」", "FWSHYO"},
    {"まとめ指数「FUK」", "FWSFUK"},
    {"まとめ指数「KOC」", "FWSKOC"},
    {"まとめ指数「SAG」", "FWSSAG"},
    {"まとめ指数「BAN」", "FWSBAN"},
    {"補正入力1", "HOSEIO"},
    {"補正入力2", "HOSEIO2"},
    {"補正入力3", "HOSEIO3"},
    {"補正入力4", "HOSEIO4"},
    {"補正入力5", "HOSEIO5"},
    {"補正入力6", "HOSEIO6"},
    {"補正入力7", "HOSEIO7"},
    {"補正入力8", "HOSEIO8"},
    {"補正入力9", "HOSEIO9"},
    {"補正入力10", "HOSEIO10"},
};

TEST_F(ShippedCatalogueTest, ItemsInFileOrder) {
  ASSERT_EQ(sisu_.SisuCount(), static_cast<std::int32_t>(std::size(kItems)));
  for (std::int32_t i = 0; i < sisu_.SisuCount(); ++i) {
    std::string name, code, v3, v4;
    sisu_.GetSisuName(i, name);
    sisu_.GetSisuCode(i, code);
    sisu_.GetSisuItem3(i, v3);
    sisu_.GetSisuItem4(i, v4);
    EXPECT_EQ(name, kItems[i].name) << i;
    EXPECT_EQ(code, kItems[i].code) << i;
    EXPECT_EQ(v3, "0") << i;
    EXPECT_EQ(v4, "0") << i;
  }
}

// The file as the program reads it: Shift-JIS, every line ended by CR LF, no byte-order mark.
TEST(ShippedCatalogue, BytesAreShiftJisLines) {
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(ShippedCatalogue(), bytes));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  std::size_t lines = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\n') {
      ++lines;
      EXPECT_TRUE(at > 0 && bytes[at - 1] == '\r') << "line " << lines;
    }
  }
  EXPECT_EQ(lines, std::size(kItems));
  EXPECT_EQ(platform::Utf8ToSjis(platform::SjisToUtf8(bytes)), bytes);
  EXPECT_NE(platform::SjisToUtf8(bytes).find("馬王Ｚ（予想タイム指数）,BAOYTS,"), std::string::npos);
}

// Every day-file folder the outside-index producers and the summary-index export write has its
// item: the job codes of the downloads, the folder imports, the score import, and "FWS" with
// each area of the export.
TEST_F(ShippedCatalogueTest, EveryProducedFolderHasItsItem) {
  for (const char* code : {"MVNJRA", "MVNNAR", "ZRNJRA", "PLXJRA", "QXIJRA", "QXINAR", "ALG", "KAT", "BAOTOK",
                           "BAOYTS", "FWSJRA", "FWSHOK", "FWSIWA", "FWSNAN", "FWSKAN", "FWSTOK", "FWSHYO",
                           "FWSFUK", "FWSKOC", "FWSSAG", "FWSBAN"}) {
    EXPECT_GE(sisu_.IndexOfSisuCode(code), 0) << code;
  }
  // A download names its job by the item: the kind's name and the area.
  std::string name;
  sisu_.GetSisuName(sisu_.IndexOfSisuCode("QXINAR"), name);
  EXPECT_EQ(name, "ＱＸＩ指数「NAR」");
  std::string path;
  sisu_.GetSisuPath(sisu_.IndexOfSisuCode("MVNNAR"), "2014", "0601", path);
  EXPECT_EQ(path, (dir_.path() / "Data" / "MVNNAR" / "2014" / "0601.DAT").string());
  sisu_.GetHoseiPath(sisu_.IndexOfSisuCode("HOSEIO3"), "2014", "0601", path);
  EXPECT_EQ(path, (dir_.path() / "Data" / "Hosei" / "HOSEIO3" / "2014" / "0601.DAT").string());
}

// The lookups of the index-accuracy screen: a kind's name and a course find the course's area
// item; a name without a course gives the kind; correction inputs are found by their whole name.
TEST_F(ShippedCatalogueTest, LookupsByNameCourseAndKind) {
  struct Case {
    const char* name;
    const char* course;
    const char* code;
  };
  for (const Case& c : {Case{"MORVENA2指数", "05", "MVNJRA"}, Case{"ＱＸＩ指数", "10", "QXIJRA"},
                        Case{"まとめ指数", "05", "FWSJRA"}, Case{"まとめ指数", "44", "FWSNAN"},
                        Case{"まとめ指数", "30", "FWSHOK"}, Case{"まとめ指数", "83", "FWSBAN"},
                        Case{"まとめ指数", "55", "FWSSAG"}, Case{"ＱＸＩ指数", "", "QXI"},
                        Case{"ゾラン指数", "", "ZRN"}, Case{"補正入力1", "05", "HOSEIO"},
                        Case{"補正入力10", "", "HOSEIO10"}, Case{"補正入力", "05", ""}}) {
    std::string code;
    sisu_.GetSisuCodeByName(c.name, c.course, code);
    EXPECT_EQ(code, c.code) << c.name << " " << c.course;
  }
  std::string kind;
  sisu_.GetSisuKindCode("MORVENA2指数", kind);
  EXPECT_EQ(kind, "MVN");
  sisu_.GetSisuKindCode("ALGO SPEEDER", kind);
  EXPECT_EQ(kind, "ALG");
  sisu_.GetSisuKindCode("補正入力3", kind);
  EXPECT_EQ(kind, "HOSEIO3");
  // The kinds in file order: the two 馬王Ｚ items, MORVENA2, ゾラン, ＰＬＸ, ＱＸＩ, ALGO SPEEDER,
  // カツラギ, まとめ指数, then each correction input.
  EXPECT_EQ(sisu_.IndexOfSisuKind("MVN"), 2);
  EXPECT_EQ(sisu_.IndexOfSisuKind("QXI"), 5);
  EXPECT_EQ(sisu_.IndexOfSisuKind("FWS"), 8);
  EXPECT_EQ(sisu_.IndexOfSisuKind("HOSEIO"), 9);
  EXPECT_EQ(sisu_.IndexOfSisuKind("HOSEIO10"), 18);
}

// A generated race with its outside-index day files: with the shipped catalogue every kind the
// outside-index window offers for a slot fills its slot, MORVENA2 with the level of its line.
class ShippedCatalogueSlots : public race_test::RaceDbFixture {
 protected:
  void TearDown() override {
    Sisu = nullptr;
    RaceDbFixture::TearDown();
  }
};

TEST_F(ShippedCatalogueSlots, GeneratedRaceFillsEverySlot) {
  TempDir data{"fenlow-item-gen"};
  const gen::Manifest m = race_test::GenerateAndImportCentral(data.path(), tmp_.path() / "Data", 11, 2);
  ASSERT_FALSE(HasFailure());

  InstallCatalogue(tmp_.path());
  TSisu sisu(tmp_.path());
  sisu.LoadSisuItem();
  Sisu = &sisu;
  race_ = std::make_unique<TRace>(0, sisu.SisuCount());
  const std::array<const char*, 6> kinds = {"BAOTOK", "BAOYTS", "MVN", "ZRN", "PLX", "QXI"};
  std::array<std::string*, 6> slots = {&Config->GaibuSisu1SisuKubun, &Config->GaibuSisu2SisuKubun,
                                       &Config->GaibuSisu3SisuKubun, &Config->GaibuSisu4SisuKubun,
                                       &Config->GaibuSisu5SisuKubun, &Config->GaibuSisu6SisuKubun};
  for (std::size_t s = 0; s < 6; ++s) *slots[s] = kinds[s];

  platform::Date date;
  ASSERT_TRUE(YmdToDate(m.Cell("central", "race.date"), date));
  race_->SetRaceReset(m.Cell("central", "race.course"),
                      static_cast<std::uint8_t>(std::stoi(m.Cell("central", "race.number"))), date, 1);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  ASSERT_EQ(race_->LoadDenma(), kRaceOk);
  ASSERT_EQ(race_->LoadGaibuSisu(), kRaceOk);
  for (std::size_t s = 1; s <= 6; ++s) {
    EXPECT_EQ(race_->GaibuSisuLoaded[s], 1) << kinds[s - 1];
    EXPECT_EQ(race_->GaibuSisuLevel[s], s == 3 ? "A" : "3") << kinds[s - 1];
  }
  const int w = std::stoi(m.Cell("central", "race.winner.number"));
  for (std::size_t s = 1; s <= 6; ++s) {
    EXPECT_GE(race_->Member[static_cast<std::size_t>(w)].GaibuSisu[s], 20.0) << kinds[s - 1];
  }
}

}  // namespace
