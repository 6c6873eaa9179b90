#pragma once
// A betting service for the vote tests: it answers from queues the test fills and records every
// call. Without a queued answer a vote accepts every line and buys its units; the day's bought
// amount it keeps (Bought) is what a balance call answers unless a balance answer is queued.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/BettingService.h"

class ScriptedBettingService : public platform::BettingService {
 public:
  struct Call {
    std::string op;  // "IPATBet", "GetZandaka", "SokuPat", "LogIn", "LogOut", "Vote", "Balance", "Deposit"
    std::string inetId, pin, text;  // text: vote text, or the login id
    std::int32_t mode = -1;
  };
  struct VoteAnswer {
    std::int32_t code = 0;
    std::string message;       // one character per line; empty: every line accepted
    bool lostReply = false;    // the service buys what `message` accepts and answers nothing
  };

  std::deque<VoteAnswer> votes;
  std::deque<std::int32_t> logins;
  std::deque<std::pair<std::int32_t, platform::BetBalance>> balances;
  std::int64_t Bought = 0;
  bool LoggedIn = false;
  std::vector<Call> calls;

  int Count(const std::string& op) const {
    int n = 0;
    for (const Call& c : calls) n += c.op == op;
    return n;
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const Call& c : calls) ops.push_back(c.op);
    return ops;
  }

  std::int32_t IPATBet(const platform::IpatCodes& codes, const std::string& voteData, std::int32_t mode,
                       platform::BetVoteResult& out) override {
    calls.push_back({"IPATBet", codes.InetId, codes.Pin, voteData, mode});
    return Vote(voteData, 72, 65, out);
  }
  std::int32_t IPATDLLGetZandaka(const platform::IpatCodes& codes, platform::BetBalance& out) override {
    calls.push_back({"GetZandaka", codes.InetId, codes.Pin, {}, -1});
    return Balance(out);
  }
  std::int32_t IPATDLLSokuPatNyukin(const platform::IpatCodes& codes) override {
    calls.push_back({"SokuPat", codes.InetId, codes.Pin, {}, -1});
    return 0;
  }
  std::string IPATDLLGetErrorCaption(std::int32_t code) override { return "caption " + std::to_string(code); }
  std::int32_t RakutenLogIn(const std::string& id, const std::string& password) override {
    calls.push_back({"LogIn", {}, password, id, -1});
    std::int32_t code = 0;
    if (!logins.empty()) {
      code = logins.front();
      logins.pop_front();
    }
    LoggedIn = code == 0;
    return code;
  }
  std::int32_t RakutenLogOut() override {
    calls.push_back({"LogOut", {}, {}, {}, -1});
    LoggedIn = false;
    return 0;
  }
  std::int32_t RakutenVote(const std::string& pin, const std::string& voteText, std::int32_t mode,
                           platform::BetVoteResult& out) override {
    calls.push_back({"Vote", {}, pin, voteText, mode});
    return Vote(voteText, 90, 83, out);
  }
  std::int32_t RakutenBalance(platform::BetBalance& out, const std::string& pin) override {
    calls.push_back({"Balance", {}, pin, {}, -1});
    return Balance(out);
  }
  std::int32_t RakutenDeposit() override {
    calls.push_back({"Deposit", {}, {}, {}, -1});
    return 0;
  }

 private:
  std::int32_t Vote(const std::string& text, std::size_t length, std::size_t unitsPos, platform::BetVoteResult& out) {
    VoteAnswer answer;
    if (!votes.empty()) {
      answer = votes.front();
      votes.pop_front();
    }
    const std::size_t lines = text.size() / length;
    if (answer.message.empty()) answer.message.assign(lines, '0');
    std::int64_t amount = 0;
    for (std::size_t k = 0; k < lines && k < answer.message.size(); ++k) {
      if (answer.message[k] == '0') amount += std::stoll(text.substr(k * length + unitsPos, 5)) * 100;
    }
    Bought += amount;
    if (answer.lostReply) return answer.code;
    out.KonyuKingaku = static_cast<std::int32_t>(amount);
    out.KonyuKanouKensu = 500;
    out.Gendogaku = 100000;
    out.Message = answer.message;
    return answer.code;
  }
  std::int32_t Balance(platform::BetBalance& out) {
    if (!balances.empty()) {
      const auto [code, b] = balances.front();
      balances.pop_front();
      out = b;
      return code;
    }
    out.KonyuKingaku = static_cast<std::int32_t>(Bought);
    out.Gendogaku = 100000;
    out.KonyuKanouKensu = 500;
    return 0;
  }
};
