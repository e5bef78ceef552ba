// Watermark kinds, load-share options and tray slots; the load-share rows
// an instance's model offers.
#include <string>

#include "api/api_instance.h"
#include "model_fixture.h"
#include "tables/lookup_tables.h"

namespace exc_api_test {
namespace {

TEST(LookupTablesTest, Rows) {
  EXPECT_EQ(DrvWatermarkKinds[0], 1u);
  EXPECT_EQ(DrvWatermarkKinds[3], 128u);
  const DrvLoadShareRow expected[] = {{0, 0, 2669}, {0, 16, 2672}, {1, 1, 2670},
                                      {1, 17, 2673}, {2, 2, 2671}, {3, 18, 2674}};
  for (int i = 0; i < kDrvLoadShareRowCount; ++i) {
    EXPECT_EQ(DrvLoadShareOptions[i].apiValue, expected[i].apiValue) << i;
    EXPECT_EQ(DrvLoadShareOptions[i].itemValue, expected[i].itemValue) << i;
    EXPECT_EQ(DrvLoadShareOptions[i].option, expected[i].option) << i;
  }
  int trays = 0;
  for (WORD code : DrvTraySlots) trays += code != 0;
  EXPECT_EQ(trays, 18);
  EXPECT_EQ(DrvTraySlots[0], 1);
  EXPECT_EQ(DrvTraySlots[3], 256);
  EXPECT_EQ(DrvTraySlots[25], 11);
  EXPECT_EQ(DrvTraySlots[29], 286);
  EXPECT_EQ(DrvTraySlots[31], 0);
  EXPECT_EQ(DrvIsLoadShareRowOffered(nullptr, 0), 0);
}

class LoadShareTest : public ModelTest {
 protected:
  // Options 2669 and 2672 shown, 2670 hidden; the others have no entry.
  std::string Rules() {
    return PickOneItem(227, {2669, 2670, 2671, 2672, 2673, 2674}) + "*Item 1=Share: { { " + OptionName(227, 2669) +
           " No NULL NULL } { " + OptionName(227, 2672) + " No NULL NULL } { " + OptionName(227, 2670) +
           " Yes NULL NULL } }\n*Exclusive: { { " + IdentName(227) + " NULL NULL Share NULL NULL NULL NULL } }\n";
  }
  std::string Offered(SettingsContext* c) {
    std::string rows;
    for (int i = 0; i < kDrvLoadShareRowCount; ++i) rows += DrvIsLoadShareRowOffered(c, i) ? '1' : '0';
    return rows;
  }
};

TEST_F(LoadShareTest, MarkedPerInstance) {
  UseModel(Rules());
  DrvMarkLoadShareOptions(ctx_);
  EXPECT_EQ(Offered(ctx_), "110000");  // row 2 by option 2672
  // A second printer of another model in the same process.
  ZELMDRVHANDLE other = Open();
  SettingsContext* second = DrvApiContext(other);
  ASSERT_NE(second, nullptr);
  const ModelImage* sample = second->modelImage;
  img_test::ImagePtr plain = img_test::Build(std::string(kModelHead) + PickOneItem(227, {2669, 2670}));
  ASSERT_EQ(1, MdlRelocateImage(plain.get()));
  second->modelImage = plain.get();
  DrvMarkLoadShareOptions(second);
  EXPECT_EQ(Offered(second), "000000");  // no rule entry marks nothing
  EXPECT_EQ(Offered(ctx_), "110000");
  second->modelImage = sample;
  ZELMDrvDisable(other);
  // The first instance keeps its own marks.
  EXPECT_EQ(Offered(ctx_), "110000");
}

TEST_F(LoadShareTest, SampleInstanceAtEnable) {
  // The sample gives every load-share option a rule entry of its own.
  EXPECT_EQ(Offered(ctx_), "111111");
}

}  // namespace
}  // namespace exc_api_test
