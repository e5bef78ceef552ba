// Encoding a filled path of 5000 Béziers as one path record (written in
// place in the page stream while the path is enumerated), against copying
// the record's bytes with memcpy in the same run. The counter vs_memcpy is
// encode time / memcpy time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "path/path.h"
#include "pdev.h"
#include "records/job_format.h"
#include "state/state.h"
#include "zwin/gdi/descriptions.h"
#include "zwin/gdi/objcalls.h"

namespace {

constexpr int kCurves = 5000;

BOOL Sink(HANDLE handle, LPVOID, DWORD count, LPDWORD written) {
  *static_cast<ULONGLONG*>(handle) += count;
  *written = count;
  return TRUE;
}

zwin::gdi::PathSpec Curves() {
  zwin::gdi::PathFigure f;
  f.start = zwin::gdi::FixPoint(100, 100);
  for (int i = 0; i < kCurves; ++i) {
    zwin::gdi::PathElement e;
    e.bezier = true;
    LONG x = 100 + (i % 400) * 10, y = 100 + (i / 400) * 10;
    e.pt[0] = POINTFIX{x * 16 + 40, y * 16 - 30};
    e.pt[1] = POINTFIX{x * 16 + 120, y * 16 + 30};
    e.pt[2] = POINTFIX{x * 16 + 160, y * 16};
    f.elements.push_back(e);
  }
  f.closed = true;
  zwin::gdi::PathSpec spec;
  spec.figures.push_back(f);
  return spec;
}

void BM_FilledBezierPath(benchmark::State& state) {
  GrPool* pool = GrPoolCreate();
  auto* device = static_cast<GrPdev*>(GrPoolAlloc(pool, sizeof(GrPdev)));
  device->pool = pool;
  device->pageNumber = 1;
  ULONGLONG written = 0;
  GrStream* stream = &device->stream;
  stream->device = device;
  stream->outputModule = reinterpret_cast<HMODULE>(&written);
  stream->outputHandle = &written;
  stream->writeFunction = Sink;
  // The block a record of this size needs is kept across flushes, as a
  // page of many paths reuses its blocks: the run measures the encoding.
  stream->keepSpares = 1;
  GrStreamReset(stream);
  PATHOBJ* path = zwin::gdi::CreatePath(Curves());
  std::vector<BYTE> copy(GrPathReserveBytes(kCurves));

  double encodeSeconds = 0;
  double copySeconds = 0;
  size_t length = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    BYTE* record = GrEncodePath(device, path, GR_PATH_FILL_WINDING);
    auto t1 = std::chrono::steady_clock::now();
    if (record == nullptr) {
      state.SkipWithError("path record failed");
      break;
    }
    std::memcpy(&length, record + offsetof(PathRecord, length), 4);
    auto t2 = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), record, length);
    benchmark::ClobberMemory();
    auto t3 = std::chrono::steady_clock::now();
    if (!GrFlushStream(stream)) state.SkipWithError("flush failed");
    double encode = std::chrono::duration<double>(t1 - t0).count();
    encodeSeconds += encode;
    copySeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(encode);
  }
  benchmark::DoNotOptimize(copy.data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
  state.counters["vs_memcpy"] = copySeconds > 0 ? encodeSeconds / copySeconds : 0;
  EngDeletePath(path);
  GrPoolDestroy(pool);
}
BENCHMARK(BM_FilledBezierPath)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
