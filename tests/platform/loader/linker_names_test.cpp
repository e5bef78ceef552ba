// How modules are handed to the dynamic linker: one descriptor per file it
// maps, whatever the number of loads; a name another process can read; and
// the modules the linker cannot be handed that way refused with why.
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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

// The linker expands $ORIGIN in the name of a library a module needs as in
// a search path: it would look for /proc/<pid>/fd/libzlt_zdep.so, and the
// load would fail as a missing module with nothing said. The search-path
// line stays as it was.
TEST_F(LinkerNamesTest, AModuleNeedingALibraryFromItsOwnFolderIsRefusedWithWhy) {
  Install("zlt_needorigin.dll", u"C:\\Drivers\\zlt_needorigin.dll");
  Install("libzlt_zdep.so", u"C:\\Drivers\\libzlt_zdep.so");
  Install("zlt_origin.dll", u"C:\\Drivers\\zlt_origin.dll");
  // Up to the name, which for the search path goes on with the build tree's
  // folders, then the reason.
  const std::string why = "\" names its own folder ($ORIGIN), which modules mapped through /proc do not have\n";
  struct Case {
    const char16_t* path;
    std::string head;
    bool wholeName;
  } cases[] = {
      {u"C:\\Drivers\\zlt_needorigin.dll",
       "LoadLibrary: C:\\Drivers\\zlt_needorigin.dll is not loaded: its needed library \"$ORIGIN/libzlt_zdep.so", true},
      {u"C:\\Drivers\\zlt_origin.dll",
       "LoadLibrary: C:\\Drivers\\zlt_origin.dll is not loaded: its dependency search path \"$ORIGIN", false},
  };
  zwin::SetDebugOutputSink(&KeepDebugText);
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    g_debugText.clear();
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.path), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    if (c.wholeName) {
      EXPECT_EQ(g_debugText, c.head + why);
    } else {
      EXPECT_EQ(g_debugText.rfind(c.head, 0), 0u) << g_debugText;
      EXPECT_TRUE(g_debugText.size() >= why.size() &&
                  g_debugText.compare(g_debugText.size() - why.size(), why.size(), why) == 0)
          << g_debugText;
    }
  }
  EXPECT_FALSE(IsMapped("zlt_needorigin.dll"));
  EXPECT_FALSE(IsMapped("libzlt_zdep.so"));
  HMODULE data = LoadLibraryExW(u"C:\\Drivers\\zlt_needorigin.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(data, nullptr) << GetLastError();
  if (data) {
    EXPECT_TRUE(FreeLibrary(data));
  }
}

// A shared object of nothing but a dynamic section holding the entries
// given, then DT_STRTAB and DT_STRSZ; its strings in the one loaded segment.
std::vector<uint8_t> DynamicImage(const std::vector<zwin_internal::DependencyName>& entries) {
  std::string strings(1, '\0');
  std::vector<Elf64_Dyn> dyn;
  for (const zwin_internal::DependencyName& e : entries) {
    dyn.push_back({e.tag, {strings.size()}});
    strings += e.text + '\0';
  }
  const uint64_t dynAt = sizeof(Elf64_Ehdr) + 2 * sizeof(Elf64_Phdr);
  const uint64_t stringsAt = dynAt + (dyn.size() + 3) * sizeof(Elf64_Dyn);
  dyn.push_back({DT_STRTAB, {stringsAt}});
  dyn.push_back({DT_STRSZ, {strings.size()}});
  dyn.push_back({DT_NULL, {0}});
  const uint64_t size = stringsAt + strings.size();
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_phoff = sizeof(Elf64_Ehdr);
  eh.e_ehsize = sizeof(Elf64_Ehdr);
  eh.e_phentsize = sizeof(Elf64_Phdr);
  eh.e_phnum = 2;
  const Elf64_Phdr load{PT_LOAD, PF_R, 0, 0, 0, size, size, 0x1000};
  const Elf64_Phdr dynamic{PT_DYNAMIC, PF_R, dynAt, dynAt, dynAt, stringsAt - dynAt, stringsAt - dynAt, 8};
  std::vector<uint8_t> image(size);
  std::memcpy(image.data(), &eh, sizeof eh);
  std::memcpy(image.data() + sizeof eh, &load, sizeof load);
  std::memcpy(image.data() + sizeof eh + sizeof load, &dynamic, sizeof dynamic);
  std::memcpy(image.data() + dynAt, dyn.data(), dyn.size() * sizeof(Elf64_Dyn));
  std::memcpy(image.data() + stringsAt, strings.data(), strings.size());
  return image;
}

