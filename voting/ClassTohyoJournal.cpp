#include "voting/ClassTohyoJournal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string_view>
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

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsLowerHex(std::string_view s, std::size_t n) {
  return s.size() == n &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsRaceDay(std::string_view ymd) {
  platform::Date d{};
  return ymd.size() == 8 && AllDigits(ymd) && YmdToDate(ymd, d);
}

// The check of a record: FNV-1a of its bytes, which tells any one changed byte for certain.
std::string Check(std::string_view record) {
  std::uint32_t h = 2166136261u;
  for (const unsigned char c : record) h = (h ^ c) * 16777619u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return buf;
}

std::string Checked(const std::string& record) { return record + "#" + Check(record); }

std::string OpenRecord(const TohyoJournalBlock& b) {
  std::string lines;
  for (const std::string& line : b.Lines) lines += (lines.empty() ? "" : " ") + line;
  return "O," + std::to_string(b.Seq) + "," + (b.Ipat ? "I" : "R") + "," + b.RaceKey + "," + std::to_string(b.SetNo) +
         "," + b.Masked + "," + b.Day + "," + (b.BoughtBefore ? std::to_string(*b.BoughtBefore) : "-") + "," + lines + "," + b.AccountTag +
         (b.Marker.empty() ? "" : "," + b.Marker);
}

// The records of a block's steps after its O record, each on its line.
std::vector<std::string> EndRecords(const TohyoJournalBlock& b) {
  const std::string seq = std::to_string(b.Seq);
  switch (b.State) {
    case TohyoBlockState::Open:
      return {};
    case TohyoBlockState::Bought:
    case TohyoBlockState::Logged: {
      std::vector<std::string> r{"A," + seq + "," + b.Message + "," + std::to_string(b.Amount) + "," +
                                 std::to_string(b.Code) + "," + b.Stamp};
      if (b.State == TohyoBlockState::Logged) r.push_back("L," + seq);
      return r;
    }
    case TohyoBlockState::Refused:
      return {"R," + seq + "," + std::to_string(b.Code)};
    case TohyoBlockState::Unknown:
      return {"U," + seq + "," + std::to_string(b.Code) + "," + std::to_string(b.Amount)};
  }
  return {};
}

std::string MarkRecord(const TohyoJournalRace& race) { return "D," + race.first + "," + std::string(1, race.second); }

// The races a line that did not read may have been about: every race key it holds (twelve
// digits of a date, a course and a race) and the race of every vote line in it (month, day,
// course and race after its leading "0", in this year or the next, within a month from
// today). Only races from today on count: nothing of an earlier race can be bought now.
std::vector<TohyoJournalRace> RacesIn(const std::string& line, platform::Date today) {
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] < '0' || line[i] > '9') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
    runs.push_back(line.substr(i, j - i));
    i = j;
  }
  const std::string first = Digits8(today);
  const std::string soon = Digits8(platform::Date{std::chrono::sys_days{today} + std::chrono::days{31}});
  const int year = static_cast<int>(today.year());
  std::vector<TohyoJournalRace> races;
  const auto add = [&](const std::string& key, bool nearOnly) {
    const std::string day = key.substr(0, 8);
    if (!IsRaceDay(day) || day < first || (nearOnly && day > soon)) return;
    const TohyoJournalRace race{key, '*'};
    if (std::find(races.begin(), races.end(), race) == races.end()) races.push_back(race);
  };
  for (const std::string& run : runs) {
    if (run.size() == 12) add(run, false);
    if (run.size() >= 9 && run[0] == '0') {
      for (const int y : {year, year + 1}) add(std::to_string(y) + run.substr(1, 8), true);
    }
  }
  return races;
}

}  // namespace

TTohyoJournal::TTohyoJournal(std::filesystem::path programFolder)
    : path_(std::move(programFolder) / "TohyoJournal.txt") {}

