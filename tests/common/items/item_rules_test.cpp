// Item rules: the pending-refresh word, the fit and output paper, the scale
// after a paper change, the action dispatcher, allowed characters, character
// sets, authentication texts, lock bits and small tables.
#include <gtest/gtest.h>

#include "items_fixture.h"
#include "settings/item_rules.h"
#include "settings/setting_actions.h"
#include "zwin/machine.h"

namespace items_test {
namespace {

// MarkChangeGroups ORs the flag bits above the low 16 into the pending word, and a non-zero low
// 16-bit control id replaces the stored one. For example, 0x02000C8D then 0x2000082D gives
// 0x2200082D. A zero low part keeps 082D, a zero argument empties the word, and a null context
// returns 0.
TEST(ChangeGroups, MarkAccumulatesHighBitsAndReplacesTheControlId) {
  ItemContext c;
  EXPECT_EQ(MarkChangeGroups(c.get(), 0x02000C8D), 0x02000C8Du);
  EXPECT_EQ(MarkChangeGroups(c.get(), 0x2000082D), 0x2200082Du);
  EXPECT_EQ(MarkChangeGroups(c.get(), 0x10000000), 0x3200082Du);  // keeps the control id
  EXPECT_EQ(GetChangeGroups(c.get()), 0x3200082Du);
  EXPECT_EQ(MarkChangeGroups(c.get(), 0), 0u);
  EXPECT_EQ(GetChangeGroups(c.get()), 0u);
  EXPECT_EQ(MarkChangeGroups(nullptr, 5), 0u);
}

// Every history word starts at 0x10400000. Clearing 0x400000 touches only the pending word.
// Clearing bit 28 also strips it from each history word, leaving 0x400000 there.
TEST(ChangeGroups, ClearReachesTheHistoryWordsOnlyForBits28To31) {
  ItemContext c;
  for (DWORD& w : c.work()->refreshWords) w = 0x10400000;
  MarkChangeGroups(c.get(), 0x10400000);
  ClearChangeGroups(c.get(), 0x400000);
  EXPECT_EQ(GetChangeGroups(c.get()), 0x10000000u);
  for (DWORD w : c.work()->refreshWords) EXPECT_EQ(w, 0x10400000u);
  ClearChangeGroups(c.get(), 0x10000000);
  EXPECT_EQ(GetChangeGroups(c.get()), 0u);
  for (DWORD w : c.work()->refreshWords) EXPECT_EQ(w, 0x400000u);
}

// A zero divisor yields -1. 4961*100/3508 is 141.4 and truncates to 141. 2,000,000,000*100 does
// not fit in 32 bits, yet the result is 50,000.
TEST(ItemRules, LoadStatusAndMulDiv) {
  ItemContext c;
  SetSettingsLoadStatus(c.get(), 3);
  EXPECT_EQ(GetSettingsLoadStatus(c.get()), 3);
  EXPECT_EQ(MulDivOrMinus(5, 100, 0), -1);
  EXPECT_EQ(MulDivOrMinus(4961, 100, 3508), 141);
  EXPECT_EQ(MulDivOrMinus(2000000000, 100, 4000000), 50000);  // no overflow of the product
}

// In these cases the letter family holds when items 242 and 172 are both set or item 365 is set,
// but not both. The fit paper follows it: 1 for the letter family, 9 otherwise.
TEST(ItemRules, FitPaperMatrix) {
  struct Case {
    ULONGLONG driverType;
    ULONGLONG locale;
    ULONGLONG hidden16;
    int letter;
    LONG fit;
  };
  // Each case gets a fresh context, so no value carries over from the previous row.
  const Case cases[] = {
      {0, 0, 0, 0, 9}, {0, 1, 0, 0, 9}, {1, 0, 0, 0, 9}, {1, 1, 0, 1, 1},
      {1, 1, 1, 0, 9}, {0, 0, 1, 1, 1}, {1, 0, 1, 1, 1},
  };
  for (const Case& k : cases) {
    ItemContext c;
    ItemSet(c.get(), 242, k.driverType);
    ItemSet(c.get(), 172, k.locale);
    ItemSet(c.get(), 365, k.hidden16);
    EXPECT_EQ(IsLetterPaperFamily(c.get()), k.letter) << k.driverType << k.locale << k.hidden16;
    EXPECT_EQ(GetFitPaperSize(c.get()), k.fit) << k.driverType << k.locale << k.hidden16;
  }
}

TEST(ItemRules, EffectiveOutputPaper) {
  ItemContext c;
  ItemSet(c.get(), 8, 11);
  struct Case {
    ULONGLONG out;
    LONG expected;
  };
  // The locale paper list is empty in this model, so 1024 keeps the input paper.
  const Case cases[] = {{1024, 11}, {1025, 9}, {1028, 9}, {1029, 1029}, {5, 5}};
  ItemSet(c.get(), 348, 8);
  ItemSet(c.get(), 383, 1);
  for (const Case& k : cases) {
    ItemSet(c.get(), 46, k.out);
    EXPECT_EQ(GetEffectiveOutputPaper(c.get()), k.expected) << k.out;
    EXPECT_EQ(IsOutputPaperFitNeeded(c.get()), 0) << k.out;
  }
}

// Items 40/41 hold the source length and width, 47/48 the destination's, and Scale reads items 89
// and 90.
class PaperChange : public ::testing::Test {
 protected:
  void SetGeometry(DWORD srcLength, DWORD srcWidth, DWORD dstLength, DWORD dstWidth) {
    ItemSet(c.get(), 40, srcLength);
    ItemSet(c.get(), 41, srcWidth);
    ItemSet(c.get(), 47, dstLength);
    ItemSet(c.get(), 48, dstWidth);
  }
  ULONGLONG Scale(WORD item) { return ItemGet(c.get(), item, nullptr); }
  ItemContext c;
};

// The length ratio is 2000/4000 = 50% and the width ratio 2400/3000 = 80%, so both scale items
// take the smaller, 50.
TEST_F(PaperChange, FitTakesTheSmallerRatio) {
  ItemSet(c.get(), 46, 1025);
  SetGeometry(4000, 3000, 2000, 2400);
  UpdateAfterPaperChange(c.get(), 1);
  EXPECT_EQ(Scale(89), 50u);
  EXPECT_EQ(Scale(90), 50u);
}

// Output paper 9 with item 55 on and scale type 2 fits too: 1410/1000 gives 141 on both axes.
TEST_F(PaperChange, ScaleTypeTwoFitsToo) {
  ItemSet(c.get(), 46, 9);
  ItemSet(c.get(), 55, 1);
  ItemSet(c.get(), 87, 2);
  SetGeometry(1000, 1000, 1410, 1410);
  UpdateAfterPaperChange(c.get(), 1);
  EXPECT_EQ(Scale(89), 141u);
  EXPECT_EQ(Scale(90), 141u);
}

TEST_F(PaperChange, UnknownPaperKeepsTheScale) {
  ItemSet(c.get(), 46, 1025);
  ItemSet(c.get(), 89, 77);
  ItemSet(c.get(), 90, 77);
  // The first pass zeroes the source width, the second the source length; neither pass moves the
  // preset 77.
  for (int zero = 0; zero < 2; ++zero) {
    SetGeometry(zero ? 0 : 4000, zero ? 3000 : 0, 2000, 2400);
    UpdateAfterPaperChange(c.get(), 1);
    EXPECT_EQ(Scale(89), 77u) << zero;
    EXPECT_EQ(Scale(90), 77u) << zero;
  }
}

TEST_F(PaperChange, SameAsInputResetsTheScale) {
  ItemSet(c.get(), 89, 77);
  ItemSet(c.get(), 90, 77);
  ItemSet(c.get(), 46, 1024);
  ItemSet(c.get(), 55, 1);
  ItemSet(c.get(), 87, 1);
  // With item 55 off, output 1024 resets both scales to 100.
  UpdateAfterPaperChange(c.get(), 1);  // scaling on with another type: untouched
  EXPECT_EQ(Scale(89), 77u);
  ItemSet(c.get(), 55, 0);
  UpdateAfterPaperChange(c.get(), 1);
  EXPECT_EQ(Scale(89), 100u);
  EXPECT_EQ(Scale(90), 100u);
  // The null context and action argument 2 are called only to show they return.
  UpdateAfterPaperChange(nullptr, 1);
  UpdateAfterPaperChange(c.get(), 2);
}

// Action 1 runs the paper-change update; action 2 adds bit 28 to the change groups and keeps
// control id 0x1234.
TEST_F(PaperChange, DispatchedActions) {
  ItemSet(c.get(), 46, 1024);
  DispatchSettingAction(c.get(), 1);
  EXPECT_EQ(Scale(89), 100u);
  MarkChangeGroups(c.get(), 0x1234);
  DispatchSettingAction(c.get(), 2);
  EXPECT_EQ(GetChangeGroups(c.get()), 0x10001234u);
  DispatchSettingAction(nullptr, 2);
}

TEST(ItemRules, AllowedTextCharacters) {
  struct Case {
    WCHAR c;
    int kind;
    int allowed;
  };
  // Kind 1 rejects '"' and ':', which kind 2 accepts; backspace passes in both. Kind 2 rejects
  // 0x1F, 0x7F and anything above 0x7E, and kind 3 rejected 'a'.
  const Case cases[] = {{u'"', 1, 0}, {u':', 1, 0}, {u':', 2, 1}, {0x08, 1, 1}, {0x08, 2, 1}, {u'a', 1, 1},
                        {u' ', 2, 1}, {0x7E, 1, 1}, {0x7F, 2, 0}, {0xE9, 2, 0}, {0x1F, 2, 0}, {u'a', 3, 0},
                        {u'"', 2, 1}, {0x3042, 2, 0}};
  for (const Case& k : cases) EXPECT_EQ(IsAllowedTextChar(k.c, k.kind), k.allowed) << int(k.c) << "/" << k.kind;
}

class Charsets : public ItemsTest {};

TEST_F(Charsets, CodeOfTheAnsiCodePage) {
  // Code page 1252 maps to charset code 2 and 932 to code 1.
  EXPECT_EQ(AnsiCharsetCode(), 2u);  // 1252
  SetAuthCharsetItems(ctx(), 3);
  EXPECT_EQ(ItemGet(ctx(), 613, nullptr), 2u);
  EXPECT_EQ(ItemGet(ctx(), 614, nullptr), 2u);
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.ansiCodePage = 932;
  zwin::SetMachineProfile(profile);
  EXPECT_EQ(AnsiCharsetCode(), 1u);
  // Bit 0 of the argument selects item 613 and bit 1 item 614, so only 614 takes the new code 1.
  SetAuthCharsetItems(ctx(), 2);
  EXPECT_EQ(ItemGet(ctx(), 613, nullptr), 2u);
  EXPECT_EQ(ItemGet(ctx(), 614, nullptr), 1u);
}

TEST_F(Charsets, FilledAuthenticationTexts) {
  ItemSetString(ctx(), items_.row(1112), u"user");
  ItemSetString(ctx(), items_.row(1113), u"secret");
  ItemSetString(ctx(), items_.row(1114), u"key");
  // The result has bit 0 for item 1112, bit 1 for 1113 and bit 2 for 1114, masked by the requested
  // bits. Emptying 1113 turns 7 into 5.
  EXPECT_EQ(GetFilledAuthStrings(ctx(), 7), 0u);  // authentication off
  ItemSet(ctx(), 10354, 1);
  EXPECT_EQ(GetFilledAuthStrings(ctx(), 7), 3u);  // the key needs the secure mode
  ItemSet(ctx(), 10355, 1);
  EXPECT_EQ(GetFilledAuthStrings(ctx(), 7), 7u);
  EXPECT_EQ(GetFilledAuthStrings(ctx(), 4), 4u);
  ItemSetString(ctx(), items_.row(1113), u"");
  EXPECT_EQ(GetFilledAuthStrings(ctx(), 7), 5u);
}

TEST(ItemRules, LockBits) {
  ItemContext c;
  EXPECT_EQ(IsAnyLockBitSet(c.get()), 0);
  int (*const predicates[])(SettingsContext*) = {IsDefaultLocked,    IsTrayLocked,      IsMediaLocked,
                                                  IsNupKindLocked,    IsNupKindAllLocked, IsDuplexLocked,
                                                  IsPrintTypeLocked, IsResolutionLocked, IsColorLocked};
  // Items 10418 to 10426 each drive exactly one predicate, in the array's order, and every one of
  // them also sets IsAnyLockBitSet.
  for (WORD i = 0; i < 9; ++i) {
    ItemSet(c.get(), static_cast<WORD>(10418 + i), 1);
    for (WORD j = 0; j < 9; ++j) EXPECT_EQ(predicates[j](c.get()), i == j ? 1 : 0) << i << "/" << j;
    EXPECT_EQ(IsAnyLockBitSet(c.get()), 1);
    ItemSet(c.get(), static_cast<WORD>(10418 + i), 0);
  }
  // Item 10433 counts as a lock bit without a predicate of its own here, and item 10386 alone
  // switches IsLockingOn.
  ItemSet(c.get(), 10433, 1);
  EXPECT_EQ(IsAnyLockBitSet(c.get()), 1);
  ItemSet(c.get(), 10386, 1);
  EXPECT_EQ(IsLockingOn(c.get()), 1u);
}

TEST(ItemRules, ControlLockNeedsALockWord) {
  ItemContext c;
  ControlRecord control = {};
  control.lockItem = 10419;
  ItemSet(c.get(), 10419, 1);
  // The lock item's value is ignored until the control carries a non-zero lock word.
  EXPECT_EQ(IsControlLocked(c.get(), &control), 0);
  control.lockWord = 1;
  EXPECT_EQ(IsControlLocked(c.get(), &control), 1);
  ItemSet(c.get(), 10419, 0);
  EXPECT_EQ(IsControlLocked(c.get(), &control), 0);
  EXPECT_EQ(IsControlLocked(c.get(), nullptr), 0);
}

TEST(ItemRules, SmallTables) {
  ItemContext c;
  // Languages 2 through 15 use a decimal comma; 1 and 16 do not.
  for (ULONGLONG language : {1ull, 2ull, 15ull, 16ull}) {
    ItemSet(c.get(), 169, language);
    EXPECT_EQ(IsDecimalCommaLanguage(c.get()), language >= 2 && language <= 15 ? 1 : 0) << language;
  }
  EXPECT_EQ(IsTrayAliasItem(13), 1);
  EXPECT_EQ(IsTrayAliasItem(10288), 1);
  EXPECT_EQ(IsTrayAliasItem(14), 0);
  // Item 8 maps to page 1002 and control 2017, the paper size combo.
  const ItemPageControlRow* row = FindItemPageControl(8);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->page, 1002);
  EXPECT_EQ(row->control, 2017);
  EXPECT_EQ(FindItemPageControl(9), nullptr);
  EXPECT_EQ(GetItemControlCount(), 11);
  EXPECT_EQ(GetItemControlTable()[10].item, 37);
}

class DriverId : public ItemsTest {};

TEST_F(DriverId, WithoutAKnownDriverIniTheIdIsZero) {
  // Without a known driver ini, the load returns 0 and also resets item 684 from 9 to 0.
  ItemSet(ctx(), 684, 9);
  EXPECT_EQ(LoadDriverId(ctx()), 0);
  EXPECT_EQ(ItemGet(ctx(), 684, nullptr), 0u);
  EXPECT_EQ(IsHostExplorer(), 0);
}

}  // namespace
}  // namespace items_test
