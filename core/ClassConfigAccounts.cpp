// The betting accounts of the user's key store and the bookkeeping of the last known balance of
// each betting service.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "platform/DataProtection.h"
#include "platform/DialogService.h"
#include "platform/UserKeyStore.h"

namespace {

// Sets are numbered from 1, so set 3 is stored as "IPATCODE3". ReadIpatCodeSets and
// WriteIpatCodeSet both build the name here, which keeps a written set findable when the store is
// read again.
std::string IpatCodeName(int n) { return "IPATCODE" + std::to_string(n); }

// Space and the control characters below it count as blank, except the null character, which stays
// ordinary content. The cast matters where char is signed: the bytes of Japanese UTF-8 text would
// otherwise be negative and pass for blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

// Sums of yen beyond 32 bits stay at the nearest bound instead of wrapping to a wrong sign.
std::int32_t ClampYen(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// "mm/dd hh:nn"
std::string UpdateTimeText(platform::DateTime t) {
  using namespace std::chrono;
  const platform::Date d = platform::DateOf(t);
  const auto m = duration_cast<minutes>(platform::TimeOfDay(t)).count();
  char buf[32];
  // The minutes of the day are split into hours and minutes: 605 gives "10:05".
  std::snprintf(buf, sizeof buf, "%02u/%02u %02ld:%02ld", static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()), static_cast<long>(m / 60), static_cast<long>(m % 60));
  return buf;
}

// The balance fields of one betting service.
struct Balance {
  // The members are references, so a Balance passed by value still writes into the TConfig fields
  // it was built from. Callers fill it by position, and the first five members share one type: a
  // swapped pair would compile and mix up the amounts.
  std::int32_t& kaishi;
  std::int32_t& konyu;
  std::int32_t& haraimodoshi;
  std::int32_t& gendogaku;
  std::int32_t& kensu;
  std::string& updateTime;
  platform::Date& kanriDate;
};

void SetZandaka(Balance b, std::int32_t konyu, std::int32_t haraimodoshi, std::int32_t gendogaku,
                std::int32_t kensu, platform::DateTime now, platform::Date day) {
  b.konyu = konyu;
  b.haraimodoshi = haraimodoshi;
  b.gendogaku = gendogaku;
  // The opening amount is worked back from the other three: with 3000 bought, 1000 paid back and a
  // limit of 8000 now, the day opened at 10000. AddKonyu later relies on this value. The sum is
  // done in 64 bits so that it can't overflow before it is clamped.
  b.kaishi = ClampYen(std::int64_t{konyu} + (std::int64_t{gendogaku} - haraimodoshi));
  b.kensu = kensu;
  b.updateTime = UpdateTimeText(now);
  b.kanriDate = day;
}

// Books one purchase on top of the known balance. Unlike SetZandaka it is given no payout figure,
// so it keeps the opening amount and derives the payouts from it.
void AddKonyu(Balance b, std::int32_t kingaku, std::int32_t gendogaku, std::int32_t kensu,
              platform::DateTime now, platform::Date day) {
  // Purchases add up within one day and start again from this amount on another day. The stored
  // date must therefore be compared before it is overwritten at the end.
  b.konyu = day != b.kanriDate ? kingaku : ClampYen(std::int64_t{b.konyu} + kingaku);
  b.gendogaku = gendogaku;
  // This needs the purchase total already updated above. With an opening amount of 10000,
  // purchases raised from 3000 to 3500 and a new limit of 7500, the payouts come to 7500 - 10000 +
  // 3500 = 1000.
  b.haraimodoshi = ClampYen(std::int64_t{gendogaku} - b.kaishi + b.konyu);
  b.kensu = kensu;
  b.updateTime = UpdateTimeText(now);
  b.kanriDate = day;
}

}  // namespace

// ---- Comma text -------------------------------------------------------------------------------------

