// A printer whose driver is the recording test driver, the driver loaded so
// a test can configure it, and small builders of drawing operations.
#pragma once

#include <string>
#include <vector>

#include "gdi_helpers.h"
#include "recdrv/recdrv.h"
#include "zwin/gdi/harness.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/loader.h"
#include "zwin/spooler.h"

namespace gdi_test {

constexpr char16_t kRecPrinter[] = u"Recording Printer";

class HarnessTest : public GdiTest {
 protected:
  // Installs the built recording driver as zgrec.dll in the driver directory and adds a printer
  // that uses it. It then loads the module in this process to reach its configuration exports.
  // Finally it resets the driver and empties the journal, so each test starts with default
  // settings and no logged calls.
  void SetUp() override {
    GdiTest::SetUp();
    path_ = zwin::setup::DriverDirectory() + u"zgrec.dll";
    ASSERT_TRUE(zwin::test::InstallBuiltModule(RECDRV_FILE_NAME, path_.c_str()));
    zwin::setup::DriverSpec driver;
    driver.name = u"Recording Driver";
    // The one module serves as the driver, data and configuration file.
    driver.driverFile = driver.dataFile = driver.configFile = u"zgrec.dll";
    zwin::setup::PrinterSpec printer;
    printer.name = kRecPrinter;
    printer.driverName = driver.name;
    std::string message;
    ASSERT_EQ(zwin::setup::InstallDriverAndAddPrinter(driver, printer, &message), ERROR_SUCCESS) << message;
    module_ = LoadLibraryW(path_.c_str());
    ASSERT_NE(module_, nullptr);
    configure_ = Export<PFN_RecConfigure>("RecConfigure");
    setResult_ = Export<PFN_RecSetResult>("RecSetResult");
    devicePage_ = Export<PFN_RecDevicePage>("RecDevicePage");
    Export<PFN_RecReset>("RecReset")();
    zwin::test::JournalTake();
  }
  // The driver is reset before the module is unloaded, so a result or setting made by this test
  // does not reach the next one.
  void TearDown() override {
    zwin::test::StopFailingObjectCalls();
    if (module_) {
      Export<PFN_RecReset>("RecReset")();
      FreeLibrary(module_);
    }
    GdiTest::TearDown();
  }

  template <typename F>
  F Export(const char* name) {
    // GetProcAddress returns a generic function pointer, which is cast through void (*)() to the
    // requested signature.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

  void Configure(const RecConfig& c) { configure_(&c); }
  void SetResult(const char* call, ULONG result) { setResult_(call, result); }
  SURFOBJ* DevicePage() { return devicePage_(); }

  // The default setup, which only names the recording printer.
  zwin::gdi::HarnessSetup JobSetup() const {
    zwin::gdi::HarnessSetup s;
    s.printer = kRecPrinter;
    return s;
  }

  // The journal's entries, or only their call names.
  static std::vector<std::string> Calls(const std::vector<std::string>& journal) {
    std::vector<std::string> out;
    // Keeps the text before the first space, so "DrvNextBand 0,32" becomes "DrvNextBand". An entry
    // with no space is kept whole.
    for (const std::string& e : journal) out.push_back(e.substr(0, e.find(' ')));
    return out;
  }

  std::u16string path_;
  HMODULE module_ = nullptr;
  PFN_RecConfigure configure_ = nullptr;
  PFN_RecSetResult setResult_ = nullptr;
  PFN_RecDevicePage devicePage_ = nullptr;
};

// ---- Operations ---------------------------------------------------------------------------

inline zwin::gdi::BrushSpec Solid(COLORREF c) {
  zwin::gdi::BrushSpec b;
  b.kind = zwin::gdi::BrushSpec::Kind::Solid;
  b.colour = c;
  return b;
}

inline zwin::gdi::DrawOp FillRect(RECTL r, COLORREF c) {
  zwin::gdi::DrawOp op;
  op.kind = zwin::gdi::DrawKind::Fill;
  op.dest = r;
  op.brush = Solid(c);
  // ROP3 0xF0 is PATCOPY, repeated for both the foreground and background halves, so the brush
  // simply covers the rectangle.
  op.rop4 = 0xF0F0;
  return op;
}

inline zwin::gdi::DrawOp FillPathOp(const zwin::gdi::PathSpec& path, COLORREF c, ULONG mode = FP_ALTERNATEMODE) {
  zwin::gdi::DrawOp op;
  op.kind = zwin::gdi::DrawKind::FillPath;
  op.path = path;
  op.brush = Solid(c);
  // Defaults to alternate filling. No rop4 is set here, unlike FillRect.
  op.fillMode = mode;
  return op;
}

inline zwin::gdi::PathSpec RectPath(RECTL r) {
  zwin::gdi::PathSpec p;
  p.figures.push_back(zwin::gdi::RectangleFigure(r));
  return p;
}

// A closed figure with one Bézier side.
inline zwin::gdi::PathSpec ArchPath(LONG x0, LONG y0, LONG x1, LONG y1) {
  using zwin::gdi::FixPoint;
  zwin::gdi::PathSpec p;
  zwin::gdi::PathFigure f;
  // The figure starts at the lower left corner (x0, y1) and curves through the two top corners to
  // (x1, y1). Closing it adds the straight bottom edge back to the start.
  f.start = FixPoint(x0, y1);
  zwin::gdi::PathElement e;
  e.bezier = true;
  e.pt[0] = FixPoint(x0, y0);
  e.pt[1] = FixPoint(x1, y0);
  e.pt[2] = FixPoint(x1, y1);
  f.elements.push_back(e);
  f.closed = true;
  p.figures.push_back(f);
  return p;
}

inline zwin::gdi::DrawOp TextOp(const std::u16string& s, POINTL origin, ULONG fontUniq) {
  zwin::gdi::DrawOp op;
  op.kind = zwin::gdi::DrawKind::Text;
  // The font is identified only by iUniq, which shows up in the journal, for example as
  // "DrvGetGlyphMode font=77".
  op.font.iUniq = fontUniq;
  op.text.text = s;
  op.text.origin = origin;
  op.brush = Solid(0x000000);
  return op;
}

}  // namespace gdi_test
