// Consistency of the model database's item, page, control, identifier, symbol,
// message, profile and resolution tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "expected_pages.h"
#include "model/model_db.h"
#include "model/model_lookup.h"

namespace {

// Linear search of the item table by number; null when absent, so tests that dereference the
// result assume the item exists.
const ItemDbRecord* ItemRow(ULONG_PTR number) {
  for (const ItemDbRecord& row : g_itemRows) {
    if (row.itemNumber == number) return &row;
  }
  return nullptr;
}

// The rows of one map section, from the start up to (not including) its end row.
std::vector<ValueMapRow> MapSection(const ValueMapRow* map, int section) {
  std::vector<ValueMapRow> rows;
  // Rows with shown == 0 end a section; counting them, the loop skips earlier sections and stops
  // at the wanted section's end row, which is not returned. For section 1 it passes the rows and
  // end row of section 0, then collects rows until the second end row.
  for (int s = 0; map; ++map) {
    if (map->shown == 0) {
      if (s++ == section) break;
      continue;
    }
    if (s == section) rows.push_back(*map);
  }
  return rows;
}

// Null-safe conversion so that names can be compared with EXPECT_EQ.
std::u16string Wide(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// The template context is one shared instance: a second call returns the same pointer, handles and
// per-use pointers are unset, and the item area block starts all zero across kItemAreasSize bytes.
TEST(ModelDatabase, TemplateContextReachesEveryTable) {
  const SettingsContext* t = GetTemplateContext();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, GetTemplateContext());
  EXPECT_EQ(t->printerHandle, nullptr);
  EXPECT_EQ(t->queryHandle, nullptr);
  EXPECT_EQ(t->currentPage, 0u);
  ASSERT_NE(t->items, nullptr);
  EXPECT_EQ(t->items->count, 1989);
  EXPECT_EQ(t->items->dbRows, g_itemRows);
  EXPECT_EQ(t->pages->count, 79);
  EXPECT_EQ(t->identifiers->count, 1879);
  EXPECT_EQ(t->valueNames->count, 2992);
  EXPECT_EQ(t->resourceNames->count, 1472);
  EXPECT_EQ(t->messages->count, 48);
  EXPECT_EQ(t->profile, &g_modelProfile);
  EXPECT_EQ(t->modelImage, nullptr);
  EXPECT_EQ(t->workArea, nullptr);
  EXPECT_EQ(t->resourceDll, nullptr);
  EXPECT_EQ(t->secondResourceDll, nullptr);
  ASSERT_NE(t->itemAreas, nullptr);
  const BYTE* areas = reinterpret_cast<const BYTE*>(t->itemAreas);
  EXPECT_TRUE(std::all_of(areas, areas + kItemAreasSize, [](BYTE b) { return b == 0; }));
}

TEST(ModelDatabase, ItemNumbersStandAtTheirPositions) {
  // 1-1555 at positions 1-1555, 10001-10434 at 1556-1989 (counted from 1).
  for (int pos = 1; pos <= kItemCount; ++pos) {
    // With the break at 1555, position 1556 expects 10001 and position 1989 expects 10434.
    ULONG_PTR expected = pos <= kItemBreak ? pos : 10000 + (pos - kItemBreak);
    ASSERT_EQ(g_itemRows[pos - 1].itemNumber, expected) << "position " << pos;
  }
  EXPECT_EQ(g_itemRows[kItemCount - 1].itemNumber, 10434u);
}

// Tallies each row's storage word by area, bit or typed storage, group flags and kind, and counts
// the optional fields; the totals fix the table's shape, so any added, removed or altered row
// changes a count.
TEST(ModelDatabase, ItemStorageMatchesTheCatalogueSummary) {
  std::map<UINT, int> areaCount, typeCount, groupCount, kindCount;
  int bits = 0, sections = 0, unnamed = 0, special = 0, maps = 0;
  for (const ItemDbRecord& row : g_itemRows) {
    UINT area = StorageArea(row.storage);
    ASSERT_GE(area, 1u) << row.itemNumber;
    ++areaCount[area];
    if (StorageIsBit(row.storage)) {
      ++bits;
    } else {
      ++typeCount[StorageType(row.storage)];
    }
    // Bits 16-23 of the storage word must be clear in every row.
    EXPECT_EQ((row.storage >> 16) & 0xFF, 0u) << row.itemNumber;
    ++groupCount[static_cast<UINT>(row.groupFlags)];
    ++kindCount[static_cast<UINT>(row.storageKind)];
    sections += row.section != nullptr;
    unnamed += row.name == nullptr;
    special += row.specialCode != 0;
    maps += row.valueMap != nullptr;
  }
  EXPECT_EQ(areaCount[1], 722);
  EXPECT_EQ(areaCount[2], 525);
  EXPECT_EQ(areaCount[3], 742);
  EXPECT_EQ(bits, 1373);
  EXPECT_EQ((std::map<UINT, int>{{1, 35}, {2, 61}, {3, 1}, {4, 150}, {5, 155}, {6, 136}, {10, 76}, {11, 2}}),
            typeCount);
  EXPECT_EQ((std::map<UINT, int>{{0, 1836}, {4, 99}, {16, 28}, {64, 25}, {68, 1}}), groupCount);
  // Item 118 is the single row counted under group flags 68 above.
  EXPECT_EQ(ItemRow(118)->groupFlags, 68u);
  EXPECT_EQ(sections, 85);
  EXPECT_EQ(unnamed, 223);
  EXPECT_EQ(special, 12);
  EXPECT_EQ(maps, kValueMapCount);
  // Each row's kind must be 0, 1 or 2, since these three counts together must cover every item.
  EXPECT_EQ(kindCount[0] + kindCount[1] + kindCount[2], kItemCount);
  // These ranges hold 211 + 12 = 223 items, the same as the unnamed total, so they account for
  // every unnamed row.
  for (ULONG_PTR n = 704; n <= 914; ++n) EXPECT_EQ(ItemRow(n)->name, nullptr) << n;
  for (ULONG_PTR n = 1544; n <= 1555; ++n) EXPECT_EQ(ItemRow(n)->name, nullptr) << n;
}

// Exactly these twelve items carry a special code; comparing whole maps also rejects any extra
// item.
TEST(ModelDatabase, SpecialCodes) {
  const std::map<ULONG_PTR, ULONG_PTR> expected = {{1, 3},  {69, 11}, {96, 9},  {97, 10},  {98, 2},  {99, 2},
                                                   {111, 13}, {210, 1}, {697, 5}, {992, 6}, {993, 7}, {1251, 12}};
  std::map<ULONG_PTR, ULONG_PTR> found;
  for (const ItemDbRecord& row : g_itemRows) {
    if (row.specialCode) found[row.itemNumber] = row.specialCode;
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(Wide(ItemRow(1)->name), u"dmDeviceName");
  EXPECT_EQ(Wide(ItemRow(1251)->name), u"wdmDitherFileName");
}

// An area's extent is the largest offset plus size of any field in it, e.g. area 1 reaches byte
// 1236; the three extents must sum to kItemAreasSize.
TEST(ModelDatabase, AreaExtents) {
  UINT extent[4] = {};
  for (const ItemDbRecord& row : g_itemRows) {
    UINT area = StorageArea(row.storage);
    extent[area] = std::max(extent[area], static_cast<UINT>(row.offset) + StorageSize(row.storage));
  }
  EXPECT_EQ(extent[1], 1236u);
  EXPECT_EQ(extent[2], 5264u);
  EXPECT_EQ(extent[3], 3580u);
  EXPECT_EQ(extent[1] + extent[2] + extent[3], kItemAreasSize);
}

// Fields are half-open byte ranges [begin, end); bit items sharing one word are entered once, so
// only distinct storage counts as a conflict.
TEST(ModelDatabase, FieldsDoNotOverlapWithinAnArea) {
  struct Field {
    UINT begin, end;
    ULONG_PTR item;
    bool bitWord;
  };
  std::map<UINT, std::vector<Field>> byArea;
  std::map<std::pair<UINT, UINT>, UINT> bitWordSize;  // (area, offset) -> word size
  for (const ItemDbRecord& row : g_itemRows) {
    UINT area = StorageArea(row.storage), begin = static_cast<UINT>(row.offset), size = StorageSize(row.storage);
    ASSERT_GT(size, 0u) << row.itemNumber;
    if (StorageIsBit(row.storage)) {
      // The bit index is the type minus ITEM_TYPE_BIT_FIRST; a 4-byte word allows indexes 0 to 31.
      UINT bit = StorageType(row.storage) - ITEM_TYPE_BIT_FIRST;
      EXPECT_LT(bit, 8 * size) << "bit index beyond its word, item " << row.itemNumber;
      // The first bit item at an (area, offset) fixes that word's size; every later bit item there
      // must agree.
      auto [it, fresh] = bitWordSize.emplace(std::make_pair(area, begin), size);
      EXPECT_EQ(it->second, size) << "bit word of two sizes at item " << row.itemNumber;
      if (!fresh) continue;  // a bit word counts once, whole
      byArea[area].push_back({begin, begin + size, row.itemNumber, true});
    } else {
      byArea[area].push_back({begin, begin + size, row.itemNumber, false});
    }
  }
  std::vector<std::pair<ULONG_PTR, ULONG_PTR>> overlaps;
  for (auto& [area, fields] : byArea) {
    // After sorting by start, each field is compared only with the following fields until one
    // starts at or past its end; sorting guarantees no field further on can overlap it.
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < fields.size(); ++i) {
      for (size_t j = i + 1; j < fields.size() && fields[j].begin < fields[i].end; ++j) {
        overlaps.emplace_back(fields[i].item, fields[j].item);
      }
    }
  }
  // The one shared byte: the tiling bit 940 lives in the position byte of item 939.
  ASSERT_EQ(overlaps.size(), 1u);
  std::set<ULONG_PTR> pair = {overlaps[0].first, overlaps[0].second};
  EXPECT_EQ(pair, (std::set<ULONG_PTR>{939, 940}));
}

// Item 704 is 4 bytes at offset 224; items 705-722 are single bytes from 1218, so item 722 sits at
// byte 1235.
TEST(ModelDatabase, StateFlagItemsSitAtTheEndOfTheDeviceMode) {
  const ItemDbRecord* first = ItemRow(704);
  EXPECT_EQ(first->offset, 224u);
  EXPECT_EQ(StorageSize(first->storage), 4u);
  for (ULONG_PTR n = 705; n <= 722; ++n) {
    const ItemDbRecord* row = ItemRow(n);
    EXPECT_EQ(row->offset, 1218 + (n - 705)) << n;
    EXPECT_EQ(StorageSize(row->storage), 1u) << n;
    EXPECT_EQ(StorageArea(row->storage), ITEM_AREA_DEVMODE) << n;
  }
  // Derived items: six 32-bit words of area 3, 32 bits a word in bit order;
  // 48 of them carry the identifier through which the model names them.
  int named = 0;
  for (ULONG_PTR n = 723; n <= 914; ++n) {
    const ItemDbRecord* row = ItemRow(n);
    // Items 723-914 are 192 bits, six words of 32; item 760, for example, has k 37, so offset 4 *
    // (37 / 32) = 4 and bit 37 % 32 = 5.
    UINT k = static_cast<UINT>(n - 723);
    EXPECT_EQ(StorageArea(row->storage), ITEM_AREA_WORK) << n;
    EXPECT_EQ(row->offset, 4 * (k / 32)) << n;
    EXPECT_EQ(StorageSize(row->storage), 4u) << n;
    EXPECT_EQ(StorageType(row->storage), ITEM_TYPE_BIT_FIRST + k % 32) << n;
    named += row->identifier != 0;
    // The rows the model can name are not stored by name; the others carry kind 1.
    EXPECT_EQ(row->storageKind, row->identifier ? 0u : 1u) << n;
  }
  EXPECT_EQ(named, 48);
}

// Each distinct map is walked once: items 92, 94, 120 and 121 have two sections, every other item
// one. Raw values must not decrease within a section, and each section closes with a row where
// shown and raw are 0. The total of rows, end rows included, must equal kValueMapRowCount.
TEST(ModelDatabase, ValueMapsAreSectionedAscendingAndEnded) {
  int rows = 0;
  std::set<const ValueMapRow*> seen;  // an item may share another's map
  for (const ItemDbRecord& row : g_itemRows) {
    if (!row.valueMap || !seen.insert(row.valueMap).second) continue;
    ULONG_PTR n = row.itemNumber;
    int sections = (n == 92 || n == 94 || n == 120 || n == 121) ? 2 : 1;
    const ValueMapRow* p = row.valueMap;
    for (int s = 0; s < sections; ++s) {
      LONG last = -1;
      // last starts at -1, so any first raw value below -1 fails the ordering check.
      for (; p->shown != 0; ++p, ++rows) {
        EXPECT_GE(p->raw, last) << "item " << n;
        last = p->raw;
      }
      EXPECT_EQ(p->raw, 0) << "end row of item " << n;
      ++p, ++rows;
    }
    ASSERT_LE(p, g_valueMapRows + kValueMapRowCount);
  }
  EXPECT_EQ(rows, kValueMapRowCount);
  // Item 928 keeps its eight identical rows.
  std::vector<ValueMapRow> m928 = MapSection(ItemRow(928)->valueMap, 0);
  ASSERT_EQ(m928.size(), 8u);
  for (const ValueMapRow& r : m928) EXPECT_TRUE(r.raw == 0 && r.shown == 6137);
}

TEST(ModelDatabase, ValueMapSpotChecks) {
  // Gives the shown value for a raw value in one section, or -1 when the raw value is absent;
  // kValueNotOffered marks a value that is present but not offered.
  auto shownOf = [](ULONG_PTR item, LONG raw, int section) -> int {
    for (const ValueMapRow& r : MapSection(ItemRow(item)->valueMap, section)) {
      if (r.raw == raw) return r.shown;
    }
    return -1;
  };
  EXPECT_EQ(shownOf(8, 2, 0), kValueNotOffered);  // exists, not offered
  EXPECT_EQ(shownOf(8, 256, 0), 751);
  EXPECT_EQ(shownOf(8, 600, 0), -1);
  EXPECT_EQ(shownOf(7, 1, 0), 2026);
  EXPECT_EQ(shownOf(7, 2, 0), 2027);
  EXPECT_EQ(shownOf(94, 1, 0), 6329);
  EXPECT_EQ(shownOf(94, 1, 1), 6343);  // landscape section
  EXPECT_EQ(shownOf(121, 34, 1), 6377);
  EXPECT_EQ(shownOf(120, 65, 1), kValueNotOffered);
  // Item 92's two sections must have the same number of rows.
  EXPECT_EQ(MapSection(ItemRow(92)->valueMap, 1).size(), MapSection(ItemRow(92)->valueMap, 0).size());
}

// 1879 distinct identifiers whose smallest is 1 and largest is 1879 means each number in that
// range appears; names must be distinct too, and any item an identifier names must exist.
TEST(ModelDatabase, IdentifiersAreUniqueAndBindBackToTheirItems) {
  std::set<WORD> ids;
  std::set<std::string> names;
  for (const IdentifierRecord& r : g_identifierRows) {
    ids.insert(r.identifier);
    names.insert(r.name);
    if (r.item) {
      ASSERT_NE(ItemRow(r.item), nullptr) << r.name;
    }
  }
  EXPECT_EQ(ids.size(), 1879u);
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 1879);
  EXPECT_EQ(names.size(), 1879u);
  // Table order is not identifier order: the nine buttons come last.
  EXPECT_EQ(g_identifierRows[0].identifier, 10);
  EXPECT_STREQ(g_identifierRows[kIdentifierCount - 1].name, "IDHELPBUTTON");

