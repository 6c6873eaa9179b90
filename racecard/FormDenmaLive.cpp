// The race card's live fetches (live data, live mining, odds) through the import windows, its
// votes by hand through the bet table into the betting service, and the balance query.

#include <QLineEdit>
#include <QPushButton>

#include <charconv>
#include <exception>

#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "import/UnitNVLinkRakuten.h"
#include "platform/BettingService.h"
#include "platform/DialogService.h"
#include "race/ClassRace.h"
#include "racecard/FormDenma.h"

namespace {

constexpr const char* kBusy = "他のデータを取得中です";
constexpr const char* kNoJV = "JV-Linkがインストールされていません";
constexpr const char* kNoNV = "地方競馬ＤＡＴＡに登録する必要があります";

// The whole text must be one decimal number: "1200" gives 1200, while "1,200" stops at the comma
// and gives 0. Empty text, a leading space and a value too large for 64 bits give 0 as well.
std::int64_t TextToInt64Or0(const QString& text) {
  const std::string s = text.toStdString();
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() ? value : 0;
}

bool IsLocal(const TRace& race) { return IsLocalCourse(race.KeibajoCode); }

}  // namespace

// ---- The fetch frame ------------------------------------------------------------------------

void TfrmDenma::EnableFetchButtons(bool enabled) {
  // Both buttons switch together, so while either kind of fetch runs neither can be started from
  // its button.
  btnOddsGet->setEnabled(enabled);
  btnSokuhoGet->setEnabled(enabled);
}

// Frames the fetch given to it: flag, wait cursor, buttons and lock are set before it and undone
// by Restore on every way out. `busy` refers to the caller's own member, SokuhoFetching or
// OddsFetching, and the caller must have tested it beforehand, since it is set here without a
// check.
int TfrmDenma::RunFetch(bool& busy, const std::string& process, const std::function<int()>& fetch) {
  // The flag is up before the first message goes through, so that a second press while the
  // fetch waits is refused.
  busy = true;
  platform::Dialogs().BeginWaitCursor();
  // Created before the buttons go off and the screen is locked, so an exception from either step
  // is undone too.
  struct Restore {
    TfrmDenma* f;
    bool& busy;
    ~Restore() {
      if (!f->inRaceChange_) {
        try {
          f->UnlockScreen();
        } catch (...) {
          // An exception leaving a destructor would end the program, so a failing UnlockScreen is
          // swallowed and the input lock is released directly.
          f->screenLock_.Unlock();
        }
      }
      platform::Dialogs().EndWaitCursor();
      busy = false;
      f->EnableFetchButtons(true);
    }
  } restore{this, busy};
  EnableFetchButtons(false);
  LockScreen();
  int result = 0;
  try {
    result = fetch();
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, process, "", e.what());
  }
  return result;
}

// ---- Live data ------------------------------------------------------------------------------

int TfrmDenma::FetchSokuho() {
  if (Race == nullptr) return 0;
  // A local course needs one fetch. A central one runs two in turn, each through its own RunFetch,
  // so the lock is taken anew for the mining data.
  if (IsLocal(*Race)) return FetchSokuhoNAR();
  FetchSokuhoJRA();
  return FetchSokuhoMining();
}

namespace {
// What distinguishes the three live fetches.
struct LiveFetch {
  const char* Tag;
  bool Central;  // the central link (else the local one)
  const char* Process;
};
}  // namespace

