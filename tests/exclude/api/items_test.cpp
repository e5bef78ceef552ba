// Shared functions of the item statuses and the single-item statuses: set,
// after-set and get on an instance's context, gets through the export.
#include <cstring>
#include <vector>

#include "api/status_handlers.h"
#include "api/status_table.h"
#include "flags/api_flags.h"
#include "items/item_shared.h"
#include "model_fixture.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "modules/object_items.h"
#include "settings/allowed_values.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "zwin/machine.h"

namespace exc_api_test {
namespace {

using ItemsTest = ModelTest;

// A status record of eight ints in the shape the set handlers take: slot 0 holds 1 and the tested
// value goes in slot 1, the same slot the gets below read back as record[1]; the rest stay zero.
struct Rec {
  int v[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  explicit Rec(int value) { v[1] = value; }
};

// The cases show that a drive letter counts only with a backslash after its colon ("C:" and "C:x"
// give 0, "C:\" gives 1), and that a lone backslash gives 0 while a leading double backslash gives
// 1.
TEST(ItemSharedTest, AbsolutePaths) {
  struct Case {
    const char16_t* path;
    int answer;
  } const cases[] = {
      {u"", 0}, {u"C", 0}, {u"C:", 0}, {u"C:\\", 1}, {u"C:\\x\\y.ini", 1}, {u"\\", 0}, {u"\\\\x", 1}, {u"C:x", 0},
  };
  // The trace prints the first character as a number because char16_t does not stream as text; for
  // the empty path that number is the terminator, 0.
  for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.answer) << static_cast<int>(c.path[0]);
  EXPECT_EQ(IsAbsolutePath(nullptr), 0);
}

// The table ends with a row whose control is 0, at index kObjectItemRowCount, and every row before
// it has a nonzero control. The last row whose item is 0 must be row 17, with control 2249.
TEST(ItemSharedTest, ObjectItemTableAndLookup) {
  EXPECT_EQ(ObjectItemTable[kObjectItemRowCount].control, 0);
  int withoutItem = 0;
  for (int i = 0; i < kObjectItemRowCount; ++i) {
    EXPECT_NE(ObjectItemTable[i].control, 0) << i;
    // withoutItem keeps the last index whose item is 0. It starts at 0, so a table with no such
    // row fails the check against 17.
    if (ObjectItemTable[i].item == 0) withoutItem = i;
  }
  EXPECT_EQ(ObjectItemTable[withoutItem].control, 2249);
  EXPECT_EQ(withoutItem, 17);
  struct Case {
    WORD item;
    int object;
    WORD answer;
  } const cases[] = {
      {138, 1, 971}, {138, 3, 138}, {138, 0, 970}, {138, 2, 972}, {133, 0, 961},
      {163, 2, 1075}, {143, 1, 986}, {0, 0, 0}, {12, 1, 12}, {138, -1, 138},
  };
  // With a null context, item 138 maps to 970, 971 and 972 for objects 0, 1 and 2, while object 3,
  // object -1 and items outside the table (12, 0) come back unchanged.
  for (const Case& c : cases) EXPECT_EQ(ObjectItemLookup(nullptr, c.item, c.object), c.answer) << c.item;
}

// DrvObjectItem reads items 128 and 129 from the context. With 128 at 0, item 138 stays itself.
// With 128 at 1 and 129 at 2, it gives 972, the same answer as ObjectItemLookup(nullptr, 138, 2).
// With 129 at 0, item 139 gives 973.
TEST_F(ItemsTest, ObjectItemFollowsAdjustMode) {
  ItemSet(ctx_, 128, 0);
  ItemSet(ctx_, 129, 2);
  EXPECT_EQ(DrvObjectItem(ctx_, 138), 138);
  ItemSet(ctx_, 128, 1);
  EXPECT_EQ(DrvObjectItem(ctx_, 138), 972);
  ItemSet(ctx_, 129, 0);
  EXPECT_EQ(DrvObjectItem(ctx_, 139), 973);
  EXPECT_EQ(DrvObjectItem(ctx_, 12), 12);
}

// The face list is split on semicolons, and a trailing "!" marks the raster face of that name, as
// the case notes say. The last entry is 34 characters long.
TEST_F(ItemsTest, TrueTypeFaces) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.fontFaces = u"Arial;Courier New!;@MS Mincho;MS Mincho!;A Face Whose Name Fills All Its 31";
  zwin::SetMachineProfile(p);
  struct Case {
    const char* name;
    int answer;
  } const cases[] = {
      {"Arial", 1},
      {"arial", 0},             // exact, case-sensitive
      {"Courier New", 0},       // a raster face of that name
      {"@MS Mincho", 0},        // vertical faces never count
      {"MS Mincho", 0},         // only its raster face exists
      {"Aria", 0},
      {"", 0},
      {"A Face Whose Name Fills All Its 31", 0},  // longer than a face name can be
  };
  for (const Case& c : cases) EXPECT_EQ(IsTrueTypeFontInstalled(ctx_, c.name), c.answer) << c.name;
  EXPECT_EQ(IsTrueTypeFontInstalled(ctx_, nullptr), 0);
  // A face of exactly 31 characters still matches. The 32-character query fails.
  p.fontFaces = u"A Face Whose Name Is 31 Chars L";
  zwin::SetMachineProfile(p);
  EXPECT_EQ(IsTrueTypeFontInstalled(ctx_, "A Face Whose Name Is 31 Chars L"), 1);
  EXPECT_EQ(IsTrueTypeFontInstalled(ctx_, "A Face Whose Name Is 31 Chars Lo"), 0);
}

TEST_F(ItemsTest, DescriptorOfPageControls) {
  // Every row of the item-page-control table: the page's descriptor counts
  // only on a shown page; otherwise the item's own descriptor answers.
  for (int i = 0; i < GetItemControlCount(); ++i) {
    const ItemPageControlRow& row = GetItemControlTable()[i];
    PageRecord* page = PageFind(ctx_, row.page);
    ControlRecord* control = page ? ControlFindById(ctx_, page, row.control) : nullptr;
    const ItemDescriptor* byControl = control ? MdlFindDescriptorByIdentifier(control->identifier, ctx_) : nullptr;
    const ItemDescriptor* expected = MdlGetDescriptor(row.item, ctx_);
    // The control's descriptor wins only when the control was found and has a descriptor, the page
    // has bit 0x01 or bit 0x20 set, and the page's keyword is not hidden; otherwise the item's own
    // descriptor is expected.
    if (byControl && (page->flags & 0x21) && MdlIsKeywordHidden(ctx_, page->identifier) == 0) expected = byControl;
    EXPECT_EQ(DrvItemDescriptor(row.item, ctx_), expected) << row.item;
    if (!page) continue;
    // The same page outside the document and user-quality groups.
    const DWORD flags = page->flags;
    // With both bits cleared, the item's own descriptor must answer. The flags are restored
    // afterwards so the later rows see the page as it was.
    page->flags = flags & ~0x21u;
    EXPECT_EQ(DrvItemDescriptor(row.item, ctx_), MdlGetDescriptor(row.item, ctx_)) << row.item;
    page->flags = flags;
  }
  // Item 12 has no row in the control table, so it answers with its own descriptor.
  EXPECT_EQ(DrvItemDescriptor(12, ctx_), MdlGetDescriptor(12, ctx_));
}

TEST_F(ItemsTest, MarginPrecondition) {
  // An empty model describes no item 67. The precondition is 0, the margin-overlap set (status 69)
  // fails, and item 67 stays 0.
  UseModel("");
  EXPECT_EQ(DrvMarginPrecondition(ctx_), 0);  // no descriptor of the switch
  Rec r(1);
  EXPECT_EQ(DrvSetStatusMarginOverlap(ctx_, 69, r.v, nullptr, 0), -1);
  EXPECT_EQ(Item(ctx_, 67), 0);
  const std::string id = IdentName(67);
  // An exclusive rule with Yes in its second field disables item 67, and the precondition fails.
  // With No, or with no rule at all, it holds.
  UseModel(BooleanItem(67) + "*Exclusive: { { " + id + " NULL Yes NULL NULL NULL NULL NULL } }\n");
  EXPECT_EQ(DrvMarginPrecondition(ctx_), 0);  // disabled
  UseModel(BooleanItem(67) + "*Exclusive: { { " + id + " NULL No NULL NULL NULL NULL NULL } }\n");
  EXPECT_EQ(DrvMarginPrecondition(ctx_), 1);
  UseModel(BooleanItem(67));
  EXPECT_EQ(DrvMarginPrecondition(ctx_), 1);
}

TEST_F(ItemsTest, SingleItemRules) {
  // The notices behind capabilities 80 and 81: enabled when described.
  UseModel(BooleanItem(530) + BooleanItem(531) + BooleanItem(128));
  struct Case {
    int id;
    WORD item;
    DrvStatusSetHandler set;
    DrvStatusSetHandler check;
  } const cases[] = {
      {52, 530, DrvSetStatusJobCompleteNotice, DrvCheckSetStatusJobCompleteNotice},
      {53, 531, DrvSetStatusJobErrorNotice, DrvCheckSetStatusJobErrorNotice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The set writes the item, and the after-set check passes while the item still holds the
    // value. Resetting the item to 0 makes the check return -1. Value 7 and a null record are both
    // refused, and nothing is written.
    ItemSet(ctx_, c.item, 0);
    Rec on(1);
    EXPECT_EQ(c.set(ctx_, c.id, on.v, nullptr, 0), 1);
    EXPECT_EQ(Item(ctx_, c.item), 1);
    EXPECT_EQ(c.check(ctx_, c.id, on.v, nullptr, 0), 1);
    ItemSet(ctx_, c.item, 0);  // a follow-up rule changed it
    EXPECT_EQ(c.check(ctx_, c.id, on.v, nullptr, 0), -1);
    Rec bad(7);
    EXPECT_EQ(c.set(ctx_, c.id, bad.v, nullptr, 0), -1);
    EXPECT_EQ(Item(ctx_, c.item), 0);  // nothing written
    EXPECT_EQ(c.set(ctx_, c.id, nullptr, nullptr, 0), -1);
    ItemSet(ctx_, c.item, 1);
    std::vector<int> record(8, -5);
    // 32 is the size of the eight-int record in bytes. The get fills slot 0 with 1 and slot 1 with
    // the item, and leaves slot 2 at its -5.
    EXPECT_EQ(ZELMDrvGetStatus(handle_, c.id, record.data(), 1), 32);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[1], 1);
    EXPECT_EQ(record[2], -5);
  }
  Rec one(1);
  // Status 38 writes item 128 while the model describes it as a boolean.
  EXPECT_EQ(DrvSetStatusAdjustMode(ctx_, 38, one.v, nullptr, 0), 1);
  EXPECT_EQ(Item(ctx_, 128), 1);
  // Without the notices the gates refuse set and get, storing no own code.
  UseModel("");
  Rec on(1);
  EXPECT_EQ(DrvSetStatusJobCompleteNotice(ctx_, 52, on.v, nullptr, 0), -1);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 52, nullptr, 1), -1);
  EXPECT_EQ(ZELMDrvGetLastError(handle_), ZELM_ERR_INTERNAL);
  // An item the model does not describe refuses every value.
  EXPECT_EQ(DrvSetStatusAdjustMode(ctx_, 38, one.v, nullptr, 0), -1);
}

