// Building the sample model's image by compiling its text against loading
// the image from its cache file, both from a temporary machine root. The
// combined benchmarks report, each measured in one run: how many cache-file
// loads one compilation costs, how much faster the compiler is with the
// indexed lookups than with the scans they replaced, and how the compile time
// per kilobyte of a description several times the sample's size compares with the
// sample's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model/mdl_cache.h"
#include "model/mdl_compile.h"
#include "model/mdl_serialise.h"
#include "model/model_lookup.h"
#include "zelm/library_kind.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

// ---------------------------------------------------------------------------
// The reference: the lookups as linear scans in table order. The benchmark is
// linked with the library's identifier and symbol lookups wrapped
// (mdl_compile_vs_cache.wrap), so the compiler reaches these wrappers, which
// scan while g_scanLookups is set and otherwise call the library.

namespace {

bool g_scanLookups = false;

bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

const SymbolRecord* ScanSymbolByName(const char* name) {
  for (const SymbolTable* table : {&g_valueNameTable, &g_resourceNameTable}) {
    for (INT_PTR i = 0; i < table->count; ++i) {
      if (SameName(table->rows[i].name, name)) return &table->rows[i];
    }
  }
  return nullptr;
}

const SymbolRecord* ScanSymbolByValue(WORD item, WORD value) {
  for (const SymbolTable* table : {&g_valueNameTable, &g_resourceNameTable}) {
    for (INT_PTR i = 0; i < table->count; ++i) {
      const SymbolRecord& row = table->rows[i];
      if (row.item == item && static_cast<WORD>(row.value) == value) return &row;
    }
  }
  return nullptr;
}

const IdentifierRecord* ScanIdentifierByName(const char* name) {
  for (INT_PTR i = 0; i < g_identifierTable.count; ++i) {
    if (SameName(g_identifierTable.rows[i].name, name)) return &g_identifierTable.rows[i];
  }
  return nullptr;
}

const IdentifierRecord* ScanIdentifier(WORD identifier) {
  for (INT_PTR i = 0; i < g_identifierTable.count; ++i) {
    if (g_identifierTable.rows[i].identifier == identifier) return &g_identifierTable.rows[i];
  }
  return nullptr;
}

}  // namespace

// The linker's names of IdentifierFind, IdentifierFindByName,
// SymbolFindByValue and SymbolFindByName.
extern "C" {
const IdentifierRecord* __real__Z14IdentifierFindt(WORD identifier);
const IdentifierRecord* __real__Z20IdentifierFindByNamePKc(const char* name);
const SymbolRecord* __real__Z17SymbolFindByValuett(WORD item, WORD value);
const SymbolRecord* __real__Z16SymbolFindByNamePKc(const char* name);

const IdentifierRecord* __wrap__Z14IdentifierFindt(WORD identifier) {
  return g_scanLookups ? ScanIdentifier(identifier) : __real__Z14IdentifierFindt(identifier);
}
const IdentifierRecord* __wrap__Z20IdentifierFindByNamePKc(const char* name) {
  if (!g_scanLookups) return __real__Z20IdentifierFindByNamePKc(name);
  return name ? ScanIdentifierByName(name) : nullptr;
}
const SymbolRecord* __wrap__Z17SymbolFindByValuett(WORD item, WORD value) {
  return g_scanLookups ? ScanSymbolByValue(item, value) : __real__Z17SymbolFindByValuett(item, value);
}
const SymbolRecord* __wrap__Z16SymbolFindByNamePKc(const char* name) {
  if (!g_scanLookups) return __real__Z16SymbolFindByNamePKc(name);
  return name ? ScanSymbolByName(name) : nullptr;
}
}

