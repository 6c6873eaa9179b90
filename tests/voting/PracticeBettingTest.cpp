// The practice betting service against a small race database and the test clock.

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "core/DatabaseSchema.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DataProtection.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/PracticeBetting.h"

using namespace platform;
using platform::practice::Code;

namespace {

// Bitmap of 18 (or 24) characters with the given numbers set.
std::string Flags(std::initializer_list<int> numbers, std::size_t width = 18) {
  // Position n-1 holds number n, so Flags({3}) starts "0010". Each number must lie between 1 and
  // the width, because nothing here checks it before the write.
  std::string s(width, '0');
  for (int n : numbers) s[static_cast<std::size_t>(n - 1)] = '1';
  return s;
}

// IPAT line: 0, mmdd, course, race, method, bet type, three places, units, 0, マルチ.
std::string Ipat(const char* course, int race, char method, int type, const std::string& p1, const std::string& p2,
                 const std::string& p3, int units, const char* mmdd = "0505") {
  // The head is 11 characters: 0, four for the date, two for the course, two for the race, then
  // method and type. With three places of 18, five digits of units and "00" the whole line comes
  // to 72 characters, so its last character is at index 71.
  char head[16];
  std::snprintf(head, sizeof head, "0%s%s%02d%c%d", mmdd, course, race, method, type);
  char tail[8];
  std::snprintf(tail, sizeof tail, "%05d", units);
  return head + p1 + p2 + p3 + tail + "00";
}

// Rakuten line: 0, mmdd, course, race, bet type (nine kinds), method, three places of 24, units.
std::string Rakuten(const char* course, int race, int type, char method, const std::string& p1, const std::string& p2,
                    const std::string& p3, int units) {
  char head[16];
  std::snprintf(head, sizeof head, "00505%s%02d%d%c", course, race, type, method);
  char tail[8];
  std::snprintf(tail, sizeof tail, "%05d", units);
  return head + p1 + p2 + p3 + tail + "00";
}

// An unused place still has to be written as a full row of zeros, since a line is read by position
// and a shorter place would shift the units.
const std::string kNone = Flags({});
const std::string kNone24 = Flags({}, 24);

// Each test gets its own temporary directory with a race database, an accounts file and a key
// directory. The service keeps its state in files there, so a test can replace the service object,
// edit a file between calls and look at what the next call makes of it. The clock is set by hand
// because closing times, ledger stamps and the day of the balance all depend on it.
class PracticeBettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // At noon R1, with its post time of 12:00, is already closed while the other three races are
    // still on sale.
    Clock::SetNowForTest(MakeDateTime(2024, 5, 5, 12, 0));
    Database db;
    db.Open(RaceDb(), DbOpenMode::CreateIfMissing);
    for (const std::string& sql : CreateStatements(DatabaseKind::Race)) db.Execute(sql);
    // Tokyo R11 at 15:40 with ten runners, horse 10 scratched; R2 at 16:00 with four runners;
    // R1 at 12:00 (closed at 11:59); Oi R10 at 20:10 with twelve runners (local).
    AddRace(db, "05", 11, "1540", 10, {10});
    AddRace(db, "05", 2, "1600", 4, {});
    AddRace(db, "05", 1, "1200", 10, {});
    AddRace(db, "44", 10, "2010", 12, {});
    db.Close();
    // The secrets start out as plain text, which the service replaces with protected values once
    // it has read them. Rakuten2 has no limit of its own.
    WriteFile(dir_ / "Betting" / "accounts.ini",
              "[IPAT1]\r\nInetId=ABCD1234\r\nKanyushaNo=12345678\r\nPin=1234\r\nPars=5678\r\nLimit=10000\r\n"
              "Count=100\r\n[Rakuten1]\r\nId=raku1\r\nPassword=pw-one\r\nPin=4321\r\nLimit=5000\r\n"
              "[Rakuten2]\r\nId=raku2\r\nPassword=pw-two\r\nPin=9999\r\n");
  }
  // The test clock outlives the fixture, so it has to be released or later tests would go on
  // running at the time set here.
  void TearDown() override { Clock::ReleaseForTest(); }

  static void AddRace(Database& db, const char* course, int race, const char* post, int runners,
                      std::initializer_list<int> scratched) {
    db.Prepare("INSERT INTO \"レース詳細\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"発走時刻\") "
               "VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, "2024-05-05").Bind(2, course).Bind(3, race).Bind(4, post).Run();
    for (int h = 1; h <= runners; ++h) {
      int ijo = 0;
      // Once a scratched number matches, ijo stays 1 for the rest of the loop, so the order of the
      // list does not matter.
      for (int s : scratched) ijo = s == h ? 1 : ijo;
      // The frame (h + 1) / 2 puts two horses in each: 1 and 2 in frame 1, 3 and 4 in frame 2, up
      // to 11 and 12 in frame 6.
      db.Prepare("INSERT INTO \"馬毎レース情報\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬番\", "
                 "\"枠番\", \"異常区分コード\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
          .Bind(1, "2024-05-05").Bind(2, course).Bind(3, race).Bind(4, h).Bind(5, (h + 1) / 2).Bind(6, ijo).Run();
    }
  }

  static void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // service reads it. Binary mode keeps the CR LF pairs as given, and an existing file is
    // replaced.
    std::ofstream(file, std::ios::binary) << text;
  }

  std::filesystem::path RaceDb() const { return dir_ / "race.mdb"; }
  // Every call builds a new service over the same directory, which stands for a restart of the
  // program: only what is in the files carries over from the earlier one.
  PracticeBetting Service() { return PracticeBetting(dir_ / "Betting", {RaceDb()}, dir_ / "key"); }

  std::vector<std::string> LedgerLines() const {
    std::string bytes;
    // The result is not checked, as a missing ledger simply leaves no bytes and so gives an empty
    // list. Tests count on this after a refused bet or after removing the file.
    ReadWholeFile(dir_ / "Betting" / "ledger.csv", bytes);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
      // Expects CR LF after every line, the last one included, as the service writes them. A
      // ledger edited to other line ends must not be read through this helper.
      const std::size_t end = bytes.find("\r\n", start);
      lines.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // These match the IPAT1 section written in SetUp; a change to one needs the same change in the
  // other.
  const IpatCodes codes_{"ABCD1234", "12345678", "1234", "5678"};
  TempDir dir_;
};

// The expected answer to a single line: code is the return value, bought the yen sold at 100 yen a
// unit, so two units give 200.
struct LineCase {
  const char* name;
  std::string line;
  std::int32_t code;
  std::int32_t bought;
};

// Refused lines must leave both the amount and the ledger untouched. The rows go through one
// reason each, and the last two show that the amount follows the number of combinations: first 1,
// second 2, third 3, 4 or 5 gives three points, 300 yen.
TEST_F(PracticeBettingTest, OneLineSales) {
  const std::string win3 = Ipat("05", 11, '0', 1, Flags({3}), kNone, kNone, 2);
  const LineCase cases[] = {
      {"accepted", win3, 0, 200},
      {"closed", Ipat("05", 1, '0', 1, Flags({3}), kNone, kNone, 1), Code(15, 799), 0},
      {"fukusho 4 runners", Ipat("05", 2, '0', 2, Flags({3}), kNone, kNone, 1), Code(15, 602), 0},
      {"wakuren 4 runners", Ipat("05", 2, '0', 3, Flags({1}), Flags({2}), kNone, 1), Code(15, 602), 0},
      {"scratched", Ipat("05", 11, '0', 1, Flags({10}), kNone, kNone, 1), Code(15, 607), 0},
      {"unknown horse", Ipat("05", 11, '0', 1, Flags({12}), kNone, kNone, 1), Code(15, 606), 0},
      {"no units", Ipat("05", 11, '0', 1, Flags({3}), kNone, kNone, 0), Code(15, 810), 0},
      {"no race", Ipat("05", 12, '0', 1, Flags({3}), kNone, kNone, 1), Code(15, 604), 0},
      {"no meeting", Ipat("06", 11, '0', 1, Flags({3}), kNone, kNone, 1), Code(15, 601), 0},
      {"local course", Ipat("44", 10, '0', 1, Flags({3}), kNone, kNone, 1), Code(15, 601), 0},
      {"bad line", win3.substr(0, 71) + "7", Code(15, 699), 0},
      {"two horses win", Ipat("05", 11, '0', 1, Flags({3, 4}), kNone, kNone, 1), Code(15, 609), 0},
      {"umaren 1-3", Ipat("05", 11, '0', 4, Flags({1}), Flags({3}), kNone, 1), 0, 100},
      {"sanrentan nagashi", Ipat("05", 11, '6', 8, Flags({1}), Flags({2}), Flags({3, 4, 5}), 1), 0, 300},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The spent amount and count come from the ledger, so removing it gives each row the full
    // limit again.
    std::filesystem::remove(dir_ / "Betting" / "ledger.csv");
    PracticeBetting service = Service();
    BetVoteResult out;
    EXPECT_EQ(service.IPATBet(codes_, c.line, 0, out), c.code);
    EXPECT_EQ(out.KonyuKingaku, c.bought);
    // Message has one character per line sent, 0 for sold and 1 for refused.
    EXPECT_EQ(out.Message, c.code == 0 ? "0" : "1");
    EXPECT_EQ(LedgerLines().size(), c.code == 0 ? 1u : 0u);
  }
}

TEST_F(PracticeBettingTest, LedgerLineBeforeAnswer) {
  // The last second of sales for the 15:40 race, which closes at 15:39:00.
  Clock::SetNowForTest(MakeDateTime(2024, 5, 5, 15, 38, 59));
  PracticeBetting service = Service();
  BetVoteResult out;
  ASSERT_EQ(service.IPATBet(codes_, Ipat("05", 11, '0', 4, Flags({3}), Flags({1}), kNone, 3), 1, out), 0);
  // 3 units cost 300 yen, leaving 9,700 of 10,000, and one line uses up one of the 100 allowed.
  EXPECT_EQ(out.Gendogaku, 9700);
  EXPECT_EQ(out.KonyuKanouKensu, 99);
  ASSERT_EQ(LedgerLines().size(), 1u);
  // The places stay in the order they were sent, 3 before 1, even though the order has no meaning
  // for this bet type. The line ends with units, yen and the request number.
  EXPECT_EQ(LedgerLines()[0], "2024-05-05 15:38:59,IPAT,1,202405050511,4,0," + Flags({3}) + Flags({1}) + kNone +
                                  ",0,3,300,1");
  // One minute before the post time sales are closed.
  Clock::AdvanceForTest(std::chrono::seconds{1});
  EXPECT_EQ(service.IPATBet(codes_, Ipat("05", 11, '0', 1, Flags({3}), kNone, kNone, 1), 1, out), Code(15, 799));
}

TEST_F(PracticeBettingTest, LimitAndCountPerLine) {
  PracticeBetting service = Service();
  BetVoteResult out;
  // 6,000 then 5,000 yen against a limit of 10,000: the second line is refused.
  const std::string block = Ipat("05", 11, '0', 1, Flags({1}), kNone, kNone, 60) +
                            Ipat("05", 11, '0', 1, Flags({2}), kNone, kNone, 50) +
                            Ipat("05", 11, '0', 1, Flags({3}), kNone, kNone, 40);
  // The first line leaves 4,000 yen, too little for 5,000 but exactly enough for the third line. A
  // refused line therefore does not stop those after it, and a partly sold block still returns an
  // error code, so the caller has to read Message to know what was bought.
  EXPECT_EQ(service.IPATBet(codes_, block, 0, out), Code(15, 804));
  EXPECT_EQ(out.Message, "010");
  EXPECT_EQ(out.KonyuKingaku, 10000);
  EXPECT_EQ(out.Gendogaku, 0);
  // With nothing left at all the code is 803, not the 804 of a partly sold block.
  EXPECT_EQ(service.IPATBet(codes_, Ipat("05", 11, '0', 1, Flags({4}), kNone, kNone, 1), 0, out), Code(15, 803));
  EXPECT_EQ(LedgerLines().size(), 2u);

  IniFile ini(dir_ / "Betting" / "accounts.ini");
  ASSERT_TRUE(ini.Load());
  // The limit is raised so that only the count can refuse. Two ledger lines against a count of 3
  // leave room for one, so the second line of the next block fails. The same service object is
  // used, which shows that it picks up the edited accounts file without a restart.
  ini.WriteString("IPAT1", "Limit", "100000");
  ini.WriteString("IPAT1", "Count", "3");
  ASSERT_TRUE(ini.Save());
  const std::string two = Ipat("05", 11, '0', 1, Flags({5}), kNone, kNone, 1) +
                          Ipat("05", 11, '0', 1, Flags({6}), kNone, kNone, 1);
  EXPECT_EQ(service.IPATBet(codes_, two, 0, out), Code(15, 804));
  EXPECT_EQ(out.Message, "01");
  EXPECT_EQ(out.KonyuKanouKensu, 0);
}

// A wrong Pin or Pars on a known account answers 807, while an InetId that matches no account
// answers 5.
TEST_F(PracticeBettingTest, AccountCodes) {
  PracticeBetting service = Service();
  BetVoteResult out;
  const std::string line = Ipat("05", 11, '0', 1, Flags({3}), kNone, kNone, 1);
  EXPECT_EQ(service.IPATBet({"ABCD1234", "12345678", "1111", "5678"}, line, 0, out), Code(15, 807));
  EXPECT_EQ(service.IPATBet({"ABCD1234", "12345678", "1234", "0000"}, line, 0, out), Code(15, 807));
  EXPECT_EQ(service.IPATBet({"ZZZZ1234", "12345678", "1234", "5678"}, line, 0, out), Code(15, 5));
  EXPECT_TRUE(LedgerLines().empty());
  // The plain secrets typed into the file are stored protected once it was read.
  std::string bytes;
  ReadWholeFile(dir_ / "Betting" / "accounts.ini", bytes);
  // The leading "=" and the trailing CR limit the search to a value that is exactly 1234. InetId
  // also ends in 1234 and stays readable, so a looser search would fail.
  EXPECT_EQ(bytes.find("=1234\r"), std::string::npos);
  EXPECT_EQ(bytes.find("pw-one"), std::string::npos);
  IniFile ini(dir_ / "Betting" / "accounts.ini");
  ASSERT_TRUE(ini.Load());
  EXPECT_TRUE(DataProtection::IsProtected(ini.ReadString("IPAT1", "Pin", "")));
  EXPECT_TRUE(DataProtection::IsProtected(ini.ReadString("Rakuten1", "Password", "")));
  EXPECT_EQ(ini.ReadString("IPAT1", "InetId", ""), "ABCD1234");
  // The right codes must still work after the secrets in the file have been replaced by their
  // protected form.
  EXPECT_EQ(service.IPATBet(codes_, line, 0, out), 0);
}

TEST_F(PracticeBettingTest, FaultsFireOnce) {
  // One fault script and the answer expected from a block of three good lines.
  struct FaultCase {
    const char* name;
    const char* faults;
    std::int32_t code;
    const char* message;
    std::size_t ledger;  // lines after the faulty call
  };
  // A lost reply and no reply return the same code with an empty Message, yet the first has all
  // three lines in the ledger and the second none. A caller cannot tell them apart from the
  // answer, so after this code it must not assume that nothing was bought.
  const FaultCase cases[] = {
      {"refuse", "RefuseBlock=1\r\nRefuseCode=-15900\r\n", -15900, "111", 0},
      {"accept first", "AcceptLines=1\r\n", Code(15, 804), "011", 1},
      {"lose reply", "LoseReply=1\r\n", Code(17, 898), "", 3},
      {"no reply", "NoReply=1\r\n", Code(17, 898), "", 0},
  };
  const std::string block = Ipat("05", 11, '0', 1, Flags({1}), kNone, kNone, 1) +
                            Ipat("05", 11, '0', 1, Flags({2}), kNone, kNone, 1) +
                            Ipat("05", 11, '0', 1, Flags({3}), kNone, kNone, 1);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "Betting" / "ledger.csv");
    WriteFile(dir_ / "Betting" / "faults.ini", std::string("[Faults]\r\n") + c.faults);
    PracticeBetting service = Service();
    BetVoteResult out;
    EXPECT_EQ(service.IPATBet(codes_, block, 1, out), c.code);
    EXPECT_EQ(out.Message, c.message);
    if (c.code == Code(17, 898)) {
      // The amount stays 0 even when the ledger shows 300 yen sold, since the reply that would
      // carry it was lost.
      EXPECT_EQ(out.KonyuKingaku, 0);
    }
    EXPECT_EQ(LedgerLines().size(), c.ledger);
    // Fired once: the next call is answered normally.
    EXPECT_EQ(service.IPATBet(codes_, block, 1, out), 0);
    EXPECT_EQ(out.Message, "000");
  }
}

