// The printer as the print host installs it, from the package the build
// assembled: installed once per process, copied per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "print_host.h"
#include "support/machine_fixture.h"

class InstalledSampleTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::string message;
    ASSERT_TRUE(CopyTemplateRoot(
        "zelmprint-sample",
        [](const std::string& root, std::string* why) { return ZpInstall(root, ZELMPRINT_PACKAGE_DIR, why) == 1; },
        &message))
        << message;
  }
};
