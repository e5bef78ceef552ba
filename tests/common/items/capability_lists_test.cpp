// Capability lists on model images built in memory (item 152 cannot be
// described by a model description in this database), the extents, the
// resolution table lookups and the colour answer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "items_fixture.h"
#include "model/mdl_image.h"
#include "settings/capability_lists.h"
#include "settings/devmode_layout.h"

namespace {

using items_test::ItemsTest;

// A model image holding only the descriptors a test puts into its slots, and
// a value-name table of the test's own rows.
class HandImage : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    image_ = std::make_unique<ModelImage>();
    std::memset(static_cast<void*>(image_.get()), 0, sizeof(ModelImage));
    ctx()->modelImage = image_.get();
    names_.count = 0;
    names_.rows = nullptr;
    ctx()->valueNames = &names_;
    ctx()->resourceNames = nullptr;
  }
  ItemDescriptor* Describe(WORD item, WORD type, void* values) {
    auto d = std::make_unique<ItemDescriptor>();
    std::memset(static_cast<void*>(d.get()), 0, sizeof(ItemDescriptor));
    d->item = item;
    d->type = type;
    d->values = values;
    image_->header.slots[MdlSlotIndex(item)] = d.get();
    descriptors_.push_back(std::move(d));
    return descriptors_.back().get();
  }
  // Options with the given ids, each named by a value-name row with that code.
  OptionEntry* Options(WORD item, const std::vector<std::pair<WORD, LONG>>& idsAndCodes) {
    OptionEntry* head = nullptr;
    for (auto it = idsAndCodes.rbegin(); it != idsAndCodes.rend(); ++it) {
      auto e = std::make_unique<OptionEntry>();
      e->next = head;
      e->optionId = it->first;
      e->command = nullptr;
      head = e.get();
      options_.push_back(std::move(e));
      rows_.push_back({item, 0, it->first, 1, "TEST", it->second});
    }
    names_.rows = rows_.data();
    names_.count = static_cast<INT_PTR>(rows_.size());
    return head;
  }
  static NumericRange Range() { return NumericRange{{0, 0, 0, 0, 0, 0}, 600, 0, 2400}; }

  std::unique_ptr<ModelImage> image_;
  std::vector<std::unique_ptr<ItemDescriptor>> descriptors_;
  std::vector<std::unique_ptr<OptionEntry>> options_;
  std::vector<SymbolRecord> rows_;
  SymbolTable names_{};
  NumericRange range_ = Range();
};

// Both calls of the two-call protocol: the count, then a buffer of exactly
// that many elements (heap, so an overrun shows).
std::vector<LONG> Resolutions(SettingsContext* context, int mode) {
  int count = CapsGetResolutions(context, nullptr, mode);
  EXPECT_GT(count, 0);
  size_t longs = static_cast<size_t>(count) * (mode == 1 ? 1 : 2);
  std::unique_ptr<LONG[]> buffer(new LONG[longs]);
  EXPECT_EQ(CapsGetResolutions(context, buffer.get(), mode), count);
  return std::vector<LONG>(buffer.get(), buffer.get() + longs);
}

TEST_F(HandImage, Item152ListsTheTableRows) {
  Describe(38, MDL_TYPE_NUMERIC, &range_);
  // Ids 17 and 18 are both 600 x 600, 4 is 1200 x 1200.
  Describe(152, MDL_TYPE_PICK_ONE, Options(152, {{1, 17}, {2, 18}, {3, 4}}));
  ItemSet(ctx(), 38, 600);
  EXPECT_EQ(Resolutions(ctx(), 0), (std::vector<LONG>{600, 600, 1200, 1200}));
  EXPECT_EQ(Resolutions(ctx(), 1), (std::vector<LONG>{17, 18, 4}));
  EXPECT_EQ(CapsEnumResolutionPairs(ctx(), nullptr), 2);
}

TEST_F(HandImage, Item152WithoutTableRowOrValueNameFallsBack) {
  Describe(38, MDL_TYPE_NUMERIC, &range_);
  ItemDescriptor* both = Describe(152, MDL_TYPE_PICK_ONE, Options(152, {{1, 17}, {2, 99}}));
  ItemSet(ctx(), 38, 1200);
  // Id 99 has no row: the profile's default resolution (600).
  EXPECT_EQ(Resolutions(ctx(), 0), (std::vector<LONG>{600, 600}));
  EXPECT_EQ(Resolutions(ctx(), 1), std::vector<LONG>{3});
  // An option without value-name row: the same.
  both->values = Options(0, {{7, 17}});
  EXPECT_EQ(Resolutions(ctx(), 0), (std::vector<LONG>{600, 600}));
}

TEST_F(HandImage, NumericResolutionItems) {
  Describe(38, MDL_TYPE_NUMERIC, &range_);
  Describe(152, MDL_TYPE_NUMERIC, &range_);
  // Item 38 at 0: the fall-back; mode 1 writes one id into one element.
  ItemSet(ctx(), 38, 0);
  EXPECT_EQ(Resolutions(ctx(), 0), (std::vector<LONG>{600, 600}));
  EXPECT_EQ(Resolutions(ctx(), 1), std::vector<LONG>{3});
  // Item 38 set, item 152 Numeric: item 38's own value.
  ItemSet(ctx(), 38, 1200);
  EXPECT_EQ(Resolutions(ctx(), 0), (std::vector<LONG>{1200, 1200}));
  EXPECT_EQ(Resolutions(ctx(), 1), std::vector<LONG>{4});
  // A resolution the table does not have: id 0.
  ItemSet(ctx(), 38, 500);
  EXPECT_EQ(Resolutions(ctx(), 1), std::vector<LONG>{0});
  // A default the table does not have.
  ctx()->profile->capsResolution = 700;
  ItemSet(ctx(), 38, 0);
  EXPECT_EQ(Resolutions(ctx(), 1), std::vector<LONG>{0});
  EXPECT_EQ(Resolutions(ctx(), 0), (std::vector<LONG>{700, 700}));
}

