// The providers called as the common property-sheet UI calls them, the model
// glue on a context of the sample printer, the window-hook slots and the
// file helpers of the commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/ui_tables.h"
#include "modules/ucf_modules.h"
#include "modules/window_hooks.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "modules/setting_modules.h"
#include "settings/resource_libs.h"
#include "settings/ui_messages.h"
#include "sheet/sheet_apply.h"
#include "sheet/sheet_commands.h"
#include "store/secret_items.h"
#include "store/user_presets.h"
#include "support/ui_driver.h"
#include "ui_fixture.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/sheets.h"

namespace {

typedef LONG (*PFN_Provider)(PROPSHEETUI_INFO*, LPARAM);

// The common UI's side: what the provider asked of it.
struct ComLog {
  int pagesAdded = 0;
  int results = 0;
};
ComLog* g_log = nullptr;

LONG_PTR FakeComPropSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM) {
  if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
    ++g_log->pagesAdded;
    DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
    return 1;
  }
  if (function == CPSFUNC_SET_RESULT) ++g_log->results;
  return 1;
}

class SheetProviders : public ui_test::UiTest {
 protected:
  // The preset refresh at INIT may tell that it installed settings.
  void SetUp() override {
    UiTest::SetUp();
    zwin::test::AllowUnansweredMessageBoxes(true);
  }
  void TearDown() override {
    zwin::test::AllowUnansweredMessageBoxes(false);
    UiTest::TearDown();
  }
  PROPSHEETUI_INFO Info(LPARAM header, WORD reason) {
    PROPSHEETUI_INFO info = {};
    info.cbSize = sizeof(info);
    info.Reason = reason;
    info.pfnComPropSheet = &FakeComPropSheet;
    info.hComPropSheet = reinterpret_cast<HANDLE>(1);
    info.lParamInit = header;
    return info;
  }
  int PagesWithFlag(DWORD flag) {
    int n = 0;
    for (const PageRecord& page : g_pageRows) n += (page.flags & flag) ? 1 : 0;
    return n;
  }
};

