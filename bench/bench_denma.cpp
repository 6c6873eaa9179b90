// The race switch of the race card as the user waits for it: the real window (TfrmDenma) on an
// X display through Qt's xcb platform, with the program's dialog service (its "let messages
// through" paints) and the set's data links present, as the demo has them. The user walks a
// day's races with the arrow key in the race list; one switch lasts from the key press to the
// last frame the window pushed to the X server. The frames are seen through the X DAMAGE
// extension on a connection of the benchmark's own: the switch is over once the window has
// had no damage for 30 ms, and its wait ends at the last damage.
//
// Race days spread evenly over the set are chosen in the date list (not timed); on each, every
// race after the first is reached by one key press. Reported, over all switches of a pass: the
// median and 99th percentile of one switch's wait, the median processor time of the window's
// thread in it, the card's paints per switch (1: the card is painted once, filled), the
// rectangles of the window the X server saw damaged and the file syncs per switch (the syncs
// only when the slow-sync shim is preloaded, see below). Goal: median within one frame (16 ms),
// 99th percentile within two (33 ms).
//
// The raw side does the same work with the least code, interleaved with the window day by day
// (the side that goes first alternates): the same race-model loads, the results and payouts
// read, and the same texts written into plain vectors of strings; the aggregation rows of the
// race's keys and runners' sires are picked from the two files read once. Its texts are checked
// against the window's for every race switched to: a difference fails the benchmark.
//
//   FENLOW_DENMA_BENCH_DIR   folder for the set and its databases (kept between runs; default
//                            bench-data/denma-<days> under the working folder)
//   FENLOW_DENMA_BENCH_DAYS  race days of the set (default 96, one year of three meetings a day)
//   FENLOW_DENMA_BENCH_RACES about how many switches a pass makes (default 1000), whole race
//                            days spread evenly over the set
//
// The display is $DISPLAY (an Xvfb, e.g. `Xvfb :82 -screen 0 1600x1000x24 &`); without one the
// benchmark starts its own Xvfb. A disk whose syncs are slow: run with
//   LD_PRELOAD=<build>/bench/libfenlow_slow_fsync.so  (FENLOW_SLOW_FSYNC_MS, default 5)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchCentralSet.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "platform/QtDialogService.h"
#include "platform/QtUiFont.h"
#include "race/ClassRace.h"
#include "racecard/FormDenma.h"
#include "racecard/UnitDenma.h"
#include "racecard/UnitDenmaResult.h"
#include "statistics/ClassShukeiFile.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kMethod = 1;
// A window that has pushed nothing for this long has shown the switch.
constexpr auto kQuiet = std::chrono::milliseconds(30);
constexpr auto kMostWait = std::chrono::seconds(10);

// ---- The display ----------------------------------------------------------------------------

// An Xvfb of the benchmark's own when no display is set; stopped at exit.
class OwnDisplay {
 public:
  OwnDisplay() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    const ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n <= 0) return;
    std::string display(1, ':');
    display.append(number, static_cast<std::size_t>(n));
    while (!display.empty() && (display.back() == '\n' || display.back() == ' ')) display.pop_back();
    qputenv("DISPLAY", display.c_str());
  }
  ~OwnDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// ---- The window's frames --------------------------------------------------------------------

