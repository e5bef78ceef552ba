// A fresh machine root per test, with the test modules at hand and the
// entry-point report of the test modules wired up.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/machine_fixture.h"
#include "zlt_events.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"

namespace zwin_test {

class LoaderTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies a built module to a Windows path of the machine root.
  static void Install(const char* builtName, const std::u16string& windowsPath);
  // GetModuleFileNameW of a module, empty on failure.
  static std::u16string FileNameOf(HMODULE h);
  // Whether a file whose path ends in fileName and lies under this test's
  // machine root is mapped into the process.
  bool IsMapped(const std::string& fileName) const;

  template <typename F>
  static F Bind(HMODULE h, const char* name) {
    // Through void (*)(): the cast GCC accepts between function types.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
  }

  ZltEvents events_{};
};

std::string Narrow(const std::u16string& s);
std::u16string UpperCase(std::u16string s);

}  // namespace zwin_test
