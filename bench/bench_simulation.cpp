// The betting simulation as the user waits for it: the simulation window inside a frame on a real
// display (Qt's xcb platform; offscreen would hide the painting), conditions set on its screen
// (馬連 box of the first three favourites, popularity 1 to 3 in the first two slots, 100 yen,
// 計のみ, 集計 keys 競馬場 and 父), from the click on シミュレーション to the shown results: the
// run with the 集計 tab's collection, the progress window, the totals and the tab's table, the
// window's last repaint included.
//
// Each iteration runs three things interleaved on the same set, so that a busy machine slows
// them alike (their order turns from one iteration to the next):
//   window  the click above;
//   engine  the simulation engine alone on the same conditions (no window, no collection);
//   raw     bench/RawSimulation.h: one query and the odds day files read plainly.
// The three must agree on races, simulated races, bets, stakes and payout, and the window's tab
// must count the runners the raw side picks. Reported per side: the min and the median seconds
// of the iterations and races per second (median); window / engine (medians, and mins) and
// engine / raw (medians);
// the processor seconds of the window and the engine (medians); peak memory (max RSS).
//
//   FENLOW_SIM_BENCH_DAYS    race days of the set (default 96, one year of three meetings a day;
//                            960 for ten years)
//   FENLOW_SIM_BENCH_DIR     folder for the set (kept between runs)
//   FENLOW_SIM_BENCH_ROUNDS  iterations (default 3: each side once first, second and third)
//
// On the display of DISPLAY (e.g. Xvfb :83 -screen 0 1600x1000x24), else on one of its own
// through xvfb-run; QT_QPA_PLATFORM defaults to xcb.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchCentralSet.h"
#include "bench/RawSimulation.h"
#include "bench/UnattendedDialogs.h"
#include "core/ClassConfig.h"
#include "core/DataModuleKV.h"
#include "core/FormProgress.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "platform/DatabaseValue.h"
#include "platform/QtDialogService.h"
#include "platform/QtGrid.h"
#include "simulation/ClassSimulationRun.h"
#include "simulation/FormBakenSimulation.h"
#include "tests/support/TestMainFrame.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The process's processor seconds: on a shared machine they show the work apart from the wait
// for a processor (the display server's painting is not in them).
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The conditions, as a condition file would put them on the screen.
_SimJokenRec Conditions() {
  _SimJokenRec j = TSimulationJoken().Joken;
  j.SimJokenJRAFlagIndex = 0;
  j.SimJokenJomeiIndex = j.SimJokenTrackIndex = j.SimJokenShubetsuIndex = j.SimJokenJuryoIndex = -1;
  j.SimJokenBabaJotai1 = j.SimJokenBabaJotai2 = j.SimJokenBabaJotai3 = j.SimJokenBabaJotai4 = true;
  j.SimJokenYYYY1 = "1986", j.SimJokenYYYY2 = "2100";
  j.SimJokenKakeshikiIndex = 3;  // 馬連
  j.SimJokenUma1TanshoNinki1 = "1", j.SimJokenUma1TanshoNinki2 = "3";
  j.SimJokenUma2TanshoNinki1 = "1", j.SimJokenUma2TanshoNinki2 = "3";
  j.SimJokenKingakuHaibunIndex = 0;
  j.SimJokenHaibunKingaku = "100";
  j.SimJokenShukeiTanniIndex = 0;  // 計のみ
  return j;
}

