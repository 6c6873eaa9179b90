#pragma once
// The one settings object of the main program (global `Config`): fixed paths worked out at
// start, the settings kept in fenloW.ini, the partner-service and betting accounts kept in the
// user's key store, and a few run-time values several screens share. Screens read and change
// the fields directly; LoadSettings/SaveSettings move the whole set to and from the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/SettingsCatalogue.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"

// One IPAT account: the four codes the betting service asks for, and the user's name for it.
struct _IpatAccount {
  std::string Name;        // 識別名
  std::string InetID;      // INET-ID
  std::string KanyushaNo;  // 加入者番号
  std::string AnshoNo;     // 暗証番号
  std::string ParsNo;      // P-ARS番号
};

// One local-racing (Rakuten) account.
struct _RakutenAccount {
  std::string Name;
  std::string UserID;
  std::string Password;
  std::string AnshoNo;
};

// Items numbered 1 to N, as the screens and the key store number the accounts; any other
// number is a range error.
template <class T, std::size_t N>
class NumberedArray {
 public:
  T& operator[](int n) { return items_[Index(n)]; }
  const T& operator[](int n) const { return items_[Index(n)]; }
  static constexpr int Count() { return static_cast<int>(N); }

 private:
  static std::size_t Index(int n) {
    if (n < 1 || n > static_cast<int>(N)) throw std::out_of_range("range error");
    return static_cast<std::size_t>(n - 1);
  }
  std::array<T, N> items_{};
};

// The comma text of the stored account values: items separated by "," (blanks outside double
// quotes separate too); an item holding a blank, a comma or a double quote is enclosed in
// double quotes, a double quote inside doubled.
std::vector<std::string> SplitCommaText(std::string_view text);
std::string JoinCommaText(const std::vector<std::string>& items);

// The outside indices' display names and codes, both ways: an empty code is "（設定なし）"; a code
// or a name not in the table gives an empty text.
std::string GaibuSisuCodeToName(std::string_view code);
std::string GaibuSisuNameToCode(std::string_view name);

class TConfig {
 public:
  // `programDir` is the program folder; `userFolder` holds the user's key store and the key of
  // the protected values. Reads no file.
  explicit TConfig(std::filesystem::path programDir = platform::ProgramFolder(),
                   std::filesystem::path userFolder = platform::UserConfigFolder());

  // ---- Settings file --------------------------------------------------------------------------

  // Reads every key of fenloW.ini, then the accounts of the key store. A failure shows
  // "SYSTEM-ERROR\r\n設定ファイル読込エラー" and stops reading there; answers false then.
  bool LoadSettings();
  // Writes every written key into fenloW.ini. A failure shows
  // "SYSTEM-ERROR\r\n設定ファイル書込エラー"; answers false then.
  bool SaveSettings();

  // The path of fenloW.ini.
  std::filesystem::path IniFilePath() const;
  // The folder of the user's key store that the accounts are read from.
  const std::filesystem::path& UserFolder() const { return userFolder_; }
  // Every key of the file in reading order, with its field and whether it is read and written.
  static std::span<const SettingKey<TConfig>> SettingKeys();

  // From-times of the data links: the central data kinds "TOKU", "RACE", "DIFN", "BLDN", "MING";
  // the local ones "RACE", "DIFN", "YSCH" (fields RACENV, DIFNNV, YSCHNV). Another kind leaves
  // the from-time (Get) or the fields (Set) unchanged. Set changes memory only.
  void GetJVFromTime(std::string_view dataSpec, std::string& fromTime) const;
  void SetJVFromTime(std::string_view dataSpec, const std::string& fromTime);
  void GetNVFromTime(std::string_view dataSpec, std::string& fromTime) const;
  void SetNVFromTime(std::string_view dataSpec, const std::string& fromTime);

  // ---- Accounts of the key store ------------------------------------------------------------

  // MiradelID and MiradelPass; nothing changes when the key does not exist. Throws
  // platform::UserKeyStoreError / platform::DataProtectionError when the store cannot be read.
  void ReadMemberAccount();
  // The five IPAT accounts and the one marked for use (the last marked wins). Throws like
  // ReadMemberAccount.
  void ReadIpatCodeSets();
  // Stores the comma text of IPAT account n (1..5) protected for the user, creating the key
  // when missing. For the IPAT code dialog, which calls ReadIpatCodeSets afterwards. Throws
  // std::out_of_range for another n, and the store's errors.
  void WriteIpatCodeSet(int n, std::string_view commaText);
  // Stores MiradelID and MiradelPass (the password protected for the user, protected before
  // anything is written), creating the key when missing. For the options dialog; throws the
  // store's and the protection's errors.
  void WriteMemberAccount() const;
  // What the readers above found damaged in the key store (values left out as empty, a user key
  // that opens nothing), told once each: an error entry in the log, and for a damaged key also
  // a box saying what the user can do. Without a log yet (at start the settings are read
  // first) the faults wait for the next call.
  void ReportKeyStoreFaults();

