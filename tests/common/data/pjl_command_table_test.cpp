// Consistency of the PJL command table, the lock map, the option range map
// and the custom-size index/paper table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/model_db.h"
#include "settings/allowed_values.h"
#include "settings/free_size.h"
#include "settings/private_fields.h"

namespace {

// Linear scan of the whole item database by item number, used wherever a table row names an item
// that must really exist. It returns false when no row matches, including for an empty table.
bool ItemExists(ULONGLONG number) {
  for (const ItemDbRecord& row : g_itemRows) {
    if (row.itemNumber == number) return true;
  }
  return false;
}

// Walks a condition chain through next and checks that every entry names an existing item; a null
// list passes with no checks. n reaches 8 on the eighth entry, so ASSERT_LT ends the helper once a
// chain has more than seven entries. A chain that loops back on itself therefore fails instead of
// spinning forever.
void CheckList(const PjlCondition* list, const std::string& where) {
  int n = 0;
  for (const PjlCondition* e = list; e; e = e->next) {
    EXPECT_TRUE(ItemExists(e->item)) << where << " entry " << n << " item " << e->item;
    ASSERT_LT(++n, 8) << where << ": list does not end";
  }
}

// Same scan as ItemExists, but hands back the matching row so its storage type can be read;
// nullptr when absent.
const ItemDbRecord* FindItem(ULONGLONG number) {
  for (const ItemDbRecord& row : g_itemRows) {
    if (row.itemNumber == number) return &row;
  }
  return nullptr;
}

// Counts as text only the storage types in the ANSI to WIDE_STRING_15 range, minus the two block
// types that sit inside that range.
bool IsTextItem(const ItemDbRecord& row) {
  UINT type = StorageType(row.storage);
  return type >= ITEM_TYPE_ANSI && type <= ITEM_TYPE_WIDE_STRING_15 && type != ITEM_TYPE_BLOCK &&
         type != ITEM_TYPE_BLOCK_12;
}

TEST(PjlCommandTable, EveryRowHasItsItemEndedListsAndAKindOfItsItemsType) {
  // The accessor must return the global array itself, and there must be exactly one allowed-value
  // rule per command row.
  ASSERT_EQ(GetPjlCommandTable(nullptr), g_pjlCommandRows);
  ASSERT_EQ(GetAllowedValueRuleCount(nullptr), kPjlCommandCount);
  std::vector<std::string> names;
  for (int i = 0; i < kPjlCommandCount; ++i) {
    const PjlCommandDef& row = g_pjlCommandRows[i];
    ASSERT_NE(row.name, nullptr) << i;
    SCOPED_TRACE(std::to_string(i) + " " + row.name);
    // Each name is looked up among the names already seen, so a second row with the same name
    // fails here.
    EXPECT_EQ(std::find(names.begin(), names.end(), row.name), names.end()) << "named twice";
    names.push_back(row.name);
    EXPECT_EQ(row.subId, 0u);
    EXPECT_EQ(row.availability, nullptr);
    EXPECT_TRUE(row.kind == PJLKIND_NAMED || row.kind == PJLKIND_NUMBER || row.kind == PJLKIND_TEXT) << row.kind;
    // Item 0 means the row drives no item, so there is nothing to look up or type-check.
    if (row.item != 0) {
      const ItemDbRecord* item = FindItem(row.item);
      ASSERT_NE(item, nullptr) << row.item;
      // Text goes out as text, and only text.
      EXPECT_EQ(row.kind == PJLKIND_TEXT, IsTextItem(*item)) << row.item;
    }
    CheckList(row.extra, "command extra");
    // A row with a numeric spec gets only the range and condition checks; the continue skips all
    // value-list checks for it.
    if (const PjlNumericSpec* spec = PjlCommandSpec(&row)) {
      EXPECT_LE(spec->minimum, spec->maximum);
      CheckList(spec->conditions, "numeric spec");
      continue;
    }
    // A row with neither a numeric spec nor a value list has nothing more to check.
    if (!PjlCommandValues(&row)) continue;
    EXPECT_NE(row.kind, PJLKIND_TEXT);
    // The list ends where its recorded length says.
    ASSERT_LT(PjlCommandValues(&row)->count, 64u);
    // The count stored in the list and the length the allowed-value lookup reports must agree; the
    // bound of 64 keeps the loop below from running off a corrupt count.
    EXPECT_EQ(GetAllowedValueListLength(PjlCommandValues(&row)), static_cast<int>(PjlCommandValues(&row)->count));
    // Every value needs a name, must leave secondName and extraLines unset, and may carry extra
    // and offer chains, which must end and name real items.
    for (ULONGLONG v = 0; v < PjlCommandValues(&row)->count; ++v) {
      const PjlCommandValue& value = PjlCommandValues(&row)->rows[v];
      ASSERT_NE(value.name, nullptr) << v;
      std::string where = std::string(row.name) + "=" + value.name;
      EXPECT_EQ(value.secondName, nullptr) << where;
      EXPECT_EQ(value.extraLines, nullptr) << where;
      CheckList(value.extra, where + " extra");
      CheckList(value.offer, where + " offer");
    }
  }
  // A few rows as they stand.
  struct Spot {
    int index;
    const char* name;
    // Expected values compared exactly against the row at index, so reordering the table or
    // editing one of these rows breaks this list.
    ULONGLONG item, usage, flags, kind;
    int values;  // -1: no value list
  } spots[] = {
      {0, "COLLATE", 119, 3, 1, PJLKIND_NAMED, 4},
      {7, "USERCODE", 10003, 4, 2, PJLKIND_TEXT, -1},
      {28, "PAPER", 46, 3, 1, PJLKIND_NAMED, 24},
      {29, "COPIES", 12, 1, 2, PJLKIND_NUMBER, -1},
      {kPjlCommandCount - 1, "BOOKLET", 724, 1, 0x11001, PJLKIND_NAMED, 3},
  };
  // The last spot uses kPjlCommandCount - 1, so BOOKLET must stay the final row. PAPER at index 28
  // must keep item 46 and 24 values.
  for (const Spot& e : spots) {
    const PjlCommandDef& row = g_pjlCommandRows[e.index];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(row.name, e.name);
    EXPECT_EQ(row.item, e.item);
    EXPECT_EQ(row.usage, e.usage);
    EXPECT_EQ(row.flags, e.flags);
    EXPECT_EQ(row.kind, e.kind);
    // A row without a value list maps to -1 so it can be compared against the values field.
    EXPECT_EQ(PjlCommandValues(&row) ? static_cast<int>(PjlCommandValues(&row)->count) : -1, e.values);
  }
  // A list object that shares rows and a count with a registered list, but is not itself
  // registered, reports length 0, as does nullptr. The lengths table ends with a null list just
  // after its kPjlValueListCount entries.
  PjlValueList foreign = {1, PjlCommandValues(&g_pjlCommandRows[0])->rows};
  EXPECT_EQ(GetAllowedValueListLength(&foreign), 0);
  EXPECT_EQ(GetAllowedValueListLength(nullptr), 0);
  EXPECT_EQ(g_pjlValueListLengths[kPjlValueListCount].list, nullptr);
}

TEST(PjlCommandTable, SharedListsExtrasOffersAndOffValues) {
  const PjlCommandDef* rows = g_pjlCommandRows;
  // The tray rows share one paper, orientation and media list.
  EXPECT_EQ(PjlCommandValues(&rows[8]), PjlCommandValues(&rows[13]));
  EXPECT_EQ(PjlCommandValues(&rows[14]), PjlCommandValues(&rows[19]));
  EXPECT_EQ(PjlCommandValues(&rows[20]), PjlCommandValues(&rows[38]));
  EXPECT_EQ(PjlCommandValues(&rows[39]), PjlCommandValues(&rows[42]));
  // APLPAGESIZE is the paper list without NONE; PAPER ends with ten custom codes.
  EXPECT_STREQ(PjlCommandValues(&rows[8])->rows[0].name, "NONE");
  EXPECT_STREQ(PjlCommandValues(&rows[26])->rows[0].name, "A3");
  const PjlValueList* paper = PjlCommandValues(&rows[28]);
  // Rows 14 to 23 carry raw codes 384 to 393 with flag 0x10. For example, i = 0 gives row 14 with
  // raw 384, and i = 9 gives row 23 with raw 393, which makes the 24 values counted for PAPER
  // above. That is also the range FreeSizeIsPaper accepts below.
  EXPECT_EQ(paper->rows[0].raw, 1024);
  EXPECT_EQ(paper->rows[13].raw, 448);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(paper->rows[14 + i].raw, 384 + i);
    EXPECT_EQ(paper->rows[14 + i].flags, 0x10u);
  }
  // Resolution values carry the balance-macro pair.
  const PjlCommandValue& r600 = PjlCommandValues(&rows[40])->rows[0];
  // The first resolution value sets item 178 to 17 and then touches item 176; the second value's
  // first entry carries 18 instead.
  ASSERT_NE(r600.extra, nullptr);
  EXPECT_EQ(r600.extra->item, 178);
  EXPECT_EQ(r600.extra->value, 17);
  ASSERT_NE(r600.extra->next, nullptr);
  EXPECT_EQ(r600.extra->next->item, 176);
  EXPECT_EQ(PjlCommandValues(&rows[40])->rows[1].extra->value, 18);
  // PUNCH and PUNCHHOLE: two groups, the first closed by its entry.
  for (const PjlCommandValue* v : {&PjlCommandValues(&rows[5])->rows[2], &PjlCommandValues(&rows[5])->rows[3], &PjlCommandValues(&rows[46])->rows[0],
                                   &PjlCommandValues(&rows[46])->rows[1]}) {
    // Each of these four values must have an offer chain of exactly two entries. The first names
    // item 10084 and is flagged PJLCOND_CLOSES_GROUP; the second has no flags and ends the chain.
    ASSERT_NE(v->offer, nullptr) << v->name;
    EXPECT_EQ(v->offer->flags, PJLCOND_CLOSES_GROUP) << v->name;
    EXPECT_EQ(v->offer->item, 10084);
    ASSERT_NE(v->offer->next, nullptr);
    EXPECT_EQ(v->offer->next->flags, 0u);
    EXPECT_EQ(v->offer->next->next, nullptr);
  }
  // N-up values set their kind first; the off value of each switchable command.
  const PjlValueList* nup = PjlCommandValues(&rows[36]);
  // N-up value 3 first sets item 91 to 2, value 14 sets it to 4, and value 2 carries flag 0x10.
  EXPECT_EQ(nup->rows[3].extra->item, 91);
  EXPECT_EQ(nup->rows[3].extra->value, 2);
  EXPECT_EQ(nup->rows[14].extra->value, 4);
  EXPECT_EQ(nup->rows[2].flags, 0x10u);
  for (int command : {0, 4, 5, 30, 36}) {
    const PjlValueList* list = PjlCommandValues(&rows[command]);
    // The off value is the last row of each of these lists, reached through count - 1. It must be
    // named OFF, be flagged PJLVAL_OFF, and have an extra entry that writes 0.
    const PjlCommandValue& off = list->rows[list->count - 1];
    EXPECT_STREQ(off.name, "OFF") << rows[command].name;
    EXPECT_EQ(off.flags, PJLVAL_OFF) << rows[command].name;
    ASSERT_NE(off.extra, nullptr);
    EXPECT_EQ(off.extra->value, 0);
  }
  // USERCODE is a text row without a value list, but its own extra chain still sets item 10002 to
  // 1.
  EXPECT_EQ(rows[7].extra->item, 10002);
  EXPECT_EQ(rows[7].extra->value, 1);
  // Zoom height and width: a spec of zeros offered while item 87 is 1.
  for (int command : {31, 32}) {
    const PjlNumericSpec* spec = PjlCommandSpec(&rows[command]);
    ASSERT_NE(spec, nullptr) << rows[command].name;
    EXPECT_EQ(PjlCommandValues(&rows[command]), nullptr);
    // An OR of the fields is zero only when every one of them is zero.
    EXPECT_EQ(spec->maximum | spec->minimum | spec->third, 0);
    EXPECT_EQ(spec->textFactor | spec->itemFactor, 0u);
    ASSERT_NE(spec->conditions, nullptr);
    EXPECT_EQ(spec->conditions->item, 87);
    EXPECT_EQ(spec->conditions->value, 1);
  }
}

