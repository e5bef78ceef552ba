// Lookups on a context's model image: descriptors by slot and list walk,
// types, defaults, value lists, the descriptor in force of the custom size
// items, the evaluator stack, margins, extents and papers by size.
#include <gtest/gtest.h>

#include "image_support.h"
#include "model/model_lookup.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "zwin/devmode.h"

namespace {

WORD Symbol(const char* name) {
  const SymbolRecord* symbol = SymbolFindByName(name);
  EXPECT_NE(symbol, nullptr) << name;
  return symbol ? static_cast<WORD>(symbol->value) : 0;
}

WORD IdentifierOf(const char* name) {
  const IdentifierRecord* id = IdentifierFindByName(name);
  EXPECT_NE(id, nullptr) << name;
  return id ? id->identifier : 0;
}

class MdlLookup : public img_test::ImageMachineTest {
 protected:
  void Open(const std::string& text) {
    HANDLE printer = InstallPrinter(text);
    ASSERT_NE(printer, nullptr);
    context_ = CreateContext(printer);
    ASSERT_NE(context_, nullptr);
    ASSERT_NE(context_->modelImage, nullptr);
  }
  void TearDown() override {
    if (context_) SettingsContextDestroy(context_, CTX_DESTROY);
    ImageMachineTest::TearDown();
  }

  // Sets a shown value and checks that it reads back.
  void SetShown(WORD item, WORD shown) {
    ItemSetUi(context_, item, shown);
    ASSERT_EQ(ItemGetUi(context_, item, nullptr), shown) << item;
  }

  SettingsContext* context_ = nullptr;
};

TEST_F(MdlLookup, DescriptorsBySlotAndByListWalk) {
  Open(img_test::kAllKinds);
  const ModelImageHeader& h = context_->modelImage->header;
  EXPECT_EQ(MdlFindDescriptor(0, context_), nullptr);
  const ItemDescriptor* binder = MdlFindDescriptor(704, context_);
  ASSERT_NE(binder, nullptr);
  EXPECT_EQ(binder, h.slots[MdlSlotIndex(704)]);
  EXPECT_EQ(binder->variant, 0);  // the slot holds the base, not its variant
  // Item 1554 lies outside the slot runs and is found by walking the list.
  const ItemDescriptor* mode = MdlFindDescriptor(1554, context_);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->item, 1554);
  EXPECT_EQ(MdlFindDescriptor(1555, context_), nullptr);
  EXPECT_EQ(MdlFindDescriptor(10435, context_), nullptr);
  EXPECT_EQ(MdlFindDescriptor(9, context_), nullptr);
  WORD modeId = IdentifierOf("ZVX_IDC_USER_QUALITY_CHOICE_MODE");
  EXPECT_EQ(MdlFindDescriptorByKeyword(modeId, context_), mode);
  EXPECT_EQ(MdlGetKeywordDescriptor(context_, modeId), mode);
  EXPECT_EQ(MdlFindDescriptorByIdentifier(modeId, context_), mode);
  // By identifier the list order counts: the variant stands first.
  EXPECT_EQ(MdlFindDescriptorByKeyword(10, context_)->variant, 2);
  EXPECT_EQ(MdlGetDescriptor(704, context_), binder);
  int row = -1;
  for (int i = 0; i < context_->items->count; ++i) {
    if (context_->items->rows[i].itemNumber == 704) row = i;
  }
  ASSERT_GE(row, 0);
  EXPECT_EQ(MdlGetDescriptorAt(context_, row), binder);
  EXPECT_EQ(MdlGetDescriptorAt(context_, -1), nullptr);
  EXPECT_EQ(MdlGetDescriptorAt(context_, static_cast<int>(context_->items->count)), nullptr);
  EXPECT_EQ(std::u16string(MdlGetUiResDllName(context_)), u"zelmui_us.dll");
}

