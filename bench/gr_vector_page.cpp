// The sample document's pages played by the harness through zelmgr.dll on
// the installed sample printer, in vector mode (item 174 at 0: drawing
// records) and in raster mode (bands sent as images), A4 at 600 dpi,
// monochrome and colour; no page picture, no painting, no check. The
// counter vector_per_raster is the time of a page in vector mode over its
// time in raster mode, per page and colour mode; the goal is at most 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "print_host.h"
#include "sample_document.h"
#include "vector_pages.h"
#include "zwin/gdi/page_pictures.h"
#include "zwin/machine.h"

namespace {

// The machine root with the printer, installed once per process.
const std::string& Root() {
  static std::string root;
  if (root.empty()) {
    std::string folder =
        (std::filesystem::temp_directory_path() / "zelm-bench-vector-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    static std::string removeAtExit;
    removeAtExit = folder;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    root = folder + "/root";
    std::string message;
    if (!ZpInstall(root, ZELMPRINT_PACKAGE_DIR, &message)) std::abort();
  }
  return root;
}

// A device with its document started, and the sample's pages for it.
struct Device {
  zwin::gdi::Harness* h = nullptr;
  std::vector<zwin::gdi::PageSpec> pages;
  ~Device() {
    if (h) {
      zwin::gdi::HarnessEndDoc(h);
      zwin::gdi::DeleteHarness(h);
    }
  }
  bool Open(bool vector, bool colour) {
    ZpPrintOptions options;
    options.root = Root();
    options.colour = colour;
    options.vector = vector;
    std::string error;
    zwin::gdi::HarnessSetup setup;
    setup.printer = ZP_PRINTER_NAME;
    setup.devmode = vector ? ZpSettingsDevmode(options, &error) : ZpPublicDevmode(options, &error);
    if (setup.devmode.empty()) return false;
    h = zwin::gdi::CreateHarness(setup);
    zwin::gdi::HarnessState state = {};
    if (!zwin::gdi::HarnessLoad(h) || !zwin::gdi::HarnessEnable(h) || !zwin::gdi::GetHarnessState(h, &state))
      return false;
    if ((state.kind == zwin::gdi::SurfaceKind::Device) != vector) return false;
    SampleDocumentInfo info;
    info.printer = ZP_PRINTER_NAME;
    info.driver = ZP_DRIVER_NAME;
    info.paper = u"A4 portrait";
    info.resolution = u"600 dpi";
    info.date = u"2026-12-14";
    info.width = static_cast<LONG>(state.gdiinfo.ulHorzRes);
    info.height = static_cast<LONG>(state.gdiinfo.ulVertRes);
    info.dpi = state.gdiinfo.ulLogPixelsX;
    info.colour = colour;
    pages = SampleDocumentPages(info);
    return zwin::gdi::HarnessStartDoc(h, u"vector benchmark");
  }
  // Seconds for one page.
  double Page(size_t n, bool* ok) {
    zwin::gdi::PageOutcome outcome;
    auto t0 = std::chrono::steady_clock::now();
    *ok = zwin::gdi::HarnessPageInto(h, pages[n], nullptr, &outcome) && *ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

// range(0): page 0 or 1; range(1): 0 monochrome, 1 colour.
void BM_VectorPage(benchmark::State& state) {
  const size_t page = static_cast<size_t>(state.range(0));
  const bool colour = state.range(1) == 1;
  Device vector, raster;
  if (!vector.Open(true, colour) || !raster.Open(false, colour) || page >= vector.pages.size()) {
    state.SkipWithError("the devices could not be opened");
    return;
  }
  double vectorSeconds = 0, rasterSeconds = 0;
  bool ok = true;
  for (auto _ : state) {
    double v = vector.Page(page, &ok);
    double r = raster.Page(page, &ok);
    vectorSeconds += v;
    rasterSeconds += r;
    state.SetIterationTime(v + r);
  }
  if (!ok) {
    state.SkipWithError("a page failed");
    return;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["vector_ms"] = vectorSeconds / n * 1e3;
  state.counters["raster_ms"] = rasterSeconds / n * 1e3;
  if (rasterSeconds > 0) state.counters["vector_per_raster"] = vectorSeconds / rasterSeconds;
}
BENCHMARK(BM_VectorPage)
    ->ArgNames({"page", "colour"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
