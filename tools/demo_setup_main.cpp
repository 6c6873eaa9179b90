// fenlow-demo-setup: makes a demo program folder ready after its data links were generated
// (see tools/DemoSetup.h); scripts/run-demo.sh runs it once.

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/DemoSetup.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--home") != 0) {
    std::fputs("usage: fenlow-demo-setup --home DIR   (DIR: the demo's program folder with its platform.ini)\n",
               argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
    return 2;
  }
  // The record stores and the aggregation let messages through as the program does.
  QCoreApplication app(argc, argv);
  const auto start = std::chrono::steady_clock::now();
  demo_setup::Summary summary;
  std::string error;
  if (!demo_setup::SetUpDemoHome(argv[2], summary, error)) {
    std::fprintf(stderr, "fenlow-demo-setup: %s\n", error.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d finished races, %d runners; last week %d runners, %d of them with an earlier run; "
              "%d aggregation files; %.1f s\n",
              summary.races, summary.runners, summary.runnersLastWeek, summary.runnersRanBefore,
              summary.aggregationFiles, seconds);
  return 0;
}
