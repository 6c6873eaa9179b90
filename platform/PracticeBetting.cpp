/*
 * Plays two betting channels on local files: votes are judged against race databases, accepted
 * lines go to a CSV ledger, and balances are worked out from ledger, payouts and deposits. A
 * public call loads the accounts, checks the identity and hands over to Vote, Balance or Deposit,
 * which return 0 or a code made of a step and a reason. Settle has to run before Vote numbers a
 * request, because reading the ledger sets lastRequest_. Rakuten calls need a successful
 * RakutenLogIn, which leaves the account's number in rakutenLogin_. Scripted faults from a
 * separate file can replace or spoil the answers.
 */
#include "platform/PracticeBetting.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/DataProtection.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/TextLines.h"

namespace platform {

using namespace practice;

// One numbered section of the accounts file, loaded again for each call that needs it. The secrets
// stand here in plain text; LoadAccounts writes them to disk in protected form.
struct PracticeBetting::Account {
  int number = 0;
  std::string id;          // INET-ID or Rakuten ID
  std::string kanyushaNo;  // IPAT only
  std::string pin;
  std::string pars;      // IPAT only
  std::string password;  // Rakuten only
  // The yen from which a balance starts, before purchases, returns and deposits. count bounds the
  // accepted lines of one sales day, and deposit is the yen that one Deposit call books.
  std::int64_t limit = 0;
  std::int64_t count = 0;
  std::int64_t deposit = 0;
};

// One accepted vote line. Entries come from ReadLedger or straight from Vote, and Settle treats
// both alike, so the two must fill the fields in the same way.
struct PracticeBetting::LedgerEntry {
  std::string channel;  // "IPAT" or "Rakuten"
  int account = 0;
  // The sales day from SalesDayOf, not the calendar day: an IPAT purchase made at 19:00 carries
  // the next day.
  Date boughtOn{};
  Ticket ticket;
  // Stake in yen, combinations times units times 100: three combinations at two units make 600.
  std::int64_t amount = 0;
};

// The faults one vote has to play, as taken from the fault file by TakeFaults.
struct PracticeBetting::Faults {
  std::optional<std::int32_t> refuse;
  // Lines from this zero-based index on are refused: 2 lets the first two lines go on to the
  // ordinary checks.
  std::optional<int> acceptLines;
  // The purchase is recorded and the caller still hears of no reply, whereas noReply ends the vote
  // before anything is bought. A caller can tell the two apart by the balance.
  bool loseReply = false;
  bool noReply = false;
  std::optional<std::size_t> ledgerFull;  // bytes the next ledger append gets before it fails
};

namespace {
// The fault script's answer for the next balance call, taken from the file; 0 when none.
std::int32_t TakeBalanceFault(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return 0;
  IniFile ini(file);
  if (!ini.Load() || !ini.ValueExists("Faults", "BalanceCode")) return 0;
  const std::int32_t code = ini.ReadInteger("Faults", "BalanceCode", 0);
  ini.DeleteKey("Faults", "BalanceCode");
  // Saving the file without the key makes the fault strike once; the next balance call finds no
  // key and is answered from the ledger.
  ini.Save();
  return code;
}
}  // namespace

namespace {

// Limit in yen, lines per sales day and yen per deposit for an account whose key is missing,
// negative or unreadable.
constexpr std::int64_t kDefaultLimit = 100'000;
constexpr std::int64_t kDefaultCount = 1'000;
constexpr std::int64_t kDefaultDeposit = 10'000;
constexpr int kMaxLines = 50;

// These names are written into the ledger and the deposits file and compared when those are read,
// so changing one would cut existing lines off from their accounts.
const char* ChannelName(bool ipat) { return ipat ? "IPAT" : "Rakuten"; }

// Narrows by stopping at the bounds: 3,000,000,000 yen is reported as 2,147,483,647 instead of
// wrapping to a negative amount.
std::int32_t Clamp32(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// The whole text has to be one decimal number. Empty text, "12a", " 12" and "+12" give none, while
// "-5" is accepted.
std::optional<std::int64_t> ParseInt64(std::string_view s) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Yen, units, counts and request numbers in the service's files: a value beyond this is none
// the service or a person keeping an account wrote, and the line (or key) holding it is not
// read. Sums of up to thousands of such values stay far inside 64 bits.
constexpr std::int64_t kMaxFileValue = 1'000'000'000'000'000;

std::optional<std::int64_t> ParseFileValue(std::string_view s) {
  const auto v = ParseInt64(s);
  if (!v || *v > kMaxFileValue || *v < -kMaxFileValue) return std::nullopt;
  return v;
}

// Sums and products of file values never overflow: they stop at the bounds of 64 bits.
std::int64_t AddChecked(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  // An addition overflows only when both operands have the same sign, so the sign of b alone tells
  // which bound was passed.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}
std::int64_t MulChecked(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  // An overflowing product has no zero factor, so differing signs mean that the true result lies
  // below the lower bound.
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
  return r;
}

// A negative number gives the default like a missing key does, but 0 is kept: an account with a
// limit of 0 has no yen to start from.
std::int64_t ReadInt64(const IniFile& ini, const std::string& section, const char* key, std::int64_t def) {
  const auto v = ParseFileValue(ini.ReadString(section, key, ""));
  return v && *v >= 0 ? *v : def;
}

// Race 7 becomes "07". RaceKey needs the padding, because ReadLedger accepts race keys of twelve
// characters and cuts them at fixed positions.
std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Month 3 and day 5 come out as "0305", which keeps the date eight characters long, the length
// that DateFromDigits requires.
std::string DateDigits(Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

// A race as the ledger and the caches name it: date, course, race number.
std::string RaceKey(const Ticket& t) { return DateDigits(t.raceDate) + t.course + TwoDigits(t.raceNo); }

std::optional<Date> DateFromDigits(std::string_view s) {
  if (s.size() != 8) return std::nullopt;
  const auto y = ParseInt64(s.substr(0, 4)), m = ParseInt64(s.substr(4, 2)), d = ParseInt64(s.substr(6, 2));
  if (!y || !m || !d) return std::nullopt;
  const Date date{std::chrono::year{static_cast<int>(*y)}, std::chrono::month{static_cast<unsigned>(*m)},
                  std::chrono::day{static_cast<unsigned>(*d)}};
  // The parts may be numbers and still name no day, such as 31 April; ok() refuses those.
  if (!date.ok()) return std::nullopt;
  return date;
}

// Writes the moment as the ledger and the deposits file hold it; 3725 seconds after midnight read
// 01:02:05. ReadLedger picks year, month, day and hour by position, so the layout has to stay.
std::string TimeText(DateTime t) {
  const Date d = DateOf(t);
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(TimeOfDay(t)).count();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()), static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return buf;
}

// Empty fields are kept and quotes mean nothing: "a,,b" gives three fields and an empty line gives
// one. The readers rely on this when they check the number of fields.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    out.emplace_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// The fields of every line of a file of comma-separated lines (none when it cannot be read).
std::vector<std::vector<std::string>> CsvRows(const std::filesystem::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::string bytes;
  // A file that does not exist yet thus reads as one without entries, which is how a new ledger or
  // deposits file starts.
  if (!ReadWholeFile(file, bytes)) return rows;
  std::size_t pos = 0;
  std::string_view line, end;
  while (NextTextLine(bytes, pos, line, end)) rows.push_back(SplitFields(line));
  return rows;
}

// What the race database says of one race.
struct RaceFacts {
  bool meeting = false;  // the course races that day
  bool exists = false;
  // None when the database text is not a valid four-digit time; RefusalOf then treats the race as
  // closed.
  std::optional<DateTime> postTime;
  std::map<int, int> frameOf;  // horse number -> frame, runners only
  std::set<int> scratched;     // horse numbers scratched or excluded
  // Frames with at least one horse still running. framesKnown also holds frames whose horses are
  // all scratched, so comparing the two tells a scratched frame from one that does not exist.
  std::set<int> framesRunning;
  std::set<int> framesKnown;
  int running = 0;
};

// The race as the race databases hold it; the first database that knows the
// race answers.
RaceFacts ReadRace(const std::vector<std::filesystem::path>& files, const Ticket& t) {
  RaceFacts facts;
  for (const auto& file : files) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) continue;
    Database db;
    db.Open(file, DbOpenMode::ReadOnly);
    // Both tables are needed, the race for its post time and the horses for its runners; a
    // database with just one of them is passed over.
    if (!db.TableExists("レース詳細") || !db.TableExists("馬毎レース情報")) continue;
    DbStatement meeting = db.Prepare(
        "SELECT COUNT(*) FROM \"レース詳細\" WHERE \"開催年月日\" = "
        "?1 AND \"競馬場コード\" = ?2");
    meeting.Bind(1, t.raceDate).Bind(2, t.course);
    if (meeting.Step() && meeting.GetInt64(0) > 0) facts.meeting = true;
    meeting.Reset();
    DbStatement race = db.Prepare(
        "SELECT \"発走時刻\" FROM \"レース詳細\" WHERE "
        "\"開催年月日\" = ?1 AND \"競馬場コード\" = ?2 AND "
        "\"レース番号\" = ?3");
    race.Bind(1, t.raceDate).Bind(2, t.course).Bind(3, t.raceNo);
    // The next database is asked, but meeting keeps what this one showed. A race found nowhere is
    // then refused for its race number and not for a missing meeting.
    if (!race.Step()) continue;
    facts.meeting = true;
    facts.exists = true;
    const std::string post = race.GetText(0);
    race.Reset();
    // "1535" becomes 15:35 on the race day. Text of another length leaves postTime unset.
    if (post.size() == 4) {
      const auto hh = ParseInt64(post.substr(0, 2)), mm = ParseInt64(post.substr(2, 2));
      if (hh && mm && *hh < 24 && *mm < 60) {
        facts.postTime = StartOf(t.raceDate) + std::chrono::hours{*hh} + std::chrono::minutes{*mm};
      }
    }
    DbStatement runners = db.Prepare(
        "SELECT \"馬番\", \"枠番\", \"異常区分コード\" FROM "
        "\"馬毎レース情報\" WHERE \"開催年月日\" = ?1 AND "
        "\"競馬場コード\" = ?2 AND \"レース番号\" = ?3");
    runners.Bind(1, t.raceDate).Bind(2, t.course).Bind(3, t.raceNo);
    while (runners.Step()) {
      const int horse = runners.GetInt32(0), frame = runners.GetInt32(1), ijo = runners.GetInt32(2);
      // Noted before the scratch test below, so a frame stays known even when its last horse is
      // out.
      facts.framesKnown.insert(frame);
      // 取消, 発走除外 and 競走除外 never start: nothing is sold on them.
      if (ijo >= 1 && ijo <= 3) {
        facts.scratched.insert(horse);
        continue;
      }
      facts.frameOf[horse] = frame;
      facts.framesRunning.insert(frame);
    }
    // Scratched horses never reach frameOf, so this counts the horses left to run, the number
    // RunnersNeeded is compared with.
    facts.running = static_cast<int>(facts.frameOf.size());
    return facts;
  }
  return facts;
}

// Runners a bet type needs before it is sold (the central rules: no 枠連 below
// nine runners, no 複勝 below five).
int RunnersNeeded(int betType) {
  switch (betType) {
    case 1:
      return 2;
    case 2:
      return 5;
    case 3:
    case 9:
      return 9;
    case 5:
      return 4;
    case 7:
    case 8:
      return 3;
    default:
      return 2;
  }
}

// Why the line cannot be sold, or 0 when it can.
int RefusalOf(const Ticket& t, const RaceFacts& race, bool ipat, DateTime now) {
  // Two-character codes compare as text, so "01" to "10" are the central courses. They are sold on
  // IPAT alone and the other courses on Rakuten alone; the wrong channel is answered as if there
  // were no meeting.
  const bool central = t.course >= "01" && t.course <= "10";
  if (central != ipat || !race.meeting) return kNoMeeting;
  if (!race.exists) return kRaceNoError;
  // Sales end one minute before the start: with a post time of 15:35, a vote at 15:34:00 is
  // already too late.
  if (!race.postTime || now >= *race.postTime - std::chrono::minutes{1}) return kClosed;
  if ((t.betType == 9 && ipat) || race.running < RunnersNeeded(t.betType)) return kBetTypeError;
  // For these two types the marks stand for frame numbers, for the others they stand for horse
  // numbers.
  const bool frames = t.betType == 3 || t.betType == 9;
  // Each place is a row of marks, in which a '1' at index i selects number i + 1: "0010" selects
  // 3.
  for (const std::string& place : t.places) {
    for (std::size_t i = 0; i < place.size(); ++i) {
      if (place[i] != '1') continue;
      const int n = static_cast<int>(i) + 1;
      if (frames) {
        if (!race.framesKnown.count(n)) return kHorseError;
        if (!race.framesRunning.count(n)) return kScratched;
      } else {
        // Has to come before the frameOf test: a scratched horse is absent from frameOf too and
        // would be reported as a number that does not exist.
        if (race.scratched.count(n)) return kScratched;
        if (!race.frameOf.count(n)) return kHorseError;
      }
    }
  }
  // The marks name valid horses but form no combination. This is tested after the horses, so that
  // a bad number is reported by its own reason.
  if (ExpandTicket(t).empty()) return kContentError;
  if (t.units < 1) return kAmountError;
  return 0;
}

// The payout row of a race, read once per balance.
struct PayoutRow {
  std::map<std::string, std::string> values;  // column -> text
  const std::string& Get(const std::string& column) const {
    // Static because a reference to it is returned. A missing column reads as empty text, which
    // Returns takes as no combination or no flag.
    static const std::string empty;
    const auto it = values.find(column);
    return it == values.end() ? empty : it->second;
  }
};

std::optional<PayoutRow> ReadPayout(const std::vector<std::filesystem::path>& files, const Ticket& t) {
  for (const auto& file : files) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) continue;
    Database db;
    db.Open(file, DbOpenMode::ReadOnly);
    if (!db.TableExists("払戻")) continue;
    DbStatement q = db.Prepare(
        "SELECT * FROM \"払戻\" WHERE \"開催年月日\" = ?1 AND "
        "\"競馬場コード\" = ?2 AND \"レース番号\" = ?3");
    q.Bind(1, t.raceDate).Bind(2, t.course).Bind(3, t.raceNo);
    // Without a row here the next database is asked. When none has one the result is empty, which
    // Settle takes as a race not settled yet.
    if (!q.Step()) continue;
    PayoutRow row;
    // Columns are kept by name because Returns builds the names it wants from a base and a number.
    for (int c = 0; c < q.ColumnCount(); ++c) row.values[q.ColumnName(c)] = q.GetText(c);
    q.Reset();
    return row;
  }
  return std::nullopt;
}

