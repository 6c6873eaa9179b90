#pragma once
// The simulation window over a program folder with its databases, and generated race days
// brought in through the import's record stores.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "simulation/FormBakenSimulation.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/TestMainFrame.h"

namespace sim_test {

namespace fs = std::filesystem;

class SimWindow : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    RaceDbFixture::SetUp();
    platform::InstallDialogService(&dialogs_);
    window_ = new TfrmBakenSimulation;
  }
  void TearDown() override {
    delete window_;
    platform::InstallDialogService(nullptr);
    RaceDbFixture::TearDown();
  }
  QLineEdit* Edit(const char* name) { return static_cast<QLineEdit*>(window_->Control(name)); }
  QComboBox* Combo(const char* name) { return static_cast<QComboBox*>(window_->Control(name)); }

  // Generated finished race days (three, one central meeting each, and with `local` one local
  // and one Ban'ei meeting too) imported into the databases, the horse masters first; with
  // `indexFiles` the index day files of the races in the program folder's Data too.
  void ImportGenerated(bool local, bool indexFiles = false) {
    TempDir data{"fenlow-sim-gen"};
    gen::GeneratorOptions o;
    o.root = data.path();
    o.seed = 5;
    o.days = 3;
    o.centralCourses = 1;
    o.localCourses = 1;
    o.local = local;
    o.banei = local;
    o.variations = false;
    if (indexFiles) o.indexDataDir = fs::path(Config->ProgramDir) / "Data";
    gen::Generator(o).Run();
    for (const bool central : {true, false}) {
      if (!central && !local) continue;
      const fs::path root = central ? gen::Generator::CentralRoot(data.path()) : gen::Generator::LocalRoot(data.path());
      for (const bool breeding : {true, false}) {
        std::unique_ptr<TTablesCommon> store;
        if (central) store = std::make_unique<TJVTables>();
        else store = std::make_unique<TNVTables>();
        if (!breeding) store->SetKeitoInfo();
        const auto failures =
            breeding ? race_test::ImportStored(*store, root, "BLDN") : race_test::ImportStored(*store, root, {}, "BLDN");
        ASSERT_TRUE(failures.empty()) << failures.front();
      }
    }
  }

  platform::ScriptedDialogService dialogs_;
  TestMainFrame frame_;
  TfrmBakenSimulation* window_ = nullptr;
};

}  // namespace sim_test
