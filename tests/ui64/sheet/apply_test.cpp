// PSN_APPLY on pages made from their templates under a sheet window: the
// save sheet's apply, the first page's apply work, the printer sheet's lock
// defaults; the providers with device defaults pending and without the
// right to change the printer; the option dialog's radio texts; and every
// page template against its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_db.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "sheet/sheet_apply.h"
#include "sheet/sheet_commands.h"
#include "ui_fixture.h"
#include "zwin/dialogs.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

int g_setResults = 0;
LONG_PTR CountingComPropSheet(HANDLE, UINT function, LPARAM, LPARAM) {
  if (function == CPSFUNC_SET_RESULT) ++g_setResults;
  return 1;
}

int DirectoryUpdates() {
  std::vector<std::string> calls = zwin::test::SpoolerCalls();
  return static_cast<int>(std::count(calls.begin(), calls.end(), std::string("SetPrinterW 7 2")));
}

// A context of the sample printer whose pages are made from their templates
// under a plain window standing for the sheet.
class SheetPage : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    zwin::test::AllowUnansweredMessageBoxes(true);
    // The spooler hands the printer sheet a handle that may change the printer.
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name_.data(), &admin_, &all));
    c_ = SettingsContextCreateWithInfo(admin_, admin_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(c_, nullptr);
    BindDialogTables(c_, nullptr);
    sheet_ = CreateWindowExW(0, u"STATIC", u"sheet", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 600, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(sheet_, nullptr);
    g_setResults = 0;
  }
  void TearDown() override {
    if (sheet_) DestroyWindow(sheet_);
    if (c_) SettingsContextDestroy(c_, CTX_DESTROY);
    if (admin_) ClosePrinter(admin_);
    zwin::test::AllowUnansweredMessageBoxes(false);
    UiTest::TearDown();
  }
  HWND Open(WORD pageId) {
    HWND dialog = CreateDialogParamW(ResourceDllGet(c_), MAKEINTRESOURCEW(pageId), sheet_, &NoDialogProc, 0);
    EXPECT_NE(dialog, nullptr) << pageId;
    if (PageRecord* page = ContextFindPage(c_, pageId)) page->window = dialog;
    return dialog;
  }
  // The page shown and laid out as the sheet shows it first.
  HWND Show(WORD pageId) {
    HWND dialog = Open(pageId);
    if (!dialog) return nullptr;
    ShowWindow(dialog, SW_SHOW);
    ScalePageLayout(c_, dialog);
    return dialog;
  }
  ControlRecord* Control(WORD pageId, WORD controlId) {
    return PageFindControl(ContextFindPage(c_, pageId), controlId);
  }
  // Indicator icons the page shows beside a control.
  static int Indicators(HWND page, const ControlRecord* control) {
    int n = 0;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      n += GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(control) && child != control->window;
    return n;
  }
  // The sheet's PSN_APPLY to one page (ok: pressed by OK, not Apply).
  INT_PTR Apply(WORD pageId, HWND dialog, int* handled) {
    PSHNOTIFY n = {};
    n.hdr.hwndFrom = sheet_;
    n.hdr.code = PSN_APPLY;
    n.lParam = 1;
    return PageNotify(c_, ContextFindPage(c_, pageId), dialog, reinterpret_cast<LPARAM>(&n), handled);
  }
  void AsSheet(DWORD kind, WORD firstPage) {
    ContextWorkArea* work = c_->workArea;
    work->sheetKind = kind;
    work->firstPageId = firstPage;
    work->comPropSheet = &CountingComPropSheet;
    work->comPropSheetHandle = reinterpret_cast<HANDLE>(1);
    work->documentFMode = DM_COPY;
  }
  HANDLE admin_ = nullptr;
  SettingsContext* c_ = nullptr;
  HWND sheet_ = nullptr;
};

