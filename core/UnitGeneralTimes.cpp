// Running styles, race times, distance bands, Ban'ei moisture and small time texts.

#include <cmath>
#include <cstdio>
#include <random>

#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralRange.h"

namespace {

// A field of a fixed-width text; shorter texts give what they have.
std::string_view Field(std::string_view text, std::size_t pos, std::size_t len) {
  // A position past the end gives an empty field, where substr alone would throw; a field cut
  // short keeps its remainder.
  return pos < text.size() ? text.substr(pos, len) : std::string_view{};
}

int FieldNumber(std::string_view text, std::size_t pos, std::size_t len) {
  return TryStrToInt(Field(text, pos, len)).value_or(0);
}

}  // namespace

// The first recorded (non-zero) corner decides, as a share of the field: third of 16 is 0.1875, so
// 2. Without a position or runners the answer is 0.
std::uint8_t GetKyakushitsuByCorner(std::uint8_t runners, std::uint8_t corner1,
                                    std::uint8_t corner2, std::uint8_t corner3,
                                    std::uint8_t corner4) {
  std::uint8_t position = 0;
  for (std::uint8_t c : {corner1, corner2, corner3, corner4}) {
    if (c != 0) {
      position = c;
      break;
    }
  }
  if (position == 0 || runners == 0) return 0;
  const double r = static_cast<double>(position) / runners;
  // Just above one sixth, so first of 6 or second of 12 still counts as 1.
  if (r <= 0.167) return 1;  // 逃げ
  if (r <= 0.42) return 2;   // 先行
  if (r <= 0.8) return 3;    // 差し
  return 4;                  // 追込
}

std::uint8_t GetKyakushitsuByLastCorner(std::uint8_t runners, std::uint8_t /*corner1*/,
                                        std::uint8_t corner2, std::uint8_t corner3,
                                        std::uint8_t corner4) {
  // Tested before the zero checks, so a lead at corner 2, 3 or 4 gives 1 even when corner4 or
  // runners is 0.
  if (corner2 == 1 || corner3 == 1 || corner4 == 1) return 1;
  if (corner4 == 0 || runners == 0) return 0;
  // A third of the field, rounded half up: 16 runners give 5, so corner4 up to 5 is 2, 6 to 10 is
  // 3, and the rest 4.
  const int third = static_cast<int>(std::floor(runners / 3.0 + 0.5));
  if (corner4 <= third) return 2;
  if (corner4 <= 2 * third) return 3;
  return 4;
}

// Splits packed digits by their count: 594 becomes "59:4" and 1345 becomes "1:34:5"; negatives and
// other lengths give an empty text.
std::string FormatSohaTime(int sohaTime) {
  if (sohaTime < 0) return {};
  const std::string s = std::to_string(sohaTime);
  if (s.size() == 3) return s.substr(0, 2) + ":" + s.substr(2, 1);
  if (s.size() == 4) return s.substr(0, 1) + ":" + s.substr(1, 2) + ":" + s.substr(3, 1);
  return {};
}

// A packed minute counts 1000 but lasts 600 tenths, so 400 comes off per minute: 1345 (1:34.5)
// gives 945.
int SohaTimeToTenths(int sohaTime) {
  // Floor division, so that the minutes of a negative time are counted like the others.
  int minutes = sohaTime / 1000;
  // Division truncates toward zero, so -1 would otherwise land in minute 0 instead of -1.
  if (sohaTime % 1000 < 0) --minutes;
  return sohaTime - 400 * minutes;
}

// Reads one minute digit, two of seconds and two of hundredths: "13456" gives 94.56. Missing
// fields count as 0.
double MiningTimeToSeconds(std::string_view miningTime) {
  const int minutes = FieldNumber(miningTime, 0, 1);
  const int seconds = FieldNumber(miningTime, 1, 2);
  const int hundredths = FieldNumber(miningTime, 3, 2);
  return minutes * 60.0 + seconds + hundredths / 100.0;
}

