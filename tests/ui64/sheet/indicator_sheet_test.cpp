// The indicator icon beside a control that a rule disables, as a person
// meets it in the document sheet: the icon's picture, the hand over it and
// the explanation on a click.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_db.h"
#include "modules/window_hooks.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "settings/context.h"
#include "sheet/sheet_apply.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/dialogs.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"
#include "zwin/gdi/user.h"
#include "zwin/loader.h"
#include "zwin/profile.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

using zwin::test::Ui;

constexpr int kPaperCombo = 2017;      // page 1001, dmPaperSize
constexpr LPARAM kPaperA6 = 43;  // a paper only the bypass feeds
constexpr int kDuplexBox = 2086;       // page 1003, disabled for bypass-only paper
constexpr WORD kDuplexExplanation = 2001;
constexpr int kTrayCombo = 2007;       // page 1001, dmDefaultSource
constexpr int kTrayLockBox = 3141;     // lock dialog 4031
constexpr int kLockButton = 3140;      // printer sheet, opens the lock dialog
constexpr WORD kLockText = 2009;
constexpr uint32_t kIndicatorMark = 0xD02020;  // the mark of picture 7006

// The icons of a page: children carrying a control record under another id.
std::vector<HWND> Icons(HWND page) {
  std::vector<HWND> icons;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const auto* control = reinterpret_cast<const ControlRecord*>(GetWindowLongPtrW(c, GWLP_USERDATA));
    if (control && GetDlgCtrlID(c) != control->controlId) icons.push_back(c);
  }
  return icons;
}

HWND IconOf(HWND page, int controlId) {
  for (HWND icon : Icons(page))
    if (reinterpret_cast<const ControlRecord*>(GetWindowLongPtrW(icon, GWLP_USERDATA))->controlId == controlId)
      return icon;
  return nullptr;
}

void Pump() {
  MSG msg;
  for (int n = 0; n < 256 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessageW(&msg);
}

HWND ShowTab(HWND sheet, int tab) {
  SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0);
  Pump();
  return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// How many pixels of a colour the sheet shows inside a window, once painted.
int PixelsOf(HWND sheet, HWND window, uint32_t colour) {
  zwin::test::PaintWindowTree(sheet);
  RECT client{}, r{};
  GetClientRect(sheet, &client);
  GetWindowRect(window, &r);
  POINT origin{0, 0};
  ClientToScreen(sheet, &origin);
  SURFOBJ* surface = zwin::test::LockWindowSurface(sheet);
  std::vector<uint32_t> rgb;
  int count = 0;
  if (surface && zwin::gdi::ReadSurfaceRgb(surface, &rgb)) {
    // The surface holds the frame: the client area sits inside the side
    // borders and below the caption.
    const LONG side = (surface->sizlBitmap.cx - client.right) / 2;
    const LONG top = surface->sizlBitmap.cy - client.bottom - side;
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) {
        const LONG sx = x - origin.x + side, sy = y - origin.y + top;
        if (sx < 0 || sy < 0 || sx >= surface->sizlBitmap.cx || sy >= surface->sizlBitmap.cy) continue;
        count += rgb[static_cast<size_t>(sy * surface->sizlBitmap.cx + sx)] == colour ? 1 : 0;
      }
    }
  }
  if (surface) EngUnlockSurface(surface);
  return count;
}

// The hand the sheet's engine loaded (resource 8000 of its library).
HCURSOR HandCursor(HWND icon) {
  const auto* context = reinterpret_cast<const SettingsContext*>(GetWindowLongPtrW(GetParent(icon), DWLP_USER));
  return context && context->workArea ? static_cast<HCURSOR>(context->workArea->handCursor) : nullptr;
}

std::u16string ResourceString(WORD id) {
  WCHAR text[512] = {};
  LoadStringW(GetModuleHandleW(u"zelmui_us.dll"), id, text, 512);
  return text;
}

using IndicatorSheetTest = ui_test::UiTest;

