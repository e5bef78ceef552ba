// The property-page client against the kestoui.dll stand-in, with a
// recording callback in place of the common property-sheet UI.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/mdl_cache.h"
#include "plugin_fixture.h"
#include "plugins/plugin_registry.h"
#include "plugins/property_page_client.h"
#include "settings/context.h"
#include "settings/private_fields.h"

namespace {

using plugin_test::PluginTest;
using plugin_test::Widen;

// One captured call to the property-sheet callback: the sheet handle, the function code and the
// page argument. The callback's fourth argument is not kept.
struct Call {
  HANDLE sheet;
  UINT function;
  LPARAM page;
};
// Collects every callback call in order. SetUp clears it, so each test sees only the calls it
// caused itself.
std::vector<Call> g_calls;

// Takes the place of the work area's comPropSheet callback. It returns 1 on every call, so the
// client always sees the sheet accept the page.
LONG_PTR Record(HANDLE sheet, UINT function, LPARAM page, LPARAM) {
  g_calls.push_back({sheet, function, page});
  return 1;
}

class PageTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // Cleared before Make() and the client run, so that calls from an earlier test cannot satisfy
    // this test's size checks.
    g_calls.clear();
    // The sample model: a colour machine.
    std::ifstream sample(ZELM_SAMPLE_FILE, std::ios::binary);
    // Reads the whole sample into memory. An empty result means the file is missing or unreadable,
    // and the assert below stops the test there.
    std::string text((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    // CREATE_ALWAYS truncates any earlier data file, so the file holds exactly the sample bytes
    // and nothing from a previous run.
    HANDLE file = CreateFileW(DriverFile(ctx_test::kDataFile).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(file);
    // The library is installed and its InstallPath registered under the plug-in id.
    // WithoutTheLibraryNothingIsAdded overwrites this path with one that does not exist.
    Install("kestoui.dll", u"kestoui.dll");
    RegString("KestoUI", kKestoUiPluginId, u"InstallPath", DriverDirAnsi() + "\\kestoui.dll");
    context_ = Make();
    ASSERT_NE(nullptr, context_);
    // Both values are set after Make(), so every page the client adds goes to Record. The handle
    // value is only compared back in PageGoesToTheSheetAndIsReleasedWithIt.
    context_->workArea->comPropSheet = Record;
    context_->workArea->comPropSheetHandle = reinterpret_cast<HANDLE>(0x5150);
  }
  // Attaches a single plug-in id at index 0. Tests that skip this call see the client find nothing
  // to load.
  void Attach() { AttachIds(1, {{0, Widen(kKestoUiPluginId)}}); }
  const KestoUiState& State() const { return context_->workArea->kestoUi; }
  SettingsContext* context_ = nullptr;
};

// With no attached id, the call returns 0, loads no module, leaves the interface variable unset
// and registers nothing.
TEST_F(PageTest, NoAttachedIdLoadsNothing) {
  int loaded = zwin::test::LoadedModuleCount();
  EXPECT_EQ(0, KestoUiCreatePage(context_));
  EXPECT_EQ(loaded, zwin::test::LoadedModuleCount());
  EXPECT_EQ(u"", Env(u"KESTOUI_INTERFACES"));
  EXPECT_EQ(0u, State().registered);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(PageTest, RefusedPageReleasesEverything) {
  Attach();
  SetEnv(u"KESTOUI_REFUSE_PAGE", u"1");
  int loaded = zwin::test::LoadedModuleCount();
  EXPECT_EQ(0, KestoUiCreatePage(context_));
  // The page information was built and handed over before the refusal. Everything acquired for it,
  // including instances, interfaces and the module, is then given back.
  EXPECT_FALSE(Env(u"KESTOUI_PAGE_INFO").empty());  // the page was asked for
  EXPECT_EQ(u"0", Env(u"KESTOUI_INSTANCES"));
  EXPECT_EQ(u"0", Env(u"KESTOUI_INTERFACES"));
  EXPECT_EQ(loaded, zwin::test::LoadedModuleCount());
  EXPECT_EQ(nullptr, State().module);
  EXPECT_EQ(nullptr, State().ops);
  EXPECT_EQ(nullptr, State().instance);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(PageTest, PageGoesToTheSheetAndIsReleasedWithIt) {
  Attach();
  int loaded = zwin::test::LoadedModuleCount();
  ASSERT_EQ(1, KestoUiCreatePage(context_));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(reinterpret_cast<HANDLE>(0x5150), g_calls[0].sheet);
  EXPECT_EQ(static_cast<UINT>(CPSFUNC_ADD_HPROPSHEETPAGE), g_calls[0].function);
  EXPECT_NE(0, g_calls[0].page);
  EXPECT_EQ(u"1", Env(u"KESTOUI_INSTANCES"));
  // The library stays loaded for as long as its page lives on the sheet.
  EXPECT_EQ(loaded + 1, zwin::test::LoadedModuleCount());
  // A second sheet without a release in between: the first page's plug-in
  // is released, not lost.
  ASSERT_EQ(1, KestoUiCreatePage(context_));
  // Still one instance and one extra module after the second create, so the first page's plug-in
  // was released before the second was made.
  EXPECT_EQ(u"1", Env(u"KESTOUI_INSTANCES"));
  EXPECT_EQ(loaded + 1, zwin::test::LoadedModuleCount());
  KestoUiRelease(context_);
  EXPECT_EQ(u"0", Env(u"KESTOUI_INSTANCES"));
  EXPECT_EQ(u"0", Env(u"KESTOUI_INTERFACES"));
  EXPECT_EQ(loaded, zwin::test::LoadedModuleCount());
  KestoUiRelease(context_);  // a second release does nothing
}

TEST_F(PageTest, RequestRecordByteForByte) {
  Attach();
  LONG colour = MdlGetDefaultValue(234, context_);
  ASSERT_EQ(1, colour);  // the sample describes a colour machine
  ItemSet(context_, 234, static_cast<ULONGLONG>(colour));
  ItemSet(context_, 10354, 1);  // a one-bit item
  ASSERT_EQ(1, KestoUiCreatePage(context_));
  EXPECT_EQ(std::u16string(ctx_test::kPrinterName), Env(u"KESTOUI_PRINTER"));
  std::u16string hex = Env(u"KESTOUI_PAGE_INFO");
  // 80 hex digits make 40 bytes. This matches the leading dword 28000000, which reads as 0x28 = 40
  // in little-endian.
  ASSERT_EQ(80u, hex.size());
  // The printer-name pointer (bytes 8-15) is checked through the name above.
  hex.replace(16, 16, u"pppppppppppppppp");
  EXPECT_EQ(u"28000000" u"00000000" u"pppppppppppppppp" u"01000000" u"01000000" u"01000000"
            u"0000" u"0000" u"0000" u"1100" u"0100" u"0000",
            hex);
  KestoUiRelease(context_);

  // A read-only sheet: offset 16 is 0.
  DmSetNoPermissionFlag(context_, 1);
  ASSERT_EQ(1, KestoUiCreatePage(context_));
  EXPECT_EQ(u"00000000", Env(u"KESTOUI_PAGE_INFO").substr(32, 8));
  KestoUiRelease(context_);
}

TEST_F(PageTest, WithoutTheLibraryNothingIsAdded) {
  Attach();
  // The install path now names a file that is not there. Registration and path lookup still count
  // once each, but no module is loaded and no page reaches the sheet.
  RegString("KestoUI", kKestoUiPluginId, u"InstallPath", DriverDirAnsi() + "\\absent.dll");
  EXPECT_EQ(0, KestoUiCreatePage(context_));
  EXPECT_EQ(1u, State().registered);
  EXPECT_EQ(1u, State().pathFound);
  EXPECT_EQ(nullptr, State().module);
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
