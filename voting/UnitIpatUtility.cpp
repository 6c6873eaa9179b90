// The IPAT calls, the horse bitmaps and the vote lines. The account codes go to the service
// only; logs carry the codes of the answers, never the account's.

#include "voting/UnitIpatUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "platform/BettingService.h"
#include "platform/DialogService.h"

namespace {

// Function-local static, so the holder exists from the first call on, whichever of
// SetIpatCodeDialog and EnsureIpatCodes comes first. It is handed out by reference for both
// storing and reading, and stays empty until a dialog is set.
std::function<bool()>& CodeDialog() {
  static std::function<bool()> dialog;
  return dialog;
}

// Horse n is the character at index n - 1: horse 3 gives "00100...". Zero or a number above
// `highest` gives all '0' and no error, which is how the unused horses of a bet are written.
// `highest` must not exceed `length`.
std::string MakeFlag(std::uint8_t uma, std::size_t length, std::uint8_t highest) {
  std::string flag(length, '0');
  if (uma >= 1 && uma <= highest) flag[uma - 1] = '1';
  return flag;
}

// Fixed columns: '0' and month/day (5), racecourse (2), race (2), `first` and `second` (1 each),
// three bitmaps, units (5), "00". The units therefore start at 11 + 3 * flagLength, an offset that
// IpatLineKuchisu and RakutenLineKuchisu hold as a plain number; change the layout and those
// together.
std::string MakeLine(platform::Date raceDate, std::string_view jyoCode, int raceNo, char first, char second,
                     const std::array<std::string, 3>& flags, std::size_t flagLength, std::int32_t kuchisu) {
  // Everything is checked before formatting because the widths in the printf formats are minimums:
  // a race number of 100 would take three characters and shift every column after it.
  if (jyoCode.size() != 2) throw std::invalid_argument("racecourse code of a vote line: " + std::string(jyoCode));
  if (raceNo < 1 || raceNo > 99) throw std::invalid_argument("race number of a vote line");
  if (kuchisu < 0 || kuchisu > 99999) throw std::invalid_argument("units of a vote line");
  for (const std::string& f : flags) {
    if (f.size() != flagLength) throw std::invalid_argument("horse bitmap of a vote line");
  }
  // The year is not part of the line: 5 March becomes "00305".
  char head[16];
  std::snprintf(head, sizeof head, "0%02u%02u", static_cast<unsigned>(raceDate.month()),
                static_cast<unsigned>(raceDate.day()));
  char race[8];
  std::snprintf(race, sizeof race, "%02d", raceNo);
  char units[8];
  std::snprintf(units, sizeof units, "%05d", static_cast<int>(kuchisu));
  std::string line = head;
  line.append(jyoCode).append(race);
  line += first;
  line += second;
  for (const std::string& f : flags) line += f;
  line.append(units).append("00");
  return line;
}

// The length test also guards the indexing below. A line of another length or with a non-digit in
// the field gives 0, which a caller cannot tell from a line of zero units.
std::int32_t LineUnits(std::string_view line, std::size_t offset, std::size_t length) {
  if (line.size() != length) return 0;
  std::int32_t v = 0;
  for (std::size_t i = offset; i < offset + 5; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    v = v * 10 + (line[i] - '0');
  }
  return v;
}

void LogLine(const std::string& text) {
  if (ErrorLog != nullptr) ErrorLog->AddLine(text);
}


// A call of the service with the selected account's codes, under the wait cursor; without
// account codes at hand (EnsureIpatCodes) or without a service, kIpatNoCodes.
std::int32_t CallWithSelectedCodes(
    const std::function<std::int32_t(platform::BettingService&, const platform::IpatCodes&)>& call) {
  // Comes before the wait cursor since it may open the code dialog, and a true result also means
  // that Config is not null for the lines below.
  if (!EnsureIpatCodes()) return kIpatNoCodes;
  platform::WaitCursor wait;
  platform::ProcessMessages();
  // Must precede the reading of the Current* fields, from which the codes for the call are built.
  Config->UseSelectedIpatCode();
  platform::BettingService* service = platform::CurrentBettingService();
  const platform::IpatCodes codes{Config->CurrentInetID, Config->CurrentKanyushaNo, Config->CurrentAnshoNo,
                                  Config->CurrentParsNo};
  // A missing service gives the same code as missing account codes, and then `call` never runs, so
  // callers have to preset whatever it would fill.
  const std::int32_t code = service == nullptr ? kIpatNoCodes : call(*service, codes);
  platform::ProcessMessages();
  return code;
}

}  // namespace

std::string MakeUmabanFlagJRA(std::uint8_t uma) { return MakeFlag(uma, kIpatFlagLength, 18); }

