// The automatic paper fit of the job settings with a locale paper list that
// holds the document's paper (the sample's own list is empty, so no fit is
// reached without one).
#include "doc_fixture.h"
#include "jobsettings/job_settings.h"
#include "settings/context_test_hooks.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"

namespace gr_doc_test {
namespace {

constexpr WORD kItemPaperSize = 8, kItemOutPaperSize = 46, kItemScale = 55, kItemNup = 56, kItemScaleType = 87,
               kItemFrontFunc = 348, kItemFitOn = 383;
constexpr LONG kA5 = 11;
// A5 in the part for A4 and Letter fits, and nothing after the split.
constexpr LONG kLocaleList[] = {kA5, 13, 1027, 0};

class JobPaperFit : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    Install();
    zelm::test::SetLocalePaperList(kLocaleList);
  }
  void TearDown() override {
    zelm::test::SetLocalePaperList(nullptr);
    DocTest::TearDown();
  }
};

TEST_F(JobPaperFit, GroupsFitTheOutputPaperForAPaperOfTheLocaleList) {
  Device d;
  ASSERT_TRUE(EnableDevice(&d));
  SettingsContext* s = d.pdev()->settings;
  ASSERT_EQ(ItemGet(s, kItemFrontFunc, nullptr) & 0x28, 0x28u);  // both groups
  const ULONGLONG fit = static_cast<ULONGLONG>(GetFitPaperSize(s));
  ASSERT_TRUE(fit == 9 || fit == 1) << fit;
  struct Case {
    const char* what;
    ULONGLONG fitOn, paper, out, nup, scale, scaleType;
    ULONGLONG wantOut, wantScale, wantScaleType;
    DWORD savedA, savedB;
  };
  const Case cases[] = {
      // The fit of group A: the fit paper, scaled to it.
      {"group A", 1, kA5, 1024, 0, 0, 0, fit, 1, 2, 1, 0},
      // Without it, group B fits a paper of the list and scales by its type 1.
      {"group B", 0, kA5, 1025, 0, 0, 0, fit, 1, 1, 0, 1},
      {"group B, n-up", 0, kA5, 1024, 1, 0, 0, fit, 0, 0, 0, 1},
      {"group B, already scaled", 0, kA5, 1024, 0, 1, 3, fit, 1, 3, 0, 1},
      // A paper outside the list, and an output paper that is no fit code.
      {"not listed", 0, 9, 1024, 0, 0, 0, 1024, 0, 0, 0, 1},
      {"no fit code", 0, kA5, 9, 0, 0, 0, 9, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrSetPaperGroupASaved(s, 0);
    GrSetPaperGroupBSaved(s, 0);
    ItemSet(s, kItemFitOn, c.fitOn);
    ItemSet(s, kItemPaperSize, c.paper);
    ItemSet(s, kItemOutPaperSize, c.out);
    ItemSet(s, kItemNup, c.nup);
    ItemSet(s, kItemScale, c.scale);
    ItemSet(s, kItemScaleType, c.scaleType);
    ASSERT_EQ(ItemGet(s, kItemFitOn, nullptr), c.fitOn);
    GrApplyJobPaperFit(s);
    EXPECT_EQ(ItemGet(s, kItemOutPaperSize, nullptr), c.wantOut);
    EXPECT_EQ(ItemGet(s, kItemScale, nullptr), c.wantScale);
    EXPECT_EQ(ItemGet(s, kItemScaleType, nullptr), c.wantScaleType);
    EXPECT_EQ(GrPaperGroupASaved(s), c.savedA);
    EXPECT_EQ(GrPaperGroupBSaved(s), c.savedB);
    // A saved group puts the user's choice back.
    if (c.savedA || c.savedB) {
      EXPECT_EQ(c.savedA ? GrRestorePaperGroupA(s) : GrRestorePaperGroupB(s), 1);
      EXPECT_EQ(ItemGet(s, kItemOutPaperSize, nullptr), c.out);
      EXPECT_EQ(ItemGet(s, kItemScale, nullptr), c.scale);
      EXPECT_EQ(ItemGet(s, kItemScaleType, nullptr), c.scaleType);
    }
  }
  DisableDevice(&d);
  ClosePrinter(d.printer);
}

}  // namespace
}  // namespace gr_doc_test
