// The print host against the drawing it prints: the sample document (A4,
// monochrome, 600 dpi) drawn by the engine alone into page bitmaps, printed
// (`zelmprint print`: the job only) and printed with pictures and the page
// check (`--png --check`), in the same run. print_per_draw and
// checked_per_draw are the print times over the drawing time; the goals are
// at most 1.5 and 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "print_host.h"
#include "sample_document.h"
#include "zwin/gdi/engine.h"
#include "zwin/machine.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The engine drawing the document's pages, each into a page bitmap, on the
// device the driver gives for the print's device mode.
bool DrawPages(const ZpPrintOptions& options, double* seconds) {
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
    std::vector<zwin::gdi::PageSpec> pages = SampleDocumentPages(info);
    auto start = std::chrono::steady_clock::now();
    for (const zwin::gdi::PageSpec& page : pages) {
      HSURF picture = zwin::gdi::RenderReference(h, page);
      ok = ok && picture != nullptr;
      if (picture) EngDeleteSurface(picture);
    }
    *seconds = Seconds(start);
  }
  zwin::gdi::DeleteHarness(h);
  return ok;
}

bool Print(ZpPrintOptions options, bool picturesAndCheck, double* seconds) {
  options.pictures = picturesAndCheck;
  options.check = picturesAndCheck;
  ZpPrintResult result;
  auto start = std::chrono::steady_clock::now();
  int ok = ZpPrint(options, &result);
  *seconds = Seconds(start);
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
  double warm = 0;
  Print(options, false, &warm);
  double draw = 0, print = 0, checked = 0;
  for (auto _ : state) {
    double d = 0, p = 0, c = 0;
    if (!DrawPages(options, &d) || !Print(options, false, &p) || !Print(options, true, &c)) {
      state.SkipWithError("a print failed");
      break;
    }
    draw += d;
    print += p;
    checked += c;
    state.SetIterationTime(d + p + c);
  }
  if (draw > 0) {
    state.counters["draw_s"] = draw / static_cast<double>(state.iterations());
    state.counters["print_s"] = print / static_cast<double>(state.iterations());
    state.counters["checked_s"] = checked / static_cast<double>(state.iterations());
    state.counters["print_per_draw"] = print / draw;
    state.counters["checked_per_draw"] = checked / draw;
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PrintHost)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
