// The small lookups of the settings object: class codes, area codes, colours and the paths of
// the aggregation files. They read fields and arguments only; nothing here touches a file.

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ClassConfig.h"
#include "core/ProcessFormats.h"

namespace {

// Racecourse codes are two digits as the race tables store them; anything that is not a whole
// decimal number counts as course 0, which falls in with central racing.
std::int32_t JyoCodeNumber(std::string_view jyoCode) {
  return TryStrToInt(jyoCode).value_or(0);
}

// The area of the aggregation files for a racecourse: "JRA" up to 10 (and for a code that is
// no number), "NAR" from 11 to 80, "BAN" for 83, empty for the rest.
std::string_view JraNarBan(std::int32_t jyo) {
  if (jyo <= 10) return "JRA";
  if (jyo <= 80) return "NAR";
  if (jyo == 83) return "BAN";
  return {};
}

// A part of a file name that came from a caller must not carry a folder change: with no
// separator the name stays one entry of the Data folder whatever else it holds.
bool IsPlainNamePart(std::string_view part) {
  return part.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// "/Data/ShukeiKetto" + area + kind + number + ".csv"; empty when a part could leave Data.
std::string ShukeiFilePath(std::string_view prefix, std::string_view area, std::string_view kind,
                           std::string_view number) {
  if (!IsPlainNamePart(area) || !IsPlainNamePart(kind)) return {};
  std::string path(prefix);
  path.append(area).append(kind).append(number).append(".csv");
  return path;
}

constexpr std::string_view kShukeiKettoPrefix = "/Data/ShukeiKetto";
constexpr std::string_view kShukeiKeitoPrefix = "/Data/ShukeiKeito";

// Sire-line colours by the ID the lineage import assigns.
struct KeitoColorEntry {
  std::string_view keitoId;
  std::int32_t TConfig::*back;
  std::int32_t TConfig::*font;
};

constexpr std::array<KeitoColorEntry, 27> kKeitoColors{{
    {"01010802010102", &TConfig::BackColorHalo, &TConfig::FontColorHalo},
    {"0101080201010101", &TConfig::BackColorBriansTime, &TConfig::FontColorBriansTime},
    {"0101080201010201", &TConfig::BackColorSundaySilence, &TConfig::FontColorSundaySilence},
    {"0101080201010102", &TConfig::BackColorGrassWonder, &TConfig::FontColorGrassWonder},
    {"0101080201010103", &TConfig::BackColorSymboliKrisS, &TConfig::FontColorSymboliKrisS},
    {"010108020101020105", &TConfig::BackColorGoldAllure, &TConfig::FontColorGoldAllure},
    {"010108020101020106", &TConfig::BackColorNeoUniverse, &TConfig::FontColorNeoUniverse},
    {"010108020101020107", &TConfig::BackColorDeepImpact, &TConfig::FontColorDeepImpact},
    {"01010803010502", &TConfig::BackColorDanehill, &TConfig::FontColorDanehill},
    {"01010803010701", &TConfig::BackColorStormCat, &TConfig::FontColorStormCat},
    {"01010803010501", &TConfig::BackColorGreenDesert, &TConfig::FontColorGreenDesert},
    {"010108030108", &TConfig::BackColorSadlersWells, &TConfig::FontColorSadlersWells},
    {"010108030105", &TConfig::BackColorDanzig, &TConfig::FontColorDanzig},
    {"010108030102", &TConfig::BackColorViceRegent, &TConfig::FontColorViceRegent},
    {"0101080301", &TConfig::BackColorNorthernDancer, &TConfig::FontColorNorthernDancer},
    {"010109010111", &TConfig::BackColorKingmambo, &TConfig::FontColorKingmambo},
    {"010109010108", &TConfig::BackColorFortyNiner, &TConfig::FontColorFortyNiner},
    {"010109010109", &TConfig::BackColorSeekingTheGold, &TConfig::FontColorSeekingTheGold},
    {"010109010106", &TConfig::BackColorGoneWest, &TConfig::FontColorGoneWest},
    {"010109010101", &TConfig::BackColorFappiano, &TConfig::FontColorFappiano},
    {"0101090101", &TConfig::BackColorMrProspector, &TConfig::FontColorMrProspector},
    {"01010901011101", &TConfig::BackColorKingKamehameha, &TConfig::FontColorKingKamehameha},
    {"01010801030101", &TConfig::BackColorAPIndy, &TConfig::FontColorAPIndy},
    {"010108010401", &TConfig::BackColorBlushingGroom, &TConfig::FontColorBlushingGroom},
    {"01010801010101", &TConfig::BackColorCaro, &TConfig::FontColorCaro},
    {"01010801020101", &TConfig::BackColorSakuraBakushinO, &TConfig::FontColorSakuraBakushinO},
    {"010105", &TConfig::BackColorBlandford, &TConfig::FontColorBlandford},
}};

constexpr std::int32_t kWhite = 16777215;
constexpr std::int32_t kBlack = 0;

struct GaibuSisuNameEntry {
  std::string_view kubun;
  std::string_view name;
};

constexpr std::array<GaibuSisuNameEntry, 9> kGaibuSisuNames{{
    {"ALG", "ALGO SPEEDER"},
    {"KAT", "カツラギ"},
    {"BAOTOK", "馬王Ｚ（得点）"},
    {"BAOYTS", "馬王Ｚ（予想タイム指数）"},
    {"MVN", "MORVENA2指数"},
    {"ZRN", "ゾラン指数"},
    {"PLX", "ＰＬＸ指数"},
    {"QXI", "ＱＸＩ指数"},
    {"ORI", "自作のTARGET外部指数"},
}};

}  // namespace

std::int32_t TConfig::GetKyoriKubunCode(std::int32_t kubunSwitch, std::int32_t kyori) const {
  if (kubunSwitch == 0) return kyori;
  // The first band has no lower bound and the last no upper one, so that every distance below
  // or above the table still lands in a class; only gaps between bands give 0.
  if (kyori < KyoriKubun1_2) return 7100;
  if (KyoriKubun2_1 <= kyori && kyori < KyoriKubun2_2) return 7200;
  if (KyoriKubun3_1 <= kyori && kyori < KyoriKubun3_2) return 7300;
  if (KyoriKubun4_1 <= kyori && kyori < KyoriKubun4_2) return 7400;
  if (kyori >= KyoriKubun5_1) return 7500;
  return 0;
}

std::int32_t TConfig::GetBabaKubunCode(bool groupSwitch, std::int32_t babaCode) const {
  if (!groupSwitch) return 5;
  if (BabaTypeIndex != 0) {
    if (babaCode >= 1 && babaCode <= 3) return 7;
    if (babaCode == 4) return 9;
  } else {
    if (babaCode == 1 || babaCode == 2) return 6;
    if (babaCode == 3 || babaCode == 4) return 8;
  }
  return 5;
}

std::int32_t TConfig::GetSuibunKubun(bool classSwitch, double suibun) const {
  if (!classSwitch) return 5;
  // Moisture counts to the nearest ten-thousandth: 0.90004 is still 0.9, while 0.94 sits in
  // the gap between the first two bands. A value that is no number fits no band.
  const double t = std::nearbyint(suibun * 10000.0);
  if (t <= 9000.0) return 1;
  if (t >= 10000.0 && t <= 19000.0) return 2;
  if (t >= 20000.0 && t <= 29000.0) return 3;
  if (t >= 30000.0) return 4;
  return 5;
}

void TConfig::GetShukeiKettoPath(std::string_view jyoCode, std::string_view kind,
                                 std::int32_t method, std::string& path) const {
  const std::string_view area = JraNarBan(JyoCodeNumber(jyoCode));
  // Ban'ei keeps one aggregation set; a course with no area names a file no one writes.
  std::string number;
  if (area == "BAN") {
    number = "0";
  } else if (!area.empty()) {
    number = std::to_string(method);
  }
  path = ShukeiFilePath(kShukeiKettoPrefix, area, kind, number);
}

void TConfig::GetShukeiKettoPathByArea(std::string_view area, std::string_view kind,
                                       std::int32_t method, std::string& path) const {
  const std::string number = area == "BAN" ? std::string("0") : std::to_string(method);
  path = ShukeiFilePath(kShukeiKettoPrefix, area, kind, number);
}

void TConfig::GetShukeiKeitoPath(std::uint8_t central, std::string_view kind, std::int32_t method,
                                 std::string& path) const {
  path = ShukeiFilePath(kShukeiKeitoPrefix, central == 1 ? "JRA" : "NAR", kind,
                        std::to_string(method));
}

void TConfig::GetJraNarBanCode(std::string_view jyoCode, std::string& code) const {
  code = JraNarBan(JyoCodeNumber(jyoCode));
}

void TConfig::GetAreaCode(std::string_view jyoCode, std::string& area) {
  const std::int32_t jyo = JyoCodeNumber(jyoCode);
  if (jyo >= 1 && jyo <= 10) {
    area = "JRA";
  } else if (jyo == 30 || jyo == 58) {
    area = "HOK";
  } else if (jyo == 35 || jyo == 36) {
    area = "IWA";
  } else if (jyo >= 42 && jyo <= 45) {
    area = "NAN";
  } else if (jyo == 46) {
    area = "KAN";
  } else if (jyo == 47 || jyo == 48) {
    area = "TOK";
  } else if (jyo == 50 || jyo == 51) {
    area = "HYO";
  } else if (jyo == 53) {
    area = "FUK";
  } else if (jyo == 54) {
    area = "KOC";
  } else if (jyo == 55) {
    area = "SAG";
  } else if (jyo >= 81 && jyo <= 84) {
    area = "BAN";
  } else {
    area.clear();
  }
}

std::int32_t TConfig::GetKeitoColor(std::string_view keitoId, std::int32_t choice) const {
  for (const KeitoColorEntry& entry : kKeitoColors) {
    if (entry.keitoId == keitoId) return choice != 0 ? this->*entry.font : this->*entry.back;
  }
  return choice != 0 ? kBlack : kWhite;
}

void TConfig::GetGaibuSisuKubun(std::int32_t slot, std::string& kubun) const {
  switch (slot) {
    case 1: kubun = GaibuSisu1SisuKubun; break;
    case 2: kubun = GaibuSisu2SisuKubun; break;
    case 3: kubun = GaibuSisu3SisuKubun; break;
    case 4: kubun = GaibuSisu4SisuKubun; break;
    case 5: kubun = GaibuSisu5SisuKubun; break;
    case 6: kubun = GaibuSisu6SisuKubun; break;
    default: kubun.clear(); break;
  }
}

void TConfig::GetGaibuSisuName(std::int32_t slot, std::string& name) const {
  std::string kubun;
  GetGaibuSisuKubun(slot, kubun);
  name = GaibuSisuCodeToName(kubun);
}

std::string GaibuSisuCodeToName(std::string_view code) {
  if (code.empty()) return "（設定なし）";
  for (const GaibuSisuNameEntry& entry : kGaibuSisuNames)
    if (entry.kubun == code) return std::string(entry.name);
  return {};
}

std::string GaibuSisuNameToCode(std::string_view name) {
  for (const GaibuSisuNameEntry& entry : kGaibuSisuNames)
    if (entry.name == name) return std::string(entry.kubun);
  return {};
}

std::int32_t TConfig::GetWakuFontColor(std::uint8_t waku) const {
  bool white = false;
  switch (waku) {
    case 1: white = WakuFontWhite1; break;
    case 2: white = WakuFontWhite2; break;
    case 3: white = WakuFontWhite3; break;
    case 4: white = WakuFontWhite4; break;
    case 5: white = WakuFontWhite5; break;
    case 6: white = WakuFontWhite6; break;
    case 7: white = WakuFontWhite7; break;
    case 8: white = WakuFontWhite8; break;
    default: throw std::out_of_range("range error");
  }
  return white ? kWhite : kBlack;
}

std::int32_t TConfig::GetTanshoRitsuKeisu1() const { return TanshoRitsuKeisu1; }
std::int32_t TConfig::GetTanshoRitsuKeisu2() const { return TanshoRitsuKeisu2; }
std::int32_t TConfig::GetTanshoRitsuKeisu3() const { return TanshoRitsuKeisu3; }
std::int32_t TConfig::GetTanshoRitsuKeisu4() const { return TanshoRitsuKeisu4; }
std::int32_t TConfig::GetTanshoRitsuKeisu5() const { return TanshoRitsuKeisu5; }
