/*
 * Turns the bets of an automatic run into text for the screen log, the mails and the report files.
 * The static formatters build single pieces, and the bet list of a vote is put together from them
 * by one routine that a layout record adapts to the two kinds of vote line. A race's condition
 * reports gather mail lines and add to the run's totals; an account report then starts the mail
 * lines again from the merged vote lines. Both kinds of report go through the same save step,
 * which only notes that a sync is due, so SyncReports has to be called once the race's reports are
 * written.
 */
#include "autobet/ClassAutoHandleReport.h"

#include "autobet/ClassAutoHandleRaces.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "race/UnitRaceQuery.h"

namespace {

// At least two digits: 3 gives "03" and 11 gives "11". A horse number of 0, as FirstHorse answers
// for no flag, shows as "00".
std::string TwoDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d", n);
  return text;
}

// The boundary is exclusive: "10" is not local, "11" is. An empty or non-numeric code reads as 0
// and so counts as not local.
bool IsLocalCourse(std::string_view courseCode) { return std::atoi(std::string(courseCode).c_str()) > 10; }

// A race as the report headings name it: course name and race number.
std::string RaceText(std::string_view courseCode, int raceNo) {
  // The race number is not padded here, so race 5 reads "5", whereas file names and mail subjects
  // use two digits.
  return CourseCodeToName(courseCode) + std::to_string(raceNo);
}

// The head of a line: the label cut or filled to eight bytes when given, else `otherwise`.
std::string Head(std::string_view label, const std::string& otherwise) {
  // Only a label is brought to eight bytes; the other text keeps its full length, so a long
  // partner list is not cut.
  return label.empty() ? otherwise : PadSjisBytes(label, 8);
}

std::string Stake(std::int64_t kingaku) { return " (" + std::to_string(kingaku) + ")円"; }

// A field of a vote line by 1-based positions; blanks past the line's end.
std::string Field(const std::string& line, std::size_t first, std::size_t length) {
  // Position 12 is index 11. A field that begins inside the line but runs past its end comes back
  // shorter than asked for.
  return first - 1 < line.size() ? line.substr(first - 1, length) : std::string();
}

// A field read as a number; `otherwise` unless it is all digits.
int Number(const std::string& text, int otherwise) {
  // Blanks or a sign anywhere in the field give `otherwise`, so each caller picks a fallback that
  // its later tests can tell apart or that adds no stake.
  if (text.empty()) return otherwise;
  for (char c : text) {
    if (c < '0' || c > '9') return otherwise;
  }
  // The fields read here are one or five characters long, so the value cannot overflow an int.
  return std::atoi(text.c_str());
}

// The 1-based place of the first "1" among the first `count` flags; 0 for none.
std::uint8_t FirstHorse(std::string_view flags, std::size_t count) {
  // Flags "00100" give 3. Later flags are ignored, which suits the axis fields, where one horse is
  // expected.
  for (std::size_t i = 0; i < flags.size() && i < count; ++i) {
    if (flags[i] == '1') return static_cast<std::uint8_t>(i + 1);
  }
  return 0;
}

// Every flagged horse among the first `count` flags, "%.2d" joined by ",".
std::string Partners(std::string_view flags, std::size_t count) {
  // Flags "0110" give "02,03"; no flag set gives an empty text.
  std::string text;
  for (std::size_t i = 0; i < flags.size() && i < count; ++i) {
    if (flags[i] != '1') continue;
    if (!text.empty()) text += ',';
    text += TwoDigits(static_cast<int>(i + 1));
  }
  return text;
}

// Where the fields of a vote line stand (1-based) and how it is read.
struct LineLayout {
  // The three flag fields follow each other without a gap from position 12, each flagWidth wide.
  // flagsExamined limits how many flags of a field are looked at and is kept apart from the width,
  // which sets where the next field starts.
  std::size_t length, typePos, methodPos, unitsPos, flagWidth, flagsExamined;
  bool nar;
};
// The bet type and the method stand in swapped places in the two layouts: type at 11 and method at
// 10 here, the reverse in the other. Reading a line with the wrong layout would mix up the two.
constexpr LineLayout kIpatLayout{kIpatLineLength, 11, 10, 66, kIpatFlagLength, 18, false};
constexpr LineLayout kNarLayout{kRakutenLineLength, 10, 11, 84, kRakutenFlagLength, 16, true};