  // The binding must hold in both directions: the identifier an item carries must name that same
  // item.
  for (const ItemDbRecord& row : g_itemRows) {
    if (!row.identifier) continue;
    const IdentifierRecord* id = IdentifierFind(static_cast<WORD>(row.identifier));
    ASSERT_NE(id, nullptr) << row.itemNumber;
    EXPECT_EQ(id->item, row.itemNumber) << id->name;
  }
}

// Each page owns the next slice of the control table, so its controls pointer equals the table
// start plus the counts of all earlier pages. Per-page kind counts are formatted as "NxKIND" in
// ascending kind order, the std::map order, and compared with the expected summary text.
TEST(ModelDatabase, PagesMatchTheirSummaryAndControlsBindToItems) {
  ASSERT_EQ(std::size(kExpectedPageKinds), size_t(kPageCount));
  std::map<WORD, int> kindTotals;
  int controls = 0, withData = 0;
  for (int p = 0; p < kPageCount; ++p) {
    const PageRecord& page = g_pageRows[p];
    const ExpectedPageKinds& want = kExpectedPageKinds[p];
    EXPECT_EQ(page.pageId, want.pageId);
    ASSERT_EQ(page.controlCount, want.controlCount) << page.name;
    EXPECT_EQ(page.controls, g_controlRows + controls) << page.name;
    const IdentifierRecord* pid = IdentifierFind(page.identifier);
    ASSERT_NE(pid, nullptr);
    EXPECT_STREQ(pid->name, page.name);
    EXPECT_EQ(page.window, nullptr);
    EXPECT_EQ(page.ended, 0u);

    std::map<WORD, int> kinds;
    for (WORD c = 0; c < page.controlCount; ++c) {
      const ControlRecord& ctl = page.controls[c];
      ++kinds[ctl.kind];
      ++kindTotals[ctl.kind];
      const IdentifierRecord* id = IdentifierFind(ctl.identifier);
      ASSERT_NE(id, nullptr) << page.name << " control " << ctl.controlId;
      // Where both exist, the control's item and its identifier's item agree.
      if (ctl.itemNumber && id->item) {
        EXPECT_EQ(ctl.itemNumber, id->item) << id->name;
      }
      // A control has an item exactly when its identifier has one.
      EXPECT_EQ(ctl.itemNumber != 0, id->item != 0) << id->name;
      if (ctl.itemNumber) {
        EXPECT_NE(ItemRow(ctl.itemNumber), nullptr) << id->name;
      }
      // The kind data pointer is present exactly when the kControlHasKindData bit is set.
      bool data = (ctl.flags & kControlHasKindData) != 0;
      withData += data;
      EXPECT_EQ(data, ctl.kindData != nullptr) << id->name;
      // Every control's runtime fields must start cleared.
      EXPECT_EQ(ctl.textControlId, 0);
      EXPECT_EQ(ctl.optionNode, nullptr);
      EXPECT_EQ(ctl.savedWindowProc, 0);
      EXPECT_EQ(ctl.state, 0);
      EXPECT_EQ(ctl.window, nullptr);
      EXPECT_EQ(ctl.lockBits, 0u);
      EXPECT_EQ(ctl.lockWord, 0);
      EXPECT_EQ(ctl.lockItem, 0);
    }
    std::string got;
    for (auto [kind, n] : kinds) got += (got.empty() ? "" : " ") + std::to_string(n) + "x" + std::to_string(kind);
    EXPECT_EQ(got, want.kinds) << page.name;
    controls += page.controlCount;
  }
  EXPECT_EQ(controls, kControlCount);
  EXPECT_EQ(withData, 31);
  EXPECT_EQ(kindTotals, (std::map<WORD, int>{{1, 361}, {2, 125}, {4, 39}, {21, 308}, {22, 141}, {23, 21},
                                             {41, 94}, {42, 6}, {43, 6}, {47, 27}, {48, 101}, {49, 1},
                                             {50, 2}, {61, 95}, {63, 45}, {81, 5}, {82, 4}, {84, 14},
                                             {105, 2}}));
}

