// Illustrations of the resource libraries composed into a DC: key-colour
// pixels show the background, the themed pane or what lay under; button
// faces; nothing left open afterwards. Pixel properties, no stored pictures.
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "model/mdl_image.h"
#include "modules/ucf_modules.h"
#include "settings/context_test_hooks.h"
#include "settings/module_events.h"
#include "settings/resource_libs.h"
#include "support/ui_driver.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

constexpr COLORREF kBack = RGB(10, 200, 10);

struct SeenPicture {
  int count = 0;
  LONG width = 0, height = 0;
  RECT rect{};
  ULONG_PTR index = 0;
};
SeenPicture g_seen;

int RecordPicture(SettingsContext*, UINT event, void* argument, void*) {
  if (event != kModuleEventPictureDrawn) return 0;
  const auto* args = static_cast<const PictureDrawnEventArgs*>(argument);
  ++g_seen.count;
  g_seen.width = args->width;
  g_seen.height = args->height;
  g_seen.rect = *args->rect;
  g_seen.index = args->pictureIndex;
  return 1;
}

class Illustration : public draw_test::DrawTarget {
 protected:
  Illustration() : DrawTarget(200, 150) {}
  void SetUp() override {
    DrawTarget::SetUp();
    Fill(RGB(0, 0, 255));
  }
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT all{0, 0, width_, height_};
    FillRect(dc_, &all, b);
    DeleteObject(b);
  }
  int Draw(WORD picture, DWORD flags, DWORD mode = 1, PageRecord* page = nullptr) {
    RECT r{0, 0, 108, 91};
    return DrvDrawIllustration(context_.get(), page, nullptr, nullptr, &r, picture, flags, mode);
  }
};

TEST_F(Illustration, KeyColourShowsTheBackgroundColour) {
  work_->backgroundColour = kBack;
  ASSERT_EQ(Draw(6001, 0), 1);
  EXPECT_EQ(At(0, 0), Device(kBack));    // outside the sheet: the key colour
  EXPECT_EQ(At(54, 46), 0xFAFAFAu);      // the paper of the portrait sheet
  EXPECT_EQ(At(54, 45), 0x2050A0u);      // a line of text on it
  EXPECT_EQ(At(150, 100), 0x0000FFu);    // outside the target: untouched
  EXPECT_EQ(work_->backgroundColour, kBack);
}

TEST_F(Illustration, OverlayKeepsWhatLayUnder) {
  ASSERT_EQ(Draw(6002, 1), 1);
  EXPECT_EQ(At(0, 0), 0x0000FFu);
  EXPECT_EQ(At(54, 45) == 0xFAFAFAu || At(54, 45) == 0x2050A0u || At(54, 45) == 0xB0B0B0u, true);
  // Landscape: 68 wide, 50 high about the centre (54, 45).
  EXPECT_NE(At(24, 45), 0x0000FFu);
  EXPECT_EQ(At(54, 15), 0x0000FFu);
}

TEST_F(Illustration, FourBitPictureIsKeyedByItsFirstPixel) {
  // The output tray (RLE4): white around a grey tray. Its layout row puts
  // it 79 right and 39 down of the target's middle, where the printer
  // illustration has its bin.
  work_->backgroundColour = kBack;
  RECT r{0, 0, 200, 150};
  ASSERT_EQ(DrvDrawIllustration(context_.get(), nullptr, nullptr, nullptr, &r, 6801, 0, 1), 1);
  const LONG left = 100 + 79 - 6, top = 75 + 39 - 6;
  EXPECT_EQ(At(left, top), Device(kBack));
  EXPECT_EQ(At(left + 6, top + 6), 0xA8A8A8u);
  EXPECT_EQ(At(left + 2, top + 4), 0x505050u);
}