// Where one bet type stands in the payout table. Returns appends 1 to slots to the combination and
// payout names and uses refundFlag as it is. A width of 0 means that the text is a single number,
// not several packed ones.
struct PayoutFamily {
  const char* combination;
  const char* payout;
  const char* refundFlag;
  int slots;
  int width;  // characters per number
};

// The row order is the bet type, type 1 first. A row inserted or moved would pay tickets from
// another type's columns.
const PayoutFamily* FamilyOf(int betType) {
  static const PayoutFamily kFamilies[] = {
      {"単勝払戻馬番", "単勝払戻払戻金", "返還フラグ　単勝", 3, 0},
      {"複勝払戻馬番", "複勝払戻払戻金", "返還フラグ　複勝", 5, 0},
      {"枠連払戻組番", "枠連払戻払戻金", "返還フラグ　枠連", 3, 1},
      {"馬連払戻組番", "馬連払戻払戻金", "返還フラグ　馬連", 3, 2},
      {"ワイド払戻組番", "ワイド払戻払戻金", "返還フラグ　ワイド", 7, 2},
      {"馬単払戻組番", "馬単払戻払戻金", "返還フラグ　馬単", 6, 2},
      {"3連複払戻組番", "3連複払戻払戻金", "返還フラグ　3連複", 3, 2},
      {"3連単払戻組番", "3連単払戻払戻金", "返還フラグ　3連単", 6, 2},
  };
  return betType >= 1 && betType <= 8 ? &kFamilies[betType - 1] : nullptr;
}

