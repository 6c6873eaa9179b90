/*
 * Checks the rakuten calls for login, voting, balance and deposit against a scripted betting
 * service. Each test queues answers in service_, makes the call, then compares the returned code
 * and output values with the recorded operations. Login answers are used up in order, and an empty
 * queue answers 0, so a test queues only the failures it needs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voting/UnitIpatUtility.h"
#include "import/UnitNVLinkRakuten.h"
#include "tests/voting/VoteTestSupport.h"

namespace {

const platform::Date kRaceDay{std::chrono::year{2024}, std::chrono::May, std::chrono::day{26}};

using RakutenCalls = VoteTest;

}  // namespace

TEST_F(RakutenCalls, LoginRetriesOnceAfterMinus202) {
  struct Row {
    std::vector<std::int32_t> answers;
    std::int32_t result;
    std::vector<std::string> ops;
  };
  // Only -202 leads to a log-out and one more login. A second -202 is returned as it is, and -301
  // ends after the first try.
  const Row rows[] = {
      {{0}, 0, {"LogIn"}},
      {{-202, 0}, 0, {"LogIn", "LogOut", "LogIn"}},
      {{-202, -202}, -202, {"LogIn", "LogOut", "LogIn"}},
      {{-301}, -301, {"LogIn"}},
  };
  for (const Row& r : rows) {
    service_.calls.clear();
    service_.logins.assign(r.answers.begin(), r.answers.end());
    EXPECT_EQ(rakuten::RakutenLogin(), r.result);
    EXPECT_EQ(service_.Ops(), r.ops);
    EXPECT_EQ(service_.calls.front().text, "raku");
    EXPECT_EQ(service_.calls.front().pin, "secret-pass");
  }
  service_.calls.clear();
  EXPECT_EQ(rakuten::RakutenLoginWith("show", "form"), 0);
  EXPECT_EQ(service_.calls.front().text, "show");
}

TEST_F(RakutenCalls, OnlyTheCardsVoteOfTodayIsBooked) {
  const std::string line = MakeRakutenKaimeLine(kRaceDay, "42", 3, 1, 2, 0, 0, 4);
  struct Row {
    bool automatic;
    bool today;
    std::int32_t booked;
  };
  const Row rows[] = {{false, true, 400}, {true, true, 0}, {false, false, 0}};
  for (const Row& r : rows) {
    // The first row leaves 400 here, which would fail the rows that expect 0.
    Config->NARLatestKonyuKingaku = 0;
    // The race day is the same in every row, so this stored date alone decides whether a manual
    // vote is booked: 4 units of 100 give 400 today and 0 otherwise.
    Config->NARLatestKanriDate = r.today ? platform::Clock::Today() : platform::Date{std::chrono::year{2024}, std::chrono::May, std::chrono::day{1}};
    std::int32_t konyu = 0, kensu = 0, gendo = 0;
    std::string message;
    const std::int32_t code = r.automatic ? rakuten::RakutenTohyoAuto("7777", line, konyu, kensu, gendo, message)
                                          : rakuten::RakutenTohyo(line, konyu, kensu, gendo, message);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(konyu, 400);
    EXPECT_EQ(message, "0");
    EXPECT_EQ(service_.calls.back().pin, r.automatic ? "7777" : "4321");
    EXPECT_EQ(service_.calls.back().mode, r.automatic ? 1 : 0);
    EXPECT_EQ(Config->NARLatestKonyuKingaku, r.booked);
  }
}

TEST_F(RakutenCalls, BalanceAfterAFailedLoginStillAsksAndLogsOut) {
  service_.logins = {-12001};
  platform::BetBalance b;
  b.Gendogaku = 1;
  b.KonyuKingaku = 2;
  b.HaraimodoshiKingaku = 3;
  b.KonyuKanouKensu = 4;
  // The amounts come with an error code and must still reach the caller. The result is this
  // -13002, not the login's -12001.
  service_.balances.push_back({-13002, b});
  std::int32_t gendo = 0, konyu = 0, harai = 0, kensu = 0;
  EXPECT_EQ(rakuten::RakutenGetZandaka(gendo, konyu, harai, kensu), -13002);
  EXPECT_EQ(service_.Ops(), (std::vector<std::string>{"LogIn", "Balance", "LogOut"}));
  EXPECT_EQ(service_.calls[1].pin, "4321");
  EXPECT_EQ(gendo, 1);
  EXPECT_EQ(konyu, 2);
  EXPECT_EQ(harai, 3);
  EXPECT_EQ(kensu, 4);
  const std::string log = ProgramLog();
  EXPECT_NE(log.find("楽天残高取得エラー エラーコード=-13002"), std::string::npos);
  EXPECT_EQ(log.find("secret-pass"), std::string::npos);
  EXPECT_EQ(log.find("4321"), std::string::npos);
}

TEST_F(RakutenCalls, DepositLogsInAndOut) {
  EXPECT_EQ(rakuten::RakutenNyukin(), 0);
  EXPECT_EQ(service_.Ops(), (std::vector<std::string>{"LogIn", "Deposit", "LogOut"}));
  // Removed last, because the deposit above needs the service.
  platform::SetBettingService(nullptr);
  EXPECT_EQ(rakuten::RakutenNyukin(), rakuten::kNoService);
}