  // Empties the codes in use and the local-racing login texts.
  void ClearCurrentCodes();
  // Puts the marked account's codes into use; false when they already are. A change deletes
  // the betting service's own settings file first.
  bool UseSelectedIpatCode();
  // The same with account n (1..5); another n throws std::out_of_range.
  bool UseIpatCodeSet(int n);
  // A local-racing login was made and the selected account differs from it.
  bool IsNARLoginChanged() const;
  // A local-racing login was made and account n (1..5) differs from it; another n throws
  // std::out_of_range while a login was made.
  bool IsNARLoginChangedFor(int n) const;

  // ---- Balance bookkeeping (each saves the settings) ----------------------------------------
  // Money is whole yen; a sum beyond 32 bits is held at the nearest 32-bit bound.

  // A balance answer of the IPAT service: purchases, payouts, purchase limit, purchasable bets.
  void SetIpatZandaka(std::int32_t konyuKingaku, std::int32_t haraimodoshiKingaku,
                      std::int32_t gendogaku, std::int32_t konyuKanouKensu);
  // A vote's answer: the amount bought, the new limit and purchasable bets.
  void AddIpatKonyu(std::int32_t kingaku, std::int32_t gendogaku, std::int32_t konyuKanouKensu);
  // The same for the local-racing account (calendar days instead of racing days).
  void SetNARZandaka(std::int32_t konyuKingaku, std::int32_t haraimodoshiKingaku,
                     std::int32_t gendogaku, std::int32_t konyuKanouKensu);
  void AddNARKonyu(std::int32_t kingaku, std::int32_t gendogaku, std::int32_t konyuKanouKensu);

  // ---- Code lookups and path rules ----------------------------------------------------------

  // The distance class code 7100..7500 of a distance (0 in a gap between bands), or the
  // distance itself when the class switch is 0.
  std::int32_t GetKyoriKubunCode(std::int32_t kubunSwitch, std::int32_t kyori) const;
  // The going group code 5..9 of a going code 1..4.
  std::int32_t GetBabaKubunCode(bool groupSwitch, std::int32_t babaCode) const;
  // The moisture class 1..5 of a Ban'ei moisture in percent.
  std::int32_t GetSuibunKubun(bool classSwitch, double suibun) const;
  // Paths relative to the program folder, beginning with "/"; callers put ProgramDir in front.
  // A kind or area holding a path separator gives an empty path.
  void GetShukeiKettoPath(std::string_view jyoCode, std::string_view kind, std::int32_t method,
                          std::string& path) const;
  void GetShukeiKettoPathByArea(std::string_view area, std::string_view kind, std::int32_t method,
                                std::string& path) const;
  void GetShukeiKeitoPath(std::uint8_t central, std::string_view kind, std::int32_t method,
                          std::string& path) const;
  // "JRA", "NAR", "BAN" or empty.
  void GetJraNarBanCode(std::string_view jyoCode, std::string& code) const;
  // "JRA", "HOK", "IWA", ... or empty.
  static void GetAreaCode(std::string_view jyoCode, std::string& area);
  // The colour (0x00BBGGRR) of a sire line: background when `choice` is 0, text otherwise.
  std::int32_t GetKeitoColor(std::string_view keitoId, std::int32_t choice) const;
  // The kind code and the name of the outside index in slot 1..6.
  void GetGaibuSisuKubun(std::int32_t slot, std::string& kubun) const;
  void GetGaibuSisuName(std::int32_t slot, std::string& name) const;
  // White or black for bracket 1..8; another bracket throws std::out_of_range.
  std::int32_t GetWakuFontColor(std::uint8_t waku) const;
  std::int32_t GetTanshoRitsuKeisu1() const;
  std::int32_t GetTanshoRitsuKeisu2() const;
  std::int32_t GetTanshoRitsuKeisu3() const;
  std::int32_t GetTanshoRitsuKeisu4() const;
  std::int32_t GetTanshoRitsuKeisu5() const;

