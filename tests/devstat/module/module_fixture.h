// devstat64 installed into the machine and loaded by name, as a status
// monitor loads it; every export looked up with GetProcAddress.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "devstat.h"
#include "support/machine_fixture.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"

namespace devstat_module_test {

// One function pointer per export the tests call. Resolve fills every member from one loaded
// module, and a null member means that export was not found there.
struct Exports {
  VokSetLocaleProc setLocale;
  VokGetDllVersionProc getDllVersion;
  VokGetPeripheralProfileProc getPeripheralProfile;
  VokGetPaletteProc getPalette;
  VokCreateQueryInfoProc createQueryInfo;
  VokCreateEmulUniqQueryInfoProc createEmulUniqQueryInfo;
  VokSetCentroDataToProc setCentroDataTo;
  VokPMInfoToPrnInfoExProc pmInfoToPrnInfoEx;
  VokPrnInfoExToPrnInfoProc prnInfoExToPrnInfo;
  VokGetStatusStringProc getStatusString;
  VokGetDeviceNameProc getDeviceName;
  VokGetStatusHelpFileNameProc getStatusHelpFileName;
  VokCreateBitmapInfoProc createBitmapInfo;
  VokDisposeBitmapInfoProc disposeBitmapInfo;
  VokLoadBitmapProc loadBitmap;
  VokLoadDIBitmapProc loadDIBitmap;
};

// Looks up `name` in `module` and casts the result to the export's pointer type T. A missing
// export gives a null T, which Resolve checks for.
template <typename T>
T Proc(HMODULE module, const char* name) {
  // FARPROC is a generic function pointer; pass through void (*)() as the
  // monitor's casts do.
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Base fixture. SetUp installs devstat64.dll into the machine's system directory, loads it by bare
// name and resolves its exports into x. TearDown frees module_ and other_ before the machine is
// torn down.
class DevstatModule : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    WCHAR system[MAX_PATH];
    // n is the path length without its terminator; zero means the call failed, so the test stops
    // before building paths on an empty directory.
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(n, 0u);
    // The trailing backslash lets Install append a file name directly.
    systemDir_ = std::u16string(system, n) + u"\\";
    ASSERT_TRUE(Install("devstat64.dll", "devstat64.dll"));
    module_ = LoadLibraryW(u"devstat64.dll");  // by name, as the monitor does
    ASSERT_NE(module_, nullptr) << GetLastError();
    ASSERT_TRUE(Resolve(module_, &x));
  }
  void TearDown() override {
    // Failing allocations are stopped first, so FreeLibrary and the machine teardown allocate
    // normally even when a test ended inside a failure loop or at a failed ASSERT.
    zwin::test::StopFailingAllocations();
    // other_ stays null unless a derived fixture loads a second module. Each non-null handle is
    // freed once, and the free must succeed.
    for (HMODULE m : {module_, other_}) {
      if (m) {
        EXPECT_TRUE(FreeLibrary(m));
      }
    }
    MachineTest::TearDown();
  }

  // Copies the built module `built` into the system directory under the name `as`. The name is
  // widened byte by byte, so it must be plain ASCII.
  bool Install(const char* built, const char* as) {
    std::u16string path = systemDir_;
    for (const char* c = as; *c; ++c) path += static_cast<char16_t>(*c);
    return zwin::test::InstallModule(zwin::test::BuiltModulePath(built), path.c_str());
  }

  // Returns true only when all sixteen exports were found in m. A derived fixture calls it again
  // with a second module to point x at that module's exports instead.
  static bool Resolve(HMODULE m, Exports* e) {
    e->setLocale = Proc<VokSetLocaleProc>(m, "VokSetLocale");
    e->getDllVersion = Proc<VokGetDllVersionProc>(m, "VokGetDllVersion");
    e->getPeripheralProfile = Proc<VokGetPeripheralProfileProc>(m, "VokGetPeripheralProfile");
    e->getPalette = Proc<VokGetPaletteProc>(m, "VokGetPalette");
    e->createQueryInfo = Proc<VokCreateQueryInfoProc>(m, "VokCreateQueryInfo");
    e->createEmulUniqQueryInfo = Proc<VokCreateEmulUniqQueryInfoProc>(m, "VokCreateEmulUniqQueryInfo");
    e->setCentroDataTo = Proc<VokSetCentroDataToProc>(m, "VokSetCentroDataTo");
    e->pmInfoToPrnInfoEx = Proc<VokPMInfoToPrnInfoExProc>(m, "VokPMInfoToPrnInfoEx");
    e->prnInfoExToPrnInfo = Proc<VokPrnInfoExToPrnInfoProc>(m, "VokPrnInfoExToPrnInfo");
    e->getStatusString = Proc<VokGetStatusStringProc>(m, "VokGetStatusString");
    e->getDeviceName = Proc<VokGetDeviceNameProc>(m, "VokGetDeviceName");
    e->getStatusHelpFileName = Proc<VokGetStatusHelpFileNameProc>(m, "VokGetStatusHelpFileName");
    e->createBitmapInfo = Proc<VokCreateBitmapInfoProc>(m, "VokCreateBitmapInfo");
    e->disposeBitmapInfo = Proc<VokDisposeBitmapInfoProc>(m, "VokDisposeBitmapInfo");
    e->loadBitmap = Proc<VokLoadBitmapProc>(m, "VokLoadBitmap");
    e->loadDIBitmap = Proc<VokLoadDIBitmapProc>(m, "VokLoadDIBitmap");
    return e->setLocale && e->getDllVersion && e->getPeripheralProfile && e->getPalette && e->createQueryInfo &&
           e->createEmulUniqQueryInfo && e->setCentroDataTo && e->pmInfoToPrnInfoEx && e->prnInfoExToPrnInfo &&
           e->getStatusString && e->getDeviceName && e->getStatusHelpFileName && e->createBitmapInfo &&
           e->disposeBitmapInfo && e->loadBitmap && e->loadDIBitmap;
  }

  // Set in SetUp before any Install call; it always ends with a backslash.
  std::u16string systemDir_;
  HMODULE module_ = nullptr;
  HMODULE other_ = nullptr;
  // Value-initialised so every pointer is null until Resolve; the tests call the module only
  // through these.
  Exports x{};
};

}  // namespace devstat_module_test