std::string Trim(std::string s) {
  const auto blank = [](char c) { return c == ' '; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return s.substr(i);
}

// Hits and refunds of one bought ticket, in yen.
std::int64_t Returns(const Ticket& t, const PayoutRow& row) {
  const PayoutFamily* family = FamilyOf(t.betType);
  if (family == nullptr) return 0;
  const auto combos = ExpandTicket(t);
  // The lookup below compares whole triples, so the numbers of a result have to stand in the order
  // ExpandTicket gives, with 0 in unused places.
  const std::set<std::array<int, 3>> bought(combos.begin(), combos.end());
  std::int64_t yen = 0;
  for (int n = 1; n <= family->slots; ++n) {
    const std::string text = Trim(row.Get(family->combination + std::to_string(n)));
    if (text.empty()) break;
    std::array<int, 3> k{0, 0, 0};
    if (family->width == 0) {
      const auto v = ParseInt64(text);
      if (!v) break;
      k[0] = static_cast<int>(*v);
    } else {
      // With width 2, "0307" gives {3, 7, 0} and "030711" gives {3, 7, 11}; with width 1, "36"
      // gives frames 3 and 6. Text that does not split into two or three numbers ends the scan.
      const std::size_t count = text.size() / static_cast<std::size_t>(family->width);
      if (count < 2 || count > 3 || text.size() % static_cast<std::size_t>(family->width) != 0) break;
      for (std::size_t i = 0; i < count; ++i) {
        const auto v = ParseInt64(std::string_view(text).substr(i * family->width, family->width));
        if (!v) break;
        k[i] = static_cast<int>(*v);
      }
    }
    // A first number of 0 is no combination, and the slots after it are not read either.
    if (k[0] == 0) break;
    if (bought.count(k)) {
      // The payout is the yen for one unit of 100, so 350 at four units adds 1400. A payout that
      // cannot be read adds nothing.
      yen = AddChecked(yen, MulChecked(ParseFileValue(row.Get(family->payout + std::to_string(n))).value_or(0), t.units));
    }
  }
  if (row.Get(family->refundFlag) == "1") {
    // The test of n skips the unused places of a combination, which hold 0 and have no column.
    const auto flag = [&](const char* family, int n) { return n > 0 && row.Get(family + std::to_string(n)) == "1"; };
    for (const auto& k : combos) {
      bool refunded = false;
      if (t.betType == 3) {
        // A pair within one frame has a flag of its own, because it is refunded on other grounds
        // than a pair of two frames, for which either frame's flag is enough.
        refunded = k[0] == k[1] ? flag("返還同枠情報", k[0]) : flag("返還枠番情報", k[0]) || flag("返還枠番情報", k[1]);
      } else {
        for (int h : k) refunded = refunded || flag("返還馬番情報", h);
      }
      // Gives the stake back per combination: two refunded combinations at five units return 1000
      // yen, whatever the ticket's other combinations won.
      if (refunded) yen = AddChecked(yen, MulChecked(100, t.units));
    }
  }
  return yen;
}

struct Caption {
  int code;
  const char* text;
};

// Points into the given vector, which the caller has to keep alive. LoadAccounts numbers from 1,
// so the 0 that rakutenLogin_ holds while logged out finds nothing.
template <class Account>
const Account* Numbered(const std::vector<Account>& accounts, int n) {
  for (const Account& a : accounts) {
    if (a.number == n) return &a;
  }
  return nullptr;
}

}  // namespace