void TTohyoJournal::Unreadable(const std::string& line) {
  ++damage_.UnreadableLines;
  std::vector<TohyoJournalRace> races = RacesIn(line, platform::Clock::Today());
  // A step of a block the journal holds: the block's race (the block itself stays in its state
  // before the step, which is never taken for less than it may be).
  const std::vector<std::string> f = Split(line.substr(0, line.find('#')), ',');
  if (const std::optional<std::int64_t> seq = f.size() >= 2 ? Number(f[1]) : std::nullopt) {
    if (const TohyoJournalBlock* b = Find(*seq)) races.emplace_back(b->RaceKey, b->Ipat ? 'I' : 'R');
    // A new block never takes the number of one whose lines are still in the file.
    lastSeq_ = std::max(lastSeq_, *seq);
  }
  for (const TohyoJournalRace& race : races) {
    if (std::find(damage_.Races.begin(), damage_.Races.end(), race) == damage_.Races.end()) damage_.Races.push_back(race);
  }
}

// One record without its check; false when it is not one of the journal's steps in its exact
// form, or the step of a block the journal does not hold.
bool TTohyoJournal::Read(const std::string& record) {
  const std::vector<std::string> f = Split(record, ',');
  if (f[0] == "D") {
    const bool key = f.size() == 3 && AllDigits(f[1]) && (f[1].size() == 8 || f[1].size() == 12) && IsRaceDay(f[1].substr(0, 8));
    if (!key || (f[2] != "I" && f[2] != "R" && f[2] != "*")) return false;
    marks_.emplace_back(f[1], f[2][0]);
    return true;
  }
  const std::optional<std::int64_t> seq = f.size() >= 2 ? Number(f[1]) : std::nullopt;
  if (!seq || *seq <= 0) return false;
  if (f[0] == "O") {
    if (f.size() != 10 && f.size() != 11) return false;
    if ((f[2] != "I" && f[2] != "R") || f[3].size() != 12 || !AllDigits(f[3]) || !Number(f[4]) || !IsRaceDay(f[6]) ||
        (f[7] != "-" && !Number(f[7])) || !IsLowerHex(f[9], 8) || Find(*seq) != nullptr) {
      return false;
    }
    TohyoJournalBlock b;
    b.Seq = *seq;
    b.Ipat = f[2] == "I";
    b.RaceKey = f[3];
    b.SetNo = static_cast<std::int32_t>(*Number(f[4]));
    b.Masked = f[5];
    b.Day = f[6];
    b.BoughtBefore = Number(f[7]);
    b.Lines = Split(f[8], ' ');
    const std::size_t length = b.Ipat ? kIpatLineLength : kRakutenLineLength;
    for (const std::string& line : b.Lines) {
      if (line.size() != length || !AllDigits(line)) return false;
    }
    b.AccountTag = f[9];
    if (f.size() == 11) {
      const std::string& m = f[10];
      if (m.size() != 11 || m[0] != '_' || m[7] != '_' || !AllDigits(m.substr(1, 6)) || !AllDigits(m.substr(8))) return false;
      b.Marker = m;
    }
    lastSeq_ = std::max(lastSeq_, b.Seq);
    blocks_.push_back(std::move(b));
    return true;
  }
  TohyoJournalBlock* b = Mutable(*seq);
  if (b == nullptr) return false;
  if (f[0] == "A" && f.size() == 6) {
    const std::optional<std::int64_t> amount = Number(f[3]), code = Number(f[4]);
    const bool answer = std::all_of(f[2].begin(), f[2].end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    if (!answer || f[2].size() > b->Lines.size() || !amount || !code || f[5].size() != 14 || !AllDigits(f[5])) {
      return false;
    }
    b->State = TohyoBlockState::Bought;
    b->Message = f[2];
    b->Amount = *amount;
    b->Code = static_cast<std::int32_t>(*code);
    b->Stamp = f[5];
    return true;
  }
  if (f[0] == "L" && f.size() == 2 && b->State == TohyoBlockState::Bought) {
    b->State = TohyoBlockState::Logged;
    return true;
  }
  if (f[0] == "R" && f.size() == 3 && Number(f[2])) {
    b->State = TohyoBlockState::Refused;
    b->Code = static_cast<std::int32_t>(*Number(f[2]));
    return true;
  }
  if (f[0] == "U" && f.size() == 4 && Number(f[2]) && Number(f[3])) {
    b->State = TohyoBlockState::Unknown;
    b->Code = static_cast<std::int32_t>(*Number(f[2]));
    b->Amount = *Number(f[3]);
    return true;
  }
  return false;
}

void TTohyoJournal::Load() {
  blocks_.clear();
  marks_.clear();
  damage_ = {};
  lastSeq_ = 0;
  std::string bytes;
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;
  if (!platform::ReadWholeFile(path_, bytes)) {
    // A folder in its place holds nothing; a file that cannot be read may hold anything.
    if (std::filesystem::is_regular_file(path_, ec)) {
      damage_.UnreadableFile = true;
      Unreadable({});
    }
  } else {
    for (std::string line : Split(bytes, '\n')) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const std::size_t hash = line.rfind('#');
      const bool checked = hash != std::string::npos && IsLowerHex(std::string_view(line).substr(hash + 1), 8);
      if (checked ? (Check(std::string_view(line).substr(0, hash)) != line.substr(hash + 1) || !Read(line.substr(0, hash)))
                  : (line.find('#') != std::string::npos || !Read(line))) {
        Unreadable(line);
      }
    }
  }
  if (damage_.UnreadableLines == 0) return;
  if (ErrorLog != nullptr) {
    ErrorLog->AddLine("投票記録 " + path_.filename().string() + " の読めない行 " + std::to_string(damage_.UnreadableLines) + " 行");
  }
  // No line tells which races it was about: every race that can still be bought.
  if (damage_.Races.empty()) {
    const platform::Date today = platform::Clock::Today();
    const platform::Date tomorrow{std::chrono::sys_days{today} + std::chrono::days{1}};
    damage_.Races = {{Digits8(today), '*'}, {Digits8(tomorrow), '*'}};
  }
}