TEST_F(Illustration, ThemedPaneBehindPagePictures) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  zwin::test::SetThemesActive(true);
  const ULONG pane = 0xFCFCFCu;  // the pane's inside
  const ULONG face = Device(GetSysColor(COLOR_BTNFACE));
  // Whether the page runs as a modal dialog is its run-time flag, whatever
  // its flags say: a page flagged as a dialog is also a tab of a sheet.
  struct Case {
    DWORD flags;
    DWORD modal;
    COLORREF background;
    ULONG shown;
  } cases[] = {
      {0, 0, GetSysColor(COLOR_BTNFACE), pane},
      {PAGE_DIALOG | PAGE_DOCUMENT_SHEET, 0, GetSysColor(COLOR_BTNFACE), pane},
      {0, 1, GetSysColor(COLOR_BTNFACE), face},
      {PAGE_DIALOG, 1, GetSysColor(COLOR_BTNFACE), face},
      {0, 0, kBack, Device(kBack)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.modal);
    PageRecord page{};
    page.window = window;
    page.flags = c.flags;
    page.ended = c.modal;
    work_->backgroundColour = c.background;
    Fill(RGB(0, 0, 255));
    ASSERT_EQ(Draw(6001, 0, 0, &page), 1);
    EXPECT_EQ(At(5, 5), c.shown);
  }
  zwin::test::SetThemesActive(false);
  DestroyWindow(window);
}

// A tab of a real sheet: the pane drawn behind a picture is the tab
// control's frame around the page, so a picture at a corner of the page
// shows the pane's inside there, not its frame line.
TEST_F(Illustration, ThemedPaneOfASheetsTabLiesAroundThePage) {
  zwin::test::SetThemesActive(true);
  work_->backgroundColour = GetSysColor(COLOR_BTNFACE);
  const ULONG inside = 0xFCFCFCu;
  PageRecord page{};
  page.flags = PAGE_DIALOG | PAGE_DOCUMENT_SHEET;
  bool drawn = false;
  zwin::test::Ui ui;
  ui.Then([&](zwin::test::Ui&, HWND sheet) {
    page.window = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(page.window, nullptr);
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(tabs, nullptr);
    RECT client{};
    GetClientRect(page.window, &client);
    // Pictures of 108 x 91 at the page's top-left and bottom-right corners;
    // the corner pixel of picture 6001 is see-through.
    struct Corner {
      LONG x, y;  // the picture's place on the page
      LONG px, py;  // the pixel at the page's corner
    } corners[] = {{0, 0, 0, 0}, {client.right - 108, client.bottom - 91, 107, 90}};
    for (const Corner& c : corners) {
      SCOPED_TRACE(c.x);
      HWND picture = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, c.x, c.y, 108, 91, page.window,
                                     nullptr, nullptr, nullptr);
      ASSERT_NE(picture, nullptr);
      ControlRecord control{};
      control.window = picture;
      Fill(RGB(0, 0, 255));
      RECT r{0, 0, 108, 91};
      ASSERT_EQ(DrvDrawIllustration(context_.get(), &page, &control, nullptr, &r, 6001, 0, 0), 1);
      EXPECT_EQ(At(c.px, c.py), inside);
      EXPECT_EQ(At(54, 46), 0xFAFAFAu);  // the picture's paper
      DestroyWindow(picture);
    }
    drawn = true;
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  PROPSHEETPAGEW tab{};
  tab.dwSize = sizeof tab;
  tab.hInstance = ResourceDllGet(context_.get());
  tab.pszTemplate = MAKEINTRESOURCEW(1010);
  tab.pfnDlgProc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; };
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.pszCaption = u"Printer";
  header.nPages = 1;
  header.ppsp = &tab;
  PropertySheetW(&header);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  zwin::test::SetThemesActive(false);
}

TEST_F(Illustration, CompositionCopiesOnceAtTheEnd) {
  work_->backgroundColour = kBack;
  BeginComposite(context_.get());
  ASSERT_EQ(Draw(6001, 0), 1);
  EXPECT_EQ(At(0, 0), 0x0000FFu);  // still off screen
  ASSERT_EQ(Draw(6193, 1), 1);
  RECT r{0, 0, 108, 91};
  EndComposite(context_.get(), nullptr, &r);
  EXPECT_EQ(At(0, 0), Device(kBack));
  EXPECT_EQ(At(54, 45) != Device(kBack), true);
  EXPECT_EQ(work_->compositePending, 0u);
  EXPECT_EQ(work_->compositeDc, nullptr);
  EndComposite(context_.get(), nullptr, &r);  // nothing pending: nothing happens
}

TEST_F(Illustration, MissingPicturesDrawNothing) {
  EXPECT_EQ(Draw(6134, 0), 0);  // in range, not in the library
  EXPECT_EQ(Draw(5, 0), 0);     // in no range
  EXPECT_EQ(At(0, 0), 0x0000FFu);
}

