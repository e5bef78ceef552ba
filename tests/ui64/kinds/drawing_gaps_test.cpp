// What the kinds draw on the sample's pages beyond their values: the
// backgrounds of the owner-drawn lists, a picture row's see-through pixels,
// a module's adjustment of a picture, two-caption buttons, and the pointer
// over covered pictures and over the tooltip's control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "draw/draw_services.h"
#include "model/mdl_image.h"
#include "modules/ucf_modules.h"
#include "page_fixture.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "settings/module_events.h"
#include "subclass/subclass.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"
#include "zwin/loader.h"
#include "zwin/gdi/user.h"

namespace {

ULONG Device(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

// A memory picture the kinds draw into, read back as 0x00RRGGBB.
class Canvas {
 public:
  Canvas(LONG width, LONG height, COLORREF fill) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  std::vector<ULONG> Pixels() const {
    std::vector<ULONG> out;
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap_));
    for (LONG y = 0; y < height_; ++y)
      for (LONG x = 0; x < width_; ++x)
        out.push_back(reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x] &
                      0xFFFFFFu);
    EngUnlockSurface(so);
    return out;
  }
  ULONG At(LONG x, LONG y) const { return Pixels()[static_cast<size_t>(y * width_ + x)]; }
  int Count(ULONG colour) const { return CountIn(colour, RECT{0, 0, width_, height_}); }
  int CountIn(ULONG colour, RECT r) const {
    const std::vector<ULONG> p = Pixels();
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) n += p[static_cast<size_t>(y * width_ + x)] == colour ? 1 : 0;
    return n;
  }

 private:
  LONG width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// ---- Backgrounds of the lists ---------------------------------------------------

class ListBackgroundTest : public kinds_test::PageTest {
 protected:
  ListBackgroundTest() : PageTest(1001) {}
};

