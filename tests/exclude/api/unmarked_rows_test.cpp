// Write paths of statuses whose items the sample model does not describe:
// the item rows get an identifier and the model's slots a descriptor in
// memory, so the handlers reach their writes.
#include <cstring>
#include <memory>
#include <vector>

#include "api/api_test_hooks.h"
#include "api/cap_table.h"
#include "api/status_handlers.h"
#include "model/mdl_image.h"
#include "model_fixture.h"
#include "modules/chapter_list_op.h"
#include "settings/item_access.h"
#include "settings/value_checks.h"

namespace exc_api_test {
namespace {

class UnmarkedRowsTest : public ModelTest {
 protected:
  // Item `item` described as a number from `minimum` to `maximum`.
  void DescribeNumber(WORD item, LONG minimum, LONG maximum) {
    auto range = std::make_unique<NumericRange>();
    std::memset(range.get(), 0, sizeof(NumericRange));
    range->defaultValue = minimum;
    range->minimum = minimum;
    range->maximum = maximum;
    auto d = std::make_unique<ItemDescriptor>();
    std::memset(static_cast<void*>(d.get()), 0, sizeof(ItemDescriptor));
    d->item = item;
    d->type = MDL_TYPE_NUMERIC;
    d->values = range.get();
    ItemRecord* row = ItemFind(ctx_, item);
    ASSERT_NE(row, nullptr);
    if (!row->identifier) row->identifier = static_cast<WORD>(0xF000 + item);
    image_->header.slots[MdlSlotIndex(item)] = d.get();
    ranges_.push_back(std::move(range));
    descriptors_.push_back(std::move(d));
  }
  LONG Item(WORD item) { return static_cast<LONG>(ItemGet(ctx_, item, nullptr)); }
  void Put(WORD item, LONG value) { ItemSet(ctx_, item, static_cast<ULONGLONG>(static_cast<ULONG>(value))); }