// A paper only the bypass feeds disables duplex printing: the duplex box of
// the edit page gets the icon, drawn with picture 7006; the pointer over it
// is the hand and a click explains why the box is off.
TEST_F(IndicatorSheetTest, DisabledControlShowsTheIconTheHandAndTheExplanation) {
  zwin::test::ClearMessageBoxes();
  Ui ui;
  std::u16string expected;
  ui.Then([](Ui& u, HWND sheet) {
    HWND paper = GetDlgItem(ShowTab(sheet, 0), kPaperCombo);
    ASSERT_NE(paper, nullptr);
    const LRESULT rows = SendMessageW(paper, CB_GETCOUNT, 0, 0);
    int row = -1;
    for (LRESULT i = 0; i < rows && row < 0; ++i)
      if (SendMessageW(paper, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == kPaperA6) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    u.Pick(paper, row);
  });
  HWND icon = nullptr;
  ui.Then([&](Ui& u, HWND sheet) {
    HWND page = ShowTab(sheet, 2);
    HWND duplex = GetDlgItem(page, kDuplexBox);
    ASSERT_NE(duplex, nullptr);
    EXPECT_FALSE(IsWindowEnabled(duplex));
    icon = IconOf(page, kDuplexBox);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(Icons(page).size(), 1u);
    EXPECT_TRUE(IsWindowVisible(icon));
    u.Hover(icon);
  });
  ui.Then([&](Ui& u, HWND sheet) {
    EXPECT_EQ(Ui::Cursor(), HandCursor(icon));
    expected = ResourceString(kDuplexExplanation);
    u.Click(icon);
    (void)sheet;
  });
  ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
  ui.Then([](Ui&, HWND sheet) { PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); });
  EXPECT_EQ(DocumentSheet(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
  const std::vector<zwin::test::MessageBoxRecord> boxes = zwin::test::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(boxes[0].text, expected);
  EXPECT_EQ(boxes[0].style & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));
}

// Each step of a modal dialog waits until the dialog takes input.
struct Ready {
  std::function<void(Ui&, HWND)> action;
  void operator()(Ui& u, HWND dialog) const {
    if (!IsWindowEnabled(dialog) || !IsWindowVisible(dialog)) return u.Then(*this);
    action(u, dialog);
  }
};

// The administrator locks the tray in the lock dialog; the preset page
// opened next on the same settings shows the tray combo locked: the icon
// with picture 7006 beside it, the hand over it, and a click names the lock.
TEST_F(IndicatorSheetTest, TrayLockedInTheLockDialogShowsLockedOnThePresetPage) {
  ZelmuiRegisterWindowHooks();
  SettingsContext* admin = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
  ASSERT_NE(admin, nullptr);
  zwin::test::ClearMessageBoxes();
  {
    Ui ui;
    ui.Then(Ready{[](Ui& u, HWND dialog) { u.Tick(GetDlgItem(dialog, kTrayLockBox)); }});
    ui.Then(Ready{[](Ui& u, HWND dialog) { u.Click(GetDlgItem(dialog, IDOK)); }});
    ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
    ui.Then([](Ui&, HWND) {});  // OK looks for a pending conflict message first
    OpenDriverDialog(admin, kDriverDialogModal, 4031, nullptr);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  zwin::test::ClearMessageBoxes();
  {
    Ui ui;
    HWND icon = nullptr;
    ui.Then([&](Ui& u, HWND sheet) {
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      icon = IconOf(page, kTrayCombo);
      ASSERT_NE(icon, nullptr);
      EXPECT_TRUE(IsWindowVisible(icon));
      // The page picture shows the icon's mark.
      EXPECT_GT(PixelsOf(sheet, icon, kIndicatorMark), 16);
      u.Hover(icon);
    });
    ui.Then([&](Ui& u, HWND) {
      EXPECT_EQ(Ui::Cursor(), HandCursor(icon));
      u.Click(icon);
    });
    ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
    ui.Then([](Ui&, HWND sheet) { PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); });
    // The document sheet's preset page, alone.
    PROPSHEETPAGEW tab = {};
    tab.dwSize = sizeof tab;
    tab.hInstance = ResourceDllGet(admin);
    tab.pszTemplate = MAKEINTRESOURCEW(1001);
    tab.pfnDlgProc = DriverPageProc;
    tab.lParam = reinterpret_cast<LPARAM>(admin);
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hInstance = tab.hInstance;
    header.pszCaption = PrinterNameGet(admin);
    header.nPages = 1;
    header.ppsp = &tab;
    PropertySheetW(&header);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  const std::vector<zwin::test::MessageBoxRecord> boxes = zwin::test::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, ResourceString(kLockText));
  SettingsContextDestroy(admin, 1);
  UcfRegisterWindowHooks(nullptr);
}

// The lock dialog's steps: tick the tray lock, OK, and OK to the question.
void LockTrayInTheLockDialog(Ui& ui) {
  ui.Then(Ready{[](Ui& u, HWND dialog) {
    ASSERT_NE(GetDlgItem(dialog, kTrayLockBox), nullptr);
    u.Tick(GetDlgItem(dialog, kTrayLockBox));
  }});
  ui.Then(Ready{[](Ui& u, HWND dialog) { u.Click(GetDlgItem(dialog, IDOK)); }});
  ui.Then([](Ui& u, HWND) { u.Answer(IDOK); });
  ui.Then([](Ui&, HWND) {});  // OK looks for a pending conflict message first
}

// The printer sheet's page with the setting-lock button.
HWND LockButtonPage(HWND sheet) {
  for (int tab = 0; tab < 8; ++tab) {
    HWND page = ShowTab(sheet, tab);
    if (page && GetDlgItem(page, kLockButton)) return page;
  }
  return nullptr;
}

// The printer sheet opened on the handle, the lock dialog opened with the
// setting-lock button, the tray locked there and the sheet closed with OK.
BOOL LockTrayThroughThePrinterSheet(HMODULE ui, HANDLE printer) {
  Ui script;
  script.Then([](Ui& u, HWND sheet) {
    HWND page = LockButtonPage(sheet);
    ASSERT_NE(page, nullptr);
    u.Click(GetDlgItem(page, kLockButton));
  });
  LockTrayInTheLockDialog(script);
  script.Then([](Ui&, HWND sheet) { PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); });
  auto properties = reinterpret_cast<BOOL (*)(HWND, HANDLE)>(
      reinterpret_cast<void (*)()>(GetProcAddress(ui, "PrinterProperties")));
  const BOOL result = properties(nullptr, printer);
  EXPECT_EQ(script.StepsLeft(), 0u);
  return result;
}

