// The document sheet used from end to end as a person would: A5 landscape,
// two pages per sheet, then duplex (N-up may not be turned on over duplex),
// OK; the device mode carries the choices and the basic page's picture
// shows a landscape sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

HWND Current(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Makes the page that holds the control current; null when none.
HWND PageWith(HWND sheet, int controlId) {
  for (int i = 0; i < 16; ++i) {
    if (!SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0)) break;
    if (HWND page = Current(sheet); page && GetDlgItem(page, controlId)) return page;
  }
  return nullptr;
}

// The box of the picture's pixels in the paper colour of the page pictures.
RECT PaperBox(HWND picture) {
  RECT box{1 << 20, 1 << 20, -1, -1};
  zwin::test::PaintWindowTree(GetParent(picture));
  SURFOBJ* surface = zwin::test::LockWindowSurface(picture);
  if (!surface) return box;
  for (LONG y = 0; y < surface->sizlBitmap.cy; ++y) {
    const auto* row = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(surface->pvScan0) + surface->lDelta * y);
    for (LONG x = 0; x < surface->sizlBitmap.cx; ++x)
      if ((row[x] & 0xFFFFFFu) == 0xFAFAFAu) {
        box.left = std::min(box.left, x), box.top = std::min(box.top, y);
        box.right = std::max(box.right, x), box.bottom = std::max(box.bottom, y);
      }
  }
  EngUnlockSurface(surface);
  return box;
}

class EndToEnd : public ui_test::UiTest {};

TEST_F(EndToEnd, A5LandscapeTwoUpDuplex) {
  std::vector<BYTE> out(1236, 0);
  RECT paper{};
  {
    Ui ui;
    ui.Then([](Ui&, HWND sheet) { ASSERT_NE(PageWith(sheet, 2017), nullptr); });
    ui.Then([](Ui& u, HWND sheet) {
      HWND combo = GetDlgItem(Current(sheet), 2017);
      const std::vector<std::u16string> rows = u.Rows(combo);
      int a5 = -1;
      for (size_t i = 0; i < rows.size() && a5 < 0; ++i)
        if (rows[i].find(u"A5") != std::u16string::npos) a5 = static_cast<int>(i);
      ASSERT_GE(a5, 0);
      u.Pick(combo, a5);
    });
    ui.Then([](Ui& u, HWND sheet) { u.Click(GetDlgItem(Current(sheet), 2027)); });  // landscape
    ui.Then([&paper](Ui&, HWND sheet) { paper = PaperBox(GetDlgItem(Current(sheet), 2039)); });
    ui.Then([](Ui&, HWND sheet) { ASSERT_NE(PageWith(sheet, 2082), nullptr); });
    ui.Then([](Ui& u, HWND sheet) { u.Tick(GetDlgItem(Current(sheet), 2082)); });  // two pages per sheet
    ui.Then([](Ui& u, HWND sheet) { u.Tick(GetDlgItem(Current(sheet), 2086)); });  // duplex
    ui.Then([](Ui&, HWND sheet) {
      EXPECT_EQ(Ui::Checked(GetDlgItem(Current(sheet), 2082)), static_cast<UINT>(BST_CHECKED));
      EXPECT_EQ(Ui::Checked(GetDlgItem(Current(sheet), 2086)), static_cast<UINT>(BST_CHECKED));
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    ui.ExpectExhaustion(true);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                  DM_COPY | DM_PROMPT),
              IDOK);
  }
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_NE(dm->dmDuplex, DMDUP_SIMPLEX);
  DWORD flags = 0;
  std::memcpy(&flags, out.data() + 436, sizeof flags);
  EXPECT_EQ(flags & 0x2u, 0x2u) << "N-up";
  EXPECT_EQ(flags & 0x8u, 0x8u) << "duplex";
  // The basic page's picture: a sheet wider than high.
  ASSERT_GE(paper.right, paper.left);
  EXPECT_GT(paper.right - paper.left, paper.bottom - paper.top);
}

}  // namespace
