// The list kinds on the sample's preset page (1001): how each shows a value
// no row carries, a row chosen again, and the preset list's rows.
#include <gtest/gtest.h>

#include <vector>

#include "model/mdl_image.h"
#include "page_fixture.h"
#include "settings/item_access.h"
#include "store/user_presets.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/user.h"

namespace {

constexpr WORD kTrayCombo = 2007;  // kind 48 over dmDefaultSource
constexpr WORD kPresetList = 2001;

class ListKindsTest : public kinds_test::PageTest {
 protected:
  ListKindsTest() : PageTest(1001) {}

  // The tray combo's record as a control of another list kind, with its window.
  ControlRecord AsKind(WORD kind) {
    ControlRecord record = *Control(kTrayCombo);
    record.kind = kind;
    record.window = nullptr;
    record.savedWindowProc = 0;
    const bool combo = kind != 42;
    Make(&record, combo ? u"COMBOBOX" : u"LISTBOX",
         combo ? CBS_DROPDOWNLIST | (kind == 48 ? CBS_OWNERDRAWFIXED | CBS_HASSTRINGS : 0u) : LBS_NOTIFY);
    return record;
  }
  static LRESULT Selected(const ControlRecord& c) {
    return SendMessageW(c.window, c.kind == 42 ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
  }
  void Fill(ControlRecord* c) {
    if (c->kind == 42) {
      ListBoxOnInit(context_, page_, c, 0, 0, 0);
      ListBoxOnUpdate(context_, page_, c, 0, 0, 0);
    } else {
      ComboOnInit(context_, page_, c, 0, 0, 0);
    }
  }
  void Show(ControlRecord* c) {
    if (c->kind == 48) OwnerDrawComboOnUpdate(context_, page_, c, 0, 0, 0);
    else if (c->kind == 43) ComboOnUpdate(context_, page_, c, 0, 0, 0);
    else ListBoxOnUpdate(context_, page_, c, 0, 0, 0);
  }
};

TEST_F(ListKindsTest, ValueNoRowCarriesAndTheSameRowAgain) {
  struct Case {
    WORD kind;
    bool keepsSelection;  // a value no row carries
    INT_PTR sameRowHandled;
  };
  const Case cases[] = {{43, false, 1}, {42, false, 0}, {48, true, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    ControlRecord c = AsKind(k.kind);
    ASSERT_NE(c.window, nullptr);
    Fill(&c);
    const ULONGLONG shown = ControlUi(context_, &c);
    const LRESULT row = Selected(c);
    ASSERT_GE(row, 0);
    // The row already the value: a combo applies it again, a list box does nothing.
    EXPECT_EQ((k.kind == 42 ? ListBoxOnCommand : ComboOnCommand)(context_, page_, &c, WM_COMMAND,
                                                                  static_cast<WPARAM>(0x10000u | c.controlId), 0),
              k.sameRowHandled);
    EXPECT_EQ(ControlUi(context_, &c), shown);
    // A value no row carries (the item marked changed, as a write leaves it).
    const LRESULT rows = SendMessageW(c.window, k.kind == 42 ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (LRESULT r = 0; r < rows; ++r)
      SendMessageW(c.window, k.kind == 42 ? LB_SETITEMDATA : CB_SETITEMDATA, static_cast<WPARAM>(r), 0x7777);
    c.item->state |= 1;
    Show(&c);
    EXPECT_EQ(Selected(c), k.keepsSelection ? row : -1);
    DestroyWindow(c.window);
  }
}

// An owner-drawn combo row shows the text it was added with: the preset
// combos add each preset's name over the option whose string is the
// preset's settings key.
TEST_F(ListKindsTest, OwnerDrawnComboRowsShowTheTextTheyWereAddedWith) {
  ControlRecord c = AsKind(48);
  ASSERT_NE(c.window, nullptr);
  SendMessageW(c.window, CB_RESETCONTENT, 0, 0);
  auto draw = [&](const char16_t* text, ULONG_PTR option) {
    SendMessageW(c.window, CB_RESETCONTENT, 0, 0);
    SendMessageW(c.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(c.window, CB_SETITEMDATA, 0, static_cast<LPARAM>(option));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 120, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = c.controlId;
    dis.itemID = 0;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = c.window;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 120, 16};
    dis.itemData = option;
    EXPECT_EQ(OwnerDrawComboOnMessage(context_, page_, &c, WM_DRAWITEM, c.controlId, reinterpret_cast<LPARAM>(&dis)), 1);
    std::vector<ULONG> pixels;
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    for (LONG y = 0; y < 16; ++y)
      for (LONG x = 0; x < 120; ++x)
        pixels.push_back(reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x]);
    EngUnlockSurface(so);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  };
  // String 119 is the first preset's key, "PresetList0".
  const std::vector<ULONG> name = draw(u"Draft", 119);
  EXPECT_NE(name, draw(u"PresetList0", 119)) << "the row drew its option's string, not its own text";
  EXPECT_EQ(name, draw(u"Draft", 120));
  // A row added without text (an option list filled without strings) shows
  // the option's display text.
  EXPECT_EQ(draw(u"", 119), draw(u"PresetList0", 119));
  DestroyWindow(c.window);
}

TEST_F(ListKindsTest, PresetRowsAreDrawnWithTheirNameBand) {
  ControlRecord* list = Control(kPresetList);
  ASSERT_NE(list, nullptr);
  Make(list, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 120);
  // The model binds no descriptor to the preset list: its rows are the
  // presets' keys with their UI values, as the preset module makes them.
  const int presets = PresetCountGet(context_);
  ASSERT_GT(presets, 0);
  for (int i = 0; i < presets; ++i) {
    WCHAR key[48];
    LRESULT row = SendMessageW(list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PresetKeyFormat(key, i, 0)));
    SendMessageW(list->window, LB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(119 + i));
  }

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 80, 60);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const ULONGLONG source = ItemGetUi(context_, 13, nullptr);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = kPresetList;
  dis.itemID = 0;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = ODS_SELECTED;
  dis.hwndItem = list->window;
  dis.hDC = dc;
  dis.rcItem = RECT{0, 0, 80, 60};
  dis.itemData = static_cast<ULONG_PTR>(SendMessageW(list->window, LB_GETITEMDATA, 0, 0));
  EXPECT_EQ(UserListOnMessage(context_, page_, list, WM_DRAWITEM, kPresetList, reinterpret_cast<LPARAM>(&dis)), 1);
  // The preset applied for drawing was taken back.
  EXPECT_EQ(ItemGetUi(context_, 13, nullptr), source);
  // The first drawing of the sheet leaves the pictures' background as the
  // button face, not unset (black).
  EXPECT_EQ(context_->workArea->backgroundColour, GetSysColor(COLOR_BTNFACE));
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  auto at = [so](LONG x, LONG y) {
    return reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x] & 0xFFFFFFu;
  };
  const COLORREF h = GetSysColor(COLOR_HIGHLIGHT), t = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const ULONG highlight = GetRValue(h) << 16 | GetGValue(h) << 8 | GetBValue(h);
  const ULONG text = GetRValue(t) << 16 | GetGValue(t) << 8 | GetBValue(t);
  // The band along the bottom: highlight, with the name in highlight text.
  EXPECT_EQ(at(0, 59), highlight);
  int lettered = 0;
  for (LONG y = 40; y < 60; ++y)
    for (LONG x = 0; x < 80; ++x) lettered += at(x, y) == text ? 1 : 0;
  EXPECT_GT(lettered, 0);
  EngUnlockSurface(so);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// The preset list links to the page picture 2039, which lies on other
// pages: the row's picture comes from there. The sample's description gives
// 2039 no pictures, so the test gives it one, a page picture.
TEST_F(ListKindsTest, PresetRowsDrawTheLinkedPictureOfAnotherPage) {
  ControlRecord* list = Control(kPresetList);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->linkedControl, 2039u);
  ASSERT_EQ(PageFindControl(page_, 2039), nullptr);
  ControlRecord* preview = nullptr;
  for (INT_PTR p = 0; p < context_->pages->count && !preview; ++p)
    preview = PageFindControl(&context_->pages->rows[p], 2039);
  ASSERT_NE(preview, nullptr);
  OptionEntry option{nullptr, 6001, nullptr};
  ItemDescriptor pictures{};
  pictures.type = MDL_TYPE_PICK_MANY;
  pictures.values = &option;
  const ItemDescriptor* saved = preview->optionNode;
  preview->optionNode = &pictures;
  Make(list, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 120);
  WCHAR key[48];
  SendMessageW(list->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PresetKeyFormat(key, 0, 0)));
  SendMessageW(list->window, LB_SETITEMDATA, 0, 119);

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 80, 60);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = kPresetList;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hwndItem = list->window;
  dis.hDC = dc;
  dis.rcItem = RECT{0, 0, 80, 60};
  dis.itemData = 119;
  EXPECT_EQ(UserListOnMessage(context_, page_, list, WM_DRAWITEM, kPresetList, reinterpret_cast<LPARAM>(&dis)), 1);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  int pictured = 0;
  for (LONG y = 0; y < 30; ++y)
    for (LONG x = 0; x < 80; ++x)
      pictured += (reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x] &
                   0xFFFFFFu) != 0xFFFFFFu;
  EngUnlockSurface(so);
  // Above the name band the row is not plain white: the picture is there.
  EXPECT_GT(pictured, 50);
  preview->optionNode = saved;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
