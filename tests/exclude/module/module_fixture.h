// zelmexc.dll in the driver directory of the sample printer, found by name
// through the search path and bound export by export with GetProcAddress.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "print_host.h"
#include "support/machine_fixture.h"
#include "zelmexc.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace exc_module_test {

struct Exports {
  ZELMDrvCheckAPIVerProc checkApiVer;
  ZELMDrvEnableProc enable;
  ZELMDrvInitProc init;
  ZELMDrvDisableProc disable;
  ZELMDrvGetLastErrorProc getLastError;
  ZELMDrvGetCapsProc getCaps;
  ZELMDrvGetStatusProc getStatus;
  ZELMDrvSetStatusProc setStatus;
};

template <typename T>
T Proc(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// zelmexc.dll installed with the sample printer and loaded by name.
class ExcLoaded : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::string message;
    // Installed once per process, copied per test.
    ASSERT_TRUE(CopyTemplateRoot(
        "zelmprint-sample",
        [](const std::string& root, std::string* why) { return ZpInstall(root, ZELMPRINT_PACKAGE_DIR, why) == 1; },
        &message))
        << message;
    std::u16string directory = zwin::setup::DriverDirectory();
    ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", directory.c_str()));
    module_ = LoadLibraryW(u"zelmexc.dll");
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
    SetEnvironmentVariableW(u"PATH", nullptr);
    MachineTest::TearDown();
  }

  HMODULE module_ = nullptr;
};

// The application API's exports of the loaded library.
class ExcModule : public ExcLoaded {
 protected:
  void SetUp() override {
    ExcLoaded::SetUp();
    if (HasFatalFailure()) return;
    x.checkApiVer = Proc<ZELMDrvCheckAPIVerProc>(module_, "ZELMDrvCheckAPIVer");
    x.enable = Proc<ZELMDrvEnableProc>(module_, "ZELMDrvEnable");
    x.init = Proc<ZELMDrvInitProc>(module_, "ZELMDrvInit");
    x.disable = Proc<ZELMDrvDisableProc>(module_, "ZELMDrvDisable");
    x.getLastError = Proc<ZELMDrvGetLastErrorProc>(module_, "ZELMDrvGetLastError");
    x.getCaps = Proc<ZELMDrvGetCapsProc>(module_, "ZELMDrvGetCaps");
    x.getStatus = Proc<ZELMDrvGetStatusProc>(module_, "ZELMDrvGetStatus");
    x.setStatus = Proc<ZELMDrvSetStatusProc>(module_, "ZELMDrvSetStatus");
    ASSERT_TRUE(x.checkApiVer && x.enable && x.init && x.disable && x.getLastError && x.getCaps && x.getStatus &&
                x.setStatus);
  }

  Exports x{};
};

}  // namespace exc_module_test
