// The sample printer installed as the print host installs it, and exclusion
// handles of zelmexc_obj on it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exclusion/exc_apply.h"
#include "exclusion/exc_interface.h"
#include "exclusion/exclusion_handle.h"
#include "print_host.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "support/machine_fixture.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace exc_interface_test {

constexpr char kPrinter[] = "ZELM Sample";

// The four required commands and three more, each in the sample's terms.
constexpr char kSmallBase[] =
    "@PJL SET APLPAGESIZE = A4 \r\n"
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
    "@PJL SET PAPER = SAME \r\n"
    "@PJL SET TRAY = ALL \r\n"
    "@PJL SET DUPLEX = OFF \r\n"
    "@PJL SET BINDING = LEFT \r\n"
    "@PJL SET PUNCH = OFF \r\n";
// The sample has no puncher installed: punching is switched off again and
// the change list reports "PUNCH = OFF".
constexpr char kPunchOn[] = "@PJL SET PUNCH = TOP \r\n";
constexpr char kPunchRight[] = "@PJL SET PUNCH = RIGHT \r\n";

inline std::string SampleBase() {
  std::ifstream in(ZELM_SAMPLE_BASE, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class ExcTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    zelm::test::ResetProcessState();
    std::string message;
    // Installed once per process, copied per test.
    ASSERT_TRUE(CopyTemplateRoot(
        "zelmprint-sample",
        [](const std::string& root, std::string* why) { return ZpInstall(root, ZELMPRINT_PACKAGE_DIR, why) == 1; },
        &message))
        << message;
    handle_ = ExcGetExclusive(kPrinter);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    zwin::test::StopFailingAllocations();
    ExcFreeExclusive(handle_);
    zelm::test::ResetProcessState();
    MachineTest::TearDown();
  }

  // The change list, fetched as an application fetches it.
  std::string Change() { return Fetch(ExcGetCommandChange); }
  std::string Base() { return Fetch(ExcGetCommandBase); }
  std::string Fetch(int (*call)(ExclusionHandle*, int, char*, int*)) {
    int size = 0;
    const int probe = call(handle_, 0, nullptr, &size);
    EXPECT_EQ(probe, size > 0 ? 1 : 0);
    if (size <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(size));
    EXPECT_EQ(call(handle_, size, buffer.data(), &size), 0);
    return std::string(buffer.data());
  }
  int Slot(int n) const { return ExcSlotPresent(handle_, n) ? ExcSlotValue(handle_, n) : -1; }
  ULONGLONG Item(WORD item) const { return ItemGet(handle_->context, item, nullptr); }

  ExclusionHandle* handle_ = nullptr;
};

}  // namespace exc_interface_test
