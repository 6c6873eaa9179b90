/*
 * Builds the prediction XML line by line in memory, already converted to EUC-JP, and then saves it
 * under a number that is still free, with a dated copy. A file starts with BeginYosoXml. Each race
 * then takes AddYosoRace, one of the two bet-line methods and AddYosoRaceEnd, and WriteYosoXml
 * closes the root and saves. The steps share public state: YosoLines collects the text, the marks
 * written into the race model feed the commentary, and YosoKitaiValue carries the first-marked
 * horse's value to the level line. The free functions read the race model, date the file names and
 * shift late post times.
 */
#include "autobet/ClassYosoXml.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "autobet/ClassAutoHandleRaces.h"
#include "core/ProcessFormats.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "race/ClassRace.h"
#include "race/UnitRaceQuery.h"

namespace fs = std::filesystem;

namespace {

// Sizes the fixed arrays of AddYosoSirusi. RunnerCount cuts the field to it, so a horse number
// taken from there stays inside them.
constexpr int kMaxYosoUma = 18;

// The precision pads with zeros but does not cut: 7 gives "07", 12 gives "12", 100 would give
// "100".
std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2d", n);
  return buf;
}

std::string Ymd(platform::Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

// Part of both the opening and the closing tag of a race, so date, course and race number must not
// change between AddYosoRace and AddYosoRaceEnd, or the tags no longer match.
std::string RaceId(const TRace& race) { return Ymd(race.KaisaiDate) + race.KeibajoCode + TwoDigits(race.RaceNo); }

int RunnerCount(const TRace& race) { return std::min<int>(race.TorokuTosu, kMaxYosoUma); }

// Looks at the entry itself without following a link, so a link whose target is gone still counts
// as a taken name. A status that cannot be read counts as absent.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

void SaveLines(const fs::path& file, const std::vector<std::string>& lines) {
  std::string error;
  if (!platform::WriteLinesAtomically(file, lines, "\r\n", true, &error))
    throw std::runtime_error(file.string() + ": " + error);
}

// A folder that is already there is no error; only a real failure throws, with the path in the
// message.
fs::path CreateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error(folder.string() + ": " + ec.message());
  return folder;
}

// The bytes of the UTF-8 character at pos: 1 for a byte that starts none (a stray or cut byte).
std::size_t Utf8Width(std::string_view utf8, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos]);
  // Continuation bytes 0x80 to 0xBF fall through to 1, as they start no character.
  const std::size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A character cut off by the end of the text counts as one byte, so the caller never steps past
  // the end and still moves forward.
  if (pos + width > utf8.size()) return 1;
  for (std::size_t i = 1; i < width; ++i)
    if ((static_cast<unsigned char>(utf8[pos + i]) & 0xC0) != 0x80) return 1;
  return width;
}

std::string CodePointText(std::string_view character) {
  // Goes through unsigned char, since a plain char may be negative and would spoil the shifts.
  // Example: E3 80 93 gives 0x3000 | 0 | 0x13, printed as "U+3013". A lone byte of 0x80 or more is
  // no code point and is printed as "0x..".
  const auto b = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(character[i])); };
  unsigned cp = b(0);
  if (character.size() == 2) cp = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (character.size() == 3) cp = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  if (character.size() == 4) cp = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  char buf[16];
  std::snprintf(buf, sizeof buf, character.size() == 1 && cp >= 0x80 ? "0x%02X" : "U+%04X", cp);
  return buf;
}

// The line in EUC-JP as code page 932 has it. Everything the race data holds converts; what no
// table holds (text that never came from the race data) becomes the geta mark 〓, each such
// character named in `unheld`, so that the partner still gets the race.
std::string ToYosoEuc(std::string_view utf8, std::string& unheld) {
  constexpr auto kFrom = platform::Encoding::Utf8;
  constexpr auto kTo = platform::Encoding::EucJpMs;
  std::string out;
  std::string part;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::string_view rest = utf8.substr(pos);
    std::size_t bad = 0;
    // Usually the whole rest converts and the loop ends after one pass. Otherwise `bad` is the
    // offset of the failing character within `rest`, not within the full line.
    if (platform::TryConvert(rest, kFrom, kTo, part, &bad)) {
      out += part;
      break;
    }
    // EUC-JP keeps no state between characters: what stands before the bad one converts alone.
    if (bad > 0 && platform::TryConvert(rest.substr(0, bad), kFrom, kTo, part)) out += part;
    pos += bad;
    const std::size_t width = Utf8Width(utf8, pos);
    out += "\xA2\xAE";  // 〓
    if (!unheld.empty()) unheld += " ";
    unheld += CodePointText(utf8.substr(pos, width));
    pos += width;
  }
  return out;
}

}  // namespace

