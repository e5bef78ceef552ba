// Print jobs of the spooler stand-in, as GDI's StartDoc makes them: started
// and ended on a printer handle, read back with GetJobW levels 1 and 2.
#include <cstring>

#include "harness_fixture.h"
#include "zwin/kernel.h"

namespace {

using gdi_test::HarnessTest;

// Each test gets its own handle on the recording printer, opened in SetUp. A failed open stops the
// test before its body runs.
class SpoolerJobTest : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(gdi_test::kRecPrinter), &printer_, nullptr));
  }
  void TearDown() override {
    // Tests that close the fixture's handle themselves set printer_ to null, so it is not closed a
    // second time here.
    if (printer_) ClosePrinter(printer_);
    HarnessTest::TearDown();
  }

  // The name is copied into a local u16string because DOC_INFO_1W wants a non-const pointer, and
  // the copy lives until StartDocPrinterW returns. A null printer means the fixture's handle. The
  // result is the job id, or 0 on failure.
  DWORD Start(const char16_t* name, HANDLE printer = nullptr) {
    std::u16string n(name);
    DOC_INFO_1W info{n.data(), nullptr, nullptr};
    return StartDocPrinterW(printer ? printer : printer_, 1, reinterpret_cast<LPBYTE>(&info));
  }

  // Asks GetJobW for its size with a null buffer and checks that it answers
  // ERROR_INSUFFICIENT_BUFFER. It then checks that a buffer one byte short of that size is still
  // refused. Only then does it fill a buffer of exactly the reported size and return it.
  std::vector<BYTE> Job(DWORD id, DWORD level) {
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer_, id, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> block(needed);
    EXPECT_FALSE(GetJobW(printer_, id, level, block.data(), needed - 1, &needed)) << "one byte short";
    EXPECT_TRUE(GetJobW(printer_, id, level, block.data(), needed, &needed));
    return block;
  }

  HANDLE printer_ = nullptr;
};

TEST_F(SpoolerJobTest, JobsCarryTheirDocumentAndUser) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  DWORD first = Start(u"First document");
  ASSERT_NE(first, 0u);
  std::vector<BYTE> one = Job(first, 1);
  const auto* j1 = reinterpret_cast<const JOB_INFO_1W*>(one.data());
  EXPECT_EQ(j1->JobId, first);
  EXPECT_EQ(std::u16string(j1->pDocument), u"First document");
  EXPECT_EQ(std::u16string(j1->pUserName), u"user");
  EXPECT_EQ(std::u16string(j1->pPrinterName), gdi_test::kRecPrinter);
  EXPECT_EQ(std::u16string(j1->pMachineName), u"\\\\ZELMPC");
  EXPECT_EQ(std::u16string(j1->pDatatype), u"RAW");
  EXPECT_EQ(j1->Status, JOB_STATUS_SPOOLING);
  EXPECT_EQ(j1->Position, 1u);
  // Only the year of Submitted is compared, against the clock read just before the job was
  // started.
  EXPECT_EQ(j1->Submitted.wYear, now.wYear);

  std::vector<BYTE> two = Job(first, 2);
  const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(two.data());
  EXPECT_EQ(std::u16string(j2->pDocument), u"First document");
  EXPECT_EQ(std::u16string(j2->pNotifyName), u"user");
  EXPECT_EQ(std::u16string(j2->pDriverName), u"Recording Driver");
  EXPECT_EQ(std::u16string(j2->pPrintProcessor), u"winprint");
  EXPECT_EQ(j2->pDevMode, nullptr) << "the printer has no default device mode";

  // A second handle's job queues behind the first; ending keeps it queued,
  // aborting removes it.
  HANDLE other;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(gdi_test::kRecPrinter), &other, nullptr));
  DWORD second = Start(u"Second", other);
  // Job ids grow with each StartDoc, even when the job comes from a different handle on the same
  // printer.
  EXPECT_GT(second, first);
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W*>(Job(second, 1).data())->Position, 2u);
  ASSERT_TRUE(EndDocPrinter(printer_));
  // After EndDocPrinter the first job is still found, but its status has dropped from
  // JOB_STATUS_SPOOLING to 0.
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W*>(Job(first, 1).data())->Status, 0u);
  ASSERT_TRUE(AbortPrinter(other));
  DWORD needed = 0;
  // Once aborted, the second job is no longer found, and GetJobW answers as it would for an
  // unknown id.
  EXPECT_FALSE(GetJobW(printer_, second, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ClosePrinter(other);
}

TEST_F(SpoolerJobTest, BadCallsFailWithWindowsCodes) {
  DOC_INFO_1W info{const_cast<LPWSTR>(u"x"), nullptr, nullptr};
  DWORD needed = 0;
  // The error is cleared so that the code checked next can only come from the call under test.
  SetLastError(0);
  EXPECT_EQ(StartDocPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  EXPECT_FALSE(EndDocPrinter(printer_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  DWORD id = Start(u"x");
  ASSERT_NE(id, 0u);
  // The first job on this handle is still open, so a second start on the same handle is refused.
  EXPECT_EQ(Start(u"again"), 0u) << "one open job per handle";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
  EXPECT_FALSE(GetJobW(printer_, id, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  // An id 100 past a live job names no job. A null pcbNeeded on a real job gives the same error.
  EXPECT_FALSE(GetJobW(printer_, id + 100, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetJobW(printer_, id, 1, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(EndDocPrinter(printer_));
  // The handle value is kept after closing. printer_ is nulled so that TearDown skips it. Both
  // StartDoc and GetJobW must then refuse the stale value.
  HANDLE closed = printer_;
  ClosePrinter(printer_);
  printer_ = nullptr;
  EXPECT_EQ(Start(u"y", closed), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GetJobW(closed, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
