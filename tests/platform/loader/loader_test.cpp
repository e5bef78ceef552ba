// LoadLibrary, the search order, exports by name and ordinal, DllMain and
// unloading.
#include <fstream>
#include <vector>

#include "loader_fixture.h"
#include "zwin/files.h"
#include "zwin/machine.h"

namespace zwin_test {
namespace {

using AddFn = int (*)(int, int);
using CountFn = int (*)();
using TextFn = const char* (*)();

// The system folder with its trailing backslash, so a file name can be appended directly; it is
// the second folder of the search order in BareNamesFollowTheSearchOrder.
const char16_t kSys[] = u"C:\\Windows\\System32\\";

TEST_F(LoaderTest, LoadsByPathAndBindsByNameAndOrdinal) {
  Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  // The folder and file name differ in case from the installed path, yet the load must succeed,
  // and FileNameOf must give back the spelling used at Install, not the one passed here.
  HMODULE h = LoadLibraryW(u"C:\\drivers\\ZLT_BASIC.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(FileNameOf(h), u"C:\\Drivers\\zlt_basic.dll");

  // Each row is a lookup by name, or by ordinal when name is null, and found says whether
  // GetProcAddress must return an address; ordinals 2 and 3 exist, while 1, 4 and 99 do not.
  struct Case {
    const char* name;  // null: by ordinal
    uintptr_t ordinal;
    bool found;
  } cases[] = {
      {"ZltAdd", 0, true},      {nullptr, 2, true},          {"ZltByNameOnly", 0, true},
      {nullptr, 4, false},      {nullptr, 99, false},        {nullptr, 1, false},
      {"Missing", 0, false},    {"malloc", 0, false},  // a symbol of a dependency
      {"GetLastError", 0, false},  // libzwin's, not the module's
      {"zltadd", 0, false},        // names keep their case
  };
  for (const Case& c : cases) {
    // Cleared first so each failing lookup is shown to set ERROR_PROC_NOT_FOUND itself rather than
    // leave an older error in place.
    SetLastError(0);
    // An ordinal is passed the Windows way, as a small integer cast to the string pointer type.
    LPCSTR name = c.name ? c.name : reinterpret_cast<LPCSTR>(c.ordinal);
    FARPROC p = GetProcAddress(h, name);
    SCOPED_TRACE(c.name ? c.name : std::to_string(c.ordinal));
    EXPECT_EQ(p != nullptr, c.found);
    if (!c.found) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
  }
  // Ordinal 2 and the name ZltAdd give the same address, so the call below computes 40 + 2 through
  // the ordinal.
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(2)), GetProcAddress(h, "ZltAdd"));
  EXPECT_EQ(Bind<AddFn>(h, reinterpret_cast<LPCSTR>(2))(40, 2), 42);
  // Ordinal 3 is ZltCounter; ProfileSwitchesMakeModulesAndExportsAbsent relies on this pairing
  // when it switches off the name and expects ordinal 3 to vanish too.
  EXPECT_EQ(Bind<CountFn>(h, reinterpret_cast<LPCSTR>(3)), Bind<CountFn>(h, "ZltCounter"));
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(LoaderTest, RefusesBadNamesHandlesAndFiles) {
  Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  // The host file behind the Windows path C:\Drivers\notamodule.dll, which the table below expects
  // to fail with ERROR_BAD_EXE_FORMAT.
  std::string host = Root() + "/c/Drivers/notamodule.dll";
  {
    // Scoped so the stream is flushed and closed before LoadLibraryW reads the file.
    std::ofstream text(host);
    text << "not an ELF file";
  }
  // Missing files, a missing folder and a folder given as a module all give ERROR_MOD_NOT_FOUND;
  // only an existing file that is not a module gives ERROR_BAD_EXE_FORMAT, and the empty name is a
  // parameter error.
  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {u"nope.dll", ERROR_MOD_NOT_FOUND},
      {u"nope", ERROR_MOD_NOT_FOUND},
      {u"C:\\Drivers\\nope.dll", ERROR_MOD_NOT_FOUND},
      {u"C:\\NoFolder\\zlt_basic.dll", ERROR_MOD_NOT_FOUND},
      {u"C:\\Drivers", ERROR_MOD_NOT_FOUND},
      {u"C:\\Drivers\\notamodule.dll", ERROR_BAD_EXE_FORMAT},
      {u"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name), nullptr) << Narrow(c.name);
    EXPECT_EQ(GetLastError(), c.error) << Narrow(c.name);
  }
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The second argument must be null; any other value, here 4, fails with ERROR_INVALID_PARAMETER
  // even for a loadable file.
  EXPECT_EQ(LoadLibraryExW(u"C:\\Drivers\\zlt_basic.dll", reinterpret_cast<HANDLE>(4), 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // An address no load ever returned; FreeLibrary and GetProcAddress must refuse it with
  // ERROR_MOD_NOT_FOUND.
  HMODULE bogus = reinterpret_cast<HMODULE>(0x1230);
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(bogus));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetProcAddress(bogus, "ZltAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // A null module makes GetProcAddress fail with ERROR_PROC_NOT_FOUND, unlike the bogus handle
  // above.
  EXPECT_EQ(GetProcAddress(nullptr, "ZltAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST_F(LoaderTest, BareNamesFollowTheSearchOrder) {
  // Folders, in search order; each case installs its module into some of
  // them and expects the first.
  const std::u16string folders[] = {u"C:\\App\\", kSys, u"C:\\Windows\\", u"C:\\Cur\\", u"C:\\P1\\",
                                    u"C:\\P2\\"};
  // The host image folder, C:\App, is searched first, so it must be set before any bare-name load.
  zwin::test::SetHostImageName(u"C:\\App\\host.exe");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Cur", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Cur"));
  // Spaces around entries and the quotes around C:\P2 must be ignored, so P1 and P2 become the
  // fifth and sixth folders of the search.
  ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", u"C:\\P1; \"C:\\P2\" ;"));
  struct Case {
    // Indexes into folders where the module is installed; expected is the index whose copy must be
    // loaded.
    std::vector<int> present;
    int expected;  // -1: not found
  } cases[] = {
      {{0, 1, 2, 3, 4, 5}, 0}, {{1, 2, 3, 4}, 1}, {{2, 3, 4}, 2}, {{3, 4, 5}, 3},
      {{4, 5}, 4},             {{5}, 5},          {{}, -1},
  };
  // n gives each case its own file name, ordera.dll, orderb.dll and so on, so copies installed for
  // one case never affect a later one.
  int n = 0;
  for (const Case& c : cases) {
    std::u16string file = u"order" + std::u16string(1, static_cast<char16_t>(u'a' + n++)) + u".dll";
    for (int f : c.present) Install("zlt_plain.dll", folders[f] + file);
    SCOPED_TRACE(Narrow(file));
    // Without extension, ".dll" is added.
    std::u16string bare = file.substr(0, file.size() - 4);
    HMODULE h = LoadLibraryW(bare.c_str());
    if (c.expected < 0) {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
      continue;
    }
    ASSERT_NE(h, nullptr) << GetLastError();
    // Compared in upper case, so the case in which the loader spells the folder does not matter.
    EXPECT_EQ(UpperCase(FileNameOf(h)), UpperCase(folders[c.expected] + file));
    EXPECT_TRUE(FreeLibrary(h));
  }
  // Clears the host image name so later tests do not search C:\App.
  zwin::test::SetHostImageName(u"");
}

TEST_F(LoaderTest, LoadedModulesComeFirstAndShareOneCount) {
  // Two copies: this one is loaded by path first, and the System32 copy is the one a bare-name
  // search would otherwise find.
  Install("zlt_basic.dll", u"C:\\Other\\zlt_basic.dll");
  Install("zlt_basic.dll", std::u16string(kSys) + u"zlt_basic.dll");
  HMODULE first = LoadLibraryW(u"C:\\Other\\zlt_basic.dll");
  ASSERT_NE(first, nullptr);
  // The bare name, in other case and without extension, must return the module already loaded from
  // C:\Other instead of loading the System32 copy.
  HMODULE byName = LoadLibraryW(u"ZLT_BASIC");
  EXPECT_EQ(byName, first);
  HMODULE samePath = LoadLibraryA("c:\\other\\zlt_basic.dll");
  EXPECT_EQ(samePath, first);
  // Three successful loads but one attach: the later loads only add references.
  EXPECT_EQ(events_.attach, 1);
  EXPECT_EQ(GetModuleHandleW(u"zlt_basic"), first);
  EXPECT_EQ(GetModuleHandleA("ZLT_BASIC.DLL"), first);
  EXPECT_EQ(GetModuleHandleW(u"C:\\OTHER\\zlt_basic.dll"), first);
  SetLastError(0);
  // A full path names that exact file, and the System32 copy was never loaded, so this fails even
  // though a module of the same base name is loaded.
  EXPECT_EQ(GetModuleHandleW(std::u16string(std::u16string(kSys) + u"zlt_basic.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Null asks for the host image, which is a different module from the test DLL.
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  EXPECT_NE(GetModuleHandleW(nullptr), first);

  // Three loads need three FreeLibrary calls; detach comes only with the last, after which the
  // handle is invalid and a fourth call fails.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(events_.detach, 0);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(events_.detach, 1);
  EXPECT_EQ(GetModuleHandleW(u"zlt_basic.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(first));
}

TEST_F(LoaderTest, UnloadingResetsStateAndReloadStartsFresh) {
  Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  // Each round must start from fresh counters and fresh DllMain state, which only holds if the
  // last FreeLibrary of the previous round really unmapped the module.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    HMODULE h = LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_TRUE(IsMapped("zlt_basic.dll"));
    auto counter = Bind<CountFn>(h, "ZltCounter");
    auto inlineCounter = Bind<CountFn>(h, "ZltInlineCounter");
    auto common = Bind<CountFn>(h, "ZltCommonBump");
    // 1 then 2 within a round, and back to 1 in the next round.
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(counter(), 2);
    // The static inside an inline function, which the module's own comment ties to the module
    // staying mapped after FreeLibrary.
    EXPECT_EQ(inlineCounter(), 1);
    EXPECT_EQ(common(), 1);
    // The text exists only between attach and detach, so this shows attach ran again in each
    // round.
    EXPECT_STREQ(Bind<TextFn>(h, "ZltText")(), "attached");
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(IsMapped("zlt_basic.dll")) << "the module stayed mapped after its last FreeLibrary";
  }
  EXPECT_EQ(events_.attach, 3);
  EXPECT_EQ(events_.detach, 3);
}

TEST_F(LoaderTest, TwoModulesOfOneCodeKeepTheirOwnState) {
  Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  Install("zlt_twin.dll", u"C:\\Drivers\\zlt_twin.dll");
  // The same file under a second name is a second module too.
  Install("zlt_basic.dll", u"C:\\Drivers\\copy.dll");
  HMODULE a = LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll");
  HMODULE b = LoadLibraryW(u"C:\\Drivers\\zlt_twin.dll");
  HMODULE c = LoadLibraryW(u"C:\\Drivers\\copy.dll");
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  // All three start their counters at 1, including copy.dll, which is the same file as a, so no
  // state is shared between them.
  for (HMODULE h : {a, b, c}) {
    EXPECT_EQ(Bind<CountFn>(h, "ZltCounter")(), 1);
    EXPECT_EQ(Bind<CountFn>(h, "ZltInlineCounter")(), 1);
    EXPECT_EQ(Bind<CountFn>(h, "ZltCommonBump")(), 1);  // the linked library's state too
  }
  for (HMODULE h : {a, b, c}) EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(LoaderTest, EntryPointSeesAttachAndDetach) {
  Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  HMODULE h = LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(events_.attach, 1);
  // DllMain receives the module handle as its instance, and reserved is null for a dynamic load.
  EXPECT_EQ(events_.lastInstance, static_cast<void*>(h));
  EXPECT_EQ(events_.lastReserved, nullptr);
  // The detach count below shows that detach is still delivered after this call.
  EXPECT_TRUE(DisableThreadLibraryCalls(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(events_.detach, 1);
  EXPECT_EQ(events_.lastInstance, static_cast<void*>(h));

  // An entry point that refuses: no module, detach still called, unmapped.
  events_ = ZltEvents{};
  // DllMain answers FALSE at attach, so the load must fail with ERROR_DLL_INIT_FAILED and the
  // module must not stay mapped.
  events_.failAttach = 1;
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(events_.attach, 1);
  EXPECT_EQ(events_.detach, 1);
  EXPECT_FALSE(IsMapped("zlt_basic.dll"));
  // Reset so the loads below attach normally.
  events_.failAttach = 0;

  // Without references resolved, the entry point waits for a real load.
  events_ = ZltEvents{};
  // DONT_RESOLVE_DLL_REFERENCES maps the module without calling DllMain.
  HMODULE quiet = LoadLibraryExW(u"C:\\Drivers\\zlt_basic.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(events_.attach, 0);
  // A normal load by bare name finds the mapped module, returns the same handle and now runs
  // attach once.
  HMODULE loud = LoadLibraryW(u"zlt_basic.dll");
  EXPECT_EQ(loud, quiet);
  EXPECT_EQ(events_.attach, 1);
  EXPECT_TRUE(FreeLibrary(loud));
  // Two references and one detach, delivered by the last FreeLibrary.
  EXPECT_TRUE(FreeLibrary(quiet));
  EXPECT_EQ(events_.detach, 1);
}

TEST_F(LoaderTest, ProfileSwitchesMakeModulesAndExportsAbsent) {
  Install("zlt_basic.dll", u"C:\\Drivers\\zlt_basic.dll");
  zwin::MachineProfile p = zwin::GetMachineProfile();
  // Names are separated by ';' with spaces allowed and compared without case; a listed module
  // fails with ERROR_MOD_NOT_FOUND although its file is installed.
  p.absentModules = u"other.dll; ZLT_BASIC.DLL";
  zwin::SetMachineProfile(p);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  p.absentModules.clear();
  // Each entry is module!export, with #n for an ordinal; switching off ZltCounter by name also
  // hides its ordinal 3, and #2 hides ZltAdd's ordinal while the name ZltAdd still resolves.
  p.absentExports = u"zlt_basic.dll!ZltCounter;zlt_basic.dll!#2";
  zwin::SetMachineProfile(p);
  HMODULE h = LoadLibraryW(u"C:\\Drivers\\zlt_basic.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetProcAddress(h, "ZltCounter"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(3)), nullptr);  // ordinal of ZltCounter
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<LPCSTR>(2)), nullptr);
  EXPECT_NE(GetProcAddress(h, "ZltAdd"), nullptr);
  EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace
}  // namespace zwin_test
