// Encoding a 600 dpi A4 page of raster bands as image records (head, row
// pieces, 1 MiB flushes, 4096-byte writes to an output that takes
// everything), against copying the same bytes with memcpy in the same run.
// The counter vs_memcpy is encode time / memcpy time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "pdev.h"
#include "records/encoders.h"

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

void BM_ImagePage(benchmark::State& state) {
  const DWORD bpp = static_cast<DWORD>(state.range(0));
  const DWORD format = bpp == 1 ? 0 : 4;
  const size_t rowBytes = (static_cast<size_t>(kPageWidth) * bpp + 31) / 32 * 4;
  std::vector<BYTE> page(rowBytes * kPageHeight);
  for (size_t i = 0; i < page.size(); i++) page[i] = static_cast<BYTE>(i * 131 + (i >> 12));
  std::vector<BYTE> copy(page.size());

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

  double encodeSeconds = 0;
  double copySeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (LONG y = 0; y < kPageHeight; y += kBandRows) {
      LONG rows = kPageHeight - y < kBandRows ? kPageHeight - y : kBandRows;
      BYTE* record = GrImageCommand(stream, 0, y, kPageWidth, rows, 0, 0, kPageWidth, rows, format,
                                    page.data() + rowBytes * y, bpp == 1 ? kPalette : nullptr,
                                    FALSE);
      if (record == nullptr) state.SkipWithError("image record failed");
    }
    if (!GrFlushStream(stream)) state.SkipWithError("flush failed");
    auto t1 = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), page.data(), page.size());
    benchmark::ClobberMemory();
    auto t2 = std::chrono::steady_clock::now();
    double encode = std::chrono::duration<double>(t1 - t0).count();
    encodeSeconds += encode;
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(encode);
  }
  benchmark::DoNotOptimize(copy.data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["vs_memcpy"] = copySeconds > 0 ? encodeSeconds / copySeconds : 0;
  GrPoolDestroy(pool);
}
BENCHMARK(BM_ImagePage)->Arg(24)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