// A save sheet does not apply: its save button's command is posted (22222
// when the sheet has one, else 11111) and the page stays.
TEST_F(SheetPage, SaveSheetStartsTheSaveInstead) {
  AsSheet(kSheetDocument, 1001);
  HWND page = Open(1001);
  ASSERT_NE(page, nullptr);
  for (bool named : {true, false}) {
    HWND button = named ? CreateWindowExW(0, u"BUTTON", u"Save", WS_CHILD, 0, 0, 50, 14, sheet_,
                                          reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kCommandSaveNamed)),
                                          nullptr, nullptr)
                        : nullptr;
    c_->workArea->pendingRefresh |= kPendingSaveSheet;
    int handled = 0;
    EXPECT_EQ(Apply(1001, page, &handled), TRUE);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), PSNRET_INVALID_NOCHANGEPAGE);
    MSG msg = {};
    ASSERT_TRUE(PeekMessageW(&msg, page, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), named ? kCommandSaveNamed : kCommandSaveSelected);
    EXPECT_EQ(c_->workArea->appliedSinceOpen, 0u);
    EXPECT_EQ(c_->workArea->inApply, 0u);
    EXPECT_EQ(g_setResults, 0);
    if (button) DestroyWindow(button);
  }
}

// Every page of the sheet gets PSN_APPLY; only the first one applies, and
// the printer sheet's apply updates the printer's directory entry once.
TEST_F(SheetPage, OnlyTheFirstPageApplies) {
  struct Case {
    DWORD kind;
    WORD first, other;
    int directoryUpdates;
  };
  for (const Case& k : {Case{kSheetDocument, 1001, 1002, 0}, Case{kSheetPrinter, 1008, 1009, 1}}) {
    AsSheet(k.kind, k.first);
    c_->workArea->appliedSinceOpen = 0;
    c_->workArea->okFlag = 0;
    g_setResults = 0;
    zwin::test::ResetSpoolerCalls();
    HWND other = Open(k.other);
    int handled = 0;
    EXPECT_EQ(Apply(k.other, other, &handled), TRUE);
    EXPECT_EQ(GetWindowLongPtrW(other, DWLP_MSGRESULT), PSNRET_NOERROR);
    EXPECT_EQ(c_->workArea->appliedSinceOpen, 0u) << k.other;
    EXPECT_EQ(c_->workArea->okFlag, 0u);
    EXPECT_EQ(DirectoryUpdates(), 0);
    HWND first = Open(k.first);
    EXPECT_EQ(Apply(k.first, first, &handled), TRUE);
    EXPECT_EQ(GetWindowLongPtrW(first, DWLP_MSGRESULT), PSNRET_NOERROR);
    EXPECT_EQ(c_->workArea->appliedSinceOpen, 1u) << k.first;
    EXPECT_EQ(c_->workArea->okFlag, 1u);
    EXPECT_EQ(g_setResults, 1);
    EXPECT_EQ(DirectoryUpdates(), k.directoryUpdates);
    EXPECT_EQ(c_->workArea->inApply, 0u);
  }
}

// The printer sheet's first apply with a changed default lock stores the
// lock defaults without the secrets; the context keeps its own.
TEST_F(SheetPage, LockDefaultsAreStoredWithoutSecrets) {
  AsSheet(kSheetPrinter, 1008);
  ItemSet(c_, 10386, 0);  // administrator locking off
  ItemSet(c_, 10418, 1);  // the default lock on
  ItemRecord* password = ItemFind(c_, 1113);
  ASSERT_NE(password, nullptr);
  ItemSetString(c_, password, u"s3cret");
  c_->workArea->lockChanged = 1;
  HWND page = Open(1008);
  int handled = 0;
  EXPECT_EQ(Apply(1008, page, &handled), TRUE);
  EXPECT_EQ(c_->workArea->lockChanged, 0u);

  const DWORD size = GetItemAreasSize();
  std::vector<BYTE> stored(size, 0xEE);
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"LockDefaultData"), &type, stored.data(), size, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(needed, size);
  const BYTE* field = ItemValuePtrIn(stored.data(), password);
  ASSERT_NE(field, nullptr);
  const DWORD fieldSize = StorageSize(password->storage);
  EXPECT_TRUE(std::all_of(field, field + fieldSize, [](BYTE b) { return b == 0; }));
  WCHAR text[64] = {};
  ItemGetString(c_, password, text, 64);
  EXPECT_EQ(std::u16string(text), u"s3cret");
}

