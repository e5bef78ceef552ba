// The custom paper size module's pages on the sample: the unit dialog's
// conversion of the exact inch items, the list of the ten stored sizes
// (leaving an entry stores it, the highlight follows the current entry,
// Default) and the input dialog's clamp.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "model/model_lookup.h"
#include "modules/free_size_pages.h"
#include "modules/setting_modules.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "store/user_stamps_sizes.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

// Setting item numbers that the tests read and write through ItemSet/ItemGet and
// ItemSetUi/ItemGetUi.
constexpr WORD kItemPaper = 8;
constexpr WORD kItemDisplayUnit = 171;
constexpr WORD kItemDisplayUnitBefore = 1117;
constexpr WORD kItemInputType = 1019;
constexpr WORD kItemFreeLength = 341;
constexpr WORD kItemInchLength = 594;
constexpr WORD kItemEditWidth = 916;

// Every test gets a fresh settings context built on the base fixture's printer_, with the window
// hooks registered, and TearDown undoes both in reverse order.
class FreeSizePages : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    // If creation fails, the ASSERT ends SetUp early and leaves context_ null, which is why
    // TearDown checks it before destroying.
    ASSERT_NE(context_, nullptr);
    FixupDialogTables(context_);
  }
  void TearDown() override {
    if (context_) SettingsContextDestroy(context_, CTX_DESTROY);
    UcfRegisterWindowHooks(nullptr);
    UiTest::TearDown();
  }
  using Step = std::function<void(Ui&, HWND dialog)>;
  // Queues the steps on a Ui driver and then opens the page as a modal dialog, so the steps run
  // while the dialog is up. The first step records the dialog handle and the last one posts
  // IDCANCEL to it, which lets OpenDriverDialog return. StepsLeft of zero shows that every queued
  // step actually ran.
  void OnDialog(WORD id, const std::vector<Step>& steps) {
    Ui ui;
    HWND shown = nullptr;
    ui.Then([&](Ui&, HWND dialog) { shown = dialog; });
    for (const Step& step : steps) ui.Then(step);
    ui.Then([&](Ui&, HWND) { PostMessageW(shown, WM_COMMAND, IDCANCEL, 0); });
    OpenDriverDialog(context_, kDriverDialogModal, id, nullptr);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  // Copies the ten entries by value, so a snapshot does not move when the context's entries change
  // later.
  std::vector<FreeSizeEntry> Entries() {
    std::vector<FreeSizeEntry> entries;
    for (int i = 0; i < 10; ++i) entries.push_back(*FreeSizeEntryGet(context_, i));
    return entries;
  }
  // Compares the five stored fields, using strcmp on the name so that two equal names held in
  // different buffers still match.
  static bool Same(const FreeSizeEntry& a, const FreeSizeEntry& b) {
    return a.width == b.width && a.length == b.length && a.tray == b.tray && a.orientation == b.orientation &&
           std::strcmp(a.name, b.name) == 0;
  }
  // The row scrolled into view, then clicked.
  static void PickRow(Ui& u, HWND list, int row) {
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
    u.Pick(list, row);
  }
  // The entry being edited, as the work area holds it; the list highlight and the edit fields
  // follow this index, not the list box's selection.
  LONG Current() const { return context_->workArea->freeSizeEditIndex; }
  INT_PTR UnitOk() {
    // Sends IDOK straight to the control hook of page 1013 without opening any dialog; the callers
    // expect 0 back.
    return FreeSizeControlHook(context_, PageFind(context_, 1013), nullptr, WM_COMMAND, IDOK, 0, nullptr);
  }
  // Row row drawn by the page's hook straight into the list's DC; its colour
  // at the row's right end, as 0x00RRGGBB.
  uint32_t RowColour(HWND dialog, HWND list, int row) {
    PageRecord* page = PageFindByWindow(context_, dialog);
    ControlRecord* control = page ? PageFindControl(page, 2364) : nullptr;
    // 0xFFFFFFFF is the failure value. SysRgb always clears the top byte, so this value can never
    // equal an expected colour.
    if (!control) return 0xFFFFFFFFu;
    // Builds the DRAWITEMSTRUCT that an owner-drawn list box would send. rcItem is always the
    // 40x12 box at the list's origin, whatever the row, and itemData is taken from the list so the
    // hook sees that row's data.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = 2364;
    dis.itemID = static_cast<UINT>(row);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = list;
    dis.hDC = GetDC(list);
    dis.rcItem = RECT{0, 0, 40, 12};
    dis.itemData = static_cast<ULONG_PTR>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    // The list hook must report the draw as handled by returning 1.
    EXPECT_EQ(FreeSizeListControl(context_, page, control, WM_DRAWITEM, 2364, reinterpret_cast<LPARAM>(&dis)), 1);
    ReleaseDC(list, dis.hDC);
    // The sample point lies 2 pixels inside the right end of the 40-wide box. It is first turned
    // from list-client coordinates into screen coordinates.
    POINT at{38, 1};
    ClientToScreen(list, &at);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    RECT client{};
    GetClientRect(dialog, &client);
    SURFOBJ* surface = zwin::test::LockWindowSurface(dialog);
    std::vector<uint32_t> rgb;
    uint32_t colour = 0xFFFFFFFFu;
    if (surface && zwin::gdi::ReadSurfaceRgb(surface, &rgb)) {
      // This assumes equal side borders and a bottom border the same width as the sides. For
      // example, a 408x330 surface around a 400x300 client gives side 4 and top 26.
      const LONG side = (surface->sizlBitmap.cx - client.right) / 2;
      const LONG top = surface->sizlBitmap.cy - client.bottom - side;
      // Subtracting the dialog's client origin on screen gives a client coordinate; adding the
      // border offsets turns it into a surface coordinate.
      at.x += side - origin.x;
      at.y += top - origin.y;
      // The surface holds the frame too: the client area sits inside the
      // side borders and below the caption.
      const LONG x = at.x;
      const LONG y = at.y;
      // The surface is read row-major. A point outside it keeps the failure value instead of
      // reading past rgb.
      if (x >= 0 && y >= 0 && x < surface->sizlBitmap.cx && y < surface->sizlBitmap.cy)
        colour = rgb[static_cast<size_t>(y * surface->sizlBitmap.cx + x)];
    }
    if (surface) EngUnlockSurface(surface);
    return colour;
  }
  static uint32_t SysRgb(int index) {
    const COLORREF c = GetSysColor(index);
    // COLORREF is 0x00BBGGRR, so red and blue are swapped; for example 0x00FF8000 becomes
    // 0x000080FF.
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  }

  SettingsContext* context_ = nullptr;
};