// Walks the vote lines in order and writes one text line for each single bet or merged bet; lines
// with another method are passed over. The loop index counts the passed-over lines too, because
// the marks are looked up by the line's place in the vote.
std::string MakeKaimeList(const std::vector<std::string>& lines, const std::vector<_TohyoKekkaWork>& kekka,
                          const LineLayout& at) {
  try {
    std::string list;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      // Filling with blanks makes line[0] readable for an empty line as well; the blank found
      // there then ends the list.
      if (line.size() < at.length) line.resize(at.length, ' ');
      if (line[0] != '0') break;
      const auto type = static_cast<std::uint8_t>(Number(Field(line, at.typePos, 1), 0));
      // The fallback 99 matches no method, so a line with an unreadable method is passed over. A
      // fallback of 0 would show it as a single bet.
      const int method = Number(Field(line, at.methodPos, 1), 99);
      // The stake is held in units of 100 yen: "00003" gives 300. An unreadable field gives 0.
      const std::int64_t amount = static_cast<std::int64_t>(Number(Field(line, at.unitsPos, 5), 0)) * 100;
      const std::string name = at.nar ? NARKakeshikiToPaddedName(type) : KakeshikiToPaddedName(type);
      // Looked up before the method is tested, so a line without a call in `kekka` throws even if
      // it would be passed over.
      const std::string mark = TAutoHandleReport::GetTohyoMark(kekka, i);
      const std::string flags1 = Field(line, 12, at.flagWidth);
      const std::string flags2 = Field(line, 12 + at.flagWidth, at.flagWidth);
      const std::string flags3 = Field(line, 12 + 2 * at.flagWidth, at.flagWidth);
      const std::size_t n = at.flagsExamined;
      if (method == 0) {
        // The bet type's name follows the layout, but the order and separators of the numbers
        // follow the course code at positions 6 and 7 of the line.
        list += name +
                TAutoHandleReport::FormatKaimeLine("", type, FirstHorse(flags1, n), FirstHorse(flags2, n),
                                                   FirstHorse(flags3, n), amount, Field(line, 6, 2)) +
                " " + mark + "\r\n";
        continue;
      }
      // The method codes for merged bets differ between the layouts: 1 and 6 for the nine-kind
      // coding, 3 and 6 for the other.
      const bool merged = at.nar ? method == 1 || method == 6 : method == 3 || method == 6;
      if (!merged) continue;
      const std::string jiku1 = TwoDigits(FirstHorse(flags1, n));
      std::string jiku2, aite;
      if (!at.nar) {
        // In this layout the partners stand in the third flag field for every type, and types 7
        // and 8 have a second axis in the second field. In the nine-kind layout, types 3 to 7 keep
        // their partners in the second field, and only 8 and 9 use the third.
        if (type == 7 || type == 8) jiku2 = TwoDigits(FirstHorse(flags2, n));
        aite = Partners(flags3, n);
      } else if (type >= 3 && type <= 7) {
        aite = Partners(flags2, n);
      } else if (type == 8 || type == 9) {
        jiku2 = TwoDigits(FirstHorse(flags2, n));
        aite = Partners(flags3, n);
      }
      list += name + "流し" +
              (at.nar ? TAutoHandleReport::FormatNagashiNar("", jiku1, jiku2, aite, type, amount)
                      : TAutoHandleReport::FormatNagashiIpat("", jiku1, jiku2, aite, type, amount)) +
              " " + mark + "\r\n";
    }
    return list;
  } catch (const std::exception&) {
    // Any failure replaces the whole list, including the lines already built, so a partial list is
    // not mistaken for the full vote.
    return "（買い目リストを作成できない）";
  }
}

}  // namespace