// ---- Set-up, accounts, ledger, faults
// --------------------------------------------------------

PracticeBetting::PracticeBetting(std::filesystem::path folder, std::vector<std::filesystem::path> raceDatabases,
                                 std::filesystem::path keyFolder)
    : folder_(std::move(folder)), raceDatabases_(std::move(raceDatabases)), keyFolder_(std::move(keyFolder)) {
  std::error_code ec;
  // Problems with the folder are not reported here; they show later as a vote or deposit that
  // cannot be written.
  std::filesystem::create_directories(folder_, ec);
}

// Defined here because destroying ledger_ needs the full LedgerEntry, which this file defines.
PracticeBetting::~PracticeBetting() = default;

std::vector<PracticeBetting::Account> PracticeBetting::LoadAccounts(Channel channel) {
  IniFile ini(AccountsPath());
  std::vector<Account> accounts;
  // Without a readable file there are no accounts, and callers answer with a failed login.
  if (!ini.Load()) return accounts;
  DataProtection protection(keyFolder_);
  bool rewrite = false;
  // Both channels' sections are read, so that every plain secret gets protected
  // at once.
  for (int k = 0; k < 10; ++k) {
    const bool ipat = k < 5;
    // k from 0 to 4 gives IPAT1 to IPAT5 and k from 5 to 9 gives Rakuten1 to Rakuten5: for k = 7
    // the section is Rakuten3.
    const int n = k % 5 + 1;
    const std::string section = (ipat ? "IPAT" : "Rakuten") + std::to_string(n);
    if (!ini.SectionExists(section)) continue;
    Account a;
    a.number = n;
    a.id = ini.ReadString(section, ipat ? "InetId" : "Id", "");
    a.kanyushaNo = ini.ReadString(section, "KanyushaNo", "");
    bool readable = true;
    for (auto [key, field] :
         {std::pair{"Pin", &a.pin}, std::pair{ipat ? "Pars" : "Password", ipat ? &a.pars : &a.password}}) {
      const std::string stored = ini.ReadString(section, key, "");
      // A missing secret does not make the account unreadable; the field stays empty and the
      // callers compare against that.
      if (stored.empty()) continue;
      const auto plain = protection.ReadProtectedOrPlain(stored);
      if (!plain) {
        readable = false;  // protected for another user: the account cannot be
                           // used here
        continue;
      }
      *field = *plain;
      // A secret a person typed in plain is kept protected from now on.
      if (!DataProtection::IsProtected(stored)) {
        ini.WriteString(section, key, protection.Protect(*plain));
        rewrite = true;
      }
    }
    a.limit = ReadInt64(ini, section, "Limit", kDefaultLimit);
    a.count = ReadInt64(ini, section, "Count", kDefaultCount);
    a.deposit = ReadInt64(ini, section, "Deposit", kDefaultDeposit);
    // Filters at the end, after the secrets of the other channel's section have been dealt with
    // too. A section without an id is never offered as an account.
    if (readable && !a.id.empty() && ipat == (channel == Channel::Ipat)) accounts.push_back(std::move(a));
  }
  if (rewrite) {
    // The file holds the accounts' secrets, so it is saved readable and writable by its owner
    // alone.
    ini.SetFileMode(0600);
    ini.Save();
  }
  return accounts;
}

// Looks for the account by its two identifying fields only. The callers compare the PIN
// themselves, so that a wrong one gets its own code and not that of an unknown account.
const PracticeBetting::Account* PracticeBetting::FindIpat(const std::vector<Account>& accounts,
                                                          const IpatCodes& codes) const {
  for (const Account& a : accounts) {
    if (a.id == codes.InetId && a.kanyushaNo == codes.KanyushaNo) return &a;
  }
  return nullptr;
}

PracticeBetting::Faults PracticeBetting::TakeFaults() {
  Faults f;
  std::error_code ec;
  if (!std::filesystem::exists(FaultsPath(), ec)) return f;
  IniFile ini(FaultsPath());
  if (!ini.Load()) return f;
  bool changed = false;
  constexpr const char* kSection = "Faults";
  if (ini.ValueExists(kSection, "RefuseBlock")) {
    // Counts votes down: 3 is rewritten as 2 and then as 1, and the third vote is refused.
    const std::int32_t n = ini.ReadInteger(kSection, "RefuseBlock", 1);
    if (n <= 1) {
      f.refuse = ini.ReadInteger(kSection, "RefuseCode", Code(kStepVote, 900));
      ini.DeleteKey(kSection, "RefuseBlock");
      ini.DeleteKey(kSection, "RefuseCode");
    } else {
      ini.WriteInteger(kSection, "RefuseBlock", n - 1);
    }
    changed = true;
  }
  // One fault per call: the others wait for the next one.
  if (!f.refuse) {
    if (ini.ValueExists(kSection, "NoReply")) {
      // The key is used up even when it reads false; such a vote simply runs without the fault.
      f.noReply = ini.ReadBool(kSection, "NoReply", false);
      ini.DeleteKey(kSection, "NoReply");
      changed = true;
    } else if (ini.ValueExists(kSection, "LoseReply")) {
      f.loseReply = ini.ReadBool(kSection, "LoseReply", false);
      ini.DeleteKey(kSection, "LoseReply");
      changed = true;
    } else if (ini.ValueExists(kSection, "AcceptLines")) {
      f.acceptLines = ini.ReadInteger(kSection, "AcceptLines", 0);
      ini.DeleteKey(kSection, "AcceptLines");
      changed = true;
    }
  }
  // Taken apart from the faults above and used up even by a vote that one of them ends before the
  // ledger is reached.
  if (ini.ValueExists(kSection, "LedgerFull")) {
    // The cast would turn a negative number into an enormous byte count, so it is raised to 0
    // first.
    f.ledgerFull = static_cast<std::size_t>(std::max(0, ini.ReadInteger(kSection, "LedgerFull", 0)));
    ini.DeleteKey(kSection, "LedgerFull");
    changed = true;
  }
  if (changed) ini.Save();
  return f;
}