bool TTohyoJournal::Damaged(const std::string& raceKey, bool ipat) const {
  const auto hits = [&](const TohyoJournalRace& r) {
    return (r.first == raceKey || r.first == raceKey.substr(0, 8)) && (r.second == '*' || r.second == (ipat ? 'I' : 'R'));
  };
  return std::any_of(marks_.begin(), marks_.end(), hits) || std::any_of(damage_.Races.begin(), damage_.Races.end(), hits);
}

bool TTohyoJournal::NeedsRewrite() const {
  if (damage_.UnreadableFile) return false;
  if (damage_.UnreadableLines > 0) return true;
  const std::string today = Digits8(platform::Clock::Today());
  return std::any_of(blocks_.begin(), blocks_.end(),
                     [&](const TohyoJournalBlock& b) { return Ended(b.State) && b.RaceKey.substr(0, 8) < today; }) ||
         std::any_of(marks_.begin(), marks_.end(), [&](const TohyoJournalRace& r) { return r.first.substr(0, 8) < today; });
}

bool TTohyoJournal::Rewrite() {
  if (damage_.UnreadableFile) return false;
  // Races of past days can no longer be voted: their ended blocks and their marks are kept no
  // longer.
  const std::string today = Digits8(platform::Clock::Today());
  std::vector<TohyoJournalRace> marks;
  for (const TohyoJournalRace& r : marks_) {
    if (r.first.substr(0, 8) >= today && std::find(marks.begin(), marks.end(), r) == marks.end()) marks.push_back(r);
  }
  for (const TohyoJournalRace& r : damage_.Races) {
    if (std::find(marks.begin(), marks.end(), r) == marks.end()) marks.push_back(r);
  }
  std::vector<TohyoJournalBlock> blocks = blocks_;
  std::erase_if(blocks, [&](const TohyoJournalBlock& b) { return Ended(b.State) && b.RaceKey.substr(0, 8) < today; });
  std::string text;
  for (const TohyoJournalRace& r : marks) text += Checked(MarkRecord(r)) + "\r\n";
  for (const TohyoJournalBlock& b : blocks) {
    text += Checked(OpenRecord(b)) + "\r\n";
    for (const std::string& r : EndRecords(b)) text += Checked(r) + "\r\n";
  }
  std::string error;
  if (!platform::WriteFileAtomically(path_, text, &error)) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "投票記録の整理", path_.string(), error);
    return false;
  }
  marks_ = std::move(marks);
  blocks_ = std::move(blocks);
  return true;
}

