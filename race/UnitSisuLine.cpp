/*
 * Cuts fixed-width fields out of an index line by 1-based position and reads them as numbers, with
 * blank, malformed or absent fields becoming 0.
 */
#include "race/UnitSisuLine.h"


#include "core/ProcessFormats.h"
#include "race/UnitRaceQuery.h"

std::string_view SisuLineField(std::string_view line, std::size_t pos1, std::size_t width) {
  if (pos1 < 1 || pos1 > line.size()) return {};
  return line.substr(pos1 - 1, width);
}

double SisuValueOf(std::string_view field) { return TryStrToFloat(TrimBlanks(field)).value_or(0); }

std::int32_t SisuNumberOf(std::string_view field) { return TryStrToInt(TrimBlanks(field)).value_or(0); }

std::string_view SisuHorseText(std::string_view line, const SisuLineLayout& layout, int h) {
  // Checked before the cast below, where h = 0 would wrap to a huge offset. In kSisuLayoutA horse
  // 3 starts at 13 + 5 * 2 = 23.
  if (h < 1 || h > layout.horses) return {};
  return SisuLineField(line, layout.valuePos + layout.valueWidth * static_cast<std::size_t>(h - 1),
                       layout.valueWidth);
}

double SisuHorseValue(std::string_view line, const SisuLineLayout& layout, int h) {
  return SisuValueOf(SisuHorseText(line, layout, h));
}
