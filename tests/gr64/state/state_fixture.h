// A vector device of the sample printer in this process (raster mode off),
// with an engine device that knows the driver's DrvRealizeBrush; a job
// through the output library stand-in whose page records are read back
// with the job walker.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doc_fixture.h"
#include "state/state.h"
#include "zelmjob_walk.h"
#include "zwin/gdi/faults.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/gdi/objects.h"

namespace gr_state_test {

struct Record {
  unsigned opcode;
  unsigned page;
  std::string bytes;
};

// A record's fixed head; a record too short for it fails the test.
template <typename T>
T HeadOf(const Record& r) {
  T head = {};
  EXPECT_GE(r.bytes.size(), sizeof(head));
  if (r.bytes.size() >= sizeof(head)) std::memcpy(&head, r.bytes.data(), sizeof(head));
  return head;
}

inline std::vector<Record> Only(const std::vector<Record>& records, unsigned opcode, unsigned page = 0) {
  std::vector<Record> out;
  for (const Record& r : records) {
    if (r.opcode == opcode && (page == 0 || r.page == page)) out.push_back(r);
  }
  return out;
}

inline int KeepBlock(void*, const ZjBlock*) { return 1; }
inline int KeepRecord(void* context, const ZjRecord* r) {
  if (r->opcode == GR_OP_PAGE_BEGIN || r->opcode == GR_OP_PAGE_END) return 1;
  static_cast<std::vector<Record>*>(context)->push_back(
      {r->opcode, r->page, std::string(reinterpret_cast<const char*>(r->data), r->length)});
  return 1;
}

// Opcodes of the records in order, "40 30 ...".
inline std::string Opcodes(const std::vector<Record>& records, unsigned page = 0) {
  std::string out;
  for (const Record& r : records) {
    if (page != 0 && r.page != page) continue;
    char text[4];
    snprintf(text, sizeof(text), "%02X", r.opcode);
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

class StateTest : public gr_doc_test::DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    Install();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = gr_doc_test::kPrinterName;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    ASSERT_TRUE(Enable(&dhpdev_));
    surface_.dhpdev = dhpdev_;
    surface_.hdev = hdev_;
  }

  void TearDown() override {
    zwin::test::StopFailingAllocations();
    zwin::test::StopFailingEngCalls();
    zwin::test::StopFailingObjectCalls();
    if (jobOpen_) {
      DrvEndDoc(&surface_, ED_ABORTDOC);
      AbortPrinter(printer_);
    }
    if (dhpdev_ != nullptr) DrvDisablePDEV(dhpdev_);
    if (hdev_ != nullptr) {
      zwin::gdi::SetDeviceDriver(hdev_, nullptr, 0);
      zwin::gdi::DeleteEngineDevice(hdev_);
    }
    if (printer_ != nullptr) ClosePrinter(printer_);
    DocTest::TearDown();
  }

  // A device with raster mode off, completed with an engine device whose
  // driver realises brushes.
  bool Enable(DHPDEV* out) {
    GDIINFO info = {};
    DEVINFO devInfo = {};
    DHPDEV dhpdev = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(info), reinterpret_cast<ULONG*>(&info),
                                  sizeof(devInfo), &devInfo, nullptr, nullptr, printer_);
    if (dhpdev == nullptr) return false;
    auto* device = reinterpret_cast<GrPdev*>(dhpdev);
    device->rasterMode = 0;
    device->resolution = 600;
    device->printableWidth = 4760;
    device->printableLength = 6776;
    if (hdev_ == nullptr) {
      hdev_ = zwin::gdi::CreateEngineDevice();
      static const DRVFN functions[] = {
          {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&DrvRealizeBrush))},
      };
      zwin::gdi::SetDeviceDriver(hdev_, functions, 1);
    }
    zwin::gdi::SetEngineDevice(hdev_, dhpdev, &devInfo, DrvDitherColor);
    DrvCompletePDEV(dhpdev, hdev_);
    *out = dhpdev;
    return true;
  }

  GrPdev* pdev() { return reinterpret_cast<GrPdev*>(dhpdev_); }

  void StartJob() {
    std::u16string name = u"State";
    DOC_INFO_1W info = {name.data(), nullptr, nullptr};
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&info));
    ASSERT_NE(jobId_, 0u);
    ASSERT_TRUE(DrvStartDoc(&surface_, name.data(), jobId_));
    jobOpen_ = true;
    ASSERT_TRUE(DrvStartPage(&surface_));
  }

  void NextPage() {
    ASSERT_TRUE(DrvSendPage(&surface_));
    ASSERT_TRUE(DrvStartPage(&surface_));
  }

  // Ends the page and the job; the records of its pages.
  std::vector<Record> EndJob() {
    std::vector<Record> records;
    EXPECT_TRUE(DrvSendPage(&surface_));
    EXPECT_TRUE(DrvEndDoc(&surface_, 0));
    EndDocPrinter(printer_);
    jobOpen_ = false;
    job_ = gr_doc_test::ReadMachineFile(JobFile(jobId_));
    ZjWalker walker = {&records, KeepBlock, KeepRecord};
    EXPECT_EQ(1, ZjWalk(reinterpret_cast<const unsigned char*>(job_.data()), job_.size(), &walker));
    ZjResult result = {};
    EXPECT_TRUE(ZjDecode(reinterpret_cast<const unsigned char*>(job_.data()), job_.size(), ZJ_WHOLE_JOB, nullptr,
                         &result))
        << result.error;
    return records;
  }

  // The next reservation of the stream needs a new block, which cannot be
  // had; undone by the destructor.
  struct NoRoom {
    explicit NoRoom(GrPdev* device) : tail(device->stream.tail), end(tail->end) {
      tail->end = tail->cursor;
      zwin::test::FailAllocations(0);
    }
    ~NoRoom() {
      zwin::test::StopFailingAllocations();
      tail->end = end;
    }
    GrStreamBlock* tail;
    BYTE* end;
  };

  HANDLE printer_ = nullptr;
  HDEV hdev_ = nullptr;
  DHPDEV dhpdev_ = nullptr;
  SURFOBJ surface_ = {};
  DWORD jobId_ = 0;
  bool jobOpen_ = false;
  std::string job_;
};

}  // namespace gr_state_test