bool TTohyoJournal::MarkDamaged(const std::string& raceKeyOrDay, char channel) {
  const TohyoJournalRace race{raceKeyOrDay, channel};
  if (!Append(MarkRecord(race))) return false;
  marks_.push_back(race);
  return true;
}

const TohyoJournalBlock* TTohyoJournal::Find(std::int64_t seq) const {
  for (const TohyoJournalBlock& b : blocks_) {
    if (b.Seq == seq) return &b;
  }
  return nullptr;
}

TohyoJournalBlock* TTohyoJournal::Mutable(std::int64_t seq) { return const_cast<TohyoJournalBlock*>(Find(seq)); }

bool TTohyoJournal::Append(const std::string& record, bool durable) {
  // A line torn by a crash before this one must not swallow the new step.
  std::string bytes;
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(path_, ec);
  const std::uintmax_t size = regular ? std::filesystem::file_size(path_, ec) : 0;
  if (regular && !ec && size > 0) {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(-1, std::ios::end);
    if (in.get() != '\n') bytes = "\r\n";
  }
  if (platform::AppendFileDurably(path_, bytes + Checked(record) + "\r\n", durable)) {
    // A flush to disk takes every step written before it along.
    unflushed_ = !durable;
    return true;
  }
  // What a full disk let through of the step is cut off again: a torn line would read as
  // damage at the next load.
  if (regular && !ec) platform::TruncateFileDurably(path_, size);
  return false;
}

bool TTohyoJournal::Flush() {
  if (!unflushed_) return true;
  if (!platform::FlushFileData(path_)) return false;
  unflushed_ = false;
  return true;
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
                           const std::string& stamp, bool durable) {
  TohyoJournalBlock* b = Mutable(seq);
  if (b == nullptr) return false;
  TohyoJournalBlock next = *b;
  next.State = TohyoBlockState::Bought;
  next.Message = message;
  next.Amount = amount;
  next.Code = code;
  next.Stamp = stamp;
  if (!Append(EndRecords(next).front(), durable)) return false;
  *b = std::move(next);
  return true;
}

bool TTohyoJournal::Logged(std::int64_t seq) {
  TohyoJournalBlock* b = Mutable(seq);
  // The step only spares the next check a look into the raw vote logs: the answer is on the disk
  // already and so is the raw vote log. Lost with a power cut, the block reads as answered, and
  // that check finds its log and writes the step again. It goes with the next step's flush.
  if (b == nullptr || !Append("L," + std::to_string(seq), false)) return false;
  b->State = TohyoBlockState::Logged;
  return true;
}

bool TTohyoJournal::Refused(std::int64_t seq, std::int32_t code, bool durable) {
  TohyoJournalBlock* b = Mutable(seq);
  if (b == nullptr || !Append("R," + std::to_string(seq) + "," + std::to_string(code), durable)) return false;
  b->State = TohyoBlockState::Refused;
  b->Code = code;
  return true;
}

bool TTohyoJournal::Unknown(std::int64_t seq, std::int32_t code, std::int64_t amount, bool durable) {
  TohyoJournalBlock* b = Mutable(seq);
  if (b == nullptr ||
      !Append("U," + std::to_string(seq) + "," + std::to_string(code) + "," + std::to_string(amount), durable)) {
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

std::string TTohyoJournal::RaceKeyOf(const std::string& line, platform::Date raceDate) {
  return Digits8(raceDate) + (line.size() >= 9 ? line.substr(5, 4) : std::string());
}