namespace {

// The ledger's lines, read once; a line that does not read is skipped.
template <class Entry>
void ReadLedger(const std::filesystem::path& file, std::vector<Entry>& out, std::int64_t& lastRequest) {
  for (const auto& f : CsvRows(file)) {
    // These widths have to hold before the fields are cut at fixed positions below: twelve
    // characters of race key, one of method and three places of 18 marks.
    if (f.size() != 11 || f[3].size() != 12 || f[5].size() != 1 || f[6].size() != 54) continue;
    Entry e;
    e.channel = f[1];
    const auto account = ParseFileValue(f[2]), type = ParseFileValue(f[4]), units = ParseFileValue(f[8]),
               amount = ParseFileValue(f[9]), request = ParseFileValue(f[10]);
    if (f[0].size() < 10) continue;
    const auto day = DateFromDigits(f[0].substr(0, 4) + f[0].substr(5, 2) + f[0].substr(8, 2));
    const auto hour = f[0].size() >= 13 ? ParseInt64(f[0].substr(11, 2)) : std::nullopt;
    // The ledger holds the moment of purchase, so the sales day is worked out again by the rule
    // Vote used. A line whose time lacks the hour gives none and is skipped.
    const std::optional<Date> bought =
        day && hour ? std::optional<Date>(PracticeBetting::SalesDayOf(f[1] == "IPAT", StartOf(*day) + std::chrono::hours{*hour}))
                    : std::nullopt;
    const auto raceDate = DateFromDigits(f[3].substr(0, 8));
    const auto raceNo = ParseInt64(f[3].substr(10, 2));
    if (!account || !type || !units || !amount || !request || !bought || !raceDate || !raceNo) continue;
    e.account = static_cast<int>(*account);
    e.boughtOn = *bought;
    e.ticket.raceDate = *raceDate;
    e.ticket.course = f[3].substr(8, 2);
    e.ticket.raceNo = static_cast<int>(*raceNo);
    e.ticket.betType = static_cast<int>(*type);
    e.ticket.method = f[5][0];
    e.ticket.places = {f[6].substr(0, 18), f[6].substr(18, 18), f[6].substr(36, 18)};
    e.ticket.multi = f[7] == "1";
    e.ticket.units = *units;
    e.amount = *amount;
    // Keeps the highest request number found, from which Vote goes on counting after a restart.
    lastRequest = std::max(lastRequest, *request);
    out.push_back(std::move(e));
  }
}

}  // namespace

// ---- Votes, balances, deposits
// -----------------------------------------------------------------

