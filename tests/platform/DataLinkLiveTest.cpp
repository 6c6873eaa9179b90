// A live open under a moving clock: each record appears once its announcement time has come,
// results with their race's post time, entries from their creation date.
#include "platform/DataLinkLive.h"

#include <gtest/gtest.h>

#include "platform/DataLink.h"
#include "tests/support/TempDir.h"

namespace {

using platform::LiveRecordsAnnouncedBy;
using platform::MakeDateTime;

// A record of `kind` and data kind `dataKind` created on 2024-12-22 for Nakayama R11 of that
// day, `length` bytes with its CR LF; `at` puts `text` at a 1-based position.
std::string Record(const char* kind, char dataKind, std::size_t length,
                   std::initializer_list<std::pair<std::size_t, const char*>> at = {}) {
  std::string r = std::string(kind) + dataKind + "20241222" + "20241222" + "06" + "05" + "08" + "11";
  r.resize(length - 2, ' ');
  for (const auto& [pos, text] : at) r.replace(pos - 1, std::string_view(text).size(), text);
  return r + "\r\n";
}

TEST(DataLinkLive, EachKindIsServedFromItsAnnouncement) {
  const std::string raEntries = Record("RA", '2', 1272, {{874, "1540"}});
  const std::string raResult = Record("RA", '7', 1272, {{874, "1540"}});
  const std::string seResult = Record("SE", '7', 555);
  const std::string hr = Record("HR", '1', 719);
  const std::string o1Morning = Record("O1", '1', 962, {{28, "12221000"}});
  const std::string o1Final = Record("O1", '3', 962, {{28, "12221540"}});
  const std::string we = Record("WE", '1', 42, {{26, "12220830"}});
  const std::string jc = Record("JC", '1', 161, {{28, "12220930"}});
  const std::string tc = Record("TC", '1', 45, {{28, "12221015"}});
  const std::string dm = Record("DM", '3', 303, {{28, "1510"}});
  const std::string shortOne = "RA1\r\n";
  const std::string file = shortOne + raEntries + raResult + seResult + hr + o1Morning + o1Final + we + jc + tc + dm;
  struct Case {
    int hour, minute;
    std::string served;
  } const cases[] = {
      {0, 0, shortOne + raEntries},
      {8, 30, shortOne + raEntries + we},
      {9, 59, shortOne + raEntries + we + jc},
      {10, 15, shortOne + raEntries + o1Morning + we + jc + tc},
      {15, 39, shortOne + raEntries + o1Morning + we + jc + tc + dm},
      {15, 40, file},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LiveRecordsAnnouncedBy(file, MakeDateTime(2024, 12, 22, c.hour, c.minute)), c.served)
        << c.hour << ":" << c.minute;
  }
  // A day before: only what has no time of its own; an announcement of 31 December of a race in
  // January is of the year before.
  EXPECT_EQ(LiveRecordsAnnouncedBy(file, MakeDateTime(2024, 12, 21, 23, 59)), shortOne);
  std::string january = Record("O1", '1', 962, {{28, "12311800"}});
  january.replace(11, 8, "20250105");
  EXPECT_EQ(LiveRecordsAnnouncedBy(january, MakeDateTime(2024, 12, 31, 18, 0)), january);
  // A result whose race has no RA in the file is served (nothing tells when it came).
  EXPECT_EQ(LiveRecordsAnnouncedBy(hr, MakeDateTime(2024, 12, 22, 0, 0)), hr);
}

TEST(DataLinkLive, TheLiveOpenFollowsTheClock) {
  TempDir tmp{"fenlow-live"};
  const auto root = tmp.path() / "jv";
  const std::string morning = Record("O1", '1', 962, {{28, "12221000"}});
  const std::string final = Record("O1", '3', 962, {{28, "12221540"}});
  std::filesystem::create_directories(root / "rt" / "0B30");
  {
    std::ofstream(root / "rt" / "0B30" / "202412220611.txt", std::ios::binary) << morning << final;
  }
  platform::DataLink link(platform::DataLinkFlavour::Central, root);
  ASSERT_EQ(link.Init("UNKNOWN"), platform::kLinkOk);
  platform::Clock::SetNowForTest(MakeDateTime(2024, 12, 22, 9, 59));
  EXPECT_EQ(link.RTOpen("0B30", "202412220611"), platform::kLinkNoData);
  platform::Clock::SetNowForTest(MakeDateTime(2024, 12, 22, 10, 0));
  ASSERT_EQ(link.RTOpen("0B30", "202412220611"), platform::kLinkOk);
  std::string record, name;
  EXPECT_EQ(link.Read(record, name), static_cast<int>(morning.size()));
  EXPECT_EQ(record, morning);
  EXPECT_EQ(link.Read(record, name), platform::kLinkNoData);
  link.Close();
  platform::Clock::SetNowForTest(MakeDateTime(2024, 12, 22, 15, 45));
  ASSERT_EQ(link.RTOpen("0B30", "202412220611"), platform::kLinkOk);
  EXPECT_EQ(link.Read(record, name), static_cast<int>(morning.size()));
  EXPECT_EQ(link.Read(record, name), static_cast<int>(final.size()));
  EXPECT_EQ(record, final);
  EXPECT_EQ(link.CurrentReadFileSize(), static_cast<std::int64_t>(morning.size() + final.size()));
  platform::Clock::ReleaseForTest();
}

}  // namespace