  std::vector<std::unique_ptr<NumericRange>> ranges_;
  std::vector<std::unique_ptr<ItemDescriptor>> descriptors_;
};

// Status 28, versions 2 and 3: the rotation mode, the rotation with mode 2
// and the two layouts with mode 1 where the model offers them.
TEST_F(UnmarkedRowsTest, PaperRotationWritesModeAndLayouts) {
  struct Case {
    int version, level;
    LONG rotation, mode, nup, book;
    bool bookOffered;
    int answer;
    LONG item194, item602, item679, item680;  // after the set
  } const cases[] = {
      {2, 12, 1, 2, 0, 0, true, 1, 1, 2, 0, 0},
      {2, 12, 1, 1, 0, 0, true, 1, 0, 1, 0, 0},   // mode 1: the rotation stays
      {2, 12, 1, 5, 0, 0, true, -1, 0, 0, 0, 0},  // no such mode
      {2, 12, 9, 2, 0, 0, true, -1, 0, 0, 0, 0},  // no such rotation
      {2, 11, 1, 2, 0, 0, true, -1, 0, 0, 0, 0},  // version 2 needs level 12
      {3, 14, 1, 1, 2, 3, true, 1, 0, 1, 2, 3},
      {3, 14, 1, 1, 2, 9, false, 1, 0, 1, 2, 0},  // no booklet layout offered: its value is not read
      {3, 14, 1, 2, 2, 3, true, 1, 1, 2, 0, 0},   // mode 2: rotation, no layouts
      {3, 14, 1, 0, 2, 3, true, 1, 0, 0, 0, 0},   // mode 0 changes nothing
      {3, 14, 1, 1, 7, 3, true, -1, 0, 0, 0, 0},  // no such N-up layout
      {3, 13, 1, 1, 2, 3, true, -1, 0, 0, 0, 0},  // version 3 needs level 14
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "version " << k.version << ", level " << k.level << ", mode " << k.mode
                                    << ", layouts " << k.nup << "/" << k.book << ", booklet offered " << k.bookOffered);
    UseModel("");
    ranges_.clear();
    descriptors_.clear();
    DescribeNumber(194, 0, 1);
    DescribeNumber(602, 0, 2);
    DescribeNumber(679, 0, 4);
    if (k.bookOffered) DescribeNumber(680, 0, 4);
    ASSERT_EQ(IsItemValueValid(602, 2, ctx_), 1);
    SetLevel(k.level);
    for (WORD item : {194, 602, 679, 680}) Put(item, 0);
    int record[8] = {k.version, k.rotation, k.mode, k.nup, k.book};
    EXPECT_EQ(DrvSetStatusPaperRotation(ctx_, 28, record, nullptr, 0), k.answer);
    if (k.answer == 1) {
      EXPECT_EQ(Item(194), k.item194);
      EXPECT_EQ(Item(602), k.item602);
      EXPECT_EQ(Item(679), k.item679);
      EXPECT_EQ(Item(680), k.item680);
      EXPECT_EQ(DrvCheckSetStatusPaperRotation(ctx_, 28, record, nullptr, 0), 1);
    }
  }
}

// Status 19, version 2: with the separation sheet offered, the sheet and,
// for sheet 1, the cycle are written; without it, or with version 1, the
// two items are never touched.
TEST_F(UnmarkedRowsTest, SortWritesTheSeparationSheet) {
  struct Case {
    int version, level;
    bool offered;
    LONG sheet, cycle;
    int answer;
    LONG item388, item411;  // after the set; the set starts from 0 and 2
  } const cases[] = {
      {2, 10, true, 1, 4, 1, 1, 4},   {2, 10, true, 0, 4, 1, 0, 2},  {2, 10, true, 1, 20, -1, 0, 2},
      {2, 10, true, 3, 4, -1, 0, 2},  {1, 10, true, 1, 4, 1, 0, 2},  {2, 9, true, 1, 4, -1, 0, 2},
      {2, 10, false, 3, 20, 1, 0, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "version " << k.version << ", level " << k.level << ", offered " << k.offered
                                    << ", sheet " << k.sheet << ", cycle " << k.cycle);
    UseModel("");
    ranges_.clear();
    descriptors_.clear();
    DescribeNumber(119, 0, 5);
    if (k.offered) {
      DescribeNumber(388, 0, 1);
      DescribeNumber(411, 1, 10);
    }
    SetLevel(k.level);
    Put(119, 0);
    Put(388, 0);
    Put(411, 2);
    int record[8] = {k.version, 3, k.sheet, k.cycle, 0, 0, 0, 1};
    EXPECT_EQ(DrvSetStatusSort(ctx_, 19, record, nullptr, 0), k.answer);
    EXPECT_EQ(Item(388), k.item388);
    EXPECT_EQ(Item(411), k.item411);
    if (k.answer == 1) {
      EXPECT_EQ(Item(119), 3);
      EXPECT_EQ(DrvCheckSetStatusSort(ctx_, 19, record, nullptr, 0), 1);
    }
  }
}

// Status 79 on: the switch, the two bits and the type are written, and the
// detail item of types 5, 6 and 7 (694, 695, 696) and no other; 255 only
// switches folding off.
TEST_F(UnmarkedRowsTest, FoldingWritesTypeBitsAndItsOwnDetail) {
  struct Case {
    LONG type, detail, bits;
    int answer;
    LONG sw, punch, corner, type693, d694, d695, d696;  // after the set; all start at 0, details at 7
  } const cases[] = {
      {5, 30, 3, 1, 1, 1, 1, 5, 30, 7, 7},    {6, 31, 1, 1, 1, 1, 0, 6, 7, 31, 7},
      {7, 32, 2, 1, 1, 0, 1, 7, 7, 7, 32},    {2, 33, 0, 1, 1, 0, 0, 2, 7, 7, 7},
      {255, 34, 3, 1, 0, 0, 0, 0, 7, 7, 7},   {5, 500, 0, -1, 0, 0, 0, 0, 7, 7, 7},
      {9, 30, 0, -1, 0, 0, 0, 0, 7, 7, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.type << ", detail " << k.detail << ", bits " << k.bits);
    UseModel("");
    ranges_.clear();
    descriptors_.clear();
    for (WORD item : {543, 544, 545}) DescribeNumber(item, 0, 1);
    DescribeNumber(693, 0, 7);
    for (WORD item : {694, 695, 696}) DescribeNumber(item, 0, 100);
    for (WORD item : {543, 544, 545, 693}) Put(item, 0);
    for (WORD item : {694, 695, 696}) Put(item, 7);
    if (k.type == 255) Put(543, 1);
    int record[8] = {1, k.type, k.detail, k.bits};
    EXPECT_EQ(DrvSetStatusFolding(ctx_, 79, record, nullptr, 0), k.answer);
    EXPECT_EQ(Item(543), k.sw);
    EXPECT_EQ(Item(544), k.punch);
    EXPECT_EQ(Item(545), k.corner);
    EXPECT_EQ(Item(693), k.type693);
    EXPECT_EQ(Item(694), k.d694);
    EXPECT_EQ(Item(695), k.d695);
    EXPECT_EQ(Item(696), k.d696);
    if (k.answer == 1) {
      EXPECT_EQ(DrvCheckSetStatusFolding(ctx_, 79, record, nullptr, 0), 1);
    }
  }
}

// Statuses 70 and 71 write their items and switch the margin (67) on,
// only while the model describes the margin switch with its off option
// free. Creep margins travel as 0.1 mm and are kept as 1200-dpi dots.
TEST_F(UnmarkedRowsTest, CropsAndCreepMarginsWriteUnderTheMarginSwitch) {
  struct Case {
    int status;
    bool marginDescribed;
    LONG a, b;  // record +4, +8
    int answer;
    LONG first, second;  // 81/82 (one bit each) or 691/692 after the set; start 0 and 0 or 9
    LONG margin;
  } const cases[] = {
      {70, true, 1, 1, 1, 1, 1, 1},     {70, true, 0, 1, 1, 0, 0, 1},   {70, true, 2, 1, -1, 0, 0, 0},
      {70, false, 1, 1, -1, 0, 0, 0},   {71, true, 25, 100, 1, 118, 472, 1},
      {71, true, 25, 5000, -1, 0, 9, 0}, {71, false, 25, 100, -1, 0, 9, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "status " << k.status << ", margin described " << k.marginDescribed << ", "
                                    << k.a << "/" << k.b);
    UseModel("");
    ranges_.clear();
    descriptors_.clear();
    if (k.marginDescribed) DescribeNumber(67, 0, 1);
    DescribeNumber(81, 0, 1);
    DescribeNumber(82, 0, 1);
    DescribeNumber(691, 0, 2000);
    DescribeNumber(692, 0, 2000);
    const WORD first = k.status == 70 ? 81 : 691;
    const WORD second = k.status == 70 ? 82 : 692;
    Put(67, 0);
    Put(first, 0);
    Put(second, k.status == 70 ? 0 : 9);
    int record[8] = {1, k.a, k.b};
    const int answer = k.status == 70 ? DrvSetStatusCrops(ctx_, 70, record, nullptr, 0)
                                      : DrvSetStatusCreepMargin(ctx_, 71, record, nullptr, 0);
    EXPECT_EQ(answer, k.answer);
    EXPECT_EQ(Item(first), k.first);
    EXPECT_EQ(Item(second), k.second);
    EXPECT_EQ(Item(67), k.margin);
    if (k.answer != 1) continue;
    EXPECT_EQ(k.status == 70 ? DrvCheckSetStatusCrops(ctx_, 70, record, nullptr, 0)
                             : DrvCheckSetStatusCreepMargin(ctx_, 71, record, nullptr, 0),
              1);
    if (k.status == 71) {
      int out[8] = {1};
      DrvGetStatusCreepMargin(ctx_, 71, out, 1);
      EXPECT_EQ(out[1], k.a);
      EXPECT_EQ(out[2], k.b);
    }
  }
}

// Status 68 on writes the margin switch, the edge-corner switch and the
// corner position; off clears only the edge-corner switch.
TEST_F(UnmarkedRowsTest, EdgeCornerWritesItsPositionWhenOn) {
  struct Case {
    LONG position, on;
    int answer;
    LONG margin, corner, item690;  // after the set; they start at 0, 1 and 2
  } const cases[] = {
      {3, 1, 1, 1, 1, 3}, {3, 0, 1, 0, 0, 2}, {50, 1, -1, 0, 1, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "position " << k.position << ", on " << k.on);
    UseModel("");
    ranges_.clear();
    descriptors_.clear();
    DescribeNumber(67, 0, 1);
    DescribeNumber(537, 0, 1);
    DescribeNumber(690, 0, 10);
    Put(67, 0);
    Put(537, 1);
    Put(690, 2);
    int record[8] = {1, k.position, 0, 0, 0, 0, 0, k.on};
    EXPECT_EQ(DrvSetStatusEdgeCorner(ctx_, 68, record, nullptr, 0), k.answer);
    EXPECT_EQ(Item(67), k.margin);
    EXPECT_EQ(Item(537), k.corner);
    EXPECT_EQ(Item(690), k.item690);
    if (k.answer == 1) {
      EXPECT_EQ(DrvCheckSetStatusEdgeCorner(ctx_, 68, record, nullptr, 0), 1);
    }
  }
}

// Status 65, modes 1 and 2: switch, type and tray are written, the outside
// item only where the model offers it; a refused outside value leaves the
// trial's writes undone.
TEST_F(UnmarkedRowsTest, ReverseCoverWritesModeTrayAndOutside) {
  struct Case {
    LONG mode, tray, outside;
    bool outsideOffered;
    int answer;
    LONG sw, type, trayItem, outsideItem;  // after the set; all start at 0 (the switch at 1 for mode 0)
  } const cases[] = {
      {1, 3, 1, true, 1, 1, 1, 3, 1},    {2, 4, 1, false, 1, 1, 2, 4, 0},  {2, 4, 5, true, -1, 0, 0, 0, 0},
      {2, 4, 5, false, 1, 1, 2, 4, 0},   {3, 4, 1, true, -1, 0, 0, 0, 0},  {1, 50, 1, true, -1, 0, 0, 0, 0},
      {0, 4, 1, true, 1, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << ", tray " << k.tray << ", outside " << k.outside
                                    << (k.outsideOffered ? " offered" : " not offered"));
    UseModel("");
    ranges_.clear();
    descriptors_.clear();
    DescribeNumber(70, 0, 1);
    DescribeNumber(408, 0, 10);
    DescribeNumber(410, 0, 2);
    if (k.outsideOffered) DescribeNumber(387, 0, 1);
    for (WORD item : {408, 410, 387}) Put(item, 0);
    Put(70, k.mode == 0 ? 1 : 0);
    int record[8] = {1, k.mode, k.tray, k.outside};
    EXPECT_EQ(DrvSetStatusReverseCover(ctx_, 65, record, nullptr, 0), k.answer);
    EXPECT_EQ(Item(70), k.sw);
    EXPECT_EQ(Item(410), k.type);
    EXPECT_EQ(Item(408), k.trayItem);
    EXPECT_EQ(Item(387), k.outsideItem);
    if (k.answer == 1) {
      EXPECT_EQ(DrvCheckSetStatusReverseCover(ctx_, 65, record, nullptr, 0), 1);
    }
  }
}

// Status 43: red, green and blue go to the main items, or with per-object
// adjustment on to the adjusted object's items, and nowhere else.
TEST_F(UnmarkedRowsTest, ColorBalanceWritesTheAdjustedObject) {
  // Main item, then its text, line and image items.
  const WORD items[3][4] = {{141, 979, 980, 981}, {142, 982, 983, 984}, {143, 985, 986, 987}};
  struct Case {
    LONG adjust, object;
    SHORT red, green, blue;
    int answer;
    int written;  // 0 main, 1 + object, -1 none
  } const cases[] = {
      {0, 0, 5, 6, 7, 1, 0},  {1, 0, 5, 6, 7, 1, 1},  {1, 1, 5, 6, 7, 1, 2},
      {1, 2, 5, 6, 7, 1, 3},  {0, 2, 5, 60, 7, -1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "adjust " << k.adjust << ", object " << k.object << ", " << k.red << "/"
                                    << k.green << "/" << k.blue);
    UseModel("");
    ranges_.clear();
    descriptors_.clear();
    for (WORD item : {141, 142, 143}) DescribeNumber(item, 0, 50);
    for (const auto& row : items)
      for (WORD item : row) Put(item, 1);
    Put(128, k.adjust);
    Put(129, k.object);
    ASSERT_EQ(Item(128), k.adjust);
    ASSERT_EQ(Item(129), k.object);
    int record[8] = {1};
    const SHORT values[3] = {k.red, k.green, k.blue};
    std::memcpy(reinterpret_cast<BYTE*>(record) + 8, values, sizeof values);
    EXPECT_EQ(DrvSetStatusColorBalance(ctx_, 43, record, nullptr, 0), k.answer);
    for (int colour = 0; colour < 3; ++colour)
      for (int at = 0; at < 4; ++at)
        EXPECT_EQ(Item(items[colour][at]), at == k.written ? values[colour] : 1) << "item " << items[colour][at];
    if (k.answer == 1) {
      EXPECT_EQ(DrvCheckSetStatusColorBalance(ctx_, 43, record, nullptr, 0), 1);
    }
  }
}

// Status 35: each plane goes to its own item; all four off, or one value
// the model refuses, writes nothing.
TEST_F(UnmarkedRowsTest, ColorPlanesWriteEachPlane) {
  struct Case {
    LONG cyan, magenta, yellow, black;
    int answer;
  } const cases[] = {
      {1, 0, 1, 0, 1}, {0, 1, 0, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, -1}, {1, 1, 2, 1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.cyan << k.magenta << k.yellow << k.black);
    UseModel("");
    ranges_.clear();
    descriptors_.clear();
    for (WORD item : {144, 145, 146, 147}) {
      DescribeNumber(item, 0, 1);
      Put(item, 1);
    }
    Put(144, 0);  // a start that no case repeats
    const LONG before[4] = {0, 1, 1, 1};
    int record[8] = {1, k.cyan, k.magenta, k.yellow, k.black};
    EXPECT_EQ(DrvSetStatusColorPlanes(ctx_, 35, record, nullptr, 0), k.answer);
    for (int plane = 0; plane < 4; ++plane)
      EXPECT_EQ(Item(static_cast<WORD>(144 + plane)), k.answer == 1 ? record[1 + plane] : before[plane]) << plane;
    if (k.answer == 1) {
      EXPECT_EQ(DrvCheckSetStatusColorPlanes(ctx_, 35, record, nullptr, 0), 1);
    }
  }
}

int g_capAnswer = 0;
int CapAnswer(SettingsContext*, int, void*) { return g_capAnswer; }

// Status 269: with the colour-matching-mode capability offered and colour
// matching off, a value below 200 plus the user profiles is written to the
// main item or the adjusted object's item; 200 plus the profiles is refused.
TEST_F(UnmarkedRowsTest, ColorMatchingModeWritesBelowTheProfileLimit) {
  constexpr SHORT kLimit = -2, kLast = -3;  // 200 + profiles, and one below it
  struct Case {
    int cap;
    LONG matching, adjust, object;
    SHORT value;
    int answer;
    LONG main, image;  // 133 and its image item 963 after the set; both start at 1
  } const cases[] = {
      {2, 0, 0, 0, 5, 1, 5, 1},    {2, 0, 0, 0, 199, 1, 199, 1}, {2, 0, 0, 0, kLimit, -1, 1, 1},
      {2, 0, 0, 0, kLast, 1, kLast, 1},
      {2, 0, 1, 2, 7, 1, 1, 7},    {2, 1, 0, 0, 5, -1, 1, 1},    {0, 0, 0, 0, 5, -1, 1, 1},
      {2, 0, 0, 0, -1, -1, 1, 1},
  };
  ChapterListBlock block{};
  ASSERT_EQ(ChapterListOp(ctx_, 0, &block), 1);
  const int profiles = block.a[0];
  ASSERT_GE(profiles, 0);
  ASSERT_LT(profiles, 100);
  DrvCapRow row = *DrvFindCapRowAt(281, 16);
  row.handler = CapAnswer;
  DrvTestSwapCapRow(&row);
  for (const Case& k : cases) {
    const SHORT value = k.value == kLimit ? static_cast<SHORT>(200 + profiles)
                        : k.value == kLast ? static_cast<SHORT>(199 + profiles)
                                           : k.value;
    SCOPED_TRACE(testing::Message() << "capability " << k.cap << ", matching " << k.matching << ", adjust "
                                    << k.adjust << "/" << k.object << ", value " << value);
    UseModel("");
    ranges_.clear();
    descriptors_.clear();
    DescribeNumber(133, 0, 300);
    g_capAnswer = k.cap;
    Put(130, k.matching);
    Put(128, k.adjust);
    Put(129, k.object);
    Put(133, 1);
    Put(963, 1);
    int record[8] = {1};
    std::memcpy(reinterpret_cast<BYTE*>(record) + 8, &value, sizeof value);
    EXPECT_EQ(DrvSetStatusColorMatchingMode(ctx_, 269, record, nullptr, 0), k.answer);
    EXPECT_EQ(Item(133), k.main == kLast ? value : k.main);
    EXPECT_EQ(Item(963), k.image);
    if (k.answer == 1) {
      EXPECT_EQ(DrvCheckSetStatusColorMatchingMode(ctx_, 269, record, nullptr, 0), 1);
    }
  }
}

}  // namespace
}  // namespace exc_api_test