TEST_F(Illustration, DisabledCaptionIsEngraved) {
  HWND caption = CreateWindowExW(0, u"BUTTON", u"", WS_OVERLAPPEDWINDOW, 0, 0, 80, 30, nullptr, nullptr, nullptr,
                                 nullptr);
  ASSERT_NE(caption, nullptr);
  RECT r{10, 10, 90, 40};
  work_->controlTextId = 0;  // "..."
  EnableWindow(caption, FALSE);
  int width = DrawButtonFace(context_.get(), nullptr, nullptr, caption, dc_, &r, 2, 0, 0);
  EXPECT_GT(width, 0);
  int white = 0, grey = 0;
  for (LONG y = 12; y < 38; ++y)
    for (LONG x = 12; x < 88; ++x) {
      white += At(x, y) == 0xFFFFFFu;
      grey += At(x, y) == Device(GetSysColor(COLOR_GRAYTEXT));
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(grey, 0);
  EXPECT_EQ(At(10, 10), Device(GetSysColor(COLOR_BTNHIGHLIGHT)));  // raised edge
  // An empty caption (0xFFFF) measures 0.
  work_->controlTextId = 0xFFFF;
  EXPECT_EQ(DrawButtonFace(context_.get(), nullptr, nullptr, caption, dc_, &r, 2, 0, 0), 0);
  DestroyWindow(caption);
}

// A picture control painted into a DC lands in the rectangle it is given,
// wherever that lies (a list's later rows), and nowhere else.
TEST_F(Illustration, PictureControlPaintsIntoTheGivenRectangle) {
  OptionEntry entry{};
  entry.optionId = 6001;
  ItemDescriptor descriptor{};
  descriptor.type = 2;
  descriptor.values = &entry;
  ControlRecord control{};
  control.optionNode = &descriptor;
  struct Case {
    RECT target;
    POINT outside;  // the centre of the other place
  };
  const Case cases[] = {
      {{0, 0, 108, 91}, {144, 100}},
      {{90, 55, 198, 146}, {54, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.top);
    Fill(RGB(0, 0, 255));
    PaintPictureControl(context_.get(), nullptr, &control, dc_, &c.target);
    const POINT centre{(c.target.left + c.target.right) / 2, (c.target.top + c.target.bottom) / 2};
    EXPECT_NE(At(centre.x, centre.y), Device(RGB(0, 0, 255)));
    EXPECT_EQ(At(c.outside.x, c.outside.y), Device(RGB(0, 0, 255)));
  }
}

// A picture control tells the modules once per painting about the first
// page picture it draws (event 7), sized by the picture's orientation; other
// pictures send nothing.
TEST_F(Illustration, PagePictureSendsEvent7Once) {
  const UcfModule row[1] = {{0, nullptr, nullptr, nullptr, RecordPicture}};
  ASSERT_EQ(zelm::test::SetContextModuleRows(context_.get(), row, 1), 1);
  struct Case {
    std::vector<WORD> pictures;
    int count;
    LONG width, height;
    WORD picture;  // the one the event names
  };
  const Case cases[] = {
      {{6001}, 1, 50, 69, 6001},
      {{6002}, 1, 68, 50, 6002},
      {{6801, 7415, 6001}, 1, 68, 50, 7415},
      {{6801}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<OptionEntry> entries(c.pictures.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i].optionId = c.pictures[i];
      entries[i].next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
    }
    ItemDescriptor descriptor{};
    descriptor.type = 2;  // every option drawn, overlaid
    descriptor.values = entries.data();
    ControlRecord control{};
    control.optionNode = &descriptor;
    g_seen = SeenPicture{};
    RECT target{20, 10, 128, 101};
    PaintPictureControl(context_.get(), nullptr, &control, dc_, &target);
    EXPECT_EQ(g_seen.count, c.count) << c.pictures.front();
    if (!c.count) continue;
    EXPECT_EQ(g_seen.width, c.width);
    EXPECT_EQ(g_seen.height, c.height);
    EXPECT_EQ(g_seen.rect.left, 0);
    EXPECT_EQ(g_seen.rect.top, 0);
    EXPECT_EQ(g_seen.rect.right, 108);
    EXPECT_EQ(g_seen.rect.bottom, 91);
    DWORD rows = 0;
    const IllustrationLayoutRow* table = GetIllustrationLayoutTable(&rows);
    ASSERT_LT(g_seen.index, rows);
    EXPECT_EQ(table[g_seen.index].pictureId, c.picture);
  }
  DWORD count = 0;
  const UcfModule* own = GetUcfModuleTable(&count);
  zelm::test::SetContextModuleRows(context_.get(), own, count);
}

}  // namespace
