// Modules are reached, read and mapped only beneath the machine root, and
// the system folder's stand-ins are put only there.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "loader_fixture.h"
#include "zwin/files.h"
#include "zwin/version.h"

namespace zwin_test {
namespace {

using AddFn = int (*)(int, int);

// The names in a host folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the process maps any file under a host folder.
bool MapsFrom(const std::string& folder) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(folder + "/") != std::string::npos) return true;
  return false;
}

int OpenDescriptors() { return static_cast<int>(NamesIn("/proc/self/fd").size()); }

// The error CreateFileW gives for reading a file.
DWORD OpenError(const char16_t* name) {
  HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

class BeneathRootTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    outside_ = MakeTempFolder("zlt-outside-");
    ASSERT_FALSE(outside_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(outside_, ec);
    LoaderTest::TearDown();
  }
  std::string outside_;  // a folder beside the machine root
};

// Swaps a folder with a link beside it once, at the first look of a file
// call (after the name was mapped), as a process outside the platform may.
struct OneSwap {
  std::string folder, link;
  bool armed = false;
};
OneSwap g_swap;

void SwapAtFirstLook(const char* step) {
  if (!g_swap.armed || std::string(step) != "checked") return;
  g_swap.armed = false;
  ::renameat2(AT_FDCWD, g_swap.folder.c_str(), AT_FDCWD, g_swap.link.c_str(), RENAME_EXCHANGE);
}

TEST_F(BeneathRootTest, LinksOutOfTheRootFailAsFileCallsDo) {
  const std::string module = outside_ + "/zlt_basic.dll";
  std::filesystem::copy_file(zwin::test::BuiltModulePath("zlt_basic.dll"), module);
  Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  const std::string drivers = Root() + "/c/Drivers";
  ASSERT_EQ(0, ::symlink(module.c_str(), (drivers + "/linked.dll").c_str()));
  ASSERT_EQ(0, ::symlink(outside_.c_str(), (drivers + ".swap").c_str()));
  zwin::test::SetHostImageName(u"C:\\Drivers\\host.exe");
  zwin::test::SetFileStepHook(&SwapAtFirstLook);
  g_swap.folder = drivers;
  g_swap.link = drivers + ".swap";
  struct Case {
    const char16_t* name;
    DWORD flags;
    bool swapFolder;  // the folder is a link out by the time the file is opened
  } cases[] = {
      {u"C:\\Drivers\\linked.dll", 0, false},
      {u"C:\\Drivers\\linked.dll", LOAD_LIBRARY_AS_DATAFILE, false},
      {u"C:\\Drivers\\zlt_basic.dll", 0, true},
      {u"zlt_basic", 0, true},  // the application folder, first in the search
      {u"C:\\Drivers\\zlt_basic.dll", LOAD_LIBRARY_AS_IMAGE_RESOURCE, true},
  };
  // Each call meets the folder as the case says; it is put back after.
  auto call = [&](bool swap, const std::function<DWORD()>& body) {
    g_swap.armed = swap;
    const DWORD e = body();
    g_swap.armed = false;
    struct stat st;
    if (::lstat(drivers.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      ::renameat2(AT_FDCWD, g_swap.folder.c_str(), AT_FDCWD, g_swap.link.c_str(), RENAME_EXCHANGE);
    return e;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name) + " flags " + std::to_string(c.flags));
    const DWORD expected = ERROR_ACCESS_DENIED;
    if (!c.swapFolder) {
      EXPECT_EQ(OpenError(c.name), expected);
    }
    EXPECT_EQ(call(c.swapFolder,
                   [&] {
                     SetLastError(0);
                     return LoadLibraryExW(c.name, nullptr, c.flags) ? ERROR_SUCCESS : GetLastError();
                   }),
              expected);
    EXPECT_EQ(call(c.swapFolder,
                   [&] {
                     SetLastError(0);
                     DWORD handle = 0;
                     return GetFileVersionInfoSizeW(c.name, &handle) ? ERROR_SUCCESS : GetLastError();
                   }),
              expected)
        << "the version resource was read outside";
  }
  zwin::test::SetFileStepHook(nullptr);
  zwin::test::SetHostImageName(u"");
  EXPECT_EQ(events_.attach, 0);
  EXPECT_FALSE(MapsFrom(outside_));

  // Links inside the root are followed by the stand-in.
  ASSERT_EQ(0, ::symlink(drivers.c_str(), (Root() + "/c/Inside").c_str()));
  ASSERT_EQ(0, ::symlink("zlt_basic.dll", (drivers + "/alias.dll").c_str()));
  for (const char16_t* name : {u"C:\\Inside\\zlt_basic.dll", u"C:\\Drivers\\alias.dll"}) {
    HMODULE h = LoadLibraryW(name);
    ASSERT_NE(h, nullptr) << Narrow(name) << " " << GetLastError();
    EXPECT_EQ(reinterpret_cast<AddFn>(reinterpret_cast<void (*)()>(GetProcAddress(h, "ZltAdd")))(40, 2), 42);
    EXPECT_TRUE(FreeLibrary(h));
  }
}