// Enabled, the preset list (kind 50) erases white and answers the page's
// white brush; disabled, both are the button face. A kind-47 list answers
// the white stock brush, a check list (kind 49) the button face disabled.
TEST_F(ListBackgroundTest, ListsEraseAndAnswerTheirBrushes) {
  ControlRecord* list = Control(2001);
  ASSERT_NE(list, nullptr);
  Make(list, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 60);
  InitControl(context_, page_, list);
  ContextWorkArea* work = context_->workArea;
  ASSERT_NE(work->brushes[0], nullptr);
  ASSERT_NE(work->brushes[1], nullptr);
  const auto erased = [&]() {
    Canvas canvas(160, 60, RGB(1, 2, 3));
    SendMessageW(list->window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    return canvas.At(10, 10);
  };
  const auto answer = [&](ControlRecord* c) {
    const INT_PTR own = c->kind == 49 ? CheckListOnMessage(context_, page_, c, WM_CTLCOLORLISTBOX, 0,
                                                           reinterpret_cast<LPARAM>(c->window))
                                      : OwnerDrawListOnMessage(context_, page_, c, WM_CTLCOLORLISTBOX, 0,
                                                               reinterpret_cast<LPARAM>(c->window));
    return reinterpret_cast<HGDIOBJ>(own);
  };
  EXPECT_EQ(erased(), 0xFFFFFFu);
  EXPECT_EQ(answer(list), work->brushes[1]);
  EnableWindow(list->window, FALSE);
  list->state |= 0x4;
  EXPECT_EQ(erased(), Device(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(answer(list), work->brushes[0]);
  for (WORD kind : {WORD{47}, WORD{49}}) {
    SCOPED_TRACE(kind);
    ControlRecord other = *list;
    other.kind = kind;
    other.state = 0;
    EXPECT_EQ(answer(&other), GetStockObject(WHITE_BRUSH));
    other.state = 0x4;
    EXPECT_EQ(answer(&other), work->brushes[0]);
  }
}

// ---- Picture rows of kind 47 ----------------------------------------------------

class PictureRowTest : public kinds_test::PageTest {
 protected:
  PictureRowTest() : PageTest(1003) {}
};

// The N-up list's rows are pictures: where a picture is see-through, the
// row shows its own fill colour (highlight when selected, window colour
// otherwise), never black.
TEST_F(PictureRowTest, SeeThroughPixelsTakeTheRowColour) {
  ControlRecord* list = Control(2085);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->flags & 0x8000000u);
  Make(list, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 80);
  InitControl(context_, page_, list);
  ASSERT_GT(SendMessageW(list->window, LB_GETCOUNT, 0, 0), 0);
  const ULONG_PTR option = static_cast<ULONG_PTR>(SendMessageW(list->window, LB_GETITEMDATA, 0, 0));
  ASSERT_NE(option, 0u);
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    Canvas canvas(77, 78, RGB(1, 2, 3));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = 2085;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = selected ? ODS_SELECTED : 0;
    dis.hwndItem = list->window;
    dis.hDC = canvas.dc();
    dis.rcItem = RECT{0, 0, 77, 78};
    dis.itemData = option;
    EXPECT_EQ(OwnerDrawListOnMessage(context_, page_, list, WM_DRAWITEM, 2085, reinterpret_cast<LPARAM>(&dis)), 1);
    const ULONG fill = Device(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    EXPECT_EQ(canvas.At(0, 0), fill);
    EXPECT_EQ(canvas.At(76, 77), fill);
    EXPECT_EQ(canvas.Count(0), 0);
  }
}

// ---- A module's adjustment of a picture (event 56) -------------------------------

LONG g_answer = -1;
WORD g_asked = 0;

int AnswerPictureValue(SettingsContext*, UINT event, void* argument, void*) {
  if (event != kModuleEventPictureValue) return 0;
  auto* args = static_cast<PictureValueEventArgs*>(argument);
  g_asked = args->pictureId;
  if (g_answer >= 0) args->answer = static_cast<WORD>(g_answer);
  return 1;
}

class PictureAdjustTest : public kinds_test::PageTest {
 protected:
  PictureAdjustTest() : PageTest(4024) {}
  std::vector<ULONG> Paint(ControlRecord* picture, LONG answer) {
    g_answer = answer;
    g_asked = 0;
    Canvas canvas(60, 60, RGB(255, 255, 255));
    RECT at{0, 0, 60, 60};
    PaintPictureControl(context_, page_, picture, canvas.dc(), &at);
    return canvas.Pixels();
  }
};

// The density sample (3039) as the colour module sees it: a module's answer
// to event 56 is the picture's brightness, so the picture is drawn lighter
// than without an answer, and the work area is neutral again afterwards.
// The sample's description names no pictures: one option, a page picture.
TEST_F(PictureAdjustTest, AnsweredPictureIsDrawnWithTheModulesBrightness) {
  ControlRecord* picture = Control(3039);
  ASSERT_NE(picture, nullptr);
  OptionEntry option{nullptr, 6001, nullptr};
  ItemDescriptor sample{};
  sample.type = MDL_TYPE_PICK_MANY;
  sample.values = &option;
  picture->optionNode = &sample;
  const UcfModule row{0, nullptr, nullptr, nullptr, &AnswerPictureValue};
  ASSERT_EQ(zelm::test::SetContextModuleRows(context_, &row, 1), 1);
  const std::vector<ULONG> plain = Paint(picture, -1);
  EXPECT_NE(g_asked, 0u);
  const std::vector<ULONG> lighter = Paint(picture, 45);
  EXPECT_NE(plain, lighter);
  EXPECT_EQ(Paint(picture, -1), plain);
  for (LONG v : context_->workArea->adjustValues) EXPECT_EQ(v, 50);
  EXPECT_EQ(context_->workArea->moduleAdjust, 0u);
  picture->optionNode = nullptr;
}

// ---- Two-caption buttons and icon pictures ---------------------------------------

class TwoCaptionTest : public kinds_test::PageTest {
 protected:
  TwoCaptionTest() : PageTest(1001) {}
};

// A tag-9 block: both captions, the separator line when its switch is on,
// and a disabled button's captions engraved (white under grey).
TEST_F(TwoCaptionTest, SeparatorAndEngravedCaptions) {
  ControlRecord* button = Control(2003);
  ASSERT_NE(button, nullptr);
  Make(button, u"BUTTON", BS_OWNERDRAW, 60);
  MoveWindow(button->window, 0, 0, 160, 60, FALSE);
  const auto draw = [&](DWORD separator, bool enabled) {
    WORD block[5] = {9, 2, 4, 0, 0};
    std::memcpy(block + 3, &separator, sizeof separator);
    ControlRecord copy = *button;
    copy.kindData = block;
    copy.optionNode = nullptr;
    EnableWindow(button->window, enabled);
    auto canvas = std::make_unique<Canvas>(160, 60, RGB(1, 2, 3));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = button->controlId;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = button->window;
    dis.hDC = canvas->dc();
    dis.rcItem = RECT{0, 0, 160, 60};
    EXPECT_EQ(ButtonOnMessage(context_, page_, &copy, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)), 1);
    return canvas;
  };
  const ULONG text = Device(GetSysColor(COLOR_BTNTEXT));
  const ULONG grey = Device(GetSysColor(COLOR_GRAYTEXT));
  auto plain = draw(0, true);
  auto lined = draw(1, true);
  // The line runs across the text box (from one button height in to 8 from the right).
  int lineRows = 0;
  {
    const std::vector<ULONG> a = plain->Pixels(), b = lined->Pixels();
    for (LONG y = 0; y < 60; ++y) {
      int changed = 0;
      for (LONG x = 60; x < 152; ++x) changed += a[y * 160 + x] != b[y * 160 + x] ? 1 : 0;
      lineRows += changed > 80 ? 1 : 0;
    }
  }
  EXPECT_EQ(lineRows, 1);
  const RECT box{60, 8, 152, 52};
  EXPECT_GT(plain->CountIn(text, box), 0);
  auto disabled = draw(0, false);
  EXPECT_EQ(disabled->CountIn(text, box), 0);
  EXPECT_GT(disabled->CountIn(grey, box), 0);
  EXPECT_GT(disabled->CountIn(0xFFFFFFu, box), plain->CountIn(0xFFFFFFu, box));
  EnableWindow(button->window, TRUE);
}

// A tag-9 button offering options shows each option's icon centred in the
// square at its left, as high as the button; right of the square it draws
// the same with or without options.
TEST_F(TwoCaptionTest, OptionIconsSitCentredInTheSquareAtTheLeft) {
  ControlRecord* button = Control(2003);
  ASSERT_NE(button, nullptr);
  Make(button, u"BUTTON", BS_OWNERDRAW, 60);
  MoveWindow(button->window, 0, 0, 160, 60, FALSE);
  OptionEntry tray{nullptr, 6801, nullptr};  // 13 x 13, grey in the middle
  ItemDescriptor icons{};
  icons.type = MDL_TYPE_PICK_MANY;
  icons.values = &tray;
  const auto draw = [&](ItemDescriptor* options) {
    WORD block[5] = {9, 2, 4, 0, 0};
    ControlRecord copy = *button;
    copy.kindData = block;
    copy.optionNode = options;
    auto canvas = std::make_unique<Canvas>(160, 60, RGB(1, 2, 3));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = button->controlId;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = button->window;
    dis.hDC = canvas->dc();
    dis.rcItem = RECT{0, 0, 160, 60};
    EXPECT_EQ(ButtonOnMessage(context_, page_, &copy, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)), 1);
    return canvas;
  };
  auto bare = draw(nullptr);
  auto offered = draw(&icons);
  const ULONG grey = 0xA8A8A8u;
  EXPECT_EQ(offered->At(30, 30), grey);
  EXPECT_NE(bare->At(30, 30), grey);
  const std::vector<ULONG> a = bare->Pixels(), b = offered->Pixels();
  RECT changed{160, 60, 0, 0};
  for (LONG y = 0; y < 60; ++y) {
    for (LONG x = 0; x < 160; ++x) {
      if (a[static_cast<size_t>(y * 160 + x)] == b[static_cast<size_t>(y * 160 + x)]) continue;
      changed = RECT{std::min(changed.left, x), std::min(changed.top, y), std::max(changed.right, x + 1),
                     std::max(changed.bottom, y + 1)};
    }
  }
  // Only the square changed.
  EXPECT_LT(changed.left, changed.right);
  EXPECT_LE(changed.right, 60);
}

