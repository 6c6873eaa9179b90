// The Access reader on a Jet 4 file written for the test.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/AccessDatabase.h"
#include "tests/support/JetTestFile.h"
#include "tests/support/TempDir.h"

namespace {

TEST(AccessDatabase, ReadsTheRowsOfATableAsTexts) {
  TempDir dir;
  const auto file = dir / "test.mdb";
  jet4::Table table{"出走馬T",
                    {{"競走コード", jet4::kText}, {"馬番", jet4::kInt}, {"年月日", jet4::kDateTime},
                     {"得点", jet4::kDouble}},
                    {}};
  table.rows.push_back({jet4::Text("124050105011"), jet4::Int(3), jet4::Date(2024, 5, 1), jet4::Double(52.25)});
  table.rows.push_back({jet4::Text("ｶﾅ漢字"), std::nullopt, jet4::Date(1999, 12, 31), std::nullopt});
  jet4::WriteDatabase(file, {table});

  platform::AccessDatabase db;
  ASSERT_TRUE(db.Open(file));
  EXPECT_TRUE(db.HasTable("出走馬T"));
  EXPECT_FALSE(db.HasTable("出走馬"));
  const auto rows = db.ReadRows("出走馬T", {"馬番", "競走コード", "年月日", "得点"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "3");
  EXPECT_EQ(rows[0][1], "124050105011");
  EXPECT_EQ(rows[0][2], "2024/05/01 00:00:00");
  EXPECT_EQ(std::stod(*rows[0][3]), 52.25);
  EXPECT_EQ(rows[1][1], "ｶﾅ漢字");
  EXPECT_FALSE(rows[1][0].has_value());
  EXPECT_FALSE(rows[1][3].has_value());
  EXPECT_EQ(rows[1][2], "1999/12/31 00:00:00");
  EXPECT_THROW(db.ReadRows("出走馬T", {"馬番", "着順"}), platform::AccessDatabaseError);
  EXPECT_THROW(db.ReadRows("レースT", {"馬番"}), platform::AccessDatabaseError);
}

TEST(AccessDatabase, AFileThatIsNoJetDatabaseDoesNotOpen) {
  TempDir dir;
  for (const std::string& bytes : {std::string("not a database"), std::string(8192, '\x01'), std::string()}) {
    std::ofstream(dir / "x.mdb", std::ios::binary) << bytes;
    platform::AccessDatabase db;
    EXPECT_FALSE(db.Open(dir / "x.mdb"));
  }
  platform::AccessDatabase db;
  EXPECT_FALSE(db.Open(dir / "missing.mdb"));
  EXPECT_FALSE(db.Open(dir.path()));
}

}  // namespace
