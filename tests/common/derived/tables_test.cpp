// Consistency of the derived-item tables: the dispatch table, the memoised
// reads, the finisher families and their lists, and TrayTable.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "model/model_db.h"
#include "settings/derived_items.h"

namespace {

// Linear strcmp search of the identifier database; nullptr when no name matches.
const IdentifierRecord* IdentifierNamed(const char* name) {
  for (const IdentifierRecord& row : g_identifierRows) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

// Linear search of the item database by number; nullptr when absent.
const ItemDbRecord* ItemRow(ULONG_PTR number) {
  for (const ItemDbRecord& row : g_itemRows) {
    if (row.itemNumber == number) return &row;
  }
  return nullptr;
}

TEST(DerivedTables, DispatchTable) {
  int rows = 0;
  int identified = 0;
  WORD last = 0;
  const DerivedItemRow* r = g_derivedItemRows;
  // Row item 0 ends the table. Items must rise strictly inside the derived range, so each number
  // has at most one row. DerivedItemRowFind must return that exact row, so its lookup and the
  // table order must agree.
  for (; r->item; ++r) {
    ++rows;
    EXPECT_GE(r->item, kDerivedItemFirst);
    EXPECT_LE(r->item, kDerivedItemLast);
    EXPECT_GT(r->item, last) << "ascending, once each";
    last = r->item;
    EXPECT_NE(r->derive, nullptr) << r->item;
    EXPECT_EQ(DerivedItemRowFind(r->item), r);
    ASSERT_NE(ItemRow(r->item), nullptr) << r->item;
    // Rows without an identifier skip the name checks. Named rows must agree with both the
    // identifier database and the item's own identifier.
    if (!r->identifier) continue;
    ++identified;
    const IdentifierRecord* id = IdentifierNamed(r->identifier);
    ASSERT_NE(id, nullptr) << r->identifier;
    EXPECT_EQ(id->item, r->item) << r->identifier;
    EXPECT_EQ(ItemRow(r->item)->identifier, id->identifier) << r->identifier;
  }
  EXPECT_EQ(rows, kDerivedItemRowCount);
  EXPECT_EQ(identified, kDerivedIdentifierCount);
  // The terminator sits exactly at index kDerivedItemRowCount.
  EXPECT_EQ(r, &g_derivedItemRows[kDerivedItemRowCount]);
  // 829 shares the derivation of 824.
  EXPECT_EQ(DerivedItemRowFind(829)->derive, DerivedItemRowFind(824)->derive);
  EXPECT_EQ(DerivedItemRowFind(829)->arg, DerivedItemRowFind(824)->arg);
}

TEST(DerivedTables, MemoisedReads) {
  const WORD job[] = {7, 13, 125, 123, 63, 121, 62, 120, 56, 92, 58, 94};
  // The first twelve memo slots are these job items, in this order, and the source slots sit at
  // the named indices.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(g_derivedMemoRows[i].item, job[i]) << i;
  EXPECT_EQ(g_derivedMemoRows[MEMO_SOURCE_MANUAL].item, 10021);
  EXPECT_EQ(g_derivedMemoRows[MEMO_SOURCE_MULTI].item, 10022);
  EXPECT_EQ(g_derivedMemoRows[MEMO_SOURCE_LCT1].item, 10018);
  int chosen = 0;
  for (const DerivedMemoRow& row : g_derivedMemoRows) {
    EXPECT_NE(ItemRow(row.item), nullptr) << row.item;
    // An altItem is a second candidate item for the slot; both it and the main item must exist.
    if (row.altItem) {
      ++chosen;
      EXPECT_NE(ItemRow(row.altItem), nullptr) << row.altItem;
    }
  }
  EXPECT_EQ(chosen, 7);  // the tray-261 paper, orientation and lock; four Fin160Ex units
  EXPECT_EQ(kDerivedMemoCount, 109);
  EXPECT_LE(kDerivedMemoCount, 125);
}

TEST(DerivedTables, FamiliesCoverTheFinisherSlots) {
  int slots = 0;
  // Families take consecutive slot ranges starting at 0: each firstSlot is the sum of the earlier
  // slotCounts.
  for (int f = 0; f < FAM_COUNT; ++f) {
    const FinisherFamilyRow& row = g_finisherFamilyRows[f];
    EXPECT_EQ(row.family, f);
    EXPECT_EQ(row.firstSlot, slots) << f;
    EXPECT_LE(row.groupSlots, row.slotCount);
    slots += row.slotCount;
    // 0xFF marks an unused no-punch entry; any other entry must be a slot inside the family.
    for (BYTE unit : row.noPunchUnits) EXPECT_TRUE(unit == 0xFF || unit < row.slotCount) << f;
    for (const DerivedPaperRow* p = row.stapleList; p->paper; ++p) EXPECT_LE(p->when, PAPER_FREE_SIZE_WITH_MODEL);
  }
  // The 44 finisher slots close the memo table: 109 - 44 puts MEMO_FINISHER_FIRST at 65.
  EXPECT_EQ(MEMO_FINISHER_FIRST + slots, kDerivedMemoCount);
  EXPECT_EQ(slots, 44);
  // The punch-set, punch-value and staple-68 tables each end with family 0xFF, and every row must
  // name a valid family.
  for (const PunchSetRow* r = g_punchSetRows; r->family != 0xFF; ++r) {
    ASSERT_LT(r->family, FAM_COUNT);
    EXPECT_LT(r->unit, g_finisherFamilyRows[r->family].slotCount);
  }
  for (const PunchValueRow* r = g_punchValueRows; r->family != 0xFF; ++r) {
    ASSERT_LT(r->family, FAM_COUNT);
    EXPECT_NE(g_finisherFamilyRows[r->family].punchExtras, nullptr) << "a family that punches";
  }
  for (const Staple68Row* r = g_staple68Rows; r->family != 0xFF; ++r) {
    EXPECT_NE(g_finisherFamilyRows[r->family].staple68, STAPLE68_NEVER);
  }
}

TEST(DerivedTables, TrayTable) {
  int rows = 0;
  std::set<WORD> codes;
  // Paper slots must lie after the twelve job slots and before the source slots. Tray 286 is the
  // only row that has no lock slot and is never scanned.
  for (const TrayRow* r = g_trayRows; r->tray; ++r) {
    ++rows;
    codes.insert(r->tray);
    EXPECT_GE(r->paperSlot, 12);
    EXPECT_LT(r->paperSlot, MEMO_SOURCE_MANUAL);
    EXPECT_LT(r->orientSlot, MEMO_SOURCE_MANUAL);
    EXPECT_TRUE(r->lockSlot == MEMO_NONE || r->lockSlot < MEMO_SOURCE_MANUAL);
    EXPECT_EQ(r->lockSlot == MEMO_NONE, r->tray == 286);
    EXPECT_EQ(r->scan == TRAY_SCAN_NEVER, r->tray == 286);
  }
  EXPECT_EQ(rows, kTrayRowCount);
  // More rows than codes are expected, because tray 4 has two rows.
  EXPECT_EQ(codes.size(), 16u);  // tray 4 has a manual and a multi form
  int kept = 0;
  // The zero-terminated list of models that keep the automatic source must hold 18 entries.
  for (const WORD* m = g_autoSourceKeptModels; *m; ++m) ++kept;
  EXPECT_EQ(kept, 18);
}

}  // namespace
