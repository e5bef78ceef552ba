// The sample printer installed as the print host installs it, an opened
// context of the exclusion kind and a handle with empty slots on it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/allowed_values_test_hooks.h"
#include "exclusion/exc_test_hooks.h"
#include "exclusion/exc_text.h"
#include "print_host.h"
#include "settings/allowed_values.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "support/machine_fixture.h"
#include "zwin/spooler.h"

namespace exc_test {

class ExclusionTest : public zwin_test::MachineTest {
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
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(u"ZELM Sample"), &printer_, nullptr));
    context_ = SettingsContextCreateBasic(printer_, printer_, CTXK_EXCLUSION);
    ASSERT_NE(context_, nullptr);
    handle_ = zelm::test::MakeExclusionHandle(context_);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    zelm::test::SetPjlCommandTable(nullptr, 0);
    zelm::test::FreeExclusionHandle(handle_);
    if (context_) SettingsContextReleaseAs(context_, CTX_DESTROY);
    if (printer_) ClosePrinter(printer_);
    zelm::test::ResetProcessState();
    MachineTest::TearDown();
  }

  void Slot(int n, int value) {
    handle_->present[n - 1] = 1;
    handle_->values[n - 1] = value;
  }
  void ClearSlots() {
    for (int n = 1; n <= kExcSlotCount; ++n) handle_->present[n - 1] = 0, handle_->values[n - 1] = 0;
  }
  void SetBase(const std::string& text) {
    MemFreeBase();
    handle_->base = static_cast<char*>(MemAllocCopy(text));
    handle_->baseLength = static_cast<int>(text.size()) + 1;
  }
  LONG Item(WORD item) { return static_cast<LONG>(static_cast<DWORD>(ItemGet(context_, item, nullptr))); }
  void SetItem(WORD item, LONG value) { ItemSet(context_, item, static_cast<ULONGLONG>(static_cast<DWORD>(value))); }

  // The command list of the handle, its NUL counted in the length.
  std::string List() {
    TextBuffer buffer;
    EXPECT_EQ(0, TextBufferInit(&buffer));
    EXPECT_EQ(0, ExcBuildCommandList(&buffer, handle_));
    std::string text(buffer.data, static_cast<size_t>(buffer.length));
    TextBufferFree(&buffer);
    return text;
  }

  HANDLE printer_ = nullptr;
  SettingsContext* context_ = nullptr;
  ExclusionHandle* handle_ = nullptr;

 private:
  void MemFreeBase();
  static void* MemAllocCopy(const std::string& text);
};

// The NUL-separated texts of a list answer (the closing NUL ends it).
std::vector<std::string> Texts(const char* data, int length);
std::string Line(const std::string& name, const std::string& value);
// The sample's command base from samples/.
std::string SampleBase();

}  // namespace exc_test
