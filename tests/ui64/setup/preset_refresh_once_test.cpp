// The preset refresh once per settings ini.
#include <string>

#include "../../common/paths/paths_fixture.h"
#include "settings/names.h"
#include "setup/preset_refresh_once.h"
#include "zwin/dialogs.h"
#include "zwin/profile.h"
#include "zwin/window.h"

namespace {

using paths_test::ContextPtr;
using paths_test::PrinterTest;

class RefreshOnce : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    context_ = Create();
    ASSERT_NE(context_, nullptr);
    ini_ = UserIniPath(context_.get());
  }
  void Put(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(paths_test::kPrinterName, key, value, ini_.c_str()));
  }
  std::u16string Value(const char16_t* key) {
    WCHAR value[64];
    GetPrivateProfileStringW(paths_test::kPrinterName, key, u"<none>", value, 64, ini_.c_str());
    return value;
  }
  ContextPtr context_;
  std::u16string ini_;
};

TEST_F(RefreshOnce, TypesAndTheMarker) {
  // First use: the notice, then the installable options; cancelled, nothing
  // is refreshed.
  zwin::test::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(1, PresetRefreshOnce(context_.get(), kPresetRefreshFirstUse));
  EXPECT_EQ(1u, zwin::test::MessageBoxes().size());
  EXPECT_EQ(Value(u"PresetRefresh"), u"<none>");
  EXPECT_EQ(0u, context_->workArea->presetRefreshDialog);
  // A notice after a package install: nothing.
  Put(u"PackInstallDone", u"1");
  EXPECT_EQ(1, PresetRefreshOnce(context_.get(), kPresetRefreshNotice));
  EXPECT_EQ(Value(u"PresetRefresh"), u"<none>");
  // First use after a package install turns silent and marks the refresh.
  zwin::test::ClearMessageBoxes();
  EXPECT_EQ(1, PresetRefreshOnce(context_.get(), kPresetRefreshFirstUse));
  EXPECT_TRUE(zwin::test::MessageBoxes().empty());
  EXPECT_EQ(Value(u"PresetRefresh"), u"1");
  DWORD data = 0, type = 0, needed = 0;
  ASSERT_EQ(ERROR_SUCCESS, GetPrinterDataW(printer_, const_cast<WCHAR*>(u"PresetRefresh"), &type,
                                           reinterpret_cast<BYTE*>(&data), sizeof data, &needed));
  EXPECT_EQ(1u, data);
  // Done: every later sheet returns at once.
  Put(u"PackInstallDone", u"0");
  EXPECT_EQ(1, PresetRefreshOnce(context_.get(), kPresetRefreshNotice));
  EXPECT_TRUE(zwin::test::MessageBoxes().empty());
}

}  // namespace