// Every entry the linker expands $ORIGIN in is read with its kind, in the
// order of the section; other string entries are not dependency names.
TEST(DependencySearchPathTest, EachEntryNamingADependencyIsReadWithItsKind) {
  using zwin_internal::DependencyName;
  struct Case {
    DependencyName entry;
    bool read;
    bool ownFolder;
  } cases[] = {
      {{DT_NEEDED, "$ORIGIN/libzdep.so"}, true, true},
      {{DT_NEEDED, "libzwin.so"}, true, false},
      {{DT_NEEDED, "${ORIGIN}/lib/libzdep.so"}, true, true},
      {{DT_AUXILIARY, "$ORIGIN/libaux.so"}, true, true},
      {{DT_AUXILIARY, "libaux.so"}, true, false},
      {{DT_FILTER, "${ORIGIN}/libfilter.so"}, true, true},
      {{DT_FILTER, "/usr/lib/libfilter.so"}, true, false},
      {{DT_RUNPATH, "$ORIGIN/../lib"}, true, true},
      {{DT_RPATH, "/opt/zelm/lib"}, true, false},
      {{DT_SONAME, "$ORIGIN/libself.so"}, false, true},
  };
  std::vector<DependencyName> all, read;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.text);
    const std::vector<uint8_t> image = DynamicImage({c.entry});
    EXPECT_EQ(zwin_internal::DependencyNames(image.data(), image.size()),
              c.read ? std::vector<DependencyName>{c.entry} : std::vector<DependencyName>{});
    EXPECT_EQ(zwin_internal::NamesOwnFolder(c.entry.text), c.ownFolder);
    all.push_back(c.entry);
    if (c.read) read.push_back(c.entry);
  }
  const std::vector<uint8_t> image = DynamicImage(all);
  EXPECT_EQ(zwin_internal::DependencyNames(image.data(), image.size()), read);
  // The fuzz corpus's module that needs libraries through its own folder.
  const std::string file = std::string(TESTS_LOADER_DIR) + "/../../../fuzz/corpus/module_resources/origin_needed.elf";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << file;
  EXPECT_EQ(zwin_internal::DependencyNames(fd), (std::vector<DependencyName>{{DT_NEEDED, "$ORIGIN/libzdep.so"},
                                                                             {DT_FILTER, "$ORIGIN/libfilter.so"},
                                                                             {DT_AUXILIARY, "${ORIGIN}/libaux.so"},
                                                                             {DT_NEEDED, "libc.so.6"}}));
  ::close(fd);
}

// A dependency name is read only from inside its image and its string
// table; no cut of an image reads past its end.
TEST(DependencySearchPathTest, NamesOutsideTheImageOrItsStringTableAreLeftOut) {
  using zwin_internal::DependencyName;
  const std::vector<uint8_t> image = DynamicImage({{DT_NEEDED, "$ORIGIN/libzdep.so"}, {DT_RUNPATH, "$ORIGIN"}});
  const uint64_t dynAt = sizeof(Elf64_Ehdr) + 2 * sizeof(Elf64_Phdr);
  auto entry = [&](std::vector<uint8_t>* bytes, unsigned n) {
    return reinterpret_cast<Elf64_Dyn*>(bytes->data() + dynAt + n * sizeof(Elf64_Dyn));
  };
  {
    SCOPED_TRACE("a name past the string table's end");
    std::vector<uint8_t> bytes = image;
    entry(&bytes, 0)->d_un.d_val = entry(&bytes, 3)->d_un.d_val;
    EXPECT_EQ(zwin_internal::DependencyNames(bytes.data(), bytes.size()),
              (std::vector<DependencyName>{{DT_RUNPATH, "$ORIGIN"}}));
  }
  {
    SCOPED_TRACE("a table that ends inside the last name");
    std::vector<uint8_t> bytes = image;
    entry(&bytes, 3)->d_un.d_val -= 1;
    EXPECT_EQ(zwin_internal::DependencyNames(bytes.data(), bytes.size()),
              (std::vector<DependencyName>{{DT_NEEDED, "$ORIGIN/libzdep.so"}}));
  }
  {
    SCOPED_TRACE("a table outside every loaded segment");
    std::vector<uint8_t> bytes = image;
    entry(&bytes, 2)->d_un.d_ptr = bytes.size();
    EXPECT_TRUE(zwin_internal::DependencyNames(bytes.data(), bytes.size()).empty());
  }
  {
    SCOPED_TRACE("a table longer than the file");
    std::vector<uint8_t> bytes = image;
    entry(&bytes, 3)->d_un.d_val = bytes.size();
    EXPECT_TRUE(zwin_internal::DependencyNames(bytes.data(), bytes.size()).empty());
  }
  for (size_t cut = 0; cut < image.size(); ++cut) {
    const std::vector<uint8_t> head(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_TRUE(zwin_internal::DependencyNames(head.data(), head.size()).empty()) << "cut at " << cut;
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
      {"$ORIGIN/libzdep.so", true}, {"lib$ORIGIN.so", true},  {"libzwin.so", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zwin_internal::NamesOwnFolder(c.path), c.ownFolder) << c.path;
  // Both kinds of entry, read through the segment that holds the strings.
  const std::string file = std::string(TESTS_LOADER_DIR) + "/../../../fuzz/corpus/module_resources/origin_runpath.elf";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << file;
  EXPECT_EQ(zwin_internal::DependencyNames(fd),
            (std::vector<zwin_internal::DependencyName>{{DT_RUNPATH, "$ORIGIN/../lib"}, {DT_RPATH, "/usr/lib/zelm"}}));
  ::close(fd);
}

// In a mount namespace whose /proc is empty: the load fails saying why,
// never as a missing or malformed file.
TEST_F(LinkerNamesTest, WithoutProcALoadFailsNamingTheCause) {
  ZELM_TEST_NEEDS(CanMakeNamespaces(), "no right to make a mount namespace (root, or CAP_SYS_ADMIN)");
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
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the image load was not refused with its cause; 2: no data-file load; "
                                        "77: no mount namespace, though this machine makes them";
}

}  // namespace
}  // namespace zwin_test
