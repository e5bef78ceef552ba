// The transcribed tables: counts, order, reserved rows, gates, the public
// header's shapes, versions, switches and the bidirectional error map.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "api/api_levels.h"
#include "api/bidi_error.h"
#include "api/cap_table.h"
#include "api/status_table.h"
#include "zelmexc.h"

namespace {

// Checks the transcribed capability and status tables against one another and against the public
// header: ids in order, reserved rows, gating items, the id limits for each level, version groups,
// switch rows, lookups at edge ids and levels, and the bidirectional error map. kShapes expands
// the header's ZELM_CAP_SHAPES list into rows, and the shape test compares them by position with
// AllCapRows, so both must list the capability tables in the same order. The tests share no state
// and only read constant tables and lookup functions.
struct Shape {
  unsigned id;
  int shape;
  int size;
};
// Each header entry becomes a brace initializer with a trailing comma; the cast lets header ids of
// any integer type fit Shape::id.
#define SHAPE_ROW(id, shape, size) {static_cast<unsigned>(id), shape, size},
const Shape kShapes[] = {ZELM_CAP_SHAPES(SHAPE_ROW)};
#undef SHAPE_ROW

// Rows are gathered in first, second, keyed order; the index-by-index comparison with kShapes
// depends on that order.
std::vector<const DrvCapRow*> AllCapRows() {
  std::vector<const DrvCapRow*> rows;
  for (const DrvCapRow& r : DrvCapTableFirst) rows.push_back(&r);
  for (const DrvCapRow& r : DrvCapTableSecond) rows.push_back(&r);
  for (const DrvCapRow& r : DrvCapTableKeyed) rows.push_back(&r);
  return rows;
}

TEST(CapTable, RowsInIdOrderWithReservedRowsAndGates) {
  // Both tables are dense. First-table index i holds id i+1 and second-table index i holds id
  // i+257, so second-table index 5 is id 262.
  for (int i = 0; i < kDrvCapFirstCount; ++i) EXPECT_EQ(DrvCapTableFirst[i].id, static_cast<DWORD>(i + 1));
  for (int i = 0; i < kDrvCapSecondCount; ++i) EXPECT_EQ(DrvCapTableSecond[i].id, static_cast<DWORD>(i + 257));
  EXPECT_EQ(DrvCapTableKeyed[0].id, 0x30000u);
  for (const DrvCapRow* r : AllCapRows()) {
    SCOPED_TRACE(r->id);
    // Only ids 58, 59 and 68 are reserved: they are unsupported and have no handler, while every
    // other row has both.
    const bool reserved = r->id == 58 || r->id == 59 || r->id == 68;
    EXPECT_EQ(r->supported, reserved ? 0u : 1u);
    EXPECT_EQ(r->handler == nullptr, reserved);
    EXPECT_EQ(r->version, 1u);
    EXPECT_TRUE(!r->set && !r->afterSet && !r->get && r->items[0] == 0);
  }
  // Pairs of a capability id and the item that gates it. Any id not listed here must have item
  // zero, as checked below.
  const std::pair<DWORD, DWORD> gates[] = {{8, 15},    {55, 144},  {61, 134},  {64, 140},  {262, 140},
                                           {263, 140}, {65, 141},  {264, 141}, {265, 141}, {70, 163},
                                           {72, 193},  {75, 78},   {126, 543}, {266, 177}, {267, 177},
                                           {268, 178}, {269, 178}};
  std::set<DWORD> gated;
  for (auto [id, item] : gates) {
    // Level 16 is the last row of the limits table (level 40 reads it), so every row can be found
    // there.
    EXPECT_EQ(DrvFindCapRowAt(static_cast<int>(id), 16)->item, item) << id;
    gated.insert(id);
  }
  for (const DrvCapRow* r : AllCapRows())
    if (!gated.count(r->id)) {
      EXPECT_EQ(r->item, 0u) << r->id;
    }
}

TEST(CapTable, PublicShapesNameEveryRow) {
  std::vector<const DrvCapRow*> rows = AllCapRows();
  ASSERT_EQ(sizeof(kShapes) / sizeof(kShapes[0]), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]->id);
    EXPECT_EQ(kShapes[i].id, rows[i]->id);
    // The reserved shape goes exactly with unsupported rows, and only the sized shapes (lists,
    // names, pairs) carry a positive size.
    EXPECT_EQ(kShapes[i].shape == ZELM_SHAPE_RESERVED, rows[i]->supported == 0);
    const bool sized = kShapes[i].shape == ZELM_SHAPE_LIST || kShapes[i].shape == ZELM_SHAPE_NAMES ||
                       kShapes[i].shape == ZELM_SHAPE_PAIRS || kShapes[i].shape == ZELM_SHAPE_PAIR16 ||
                       kShapes[i].shape == ZELM_SHAPE_PAIR32;
    EXPECT_EQ(sized, kShapes[i].size > 0);
  }
}

