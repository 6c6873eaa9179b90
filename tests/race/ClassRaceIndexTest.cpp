// Index files of a race: the three line layouts, matching the race's line, values that are blank,
// no numbers or out of range, scratched entries, the loaded flags and levels, the slots filled
// from the catalogue, the own index items with their estimated rates, corrections, failures.

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "race/ClassSisu.h"
#include "tests/race/RaceTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A value field of `width` characters, right-aligned.
std::string Field(const std::string& text, std::size_t width) {
  return text.size() >= width ? text.substr(0, width) : std::string(width - text.size(), ' ') + text;
}

std::string Values(const std::vector<std::string>& values, std::size_t width) {
  std::string out;
  for (const std::string& v : values) out += Field(v, width);
  return out;
}

// Layout A: 8 free characters, course, race, five characters per horse.
std::string LineA(const std::string& course, const std::string& race, const std::vector<std::string>& values,
                  const std::string& head = "20240601") {
  return head + course + race + Values(values, 5);
}
// Layout B: the level, 8 free characters, course, race, five characters per horse.
std::string LineB(char level, const std::string& course, const std::string& race,
                  const std::vector<std::string>& values) {
  return std::string(1, level) + "20240601" + course + race + Values(values, 5);
}
// Layout C: 9 free characters, course, race, four characters per horse, filled to 360.
std::string LineC(const std::string& course, const std::string& race, const std::vector<std::string>& values) {
  std::string line = "X20240601" + course + race + Values(values, 4);
  return line + std::string(360 - line.size(), ' ');
}

// Values that read as 0 (blank, no number, not finite, too large), a negative, a scratched one.
const std::vector<std::string> kMixed = {"12.5", "30", "", "abc", "nan", "1e999", "-3", "7  "};
const std::vector<double> kMixedRead = {12.5, 0, 0, 0, 0, 0, -3, 7};  // horse 2 scratched
const std::vector<int> kMixedRank = {1, 0, 3, 4, 5, 6, 7, 2};

class IndexFixture : public RaceFixture {
 protected:
  void SetUp() override {
    RaceFixture::SetUp();
    WriteFile(tmp_.path() / "Data" / "item.dat",
              {"ＫＡＴ指数「JRA」,KATJRA,x,a,b", "ＢＡＯＺ得点,BAOTOK,x,a,b", "ＫＡＴ指数「NAR」,KATNAR,x,a,b",
               "ＭＶＮ指数「JRA」,MVNJRA,x,a,b", "ＦＷ指数「JRA」,FWSJRA,x,a,b", "自作指数,OWNJRA,x,a,b"});
    sisu_ = std::make_unique<TSisu>(tmp_.path());
    sisu_->LoadSisuItem();
    Sisu = sisu_.get();
    race_ = std::make_unique<TRace>(0, Sisu->SisuCount());
    SetKey("05", 11);
    race_->TorokuTosu = 8;
    race_->Member[2].Torikeshi = 1;
  }
  void TearDown() override {
    Sisu = nullptr;
    RaceFixture::TearDown();
  }
  static void WriteFile(const fs::path& file, const std::vector<std::string>& lines) {
    fs::create_directories(file.parent_path());
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    ASSERT_TRUE(platform::WriteFileAtomically(file, platform::Utf8ToSjis(text)));
  }
  void WriteDay(const std::string& folder, const std::vector<std::string>& lines) {
    WriteFile(tmp_.path() / "Data" / folder / "2024" / "0601.DAT", lines);
  }
  // Other races before the race's line: another race of the course, the race number elsewhere.
  static std::vector<std::string> Around(const std::string& line) {
    return {LineA("05", "12", std::vector<std::string>(18, "99")), LineA("06", "11", std::vector<std::string>(18, "98")),
            line};
  }

  std::unique_ptr<TSisu> sisu_;
};

// Every fixed loader: its folder, layout, value and rank fields and loaded flag.
struct FixedCase {
  const char* name;
  const char* folder;
  char layout;
  int (*load)(TRace&);
  double _MemberInfo::*value;
  std::int32_t _MemberInfo::*rank;  // nullptr: not ranked
  std::uint8_t TRace::*loaded;
};

