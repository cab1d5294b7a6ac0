// The window's share of the work, offscreen: a run over 10,000 files through Process (on the
// worker thread, journaled, log lines in ProtoListBox) against the engine's own journaled run,
// alternating, median of the ratios, with the slowest event-loop stall during the window's
// run; Preview of 10,000 files until its table is painted, and the table alone from a plan in
// hand; a list-mode scan of a 10,000-file folder; scrolling the log after 100,000 lines. On
// request only (it writes 8 GB): a million files in 10,000 folders of 100; and `planned`, one
// such corpus (4 GB) planned, its preview opened from the plan and paged.
//   corvane_window_run_bench [--rounds N] [--dir FOLDER]
//                            [--only run|preview|table|abort|scan|scroll|million|planned]
//                            [--files N]
#include <sys/resource.h>
#include <unistd.h>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/Corpus.h"
#include "bench/Figures.h"
#include "bench/Runs.h"
#include "bench/floor.h"
#include "engine/RunExecute.h"
#include "engine/RunPlan.h"
#include "platform/FreedMemory.h"
#include "store/Journal.h"
#include "ui/DirectoryListBox.h"
#include "ui/MainFrm.h"
#include "ui/PreviewDialog.h"

namespace fs = std::filesystem;
using namespace corvane;
using corvane::bench::Median;

namespace {

constexpr int kFiles = 10000;
constexpr int kLogLines = 100000;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class T>
T* Find(QWidget& form, const char* name) {
  return form.findChild<T*>(QString::fromLatin1(name));
}

// Runs the event loop until the window's worker ends its piece of work.
void WaitForWork(TMainForm& form) {
  QEventLoop loop;
  QObject::connect(&form, &TMainForm::workEnded, &loop, &QEventLoop::quit);
  QTimer::singleShot(30 * 60 * 1000, &loop, &QEventLoop::quit);  // a guard, not a limit
  loop.exec();
}

// A shown window with the engine benchmark's options, in folder mode.
struct Window {
  QTemporaryDir side;
  TMainForm form{side.path()};

