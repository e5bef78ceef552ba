// Installed options and the tray-slot table.
#include <gtest/gtest.h>

#include <set>

#include "common/items/items_fixture.h"
#include "modules/option_table.h"
#include "settings/private_fields.h"

namespace items_test {
namespace {

LONG Shown(SettingsContext* c, WORD item) { return static_cast<LONG>(ItemGetUi(c, item, nullptr)); }

TEST(TraySlots, TableIsConsistent) {
  std::set<WORD> values;
  for (int i = 0; i < kTraySlotCount; ++i) {
    const TraySlotRecord& row = g_traySlotRows[i];
    EXPECT_NE(row.trayValue, 0) << i;
    EXPECT_TRUE(values.insert(row.trayValue).second) << row.trayValue;
    EXPECT_NE(row.nameString, 0) << i;
    // Only the two high trays lie beyond the per-tray items.
    if (row.slot >= 32) {
      EXPECT_TRUE(row.trayValue == 13551 || row.trayValue == 13552) << row.trayValue;
    }
  }
  EXPECT_EQ(g_traySlotRows[kTraySlotCount].trayValue, 0);
  EXPECT_EQ(g_traySlotRows[kTraySlotCount].nameString, 0);
  EXPECT_EQ(g_traySlotRows[0].slot, 0u);
}

TEST(TraySlots, Lookups) {
  struct Case {
    LONG tray;
    DWORD slot;
    WORD name;
  };
  const Case cases[] = {{9999, 0, 0}, {7, 25, 7}, {800, 25, 800}, {13551, 286, 13551}, {2, 0, 13445}, {0, 0, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(TraySlotFind(k.tray), k.slot) << k.tray;
    EXPECT_EQ(TraySlotRow(k.tray)->nameString, k.name) << k.tray;
  }
  EXPECT_EQ(TraySlotItem(kItemTrayLockBase, 3), 10242);
  EXPECT_EQ(TraySlotItem(kItemTrayLockBase, 31), 10270);
  // A slot above 31 has no per-tray item.
  EXPECT_EQ(TraySlotItem(kItemTrayLockBase, 286), 0);
  EXPECT_EQ(TraySlotItem(kItemTrayFieldBase, 32), 0);
}

TEST_F(ItemsTest, OptionToggles) {
  SettingsContext* c = ctx();
  EXPECT_EQ(OptionFind(0, 0), nullptr);
  EXPECT_EQ(OptionFind(1, 0), nullptr);
  const OptionRow* memory = OptionFind(613, 0);
  ASSERT_NE(memory, nullptr);
  ItemSetUi(c, 10013, 181);
  ItemSetUi(c, 10012, 613);
  ASSERT_EQ(OptionIsOn(c, memory), 1);
  OptionToggle(c, memory);
  EXPECT_EQ(Shown(c, 10013), 1);
  // 32 is no shown value of zdmPrinterMemory: it lands as the raw value.
  EXPECT_EQ(ItemGet(c, 10012, nullptr), 32u);
  EXPECT_EQ(OptionIsOn(c, memory), 0);
  OptionToggle(c, memory);
  EXPECT_EQ(OptionIsOn(c, memory), 1);

  const OptionRow* punch = OptionFind(860, 0);
  ASSERT_NE(punch, nullptr);
  ItemSetUi(c, 10072, 0);
  ItemSetUi(c, 10291, 1);
  OptionToggle(c, punch);
  EXPECT_EQ(Shown(c, 10072), 1);
  EXPECT_EQ(Shown(c, 10291), 0);
  OptionToggle(c, punch);
  EXPECT_EQ(Shown(c, 10072), 0);
  EXPECT_EQ(Shown(c, 10291), 1);
}

TEST_F(ItemsTest, OptionDependenciesOfThisModelChangeNothing) {
  SettingsContext* c = ctx();
  // Every option on: the members 13184, 13183 and 1 have no rows, so no
  // requirement can be met, and none is fixed either.
  for (const OptionRow* row = GetOptionTable(0); row->optionId; ++row) {
    ItemSetUi(c, static_cast<WORD>(row->item), static_cast<ULONGLONG>(row->value));
    if (row->secondItem) ItemSetUi(c, static_cast<WORD>(row->secondItem), static_cast<ULONGLONG>(row->secondValue));
  }
  ItemAreas before = *c->itemAreas;
  for (const OptionRow* row = GetOptionTable(0); row->optionId; ++row) {
    EXPECT_EQ(OptionResolveDependencies(c, row), 0) << row->optionId;
  }
  // 13226 has a one-member list: no second member is read past its end.
  EXPECT_EQ(OptionResolveDependencies(c, OptionFind(13226, 0)), 0);
  EXPECT_EQ(memcmp(&before, c->itemAreas, sizeof before), 0);
}

}  // namespace
}  // namespace items_test