TEST_F(MdlLookup, TypesDefaultsAndValueLists) {
  Open(img_test::kAllKinds);
  struct Case {
    WORD item;
    WORD type;
    WORD raw;
    LONG defaultValue;
    int count;
  } cases[] = {
      {704, MDL_TYPE_PICK_ONE, MDL_TYPE_PICK_ONE, 1, 3},  // default: PASSTHROUGH
      {705, MDL_TYPE_PICK_ONE, MDL_TYPE_IDENTITY | MDL_TYPE_PICK_ONE, 1, 3},
      {8, MDL_TYPE_PICK_PAGE, MDL_TYPE_PICK_PAGE, static_cast<LONG>(Symbol("IDS_PAPERSIZE_A4")), 2},
      {13, MDL_TYPE_PICK_SLOT, MDL_TYPE_PICK_SLOT, static_cast<LONG>(Symbol("IDS_SOURCE_TRAY1")), 3},
      {709, MDL_TYPE_FONT_TABLE, MDL_TYPE_FONT_TABLE, 0, 2},
      {58, MDL_TYPE_BOOLEAN, MDL_TYPE_BOOLEAN, 1, 0},
      {12, MDL_TYPE_NUMERIC, MDL_TYPE_NUMERIC, 7, 0},
      {707, MDL_TYPE_STRING, MDL_TYPE_STRING, 0, 0},
      {9, 0, 0, 0, -1},  // not described
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(MdlGetItemType(c.item, context_), c.type);
    EXPECT_EQ(MdlGetItemTypeRaw(c.item, context_), c.raw);
    EXPECT_EQ(MdlGetDefaultValue(c.item, context_), c.defaultValue);
    EXPECT_EQ(MdlGetValueCount(c.item, context_), c.count);
  }
  WORD index = 99;
  const auto* first = static_cast<const OptionEntry*>(MdlGetValueList(704, context_, &index));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_STREQ(first->command, "OFF");
  index = 99;
  const auto* range = static_cast<const NumericRange*>(MdlGetValueList(12, context_, &index));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(index, 99);  // not a list type
  EXPECT_EQ(range->maximum, 999);
  EXPECT_EQ(MdlGetValueList(9, context_, &index), nullptr);
}

// A context without image answers as for an undescribed item.
TEST_F(MdlLookup, ContextWithoutImage) {
  Open(img_test::kAllKinds);
  SettingsContext bare = *context_;
  bare.modelImage = nullptr;
  SIZE extent = {};
  RECT margins = {};
  EXPECT_EQ(MdlFindDescriptor(704, &bare), nullptr);
  EXPECT_EQ(MdlGetDescriptor(340, &bare), nullptr);
  EXPECT_EQ(MdlGetItemType(704, &bare), 0);
  EXPECT_EQ(MdlGetDefaultValue(704, &bare), 0);
  EXPECT_EQ(MdlGetValueCount(704, &bare), -1);
  EXPECT_EQ(MdlGetValueList(704, &bare, nullptr), nullptr);
  EXPECT_EQ(MdlFindDescriptorByKeyword(10, &bare), nullptr);
  EXPECT_EQ(MdlGetUiResDllName(&bare), nullptr);
  EXPECT_EQ(MdlGetPaperExtent(&bare, &extent, 0), 0);
  EXPECT_EQ(MdlGetPaperMargins(&bare, &margins, &extent, Symbol("IDS_PAPERSIZE_A4")), 0);
  EXPECT_EQ(MdlFindPaperBySize(&bare, 2100, 2970, TRUE), 0);
}

TEST_F(MdlLookup, EvaluatorStack) {
  Open(img_test::kAllKinds);
  ContextWorkArea* work = context_->workArea;
  ASSERT_NE(work->evaluatorStack, nullptr);
  EXPECT_EQ(work->evaluatorDepth, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(work->evaluatorStack[i], 0);
  CondStackFree(context_);
  EXPECT_EQ(work->evaluatorStack, nullptr);
  EXPECT_EQ(CondStackAlloc(context_), 0);
  EXPECT_NE(work->evaluatorStack, nullptr);
  EXPECT_EQ(CondStackAlloc(nullptr), -1);
}

// Looking up the custom size items sets item 1019 for the time of the look
// only: its value comes back and no change is marked.
TEST_F(MdlLookup, CustomSizeLookupLeavesItem1019Unmarked) {
  Open(img_test::kAllKinds);
  ItemRecord* record = ItemFind(context_, 1019);
  ASSERT_NE(record, nullptr);
  ItemValueWriteIn(context_->itemAreas, record, 3);
  ULONG_PTR state = record->state;
  DWORD changed = context_->workArea->settingsChanged;
  DWORD pending = context_->workArea->pendingRefresh;
  MdlGetDescriptor(340, context_);
  MdlGetDescriptor(341, context_);
  EXPECT_EQ(ItemGet(context_, 1019, nullptr), 3u);
  EXPECT_EQ(record->state, state);
  EXPECT_EQ(context_->workArea->settingsChanged, changed);
  EXPECT_EQ(context_->workArea->pendingRefresh, pending);
}

// Several base descriptors of one item (the custom size width under several
// identifiers): the slot holds the first of them in list order.
TEST_F(MdlLookup, SlotOfAnItemDescribedTwice) {
  Open(
      "*OpenUI *ZVX_IDC_FREE_EDIT_WIDTH1: Numeric\n*NumericValue: \"0 1 1 9\"\n*CloseUI:\n"
      "*OpenUI *ZVX_IDC_FREE_EDIT_WIDTH2: Numeric\n*NumericValue: \"0 2 1 9\"\n*CloseUI:\n");
  const ItemDescriptor* slot = MdlFindDescriptor(340, context_);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->identifier, IdentifierOf("ZVX_IDC_FREE_EDIT_WIDTH1"));
  EXPECT_EQ(slot->next->identifier, IdentifierOf("ZVX_IDC_FREE_EDIT_WIDTH2"));
}