const FixedCase kFixedCases[] = {
    {"BaoTok", "BAOTOK", 'A', [](TRace& r) { return r.LoadSisuBAOTOK(); }, &_MemberInfo::BaoTok,
     &_MemberInfo::BaoTokRank, &TRace::BaoTokLoaded},
    {"BaoYts", "BAOYTS", 'A', [](TRace& r) { return r.LoadSisuBAOYTS(); }, &_MemberInfo::BaoYts,
     &_MemberInfo::BaoYtsRank, &TRace::BaoYtsLoaded},
    {"Mvn", "MVNJRA", 'B', [](TRace& r) { return r.LoadSisuMVN(); }, &_MemberInfo::Mvn, &_MemberInfo::MvnRank,
     &TRace::MvnLoaded},
    {"Zrn", "ZRNJRA", 'A', [](TRace& r) { return r.LoadSisuZRN(); }, &_MemberInfo::Zrn, &_MemberInfo::ZrnRank,
     &TRace::ZrnLoaded},
    {"Plx", "PLXJRA", 'A', [](TRace& r) { return r.LoadSisuPLX(); }, &_MemberInfo::Plx, &_MemberInfo::PlxRank,
     &TRace::PlxLoaded},
    {"Qxi", "QXIJRA", 'A', [](TRace& r) { return r.LoadSisuQXI(); }, &_MemberInfo::Qxi, &_MemberInfo::QxiRank,
     &TRace::QxiLoaded},
    {"Fws", "FWSJRA", 'A', [](TRace& r) { return r.LoadSisuFWS(); }, &_MemberInfo::MatomeSisu,
     &_MemberInfo::MatomeSisuRank, &TRace::MatomeSisuLoaded},
    {"ExportKat", "KATJRA", 'A', [](TRace& r) { return r.LoadExportSisu("KAT"); }, &_MemberInfo::ExportSisu, nullptr,
     &TRace::ExportSisuLoaded},
    {"ExportBaoTok", "BAOTOK", 'A', [](TRace& r) { return r.LoadExportSisu("BAOTOK"); }, &_MemberInfo::ExportSisu,
     nullptr, &TRace::ExportSisuLoaded},
};

class FixedIndexTest : public IndexFixture, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedIndexTest, ReadsRaceLine) {
  const FixedCase& c = GetParam();
  std::vector<std::string> values = kMixed;
  values.resize(18, "50");  // beyond the race's eight entries
  const std::string line = c.layout == 'B' ? LineB('2', "05", "11", values) : LineA("05", "11", values);
  WriteDay(c.folder, c.layout == 'B' ? std::vector<std::string>{LineB('1', "05", "12", kMixed), line} : Around(line));
  race_->Member[9].*c.value = 5;  // an entry past TorokuTosu is left alone
  EXPECT_EQ(c.load(*race_), kRaceOk);
  EXPECT_EQ((*race_).*c.loaded, 1);
  for (int h = 1; h <= 8; ++h) {
    EXPECT_DOUBLE_EQ(race_->Member[static_cast<std::size_t>(h)].*c.value, kMixedRead[h - 1]) << h;
    if (c.rank != nullptr) {
      EXPECT_EQ(race_->Member[static_cast<std::size_t>(h)].*c.rank, kMixedRank[h - 1]) << h;
    }
  }
  EXPECT_DOUBLE_EQ(race_->Member[9].*c.value, 5);
  EXPECT_EQ(Count(LogText(), "エラー"), 0u);
}

// No file: -902 and nothing changes. A file without the race's line: 0 with the flag 0.
TEST_P(FixedIndexTest, MissingFileOrLine) {
  const FixedCase& c = GetParam();
  (*race_).*c.loaded = 1;
  race_->Member[1].*c.value = 4;
  race_->SisuLines = {"kept"};
  EXPECT_EQ(c.load(*race_), kRaceNotFound);
  EXPECT_EQ((*race_).*c.loaded, 1);
  EXPECT_DOUBLE_EQ(race_->Member[1].*c.value, 4);
  EXPECT_EQ(race_->SisuLines, std::vector<std::string>{"kept"});
  WriteDay(c.folder, {LineA("05", "12", {"10"}), LineB('1', "04", "11", {"10"})});
  EXPECT_EQ(c.load(*race_), kRaceOk);
  EXPECT_EQ((*race_).*c.loaded, 0);
  EXPECT_EQ(race_->SisuLines.size(), 2u);
}