// The same type number means different things in the two codings, because the local one has an
// extra kind at 4, the ordered frame pair, which moves the later kinds up by one. Type 8 with
// horses 3, 11 and 5 gives "03-11-05" for a local course and "03>11>05" otherwise.
std::string TAutoHandleReport::FormatKaimeNumbers(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                                                  std::uint8_t uma3, std::string_view courseCode) {
  const std::string u1 = TwoDigits(uma1), u2 = TwoDigits(uma2), u3 = TwoDigits(uma3);
  // Frames in as many digits as they take.
  const std::string w1 = std::to_string(uma1), w2 = std::to_string(uma2);
  if (IsLocalCourse(courseCode)) {
    switch (bakenShubetsu) {
      case 1: case 2: return u1;
      case 3: return w1 + "-" + w2;
      case 4: return w1 + ">" + w2;
      case 5: case 7: return u1 + "-" + u2;
      case 6: return u1 + ">" + u2;
      case 8: return u1 + "-" + u2 + "-" + u3;
      case 9: return u1 + ">" + u2 + ">" + u3;
      default: return "";
    }
  }
  switch (bakenShubetsu) {
    case 1: case 2: return u1;
    case 3: return w1 + "-" + w2;
    case 4: case 5: return u1 + "-" + u2;
    case 6: return u1 + ">" + u2;
    case 7: return u1 + "-" + u2 + "-" + u3;
    case 8: return u1 + ">" + u2 + ">" + u3;
    default: return "";
  }
}

std::string TAutoHandleReport::FormatKaimeLine(std::string_view label, std::uint8_t bakenShubetsu, std::uint8_t uma1,
                                               std::uint8_t uma2, std::uint8_t uma3, std::int64_t kingaku,
                                               std::string_view courseCode) {
  return Head(label, FormatKaimeNumbers(bakenShubetsu, uma1, uma2, uma3, courseCode)) + Stake(kingaku);
}

// The axis and partner texts arrive already formatted and are only joined. The second axis is used
// by types 7 and 8 alone; a type outside 3 to 8 shows just the first axis.
std::string TAutoHandleReport::FormatNagashiIpat(std::string_view label, std::string_view jiku1,
                                                 std::string_view jiku2, std::string_view aite,
                                                 std::uint8_t bakenShubetsu, std::int64_t kingaku) {
  const std::string j1(jiku1), j2(jiku2), a(aite);
  std::string head;
  switch (bakenShubetsu) {
    case 3: case 4: case 5: head = j1 + "-" + a; break;
    case 6: head = j1 + ">" + a; break;
    case 7: head = j1 + "-" + j2 + "-" + a; break;
    case 8: head = j1 + ">" + j2 + ">" + a; break;
    default: head = j1; break;
  }
  return Head(label, head) + Stake(kingaku);
}

// Here 4, 6 and 9 are the ordered types, written with ">", and 8 and 9 take the second axis. A
// type number must therefore not be carried over from the eight-kind formatter.
std::string TAutoHandleReport::FormatNagashiNar(std::string_view label, std::string_view jiku1, std::string_view jiku2,
                                                std::string_view aite, std::uint8_t bakenShubetsu,
                                                std::int64_t kingaku) {
  const std::string j1(jiku1), j2(jiku2), a(aite);
  std::string head;
  switch (bakenShubetsu) {
    case 3: case 5: case 7: head = j1 + "-" + a; break;
    case 4: case 6: head = j1 + ">" + a; break;
    case 8: head = j1 + "-" + j2 + "-" + a; break;
    case 9: head = j1 + ">" + j2 + ">" + a; break;
    default: head = j1; break;
  }
  return Head(label, head) + Stake(kingaku);
}