std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> items;
  std::size_t p = 0;
  const std::size_t n = text.size();
  auto skipBlanks = [&] {
    while (p < n && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  // Each pass takes one item and then at most one comma. Two commas in a row therefore yield an
  // empty item: "a,,b" gives "a", "" and "b".
  while (p < n) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      // Inside quotes, blanks and commas are content. If the closing quote is missing, the item
      // runs to the end of the text.
      while (p < n) {
        if (text[p] == '"') {
          // A doubled quote stands for one quote character and doesn't end the item.
          if (p + 1 < n && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      // A blank ends an unquoted item just as a comma does, so "a b" splits into two items.
      const std::size_t start = p;
      while (p < n && !IsBlank(text[p]) && text[p] != ',') ++p;
      item.assign(text.substr(start, p - start));
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (p < n && text[p] == ',') {
      if (p + 1 == n) items.emplace_back();  // a trailing comma ends with an empty item
      ++p;
      skipBlanks();
    }
  }
  return items;
}

std::string JoinCommaText(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& s = items[i];
    bool quote = false;
    // Exactly the characters that SplitCommaText would treat as a separator or a quote force
    // quoting; without it such an item would come back split or altered.
    for (char c : s) quote = quote || IsBlank(c) || c == ',' || c == '"';
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      // Quotes within the item are doubled, so a"b is written as "a""b".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// ---- IPAT accounts -------------------------------------------------------------------------------

void TConfig::ClearSelectedIpatCode() {
  // Zero means that no set is selected, as real sets start at 1.
  SelectedIpatSetNo = 0;
  SelectedInetID.clear();
  SelectedKanyushaNo.clear();
  SelectedAnshoNo.clear();
  SelectedParsNo.clear();
}

void TConfig::ReadIpatCodeSets() {
  ClearSelectedIpatCode();
  platform::UserKeyStore store(userFolder_);
  // The selection has already been cleared, so a store that can't be opened leaves none behind.
  if (!store.OpenKey(false)) return;
  platform::DataProtection protection(userFolder_);
  for (int n = 1; n <= IpatAccounts.Count(); ++n) {
    const std::string stored = store.ReadString(IpatCodeName(n));
    const auto text = protection.ReadProtectedOrPlain(stored);
    if (!text) continue;  // protected for another user or damaged: a free set
    const std::vector<std::string> items = SplitCommaText(*text);
    // Items 0 to 5 are indexed below, so a shorter list is skipped before the plain-text upgrade
    // and is not rewritten.
    if (items.size() < 6) continue;
    // A set an earlier installation kept in plain text holds a PIN: it is stored protected at
    // once, not only when the account dialog is next confirmed.
    if (!platform::DataProtection::IsProtected(stored)) {
      store.WriteString(IpatCodeName(n), protection.Protect(*text));
    }
    // The first item marks the selected set. If several sets carry the mark, the highest number
    // wins, because later passes overwrite the selection.
    if (items[0] == "1") {
      SelectedInetID = items[2];
      SelectedKanyushaNo = items[3];
      SelectedAnshoNo = items[4];
      SelectedParsNo = items[5];
      SelectedIpatSetNo = static_cast<std::uint8_t>(n);
    }
    IpatAccounts[n] = _IpatAccount{items[1], items[2], items[3], items[4], items[5]};
  }
  NoteKeyStoreFaults(store.DamagedValues(), protection.KeyDamaged());
  ReportKeyStoreFaults();
}

void TConfig::NoteKeyStoreFaults(const std::vector<std::string>& damagedValues, bool keyDamaged) {
  for (const std::string& name : damagedValues) {
    const auto known = [&](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), name) != list.end();
    };
    // A name is queued once only: not while it is still waiting, nor after it has been reported.
    if (!known(keyStoreFaults_) && !known(keyStoreTold_)) keyStoreFaults_.push_back(name);
  }
  if (keyDamaged && !keyDamageTold_) keyDamaged_ = true;
}

void TConfig::ReportKeyStoreFaults() {
  // Without a log the faults stay queued, and a later call can still report them.
  if (ErrorLog == nullptr) return;
  const std::string storeFile = platform::UserKeyStore(userFolder_).FilePath().string();
  if (!keyStoreFaults_.empty()) {
    std::string names;
    for (const std::string& name : keyStoreFaults_) names += (names.empty() ? "" : ", ") + name;
    ErrorLog->WriteErrorQuiet(-999, "設定 - レジストリ読込", "壊れている値を空として読み込みました: " + names,
                              storeFile);
    // Reported names move to the told list before the queue is emptied; NoteKeyStoreFaults checks
    // that list to avoid repeating them.
    keyStoreTold_.insert(keyStoreTold_.end(), keyStoreFaults_.begin(), keyStoreFaults_.end());
    keyStoreFaults_.clear();
  }
  if (keyDamaged_) {
    // Both flags change before the warning is shown, so a call made while it is open would not
    // show it a second time.
    keyDamaged_ = false;
    keyDamageTold_ = true;
    const std::string keyFile = platform::DataProtection(userFolder_).KeyFilePath().string();
    ErrorLog->WriteErrorQuiet(-999, "設定 - レジストリ読込", "鍵ファイルが壊れています", keyFile);
    platform::ShowWarning("認証情報を保護している鍵ファイル「" + keyFile +
                          "」が壊れているため、保存されている認証情報（IPATの認証コード、会員パスワード）を読み出せません。\r\n"
                          "お手数ですが、認証情報をもう一度入力して保存してください。保存すると新しい鍵で保護されます。");
  }
}

// Stores one set without touching IpatAccounts or the selected codes, which keep their values
// until they are read or set again. The text needs at least six items, or ReadIpatCodeSets will
// pass over it.
void TConfig::WriteIpatCodeSet(int n, std::string_view commaText) {
  if (n < 1 || n > IpatAccounts.Count()) throw std::out_of_range("range error");
  platform::DataProtection protection(userFolder_);
  // The text is protected before the store is opened for writing, so an exception here leaves the
  // stored value as it was.
  const std::string stored = protection.Protect(commaText);
  platform::UserKeyStore store(userFolder_);
  store.OpenKey(true);
  store.WriteString(IpatCodeName(n), stored);
}

// Forgets the codes in use and the login values, but leaves RakutenLoginDone alone. The next
// PutCodesInUse with any non-empty code then counts as a change.
void TConfig::ClearCurrentCodes() {
  CurrentInetID.clear();
  CurrentKanyushaNo.clear();
  CurrentAnshoNo.clear();
  CurrentParsNo.clear();
  LoginRakutenID.clear();
  LoginRakutenPass.clear();
  LoginRakutenPin.clear();
}

// Returns true only when the codes really changed. One differing code out of the four is enough.
bool TConfig::PutCodesInUse(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                            const std::string& parsNo) {
  if (CurrentInetID == inetId && CurrentKanyushaNo == kanyushaNo && CurrentAnshoNo == anshoNo &&
      CurrentParsNo == parsNo) {
    return false;
  }
  // The betting service keeps the previous account's settings in its own file.
  std::error_code ec;
  // With the error code overload a missing file or a failed removal doesn't throw, and the switch
  // to the new codes goes ahead.
  std::filesystem::remove(IpatDllSettingFile, ec);
  CurrentInetID = inetId;
  CurrentKanyushaNo = kanyushaNo;
  CurrentAnshoNo = anshoNo;
  CurrentParsNo = parsNo;
  return true;
}

bool TConfig::UseSelectedIpatCode() {
  return PutCodesInUse(SelectedInetID, SelectedKanyushaNo, SelectedAnshoNo, SelectedParsNo);
}

bool TConfig::UseIpatCodeSet(int n) {
  const _IpatAccount& a = IpatAccounts[n];  // throws for a number outside 1..5
  return PutCodesInUse(a.InetID, a.KanyushaNo, a.AnshoNo, a.ParsNo);
}

// ---- Local-racing login ---------------------------------------------------------------------------

bool TConfig::IsNARLoginChanged() const {
  // Before a login there is nothing to compare with, so edited values don't count as a change.
  return RakutenLoginDone && (SelectedRakutenID != LoginRakutenID || SelectedRakutenPass != LoginRakutenPass ||
                              SelectedRakutenPin != LoginRakutenPin);
}

bool TConfig::IsNARLoginChangedFor(int n) const {
  // This test comes before the lookup, so without a login even an invalid number returns false
  // instead of throwing.
  if (!RakutenLoginDone) return false;
  const _RakutenAccount& a = RakutenAccounts[n];  // throws for a number outside 1..5
  return a.UserID != LoginRakutenID || a.Password != LoginRakutenPass || a.AnshoNo != LoginRakutenPin;
}

// ---- Balance bookkeeping -----------------------------------------------------------------------------

void TConfig::SetIpatZandaka(std::int32_t konyuKingaku, std::int32_t haraimodoshiKingaku, std::int32_t gendogaku,
                             std::int32_t konyuKanouKensu) {
  // The clock is read once, so the time text and the day describe the same moment even around a
  // change of day.
  const platform::DateTime now = platform::Clock::Now();
  SetZandaka({IpatLatestKaishiKingaku, IpatLatestKonyuKingaku, IpatLatestHaraimodoshiKingaku, IpatLatestGendogaku,
              IpatLatestKonyuKanouKensu, IpatLatestUpdateTime, IpatLatestKanriDate},
             konyuKingaku, haraimodoshiKingaku, gendogaku, konyuKanouKensu, now, RacingDayOf(now));
  SaveSettings();
}

void TConfig::AddIpatKonyu(std::int32_t kingaku, std::int32_t gendogaku, std::int32_t konyuKanouKensu) {
  const platform::DateTime now = platform::Clock::Now();
  // The day must come from RacingDayOf, as in SetIpatZandaka; a different rule would restart or
  // continue the purchase total at the wrong time.
  AddKonyu({IpatLatestKaishiKingaku, IpatLatestKonyuKingaku, IpatLatestHaraimodoshiKingaku, IpatLatestGendogaku,
            IpatLatestKonyuKanouKensu, IpatLatestUpdateTime, IpatLatestKanriDate},
           kingaku, gendogaku, konyuKanouKensu, now, RacingDayOf(now));
  SaveSettings();
}

void TConfig::SetNARZandaka(std::int32_t konyuKingaku, std::int32_t haraimodoshiKingaku, std::int32_t gendogaku,
                            std::int32_t konyuKanouKensu) {
  const platform::DateTime now = platform::Clock::Now();
  // Here the day is the plain calendar date, not the result of RacingDayOf.
  SetZandaka({NARLatestKaishiKingaku, NARLatestKonyuKingaku, NARLatestHaraimodoshiKingaku, NARLatestGendogaku,
              NARLatestKonyuKanouKensu, NARLatestUpdateTime, NARLatestKanriDate},
             konyuKingaku, haraimodoshiKingaku, gendogaku, konyuKanouKensu, now, platform::DateOf(now));
  SaveSettings();
}

void TConfig::AddNARKonyu(std::int32_t kingaku, std::int32_t gendogaku, std::int32_t konyuKanouKensu) {
  const platform::DateTime now = platform::Clock::Now();
  // Purchases of 500 and 300 on one calendar date leave a total of 800; a first purchase of 200 on
  // the next date leaves 200.
  AddKonyu({NARLatestKaishiKingaku, NARLatestKonyuKingaku, NARLatestHaraimodoshiKingaku, NARLatestGendogaku,
            NARLatestKonyuKanouKensu, NARLatestUpdateTime, NARLatestKanriDate},
           kingaku, gendogaku, konyuKanouKensu, now, platform::DateOf(now));
  SaveSettings();
}