TEST(CapTable, LimitsReachTheTablesAndGrowWithTheLevel) {
  // At level 16 the limits reach the last id of each table: low is the first table's count and
  // high is 256 plus the second's count.
  EXPECT_EQ(g_drvCapLimits[16].low, kDrvCapFirstCount);
  EXPECT_EQ(g_drvCapLimits[16].high, 256 + kDrvCapSecondCount);
  EXPECT_EQ(g_drvStatusLimits[16].high, 256 + kDrvStatusSecondCount);
  // Limits never shrink as the level rises.
  for (int level = 1; level < kDrvLevelRows; ++level) {
    EXPECT_GE(g_drvCapLimits[level].low, g_drvCapLimits[level - 1].low);
    EXPECT_GE(g_drvCapLimits[level].high, g_drvCapLimits[level - 1].high);
    EXPECT_GE(g_drvStatusLimits[level].low, g_drvStatusLimits[level - 1].low);
    EXPECT_GE(g_drvStatusLimits[level].high, g_drvStatusLimits[level - 1].high);
  }
  // Out-of-table levels read the nearest row.
  EXPECT_EQ(DrvIdLimits(kDrvKindStatus, -5), &g_drvStatusLimits[0]);
  EXPECT_EQ(DrvIdLimits(kDrvKindCapability, 40), &g_drvCapLimits[16]);
}

TEST(StatusTable, NinetyTwoRowsWithTheirHandlers) {
  // 79 rows with ids 1 to 79, then 13 rows with ids 257 to 269; index 79 maps to 257.
  ASSERT_EQ(kDrvStatusRowCount, 92);
  for (int i = 0; i < kDrvStatusRowCount; ++i) {
    const DrvStatusRow& r = DrvStatusTable[i];
    SCOPED_TRACE(r.id);
    EXPECT_EQ(r.id, static_cast<DWORD>(i < 79 ? i + 1 : i - 79 + 257));
    EXPECT_EQ(r.supported, r.id == 37 || r.id == 44 ? 0u : 1u);
    EXPECT_GE(r.version, 1u);
    EXPECT_LE(r.version, 3u);
    EXPECT_EQ(r.handler, nullptr);
    // Bare rows have neither get nor set; 54, 63 and 75 have a get but no set. Set and afterSet
    // are always present or absent together.
    const bool bare = r.id == 36 || r.id == 37 || r.id == 44 || (r.id >= 258 && r.id <= 261);
    EXPECT_EQ(r.get == nullptr, bare);
    const bool noSet = bare || r.id == 54 || r.id == 63 || r.id == 75;
    EXPECT_EQ(r.set == nullptr, noSet);
    EXPECT_EQ(r.afterSet == nullptr, noSet);
    // The main item leads its related items where the row has both.
    if (r.item && r.items[0]) {
      EXPECT_EQ(r.items[0], r.item);
    }
  }
  EXPECT_EQ(DrvStatusTable[0].afterSet, &DrvCheckSetStatusAlways);
  EXPECT_EQ(DrvStatusTable[14].afterSet, &DrvCheckSetStatusFeature);
}

TEST(StatusTable, VersionGroupsFollowTheRowVersions) {
  std::set<int> grouped;
  int next = 0;
  // Groups are laid end to end. Each starts with a header row whose size and level are zero,
  // followed by one row per version, so a version-3 group starting at 0 uses rows 0 to 3 and the
  // next group starts at 4.
  for (const DrvStatusVersionGroup& g : g_drvStatusVersionGroups) {
    SCOPED_TRACE(g.status);
    const DrvStatusRow* row = DrvFindStatusRowAt(g.status, 16);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(g.first, next);
    EXPECT_EQ(DrvStatusVersionTable[g.first].size, 0u);
    EXPECT_EQ(DrvStatusVersionTable[g.first].level, 0u);
    next = g.first + 1 + static_cast<int>(row->version);
    grouped.insert(g.status);
  }
  // Together the groups cover the whole version table, with no rows left over.
  EXPECT_EQ(next, kDrvStatusVersionRowCount);
  // Every status whose record grew has a group (47 and 67 start above level 1).
  for (const DrvStatusRow& r : DrvStatusTable)
    if (r.version > 1) {
      EXPECT_TRUE(grouped.count(static_cast<int>(r.id))) << r.id;
    }
}

