// The print-quality page and the colour-profile dialogs on the sample
// printer: the user-quality list's rows and button, the profile combo and
// the file dialog that takes only a printer profile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/file_dialogs.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/mdl_image.h"
#include "model/model_lookup.h"
#include "modules/cmm_profiles.h"
#include "modules/quality_window.h"
#include "modules/setting_modules.h"
#include "modules/window_hooks.h"
#include "services/memory.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/controls.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/user.h"
#include "zwin/profile.h"
#include "zwin/window.h"

namespace {

constexpr WORD kListPage = 1006;
constexpr WORD kUserList = 2134;
constexpr WORD kItemUserMacro = 179;  // zdmUserPrintMacro

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// A pixel of a bitmap, as 0x00RRGGBB, and a colour in that form.
ULONG At(HBITMAP bitmap, LONG x, LONG y) {
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  const ULONG v = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(so->pvScan0) + so->lDelta * y)[x];
  EngUnlockSurface(so);
  return v & 0xFFFFFFu;
}
ULONG Device(COLORREF c) { return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); }

class QualityPageTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ZelmuiRegisterWindowHooks();
    context_ = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context_, nullptr);
    page_ = PageFind(context_, kListPage);
    ASSERT_NE(page_, nullptr);
    BindDialogTables(context_, page_);
    owner_ = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                             nullptr);
    page_->window = owner_;
    context_->currentPage = kListPage;
    ini_ = UserIniPath(context_);
    section_ = PrinterNameGet(context_);
  }
  void TearDown() override {
    for (ControlRecord* control : lent_) control->window = nullptr;
    if (page_) page_->window = nullptr;
    if (owner_) DestroyWindow(owner_);
    if (context_) SettingsContextDestroy(context_, 1);
    UcfRegisterWindowHooks(nullptr);
    UiTest::TearDown();
  }
  // A real window for the page's control record.
  HWND Lend(PageRecord* page, WORD id, const char16_t* cls, DWORD style) {
    HWND window = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 80, owner_,
                                  reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
    ControlRecord* control = PageFindControl(page, id);
    if (control) {
      control->window = window;
      lent_.push_back(control);
    }
    return window;
  }
  void Key(const std::u16string& key, const char16_t* value) {
    WritePrivateProfileStringW(section_.c_str(), key.c_str(), value, ini_.c_str());
  }
  std::u16string ReadKey(const std::u16string& key) {
    WCHAR text[300] = {};
    GetPrivateProfileStringW(section_.c_str(), key.c_str(), u"(none)", text, 300, ini_.c_str());
    return text;
  }

  SettingsContext* context_ = nullptr;
  PageRecord* page_ = nullptr;
  HWND owner_ = nullptr;
  std::u16string ini_;
  std::u16string section_;
  std::vector<ControlRecord*> lent_;
};

// The label is the entry's name key. An entry without one is applied only
// under a free history level: three levels taken stay as they were, so the
// dialogs behind keep their Cancel.
TEST_F(QualityPageTest, RowLabelsReadTheNameKeys) {
  Key(u"QualityList2Name", u"Photo fine");
  WCHAR label[64] = {};
  EXPECT_EQ(QualityRowLabel(context_, 137, label, 64), 1);
  EXPECT_EQ(std::u16string(label), u"Photo fine");
  // A name longer than the buffer is cut, terminated.
  WCHAR small[5] = {};
  QualityRowLabel(context_, 137, small, 5);
  EXPECT_EQ(std::u16string(small), u"Phot");

  ContextWorkArea* work = context_->workArea;
  for (int level = 0; level < kHistoryLevels; ++level) {
    ItemSetUi(context_, kItemUserMacro, static_cast<ULONGLONG>(135 + level));
    DevmodeHistoryPush(context_);
  }
  std::vector<std::vector<BYTE>> before;
  for (ItemAreas* level : work->historyBuffers) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(level);
    before.emplace_back(bytes, bytes + sizeof(ItemAreas));
  }
  EXPECT_EQ(QualityRowLabel(context_, 140, label, 64), 0);  // QualityList5Name missing
  EXPECT_EQ(label[0], 0);
  for (int level = 0; level < kHistoryLevels; ++level)
    EXPECT_EQ(std::memcmp(work->historyBuffers[level], before[level].data(), sizeof(ItemAreas)), 0) << level;
  // With a level free the entry is applied and put back.
  DevmodeHistoryPop(context_, 0);
  const ULONGLONG shown = ItemGetUi(context_, kItemUserMacro, nullptr);
  EXPECT_EQ(QualityRowLabel(context_, 140, label, 64), 1);
  EXPECT_EQ(ItemGetUi(context_, kItemUserMacro, nullptr), shown);
}