// Horses are marked up to 16 only, though the bitmap has kRakutenFlagLength places; those beyond
// stay '0'.
std::string MakeUmabanFlagNAR(std::uint8_t uma) { return MakeFlag(uma, kRakutenFlagLength, 16); }

// Types 6 and 8 join the parts with '>', the others with '-'. An empty second or third bitmap adds
// neither text nor separator, so parts "3" and "7" with an empty third give "3>7" for type 6 and
// "3-7" for type 5.
std::string UmaFlagsToKaimeText(std::uint8_t bakenShubetsu, const std::array<std::string, 3>& flags) {
  const char separator = bakenShubetsu == 6 || bakenShubetsu == 8 ? '>' : '-';
  std::string text = UmaFlagsToList(flags[0]);
  for (std::size_t i = 1; i < flags.size(); ++i) {
    const std::string part = UmaFlagsToList(flags[i]);
    if (!part.empty()) text += separator + part;
  }
  return text;
}

std::uint8_t HoshikiCodeToNumber(std::string_view code) {
  if (code.empty()) return 0;
  bool digits = true;
  for (char c : code) digits = digits && c >= '0' && c <= '9';
  if (digits && code.size() <= 3) {
    const int v = std::atoi(std::string(code).c_str());
    if (v <= 255) return static_cast<std::uint8_t>(v);
  }
  // Letters continue after the digits: 'A' is 65, so it gives 10, 'B' 11 and so on. Only the first
  // character counts here.
  return static_cast<std::uint8_t>(static_cast<unsigned char>(code[0]) - 55);
}

std::string MakeIpatVoteLine(platform::Date raceDate, std::string_view jyoCode, int raceNo, char hoshiki,
                             std::uint8_t bakenShubetsu, const std::array<std::string, 3>& flags,
                             std::int32_t kuchisu) {
  // The range check keeps '0' + bakenShubetsu a single digit, '1' to '8'.
  if (bakenShubetsu < 1 || bakenShubetsu > 8) throw std::invalid_argument("bet type of a vote line");
  return MakeLine(raceDate, jyoCode, raceNo, hoshiki, static_cast<char>('0' + bakenShubetsu), flags,
                  kIpatFlagLength, kuchisu);
}

std::string MakeRakutenVoteLine(platform::Date raceDate, std::string_view jyoCode, int raceNo, char hoshiki,
                                std::uint8_t bakenShubetsu, const std::array<std::string, 3>& flags,
                                std::int32_t kuchisu) {
  // The bet type is translated to the NAR code first, and the result must be exactly one character
  // because the line has one column for it. The two columns are also swapped against the IPAT
  // line: here the type comes before `hoshiki`.
  const std::string narType = KakeshikiToNARKakeshiki(std::string(1, static_cast<char>('0' + bakenShubetsu)));
  if (bakenShubetsu < 1 || bakenShubetsu > 8 || narType.size() != 1) {
    throw std::invalid_argument("bet type of a vote line");
  }
  return MakeLine(raceDate, jyoCode, raceNo, narType[0], hoshiki, flags, kRakutenFlagLength, kuchisu);
}

// One single combination, with `hoshiki` fixed at '0'. Horses the bet type does not use are passed
// as 0 and become all-zero bitmaps.
std::string MakeIpatKaimeLine(platform::Date raceDate, std::string_view jyoCode, int raceNo,
                              std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3,
                              std::int32_t kuchisu) {
  return MakeIpatVoteLine(raceDate, jyoCode, raceNo, '0', bakenShubetsu,
                          {MakeUmabanFlagJRA(uma1), MakeUmabanFlagJRA(uma2), MakeUmabanFlagJRA(uma3)}, kuchisu);
}

std::string MakeRakutenKaimeLine(platform::Date raceDate, std::string_view jyoCode, int raceNo,
                                 std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                                 std::uint8_t uma3, std::int32_t kuchisu) {
  return MakeRakutenVoteLine(raceDate, jyoCode, raceNo, '0', bakenShubetsu,
                             {MakeUmabanFlagNAR(uma1), MakeUmabanFlagNAR(uma2), MakeUmabanFlagNAR(uma3)}, kuchisu);
}

// 65 is the 11 characters of the head plus three bitmaps of 18.
std::int32_t IpatLineKuchisu(std::string_view line) { return LineUnits(line, 65, kIpatLineLength); }

// 83 is the same 11 characters plus three bitmaps of 24.
std::int32_t RakutenLineKuchisu(std::string_view line) { return LineUnits(line, 83, kRakutenLineLength); }

// Sign dropped and padded to at least five digits: -823 gives "00823". Widening to long long first
// keeps the lowest 32-bit value valid, as its absolute value does not fit in 32 bits.
std::string BetErrorCodeText(std::int32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.5lld", std::llabs(static_cast<long long>(code)));
  return buf;
}