TEST(StatusTable, SwitchesNameRowsAndTheirItems) {
  std::set<DWORD> seen;
  for (const DrvStatusSwitchRow& s : DrvStatusSwitchTable) {
    SCOPED_TRACE(s.status);
    // A status may appear in at most one switch row, and the switch item must be one of that row's
    // related items.
    EXPECT_TRUE(seen.insert(s.status).second);
    const DrvStatusRow* row = DrvFindStatusRowAt(static_cast<int>(s.status), 16);
    ASSERT_NE(row, nullptr);
    bool related = false;
    for (WORD item : row->items) related = related || item == s.item;
    EXPECT_TRUE(related);
  }
}

TEST(StatusTable, LookupsOfTheEdgeCases) {
  for (int level = 0; level <= 17; ++level) {
    // These ids fall outside both id ranges at every level, including level 17, which is past the
    // table.
    EXPECT_EQ(DrvFindStatusRowAt(0, level), nullptr);
    EXPECT_EQ(DrvFindStatusRowAt(80, level), nullptr);
    EXPECT_EQ(DrvFindStatusRowAt(126, level), nullptr);
    EXPECT_EQ(DrvFindStatusRowAt(256, level), nullptr);
    EXPECT_EQ(DrvFindStatusRowAt(270, level), nullptr);
  }
  // At level 3 the lookup ends at id 35 and nothing from 257 up is found. At level 6 the limits
  // are 45 and 264.
  EXPECT_NE(DrvFindStatusRowAt(35, 3), nullptr);
  EXPECT_EQ(DrvFindStatusRowAt(36, 3), nullptr);
  EXPECT_EQ(DrvFindStatusRowAt(257, 3), nullptr);
  EXPECT_NE(DrvFindStatusRowAt(45, 6), nullptr);
  EXPECT_EQ(DrvFindStatusRowAt(46, 6), nullptr);
  EXPECT_NE(DrvFindStatusRowAt(264, 6), nullptr);
  EXPECT_EQ(DrvFindStatusRowAt(265, 6), nullptr);
  // A negative level yields null here, whereas DrvIdLimits reads row 0 for one.
  EXPECT_EQ(DrvFindStatusRowAt(1, -3), nullptr);

  // Gives the switch item, or 0 for a status without a switch; the row out-pointer may be null.
  EXPECT_EQ(DrvFindStatusSwitch(16, nullptr), 0);
  EXPECT_EQ(DrvFindStatusSwitch(17, nullptr), 60);
  const DrvStatusSwitchRow* sw = nullptr;
  EXPECT_EQ(DrvFindStatusSwitch(12, &sw), 65);
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->flags, 3u);
}

// Versions past a status's last row read that last row (7 v9 equals 7 v2). A negative version, or
// a status with no row or group, gives null.
TEST(StatusTable, VersionLookup) {
  struct Case {
    int status, version;
    int size, level;  // -1: none
  } const cases[] = {
      {56, 1, 0, 0},   {56, 2, 824, 11}, {56, 0, 0, 0},     {7, 0, 32, 1},    {7, 2, 32, 12},
      {7, 9, 32, 12},  {10, 3, 484, 14}, {10, 0, 392, 1},   {47, 1, 104, 8},  {67, 5, 40, 15},
      {7, -1, -1, -1}, {2, 1, -1, -1},   {80, 1, -1, -1},   {0, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " v" << c.version);
    const DrvStatusVersionRow* row = DrvStatusVersionLookup(c.status, c.version);
    if (c.size < 0) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->size, static_cast<DWORD>(c.size));
    EXPECT_EQ(row->level, static_cast<DWORD>(c.level));
  }
}

TEST(BidiErrors, EveryRowAndTheDefault) {
  const std::pair<DWORD, int> rows[] = {{2, 200},  {7, 200},   {14, 201}, {10, 202}, {5, 200},
                                        {103, 200}, {59, 200}, {101, 200}, {102, 0},  {55, 200},
                                        {56, 201},  {57, 200}, {8, 200},   {9, 200},  {58, 200},
                                        {60, 200},  {1, 200},  {6, 200},   {17, 200}, {18, 200}};
  // The map ends with a terminator row whose windowsError is 0, placed after the counted rows.
  ASSERT_EQ(BidiErrorMap[kBidiErrorRowCount].windowsError, 0u);
  for (int i = 0; i < kBidiErrorRowCount; ++i) {
    EXPECT_EQ(BidiErrorMap[i].windowsError, rows[i].first);
    EXPECT_EQ(MapBidiError(rows[i].first, BidiErrorMap), rows[i].second);
  }
  // Codes absent from the map, 1722 among them, fall back to 200; so does 0.
  EXPECT_EQ(MapBidiError(0, BidiErrorMap), 200);
  EXPECT_EQ(MapBidiError(1722, BidiErrorMap), 200);
}

}  // namespace
