// Consistency of the constant tables: custom media, custom-paper-size ranges,
// device-code maps, value lists, option codes, N-up, options and the
// limitation-restore table.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "expected_keyed_cases.h"
#include "model/model_db.h"
#include "model/model_tables.h"

namespace {

const ItemDbRecord* ItemRow(ULONG_PTR number) {
  for (const ItemDbRecord& row : g_itemRows) {
    if (row.itemNumber == number) return &row;
  }
  return nullptr;
}

// Walks the keyed lists up to the first row whose key is 0, which ends the table, so key 0 is
// never found; returns nullptr when no row carries the item.
const ValueListRow* KeyedList(WORD item) {
  for (const ValueListRow* r = g_keyedValueLists; r->key; ++r) {
    if (r->key == item) return r;
  }
  return nullptr;
}

// Copies the `count` entries starting at `values` into a vector, so lists compare with `==` and
// print their contents when an expectation fails.
std::vector<LONG> Values(const ValueListRow* r) { return std::vector<LONG>(r->values, r->values + r->count); }

// Inclusive at both ends: Range(0, 3) gives {0, 1, 2, 3}, and a > b gives an empty vector.
std::vector<LONG> Range(LONG a, LONG b) {
  std::vector<LONG> v;
  for (LONG x = a; x <= b; ++x) v.push_back(x);
  return v;
}

// Every stored value of an item's map, both sections, not-offered rows included.
std::vector<LONG> MapValues(ULONG_PTR item) {
  // A set removes duplicate raw values and sorts the rest, so the result is ascending whatever
  // order the map rows use.
  std::set<LONG> values;
  // The item must have a row in g_itemRows, since the result of ItemRow is used without a null
  // check.
  const ValueMapRow* p = ItemRow(item)->valueMap;
  // Items 92, 94, 120 and 121 hold two map sections back to back, each ended by a row whose shown
  // is 0; every other item has one.
  int sections = (item == 92 || item == 94 || item == 120 || item == 121) ? 2 : 1;
  // The `++p` of the outer loop steps over the end row of one section onto the first row of the
  // next.
  for (int s = 0; s < sections; ++s, ++p) {
    for (; p->shown != 0; ++p) values.insert(p->raw);
  }
  return std::vector<LONG>(values.begin(), values.end());
}

// Collects, ascending and without repeats, the value of each value-name row tied to the item; rows
// whose tied is 0 are skipped.
std::vector<LONG> NameValues(ULONG_PTR item) {
  std::set<LONG> values;
  for (const SymbolRecord& r : g_valueNameRows) {
    if (r.tied && r.item == item) values.insert(r.value);
  }
  return std::vector<LONG>(values.begin(), values.end());
}

// Rows of a device-code map before its end row.
int MapLength(const DeviceCodeMapRow* map) {
  // Only a row with both value and code 0 ends a map, so a row with just one zero field still
  // counts toward the length.
  int n = 0;
  while (map[n].value != 0 || map[n].code != 0) ++n;
  return n;
}

// The first row of a repeated code wins.
int DeviceCodeToValue(const DeviceCodeMapRow* map, LONG code) {
  // Scans to the same end row as MapLength and returns -1 for a code not in the map.
  for (; map->value != 0 || map->code != 0; ++map) {
    if (map->code == code) return map->value;
  }
  return -1;
}

// Slot rows are 1-based and advance four sequences together: index 2 is slot 3 with string 13710,
// type item 1498, name item 1514 and charset item 1530, the item blocks lying 16 apart.
TEST(ModelTables, CustomMediaSlots) {
  for (int i = 0; i < kCustomMediaSlotCount; ++i) {
    const CustomMediaSlotRow& r = g_customMediaSlotRows[i];
    EXPECT_EQ(r.slot, i + 1);
    EXPECT_EQ(r.stringId, 13708 + i);
    EXPECT_EQ(r.typeItem, 1496 + i);
    EXPECT_EQ(r.nameItem, 1512 + i);
    EXPECT_EQ(r.charsetItem, 1528 + i);
  }
  // The row after the last slot has slot 0 and ends the table.
  EXPECT_EQ(g_customMediaSlotRows[kCustomMediaSlotCount].slot, 0);
}

TEST(ModelTables, DefaultFreeSizeRanges) {
  const FreeSizeRangeRow& first = g_defaultFreeSizeRangeRows[0];
  EXPECT_EQ(first.platform, 3);
  EXPECT_EQ(first.tray, 4);
  EXPECT_EQ(first.orientation, 1);
  EXPECT_EQ(first.mmLengthMax, 21638);
  EXPECT_EQ(first.mmLengthMin, 6600);
  EXPECT_EQ(first.mmWidthMax, 14412);
  EXPECT_EQ(first.mmWidthMin, 4724);
  EXPECT_EQ(first.inchWidthMin, 4728);
  // The profile's limits of the custom-size edit items agree with tray 4 portrait.
  EXPECT_EQ(static_cast<ULONG_PTR>(first.mmWidthMin), g_modelProfile.freeSizeWidthMin);
  EXPECT_EQ(static_cast<ULONG_PTR>(first.mmWidthMax), g_modelProfile.freeSizeWidthMax);
  EXPECT_EQ(static_cast<ULONG_PTR>(first.mmLengthMin), g_modelProfile.freeSizeLengthMin);
  // Each range row is keyed by its tray and orientation; eight distinct pairs are expected across
  // the table.
  std::set<std::pair<int, int>> keys;
  for (int i = 0; i < kDefaultFreeSizeRangeCount; ++i) {
    const FreeSizeRangeRow& r = g_defaultFreeSizeRangeRows[i];
    EXPECT_EQ(r.platform, 3);
    keys.insert({r.tray, r.orientation});
    EXPECT_GE(r.mmLengthMax, r.mmLengthMin);
    EXPECT_GE(r.mmWidthMax, r.mmWidthMin);
    EXPECT_GE(r.inchLengthMax, r.inchLengthMin);
    EXPECT_GE(r.inchWidthMax, r.inchWidthMin);
  }
  EXPECT_EQ(keys.size(), 8u);
  // The row after the last range has tray 0 and ends the table.
  EXPECT_EQ(g_defaultFreeSizeRangeRows[kDefaultFreeSizeRangeCount].tray, 0);
}

TEST(ModelTables, EmptyTablesHaveTheirEndRows) {
  // Empty tables still carry their end markers: a null rows pointer, tray 0, a 0 list entry, or a
  // map whose first row is all zero.
  EXPECT_EQ(g_modelFreeSizeRangeTables[0].rows, nullptr);
  EXPECT_EQ(g_trayAliasRows[0].tray, 0);
  EXPECT_EQ(g_localePaperList[0], 0);
  for (const DeviceCodeMapRow* m : {g_modelBidiTrayFieldMap, g_modelBidiTrayOrientMap, g_modelBidiTrayPaperMap,
                                    g_modelBidiTrayMediaMap, g_modelBidiTrayLockMap, g_modelBidiTraySourceMap}) {
    EXPECT_EQ(MapLength(m), 0);
  }
}

TEST(ModelTables, DeviceCodeMaps) {
  // Lengths exclude the end row; the six tray maps each hold one row per tray slot.
  EXPECT_EQ(MapLength(g_bidiOptionCodeMap), 8);
  for (const DeviceCodeMapRow* m : {g_bidiTrayFieldMap, g_bidiTrayOrientMap, g_bidiTrayPaperMap,
                                    g_bidiTrayMediaMap, g_bidiTrayLockMap, g_bidiTraySourceMap}) {
    EXPECT_EQ(MapLength(m), 13);
  }
  EXPECT_EQ(MapLength(g_bidiPaperSizeMap), 62);
  EXPECT_EQ(MapLength(g_bidiPaperSizeMapAlt), 35);
  EXPECT_EQ(MapLength(g_bidiMediaTypeMap), 63);
  // Stored {value, code}.
  EXPECT_EQ(g_bidiOptionCodeMap[0].code, 104);
  EXPECT_EQ(g_bidiOptionCodeMap[0].value, 10018);
  // Code 0 is a real device code here, mapping to 2048; its value is nonzero, so the row does not
  // end the map.
  EXPECT_EQ(DeviceCodeToValue(g_bidiPaperSizeMap, 0), 2048);
  EXPECT_EQ(DeviceCodeToValue(g_bidiTraySourceMap, 101), 286);
  // Repeated codes: the first row wins.
  EXPECT_EQ(DeviceCodeToValue(g_bidiMediaTypeMap, 6), 257);
  EXPECT_EQ(DeviceCodeToValue(g_bidiMediaTypeMap, 4), 263);
  // The tray item maps address the per-tray items of the same slot.
  for (int i = 0; i < 13; ++i) {
    // For a field item f on a given row, the orientation, paper, media and lock maps give f+32,
    // f+64, f+96 and f+128, and the paper map shares the field map's device code.
    WORD field = g_bidiTrayFieldMap[i].value;
    EXPECT_EQ(g_bidiTrayFieldMap[i].code, g_bidiTrayPaperMap[i].code);
    EXPECT_EQ(g_bidiTrayOrientMap[i].value, field + 32);
    EXPECT_EQ(g_bidiTrayPaperMap[i].value, field + 64);
    EXPECT_EQ(g_bidiTrayMediaMap[i].value, field + 96);
    EXPECT_EQ(g_bidiTrayLockMap[i].value, field + 128);
  }
}

TEST(ModelTables, IndexedValueLists) {
  // Indexed lists all share one key, the end row included, so they are told apart by position; the
  // end row is the one with count 0.
  for (int n = 0; n <= kIndexedValueListCount; ++n) EXPECT_EQ(g_indexedValueLists[n].key, kValueListIndexedKey);
  EXPECT_EQ(g_indexedValueLists[kIndexedValueListCount].count, 0u);
  EXPECT_EQ(Values(&g_indexedValueLists[0]), (std::vector<LONG>{1, 17, 20}));
  EXPECT_EQ(Values(&g_indexedValueLists[5]),
            (std::vector<LONG>{10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10354,
                               10355}));
  EXPECT_EQ(Values(&g_indexedValueLists[6]), Range(10014, 10045));
  // List 7: the output-option words 10046-10109 and 10290-10353.
  std::vector<LONG> seven = Range(10046, 10109);
  std::vector<LONG> tail = Range(10290, 10353);
  seven.insert(seven.end(), tail.begin(), tail.end());
  // List 7 is two runs of 64 words, 128 values in all.
  EXPECT_EQ(Values(&g_indexedValueLists[7]), seven);
  EXPECT_EQ(Values(&g_indexedValueLists[8]), Range(10111, 10174));
  EXPECT_EQ(Values(&g_indexedValueLists[12]), (std::vector<LONG>{20}));
  for (int n = 0; n < kIndexedValueListCount; ++n) {
    for (LONG v : Values(&g_indexedValueLists[n])) {
      // Values above 10000 are taken as item numbers and must have an item row; smaller values are
      // not checked.
      if (v > 10000) {
        EXPECT_NE(ItemRow(v), nullptr) << "list " << n << " value " << v;
      }
    }
  }
}

TEST(ModelTables, KeyedListsFollowTheirSources) {
  std::set<WORD> keys;
  int rows = 0;
  for (const ValueListRow* r = g_keyedValueLists; r->key; ++r, ++rows) {
    // Keys must be unique and each must name an item; VALUE_LIST_UNKNOWN holds exactly when the
    // values pointer is null, in both directions.
    EXPECT_TRUE(keys.insert(r->key).second) << r->key;
    ASSERT_NE(ItemRow(r->key), nullptr) << r->key;
    EXPECT_EQ(r->flags == VALUE_LIST_UNKNOWN, r->values == nullptr) << r->key;
  }
  EXPECT_EQ(rows, kKeyedValueListCount);

  // Values given for the item win.
  const std::vector<LONG> resolutions = {150, 200, 300, 400, 600, 1200, 2400};
  // The four resolution items share one given list.
  for (WORD item : {14, 17, 38, 39}) EXPECT_EQ(Values(KeyedList(item)), resolutions) << item;
  EXPECT_EQ(Values(KeyedList(36)), (std::vector<LONG>{0, 1}));
  EXPECT_EQ(Values(KeyedList(87)), Range(0, 3));
  std::vector<LONG> nup = Range(0, 3);
  for (LONG v : {17, 18}) nup.push_back(v);
  for (LONG v : Range(33, 40)) nup.push_back(v);
  nup.push_back(49);
  for (LONG v : Range(65, 72)) nup.push_back(v);
  nup.push_back(81);
  for (LONG v : Range(97, 104)) nup.push_back(v);
  for (LONG v : {113, 129, 130}) nup.push_back(v);
  for (LONG v : Range(161, 164)) nup.push_back(v);
  for (LONG v : Range(32769, 32772)) nup.push_back(v);
  // Counting the runs: 4+2+8+1+8+1+8+3+4+4 = 43 values.
  ASSERT_EQ(nup.size(), 43u);
  EXPECT_EQ(Values(KeyedList(92)), nup);

  // Where values are given, the derivation from the map or the value names agrees,
  // except that items 14 and 17 also name the four draft-quality values.
  EXPECT_EQ(MapValues(36), Values(KeyedList(36)));
  EXPECT_EQ(MapValues(38), resolutions);
  EXPECT_EQ(NameValues(39), resolutions);
  EXPECT_EQ(MapValues(87), Range(0, 3));
  // Item 92's map has two sections; MapValues merges them into the same 43 values.
  EXPECT_EQ(MapValues(92), nup);
  std::vector<LONG> withDraft = resolutions;
  // The draft-quality values 65532-65535 sort after every resolution, so appending them keeps the
  // vector in the ascending order NameValues yields.
  for (LONG v : Range(65532, 65535)) withDraft.push_back(v);
  EXPECT_EQ(NameValues(14), withDraft);
  EXPECT_EQ(NameValues(17), withDraft);

  // Each item in a derivation group from expected_keyed_cases.h must have a list equal to what
  // that source yields.
  for (WORD item : kKeyedFromMap) {
    ASSERT_NE(KeyedList(item), nullptr) << item;
    EXPECT_EQ(Values(KeyedList(item)), MapValues(item)) << item;
  }
  for (WORD item : kKeyedFromNames) {
    ASSERT_NE(KeyedList(item), nullptr) << item;
    EXPECT_EQ(ItemRow(item)->valueMap, nullptr) << item;
    EXPECT_EQ(Values(KeyedList(item)), NameValues(item)) << item;
  }
  for (WORD item : kKeyedFromUnknown) {
    ASSERT_NE(KeyedList(item), nullptr) << item;
    EXPECT_EQ(KeyedList(item)->flags, VALUE_LIST_UNKNOWN) << item;
    EXPECT_EQ(KeyedList(item)->count, 0u) << item;
    EXPECT_EQ(ItemRow(item)->valueMap, nullptr) << item;
    EXPECT_TRUE(NameValues(item).empty()) << item;
  }
  // The four groups together must account for every keyed row, so no row escapes all of the
  // checks.
  EXPECT_EQ(std::size(kKeyedFromGiven) + std::size(kKeyedFromMap) + std::size(kKeyedFromNames) +
                std::size(kKeyedFromUnknown),
            size_t(kKeyedValueListCount));
  EXPECT_EQ(KeyedList(1018)->count, 2043u);
  // Items outside the 259 have no list.
  for (WORD item : {27, 28, 30, 1, 10001}) EXPECT_EQ(KeyedList(item), nullptr) << item;
}

TEST(ModelTables, CommonOptionCodes) {
  int n = 0;
  // The table ends at the first row whose item is -1.
  while (g_commonOptionCodeRows[n].item != -1) {
    ASSERT_NE(ItemRow(g_commonOptionCodeRows[n].item), nullptr);
    ++n;
  }
  EXPECT_EQ(n, kCommonOptionCodeCount);
  EXPECT_EQ(g_commonOptionCodeRows[0].item, 10049);
  EXPECT_EQ(g_commonOptionCodeRows[0].firstCode, -1);
  EXPECT_EQ(g_commonOptionCodeRows[0].secondCode, 5);
  EXPECT_EQ(g_commonOptionCodeRows[34].item, 10103);
  EXPECT_EQ(g_commonOptionCodeRows[34].secondCode, 33);
}

TEST(ModelTables, NupTable) {
  const DWORD pages[kNupCount] = {1, 2, 4, 9, 16};
  for (int i = 0; i < kNupCount; ++i) {
    // Each row's index equals its position.
    EXPECT_EQ(g_nupRows[i].index, DWORD(i));
    EXPECT_EQ(g_nupRows[i].pagesPerSheet, pages[i]);
  }
}

TEST(ModelTables, OptionTable) {
  const DWORD ids[kOptionCount] = {613, 274, 811, 13226, 860, 809, 145};
  const DWORD items[kOptionCount] = {10013, 10018, 10085, 10291, 10072, 10084, 10070};
  for (int i = 0; i < kOptionCount; ++i) {
    EXPECT_EQ(g_optionRows[i].optionId, ids[i]);
    EXPECT_EQ(g_optionRows[i].item, items[i]);
    // Every option row has no disable condition and redraw 1; the row after the last has optionId
    // 0.
    EXPECT_EQ(g_optionRows[i].disableCondition, nullptr);
    EXPECT_EQ(g_optionRows[i].redraw, 1u);
  }
  EXPECT_EQ(g_optionRows[kOptionCount].optionId, 0u);
  const OptionRow& memory = g_optionRows[0];
  EXPECT_EQ(memory.value, 181);
  EXPECT_EQ(memory.secondItem, 10012u);
  EXPECT_EQ(memory.secondValue, 613);
  ASSERT_NE(memory.offList, nullptr);
  EXPECT_EQ(memory.offList[0].item, 10013u);
  EXPECT_EQ(memory.offList[0].value, 1);
  EXPECT_EQ(memory.offList[1].item, 10012u);
  EXPECT_EQ(memory.offList[1].value, 32);
  // An on or off list ends at the first entry whose item is 0; this one holds two entries.
  EXPECT_EQ(memory.offList[2].item, 0u);
  const OptionRow& feeder = g_optionRows[2];
  ASSERT_NE(feeder.requiresOneOf, nullptr);
  EXPECT_EQ(feeder.requiresOneOf[0].word, 10082u);
  EXPECT_EQ(feeder.requiresOneOf[0].optionId, 13184u);
  EXPECT_EQ(feeder.requiresOneOf[1].optionId, 13183u);
  // The requirement list ends at an entry whose word is 0, after two alternatives on word 10082.
  EXPECT_EQ(feeder.requiresOneOf[2].word, 0u);
  EXPECT_EQ(feeder.onList[2].item, 10066u);
  EXPECT_EQ(feeder.refresh, 1u);
  const OptionRow& punch = g_optionRows[4];
  EXPECT_EQ(punch.onList[0].item, 10291u);
  EXPECT_EQ(punch.onList[0].value, 0);
  EXPECT_EQ(punch.offList[0].value, 1);
}

TEST(ModelTables, LimitationRestoreRuns) {
  EXPECT_EQ(g_limitationRestoreRows[kLimitationRestoreCount].action, 0);
  EXPECT_EQ(g_limitationRestoreRows[kLimitationRestoreCount].item, 0);
  EXPECT_EQ(g_limitationRestoreRows[0].action, 10000);
  EXPECT_EQ(g_limitationRestoreRows[0].item, 35);
  EXPECT_EQ(g_limitationRestoreRows[kLimitationRestoreCount - 1].action, 11976);
  EXPECT_EQ(g_limitationRestoreRows[kLimitationRestoreCount - 1].item, 1543);
  // Linear scan to the all-zero end row; returns the first matching row's item, or -1 if the
  // action is absent.
  auto itemOf = [](WORD action) -> int {
    for (const LimitationRestoreRow* r = g_limitationRestoreRows; r->action; ++r) {
      if (r->action == action) return r->item;
    }
    return -1;
  };
  EXPECT_EQ(itemOf(11880), 1);
  EXPECT_EQ(itemOf(11922), -1);
  EXPECT_EQ(itemOf(11414), 10001);
  EXPECT_EQ(itemOf(11912), 31);
  // Starting from 9999 forces the first action to be 10000.
  WORD last = 9999;
  for (int i = 0; i < kLimitationRestoreCount; ++i) {
    const LimitationRestoreRow& r = g_limitationRestoreRows[i];
    // Actions rise by one per row except for a single step of two into 11923, which is why 11922
    // has no row.
    EXPECT_EQ(r.action, last + (r.action == 11923 ? 2 : 1)) << i;
    last = r.action;
    // Each row's item, such as 10001 or 1, must exist in g_itemRows.
    EXPECT_NE(ItemRow(r.item), nullptr) << r.action;
  }
}

}  // namespace