// Rows of the owner-drawn list: background and text colour by state, the
// label from the entry's name key.
TEST_F(QualityPageTest, ListRowsDrawnByState) {
  ControlRecord* list = PageFindControl(page_, kUserList);
  ASSERT_NE(list, nullptr);
  Key(u"QualityList0Name", u"WWWWWWWW");
  const int width = 160, height = 24;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  struct Case {
    bool disabled;
    UINT state;
    int back;
    int text;
  };
  const Case cases[] = {
      {false, 0, COLOR_WINDOW, COLOR_MENUTEXT},
      {false, ODS_SELECTED, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
      {true, ODS_SELECTED, COLOR_BTNFACE, COLOR_GRAYTEXT},
  };
  const WORD ownState = list->state;
  for (const Case& k : cases) {
    list->state = static_cast<WORD>(k.disabled ? (ownState | 0x4) : (ownState & ~0xC));
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    draw.CtlID = kUserList;
    draw.itemID = 0;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = k.state;
    draw.hDC = dc;
    draw.rcItem = RECT{0, 0, width, height};
    draw.itemData = 135;
    EXPECT_EQ(QualityControlHook(context_, page_, list, WM_DRAWITEM, kUserList, reinterpret_cast<LPARAM>(&draw),
                                 nullptr),
              1);
    EXPECT_EQ(At(bitmap, width - 1, height / 2), Device(GetSysColor(k.back))) << k.back;
    int inText = 0;
    for (int x = height + 10; x < width; ++x)
      for (int y = 0; y < height; ++y) inText += At(bitmap, x, y) == Device(GetSysColor(k.text)) ? 1 : 0;
    EXPECT_GT(inText, 0) << k.text;
  }
  list->state = ownState;
  // A row without item data is left to the list.
  DRAWITEMSTRUCT empty{};
  empty.itemAction = ODA_DRAWENTIRE;
  empty.hDC = dc;
  EXPECT_EQ(QualityControlHook(context_, page_, list, WM_DRAWITEM, kUserList, reinterpret_cast<LPARAM>(&empty),
                               nullptr),
            0);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// The check box: ticked, it applies the entry selected in the list (its
// name shows in item 927); a click that leaves it as the item says does
// nothing.
TEST_F(QualityPageTest, UseUserBoxAppliesTheSelectedEntry) {
  Key(u"QualityList1Name", u"Fine one");
  HWND list = Lend(page_, kUserList, u"LISTBOX", LBS_NOTIFY);
  for (int row = 0; row < 3; ++row) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  HWND box = Lend(page_, 2133, u"BUTTON", BS_AUTOCHECKBOX);
  ControlRecord* record = PageFindControl(page_, 2133);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->item, nullptr);
  ItemRecord* name = ItemFind(context_, 927);
  ASSERT_NE(name, nullptr);
  struct Case {
    UINT checked;
    ULONGLONG item;
    const char16_t* name;  // item 927 after the click
  };
  const Case cases[] = {
      {BST_CHECKED, 1, u"kept"},  // already in use: nothing
      {BST_UNCHECKED, 0, u"kept"},
      {BST_CHECKED, 0, u"Fine one"},
  };
  for (const Case& k : cases) {
    ItemSetString(context_, name, u"kept");
    ItemSetUiByControl(context_, record, k.item);
    SendMessageW(box, BM_SETCHECK, k.checked, 0);
    EXPECT_EQ(QualityControlHook(context_, page_, record, WM_COMMAND, 2133, reinterpret_cast<LPARAM>(box), nullptr), 1);
    WCHAR text[64] = {};
    ItemGetString(context_, name, text, 64);
    EXPECT_EQ(std::u16string(text), k.name) << k.checked << " " << k.item;
  }
}

// The profile dialogs: a pending reset empties the entry's name and path
// once; the browse button lends page 4003 the profile flags for its command
// only.
TEST_F(QualityPageTest, ProfileEntryDialogs) {
  PageRecord* add = PageFind(context_, 4011);
  PageRecord* browse = PageFind(context_, 4003);
  ASSERT_NE(add, nullptr);
  ASSERT_NE(browse, nullptr);
  WCHAR* name = CmmEntryText(context_, kCmmNameIdentifier);
  WCHAR* path = CmmEntryText(context_, kCmmPathIdentifier);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(path, nullptr);
  for (bool pending : {false, true}) {
    name[0] = u'n', name[1] = 0;
    path[0] = u'p', path[1] = 0;
    if (pending) MarkChangeGroups(context_, 0x10000000);
    EXPECT_EQ(QualityControlHook(context_, add, nullptr, WM_PAINT, 0, 0, nullptr), 0);
    EXPECT_EQ(name[0], pending ? 0 : u'n');
    EXPECT_EQ(path[0], pending ? 0 : u'p');
    EXPECT_EQ(GetChangeGroups(context_) & 0x10000000, 0u);
  }
  ControlRecord* button = PageFindControl(add, 2826);
  ASSERT_NE(button, nullptr);
  const WORD kind = button->kind;
  button->kind = 0;
  const DWORD own = browse->flags;
  EXPECT_EQ(QualityControlHook(context_, add, button, WM_COMMAND, 2826, 0, nullptr), 1);
  EXPECT_EQ(browse->flags, own);
  button->kind = kind;
}

// The user-quality button after its dialogs ended with OK: the icon chosen
// names the entry saved; an icon value outside the eight saves nothing and
// the list keeps its value.
TEST_F(QualityPageTest, UserButtonSavesOnlyTheEightEntries) {
  HWND list = Lend(page_, kUserList, u"LISTBOX", LBS_NOTIFY);
  for (int row = 0; row < 8; ++row) {
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), 135 + row);
  }
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  ControlRecord* button = PageFindControl(page_, 2136);
  ControlRecord* icon = ControlFindById(context_, nullptr, 2457);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->item, nullptr);
  // The dialogs themselves are not opened here: the button's own handler is
  // taken away and their OK set as they leave it.
  const WORD kind = button->kind;
  button->kind = 0;
  struct Case {
    ULONGLONG icon;
    const char16_t* savedKey;  // null: nothing saved
    ULONGLONG listValue;
  };
  const Case cases[] = {
      {6137 + 3, u"QualityList3", 138},
      {6137 + 7, u"QualityList7", 142},
      {6136, nullptr, 136},
      {6145, nullptr, 136},
  };
  const auto clear = [this]() {
    for (int entry = 0; entry < 8; ++entry) {
      const std::u16string key = u"QualityList" + std::u16string(1, static_cast<char16_t>(u'0' + entry));
      Key(key, nullptr);
      Key(key + u"Name", nullptr);
    }
  };
  for (const Case& k : cases) {
    clear();
    ItemSetUi(context_, kItemUserMacro, 136);
    ItemSetUiByControl(context_, icon, k.icon);
    context_->workArea->okFlag = 1;
    EXPECT_EQ(QualityControlHook(context_, page_, button, WM_COMMAND, 2136, 0, nullptr), 1);
    EXPECT_EQ(ItemGetUi(context_, kItemUserMacro, nullptr), k.listValue) << k.icon;
    for (int entry = 0; entry < 8; ++entry) {
      const std::u16string key = u"QualityList" + std::u16string(1, static_cast<char16_t>(u'0' + entry));
      const bool saved = k.savedKey && key == k.savedKey;
      EXPECT_EQ(ReadKey(key) != u"(none)", saved) << Narrow(key) << " icon " << k.icon;
    }
  }
  // Dialogs that ended with Cancel save nothing.
  clear();
  ItemSetUiByControl(context_, icon, 6137);
  context_->workArea->okFlag = 0;
  EXPECT_EQ(QualityControlHook(context_, page_, button, WM_COMMAND, 2136, 0, nullptr), 1);
  EXPECT_EQ(ReadKey(u"QualityList0"), u"(none)");
  button->kind = kind;
}