bool YosoFileDate(std::string_view name, platform::Date& day) {
  // Twelve characters are the prefix, one separator and the eight date digits, as in
  // "FLW+20240105". The separator itself is not checked, nor is anything after the date.
  if (name.size() < 12 || name.substr(0, 3) != "FLW") return false;
  return YmdToDate(name.substr(4, 8), day);
}

std::vector<YosoUma> YosoUmaOfRace(const TRace& race) {
  // One element more than there are runners, so that the index is the horse number; a race without
  // runners gives just the unused element 0.
  std::vector<YosoUma> uma(static_cast<std::size_t>(RunnerCount(race)) + 1);
  for (std::size_t h = 1; h < uma.size(); ++h) {
    const _MemberInfo& m = race.Member[h];
    YosoUma& u = uma[h];
    // 25 runs are the first that count. The figures below are copied for unscored runners too,
    // because the commentary prints them for the whole field.
    u.Scored = m.IjoCode == 0 && m.ChichiSeiseki.Runs > 24;
    u.Runs = m.ChichiSeiseki.Runs;
    u.FukuRitsu = m.ChichiSeiseki.FukushoRitsu;
    u.TanKaishu = m.ChichiSeiseki.TanKaishu;
    u.FukuKaishu = m.ChichiSeiseki.FukuKaishu;
    u.Gaibu1 = m.GaibuSisu[1];
    u.Gaibu2 = m.GaibuSisu[2];
    u.ChichiName = m.ChichiName;
    u.KeitoName = m.KeitoName;
  }
  return uma;
}

TYosoXml::TYosoXml(fs::path programDir) : programDir_(std::move(programDir)) {}

std::string TYosoXml::YosoFileName(platform::Date day, std::int32_t fileNo) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.3d", fileNo);
  return "FLW+" + Ymd(day) + "+" + buf + ".xml";
}

int TYosoXml::KitaiLevel(double v) {
  // Written as a negation because every comparison with NaN is false; "v < 100" would let it
  // through to the conversion to int below.
  if (!(v >= 100)) return 3;  // a value that is no number too
  if (v >= 220) return 10;
  // Steps of 20: 100 gives 4, 139 gives 5, 219 gives 9. Values from 220 have left above, so the
  // result stays below 10 and a huge value never reaches the cast.
  return 4 + static_cast<int>((v - 100) / 20);
}

std::string TYosoXml::JikokuText(platform::DateTime now, bool useBands) {
  const platform::Date d = platform::DateOf(now);
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(platform::TimeOfDay(now)).count();
  // The clock time as one decimal number: 13:05 is 785 minutes, so 13 * 100 + 5 = 1305. The order
  // of the operations matters, as 785 / 60 must drop its remainder first.
  const int hhnn = static_cast<int>(minutes / 60 * 100 + minutes % 60);
  const std::string mmdd = TwoDigits(static_cast<int>(static_cast<unsigned>(d.month()))) +
                           TwoDigits(static_cast<int>(static_cast<unsigned>(d.day())));
  if (useBands) {
    if (hhnn >= 900 && hhnn <= 1259) return mmdd + "08" + RandomMinuteText();
    if (hhnn >= 1400 && hhnn <= 1759) return mmdd + "13" + RandomMinuteText();
    if (hhnn >= 1800 && hhnn <= 1829) return mmdd + "18" + RandomMinuteText();
  }
  // The true time, also with bands on when `now` lies between them, such as 13:30 or 18:30.
  return mmdd + TwoDigits(hhnn / 100) + TwoDigits(hhnn % 100);
}