TEST_F(SheetProviders, ProvidersByReason) {
  ComLog log;
  g_log = &log;
  struct Case {
    const char* provider;
    DWORD pageFlag;
  };
  for (const Case& k : {Case{"DrvDocumentPropertySheets", 1}, Case{"DrvDevicePropertySheets", 2}}) {
    log = {};
    auto provider = Export<PFN_Provider>(k.provider);
    DOCUMENTPROPERTYHEADER document = {};
    document.cbSize = sizeof(document);
    document.hPrinter = printer_;
    document.pszPrinterName = name_.data();
    DEVICEPROPERTYHEADER device = {};
    device.cbSize = sizeof(device);
    device.hPrinter = printer_;
    device.pszPrinterName = name_.data();
    LPARAM header = k.pageFlag == 1 ? reinterpret_cast<LPARAM>(&document) : reinterpret_cast<LPARAM>(&device);

    PROPSHEETUI_INFO info = Info(header, PROPSHEETUI_REASON_INIT);
    ASSERT_EQ(provider(&info, 0), 1) << k.provider;
    ASSERT_NE(info.UserData, 0u);
    // Every page of the sheet that the model does not hide, the pages of
    // both sheets (flags 0x3) in each.
    EXPECT_GT(log.pagesAdded, 0);
    EXPECT_LE(log.pagesAdded, PagesWithFlag(k.pageFlag));

    PROPSHEETUI_INFO_HEADER infoHeader = {};
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    EXPECT_EQ(provider(&info, reinterpret_cast<LPARAM>(&infoHeader)), 1);
    EXPECT_EQ(infoHeader.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
    EXPECT_EQ(infoHeader.IconID, 64082u);

    info.Reason = PROPSHEETUI_REASON_GET_ICON;
    EXPECT_EQ(provider(&info, 0), -1);

    SETRESULT_INFO set = {};
    set.Result = 7;
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(provider(&info, reinterpret_cast<LPARAM>(&set)), 1);
    EXPECT_EQ(info.Result, 7u);

    // Closed without OK: nothing committed, the context released.
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(provider(&info, 0), 1);
    EXPECT_EQ(info.Result, 0u);
    EXPECT_EQ(info.UserData, 0u);
    EXPECT_EQ(log.results, 0);
    // A later call finds no context.
    EXPECT_EQ(provider(&info, 0), -1);
  }
  g_log = nullptr;
}

TEST_F(SheetProviders, CancelAfterApplyEndsAccepted) {
  ComLog log;
  g_log = &log;
  auto provider = Export<PFN_Provider>("DrvDocumentPropertySheets");
  std::vector<BYTE> out(1236, 0);
  DOCUMENTPROPERTYHEADER document = {};
  document.cbSize = sizeof(document);
  document.hPrinter = printer_;
  document.pszPrinterName = name_.data();
  document.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
  document.fMode = DM_COPY | DM_PROMPT;
  PROPSHEETUI_INFO info = Info(reinterpret_cast<LPARAM>(&document), PROPSHEETUI_REASON_INIT);
  ASSERT_EQ(provider(&info, 0), 1);
  // Apply was pressed (the sheet's apply sets the flag), then Cancel.
  reinterpret_cast<SettingsContext*>(info.UserData)->workArea->appliedSinceOpen = 1;
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(provider(&info, 0), 1);
  EXPECT_EQ(info.Result, 1u);
  EXPECT_EQ(log.results, 1);
  g_log = nullptr;
}

TEST_F(SheetProviders, NoSheetRecord) {
  auto provider = Export<PFN_Provider>("DrvDocumentPropertySheets");
  DOCUMENTPROPERTYHEADER header = {};
  header.cbSize = sizeof(header);
  header.hPrinter = printer_;
  header.fMode = 0;
  EXPECT_EQ(provider(nullptr, reinterpret_cast<LPARAM>(&header)), 1236);
  EXPECT_EQ(provider(nullptr, 0), -1);
  EXPECT_EQ(Export<PFN_Provider>("DrvDevicePropertySheets")(nullptr, 0), -1);
}

class GlueTest : public ui_test::UiTest {
 protected:
  SettingsContext* Open() {
    SettingsContext* c = SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, nullptr, nullptr);
    EXPECT_NE(c, nullptr);
    return c;
  }
  static PageRecord* Page(SettingsContext* c, WORD id) { return ContextFindPage(c, id); }
  static ControlRecord* Control(SettingsContext* c, WORD page, WORD id) { return PageFindControl(Page(c, page), id); }
};

TEST_F(GlueTest, FixupsShareItemsAndStorage) {
  SettingsContext* c = Open();
  ASSERT_NE(c, nullptr);
  FixupDialogTables(c);
  // The preset combos of every page show one item.
  const WORD shared = Control(c, 1002, 2036)->identifier;
  for (auto [page, id] : {std::pair<WORD, WORD>{1003, 2078}, {1004, 2095}, {1005, 2109}, {1042, 2713}})
    EXPECT_EQ(Control(c, page, id)->identifier, shared) << id;
  // wdmNUPType is zdmNUPType's storage.
  ItemSet(c, 92, 3);
  EXPECT_EQ(ItemGet(c, 954, nullptr), 3u);
  // Change groups and flags.
  EXPECT_EQ(ItemFind(c, 7)->runtimeFlags & 0x1030000u, 0x1030000u);
  EXPECT_NE(ItemFind(c, 10062)->runtimeFlags & 0x100000u, 0u);
  EXPECT_EQ(Control(c, 1004, 2100)->flags & 0xFFFF0000u, 0x10000u | 0x8000000u);
  // The colour picture's words are items; an empty word the default.
  const WORD* colour = GetControlKindData(Control(c, 1038, 2249), 1);
  ASSERT_NE(colour, nullptr);
  EXPECT_NE(colour, g_kindDataColourPicture);
  EXPECT_EQ(colour[3], 138);
  SettingsContextDestroy(c, CTX_DESTROY);
}