// The profile combo lists the model's own options, then one row per
// profile entry, and stops at the first option past the count.
TEST_F(QualityPageTest, ProfileComboStopsAtTheCount) {
  PageRecord* page = PageFind(context_, 4010);
  ASSERT_NE(page, nullptr);
  PageRecord* own = page_;
  page_ = page;
  page->window = owner_;
  HWND combo = Lend(page, 2256, u"COMBOBOX", CBS_DROPDOWNLIST);
  const std::u16string language = GetLanguageSection(context_);
  WritePrivateProfileStringW(language.c_str(), u"CmmCount", u"2", ini_.c_str());
  for (int entry = 0; entry < 2; ++entry) {
    WCHAR name[kCmmSectionChars] = {};
    CmmFormatSection(context_, name, entry);
    WritePrivateProfileStringW(name, u"zdmColorMatchingMode", entry ? u"Second" : u"First", ini_.c_str());
  }
  BindDialogTables(context_, page);
  DispatchSettingAction(context_, 108);  // all objects: the combo edits item 133
  ControlRecord* record = PageFindControl(page, 2256);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->item, nullptr);
  // The sample lists no colour modes: the model's list is given here, two
  // modes of its own and the sixteen profile options 565-580.
  std::vector<OptionEntry> options;
  for (WORD option : {WORD{3}, WORD{4}}) options.push_back(OptionEntry{nullptr, option, nullptr});
  for (WORD option = 565; option <= 580; ++option) options.push_back(OptionEntry{nullptr, option, nullptr});
  for (size_t i = 0; i + 1 < options.size(); ++i) options[i].next = &options[i + 1];
  ItemDescriptor list{};
  list.type = MDL_TYPE_PICK_ONE;
  list.values = options.data();
  const ItemDescriptor* ownNode = record->optionNode;
  record->optionNode = &list;
  EXPECT_EQ(QualityControlHook(context_, page, record, WM_INITDIALOG, 0, 0, nullptr), 1);
  record->optionNode = ownNode;
  std::vector<LRESULT> data;
  for (LRESULT row = 0; row < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++row)
    data.push_back(SendMessageW(combo, CB_GETITEMDATA, row, 0));
  EXPECT_EQ(data, (std::vector<LRESULT>{3, 4, 565, 566}));
  const LRESULT rows = static_cast<LRESULT>(data.size());
  WCHAR text[64] = {};
  SendMessageW(combo, CB_GETLBTEXT, rows - 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"Second");
  page->window = nullptr;
  page_ = own;
}