TEST(PjlCommandTable, LockMapAndOptionRangeMap) {
  // Row i pairs lock-bit item 10419 + i with lock-value item 1202 + i. For example, row 3 locks
  // nothing (0) but still needs items 10422 and 1205 to exist. A zero locked item skips its
  // existence check.
  const WORD locked[kLockMapCount] = {13, 54, 91, 0, 58, 689, 10434, 15};
  for (int i = 0; i < kLockMapCount; ++i) {
    EXPECT_EQ(g_lockMapRows[i].lockedItem, locked[i]);
    EXPECT_EQ(g_lockMapRows[i].lockBitItem, 10419 + i);
    EXPECT_EQ(g_lockMapRows[i].lockValueItem, 1202 + i);
    if (locked[i]) {
      EXPECT_TRUE(ItemExists(locked[i]));
    }
    EXPECT_TRUE(ItemExists(g_lockMapRows[i].lockBitItem));
    EXPECT_TRUE(ItemExists(g_lockMapRows[i].lockValueItem));
  }
  // Each base and target starts a run of 32 consecutive items that must all exist. For example,
  // base 10014 covers 10014 to 10045 and target 244 covers 244 to 275. Because of this, the first
  // three bases and the first three targets follow each other with no gap.
  const WORD bases[kOptionRangeCount] = {10014, 10046, 10078, 10290, 10322};
  const WORD targets[kOptionRangeCount] = {244, 276, 308, 412, 479};
  for (int i = 0; i < kOptionRangeCount; ++i) {
    EXPECT_EQ(g_optionRangeRows[i].base, bases[i]);
    EXPECT_EQ(g_optionRangeRows[i].target, targets[i]);
    for (int k = 0; k < 32; ++k) {
      EXPECT_TRUE(ItemExists(bases[i] + k));
      EXPECT_TRUE(ItemExists(targets[i] + k));
    }
  }
  // One row past the last range, a zero base ends the map.
  EXPECT_EQ(g_optionRangeRows[kOptionRangeCount].base, 0);
}