std::int32_t PracticeBetting::Vote(Channel channel, const Account& account, std::string_view voteData,
                                   BetVoteResult& out) {
  out = BetVoteResult{};
  const bool ipat = channel == Channel::Ipat;
  const std::size_t width = ipat ? 72 : 90;
  if (voteData.empty()) return Code(kStepVote, kNoData);
  if (voteData.size() % width != 0 || voteData.size() / width > kMaxLines) return Code(kStepVote, kFormatError);
  const std::size_t lines = voteData.size() / width;

  // Taken after the size checks, so vote data of the wrong shape uses up no fault.
  const Faults faults = TakeFaults();
  if (faults.noReply) return Code(kStepVoteResult, kNoReply);
  if (faults.refuse) {
    // One mark per line of the vote, '1' for refused and '0' for accepted.
    out.Message.assign(lines, '1');
    return *faults.refuse;
  }

  // Read once, so that the closing time and the ledger's timestamp of every line in this vote rest
  // on the same moment.
  const DateTime now = Clock::Now();
  const Date today = DateOf(now);
  const Date salesDay = SalesDayOf(ipat, now);
  // Has to precede the request number below: the first Settle reads the ledger and with it the
  // highest number in use.
  const Figures figures = Settle(channel, account);
  const std::int64_t available = figures.available, countToday = figures.countToday;

  // Keeps the facts of each race for this vote, so several lines on one race query the databases
  // once.
  std::map<std::string, RaceFacts> races;
  std::vector<LedgerEntry> accepted;
  std::int64_t sum = 0;
  int firstRefusal = 0;
  for (std::size_t k = 0; k < lines; ++k) {
    const std::string_view line = voteData.substr(k * width, width);
    const auto ticket = ipat ? ReadIpatLine(line, today) : ReadRakutenLine(line, today);
    int refusal = 0;
    std::int64_t amount = 0;
    if (faults.acceptLines && static_cast<int>(k) >= *faults.acceptLines) {
      refusal = kPartlyRefused;
    } else if (!ticket) {
      refusal = kFormatError;
    } else {
      const std::string key = RaceKey(*ticket);
      auto it = races.find(key);
      if (it == races.end()) it = races.emplace(key, ReadRace(raceDatabases_, *ticket)).first;
      refusal = RefusalOf(*ticket, it->second, ipat, now);
      if (refusal == 0) {
        // Three combinations at five units cost 1500 yen. The product stops at the 64-bit bound,
        // which the limit check then refuses unless the account has as much available.
        amount = MulChecked(MulChecked(static_cast<std::int64_t>(ExpandTicket(*ticket).size()), ticket->units), 100);
        // Counts the lines already accepted in this vote. With 1000 yen available, lines of 600,
        // 600 and 300 end as bought, refused and bought.
        if (AddChecked(sum, amount) > available) {
          refusal = kLimitOver;
        } else if (countToday + static_cast<std::int64_t>(accepted.size()) + 1 > account.count) {
          // A line counts as one purchase however many combinations it holds. With a count of 1000
          // and 999 bought today, one more line passes and the next is refused.
          refusal = kCountOver;
        }
      }
    }
    if (refusal != 0) {
      out.Message += '1';
      // Remembered for the return code, which names a single reason, while the later lines are
      // still judged.
      if (firstRefusal == 0) firstRefusal = refusal;
      continue;
    }
    out.Message += '0';
    sum = AddChecked(sum, amount);
    accepted.push_back(LedgerEntry{ChannelName(ipat), account.number, salesDay, *ticket, amount});
  }

  if (!accepted.empty()) {
    // The lines of one vote share this number. It is not taken back when the append fails, so the
    // numbers may have gaps.
    const std::int64_t request = ++lastRequest_;
    std::string bytes;
    for (const LedgerEntry& e : accepted) {
      const Ticket& t = e.ticket;
      // The eleven fields stand in the order ReadLedger expects; a change here needs the same
      // change there, and older lines would no longer read.
      bytes += TimeText(now) + ',' + e.channel + ',' + std::to_string(e.account) + ',' + RaceKey(t) + ',' +
               std::to_string(t.betType) + ',' + t.method + ',' + t.places[0] +
               t.places[1] + t.places[2] + ',' + (t.multi ? "1" : "0") + ',' + std::to_string(t.units) + ',' +
               std::to_string(e.amount) + ',' + std::to_string(request) + "\r\n";
    }
    // Nothing counts as bought unless the ledger holds it, and what a failed append left of
    // its lines is cut away before the caller hears "not bought".
    switch (AppendLedger(bytes, faults.ledgerFull)) {
      case LedgerAppend::Written:
        break;
      case LedgerAppend::CutBack:
        // The ledger is back to its old length, so every line is reported as refused, including
        // those accepted above.
        out = BetVoteResult{};
        out.Message.assign(lines, '1');
        return Code(kStepVote, kUnexpected);
      case LedgerAppend::Torn:
        // Part of the lines may stand in the ledger: only the balance can tell.
        ledgerRead_ = false;
        // ReadLedger adds to what is there, so the entries have to go before Settle reads the file
        // again, or they would count twice.
        ledger_.clear();
        out = BetVoteResult{};
        return Code(kStepVoteResult, kNoReply);
    }
    // Keeps memory in step with the file, so the next Settle sees the purchase without reading the
    // ledger again.
    ledger_.insert(ledger_.end(), accepted.begin(), accepted.end());
  }
  if (faults.loseReply) {
    // The purchase stays in the ledger; only the answer is withheld.
    out = BetVoteResult{};
    return Code(kStepVoteResult, kNoReply);
  }
  out.KonyuKingaku = Clamp32(sum);
  out.KonyuKanouKensu =
      Clamp32(std::max<std::int64_t>(0, account.count - countToday - static_cast<std::int64_t>(accepted.size())));
  // What is left after this vote, since the figures from Settle were taken before it.
  out.Gendogaku = Clamp32(AddChecked(available, -sum));
  if (firstRefusal == 0) return 0;
  // When nothing was bought the code gives the first refused line's reason; when some lines were,
  // it says that the vote was accepted in part.
  return Code(kStepVote, accepted.empty() ? firstRefusal : kPartlyRefused);
}

// IPAT sales from 18:00 on belong to the next day: 17:59 gives today and 18:00 tomorrow. Adding
// the day through sys_days carries over the ends of months and years.
Date PracticeBetting::SalesDayOf(bool ipat, DateTime moment) {
  const Date day = DateOf(moment);
  if (!ipat || TimeOfDay(moment) < std::chrono::hours{18}) return day;
  return Date{std::chrono::sys_days{day} + std::chrono::days{1}};
}

PracticeBetting::LedgerAppend PracticeBetting::AppendLedger(const std::string& lines, std::optional<std::size_t> failAfter) {
  const std::filesystem::path path = LedgerPath();
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  const std::uintmax_t before = exists ? std::filesystem::file_size(path, ec) : 0;
  // Without a known length nothing could be cut back later, so the append is not even tried.
  if (ec) return LedgerAppend::CutBack;  // nothing written
  std::string bytes = lines;
  // A line torn by an earlier failure that could not be cut away must not swallow the next.
  if (before > 0) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(before) - 1);
    // The added line break belongs to this append: before still holds the old length, so a cut
    // removes the break as well.
    if (in.get() != '\n') bytes = "\r\n" + bytes;
  }
  if (!failAfter) {
    if (AppendFileDurably(path, bytes)) return LedgerAppend::Written;
  } else {
    // Plays a disk that fills up: the given number of bytes is written and the outcome ignored,
    // since the code below has to clean up in either case.
    AppendFileDurably(path, std::string_view(bytes).substr(0, std::min(*failAfter, bytes.size())));
  }
  if (!exists) {
    // There was no ledger before this vote, so going back means removing the file, not leaving an
    // empty one.
    std::filesystem::remove(path, ec);
    return ec ? LedgerAppend::Torn : LedgerAppend::CutBack;
  }
  return TruncateFileDurably(path, before) ? LedgerAppend::CutBack : LedgerAppend::Torn;
}