TEST(ModelDatabase, ControlItemsAboveTheBreakAreItemNumbers) {
  // Nineteen controls show items above 10000, the two authentication mode
  // boxes, nine of the lock dialog's boxes and its resolution combo among
  // them; they hold the number, not a row address.
  std::set<ULONG_PTR> high;
  for (const ControlRecord& c : g_controlRows) {
    // The set holds 18 distinct numbers while the count below is 19, so one of these items is
    // shown by two controls.
    if (c.itemNumber > 10000) high.insert(c.itemNumber);
  }
  EXPECT_EQ(high, (std::set<ULONG_PTR>{10001, 10002, 10003, 10012, 10271, 10272, 10354, 10355, 10418, 10419, 10420,
                                       10421, 10422, 10423, 10424, 10425, 10426, 10434}));
  int count = 0;
  for (const ControlRecord& c : g_controlRows) count += c.itemNumber > 10000;
  EXPECT_EQ(count, 19);
}

// Every symbol's owner must be a known identifier; tied rows must name an existing item, and
// untied rows carry item 0, resource rows also second value 0.
TEST(ModelDatabase, SymbolTables) {
  int tiedValues = 0, freeValues = 0;
  for (const SymbolRecord& r : g_valueNameRows) {
    ASSERT_NE(IdentifierFind(r.owner), nullptr) << r.name;
    if (r.tied) {
      ++tiedValues;
      ASSERT_NE(ItemRow(r.item), nullptr) << r.name;
    } else {
      ++freeValues;
      EXPECT_EQ(r.item, 0) << r.name;
    }
  }
  EXPECT_EQ(tiedValues + freeValues, kValueNameCount);
  for (const SymbolRecord& r : g_resourceNameRows) {
    ASSERT_NE(IdentifierFind(r.owner), nullptr) << r.name;
    // A resource row either stands for an item value or belongs to its control alone.
    if (r.tied) {
      ASSERT_NE(ItemRow(r.item), nullptr) << r.name;
    } else {
      EXPECT_EQ(r.item, 0) << r.name;
      EXPECT_EQ(r.secondValue, 0) << r.name;
    }
  }
  // The value-name row's second value is its position in its group unless given.
  const SymbolRecord* off = SymbolFindByName("ZDMJOBBINDER_OFF");
  // The checks below read the rows after the found one, off[1] and off[6], as members of the same
  // group, so they rely on the group's rows being consecutive.
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off[1].secondValue, 1);
  EXPECT_STREQ(off[6].name, "ZDMJOBBINDER_MORVANE2");
  EXPECT_EQ(off[6].secondValue, 6);
}