TEST(FreeSizePapers, IndexPaperTable) {
  // Row i must hold index i, so an index can be used directly as the row position.
  for (int i = 0; i < kFreeSizePaperCount; ++i) EXPECT_EQ(g_freeSizePaperRows[i].index, i);
  struct Case {
    LONG paper;
    int index;
  } cases[] = {{256, 10}, {448, 11}, {390, 6}, {9, 0}, {384, 0}, {393, 9}};
  // Papers 384 to 393 map to indices 0 to 9 (390 gives 6, 393 gives 9), 256 gives 10 and 448 gives
  // 11. A paper outside the table, such as 9, also gives 0, the same answer as paper 384.
  for (const Case& c : cases) EXPECT_EQ(FreeSizeIndexFromPaper(c.paper, nullptr), c.index) << c.paper;
  // Only the 384 to 393 run counts as a free-size paper; 256 has an index but answers 0 here.
  EXPECT_EQ(FreeSizeIsPaper(384), 1);
  EXPECT_EQ(FreeSizeIsPaper(393), 1);
  EXPECT_EQ(FreeSizeIsPaper(256), 0);
  EXPECT_EQ(FreeSizeIsPaper(394), 0);
  // The second argument caps how many rows are searched. With 12 rows, index 10 reaches 256; with
  // 10 rows, index 3 gives 384 + 3 = 387.
  EXPECT_EQ(FreeSizePaperFromIndex(10, 12, nullptr), 256);
  EXPECT_EQ(FreeSizePaperFromIndex(11, 12, nullptr), 448);
  EXPECT_EQ(FreeSizePaperFromIndex(3, 10, nullptr), 387);
  EXPECT_EQ(FreeSizePaperFromIndex(10, 10, nullptr), 0);  // only the first ten rows
  EXPECT_EQ(FreeSizePaperFromIndex(11, 10, nullptr), 0);  // above the count
  EXPECT_EQ(FreeSizePaperFromIndex(12, 12, nullptr), 0);  // absent
}

}  // namespace
