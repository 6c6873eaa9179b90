/*
 * Reads breeders from the BR table, derives their totals, rates and prize per start, and tests
 * them against typed thresholds. LoadBRMasterInfo passes each row to MakeBRMasterInfo, whose
 * results PassesBRThresholds compares with the boxes. SplitSelectBRChoice works on its own and
 * cuts a choice text back into codes.
 */
#include "simulation/UnitSelectBRJRA.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "core/ClassErrorLog.h"
#include "platform/Database.h"
#include "platform/DatabaseStatement.h"
#include "race/UnitRaceQuery.h"

namespace {

// A box as typed: a decimal number, or 0.
double BoxValue(const std::string& text) {
  // The whole text must be a number: "12a", " 5" and "+5" all give 0, because from_chars takes
  // neither a leading blank nor a plus sign.
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  const auto r = std::from_chars(b, e, v);
  return r.ec == std::errc{} && r.ptr == e ? v : 0;
}

// Pieces past the end of the text count 0. The rates are cumulative: "000012000008" gives 12
// firsts, 8 seconds and a total of 20, hence rates of 60, 100 and 100.
void Places(const std::string& text, std::array<std::int32_t, 6>& places, std::int32_t& total,
            std::array<double, 3>& rates) {
  total = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    places[i] = i * 6 < text.size() ? DecimalTextOr0(std::string_view(text).substr(i * 6, 6)) : 0;
    total += places[i];
  }
  // A breeder without starts has rates of 0, never a division by zero.
  rates = {};
  if (total == 0) return;
  rates[0] = places[0] * 100.0 / total;
  rates[1] = (places[0] + places[1]) * 100.0 / total;
  rates[2] = (places[0] + places[1] + places[2]) * 100.0 / total;
}

}  // namespace

_BRMasterInfo MakeBRMasterInfo(const std::string& dataDate, const std::string& code, const std::string& name,
                               const std::string& kana, std::int32_t year, double honSyokin,
                               const std::string& honChaku, double ruiSyokin, const std::string& ruiChaku) {
  _BRMasterInfo br;
  br.DataDate = dataDate;
  br.BreederCode = code;
  br.Name = name;
  br.Kana = kana;
  br.Year = year;
  // Dividing by 100 turns 100-yen units into 10,000-yen units: 12'345 becomes 123. The prize per
  // start below uses this rounded amount, so 20 starts give 123 / 20 = 6.15, rounded to 6.
  br.HonSyokin = std::round(honSyokin / 100);
  br.RuiSyokin = std::round(ruiSyokin / 100);
  Places(honChaku, br.HonChaku, br.HonChakukei, br.HonRitsu);
  Places(ruiChaku, br.RuiChaku, br.RuiChakukei, br.RuiRitsu);
  br.HonSyokin1So = br.HonChakukei > 0 ? std::llround(br.HonSyokin / br.HonChakukei) : 0;
  br.RuiSyokin1So = br.RuiChakukei > 0 ? std::llround(br.RuiSyokin / br.RuiChakukei) : 0;
  return br;
}

std::vector<_BRMasterInfo> LoadBRMasterInfo(platform::Database& master) {
  std::vector<_BRMasterInfo> list;
  std::string last;
  try {
    auto q = master.Prepare(
        "SELECT データ作成年月日, 生産者コード, 生産者名法人格無, 生産者名半角カナ, 本年設定年, 本年本賞金, 本年着回数, "
        "累計本賞金, 累計着回数 FROM BR WHERE 累計本賞金 >= :min ORDER BY rowid");
    q.Bind(":min", platform::DbValue(kSelectBRMinRuiSyokin));
    while (q.Step()) {
      // Kept outside the try block so that the log can name the last breeder reached.
      last = q.GetText(1);
      std::string date;
      // A row without a date is kept, with an empty DataDate.
      if (const auto d = q.GetDate(0)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d->year()), static_cast<unsigned>(d->month()),
                      static_cast<unsigned>(d->day()));
        date = buf;
      }
      list.push_back(MakeBRMasterInfo(date, last, q.GetText(2), q.GetText(3), q.GetInt32(4), q.GetDouble(5),
                                      q.GetText(6), q.GetDouble(7), q.GetText(8)));
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "RaceClass - LoadBR", e.what(), last);
  }
  return list;
}

bool PassesBRThresholds(const _BRMasterInfo& br, const TSelectBRThresholds& b) {
  const auto v = [&](std::size_t i) { return BoxValue(b[i]); };
  // `at` is the first of the nine boxes of a side, and prizeUnit brings the prize box to
  // 10,000-yen units: "5" means 5'000 this year and 50'000 in total.
  const auto side = [&](std::size_t at, double prize, double prizeUnit, std::int64_t perStart,
                        const std::array<std::int32_t, 6>& chaku, std::int32_t kei, const std::array<double, 3>& ritsu) {
    return prize >= v(at) * prizeUnit && static_cast<double>(perStart) >= v(at + 1) && chaku[0] >= v(at + 2) &&
           chaku[1] >= v(at + 3) && chaku[2] >= v(at + 4) && kei >= v(at + 5) && ritsu[0] >= v(at + 6) &&
           ritsu[1] >= v(at + 7) && ritsu[2] >= v(at + 8);
  };
  return side(0, br.HonSyokin, 1'000, br.HonSyokin1So, br.HonChaku, br.HonChakukei, br.HonRitsu) &&
         side(9, br.RuiSyokin, 10'000, br.RuiSyokin1So, br.RuiChaku, br.RuiChakukei, br.RuiRitsu);
}

std::vector<std::string> SplitSelectBRChoice(const std::string& choice) {
  std::vector<std::string> codes;
  // A trailing piece of fewer than 8 characters is dropped: 20 characters give two codes. Repeated
  // codes are kept and count toward the limit.
  for (std::size_t at = 0; codes.size() < static_cast<std::size_t>(kSelectBRMax) && at + 8 <= choice.size(); at += 8)
    codes.push_back(choice.substr(at, 8));
  return codes;
}
