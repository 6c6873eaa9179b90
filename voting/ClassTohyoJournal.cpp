#include "voting/ClassTohyoJournal.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

#include "voting/UnitIpatUtility.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "platform/AtomicFile.h"

namespace {

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

std::optional<std::int64_t> Number(const std::string& s) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::string Digits8(platform::Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

bool Ended(TohyoBlockState s) {
  return s == TohyoBlockState::Logged || s == TohyoBlockState::Refused || s == TohyoBlockState::Unknown;
}

std::string OpenRecord(const TohyoJournalBlock& b) {
  std::string lines;
  for (const std::string& line : b.Lines) lines += (lines.empty() ? "" : " ") + line;
  return "O," + std::to_string(b.Seq) + "," + (b.Ipat ? "I" : "R") + "," + b.RaceKey + "," + std::to_string(b.SetNo) +
         "," + b.Masked + "," + b.Day + "," + (b.BoughtBefore ? std::to_string(*b.BoughtBefore) : "-") + "," + lines + "," + b.AccountTag +
         (b.Marker.empty() ? "" : "," + b.Marker);
}

std::string EndRecords(const TohyoJournalBlock& b) {
  const std::string seq = std::to_string(b.Seq);
  switch (b.State) {
    case TohyoBlockState::Open:
      return {};
    case TohyoBlockState::Bought:
    case TohyoBlockState::Logged: {
      std::string r = "A," + seq + "," + b.Message + "," + std::to_string(b.Amount) + "," + std::to_string(b.Code) + "," +
                      b.Stamp + "\r\n";
      if (b.State == TohyoBlockState::Logged) r += "L," + seq + "\r\n";
      return r;
    }
    case TohyoBlockState::Refused:
      return "R," + seq + "," + std::to_string(b.Code) + "\r\n";
    case TohyoBlockState::Unknown:
      return "U," + seq + "," + std::to_string(b.Code) + "," + std::to_string(b.Amount) + "\r\n";
  }
  return {};
}

}  // namespace

TTohyoJournal::TTohyoJournal(std::filesystem::path programFolder)
    : path_(std::move(programFolder) / "TohyoJournal.txt") {}

void TTohyoJournal::Load() {
  blocks_.clear();
  lastSeq_ = 0;
  std::string bytes;
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec) || !platform::ReadWholeFile(path_, bytes)) return;
  std::size_t unread = 0;
  for (std::string line : Split(bytes, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::vector<std::string> f = Split(line, ',');
    const std::optional<std::int64_t> seq = f.size() >= 2 ? Number(f[1]) : std::nullopt;
    if (!seq) {
      ++unread;
      continue;
    }
    if (f[0] == "O" && (f.size() == 10 || f.size() == 11)) {
      TohyoJournalBlock b;
      b.Seq = *seq;
      b.Ipat = f[2] == "I";
      b.RaceKey = f[3];
      b.SetNo = static_cast<std::int32_t>(Number(f[4]).value_or(1));
      b.Masked = f[5];
      b.Day = f[6];
      b.BoughtBefore = Number(f[7]);
      b.Lines = Split(f[8], ' ');
      b.AccountTag = f[9];
      if (f.size() == 11) b.Marker = f[10];
      lastSeq_ = std::max(lastSeq_, b.Seq);
      blocks_.push_back(std::move(b));
      continue;
    }
    TohyoJournalBlock* b = Mutable(*seq);
    if (b == nullptr) {
      ++unread;
    } else if (f[0] == "A" && f.size() == 6) {
      b->State = TohyoBlockState::Bought;
      b->Message = f[2];
      b->Amount = Number(f[3]).value_or(0);
      b->Code = static_cast<std::int32_t>(Number(f[4]).value_or(0));
      b->Stamp = f[5];
    } else if (f[0] == "L") {
      b->State = TohyoBlockState::Logged;
    } else if (f[0] == "R" && f.size() == 3) {
      b->State = TohyoBlockState::Refused;
      b->Code = static_cast<std::int32_t>(Number(f[2]).value_or(0));
    } else if (f[0] == "U" && f.size() == 4) {
      b->State = TohyoBlockState::Unknown;
      b->Code = static_cast<std::int32_t>(Number(f[2]).value_or(0));
      b->Amount = Number(f[3]).value_or(0);
    } else {
      ++unread;
    }
  }
  // A torn last line (a crash or a full disk while it was written) is no step that was made.
  if (unread > 0 && ErrorLog != nullptr) {
    ErrorLog->AddLine("投票記録 " + path_.filename().string() + " の読めない行 " + std::to_string(unread) + " 行を無視しました");
  }
  // Races of past days can no longer be voted: their ended blocks are kept no longer.
  const std::string today = Digits8(platform::Clock::Today());
  const auto past = [&](const TohyoJournalBlock& b) { return Ended(b.State) && b.RaceKey.substr(0, 8) < today; };
  const auto dropped = std::erase_if(blocks_, past);
  if (dropped == 0 && unread == 0) return;
  std::string text;
  for (const TohyoJournalBlock& b : blocks_) text += OpenRecord(b) + "\r\n" + EndRecords(b);
  std::string error;
  if (!platform::WriteFileAtomically(path_, text, &error) && ErrorLog != nullptr) {
    ErrorLog->WriteErrorQuiet(-999, "投票記録の整理", path_.string(), error);
  }
}