// ---- The page picture's erase ----------------------------------------------------

class PagePictureEraseTest : public kinds_test::PageTest {
 protected:
  PagePictureEraseTest() : PageTest(1002) {}
};

// The page picture 2039 (the one the preset rows show) erases with the
// page's white brush while enabled, with the button face while disabled.
TEST_F(PagePictureEraseTest, PagePictureErasesWhiteWhileEnabled) {
  ControlRecord* picture = Control(2039);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->kind, 2);
  Make(picture, u"STATIC", SS_NOTIFY, 91);
  InitControl(context_, page_, picture);
  struct Case {
    bool enabled;
    ULONG erased;
  } cases[] = {{true, 0xFFFFFFu}, {false, Device(GetSysColor(COLOR_BTNFACE))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enabled);
    EnableWindow(picture->window, c.enabled);
    Canvas canvas(160, 91, RGB(1, 2, 3));
    EXPECT_EQ(SendMessageW(picture->window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0), 1);
    EXPECT_EQ(canvas.At(0, 0), c.erased);
    EXPECT_EQ(canvas.At(159, 90), c.erased);
  }
}

}  // namespace

namespace {

// ---- The tooltip under the pointer -----------------------------------------------

class TooltipKeepTest : public kinds_test::PageTest {
 protected:
  TooltipKeepTest() : PageTest(1001) {}
};

// A shown tooltip stays while the pointer moves over its own control and
// goes when the pointer moves over the page outside the controls.
TEST_F(TooltipKeepTest, MoveOverTheTooltipsControlKeepsIt) {
  ControlRecord* button = Control(2003);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->textIds[1], 0u);
  Make(button, u"BUTTON", BS_PUSHBUTTON, 20);
  MoveWindow(button->window, 100, 100, 80, 20, FALSE);
  ContextWorkArea* work = context_->workArea;
  ShowTooltip(context_, button, owner_, 100, 124, -1);
  ASSERT_NE(work->tooltipWindow, nullptr);
  // The timer fired: the tooltip is shown.
  KillTimer(owner_, work->tooltipTimer);
  work->tooltipTimer = 0;
  const auto move = [&](int x, int y) {
    DriverDialogProc(owner_, WM_MOUSEMOVE, 0, static_cast<LPARAM>(static_cast<WORD>(x) | (static_cast<DWORD>(y) << 16)));
  };
  move(120, 110);
  EXPECT_NE(work->tooltipWindow, nullptr);
  EXPECT_EQ(work->tooltipControlId, 2003u);
  move(5, 5);
  EXPECT_EQ(work->tooltipWindow, nullptr);
}

}  // namespace

