// The module tables, the dispatchers and their stop rule, the common
// module's windowless events and the control texts.
#include <string>
#include <vector>

#include "modules/setting_modules.h"
#include "rules_fixture.h"
#include "settings/context.h"
#include "settings/item_access.h"

namespace {

using rules_test::RulesTest;

// Each stub hook appends its own name here, so the order of entries is the order in which the
// dispatchers reached the rows. Each test clears it before it dispatches.
std::vector<std::string> g_calls;

// Answers 0, so the action dispatcher goes on to the next row.
int ActionA(SettingsContext*, WORD, void*) {
  g_calls.push_back("action A");
  return 0;
}
// Answers 1, which ends the action chain. That is why ActionC, in the row after this one, never
// shows up in g_calls.
int ActionB(SettingsContext*, WORD, void*) {
  g_calls.push_back("action B");
  return 1;
}
int EventA(SettingsContext*, UINT, void*, void*) {
  g_calls.push_back("event A");
  return 0;
}
int EventB(SettingsContext*, UINT, void*, void*) {
  g_calls.push_back("event B");
  return 1;
}
// Answers 0, which lets UcfRunControlHooks go on to ControlB.
INT_PTR ControlA(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) {
  g_calls.push_back("control A");
  return 0;
}
// Answers 7. UcfRunControlHooks is expected to return this value as its own, so the first nonzero
// answer is passed back.
INT_PTR ControlB(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) {
  g_calls.push_back("control B");
  return 7;
}
// Sits only in the last row, behind the row that answers, so its absence proves the chain stopped.
int ActionC(SettingsContext*, WORD, void*) {
  g_calls.push_back("action C");
  return 0;
}

using Calls = std::vector<std::string>;

// Checks all three library tables row by row. Every row has all three hooks and no private data,
// and only row 4 asks for 8 bytes of private size. Rows 4 and 5 carry the same event hooks in
// every table, while rows 8 and 9 switch to their NoUi hooks outside the interface table.
TEST(UcfModuleTable, RowsOfEachLibrary) {
  DWORD count = 0;
  // The table handed back is the one of the library this binary is built as, and its count must
  // match kUcfModuleCount.
  const UcfModule* rows = GetUcfModuleTable(&count);
  ASSERT_EQ(kUcfModuleCount, count);
  EXPECT_EQ(g_ucfModuleTableUi.rows, rows);  // this program is the printer-interface library
  for (const UcfModuleTable* table : {&g_ucfModuleTableUi, &g_ucfModuleTableExclusion, &g_ucfModuleTableGraphics}) {
    for (DWORD i = 0; i < table->count; ++i) {
      const UcfModule& row = table->rows[i];
      EXPECT_EQ(i == 4 ? 8u : 0u, row.privateSize) << i;
      EXPECT_EQ(nullptr, row.privateData) << i;
      EXPECT_NE(nullptr, row.actionHook) << i;
      EXPECT_NE(nullptr, row.controlHook) << i;
      EXPECT_NE(nullptr, row.eventHook) << i;
    }
    EXPECT_EQ(&ChapterEventHook, table->rows[4].eventHook);
    EXPECT_EQ(table == &g_ucfModuleTableUi ? &LimitationActionHook : &LimitationActionHookNoUi,
              table->rows[8].actionHook);
    // The printer-interface library's common row has its window half.
    EXPECT_EQ(table == &g_ucfModuleTableUi ? &CommonActionHook : &CommonActionHookNoUi, table->rows[9].actionHook);
    EXPECT_EQ(table == &g_ucfModuleTableUi ? &CommonEventHook : &CommonEventHookNoUi, table->rows[9].eventHook);
    EXPECT_EQ(&NullEventHook, table->rows[5].eventHook);
  }
  EXPECT_EQ(&NullControlHook, g_ucfModuleTableGraphics.rows[9].controlHook);
  EXPECT_EQ(&PresetEventHookNoUi, g_ucfModuleTableExclusion.rows[1].eventHook);
}

TEST_F(RulesTest, DispatchersVisitRowsInOrderUntilOneAnswers) {
  const UcfModule rows[] = {
      {0, nullptr, ActionA, ControlA, EventA},
      {0, nullptr, nullptr, nullptr, nullptr},  // passed over
      {0, nullptr, ActionB, ControlB, EventB},
      {0, nullptr, ActionC, ControlA, EventA},
  };
  // The fake rows replace the context's table. The all-null row checks that a row without hooks is
  // passed over and not called.
  ASSERT_EQ(1, zelm::test::SetContextModuleRows(ctx(), rows, 4));
  g_calls.clear();
  UcfRunActionHooks(ctx(), 327);
  UcfNotifyModules(ctx(), 26, nullptr);
  // The dialog engine's hook answers 0 and the chain goes on.
  EXPECT_EQ(7, UcfRunControlHooks(ctx(), nullptr, nullptr, 0x111, 0, 0));
  // In each dispatcher, row 0 answers 0, row 1 is skipped and row 2 answers nonzero. Row 3 is
  // therefore never reached by any of the three.
  EXPECT_EQ((Calls{"action A", "action B", "event A", "event B", "control A", "control B"}), g_calls);

  // Without module rows nothing is reached, and no answer is written.
  ASSERT_EQ(1, zelm::test::SetContextModuleRows(ctx(), nullptr, 0));
  g_calls.clear();
  ULONGLONG sizeClass = 0;
  // sizeClass staying 0 shows that the dispatcher writes nothing through the answer pointer by
  // itself; only a hook could.
  UcfNotifyModules(ctx(), 54, &sizeClass);
  UcfRunActionHooks(ctx(), 901);
  // With no rows the control dispatcher falls back to answering 0.
  EXPECT_EQ(0, UcfRunControlHooks(ctx(), nullptr, nullptr, 0x111, 0, 0));
  EXPECT_EQ(0u, sizeClass);
  EXPECT_TRUE(g_calls.empty());
}

// Runs on the fixture's own module table. Event 21 sets the answer to 1, event 30 resets an answer
// of 5 to 0, and event 54 writes 1 into a 64-bit answer.
TEST_F(RulesTest, CommonModuleEventsWithoutWindows) {
  DWORD answer = 0;
  UcfNotifyModules(ctx(), 21, &answer);
  EXPECT_EQ(1u, answer);
  answer = 5;
  UcfNotifyModules(ctx(), 30, &answer);
  EXPECT_EQ(0u, answer);
  ULONGLONG sizeClass = 0;
  UcfNotifyModules(ctx(), 54, &sizeClass);
  EXPECT_EQ(1u, sizeClass);
  // Events 4 and 5: covers items are stored by name, others kept out.
  for (UINT event : {4u, 5u}) {
    // The third field is the answer, seeded with 0. Item 996 leaves it at 0 and item 1010 turns it
    // to 1, for both events.
    ChapterItemEventArgs args{2, ItemFind(ctx(), 996), 0};
    UcfNotifyModules(ctx(), event, &args);
    EXPECT_EQ(0u, args.answer) << event;
    args = ChapterItemEventArgs{2, ItemFind(ctx(), 1010), 0};
    UcfNotifyModules(ctx(), event, &args);
    EXPECT_EQ(1u, args.answer) << event;
  }
  // Action 901 reaches the common module through the table.
  ItemSet(ctx(), 12, 4);
  // After item 12 is set to 4, action 901 leaves item 411 at 4. Judge 1404 answers 0 at that value
  // and 1 once item 411 becomes 5.
  UcfRunActionHooks(ctx(), 901);
  EXPECT_EQ(4u, ItemGet(ctx(), 411, nullptr));
  EXPECT_EQ(0, EvalUcfJudgeHook(ctx(), 1308));
  EXPECT_EQ(0, EvalUcfJudgeHook(ctx(), 1404));
  ItemSet(ctx(), 411, 5);
  EXPECT_EQ(1, EvalUcfJudgeHook(ctx(), 1404));
}

// Visits only descriptors of variant 0 that MdlFindDescriptor returns for their own item, so
// shadowed or variant descriptors are skipped.
TEST_F(RulesTest, Event32WritesTheModelDefault) {
  UseImage(img_test::ReadSample());
  int mapped = 0, plain = 0;
  for (const ItemDescriptor* d = ctx()->modelImage->header.descriptors; d; d = d->next) {
    if (d->variant != 0 || MdlFindDescriptor(d->item, ctx()) != d) continue;
    ItemRecord* record = ItemFind(ctx(), d->item);
    if (!record) continue;
    LONG modelDefault = MdlGetDefaultValue(d->item, ctx());
    // The value is seeded with -12345 so that an event that writes nothing fails the comparison.
    DevmodeItemEventArgs args{nullptr, record, -12345, 0};
    UcfNotifyModules(ctx(), 32, &args);
    // Only an item with a value map and bit 0 of its type set gets the default turned into its raw
    // value. Every other item gets the model default unchanged.
    bool isMapped = record->mapBlock && record->mapBlock->valueMap && (MdlGetItemType(d->item, ctx()) & 1);
    LONG expected =
        isMapped ? static_cast<LONG>(ItemUiToRaw(ctx(), record, static_cast<DWORD>(modelDefault))) : modelDefault;
    EXPECT_EQ(expected, args.value) << d->item;
    // Counts a mapped item only where mapping changes the number, so the raw path is shown to do
    // real work.
    if (isMapped && expected != modelDefault) ++mapped;
    if (!isMapped) ++plain;
  }
  // The sample has pick-one items whose raw values differ from their options.
  EXPECT_GT(mapped, 0);
  EXPECT_GT(plain, 0);
}

// Control 2937 gives text 7445 for 13139 and 7447 for 13137. The 0x4 state switches 13139 to 7449
// and removes its tip. An unknown value, another control or a null control gives 0.
TEST_F(RulesTest, ControlTexts) {
  ControlRecord control{};
  control.controlId = 2937;
  EXPECT_EQ(7445, GetControlValueTextId(&control, 13139));
  EXPECT_EQ(7447, GetControlValueTextId(&control, 13137));
  control.state = 0x4;  // disabled
  EXPECT_EQ(7449, GetControlValueTextId(&control, 13139));
  EXPECT_EQ(0, GetControlValueTipId(&control, 13139));
  EXPECT_EQ(0, GetControlValueTextId(&control, 13141));
  control.controlId = 2938;
  EXPECT_EQ(0, GetControlValueTextId(&control, 13139));
  EXPECT_EQ(0, GetControlValueTextId(nullptr, 13139));

  // LookupControlTextId stores its result in the work area as well. 2004 answers 0 and also clears
  // the 13187 stored here, while 2002 answers 65535.
  EXPECT_EQ(13187, LookupControlTextId(ctx(), 2003));
  EXPECT_EQ(13187, ctx()->workArea->controlTextId);
  EXPECT_EQ(65535, LookupControlTextId(ctx(), 2002));
  EXPECT_EQ(13196, LookupControlTextId(ctx(), 2803));
  EXPECT_EQ(0, LookupControlTextId(ctx(), 2004));
  EXPECT_EQ(0, ctx()->workArea->controlTextId);
  // Feature 1 answers 0 with this context.
  EXPECT_EQ(0, FetchServerConfigByFeature(1, ctx()));
}

}  // namespace
