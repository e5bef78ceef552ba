// Banding a blank 600 dpi A4 page (1 bit and 24 bits per pixel) through
// DrvStartPage, DrvStartBanding and DrvNextBand into an output that discards
// what it gets, against copying the same band bytes with memcpy in the same
// run. The counter vs_memcpy is banding time / memcpy time; the goal is at
// most 2 (at least half the copy's speed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "entry/ddi_entries.h"
#include "pdev.h"
#include "state/state.h"
#include "surface/surface.h"
#include "zwin/gdi/engine.h"

namespace {

constexpr LONG kPageWidth = 4760;   // printable A4 at 600 dpi
constexpr LONG kPageHeight = 6780;

// The handle is taken as a pointer to a ULONGLONG byte counter: each write adds its count to it
// and reports every byte as written, so output always succeeds and nothing is kept.
BOOL Discard(HANDLE handle, LPVOID, DWORD count, LPDWORD written) {
  *static_cast<ULONGLONG*>(handle) += count;
  *written = count;
  return TRUE;
}

// Builds a minimal device by hand in a pool; range(0) of 1 gives a 1-bit monochrome band (color
// 1), any other value a 24-bit band (color 2).
void BM_BandPage(benchmark::State& state) {
  const bool mono = state.range(0) == 1;
  GrPool* pool = GrPoolCreate();
  auto* device = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  device->signature = device->signatureEnd = GR_PDEV_SIGNATURE;
  device->pool = pool;
  device->rasterMode = 1;
  device->colorProcess = 1;
  device->color = mono ? 1 : 2;
  device->machineTypeColor = 1;
  device->resolution = 600;
  device->printableWidth = device->pageWidthPixels = kPageWidth;
  device->printableLength = device->pageHeightPixels = kPageHeight;
  GrClipCacheCreate(device);
  ULONGLONG written = 0;
  GrStream* stream = &device->stream;
  stream->device = device;
  GrStreamReset(stream);
  stream->outputModule = reinterpret_cast<HMODULE>(&written);
  stream->outputHandle = &written;
  stream->writeFunction = Discard;

  // The band bitmap is one band tall and the full page wide; the same bitmap serves every band.
  LONG bandHeight = GrBandHeight(kPageWidth, kPageHeight);
  HBITMAP bitmap = EngCreateBitmap({kPageWidth, bandHeight}, 0, mono ? BMF_1BPP : BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* locked = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  if (locked == nullptr) {
    state.SkipWithError("no band bitmap");
    GrPoolDestroy(pool);
    return;
  }
  SURFOBJ band = *locked;
  band.dhpdev = reinterpret_cast<DHPDEV>(device);
  // The memcpy repeats once per band: with a band height of 100, (6780 + 100) / 100 gives 68
  // copies.
  LONG bands = (kPageHeight + bandHeight) / bandHeight;
  std::vector<BYTE> copy(band.cjBits);

  double bandSeconds = 0;
  double copySeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    POINTL origin = {};
    // The loop relies on DrvNextBand setting origin.y to -1 after the last band.
    if (!DrvStartPage(&band) || !DrvStartBanding(&band, &origin)) state.SkipWithError("page start failed");
    while (origin.y != -1) {
      if (!DrvNextBand(&band, &origin)) {
        state.SkipWithError("band failed");
        break;
      }
    }
    auto t1 = std::chrono::steady_clock::now();
    // Copying the band's bytes once per band makes memcpy move about as many bytes as banding
    // covers.
    for (LONG i = 0; i < bands; i++) {
      std::memcpy(copy.data(), band.pvBits, band.cjBits);
      benchmark::ClobberMemory();
    }
    auto t2 = std::chrono::steady_clock::now();
    double banding = std::chrono::duration<double>(t1 - t0).count();
    bandSeconds += banding;
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
    // Only banding counts as the iteration's manual time; the copy time feeds vs_memcpy alone.
    state.SetIterationTime(banding);
  }
  benchmark::DoNotOptimize(copy.data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bands * band.cjBits);
  // For example, 20 ms of banding against 10 ms of copying gives 2, the goal's limit.
  state.counters["vs_memcpy"] = copySeconds > 0 ? bandSeconds / copySeconds : 0;
  // The surface is unlocked and deleted before the pool that holds the device is destroyed.
  EngUnlockSurface(locked);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  GrPoolDestroy(pool);
}
BENCHMARK(BM_BandPage)->Arg(1)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