// The damage of one window as the X server reports it, on a connection of our own read by a
// thread of its own, so that each frame is stamped as it arrives.
class DamageWatch {
 public:
  explicit DamageWatch(xcb_window_t window) {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_) != 0) throw std::runtime_error("no X connection");
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_damage_id);
    if (ext == nullptr || !ext->present) throw std::runtime_error("the X server has no DAMAGE extension");
    firstEvent_ = ext->first_event;
    free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
    damage_ = xcb_generate_id(c_);
    xcb_damage_create(c_, damage_, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(c_);
    thread_ = std::thread([this] { Run(); });
  }
  ~DamageWatch() {
    stop_ = true;
    thread_.join();
    xcb_damage_destroy(c_, damage_);
    xcb_disconnect(c_);
  }
  Clock::time_point Last() const { return Clock::time_point(Clock::duration(last_.load())); }
  std::uint64_t Count() const { return count_.load(); }

 private:
  void Run() {
    pollfd pfd{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (!stop_) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        if ((e->response_type & 0x7F) == firstEvent_ + XCB_DAMAGE_NOTIFY) {
          last_ = Clock::now().time_since_epoch().count();
          ++count_;
        }
        free(e);
      }
      poll(&pfd, 1, 20);
    }
  }

  xcb_connection_t* c_ = nullptr;
  xcb_damage_damage_t damage_ = 0;
  std::uint8_t firstEvent_ = 0;
  std::atomic<Clock::rep> last_{0};
  std::atomic<std::uint64_t> count_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The processor time of this thread: steadier than the wait on a busy machine, it shows what
// the program itself spends.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the window's events until the switch begun at t0 is shown: the window has pushed no frame
// for kQuiet. Answers the time of its last frame, and in `cpuMs` the thread's processor time
// from t0 until that frame was seen.
Clock::time_point Settle(Clock::time_point t0, const DamageWatch& damage, double* cpuMs = nullptr) {
  const double cpu0 = ThreadCpuMs();
  std::uint64_t seen = damage.Count();
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const auto now = Clock::now();
    const auto last = std::max(t0, damage.Last());
    if (damage.Count() != seen) {
      seen = damage.Count();
      if (cpuMs != nullptr) *cpuMs = ThreadCpuMs() - cpu0;
    }
    if (now - last >= kQuiet || now - t0 >= kMostWait) return last;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// The card's paints.
struct PaintCount : QObject {
  long count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The program's dialog service, except that a message box is counted and answered by its
// default button instead of waiting for a user the benchmark does not have.
class BenchDialogs : public platform::QtDialogService {
 public:
  long boxes = 0;
  platform::MsgResult MessageBox(const std::string& text, const std::string&, platform::MsgIcon, platform::MsgButtons,
                                 platform::MsgResult defaultButton) override {
    if (boxes++ < 5) std::fprintf(stderr, "message box: %s\n", text.c_str());
    return defaultButton;
  }
};

long FsyncCalls() {
  using Count = long (*)();
  static const auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "fenlow_slow_fsync_calls"));
  return count != nullptr ? count() : -1;
}

// ---- The set --------------------------------------------------------------------------------

bench::CentralSet& Set() {
  static bench::CentralSet& set = []() -> bench::CentralSet& {
    bench::CentralSet& s = bench::TheCentralSet("FENLOW_DENMA_BENCH", "denma");
    bench::PresentDataLinks(s);
    Config->DenmaDispShukeiHohoIndex = kMethod;
    // The user works on the day after the set's last race day, the clock running from noon, and
    // the date list reaches back over the whole set, so that its days can be chosen there.
    if (!s.races.empty()) {
      platform::Clock::StartAt(platform::StartOf(platform::Date{std::chrono::sys_days{s.races.back().date} + std::chrono::days{1}}) +
                               std::chrono::hours(12));
      const auto span = std::chrono::sys_days{s.races.back().date} - std::chrono::sys_days{s.races.front().date};
      Config->KaisaiFromDate = static_cast<std::int32_t>(span.count()) + 1;
    }
    return s;
  }();
  return set;
}

// Race days spread evenly over the set, about `races` races in all.
std::vector<platform::Date> ChosenDays(const bench::CentralSet& set, std::size_t races) {
  std::vector<platform::Date> days;
  for (const bench::RaceKey& k : set.races) {
    if (days.empty() || days.back() != k.date) days.push_back(k.date);
  }
  if (days.empty()) return days;
  const std::size_t perDay = std::max<std::size_t>(1, set.races.size() / days.size());
  const std::size_t wanted = std::clamp<std::size_t>(races / perDay, 1, days.size());
  std::vector<platform::Date> chosen;
  for (std::size_t i = 0; i < wanted; ++i) chosen.push_back(days[i * days.size() / wanted]);
  return chosen;
}

