// The command list of a handle: one line per command in slot order, the
// alias of slot 61, value matching against the slots, model-framed lines
// and the FORCEFEED line.
#include <set>

#include "settings/allowed_values_test_hooks.h"
#include "exclusion/exc_values.h"
#include "exclusion_fixture.h"
#include "settings/derived_items.h"

namespace exc_test {
namespace {

using ListTest = ExclusionTest;

TEST_F(ListTest, SlotSixtyOneIsWrittenAsCollateOnce) {
  EXPECT_EQ(List(), std::string(1, '\0'));
  Slot(61, 1);
  handle_->values[119 - 1] = 1;  // slot 119's value, not present
  EXPECT_EQ(List(), Line("COLLATE", "SORT") + '\0');
  Slot(119, 4);
  EXPECT_EQ(List(), Line("COLLATE", "SHIFT") + '\0');
  // Slot 61 off: only the off entry agrees with it.
  Slot(61, 0);
  EXPECT_EQ(List(), Line("COLLATE", "OFF") + '\0');
}

TEST_F(ListTest, ValuesAgreeWithTheSlotsTheirExtraListsName) {
  // STAPLE: every value but OFF wants slot 63 at 1.
  Slot(63, 1);
  Slot(121, 34);
  EXPECT_EQ(List(), Line("STAPLE", "LEFTTOPSLANT") + '\0');
  Slot(121, 999);  // in no value row; OFF wants 63 at 0
  EXPECT_EQ(List(), std::string(1, '\0'));
  Slot(63, 0);
  EXPECT_EQ(List(), Line("STAPLE", "OFF") + '\0');
  // Several commands in slot order, printer-value commands left out.
  ClearSlots();
  Slot(58, 1);
  Slot(13, 3);
  Slot(7, 2);
  EXPECT_EQ(List(), Line("APLPAGELAYOUT", "LANDSCAPE") + Line("TRAY", "TRAY2") + Line("DUPLEX", "ON") + '\0');
}

TEST_F(ListTest, ModelDescribedCommandsAreFramedByTheirOptionCommandStrings) {
  Slot(12, 3);
  Slot(90, 150);
  EXPECT_EQ(List(), "@PJL SET COPIES = 3 \r\n@PJL SET PAPERSCALEH = 150 \r\n" + std::string(1, '\0'));
  // The descriptor of item 12 with sub-id 2 is framed QTY.
  const ItemDescriptor* qty = ExcFindDescriptor(context_, 12, 2);
  ASSERT_NE(qty, nullptr);
  ASSERT_NE(qty->commands, nullptr);
  EXPECT_STREQ(qty->commands->first, "@PJL SET QTY = ");
  EXPECT_EQ(ExcFindDescriptor(context_, 12, 0)->variant, 0);
  EXPECT_STREQ(ExcFindDescriptor(context_, 12, 0)->commands->first, "@PJL SET COPIES = ");
  EXPECT_NE(ExcFindDescriptor(context_, 12, 7), nullptr);  // no such variant: the item's first
  EXPECT_EQ(ExcFindDescriptor(context_, 0, 0), nullptr);
}

TEST_F(ListTest, ForceFeedFollowsTheBindingEdgeWhileTheBaseHasTheLine) {
  TextBuffer buffer;
  ASSERT_EQ(0, TextBufferInit(&buffer));
  // No staple or punch slot: nothing.
  SetBase(Line("FORCEFEED", "ALL"));
  EXPECT_EQ(1, ExcForceFeedLine(&buffer, handle_, nullptr, 1));
  EXPECT_EQ(buffer.length, 0);
  Slot(63, 1);
  SetItem(63, 1);
  std::set<std::string> seen;
  for (int staple : {33, 34, 49, 65, 66, 68}) {
    SetItem(121, staple);
    for (int orientation : {1, 2}) {
      SetItem(7, orientation);
      std::string expected = IsBindingEdge1(context_) ? "SEF" : IsBindingEdge2(context_) ? "LEF" : "ALL";
      seen.insert(expected);
      TextBufferCut(&buffer, 0);
      ASSERT_EQ(0, ExcAppendSetLine(&buffer, "TRAY", "TRAY1"));
      ASSERT_EQ(0, TextBufferAppend(&buffer, "", 1));
      EXPECT_EQ(1, ExcForceFeedLine(&buffer, handle_, nullptr, 1));
      // The line goes before the list's NUL.
      EXPECT_EQ(std::string(buffer.data, buffer.length), Line("TRAY", "TRAY1") + Line("FORCEFEED", expected) + '\0');
    }
  }
  EXPECT_FALSE(seen.empty());
  // Without a FORCEFEED line in the base: nothing.
  SetBase(Line("TRAY", "TRAY1"));
  TextBufferCut(&buffer, 0);
  EXPECT_EQ(1, ExcForceFeedLine(&buffer, handle_, nullptr, 1));
  EXPECT_EQ(buffer.length, 0);
  TextBufferFree(&buffer);
}

TEST_F(ListTest, AnIssuedForceFeedReportsTheValueTheBaseKeeps) {
  Slot(62, 1);
  SetBase(Line("TRAY", "TRAY1") + Line("FORCEFEED", "LEF"));
  TextBuffer buffer;
  ASSERT_EQ(0, TextBufferInit(&buffer));
  EXPECT_EQ(0, ExcForceFeedLine(&buffer, handle_, Line("FORCEFEED", "LEF").c_str(), 0));
  EXPECT_EQ(buffer.length, 0);
  // Another value: the base's stays. Behind a list's NUL, as it lands.
  ASSERT_EQ(0, TextBufferAppend(&buffer, "", 1));
  EXPECT_EQ(0, ExcForceFeedLine(&buffer, handle_, (Line("FORCEFEED", "SEF") + Line("TRAY", "X")).c_str(), 0));
  EXPECT_EQ(std::string(buffer.data, buffer.length), std::string(1, '\0') + Line("FORCEFEED", "LEF"));
  // An issued line of another command: the binding edge decides, and with
  // the switch off nothing is written.
  TextBufferCut(&buffer, 0);
  EXPECT_EQ(1, ExcForceFeedLine(&buffer, handle_, Line("TRAY", "TRAY2").c_str(), 0));
  EXPECT_EQ(buffer.length, 0);
  TextBufferFree(&buffer);
}

// A table where the shipped one has no case: a row without NAME found by
// its values' second names, a Boolean row, extra lines, a numeric row with a
// spec and extra list.
constexpr PjlExtraLine kExtraLines[2] = {{"1", "FIRST"}, {nullptr, "SKIPPED"}};
constexpr PjlExtraLines kExtra = {2, kExtraLines};
constexpr PjlCondition kNeeds58[1] = {{nullptr, 0, 58, 1}};
constexpr PjlCommandValue kNamelessValues[3] = {
    {0, 1, "ON", "ALPHA", nullptr, nullptr, &kExtra},
    {0, 0, "OFF", "ALPHA", nullptr, nullptr, nullptr},
    {0, 2, "ON", "BETA", nullptr, nullptr, nullptr},
};
constexpr PjlValueList kNameless = {3, kNamelessValues};
constexpr PjlCommandValue kBoolValues[2] = {
    {0, 1, "YES", nullptr, nullptr, nullptr, nullptr},
    {0, 0, "NO", nullptr, nullptr, nullptr, nullptr},
};
constexpr PjlValueList kBool = {2, kBoolValues};
constexpr PjlNumericSpec kSpec = {500, 10, 0, 10, 1200, 0, kNeeds58};
constexpr PjlCommandDef kTable[] = {
    {95, 0, PJLROW_LISTED, 1, PJLKIND_NAMED, nullptr, nullptr, &kNameless, nullptr},
    {58, 0, PJLROW_LISTED, 3, PJLKIND_BOOLEAN, "SWITCH", nullptr, &kBool, nullptr},
    {96, 0, 0, 1, PJLKIND_NUMBER, "LENGTH", kNeeds58, &kSpec, nullptr},
};

TEST_F(ListTest, SmallTableRowsWithoutNameBooleansExtraLinesAndSpecs) {
  zelm::test::SetPjlCommandTable(kTable, 3);
  EXPECT_EQ(ExcFindCommand(handle_, "ALPHA", 1), &kTable[0]);
  EXPECT_EQ(ExcFindCommand(handle_, "BETA", 1), &kTable[0]);
  EXPECT_EQ(ExcFindCommand(handle_, "GAMMA", 1), nullptr);
  EXPECT_EQ(ExcFindCommand(handle_, "SWITCH", 2), &kTable[1]);
  EXPECT_EQ(ExcFindCommand(handle_, "LENGTH", 2), nullptr);
  EXPECT_EQ(ExcFindCommandById(handle_, 96, 1), &kTable[2]);
  Slot(95, 1);
  Slot(58, 1);
  Slot(96, 1200);  // 1200 x 10 / 1200 = 10
  EXPECT_EQ(List(), Line("SWITCH", "YES") + Line("ALPHA", "ON") + Line("FIRST", "1") + Line("LENGTH", "10") + '\0');
  // The numeric row's extra list wants slot 58 at 1: no LENGTH line.
  Slot(58, 0);
  Slot(95, 2);
  EXPECT_EQ(List(), Line("SWITCH", "NO") + Line("BETA", "ON") + '\0');
  EXPECT_EQ(ExcPlainValueFromText(&kTable[2], "10"), 1200);
  EXPECT_EQ(ExcPlainValueFromText(&kTable[1], "NO"), 0);
  EXPECT_EQ(ExcPlainValueFromText(&kTable[1], "MAYBE"), 0);
}

}  // namespace
}  // namespace exc_test
