// The page picture as a person sees it in the document sheet: the sheet as
// it prints (orientation, pages per sheet) beside the layout settings, and
// each preset's picture in its own row of the preset list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"
#include "zwin/gdi/user.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

constexpr int kPagePicture = 2039;   // the layout page's page picture
constexpr int kPresetList = 2001;    // page 1001
constexpr int kLandscape = 2027;     // page 1001, orientation radio
constexpr int kNupBox = 2082;        // the layout page, pages per sheet

void Pump() {
  MSG msg;
  for (int n = 0; n < 256 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessageW(&msg);
}

HWND ShowTab(HWND sheet, int tab) {
  SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0);
  Pump();
  return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// What the painted sheet shows inside a screen rectangle, row by row.
bool Dark(uint32_t rgb) { return ((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)) < 3 * 0x80; }

struct Shown {
  LONG width = 0, height = 0;
  std::vector<uint32_t> rgb;
  // The bounding box of the dark pixels (a page picture's sheet edges and
  // text lines on the white picture); empty when there is none.
  RECT Box() const {
    RECT box{width, height, 0, 0};
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        if (Dark(rgb[static_cast<size_t>(y * width + x)])) {
          box.left = std::min(box.left, x), box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
        }
    return box.right > box.left ? box : RECT{};
  }
};

Shown ShownIn(HWND sheet, RECT screen) {
  zwin::test::PaintWindowTree(sheet);
  Shown shown;
  shown.width = screen.right - screen.left;
  shown.height = screen.bottom - screen.top;
  shown.rgb.assign(static_cast<size_t>(shown.width * shown.height), 0);
  RECT client{};
  GetClientRect(sheet, &client);
  POINT origin{0, 0};
  ClientToScreen(sheet, &origin);
  SURFOBJ* surface = zwin::test::LockWindowSurface(sheet);
  std::vector<uint32_t> rgb;
  if (surface && zwin::gdi::ReadSurfaceRgb(surface, &rgb)) {
    // The surface holds the frame from its top: the client area sits inside
    // the side borders and below the caption (a sheet taller than the
    // screen is cut at the bottom).
    const LONG side = (surface->sizlBitmap.cx - client.right) / 2;
    const LONG top = side + GetSystemMetrics(SM_CYCAPTION);
    for (LONG y = 0; y < shown.height; ++y) {
      for (LONG x = 0; x < shown.width; ++x) {
        const LONG sx = screen.left + x - origin.x + side, sy = screen.top + y - origin.y + top;
        if (sx < 0 || sy < 0 || sx >= surface->sizlBitmap.cx || sy >= surface->sizlBitmap.cy) continue;
        shown.rgb[static_cast<size_t>(y * shown.width + x)] = rgb[static_cast<size_t>(sy * surface->sizlBitmap.cx + sx)];
      }
    }
  }
  if (surface) EngUnlockSurface(surface);
  return shown;
}

Shown ShownIn(HWND sheet, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return ShownIn(sheet, r);
}

using PagePictureTest = ui_test::UiTest;

// The layout page's picture shows a portrait sheet; after a click on
// landscape it shows a landscape one, and with pages per sheet on another
// picture again.
TEST_F(PagePictureTest, PagePictureFollowsOrientationAndPagesPerSheet) {
  Ui ui;
  Shown portrait, landscape, combined;
  ui.Then([&](Ui& u, HWND sheet) {
    HWND picture = GetDlgItem(ShowTab(sheet, 2), kPagePicture);
    ASSERT_NE(picture, nullptr);
    portrait = ShownIn(sheet, picture);
    HWND radio = GetDlgItem(ShowTab(sheet, 0), kLandscape);
    ASSERT_NE(radio, nullptr);
    u.Click(radio);
  });
  ui.Then([&](Ui& u, HWND sheet) {
    HWND page = ShowTab(sheet, 2);
    landscape = ShownIn(sheet, GetDlgItem(page, kPagePicture));
    u.Tick(GetDlgItem(page, kNupBox));
  });
  ui.Then([&](Ui&, HWND sheet) {
    combined = ShownIn(sheet, GetDlgItem(ShowTab(sheet, 2), kPagePicture));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  EXPECT_EQ(DocumentSheet(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  const RECT tall = portrait.Box(), wide = landscape.Box();
  ASSERT_GT(tall.right, tall.left);
  ASSERT_GT(wide.right, wide.left);
  EXPECT_GT(tall.bottom - tall.top, tall.right - tall.left);
  EXPECT_GT(wide.right - wide.left, wide.bottom - wide.top);
  EXPECT_GT(combined.Box().right, 0);
  EXPECT_NE(combined.rgb, landscape.rgb);
}

// A disabled list of the layout page (pages per sheet and 2-sided are off)
// shows the button face to its bottom edge, below its rows too: the page
// answers the list's colour message with the disabled brush.
TEST_F(PagePictureTest, DisabledListsAreGreyBelowTheirRows) {
  const struct {
    int list;
    const char* what;
  } cases[] = {{2085, "page-order pictures"}, {2466, "second page-order list"}, {2087, "binding pictures"},
               {2467, "second binding list"}};
  Ui ui;
  ui.Then([&](Ui&, HWND sheet) {
    HWND page = ShowTab(sheet, 2);
    for (const auto& c : cases) {
      HWND list = GetDlgItem(page, c.list);
      ASSERT_NE(list, nullptr) << c.what;
      ASSERT_FALSE(IsWindowEnabled(list)) << c.what;
      const Shown shown = ShownIn(sheet, list);
      ASSERT_GT(shown.height, 2) << c.what;
      const uint32_t below = shown.rgb[static_cast<size_t>((shown.height - 1) * shown.width + shown.width / 2)];
      EXPECT_EQ(below, 0xF0F0F0u) << c.what;
    }
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  EXPECT_EQ(DocumentSheet(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

// Every row of the preset list shows its preset's picture inside the row.
TEST_F(PagePictureTest, EveryPresetRowShowsItsPicture) {
  Ui ui;
  ui.Then([](Ui&, HWND sheet) {
    HWND list = GetDlgItem(ShowTab(sheet, 0), kPresetList);
    ASSERT_NE(list, nullptr);
    const LRESULT rows = SendMessageW(list, LB_GETCOUNT, 0, 0);
    ASSERT_GE(rows, 2);
    for (LRESULT row = 0; row < rows; ++row) {
      RECT item{};
      if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) == LB_ERR)
        continue;
      RECT client{};
      GetClientRect(list, &client);
      if (item.left >= client.right || item.top >= client.bottom) continue;  // scrolled out of sight
      MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&item), 2);
      // The picture lies above the band with the preset's name.
      item.bottom = item.top + (item.bottom - item.top) / 2;
      EXPECT_GT(ShownIn(sheet, item).Box().right, 0) << "row " << row;
    }
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  EXPECT_EQ(DocumentSheet(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

}  // namespace