// ---- The texts --------------------------------------------------------------------------------

// The texts the views show of a race, in one fixed order: the header, per runner the card, the
// past runs, sires and dam-sires, their aggregation rows' wins and runs, the mining and index
// views, then the results in their order.
using Texts = std::vector<std::string>;

std::string NumberOrEmpty(std::int64_t value) { return value == 0 ? std::string() : std::to_string(value); }

constexpr int kCardCols[] = {1, 2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr int kShukeiCols[] = {5, 9};

// What the window shows now.
Texts WindowTexts(TfrmDenma& f) {
  Texts t;
  for (QLabel* l : {f.lblRaceUP1, f.txtRaceNo, f.lblRaceUP2, f.lblRaceDown1}) t.push_back(l->text().toStdString());
  const int n = f.Race->EntryCount();
  const auto cells = [&t](platform::QtGrid* grid, int row, const auto& cols) {
    for (int c : cols) t.push_back(grid->store().Cells(c, row));
  };
  const auto range = [](int from, int to) {
    std::vector<int> cols;
    for (int c = from; c <= to; ++c) cols.push_back(c);
    return cols;
  };
  for (int h = 1; h <= n; ++h) {
    cells(f.grdDenmaMain, h, kCardCols);
    cells(f.grdZenso, h, range(0, 4));
    cells(f.grdKettoFMF, h, range(0, 8));
    cells(f.grdShukeiKettoF, h, kShukeiCols);
    cells(f.grdShukeiKettoMF, h, kShukeiCols);
    cells(f.grdMing, h, range(0, 8));
    cells(f.grdGaibuSisu, h, range(1, 18));
    cells(f.grdCustomSisu, h, range(1, 2));
  }
  const platform::Grid& s = f.grdSeiseki->store();
  for (int r = 1; r < s.RowCount(); ++r) cells(f.grdSeiseki, r, range(0, 13));
  return t;
}

// The aggregation files of the card's method, read once, as the window's reader keeps them.
struct RawShukei {
  std::vector<_ShukeiKetto> rowsF, rowsMF;
  std::vector<const _ShukeiKetto*> pickF, pickMF;
  RawShukei() {
    LoadShukeiKetto(ShukeiKettoFile(*Config, "JRA", "F", kMethod), rowsF);
    LoadShukeiKetto(ShukeiKettoFile(*Config, "JRA", "MF", kMethod), rowsMF);
  }
};

// The same loads and texts with the least code.
void RawSwitch(TRace& race, const bench::RaceKey& k, RawShukei& shukei, SeisekiTable& seiseki, Texts& t) {
  race.SetRace(k.course, static_cast<std::uint8_t>(k.number), k.date);
  race.LoadRaceInfo();
  race.LoadDenma();
  race.LoadKakoSeiseki(5);
  race.LoadSokuhoTenkoBaba();
  race.LoadSokuhoUma();
  race.LoadBakenOddsJRA(1);
  race.LoadUmaInfoJRA();
  race.LoadHanshokuInfo();
  race.LoadMiningTime();
  race.LoadMiningTaisen();
  race.LoadGaibuSisu();
  race.LoadSisuFWS();
  race.LoadOddsJRA();
  const bool results = race.DataKubun != "2" && race.DataKubun != "9";
  std::optional<int> found;
  std::optional<HaitoRow> haito;
  seiseki = SeisekiTable{};
  if (results) {
    found = QuerySeiseki(dmdKV->conRace, race.KaisaiDate, race.KeibajoCode, race.RaceNo, race.Member, seiseki);
    haito = QueryHaito(dmdKV->conRace, race.KaisaiDate, race.KeibajoCode, race.RaceNo);
  }
  const int n = race.EntryCount();

  shukei.pickF.assign(static_cast<std::size_t>(n + 1), nullptr);
  shukei.pickMF.assign(static_cast<std::size_t>(n + 1), nullptr);
  for (int side = 0; side < 2; ++side) {
    for (const _ShukeiKetto& row : side == 0 ? shukei.rowsF : shukei.rowsMF) {
      if (!race.MatchKeibajo(kMethod, row.CourseKey) || !race.MatchTrack(kMethod, row.TrackKey) ||
          !race.MatchKyori(kMethod, row.KyoriKey) || !race.MatchBaba(row.BabaKey))
        continue;
      for (int h = 1; h <= n; ++h) {
        const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
        if ((side == 0 ? m.ChichiHanshoku : m.HahaChichiHanshoku) == row.HanshokuNo)
          (side == 0 ? shukei.pickF : shukei.pickMF)[static_cast<std::size_t>(h)] = &row;
      }
    }
  }

  t.clear();
  const std::string sep = "　/　";
  t.push_back(CourseCodeToName(race.KeibajoCode));
  t.push_back(std::to_string(race.RaceNo));
  t.push_back(race.RaceTitle);
  t.push_back("発走：" + race.HassoTime + sep + TrackCodeToName(race.TrackCode) + std::to_string(race.Kyori) + "m" + sep +
              "天気：" + race.TenkoName + sep + "馬場：" + race.BabaName + sep + "頭数：" + std::to_string(race.TorokuTosu));
  for (int h = 1; h <= n; ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    // The bracket stands in the first row of its horses.
    const bool newBracket = h == 1 || race.Member[static_cast<std::size_t>(h - 1)].Wakuban != m.Wakuban;
    t.push_back(newBracket ? std::to_string(m.Wakuban) : std::string());
    t.push_back(std::to_string(h));
    t.push_back(m.Bamei);
    t.push_back(m.SeireiText);
    t.push_back(m.KishuName);
    t.push_back(FutanText(m.Futan));
    t.push_back(m.ChokyoshiName);
    if (m.Bataiju == 0) {
      t.push_back("");
      t.push_back("");
    } else if (m.Bataiju == 999) {
      t.push_back("計量");
      t.push_back("不能");
    } else {
      t.push_back(std::to_string(m.Bataiju));
      t.push_back(m.ZogenText);
    }
    if (m.Torikeshi != 0) {
      t.push_back("");
      t.push_back(IjoCodeToName(m.Torikeshi));
      t.push_back("");
    } else {
      t.push_back(NumberOrEmpty(m.Ninki));
      t.push_back(OddsText(race.OddsTansho(h).Odds));
      t.push_back(OddsText(race.OddsFukusho(h).Odds));
    }
    t.push_back(m.HahaName);
    t.push_back(m.SeisanshaName);
    t.push_back(m.SeisanshaCode);
    bool runs = true;
    for (std::size_t r = 0; r < 5; ++r) {
      runs = runs && r < m.Kako.size() && !m.Kako[r].KeibajoCode.empty();
      t.push_back(runs ? ZensoText(m.Kako[r]) : std::string());
    }
    t.push_back(NumberOrEmpty(m.Chakujun));
    t.push_back(m.ChichiName);
    t.push_back(NumberOrEmpty(m.ChichiSeinen));
    t.push_back(CountryToName(m.ChichiSanchi));
    t.push_back(m.KeitoName);
    t.push_back(m.HahaChichiName);
    t.push_back(NumberOrEmpty(m.HahaChichiSeinen));
    t.push_back(CountryToName(m.HahaChichiSanchi));
    t.push_back(m.BoKeitoName);
    for (const _ShukeiKetto* row : {shukei.pickF[static_cast<std::size_t>(h)], shukei.pickMF[static_cast<std::size_t>(h)]}) {
      t.push_back(row != nullptr ? std::to_string(row->Chaku[0]) : std::string());
      t.push_back(row != nullptr ? std::to_string(row->RaceCount) : std::string());
    }
    t.push_back(m.DmDataKubun.empty() ? race.DmDataKubun : m.DmDataKubun);
    t.push_back(NumberOrEmpty(m.Chakujun));
    t.push_back(MingTimeText(m.DmTime));
    t.push_back(m.Torikeshi != 0 ? "-" : std::to_string(m.DmRank));
    t.push_back(m.DmGosaPlus);
    t.push_back(m.DmGosaMinus);
    t.push_back(race.TmDataKubun);
    t.push_back(SisuText(m.TmValue));
    t.push_back(m.Torikeshi != 0 ? "-" : std::to_string(m.TmRank));
    for (std::size_t s = 1; s <= 6; ++s) {
      t.push_back(race.GaibuSisuLevel[s]);
      t.push_back(SisuText(m.GaibuSisu[s]));
      t.push_back(std::to_string(m.GaibuSisuRank[s]));
    }
    t.push_back(SisuText(m.MatomeSisu));
    t.push_back(std::to_string(m.MatomeSisuRank));
  }
  if (found) {
    const bool banei = IsBaneiCourse(race.KeibajoCode);
    for (int h : SeisekiOrder(seiseki, n)) {
      for (std::string& cell : SeisekiRowCells(seiseki[static_cast<std::size_t>(h)], race.Member[static_cast<std::size_t>(h)], banei))
        t.push_back(std::move(cell));
    }
  }
  if (haito) {
    for (std::size_t b = 0; b < haito->size(); ++b) {
      for (const HaitoSlot& slot : (*haito)[b]) {
        benchmark::DoNotOptimize(HaitoDisplayText(kHaitoBlocks[b].BetType, slot.Combination));
        benchmark::DoNotOptimize(slot.Amount);
      }
    }
  }
}

// The user's click on a row of a list, on its race name.
void ClickRow(platform::QtGrid& list, int row) {
  const QPoint at = list.visualRect(list.model()->index(row, 5)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &release);
}

// The race of a race-list row.
bench::RaceKey RowRace(const platform::Grid& list, int row) {
  const std::optional<platform::Date> date = TryStrToDate(list.Cells(0, row));
  const std::optional<std::int32_t> number = TryStrToInt(list.Cells(3, row));
  return {date.value_or(platform::Date{}), list.Cells(1, row), number.value_or(0)};
}

double Percentile(std::vector<double> v, std::size_t numerator, std::size_t denominator) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * numerator / denominator)];
}

