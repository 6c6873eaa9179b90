#pragma once
// Racing codes to the Japanese texts that screens, files and mails show, and back.
//
// Every screen and the race model go through these translations, so the same code must give
// the same text everywhere. All functions are pure: no state, no files, no messages. Texts are
// UTF-8; where a rule counts bytes or double-byte characters it is applied to the Shift-JIS
// (CP932) form of the text, never splitting a double-byte character.
//
// Where a code text is "read as a number" it must be a whole decimal integer (an optional sign
// and digits, nothing else, within 32 bits); anything else reads as "no number".

#include <cstdint>
#include <string>
#include <string_view>

// ---- Racecourses and countries --------------------------------------------------------------

// Course name of a course code read as a number ("1" and "01" both give "札幌"); "？？" for
// an unknown code or a text that is no number.
std::string CourseCodeToName(std::string_view courseCode);
// Two-character name of a course code ("01" .. "84", compared exactly) or of a country code
// ("A0" .. "M8"); "？？" for anything else.
std::string CourseCodeToShortName(std::string_view code);
// Course code ("01" .. "57") of a course name compared exactly; "00" for any other name.
std::string CourseNameToCode(std::string_view courseName);
// True for the Ban'ei courses 81 .. 84 (the code read as a number).
bool IsBaneiCourse(std::string_view courseCode);
// Country of a one-kanji mark ("米" -> "アメリカ"); any other text comes back unchanged.
std::string CountryToName(std::string_view mark);

// ---- Tracks ---------------------------------------------------------------------------------

std::string TrackCodeToShortName(std::uint8_t trackCode);   // "芝", "ダ", "サ", "障" or empty
std::string TrackCodeToName(std::uint8_t trackCode);        // "芝", "ダート", "サ", "障害" or empty
std::string TrackCodeToDetailName(std::uint8_t trackCode);  // e.g. "芝左外　　"; empty if unknown
// 1 turf (0 .. 22), 2 dirt (23 .. 29, sand included), 0 (30 .. 49), 3 jump (50 .. 255).
int TrackCodeToTrackType(std::uint8_t trackCode);
// 1 turf (10 .. 22 and the jump codes 51 .. 59), 2 dirt (23 .. 26, 29), 0 otherwise (sand too).
int TrackCodeToSurface(std::uint8_t trackCode);

// ---- Horses and runners ---------------------------------------------------------------------

std::string SexCodeToName(std::uint8_t sexCode);                 // "牡", "牝", "ｾﾝ" or empty
std::string SexAgeText(std::uint8_t sexCode, std::uint8_t age);  // "牡3"; age 0 adds nothing
std::string IjoCodeToName(std::uint8_t ijoCode);                 // "取消", "除外", ... or empty
// "取消", "除外", "中止", "失格" for those abnormal results, else the position as " 3着".
std::string ChakujunText(std::uint8_t position, std::uint8_t ijoCode);
// Margin of a three-character margin field, blanks included (" 34" -> "3/4"); empty if unknown.
std::string ChakusaCodeToText(std::string_view chakusaCode);
std::string BlinkerToMark(std::uint8_t blinker);          // "B" for 1, else empty
std::string KyakushitsuToName(std::uint8_t kyakushitsu);  // "逃げ" .. "追込", else "　"
std::string UmabanToCircled(std::uint8_t umaban);         // "①" .. "⑱", else "－"

// Body-weight change of a runner from the record's sign and change fields: "999" -> "---",
// three blanks -> "初", empty -> empty, else the trimmed sign and the change in decimal
// ("+" and "004" -> "+4").
// Throws std::invalid_argument when the change is none of those and not a decimal integer.
std::string FormatBataijuZogen(std::string_view sign, std::string_view change);
// The same with the change read as hexadecimal digits (Ban'ei records).
// Throws std::invalid_argument when the change is not a hexadecimal number of 32 bits or less.
std::string FormatBataijuZogenHex(std::string_view sign, std::string_view change);