// With 50 lines a call, index 53 is character 3 of the message of call 1. A message too short to
// reach the line counts as not accepted. `perCall` must not be 0.
std::string TAutoHandleReport::GetTohyoMark(const std::vector<_TohyoKekkaWork>& kekka, std::size_t index,
                                            std::size_t perCall) {
  const std::string& message = kekka.at(index / perCall).Message;
  const std::size_t place = index % perCall;
  return place < message.size() && message[place] == '0' ? "○" : "×";
}

// `kekka` must come from the vote of these same lines in the same order, since the marks are
// matched by position alone.
std::string TAutoHandleReport::MakeKaimeListIpat(const std::vector<std::string>& lines,
                                                 const std::vector<_TohyoKekkaWork>& kekka) {
  return MakeKaimeList(lines, kekka, kIpatLayout);
}

std::string TAutoHandleReport::MakeKaimeListNar(const std::vector<std::string>& lines,
                                                const std::vector<_TohyoKekkaWork>& kekka) {
  return MakeKaimeList(lines, kekka, kNarLayout);
}

// The time is cut to whole minutes, not rounded: 932 minutes after midnight give "(15:32)". A
// distance of 0 is left out together with its "m".
std::string TAutoHandleReport::MakeRaceHeading(std::string_view courseCode, int raceNo, std::uint8_t trackCode,
                                               int kyori) {
  const auto tod = std::chrono::duration_cast<std::chrono::minutes>(platform::TimeOfDay(platform::Clock::Now()));
  char time[16];
  std::snprintf(time, sizeof time, "(%02d:%02d)", static_cast<int>(tod.count() / 60), static_cast<int>(tod.count() % 60));
  return CourseCodeToName(courseCode) + TwoDigits(raceNo) + "R" + TrackCodeToShortName(trackCode) +
         (kyori != 0 ? std::to_string(kyori) + "m" : "") + "\r\n" + time;
}

// ---- Report files ------------------------------------------------------------------------------

std::filesystem::path TAutoHandleReport::RunFolder() const {
  // Without a set Folder the result depends on RunDay, so the day has to be set before the first
  // report is saved.
  return Folder.empty() ? AutoRunFolder(RunDay) : Folder;
}

// For 7 March 2025, race 5 at 東京 and tail "2", the name is "Auto250307_東京05R_2.txt". The tail is
// what keeps the reports of one race from replacing each other.
std::string TAutoHandleReport::FileName(std::string_view courseCode, int raceNo, const std::string& tail) const {
  char yymmdd[16];
  std::snprintf(yymmdd, sizeof yymmdd, "%02d%02u%02u", static_cast<int>(RunDay.year()) % 100,
                static_cast<unsigned>(RunDay.month()), static_cast<unsigned>(RunDay.day()));
  return "Auto" + std::string(yymmdd) + "_" + CourseCodeToName(courseCode) + TwoDigits(raceNo) + "R_" + tail + ".txt";
}

// The lines are joined as UTF-8 and converted to Shift-JIS only when written. An existing report
// of the same name is replaced.
void TAutoHandleReport::Save(const std::string& name, const std::vector<std::string>& lines) const {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  const std::filesystem::path folder = RunFolder();
  std::error_code ec;
  // The error code is not looked at, because a folder that could not be made shows up as a failure
  // of the write below.
  std::filesystem::create_directories(folder, ec);
  std::string error;
  // A kill still leaves the old or the new report; the race's task syncs its reports together.
  if (!platform::ReplaceFileUnsynced(folder / name, platform::Utf8ToSjis(text), &error)) {
    throw std::runtime_error(name + ": " + error);
  }
  // Reached only after a successful write; it is mutable because this method is const.
  unsynced_ = true;
}

// Syncs the file system that holds the run folder, which covers all reports saved there since the
// last call; with none saved it costs nothing.
void TAutoHandleReport::SyncReports() {
  if (!unsynced_) return;
  unsynced_ = false;
  std::string error;
  if (!platform::SyncFileSystemOf(RunFolder(), &error)) throw std::runtime_error(error);
}

