// The name guard's cost across processes. OpensPerProcess: each of n
// processes opens, reads 4 KB of and closes 8 files in a folder of its own,
// all on one machine root, and the same n processes each on a root of its
// own, in the same run; `ratio` is one root's opens per second per process
// over own roots'. WaitBesideProfileWrite: the longest single open of a
// process that opens a file over and over while another process rewrites a
// 5 MB profile file, in another folder and in the profile's own folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/profile.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 8;
constexpr int kFileBytes = 4096;
constexpr auto kRunTime = std::chrono::milliseconds(400);

std::string NewRoot() {
  char tmpl[] = "/tmp/zelm-bench-guard-XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  return tmpl;
}

void RemoveTree(const std::string& path) {
  const std::string cmd = "rm -rf '" + path + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path.c_str());
}

std::u16string Folder(int i) { return u"C:\\bench" + std::u16string(1, static_cast<char16_t>(u'a' + i)); }

std::u16string FileIn(const std::u16string& folder, int j) {
  return folder + u"\\f" + std::u16string(1, static_cast<char16_t>(u'0' + j)) + u".bin";
}

void MakeFiles(const std::u16string& folder) {
  CreateDirectoryW(u"C:\\", nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  std::string bytes(kFileBytes, 'z');
  for (int j = 0; j < kFiles; ++j) {
    HANDLE h = CreateFileW(FileIn(folder, j).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) std::abort();
    DWORD put = 0;
    WriteFile(h, bytes.data(), kFileBytes, &put, nullptr);
    CloseHandle(h);
  }
}

// One open, a read of the whole file and a close; false when the open failed.
bool OpenReadClose(const std::u16string& name, char* buf) {
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  ReadFile(h, buf, kFileBytes, &got, nullptr);
  CloseHandle(h);
  return true;
}

struct Child {
  pid_t pid;
  int out;  // the child's result
};

// Starts a child that runs `body` once the parent writes to the start pipe,
// and writes its result (a double) back.
template <typename Body>
Child Spawn(int startRead, Body body) {
  int p[2];
  if (::pipe(p) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::close(p[0]);
    const double result = body(startRead);
    if (::write(p[1], &result, sizeof result) != sizeof result) ::_exit(1);
    ::_exit(0);
  }
  ::close(p[1]);
  return {pid, p[0]};
}

void WaitStart(int startRead) {
  char c;
  if (::read(startRead, &c, 1) != 1) ::_exit(1);
}

double Collect(const Child& c) {
  double v = -1;
  if (::read(c.out, &v, sizeof v) != sizeof v) v = -1;
  ::close(c.out);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  return v;
}

// Opens per second per process (the mean) of n processes, on one root or
// each on a root of its own. Negative when an open failed.
double OpensPerSecond(int n, bool oneRoot) {
  std::vector<std::string> roots;
  for (int i = 0; i < (oneRoot ? 1 : n); ++i) roots.push_back(NewRoot());
  int start[2];
  if (::pipe(start) != 0) std::abort();
  std::vector<Child> children;
  int ready[2];
  if (::pipe(ready) != 0) std::abort();
  for (int i = 0; i < n; ++i) {
    const std::string root = roots[oneRoot ? 0 : i];
    children.push_back(Spawn(start[0], [&, i, root](int startRead) -> double {
      ::close(start[1]);
      zwin::SetMachineRoot(root);
      const std::u16string folder = Folder(i);
      MakeFiles(folder);
      std::vector<std::u16string> names;
      for (int j = 0; j < kFiles; ++j) names.push_back(FileIn(folder, j));
      char buf[kFileBytes];
      if (::write(ready[1], "r", 1) != 1) ::_exit(1);
      WaitStart(startRead);
      long opens = 0;
      const Clock::time_point from = Clock::now();
      Clock::time_point now = from;
      while (now - from < kRunTime) {
        for (const auto& name : names) {
          if (!OpenReadClose(name, buf)) return -1;
          ++opens;
        }
        now = Clock::now();
      }
      return opens / std::chrono::duration<double>(now - from).count();
    }));
  }
  ::close(start[0]);
  ::close(ready[1]);
  for (int i = 0; i < n; ++i) {
    char c;
    if (::read(ready[0], &c, 1) != 1) std::abort();
  }
  ::close(ready[0]);
  if (::write(start[1], std::string(n, 's').data(), n) != n) std::abort();
  ::close(start[1]);
  double sum = 0;
  bool failed = false;
  for (const Child& c : children) {
    const double v = Collect(c);
    if (v < 0) failed = true;
    sum += v;
  }
  for (const auto& r : roots) RemoveTree(r);
  return failed ? -1 : sum / n;
}

void OpensPerProcess(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double shared = 0, own = 0;
  for (auto _ : state) {
    shared = OpensPerSecond(n, true);
    own = OpensPerSecond(n, false);
  }
  if (shared < 0 || own < 0) state.SkipWithError("an open failed");
  state.counters["one_root"] = shared;
  state.counters["own_roots"] = own;
  state.counters["ratio"] = own > 0 ? shared / own : 0;
}
BENCHMARK(OpensPerProcess)->Arg(1)->Arg(4)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

// The longest single open, in ms, of a process opening one file over and
// over until the writer is done with its writes.
void WaitBesideProfileWrite(benchmark::State& state) {
  constexpr size_t kProfileBytes = 5u << 20;
  constexpr int kWrites = 4;
  const std::string root = NewRoot();
  zwin::SetMachineRoot(root);
  CreateDirectoryW(u"C:\\", nullptr);
  CreateDirectoryW(u"C:\\prof", nullptr);
  MakeFiles(Folder(0));
  {
    // A profile of 5 MB: many sections of a few keys.
    std::string text;
    for (int s = 0; text.size() < kProfileBytes; ++s) {
      text += "[section" + std::to_string(s) + "]\r\n";
      for (int k = 0; k < 8; ++k) text += "key" + std::to_string(k) + "=a value of some length for the profile\r\n";
    }
    HANDLE h = CreateFileW(u"C:\\prof\\big.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) std::abort();
    DWORD put = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
    CloseHandle(h);
  }
  const std::u16string near = u"C:\\prof\\near.bin";
  {
    HANDLE h = CreateFileW(near.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
  }
  double otherFolder = 0, sameFolder = 0, writeMs = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      const std::u16string target = pass == 0 ? FileIn(Folder(0), 0) : near;
      int start[2], done[2];
      if (::pipe(start) != 0 || ::pipe(done) != 0) std::abort();
      // The opener runs until the writer's pipe closes.
      Child opener = Spawn(start[0], [&](int startRead) -> double {
        ::close(start[1]);
        ::close(done[1]);
        ::fcntl(done[0], F_SETFL, O_NONBLOCK);
        char buf[kFileBytes];
        WaitStart(startRead);
        double longest = 0;
        for (;;) {
          const Clock::time_point t = Clock::now();
          if (!OpenReadClose(target, buf)) return -1.0 - GetLastError();
          longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t).count());
          char c;
          if (::read(done[0], &c, 1) == 0) break;  // the writer is done
        }
        return longest;
      });
      Child writer = Spawn(start[0], [&](int startRead) -> double {
        ::close(start[1]);
        ::close(done[0]);
        WaitStart(startRead);
        const Clock::time_point t = Clock::now();
        for (int i = 0; i < kWrites; ++i) {
          const std::u16string value = u"written " + std::u16string(1, static_cast<char16_t>(u'0' + i));
          if (!WritePrivateProfileStringW(u"section7", u"key3", value.c_str(), u"C:\\prof\\big.ini")) return -1.0 - GetLastError();
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count() / kWrites;
      });
      ::close(start[0]);
      ::close(done[0]);
      ::close(done[1]);
      if (::write(start[1], "ss", 2) != 2) std::abort();
      ::close(start[1]);
      const double w = Collect(writer);
      const double longest = Collect(opener);
      if (w < 0 || longest < 0) {
        std::fprintf(stderr, "pass %d: writer %.0f, opener %.0f\n", pass, w, longest);
        state.SkipWithError("a write or an open failed");
      }
      (pass == 0 ? otherFolder : sameFolder) = longest;
      writeMs = std::max(writeMs, w);
    }
  }
  state.counters["longest_open_ms_other_folder"] = otherFolder;
  state.counters["longest_open_ms_same_folder"] = sameFolder;
  state.counters["write_ms"] = writeMs;
  RemoveTree(root);
}
BENCHMARK(WaitBesideProfileWrite)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
