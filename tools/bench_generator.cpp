// How long the generator takes: a year of central racing (about 3,500 races and 48,000
// runners, with every odds record) should take a few seconds.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tools/Generator.h"

namespace {

std::filesystem::path Scratch() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fenlow-bench-gen-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void Run(benchmark::State& state, gen::GeneratorOptions options) {
  const std::filesystem::path root = Scratch();
  options.root = root;
  std::size_t records = 0;
  for (auto _ : state) {
    const gen::Manifest m = gen::Generator(options).Run();
    records = 0;
    for (const auto& f : m.files) records += f.Records();
    state.PauseTiming();
    std::filesystem::remove_all(root / "jv");
    std::filesystem::remove_all(root / "nv");
    state.ResumeTiming();
  }
  std::filesystem::remove_all(root);
  state.counters["records"] = static_cast<double>(records);
}

void BM_CentralYear(benchmark::State& state) {
  gen::GeneratorOptions o;
  o.local = false;
  o.races = 3500;
  o.oddsDays = static_cast<int>(state.range(0));
  Run(state, o);
}
// With the odds of every day, and with the odds of the last day only.
BENCHMARK(BM_CentralYear)->Arg(-1)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DemoSet(benchmark::State& state) { Run(state, gen::GeneratorOptions::Demo()); }
BENCHMARK(BM_DemoSet)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
