// The print host against the drawing it prints: the sample document (A4,
// monochrome, 600 dpi) drawn by the engine alone into page bitmaps, printed
// (`zelmprint print`: the job only) and printed with pictures and the page
// check (`--png --check`), in the same run. print_per_draw and
// checked_per_draw are the print times over the drawing time (processor
// time; the _wall counters on elapsed time); the goals are at most 1.5 and 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "print_host.h"
#include "sample_document.h"
#include "zwin/gdi/engine.h"
#include "zwin/machine.h"

namespace {

// Wall and processor time (every thread of the process: the picture
// worker's work counts) since a start.
struct Clock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = Cpu();
  static double Cpu() {
    timespec t = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
};
struct Spent {
  double wall = 0, cpu = 0;
};
Spent Since(const Clock& start) {
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start.wall).count(), Clock::Cpu() - start.cpu};
}

// The engine making and drawing the document's pages, each into a page
// bitmap, on the device the driver gives for the print's device mode.
bool DrawPages(const ZpPrintOptions& options, Spent* spent) {
  std::string error;
  zwin::gdi::HarnessSetup setup;
  setup.printer = ZP_PRINTER_NAME;
  setup.devmode = ZpPublicDevmode(options, &error);
  zwin::gdi::Harness* h = zwin::gdi::CreateHarness(setup);
  bool ok = zwin::gdi::HarnessLoad(h) && zwin::gdi::HarnessEnable(h);
  zwin::gdi::HarnessState state = {};
  ok = ok && zwin::gdi::GetHarnessState(h, &state);
  if (ok) {
    SampleDocumentInfo info;
    info.printer = ZP_PRINTER_NAME;
    info.driver = ZP_DRIVER_NAME;
    info.paper = u"A4 portrait";
    info.resolution = u"600 dpi";
    info.date = u"2026-12-13";
    info.width = static_cast<LONG>(state.gdiinfo.ulHorzRes);
    info.height = static_cast<LONG>(state.gdiinfo.ulVertRes);
    info.dpi = state.gdiinfo.ulLogPixelsX;
    info.colour = false;
    // The document is made in the time, as the print makes it.
    Clock start;
    std::vector<zwin::gdi::PageSpec> pages = SampleDocumentPages(info);
    for (const zwin::gdi::PageSpec& page : pages) {
      HSURF picture = zwin::gdi::RenderReference(h, page);
      ok = ok && picture != nullptr;
      if (picture) EngDeleteSurface(picture);
    }
    *spent = Since(start);
  }
  zwin::gdi::DeleteHarness(h);
  return ok;
}

bool Print(ZpPrintOptions options, bool picturesAndCheck, Spent* spent) {
  options.pictures = picturesAndCheck;
  options.check = picturesAndCheck;
  ZpPrintResult result;
  Clock start;
  int ok = ZpPrint(options, &result);
  *spent = Since(start);
  return ok == 1;
}

void BM_PrintHost(benchmark::State& state) {
  char folder[] = "/tmp/zelm-bench-print-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string root = std::string(folder) + "/root";
  std::string message;
  if (!ZpInstall(root, ZELMPRINT_PACKAGE_DIR, &message)) {
    state.SkipWithError(("install: " + message).c_str());
    std::filesystem::remove_all(folder);
    return;
  }
  ZpPrintOptions options;
  options.root = root;
  options.out = std::string(folder) + "/sample.zelm";
  // A first print builds the model image cache the later ones read.
  Spent warm;
  Print(options, false, &warm);
  Spent draw, print, checked;
  for (auto _ : state) {
    Spent d, p, c;
    if (!DrawPages(options, &d) || !Print(options, false, &p) || !Print(options, true, &c)) {
      state.SkipWithError("a print failed");
      break;
    }
    draw.wall += d.wall;
    draw.cpu += d.cpu;
    print.wall += p.wall;
    print.cpu += p.cpu;
    checked.wall += c.wall;
    checked.cpu += c.cpu;
    state.SetIterationTime(d.wall + p.wall + c.wall);
  }
  if (draw.cpu > 0 && draw.wall > 0) {
    double n = static_cast<double>(state.iterations());
    state.counters["draw_s"] = draw.wall / n;
    state.counters["print_s"] = print.wall / n;
    state.counters["checked_s"] = checked.wall / n;
    // On processor time, which a machine busy with other work leaves alone.
    state.counters["print_per_draw"] = print.cpu / draw.cpu;
    state.counters["checked_per_draw"] = checked.cpu / draw.cpu;
    state.counters["print_per_draw_wall"] = print.wall / draw.wall;
    state.counters["checked_per_draw_wall"] = checked.wall / draw.wall;
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PrintHost)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