// ---- Bet types ------------------------------------------------------------------------------
// The 8-kind coding of central racing (1 単勝, 2 複勝, 3 枠連, 4 馬連, 5 ワイド, 6 馬単,
// 7 ３連複, 8 ３連単) and the 9-kind coding of local racing (1 単勝, 2 複勝, 3 枠連, 4 枠単,
// 5 馬連, 6 馬単, 7 ワイド, 8 ３連複, 9 ３連単).

std::string KakeshikiToName(std::uint8_t kakeshiki);
std::string KakeshikiToPaddedName(std::uint8_t kakeshiki);  // three full-width columns
std::string NARKakeshikiToName(std::uint8_t narKakeshiki);
std::string NARKakeshikiToPaddedName(std::uint8_t narKakeshiki);
// 8-kind code of an unpadded bet-type name; 0 for anything else (枠単 included).
int KakeshikiNameToCode(std::string_view name);
// "-" between the horses of unordered bets, ">" for ordered ones, empty for single-horse bets.
std::string KakeshikiSeparator(int kakeshiki);
std::string NARKakeshikiSeparator(int narKakeshiki);
// One-character code texts between the codings; 枠単 ("4" of 9) becomes "9", so it does not
// survive a round trip. Empty for any other text.
std::string KakeshikiToNARKakeshiki(std::string_view kakeshiki);
std::string NARKakeshikiToKakeshiki(std::string_view narKakeshiki);
// Method code of a local vote line to the method code of the central vote lines; empty if
// unknown.
std::string NARHoshikiToHoshiki(std::string_view narHoshiki);
// The first 18 horse flags of each 24-character block of a local vote line's selection, blocks
// two and three swapped for the methods 3 .. 5; empty for a method outside 0 .. 8.
std::string ReorderNARUmaFlags(std::string_view hoshiki, std::string_view umaFlags);

// ---- Race conditions, types and weather -----------------------------------------------------

std::string JokenCodeToName(int jokenCode);       // "１勝クラス", "新馬", ... or empty
std::string JokenCodeToShortName(int jokenCode);  // "１勝　", "OPEN　", ... or four blanks
// Old prize-money class names to the present class names; other texts unchanged.
std::string OldJokenNameToNew(std::string_view jokenName);
std::string TenkoCodeToName(std::uint8_t tenkoCode);  // "晴" .. "小雪", else "　"
std::string BabaCodeToName(std::uint8_t babaCode);    // "良" .. "不良", else "　"
std::string BabaGroupToName(int babaKey);             // 6, 7 "良"; 8, 9 "重"; else empty
// Grade of a grade code, blanks around it ignored ("A" -> "Ｇ１"); empty if unknown.
std::string GradeCodeToName(std::string_view gradeCode);
std::string ShubetsuCodeToName(int shubetsuCode);  // "サラ系３歳上", ... or empty
std::string JuryoCodeToName(int juryoCode);        // "ハンデ", "別定", ... or empty
std::string WeekdayToName(int weekday);            // 1 Monday "（月）" .. 7 Sunday "（日）"

// ---- Keys of the statistics screens ---------------------------------------------------------

// Distance key: up to 7000 in at least two digits, 7100 .. 7500 the distance class names.
std::string KyoriKeyToName(int kyoriKey);
// Levels 0 and 1 keep the course code; coarser levels give "71" (central) or "72" (local).
std::string CourseGroupCode(int level, std::string_view courseCode);
// Level 0 keeps the track code; coarser levels give 71 (turf), 72 (dirt) or 73 (jump).
int TrackGroupCode(int level, int trackCode);

// ---- Local-racing condition names -----------------------------------------------------------

// Class of a local condition name ("Ｃ２", "ＯＰ", "未勝利", "新馬", "Ａ", ...; "その他").
std::string NARJokenToClass(std::string_view jokenName);
// Group of a local condition name ("Ｃ２", "Ｎ歳　Ｃ") or empty.
std::string NARJokenToGroup(std::string_view jokenName);