std::string TYosoXml::KenkaiText(const TRace& race, const std::vector<YosoUma>& uma) {
  std::string text =
      "====================<br />馬 父               <br />出走数 複率 複回率  <br />====================<br />";
  // The smaller of both counts, so neither list is read past its end; an empty `uma` gives -1 and
  // no rows.
  const int n = std::min<int>(RunnerCount(race), static_cast<int>(uma.size()) - 1);
  int tokusen = 0;
  for (int h = 1; h <= n; ++h) {
    const YosoUma& u = uma[static_cast<std::size_t>(h)];
    char runs[32];
    std::snprintf(runs, sizeof runs, "%5d", u.Runs);
    text += TwoDigits(h) + " " + PadSjisBytes(u.ChichiName, 18) + "  <br />" + runs + FormatFixed(u.FukuRitsu, 1, 5) + " " +
            FormatFixed(u.FukuKaishu, 1, 6) + "<br />";
    // Reads the marks AddYosoSirusi has set, so that method must have run for this race first.
    if (race.Member[static_cast<std::size_t>(h)].YosoMark == 1) tokusen = h;
  }
  text += "====================<br />";
  // Without a first mark there is no horse to name: the closing part is left out.
  if (tokusen != 0) {
    const YosoUma& u = uma[static_cast<std::size_t>(tokusen)];
    text += "\r\n特選血統：" + u.ChichiName;
    text += u.KeitoName.empty() ? std::string("<br />") : "（" + u.KeitoName + "系）<br />";
    text += "\r\n\r\n";
  }
  return text;
}

std::string TYosoXml::KaimeHorses(const YosoKaime& k) {
  std::string text = std::to_string(k.Uma1);
  // The places grow with the bet type: 1 and 2 name one horse, 3 to 6 two, 7 and up three. Places
  // the type does not use are left out even when they hold a number.
  if (k.BakenShubetsu >= 3) text += "+" + std::to_string(k.Uma2);
  if (k.BakenShubetsu >= 7) text += "+" + std::to_string(k.Uma3);
  return text;
}

void TYosoXml::BeginYosoXml() {
  // Only the file number and the lines start afresh. YosoSetNo, YosoKitaiValue and the list of
  // uploaded names keep their values.
  YosoFileNo = 1;
  YosoLines.clear();
  AddYosoLine("<?xml version='1.0' encoding=\"EUC-JP\" ?>");
  AddYosoLine("<miradelkaime>");
}

void TYosoXml::AddYosoLine(std::string_view utf8) {
  std::string unheld;
  // The line is stored before anything is logged. A text with line breaks inside, such as the
  // commentary, is still one entry and counts once towards `minLines`.
  YosoLines.push_back(ToYosoEuc(utf8, unheld));
  if (!unheld.empty() && ErrorLog != nullptr)
    ErrorLog->WriteErrorQuiet(-999, "予想ファイル - 文字コード変換", "EUC-JPにない文字を〓にしました：" + unheld,
                              std::string(utf8));
}

void TYosoXml::AddYosoRace(TRace& race, const std::vector<YosoUma>& uma, const std::vector<YosoKaime>& kaime,
                           const YosoUmaFlags& firstLeg, std::uint8_t pointOption) {
  AddYosoLine("<raceid" + RaceId(race) + ">");
  std::string price;
  race.GetPointKakaku(pointOption, price);
  AddYosoLine("<pointkakaku>" + price + "</pointkakaku>");
  // Must come before the rest of this method: the flag reads YosoSisu, the level reads
  // YosoKitaiValue and the commentary reads YosoMark, and all three are set in here.
  AddYosoSirusi(race, uma, kaime, firstLeg);
  bool syoubu = false;
  // One runner with an index of 25 or more is enough to set the flag.
  for (int h = 1; h <= RunnerCount(race); ++h) syoubu = syoubu || race.Member[static_cast<std::size_t>(h)].YosoSisu >= 25;
  AddYosoLine(std::string("<syoubuflag>") + (syoubu ? "1" : "0") + "</syoubuflag>");
  AddYosoLine("<kitailevel>" + std::to_string(KitaiLevel(YosoKitaiValue)) + "</kitailevel>");
  AddYosoLine("<kenkai>");
  AddYosoLine("<[COMTXT[");
  AddYosoLine(KenkaiText(race, uma));
  AddYosoLine("]]>");
  AddYosoLine("</kenkai>");
}

