// The preset-list refresh after a driver update.
#include "batch_fixture.h"
#include "setup/preset_refresh.h"
#include "zwin/dialogs.h"
#include "zwin/window.h"

namespace {

using batch_test::BatchTest;
using batch_test::Write;

class Refresh : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    bundle_ = MakeBundle(u"refresh.qsb", 2, 0);
    Write(userIni_, paths_test::kPrinterName, u"DefaultQst", bundle_);
    // p1's installed copy no longer meets its condition; "other" has no
    // preset in the bundle; p2 still applies.
    Entry(0, u"C:\\_zelm\\p1.qsr", u"Preset 1");
    Entry(1, u"C:\\_zelm\\other.qsr", u"Other");
    Entry(2, u"C:\\_zelm\\p2.qsr", u"Preset 2");
    Write(userIni_, paths_test::kPrinterName, u"Count", u"3");
    Write(u"C:\\_zelm\\p1.qsr", u"condition", u"ConditionOption0_0", u"NoSuchOption");
    Write(u"C:\\_zelm\\other.qsr", u"condition", u"ConditionOption0_0", u"NoSuchOption");
    Write(u"C:\\_zelm\\p2.qsr", language_, u"setname", u"Preset 2");
  }
  void Entry(int index, const std::u16string& path, const std::u16string& name) {
    WCHAR key[40];
    wsprintfW(key, u"PresetList%d", index);
    Write(userIni_, paths_test::kPrinterName, key, path);
    wsprintfW(key, u"PresetList%dName", index);
    Write(userIni_, paths_test::kPrinterName, key, name);
  }
  std::u16string List() const {
    std::u16string out;
    const std::u16string text = UserValue(u"Count");
    const int count = std::stoi(std::string(text.begin(), text.end()));
    for (int i = 0; i < count; ++i) {
      WCHAR key[40];
      wsprintfW(key, u"PresetList%dName", i);
      out += UserValue(key) + u";";
    }
    return out;
  }
  std::u16string bundle_;
};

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