TEST_F(ItemsTest, PageSeparationTakesZeroOrOne) {
  // ZELMAPIFunc1=512 opens status 73. The loop ends on value 0, so the refused value 2 can be seen
  // to leave item 539 at 0.
  SetDriverIni("[ZELMAPI]\r\nZELMAPIVer=16\r\nZELMAPIFunc1=512\r\n");
  for (int value : {1, 0}) {
    Rec r(value);
    EXPECT_EQ(DrvSetStatusPageSeparation(ctx_, 73, r.v, nullptr, 0), 1);
    EXPECT_EQ(Item(ctx_, 539), value);
    EXPECT_EQ(DrvCheckSetStatusPageSeparation(ctx_, 73, r.v, nullptr, 0), 1);
  }
  Rec two(2);
  EXPECT_EQ(DrvSetStatusPageSeparation(ctx_, 73, two.v, nullptr, 0), -1);
  EXPECT_EQ(Item(ctx_, 539), 0);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 73, nullptr, 1), 32);
  // With ZELMAPIFunc1=7, both the set and the export's get refuse status 73.
  SetDriverIni("[ZELMAPI]\r\nZELMAPIVer=16\r\nZELMAPIFunc1=7\r\n");
  Rec one(1);
  EXPECT_EQ(DrvSetStatusPageSeparation(ctx_, 73, one.v, nullptr, 0), -1);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 73, nullptr, 1), -1);
  EXPECT_EQ(Item(ctx_, 539), 0);
}

