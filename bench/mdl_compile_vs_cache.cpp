// Building the sample model's image by compiling its text against loading
// the image from its cache file, both from a temporary machine root. The
// combined benchmark reports how many cache-file loads one compilation costs,
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/mdl_cache.h"
#include "model/mdl_compile.h"
#include "model/mdl_serialise.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

constexpr char16_t kDataFile[] = u"C:\\bench\\zelmdata.zmd";

// The sample as the data file of a machine root, with its cache file beside
// it; set up once per process.
const WCHAR* DataFile() {
  static bool ready = [] {
    std::string root = (std::filesystem::temp_directory_path() / "zelm-bench-image-XXXXXX").string();
    if (!mkdtemp(root.data())) std::abort();
    zwin::SetMachineRoot(root);
    static std::string removeAtExit = root;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
    std::ifstream in(ZELM_SAMPLE_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string sample = text.str();
    if (sample.empty() || !CreateDirectoryW(u"C:\\bench", nullptr)) std::abort();
    HANDLE file = CreateFileW(kDataFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE || !WriteFile(file, sample.data(), static_cast<DWORD>(sample.size()), &written, nullptr))
      std::abort();
    CloseHandle(file);
    // The first load compiles and writes the cache file.
    if (!MdlLoadForDataFile(nullptr, kDataFile)) std::abort();
    MdlFreeCache();
    return true;
  }();
  (void)ready;
  return kDataFile;
}

ModelImage* Compile(const WCHAR* path) { return MdlCompileToImage(nullptr, path, FALSE); }

ModelImage* LoadCacheFile(const WCHAR* path) {
  ModelImage* image = MdlLoadCacheFile(path);
  if (!image || !MdlRelocateImage(image)) std::abort();
  return image;
}

void BM_ImageCompile(benchmark::State& state) {
  const WCHAR* path = DataFile();
  for (auto _ : state) {
    ModelImage* image = Compile(path);
    benchmark::DoNotOptimize(image);
    MdlFree(image);
  }
}
BENCHMARK(BM_ImageCompile);

void BM_ImageLoadCacheFile(benchmark::State& state) {
  const WCHAR* path = DataFile();
  for (auto _ : state) {
    ModelImage* image = LoadCacheFile(path);
    benchmark::DoNotOptimize(image);
    MdlFree(image);
  }
}
BENCHMARK(BM_ImageLoadCacheFile);

// The validating relocation alone, on a copy of the cache file's bytes.
void BM_ImageRelocate(benchmark::State& state) {
  ModelImage* bytes = MdlLoadCacheFile(DataFile());
  if (!bytes) std::abort();
  DWORD size = bytes->header.totalSize;
  auto* image = static_cast<ModelImage*>(MdlAlloc(size));
  for (auto _ : state) {
    std::memcpy(image, bytes, size);
    if (!MdlRelocateImage(image)) std::abort();
    benchmark::DoNotOptimize(image);
  }
  MdlFree(image);
  MdlFree(bytes);
}
BENCHMARK(BM_ImageRelocate);

// Both in one run: "compile_per_load" is how many cache-file loads one
// compilation of the text costs.
void BM_ImageCompileVsCacheRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const WCHAR* path = DataFile();
  double compile = 0;
  double load = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ModelImage* compiled = Compile(path);
    auto t1 = Clock::now();
    ModelImage* loaded = LoadCacheFile(path);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(compiled);
    benchmark::DoNotOptimize(loaded);
    MdlFree(compiled);
    MdlFree(loaded);
    compile += std::chrono::duration<double>(t1 - t0).count();
    load += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["compile_us"] = benchmark::Counter(compile * 1e6 / state.iterations());
  state.counters["load_us"] = benchmark::Counter(load * 1e6 / state.iterations());
  state.counters["compile_per_load"] = benchmark::Counter(load > 0 ? compile / load : 0);
}
BENCHMARK(BM_ImageCompileVsCacheRatio);

}  // namespace