void BM_DenmaRaceSwitch(benchmark::State& state) {
  bench::CentralSet& set = Set();
  const char* limit = std::getenv("FENLOW_DENMA_BENCH_RACES");
  const std::vector<platform::Date> days = ChosenDays(set, limit != nullptr ? static_cast<std::size_t>(std::atol(limit)) : 1000);
  BenchDialogs dialogs;
  platform::InstallDialogService(&dialogs);

  TfrmDenma form;
  form.resize(1500, 900);
  form.show();
  form.FormCreate();
  form.activateWindow();
  for (const auto until = Clock::now() + std::chrono::seconds(5);
       Clock::now() < until && !(form.windowHandle() != nullptr && form.windowHandle()->isExposed());)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  std::unique_ptr<DamageWatch> watch;
  try {
    watch = std::make_unique<DamageWatch>(static_cast<xcb_window_t>(form.winId()));
  } catch (const std::exception& e) {
    platform::InstallDialogService(nullptr);
    state.SkipWithError(e.what());
    return;
  }
  const DamageWatch& damage = *watch;
  PaintCount cardPaints;
  form.grdDenmaMain->viewport()->installEventFilter(&cardPaints);
  Settle(Clock::now(), damage);

  TRace race(0, 0);
  RawShukei shukei;
  SeisekiTable seiseki{};
  std::vector<double> window, raw, cpu;
  long paints = 0, fsyncs = 0, mismatches = 0;
  std::uint64_t damaged = 0;
  for (auto _ : state) {
    window.clear();
    raw.clear();
    cpu.clear();
    paints = fsyncs = mismatches = 0;
    damaged = 0;
    for (std::size_t d = 0; d < days.size(); ++d) {
      // The day, chosen in the date list: its races listed, the first one shown.
      const auto item = std::find_if(form.KaisaiList.begin(), form.KaisaiList.end(),
                                     [&](const KaisaiListItem& i) { return i.KaisaiDate == days[d]; });
      if (item == form.KaisaiList.end()) continue;
      form.grdKaisaibiInfo->SelectRow(static_cast<int>(item - form.KaisaiList.begin()) + 1);
      form.grdKaisaibiInfoClick();
      Settle(Clock::now(), damage);
      // The user clicks the first race, then goes on with the arrow key.
      form.grdRaceList->setFocus();
      ClickRow(*form.grdRaceList, 1);
      Settle(Clock::now(), damage);
      const platform::Grid& list = form.grdRaceList->store();
      const int rows = list.RowCount();
      std::vector<Texts> rawTexts(static_cast<std::size_t>(rows)), shown(static_cast<std::size_t>(rows));
      const auto rawDay = [&] {
        for (int r = 2; r < rows; ++r) {
          const bench::RaceKey k = RowRace(list, r);
          const auto t0 = Clock::now();
          RawSwitch(race, k, shukei, seiseki, rawTexts[static_cast<std::size_t>(r)]);
          raw.push_back(Ms(Clock::now() - t0).count());
        }
      };
      if (d % 2 == 0) rawDay();
      for (int r = 2; r < rows; ++r) {
        const long paintsBefore = cardPaints.count, fsyncsBefore = FsyncCalls();
        const std::uint64_t damagedBefore = damage.Count();
        const auto t0 = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(form.grdRaceList, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(form.grdRaceList, &release);
        double cpuMs = 0;
        const auto last = Settle(t0, damage, &cpuMs);
        window.push_back(Ms(last - t0).count());
        cpu.push_back(cpuMs);
        paints += cardPaints.count - paintsBefore;
        fsyncs += FsyncCalls() - fsyncsBefore;
        damaged += damage.Count() - damagedBefore;
        shown[static_cast<std::size_t>(r)] = WindowTexts(form);
      }
      if (d % 2 != 0) rawDay();
      for (int r = 2; r < rows; ++r) {
        const Texts& a = shown[static_cast<std::size_t>(r)];
        const Texts& b = rawTexts[static_cast<std::size_t>(r)];
        if (a == b) continue;
        if (mismatches++ < 3) {
          std::size_t i = 0;
          while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
          std::fprintf(stderr, "%s R%d: text %zu of %zu/%zu: window \"%s\", raw \"%s\"\n", list.Cells(0, r).c_str(), r, i,
                       a.size(), b.size(), i < a.size() ? a[i].c_str() : "", i < b.size() ? b[i].c_str() : "");
        }
      }
    }
  }
  form.grdDenmaMain->viewport()->removeEventFilter(&cardPaints);
  platform::InstallDialogService(nullptr);
  if (mismatches > 0) state.SkipWithError("the raw texts differ from the window's");
  const double n = static_cast<double>(std::max<std::size_t>(1, window.size()));
  state.counters["races"] = static_cast<double>(window.size());
  state.counters["median_ms"] = Percentile(window, 1, 2);
  state.counters["p99_ms"] = Percentile(window, 99, 100);
  state.counters["cpu_median_ms"] = Percentile(cpu, 1, 2);
  state.counters["raw_median_ms"] = Percentile(raw, 1, 2);
  state.counters["raw_p99_ms"] = Percentile(raw, 99, 100);
  state.counters["card_paints"] = static_cast<double>(paints) / n;
  state.counters["damage_rects"] = static_cast<double>(damaged) / n;
  if (FsyncCalls() >= 0) state.counters["fsyncs"] = static_cast<double>(fsyncs) / n;
  state.counters["boxes"] = static_cast<double>(dialogs.boxes);
}

BENCHMARK(BM_DenmaRaceSwitch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The user's wait includes the painting on a display: the xcb platform, never offscreen.
  OwnDisplay display;
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // as the program does
  platform::UseJapaneseUiFont();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