// A writer that cuts lines at a byte count leaves half a double-byte character at the end of a
// line (here the race's own line, after its values, and the line before it): the file is read
// all the same.
TEST_P(FixedIndexTest, LineCutInsideDoubleByteCharacter) {
  const FixedCase& c = GetParam();
  std::vector<std::string> values = {"12", "", "7"};
  const std::string line = c.layout == 'B' ? LineB('2', "05", "11", values) : LineA("05", "11", values);
  const std::string other = c.layout == 'B' ? LineB('1', "05", "12", values) : LineA("05", "12", values);
  const fs::path dir = tmp_.path() / "Data" / c.folder / "2024";
  fs::create_directories(dir);
  // "指" is 0x8E 0x77 in Shift-JIS: both lines end with its lead byte alone.
  ASSERT_TRUE(platform::WriteFileAtomically(dir / "0601.DAT", other + "\x8E\r\n" + line + std::string(110 - line.size(), ' ') + "\x8E"));
  EXPECT_EQ(c.load(*race_), kRaceOk);
  EXPECT_EQ((*race_).*c.loaded, 1);
  EXPECT_DOUBLE_EQ(race_->Member[1].*c.value, 12);
  EXPECT_DOUBLE_EQ(race_->Member[3].*c.value, 7);
  EXPECT_EQ(Count(LogText(), "エラー"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FixedIndexTest, ::testing::ValuesIn(kFixedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The area folders: local racing reads NAR and Ban'ei BAN for the partner indices, the area code
// for the summary index, NAR for the export; names in another letter case are found.
TEST_F(IndexFixture, AreaFoldersAnyCase) {
  SetKey("44", 3);
  race_->TorokuTosu = 2;
  WriteFile(tmp_.path() / "data" / "zrnnar" / "2024" / "0601.dat", {LineA("44", "03", {"8", "9"})});
  WriteDay("FWSNAN", {LineA("44", "03", {"3", "4"})});
  WriteDay("KATNAR", {LineA("44", "03", {"5", "6"})});
  EXPECT_EQ(race_->LoadSisuZRN(), kRaceOk);
  EXPECT_EQ(race_->LoadSisuFWS(), kRaceOk);
  EXPECT_EQ(race_->LoadExportSisu("KAT"), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[2].Zrn, 9);
  EXPECT_DOUBLE_EQ(race_->Member[2].MatomeSisu, 4);
  EXPECT_DOUBLE_EQ(race_->Member[2].ExportSisu, 6);
  SetKey("83", 1);
  race_->TorokuTosu = 1;
  WriteDay("PLXBAN", {LineA("83", "01", {"2"})});
  EXPECT_EQ(race_->LoadSisuPLX(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].Plx, 2);
}

// Every loader but the summary index takes the first line of the race.
TEST_F(IndexFixture, FirstLineWins) {
  WriteDay("BAOTOK", {LineA("05", "11", {"10"}), LineA("05", "11", {"20"})});
  WriteDay("KATJRA", {LineA("05", "11", {"10"}), LineA("05", "11", {"20"})});
  EXPECT_EQ(race_->LoadSisuBAOTOK(), kRaceOk);
  EXPECT_EQ(race_->LoadGaibuSisuSlot("KATJRA", 4), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].BaoTok, 10);
  EXPECT_DOUBLE_EQ(race_->Member[1].GaibuSisu[4], 10);
}

// Day files and missing index folders are remembered between races while nothing changes (the
// files and folders are dated back: a change within the last second is never trusted): a folder
// made after a miss and a day file saved again are seen by the next race.
TEST_F(IndexFixture, KeptFilesAndMissesFollowChanges) {
  int minutes = 60;
  const auto age = [&minutes](const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
    minutes -= 10;
  };
  age(tmp_.path());
  age(tmp_.path() / "Data");
  EXPECT_EQ(race_->LoadSisuBAOTOK(), kRaceNotFound);  // no folder: remembered
  EXPECT_EQ(race_->LoadSisuBAOTOK(), kRaceNotFound);
  WriteDay("BAOTOK", {LineA("05", "11", {"10"})});
  const fs::path day = tmp_.path() / "Data" / "BAOTOK" / "2024" / "0601.DAT";
  age(day);
  EXPECT_EQ(race_->LoadSisuBAOTOK(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].BaoTok, 10);
  WriteDay("BAOTOK", {LineA("05", "11", {"30"})});  // same size, a new file renamed over it
  age(day);
  EXPECT_EQ(race_->LoadSisuBAOTOK(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].BaoTok, 30);
  EXPECT_EQ(race_->SisuLines.size(), 1u);
}

// A run that keeps its data finds and reads a day's index file once for all the day's races:
// a file made or changed during the day is seen from the next day on, and every race of the
// day still finds its own line in the kept lines.
TEST_F(IndexFixture, KeptRunDataReadsADayFileOnceADay) {
  race_->KeepRunData(true);
  const platform::Date june1{std::chrono::year{2024}, std::chrono::June, std::chrono::day{1}};
  const platform::Date june2{std::chrono::year{2024}, std::chrono::June, std::chrono::day{2}};
  const auto load = [&](platform::Date day, int raceNo) {
    race_->SetRace("05", static_cast<std::uint8_t>(raceNo), day);
    race_->Member[1].BaoTok = -1;
    return race_->LoadSisuBAOTOK();
  };
  EXPECT_EQ(load(june1, 11), kRaceNotFound);
  WriteDay("BAOTOK", Around(LineA("05", "11", {"10"})));
  EXPECT_EQ(load(june1, 11), kRaceNotFound);

  const fs::path day2 = tmp_.path() / "Data" / "BAOTOK" / "2024" / "0602.DAT";
  WriteFile(day2, Around(LineA("05", "11", {"20"})));
  EXPECT_EQ(load(june2, 11), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].BaoTok, 20);
  WriteFile(day2, {LineA("05", "11", {"30"})});
  EXPECT_EQ(load(june2, 12), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].BaoTok, 99);
  EXPECT_EQ(load(june2, 11), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].BaoTok, 20);

  EXPECT_EQ(load(june1, 11), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].BaoTok, 10);
  EXPECT_EQ(load(june2, 11), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].BaoTok, 30);
}

