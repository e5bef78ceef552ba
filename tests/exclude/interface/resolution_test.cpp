// Applying commands and resolving changes on the sample printer; the
// compound slots on their own.
#include <cstring>
#include <string>
#include <vector>

#include "exclusion/exc_text.h"
#include "exclusion/exc_trial.h"
#include "settings/devmode_layout.h"
#include "interface_fixture.h"

namespace {

using exc_interface_test::ExcTest;
using exc_interface_test::kSmallBase;

// Removes only the first occurrence of line; text without that line comes back unchanged.
std::string Without(std::string text, const std::string& line) {
  const size_t at = text.find(line);
  if (at != std::string::npos) text.erase(at, line.size());
  return text;
}

// A null or empty base, or one lacking any of the four lines, answers -2, clears size and leaves
// no base stored.
TEST_F(ExcTest, RequiredCommands) {
  // Size starts at 5 so each 0 seen later was written by the call.
  int size = 5;
  EXPECT_EQ(ExcSetCommandBase(handle_, nullptr, &size), -2);
  EXPECT_EQ(ExcSetCommandBase(handle_, "", &size), -2);
  for (const char* line : {"@PJL SET TRAY = ALL \r\n", "@PJL SET PAPER = SAME \r\n", "@PJL SET APLPAGESIZE = A4 \r\n",
                           "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ExcSetCommandBase(handle_, Without(kSmallBase, line).c_str(), &size), -2);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(Base(), "");
    EXPECT_EQ(ExcCheckRequiredCommands(handle_), -1);
  }
}

// The appended TRAYPAPER1 line is not kept: the base still answers 0 with nothing to change, and
// what is stored equals kSmallBase exactly.
TEST_F(ExcTest, ConsistentBaseDropsPrinterValues) {
  const std::string base = std::string(kSmallBase) + "@PJL SET TRAYPAPER1 = A4 \r\n";
  int size = 5;
  ASSERT_EQ(ExcSetCommandBase(handle_, base.c_str(), &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(Change(), "");
  EXPECT_EQ(Base(), kSmallBase);
}

// A line without blanks around '=' makes the whole base fail with nothing stored; a good base
// afterwards is taken in full.
TEST_F(ExcTest, MalformedBaseLine) {
  const std::string base = std::string(kSmallBase) + "@PJL SET DUPLEX=ON \r\n";
  EXPECT_EQ(ExcSetCommandBase(handle_, base.c_str(), nullptr), -1);
  EXPECT_EQ(Base(), "");
  EXPECT_GE(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  EXPECT_EQ(Base(), kSmallBase);
}

// An absent command answers 0, leaves slot 121 absent (-1) and leaves the base as it was.
TEST_F(ExcTest, AbsentCommandIsNotApplied) {
  ASSERT_EQ(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  EXPECT_EQ(ExcUpdateCommand(handle_, "@PJL SET STAPLE = LEFT2 \r\n", nullptr), 0);
  EXPECT_EQ(Slot(121), -1);
  EXPECT_EQ(Base(), kSmallBase);
}

// Of a two-line text only the DUPLEX line takes effect: item 58 turns 1 while item 12 is left as
// it was.
TEST_F(ExcTest, OnlyTheFirstLineIsApplied) {
  const std::string base = std::string(kSmallBase) + "@PJL SET COPIES = 1 \r\n";
  ASSERT_GE(ExcSetCommandBase(handle_, base.c_str(), nullptr), 0);
  const ULONGLONG copies = Item(12);
  ASSERT_EQ(ExcUpdateCommand(handle_, "@PJL SET DUPLEX = ON \r\n@PJL SET COPIES = 5 \r\n", nullptr), 1);
  EXPECT_EQ(Item(58), 1u);
  EXPECT_EQ(Item(12), copies);
  // COPIES did not become 5: reported with its value.
  const std::string change = Change();
  EXPECT_NE(change.find("COPIES = 1 "), std::string::npos) << change;
  EXPECT_NE(Base().find("DUPLEX = ON"), std::string::npos);
}

TEST_F(ExcTest, PunchHoleAndBooklet) {
  const std::string base = std::string(kSmallBase) + "@PJL SET PUNCH = TOP \r\n@PJL SET PUNCHHOLE = JP2 \r\n";
  ASSERT_GE(ExcSetCommandBase(handle_, base.c_str(), nullptr), 0);
  ASSERT_NE(Slot(120), -1);
  // The printer offers JP1.
  ItemSet(handle_->context, 10084, 1);
  ItemSet(handle_->context, 10291, 1);
  EXPECT_GE(ExcUpdateCommand(handle_, "@PJL SET PUNCHHOLE = JP1 \r\n", nullptr), 0);
  // Slot 723 ends at 6 and item 120 at 66, the pair that the PunchTypes row for kind 6 and code 1
  // gives.
  EXPECT_EQ(Slot(723), 6);
  EXPECT_EQ(Item(120), 66u);

  ASSERT_GE(ExcUpdateCommand(handle_, "@PJL SET DUPLEX = ON \r\n", nullptr), 0);
  const std::string booklet = std::string(kSmallBase) + "@PJL SET BOOKLET = OFF \r\n";
  ASSERT_GE(ExcSetCommandBase(handle_, booklet.c_str(), nullptr), 0);
  // A new base empties the handle, so item 58 is set again directly before the BOOKLET update.
  ItemSet(handle_->context, 58, 1);
  ASSERT_GE(ExcUpdateCommand(handle_, "@PJL SET BOOKLET = BOOKLETC \r\n", nullptr), 0);
  // Booklet 1 and type 19 match the BookletTypes row for booklet 1 and side 3.
  EXPECT_EQ(Slot(724), 1);
  EXPECT_EQ(Item(94), 19u);
}

// In these rows kind 3 moves 1 to 17 and 3 to 19 and takes 34 back to 18; kind 4 moves 18 to 34;
// kind 6 moves 1 to 66; an absent slot or kinds 1, 2, 5 and 7 leave the code as it is.
TEST_F(ExcTest, PunchTypesAndHoleKinds) {
  // {hole kind in slot 723 (0: absent), position or type, punch type, hole kind of that type}
  struct Case {
    int kind;
    int code;
    int type;
    int holeKind;
  } cases[] = {
      {0, 3, 3, 0},  {1, 0, 0, 1},   {1, 1, 1, 1},   {1, 3, 3, 1},   {2, 2, 2, 2},  {3, 1, 17, 3},
      {3, 3, 19, 3}, {4, 18, 34, 4}, {5, 51, 51, 5}, {6, 1, 66, 6},  {7, 3, 3, 1},  {3, 34, 18, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << " code " << k.code);
    // The arrays count from 0, so slot 723 is held at index 722; a present mark of 0 makes it
    // absent.
    handle_->present[722] = k.kind ? 1 : 0;
    handle_->values[722] = k.kind;
    EXPECT_EQ(ExcPunchType(handle_, k.code), k.type);
    if (k.kind) {
      EXPECT_EQ(ExcHoleKind(handle_, ExcPunchType(handle_, k.code)), k.holeKind);
    }
  }
  // Kinds 1 and 2 share base 1: kind 2 stays for 2 and 3, kind 1 otherwise.
  for (int current : {1, 2, 3, 4}) {
    handle_->present[722] = 1;
    handle_->values[722] = current;
    EXPECT_EQ(ExcHoleKind(handle_, 3), current == 2 || current == 3 ? 2 : 1) << current;
  }
  EXPECT_EQ(ExcHoleKind(handle_, 66), 6);
  EXPECT_EQ(ExcHoleKind(handle_, 99), 4);  // no row: the current kind
}

TEST_F(ExcTest, BookletTypes) {
  struct Case {
    int booklet;  // -1: slot 724 absent
    int side;
    int type;
  } cases[] = {{-1, 3, 3}, {0, 3, 3}, {0, 19, 3}, {1, 3, 19}, {1, 2, 18}, {2, 1, 20}, {2, 22, 22}, {5, 3, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.booklet << " " << k.side);
    // Index 723 holds slot 724. With the slot absent, or booklet 0 or 5, the side comes back
    // unchanged; booklet 1 moves 3 to 19 and 2 to 18; booklet 2 moves 1 to 20 and keeps 22.
    handle_->present[723] = k.booklet >= 0 ? 1 : 0;
    handle_->values[723] = k.booklet;
    EXPECT_EQ(ExcBookletType(handle_, k.side), k.type);
  }
}

TEST_F(ExcTest, SlotsRecordOnlyTheirRange) {
  // Slots 0 and 725 lie outside 1 to 724 and are dropped, so no present mark is set anywhere.
  ExcSetSlot(handle_, 0, 5, 0);
  ExcSetSlot(handle_, 725, 5, 0);
  for (int n = 0; n < handle_->itemCount; ++n) EXPECT_EQ(handle_->present[n], 0) << n;
  ExcSetSlot(handle_, 724, 2, 0);
  ExcSetSlot(handle_, 58, 1, 0);
  EXPECT_EQ(Slot(724), 2);
  EXPECT_EQ(Slot(58), 1);
  // Setting slot 58 also shows in item 58.
  EXPECT_EQ(Item(58), 1u);
  // Booklet refresh from item 94; hole kind only with the switch.
  handle_->present[93] = 1;
  ItemSet(handle_->context, 94, 21);
  ExcSetSlot(handle_, 723, 1, 0);
  ExcSetSlot(handle_, 120, 17, 0);
  ASSERT_EQ(ExcRefreshSlots(handle_, 0), 0);
  EXPECT_EQ(Slot(724), 2);
  EXPECT_EQ(Slot(723), 1);
  // 17 is the type that kind 3 gives code 1, so the refresh with the switch on reads hole kind 3
  // back; without the switch, slot 723 keeps 1.
  ASSERT_EQ(ExcRefreshSlots(handle_, 1), 0);
  EXPECT_EQ(Slot(723), 3);
}

// Hole kinds number the punch rows from 1, booklet rows sit at the index of their booklet value,
// and the first two punch rows share a type base.
TEST_F(ExcTest, TableRows) {
  EXPECT_EQ(std::vector<int>(ExcRequiredCommands, ExcRequiredCommands + kExcRequiredCommandCount),
            (std::vector<int>{8, 7, 46, 13}));
  for (int i = 0; i < kExcPunchTypeCount; ++i) EXPECT_EQ(ExcPunchTypeTable[i].holeKind, i + 1);
  EXPECT_EQ(ExcPunchTypeTable[0].typeBase, ExcPunchTypeTable[1].typeBase);
  for (int i = 0; i < kExcBookletTypeCount; ++i) EXPECT_EQ(ExcBookletTypeTable[i].booklet, i);
  // Every required item has a command a base may give.
  for (int item : ExcRequiredCommands) EXPECT_NE(ExcFindCommandById(handle_, item, kExcUseBase), nullptr) << item;
}

// Each BINDING value and the second DUPLEX row are tried; base, change, present marks, values and
// the raw item areas must then match byte for byte what they were.
TEST_F(ExcTest, TrialLeavesNoTrace) {
  ASSERT_GE(ExcSetCommandBase(handle_, kSmallBase, nullptr), 0);
  ASSERT_EQ(ExcUpdateCommand(handle_, exc_interface_test::kPunchOn, nullptr), 1);
  const std::string base(handle_->base, static_cast<size_t>(handle_->baseLength));
  const std::string change(handle_->change, static_cast<size_t>(handle_->changeLength));
  const std::vector<BYTE> present(handle_->present, handle_->present + handle_->itemCount);
  const std::vector<int> values(handle_->values, handle_->values + handle_->itemCount);
  ExcTrialKeep areas{};
  ASSERT_EQ(ExcTrialSave(handle_->context, &areas), 0);
  const PjlCommandDef* binding = ExcFindCommand(handle_, "BINDING", kExcUseCommand);
  const PjlCommandDef* duplex = ExcFindCommand(handle_, "DUPLEX", kExcUseCommand);
  ASSERT_NE(binding, nullptr);
  ASSERT_NE(duplex, nullptr);
  const PjlValueList* list = PjlCommandValues(binding);
  for (ULONGLONG i = 0; i < list->count; ++i)
    ExcTryCommandValue(handle_, binding, &list->rows[i], list->rows[i].raw, list->rows[i].name);
  const PjlValueList* off = PjlCommandValues(duplex);
  ExcTryCommandValue(handle_, duplex, &off->rows[1], off->rows[1].raw, off->rows[1].name);
  EXPECT_EQ(std::string(handle_->base, static_cast<size_t>(handle_->baseLength)), base);
  EXPECT_EQ(std::string(handle_->change, static_cast<size_t>(handle_->changeLength)), change);
  EXPECT_EQ(std::vector<BYTE>(handle_->present, handle_->present + handle_->itemCount), present);
  EXPECT_EQ(std::vector<int>(handle_->values, handle_->values + handle_->itemCount), values);
  const auto* now = reinterpret_cast<const BYTE*>(handle_->context->itemAreas);
  size_t differ = 0;
  while (differ < GetItemAreasSize() && areas.areas[differ] == now[differ]) ++differ;
  EXPECT_EQ(differ, GetItemAreasSize()) << "first difference at " << differ;
  // The areas saved before the trials are written back to the context.
  ExcTrialRestore(handle_->context, &areas);
}

}  // namespace
