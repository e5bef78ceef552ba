// Availability predicates, limit readers and the flag, value and limit
// capabilities over small models.
#include <string>
#include <vector>

#include "settings/allowed_values_test_hooks.h"
#include "api/cap_handlers.h"
#include "flags/api_flags.h"
#include "model/model_lookup.h"
#include "model_fixture.h"
#include "settings/allowed_values.h"
#include "settings/item_access.h"

namespace exc_api_test {
namespace {

using FlagsTest = ModelTest;

// Builds a one-row Exclusive rule for the item's identifier with Yes in its second column.
// DefinedAndEnabledFlags uses it as the hidden case, and VisibleOnPage shows it hides the item on
// every page.
std::string Hidden(WORD item) {
  return "*Exclusive: { { " + IdentName(item) + " Yes NULL NULL NULL NULL NULL NULL } }\n";
}

// Each handler is run over four models in turn: none, a plain Boolean declaration of its item,
// that declaration plus the Hidden rule, and a declaration of an unknown type. Only the hidden
// case tells the two kinds apart: E handlers answer 0 and D handlers still answer 1.
TEST_F(FlagsTest, DefinedAndEnabledFlags) {
  struct Case {
    DrvCapHandler handler;
    WORD item;
    bool enabledKind;  // E (hidden answers 0) or D
  } const cases[] = {
      {DrvCapFuncSelectWaterMarkEnabled, 60, true}, {DrvCapExtOutputDirectionAvailable, 183, false},
      {DrvCapExtOutputOrderlyEnabled, 184, true},    {DrvCapExtOutputWhitePaperAvailable, 187, false},
      {DrvCapUserIDAvailable, 202, false},           {DrvCapExtOutputPaperRotationAvailable, 194, false},
      {DrvCapActionStoredEnabled, 213, true},        {DrvCapActionOverlayEnabled, 217, true},
      {DrvCapAdjustModeAvailable, 128, false},       {DrvCapBrightnessAvailable, 138, false},
      {DrvCapContrastAvailable, 139, false},         {DrvCapHFFuncSelectDateAvailable, 100, false},
      {DrvCapExtOutputEMFSpoolAvailable, 193, false}, {DrvCapImagePrintAvailable, 174, false},
      {DrvCapWMFuncSelectOrderEnabled, 1098, true},  {DrvCapHFFuncSelectOrderEnabled, 103, true},
      {DrvCapFunc2SelectJobCompleteEnabled, 530, true}, {DrvCapFunc2SelectJobErrEnabled, 531, true},
      {DrvCapFuncSelectCopyProtectEnabled, 79, true}, {DrvCapExtOutput2OrientationManualTrayEnabled, 386, true},
      {DrvCapExtOutputIndexRotationEnabled, 197, true}, {DrvCapFuncSelectBackEnabled, 66, true},
      {DrvCapFuncSelectChapterEnabled, 69, true},    {DrvCapAdjustObjectAvailable, 129, false},
      {DrvCapUseUserMacroAvailable, 176, false},     {DrvCapPartMediaTypesEnabled, 405, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Every model below is built from this name, so an item without one would test an empty
    // declaration.
    ASSERT_FALSE(IdentName(c.item).empty());
    UseModel("");
    EXPECT_EQ(c.handler(ctx_, 0, nullptr), 0);  // not described: 0, never -1
    UseModel(BooleanItem(c.item));
    EXPECT_EQ(c.handler(ctx_, 0, nullptr), 1);
    UseModel(BooleanItem(c.item) + Hidden(c.item));
    EXPECT_EQ(c.handler(ctx_, 0, nullptr), c.enabledKind ? 0 : 1);
    // A Boolean|TypeUnknown declaration does not count as a described item, so the answer is 0, as
    // with the empty model.
    UseModel("*OpenUI *" + IdentName(c.item) + ": Boolean|TypeUnknown\n*CloseUI: *" + IdentName(c.item) + "\n");
    EXPECT_EQ(c.handler(ctx_, 0, nullptr), 0);
  }
  // Items the database never binds to the model answer 0.
  for (DrvCapHandler h : {DrvCapColorMatchingAvailable, DrvCapAuthenticationEnabled, DrvCapNupLayoutEnabled,
                          DrvCapFoldingKinds, DrvCapExtOutputprinterSideAvailable})
    EXPECT_EQ(h(ctx_, 0, nullptr), 0);
}

// The rule row sets only the third column. The capability answers 0, and DrvIsItemEnabled answers
// 1 with mode 1 but 0 with mode 2, so only mode 2 sees that flag.
TEST_F(FlagsTest, JobNoticesNeedNeitherHiddenNorDisabled) {
  const std::string id = IdentName(530);
  UseModel(BooleanItem(530) + "*Exclusive: { { " + id + " NULL Yes NULL NULL NULL NULL NULL } }\n");
  EXPECT_EQ(DrvCapFunc2SelectJobCompleteEnabled(ctx_, 80, nullptr), 0);
  EXPECT_EQ(DrvIsItemEnabled(ctx_, 530, 0, 1), 1);
  EXPECT_EQ(DrvIsItemEnabled(ctx_, 530, 0, 2), 0);
}

// With no declaration, or a Boolean one, the limit comes from the profile's maxCopies. A numeric
// range 1..50 gives its upper bound, 50.
TEST_F(FlagsTest, CopiesFallBackToTheProfile) {
  UseModel("");
  EXPECT_EQ(DrvCapMaxCopies(ctx_, 17, nullptr), static_cast<int>(ctx_->profile->maxCopies));
  UseModel(BooleanItem(12));
  EXPECT_EQ(DrvCapMaxCopies(ctx_, 17, nullptr), static_cast<int>(ctx_->profile->maxCopies));
  UseModel(NumericItem(12, 1, 50));
  EXPECT_EQ(DrvCapMaxCopies(ctx_, 17, nullptr), 50);
}

TEST_F(FlagsTest, ShiftMarginsAskOnlyY) {
  // The range is in dots: 2400 dots at 1200 dpi are 2 inches, or 50.8 mm, read out as 508 tenths,
  // and 1200 dots give 254. The X limits answer -1 because nothing declares them.
  UseModel(NumericItem(97, 1200, 2400));
  EXPECT_EQ(DrvCapShiftMarginAvailable(ctx_, 34, nullptr), 1);
  EXPECT_EQ(DrvCapShiftMarginXMax(ctx_, 35, nullptr), -1);
  EXPECT_EQ(DrvCapShiftMarginXMin(ctx_, 36, nullptr), -1);
  EXPECT_EQ(DrvCapShiftMarginYMax(ctx_, 37, nullptr), 508);  // 2 inches in 0.1 mm
  EXPECT_EQ(DrvCapShiftMarginYMin(ctx_, 38, nullptr), 254);
  // A Boolean declaration of 97 has no range, so the margin is unavailable and its limits are -1.
  UseModel(BooleanItem(97));
  EXPECT_EQ(DrvCapShiftMarginAvailable(ctx_, 34, nullptr), 0);
  EXPECT_EQ(DrvCapShiftMarginYMax(ctx_, 37, nullptr), -1);
  // Margins: only the item asked for is tested.
  UseModel(NumericItem(98, 0, 1200) + BooleanItem(99));
  // 1200 dots read as 254 tenths and 0 as 0. The even limit is -1 although 98 answers, since each
  // reader tests only its own item.
  EXPECT_EQ(DrvCapMarginOddMax(ctx_, 26, nullptr), 254);
  EXPECT_EQ(DrvCapMarginOddMin(ctx_, 27, nullptr), 0);
  EXPECT_EQ(DrvCapMarginEvenMax(ctx_, 28, nullptr), -1);
  LONG value = 0;
  // With no output pointer the call answers 0. With the second pointer it answers 1 and writes the
  // raw 1200 dots, not the 254 tenths the capability returns.
  EXPECT_EQ(DrvGetMarginLimits(ctx_, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(DrvGetMarginLimits(ctx_, nullptr, &value, nullptr, nullptr), 1);
  EXPECT_EQ(value, 1200);
}

// The result packs item 90 above item 89: (300 << 16) | 400 is 19661200, and the pair is filled
// with 89's value first. A null pair still yields the packed value, and a missing 90 makes the
// whole answer -1.
TEST_F(FlagsTest, ScaleLimitsPackVerticalHigh) {
  UseModel(NumericItem(89, 20, 400) + NumericItem(90, 25, 300));
  WORD pair[2] = {};
  EXPECT_EQ(DrvCapScaleMax(ctx_, 20, pair), (300 << 16) | 400);
  EXPECT_EQ(pair[0], 400);
  EXPECT_EQ(pair[1], 300);
  EXPECT_EQ(DrvCapScaleMin(ctx_, 21, pair), (25 << 16) | 20);
  EXPECT_EQ(DrvCapScaleMin(ctx_, 21, nullptr), (25 << 16) | 20);
  UseModel(NumericItem(89, 20, 400));
  EXPECT_EQ(DrvCapScaleMax(ctx_, 20, pair), -1);
}

// A negative limit is returned as its low 16 bits, so -50 comes back as 0xFFCE. Contrast, declared
// only as Boolean, and saturation, not declared, both answer 0xFFFF.
TEST_F(FlagsTest, ColourLimitsAndLengths) {
  UseModel(NumericItem(138, -50, 50) + BooleanItem(139));
  EXPECT_EQ(DrvCapBrightnessMax(ctx_, 258, nullptr), 50);
  EXPECT_EQ(DrvCapBrightnessMin(ctx_, 259, nullptr), 0xFFCE);  // low 16 bits of -50
  EXPECT_EQ(DrvCapContrastMax(ctx_, 260, nullptr), 0xFFFF);
  EXPECT_EQ(DrvCapSaturationMin(ctx_, 263, nullptr), 0xFFFF);
  const std::string id = IdentName(207);
  // The length is the String declaration's StringValue count, 32 here. A numeric or missing
  // declaration answers 0.
  UseModel("*OpenUI *" + id + ": String\n*StringValue: 32 ASCII\n*CloseUI: *" + id + "\n");
  EXPECT_EQ(DrvCapJobPasswordLength(ctx_, 83, nullptr), 32);
  UseModel(NumericItem(207, 1, 5));
  EXPECT_EQ(DrvCapJobPasswordLength(ctx_, 83, nullptr), 0);  // not a String record
  UseModel("");
  EXPECT_EQ(DrvCapJobPasswordLength(ctx_, 83, nullptr), 0);
}

// Each case installs a one-row PJL table whose TRAY values are the listed raws. The answers show 7
// does not count: the choice is offered only when two values other than 7 are listed, so {7, 1}
// gives 0 and {1, 3} gives 1.
TEST_F(FlagsTest, MarkSourceChoiceLeavesAutomaticOut) {
  UseModel(BooleanItem(64));
  struct Case {
    std::vector<LONGLONG> trays;
    int answer;
  } const cases[] = {{{7, 1}, 0}, {{7, 1, 3}, 1}, {{1, 3}, 1}, {{1}, 0}};
  for (const Case& c : cases) {
    std::vector<PjlCommandValue> values;
    for (LONGLONG raw : c.trays) values.push_back({0, raw, "T", 0, nullptr, nullptr, 0});
    PjlValueList list = {values.size(), values.data()};
    PjlCommandDef row = {13, 0, 1, PJLUSE_JOB, PJLKIND_NAMED, "TRAY", nullptr, &list, nullptr};
    zelm::test::SetPjlCommandTable(&row, 1);
    EXPECT_EQ(DrvCapMarkSourceChoice(ctx_, 23, nullptr), c.answer) << c.trays.size();
    // The row and its list live in the loop body, so the table is cleared before they go out of
    // scope.
    zelm::test::SetPjlCommandTable(nullptr, 0);
  }
}

TEST_F(FlagsTest, ApiFunc1Bits) {
  SetDriverIni("[ZELMAPI]\r\nZELMAPIVer=16\r\nZELMAPIFunc1=516\r\n");  // bits 2 and 9
  EXPECT_EQ(DrvApiFunc1Bit0(ctx_), 0);
  EXPECT_EQ(DrvApiFunc1Bit1(ctx_), 0);
  EXPECT_EQ(DrvApiFunc1Bit2(ctx_), 1);
  EXPECT_EQ(DrvCapApiFunc1Bit2(ctx_, 57, nullptr), 1);
  // Bit 9 also needs level 15: at 14 the capability answers 0 even though 516 has the bit set.
  SetLevel(14);
  EXPECT_EQ(DrvCapApiFunc1Bit9(ctx_, 118, nullptr), 0);
  SetLevel(15);
  EXPECT_EQ(DrvCapApiFunc1Bit9(ctx_, 118, nullptr), 1);
  EXPECT_EQ(DrvCapApiLevelAbove12(ctx_, 95, nullptr), 1);
  EXPECT_EQ(DrvCapApiLevelAbove9(ctx_, 74, nullptr), 1);
  SetDriverIni("[ZELMAPI]\r\nZELMAPIVer=16\r\n");
  EXPECT_EQ(DrvCapApiFunc1Bit9(ctx_, 118, nullptr), 0);
  EXPECT_EQ(DrvApiFunc1Bit2(ctx_), 0);
}

// Uses the first control on page 4019 that is bound to an identifier. With no rule entry, both
// condition queries answer -1 and the control is enabled only under mode 0. An all-NULL entry
// passes mode 3. A third-column Yes passes mode 1 but fails mode 2, and asking page 1 answers 0.
TEST_F(FlagsTest, ControlsAndIdentifiersWithoutRuleEntries) {
  // A page control bound to an identifier, and that identifier's rule entry.
  PageRecord* page = PageFind(ctx_, 4019);
  ASSERT_NE(page, nullptr);
  ControlRecord* control = nullptr;
  for (WORD i = 0; i < page->controlCount && !control; ++i)
    if (page->controls[i].identifier) control = &page->controls[i];
  ASSERT_NE(control, nullptr);
  const IdentifierRecord* ident = IdentifierFind(control->identifier);
  ASSERT_NE(ident, nullptr);
  const std::string name = ident->name;
  UseModel("");
  EXPECT_EQ(CondIsIdentifierHidden(control->identifier, 0, ctx_), -1);
  EXPECT_EQ(CondIsIdentifierDisabled(control->identifier, 0, ctx_), -1);
  EXPECT_EQ(DrvIsControlEnabled(ctx_, 4019, control->controlId, 1), 0);
  EXPECT_EQ(DrvIsControlEnabled(ctx_, 4019, control->controlId, 0), 1);
  UseModel("*Exclusive: { { " + name + " NULL NULL NULL NULL NULL NULL NULL } }\n");
  EXPECT_EQ(DrvIsControlEnabled(ctx_, 4019, control->controlId, 3), 1);
  UseModel("*Exclusive: { { " + name + " NULL Yes NULL NULL NULL NULL NULL } }\n");
  EXPECT_EQ(DrvIsControlEnabled(ctx_, 4019, control->controlId, 1), 1);
  EXPECT_EQ(DrvIsControlEnabled(ctx_, 4019, control->controlId, 2), 0);
  EXPECT_EQ(DrvIsControlEnabled(ctx_, 1, control->controlId, 0), 0);
}

// With no rule entry, the option query answers -1. Once a Share group lists only 2670, with No,
// 2670 reads as shown and 2669, absent from the group, reads as hidden. Option 0 answers 0, and
// item 0 has no exclusive record.
TEST_F(FlagsTest, OptionHiddenWithoutOwnEntry) {
  const std::string id = IdentName(227);
  UseModel(PickOneItem(227, {2669, 2670}));
  EXPECT_EQ(DrvIsItemOptionHidden(227, 2669, ctx_), -1);  // no rule entry
  UseModel(PickOneItem(227, {2669, 2670}) + "*Item 1=Share: { { " + OptionName(227, 2670) +
           " No NULL NULL } }\n*Exclusive: { { " + id + " NULL NULL Share NULL NULL NULL NULL } }\n");
  EXPECT_EQ(DrvIsItemOptionHidden(227, 2670, ctx_), 0);
  EXPECT_EQ(DrvIsItemOptionHidden(227, 2669, ctx_), 1);  // no entry of its own
  EXPECT_EQ(DrvIsItemOptionHidden(227, 0, ctx_), 0);
  EXPECT_EQ(MdlGetItemExclusive(0, ctx_), nullptr);
  EXPECT_NE(MdlGetItemExclusive(227, ctx_), nullptr);
}

// Counts the pages that show the notice's control, which must be at least one but not all. With
// the Hidden rule no page shows it.
TEST_F(FlagsTest, VisibleOnPage) {
  UseModel(BooleanItem(530));
  // The notice's control stands on one page; other pages do not show it.
  int shown = 0;
  for (INT_PTR i = 0; i < ctx_->pages->count; ++i)
    shown += DrvIsItemVisibleOnPage(ctx_, 530, ctx_->pages->rows[i].pageId);
  EXPECT_GE(shown, 1);
  EXPECT_LT(shown, ctx_->pages->count);
  UseModel(BooleanItem(530) + Hidden(530));
  for (INT_PTR i = 0; i < ctx_->pages->count; ++i)
    EXPECT_EQ(DrvIsItemVisibleOnPage(ctx_, 530, ctx_->pages->rows[i].pageId), 0);
}

}  // namespace
}  // namespace exc_api_test
