// How modules are handed to the dynamic linker: one descriptor per file it
// maps, whatever the number of loads; a name another process can read; and
// the modules the linker cannot be handed that way refused with why.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "loader_fixture.h"
#include "resource/elf_search_path.h"
#include "support/needs.h"

namespace zwin_test {
namespace {

using AddFn = int (*)(int, int);

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

std::string g_debugText;
void KeepDebugText(const char* text) { g_debugText += text; }

class LinkerNamesTest : public LoaderTest {
 protected:
  void TearDown() override {
    zwin::SetDebugOutputSink(nullptr);
    unsetenv("ZWIN_KEEP_MODULES");
    LoaderTest::TearDown();
  }
};

// A module the linker keeps mapped after its last FreeLibrary is handed to
// it again through the descriptor it knows the module by, never a new one.
TEST_F(LinkerNamesTest, LoadsOfAFileThatStaysMappedShareOneDescriptor) {
  Install("zlt_basic.dll", u"C:\\Drivers\\kept.dll");
  Install("zlt_twin.dll", u"C:\\Drivers\\other.dll");
  setenv("ZWIN_KEEP_MODULES", "1", 1);
  const int before = OpenDescriptors();
  int afterFirst = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    for (const char16_t* name : {u"C:\\Drivers\\kept.dll", u"C:\\DRIVERS\\KEPT.DLL", u"C:\\Drivers\\other.dll"}) {
      HMODULE h = LoadLibraryW(name);
      ASSERT_NE(h, nullptr) << GetLastError();
      auto add = Bind<AddFn>(h, "ZltAdd");
      ASSERT_NE(add, nullptr);
      EXPECT_EQ(add(40, 2), 42);
      EXPECT_TRUE(FreeLibrary(h));
    }
    if (round == 0) afterFirst = OpenDescriptors();
  }
  EXPECT_LE(afterFirst, before + 2) << "one descriptor a file";
  EXPECT_EQ(OpenDescriptors(), afterFirst) << "descriptors grew with the loads";
}

// A symbolizer or debugger reads the module by the name the linker has for
// it, in its own process.
TEST_F(LinkerNamesTest, AnotherProcessReadsTheModuleByItsLinkerName) {
  Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  HMODULE h = LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  Dl_info info{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(Bind<AddFn>(h, "ZltAdd")), &info), 0);
  ASSERT_NE(info.dli_fname, nullptr);
  const std::string command = "cmp -s '" + std::string(info.dli_fname) + "' '" +
                              zwin::test::BuiltModulePath("zlt_basic.dll") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << info.dli_fname << " names another file in another process";
  EXPECT_TRUE(FreeLibrary(h));
}

// The linker would take the descriptor's folder in /proc for $ORIGIN and
// then bind whatever library of that name it finds elsewhere.
TEST_F(LinkerNamesTest, AModuleSearchingItsOwnFolderIsRefusedWithWhy) {
  Install("zlt_origin.dll", u"C:\\Drivers\\zlt_origin.dll");
  zwin::SetDebugOutputSink(&KeepDebugText);
  g_debugText.clear();
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\zlt_origin.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_NE(g_debugText.find("C:\\Drivers\\zlt_origin.dll"), std::string::npos) << g_debugText;
  EXPECT_NE(g_debugText.find("$ORIGIN"), std::string::npos) << g_debugText;
  // Nothing of it runs as a data file, so that still loads.
  HMODULE data = LoadLibraryExW(u"C:\\Drivers\\zlt_origin.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(data, nullptr) << GetLastError();
  if (data) {
    EXPECT_TRUE(FreeLibrary(data));
  }
}

TEST(DependencySearchPathTest, OnlyTheOwnFolderCounts) {
  struct Case {
    const char* path;
    bool ownFolder;
  } cases[] = {
      {"$ORIGIN", true},          {"${ORIGIN}/lib", true},   {"/opt/x:$ORIGIN/../lib", true},
      {"$ORIGINAL/lib", false},   {"/usr/lib/$LIB", false},  {"", false},
      {"ORIGIN", false},          {"$ORIGIN_X", false},      {"${ORIGIN", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zwin_internal::NamesOwnFolder(c.path), c.ownFolder) << c.path;
  // Both kinds of entry, read through the segment that holds the strings.
  const std::string file = std::string(TESTS_LOADER_DIR) + "/../../../fuzz/corpus/module_resources/origin_runpath.elf";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << file;
  EXPECT_EQ(zwin_internal::DependencySearchPaths(fd), (std::vector<std::string>{"$ORIGIN/../lib", "/usr/lib/zelm"}));
  ::close(fd);
}

// In a mount namespace whose /proc is empty: the load fails saying why,
// never as a missing or malformed file.
TEST_F(LinkerNamesTest, WithoutProcALoadFailsNamingTheCause) {
  Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      ::_exit(77);
    zwin::SetDebugOutputSink(&KeepDebugText);
    g_debugText.clear();
    SetLastError(0);
    const bool refused = LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll") == nullptr &&
                         GetLastError() == static_cast<DWORD>(ERROR_NOT_SUPPORTED) &&
                         g_debugText.find("/proc") != std::string::npos;
    HMODULE data = LoadLibraryExW(u"C:\\Drivers\\zlt_basic.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ::_exit(!refused ? 1 : !data ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ZELM_TEST_NEEDS(WEXITSTATUS(status) != 77, "no right to make a mount namespace (root, or CAP_SYS_ADMIN)");
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the image load was not refused with its cause; 2: no data-file load";
}

}  // namespace
}  // namespace zwin_test