namespace {

// ---- Icon pictures (kind 3) ------------------------------------------------------

class IconPictureTest : public kinds_test::PageTest {
 protected:
  IconPictureTest() : PageTest(1001) {}
  // The window's pixels as the page shows them.
  std::vector<uint32_t> Shown(HWND window) {
    std::vector<uint32_t> out;
    RECT r{}, client{};
    GetWindowRect(window, &r);
    GetClientRect(owner_, &client);
    POINT origin{0, 0};
    ClientToScreen(owner_, &origin);
    SURFOBJ* surface = zwin::test::LockWindowSurface(owner_);
    std::vector<uint32_t> rgb;
    if (surface && zwin::gdi::ReadSurfaceRgb(surface, &rgb)) {
      const LONG side = (surface->sizlBitmap.cx - client.right) / 2;
      const LONG top = surface->sizlBitmap.cy - client.bottom - side;
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
          out.push_back(rgb[static_cast<size_t>((y - origin.y + top) * surface->sizlBitmap.cx + x - origin.x + side)]);
    }
    if (surface) EngUnlockSurface(surface);
    return out;
  }
};

// An icon picture draws its options' icons of the resource library at the
// window's origin; a bitmap of that id is no icon and draws nothing.
TEST_F(IconPictureTest, OptionsAreDrawnAsIcons) {
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zwt_dialogs.dll", u"C:\\zwt_dialogs.dll"));
  HMODULE icons = LoadLibraryW(u"C:\\zwt_dialogs.dll");
  ASSERT_NE(icons, nullptr);
  HMODULE saved = context_->resourceDll;
  context_->resourceDll = icons;
  struct Case {
    WORD option;
    bool drawn;
  };
  for (const Case& c : {Case{701, true}, Case{6001, false}}) {
    SCOPED_TRACE(c.option);
    OptionEntry option{nullptr, c.option, nullptr};
    ItemDescriptor pictures{};
    pictures.type = MDL_TYPE_PICK_MANY;
    pictures.values = &option;
    ControlRecord picture = *Control(2025);
    picture.kind = 3;
    picture.optionNode = &pictures;
    picture.window = nullptr;
    Make(&picture, u"STATIC", SS_NOTIFY, 40);
    MoveWindow(picture.window, 10, 10, 40, 40, FALSE);
    zwin::test::PaintWindowTree(owner_);
    const std::vector<uint32_t> before = Shown(picture.window);
    IconPictureOnUpdate(context_, page_, &picture, WM_PAINT, 0, 0);
    EXPECT_EQ(Shown(picture.window) != before, c.drawn);
    DestroyWindow(picture.window);
  }
  context_->resourceDll = saved;
  FreeLibrary(icons);
}

}  // namespace