// On page 1011 the two feed radios swap their texts with zdmMachineTypeFeed.
TEST_F(SheetPage, OptionRadiosFollowTheFeedDirection) {
  HWND page = Open(1011);
  ASSERT_NE(page, nullptr);
  auto text = [&](WORD id) {
    WCHAR t[256] = {};
    DrvLoadString(c_, id, t, 256, TRUE);
    return std::u16string(t);
  };
  auto shown = [&](int control) {
    WCHAR t[256] = {};
    GetDlgItemTextW(page, control, t, 256);
    return std::u16string(t);
  };
  ASSERT_NE(text(13724), text(13725));
  struct Case {
    ULONGLONG feed;
    WORD first, second;
  };
  for (const Case& k : {Case{0, 13725, 13724}, Case{1, 13724, 13725}}) {
    ItemSet(c_, 235, k.feed);
    EXPECT_EQ(ModelDialogHook(c_, ContextFindPage(c_, 1011), nullptr, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(shown(2173), text(k.first)) << k.feed;
    EXPECT_EQ(shown(2175), text(k.second)) << k.feed;
  }
}

// Every page's template, made under a parent, holds every control of its
// record (OK, Cancel and Help too, which a page shown in a sheet drops),
// carries a caption, and the file-dialog pages the controls the file dialog
// takes; the progress dialog and the cursors are there.
TEST_F(SheetPage, TemplatesHoldTheirRecordsControls) {
  HMODULE library = ResourceDllGet(c_);
  ASSERT_NE(library, nullptr);
  for (const PageRecord& record : g_pageRows) {
    HWND page = CreateDialogParamW(library, MAKEINTRESOURCEW(record.pageId), sheet_, &NoDialogProc, 0);
    ASSERT_NE(page, nullptr) << record.pageId;
    WCHAR caption[256] = {};
    GetWindowTextW(page, caption, 256);
    EXPECT_NE(caption[0], 0) << record.pageId;
    for (WORD i = 0; i < record.controlCount; ++i) {
      const WORD id = record.controls[i].controlId;
      EXPECT_NE(GetDlgItem(page, id), nullptr) << record.pageId << " " << id;
    }
    if (IsFileDialogPage(&record)) {
      for (int id : {1152, 1120, 1121, 1136, 1137}) EXPECT_NE(GetDlgItem(page, id), nullptr) << record.pageId << " " << id;
    }
    DestroyWindow(page);
  }
  EXPECT_NE(FindResourceW(library, MAKEINTRESOURCEW(4006), RT_DIALOG), nullptr);
  for (int cursor : {8000, 8001}) EXPECT_NE(LoadCursorW(library, MAKEINTRESOURCEW(cursor)), nullptr) << cursor;
}

typedef LONG (*PFN_Provider)(PROPSHEETUI_INFO*, LPARAM);

LONG_PTR DroppingComPropSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
  if (function == CPSFUNC_SET_RESULT) ++g_setResults;
  return 1;
}

class ProviderCases : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    zwin::test::AllowUnansweredMessageBoxes(true);
    // An administrator's handle: the device data may be written back.
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name_.data(), &admin_, &all));
    g_setResults = 0;
  }
  void TearDown() override {
    if (admin_) ClosePrinter(admin_);
    zwin::test::AllowUnansweredMessageBoxes(false);
    UiTest::TearDown();
  }
  PROPSHEETUI_INFO Info(const void* header) {
    PROPSHEETUI_INFO info = {};
    info.cbSize = sizeof(info);
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.pfnComPropSheet = &DroppingComPropSheet;
    info.hComPropSheet = reinterpret_cast<HANDLE>(1);
    info.lParamInit = reinterpret_cast<LPARAM>(header);
    return info;
  }
  HANDLE admin_ = nullptr;
};