TEST_F(HandImage, Item38PickOne) {
  Describe(38, MDL_TYPE_PICK_ONE, Options(38, {{84, 300}, {86, 600}, {87, 1200}}));
  EXPECT_EQ(Resolutions(ctx(), 0), (std::vector<LONG>{300, 300, 600, 600, 1200, 1200}));
  EXPECT_EQ(Resolutions(ctx(), 1), (std::vector<LONG>{1, 3, 4}));
  // A missing value-name row: the fall-back.
  image_->header.slots[MdlSlotIndex(38)]->values = Options(0, {{85, 300}});
  EXPECT_EQ(Resolutions(ctx(), 0), (std::vector<LONG>{600, 600}));
}

TEST_F(HandImage, ExclusionListOfDeviceCodes) {
  Describe(54, MDL_TYPE_PICK_ONE, Options(54, {{10, 1}, {11, 260}}));
  EXPECT_EQ(CapsGetOptionCodes(ctx(), nullptr, 54), 2);
  LONG codes[2] = {};
  EXPECT_EQ(CapsGetOptionCodes(ctx(), codes, 54), 2);
  EXPECT_EQ(codes[0], 1);
  EXPECT_EQ(codes[1], 260);
  Describe(87, MDL_TYPE_PICK_ONE, Options(0, {{3, 3}}));  // no row keyed 87
  EXPECT_EQ(CapsGetOptionCodes(ctx(), nullptr, 87), -1);
  EXPECT_EQ(CapsGetOptionCodes(ctx(), nullptr, 58), -1);  // no descriptor
}

TEST_F(ItemsTest, ExtentsOrientationAndDuplexSource) {
  // Profile: width 4724-14412, length 6600-21636 (1/1200 inch).
  WORD pair[2] = {};
  DWORD packed = CapsGetExtent(ctx(), pair, kCapsExtentMinimum);
  EXPECT_EQ(pair[0], 1000);
  EXPECT_EQ(pair[1], 1397);
  EXPECT_EQ(packed, 1000u | (1397u << 16));
  packed = CapsGetExtentDefault(const_cast<SettingsContext*>(GetTemplateContext()), pair, 0);
  EXPECT_EQ(pair[0], 3051);
  EXPECT_EQ(pair[1], 4580);
  EXPECT_EQ(packed, 3051u | (4580u << 16));
  LONG wide[2] = {};
  EXPECT_EQ(CapsGetExtentPair(ctx(), wide, 1), 1);
  EXPECT_EQ(wide[0], 1000);
  EXPECT_EQ(wide[1], 1397);
  EXPECT_EQ(CapsGetExtentPair(ctx(), wide, 0), 1);
  EXPECT_EQ(wide[1], 4580);
  EXPECT_EQ(CapsGetOrientation(ctx()), 90);
  ItemSet(ctx(), 10014, 0);
  EXPECT_EQ(HasDuplexSourceOption(ctx()), 0);
  ItemSet(ctx(), 10014, 1);
  EXPECT_EQ(HasDuplexSourceOption(ctx()), 1);
}

TEST_F(ItemsTest, ColourDevice) {
  DriverDevmode* dm = reinterpret_cast<DriverDevmode*>(items_.live());
  ItemSet(ctx(), 234, 0);
  EXPECT_EQ(CapsIsColorDevice(0, dm), 0);
  ItemSet(ctx(), 234, 1);
  ItemSet(ctx(), 15, 2);
  EXPECT_EQ(CapsIsColorDevice(0, dm), 1);
  EXPECT_EQ(CapsIsColorDevice(1, dm), 1);  // locked, but at colour
  ItemSet(ctx(), 15, 1);
  EXPECT_EQ(CapsIsColorDevice(0, dm), 1);
  EXPECT_EQ(CapsIsColorDevice(1, dm), 0);  // locked at monochrome
  EXPECT_EQ(CapsIsColorDevice(2, dm), 1);
}

TEST(ResolutionTable, Lookups) {
  ASSERT_NE(ResolutionFindById(17), nullptr);
  EXPECT_EQ(ResolutionFindById(17)->xDpi, 600);
  EXPECT_EQ(ResolutionFindById(0), nullptr);
  EXPECT_EQ(ResolutionFindById(7), nullptr);
  EXPECT_EQ(ResolutionFindByXY(600, 600), 3);
  EXPECT_EQ(ResolutionFindByXY(150, 150), 33);
  EXPECT_EQ(ResolutionFindByXY(600, 0), 0);
  EXPECT_EQ(ResolutionFindByXY(0, 600), 0);
  EXPECT_EQ(ResolutionFindByXY(600, 1200), 0);
  EXPECT_EQ(ResolutionIdByX(300), 1);
  EXPECT_EQ(ResolutionIdByX(0), 0);
  EXPECT_EQ(ResolutionIdByX(500), 0);
  // The 600-dpi rows in order: 3, 17, 18, 19, 36, 20.
  EXPECT_EQ(ResolutionIdByXAfter(600, 3), 17);
  EXPECT_EQ(ResolutionIdByXAfter(600, 19), 36);
  EXPECT_EQ(ResolutionIdByXAfter(600, 36), 20);
  EXPECT_EQ(ResolutionIdByXAfter(600, 20), 0);
  EXPECT_EQ(ResolutionIdByXAfter(600, 99), 0);
}

}  // namespace
