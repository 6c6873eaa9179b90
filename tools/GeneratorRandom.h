#pragma once
// Random numbers of the data generator. The engine is std::mt19937_64, whose output the C++
// standard fixes; the distributions are written here because the standard library's differ
// between implementations, and a seed must give the same bytes everywhere.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace gen {

class Random {
 public:
  // Independent streams of one seed: each part of the data set draws from its own stream, so
  // that adding a draw to one part leaves the others unchanged.
  Random(std::uint64_t seed, std::uint64_t stream) : engine_(Mix(seed * 0x9E3779B97F4A7C15ULL + Mix(stream + 1))) {}

  std::uint64_t Next() { return engine_(); }

  // Uniform in lo..hi, both included (hi >= lo).
  int Between(int lo, int hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    // Rejecting the top remainder keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x;
    do x = engine_();
    while (x >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(x % span));
  }

  // Uniform in [0, 1) with 53 random bits.
  double Unit() { return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0); }

  // True with the chance percent / 100.
  bool Percent(double percent) { return Unit() * 100.0 < percent; }

  // Roughly normal with mean 0 and deviation 1 (the sum of twelve uniforms).
  double Normal() {
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += Unit();
    return sum - 6.0;
  }

  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
  }

 private:
  static std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
  }

  std::mt19937_64 engine_;
};

}  // namespace gen
