// Consistency of the PJL command table, the lock map, the option range map
// and the custom-size index/paper table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/model_db.h"
#include "settings/allowed_values.h"
#include "settings/free_size.h"
#include "settings/private_fields.h"

namespace {

bool ItemExists(ULONGLONG number) {
  for (const ItemDbRecord& row : g_itemRows) {
    if (row.itemNumber == number) return true;
  }
  return false;
}

void CheckList(const PjlCondition* list, const std::string& where) {
  int n = 0;
  for (const PjlCondition* e = list; e; e = e->next) {
    EXPECT_TRUE(ItemExists(e->item)) << where << " entry " << n << " item " << e->item;
    ASSERT_LT(++n, 8) << where << ": list does not end";
  }
}

TEST(PjlCommandTable, RowsInOrderWithTheirItemsUsageAndKind) {
  struct Expected {
    const char* name;
    ULONGLONG item;
    ULONGLONG usage;
    ULONGLONG flags;
    ULONGLONG kind;
    int values;  // -1: no value list
  } expected[kPjlCommandCount] = {
      {"COLLATE", 119, 3, 1, 1, 4},           {"OUTBIN", 53, 3, 1, 1, 3},
      {"TRAY", 13, 3, 1, 1, 7},               {"DUPLEX", 58, 3, 1, 1, 2},
      {"STAPLE", 121, 3, 1, 1, 9},            {"PUNCH", 120, 3, 0x10201, 1, 5},
      {"MEMORYSIZE", 10012, 4, 2, 1, -1},     {"USERCODE", 10003, 4, 2, 16, -1},
      {"TRAYPAPER1", 10175, 4, 1, 1, 14},     {"TRAYPAPER2", 10176, 4, 1, 1, 14},
      {"TRAYPAPER3", 10177, 4, 1, 1, 14},     {"TRAYPAPER4", 10178, 4, 1, 1, 14},
      {"LCTPAPER1", 10200, 4, 1, 1, 14},      {"MANUALPAPER", 10202, 4, 1, 1, 14},
      {"TRAYPAPERORIENT1", 10143, 4, 1, 1, 2}, {"TRAYPAPERORIENT2", 10144, 4, 1, 1, 2},
      {"TRAYPAPERORIENT3", 10145, 4, 1, 1, 2}, {"TRAYPAPERORIENT4", 10146, 4, 1, 1, 2},
      {"LCTPAPERORIENT1", 10168, 4, 1, 1, 2}, {"MANUALPAPERORIENT", 10170, 4, 1, 1, 2},
      {"TRAYPAPERMEDIA1", 10207, 4, 1, 1, 12}, {"TRAYPAPERMEDIA2", 10208, 4, 1, 1, 12},
      {"TRAYPAPERMEDIA3", 10209, 4, 1, 1, 12}, {"TRAYPAPERMEDIA4", 10210, 4, 1, 1, 12},
      {"LCTPAPERMEDIA1", 10232, 4, 1, 1, 12}, {"MANUALPAPERMEDIA", 10234, 4, 1, 1, 12},
      {"APLPAGESIZE", 8, 1, 1, 1, 13},        {"APLPAGELAYOUT", 7, 1, 1, 1, 2},
      {"PAPER", 46, 3, 1, 1, 24},             {"COPIES", 12, 1, 2, 8, -1},
      {"SCALETYPE", 87, 1, 1, 1, 3},          {"PAPERSCALEH", 90, 1, 2, 8, 0},
      {"PAPERSCALEW", 89, 1, 2, 8, 0},        {"BINDING", 94, 1, 0x10801, 1, 9},
      {"MARGINODD", 98, 1, 2, 8, -1},         {"MARGINEVEN", 99, 1, 2, 8, -1},
      {"NUP", 92, 1, 1, 1, 16},               {"NUPENCLOSURE", 93, 1, 1, 1, 2},
      {"MEDIATYPE", 54, 1, 1, 1, 12},         {"DSTRESOLUTIONH", 39, 1, 1, 1, 2},
      {"DSTRESOLUTIONW", 38, 1, 1, 1, 2},     {"SRCRESOLUTIONH", 17, 1, 1, 1, 2},
      {"SRCRESOLUTIONW", 14, 1, 1, 1, 2},     {"COLORSELECT", 15, 1, 1, 1, 1},
      {"SIMPLEXBINDING", 95, 1, 1, 1, 4},     {"FORCEFEED", 0, 1, 0x10100, 1, -1},
      {"PUNCHHOLE", 723, 3, 0x10401, 1, 2},   {"BOOKLET", 724, 1, 0x11001, 1, 3},
  };
  ASSERT_EQ(GetPjlCommandTable(nullptr), g_pjlCommandRows);
  ASSERT_EQ(GetAllowedValueRuleCount(nullptr), kPjlCommandCount);
  for (int i = 0; i < kPjlCommandCount; ++i) {
    const PjlCommandDef& row = g_pjlCommandRows[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(std::to_string(i) + " " + e.name);
    EXPECT_STREQ(row.name, e.name);
    EXPECT_EQ(row.item, e.item);
    EXPECT_EQ(row.usage, e.usage);
    EXPECT_EQ(row.flags, e.flags);
    EXPECT_EQ(row.kind, e.kind);
    EXPECT_EQ(row.reserved, 0u);
    EXPECT_EQ(row.availability, nullptr);
    if (row.item != 0) {
      EXPECT_TRUE(ItemExists(row.item));
    }
    CheckList(row.extra, "command extra");
    if (e.values < 0) {
      EXPECT_EQ(row.values, nullptr);
      continue;
    }
    ASSERT_NE(row.values, nullptr);
    EXPECT_EQ(row.values->count, static_cast<ULONGLONG>(e.values));
    EXPECT_EQ(GetAllowedValueListLength(row.values), e.values);
    for (ULONGLONG v = 0; v < row.values->count; ++v) {
      const PjlCommandValue& value = row.values->rows[v];
      std::string where = std::string(e.name) + "=" + value.name;
      EXPECT_EQ(value.reserved, 0u) << where;
      EXPECT_EQ(value.reserved2, 0u) << where;
      CheckList(value.extra, where + " extra");
      CheckList(value.offer, where + " offer");
    }
  }
  PjlValueList foreign = {1, g_pjlCommandRows[0].values->rows};
  EXPECT_EQ(GetAllowedValueListLength(&foreign), 0);
  EXPECT_EQ(GetAllowedValueListLength(nullptr), 0);
  EXPECT_EQ(g_pjlValueListLengths[kPjlValueListCount].list, nullptr);
}

TEST(PjlCommandTable, SharedListsExtrasOffersAndOffValues) {
  const PjlCommandDef* rows = g_pjlCommandRows;
  // The tray rows share one paper, orientation and media list.
  EXPECT_EQ(rows[8].values, rows[13].values);
  EXPECT_EQ(rows[14].values, rows[19].values);
  EXPECT_EQ(rows[20].values, rows[38].values);
  EXPECT_EQ(rows[39].values, rows[42].values);
  // APLPAGESIZE is the paper list without NONE; PAPER ends with ten custom codes.
  EXPECT_STREQ(rows[8].values->rows[0].name, "NONE");
  EXPECT_STREQ(rows[26].values->rows[0].name, "A3");
  const PjlValueList* paper = rows[28].values;
  EXPECT_EQ(paper->rows[0].raw, 1024);
  EXPECT_EQ(paper->rows[13].raw, 448);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(paper->rows[14 + i].raw, 384 + i);
    EXPECT_EQ(paper->rows[14 + i].flags, 0x10u);
  }
  // Resolution values carry the balance-macro pair.
  const PjlCommandValue& r600 = rows[40].values->rows[0];
  ASSERT_NE(r600.extra, nullptr);
  EXPECT_EQ(r600.extra->item, 178);
  EXPECT_EQ(r600.extra->value, 17);
  ASSERT_NE(r600.extra->next, nullptr);
  EXPECT_EQ(r600.extra->next->item, 176);
  EXPECT_EQ(rows[40].values->rows[1].extra->value, 18);
  // PUNCH and PUNCHHOLE: two groups, the first closed by its entry.
  for (const PjlCommandValue* v : {&rows[5].values->rows[2], &rows[5].values->rows[3], &rows[46].values->rows[0],
                                   &rows[46].values->rows[1]}) {
    ASSERT_NE(v->offer, nullptr) << v->name;
    EXPECT_EQ(v->offer->flags, PJLCOND_CLOSES_GROUP) << v->name;
    EXPECT_EQ(v->offer->item, 10084);
    ASSERT_NE(v->offer->next, nullptr);
    EXPECT_EQ(v->offer->next->flags, 0u);
    EXPECT_EQ(v->offer->next->next, nullptr);
  }
  // N-up values set their kind first; the off value of each switchable command.
  const PjlValueList* nup = rows[36].values;
  EXPECT_EQ(nup->rows[3].extra->item, 91);
  EXPECT_EQ(nup->rows[3].extra->value, 2);
  EXPECT_EQ(nup->rows[14].extra->value, 4);
  EXPECT_EQ(nup->rows[2].flags, 0x10u);
  for (int command : {0, 4, 5, 30, 36}) {
    const PjlValueList* list = rows[command].values;
    const PjlCommandValue& off = list->rows[list->count - 1];
    EXPECT_STREQ(off.name, "OFF") << rows[command].name;
    EXPECT_EQ(off.flags, PJLVAL_OFF) << rows[command].name;
    ASSERT_NE(off.extra, nullptr);
    EXPECT_EQ(off.extra->value, 0);
  }
  EXPECT_EQ(rows[7].extra->item, 10002);
  EXPECT_EQ(rows[7].extra->value, 1);
}

TEST(PjlCommandTable, LockMapAndOptionRangeMap) {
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
  EXPECT_EQ(g_optionRangeRows[kOptionRangeCount].base, 0);
}

TEST(FreeSizePapers, IndexPaperTable) {
  for (int i = 0; i < kFreeSizePaperCount; ++i) EXPECT_EQ(g_freeSizePaperRows[i].index, i);
  struct Case {
    LONG paper;
    int index;
  } cases[] = {{256, 10}, {448, 11}, {390, 6}, {9, 0}, {384, 0}, {393, 9}};
  for (const Case& c : cases) EXPECT_EQ(FreeSizeIndexFromPaper(c.paper, nullptr), c.index) << c.paper;
  EXPECT_EQ(FreeSizeIsPaper(384), 1);
  EXPECT_EQ(FreeSizeIsPaper(393), 1);
  EXPECT_EQ(FreeSizeIsPaper(256), 0);
  EXPECT_EQ(FreeSizeIsPaper(394), 0);
  EXPECT_EQ(FreeSizePaperFromIndex(10, 12, nullptr), 256);
  EXPECT_EQ(FreeSizePaperFromIndex(11, 12, nullptr), 448);
  EXPECT_EQ(FreeSizePaperFromIndex(3, 10, nullptr), 387);
  EXPECT_EQ(FreeSizePaperFromIndex(10, 10, nullptr), 0);  // only the first ten rows
  EXPECT_EQ(FreeSizePaperFromIndex(11, 10, nullptr), 0);  // above the count
  EXPECT_EQ(FreeSizePaperFromIndex(12, 12, nullptr), 0);  // absent
}

}  // namespace