  // ---- Fixed fields (set by the constructor, never stored) ----------------------------------

  std::string ProgramDir;          // "/" separators, no trailing "/"
  std::string DatabaseDir;         // ProgramDir + "/db/"
  std::string IpatDllSettingFile;  // ProgramDir + "/ovbetsetting.ini"
  platform::Date WakurenRuleDate{std::chrono::year{2005}, std::chrono::January, std::chrono::day{1}};
  std::string HorseDbFile = "horse.mdb";
  std::string RaceDbFile = "race.mdb";
  std::string MasterDbFile = "master.mdb";
  std::string CodeDbFile = "code.mdb";

  // ---- Settings of fenloW.ini, by section -----------------------------------------------------

  // [System]
  bool LogOutput = true;
  bool AutoDelete = true;
  std::int32_t LogHozonKikan = 7;
  std::int32_t SokuhoDataHozonKikan = 14;
  std::string BackUpDir;  // ProgramDir + "/backup"
  bool AutoGetDataNARRACE = false;
  bool AutoGetDataNARDIFF = false;
  bool CloseAfterExport = true;
  bool NoKeitoOnly = true;
  bool KeitoUpdateWhenInsert = true;
  bool FirstTimeFlag = true;
  // [Database]
  std::string DatabaseDriver = "Access";
  std::uint16_t CommitKensuJV = 500;
  // [UmaConn]
  std::string UmaConnCheckMonth;  // "yyyymm", a calendar month before now
  // [CurrentInformation]
  std::string TOKU;  // "yyyymmddhhnnss", 7 days before now
  std::string RACE;  // "yyyymmddhhnnss", 7 days before now
  std::string DIFN;  // "yyyymmddhhnnss", 7 days before now
  std::string BLDN;  // "yyyymmddhhnnss", 7 days before now
  std::string MING;  // "yyyymmddhhnnss", 7 days before now
  std::string RACENV;  // "yyyymmddhhnnss", 7 days before now
  std::string DIFNNV;  // "yyyymmddhhnnss", 7 days before now
  std::string YSCHNV;  // "yyyymmddhhnnss", 7 days before now
  std::int32_t FormMainTop = 0;
  std::int32_t FormMainLeft = 0;
  std::int32_t FormMainHeight = 740;
  std::int32_t FormMainWidth = 1024;
  bool FormMainMaximize = true;
  bool ChildFormMaximize = false;
  std::int32_t FormDenmaHeight = 0;
  std::int32_t FormDenmaWidth = 0;
  std::int32_t FormBakenSimulationHeight = 0;
  std::int32_t FormBakenSimulationWidth = 0;
  std::int32_t FormShushiKanriHeight = 0;
  std::int32_t FormShushiKanriWidth = 0;
  std::int32_t FormAutoHandleHeight = 0;
  std::int32_t FormAutoHandleWidth = 0;
  std::int32_t FormAutoHandlePnlShuryoJokenHeight = 83;
  // [CustomSetting]
  std::int32_t DenmaDispShukeiHohoIndex = 1;
  std::int32_t DenmaKakeshikiIndex = 0;
  bool DenmaWakuZorome = false;
  std::int32_t DenmaWidth = 384;
  std::string DenmaUma1Ritsu1F;
  std::string DenmaUma1Ritsu2F;
  std::string DenmaUma1Ritsu3F = "30";
  std::string DenmaUma1RCountF = "40";
  std::string DenmaUma1RCountKeisuF;
  std::string DenmaUma1TanKaiRitsuF = "100";
  std::string DenmaUma1FukuKaiRitsuF;
  std::string DenmaUma2Ritsu1F;
  std::string DenmaUma2Ritsu2F;
  std::string DenmaUma2Ritsu3F = "24";
  std::string DenmaUma2RCountF = "40";
  std::string DenmaUma2RCountKeisuF;
  std::string DenmaUma2TanKaiRitsuF = "80";
  std::string DenmaUma2FukuKaiRitsuF;
  std::string DenmaUma3Ritsu1F;
  std::string DenmaUma3Ritsu2F;
  std::string DenmaUma3Ritsu3F = "18";
  std::string DenmaUma3RCountF = "40";
  std::string DenmaUma3RCountKeisuF;
  std::string DenmaUma3TanKaiRitsuF = "60";
  std::string DenmaUma3FukuKaiRitsuF;
  std::string DenmaUma1Ritsu1MF;
  std::string DenmaUma1Ritsu2MF;
  std::string DenmaUma1Ritsu3MF;
  std::string DenmaUma1RCountMF;
  std::string DenmaUma1RCountKeisuMF;
  std::string DenmaUma1TanKaiRitsuMF;
  std::string DenmaUma1FukuKaiRitsuMF;
  std::string DenmaUma2Ritsu1MF;
  std::string DenmaUma2Ritsu2MF;
  std::string DenmaUma2Ritsu3MF;
  std::string DenmaUma2RCountMF;
  std::string DenmaUma2RCountKeisuMF;
  std::string DenmaUma2TanKaiRitsuMF;
  std::string DenmaUma2FukuKaiRitsuMF;
  std::string DenmaUma3Ritsu1MF;
  std::string DenmaUma3Ritsu2MF;
  std::string DenmaUma3Ritsu3MF;
  std::string DenmaUma3RCountMF;
  std::string DenmaUma3RCountKeisuMF;
  std::string DenmaUma3TanKaiRitsuMF;
  std::string DenmaUma3FukuKaiRitsuMF;
  std::string DenmaOdds1;
  std::string DenmaOdds2;
  std::uint8_t DenmaKingakuHaibunIndex = 0;
  std::string DenmaKintoHaibun = "100";
  std::string DenmaKintoModoshi = "1000";
  std::uint8_t TrendFromDateIndex = 1;
  std::uint8_t TrendTrackKubunIndex = 0;
  std::uint8_t TrendKyoriKubunIndex = 0;
  bool TrendBabaJotai1 = true;
  bool TrendBabaJotai2 = true;
  bool TrendBabaJotai3 = true;
  bool TrendBabaJotai4 = true;
  std::int32_t WakuColor1 = 16777215;
  std::int32_t WakuColor2 = 0;
  std::int32_t WakuColor3 = 255;
  std::int32_t WakuColor4 = 16711680;
  std::int32_t WakuColor5 = 65535;
  std::int32_t WakuColor6 = 39168;
  std::int32_t WakuColor7 = 39423;
  std::int32_t WakuColor8 = 16711935;
  bool WakuFontWhite1 = false;
  bool WakuFontWhite2 = true;
  bool WakuFontWhite3 = true;
  bool WakuFontWhite4 = true;
  bool WakuFontWhite5 = false;
  bool WakuFontWhite6 = true;
  bool WakuFontWhite7 = false;
  bool WakuFontWhite8 = true;
  std::int32_t KaisaiFromDate = 30;
  bool AutoSokuhoDataGet = true;
  std::int32_t SokuhoDataGetInterval = 3;
  bool AutoSokuhoOddsGet = true;
  std::int32_t RaceDispOrderIndex = 0;
  std::string RaceDispJokenNN = "30";
  std::int32_t TanshoRitsuKeisu1 = 20;
  std::int32_t TanshoRitsuKeisu2 = 14;
  std::int32_t TanshoRitsuKeisu3 = 4;
  std::int32_t TanshoRitsuKeisu4 = 10;
  std::int32_t TanshoRitsuKeisu5 = 3;
  bool UseSisuAsTanshoritsu = false;
  std::int32_t TanshoRitsuChoseiOption = 1;
  std::int64_t MinTanshoRitsu = 1000;  // ten-thousandths: 0.1
  std::uint8_t TanshoRitsuKeisanDefault = 4;
  std::uint8_t HaibunTekichuRitsuKubun = 2;
  std::uint8_t DenmaFukushoTekiyo = 0;
  std::uint8_t DenmaWideTekiyo = 0;
  std::int32_t KyoriKubun1_1 = 500;
  std::int32_t KyoriKubun1_2 = 1400;
  std::int32_t KyoriKubun2_1 = 1400;
  std::int32_t KyoriKubun2_2 = 1800;
  std::int32_t KyoriKubun3_1 = 1800;
  std::int32_t KyoriKubun3_2 = 2200;
  std::int32_t KyoriKubun4_1 = 2200;
  std::int32_t KyoriKubun4_2 = 3000;
  std::int32_t KyoriKubun5_1 = 3000;
  std::int32_t KyoriKubun5_2 = 9999;
  std::int32_t BabaTypeIndex = 0;
  std::int32_t KakosoCount = 5;
  std::int32_t DenmaCellShussoSpan2 = 86;  // read, never written
  std::string ShukeiYYYY1;
  std::string ShukeiMM1;
  std::string ShukeiDD1;
  std::string ShukeiYYYY2;
  std::string ShukeiMM2;
  std::string ShukeiDD2;
  std::string ShukeiYYYY1_JRA0;
  std::string ShukeiMM1_JRA0;
  std::string ShukeiDD1_JRA0;
  std::string ShukeiYYYY2_JRA0;
  std::string ShukeiMM2_JRA0;
  std::string ShukeiDD2_JRA0;
  std::string ShukeiYYYY1_JRA1;
  std::string ShukeiMM1_JRA1;
  std::string ShukeiDD1_JRA1;
  std::string ShukeiYYYY2_JRA1;
  std::string ShukeiMM2_JRA1;
  std::string ShukeiDD2_JRA1;
  std::string ShukeiYYYY1_JRA2;
  std::string ShukeiMM1_JRA2;
  std::string ShukeiDD1_JRA2;
  std::string ShukeiYYYY2_JRA2;
  std::string ShukeiMM2_JRA2;
  std::string ShukeiDD2_JRA2;
  std::string ShukeiYYYY1_NAR0;
  std::string ShukeiMM1_NAR0;
  std::string ShukeiDD1_NAR0;
  std::string ShukeiYYYY2_NAR0;
  std::string ShukeiMM2_NAR0;
  std::string ShukeiDD2_NAR0;
  std::string ShukeiYYYY1_NAR1;
  std::string ShukeiMM1_NAR1;
  std::string ShukeiDD1_NAR1;
  std::string ShukeiYYYY2_NAR1;
  std::string ShukeiMM2_NAR1;
  std::string ShukeiDD2_NAR1;
  std::string ShukeiYYYY1_NAR2;
  std::string ShukeiMM1_NAR2;
  std::string ShukeiDD1_NAR2;
  std::string ShukeiYYYY2_NAR2;
  std::string ShukeiMM2_NAR2;
  std::string ShukeiDD2_NAR2;
  std::int32_t ShukeiHohoIndex = 0;
  bool ShukeiHoho0BabaBetsu = false;
  bool ShukeiHoho1BabaBetsu = false;
  bool ShukeiHoho2BabaBetsu = false;
  std::string ExpJokenYYYY1;
  std::string ExpJokenMM1;
  std::string ExpJokenDD1;
  std::string ExpJokenYYYY2;
  std::string ExpJokenMM2;
  std::string ExpJokenDD2;
  bool ExpJokenFromToday = false;
  std::int32_t ExpJokenJRAFlagIndex = 0;
  std::int32_t ExpJokenJomeiIndex = -1;
  std::int32_t ExpJokenTrackIndex = -1;
  std::string ExpJokenKyori1;
  std::string ExpJokenKyori2;
  std::int32_t ExpJokenShubetsuIndex = -1;
  std::string ExpJokenJokenName;
  std::int32_t ExpJokenJuryoIndex = -1;
  std::string ExpJokenRaceNo1;
  std::string ExpJokenRaceNo2;
  std::int32_t ExpJokenBabajotaiIndex = 0;
  bool ExpJokenDestPVR = false;
  bool ExpJokenDestPX2 = false;
  bool ExpJokenDestPX3 = false;
  bool ExpJokenDestMTC = false;
  bool ExpJokenDestNAB = false;
  bool ExpJokenDestHIT = false;
  bool ExpJokenDestMINTIM = false;
  bool ExpJokenDestMINOPP = false;
  bool ExpJokenDestH01 = false;
  bool ExpJokenDestH02 = false;
  bool ExpJokenDestH03 = false;
  bool ExpJokenDestH04 = false;
  bool ExpJokenDestH05 = false;
  bool ExpJokenDestH06 = false;
  bool ExpJokenDestH07 = false;
  bool ExpJokenDestH08 = false;
  bool ExpJokenDestH09 = false;
  bool ExpJokenDestH10 = false;
  bool ExpJokenDestTGT = true;
  std::string ExpJokenSisuReadPathPRAVEN = "C:\\KVPRAVEN";
  std::string ExpJokenSubDirTarget = "FWSISU";
  std::string ExpJokenKeisuF = "50";
  std::string ExpJokenKeisuMF = "25";
  std::int32_t ExpJokenShukeiHohoIndex = 2;
  bool ExpJokenUseRitsu1F = false;
  bool ExpJokenUseRitsu2F = true;
  bool ExpJokenUseRitsu3F = false;
  std::string ExpJokenRCountF = "40";
  std::string ExpJokenRCountKeisuF = "50";
  std::string ExpJokenTanKaiRitsuF;
  std::string ExpJokenFukuKaiRitsuF;
  bool ExpJokenUseRitsu1MF = false;
  bool ExpJokenUseRitsu2MF = true;
  bool ExpJokenUseRitsu3MF = false;
  std::string ExpJokenRCountMF = "40";
  std::string ExpJokenRCountKeisuMF = "50";
  std::string ExpJokenTanKaiRitsuMF;
  std::string ExpJokenFukuKaiRitsuMF;
  std::string ExpJokenRatioKettoSisu = "100";
  std::string ExpJokenRatioGaibuSisu = "0";
  std::int32_t ExpJokenSelectGaibuSisuIndex = 0;
  bool ExpJokenImportGaibuSisu = false;
  std::string ExpBaoJokenYYYY1;
  std::string ExpBaoJokenMM1;
  std::string ExpBaoJokenDD1;
  std::string ExpBaoJokenYYYY2;
  std::string ExpBaoJokenMM2;
  std::string ExpBaoJokenDD2;
  bool ExpBaoJokenFromToday = false;
  std::string ExpBaoDBDir;
  std::uint16_t SeisekiCommentHeight = 445;
  std::uint8_t NaviHaibunType = 0;
  std::int32_t NaviHaibunTanka = 0;
  std::int32_t NaviHaibunTotalKingaku = 0;
  std::string NaviJokenOdds;  // written (always empty), never read
  std::string NaviJokenOdds2;
  std::string NaviNumber1;
  std::string NaviNumber2;
  bool NaviJokenNumberRange = false;
  bool RaceTekichuRitsu100 = false;
  std::string ImportDirBAO;
  std::string ImportDirKAT;
  std::string ImportDirALG;
  std::string ImportDirORI;
  std::string MakeKijunTimeYYYY1;
  std::string MakeKijunTimeMM1;
  std::string MakeKijunTimeDD1;
  std::string MakeKijunTimeYYYY2;
  std::string MakeKijunTimeMM2;
  std::string MakeKijunTimeDD2;
  std::int32_t MakeKijunTimeTohyoAreaIndex = 0;
  std::int32_t MakeKijunTimeJomeiIndex = -1;
  std::int32_t MakeKijunTimeTrackIndex = -1;
  std::uint16_t ShushiKanriRaceHeight = 168;
  bool DeleteRace = true;
  bool DeleteOdds6 = true;
  bool DeleteOdds1 = true;
  std::string DeleteYY1;
  std::string DeleteMM1;
  std::string DeleteDD1;
  std::string DeleteYY2;
  std::string DeleteMM2;
  std::string DeleteDD2;
  std::string RRIYYYY1;
  std::string RRIMM1;
  std::string RRIDD1;
  std::string RRIYYYY2;
  std::string RRIMM2;
  std::string RRIDD2;
  std::int32_t RRIJRAFlagIndex = 0;
  std::int32_t RRIJomeiIndex = -1;
  std::int32_t RRITrackIndex = -1;
  std::string RRIKyori1;
  std::string RRIKyori2;
  bool RRIBabaJotai1 = true;
  bool RRIBabaJotai2 = true;
  bool RRIBabaJotai3 = true;
  bool RRIBabaJotai4 = true;
  std::int32_t RRIShubetsuIndex = -1;
  std::string RRIJokenName;
  std::int32_t RRIJuryoIndex = -1;
  std::string RRITosu1;
  std::string RRITosu2;
  std::string RRIRaceNo1;
  std::string RRIRaceNo2;
  std::string RRIOdds1banNinki1;
  std::string RRIOdds1banNinki2;
  std::uint8_t RRIShukeiKey1Index = 0;
  std::uint8_t RRIShukeiKey2Index = 0;
  std::string RRIDispRaceCount = "10";
  std::int32_t BackColorHalo = 14772545;
  std::int32_t BackColorBriansTime = 14772545;
  std::int32_t BackColorSundaySilence = 14772545;
  std::int32_t BackColorGrassWonder = 14772545;
  std::int32_t BackColorSymboliKrisS = 14772545;
  std::int32_t BackColorGoldAllure = 14772545;
  std::int32_t BackColorNeoUniverse = 14772545;
  std::int32_t BackColorDeepImpact = 14772545;
  std::int32_t BackColorDanehill = 3329330;
  std::int32_t BackColorStormCat = 3329330;
  std::int32_t BackColorGreenDesert = 3329330;
  std::int32_t BackColorSadlersWells = 3329330;
  std::int32_t BackColorDanzig = 3329330;
  std::int32_t BackColorViceRegent = 3329330;
  std::int32_t BackColorNorthernDancer = 3329330;
  std::int32_t BackColorKingmambo = 42495;
  std::int32_t BackColorFortyNiner = 42495;
  std::int32_t BackColorSeekingTheGold = 42495;
  std::int32_t BackColorGoneWest = 42495;
  std::int32_t BackColorFappiano = 42495;
  std::int32_t BackColorMrProspector = 42495;
  std::int32_t BackColorKingKamehameha = 42495;
  std::int32_t BackColorAPIndy = 14822282;
  std::int32_t BackColorBlushingGroom = 14822282;
  std::int32_t BackColorCaro = 14822282;
  std::int32_t BackColorSakuraBakushinO = 14822282;
  std::int32_t BackColorBlandford = 65535;
  std::int32_t FontColorHalo = 16777215;
  std::int32_t FontColorBriansTime = 16777215;
  std::int32_t FontColorSundaySilence = 16777215;
  std::int32_t FontColorGrassWonder = 16777215;
  std::int32_t FontColorSymboliKrisS = 16777215;
  std::int32_t FontColorGoldAllure = 16777215;
  std::int32_t FontColorNeoUniverse = 16777215;
  std::int32_t FontColorDeepImpact = 16777215;
  std::int32_t FontColorDanehill = 0;
  std::int32_t FontColorStormCat = 0;
  std::int32_t FontColorGreenDesert = 0;
  std::int32_t FontColorSadlersWells = 0;
  std::int32_t FontColorDanzig = 0;
  std::int32_t FontColorViceRegent = 0;
  std::int32_t FontColorNorthernDancer = 0;
  std::int32_t FontColorKingmambo = 0;
  std::int32_t FontColorFortyNiner = 0;
  std::int32_t FontColorSeekingTheGold = 0;
  std::int32_t FontColorGoneWest = 0;
  std::int32_t FontColorFappiano = 0;
  std::int32_t FontColorMrProspector = 0;
  std::int32_t FontColorKingKamehameha = 0;
  std::int32_t FontColorAPIndy = 16777215;
  std::int32_t FontColorBlushingGroom = 16777215;
  std::int32_t FontColorCaro = 16777215;
  std::int32_t FontColorSakuraBakushinO = 16777215;
  std::int32_t FontColorBlandford = 0;
  bool OverWriteColor = false;
  std::string GaibuSisu1SisuKubun;
  std::string GaibuSisu2SisuKubun;
  std::string GaibuSisu3SisuKubun;
  std::string GaibuSisu4SisuKubun;
  std::string GaibuSisu5SisuKubun;
  std::string GaibuSisu6SisuKubun;
  std::string GaibuSisuYYYY1;
  std::string GaibuSisuMM1;
  std::string GaibuSisuDD1;
  std::string GaibuSisuYYYY2;
  std::string GaibuSisuMM2;
  std::string GaibuSisuDD2;
  bool GaibuSisuFromToday = false;
  std::string YosoOutputYYYY1;
  std::string YosoOutputMM1;
  std::string YosoOutputDD1;
  std::string YosoOutputYYYY2;
  std::string YosoOutputMM2;
  std::string YosoOutputDD2;
  bool YosoOutputTomorrow = true;
  std::string SelectBRHonSyokinKMan;
  std::string SelectBRHonSyokin1So = "1";
  std::string SelectBRHonChaku1;
  std::string SelectBRHonChaku2;
  std::string SelectBRHonChaku3;
  std::string SelectBRHonChakukei = "1";
  std::string SelectBRHonRitsu1;
  std::string SelectBRHonRitsu2;
  std::string SelectBRHonRitsu3;
  std::string SelectBRRuiSyokinOku;
  std::string SelectBRRuiSyokin1So;
  std::string SelectBRRuiChaku1;
  std::string SelectBRRuiChaku2;
  std::string SelectBRRuiChaku3;
  std::string SelectBRRuiChakukei;
  std::string SelectBRRuiRitsu1;
  std::string SelectBRRuiRitsu2;
  std::string SelectBRRuiRitsu3;
  bool GetSisuAll = false;
  bool GetBachu = false;
  std::string TargetGaibuSisuSelectFolder;
  std::string BaoSisuMDBPath;
  std::string GaibuSisuImportPathAGS;
  std::string GaibuSisuImportPathKAT;
  std::string GaibuSisuImportPathBAO;
  std::int32_t BaoSisuType = 0;
  std::string SelectSisuCode;
  std::int32_t SelectSisuIndexSimulation = 0;
  std::string SelectSisuCodeDL;
  std::string LatestDate;  // "yyyymmddhhnnss", a calendar month before now
  // [ColWidths]
  std::uint16_t ColShushiKanriDetailUkeNo = 56;
  std::uint16_t ColShushiKanriDetailTime = 56;
  std::uint16_t ColShushiKanriDetailJomei = 56;
  std::uint16_t ColShushiKanriDetailRaceNo = 40;
  std::uint16_t ColShushiKanriDetailKaime = 178;
  std::uint16_t ColShushiKanriDetailTensu = 56;
  std::uint16_t ColShushiKanriDetailTanka = 56;
  std::uint16_t ColShushiKanriDetailKonyuKingaku = 82;
  std::uint16_t ColShushiKanriDetailTekichu = 56;
  std::uint16_t ColShushiKanriDetailHaraimodoshiKingaku = 82;
  std::uint16_t ColShushiKanriDetailHenkanKingaku = 82;
  std::uint16_t ColShushiKanriDetailBetShushi = 85;
  // [Ipat]
  bool AutoZandakaKanri = true;
  std::int32_t IpatLatestKaishiKingaku = 0;
  std::int32_t IpatLatestKonyuKingaku = 0;
  std::int32_t IpatLatestHaraimodoshiKingaku = 0;
  std::int32_t IpatLatestGendogaku = 0;
  std::int32_t IpatLatestKonyuKanouKensu = 0;
  std::string IpatLatestUpdateTime;
  platform::Date IpatLatestKanriDate{};  // yesterday
  // [NAR]
  std::int32_t NARLatestKaishiKingaku = 0;
  std::int32_t NARLatestKonyuKingaku = 0;
  std::int32_t NARLatestHaraimodoshiKingaku = 0;
  std::int32_t NARLatestGendogaku = 0;
  std::int32_t NARLatestKonyuKanouKensu = 0;
  std::string NARLatestUpdateTime;
  platform::Date NARLatestKanriDate{};  // yesterday