// The summary index: the last of two lines of the race wins, and the ranks are made also when
// no line holds the race.
TEST_F(IndexFixture, FwsLastLineWinsAndRanks) {
  race_->TorokuTosu = 3;
  race_->Member[2].Torikeshi = 0;
  WriteDay("FWSJRA", {LineA("05", "11", {"10", "20", "30"}), LineA("05", "11", {"3", "2", "1"})});
  EXPECT_EQ(race_->LoadSisuFWS(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[1].MatomeSisu, 3);
  EXPECT_EQ(race_->Member[1].MatomeSisuRank, 1);
  EXPECT_EQ(race_->Member[3].MatomeSisuRank, 3);
  WriteDay("FWSJRA", {LineA("05", "12", {"1", "2", "3"})});
  race_->Member[1].MatomeSisu = 1;
  race_->Member[3].MatomeSisu = 9;
  EXPECT_EQ(race_->LoadSisuFWS(), kRaceOk);
  EXPECT_EQ(race_->MatomeSisuLoaded, 0);
  EXPECT_EQ(race_->Member[3].MatomeSisuRank, 1);
}

// A line cut after its values (123 characters) and a line with double-byte text before them,
// whose positions count the bytes of its Shift-JIS form.
TEST_F(IndexFixture, ShortAndDoubleByteLines) {
  race_->TorokuTosu = 18;
  race_->Member[2].Torikeshi = 0;
  std::vector<std::string> values(18, "1");
  values[17] = "18";
  std::string cut = LineA("05", "11", values);
  ASSERT_EQ(cut.size(), 102u);
  WriteDay("BAOTOK", {cut.substr(0, 101)});
  EXPECT_EQ(race_->LoadSisuBAOTOK(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[18].BaoTok, 1);  // "   1" of "   18" cut
  WriteDay("BAOYTS", {LineA("05", "11", values, "指数補正")});
  EXPECT_EQ(race_->LoadSisuBAOYTS(), kRaceOk);
  EXPECT_DOUBLE_EQ(race_->Member[18].BaoYts, 18);
}

// Slots: items whose code or kind is the slot's kind, in catalogue order; the later item that
// holds the race decides (an all-zero line: flag 0, level kept); MVN lines give their level.
TEST_F(IndexFixture, SlotsFromCatalogue) {
  Config->GaibuSisu1SisuKubun = "KAT";
  Config->GaibuSisu2SisuKubun = "BAOTOK";
  Config->GaibuSisu3SisuKubun = "MVN";
  Config->GaibuSisu4SisuKubun = "";
  Config->GaibuSisu5SisuKubun = "FWS";  // not a kind read into slots
  Config->GaibuSisu6SisuKubun = "KATJRA";
  WriteDay("KATJRA", Around(LineA("05", "11", kMixed)));
  WriteDay("KATNAR", {LineA("05", "11", {"0", "", "0"})});
  WriteDay("BAOTOK", {LineA("05", "11", {"1", "2", "3", "4", "5", "6", "7", "8"})});
  WriteDay("MVNJRA", {LineB('2', "05", "11", {"9", "9", "9"})});
  WriteDay("FWSJRA", {LineA("05", "11", {"9", "9", "9"})});
  for (_MemberInfo& m : race_->Member) m.GaibuSisu[4] = m.GaibuSisu[5] = -1;
  EXPECT_EQ(race_->LoadGaibuSisu(), kRaceOk);
  const std::array<int, 7> loaded = {0, 0, 1, 1, 0, 0, 1};
  const std::array<const char*, 7> level = {"", "3", "3", "2", "", "", "3"};
  for (std::size_t s = 1; s <= 6; ++s) {
    EXPECT_EQ(race_->GaibuSisuLoaded[s], loaded[s]) << s;
    EXPECT_EQ(race_->GaibuSisuLevel[s], level[s]) << s;
  }
  for (int h = 1; h <= 8; ++h) {
    const _MemberInfo& m = race_->Member[static_cast<std::size_t>(h)];
    EXPECT_DOUBLE_EQ(m.GaibuSisu[1], 0) << h;
    EXPECT_DOUBLE_EQ(m.GaibuSisu[2], h == 2 ? 0 : h) << h;
    EXPECT_DOUBLE_EQ(m.GaibuSisu[3], h == 1 || h == 3 ? 9 : 0) << h;
    EXPECT_DOUBLE_EQ(m.GaibuSisu[5], -1) << h;
    EXPECT_DOUBLE_EQ(m.GaibuSisu[6], kMixedRead[static_cast<std::size_t>(h - 1)]) << h;
    EXPECT_EQ(m.GaibuSisuRank[6], kMixedRank[static_cast<std::size_t>(h - 1)]) << h;
    EXPECT_EQ(m.GaibuSisuRank[2], h == 2 ? 0 : 9 - h - (h < 2 ? 1 : 0)) << h;
    EXPECT_EQ(m.GaibuSisuRank[4], 0) << h;
  }
}

// Slot loads answer -902 for no file or no line, and log a failure.
TEST_F(IndexFixture, SlotResultsAndFailure) {
  EXPECT_EQ(race_->LoadGaibuSisuSlot("KATJRA", 1), kRaceNotFound);
  WriteDay("KATJRA", {LineA("05", "12", {"5"})});
  EXPECT_EQ(race_->LoadGaibuSisuSlot("KATJRA", 1), kRaceNotFound);
  EXPECT_EQ(race_->LoadGaibuSisuSlot("../KATJRA", 1), kRaceNotFound);
  EXPECT_EQ(race_->LoadGaibuSisuSlot("KATJRA", 7), kRaceFailure);
  EXPECT_EQ(race_->SubLoadSisuMVNFormat("MVNJRA", 0), kRaceFailure);
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "処理 : RaceClass - 補正入力系の指数ファイル読込\r\n内容 : 開催日 = 2024/06/01"), 1u);
  EXPECT_EQ(Count(log, "処理 : RaceClass - SubLoadSisuMVNFormatの指数ファイル読込"), 1u);
}