// Messages take identifiers 416 onward in table order, each with caption 0 and an identifier of
// the same name that is bound to no item.
TEST(ModelDatabase, Messages) {
  for (int i = 0; i < kMessageCount; ++i) {
    const MessageRecord& m = g_messageRows[i];
    EXPECT_EQ(m.id, 416 + i);
    EXPECT_EQ(m.captionId, 0);
    const IdentifierRecord* id = IdentifierFind(m.id);
    ASSERT_NE(id, nullptr);
    EXPECT_STREQ(id->name, m.name);
    EXPECT_EQ(id->item, 0);
  }
  EXPECT_EQ(g_messageRows[0].stringId, 235);
  EXPECT_EQ(g_messageRows[47].stringId, 10019);
}

// Checks every profile field against a fixed value, and checks that the variant list is the global
// list with a single row.
TEST(ModelDatabase, ProfileAndDriverVariants) {
  const ModelProfile& p = g_modelProfile;
  EXPECT_EQ(p.specVersion, 1025u);
  EXPECT_EQ(p.driverVersion, 1024u);
  EXPECT_EQ(Wide(p.settingsIniName), u"zelmcfg.ini");
  EXPECT_EQ(Wide(p.outputLibraryName), u"zelmspl.DLL");
  EXPECT_EQ(p.defaultFields, 32515u);
  EXPECT_EQ(Wide(p.defaultFormName), u"A4");
  EXPECT_EQ(p.privateTag, 0x76697270u);
  EXPECT_EQ(p.devmodeVersion, 322u);
  EXPECT_EQ(p.modelCode, 165u);
  EXPECT_EQ(Wide(p.fallbackDriverName), u"JP");
  EXPECT_EQ(Wide(p.slot50), u"");
  EXPECT_EQ(Wide(p.driverVersionText), u"9.00");
  EXPECT_EQ(p.freeSizeWidthMin, 4724u);
  EXPECT_EQ(p.freeSizeWidthMax, 14412u);
  EXPECT_EQ(p.freeSizeLengthMin, 6600u);
  EXPECT_EQ(p.freeSizeLengthMax, 21636u);
  EXPECT_EQ(Wide(p.installIniName), u"zelminst.INI");
  ASSERT_EQ(p.driverVariants, &g_driverVariantList);
  ASSERT_EQ(p.driverVariants->count, 1);
  EXPECT_EQ(Wide(p.driverVariants->rows[0].name), u"ZELM Printer Driver");
  EXPECT_EQ(p.driverVariants->rows[0].flags, 1u);
}