  // ---- Accounts of the key store --------------------------------------------------------------

  std::string MiradelID;
  std::string MiradelPass;

  NumberedArray<_IpatAccount, 5> IpatAccounts;
  std::uint8_t SelectedIpatSetNo = 0;  // 0: no account marked
  std::string SelectedInetID;
  std::string SelectedKanyushaNo;
  std::string SelectedAnshoNo;
  std::string SelectedParsNo;
  std::string CurrentInetID;
  std::string CurrentKanyushaNo;
  std::string CurrentAnshoNo;
  std::string CurrentParsNo;

  NumberedArray<_RakutenAccount, 5> RakutenAccounts;
  std::string SelectedRakutenID;
  std::string SelectedRakutenPass;
  std::string SelectedRakutenPin;
  std::string LoginRakutenID;
  std::string LoginRakutenPass;
  std::string LoginRakutenPin;

  // ---- Run-time fields (never stored) ---------------------------------------------------------

  bool JVLinkInstalled = false;
  bool UmaConnInstalled = false;
  std::string EndVersion;
  platform::DateTime LastSokuhoGetTime{};
  platform::DateTime LastOddsGetTime{};
  bool RakutenLoginDone = false;

 private:
  void SetTimeDefaults();
  void ClearSelectedIpatCode();
  bool PutCodesInUse(const std::string& inetId, const std::string& kanyushaNo,
                     const std::string& anshoNo, const std::string& parsNo);

  // Notes what the store and the protection found damaged, for ReportKeyStoreFaults.
  void NoteKeyStoreFaults(const std::vector<std::string>& damagedValues, bool keyDamaged);

  std::filesystem::path userFolder_;
  SettingsLoadState loadState_;
  std::vector<std::string> keyStoreFaults_;   // damaged value names not yet told
  std::vector<std::string> keyStoreTold_;     // those already told in this run
  bool keyDamaged_ = false;                   // the user key is damaged, not yet told
  bool keyDamageTold_ = false;
};

extern TConfig* Config;
