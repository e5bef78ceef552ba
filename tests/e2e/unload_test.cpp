// The driver libraries used as their callers use them, then freed: the last
// FreeLibrary unmaps each, so a reload starts with fresh globals. A library
// that glibc keeps mapped (a thread_local object with a destructor, once
// built on a thread that lives on, pins it) fails here.
#include <fstream>
#include <functional>

#include "devstat.h"
#include "e2e_fixture.h"
#include "zelmexc.h"
#include "zwin/loader.h"
#include "zwin/printui.h"

namespace e2e_test {
namespace {

template <typename F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The spooler's call when the printer is added: the driver's defaults
// (CDM_DRIVER_DEFAULT), which writes the printer's settings.
void ConvertDefaults(HMODULE module) {
  auto convert = Export<PFN_DrvConvertDevMode>(module, "DrvConvertDevMode");
  ASSERT_NE(convert, nullptr);
  std::u16string printer = ZP_PRINTER_NAME;
  LONG size = 0;
  EXPECT_FALSE(convert(printer.data(), nullptr, nullptr, &size, 4));
  ASSERT_GT(size, 0);
  std::vector<BYTE> out(static_cast<size_t>(size), 0);
  EXPECT_TRUE(convert(printer.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4)) << GetLastError();
}

// An application's session of the API.
void EnableAndDisable(HMODULE module) {
  auto enable = Export<ZELMDrvEnableProc>(module, "ZELMDrvEnable");
  auto disable = Export<ZELMDrvDisableProc>(module, "ZELMDrvDisable");
  ASSERT_TRUE(enable && disable);
  ZELMDRVHANDLE handle = enable("ZELM Sample");
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(disable(handle), 1);
}

// A status monitor's first calls.
void AskVersion(HMODULE module) {
  auto setLocale = Export<VokSetLocaleProc>(module, "VokSetLocale");
  auto version = Export<VokGetDllVersionProc>(module, "VokGetDllVersion");
  ASSERT_TRUE(setLocale && version);
  EXPECT_TRUE(setLocale("EN"));
  DllVersionRecord record = {};
  record.size = sizeof record;
  EXPECT_TRUE(version(&record)) << GetLastError();
}

class UnloadTest : public E2eTest {
 protected:
  // Whether a file of this test's root named `file` is mapped into the process.
  bool IsMapped(const std::string& file) const {
    std::ifstream maps("/proc/self/maps");
    const std::string tail = "/" + file;
    for (std::string line; std::getline(maps, line);) {
      if (line.find(Root()) == std::string::npos) continue;
      if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) return true;
    }
    return false;
  }
};

TEST_F(UnloadTest, DriverLibrariesAreUnmappedByTheirLastFreeLibrary) {
  // With the spooler's rights: the defaults are written to the printer.
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.isAdmin = true;
  zwin::SetMachineProfile(profile);
  Install();
  // The spooler loaded zelmui.dll for the printer's events, and freed it.
  EXPECT_FALSE(IsMapped("zelmui.dll")) << "zelmui.dll stayed mapped after the install";
  const std::u16string system = u"C:\\Windows\\System32\\devstat64.dll";
  ASSERT_TRUE(zwin::test::InstallBuiltModule("devstat64.dll", system.c_str()));
  const std::u16string drivers = zwin::setup::DriverDirectory();
  ZpPrintOptions print = Options("unload");
  print.pictures = false;
  print.check = false;
  struct Library {
    const char* file;
    std::u16string path;
    std::function<void(HMODULE)> use;
  };
  const Library libraries[] = {
      {"zelmui.dll", drivers + u"zelmui.dll", ConvertDefaults},
      // GDI loads it again for a print (and the print loads zelmui.dll).
      {"zelmgr.dll", drivers + u"zelmgr.dll",
       [&](HMODULE) {
         ZpPrintResult result;
         EXPECT_EQ(ZpPrint(print, &result), 1) << result.error;
       }},
      {"zelmexc.dll", drivers + u"zelmexc.dll", EnableAndDisable},
      {"devstat64.dll", system, AskVersion},
  };
  for (const Library& library : libraries) {
    SCOPED_TRACE(library.file);
    HMODULE module = LoadLibraryW(library.path.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_TRUE(IsMapped(library.file));
    library.use(module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(IsMapped(library.file)) << "mapped after its last FreeLibrary: a reload would keep its globals";
  }
  for (const Library& library : libraries) EXPECT_FALSE(IsMapped(library.file)) << library.file;
}

}  // namespace
}  // namespace e2e_test