// The last row is the end marker with id 0; each row before it must have a nonzero id and equal
// horizontal and vertical dpi, with 15 distinct ids among them.
TEST(ModelDatabase, Resolutions) {
  EXPECT_EQ(g_resolutionRows[0].id, 6);
  EXPECT_EQ(g_resolutionRows[0].xDpi, 200);
  EXPECT_EQ(g_resolutionRows[14].id, 20);
  const ResolutionRow& end = g_resolutionRows[kResolutionRowCount - 1];
  EXPECT_EQ(end.id, 0);
  std::set<WORD> ids;
  for (int i = 0; i < kResolutionRowCount - 1; ++i) {
    EXPECT_NE(g_resolutionRows[i].id, 0);
    EXPECT_EQ(g_resolutionRows[i].xDpi, g_resolutionRows[i].yDpi);
    ids.insert(g_resolutionRows[i].id);
  }
  EXPECT_EQ(ids.size(), 15u);
}

// The lock dialog's boxes name the lock bits they set; its resolution combo
// names the locked resolution.
TEST(ModelDatabase, LockDialogControlsBindTheLockBits) {
  struct Binding {
    WORD controlId;
    ULONG_PTR item;
  };
  // Each lock dialog control paired with the item it must show; 3148, the resolution combo, is the
  // only pair whose item is not bit storage, as the last check expects.
  const Binding bindings[] = {{3141, 10419}, {3143, 10424}, {3145, 10420}, {3147, 10425}, {3148, 10434},
                              {3149, 10421}, {3151, 10422}, {3152, 10423}, {3153, 10426}, {3156, 10418}};
  const PageRecord* page = nullptr;
  for (const PageRecord& row : g_pageRows)
    if (row.pageId == 4031) page = &row;
  ASSERT_NE(page, nullptr);
  for (const Binding& b : bindings) {
    const ControlRecord* control = nullptr;
    for (WORD c = 0; c < page->controlCount; ++c)
      if (page->controls[c].controlId == b.controlId) control = &page->controls[c];
    ASSERT_NE(control, nullptr) << b.controlId;
    EXPECT_EQ(control->itemNumber, b.item) << b.controlId;
    const IdentifierRecord* id = IdentifierFind(control->identifier);
    ASSERT_NE(id, nullptr) << b.controlId;
    EXPECT_EQ(id->item, b.item) << id->name;
    // The boxes bind lock bits; the resolution combo the locked resolution.
    EXPECT_EQ(StorageIsBit(ItemRow(b.item)->storage), b.controlId != 3148) << id->name;
  }
}

}  // namespace
