// One exclusion step: ExcUpdateCommand with propagation plus
// ExcGetCommandChange, alternating two values of a command whose change
// list is not empty, measured in one run against
//   - the same two values written by one plain ItemSet each
//     (update_per_item_write),
//   - the same step on the sample base made tenfold, each line ten times
//     (update_10x_per_1x),
//   - and the list, diff and merge work alone on both bases
//     (lists_10x_per_1x).
// Linear text work keeps both tenfold ratios at about 10 or below.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "exclusion/exc_interface.h"
#include "exclusion/exc_text.h"
#include "print_host.h"
#include "sample_printer.h"
#include "settings/item_access.h"

// The sample printer's command base, beside the sample model description.
constexpr char kSampleBaseName[] = "zelmexc-base.txt";

namespace {

constexpr char kLineOn[] = "@PJL SET DUPLEX = ON \r\n";
constexpr char kLineOff[] = "@PJL SET DUPLEX = OFF \r\n";
constexpr WORD kItemDuplex = 58;

void Install() {
  static bool done = (BenchInstallSample("exc"), true);
  (void)done;
}

std::string SampleBase() {
  std::ifstream in(std::filesystem::path(ZELM_SAMPLE_FILE).parent_path() / kSampleBaseName, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  if (all.str().empty()) std::abort();
  return all.str();
}

std::string Tenfold(const std::string& base) {
  std::string out;
  std::istringstream lines(base);
  for (std::string line; std::getline(lines, line);)
    for (int i = 0; i < 10; ++i) out += line + "\n";
  return out;
}

ExclusionHandle* Open(const std::string& base) {
  ExclusionHandle* handle = ExcGetExclusive("ZELM Sample");
  if (!handle || ExcSetCommandBase(handle, base.c_str(), nullptr) < 0) std::abort();
  return handle;
}

void Step(ExclusionHandle* handle, const char* line) {
  int size = 0;
  if (ExcUpdateCommand(handle, line, &size) < 0) std::abort();
  static char buffer[1 << 16];
  if (ExcGetCommandChange(handle, sizeof buffer, buffer, &size) != 0) std::abort();
}

void Lists(ExclusionHandle* handle) {
  TextBuffer list{}, diff{}, merged{};
  if (TextBufferInit(&list) || TextBufferInit(&diff) || TextBufferInit(&merged)) std::abort();
  ExcBuildCommandList(&list, handle);
  ExcDiffCommandLists(&diff, handle->base, list.data, kLineOn);
  ExcMergeChange(&merged, handle, handle->base, list.data, kLineOn);
  benchmark::DoNotOptimize(merged.length);
  TextBufferFree(&list);
  TextBufferFree(&diff);
  TextBufferFree(&merged);
}

void BM_ExcUpdate(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Install();
  const std::string base = SampleBase();
  ExclusionHandle* one = Open(base);
  ExclusionHandle* ten = Open(Tenfold(base));
  double update = 0, write = 0, update10 = 0, lists = 0, lists10 = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Step(one, kLineOn);
    Step(one, kLineOff);
    auto t1 = Clock::now();
    ItemSet(one->context, kItemDuplex, 1);
    ItemSet(one->context, kItemDuplex, 0);
    auto t2 = Clock::now();
    Step(ten, kLineOn);
    Step(ten, kLineOff);
    auto t3 = Clock::now();
    Lists(one);
    auto t4 = Clock::now();
    Lists(ten);
    auto t5 = Clock::now();
    update += std::chrono::duration<double>(t1 - t0).count();
    write += std::chrono::duration<double>(t2 - t1).count();
    update10 += std::chrono::duration<double>(t3 - t2).count();
    lists += std::chrono::duration<double>(t4 - t3).count();
    lists10 += std::chrono::duration<double>(t5 - t4).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["update_us"] = benchmark::Counter(update * 1e6 / n / 2);
  state.counters["update_per_item_write"] = benchmark::Counter(write > 0 ? update / write : 0);
  state.counters["update_10x_per_1x"] = benchmark::Counter(update > 0 ? update10 / update : 0);
  state.counters["lists_10x_per_1x"] = benchmark::Counter(lists > 0 ? lists10 / lists : 0);
  ExcFreeExclusive(one);
  ExcFreeExclusive(ten);
}
BENCHMARK(BM_ExcUpdate)->Iterations(200);

}  // namespace
