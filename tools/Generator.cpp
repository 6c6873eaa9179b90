/*
 * Turns one set of options into a data set on disk and a manifest that describes it. The world is
 * built once, and the central and local sides are both written from it, each into its own root and
 * both into the one shared manifest. Index day files come last, made from the same areas, so they
 * agree with the records.
 */
#include "tools/Generator.h"

#include <utility>
#include <vector>

#include "tools/GeneratorAreaWriter.h"
#include "tools/GeneratorFiles.h"
#include "tools/GeneratorIndexFiles.h"
#include "tools/GeneratorWorld.h"

namespace gen {

Generator::Generator(GeneratorOptions options) : options_(std::move(options)) {
  // link.ini names the save folder by the root; the link reads it from any working folder.
  options_.root = std::filesystem::absolute(options_.root).lexically_normal();
}

Manifest Generator::Run() {
  const World world = BuildWorld(options_);
  Manifest manifest;
  manifest.seed = options_.seed;
  const GeneratorOptions& o = options_;
  manifest.options = {{"races", std::to_string(o.races)},
                      {"days", std::to_string(o.days)},
                      {"spanDays", std::to_string(o.spanDays)},
                      {"central", o.central ? "1" : "0"},
                      {"local", o.local ? "1" : "0"},
                      {"banei", o.banei ? "1" : "0"},
                      {"today", DateText(o.today)},
                      {"live", o.live ? "1" : "0"},
                      {"racingDay", o.racingDay ? "1" : "0"},
                      {"oddsDays", std::to_string(o.oddsDays)},
                      {"centralCourses", std::to_string(o.centralCourses)},
                      {"localCourses", std::to_string(o.localCourses)},
                      {"variations", o.variations ? "1" : "0"}};
  // AddTo comes after the area writer is through, since files go on being stored until then.
  auto write = [&](const AreaData& area, const std::filesystem::path& root, const char* name, const char* version) {
    LinkFiles files(root, name, version);
    files.WriteLinkIni();
    AreaWriter(options_, world, area, files, manifest).Write();
    files.AddTo(manifest);
    manifest.roots.emplace_back(name, root.generic_string());
  };
  if (o.central) write(world.central, CentralRoot(o.root), "central", "0490");
  if (o.local) write(world.local, LocalRoot(o.root), "local", "0330");
  // An empty indexDataDir turns the index files off. The list holds pointers into world, and a
  // side switched off in the options stays out of it.
  if (!o.indexDataDir.empty()) {
    std::vector<const AreaData*> areas;
    if (o.central) areas.push_back(&world.central);
    if (o.local) areas.push_back(&world.local);
    WriteIndexDayFiles(areas, o.indexDataDir, o.indexUpcoming);
  }
  return manifest;
}

}  // namespace gen
