// Baseline of the machine: copying a page-sized buffer. Other benchmarks
// report their speed as a ratio against a baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

static void BM_MemcpyBaseline(benchmark::State& state) {
  std::vector<char> src(static_cast<size_t>(state.range(0)), 'x');
  std::vector<char> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MemcpyBaseline)->Arg(4096)->Arg(1 << 20);