TEST_F(FreeSizePages, LeavingAnEntryStoresItAndTheHighlightFollowsTheCurrentEntry) {
  std::vector<FreeSizeEntry> before;
  LONG widthOf3 = 0;
  HWND list = nullptr;
  OnDialog(1017, {
      [&](Ui&, HWND dialog) {
        before = Entries();
        list = GetDlgItem(dialog, 2364);
        ASSERT_NE(list, nullptr);
        // Each row's item data is 109 plus its row, so row 0 holds 109 and row 9 holds 118. The
        // dialog opens with entry 0 current.
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 10);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, i, 0), 109 + i) << i;
        EXPECT_EQ(Current(), 0);
      },
      [&](Ui& u, HWND) { PickRow(u, list, 3); },
      [&](Ui&, HWND dialog) {
        EXPECT_EQ(Current(), 3);
        // A new width for entry 3, through the width edit's notice.
        const std::u16string shown = Ui::Text(GetDlgItem(dialog, 2224));
        // Shrinks the width by 100 so the new value always differs from the stored one.
        const std::string changed = std::to_string(std::stoi(zwin::test::Narrow(shown)) - 100);
        SetDlgItemTextW(dialog, 2224, std::u16string(changed.begin(), changed.end()).c_str());
        // The high word carries the notification code and the low word the control id, as a real
        // edit control would send them.
        SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>((EN_KILLFOCUS << 16) | 2224), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 2224)));
        ASSERT_EQ(Ui::Text(GetDlgItem(dialog, 2224)), std::u16string(changed.begin(), changed.end()));
        widthOf3 = FreeSizeEntryGet(context_, 3)->width;
      },
      // Row 4 chosen as the list reports it.
      [&](Ui&, HWND dialog) {
        // LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE is sent by hand.
        SendMessageW(list, LB_SETCURSEL, 4, 0);
        SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>((LBN_SELCHANGE << 16) | 2364), reinterpret_cast<LPARAM>(list));
      },
      [&](Ui&, HWND dialog) {
        EXPECT_EQ(Current(), 4);
        // Moving to entry 4 loads it into the width item and leaves its stored fields as they were
        // before.
        EXPECT_EQ(static_cast<LONG>(ItemGetUi(context_, kItemEditWidth, nullptr)), FreeSizeEntryGet(context_, 4)->width);
        EXPECT_TRUE(Same(*FreeSizeEntryGet(context_, 4), before[4]));
        // The list box's own selection elsewhere: the current entry stays lit.
        SendMessageW(list, LB_SETCURSEL, 3, 0);
        SendMessageW(list, LB_SETTOPINDEX, 3, 0);
        // Row 4 is drawn in the highlight colour and row 3 in the plain window colour, even though
        // the list box itself has row 3 selected.
        EXPECT_EQ(RowColour(dialog, list, 4), SysRgb(COLOR_HIGHLIGHT));
        EXPECT_EQ(RowColour(dialog, list, 3), SysRgb(COLOR_WINDOW));
      },
      // No row selected: the tray combo stores into no entry.
      [&](Ui&, HWND dialog) {
        const std::vector<FreeSizeEntry> now = Entries();
        // With no row selected, a tray change must not be written into any entry, not even with
        // the width item set to 1.
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ItemSetUi(context_, kItemEditWidth, 1);
        SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>((CBN_SELCHANGE << 16) | 2217), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 2217)));
        const std::vector<FreeSizeEntry> after = Entries();
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(Same(after[i], now[i])) << i;
      },
  });
  // Checked after the dialog closes: the kill-focus notice stored entry 3's new width when focus
  // left the edit.
  EXPECT_NE(widthOf3, before[3].width);
}

