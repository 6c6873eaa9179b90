// No value cut in the grids of the statistics windows (kept apart from the simulation window's
// test: the two folders' tally records share names that one file cannot include both of).

#include "tests/frame/GridFitCheck.h"

#include <QPushButton>

#include "core/ClassConfigShukei.h"
#include "core/RightEdit.h"
#include "statistics/FormRoughRaceInfo.h"
#include "statistics/FormShukeiAll.h"
#include "statistics/FormShukeiBanei.h"
#include "statistics/FormTrend.h"

namespace {

// The tally windows read and save their own settings.
class EveryStatisticsGridFits : public grid_fit::EveryGridFits {
 protected:
  void SetUp() override {
    grid_fit::EveryGridFits::SetUp();
    configShukei_ = std::make_unique<TConfigShukei>(tmp_.path());
    configShukei_->LoadSettings(*config_);
    ConfigShukei = configShukei_.get();
  }
  void TearDown() override {
    // The windows save the settings on closing, in the base's tear-down.
    grid_fit::EveryGridFits::TearDown();
    ConfigShukei = nullptr;
  }

  std::unique_ptr<TConfigShukei> configShukei_;
};

TEST_P(EveryStatisticsGridFits, StatisticsWindows) {
  Check(new TfrmTrend, "傾向");
  auto* rough = new TfrmRoughRaceInfo;
  rough->edtYYYY1->setText("2024");
  rough->edtYYYY2->setText("2024");
  rough->btnSimulate->click();
  Check(rough, "レース概況");
  Check(ShowFrmShukeiAll(), "集計", false);
  Check(ShowFrmShukeiBanei(), "ばんえい集計", false);
}

INSTANTIATE_TEST_SUITE_P(Fonts, EveryStatisticsGridFits, ::testing::ValuesIn(grid_fit::kUiFonts), grid_fit::UiFontName);

}  // namespace
