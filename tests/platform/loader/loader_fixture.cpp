/*
 * Implements the loader fixture. SetUp writes the address of events_ in hex into ZLT_EVENTS, and
 * TearDown checks that no module stayed loaded before clearing that variable. The helpers install
 * modules, read module file names and look for mappings in /proc/self/maps.
 */
#include "loader_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace zwin_test {

void LoaderTest::SetUp() {
  MachineTest::SetUp();
  events_ = ZltEvents{};
  char text[32];
  // Plain hex without a 0x prefix, for example an address of 0x7ffd1230 becomes "7ffd1230".
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&events_)));
  setenv("ZLT_EVENTS", text, 1);
}

void LoaderTest::TearDown() {
  EXPECT_EQ(zwin::test::LoadedModuleCount(), 0) << "a test left modules loaded";
  unsetenv("ZLT_EVENTS");
  MachineTest::TearDown();
}

void LoaderTest::Install(const char* builtName, const std::u16string& windowsPath) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule(builtName, windowsPath.c_str()))
      << builtName << " from " << zwin::test::BuiltModulePath(builtName);
}

std::u16string LoaderTest::FileNameOf(HMODULE h) {
  WCHAR buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
  // A result of MAX_PATH means the name was cut short, so it counts as failure.
  return n && n < MAX_PATH ? std::u16string(buf, n) : std::u16string();
}

bool LoaderTest::IsMapped(const std::string& fileName) const {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(Root()) == std::string::npos) continue;
    // Matches only at the end of the line, where maps puts the mapped path.
    if (line.size() >= fileName.size() && line.compare(line.size() - fileName.size(), fileName.size(), fileName) == 0)
      return true;
  }
  return false;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  // Non-ASCII units become '?'.
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string UpperCase(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

}  // namespace zwin_test