  Window() {
    form.show();
    QCoreApplication::processEvents();
    WaitForWork(form);          // the start's look at the journal
    form.LangPanelClick(true);  // to English, as a click does
    Find<QCheckBox>(form, "AllCheckBox")->setChecked(true);
    Find<QCheckBox>(form, "AddAuthorCheckBox")->setChecked(true);
    Find<QCheckBox>(form, "ShotNameCheckBox")->setChecked(false);
    Find<QComboBox>(form, "TagComboBox")->setCurrentIndex(1);
    form.CaseCheckBoxClick();
  }
  void Open(const fs::path& folder) {
    Find<DirectoryListBox>(form, "DirectoryListBox")->SetDirectory(QString::fromStdString(folder));
  }
};

// The engine's own run of the same work the window does: planned, then executed with the
// journal written before the first rename, the log lines kept in memory.
double JournaledEngineRun(const fs::path& folder, const fs::path& journalPath) {
  fs::remove(journalPath);
  store::Journal journal = store::Journal::Open(journalPath.string());
  NamingOptions options;
  options.Language = 1;
  options.AddAuthor = true;
  options.ShortOnly = false;
  options.TagOrder = 1;
  std::vector<std::string> log;
  const double seconds = Seconds([&] {
    const RunPlan plan = PlanRun(folder.string() + "/", false, nullptr, options);
    ExecuteRun(
        plan, 1, [&log](const std::string& line) { log.push_back(line); }, &journal);
  });
  fs::remove(journalPath);
  return seconds;
}

struct WindowRunTimes {
  double Seconds = 0;
  double WorstStall = 0;  // the longest the event loop went without running, in seconds
  double PeakHeapMb = 0;  // the most the heap held, looked at every 50 ms
};

double HeapMb() {
  return static_cast<double>(bench::HeapInUse()) / 1e6;
}

// The process's resident size now.
double RssMb() {
  long pages = 0, resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// Process (or another of the window's buttons) in a window that shows `folder` already.
WindowRunTimes WindowRun(Window& window, const char* button = "ProcessBitBtn") {
  WindowRunTimes times;
  QElapsedTimer sinceTick;
  QTimer tick;
  tick.setInterval(1);
  QElapsedTimer sinceHeap;
  sinceHeap.start();
  QObject::connect(&tick, &QTimer::timeout, [&] {
    times.WorstStall = std::max(times.WorstStall, sinceTick.nsecsElapsed() / 1e9);
    sinceTick.restart();
    if (sinceHeap.elapsed() >= 50) {
      times.PeakHeapMb = std::max(times.PeakHeapMb, HeapMb());
      sinceHeap.restart();
    }
  });
  times.Seconds = Seconds([&] {
    sinceTick.start();
    tick.start();
    Find<QPushButton>(window.form, button)->click();
    WaitForWork(window.form);
    QCoreApplication::processEvents();  // the log list shows its last lines
  });
  return times;
}

void RunRatio(const fs::path& dir, int rounds) {
  std::printf("run over %d files, window against engine, %d rounds\n", kFiles, rounds);
  const fs::path journal = dir / "window_run.journal";
  {
    // The first window and the first run of a process pay for what Qt and the engine set up
    // once; neither belongs to a run.
    const fs::path root = dir / "window_run_warm_up";
    bench::WriteCorpus(root, 200, 0);
    Window window;
    window.Open(root);
    WindowRun(window);
    fs::remove_all(root);
    bench::WriteCorpus(root, 200, 0);
    JournaledEngineRun(root, journal);
    fs::remove_all(root);
  }
  std::vector<double> ratios, stalls;
  for (int round = 0; round < rounds; ++round) {
    // Both corpora and the window are made first, so that the two timed runs follow each
    // other closely and the machine's drift between them stays small.
    const fs::path engineRoot = dir / "window_run_engine", windowRoot = dir / "window_run_window";
    bench::WriteCorpus(engineRoot, kFiles, 0);
    bench::WriteCorpus(windowRoot, kFiles, 0);
    Window shown;
    shown.Open(windowRoot);
    ::sync();  // what the setup left unwritten would otherwise be written during either run
    double engine = 0, window = 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == (round % 2 == 0)) {  // alternate who goes first
        engine = JournaledEngineRun(engineRoot, journal);
      } else {
        const WindowRunTimes times = WindowRun(shown);
        window = times.Seconds;
        stalls.push_back(times.WorstStall);
      }
    }
    for (const fs::path& root : {engineRoot, windowRoot}) {
      if (bench::CountUnrenamed(root) != 0)
        throw std::runtime_error("a run left files unrenamed");
      fs::remove_all(root);
    }
    ratios.push_back(window / engine);
    std::printf("  round %d: engine %.3f s, window %.3f s, ratio %.3f, slowest stall %.1f ms\n",
                round + 1, engine, window, window / engine, stalls.back() * 1e3);
  }
  const double median = Median(ratios);
  const double stall = *std::max_element(stalls.begin(), stalls.end());
  std::printf("  median ratio %.3f (target <= 1.05: %s); slowest stall %.1f ms (target < 50: %s)\n",
              median, median <= 1.05 ? "met" : "MISSED", stall * 1e3,
              stall < 0.05 ? "met" : "MISSED");
}

// From the click on Preview until the plan's table is on screen.
void Preview(const fs::path& dir, int rounds) {
  const fs::path root = dir / "window_preview";
  bench::WriteCorpus(root, kFiles, 0);
  std::vector<double> times;
  int rows = 0;
  for (int round = 0; round < rounds; ++round) {
    Window window;
    window.Open(root);
    times.push_back(Seconds([&] {
      Find<QPushButton>(window.form, "PreviewBitBtn")->click();
      WaitForWork(window.form);
      auto* table = window.form.findChild<QTableView*>(QStringLiteral("PreviewTableView"));
      if (!table)
        throw std::runtime_error("no preview table");
      rows = table->model()->rowCount();
      table->window()->repaint();
    }));
  }
  fs::remove_all(root);
  const double median = Median(times);
  std::printf("preview of %d files (%d rows): median %.3f s, worst %.3f s (target < 0.5 s: %s)\n",
              kFiles, rows, median, *std::max_element(times.begin(), times.end()),
              median < 0.5 ? "met" : "MISSED");
}

// From a plan of 10,000 files in hand until its preview's table is painted: what the window
// adds after planning.
void Table(const fs::path& dir, int rounds) {
  const fs::path root = dir / "window_table";
  bench::WriteCorpus(root, kFiles, 0);
  NamingOptions options;
  options.Language = 1;
  const auto plan =
      std::make_shared<const RunPlan>(PlanRun(root.string() + "/", false, nullptr, options));
  fs::remove_all(root);
  QWidget parent;
  std::vector<double> times;
  int rows = 0;
  for (int round = 0; round < rounds + 1; ++round) {  // the first one warms up
    PreviewLayout layout;
    const double seconds = Seconds([&] {
      PreviewDialog dialog(plan, 1, layout, &parent);
      dialog.show();
      dialog.repaint();
      rows = dialog.findChild<QTableView*>(QStringLiteral("PreviewTableView"))->model()->rowCount();
    });
    if (round > 0)
      times.push_back(seconds);
  }
  const double median = Median(times);
  std::printf(
      "preview table of a %d-file plan (%d rows) until painted: median %.1f ms, worst %.1f ms "
      "(target < 100 ms: %s)\n",
      kFiles, rows, median * 1e3, *std::max_element(times.begin(), times.end()) * 1e3,
      median < 0.1 ? "met" : "MISSED");
}

