// What binding a context's records sets up besides the records: the
// watermark selection, the administrator lock words and the pictures'
// background colour.
#include <gtest/gtest.h>

#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "draw/draw_services.h"
#include "zwin/gdi/engine.h"
#include "ui_fixture.h"

namespace {

class BindingTest : public ui_test::UiTest {
 protected:
  SettingsContext* Fresh() {
    SettingsContext* context = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    EXPECT_NE(context, nullptr);
    return context;
  }
};

// Items 60 (watermark on), 117 (kind) and 118 (selected stamp): a kind 1 to
// 3 keeps its selection only with the function on and the stamp stored.
TEST_F(BindingTest, WatermarkSelectionFollowsTheFunction) {
  struct Case {
    ULONGLONG on, kind, id;
    ULONGLONG wantOn, wantId;
  };
  const Case cases[] = {
      {0, 1, 3, 0, 0},    // off: the selection goes back to 0
      {0, 3, 2, 0, 0},
      {0, 5, 3, 0, 3},    // another kind is left alone
      {1, 2, 90, 0, 0},   // no such stamp: function and selection off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.on << " " << c.kind << " " << c.id);
    SettingsContext* context = Fresh();
    ASSERT_NE(context, nullptr);
    ItemSet(context, 60, c.on);
    ItemSet(context, 117, c.kind);
    ItemSet(context, 118, c.id);
    BindDialogTables(context, nullptr);
    EXPECT_EQ(ItemGet(context, 60, nullptr), c.wantOn);
    EXPECT_EQ(ItemGet(context, 118, nullptr), c.wantId);
    SettingsContextDestroy(context, 1);
  }
}

// A control of a lockable setting carries the lock text and the setting's
// lock bit; the lock dialog's boxes carry the text and the lock.
TEST_F(BindingTest, LockableControlsCarryTheLockTextAndTheirLockBit) {
  SettingsContext* context = Fresh();
  ASSERT_NE(context, nullptr);
  BindDialogTables(context, nullptr);
  struct Case {
    WORD page, control;
    WORD lockWord, lockItem;
    DWORD lockBit0;
  };
  const Case cases[] = {
      {1001, 2007, 2009, 10419, 0},  // tray
      {1001, 2009, 2009, 10420, 0},  // media type
      {1003, 2086, 2009, 10423, 0},  // duplex
      {1001, 2017, 0, 0, 0},         // paper size: no lock
      {4031, 3141, 2009, 0, 1},      // the lock dialog's tray box
      {4031, 3156, 2009, 0, 1},      // its default box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << "/" << c.control);
    ControlRecord* control = PageFindControl(ContextFindPage(context, c.page), c.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->lockWord, c.lockWord);
    EXPECT_EQ(control->lockItem, c.lockItem);
    EXPECT_EQ(control->lockBits & 1, c.lockBit0);
  }
  ControlRecord* tray = PageFindControl(ContextFindPage(context, 1001), 2007);
  EXPECT_EQ(IsControlLocked(context, tray), 0);
  ItemSet(context, 10419, 1);
  EXPECT_EQ(IsControlLocked(context, tray), 1);
  SettingsContextDestroy(context, 1);
}

// Binding gives the pictures their background colour, the button face,
// before anything is drawn; the first drawing keeps a colour a caller set
// for it (a list row sets its own fill colour around its picture).
TEST_F(BindingTest, PicturesBackgroundColourIsSetAtBinding) {
  SettingsContext* context = Fresh();
  ASSERT_NE(context, nullptr);
  ContextWorkArea* work = context->workArea;
  BindDialogTables(context, nullptr);
  EXPECT_EQ(work->drawReady, 0u);
  EXPECT_EQ(work->backgroundColour, GetSysColor(COLOR_BTNFACE));
  const COLORREF row = RGB(10, 200, 10);
  work->backgroundColour = row;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 108, 91);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT r{0, 0, 108, 91};
  work->drawDcOverride = dc;
  EXPECT_EQ(DrvDrawIllustration(context, nullptr, nullptr, nullptr, &r, 6001, 0, 1), 1);
  work->drawDcOverride = nullptr;
  SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(surface, nullptr);
  const ULONG corner = *static_cast<const ULONG*>(surface->pvScan0) & 0xFFFFFFu;  // see-through
  EngUnlockSurface(surface);
  EXPECT_EQ(corner, static_cast<ULONG>(GetRValue(row) << 16 | GetGValue(row) << 8 | GetBValue(row)));
  EXPECT_EQ(work->backgroundColour, row);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  SettingsContextDestroy(context, 1);
}

}  // namespace