// With device data present and the extension not applied yet, Cancel still
// commits: the device-default snapshot is copied out, the sheet's result is
// 1, and the extension counts as applied for the next sheet.
TEST_F(ProviderCases, CancelWithDeviceDefaultsPendingCommits) {
  SetData(u"BidiFlag", REG_BINARY, {1, 0, 0, 0});
  auto provider = Export<PFN_Provider>("DrvDocumentPropertySheets");
  std::vector<BYTE> out(1236, 0);
  DOCUMENTPROPERTYHEADER document = {};
  document.cbSize = sizeof(document);
  document.hPrinter = admin_;
  document.pszPrinterName = name_.data();
  document.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
  document.fMode = DM_COPY | DM_PROMPT;
  PROPSHEETUI_INFO info = Info(&document);
  ASSERT_EQ(provider(&info, 0), 1);
  auto* context = reinterpret_cast<SettingsContext*>(info.UserData);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->workArea->deviceDefaultsPending, 1u);
  // The device-default trays were taken at INIT.
  EXPECT_EQ(ItemGet(context, 125, nullptr), ItemGet(context, 10276, nullptr));
  const ULONGLONG copies = ItemGet(context, 12, nullptr);
  ItemSet(context, 12, copies + 4);  // changed on a page, then Cancel
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(provider(&info, 0), 1);
  EXPECT_EQ(info.Result, 1u);
  EXPECT_EQ(g_setResults, 1);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  EXPECT_EQ(dm->dmSize + dm->dmDriverExtra, 1236);
  EXPECT_EQ(static_cast<ULONGLONG>(dm->dmCopies), copies);

  // Applied now: the next sheet's Cancel commits nothing.
  g_setResults = 0;
  info = Info(&document);
  ASSERT_EQ(provider(&info, 0), 1);
  EXPECT_EQ(reinterpret_cast<SettingsContext*>(info.UserData)->workArea->deviceDefaultsPending, 0u);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(provider(&info, 0), 1);
  EXPECT_EQ(info.Result, 0u);
  EXPECT_EQ(g_setResults, 0);
}

// DPS_NOPERMISSION: the printer sheet may not change anything; every
// callback updates the printer's directory entry either way.
TEST_F(ProviderCases, PrinterSheetWithoutPermission) {
  auto provider = Export<PFN_Provider>("DrvDevicePropertySheets");
  for (DWORD flags : {0u, static_cast<DWORD>(DPS_NOPERMISSION)}) {
    DEVICEPROPERTYHEADER device = {};
    device.cbSize = sizeof(device);
    device.hPrinter = admin_;
    device.pszPrinterName = name_.data();
    device.Flags = static_cast<WORD>(flags);
    zwin::test::ResetSpoolerCalls();
    PROPSHEETUI_INFO info = Info(&device);
    ASSERT_EQ(provider(&info, 0), 1);
    auto* context = reinterpret_cast<SettingsContext*>(info.UserData);
    ASSERT_NE(context, nullptr);
    const bool refused = flags != 0;
    EXPECT_EQ(context->workArea->mayChange, refused ? 0u : 1u);
    EXPECT_EQ(ItemGet(context, 711, nullptr), refused ? 1u : 0u);
    EXPECT_EQ(context->workArea->sheetKind, kSheetPrinter);
    EXPECT_EQ(DirectoryUpdates(), 1);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(provider(&info, 0), 1);
    EXPECT_EQ(DirectoryUpdates(), 2);
  }
}

// A page larger than its client area is scaled into it once; a second
// layout pass finds it fitting and moves nothing.
TEST_F(SheetPage, OversizedPageIsScaledOnce) {
  HWND page = Open(1001);
  ASSERT_NE(page, nullptr);
  MoveWindow(page, 0, 0, 240, 180, FALSE);
  ShowWindow(page, SW_SHOW);
  RECT client = {};
  GetClientRect(page, &client);
  auto rects = [&] {
    std::vector<RECT> out;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT r = {};
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
      out.push_back(r);
    }
    return out;
  };
  ScalePageLayout(c_, page);
  const std::vector<RECT> once = rects();
  ASSERT_FALSE(once.empty());
  for (const RECT& r : once) {
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
  }
  EXPECT_TRUE(IsWindowEnabled(page));
  ScalePageLayout(c_, page);
  const std::vector<RECT> twice = rects();
  ASSERT_EQ(twice.size(), once.size());
  for (size_t i = 0; i < once.size(); ++i) EXPECT_EQ(std::memcmp(&once[i], &twice[i], sizeof(RECT)), 0) << i;
}

