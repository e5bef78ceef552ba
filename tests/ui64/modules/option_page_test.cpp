// The installed-options page on the sample printer: the option check list
// toggled by click and space, the tray list rebuilt by the large-capacity
// tray, each tray's controls writing its own slot items, and trays without
// per-tray items touching none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_lookup.h"
#include "modules/option_page.h"
#include "modules/option_table.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/commctrl.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/user.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

// The id of the installed-options page. SetUp finds its record, and OwnPage makes it the context's
// current page.
constexpr WORD kOptionPage = 1011;

// Packs the id and notification code the way WM_COMMAND's wParam does.
WPARAM Command(WORD id, WORD code) { return static_cast<WPARAM>(id) | static_cast<WPARAM>(code) << 16; }

// The page's per-tray items, all 32 slots of the five kinds.
std::vector<ULONGLONG> SlotItems(SettingsContext* context) {
  // Values come out kind by kind in the order field, orient, paper, media, lock, so index kind *
  // kTraySlotItemCount + slot picks one value. For example, 1 * kTraySlotItemCount + 1 is tray
  // slot 1's orient item.
  std::vector<ULONGLONG> values;
  for (WORD base : {kItemTrayFieldBase, kItemTrayOrientBase, kItemTrayPaperBase, kItemTrayMediaBase, kItemTrayLockBase})
    for (WORD s = 0; s < kTraySlotItemCount; ++s) values.push_back(ItemGet(context, static_cast<WORD>(base + s), nullptr));
  return values;
}

class OptionPage : public ui_test::UiTest {
 protected:
  // Only this page's dialog tables are bound, so the hooks can find its control records by id.
  void SetUp() override {
    UiTest::SetUp();
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    page_ = PageFind(context_, kOptionPage);
    ASSERT_NE(page_, nullptr);
    BindDialogTables(context_, page_);
  }
  void TearDown() override {
    // The page record drops owner_ before that window is destroyed, so it keeps no dead handle.
    if (page_) page_->window = nullptr;
    if (owner_) DestroyWindow(owner_);
    if (context_) SettingsContextDestroy(context_, 1);
    UcfRegisterWindowHooks(nullptr);
    UiTest::TearDown();
  }
  // The page without the engine: a window holding the lock box.
  void OwnPage() {
    // A popup stands for the page, and an auto checkbox with id 2551 stands for the lock box.
    // TrayControlsWriteOnlyTheTraysSlot passes no control record for 2551, so its click reaches
    // the box through the page window and current page set here.
    owner_ = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                             nullptr);
    lockBox_ = CreateWindowExW(0, u"BUTTON", u"lock", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 50, 10, owner_,
                               reinterpret_cast<HMENU>(2551), nullptr, nullptr);
    page_->window = owner_;
    context_->currentPage = kOptionPage;
  }
  // Routes one message to the option module's hook, with the record of the given control and an
  // lParam of 0.
  INT_PTR Hook(WORD controlId, UINT message, WPARAM wParam) {
    return OptionControlHook(context_, page_, PageFindControl(page_, controlId), message, wParam, 0, nullptr);
  }
  // Finds the list box row whose item data equals data, or returns -1 when no row has it.
  int RowOf(HWND list, LPARAM data) {
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      if (SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) return static_cast<int>(i);
    return -1;
  }
  // Collects each list-view row's lParam, which holds the tray id, in row order.
  std::vector<LPARAM> Trays(HWND list) {
    std::vector<LPARAM> trays;
    const LRESULT count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      LVITEMW row{};
      row.mask = LVIF_PARAM;
      row.iItem = i;
      SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
      trays.push_back(row.lParam);
    }
    return trays;
  }

  SettingsContext* context_ = nullptr;
  PageRecord* page_ = nullptr;
  HWND owner_ = nullptr;
  HWND lockBox_ = nullptr;
};

// The steps act on the sheet's current page once its layout pass ran.
struct Ready {
  std::function<void(Ui&, HWND)> action;
  void operator()(Ui& u, HWND sheet) const {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (!page || !IsWindowEnabled(page) || !IsWindowVisible(page)) return u.Then(*this);
    action(u, page);
  }
};