TEST_F(MdlLookup, MarginsWithExchangedAxes) {
  Open(img_test::kAllKinds);
  WORD a4 = Symbol("IDS_PAPERSIZE_A4");
  WORD a5 = Symbol("IDS_PAPERSIZE_A5");
  WORD portrait = Symbol("IDC_PRESET_RADIO_PORTRAIT");
  WORD landscape = Symbol("IDC_PRESET_RADIO_LANDSCAPE");
  SetShown(38, Symbol("IDS_RESOLUTION_600"));
  SetShown(704, 0);
  struct Case {
    WORD paper;
    WORD orientation;
    WORD binder;  // condition item of the landscape A4 row
    int found;
    RECT margins;
    SIZE size;
  } cases[] = {
      {a4, portrait, 0, 1, {100, 118, 4860, 6897}, {4960, 7015}},
      // The landscape row's condition fails: the portrait row, exchanged.
      {a4, landscape, 0, 1, {118, 100, 6897, 4860}, {7015, 4960}},
      // It holds: the landscape row as written (four numbers: no paper size).
      {a4, landscape, 2, 1, {1, 2, 4, 6}, {0, 0}},
      {a5, portrait, 0, 0, {}, {}},  // no row at 600 dpi
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " " << c.orientation << " " << c.binder);
    SetShown(7, c.orientation);
    SetShown(704, c.binder);
    RECT margins = {-1, -1, -1, -1};
    SIZE size = {-1, -1};
    ASSERT_EQ(MdlGetPaperMargins(context_, &margins, &size, c.paper), c.found);
    if (!c.found) continue;
    EXPECT_EQ(margins.left, c.margins.left);
    EXPECT_EQ(margins.top, c.margins.top);
    EXPECT_EQ(margins.right, c.margins.right);
    EXPECT_EQ(margins.bottom, c.margins.bottom);
    EXPECT_EQ(size.cx, c.size.cx);
    EXPECT_EQ(size.cy, c.size.cy);
  }
  SetShown(38, Symbol("IDS_RESOLUTION_300"));
  SetShown(7, landscape);
  RECT margins = {};
  SIZE size = {};
  ASSERT_EQ(MdlGetPaperMargins(context_, &margins, &size, a5), 1);
  EXPECT_EQ(margins.left, 59);
  EXPECT_EQ(margins.top, 50);
  EXPECT_EQ(margins.right, 59 + 2361);
  EXPECT_EQ(margins.bottom, 50 + 1648);
  EXPECT_EQ(size.cx, 2480);
  EXPECT_EQ(size.cy, 1748);
  EXPECT_EQ(MdlGetPaperMargins(context_, &margins, &size, Symbol("IDS_PAPERSIZE_LETTER")), 0);
}