PracticeBetting::Figures PracticeBetting::Settle(Channel channel, const Account& account) {
  // The ledger is read once per object, and after that Vote keeps ledger_ current. Lines that
  // something else adds to the file are not seen until a torn append forces another read.
  if (!ledgerRead_) {
    ReadLedger(LedgerPath(), ledger_, lastRequest_);
    ledgerRead_ = true;
  }
  const bool ipat = channel == Channel::Ipat;
  const std::string name = ChannelName(ipat);
  const Date today = Clock::Today();
  const Date salesDay = SalesDayOf(ipat, Clock::Now());
  std::int64_t available = account.limit, bought = 0, paid = 0, count = 0;
  // Lives for this call only, so a payout that reaches the databases later is found by the next
  // one. Races without a payout are remembered too and looked up once.
  std::map<std::string, std::optional<PayoutRow>> payouts;
  for (const LedgerEntry& e : ledger_) {
    if (e.channel != name || e.account != account.number) continue;
    // Purchases of every day lower the balance. A limit of 100,000 with 1500 spent, 1400 returned
    // and 10,000 deposited leaves 109,900.
    available = AddChecked(available, -e.amount);
    if (e.boughtOn == salesDay) {
      bought = AddChecked(bought, e.amount);
      ++count;
    }
    const Ticket& t = e.ticket;
    const std::string key = RaceKey(t);
    auto it = payouts.find(key);
    if (it == payouts.end()) it = payouts.emplace(key, ReadPayout(raceDatabases_, t)).first;
    if (!it->second) continue;  // not settled yet
    const std::int64_t back = Returns(t, *it->second);
    available = AddChecked(available, back);
    // Returns go by the day of the race, while purchases above go by the sales day: a ticket
    // bought last evening can be paid today.
    if (t.raceDate == today) paid = AddChecked(paid, back);
  }
  // Deposits of the account.
  {
    for (const auto& f : CsvRows(DepositsPath())) {
      // An account number that does not parse equals none, so such a line is skipped like one with
      // the wrong number of fields.
      if (f.size() != 4 || f[1] != name || ParseInt64(f[2]) != account.number) continue;
      available = AddChecked(available, ParseFileValue(f[3]).value_or(0));
    }
  }
  return Figures{available, bought, paid, count};
}

std::int32_t PracticeBetting::Balance(Channel channel, const Account& account, BetBalance& out) {
  out = BetBalance{};
  // A scripted fault answers before the ledger is touched and leaves the balance at its reset
  // values.
  if (const std::int32_t fault = TakeBalanceFault(FaultsPath()); fault != 0) return fault;
  const Figures f = Settle(channel, account);
  out.Gendogaku = Clamp32(f.available);
  out.KonyuKingaku = Clamp32(f.boughtToday);
  out.HaraimodoshiKingaku = Clamp32(f.paidToday);
  out.KonyuKanouKensu = Clamp32(std::max<std::int64_t>(0, account.count - f.countToday));
  return 0;
}

// Adds a line to the deposits file and changes nothing in memory; Settle reads that file each
// time, so the next balance includes it. step only places a failure in the caller's error code.
std::int32_t PracticeBetting::Deposit(Channel channel, const Account& account, int step) {
  const std::string line = TimeText(Clock::Now()) + ',' + ChannelName(channel == Channel::Ipat) + ',' +
                           std::to_string(account.number) + ',' + std::to_string(account.deposit) + "\r\n";
  return AppendFileDurably(DepositsPath(), line) ? 0 : Code(step, kUnexpected);
}

// ---- IPAT
// ------------------------------------------------------------------------------------------

std::int32_t PracticeBetting::IPATBet(const IpatCodes& codes, const std::string& voteData, std::int32_t,
                                      BetVoteResult& out) {
  out = BetVoteResult{};
  const auto accounts = LoadAccounts(Channel::Ipat);
  const Account* a = FindIpat(accounts, codes);
  if (a == nullptr) return Code(kStepVote, kLoginFailed);
  // The account was found by its identifying fields, so a mismatch here is reported as a wrong PIN
  // and no longer as a failed login.
  if (codes.Pin != a->pin || codes.Pars != a->pars) return Code(kStepVote, kWrongPin);
  return Vote(Channel::Ipat, *a, voteData, out);
}

// Checks the account as IPATBet does, but reports failures under the inquiry step, so the caption
// names the call that failed.
std::int32_t PracticeBetting::IPATDLLGetZandaka(const IpatCodes& codes, BetBalance& out) {
  out = BetBalance{};
  const auto accounts = LoadAccounts(Channel::Ipat);
  const Account* a = FindIpat(accounts, codes);
  if (a == nullptr) return Code(kStepInquiry, kLoginFailed);
  if (codes.Pin != a->pin || codes.Pars != a->pars) return Code(kStepInquiry, kWrongPin);
  return Balance(Channel::Ipat, *a, out);
}

std::int32_t PracticeBetting::IPATDLLSokuPatNyukin(const IpatCodes& codes) {
  const auto accounts = LoadAccounts(Channel::Ipat);
  const Account* a = FindIpat(accounts, codes);
  if (a == nullptr) return Code(kStepDeposit, kLoginFailed);
  if (codes.Pin != a->pin || codes.Pars != a->pars) return Code(kStepDeposit, kWrongPin);
  // The amount is the account's own Deposit setting; the caller cannot choose one.
  return Deposit(Channel::Ipat, *a, kStepDeposit);
}

std::string PracticeBetting::IPATDLLGetErrorCaption(std::int32_t code) {
  if (code == 0) return {};
  static const Caption kSteps[] = {
      {kStepLogin, "処理：ログイン"},      {kStepVote, "処理：投票"},
      {kStepVoteResult, "処理：投票結果"}, {kStepInquiry, "処理：照会ページへのアクセス"},
      {kStepDeposit, "処理：入金指示"},
  };
  static const Caption kReasons[] = {
      {kNoData, "理由：パラメタにデータがありません"},
      {kLoginFailed, "理由：ログインまたはログアウトに失敗"},
      {kNoMeeting, "理由：開催情報エラー"},
      {kBetTypeError, "理由：式別エラー"},
      {kRaceNoError, "理由：レース番号エラー"},
      {kHorseError, "理由：馬／枠番エラー"},
      {kScratched, "理由：出走取消／除外"},
      {kContentError, "理由：投票内容エラー"},
      {kFormatError, "理由：フォーマットエラー"},
      {kClosed, "理由：該当レース締切済み"},
      {kLimitOver, "理由：購入限度額を超過しました。購入限度額をご確認下さい"},
      {kPartlyRefused, "理由：一部投票申込が受け付けられませんでした"},
      {kWrongPin, "理由：暗証番号が違います"},
      {kCountOver, "理由：１日の購入件数上限を超えるため、投票は受け付けられませんでした"},
      {kAmountError, "理由：投票金額の入力ミスです"},
      {kNoReply, "理由：応答がありません(取消馬指定ありまたはパラメタ不正)"},
      {kCancelled, "理由：キャンセルされました"},
      {kUnexpected, "理由：予期せぬエラーが発生しました"},
  };
  // Widened before the sign is dropped, because the lowest 32-bit number has no positive
  // counterpart in 32 bits.
  const std::int64_t v = code < 0 ? -static_cast<std::int64_t>(code) : code;
  // The last three digits are the reason and the two before them the step: -112900 reads as step
  // 12 and reason 900.
  const int step = static_cast<int>(v / 1000 % 100), reason = static_cast<int>(v % 1000);
  std::string text;
  for (const Caption& c : kSteps) {
    if (c.code == step) text = c.text;
  }
  // Stands unless the table knows the reason, so an unknown code still shows its number. An
  // unknown step leaves the first line empty.
  std::string why = "理由：不明(" + std::to_string(reason) + ")";
  for (const Caption& c : kReasons) {
    if (c.code == reason) why = c.text;
  }
  return text + "\r\n" + why;
}