// Own index items: values kept for scratched entries, the estimated rates as fixed point, horses
// past 18 get 0 in a race of 24; correction inputs replace the values.
TEST_F(IndexFixture, OwnItemAndCorrection) {
  race_->TorokuTosu = kMaxUma;
  std::vector<std::string> values;
  for (int h = 1; h <= 18; ++h) values.push_back(std::to_string(30 + h));
  WriteDay("OWNJRA", {LineC("05", "12", values), LineC("05", "11", values)});
  for (int h = 19; h <= kMaxUma; ++h) race_->Member[static_cast<std::size_t>(h)].SisuValue[5] = 7;
  EXPECT_EQ(race_->LoadSisuFile(5), kRaceOk);
  EXPECT_EQ(race_->SisuLoaded[5], 1);
  EXPECT_EQ(race_->ShussoTosu, kMaxUma - 1);
  std::int64_t total = 0;
  for (int h = 1; h <= kMaxUma; ++h) {
    const _MemberInfo& m = race_->Member[static_cast<std::size_t>(h)];
    EXPECT_DOUBLE_EQ(m.SisuValue[5], h <= 18 ? 30 + h : 0) << h;
    EXPECT_EQ(m.SisuRitsu[5], std::llround(race_->TanshoRitsu[static_cast<std::size_t>(h - 1)] * 10000)) << h;
    if (m.Torikeshi == 0) total += m.SisuRitsu[5];
  }
  EXPECT_EQ(total, 1000000);
  EXPECT_GT(race_->Member[18].SisuRitsu[5], race_->Member[1].SisuRitsu[5]);

  WriteFile(tmp_.path() / "Data" / "Hosei" / "OWNJRA" / "2024" / "0601.DAT", {LineA("05", "11", {"1.5", "2.5"})});
  EXPECT_EQ(race_->LoadHoseiFile(5), kRaceOk);
  EXPECT_EQ(race_->HoseiLoaded[5], 1);
  EXPECT_DOUBLE_EQ(race_->Member[2].HoseiValue[5], 2.5);
  EXPECT_DOUBLE_EQ(race_->Member[2].SisuValue[5], 2.5);
  EXPECT_DOUBLE_EQ(race_->Member[3].SisuValue[5], 0);
  EXPECT_EQ(Count(LogText(), "エラー"), 0u);
}