int TfrmDenma::RunLiveFetch(const LiveFetchKind kind) {
  // Indexed by the value of LiveFetchKind, so the rows must stay in the order JRA, NAR, Mining.
  static constexpr LiveFetch kFetches[] = {
      {"中央競馬の速報データ取得", true, "出馬表 - 速報データ取得"},
      {"地方競馬の速報データ取得", false, "出馬表 - 速報データ取得"},
      {"中央競馬の速報マイニングデータ取得", true, "出馬表 - 速報マイニングデータ取得"},
  };
  const LiveFetch& f = kFetches[static_cast<int>(kind)];
  const std::string caption = windowTitle().toStdString();
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(caption, f.Tag);
  // Without a Config the link counts as not installed.
  const bool installed = Config != nullptr && (f.Central ? Config->JVLinkInstalled : Config->UmaConnInstalled);
  if (!installed) {
    const char* refusal = f.Central ? kNoJV : kNoNV;
    platform::ShowWarning(refusal);
    if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(caption, refusal);
    // A refusal returns 0 because the user has already been warned; a non-zero value would make
    // btnSokuhoGetClick show a second message.
    return 0;
  }
  // The two window types differ, so one branch is cast to the shared base to give the conditional
  // expression a single type.
  TfrmLinkImport* link = f.Central ? static_cast<TfrmLinkImport*>(EnsureFrmJVLink()) : EnsureFrmNVLink();
  if (SokuhoFetching) {
    platform::ShowWarning(kBusy);
    return 0;
  }
  // Copied out of Race up front, so both mining requests name the same race whatever happens to
  // the model while the fetch runs.
  const std::string course = Race->KeibajoCode;
  const auto raceNo = Race->RaceNo;
  const platform::Date date = Race->KaisaiDate;
  return RunFetch(SokuhoFetching, f.Process, [=] {
    if (kind != LiveFetchKind::Mining) return link->RequestSokuhoInfo(date);
    // This downcast holds only because the Mining row of kFetches is marked central, which makes
    // `link` the JV window.
    auto* jv = static_cast<TfrmJVLink*>(link);
    jv->GetSokuhoMining("0B13", course, raceNo, date);
    return jv->GetSokuhoMining("0B17", course, raceNo, date);
  });
}

int TfrmDenma::FetchSokuhoJRA() { return RunLiveFetch(LiveFetchKind::JRA); }
int TfrmDenma::FetchSokuhoNAR() { return RunLiveFetch(LiveFetchKind::NAR); }
int TfrmDenma::FetchSokuhoMining() { return RunLiveFetch(LiveFetchKind::Mining); }

void TfrmDenma::btnSokuhoGetClick() {
  if (Race == nullptr) return;
  const int result = FetchSokuho();
  if (result != 0) {
    platform::ShowWarning("速報データを取得できませんでした\r\n\r\n内容 = " + GetResultText(result));
    return;
  }
  Race->LoadRaceInfo();
  // (The hook of the live-data button does nothing.)
  if (Race->DataKubun != "2" && Race->DataKubun != "9") {
    LoadSeiseki();
    ShowSeiseki();
    ShowHaito();
  }
}

// ---- Odds -----------------------------------------------------------------------------------

void TfrmDenma::btnOddsGetClick() {
  if (Race == nullptr) return;
  // Odds are asked for up to one day ahead: on 31 January a race of 1 February passes, one of 2
  // February returns silently. Going through sys_days carries the step over month ends.
  const platform::Date tomorrow{std::chrono::sys_days{platform::Clock::Today()} + std::chrono::days{1}};
  if (Race->KaisaiDate > tomorrow) return;
  if (IsLocal(*Race)) btnOddsGetClickNV();
  else btnOddsGetClickJV();
  ReflectNaviOdds();
}

namespace {
// With either of these codes FetchOdds asks for nothing more.
bool FinalOdds(const TRace& race) { return race.OddsDataKubun == "4" || race.OddsDataKubun == "5"; }
}  // namespace

void TfrmDenma::btnOddsGetClickJV() { FetchOdds(true); }
void TfrmDenma::btnOddsGetClickNV() { FetchOdds(false); }

void TfrmDenma::FetchOdds(bool central) {
  if (Config == nullptr || !(central ? Config->JVLinkInstalled : Config->UmaConnInstalled)) {
    platform::ShowWarning(central ? kNoJV : kNoNV);
    return;
  }
  if (OddsFetching) {
    platform::ShowWarning(kBusy);
    return;
  }
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), "「オッズ取得」ボタン");
  // Tested after the log line, so the press is recorded even when nothing is fetched.
  if (FinalOdds(*Race)) return;
  RunFetch(OddsFetching, central ? "出馬表 - 中央オッズ取得" : "出馬表 - 地方オッズ取得", [this, central] {
    TfrmLinkImport* link = central ? static_cast<TfrmLinkImport*>(EnsureFrmJVLink()) : EnsureFrmNVLink();
    const int r = link->GetSokuhoOdds(Race->KeibajoCode, Race->RaceNo, Race->KaisaiDate);
    // The odds are loaded into the model only after the link reported 0; the -1 otherwise keeps
    // ShowOdds from running.
    const int loaded = r == 0 ? (central ? Race->LoadOddsJRA() : Race->LoadOddsNAR()) : -1;
    // Inside the race switch the card is refilled after the fetch; its rows are not laid out yet.
    if (loaded == 0 && !inRaceChange_) ShowOdds();
    return r;
  });
}

