// The estimated win rate of every horse from the values of an own index item: a share of 100
// percent by weights that grow as a power of the distance from the field's mean, no runner below
// a floor, adjusted in steps of 0.1 until the runners sum to exactly 100.
//
// Rates are counted in whole tenths of a percent from the moment they are rounded: the
// adjustment moves integers, so every step changes the remaining difference by exactly one and
// the loops end; the doubles of TanshoRitsu are written from the tenths.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "race/ClassRace.h"
#include "race/UnitRaceNumber.h"
#include "race/UnitSisuLine.h"

namespace {

constexpr std::int64_t kHundredPercent = 1000;  // in tenths

// x / unit rounded half away from zero, in units; a value that is no number or does not fit
// is a failure of the estimate.
std::int32_t RoundedUnits(double x, double unit) {
  double q = x / unit;
  q = q < 0 ? q - 0.5 : q + 0.5;
  const std::optional<std::int32_t> units = TruncToInt32(q);
  if (!units) throw std::range_error("単勝率が計算できません");
  return *units;
}

std::int32_t Tenths(double x) { return RoundedUnits(x, 0.1); }
double RoundTwoDecimals(double x) { return RoundedUnits(x, 0.01) * 0.01; }
double FromTenths(std::int64_t tenths) { return static_cast<double>(tenths) / 10.0; }

}  // namespace

int TRace::CalcTanshoRitsuFromLine(const std::string& line) {
  const int n = std::min<int>(TorokuTosu, kMaxUma);
  std::vector<std::string> values(static_cast<std::size_t>(n));
  for (int h = 1; h <= n; ++h) values[static_cast<std::size_t>(h - 1)] = SisuHorseText(line, kSisuLayoutC, h);
  return CalcTanshoRitsu(values);
}