// Duplex off disables the binding-edge list: its window is disabled, one
// indicator stands beside it however often the page refreshes, and the
// focus it had moves on; duplex on again takes both back.
TEST_F(SheetPage, ConditionChangeDisablesTheDependentControl) {
  ItemSet(c_, 58, 1);
  HWND page = Show(1003);
  ASSERT_NE(page, nullptr);
  ControlRecord* edges = Control(1003, 2087);
  ASSERT_TRUE(edges && edges->window);
  edges->textIds[2] = 12311;  // a control that explains why it is disabled
  EXPECT_TRUE(IsWindowEnabled(edges->window));
  SetFocus(edges->window);
  ASSERT_EQ(GetFocus(), edges->window);

  ItemSet(c_, 58, 0);
  RefreshPage(c_, ContextFindPage(c_, 1003), 1);
  for (int i = 0; i < 5; ++i) RefreshPage(c_, ContextFindPage(c_, 1003), i % 2);
  EXPECT_FALSE(IsWindowEnabled(edges->window));
  EXPECT_EQ(Indicators(page, edges), 1);
  EXPECT_NE(GetFocus(), edges->window);
  EXPECT_NE(GetFocus(), nullptr);

  ItemSet(c_, 58, 1);
  RefreshPage(c_, ContextFindPage(c_, 1003), 1);
  EXPECT_TRUE(IsWindowEnabled(edges->window));
  EXPECT_EQ(Indicators(page, edges), 0);
}

// A refresh after a change drops the selected preset unless the change is
// the preset's own text, or the page is the preset management or save
// dialog.
TEST_F(SheetPage, PresetFallsBackOnOtherChanges) {
  struct Case {
    WORD item;
    WORD page;
    ULONGLONG expected;  // zdmPresetNo (UI) after the refresh
  };
  const Case cases[] = {
      {12, 1001, 118},    // dmCopies: any other setting falls back
      {7, 1002, 118},     // dmOrientation
      {925, 1001, 120},   // wdmPresetName
      {926, 1001, 120},   // wdmPresetComment
      {12, 1007, 120},    // the preset management dialog
      {12, 1032, 120},    // the save dialog
  };
  for (const Case& k : cases) {
    HWND page = Open(k.page);
    ASSERT_NE(page, nullptr) << k.page;
    ItemSetUi(c_, 37, 120);
    for (INT_PTR i = 0; i < c_->items->count; ++i) c_->items->rows[i].state &= ~static_cast<ULONG_PTR>(0x3);
    ItemRecord* row = ItemFind(c_, k.item);
    ASSERT_NE(row, nullptr);
    row->state = (row->state & ~static_cast<ULONG_PTR>(0x3)) | 1;
    RefreshPage(c_, ContextFindPage(c_, k.page), 0);
    EXPECT_EQ(ItemGetUi(c_, 37, nullptr), k.expected) << k.item << " on " << k.page;
    ContextFindPage(c_, k.page)->window = nullptr;
    DestroyWindow(page);
  }
}

// With no preset selected, a write of dmCopies alone leaves the preset icon
// list's picture valid; any other write redraws it.
TEST_F(SheetPage, CopiesAloneKeepIconListsValid) {
  ItemSetUi(c_, 37, 118);
  HWND page = Show(1001);
  ASSERT_NE(page, nullptr);
  ControlRecord* icons = Control(1001, 2001);
  ASSERT_TRUE(icons && icons->window && (icons->state & 0x3) == 0);
  struct Case {
    WORD item;
    bool redrawn;
  };
  for (const Case& k : {Case{12, false}, Case{999, true}}) {
    ValidateRect(icons->window, nullptr);
    ItemSet(c_, k.item, ItemGet(c_, k.item, nullptr) == 1 ? 2 : 1);
    RefreshPage(c_, ContextFindPage(c_, 1001), 0);
    RECT update = {};
    EXPECT_EQ(GetUpdateRect(icons->window, &update, FALSE) != 0, k.redrawn) << k.item;
  }
}

}  // namespace