TEST_F(GlueTest, EachContextHasItsOwnKindDataCopies) {
  SettingsContext* a = Open();
  SettingsContext* b = Open();
  ASSERT_TRUE(a && b && a != b);
  FixupDialogTables(a);
  const WORD* first = GetControlKindData(Control(a, 1002, 2039), 8);
  ASSERT_NE(first, nullptr);
  std::vector<WORD> before(first, first + 15);
  FixupDialogTables(b);
  const WORD* second = GetControlKindData(Control(b, 1002, 2039), 8);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(std::vector<WORD>(first, first + 15), before);
  EXPECT_EQ(first[2], 945);
  // The preset lists and every preview share the context's copy.
  EXPECT_EQ(GetControlKindData(Control(a, 1001, 2001), 8), first);
  EXPECT_EQ(GetControlKindData(Control(a, 1003, 2039), 8), first);
  SettingsContextDestroy(b, CTX_DESTROY);
  EXPECT_EQ(std::vector<WORD>(first, first + 15), before);
  SettingsContextDestroy(a, CTX_DESTROY);
}

INT_PTR FirstLinkTakesAll(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 1; }

TEST_F(GlueTest, WindowHooks) {
  SettingsContext* c = Open();
  ASSERT_NE(c, nullptr);
  // A library that registers none answers as its rows do (nothing handled).
  UcfRegisterWindowHooks(nullptr);
  EXPECT_EQ(UcfRunControlHooks(c, nullptr, nullptr, WM_INITDIALOG, 0, 0), 0);
  UcfWindowHooks hooks = {};
  hooks.firstLink = &FirstLinkTakesAll;
  UcfRegisterWindowHooks(&hooks);
  EXPECT_EQ(UcfRunControlHooks(c, nullptr, nullptr, WM_INITDIALOG, 0, 0), 1);
  // zelmui's own: ModelDialogHook never ends the chain, and takes no call
  // with a control or without a context.
  ZelmuiRegisterWindowHooks();
  EXPECT_EQ(g_ucfWindowHooks.firstLink, &ModelDialogHook);
  ControlRecord control = {};
  EXPECT_EQ(ModelDialogHook(c, Page(c, 1003), &control, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(ModelDialogHook(nullptr, Page(c, 1003), nullptr, WM_INITDIALOG, 0, 0), 0);
  UcfRegisterWindowHooks(nullptr);
  SettingsContextDestroy(c, CTX_DESTROY);
}

int g_blankSeen = -1;
int CheckBlank(SettingsContext* c) {
  WCHAR text[64] = {};
  ItemGetString(c, ItemFind(c, 1113), text, 64);
  g_blankSeen = text[0] == 0 ? 1 : 0;
  return 1;
}

// The secret fields' bytes as a save of the whole item areas sees them.
int g_secretBytesSet = -1;
int CountSecretBytes(SettingsContext* c) {
  g_secretBytesSet = 0;
  for (WORD item : kSecretItems) {
    ItemRecord* row = ItemFind(c, item);
    const BYTE* field = row ? ItemValuePtr(c, row) : nullptr;
    for (UINT i = 0; field && i < StorageSize(row->storage); ++i) g_secretBytesSet += field[i] != 0;
  }
  return 1;
}

TEST_F(GlueTest, SavesSeeNoSecrets) {
  SettingsContext* c = Open();
  ASSERT_NE(c, nullptr);
  ItemRecord* password = ItemFind(c, 1113);
  ASSERT_NE(password, nullptr);
  ItemSetString(c, password, u"s3cret");
  EXPECT_EQ(SaveWithoutSecrets(c, &CheckBlank), 1);
  EXPECT_EQ(g_blankSeen, 1);
  WCHAR text[64] = {};
  ItemGetString(c, password, text, 64);
  EXPECT_EQ(std::u16string(text), u"s3cret");
  SettingsContextDestroy(c, CTX_DESTROY);
}

// A save of whole areas sees no byte of any secret, not even the part
// past the text's first character; every byte comes back after it.
TEST_F(GlueTest, SavesSeeNoByteOfASecret) {
  SettingsContext* c = Open();
  ASSERT_NE(c, nullptr);
  std::vector<std::vector<BYTE>> before;
  int secrets = 0;
  for (WORD item : kSecretItems) {
    ItemRecord* row = ItemFind(c, item);
    BYTE* field = row ? ItemValuePtr(c, row) : nullptr;
    if (!field) {
      before.emplace_back();
      continue;
    }
    ++secrets;
    if (ItemIsText(row)) ItemSetString(c, row, u"s3cret-and-more");
    // Whatever the type, the field is full of bytes, also past a terminator.
    for (UINT i = 0; i < StorageSize(row->storage); ++i)
      if (field[i] == 0) field[i] = static_cast<BYTE>(0x41 + i % 26);
    before.emplace_back(field, field + StorageSize(row->storage));
  }
  ASSERT_GT(secrets, 0);
  EXPECT_EQ(SaveWithoutSecrets(c, &CountSecretBytes), 1);
  EXPECT_EQ(g_secretBytesSet, 0);
  for (size_t k = 0; k < before.size(); ++k) {
    ItemRecord* row = ItemFind(c, kSecretItems[k]);
    BYTE* field = row ? ItemValuePtr(c, row) : nullptr;
    if (!field) continue;
    EXPECT_TRUE(std::equal(before[k].begin(), before[k].end(), field)) << kSecretItems[k];
  }
  SettingsContextDestroy(c, CTX_DESTROY);
}

TEST_F(GlueTest, FileHelpers) {
  auto write = [](const char16_t* path, const std::vector<BYTE>& bytes) {
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(f);
  };
  std::vector<BYTE> bitmap(54, 0);
  bitmap[0] = 'B';
  bitmap[1] = 'M';
  bitmap[14] = 40;
  write(u"C:\\bmp_good.bmp", bitmap);
  write(u"C:\\bmp_short.bmp", std::vector<BYTE>(bitmap.begin(), bitmap.begin() + 17));
  bitmap[14] = 12;
  write(u"C:\\bmp_core.bmp", bitmap);
  HANDLE h = nullptr;
  EXPECT_EQ(OpenBitmapFile(u"C:\\bmp_good.bmp", &h), 1);
  ASSERT_NE(h, nullptr);
  CloseHandle(h);
  for (const char16_t* bad : {u"C:\\bmp_short.bmp", u"C:\\bmp_core.bmp", u"C:\\missing.bmp", u""}) {
    EXPECT_EQ(OpenBitmapFile(bad, &h), 0);
    EXPECT_EQ(h, nullptr);
  }
  EXPECT_EQ(FileExists(u"C:\\bmp_good.bmp"), 1);
  EXPECT_EQ(FileExists(u"C:\\missing.bmp"), 0);
  PageRecord page = {};
  page.flags = 0x4000;
  EXPECT_STREQ(reinterpret_cast<const char*>(FileDialogPattern(&page)), reinterpret_cast<const char*>(u"*.qcm"));
  EXPECT_EQ(FileNameHasPatternExtension(&page, u".QCM"), 1);
  EXPECT_EQ(FileNameHasPatternExtension(&page, u".icm"), 0);
  page.flags = 0x100;
  EXPECT_EQ(IsFileDialogPage(&page), 1);
  EXPECT_EQ(IsNotFileDialogPage(&page), 0);
  EXPECT_EQ(FileNameHasPatternExtension(&page, u".bmp"), 0);
  EXPECT_EQ(FileNameHasPatternExtension(&page, u".QST"), 1);
  // Each kind's default pattern; the overlay dialog reads overlay files.
  const struct {
    DWORD flags;
    WORD pageId;
    const char16_t* pattern;
  } kPatterns[] = {{0x200, 4002, u"*.qst"}, {0x400, 4003, u"*.bmp"}, {0x800, 4007, u"*.qpo"},
                   {0x1000, 4008, u"*.qpo"}, {0x2000, 4009, u"*.qst"}, {0x4, 1037, u"*.qpo"}};
  for (const auto& row : kPatterns) {
    page.flags = row.flags;
    page.pageId = row.pageId;
    EXPECT_EQ(std::u16string(FileDialogPattern(&page)), row.pattern) << row.pageId;
  }
}

}  // namespace

namespace {

// The save commands of a page, on a context of the sample printer whose
// presets are "Draft" (0, built in) and "Booklet" (1).
class SaveCommands : public GlueTest {
 protected:
  void SetUp() override {
    GlueTest::SetUp();
    zwin::test::AllowUnansweredMessageBoxes(true);
    zwin::test::ClearMessageBoxes();
    c_ = Open();
    ASSERT_NE(c_, nullptr);
    BindDialogTables(c_, nullptr);
    // No preset selected.
    ItemSetUi(c_, 37, 118);
    ASSERT_EQ(ItemGetUi(c_, 37, nullptr), 118u);
    page_ = Page(c_, 1001);
  }
  void TearDown() override {
    if (c_) SettingsContextDestroy(c_, CTX_DESTROY);
    zwin::test::AllowUnansweredMessageBoxes(false);
    GlueTest::TearDown();
  }
  void Name(const char16_t* name) { ItemSetStringByControlId(c_, 2145, name); }
  // The box texts shown, the preset count after the command.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> texts;
    for (const auto& box : zwin::test::MessageBoxes()) texts.push_back(box.text);
    zwin::test::ClearMessageBoxes();
    return texts;
  }
  // The text the warning of a message id shows.
  std::u16string Message(WORD id) {
    zwin::test::ClearMessageBoxes();
    ShowUiWarning(c_, nullptr, id);
    std::u16string text = zwin::test::MessageBoxes().at(0).text;
    zwin::test::ClearMessageBoxes();
    return text;
  }
  SettingsContext* c_ = nullptr;
  PageRecord* page_ = nullptr;
};

TEST_F(SaveCommands, NamedSaveRefusals) {
  const int presets = PresetCountGet(c_);
  ASSERT_EQ(presets, 2);
  struct Case {
    const char16_t* name;
    int answer;  // to the overwrite question, 0 when none is asked
    WORD message;
  };
  const Case cases[] = {
      {u"", 0, 10031},         // no name
      {u"Draft", 0, 10024},    // the built-in preset
      {u"Booklet", IDNO, 10032},  // another preset of that name: No keeps it
  };
  for (const Case& k : cases) {
    Name(k.name);
    if (k.answer) zwin::test::QueueMessageBoxAnswer(k.answer);
    EXPECT_EQ(PageCommand(c_, page_, nullptr, kCommandSaveNamed, 0), 0);
    std::vector<std::u16string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << zwin::test::Narrow(k.name);
    EXPECT_EQ(boxes[0], Message(k.message)) << zwin::test::Narrow(k.name);
    EXPECT_EQ(PresetCountGet(c_), presets);
  }
}

TEST_F(SaveCommands, ANewPresetIsAppendedOrTheSaveStops) {
  // A new name: appended, selected, and the sheet's OK pressed.
  Name(u"Mine");
  EXPECT_EQ(PageCommand(c_, page_, nullptr, kCommandSaveNamed, 0), 0);
  EXPECT_EQ(Boxes().size(), 0u);
  EXPECT_EQ(PresetCountGet(c_), 3);
  EXPECT_EQ(ItemGetUi(c_, 37, nullptr), 118u + 3u);
  // A full list: nothing appended, zdmPresetNo does not name the last
  // preset, which stays as it was.
  for (int i = 3; i < 16; ++i) {
    PresetListAppend(c_, u"C:\\none.qst", u"Filler", u"");
  }
  ASSERT_EQ(PresetCountGet(c_), 16);
  ItemSetUi(c_, 37, 118);
  Name(u"Another");
  EXPECT_EQ(PageCommand(c_, page_, nullptr, kCommandSaveNamed, 0), 0);
  std::vector<std::u16string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Message(10024));
  EXPECT_EQ(PresetCountGet(c_), 16);
  EXPECT_EQ(ItemGetUi(c_, 37, nullptr), 118u);
}

}  // namespace

namespace {

TEST_F(GlueTest, ProgressDialogOpens) {
  SettingsContext* c = Open();
  ASSERT_NE(c, nullptr);
  HWND progress = ProgressDialogOpen(c, 10024);
  ASSERT_NE(progress, nullptr);
  EXPECT_NE(GetDlgItem(progress, kProgressDialogText), nullptr);
  ProgressDialogClose(progress);
  SettingsContextDestroy(c, CTX_DESTROY);
}

}  // namespace