// From Abort while tags are read until the window hears the work ended, on a disk slowed to
// 2 ms a file (the window's test pause): the stop waits only for the reads in hand.
void Abort(const fs::path& dir, int rounds) {
  const fs::path root = dir / "window_abort";
  bench::WriteCorpus(root, kFiles, 0);
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    Window window;
    window.Open(root);
    window.form.SetPausePerFile(std::chrono::milliseconds(2));
    auto* label = Find<QLabel>(window.form, "ProgressLabel");
    Find<QPushButton>(window.form, "ProcessBitBtn")->click();
    QElapsedTimer reading;
    reading.start();
    while (reading.elapsed() < 300 || label->text().endsWith(QLatin1String(": 0")))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = Seconds([&] {
      window.form.AbortPanelClick();
      WaitForWork(window.form);
    });
    times.push_back(seconds);
    if (bench::CountUnrenamed(root) != kFiles)
      throw std::runtime_error("an aborted planning renamed files");
  }
  fs::remove_all(root);
  const double median = Median(times);
  std::printf(
      "abort while reading %d tags at 2 ms a file: ended after median %.1f ms, worst %.1f ms "
      "(target < 100 ms: %s)\n",
      kFiles, median * 1e3, *std::max_element(times.begin(), times.end()) * 1e3,
      median < 0.1 ? "met" : "MISSED");
}

void Scan(const fs::path& dir, int rounds) {
  const fs::path root = dir / "window_scan";
  bench::WriteCorpus(root, kFiles, 0);
  Window window;
  window.Open(root);
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    Find<QCheckBox>(window.form, "AllCheckBox")->setChecked(true);
    times.push_back(
        Seconds([&] { Find<QCheckBox>(window.form, "AllCheckBox")->setChecked(false); }));
  }
  const int listed = Find<QListWidget>(window.form, "CheckListBox")->count();
  fs::remove_all(root);
  const double median = Median(times);
  std::printf(
      "list-mode scan of %d files (%d listed): median %.3f s, worst %.3f s (target < 1 s: %s)\n",
      kFiles, listed, median, *std::max_element(times.begin(), times.end()),
      median < 1 ? "met" : "MISSED");
}

void Scroll() {
  Window window;
  auto* log = Find<QListView>(window.form, "ProtoListBox");
  const double append = Seconds([&] {
    for (int i = 0; i < kLogLines; ++i)
      window.form.LogLine("File is renamed [track" + std::to_string(i) + ".mp3]->[" +
                          std::to_string(i) + " - Artist - Title.mp3]");
    QCoreApplication::processEvents();
  });
  LogBatch batch;
  for (int i = 0; i < 2000; ++i)
    batch.Add("File is renamed [track" + std::to_string(i) + ".mp3]->[" + std::to_string(i) +
              " - Artist - Title.mp3]");
  const double batches = Seconds([&] {
    for (int i = 0; i < kLogLines; i += 2000)
      window.form.AppendLogLines(batch);
    window.form.ShowNewestLogLine();  // as a run's end does
    QCoreApplication::processEvents();
  });
  QScrollBar* bar = log->verticalScrollBar();
  std::vector<double> pages;
  for (int page = 0; page < 2000; ++page)
    pages.push_back(Seconds([&] {
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      log->viewport()->repaint();
    }));
  const double toEnd = Seconds([&] {
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    log->viewport()->repaint();
  });
  const double toStart = Seconds([&] {
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    log->viewport()->repaint();
  });
  std::printf(
      "log of %d lines: %d appended one by one and shown in %.3f s, %d more in a run's batches "
      "of 2000 in %.3f s; page down and repaint: median %.3f ms,"
      " worst %.3f ms over %zu pages; to the end %.3f ms, to the start %.3f ms\n",
      log->model()->rowCount(), kLogLines, append, kLogLines, batches, Median(pages) * 1e3,
      *std::max_element(pages.begin(), pages.end()) * 1e3, pages.size(), toEnd * 1e3,
      toStart * 1e3);
}

double PeakMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024.0 / 1e6;
}

// Pages through a table or list to its end and back, repainting each page: the slowest page.
double WorstPage(QAbstractScrollArea& view, int pages) {
  QScrollBar* bar = view.verticalScrollBar();
  double worst = 0;
  for (int page = 0; page < pages; ++page)
    worst = std::max(worst, Seconds([&] {
                       bar->triggerAction(page % 500 == 499 ? QAbstractSlider::SliderToMaximum
                                                            : QAbstractSlider::SliderPageStepAdd);
                       view.viewport()->repaint();
                     }));
  worst = std::max(worst, Seconds([&] {
                     bar->triggerAction(QAbstractSlider::SliderToMinimum);
                     view.viewport()->repaint();
                   }));
  return worst;
}

// A million files in 10,000 folders of 100, warm, all in one process so that its peak memory
// is the window's: the window's Preview (planning and the table), the table opened from a
// plan and scrolled, then Process in the window against the floor on a copy of the corpus.
void Million(const fs::path& dir, int kMillion) {
  const fs::path windowRoot = dir / "window_million", floorRoot = dir / "window_million_floor";
  const double writing = Seconds([&] {
    bench::WriteCorpus(windowRoot, kMillion, 100);
    bench::WriteCorpus(floorRoot, kMillion, 100);
  });
  ::sync();  // planning and the runs do not meet the corpus's writeback
  std::printf("million: %d files in folders of 100, twice, written in %.0f s; peak %.0f MB\n",
              kMillion, writing, PeakMb());
  std::fflush(stdout);
  Window window;
  Find<QCheckBox>(window.form, "RecurseCheckBox")->setChecked(true);
  window.Open(windowRoot);
  std::printf("  window open on it: peak %.0f MB, heap %.0f MB\n", PeakMb(), HeapMb());

  const double preview = Seconds([&] {
    Find<QPushButton>(window.form, "PreviewBitBtn")->click();
    WaitForWork(window.form);
    auto* table = window.form.findChild<QTableView*>(QStringLiteral("PreviewTableView"));
    if (!table || table->model()->rowCount() != kMillion)
      throw std::runtime_error("the preview does not show every file");
    table->window()->repaint();
  });
  auto* shown = window.form.findChild<PreviewDialog*>();
  const double windowScroll = WorstPage(*shown->findChild<QTableView*>(), 1000);
  delete shown;
  QCoreApplication::processEvents();
  // The window gives the plan's pages back on its worker once the dialog is gone; here at
  // once, as a user's next click would find it.
  platform::ReturnFreedMemory();
  std::printf(
      "  Preview in the window, planning included: %.2f s, slowest page %.1f ms; peak %.0f MB; "
      "closed: heap %.0f MB, resident %.0f MB\n",
      preview, windowScroll * 1e3, PeakMb(), HeapMb(), RssMb());

  {
    SharedPlan plan;
    const double planning = Seconds([&] {
      plan = std::make_shared<const RunPlan>(
          PlanRun(windowRoot.string() + "/", true, nullptr, bench::BenchOptions()));
    });
    QTableView* table = nullptr;
    std::unique_ptr<PreviewDialog> dialog;
    PreviewLayout layout;
    const double opening = Seconds([&] {
      dialog = std::make_unique<PreviewDialog>(plan, 1, layout, &window.form);
      dialog->show();
      QCoreApplication::processEvents();  // laid out, as the user sees it
      table = dialog->findChild<QTableView*>();
      dialog->repaint();
    });
    const double worst = WorstPage(*table, 1000);
    std::printf(
        "  a planned million (%.2f s to plan) opens in the preview in %.3f s (target < 1 s: %s); "
        "slowest of 1000 pages %.1f ms (target < 50 ms: %s); peak %.0f MB, heap with it %.0f MB\n",
        planning, opening, opening < 1 ? "met" : "MISSED", worst * 1e3,
        worst < 0.05 ? "met" : "MISSED", PeakMb(), HeapMb());
  }
  QCoreApplication::processEvents();
  platform::ReturnFreedMemory();  // as the window does when its preview closes

  std::printf("  the plan dropped: heap %.0f MB, resident %.0f MB\n", HeapMb(), RssMb());
  ::sync();  // the corpus written, so that neither run meets the other's writeback
  const double floor = Seconds([&] {
    if (floor_run(floorRoot.c_str(), 1) != kMillion)
      throw std::runtime_error("the floor did not rename every file");
  });
  ::sync();
  const WindowRunTimes run = WindowRun(window);
  const int left = bench::CountUnrenamed(windowRoot);
  const double peak = PeakMb();
  std::printf(
      "  Process in the window %.1f s, floor %.1f s: ratio %.3f (target <= 0.80: %s); slowest "
      "stall %.0f ms; %d left unrenamed; peak memory %.0f MB (target < 250 MB: %s); heap at "
      "most %.0f MB during the run, %.0f MB after it\n",
      run.Seconds, floor, run.Seconds / floor, run.Seconds / floor <= 0.8 ? "met" : "MISSED",
      run.WorstStall * 1e3, left, peak, peak < 250 ? "met" : "MISSED", run.PeakHeapMb, HeapMb());

  // Undo in the same window, then its close: the whole session's peak.
  const WindowRunTimes undo = WindowRun(window, "UndoBitBtn");
  const int back = bench::CountUnrenamed(windowRoot);
  const double closing = Seconds([&] {
    window.form.close();
    QCoreApplication::processEvents();
  });
  std::printf(
      "  Undo in the window %.1f s (%d of %d names back), slowest stall %.0f ms, heap at most "
      "%.0f MB; close %.2f s; peak memory over start, preview, run, undo and close %.0f MB\n",
      undo.Seconds, back, kMillion, undo.WorstStall * 1e3, undo.PeakHeapMb, closing, PeakMb());
  fs::remove_all(windowRoot);
  fs::remove_all(floorRoot);
}

