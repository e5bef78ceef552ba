// The preset-list refresh after a driver update.
#include "refresh_fixture.h"
#include "setup/preset_refresh.h"
#include "zwin/dialogs.h"
#include "zwin/window.h"

namespace {

using batch_test::Refresh;
using batch_test::Write;

TEST_F(Refresh, DropsTheFailingInstalledCopyKeepsTheForeignOneAndAppendsTheBundle) {
  EXPECT_EQ(1, PresetListRefresh(context_.get(), 0));
  // Kept in their order, then the bundle's presets not yet listed (never
  // its first one in append mode).
  EXPECT_EQ(List(), u"Other;Preset 2;");
  EXPECT_TRUE(zwin::test::MessageBoxes().empty());
}

TEST_F(Refresh, CancelLeavesTheList) {
  zwin::test::QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(0, PresetListRefresh(context_.get(), 1));
  EXPECT_EQ(List(), u"Preset 1;Other;Preset 2;");
  ASSERT_EQ(1u, zwin::test::MessageBoxes().size());
  zwin::test::QueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(1, PresetListRefresh(context_.get(), 1));
  EXPECT_EQ(List(), u"Other;Preset 2;");
}

TEST_F(Refresh, AMissingBundleEntryChangesNothing) {
  Write(bundle_, language_, u"Deficonfiles2", u"");
  EXPECT_EQ(0, PresetListRefresh(context_.get(), 0));
  EXPECT_EQ(List(), u"Preset 1;Other;Preset 2;");
  Write(userIni_, paths_test::kPrinterName, u"DefaultQst", u"refresh.qsb");  // not absolute
  EXPECT_EQ(0, PresetListRefresh(context_.get(), 0));
}

TEST_F(Refresh, AWritableCountIsBounded) {
  Write(userIni_, paths_test::kPrinterName, u"Count", u"100000");
  EXPECT_EQ(1, PresetListRefresh(context_.get(), 0));
  // Sixteen entries read, the failing copy dropped; p2 is listed already.
  EXPECT_EQ(UserValue(u"Count"), u"15");
}

}  // namespace