// ---- Votes by hand --------------------------------------------------------------------------

void TfrmDenma::btnTohyoClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), "「投票」ボタン");
  if (Race == nullptr || !btnTohyo->isEnabled()) return;
  // Off from the first press until the outcome has been shown: a second press meanwhile (a
  // double click) reaches nothing.
  btnTohyo->setEnabled(false);
  // Turns the button on again on every way out, including the refusals below and an exception.
  struct Restore {
    QPushButton* b;
    ~Restore() { b->setEnabled(true); }
  } restore{btnTohyo};
  const std::vector<NaviBet> bets = NaviBets(grdNavi->store());
  // The two totals come from the text boxes, so an unreadable one is checked as 0.
  const std::optional<TohyoRefusal> refusal =
      CheckTohyoRequest(platform::Clock::Today(), Race->KaisaiDate, Race->KeibajoCode, Race->RaceNo,
                        TextToInt64Or0(txtTotalKonyuKingaku->text()), TextToInt64Or0(txtTotalKaimeCount->text()), bets);
  if (refusal) {
    platform::ShowWarning(refusal->Message);
    // A refusal tied to one bet carries its grid row, and the cursor goes to column 4 of that row;
    // with 0 the cursor stays where it is.
    if (refusal->StakeRow > 0) grdNavi->SetCurrentCell(4, refusal->StakeRow);
    grdNavi->setFocus();
    return;
  }
  if (IsLocal(*Race)) btnTohyoClickNAR();
  else btnTohyoClickJRA();
}

void TfrmDenma::btnTohyoClickJRA() {
  const std::vector<NaviBet> bets = NaviBets(grdNavi->store());
  // The limit is checked before EnsureIpatCodes, so a vote that is refused anyway never gets as
  // far as the codes.
  if (const auto limit = CheckTohyoLimit(true, bets)) {
    platform::ShowWarning(*limit);
    grdNavi->setFocus();
    return;
  }
  if (!EnsureIpatCodes()) return;
  VoteLines(true, MakeTohyoLinesOrEmpty(true, bets));
}

void TfrmDenma::btnTohyoClickNAR() {
  const std::vector<NaviBet> bets = NaviBets(grdNavi->store());
  if (const auto limit = CheckTohyoLimit(false, bets)) {
    platform::ShowWarning(*limit);
    grdNavi->setFocus();
    return;
  }
  VoteLines(false, MakeTohyoLinesOrEmpty(false, bets));
}

std::vector<std::string> TfrmDenma::MakeTohyoLinesOrEmpty(bool central, const std::vector<NaviBet>& bets) {
  try {
    return MakeTohyoLines(central, Race->KaisaiDate, Race->KeibajoCode, Race->RaceNo, bets);
  } catch (const std::exception& e) {
    // A bet the vote line cannot carry (a stake beyond its five digits): nothing is sent, so
    // that no line buys less than its stake.
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "出馬表 - 投票", "買い目を投票データにできません", e.what());
    // The empty list is the sign on which VoteLines returns without sending.
    return {};
  }
}