void TYosoXml::AddYosoSirusi(TRace& race, const std::vector<YosoUma>& uma, const std::vector<YosoKaime>& kaime,
                             const YosoUmaFlags& firstLeg) {
  const int n = std::min<int>(RunnerCount(race), static_cast<int>(uma.size()) - 1);
  std::array<bool, kMaxYosoUma + 1> inBet{};
  for (const YosoKaime& k : kaime) {
    for (const int u : {k.Uma1, k.Uma2, k.Uma3}) {
      // Drops the 0 of an unused place and numbers beyond the field, which keeps the index inside
      // the array.
      if (u >= 1 && u <= n) inBet[static_cast<std::size_t>(u)] = true;
    }
  }
  std::array<double, kMaxYosoUma + 1> a{}, b{}, c{};
  double sa = 0, sb = 0, sc = 0;
  for (int h = 1; h <= n; ++h) {
    _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    const auto i = static_cast<std::size_t>(h);
    m.YosoMarked = firstLeg[i] && inBet[i] ? 1 : 0;
    // Clears the mark of an earlier run; the loops below tell the first horse from the others by
    // this field.
    m.YosoMark = 0;
    if (const YosoUma& u = uma[i]; u.Scored) {
      a[i] = u.FukuRitsu;
      b[i] = u.Gaibu1;
      c[i] = u.Gaibu2;
    }
    sa += a[i];
    sb += b[i];
    sc += c[i];
  }
  // Scales each column so that the field adds up to 100. A column without values gets factor 0
  // instead of a division by zero.
  const double fa = sa > 0 ? 100 / sa : 0;
  const double fb = sb > 0 ? 100 / sb : 0;
  const double fc = sc > 0 ? 100 / sc : 0;
  // Both outside indexes must have values in this field, otherwise the sire's top-three rate
  // counts alone. Example: 30 of a sum of 120, 20 of 100 and 10 of 50 are shares of 25, 20 and 20,
  // giving 12.5 + 2 + 8 = 22.5; without the outside indexes it is 25.
  const bool allThree = sb != 0 && sc != 0;
  const double wa = allThree ? 50 : 100, wb = allThree ? 10 : 0, wc = allThree ? 40 : 0;
  for (int h = 1; h <= n; ++h) {
    const auto i = static_cast<std::size_t>(h);
    race.Member[i].YosoSisu = a[i] * fa * wa / 100 + b[i] * fb * wb / 100 + c[i] * fc * wc / 100;
  }
  // Needs the index of every runner, so it follows the loop above; the ranks are read back just
  // below.
  race.RankYosoSisu();
  // The loops below stop at the first 0, so they rely on ranks that run from 1 without ties or
  // gaps.
  std::array<int, kMaxYosoUma + 2> order{};  // order[r]: the horse of rank r; 0 ends the ranks
  for (int h = 1; h <= n; ++h) {
    const int rank = race.Member[static_cast<std::size_t>(h)].YosoSisuRank;
    if (rank >= 1 && rank <= kMaxYosoUma) order[static_cast<std::size_t>(rank)] = h;
  }
  // Mark 1 goes to the best-ranked runner that is a selected one, which need not be rank 1.
  bool first = false;
  for (int r = 1; r <= kMaxYosoUma && order[static_cast<std::size_t>(r)] != 0; ++r) {
    _MemberInfo& m = race.Member[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])];
    if (m.YosoMarked == 1) {
      m.YosoMark = 1;
      YosoKitaiValue = uma[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])].TanKaishu;
      first = true;
      break;
    }
  }
  // The other marks follow the ranks up to 5. With ranks 5, 2, 8, 3 and only horse 8 selected, 8
  // has mark 1 and 5, 2, 3 get 2, 3, 4. With none selected, counting starts at 1 and horse 5 gets
  // the first mark.
  int next = first ? 2 : 1;
  for (int r = 1; r <= kMaxYosoUma && order[static_cast<std::size_t>(r)] != 0 && next <= 5; ++r) {
    _MemberInfo& m = race.Member[static_cast<std::size_t>(order[static_cast<std::size_t>(r)])];
    if (m.YosoMark != 1) m.YosoMark = next++;
  }
  AddYosoLine("<sirusi>");
  // Each runner gets its element; one without a mark is written with 0.
  for (int h = 1; h <= n; ++h) {
    const std::string tag = "umaban" + TwoDigits(h);
    AddYosoLine("<" + tag + ">" + std::to_string(race.Member[static_cast<std::size_t>(h)].YosoMark) + "</" + tag + ">");
  }
  AddYosoLine("</sirusi>");
}