// One pass over the table feeds the file, the mail lines and the screen log, which keeps their
// bets and amounts in step. Only this method adds to KaimeKensu and TotalKingaku; the account
// report leaves them alone, as it shows merged vote lines.
void TAutoHandleReport::WriteKaimeReport(std::string_view courseCode, int raceNo, std::uint8_t bakenShubetsu,
                                         int jokenNo, const TTohyoKaime& table) {
  if (table.KaimeCount <= 0) return;
  const std::string race = RaceText(courseCode, raceNo);
  const std::string rule32(32, '='), rule24(24, '='), rule40(40, '=');
  std::vector<std::string> report{rule32, race + "Rの買い目", rule32, "", "条件No. = " + std::to_string(jokenNo),
                                  "賭式 = " + KakeshikiToName(bakenShubetsu), ""};
  // The heading is added only to an empty mail, so the bets of a race's further conditions follow
  // under the first one's heading.
  if (MailLines.empty()) MailLines = {rule24, race + "Rの買い目", rule24, ""};
  std::vector<std::string> screen;
  std::int64_t count = 0, sum = 0;
  for (std::int32_t k = 0; k < table.KaimeCount; ++k) {
    const _TohyoKaimeInfo& e = table.Kaime[static_cast<std::size_t>(k)];
    // An entry without units carries no stake; it is neither listed nor counted.
    if (e.Kuchisu == 0) continue;
    // The text helper takes flag strings, as they stand in a vote line, so the horse numbers are
    // turned into flags first.
    const std::string kaime =
        UmaFlagsToKaimeText(e.BakenShubetsu, {MakeUmabanFlagJRA(e.Uma1), MakeUmabanFlagJRA(e.Uma2), MakeUmabanFlagJRA(e.Uma3)});
    const std::int64_t yen = static_cast<std::int64_t>(e.Kuchisu) * 100;
    const std::string body = PadSjisBytes(KakeshikiToName(e.BakenShubetsu), 6) + " " + PadSjisBytes(kaime, 8) + "  " +
                             PadSjisBytes(std::to_string(yen) + "円", 9, true);
    // A bet of another type than the condition's (a substitute) is marked.
    const bool other = e.BakenShubetsu != bakenShubetsu;
    report.push_back(body + (other ? "[*]" : ""));
    MailLines.push_back(report.back());
    screen.push_back(" " + body + " " + (other ? "[代]" : ""));
    ++count;
    sum += yen;
  }
  KaimeKensu += count;
  TotalKingaku += sum;
  log_.AddLog(rule40, true, false);
  log_.AddLog(race + "Rの買い目", true, false);
  log_.AddLog(rule40, true, false);
  log_.AddLog(" 賭式   買い目         金額", true, false);
  log_.AddLog(std::string(28, '-'), true, false);
  for (std::string& line : screen) log_.AddLog(std::move(line), false, true);
  report.push_back("");
  report.push_back("合計件数：" + std::to_string(count) + "    " + "購入金額：" + std::to_string(sum) + "円");
  // Saved last, after the totals, the mail lines and the log are updated; if the write throws,
  // those keep this condition's bets.
  Save(FileName(courseCode, raceNo, std::to_string(jokenNo)), report);
  if (PreCheck) {
    log_.AddLog("投票結果 …… 正常", true, false);
    log_.AddLog("投票金額 = " + std::to_string(sum) + "円", true, false);
  }
}