const TohyoJournalBlock* TTohyoJournal::Find(std::int64_t seq) const {
  for (const TohyoJournalBlock& b : blocks_) {
    if (b.Seq == seq) return &b;
  }
  return nullptr;
}

TohyoJournalBlock* TTohyoJournal::Mutable(std::int64_t seq) { return const_cast<TohyoJournalBlock*>(Find(seq)); }

bool TTohyoJournal::Append(const std::string& record) {
  // A line torn by a crash before this one must not swallow the new step.
  std::string bytes;
  std::ifstream in(path_, std::ios::binary | std::ios::ate);
  if (in && in.tellg() > 0) {
    in.seekg(-1, std::ios::end);
    if (in.get() != '\n') bytes = "\r\n";
  }
  return platform::AppendFileDurably(path_, bytes + record + "\r\n");
}

bool TTohyoJournal::Open(TohyoJournalBlock& block) {
  block.Seq = lastSeq_ + 1;
  block.State = TohyoBlockState::Open;
  if (!Append(OpenRecord(block))) return false;
  lastSeq_ = block.Seq;
  blocks_.push_back(block);
  return true;
}

bool TTohyoJournal::Answer(std::int64_t seq, const std::string& message, std::int64_t amount, std::int32_t code,
                           const std::string& stamp) {
  TohyoJournalBlock* b = Mutable(seq);
  if (b == nullptr) return false;
  TohyoJournalBlock next = *b;
  next.State = TohyoBlockState::Bought;
  next.Message = message;
  next.Amount = amount;
  next.Code = code;
  next.Stamp = stamp;
  if (!Append(EndRecords(next).substr(0, EndRecords(next).size() - 2))) return false;
  *b = std::move(next);
  return true;
}

bool TTohyoJournal::Logged(std::int64_t seq) {
  TohyoJournalBlock* b = Mutable(seq);
  if (b == nullptr || !Append("L," + std::to_string(seq))) return false;
  b->State = TohyoBlockState::Logged;
  return true;
}

bool TTohyoJournal::Refused(std::int64_t seq, std::int32_t code) {
  TohyoJournalBlock* b = Mutable(seq);
  if (b == nullptr || !Append("R," + std::to_string(seq) + "," + std::to_string(code))) return false;
  b->State = TohyoBlockState::Refused;
  b->Code = code;
  return true;
}

bool TTohyoJournal::Unknown(std::int64_t seq, std::int32_t code, std::int64_t amount) {
  TohyoJournalBlock* b = Mutable(seq);
  if (b == nullptr || !Append("U," + std::to_string(seq) + "," + std::to_string(code) + "," + std::to_string(amount))) {
    return false;
  }
  b->State = TohyoBlockState::Unknown;
  b->Code = code;
  b->Amount = amount;
  return true;
}

std::string TTohyoJournal::ServiceDay(bool ipat, platform::DateTime now) {
  return Digits8(ipat ? RacingDayOf(now) : platform::DateOf(now));
}

std::string TTohyoJournal::AccountTagOf(const std::string& id) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (const unsigned char c : id) h = (h ^ c) * 16777619u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

std::string TTohyoJournal::BetOf(const std::string& line) {
  std::string bet = line;
  const std::size_t units = line.size() == kIpatLineLength ? 65 : line.size() == kRakutenLineLength ? 83 : 0;
  if (units > 0) bet.replace(units, 5, "*****");
  return bet;
}

std::string TTohyoJournal::RaceKeyOf(const std::string& line, platform::Date raceDate) {
  return Digits8(raceDate) + (line.size() >= 9 ? line.substr(5, 4) : std::string());
}