void TYosoXml::AddYosoKaime(const std::vector<YosoKaime>& kaime) {
  std::array<bool, 9> used{};
  std::array<std::int32_t, 9> count{};
  for (const YosoKaime& k : kaime) {
    // Keeps the type inside the arrays, and keeps bets without units from lowering the share of
    // the others.
    if (k.Kuchisu == 0 || k.BakenShubetsu < 1 || k.BakenShubetsu > 8) continue;
    used[k.BakenShubetsu] = true;
    ++count[k.BakenShubetsu];
  }
  // Counts all types used, also those that have no total of their own, so they lower the totals of
  // the three that do.
  const auto kinds = std::count(used.begin(), used.end(), true);
  // The totals of 単勝 (1), 馬連 (4) and ワイド (5) by the number of bet types used.
  const auto total = [kinds](int type) -> std::int32_t {
    if (kinds < 1 || kinds > 3) return 0;
    if (type == 1) return std::array<std::int32_t, 3>{10000, 5000, 4000}[static_cast<std::size_t>(kinds - 1)];
    if (type == 4 || type == 5) return std::array<std::int32_t, 3>{10000, 5000, 3000}[static_cast<std::size_t>(kinds - 1)];
    return 0;
  };
  std::array<std::int32_t, 9> perBet{};
  for (const int type : {1, 4, 5}) {
    const auto t = static_cast<std::size_t>(type);
    // Rounds down to 100 yen and drops the remainder: three bets of type 4 with two types used
    // give 5000 / 3 = 1666, so 1600 each. A used type has a count of at least 1, so the division
    // is sound.
    if (used[t]) perBet[t] = total(type) / count[t] / 100 * 100;
  }
  for (const YosoKaime& k : kaime) {
    const std::string nn = TwoDigits(YosoSetNo);
    const std::int32_t amount = k.BakenShubetsu <= 8 ? perBet[k.BakenShubetsu] : 0;
    AddYosoLine("<set" + nn + ">s" + std::to_string(k.BakenShubetsu) + "+h0+" + KaimeHorses(k) + "</set" + nn + ">");
    AddYosoLine("<kingaku" + nn + ">" + std::to_string(amount) + "</kingaku" + nn + ">");
    // The number runs on from whatever YosoSetNo held on entry; the caller sets where a race
    // begins.
    ++YosoSetNo;
  }
}

void TYosoXml::AddYosoKaimeStakes(const std::vector<YosoKaime>& kaime) {
  // Summed in 64 bits so that large stakes cannot overflow and slip under the limit.
  std::int64_t total = 0;
  for (const YosoKaime& k : kaime) total += k.Kingaku;
  if (kaime.empty() || total < 1 || total > 10000) return;
  YosoSetNo = 1;
  for (const YosoKaime& k : kaime) {
    if (k.Kingaku < 1) continue;
    // Taken only for a bet that is written, so skipped stakes leave no gap in the numbers.
    const std::string nn = TwoDigits(YosoSetNo++);
    AddYosoLine("<set" + nn + ">s" + std::to_string(k.BakenShubetsu) + "+h0+" + KaimeHorses(k) + "</set" + nn + ">");
    AddYosoLine("<kingaku" + nn + ">" + std::to_string(k.Kingaku) + "</kingaku" + nn + ">");
  }
}