// Own items: -902 without file or line; an index outside the race's arrays is a logged failure.
TEST_F(IndexFixture, OwnItemResults) {
  EXPECT_EQ(race_->LoadSisuFile(5), kRaceNotFound);
  EXPECT_EQ(race_->LoadHoseiFile(5), kRaceNotFound);
  WriteDay("OWNJRA", {LineC("05", "10", {"50"})});
  EXPECT_EQ(race_->LoadSisuFile(5), kRaceNotFound);
  EXPECT_EQ(race_->SisuLoaded[5], 0);
  EXPECT_EQ(race_->LoadSisuFile(6), kRaceFailure);
  EXPECT_EQ(race_->LoadHoseiFile(-1), kRaceFailure);
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "処理 : RaceClass - 指数ファイル読込\r\n"), 1u);
  EXPECT_EQ(Count(log, "処理 : RaceClass - 補正入力ファイル読込　インデックス指定"), 1u);
  EXPECT_EQ(Count(log, "レース番号 = 11\r\n詳細 : range error"), 2u);
}

// An entry count above 24 (a damaged header) never indexes past the 24 entries: the loaders,
// the estimate and the rankings work on horses 1 .. 24.
TEST_F(IndexFixture, TorokuTosu99) {
  race_->TorokuTosu = 99;
  WriteDay("BAOTOK", {LineA("05", "11", std::vector<std::string>(18, "6"))});
  WriteDay("OWNJRA", {LineC("05", "11", std::vector<std::string>(18, "60"))});
  EXPECT_EQ(race_->LoadSisuBAOTOK(), kRaceOk);
  EXPECT_EQ(race_->LoadSisuFile(5), kRaceOk);
  EXPECT_EQ(race_->TanshoRitsu.size(), static_cast<std::size_t>(kMaxUma));
  EXPECT_EQ(race_->ShussoTosu, kMaxUma - 1);
  EXPECT_EQ(race_->Member[24].BaoTokRank, 23);
  EXPECT_EQ(race_->Member[18].BaoTokRank, 17);
  EXPECT_EQ(race_->Member[2].BaoTokRank, 0);
  race_->RankYosoSisu();
  EXPECT_EQ(race_->Member[24].YosoSisuRank, 23);
}

}  // namespace