// Several trays can share a slot: 7 and 800 both give 25. Tray 0 and trays without per-tray items
// give -1.
TEST(OptionTraySlots, OnlyTraysWithPerTrayItemsHaveASlot) {
  const struct {
    LONG tray;
    int slot;
  } cases[] = {{2, 0}, {3, 1}, {7, 25}, {800, 25}, {13627, 4}, {13551, -1}, {13552, -1}, {9999, -1}, {0, -1}};
  for (const auto& c : cases) EXPECT_EQ(OptionTraySlot(c.tray), c.slot) << c.tray;
}

// Each tray's paper, media, feed and lock go to its own slot; a tray without
// a slot row or with a slot above 31 writes none (not the first row's).
TEST_F(OptionPage, TrayControlsWriteOnlyTheTraysSlot) {
  // For each tray, the chosen tray goes into item 1547. Then paper, media, feed and lock are each
  // set and their controls notified. Finally the whole slot table is compared with a snapshot
  // taken before the changes.
  OwnPage();
  const struct {
    LONG tray;
    int slot;
  } cases[] = {{3, 1}, {7, 25}, {9999, -1}, {13551, -1}, {13552, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tray);
    ItemSetUi(context_, 1547, static_cast<ULONGLONG>(c.tray));
    const std::vector<ULONGLONG> before = SlotItems(context_);
    // UI value 41 in item 1548, followed by CBN_SELCHANGE on combo 2168, is the paper change; the
    // hook returns 1 for a handled command.
    ItemSetUi(context_, 1548, 41);
    EXPECT_EQ(Hook(2168, WM_COMMAND, Command(2168, CBN_SELCHANGE)), 1);
    ItemSetUi(context_, 1549, 15);
    EXPECT_EQ(Hook(2170, WM_COMMAND, Command(2170, CBN_SELCHANGE)), 1);
    // Painting control 2175 while item 1550 holds 2175 is what stores 1 in the tray's orient slot.
    ItemSetUi(context_, 1550, 2175);
    EXPECT_EQ(Hook(2175, WM_PAINT, 0), 0);
    // The checked lock box, plus a BN_CLICKED with no control record, makes the lock slot 1.
    SendMessageW(lockBox_, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(OptionControlHook(context_, page_, nullptr, WM_COMMAND, Command(2551, BN_CLICKED), 0, nullptr), 1);
    std::vector<ULONGLONG> expected = before;
    if (c.slot >= 0) {
      expected[1 * kTraySlotItemCount + c.slot] = 1;
      // The paper and media slots are compared by their raw values read back, because only their
      // UI values, 41 and 15, are known; the checks that follow confirm those UI values.
      expected[2 * kTraySlotItemCount + c.slot] = ItemGet(context_, static_cast<WORD>(kItemTrayPaperBase + c.slot), nullptr);
      expected[3 * kTraySlotItemCount + c.slot] = ItemGet(context_, static_cast<WORD>(kItemTrayMediaBase + c.slot), nullptr);
      expected[4 * kTraySlotItemCount + c.slot] = 1;
      EXPECT_EQ(ItemGetUi(context_, static_cast<WORD>(kItemTrayPaperBase + c.slot), nullptr), 41u);
      EXPECT_EQ(ItemGetUi(context_, static_cast<WORD>(kItemTrayMediaBase + c.slot), nullptr), 15u);
    }
    // Comparing the whole table shows two things: a tray with slot -1, such as 9999, changed
    // nothing, and a tray with a slot changed only its own four entries.
    EXPECT_EQ(SlotItems(context_), expected);
  }
}

// Option ids 285-288 without a row are greyed while the remote option shows 0.
TEST_F(OptionPage, CheckListRowsGreyedByState) {
  OwnPage();
  ControlRecord* list = PageFindControl(page_, 2164);
  ASSERT_NE(list, nullptr);
  // The record marks the list shown and enabled and gets a real list box, since the draw path uses
  // both.
  list->state = 0;  // shown and enabled
  list->window = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE, 0, 0, 120, 40, owner_,
                                 reinterpret_cast<HMENU>(2164), nullptr, nullptr);
  // The row is drawn into a 200 by 16 bitmap selected into a memory DC.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const struct {
    DWORD option;
    ULONGLONG remote;
    int colour;
  } cases[] = {{285, 0, COLOR_BTNFACE}, {288, 0, COLOR_BTNFACE}, {285, 1, COLOR_WINDOW},
               {289, 0, COLOR_WINDOW},  {860, 0, COLOR_WINDOW}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // Options 285 and 288 with the remote option at 0 paint BTNFACE. Option 285 with it at 1, and
    // options 289 and 860 at 0, paint WINDOW.
    ItemSetUi(context_, 10062, c.remote);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = 2164;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = list->window;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 200, 16};
    dis.itemData = c.option;
    EXPECT_EQ(OptionControlHook(context_, page_, list, WM_DRAWITEM, 2164, reinterpret_cast<LPARAM>(&dis), nullptr), 1);
    const COLORREF want = GetSysColor(c.colour);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    ASSERT_NE(so, nullptr);
    // Reads the pixel at row 8, column 199 (the right end of the row's middle line) as a 32-bit
    // value masked to 24 bits in 0xRRGGBB order. That order is why the expected COLORREF's bytes
    // are rearranged.
    const ULONG at = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * 8)[199] & 0xFFFFFFu;
    EngUnlockSurface(so);
    EXPECT_EQ(at, static_cast<ULONG>(GetRValue(want) << 16 | GetGValue(want) << 8 | GetBValue(want)));
  }
  // The old bitmap goes back into the DC before the test bitmap is deleted, and the list record's
  // window is cleared after its window is destroyed.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyWindow(list->window);
  list->window = nullptr;
}