TEST_F(ItemsTest, CoverMediaTypesWriteAllFive) {
  // Shown values of the cover's media type from its value map.
  ItemRecord* cover = ItemFind(ctx_, 404);
  ASSERT_TRUE(cover && cover->mapBlock && cover->mapBlock->valueMap);
  const ValueMapRow* map = cover->mapBlock->valueMap;
  ASSERT_NE(map[1].shown, 0);
  // The model offers only the first two shown values of the cover's map. All five items start at
  // 0x7F so the write shows in each of them.
  UseModel(PickOneItem(404, {map[0].shown, map[1].shown}));
  const WORD items[] = {404, 405, 406, 407, 409};
  for (WORD item : items) ItemSet(ctx_, item, 0x7F);
  Rec r(map[1].raw);
  EXPECT_EQ(DrvSetStatusCoverMediaTypes(ctx_, 66, r.v, nullptr, 0), 1);
  for (WORD item : items) EXPECT_EQ(Item(ctx_, item), map[1].raw) << item;
  // Only item 406 is changed, and the get reports its value, so the status is read from that one
  // item.
  ItemSet(ctx_, 406, map[0].raw);
  std::vector<int> record(8, 0);
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 66, record.data(), 1), 32);
  EXPECT_EQ(record[1], map[0].raw);  // reported from the insert's media type
  EXPECT_EQ(DrvFindStatusRowAt(66, 16)->afterSet, DrvCheckSetStatusAlways);
  // Checked against the cover alone: a value it refuses writes nothing.
  for (WORD item : items) ItemSet(ctx_, item, 0x7F);
  Rec refused(0x7E);
  EXPECT_EQ(DrvSetStatusCoverMediaTypes(ctx_, 66, refused.v, nullptr, 0), -1);
  for (WORD item : items) EXPECT_EQ(Item(ctx_, item), 0x7F) << item;
}

