// The split of a partner service's past-data reply into outside-index day files: ten years of
// races (about 10^5 rows of 16 horses) cut into one file per day, against the least plain code
// that reads the same CSV and writes the same files (each replaced through a temporary file and
// a rename, one flush at the end).

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "indices/ClassDownload.h"

namespace fs = std::filesystem;

namespace {

// Every day of ten years with 27 races (three courses of nine), 16 horses each.
const std::string& Reply() {
  static const std::string reply = [] {
    std::string text;
    char id[32], value[16];
    unsigned seed = 1;
    for (int y = 2015; y < 2025; ++y)
      for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 28; ++d)
          for (int course : {5, 6, 9})
            for (int r = 1; r <= 9; ++r) {
              std::snprintf(id, sizeof id, "%04d%02d%02d%02d0102%02d", y, m, d, course, r);
              text += id;
              for (int h = 1; h <= 16; ++h) {
                seed = seed * 1103515245u + 12345u;
                std::snprintf(value, sizeof value, ",%.1f,0", (seed >> 16) % 9000 / 10.0);
                text += value;
              }
              text += "\r\n";
            }
    return text;
  }();
  return reply;
}

fs::path Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "fenlow-bench-indices-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

void BM_SeparateFileZRN(benchmark::State& state) {
  TDownload download(Folder() / "program");
  std::ofstream(download.TempFile("ZRNJRA"), std::ios::binary) << Reply();
  for (auto _ : state) {
    if (download.SeparateFileZRN("ZRNJRA") != 0) state.SkipWithError("the split failed");
  }
  state.SetItemsProcessed(state.iterations() * 10 * 12 * 28 * 27);
}
BENCHMARK(BM_SeparateFileZRN)->Unit(benchmark::kMillisecond);

// What a careful engineer writes for the same files: the row's characters and its values
// checked, each value formatted as "%5.1f" cut to five, a day's lines replaced whole.
void RawSplit(const fs::path& source, const fs::path& folder) {
  std::ifstream in(source, std::ios::binary);
  std::map<std::string, std::vector<std::string>> days;
  std::string row;
  char text[64];
  while (std::getline(in, row)) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.size() < 16 || row[16] != ',' || row.find_first_not_of("0123456789+,-.") != std::string::npos) continue;
    std::string line = row.substr(0, 10) + row.substr(14, 2);
    std::size_t pos = 17, field = 1;
    int horses = 0;
    bool ok = true;
    while (pos <= row.size() && ok) {
      const std::size_t comma = std::min(row.find(',', pos), row.size());
      if (field % 2 == 1) {
        const double v = std::strtod(row.c_str() + pos, nullptr);
        if (v > 999.99 || ++horses > 18) ok = false;
        std::snprintf(text, sizeof text, "%5.1f", v);
        line.append(text, 5);
      }
      pos = comma + 1;
      ++field;
    }
    if (!ok) continue;
    line.append(static_cast<std::size_t>(18 - horses) * 5 + 21, ' ');
    days[row.substr(0, 8)].push_back(std::move(line));
  }
  for (const auto& [day, lines] : days) {
    const fs::path dir = folder / day.substr(0, 4);
    fs::create_directories(dir);
    const fs::path file = dir / (day.substr(4, 4) + ".DAT");
    const fs::path temp = dir / ("." + day.substr(4, 4) + ".tmp");
    {
      std::ofstream out(temp, std::ios::binary);
      for (const std::string& l : lines) out << l << "\r\n";
    }
    fs::rename(temp, file);
  }
  sync();
}

void BM_RawSplit(benchmark::State& state) {
  const fs::path source = Folder() / "raw.csv";
  std::ofstream(source, std::ios::binary) << Reply();
  for (auto _ : state) RawSplit(source, Folder() / "raw" / "ZRNJRA");
  state.SetItemsProcessed(state.iterations() * 10 * 12 * 28 * 27);
}
BENCHMARK(BM_RawSplit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