TEST_F(FreeSizePages, DefaultResetsEveryEntryAndShowsTheFirst) {
  // The defaults are loaded and snapshotted first. Entry 7 is then altered directly in the
  // context, so Default has something to restore.
  FreeSizeLoadDefaults(context_);
  const std::vector<FreeSizeEntry> defaults = Entries();
  FreeSizeEntry* seventh = FreeSizeEntryGet(context_, 7);
  std::strcpy(seventh->name, "Mine");
  seventh->width += 1200;
  OnDialog(1017, {
      [&](Ui& u, HWND dialog) { PickRow(u, GetDlgItem(dialog, 2364), 7); },
      [&](Ui& u, HWND dialog) {
        EXPECT_EQ(Current(), 7);
        u.Click(GetDlgItem(dialog, 2227));
      },
      [&](Ui&, HWND dialog) {
        // After Default, both the current entry and the list selection go back to row 0, and entry
        // 7 is reset to its default.
        EXPECT_EQ(Current(), 0);
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 2364), LB_GETCURSEL, 0, 0), 0);
        EXPECT_STRNE(FreeSizeEntryGet(context_, 7)->name, "Mine");
        EXPECT_EQ(FreeSizeEntryGet(context_, 7)->width, defaults[7].width);
        EXPECT_EQ(static_cast<LONG>(ItemGetUi(context_, kItemEditWidth, nullptr)), FreeSizeEntryGet(context_, 0)->width);
      },
  });
}