namespace {

constexpr char16_t kDataFile[] = u"C:\\bench\\zelmdata.zmd";
constexpr char16_t kLargeDataFile[] = u"C:\\bench\\zelmlarge.zmd";

// The sample's statements again and again: in each copy the options are
// renamed to items the sample does not use, everywhere in the options' blocks
// and the rules, and the rules get new numbers and names; the exclusive table
// and the command groups come once, at the end. Multi-line values (tuples,
// lists, long conditions) come along with their statements.
std::string LargeDescription(const std::string& sample, int copies) {
  size_t options = sample.find("\n*OpenUI ");
  size_t rules = sample.find("\n*Judge ");
  size_t tail = sample.find("\n*Exclusive:");
  if (options == std::string::npos || rules == std::string::npos || tail == std::string::npos) std::abort();
  std::string head = sample.substr(0, options + 1);
  std::string optionText = sample.substr(options + 1, rules - options);
  std::string ruleText = sample.substr(rules + 1, tail - rules);
  const std::regex openUI(R"(^\*OpenUI \*(\S+):)", std::regex::multiline);
  const std::regex label(R"(^\*(Judge|Item|Action|Transact|AlertAction|Alert) (\d+)=(\w+):)", std::regex::multiline);
  std::vector<std::string> optionNames;
  // Options are described before the rules and after them.
  const std::string described = optionText + ruleText;
  for (std::sregex_iterator m(described.begin(), described.end(), openUI), end; m != end; ++m)
    optionNames.push_back((*m)[1]);
  std::vector<std::string> labels;
  int highest = 0;
  for (std::sregex_iterator m(ruleText.begin(), ruleText.end(), label), end; m != end; ++m) {
    labels.push_back((*m)[3]);
    highest = std::max(highest, std::stoi((*m)[2]));
  }
  // Each copy's rule numbers lie above every number of the one before.
  const int stride = (highest / 100 + 1) * 100;
  // Items of the model database that the sample does not name.
  std::vector<std::string> unused;
  for (INT_PTR i = 0; i < g_identifierTable.count; ++i) {
    const IdentifierRecord& row = g_identifierTable.rows[i];
    if (row.item && row.name && !std::strncmp(row.name, "ZVX_", 4) && sample.find(row.name) == std::string::npos)
      unused.push_back(row.name);
  }
  // Each copy renames every option to a name of its own: as many copies as
  // the database has names left for (the sample grows, the database less).
  if (optionNames.empty()) std::abort();
  copies = std::min<int>(copies, 1 + static_cast<int>(unused.size() / optionNames.size()));
  if (copies < 2) std::abort();
  size_t nextUnused = 0;
  std::string out = head + optionText + ruleText;
  for (int k = 1; k < copies; ++k) {
    std::string suffix = std::to_string(k + 1);
    // Statement by statement: the answers of alert actions keep naming the
    // controls of the sample's options.
    std::vector<std::pair<std::regex, std::string>> renames;
    for (const std::string& name : optionNames)
      renames.emplace_back(std::regex("(\\*Default|\\b)" + name + "\\b"), "$1" + unused[nextUnused++]);
    std::string source = optionText + ruleText;
    std::string text;
    for (size_t at = 0; at < source.size();) {
      size_t next = source.find("\n*", at);
      next = next == std::string::npos ? source.size() : next + 1;
      std::string statement = source.substr(at, next - at);
      if (statement.rfind("*AlertAction", 0) != 0) {
        for (const auto& [pattern, replacement] : renames) statement = std::regex_replace(statement, pattern, replacement);
      }
      text += statement;
      at = next;
    }
    for (const std::string& name : labels)
      text = std::regex_replace(text, std::regex("\\b" + name + "\\b"), name + "_" + suffix);
    // Rule numbers of copy k start at stride k.
    std::string numbered;
    auto last = text.cbegin();
    for (std::sregex_iterator m(text.begin(), text.end(), label), end; m != end; ++m) {
      numbered.append(last, (*m)[2].first);
      numbered += std::to_string(stride * k + std::stoi((*m)[2]));
      last = (*m)[2].second;
    }
    numbered.append(last, text.cend());
    out += numbered;
  }
  return out + sample.substr(tail + 1);
}

void WriteDataFile(const WCHAR* path, const std::string& text) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (file == INVALID_HANDLE_VALUE || !WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
    std::abort();
  CloseHandle(file);
}

void CountDiagnostic(void* user, const MdlDiagnostic*) { ++*static_cast<int*>(user); }

// Diagnostics of compiling the file.
int Diagnostics(const WCHAR* path) {
  int count = 0;
  MdlSetDiagnosticHook(CountDiagnostic, &count);
  ModelImage* image = MdlCompileToImage(nullptr, path, FALSE);
  MdlSetDiagnosticHook(nullptr, nullptr);
  if (!image) std::abort();
  MdlFree(image);
  return count;
}

struct BenchFiles {
  double sampleKb;
  double largeKb;
};

// The sample and the large description as data files of a machine root, the
// sample with its cache file beside it; set up once per process.
const BenchFiles& Files() {
  static const BenchFiles files = [] {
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
    WriteDataFile(kDataFile, sample);
    std::string large = LargeDescription(sample, 11);
    WriteDataFile(kLargeDataFile, large);
    // The large description says nothing the compiler would skip or refuse.
    if (Diagnostics(kLargeDataFile) != Diagnostics(kDataFile)) std::abort();
    // The first load compiles and writes the cache file.
    if (!MdlLoadForDataFile(nullptr, kDataFile)) std::abort();
    MdlFreeCache();
    return BenchFiles{sample.size() / 1024.0, large.size() / 1024.0};
  }();
  return files;
}

const WCHAR* DataFile() {
  Files();
  return kDataFile;
}

const WCHAR* LargeDataFile() {
  Files();
  return kLargeDataFile;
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

// Processor time between two readings, in seconds: the ratios below stay
// fair while other programs share the cores.
double CpuSeconds(std::clock_t from, std::clock_t to) { return static_cast<double>(to - from) / CLOCKS_PER_SEC; }

// Both in one run: "compile_per_load" is how many cache-file loads one
// compilation of the text costs, in processor time.
void BM_ImageCompileVsCacheRatio(benchmark::State& state) {
  const WCHAR* path = DataFile();
  double compile = 0;
  double load = 0;
  for (auto _ : state) {
    std::clock_t t0 = std::clock();
    ModelImage* compiled = Compile(path);
    std::clock_t t1 = std::clock();
    ModelImage* loaded = LoadCacheFile(path);
    std::clock_t t2 = std::clock();
    benchmark::DoNotOptimize(compiled);
    benchmark::DoNotOptimize(loaded);
    MdlFree(compiled);
    MdlFree(loaded);
    compile += CpuSeconds(t0, t1);
    load += CpuSeconds(t1, t2);
  }
  state.counters["compile_us"] = benchmark::Counter(compile * 1e6 / state.iterations());
  state.counters["load_us"] = benchmark::Counter(load * 1e6 / state.iterations());
  state.counters["compile_per_load"] = benchmark::Counter(load > 0 ? compile / load : 0);
}
BENCHMARK(BM_ImageCompileVsCacheRatio);

// The sample compiled with the scans, the reference of the indexed lookups.
void BM_ImageCompileScan(benchmark::State& state) {
  const WCHAR* path = DataFile();
  g_scanLookups = true;
  for (auto _ : state) {
    ModelImage* image = Compile(path);
    benchmark::DoNotOptimize(image);
    MdlFree(image);
  }
  g_scanLookups = false;
}
BENCHMARK(BM_ImageCompileScan);

// Both in one run: "scan_per_indexed" is how many indexed compilations of the
// sample one compilation with the scans costs.
void BM_ImageCompileScanVsIndexed(benchmark::State& state) {
  const WCHAR* path = DataFile();
  double scan = 0;
  double indexed = 0;
  for (auto _ : state) {
    g_scanLookups = true;
    std::clock_t t0 = std::clock();
    ModelImage* scanned = Compile(path);
    std::clock_t t1 = std::clock();
    g_scanLookups = false;
    ModelImage* compiled = Compile(path);
    std::clock_t t2 = std::clock();
    benchmark::DoNotOptimize(scanned);
    benchmark::DoNotOptimize(compiled);
    MdlFree(scanned);
    MdlFree(compiled);
    scan += CpuSeconds(t0, t1);
    indexed += CpuSeconds(t1, t2);
  }
  state.counters["scan_us"] = benchmark::Counter(scan * 1e6 / state.iterations());
  state.counters["indexed_us"] = benchmark::Counter(indexed * 1e6 / state.iterations());
  state.counters["scan_per_indexed"] = benchmark::Counter(indexed > 0 ? scan / indexed : 0);
}
BENCHMARK(BM_ImageCompileScanVsIndexed);

void BM_ImageCompileLarge(benchmark::State& state) {
  const WCHAR* path = LargeDataFile();
  for (auto _ : state) {
    ModelImage* image = Compile(path);
    benchmark::DoNotOptimize(image);
    MdlFree(image);
  }
}
BENCHMARK(BM_ImageCompileLarge);

// Both in one run: compile time per kilobyte of the sample and of the
// description ten times its size; "large_per_sample" is their ratio (1 when
// the time grows linearly with the text).
void BM_ImageCompileGrowth(benchmark::State& state) {
  const BenchFiles& files = Files();
  double sample = 0;
  double large = 0;
  for (auto _ : state) {
    std::clock_t t0 = std::clock();
    ModelImage* small = Compile(DataFile());
    std::clock_t t1 = std::clock();
    ModelImage* big = Compile(LargeDataFile());
    std::clock_t t2 = std::clock();
    benchmark::DoNotOptimize(small);
    benchmark::DoNotOptimize(big);
    MdlFree(small);
    MdlFree(big);
    sample += CpuSeconds(t0, t1);
    large += CpuSeconds(t1, t2);
  }
  double samplePerKb = sample * 1e6 / state.iterations() / files.sampleKb;
  double largePerKb = large * 1e6 / state.iterations() / files.largeKb;
  state.counters["sample_kb"] = benchmark::Counter(files.sampleKb);
  state.counters["large_kb"] = benchmark::Counter(files.largeKb);
  state.counters["sample_us_per_kb"] = benchmark::Counter(samplePerKb);
  state.counters["large_us_per_kb"] = benchmark::Counter(largePerKb);
  state.counters["large_per_sample"] = benchmark::Counter(samplePerKb > 0 ? largePerKb / samplePerKb : 0);
}
BENCHMARK(BM_ImageCompileGrowth);

}  // namespace