BYTE StoredLockBits(HANDLE printer) {
  BYTE bits = 0;
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer, const_cast<WCHAR*>(u"zdmLock000InfoBit"), &type, &bits, 1, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  return bits;
}

// Every preset file of the printer, section by section, as text.
std::vector<std::u16string> PresetFiles(HANDLE printer) {
  std::vector<std::u16string> files;
  SettingsContext* context = SettingsContextCreateWithInfo(printer, printer, CTXK_UI, nullptr, nullptr);
  if (!context) return files;
  const std::u16string ini = UserIniPath(context);
  const std::u16string section = PrinterNameGet(context);
  for (int i = 0; i < 16; ++i) {
    std::u16string key = u"PresetList";
    if (i >= 10) key += u'1';
    key += static_cast<char16_t>(u'0' + i % 10);
    WCHAR path[MAX_PATH] = {};
    if (!GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", path, MAX_PATH, ini.c_str())) continue;
    std::vector<WCHAR> text(32768, 0);
    const DWORD n = GetPrivateProfileSectionW(section.c_str(), text.data(), 32768, path);
    files.push_back(std::u16string(path) + u"|" + std::u16string(text.data(), n));
  }
  SettingsContextDestroy(context, 1);
  return files;
}

// The administrator opens the lock dialog with the printer sheet's
// setting-lock button, locks the tray and closes the sheet with OK: the lock
// reaches the printer, so a document sheet opened afterwards on fresh
// settings shows the tray combo locked.
TEST_F(IndicatorSheetTest, TrayLockedThroughThePrinterSheetsButtonShowsLockedInAFreshDocumentSheet) {
  // The printer folder opens the printer sheet on a handle that may
  // administer the printer.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name_.data(), &printer, &all));
  zwin::test::ClearMessageBoxes();
  EXPECT_EQ(LockTrayThroughThePrinterSheet(ui_, printer), TRUE);
  ClosePrinter(printer);
  EXPECT_EQ(StoredLockBits(printer_) & 0x2, 0x2);
  Ui ui;
  ui.Then([](Ui&, HWND sheet) {
    HWND page = ShowTab(sheet, 0);
    HWND tray = GetDlgItem(page, kTrayCombo);
    ASSERT_NE(tray, nullptr);
    const auto* control = reinterpret_cast<const ControlRecord*>(GetWindowLongPtrW(tray, GWLP_USERDATA));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->lockWord, kLockText);
    HWND icon = IconOf(page, kTrayCombo);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(IsWindowVisible(icon));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  EXPECT_EQ(DocumentSheet(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

// A user without administrator rights gets as far: the printer refuses the
// lock, so it keeps its old locks, and the presets are not rewritten for a
// lock it does not hold; a document sheet shows the tray free.
TEST_F(IndicatorSheetTest, TrayLockRefusedByThePrinterChangesNoLockData) {
  const std::vector<std::u16string> presets = PresetFiles(printer_);
  ASSERT_FALSE(presets.empty());
  const BYTE before = StoredLockBits(printer_);
  ASSERT_EQ(before & 0x2, 0);
  zwin::test::ClearMessageBoxes();
  LockTrayThroughThePrinterSheet(ui_, printer_);
  EXPECT_EQ(StoredLockBits(printer_), before);
  EXPECT_EQ(PresetFiles(printer_), presets);
  Ui ui;
  ui.Then([](Ui&, HWND sheet) {
    HWND page = ShowTab(sheet, 0);
    ASSERT_NE(GetDlgItem(page, kTrayCombo), nullptr);
    HWND icon = IconOf(page, kTrayCombo);
    EXPECT_TRUE(!icon || !IsWindowVisible(icon));
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  EXPECT_EQ(DocumentSheet(), IDCANCEL);
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

}  // namespace
