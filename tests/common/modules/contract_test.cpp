// The module contract in each library: every row's hooks, the judge items,
// and the events every row sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/modules/modules_fixture.h"
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "settings/context_test_hooks.h"

namespace modules_test {
namespace {

struct RowHooks {
  ULONGLONG privateSize;
  UcfActionHook action;
  UcfControlHook control;
  UcfEventHook event;
};

TEST(ModuleContract, EveryRowByLibrary) {
  const RowHooks ui[kUcfModuleCount] = {
      {0, NullActionHook, NullControlHook, PresetEventHook},  // window half registered by zelmui
      {0, WatermarkActionHook, NullControlHook, WatermarkEventHook},  // window half registered by zelmui
      {0, QualityActionHook, QualityControlHook, QualityEventHook},
      {0, FreeSizeActionHook, NullControlHook, FreeSizeEventHook},  // window half registered by zelmui
      {8, ChapterActionHook, NullControlHook, ChapterEventHook},  // window half registered by zelmui
      {0, NullActionHook, NullControlHook, NullEventHook},  // window half registered by zelmui
      {0, NullActionHook, NullControlHook, TtfEventHook},  // window half registered by zelmui
      {0, NullActionHook, NullControlHook, NullEventHook},  // window half registered by zelmui
      {0, LimitationActionHook, NullControlHook, LimitationEventHook},  // window half registered by zelmui
      {0, CommonActionHook, NullControlHook, CommonEventHook},  // window half registered by zelmui
  };
  const RowHooks noUi[kUcfModuleCount] = {
      {0, NullActionHook, NullControlHook, PresetEventHookNoUi},
      {0, WatermarkActionHook, NullControlHook, PresetEventHookNoUi},
      {0, QualityActionHook, NullControlHook, QualityEventHook},
      {0, FreeSizeActionHookNoUi, NullControlHook, FreeSizeEventHook},
      {8, ChapterActionHook, NullControlHook, ChapterEventHook},
      {0, NullActionHook, NullControlHook, NullEventHook},
      {0, NullActionHook, NullControlHook, TtfEventHook},
      {0, NullActionHook, NullControlHook, NullEventHook},
      {0, LimitationActionHookNoUi, NullControlHook, LimitationEventHookNoUi},
      {0, CommonActionHookNoUi, NullControlHook, CommonEventHookNoUi},
  };
  DWORD count = 0;
  const UcfModule* rows = GetUcfModuleTable(&count);
  ASSERT_EQ(count, kUcfModuleCount);
  const RowHooks* expected = WithWindows() ? ui : noUi;
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i].privateSize, expected[i].privateSize) << i;
    EXPECT_EQ(rows[i].privateData, nullptr) << i;
    EXPECT_EQ(rows[i].actionHook, expected[i].action) << i;
    EXPECT_EQ(rows[i].controlHook, expected[i].control) << i;
    EXPECT_EQ(rows[i].eventHook, expected[i].event) << i;
  }
}

class ContractTest : public ModulesTest {};

TEST_F(ContractTest, JudgeItemsOfTheTwoAnsweringRows) {
  // Count 5 with 4 built in: the selection (none) lies below the default and
  // the list is not full; the path text names no profile.
  ListKey(u"CmmCount", u"5");
  ItemSet(context_, 12, 1);
  ItemSet(context_, 411, 3);
  struct Case {
    WORD item;
    LONG value;
  };
  const Case cases[] = {{1291, 0}, {1292, 1}, {1293, 0}, {1294, WithWindows() ? 0 : 1}, {1295, 0}, {1307, 0},
                        {1308, 0}, {1403, 0}, {1404, 1}, {1405, 0},  {1419, 0}};
  for (const Case& k : cases) EXPECT_EQ(EvalUcfJudgeHook(context_, k.item), k.value) << k.item;
}

std::vector<std::pair<int, UINT>>* g_seen = nullptr;

template <int Row>
int Recording(SettingsContext*, UINT event, void*, void*) {
  if (g_seen) g_seen->push_back({Row, event});
  return 0;
}

TEST_F(ContractTest, EventsOneAndTwoReachEveryRow) {
  // The library's own rows answer neither event: the broadcast runs through.
  DWORD count = 0;
  const UcfModule* rows = GetUcfModuleTable(&count);
  for (DWORD i = 0; i < count; ++i) {
    if (!rows[i].eventHook) continue;
    EXPECT_EQ(rows[i].eventHook(context_, 1, nullptr, nullptr), 0) << i;
  }
  // Rows that answer 0 see the event in table order.
  std::vector<std::pair<int, UINT>> seen;
  g_seen = &seen;
  const UcfModule recording[3] = {{0, nullptr, nullptr, nullptr, Recording<0>},
                                  {0, nullptr, nullptr, nullptr, Recording<1>},
                                  {0, nullptr, nullptr, nullptr, Recording<2>}};
  ASSERT_EQ(zelm::test::SetContextModuleRows(context_, recording, 3), 1);
  UcfNotifyModules(context_, 1, nullptr);
  UcfNotifyModules(context_, 2, nullptr);
  g_seen = nullptr;
  const std::vector<std::pair<int, UINT>> expected = {{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace modules_test
