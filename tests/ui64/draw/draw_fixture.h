// A context of the sample printer with its resource libraries installed and
// a memory DC of a given size that the drawing services paint into; every
// GDI object they made must be gone again at the end.
#pragma once

#include <string>

#include "../../common/paths/paths_fixture.h"
#include "draw/draw_services.h"
#include "settings/context.h"
#include "zwin/gdi/engine.h"
#include "zwin/window.h"

namespace draw_test {

class DrawTarget : public paths_test::PrinterTest {
 protected:
  DrawTarget(LONG width, LONG height) : width_(width), height_(height) {}
  void SetUp() override {
    PrinterTest::SetUp();
    for (const char* name : {"zelmui_us.dll", "zelmuC_XX.dll"}) {
      std::u16string file(name, name + std::string(name).size());
      ASSERT_TRUE(zwin::test::InstallBuiltModule(name, DriverFile(file.c_str()).c_str())) << name;
    }
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    work_ = DrawState(context_.get());
    objects_ = zwin::test::OpenGdiObjectCount();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width_, height_);
    old_ = SelectObject(dc_, bitmap_);
    work_->drawDcOverride = dc_;
  }
  void TearDown() override {
    work_->drawDcOverride = nullptr;
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    // Every painting deleted what it made.
    EXPECT_EQ(zwin::test::OpenGdiObjectCount(), objects_);
    context_.reset();
    PrinterTest::TearDown();
  }
  // 0x00RRGGBB.
  ULONG At(LONG x, LONG y) const {
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap_));
    ULONG v = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x];
    EngUnlockSurface(so);
    return v & 0xFFFFFFu;
  }
  static ULONG Device(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

  const LONG width_, height_;
  paths_test::ContextPtr context_;
  ContextWorkArea* work_ = nullptr;
  unsigned objects_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace draw_test
