// Text work the import does for every field of every record: trimming the Shift-JIS field and
// converting it to UTF-8. Name fields of the racing records are 36 bytes, padded with
// full-width or ASCII blanks.

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "core/jString.h"
#include "platform/CodePage.h"

namespace {

std::string Field(std::string_view utf8, std::string_view pad) {
  std::string field = platform::Utf8ToSjis(utf8);
  while (field.size() < 36) field += platform::Utf8ToSjis(pad);
  field.resize(36);
  return field;
}

// A mix of the forms the records carry: full-width names, half-width kana, romanised names.
const std::array<std::string, 4>& NameFields() {
  static const std::array<std::string, 4> fields = {
      Field("サクラバクシンオー", "　"),
      Field("トウカイテイオー（ＪＰＮ）", "　"),
      Field("ﾄｳｶｲﾃｲｵｰ", " "),
      Field("Sakura Bakushin O", " "),
  };
  return fields;
}

void BM_TrimDbcs(benchmark::State& state) {
  const auto& fields = NameFields();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TrimDbcs(fields[i++ & 3]));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 36);
}
BENCHMARK(BM_TrimDbcs);

void BM_SjisToUtf8(benchmark::State& state) {
  const auto& fields = NameFields();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::SjisToUtf8(fields[i++ & 3]));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 36);
}
BENCHMARK(BM_SjisToUtf8);

// The same on a field of one form only: full-width Japanese, and ASCII (which needs no
// converter).
void BM_SjisToUtf8_FullWidth(benchmark::State& state) {
  const std::string& field = NameFields()[0];
  for (auto _ : state) benchmark::DoNotOptimize(platform::SjisToUtf8(field));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SjisToUtf8_FullWidth);

void BM_SjisToUtf8_Ascii(benchmark::State& state) {
  const std::string& field = NameFields()[3];
  for (auto _ : state) benchmark::DoNotOptimize(platform::SjisToUtf8(field));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SjisToUtf8_Ascii);

// What the import does with a text field: trim, then convert.
void BM_TrimThenConvert(benchmark::State& state) {
  const auto& fields = NameFields();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::SjisToUtf8(TrimDbcs(fields[i++ & 3])));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrimThenConvert);

}  // namespace

BENCHMARK_MAIN();