void WriteBytes(const char16_t* path, const std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ProfileHeader(const char* deviceClass) {
  std::string bytes(128, '\0');
  bytes.replace(4, 4, "QCMS");
  bytes.replace(12, 4, deviceClass);
  bytes.replace(20, 4, "RGB ");
  bytes.replace(36, 4, "acsp");
  bytes.replace(48, 4, "QLTO");
  return bytes;
}

// The browse button lends page 4003 the profile flags: the builder takes
// the profile kind's title, filters, path and hook over the picture's.
TEST_F(QualityPageTest, BrowseDialogBuiltForProfiles) {
  PageRecord* browse = PageFind(context_, 4003);
  ASSERT_NE(browse, nullptr);
  const DWORD own = browse->flags;
  struct Case {
    DWORD flags;
    LPOFNHOOKPROC hook;
    const char16_t* firstPattern;
    const char16_t* secondPattern;  // null: none
  };
  const Case cases[] = {
      {0x4400, &ProfileBrowseDlgProc, u"*.qcm", u"*.*"},
      {0x400, &FileDialogHookProc, u"*.bmp", nullptr},
  };
  WCHAR* path = CmmEntryText(context_, kCmmPathIdentifier);
  ASSERT_NE(path, nullptr);
  std::char_traits<char16_t>::copy(path, u"C:\\Profiles\\kept.qcm", 21);
  for (const Case& k : cases) {
    browse->flags = k.flags;
    auto* block = static_cast<FileDialogBlock*>(MemAlloc(sizeof(FileDialogBlock)));
    ASSERT_NE(block, nullptr);
    FileDialogPrepare(context_, browse, block, nullptr);
    EXPECT_EQ(block->record.lpfnHook, k.hook) << k.flags;
    const WCHAR* filter = block->filter;
    filter += std::char_traits<char16_t>::length(filter) + 1;
    EXPECT_EQ(std::u16string(filter), k.firstPattern);
    filter += std::char_traits<char16_t>::length(filter) + 1;
    if (k.secondPattern) {
      filter += std::char_traits<char16_t>::length(filter) + 1;
      EXPECT_EQ(std::u16string(filter), k.secondPattern);
    } else {
      EXPECT_EQ(filter[0], 0);
    }
    if (k.flags & 0x4000) {
      EXPECT_EQ(std::u16string(block->title), u"Choose a Colour Profile");
      EXPECT_EQ(std::u16string(block->fileName), u"C:\\Profiles\\kept.qcm");
    }
    MemFree(block);
  }
  browse->flags = own;
}

// The folder rows: "C:\", "Profiles", "Colour" (row 2).
int Rows(void*, int row, WCHAR* buffer, size_t cap) {
  static const char16_t* kRows[] = {u"C:\\", u"Profiles", u"Colour"};
  if (row < 0 || row > 2) return -1;
  const size_t n = std::char_traits<char16_t>::length(kRows[row]);
  if (n + 1 > cap) return -1;
  std::char_traits<char16_t>::copy(buffer, kRows[row], n + 1);
  return static_cast<int>(n);
}

TEST(ProfileBrowsePath, JoinedWithinThePathLimit) {
  // "C:\Profiles\" and this name make 259 characters: the longest that fits.
  const std::u16string longest(259 - 12, u'a');
  struct Case {
    std::u16string name;
    int selected;
    std::u16string path;  // empty: too long
  };
  const Case cases[] = {
      {u"good.qcm", 1, u"C:\\Profiles\\good.qcm"},
      {u"good.qcm", 2, u"C:\\Profiles\\Colour\\good.qcm"},
      {u"good.qcm", 0, u"C:\\good.qcm"},
      {u"\\Other\\good.qcm", 2, u"C:\\Other\\good.qcm"},
      {u"D:\\good.qcm", 2, u"D:\\good.qcm"},
      {u"good.qcm", 9, u"C:\\Profiles\\Colour\\good.qcm"},  // rows past the list end the walk
      {longest, 1, u"C:\\Profiles\\" + longest},
      {longest + u"b", 1, u""},
      {u"D:\\" + std::u16string(257, u'x'), 0, u""},
      {u"\\" + std::u16string(257, u'x'), 0, u""},
  };
  for (const Case& k : cases) {
    WCHAR out[kFileDialogPathLimit] = {u'z'};
    const bool joined = ProfileBrowseJoinPath(k.name.c_str(), &Rows, nullptr, k.selected, out, kFileDialogPathLimit);
    EXPECT_EQ(joined, !k.path.empty()) << Narrow(k.name).substr(0, 20);
    EXPECT_EQ(std::u16string(out), k.path) << Narrow(k.name).substr(0, 20);
  }
  WCHAR out[8];
  EXPECT_FALSE(ProfileBrowseJoinPath(u"good.qcm", nullptr, nullptr, 1, out, 8));  // no folder list
  EXPECT_EQ(out[0], 0);
}

INT_PTR Plain(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The browse dialog's OK: a pattern filters, a usable printer profile closes
// the dialog with the OK flag set; anything else keeps it open with its
// message and the flag as it was.
TEST_F(QualityPageTest, BrowseTakesOnlyAPrinterProfile) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Profiles", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  WriteBytes(u"C:\\Profiles\\good.qcm", ProfileHeader("prtr"));
  WriteBytes(u"C:\\Profiles\\display.qcm", ProfileHeader("mntr"));
  zwin::test::Ui ui;
  // The browse dialog's own template, the hook called as the dialog would.
  HWND dialog = CreateDialogParamW(ResourceDllGet(context_), MAKEINTRESOURCEW(4003), nullptr, &Plain, 0);
  ASSERT_NE(dialog, nullptr);
  HWND folders = GetDlgItem(dialog, 1121);
  HWND types = GetDlgItem(dialog, 1136);
  ASSERT_NE(folders, nullptr);
  ASSERT_NE(types, nullptr);
  SendMessageW(folders, LB_RESETCONTENT, 0, 0);
  SendMessageW(types, CB_RESETCONTENT, 0, 0);
  for (const char16_t* row : {u"C:\\", u"Profiles"})
    SendMessageW(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  SendMessageW(folders, LB_SETCURSEL, 1, 0);
  for (const char16_t* row : {u"Colour profiles", u"All files"})
    SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  OPENFILENAMEW record{};
  record.lCustData = reinterpret_cast<LPARAM>(context_);
  EXPECT_EQ(ProfileBrowseDlgProc(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record)), 1u);
  EXPECT_EQ(ProfileBrowseDlgProc(dialog, WM_HELP, 0, 0), 1u);

  struct Case {
    std::u16string name;
    UINT_PTR result;
    const char* message;  // the box shown, or null
    DWORD accept;         // the OK flag after (7: left as it was)
  };
  const Case cases[] = {
      {u"*.qcm", 0, nullptr, 7},
      {u"good.qcm", 0, nullptr, 1},
      {u"\\Profiles\\good.qcm", 0, nullptr, 1},
      {u"C:\\Profiles\\good.qcm", 0, nullptr, 1},
      {u"display.qcm", 1, "The file is not a colour profile this printer can use.", 7},
      {u"missing.qcm", 1, "The file is not a colour profile this printer can use.", 7},
      {std::u16string(300, u'a'), 1, "the path is too long", 7},
  };
  for (const Case& k : cases) {
    SetDlgItemTextW(dialog, 1152, k.name.c_str());
    context_->workArea->acceptFlag = 7;
    std::string shown;
    if (k.message) {
      ui.Then([&shown](zwin::test::Ui& u, HWND box) {
        shown = zwin::test::Ui::Listing(box);
        u.Answer(IDOK);
      });
    }
    EXPECT_EQ(ProfileBrowseDlgProc(dialog, WM_COMMAND, IDOK, 0), k.result) << Narrow(k.name).substr(0, 20);
    EXPECT_EQ(ui.StepsLeft(), 0u);
    if (k.message) {
      EXPECT_NE(shown.find(k.message), std::string::npos) << shown;
    }
    EXPECT_EQ(context_->workArea->acceptFlag, k.accept) << Narrow(k.name).substr(0, 20);
  }
  EXPECT_EQ(ProfileBrowseDlgProc(dialog, WM_COMMAND, IDCANCEL, 0), 0u);
  EXPECT_EQ(context_->workArea->acceptFlag, 0u);

  // A file-type change puts the chosen filter's pattern in the name edit;
  // with no page shown it does nothing.
  PageRecord* browse = PageFind(context_, 4003);
  ASSERT_NE(browse, nullptr);
  const DWORD own = browse->flags;
  browse->flags = 0x4400;
  const WPARAM change = (static_cast<WPARAM>(CBN_SELCHANGE) << 16) | 1136;
  struct Type {
    ULONG_PTR currentPage;
    int row;
    const char16_t* edit;
  };
  const Type types_[] = {{4003, 0, u"*.qcm"}, {4003, 1, u"*.*"}, {0, 1, u"typed.qcm"}};
  for (const Type& t : types_) {
    context_->currentPage = t.currentPage;
    SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(t.row), 0);
    SetDlgItemTextW(dialog, 1152, u"typed.qcm");
    EXPECT_EQ(ProfileBrowseDlgProc(dialog, WM_COMMAND, change, 0), 1u);
    WCHAR edit[64] = {};
    GetDlgItemTextW(dialog, 1152, edit, 64);
    EXPECT_EQ(std::u16string(edit), t.edit) << t.row;
    EXPECT_EQ(browse->window, nullptr);
  }
  browse->flags = own;
  DestroyWindow(dialog);
}

}  // namespace
