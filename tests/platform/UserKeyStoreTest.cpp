/*
 * Drives UserKeyStore against a real file in a temporary folder and checks both what its calls
 * return and what ends up on disk: permissions, exact bytes and the lines set aside. OpenKey must
 * succeed before values can be read; OpenKey(true) may create the folder and file, OpenKey(false)
 * only finds them. Persistence is checked by opening a further store on the same folder, so the
 * answers come from the file and not from the first store's memory.
 */
#include "platform/UserKeyStore.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class UserKeyStoreTest : public ::testing::Test {
 protected:
  TempDir tmp_{"fenlow-keys"};

  // The 07777 mask drops the file type bits, so folders and files compare against plain permission
  // values. A failed stat is reported with the path and gives 0, as st starts zeroed.
  static unsigned Mode(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }

  fs::path root_ = tmp_.path();
  // Declared after tmp_ and root_, since members initialise in declaration order. The fixture does
  // not create "config", so OpenKey(true) has to make both levels.
  fs::path folder_ = root_ / "config" / "fenlow";
};

TEST_F(UserKeyStoreTest, AMissingKeyOpensOnlyWhenItMayBeCreated) {
  UserKeyStore store(folder_);
  EXPECT_FALSE(store.OpenKey(false));
  EXPECT_FALSE(fs::exists(folder_));
  // Without an open key a read throws, whereas an absent string in an open key reads as "" below.
  EXPECT_THROW(store.ReadString("MiradelID"), UserKeyStoreError);

  ASSERT_TRUE(store.OpenKey(true));
  EXPECT_TRUE(fs::exists(store.FilePath()));
  EXPECT_EQ(Mode(folder_), 0700u);
  EXPECT_EQ(Mode(store.FilePath()), 0600u);
  EXPECT_EQ(store.ReadString("MiradelID"), "");
  EXPECT_EQ(store.GetValueType("MiradelID"), UserValueType::None);

  UserKeyStore again(folder_);
  EXPECT_TRUE(again.OpenKey(false));
}

TEST_F(UserKeyStoreTest, TypedValuesSurviveAReopenWithAnyBytesAndNamesIgnoreCase) {
  // The explicit length is needed: the data starts with a NUL, which would end a plain C string at
  // once. Line breaks would split an ini line if stored raw.
  const std::string bytes("\0\r\n=[x]\xFF\x81", 8);
  {
    UserKeyStore store(folder_);
    ASSERT_TRUE(store.OpenKey(true));
    store.WriteString("MiradelID", "会員ID =\"x\" ");
    store.WriteString("Empty", "");
    store.WriteBinary("Blob", bytes);
    store.WriteInteger("Count", -42);
    store.WriteString("miradelid", "上書き");  // the same value, another spelling
  }
  EXPECT_EQ(Mode(folder_ / UserKeyStore::kFileName), 0600u);

  UserKeyStore store(folder_);
  ASSERT_TRUE(store.OpenKey(false));
  EXPECT_EQ(store.GetValueType("MIRADELID"), UserValueType::String);
  EXPECT_EQ(store.ReadString("MiradelID"), "上書き");
  EXPECT_TRUE(store.ValueExists("Empty"));
  EXPECT_EQ(store.ReadString("Empty"), "");
  EXPECT_EQ(store.GetValueType("blob"), UserValueType::Binary);
  EXPECT_EQ(store.ReadBinary("Blob"), bytes);
  EXPECT_EQ(store.GetValueType("Count"), UserValueType::Integer);
  EXPECT_EQ(store.ReadInteger("count"), -42);

  EXPECT_TRUE(store.DeleteValue("BLOB"));
  EXPECT_FALSE(store.DeleteValue("Blob"));
  // The first store is still alive here, so the deletion must have reached the file without
  // waiting for its destructor.
  UserKeyStore reread(folder_);
  ASSERT_TRUE(reread.OpenKey(false));
  EXPECT_FALSE(reread.ValueExists("Blob"));
  EXPECT_TRUE(reread.ValueExists("Count"));
}