// Looks at the third character of the padded text, not of the bare number: -823 is "00823" and
// matches, while -8 is "00008" and does not.
bool IsLoginKeptCode(std::int32_t code) {
  const std::string digits = BetErrorCodeText(code);
  return digits.size() >= 3 && digits[2] == '8';
}

// Uses the codes handed in, not the selected account, so it neither asks for codes nor shows the
// wait cursor, unlike the calls through CallWithSelectedCodes.
std::int32_t IpatTohyo(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                       const std::string& parsNo, const std::string& voteData, std::int32_t mode,
                       std::int32_t& konyuKingaku, std::int32_t& konyuKanouKensu, std::int32_t& yobi,
                       std::int32_t& gendogaku, std::string& message) {
  // Cleared up front so that the outputs are defined when there is no service to fill them.
  konyuKingaku = 0;
  konyuKanouKensu = 0;
  yobi = 0;
  gendogaku = 0;
  message.clear();
  platform::BettingService* service = platform::CurrentBettingService();
  std::int32_t code = kIpatNoCodes;
  if (service != nullptr) {
    platform::BetVoteResult out;
    code = service->IPATBet({inetId, kanyushaNo, anshoNo, parsNo}, voteData, mode, out);
    konyuKingaku = out.KonyuKingaku;
    konyuKanouKensu = out.KonyuKanouKensu;
    yobi = out.Sonota;
    gendogaku = out.Gendogaku;
    message = out.Message;
  }
  platform::ProcessMessages();
  if (code != 0) LogLine("IPAT投票エラー エラーコード=" + std::to_string(code));
  // Booked for mode 0 only, and whatever `code` says: an answer with an error that still reports a
  // bought amount counts. Without a service the amount is 0 and BookIpatKonyu does nothing.
  if (mode == 0) BookIpatKonyu(konyuKingaku, gendogaku, konyuKanouKensu);
  return code;
}

// Adds to the balance kept in Config only when something was bought, automatic keeping is on and
// the current racing day is the one that balance belongs to; on another day the purchase is not
// added.
void BookIpatKonyu(std::int32_t konyuKingaku, std::int32_t gendogaku, std::int32_t konyuKanouKensu) {
  if (konyuKingaku > 0 && Config != nullptr && Config->AutoZandakaKanri &&
      RacingDayOf(platform::Clock::Now()) == Config->IpatLatestKanriDate) {
    Config->AddIpatKonyu(konyuKingaku, gendogaku, konyuKanouKensu);
  }
}

std::int32_t IpatGetZandaka(std::int32_t& gendogaku, std::int32_t& konyuKingaku, std::int32_t& haraimodoshiKingaku,
                            std::int32_t& konyuKanouKensu, std::int32_t& extra) {
  // Zeroed here because the lambda is skipped when codes or service are lacking.
  gendogaku = konyuKingaku = haraimodoshiKingaku = konyuKanouKensu = extra = 0;
  return CallWithSelectedCodes([&](platform::BettingService& service, const platform::IpatCodes& codes) {
    platform::BetBalance out;
    const std::int32_t code = service.IPATDLLGetZandaka(codes, out);
    gendogaku = out.Gendogaku;
    konyuKingaku = out.KonyuKingaku;
    haraimodoshiKingaku = out.HaraimodoshiKingaku;
    konyuKanouKensu = out.KonyuKanouKensu;
    extra = out.Sonota;
    return code;
  });
}

std::int32_t IpatSokuPatNyukin() {
  return CallWithSelectedCodes([](platform::BettingService& service, const platform::IpatCodes& codes) {
    return service.IPATDLLSokuPatNyukin(codes);
  });
}

std::string IpatErrorCaption(std::int32_t code) {
  platform::BettingService* service = platform::CurrentBettingService();
  return service == nullptr ? std::string() : service->IPATDLLGetErrorCaption(code);
}

// Set 0 means the selected account, 1 to 5 the stored ones. Without Config all codes are empty,
// which HasIpatCodes reports as false.
platform::IpatCodes IpatCodesOfSet(int setNo) {
  if (Config == nullptr) return {};
  if (setNo == 0) {
    return {Config->SelectedInetID, Config->SelectedKanyushaNo, Config->SelectedAnshoNo, Config->SelectedParsNo};
  }
  const _IpatAccount& a = Config->IpatAccounts[setNo];  // throws for a number outside 1..5
  return {a.InetID, a.KanyushaNo, a.AnshoNo, a.ParsNo};
}

bool HasIpatCodes(const platform::IpatCodes& codes) {
  return !codes.InetId.empty() && !codes.KanyushaNo.empty() && !codes.Pin.empty() && !codes.Pars.empty();
}

void SetIpatCodeDialog(std::function<bool()> showModal) { CodeDialog() = std::move(showModal); }