// ---- Rakuten
// -----------------------------------------------------------------------------------

std::int32_t PracticeBetting::RakutenLogIn(const std::string& id, const std::string& password) {
  {
    IniFile faults(FaultsPath());
    std::error_code ec;
    // Looked at before the open-login test, so a scripted code is returned whatever the login
    // state. A code of 0 is used up and the login goes on normally.
    if (std::filesystem::exists(FaultsPath(), ec) && faults.Load() && faults.ValueExists("Faults", "LoginCode")) {
      const std::int32_t code = faults.ReadInteger("Faults", "LoginCode", 0);
      faults.DeleteKey("Faults", "LoginCode");
      faults.Save();
      if (code != 0) return code;
    }
  }
  // One login at a time: RakutenLogOut has to come before the next, even for the same account.
  if (rakutenLogin_ != 0) return kLoginOpen;
  const auto accounts = LoadAccounts(Channel::Rakuten);
  // Opened after LoadAccounts, which may just have saved protected secrets. An older copy saved
  // further down would put the plain ones back.
  IniFile ini(AccountsPath());
  ini.Load();
  // The account chosen in the form earlier, or 0. It may have been removed since, hence the has()
  // tests before it is used.
  const int kept = ini.ReadInteger("Rakuten", "Account", 0);
  const auto has = [&](int n) { return Numbered(accounts, n) != nullptr; };
  // This pair asks for the account form instead of naming an account, so it is caught before the
  // accounts are compared.
  if (id == "show" && password == "form") {
    if (!accountForm_) return Code(kStepLogin, kLoginFailed);
    std::vector<RakutenAccountChoice> choices;
    for (const Account& a : accounts) choices.push_back({a.number, a.id});
    const std::optional<int> chosen = accountForm_(choices, has(kept) ? kept : 0);
    if (!chosen) return Code(kStepLogin, kCancelled);
    // The form's answer is checked against the loaded accounts, so a number without an account is
    // neither saved nor logged in.
    if (!has(*chosen)) return Code(kStepLogin, kLoginFailed);
    ini.WriteInteger("Rakuten", "Account", *chosen);
    ini.SetFileMode(0600);
    // The login takes effect only after the choice is saved; a failed save leaves the caller
    // logged out.
    if (!ini.Save()) return Code(kStepLogin, kUnexpected);
    rakutenLogin_ = *chosen;
    rakutenByForm_ = true;
    return 0;
  }
  // Without an account of its own the program logs into the one the form chose.
  if (id.empty() && password.empty()) {
    if (!has(kept)) return Code(kStepLogin, kLoginFailed);
    rakutenLogin_ = kept;
    // Marks the login as made through the form's choice, which lets later calls leave the PIN
    // empty.
    rakutenByForm_ = true;
    return 0;
  }
  for (const Account& a : accounts) {
    // An account without a password cannot be entered by its id; it can still be reached through
    // the form.
    if (a.id == id && !a.password.empty() && a.password == password) {
      rakutenLogin_ = a.number;
      rakutenByForm_ = false;
      return 0;
    }
  }
  return Code(kStepLogin, kLoginFailed);
}

std::int32_t PracticeBetting::RakutenLogOut() {
  rakutenLogin_ = 0;
  rakutenByForm_ = false;
  return 0;
}

std::int32_t PracticeBetting::RakutenVote(const std::string& pin, const std::string& voteText, std::int32_t,
                                          BetVoteResult& out) {
  out = BetVoteResult{};
  const auto accounts = LoadAccounts(Channel::Rakuten);
  // Looked up again on each call, so the login ends in effect when the account leaves the file,
  // and its PIN and limits are the current ones.
  const Account* a = Numbered(accounts, rakutenLogin_);
  if (a == nullptr) return Code(kStepVote, kLoginFailed);
  // The account form holds the PIN of the account it chose, as the real link's
  // form does.
  if (!(pin.empty() && rakutenByForm_) && pin != a->pin) return Code(kStepVote, kWrongPin);
  return Vote(Channel::Rakuten, *a, voteText, out);
}

// Applies the same login and PIN rules as RakutenVote, reported under the inquiry step.
std::int32_t PracticeBetting::RakutenBalance(BetBalance& out, const std::string& pin) {
  out = BetBalance{};
  const auto accounts = LoadAccounts(Channel::Rakuten);
  const Account* a = Numbered(accounts, rakutenLogin_);
  if (a == nullptr) return Code(kStepInquiry, kLoginFailed);
  if (!(pin.empty() && rakutenByForm_) && pin != a->pin) return Code(kStepInquiry, kWrongPin);
  return Balance(Channel::Rakuten, *a, out);
}

// Takes no PIN: being logged in is enough, and the amount comes from the account's settings.
std::int32_t PracticeBetting::RakutenDeposit() {
  const auto accounts = LoadAccounts(Channel::Rakuten);
  const Account* a = Numbered(accounts, rakutenLogin_);
  if (a == nullptr) return Code(kStepDeposit, kLoginFailed);
  return Deposit(Channel::Rakuten, *a, kStepDeposit);
}

}  // namespace platform