TEST_F(UserKeyStoreTest, AValueOfAnotherTypeIsAnErrorTheCallerSees) {
  UserKeyStore store(folder_);
  ASSERT_TRUE(store.OpenKey(true));
  store.WriteBinary("IPATCODE1", "secret-bytes");
  store.WriteInteger("Count", 1);
  try {
    store.ReadString("IPATCODE1");
    FAIL() << "a binary value read as a string";
  } catch (const UserKeyStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("IPATCODE1"), std::string::npos);
    EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << "no contents in messages";
  }
  EXPECT_THROW(store.ReadBinary("Count"), UserKeyStoreError);
  EXPECT_THROW(store.ReadInteger("IPATCODE1"), UserKeyStoreError);
  // A missing integer throws, unlike a missing string, which reads as "".
  EXPECT_THROW(store.ReadInteger("Missing"), UserKeyStoreError);
}

// One damaged line costs its own value only: damaged values read as missing, the values after
// them still read, and the next write keeps the damaged lines aside in "registry.ini.bad" and
// saves the file without them. Nothing is written while the key is only read.
TEST_F(UserKeyStoreTest, DamagedLinesReadAsMissingAndAreKeptAsideOnWrite) {
  fs::create_directories(folder_);
  const std::string good = "D=string:" + std::string("YWJj") + "\r\nE=integer:7\r\n";
  const std::string bytes = "[Software\\Fenlow]\r\nA=string:***\r\nB=what:x\r\nC=integer:12x\r\n"
                            "IPATCODE2=string:YW\x81Jj\r\n\x81\x81garbage\r\nF=integer:99999999999\r\n" + good;
  { std::ofstream(folder_ / UserKeyStore::kFileName, std::ios::binary) << bytes; }
  UserKeyStore store(folder_);
  ASSERT_TRUE(store.OpenKey(false));
  EXPECT_EQ(store.DamagedValues(), (std::vector<std::string>{"A", "B", "C", "IPATCODE2", "line 6", "F"}));
  for (const char* name : {"A", "B", "C", "IPATCODE2", "F"}) {
    EXPECT_FALSE(store.ValueExists(name)) << name;
    EXPECT_EQ(store.GetValueType(name), UserValueType::None) << name;
  }
  EXPECT_EQ(store.ReadString("A"), "");
  EXPECT_EQ(store.ReadString("D"), "abc");
  EXPECT_EQ(store.ReadInteger("E"), 7);
  std::string onDisk;
  { std::ifstream in(folder_ / UserKeyStore::kFileName, std::ios::binary); onDisk.assign(std::istreambuf_iterator<char>(in), {}); }
  EXPECT_EQ(onDisk, bytes);
  EXPECT_FALSE(fs::exists(folder_ / UserKeyStore::kDamagedFileName));

  store.WriteString("A", "new");
  std::string aside;
  { std::ifstream in(folder_ / UserKeyStore::kDamagedFileName, std::ios::binary); aside.assign(std::istreambuf_iterator<char>(in), {}); }
  // The damaged lines keep their file order and exact bytes, A's included although A has just been
  // given a new value.
  EXPECT_EQ(aside, "A=string:***\r\nB=what:x\r\nC=integer:12x\r\nIPATCODE2=string:YW\x81Jj\r\n\x81\x81garbage\r\n"
                   "F=integer:99999999999\r\n");
  EXPECT_EQ(Mode(folder_ / UserKeyStore::kDamagedFileName), 0600u);
  UserKeyStore again(folder_);
  ASSERT_TRUE(again.OpenKey(false));
  EXPECT_TRUE(again.DamagedValues().empty());
  EXPECT_EQ(again.ReadString("A"), "new");
  EXPECT_EQ(again.ReadString("D"), "abc");
  EXPECT_EQ(again.ReadInteger("E"), 7);

  // A folder in the file's place cannot be read: that stays an error.
  fs::remove(folder_ / UserKeyStore::kFileName);
  fs::create_directory(folder_ / UserKeyStore::kFileName);
  UserKeyStore folder(folder_);
  // Unlike a missing file, for which OpenKey(false) returns false.
  EXPECT_THROW(folder.OpenKey(false), UserKeyStoreError);
}

}  // namespace