int TRace::CalcTanshoRitsu(const std::vector<std::string>& values) {
  try {
    if (Config == nullptr) throw std::logic_error("設定が読み込まれていません");
    const int n = std::min<int>(TorokuTosu, kMaxUma);
    const auto runs = [this](int h) { return Member[static_cast<std::size_t>(h)].Torikeshi == 0; };
    TanshoRitsu.assign(static_cast<std::size_t>(n), 0.0);
    std::array<double, kMaxUma + 1> v{};

    int runners = 0;
    for (int h = 1; h <= n; ++h)
      if (runs(h)) ++runners;
    ShussoTosu = static_cast<std::uint8_t>(runners);
    if (runners == 0) return kRaceNotFound;

    const bool useSisu = Config->UseSisuAsTanshoritsu;
    const std::int32_t floorTenths = useSisu ? 0 : Tenths(static_cast<double>(Config->GetTanshoRitsuKeisu4()) / runners);
    TanshoRitsuLimit = FromTenths(floorTenths);

    int k1 = 0;
    double s1 = 0;
    for (int h = 1; h <= n; ++h) {
      if (!runs(h)) continue;
      const std::size_t i = static_cast<std::size_t>(h - 1);
      v[static_cast<std::size_t>(h)] = i < values.size() ? SisuValueOf(values[i]) : 0.0;
      if (v[static_cast<std::size_t>(h)] != 0) {
        ++k1;
        s1 += v[static_cast<std::size_t>(h)];
      }
    }
    if (k1 == 0) return kRaceNotFound;
    const double m1 = RoundTwoDecimals(s1 / k1);

    const double cutOff = m1 - (useSisu ? 99.0 : static_cast<double>(Config->GetTanshoRitsuKeisu1()));
    int k2 = 0;
    double s2 = 0;
    for (int h = 1; h <= n; ++h) {
      const double x = v[static_cast<std::size_t>(h)];
      if (x != 0 && x > cutOff) {
        ++k2;
        s2 += x;
      }
    }
    if (k2 == 0) return kRaceNotFound;
    const double m2 = useSisu ? 0.0 : RoundTwoDecimals(s2 / k2);

    const std::int32_t keisu3 = Config->GetTanshoRitsuKeisu3();
    if (!useSisu && (keisu3 < 0 || keisu3 > 255)) throw std::out_of_range("単勝率係数3が範囲外です");
    int power = useSisu ? 1 : keisu3;
    if (power == 0) return kRaceOk;
    const double offset = useSisu ? 0.0 : static_cast<double>(Config->GetTanshoRitsuKeisu2());

    std::array<double, kMaxUma + 1> w{};
    std::array<std::int32_t, kMaxUma + 1> rate{};
    while (true) {
      w.fill(0);
      std::fill(TanshoRitsu.begin(), TanshoRitsu.end(), 0.0);
      double total = 0;
      for (int h = 1; h <= n; ++h) {
        const double x = v[static_cast<std::size_t>(h)];
        if (x == 0) continue;
        const double d = offset + x - m2;
        if (d < 0) continue;
        w[static_cast<std::size_t>(h)] = std::pow(d, power);
        total += w[static_cast<std::size_t>(h)];
      }
      // A power high enough to overflow leaves no share to compute.
      if (!std::isfinite(total)) throw std::range_error("単勝率の重みが大きすぎます");

      std::int64_t sum = 0;
      for (int h = 1; h <= n; ++h) {
        std::int32_t r = total == 0 ? floorTenths : Tenths(w[static_cast<std::size_t>(h)] / total * 100.0);
        r = std::max(r, floorTenths);
        rate[static_cast<std::size_t>(h)] = r;
        TanshoRitsu[static_cast<std::size_t>(h - 1)] = FromTenths(r);
        if (runs(h)) sum += r;
      }
      TanshoRitsuSum = FromTenths(sum);

      const int adjusted = AdjustTanshoRitsu();
      if (adjusted != kRaceOk) return adjusted;

      int atFloor = 0;
      for (int h = 1; h <= n; ++h)
        if (Tenths(TanshoRitsu[static_cast<std::size_t>(h - 1)]) == floorTenths) ++atFloor;
      if (useSisu) return kRaceOk;
      const int x = runners - Config->GetTanshoRitsuKeisu5();
      if (x >= 1 && atFloor >= x && power > 1) {
        --power;
        continue;
      }
      return kRaceOk;
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(kRaceException, "RaceClass - 単勝率自動計算", e.what(), RaceDetail());
    return kRaceException;
  }
}

int TRace::AdjustTanshoRitsu() {
  try {
    const std::int64_t floorTenths = Tenths(TanshoRitsuLimit);
    std::int64_t steps = Tenths(TanshoRitsuSum) - kHundredPercent;
    if (steps == 0) return kRaceOk;
    const bool tooMuch = steps > 0;
    steps = std::abs(steps);

    // The runners by rate, highest first, equal rates in horse-number order; one slot more
    // stands for a rate of 0 below the lowest.
    struct Entry {
      int horse;
      std::int64_t tenths;
    };
    std::array<Entry, kMaxUma + 1> list{};
    int k = 0;
    const int n = std::min<int>({TorokuTosu, kMaxUma, static_cast<int>(TanshoRitsu.size())});
    for (int h = 1; h <= n; ++h) {
      if (Member[static_cast<std::size_t>(h)].Torikeshi != 0) continue;
      list[static_cast<std::size_t>(k++)] = {h, Tenths(TanshoRitsu[static_cast<std::size_t>(h - 1)])};
    }
    if (k == 0) return kRaceOk;
    // Insertion moves an entry only past strictly lower rates: equal rates keep their order.
    for (int i = 1; i < k; ++i) {
      const Entry e = list[static_cast<std::size_t>(i)];
      int j = i;
      for (; j > 0 && list[static_cast<std::size_t>(j - 1)].tenths < e.tenths; --j)
        list[static_cast<std::size_t>(j)] = list[static_cast<std::size_t>(j - 1)];
      list[static_cast<std::size_t>(j)] = e;
    }
    list[static_cast<std::size_t>(k)] = {0, 0};
    const auto at = [&list](int i) -> std::int64_t& { return list[static_cast<std::size_t>(i - 1)].tenths; };

    while (steps != 0) {
      bool changed = false;
      if (tooMuch) {
        for (int i = 1; i <= k && steps != 0; ++i) {
          const std::int64_t lowered = at(i) - 1;
          if (lowered < floorTenths || at(i + 1) > lowered || floorTenths > at(i)) continue;
          at(i) = lowered;
          --steps;
          changed = true;
        }
      } else {
        // The highest runner is never raised in a pass.
        for (int i = 2; i <= k && steps != 0; ++i) {
          const std::int64_t raised = at(i) + 1;
          if (at(i - 1) < raised || at(i) >= kHundredPercent) continue;
          at(i) = raised;
          --steps;
          changed = true;
        }
      }
      if (changed) continue;
      // No pass can move a runner: plain steps, round after round over the list (lowest first
      // when lowering, highest first when raising). Whole rounds at once, then the rest.
      const std::int64_t rounds = steps / k;
      const int rest = static_cast<int>(steps % k);
      for (int i = 1; i <= k; ++i) at(i) += tooMuch ? -rounds : rounds;
      for (int j = 0; j < rest; ++j) {
        if (tooMuch)
          --at(k - j);
        else
          ++at(1 + j);
      }
      steps = 0;
    }

    for (int i = 1; i <= k; ++i)
      TanshoRitsu[static_cast<std::size_t>(list[static_cast<std::size_t>(i - 1)].horse - 1)] = FromTenths(at(i));
    return kRaceOk;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(kRaceException, "RACEクラス - 単勝率自動調整", e.what(), "");
    return kRaceException;
  }
}