void TYosoXml::AddYosoRaceEnd(const TRace& race) { AddYosoLine("</raceid" + RaceId(race) + ">"); }

TYosoXml::WriteResult TYosoXml::WriteYosoXml(std::size_t minLines) {
  PurgeYosoFiles();
  // Kept because the search below moves YosoFileNo on, while the copy looks for its own number
  // from here.
  const std::int32_t first = YosoFileNo;
  // Added to YosoLines itself, so it counts towards `minLines`, and a second call without
  // BeginYosoXml would close the root twice.
  AddYosoLine("</miradelkaime>");
  const platform::Date today = platform::Clock::Today();
  const fs::path folder = CreateFolder(Folder());
  WriteResult result;
  std::string name = YosoFileName(today, YosoFileNo);
  while (Exists(folder / (name + ".done")) || Exists(folder / name)) name = YosoFileName(today, ++YosoFileNo);
  // The search above also avoids ".done" names, because the upload renames to that form and a
  // reused number would collide with a file already sent. With 001 done and 002 waiting, this one
  // is 003.
  if (YosoLines.size() > minLines) {
    result.File = folder / name;
    SaveLines(result.File, YosoLines);
    result.Saved = true;
    YosoWritten = true;
  }
  const fs::path copyFolder = CreateFolder(folder / FormatShortDate(today));
  // Numbered apart from the main file, since runs too short to be saved leave a copy too; the two
  // numbers can differ.
  std::int32_t no = first;
  while (Exists(copyFolder / YosoFileName(today, no))) ++no;
  if (!YosoLines.empty()) {
    result.Copy = copyFolder / YosoFileName(today, no);
    // If this throws, the main file is already in place and YosoWritten is set, but the caller
    // gets no result.
    SaveLines(result.Copy, YosoLines);
    result.CopySaved = true;
  }
  return result;
}

void TYosoXml::PurgeYosoFiles() {
  const fs::path folder = Folder();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  const auto today = std::chrono::sys_days(platform::Clock::Today());
  // Collected first and removed afterwards, so the folder does not change while it is being
  // walked.
  std::vector<fs::path> doomed;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string();
    platform::Date day{};
    if (!YosoFileDate(name, day)) continue;
    const auto age = (today - std::chrono::sys_days(day)).count();
    // On the 10th, a ".xml.done" of the 9th goes and a ".xml" of the 9th stays, while one of the
    // 8th goes. A date in the future gives a negative age and is kept.
    if ((name.ends_with(".xml.done") && age >= 1) || (name.ends_with(".xml") && age >= 2)) doomed.push_back(e.path());
  }
  // A file that cannot be removed is passed over without an error and comes up again at the next
  // purge.
  for (const fs::path& p : doomed) fs::remove(p, ec);
}

// Compares the exact file name. The upload uses it to skip sending a file that has arrived but
// whose renaming did not succeed.
bool TYosoXml::IsYosoFileUploaded(std::string_view name) const {
  return std::find(UploadedYosoFiles.begin(), UploadedYosoFiles.end(), name) != UploadedYosoFiles.end();
}

std::vector<std::string> ChangeHassoJikoku(std::vector<_RaceKanriWork>& races) {
  std::vector<std::string> lines;
  int minute = 0;
  for (_RaceKanriWork& race : races) {
    // An earlier race is skipped without using up a minute: posts at 16:50, 17:10 and 17:40 become
    // 16:50, 17:00 and 17:01.
    if (race.HassoJi < 17) continue;
    // Saved before the overwrite, because the text names both the old and the new time.
    const int oldHour = race.HassoJi;
    const int oldMinute = race.HassoFun;
    race.HassoJi = 17;
    race.HassoFun = static_cast<std::uint16_t>(minute);
    race.HassoShifted = true;
    lines.push_back(CourseCodeToName(race.KeibajoCode) + TwoDigits(race.RaceNo) + "Ｒの発走時刻が" +
                    std::to_string(oldHour) + ":" + TwoDigits(oldMinute) + "から17:" + TwoDigits(minute) +
                    "に変わりました。");
    minute = minute == 59 ? 0 : minute + 1;
  }
  return lines;
}