void BM_SimulationWindow(benchmark::State& state) {
  const bench::CentralSet& set = bench::TheCentralSet("FENLOW_SIM_BENCH", "sim");
  const std::string raceDb = set.dm->conRace.File().string();
  const std::string jraDir = Config->DatabaseDir + "JRA/";
  const std::string ruleDate = platform::DbValue(Config->WakurenRuleDate).TextValue();

  // The main frame as far as the simulation window sees it: a window with the document area
  // that holds the tool windows, and the shared progress window it owns.
  TestMainFrame frame;
  frame.FrameWindow()->resize(1500, 950);
  frame.FrameMdiArea()->resize(1500, 950);
  frmProgress = new TfrmProgress(frame.FrameWindow());
  auto* form = new TfrmBakenSimulation;
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  frame.FrameWindow()->show();
  // Into the frame as the menu puts it there.
  ShowInFrame(form, false);
  SubWindowOf(form)->resize(1000, 680);
  form->ClearJoken();
  form->JokenToScreen(Conditions());
  form->lstShukeiItem1->setCurrentRow(1);  // 競馬場
  form->lstShukeiItem2->setCurrentRow(1);  // 父
  QCoreApplication::processEvents();

  // The engine alone runs what the click reads from the screen.
  _SimJokenRec screen;
  form->ScreenToJoken(screen, false);
  TSimPeriod period;
  if (CheckSimPeriod(screen, period)) {
    state.SkipWithError("the period boxes are refused");
    return;
  }

  std::vector<double> window, engine, raw, windowCpu, engineCpu;
  int races = 0, simulated = 0, bets = 0, tableRows = 0;
  std::int64_t payout = 0, purchase = 0;
  std::size_t collected = 0;
  TSimTotals ran;
  rawsim::Figures figures;
  const auto runWindow = [&]() -> bool {
    const double c0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    form->btnSimulate->click();
    QCoreApplication::processEvents();  // the results painted
    window.push_back(Seconds(t0));
    windowCpu.push_back(CpuSeconds() - c0);
    collected = form->ShukeiTaisho().size();
    tableRows = form->grdShukei->store().RowCount() - 1;
    return form->LastRunResult() == TSimulationRun::kFinished;
  };
  const auto runEngine = [&]() -> bool {
    platform::Grid grid;
    TSimulationRun run(screen, grid);
    run.Use = ComputeSimUseFlags(screen);
    run.Codes = ResolveSimListCodes(screen);
    run.Codes.KeibajoText = form->findChild<QComboBox*>("cboJomei")->currentText().toStdString();
    int count = 0;
    run.OnStart = [&](int n) { count = n; };
    const double c0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const int status = run.Run(period);
    engine.push_back(Seconds(t0));
    engineCpu.push_back(CpuSeconds() - c0);
    races = count;
    simulated = run.SimulatableRaces();
    bets = run.RunFigures().Points;
    payout = run.RunFigures().Payout;
    purchase = run.RunFigures().Purchase;
    ran = run.Totals();
    return status == TSimulationRun::kFinished;
  };
  const auto runRaw = [&]() -> bool {
    const auto t0 = std::chrono::steady_clock::now();
    figures = rawsim::RawUmarenBox(raceDb, jraDir, ruleDate);
    raw.push_back(Seconds(t0));
    return true;
  };
  // Whichever side follows another pays for the caches the other left (the raw side reads the
  // odds day files whole): the order turns every iteration, so that over three each side has
  // run first, second and third once.
  const std::array<std::pair<const char*, std::function<bool()>>, 3> sides = {
      {{"window", runWindow}, {"engine", runEngine}, {"raw", runRaw}}};
  int iteration = 0;
  for (auto _ : state) {
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      const auto& [name, side] = sides[static_cast<std::size_t>((iteration + k) % 3)];
      if (!side()) {
        state.SkipWithError((std::string("the ") + name + " run did not finish").c_str());
        ok = false;
      }
    }
    ++iteration;
    if (!ok) break;
    const rawsim::Figures& r = figures;
    const TSimTotals& shown = form->LastTotals();
    if (r.races != races || r.simulatable != simulated || r.points != bets || r.purchase != purchase ||
        r.payout != payout || r.picked != static_cast<std::int64_t>(collected) || shown.Purchase != ran.Purchase ||
        shown.Payout != ran.Payout || shown.Kaishuritsu != ran.Kaishuritsu || shown.TaishoRace != ran.TaishoRace) {
      state.SkipWithError(("the sides disagree: races " + std::to_string(r.races) + "/" + std::to_string(races) +
                           ", simulated " + std::to_string(r.simulatable) + "/" + std::to_string(simulated) +
                           ", bets " + std::to_string(r.points) + "/" + std::to_string(bets) + ", payout " +
                           std::to_string(r.payout) + "/" + std::to_string(payout) + ", runners " +
                           std::to_string(r.picked) + "/" + std::to_string(collected) + ", shown " + shown.Payout +
                           "/" + ran.Payout)
                              .c_str());
      break;
    }
  }
  delete form;
  delete frmProgress;
  if (window.empty() || window.size() != raw.size()) return;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["races"] = races;
  state.counters["simulated"] = simulated;
  state.counters["bets"] = bets;
  state.counters["payout"] = static_cast<double>(payout);
  state.counters["collected"] = static_cast<double>(collected);
  state.counters["table_rows"] = tableRows;
  state.counters["window_s_min"] = Min(window);
  state.counters["window_s_median"] = Median(window);
  state.counters["engine_s_min"] = Min(engine);
  state.counters["engine_s_median"] = Median(engine);
  state.counters["window_cpu_s_median"] = Median(windowCpu);
  state.counters["engine_cpu_s_median"] = Median(engineCpu);
  state.counters["window_to_engine_cpu"] = Median(windowCpu) / Median(engineCpu);
  state.counters["raw_s_min"] = Min(raw);
  state.counters["raw_s_median"] = Median(raw);
  state.counters["window_races_per_s"] = races / Median(window);
  state.counters["engine_races_per_s"] = races / Median(engine);
  state.counters["window_to_engine"] = Median(window) / Median(engine);
  state.counters["window_to_engine_min"] = Min(window) / Min(engine);
  state.counters["engine_to_raw"] = Median(engine) / Median(raw);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int Rounds() {
  const char* v = std::getenv("FENLOW_SIM_BENCH_ROUNDS");
  const int n = v != nullptr ? std::atoi(v) : 3;
  return n > 0 ? n : 3;
}

}  // namespace

int main(int argc, char** argv) {
  // A display of its own (xvfb-run) unless one is given.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("FENLOW_SIM_BENCH_IN_XVFB")) {
    qputenv("FENLOW_SIM_BENCH_IN_XVFB", "1");
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    std::vector<std::string> words = {"xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", ec ? argv[0] : self};
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "bench_simulation needs a display: set DISPLAY (e.g. Xvfb :83 and DISPLAY=:83) or install xvfb-run\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // as the program does
  bench::UnattendedDialogs dialogs;
  platform::InstallDialogService(&dialogs);
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("BM_SimulationWindow", BM_SimulationWindow)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(Rounds());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::InstallDialogService(nullptr);
  return dialogs.boxes == 0 ? 0 : 1;
}