TEST_F(PracticeBettingTest, RefuseTheNthBlock) {
  // RefuseBlock counts calls, so with 2 the first call is sold, the second refused with the given
  // code, and the third sold again. Only the two sold calls reach the ledger.
  WriteFile(dir_ / "Betting" / "faults.ini", "[Faults]\r\nRefuseBlock=2\r\nRefuseCode=-15799\r\n");
  PracticeBetting service = Service();
  BetVoteResult out;
  const std::string line = Ipat("05", 11, '0', 1, Flags({1}), kNone, kNone, 1);
  EXPECT_EQ(service.IPATBet(codes_, line, 1, out), 0);
  EXPECT_EQ(service.IPATBet(codes_, line, 1, out), -15799);
  EXPECT_EQ(service.IPATBet(codes_, line, 1, out), 0);
  EXPECT_EQ(LedgerLines().size(), 2u);
}

TEST_F(PracticeBettingTest, BalanceSettlesHits) {
  PracticeBetting service = Service();
  BetVoteResult out;
  const std::string block = Ipat("05", 11, '0', 1, Flags({3}), kNone, kNone, 2) +     // 単勝 3, 200 yen
                            Ipat("05", 11, '0', 4, Flags({3}), Flags({1}), kNone, 1) +  // 馬連 1-3, 100 yen
                            Ipat("05", 11, '0', 4, Flags({2}), Flags({4}), kNone, 1);   // 馬連 2-4, misses
  ASSERT_EQ(service.IPATBet(codes_, block, 0, out), 0);
  BetBalance balance;
  ASSERT_EQ(service.IPATDLLGetZandaka(codes_, balance), 0);
  // Before any payout is known only the stakes count: 10,000 less 400 is 9,600, and 100 less three
  // lines is 97.
  EXPECT_EQ(balance.Gendogaku, 9600);
  EXPECT_EQ(balance.KonyuKingaku, 400);
  EXPECT_EQ(balance.HaraimodoshiKingaku, 0);
  EXPECT_EQ(balance.KonyuKanouKensu, 97);

  Database db;
  db.Open(RaceDb());
  // Payouts are per 100 yen. The pair is stored as "0103" with the lower number first, while the
  // ticket was sent as 3 then 1, so a hit must be found whatever the order on the line.
  db.Prepare("INSERT INTO \"払戻\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"単勝払戻馬番1\", "
             "\"単勝払戻払戻金1\", \"馬連払戻組番1\", \"馬連払戻払戻金1\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .Bind(1, "2024-05-05").Bind(2, "05").Bind(3, 11).Bind(4, "03").Bind(5, 350).Bind(6, "0103").Bind(7, 1200).Run();
  db.Close();
  ASSERT_EQ(service.IPATDLLGetZandaka(codes_, balance), 0);
  // Two units at 350 give 700 and one unit at 1,200 gives 1,200; the missed 2-4 adds nothing. The
  // 1,900 in total also goes back into the limit, giving 11,500.
  EXPECT_EQ(balance.HaraimodoshiKingaku, 700 + 1200);
  EXPECT_EQ(balance.Gendogaku, 9600 + 1900);
  EXPECT_EQ(balance.KonyuKingaku, 400);
  // The next day: nothing bought or paid that day; the limit keeps the payouts.
  Clock::SetNowForTest(MakeDateTime(2024, 5, 6, 9, 0));
  ASSERT_EQ(service.IPATDLLGetZandaka(codes_, balance), 0);
  EXPECT_EQ(balance.KonyuKingaku, 0);
  EXPECT_EQ(balance.HaraimodoshiKingaku, 0);
  EXPECT_EQ(balance.Gendogaku, 11500);
  EXPECT_EQ(balance.KonyuKanouKensu, 100);
  // A deposit adds the account's deposit amount.
  EXPECT_EQ(service.IPATDLLSokuPatNyukin(codes_), 0);
  ASSERT_EQ(service.IPATDLLGetZandaka(codes_, balance), 0);
  // The accounts file names no Deposit, so the default of 10,000 is added to 11,500.
  EXPECT_EQ(balance.Gendogaku, 21500);
}

// Hand-edited files of the service: values no account holds are not read (a limit falls back to
// its default, a deposit or ledger line is left out), and the sums stay in range, so that the
// balance answers without an overflow. A CR-only ledger is read line by line.
TEST_F(PracticeBettingTest, HugeValuesInItsFilesNeverOverflow) {
  // The largest signed 64-bit number: adding anything positive to it or multiplying it would
  // overflow.
  const std::string huge = "9223372036854775807";
  WriteFile(dir_ / "Betting" / "accounts.ini",
            "[IPAT1]\r\nInetId=ABCD1234\r\nKanyushaNo=12345678\r\nPin=1234\r\nPars=5678\r\nLimit=" + huge +
                "\r\nCount=100\r\nDeposit=" + huge + "\r\n");
  // The first and last rows are out of range and drop out. The two of 900,000,000,000,000 are
  // accepted, and their sum still fits in 64 bits.
  WriteFile(dir_ / "Betting" / "deposits.csv",
            "2024-05-05 09:00:00,IPAT,1," + huge + "\r\n2024-05-05 09:01:00,IPAT,1,900000000000000\r\n"
            "2024-05-05 09:02:00,IPAT,1,900000000000000\r\n2024-05-05 09:03:00,IPAT,1,-" + huge + "\r\n");
  PracticeBetting service = Service();
  BetVoteResult out;
  // This bet has to come first, as it creates the ledger line that is edited below.
  ASSERT_EQ(service.IPATBet(codes_, Ipat("05", 11, '0', 1, Flags({3}), kNone, kNone, 1), 0, out), 0);
  // The ledger line, its amount and request number edited beyond any account; the line after
  // it ends with a lone CR.
  std::string ledger;
  ASSERT_TRUE(ReadWholeFile(dir_ / "Betting" / "ledger.csv", ledger));
  const std::string line = ledger.substr(0, ledger.find("\r\n"));
  // The inner rfind finds the last comma and the outer one the comma before it, so the cut removes
  // the last two fields, amount and request number, and huge replaces both.
  const std::string edited = line.substr(0, line.rfind(',', line.rfind(',') - 1)) + "," + huge + "," + huge;
  WriteFile(dir_ / "Betting" / "ledger.csv", edited + "\r" + line + "\r");
  PracticeBetting again = Service();
  BetBalance balance;
  ASSERT_EQ(again.IPATDLLGetZandaka(codes_, balance), 0);
  // Default limit, two readable deposits (beyond 32 bits: shown at the 32-bit bound), one bet.
  EXPECT_EQ(balance.Gendogaku, INT32_MAX);
  // Only the unedited line counts: 100 yen and one of the 100 allowed lines.
  EXPECT_EQ(balance.KonyuKingaku, 100);
  EXPECT_EQ(balance.KonyuKanouKensu, 99);
  // The next request number follows the readable line.
  ASSERT_EQ(again.IPATBet(codes_, Ipat("05", 11, '0', 1, Flags({4}), kNone, kNone, 1), 0, out), 0);
  ASSERT_TRUE(ReadWholeFile(dir_ / "Betting" / "ledger.csv", ledger));
  // The readable line holds request 1, so the new one must be 2; the edited number must not be
  // taken as the highest so far.
  EXPECT_EQ(ledger.substr(ledger.rfind(',') + 1), "2\r\n");
}

// A damaged key of the user opens none of the protected secrets: the account cannot be used
// and the calls answer with their codes instead of throwing.
TEST_F(PracticeBettingTest, DamagedUserKeyAnswersInsteadOfThrowing) {
  BetVoteResult out;
  const std::string line = Ipat("05", 11, '0', 1, Flags({3}), kNone, kNone, 1);
  ASSERT_EQ(Service().IPATBet(codes_, line, 0, out), 0);  // the secrets are protected now
  // The damage has to follow a successful call, because before that the secrets are still plain
  // text and need no key.
  WriteFile(dir_ / "key" / DataProtection::kKeyFileName, "damaged");
  PracticeBetting service = Service();
  std::int32_t code = 0;
  EXPECT_NO_THROW(code = service.IPATBet(codes_, line, 0, out));
  // Secrets that cannot be opened give the same answer as an account that does not exist.
  EXPECT_EQ(code, Code(15, 5));
  BetBalance balance;
  EXPECT_NO_THROW(code = service.IPATDLLGetZandaka(codes_, balance));
  EXPECT_NE(code, 0);
}

TEST_F(PracticeBettingTest, RakutenLoginRetry) {
  PracticeBetting service = Service();
  EXPECT_EQ(service.RakutenLogIn("raku1", "wrong"), Code(12, 5));
  EXPECT_EQ(service.RakutenLogIn("raku1", "pw-one"), 0);
  // A login while one is open answers -202: log out and try once more.
  EXPECT_EQ(service.RakutenLogIn("raku1", "pw-one"), -202);
  EXPECT_EQ(service.RakutenLogOut(), 0);
  EXPECT_EQ(service.RakutenLogIn("raku2", "pw-two"), 0);
  // The value is the number in the section name, here Rakuten2; 0 means nobody is logged in.
  EXPECT_EQ(service.RakutenLoggedIn(), 2);
  service.RakutenLogOut();
  // Nobody is logged in at this point, so the -202 comes from the script alone. It fires once, and
  // the retry succeeds without a logout.
  WriteFile(dir_ / "Betting" / "faults.ini", "[Faults]\r\nLoginCode=-202\r\n");
  EXPECT_EQ(service.RakutenLogIn("raku1", "pw-one"), -202);
  EXPECT_EQ(service.RakutenLogIn("raku1", "pw-one"), 0);
}

TEST_F(PracticeBettingTest, RakutenVoteAndWrongPin) {
  PracticeBetting service = Service();
  BetVoteResult out;
  // This line calls the bet type 5, but the ledger shows it as 4: the local numbering has nine
  // kinds and is translated when the bet is recorded.
  const std::string umaren = Rakuten("44", 10, 5, '0', Flags({2}, 24), Flags({7}, 24), kNone24, 2);
  EXPECT_EQ(service.RakutenVote("4321", umaren, 0, out), Code(15, 5));  // not logged in
  ASSERT_EQ(service.RakutenLogIn("raku1", "pw-one"), 0);
  // A wrong PIN keeps the login (a reason in the 800s).
  EXPECT_EQ(service.RakutenVote("0000", umaren, 0, out), Code(15, 807));
  EXPECT_EQ(service.RakutenLoggedIn(), 1);
  ASSERT_EQ(service.RakutenVote("4321", umaren, 0, out), 0);
  EXPECT_EQ(out.KonyuKingaku, 200);
  EXPECT_EQ(out.Gendogaku, 4800);
  // A local formation: axis 1 in the first place, partners 3 and 5 in the second.
  const std::string formation = Rakuten("44", 10, 5, '1', Flags({1}, 24), Flags({3, 5}, 24), kNone24, 1);
  // Axis 1 with partners 3 and 5 makes two combinations, so one unit costs 200 yen.
  ASSERT_EQ(service.RakutenVote("4321", formation, 1, out), 0);
  EXPECT_EQ(out.KonyuKingaku, 200);
  const auto ledger = LedgerLines();
  ASSERT_EQ(ledger.size(), 2u);
  // Skips the 19-character time and its comma. The local formation is stored in the central form:
  // method 1 becomes 3, the partners move from the second place to the third, and each place
  // shrinks from 24 to 18 characters.
  EXPECT_EQ(ledger[1].substr(20), "Rakuten,1,202405054410,4,3," + Flags({1}) + kNone + Flags({3, 5}) + ",0,1,200,2");
  // Central races are not sold through Rakuten.
  EXPECT_EQ(service.RakutenVote("4321", Rakuten("05", 11, 1, '0', Flags({3}, 24), kNone24, kNone24, 1), 1, out),
            Code(15, 601));
  BetBalance balance;
  // The reason 807 is the same as for a vote with a wrong PIN, but the first part names the call:
  // 22 for the balance, 15 for a vote.
  EXPECT_EQ(service.RakutenBalance(balance, "1111"), Code(22, 807));
  ASSERT_EQ(service.RakutenBalance(balance, "4321"), 0);
  EXPECT_EQ(balance.KonyuKingaku, 400);
  // Two sold lines of 200 yen come off 5,000. The refused calls in between cost nothing.
  EXPECT_EQ(balance.Gendogaku, 4600);
}

TEST_F(PracticeBettingTest, AccountFormChooses) {
  PracticeBetting service = Service();
  // The pair "show" and "form" asks for the account form instead of naming an account. With no
  // form to open, it answers like a wrong password.
  EXPECT_EQ(service.RakutenLogIn("show", "form"), Code(12, 5));  // no form set
  std::vector<RakutenAccountChoice> shown;
  std::optional<int> answer = 2;
  // The form gets the accounts and the current choice, 0 while there is none, and returns the
  // chosen number. Both shown and answer are captured by reference, so changing answer later
  // changes what the form returns.
  service.SetAccountForm([&](const std::vector<RakutenAccountChoice>& accounts, int current) {
    shown = accounts;
    EXPECT_EQ(current, 0);
    return answer;
  });
  ASSERT_EQ(service.RakutenLogIn("show", "form"), 0);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].id, "raku2");
  EXPECT_EQ(service.RakutenLoggedIn(), 2);
  // The chosen account stays the service's: an empty pair logs into it, and its PIN is the form's.
  service.RakutenLogOut();
  // The new object knows the choice only through the service's files, which shows that it outlasts
  // the one that showed the form.
  PracticeBetting again = Service();
  ASSERT_EQ(again.RakutenLogIn("", ""), 0);
  EXPECT_EQ(again.RakutenLoggedIn(), 2);
  BetBalance balance;
  EXPECT_EQ(again.RakutenBalance(balance, ""), 0);
  answer.reset();
  again.RakutenLogOut();
  again.SetAccountForm([&](const std::vector<RakutenAccountChoice>&, int) { return answer; });
  // An empty answer means the form was closed without a choice. It has its own code, 901, and
  // leaves nobody logged in.
  EXPECT_EQ(again.RakutenLogIn("show", "form"), Code(12, 901));
  EXPECT_EQ(again.RakutenLoggedIn(), 0);
}

