// Encoding a 600 dpi A4 page of raster bands as image records (head, row
// pieces, 1 MiB flushes, 4096-byte writes to an output that takes
// everything), against copying the same bytes with memcpy in the same run.
// The counter vs_memcpy is encode time / memcpy time. BM_BitBltImage: a 1:1
// 24-bit A6 image at 600 dpi through DrvBitBlt on a vector device, against
// copying its bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "entry/ddi_entries.h"
#include "pdev.h"
#include "records/encoders.h"
#include "state/state.h"

namespace {

constexpr LONG kPageWidth = 4960;   // 210 mm at 600 dpi
constexpr LONG kPageHeight = 7016;  // 297 mm at 600 dpi
constexpr LONG kBandRows = 128;
const BYTE kPalette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};

BOOL Sink(HANDLE handle, LPVOID, DWORD count, LPDWORD written) {
  *static_cast<ULONGLONG*>(handle) += count;
  *written = count;
  return TRUE;
}

// The encoding against copying the same bytes, in one run: each iteration
// times encode() (the manual time) and then a memcpy of data.
template <class Encode>
void TimeAgainstMemcpy(benchmark::State& state, const std::vector<BYTE>& data, Encode encode) {
  std::vector<BYTE> copy(data.size());
  double encodeSeconds = 0;
  double copySeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    encode();
    auto t1 = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), data.data(), data.size());
    benchmark::ClobberMemory();
    auto t2 = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(t1 - t0).count();
    encodeSeconds += seconds;
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(seconds);
  }
  benchmark::DoNotOptimize(copy.data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["vs_memcpy"] = copySeconds > 0 ? encodeSeconds / copySeconds : 0;
}

void BM_ImagePage(benchmark::State& state) {
  const DWORD bpp = static_cast<DWORD>(state.range(0));
  const DWORD format = bpp == 1 ? 0 : 4;
  const size_t rowBytes = (static_cast<size_t>(kPageWidth) * bpp + 31) / 32 * 4;
  std::vector<BYTE> page(rowBytes * kPageHeight);
  for (size_t i = 0; i < page.size(); i++) page[i] = static_cast<BYTE>(i * 131 + (i >> 12));

  GrPool* pool = GrPoolCreate();
  auto* device = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  device->pool = pool;
  device->rasterMode = 1;
  device->machineTypeColor = 1;
  device->color = 2;
  device->pageNumber = 1;
  ULONGLONG written = 0;
  GrStream* stream = &device->stream;
  stream->device = device;
  stream->outputModule = reinterpret_cast<HMODULE>(&written);
  stream->outputHandle = &written;
  stream->writeFunction = Sink;
  GrStreamReset(stream);

  TimeAgainstMemcpy(state, page, [&] {
    for (LONG y = 0; y < kPageHeight; y += kBandRows) {
      LONG rows = kPageHeight - y < kBandRows ? kPageHeight - y : kBandRows;
      BYTE* record = GrImageCommand(stream, 0, y, kPageWidth, rows, 0, 0, kPageWidth, rows, format,
                                    page.data() + rowBytes * y, bpp == 1 ? kPalette : nullptr,
                                    FALSE);
      if (record == nullptr) state.SkipWithError("image record failed");
    }
    if (!GrFlushStream(stream)) state.SkipWithError("flush failed");
  });
  GrPoolDestroy(pool);
}
BENCHMARK(BM_ImagePage)->Arg(24)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BitBltImage(benchmark::State& state) {
  constexpr LONG kWidth = 2480;   // 105 mm at 600 dpi
  constexpr LONG kHeight = 3496;  // 148 mm at 600 dpi
  const LONG scan = (kWidth * 3 + 3) & ~3;
  std::vector<BYTE> bits(static_cast<size_t>(scan) * kHeight);
  for (size_t i = 0; i < bits.size(); i++) bits[i] = static_cast<BYTE>(i * 131 + (i >> 12));

  GrPool* pool = GrPoolCreate();
  auto* device = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  device->signature = device->signatureEnd = GR_PDEV_SIGNATURE;
  device->pool = pool;
  device->machineTypeColor = 1;
  device->color = 2;
  device->pageNumber = 1;
  GrClipCacheCreate(device);
  ULONGLONG written = 0;
  GrStream* stream = &device->stream;
  stream->device = device;
  stream->outputModule = reinterpret_cast<HMODULE>(&written);
  stream->outputHandle = &written;
  stream->writeFunction = Sink;
  GrStreamReset(stream);

  SURFOBJ target = {};
  target.dhpdev = reinterpret_cast<DHPDEV>(device);
  target.iType = STYPE_DEVICE;
  SURFOBJ source = {};
  source.sizlBitmap = {kWidth, kHeight};
  source.cjBits = static_cast<ULONG>(bits.size());
  source.pvBits = source.pvScan0 = bits.data();
  source.lDelta = scan;
  source.iBitmapFormat = BMF_24BPP;
  source.iType = STYPE_BITMAP;
  source.fjBitmap = BMF_TOPDOWN;
  RECTL rect = {100, 100, 100 + kWidth, 100 + kHeight};
  POINTL origin = {0, 0};

  TimeAgainstMemcpy(state, bits, [&] {
    if (!DrvBitBlt(&target, &source, nullptr, nullptr, nullptr, &rect, &origin, nullptr, nullptr, nullptr, 0xCCCC)) {
      state.SkipWithError("DrvBitBlt failed");
    }
    if (!GrFlushStream(stream)) state.SkipWithError("flush failed");
  });
  GrClipCacheFree(device);
  GrPoolDestroy(pool);
}
BENCHMARK(BM_BitBltImage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