std::string FormatMinSecText(std::string_view miningTime) {
  return std::string(Field(miningTime, 0, 1)) + "分" + std::string(Field(miningTime, 1, 2)) +
         "秒" + std::string(Field(miningTime, 3, 2));
}

// Turns tenths of a second into the packed form SohaTimeToTenths reads: 945 gives "1345". Results
// beyond 32 bits throw std::out_of_range.
std::string FormatKijunTime(double value, double factor) {
  const double tenths = value * factor;
  const std::int32_t minutes = CheckedInt32(std::trunc(tenths / 600.0), "FormatKijunTime");
  const std::int32_t rest =
      CheckedInt32(std::round(tenths - 600.0 * minutes), "FormatKijunTime");
  char buf[16];
  // Zero padding keeps the minute digit in its place: 605 tenths must read "1005", not "15".
  std::snprintf(buf, sizeof buf, "%.3d", rest);
  return std::to_string(minutes) + buf;
}

int EstimateZenhan3F(int kyori, int soha, int agari3F) {
  // A 600-metre race is all "last 600 metres"; there is no first part to estimate.
  if (kyori == 600) return 0;
  // Average pace per 100 metres before the last 600, times six: 1600 metres in 945 with a last
  // part of 345 gives 360.
  const double estimate =
      (static_cast<double>(soha) - agari3F) / ((static_cast<double>(kyori) - 600) / 100.0) * 6.0;
  return CheckedInt32(std::round(estimate), "EstimateZenhan3F");
}

// Upper limits are inclusive and tested in ascending order: 1300 is "S", 1301 is "M". Above 9999
// the text is empty.
std::string KyoriToSmile(int kyori) {
  if (kyori <= 200) return "B";
  if (kyori <= 1300) return "S";
  if (kyori <= 1899) return "M";
  if (kyori <= 2100) return "I";
  if (kyori <= 2700) return "L";
  if (kyori <= 9999) return "E";
  return {};
}

std::string SmileToName(std::string_view smile) {
  if (smile == "B") return "ばんえい";
  if (smile == "S") return "0800～1300（Sprint）";
  if (smile == "M") return "1301～1899（Mile）";
  if (smile == "I") return "1900～2100（Intermediate）";
  if (smile == "L") return "2101～2700（Long）";
  if (smile == "E") return "2701～9999（Extended）";
  return {};
}

// A whole value opens the next band: 1.0 is already band 2.
int SuibunToBand(double suibun) {
  if (suibun < 1.0) return 1;
  if (suibun < 2.0) return 2;
  if (suibun < 3.0) return 3;
  return 4;
}

std::string SuibunBandToName(int band) {
  switch (band) {
    case 1: return "０％台（重）";
    case 2: return "１％台（稍重）";
    case 3: return "２％台（稍軽）";
    case 4: return "３％以上（軽）";
    default: return {};
  }
}

// Any surface other than 1 or 2 gives 0, which looks the same as a stored value of 0.
int PickBySurface(std::uint8_t trackCode, int turfValue, std::uint8_t dirtValue) {
  switch (TrackCodeToSurface(trackCode)) {
    case 1: return turfValue;
    case 2: return dirtValue;
    default: return 0;
  }
}

// Whole units only, the remainder dropped: 90,000 ms reads as 1分.
std::string FormatElapsedMs(int milliseconds) {
  if (milliseconds < 60'000) return std::to_string(milliseconds / 1000) + "秒";
  if (milliseconds < 3'600'000) return std::to_string(milliseconds / 60'000) + "分";
  return std::to_string(milliseconds / 3'600'000) + "時間";
}

std::string RandomMinuteText() {
  static std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> minute(0, 59);
  int drawn = minute(engine);
  // Lifts 0-10 to 10-20, so the text always has two digits; 11 to 20 therefore come up twice as
  // often as the others.
  if (drawn <= 10) drawn += 10;
  return std::to_string(drawn);
}
