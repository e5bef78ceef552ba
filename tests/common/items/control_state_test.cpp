// Value-entry walks and the changed-item test of rule programs.
#include <gtest/gtest.h>

#include <cstring>

#include "items_fixture.h"
#include "model/mdl_image.h"
#include "settings/allowed_values.h"

namespace {

using items_test::ItemsTest;

TEST_F(ItemsTest, ProgramsReadingChangedItems) {
  ItemSet(ctx(), 13, 1);
  ASSERT_EQ(items_.row(13)->state & 3, 1u);
  items_.row(54)->state &= ~static_cast<ULONG_PTR>(3);
  const CondCell readsTray[] = {{COND_CELL_ITEM, 54}, {COND_CELL_ITEM, 13}, {COND_CELL_OPERATOR, COND_OP_EQ},
                                {COND_CELL_OPERATOR, COND_OP_END}};
  const CondCell readsMedia[] = {{COND_CELL_ITEM, 54}, {COND_CELL_CONST, 13}, {COND_CELL_OPERATOR, COND_OP_EQ},
                                 {COND_CELL_OPERATOR, COND_OP_END}, {COND_CELL_ITEM, 13}};
  const CondCell missing[] = {{COND_CELL_ITEM, 9999}, {COND_CELL_OPERATOR, COND_OP_END}};
  EXPECT_EQ(CondReadsChangedItem(ctx(), readsTray), 1);
  EXPECT_EQ(CondReadsChangedItem(ctx(), readsMedia), 0);  // constants and cells after the end do not count
  EXPECT_EQ(CondReadsChangedItem(ctx(), missing), 0);
  EXPECT_EQ(CondReadsChangedItem(ctx(), nullptr), 0);
  // A mark other than 1 in bits 0-1 is no change mark.
  items_.row(13)->state |= 3;
  EXPECT_EQ(CondReadsChangedItem(ctx(), readsTray), 0);
}

TEST(ValueEntries, IdsAndNextEntries) {
  OptionEntry second = {nullptr, 0x1234, nullptr};
  OptionEntry first = {&second, 7, nullptr};
  ItemRuleEntry rule{};
  ExclusiveEntry exclusive{};
  exclusive.items.ptr = &rule;
  ItemDescriptor d{};
  d.values = &first;
  d.exclusive = &exclusive;
  const ItemRuleEntry* rules = &rule;
  for (WORD type : {MDL_TYPE_PICK_ONE, MDL_TYPE_PICK_MANY, MDL_TYPE_PICK_PAGE, MDL_TYPE_PICK_SLOT}) {
    d.type = type;
    EXPECT_EQ(MdlGetValueEntryId(&d, &first, &rules), 7) << type;
    EXPECT_EQ(rules, &rule);
    EXPECT_EQ(MdlNextValueEntry(&d, &first), &second);
    EXPECT_EQ(MdlNextValueEntry(&d, &second), nullptr);
  }
  // Without Exclusive entry: the id, no rule list.
  d.exclusive = nullptr;
  EXPECT_EQ(MdlGetValueEntryId(&d, &second, &rules), 0x1234);
  EXPECT_EQ(rules, nullptr);
  // String: the first 16-bit unit of the entry; other types 0.
  d.exclusive = &exclusive;
  const WORD text[] = {0x41, 0x42};
  d.type = MDL_TYPE_STRING;
  EXPECT_EQ(MdlGetValueEntryId(&d, text, &rules), 0x41);
  EXPECT_EQ(rules, &rule);
  EXPECT_EQ(MdlNextValueEntry(&d, text), nullptr);
  d.type = MDL_TYPE_NUMERIC;
  EXPECT_EQ(MdlGetValueEntryId(&d, &first, &rules), 0);
  EXPECT_EQ(rules, nullptr);
  d.type = MDL_TYPE_BOOLEAN;
  EXPECT_EQ(MdlNextValueEntry(&d, &first), nullptr);
  // An id of 0 brings no rule list.
  OptionEntry zero = {nullptr, 0, nullptr};
  d.type = MDL_TYPE_PICK_ONE;
  EXPECT_EQ(MdlGetValueEntryId(&d, &zero, &rules), 0);
  EXPECT_EQ(rules, nullptr);
}

}  // namespace