// One corpus planned, then its preview opened from the plan in hand until laid out and
// painted, paged, and sorted by each column: what the preview itself costs at this size.
void Planned(const fs::path& dir, int files) {
  const fs::path root = dir / "window_planned";
  bench::WriteCorpus(root, files, 100);
  SharedPlan plan;
  const double planning = Seconds([&] {
    plan = std::make_shared<const RunPlan>(
        PlanRun(root.string() + "/", true, nullptr, bench::BenchOptions()));
  });
  fs::remove_all(root);
  QWidget parent;
  PreviewLayout layout;
  std::unique_ptr<PreviewDialog> dialog;
  QTableView* table = nullptr;
  const double opening = Seconds([&] {
    dialog = std::make_unique<PreviewDialog>(plan, 1, layout, &parent);
    dialog->show();
    QCoreApplication::processEvents();  // laid out, as the user sees it
    table = dialog->findChild<QTableView*>();
    dialog->repaint();
  });
  if (table->model()->rowCount() != files)
    throw std::runtime_error("the preview does not show every file");
  const double worst = WorstPage(*table, 1000);
  // A click on each header in turn, sorted and repainted; then the run's order again.
  std::string sorts;
  for (const int column : {0, 1, 2, 3, -1}) {
    const double seconds = Seconds([&] {
      table->sortByColumn(column, Qt::AscendingOrder);
      table->viewport()->repaint();
    });
    sorts += (sorts.empty() ? "" : ", ") + std::to_string(static_cast<int>(seconds * 1e3));
  }
  std::printf(
      "planned: %d files in folders of 100 (%.2f s to plan) open in the preview in %.3f s "
      "(target < 1 s at a million: %s); slowest of 1000 pages %.1f ms (target < 50 ms: %s); "
      "sorted by folder, old name, new name, outcome and back in %s ms; peak %.0f MB, heap %.0f "
      "MB\n",
      files, planning, opening, opening < 1 ? "met" : "MISSED", worst * 1e3,
      worst < 0.05 ? "met" : "MISSED", sorts.c_str(), PeakMb(), HeapMb());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come, also into a file
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int rounds = 5;
  fs::path dir = fs::temp_directory_path();
  std::string only;  // empty: every figure
  int files = 1'000'000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0)
      rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--dir") == 0)
      dir = argv[i + 1];
    else if (std::strcmp(argv[i], "--only") == 0)
      only = argv[i + 1];
    else if (std::strcmp(argv[i], "--files") == 0)  // million, planned: fewer, to look closer
      files = std::max(100, std::atoi(argv[i + 1]));
  }
  const auto wants = [&only](const char* figure) { return only.empty() || only == figure; };
  try {
    if (wants("run"))
      RunRatio(dir, rounds);
    if (wants("preview"))
      Preview(dir, rounds);
    if (wants("table"))
      Table(dir, rounds);
    if (wants("abort"))
      Abort(dir, rounds);
    if (wants("scan"))
      Scan(dir, rounds);
    if (wants("scroll"))
      Scroll();
    if (only == "million")
      Million(dir, files);
    if (only == "planned")
      Planned(dir, files);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