// The dynamic linker knows a module by its descriptor's name and matches a
// name before it opens anything: a later module must never be handed a
// freed module that stayed mapped under the number it now has. One that is
// unmapped gives its descriptor back.
TEST_F(BeneathRootTest, AModuleLoadedAfterAnotherIsFreedIsItsOwn) {
  Install("zlt_plain.dll", u"C:\\Drivers\\first.dll");
  Install("zlt_basic.dll", u"C:\\Drivers\\second.dll");
  Install("zlt_twin.dll", u"C:\\Drivers\\third.dll");
  struct Case {
    bool keepMapped;  // ZWIN_KEEP_MODULES
    const char16_t* first;
  } cases[] = {
      {false, u"C:\\Drivers\\first.dll"}, {true, u"C:\\Drivers\\first.dll"}, {true, u"C:\\Drivers\\third.dll"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.first) + (c.keepMapped ? " kept mapped" : ""));
    if (c.keepMapped) setenv("ZWIN_KEEP_MODULES", "1", 1);
    const int before = OpenDescriptors();
    HMODULE first = LoadLibraryW(c.first);
    ASSERT_NE(first, nullptr) << GetLastError();
    EXPECT_TRUE(FreeLibrary(first));
    unsetenv("ZWIN_KEEP_MODULES");
    if (!c.keepMapped) {
      EXPECT_EQ(OpenDescriptors(), before) << "an unmapped module kept its descriptor";
    }

    HMODULE second = LoadLibraryW(u"C:\\Drivers\\second.dll");
    ASSERT_NE(second, nullptr) << GetLastError();
    EXPECT_EQ(FileNameOf(second), u"C:\\Drivers\\second.dll");
    auto add = reinterpret_cast<AddFn>(reinterpret_cast<void (*)()>(GetProcAddress(second, "ZltAdd")));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_TRUE(FreeLibrary(second));
  }
}

TEST_F(BeneathRootTest, SystemModulesArePutOnlyBeneathTheRoot) {
  for (const char16_t* folder : {u"C:\\Windows", u"C:\\Windows\\System32", u"C:\\Drivers"})
    ASSERT_TRUE(CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  std::string sys;
  DWORD e = 0;
  ASSERT_TRUE(zwin::test::MapPath(u"C:\\Windows\\System32", &sys, &e));
  const std::vector<std::string> held = NamesIn(sys);
  ASSERT_EQ(std::find(held.begin(), held.end(), "UserEnv.dll"), held.end());

  // The system folder swapped for a link out of the root: not there.
  const std::string aside = sys + ".aside";
  ASSERT_EQ(0, ::rename(sys.c_str(), aside.c_str()));
  ASSERT_EQ(0, ::symlink(outside_.c_str(), sys.c_str()));
  for (const char16_t* name : {u"UserEnv.dll", u"C:\\Windows\\System32\\UserEnv.dll"}) {
    SCOPED_TRACE(Narrow(name));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  EXPECT_FALSE(zwin::test::InstallBuiltModule("UserEnv.dll", u"C:\\Windows\\System32\\UserEnv.dll"));
  EXPECT_EQ(NamesIn(outside_), std::vector<std::string>{});
  EXPECT_EQ(NamesIn(aside), held);
  ASSERT_EQ(0, ::unlink(sys.c_str()));
  ASSERT_EQ(0, ::rename(aside.c_str(), sys.c_str()));

  // A link planted in the folder at a name a temporary could take is never
  // written through; the module is put there under its own name alone, as a
  // file of its own.
  const std::string planted = "UserEnv.dll.install-" + std::to_string(::getpid());
  ASSERT_EQ(0, ::symlink((outside_ + "/written").c_str(), (sys + "/" + planted).c_str()));
  HMODULE h = LoadLibraryW(u"UserEnv.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_FALSE(MapsFrom(outside_));
  EXPECT_EQ(NamesIn(outside_), std::vector<std::string>{});
  std::vector<std::string> expected = held;
  expected.push_back("UserEnv.dll");
  expected.push_back(planted);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(sys), expected);
  struct stat st;
  ASSERT_EQ(0, ::lstat((sys + "/UserEnv.dll").c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));

  // A rename that fails (a folder holds the name) leaves no temporary.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Drivers\\taken.dll", nullptr));
  EXPECT_FALSE(zwin::test::InstallBuiltModule("zlt_plain.dll", u"C:\\Drivers\\taken.dll"));
  EXPECT_EQ(NamesIn(Root() + "/c/Drivers"), std::vector<std::string>{"taken.dll"});
}

}  // namespace
}  // namespace zwin_test