TEST_F(ItemsTest, ActionWordFromACopyOfTheRow) {
  for (WORD item : {WORD{218}, WORD{219}, WORD{220}}) {
    ItemRecord* row = ItemFind(ctx_, item);
    ASSERT_NE(row, nullptr);
    // The whole record is copied so the check can compare byte for byte. The row must stay
    // unchanged whether the store succeeds or fails.
    const ItemRecord before = *row;
    DrvWriteActionItem(ctx_, item);
    EXPECT_EQ(0, memcmp(&before, row, sizeof(before))) << item;
    // The store fails without a printer: the row is still its own.
    HANDLE printer = ctx_->printerHandle;
    // The printer handle is cleared only for this call and put back before the comparison.
    ctx_->printerHandle = nullptr;
    DrvWriteActionItem(ctx_, item);
    ctx_->printerHandle = printer;
    EXPECT_EQ(0, memcmp(&before, row, sizeof(before))) << item;
  }
  // Item 0 gives 0.
  EXPECT_EQ(DrvWriteActionItem(ctx_, 0), 0);
}

TEST_F(ItemsTest, ReduceFontHasNoSetHandler) {
  // At level 16, row 75 has only a get handler; it has no set or after-set handler.
  const DrvStatusRow* row = DrvFindStatusRowAt(75, 16);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->set, nullptr);
  EXPECT_EQ(row->afterSet, nullptr);
  EXPECT_EQ(row->get, DrvGetStatusReduceFont);
}

TEST_F(ItemsTest, EveryGetThroughTheExport) {
  // Level 16 with ZELMAPIFunc1=519. A nonzero gateCap opens the status only when that capability
  // answers with something other than 0 or -1.
  SetDriverIni("[ZELMAPI]\r\nZELMAPIVer=16\r\nZELMAPIFunc1=519\r\n");
  struct Case {
    int id;
    WORD item;
    int gateCap;
  } const cases[] = {
      {38, 128, 0}, {45, 383, 0}, {48, 193, 0}, {49, 174, 0}, {52, 530, 80}, {53, 531, 81}, {57, 601, 87},
      {66, 406, 0}, {69, 80, 0}, {72, 393, 0}, {73, 539, 0}, {74, 394, 0}, {75, 10358, 0}, {76, 218, 0},
      {77, 219, 0}, {78, 220, 0}, {257, 129, 0}, {263, 154, 0}, {265, 130, 276}, {266, 131, 277}, {268, 196, 280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<int> record(8, -5);
    const int open = c.gateCap == 0 || (ZELMDrvGetCaps(handle_, c.gateCap, nullptr) != 0 &&
                                         ZELMDrvGetCaps(handle_, c.gateCap, nullptr) != -1);
    // The record is filled with -5 so any slot the get skips stays visible.
    const int size = ZELMDrvGetStatus(handle_, c.id, record.data(), 1);
    if (!DrvIsIdSupported(kDrvKindStatus, c.id)) {
      // The model's feature set leaves the status out (263).
      EXPECT_EQ(size, -1);
      EXPECT_EQ(ZELMDrvGetLastError(handle_), ZELM_ERR_NOT_SUPPORTED);
      // The export refuses a status that the supported set leaves out, while calling the handler
      // directly still answers 32 with the item's value.
      EXPECT_EQ(DrvGetStatusEcoColor(ctx_, c.id, record.data(), 1), 32);
      EXPECT_EQ(record[1], Item(ctx_, c.item));
      continue;
    }
    if (!open) {
      EXPECT_EQ(size, -1);
      continue;
    }
    EXPECT_EQ(size, 32);
    EXPECT_EQ(record[1], Item(ctx_, c.item));
    // A null record still gets the size back.
    EXPECT_EQ(ZELMDrvGetStatus(handle_, c.id, nullptr, 1), 32);
  }
}

TEST_F(ItemsTest, IcmTypeNeedsColorMatching) {
  // With item 130 at 0, status 266 refuses the value and leaves item 131 at 0.
  ItemSet(ctx_, 130, 0);
  Rec r(1);
  EXPECT_EQ(DrvSetStatusIcmType(ctx_, 266, r.v, nullptr, 0), -1);
  EXPECT_EQ(Item(ctx_, 131), 0);
}

}  // namespace
}  // namespace exc_api_test