TEST(PracticeTicketTest, Points) {
  using practice::Ticket;
  // The expected number of combinations for one ticket; p1 to p3 are the numbers marked in each
  // place.
  struct Case {
    const char* name;
    int type;
    char method;
    bool multi;
    std::initializer_list<int> p1, p2, p3;
    std::size_t points;
  };
  // With 1 first and partners 2, 3 and 4, the other two places can be filled in 3 x 2 = 6 ways,
  // and multi lets the axis take any of three places, giving 18. Boxes ignore order: 4 horses make
  // 6 pairs, 5 make 10 triples. A frame may pair with itself but a horse may not, and a ticket
  // that makes no valid combination expands to nothing.
  const Case cases[] = {
      {"sanrentan 1st nagashi", 8, '3', false, {1}, {}, {2, 3, 4}, 6},
      {"sanrentan 1st nagashi multi", 8, '3', true, {1}, {}, {2, 3, 4}, 18},
      {"umaren box 4", 4, '2', false, {1, 2, 3, 4}, {}, {}, 6},
      {"sanrenpuku box 5", 7, '2', false, {1, 2, 3, 4, 5}, {}, {}, 10},
      {"umatan multi", 6, '0', true, {1}, {2}, {}, 2},
      {"umaren nagashi", 4, '3', false, {1}, {}, {2, 3, 5}, 3},
      {"sanrenpuku 2 axes", 7, '6', false, {1}, {2}, {3, 4}, 2},
      {"sanrentan 2 axes multi A", 8, 'A', false, {1}, {2}, {3}, 6},
      {"wakuren same frame", 3, '0', false, {6}, {6}, {}, 1},
      {"umaren same horse", 4, '0', false, {6}, {6}, {}, 0},
      {"tansho two horses", 1, '0', false, {1, 2}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ticket t;
    t.betType = c.type;
    t.method = c.method;
    t.multi = c.multi;
    t.places = {Flags(c.p1), Flags(c.p2), Flags(c.p3)};
    EXPECT_EQ(practice::ExpandTicket(t).size(), c.points);
  }
  Ticket wakuren;
  wakuren.betType = 3;
  wakuren.places = {Flags({6}), Flags({2}), kNone};
  // The frames come out in ascending order although 6 was marked first, and the unused third
  // number is 0.
  EXPECT_EQ(practice::ExpandTicket(wakuren), (std::vector<std::array<int, 3>>{{2, 6, 0}}));
}

TEST(PracticeTicketTest, YearOfLine) {
  const std::string line = Ipat("05", 1, '0', 1, Flags({1}), kNone, kNone, 1, "0102");
  // The line carries only month and day, so the year comes from the date passed in. Seen from 30
  // December 2024, "0102" must be the coming 2 January 2025, not the one almost a year back.
  const auto t = practice::ReadIpatLine(line, Date{std::chrono::year{2024}, std::chrono::December, std::chrono::day{30}});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->raceDate, (Date{std::chrono::year{2025}, std::chrono::January, std::chrono::day{2}}));
}

}  // namespace