TEST_F(MdlLookup, PaperExtents) {
  Open(img_test::kAllKinds);
  SIZE extent = {};
  SetShown(8, Symbol("IDS_PAPERSIZE_A4"));
  ItemSet(context_, 7, 1);
  ASSERT_EQ(MdlGetPaperExtent(context_, &extent, 0), 1);
  EXPECT_EQ(extent.cx, 2100);
  EXPECT_EQ(extent.cy, 2970);
  ItemSet(context_, 7, 2);
  ASSERT_EQ(MdlGetCurrentPaperExtent(context_, &extent), 1);
  EXPECT_EQ(extent.cx, 2970);
  EXPECT_EQ(extent.cy, 2100);
  ItemSet(context_, 7, 1);
  SetShown(46, Symbol("IDS_PAPERSIZE_A5"));
  ASSERT_EQ(MdlGetPaperExtent(context_, &extent, 46), 1);
  EXPECT_EQ(extent.cx, 1480);
  EXPECT_EQ(extent.cy, 2100);
  SetShown(46, Symbol("IDS_PAPERSIZE_LETTER"));
  EXPECT_EQ(MdlGetPaperExtent(context_, &extent, 46), 0);  // not among the papers

  // The output paper: the same as the input paper, or another one asked for
  // as if it were the input paper; item 8 comes back unmarked.
  ItemSet(context_, 46, 1024);
  ASSERT_EQ(MdlGetOutPaperExtent(context_, &extent), 1);
  EXPECT_EQ(extent.cx, 2100);
  SetShown(46, Symbol("IDS_PAPERSIZE_A5"));
  ItemRecord* paper = ItemFind(context_, 8);
  ULONGLONG raw = ItemGet(context_, 8, nullptr);
  ULONG_PTR state = paper->state;
  DWORD pending = context_->workArea->pendingRefresh;
  ASSERT_EQ(MdlGetOutPaperExtent(context_, &extent), 1);
  EXPECT_EQ(extent.cx, 1480);
  EXPECT_EQ(extent.cy, 2100);
  EXPECT_EQ(ItemGet(context_, 8, nullptr), raw);
  EXPECT_EQ(paper->state, state);
  EXPECT_EQ(context_->workArea->pendingRefresh, pending);

  // A custom paper without DM_PAPERSIZE takes the device mode's own size,
  // exchanged in landscape.
  ItemSet(context_, 8, 256);
  ItemSet(context_, 6, ItemGet(context_, 6, nullptr) & ~static_cast<ULONGLONG>(DM_PAPERSIZE));
  ItemSet(context_, 85, 0);
  ItemSet(context_, 10, 1234);
  ItemSet(context_, 9, 2345);
  ASSERT_EQ(MdlGetCurrentPaperExtent(context_, &extent), 1);
  EXPECT_EQ(extent.cx, 1234);
  EXPECT_EQ(extent.cy, 2345);
  ItemSet(context_, 7, 2);
  ASSERT_EQ(MdlGetCurrentPaperExtent(context_, &extent), 1);
  EXPECT_EQ(extent.cx, 2345);
  EXPECT_EQ(extent.cy, 1234);
}

// Papers by size on the sample, whose output paper item lists every paper
// (through the validity check of item 46).
TEST_F(MdlLookup, FindPaperBySizeTolerance) {
  Open(img_test::ReadSample());
  ItemRecord* paperRow = ItemFind(context_, 8);
  auto raw = [&](const char* name) {
    return static_cast<LONG>(ItemUiToRaw(context_, paperRow, Symbol(name)));
  };
  LONG a4 = raw("IDS_PAPERSIZE_A4");
  ASSERT_NE(a4, 0);
  struct Case {
    LONG width;
    LONG length;
    BOOL tolerance;
    LONG expected;
  } cases[] = {
      {2100, 2970, FALSE, a4},
      {2970, 2100, FALSE, a4},  // either orientation
      {2101, 2970, FALSE, 0},
      {2117, 2987, TRUE, a4},   // up to 1.7 mm larger
      {2987, 2117, TRUE, a4},
      {2118, 2970, TRUE, 0},
      {2099, 2970, TRUE, 0},    // never smaller
      {2100, 2969, TRUE, 0},
      {1480, 2100, TRUE, raw("IDS_PAPERSIZE_A5")},
      {3050, 4570, FALSE, raw("IDS_PAPERSIZE_A3WIDE")},  // the first of that size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.length << " " << c.tolerance);
    EXPECT_EQ(MdlFindPaperBySize(context_, c.width, c.length, c.tolerance), c.expected);
  }
}

// Custom sizes are passed over even when they come first.
TEST_F(MdlLookup, FindPaperBySizePassesOverCustomSizes) {
  Open(
      "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
      "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE_INPUT: \"CUSTOM\"\n"
      "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE1: \"CUSTOM\"\n"
      "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
      "*PageMMValue C IDS_FREESIZE_INPUT: \"2100 2970\"\n"
      "*PageMMValue C IDS_FREESIZE1: \"2100 2970\"\n"
      "*PageMMValue A4 IDS_PAPERSIZE_A4: \"2100 2970\"\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_IDC_PRESET_CHOICE_PRINTSIZE: PickOne\n"
      "*ZVX_IDC_PRESET_CHOICE_PRINTSIZE: IDList { IDS_FREESIZE_INPUT IDS_FREESIZE1 IDS_PAPERSIZE_A4 }\n"
      "*CloseUI:\n");
  ItemRecord* paperRow = ItemFind(context_, 8);
  ASSERT_EQ(ItemUiToRaw(context_, paperRow, Symbol("IDS_FREESIZE_INPUT")), 256u);
  ASSERT_EQ(ItemUiToRaw(context_, paperRow, Symbol("IDS_FREESIZE1")), 384u);
  EXPECT_EQ(MdlFindPaperBySize(context_, 2100, 2970, FALSE),
            static_cast<LONG>(ItemUiToRaw(context_, paperRow, Symbol("IDS_PAPERSIZE_A4"))));
}

}  // namespace
