#pragma once
// What an automatic run tells about its bets: the text pieces of the screen log and the mails
// (one bet, a merged 流し line, the bet list of a vote with its ○/× marks, a race heading) and
// the two report files of a race in the run folder, one per condition and one per voting
// account. The files are Shift-JIS with CR LF, as the screen-log file beside them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "autobet/ClassAutoHandleLog.h"
#include "platform/Clock.h"

class TTohyoKaime;
struct _TohyoKekkaWork;

class TAutoHandleReport {
 public:
  explicit TAutoHandleReport(TAutoHandleLog& log) : log_(log) {}

  // ---- Text pieces ---------------------------------------------------------------------------
  // The combination of one bet: numbers "%.2d", frames "%.1d", joined by "-" or ">" as the
  // bet type's coding (nine kinds for a local course, code above 10; eight otherwise) orders
  // them; empty for an unknown type.
  static std::string FormatKaimeNumbers(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                                        std::uint8_t uma3, std::string_view courseCode);
  // "03-11 (300)円"; with a label the head is the label cut or filled to eight bytes.
  static std::string FormatKaimeLine(std::string_view label, std::uint8_t bakenShubetsu, std::uint8_t uma1,
                                     std::uint8_t uma2, std::uint8_t uma3, std::int64_t kingaku,
                                     std::string_view courseCode);
  // The head of a merged line and its stake: axis horses and partners ("05-03,08 (200)円"), in
  // the eight-kind (IPAT) or nine-kind (Rakuten) coding.
  static std::string FormatNagashiIpat(std::string_view label, std::string_view jiku1, std::string_view jiku2,
                                       std::string_view aite, std::uint8_t bakenShubetsu, std::int64_t kingaku);
  static std::string FormatNagashiNar(std::string_view label, std::string_view jiku1, std::string_view jiku2,
                                      std::string_view aite, std::uint8_t bakenShubetsu, std::int64_t kingaku);
  // "○" when line `index` of the vote was accepted (its character in the message of its call
  // of `perCall` lines is "0"), "×" otherwise. Throws std::out_of_range when the vote has no
  // call for that line.
  static std::string GetTohyoMark(const std::vector<_TohyoKekkaWork>& kekka, std::size_t index,
                                  std::size_t perCall = 50);
  // The bet list of a vote's lines with their marks, lines ended by CR LF; the list stops at
  // the first line not starting with "0". "（買い目リストを作成できない）" when it cannot be made.
  static std::string MakeKaimeListIpat(const std::vector<std::string>& lines,
                                       const std::vector<_TohyoKekkaWork>& kekka);
  static std::string MakeKaimeListNar(const std::vector<std::string>& lines,
                                      const std::vector<_TohyoKekkaWork>& kekka);
  // "東京11R芝2400m\r\n(15:32)": the clock's time at the end.
  static std::string MakeRaceHeading(std::string_view courseCode, int raceNo, std::uint8_t trackCode, int kyori);

  // ---- Report files ----------------------------------------------------------------------------
  platform::Date RunDay{};
  bool TestMode = false;
  bool PreCheck = false;
  bool MailEnabled = false;
  // The run folder; empty: "Auto/yyyy/mm/dd" of the run day in the program folder.
  std::filesystem::path Folder;
  // Kind 2 mail of the test mode's preview (subject part, body).
  std::function<void(int kind, const std::string& subjectPart, const std::string& body)> SendMail;

  // The lines of the race's bet mail, collected by the condition reports until an account
  // report starts them again.
  std::vector<std::string> MailLines;
  // Bets and stake reported in the run.
  std::int64_t KaimeKensu = 0;
  std::int64_t TotalKingaku = 0;

  // The report of one condition's bets of a race: the file
  // "Auto<yymmdd>_<course><nn>R_<jokenNo>.txt", the mail lines and the screen log; nothing
  // when the table is empty. Throws std::runtime_error when the file cannot be written.
  void WriteKaimeReport(std::string_view courseCode, int raceNo, std::uint8_t bakenShubetsu, int jokenNo,
                        const TTohyoKaime& table);
  // The report of an account's merged vote lines: the file
  // "Auto<yymmdd>_<course><nn>R_PatNo<patNo>_Nagashi.txt" (the mail lines), the screen log and,
  // in test mode with mail on, the preview mail; nothing when the first line is empty.
  void WriteNagashiReport(std::string_view courseCode, int raceNo, int patNo, const std::vector<std::string>& merged);

  std::filesystem::path RunFolder() const;
  // Has the reports written since the last call on disk: a race's reports go out with one sync
  // when its task ends, not one (and one of the folder) per report.
  void SyncReports();

 private:
  std::string FileName(std::string_view courseCode, int raceNo, const std::string& tail) const;
  void Save(const std::string& name, const std::vector<std::string>& lines) const;

  TAutoHandleLog& log_;
  mutable bool unsynced_ = false;
};