// The course alone decides the layout, the type names, the separators and the account shown. The
// list ends at the first empty line, and no accepted marks are shown.
void TAutoHandleReport::WriteNagashiReport(std::string_view courseCode, int raceNo, int patNo,
                                           const std::vector<std::string>& merged) {
  if (merged.empty() || merged.front().empty()) return;
  const bool local = IsLocalCourse(courseCode);
  const LineLayout& at = local ? kNarLayout : kIpatLayout;
  std::string account = "楽天銀行";
  // Only accounts 1 to 5 are looked up; another number, or no configuration, leaves the name
  // blank.
  if (!local) account = Config != nullptr && patNo >= 1 && patNo <= 5 ? Config->IpatAccounts[patNo].Name : "";
  const std::string race = RaceText(courseCode, raceNo);
  const std::string rule32(32, '='), rule40(40, '=');
  // Assigned, not appended: the lines gathered by the condition reports are dropped, and the file
  // saved below holds only this account's bets.
  MailLines = {rule32, race + "Rの買い目", rule32, ""};
  log_.AddLog(rule40, true, false);
  log_.AddLog(race + "Rの買い目　投票口座 " + account, true, false);
  log_.AddLog(rule40, true, false);
  log_.AddLog(" 賭式   買い目         金額", true, false);
  log_.AddLog(std::string(28, '-'), true, false);
  std::int64_t count = 0, sum = 0;
  for (const std::string& raw : merged) {
    if (raw.empty()) break;
    std::string line = raw;
    if (line.size() < at.length) line.resize(at.length, ' ');
    const int type = Number(Field(line, at.typePos, 1), 0);
    const std::int64_t yen = static_cast<std::int64_t>(Number(Field(line, at.unitsPos, 5), 0)) * 100;
    const std::string flags1 = Field(line, 12, at.flagWidth);
    const std::string flags2 = Field(line, 12 + at.flagWidth, at.flagWidth);
    const std::string flags3 = Field(line, 12 + 2 * at.flagWidth, at.flagWidth);
    const auto code = static_cast<std::uint8_t>(type);
    const std::string name = PadSjisBytes(local ? NARKakeshikiToName(code) : KakeshikiToName(code), 6);
    const std::string sep = local ? NARKakeshikiSeparator(type) : KakeshikiSeparator(type);
    const std::string amount = PadSjisBytes(std::to_string(yen) + "円 ", 9, true);
    std::string text;
    // Types 1 and 2 name a single horse in both codings, so the stake counts once. An unreadable
    // type reads as 0 and takes this branch too.
    if (type <= 2) {
      const std::string kaime = UmaFlagsToKaimeText(code, {flags1, flags2, flags3});
      text = " " + name + " " + PadSjisBytes(kaime, 8) + "  " + amount + " ";
      sum += yen;
    } else if (type > (local ? 7 : 6)) {
      text = " " + name + "流し" + amount + UmaFlagsToList(flags1) + sep + UmaFlagsToList(flags2) + sep +
             UmaFlagsToList(flags3) + "  ";
      // The stake counts once per partner: 200 yen with three partners adds 600, while the line
      // itself still shows 200.
      sum += yen * CountUmaFlags(flags3);
    } else {
      // The partners' field depends on the layout, as in MakeKaimeList; taking the other one would
      // give a wrong list and a wrong sum.
      const std::string& partners = local ? flags2 : flags3;
      text = " " + name + "流し" + amount + UmaFlagsToList(flags1) + sep + UmaFlagsToList(partners) + "  ";
      sum += yen * CountUmaFlags(partners);
    }
    MailLines.push_back(text);
    log_.AddLog(text, false, true);
    // Counts merged lines, not the combinations in them, so this figure can be lower than the
    // number of bets.
    ++count;
  }
  MailLines.push_back("");
  MailLines.push_back("合計件数：" + std::to_string(count) + "    " + "購入金額：" + std::to_string(sum) + "円");
  Save(FileName(courseCode, raceNo, "PatNo" + std::to_string(patNo) + "_Nagashi"), MailLines);
  // Comes after the save, so a report that could not be written sends no preview.
  if (TestMode && MailEnabled && SendMail) {
    std::string body;
    for (const std::string& l : MailLines) body += l + "\r\n";
    SendMail(2, CourseCodeToName(courseCode) + TwoDigits(raceNo) + "R_" + std::to_string(patNo), body);
  }
  if (PreCheck) {
    log_.AddLog("投票結果 …… 正常", true, false);
    log_.AddLog("投票金額 = " + std::to_string(sum) + "円", true, false);
  }
}
