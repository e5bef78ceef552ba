// Reads and writes of the sample printer's settings ini through the profile
// functions, against a plain read of the file's bytes in the same run. The
// profile layer keeps a parsed file while it does not change; for a short
// while after a change it reads the bytes again and compares them, so a
// write followed by reads is measured on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sample_printer.h"
#include "settings/names.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture {
  std::u16string path;
  std::vector<std::pair<std::u16string, std::u16string>> keys;  // section, key
  std::vector<char> bytes;
  std::u16string writeSection;
  unsigned writes = 0;
};

// The strings of a double-NUL-terminated list.
std::vector<std::u16string> Strings(const std::vector<WCHAR>& list, DWORD used) {
  std::vector<std::u16string> out;
  for (DWORD i = 0; i < used && list[i];) {
    out.emplace_back(&list[i]);
    i += static_cast<DWORD>(out.back().size()) + 1;
  }
  return out;
}

// The kept file is taken only once the file's change times lie far enough
// behind: a setup that ends just after a write waits for that.
void LetTheLastChangeSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(80)); }

Fixture& Setup() {
  static Fixture fixture = [] {
    Fixture f;
    HANDLE printer = BenchSamplePrinter("settings-ini", {true, true, true});
    WCHAR path[260] = {};
    if (!UserIniPathByHandle(path, 0, printer)) std::abort();
    f.path = path;
    std::vector<WCHAR> list(1 << 16);
    const DWORD got = GetPrivateProfileSectionNamesW(list.data(), static_cast<DWORD>(list.size()), f.path.c_str());
    for (const std::u16string& section : Strings(list, got)) {
      std::vector<WCHAR> names(1 << 16);
      const DWORD n = GetPrivateProfileStringW(section.c_str(), nullptr, u"", names.data(),
                                               static_cast<DWORD>(names.size()), f.path.c_str());
      for (const std::u16string& key : Strings(names, n)) f.keys.emplace_back(section, key);
    }
    if (f.keys.empty()) std::abort();
    f.writeSection = f.keys.front().first;
    f.bytes.resize(1 << 20);
    LetTheLastChangeSettle();
    return f;
  }();
  return fixture;
}

DWORD PlainRead(Fixture& f) {
  HANDLE file = CreateFileW(f.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD read = 0;
  if (!ReadFile(file, f.bytes.data(), static_cast<DWORD>(f.bytes.size()), &read, nullptr)) std::abort();
  CloseHandle(file);
  return read;
}

// Every key of the file, as a settings read asks them.
DWORD ReadEveryKey(const Fixture& f) {
  WCHAR value[1024];
  DWORD total = 0;
  for (const auto& [section, key] : f.keys)
    total += GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", value, 1024, f.path.c_str());
  return total;
}

// One key of the file's first section takes a new value each time.
void WriteOneKey(Fixture& f) {
  const std::u16string value = ++f.writes % 2 ? u"1" : u"0";
  if (!WritePrivateProfileStringW(f.writeSection.c_str(), u"BenchStamp", value.c_str(), f.path.c_str())) std::abort();
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Both in one run: "key_per_plain_read" is how many plain reads of the whole
// file one key read costs, "every_key_per_plain_read" the same for all keys.
void BM_ReadEveryKeyRatio(benchmark::State& state) {
  Fixture& f = Setup();
  double plain = 0, keys = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(PlainRead(f));
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(ReadEveryKey(f));
    const auto t2 = Clock::now();
    plain += Seconds(t0, t1);
    keys += Seconds(t1, t2);
  }
  const double n = static_cast<double>(f.keys.size());
  state.counters["keys"] = benchmark::Counter(n);
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(PlainRead(f)));
  state.counters["plain_read_us"] = benchmark::Counter(plain * 1e6 / state.iterations());
  state.counters["every_key_us"] = benchmark::Counter(keys * 1e6 / state.iterations());
  state.counters["key_per_plain_read"] = benchmark::Counter(plain > 0 ? keys / n / plain : 0);
  state.counters["every_key_per_plain_read"] = benchmark::Counter(plain > 0 ? keys / plain : 0);
}
BENCHMARK(BM_ReadEveryKeyRatio)->Unit(benchmark::kMicrosecond);

// After the read-only cases, as each write leaves the file just changed.
// In one run: "write_per_plain_read" is how many plain reads one key write
// costs, "reads_after_write_per_plain_read" the reads of every key that
// follow it, "reads_after_write_per_kept_reads" those reads against the same
// reads of a file that has not changed lately.
void BM_WriteThenReadRatio(benchmark::State& state) {
  Fixture& f = Setup();
  // The same reads of the file before any write, measured once.
  static const double kept = [&f] {
    ReadEveryKey(f);
    const int rounds = 20;
    const auto k0 = Clock::now();
    for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(ReadEveryKey(f));
    return Seconds(k0, Clock::now()) / rounds;
  }();
  double plain = 0, write = 0, after = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(PlainRead(f));
    const auto t1 = Clock::now();
    WriteOneKey(f);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(ReadEveryKey(f));
    const auto t3 = Clock::now();
    plain += Seconds(t0, t1);
    write += Seconds(t1, t2);
    after += Seconds(t2, t3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_read_us"] = benchmark::Counter(plain * 1e6 / n);
  state.counters["write_us"] = benchmark::Counter(write * 1e6 / n);
  state.counters["reads_after_write_us"] = benchmark::Counter(after * 1e6 / n);
  state.counters["write_per_plain_read"] = benchmark::Counter(plain > 0 ? write / plain : 0);
  state.counters["reads_after_write_per_plain_read"] = benchmark::Counter(plain > 0 ? after / plain : 0);
  state.counters["reads_after_write_per_kept_reads"] = benchmark::Counter(kept > 0 ? after / n / kept : 0);
}
BENCHMARK(BM_WriteThenReadRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