void TfrmDenma::VoteLines(bool central, std::vector<std::string> lines) {
  if (lines.empty() || TohyoKaime == nullptr) return;
  // The same lines again within a short time is more often a slip than a wish.
  const platform::DateTime now = platform::Clock::Now();
  // Only the last vote is compared, and the lines must match in order too. If it ended at
  // 12:00:00, the same lines at 12:00:45 bring up the question with 45 seconds; at 12:01:00 the
  // difference is no longer below 60 and they go out unasked.
  if (lines == lastVoteLines_ && now - lastVoteTime_ < kRepeatVoteWindow) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - lastVoteTime_).count();
    if (!platform::AskYesNo("同じ買い目を" + std::to_string(seconds) + "秒前に投票しました。\r\nもう一度投票しますか？", {},
                            platform::MsgIcon::Warning, platform::MsgResult::No)) {
      return;
    }
  }
  // Queued events run here. btnTohyoClick has already disabled its button, so a press waiting in
  // the queue cannot start a second vote.
  platform::ProcessMessages();
  grdNavi->setEnabled(false);
  platform::Dialogs().BeginWaitCursor();
  struct Restore {
    TfrmDenma* f;
    bool cursor = true;
    // May be called twice: the flag lets only the first call end the cursor, which keeps it paired
    // with BeginWaitCursor when the destructor follows.
    void EndCursor() {
      if (cursor) platform::Dialogs().EndWaitCursor();
      cursor = false;
    }
    ~Restore() {
      EndCursor();
      f->grdNavi->setEnabled(true);
    }
  } restore{this};
  try {
    if (central) TohyoKaime->ExecIpatTohyo(lines, Race->KaisaiDate);
    else TohyoKaime->ExecRakutenTohyo(lines, Race->KaisaiDate);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, central ? "出馬表 - IPAT投票" : "出馬表 - 楽天投票", "", e.what());
  }
  // Reached after an exception as well, so a quick retry of a failed vote is also asked about. The
  // time is read again because the call may have taken long and the window counts from its end.
  lastVoteLines_ = std::move(lines);
  lastVoteTime_ = platform::Clock::Now();
  RefreshBalanceQuietly();
  // Ended before the outcome is shown, so the message box does not appear under a wait cursor.
  restore.EndCursor();
  const std::string& outcome = TohyoKaime->TohyoOutcome;
  if (outcome.empty()) return;
  if (TohyoKaime->TohyoOutcomeAllBought) platform::ShowInformation(outcome, "投票結果");
  else platform::ShowWarning(outcome, "投票結果");
}

void TfrmDenma::RefreshBalanceQuietly() {
  if (Race == nullptr || Config == nullptr) return;
  std::int32_t gendogaku = 0, konyu = 0, haraimodoshi = 0, kensu = 0, extra = 0;
  if (IsLocal(*Race)) {
    if (rakuten::RakutenGetZandaka(gendogaku, konyu, haraimodoshi, kensu) == 0) {
      // The query fills gendogaku first, but the setter takes it third, after konyu and
      // haraimodoshi. All are 32-bit integers, so a mix-up would still compile.
      Config->SetNARZandaka(konyu, haraimodoshi, gendogaku, kensu);
    }
    Config->RakutenLoginDone = false;  // the balance call logs out again
  } else if (!Config->SelectedInetID.empty() &&
             IpatGetZandaka(gendogaku, konyu, haraimodoshi, kensu, extra) == 0) {
    Config->SetIpatZandaka(konyu, haraimodoshi, gendogaku, kensu);
  }
  ShowAccountInfo();
}

// ---- Balance --------------------------------------------------------------------------------

void TfrmDenma::btnGetPatZandakaClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(windowTitle().toStdString(), "「残高照会」ボタン");
  if (Race == nullptr || Config == nullptr) return;
  btnGetPatZandaka->setEnabled(false);
  platform::Dialogs().BeginWaitCursor();
  // Restores cursor and button on the early return after success as well as after the error
  // message.
  struct Restore {
    QPushButton* b;
    ~Restore() {
      platform::Dialogs().EndWaitCursor();
      b->setEnabled(true);
    }
  } restore{btnGetPatZandaka};
  std::int32_t gendogaku = 0, konyu = 0, haraimodoshi = 0, kensu = 0, extra = 0;
  int result = 0;
  if (IsLocal(*Race)) {
    // The local window's call works without the window: it logs in, asks and logs out.
    result = rakuten::RakutenGetZandaka(gendogaku, konyu, haraimodoshi, kensu);
    if (result == 0) Config->SetNARZandaka(konyu, haraimodoshi, gendogaku, kensu);
  } else {
    result = IpatGetZandaka(gendogaku, konyu, haraimodoshi, kensu, extra);
    if (result == 0) Config->SetIpatZandaka(konyu, haraimodoshi, gendogaku, kensu);
  }
  if (result == 0) {
    ShowAccountInfo();
    return;
  }
  const std::string code = BetErrorCodeText(result);
  // Takes the third to fifth characters of the code text: one such as "AB807" yields "807" and
  // selects the message about the PIN.
  platform::ShowError(code.substr(2, 3) == "807" ? "暗証番号をご確認ください" : "投票口座残高を照会できませんでした");
}