// A selected INET-ID is enough to go on without asking. Otherwise the dialog's own result is the
// answer; the selected codes are not looked at again.
bool EnsureIpatCodes() {
  if (Config == nullptr) return false;
  if (!Config->SelectedInetID.empty()) return true;
  // An unset std::function would throw when called, hence the test before the call; no dialog
  // means false.
  const std::function<bool()>& dialog = CodeDialog();
  return dialog && dialog();
}

namespace {

// The bought records of one file whose race date lies in the range; false when it cannot be
// read.
// The first `skip` bytes are records that went over to the day files already.
bool ReadRecordsOf(const std::filesystem::path& file, std::uintmax_t skip, const std::string& fromDay,
                   const std::string& toDay, std::vector<std::vector<std::string>>& out) {
  std::string bytes;
  if (!platform::ReadWholeFile(file, bytes)) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "投票関連処理 - 投票ログ読込", file.string(), "");
    return false;
  }
  // `skip` is capped at the file size because substr throws when the start lies past the end, as
  // it would for a file shorter than the recorded count.
  for (const std::string& line : SplitTohyoLogLines(std::string_view(bytes).substr(std::min<std::uintmax_t>(skip, bytes.size())))) {
    std::vector<std::string> f = SplitCommaText(line);
    if (f.size() < 15 || f[0].compare(0, 12, "OVBETWIN5LOG") == 0) continue;
    if (f[0].compare(0, 8, "OVBETLOG") != 0 && f[0].compare(0, 8, "XRAKULOG") != 0) continue;
    // A seven-character date lacks the leading zero of the month: "2024105" becomes "20240105".
    // Without it the text comparison with the range below would go wrong.
    if (f[5].size() == 7) f[5] = f[5].substr(0, 4) + "0" + f[5].substr(4);
    if (f[5] < fromDay || f[5] > toDay) continue;
    // Extra fields are cut off, so each record handed on has exactly 15.
    f.resize(15);
    out.push_back(std::move(f));
  }
  return true;
}

bool IsDigitName(const std::string& s, std::size_t n) {
  return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Gathers the raw logs lying directly in `folder` and the day files in its year and month folders.
// Both days are yyyymmdd text and inclusive. Records come in the order the directories are walked,
// which is unspecified, so callers needing an order must sort.
TohyoLogRecords ReadTohyoLogRecords(const std::filesystem::path& folder, const std::string& fromDay,
                                    const std::string& toDay) {
  namespace fs = std::filesystem;
  TohyoLogRecords read;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return read;
  const auto readFile = [&](const fs::path& file, std::uintmax_t skip) {
    // The read stands left of && on purpose: the other way round, one failed file would keep all
    // later ones from being read.
    read.Complete = ReadRecordsOf(file, skip, fromDay, toDay, read.Records) && read.Complete;
  };
  try {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file(ec) && (name.compare(0, 4, "ipat") == 0 || name.compare(0, 3, "nar") == 0)) {
        // A raw log kept after its records went over is read for what it holds beyond them.
        readFile(entry.path(), TohyoLogDistributedBytes(folder.string(), name));
        continue;
      }
      // The day files: <yyyy>/<mm>/sk{jra,nar}<yyyymmdd>.txt of the race days asked for.
      if (!entry.is_directory(ec) || !IsDigitName(name, 4) || name < fromDay.substr(0, 4) || name > toDay.substr(0, 4)) {
        // Only years within the range are opened: 20231230 to 20240105 walks 2023 and 2024. Months
        // are not narrowed, as the day in each file name decides.
        continue;
      }
      for (const auto& month : fs::directory_iterator(entry.path())) {
        const std::string mm = month.path().filename().string();
        if (!month.is_directory(ec) || !IsDigitName(mm, 2)) continue;
        for (const auto& day : fs::directory_iterator(month.path())) {
          const std::string file = day.path().filename().string();
          // 17 is 5 + 8 + 4, as in "skjra20240105.txt". The length is tested before the substr and
          // compare calls that rely on it.
          const bool dayFile = (file.compare(0, 5, "skjra") == 0 || file.compare(0, 5, "sknar") == 0) && file.size() == 17 &&
                               IsDigitName(file.substr(5, 8), 8) && file.compare(13, 4, ".txt") == 0;
          if (!dayFile || file.substr(5, 8) < fromDay || file.substr(5, 8) > toDay) continue;
          readFile(day.path(), 0);
        }
      }
    }
  } catch (const std::exception& e) {
    // The iterators throw on a folder that cannot be walked. That ends the whole walk, but the
    // records gathered so far are still returned, marked as incomplete.
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "投票関連処理 - 投票ログ読込", folder.string(), e.what());
    read.Complete = false;
  }
  return read;
}