TEST_F(FreeSizePages, UnitChangeConvertsTheExactInchItems) {
  ItemSet(context_, kItemPaper, 256);
  ItemSet(context_, kItemInputType, 1);
  // The page is found and its tables bound, because the display range below is read from this
  // page's length control.
  PageRecord* input = PageFind(context_, 1041);
  ASSERT_NE(input, nullptr);
  BindDialogTables(context_, input);
  ControlRecord* lengthEdit = FreeSizeInputControl(context_, input, 1);
  ASSERT_NE(lengthEdit, nullptr);
  const ItemDescriptor* node = MdlFindDescriptor(kItemFreeLength, context_);
  ASSERT_NE(node, nullptr);
  const LONG modelDefault = static_cast<const NumericRange*>(node->values)->defaultValue;
  // The model's own default length must be recognised as the default before the exact-form case
  // below can mean anything.
  ASSERT_EQ(FreeSizeIsModelDefault(context_, modelDefault, 1), 1);

  // To inch: 300.0 mm gives 1181 hundredths, inside the input control's range.
  ItemSet(context_, kItemDisplayUnitBefore, 0);
  ItemSet(context_, kItemDisplayUnit, 1);
  ItemSet(context_, kItemFreeLength, 14173);
  EXPECT_EQ(UnitOk(), 0);
  UINT low = 0;
  UINT high = 0;
  ASSERT_EQ(FreeSizeDisplayRangeOnPage(context_, input, lengthEdit, &low, &high), 1);
  ASSERT_LE(low, 1181u);
  ASSERT_GE(high, 1181u);
  EXPECT_EQ(ItemGet(context_, kItemInchLength, nullptr), 1181u);
  EXPECT_EQ(ItemGet(context_, kItemDisplayUnitBefore, nullptr), 1u);

  // OK without a change changes nothing.
  ItemSet(context_, kItemInchLength, 77);
  EXPECT_EQ(UnitOk(), 0);
  EXPECT_EQ(ItemGet(context_, kItemInchLength, nullptr), 77u);

  // Far above the range: the input control's maximum.
  ItemSet(context_, kItemDisplayUnitBefore, 0);
  ItemSet(context_, kItemFreeLength, 2000000);
  UnitOk();
  EXPECT_EQ(ItemGet(context_, kItemInchLength, nullptr), high);

  // The model default takes its exact inch form; back to mm it stays.
  ItemSet(context_, kItemDisplayUnitBefore, 0);
  ItemSet(context_, kItemFreeLength, static_cast<ULONG>(modelDefault));
  UnitOk();
  // The before-unit is 1 again after this OK, so switching the display unit back to 0 converts in
  // the other direction and returns exactly to modelDefault.
  EXPECT_EQ(ItemGet(context_, kItemInchLength, nullptr), ItemLengthToDisplay(context_, 0, modelDefault));
  ItemSet(context_, kItemDisplayUnit, 0);
  UnitOk();
  EXPECT_EQ(ItemGet(context_, kItemFreeLength, nullptr), static_cast<ULONG>(modelDefault));

  // Back to mm from an exact inch value: the 1/1200-inch length follows.
  ItemSet(context_, kItemDisplayUnitBefore, 1);
  ItemSet(context_, kItemFreeLength, 14173);
  ItemSet(context_, kItemInchLength, 1181);
  ItemSet(context_, kItemDisplayUnit, 0);
  UnitOk();
  EXPECT_NEAR(static_cast<double>(ItemGet(context_, kItemFreeLength, nullptr)), 14173.0, 6.0);
}

TEST_F(FreeSizePages, DisplayRangeWithoutARangeLeavesTheOutputs) {
  // A control record with only an id and no range data: the call returns 0 and leaves the sentinel
  // outputs 5 and 6 as they were.
  ControlRecord bare{};
  bare.controlId = 2682;
  UINT low = 5;
  UINT high = 6;
  EXPECT_EQ(FreeSizeDisplayRangeOnPage(context_, PageFind(context_, 1013), &bare, &low, &high), 0);
  EXPECT_EQ(low, 5u);
  EXPECT_EQ(high, 6u);
}

}  // namespace