// The printer sheet's first page as a person uses it: click and space toggle
// an option, other keys do nothing; the large-capacity tray rebuilds the
// tray list; a chosen tray's feed and lock go to its slot.
TEST_F(OptionPage, PrinterSheetTogglesOptionsAndEditsTrays) {
  // Each page keeps its context in DWLP_USER, so each step reads the context from the page.
  auto at = [](HWND page) { return reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER)); };
  // The punch option's start value is unknown, so the first step records it and later steps
  // compare against it.
  ULONGLONG punch = 0;
  Ui ui;
  ui.Then(Ready{[&](Ui& u, HWND page) {
    SettingsContext* c = at(page);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->currentPage & 0xFFFF, kOptionPage);
    // Item 10018 is 0 at first, and the tray list then holds trays 2, 3, 5, 4. Slot 25's field
    // item is 0, while slot 0's is 1.
    EXPECT_EQ(ItemGetUi(c, 10018, nullptr), 0u);
    punch = ItemGetUi(c, 10291, nullptr);
    HWND list = GetDlgItem(page, 2164);
    EXPECT_EQ(Trays(GetDlgItem(page, 2166)), (std::vector<LPARAM>{2, 3, 5, 4}));
    EXPECT_EQ(ItemGet(c, kItemTrayFieldBase + 25, nullptr), 0u);
    EXPECT_EQ(ItemGet(c, kItemTrayFieldBase + 0, nullptr), 1u);
    // Picking the row with data 13226 flips item 10291. Space flips it back, and "a" leaves it
    // alone.
    u.Pick(list, RowOf(list, 13226));
  }});
  ui.Then(Ready{[&](Ui& u, HWND page) {
    EXPECT_EQ(ItemGetUi(at(page), 10291, nullptr), punch ? 0u : 1u);
    u.Type(u" ");
  }});
  ui.Then(Ready{[&](Ui& u, HWND page) {
    EXPECT_EQ(ItemGetUi(at(page), 10291, nullptr), punch);
    u.Type(u"a");
  }});
  ui.Then(Ready{[&](Ui& u, HWND page) {
    EXPECT_EQ(ItemGetUi(at(page), 10291, nullptr), punch);
    HWND list = GetDlgItem(page, 2164);
    // Option 274 sets item 10018. This inserts tray 7 into the tray list before tray 4 and sets
    // field item 25, the slot OptionTraySlot gives tray 7.
    u.Pick(list, RowOf(list, 274));
  }});
  ui.Then(Ready{[&](Ui& u, HWND page) {
    SettingsContext* c = at(page);
    EXPECT_EQ(ItemGetUi(c, 10018, nullptr), 1u);
    HWND trays = GetDlgItem(page, 2166);
    EXPECT_EQ(Trays(trays), (std::vector<LPARAM>{2, 3, 5, 7, 4}));
    EXPECT_EQ(ItemGet(c, kItemTrayFieldBase + 25, nullptr), 1u);
    // Row 1 holds tray 3, which OptionTraySlot maps to slot 1. Clicking 2175 and then 2551 sets
    // that slot's orient and lock items, while slot 0's stay 0.
    u.Pick(trays, 1);
  }});
  ui.Then(Ready{[&](Ui& u, HWND page) {
    EXPECT_EQ(ItemGetUi(at(page), 1547, nullptr), 3u);
    u.Click(GetDlgItem(page, 2175));
  }});
  ui.Then(Ready{[&](Ui& u, HWND page) {
    SettingsContext* c = at(page);
    EXPECT_EQ(ItemGet(c, kItemTrayOrientBase + 1, nullptr), 1u);
    EXPECT_EQ(ItemGet(c, kItemTrayOrientBase + 0, nullptr), 0u);
    u.Click(GetDlgItem(page, 2551));
  }});
  ui.Then(Ready{[&](Ui& u, HWND page) {
    SettingsContext* c = at(page);
    EXPECT_EQ(ItemGet(c, kItemTrayLockBase + 1, nullptr), 1u);
    EXPECT_EQ(ItemGet(c, kItemTrayLockBase + 0, nullptr), 0u);
    // Going back to tray 2 clears the lock box because slot 0's lock item is 0; choosing tray 3
    // checks it again.
    u.Pick(GetDlgItem(page, 2166), 0);
  }});
  // The lock box follows the chosen tray.
  ui.Then(Ready{[&](Ui& u, HWND page) {
    EXPECT_EQ(Ui::Checked(GetDlgItem(page, 2551)), UINT(BST_UNCHECKED));
    u.Pick(GetDlgItem(page, 2166), 1);
  }});
  // This step reads the box and cancels straight away, so nothing chosen in the sheet is applied.
  ui.Then([&](Ui&, HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(Ui::Checked(GetDlgItem(page, 2551)), UINT(BST_CHECKED));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  // PrinterProperties is looked up by name and called with no parent; it returns when the sheet
  // closes.
  Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties")(nullptr, printer_);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

// Each tray row's paper size lies whole in its column, clear of the feed
// arrow drawn in the next one.
TEST_F(OptionPage, TrayListPaperColumnHoldsEveryRowsPaperSize) {
  Ui ui;
  ui.Then(Ready{[&](Ui&, HWND page) {
    auto* c = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(page, DWLP_USER));
    ASSERT_NE(c, nullptr);
    HWND list = GetDlgItem(page, 2166);
    // Column 1 holds the paper size. The page's font is selected into the list's DC so the
    // measured widths match what is drawn.
    const LONG column = static_cast<LONG>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(page, WM_GETFONT, 0, 0)));
    const std::vector<LPARAM> trays = Trays(list);
    EXPECT_FALSE(trays.empty());
    for (LPARAM tray : trays) {
      const int slot = OptionTraySlot(static_cast<LONG>(tray));
      // Trays without a slot, or with paper 0, have no paper text and are skipped.
      const ULONGLONG paper = slot < 0 ? 0 : ItemGetUi(c, static_cast<WORD>(kItemTrayPaperBase + slot), nullptr);
      if (!paper) continue;
      WCHAR text[256] = {};
      DrvLoadString(c, static_cast<UINT>(paper), text, 256, TRUE);
      SIZE size{};
      GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size);
      EXPECT_GT(size.cx, 0);
      // Each text needs four pixels of room inside the column.
      EXPECT_LE(size.cx + 4, column) << "tray " << tray;
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    // Cancel goes to the page's parent, which is the sheet.
    PostMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }});
  Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties")(nullptr, printer_);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

}  // namespace
