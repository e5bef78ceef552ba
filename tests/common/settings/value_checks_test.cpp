// Value checks against a small model: list, hidden and disabled options, the
// preset-number mapping, the duplex-type exception, the N-up repair, the
// fall-back ranges of the public fields, the item-check table and its walk.
#include <set>

#include "checks_fixture.h"
#include "settings/context.h"
#include "settings/value_checks.h"

namespace {

using checks_test::ModelContextTest;

// N-up kind: 4-in-1 hidden, 9-in-1 disabled. Duplex type: L_P hidden.
// Media type: TypeUnknown.
std::string ChecksModel() {
  // In the rule rows, the first column after an option hides it and the second disables it. The
  // option tests confirm this: 4-in-1 is reset like a hidden value and 9-in-1 is kept like a
  // disabled one. The media type choice is TypeUnknown, which leaves it with no usable descriptor.
  std::string m;
  m += "*OpenUI *ZVX_IDC_EDIT_CHOICE_NUP_KIND: PickOne\n";
  for (const char* o : {"IDS_NUP_2IN1", "IDS_NUP_4IN1", "IDS_NUP_9IN1"}) {
    m += std::string("*ZVX_IDC_EDIT_CHOICE_NUP_KIND ") + o + ": \"K\"\n";
  }
  m += "*DefaultZVX_IDC_EDIT_CHOICE_NUP_KIND: IDS_NUP_2IN1\n*CloseUI: *ZVX_IDC_EDIT_CHOICE_NUP_KIND\n";
  m += "*OpenUI *ZVX_IDC_EDIT_CHOICE_NUP: Boolean\n*CloseUI: *ZVX_IDC_EDIT_CHOICE_NUP\n";
  m += "*OpenUI *ZVX_IDC_EDIT_CHOICE_NUP_TYPE: PickOne\n";
  m += "*ZVX_IDC_EDIT_CHOICE_NUP_TYPE IDB_E_LAY_2A_P: \"T\"\n*ZVX_IDC_EDIT_CHOICE_NUP_TYPE IDB_E_LAY_4A_P: \"T\"\n";
  m += "*CloseUI: *ZVX_IDC_EDIT_CHOICE_NUP_TYPE\n";
  m += "*OpenUI *ZVX_IDC_EDIT_CHOICE_DUPLEX: Boolean\n*CloseUI: *ZVX_IDC_EDIT_CHOICE_DUPLEX\n";
  m += "*OpenUI *ZVX_IDC_EDIT_CHOICE_DUPLEX_TYPE: PickOne\n";
  for (const char* o : {"IDB_E_DUP_T_P", "IDB_E_DUP_R_P", "IDB_E_DUP_L_P"}) {
    m += std::string("*ZVX_IDC_EDIT_CHOICE_DUPLEX_TYPE ") + o + ": \"D\"\n";
  }
  m += "*DefaultZVX_IDC_EDIT_CHOICE_DUPLEX_TYPE: IDB_E_DUP_R_P\n*CloseUI: *ZVX_IDC_EDIT_CHOICE_DUPLEX_TYPE\n";
  m += "*OpenUI *ZVX_IDC_PRESET_ICONLIST: PickOne\n*ZVX_IDC_PRESET_ICONLIST IDS_PRESET_KEY1: \"P\"\n";
  m += "*CloseUI: *ZVX_IDC_PRESET_ICONLIST\n";
  m += "*OpenUI *ZVX_IDC_PRESET_CHOICE_MEDIATYPE: TypeUnknown\n*CloseUI: *ZVX_IDC_PRESET_CHOICE_MEDIATYPE\n";
  m += checks_test::kAlways;
  m += "*Item 1=KindRules: { { IDS_NUP_4IN1 On NULL NULL } { IDS_NUP_9IN1 NULL On NULL } }\n";
  m += "*Item 2=DuplexRules: { { IDB_E_DUP_L_P On NULL NULL } }\n";
  m += "*Exclusive: {\n";
  m += "    { ZVX_IDC_EDIT_CHOICE_NUP_KIND NULL NULL KindRules NULL NULL NULL NULL }\n";
  m += "    { ZVX_IDC_EDIT_CHOICE_DUPLEX_TYPE NULL NULL DuplexRules NULL NULL NULL NULL }\n";
  m += "}\n";
  return m;
}

class ValueChecksTest : public ModelContextTest {
 protected:
  void SetUp() override {
    ModelContextTest::SetUp();
    Attach(ChecksModel());
  }
};

TEST_F(ValueChecksTest, ListValuesHiddenAndDisabledOptions) {
  struct Case {
    const char* name;
    LONG value;
    DWORD mergeFlags;
    int valid;     // IsItemValueValid
    LONG after;    // item 91 after ItemCheckAndCorrect
  };
  // Item 91 is the N-up kind: 1 is 2-in-1, 2 is 4-in-1, 3 is 9-in-1, and 4 is no option. Invalid
  // values are reset to the model default 1. The exception is a hidden value while
  // kMergeKeepHiddenOptions is set, which is reported invalid but kept. A disabled value counts as
  // valid.
  const Case cases[] = {
      {"offered", 1, 0, 1, 1},
      {"not among the options: model default", 4, 0, 0, 1},
      {"disabled: valid and kept", 3, 0, 1, 3},
      {"hidden: reset", 2, 0, 0, 1},
      {"hidden, hidden options kept", 2, kMergeKeepHiddenOptions, 0, 2},
  };
  for (const Case& c : cases) {
    Set(91, c.value);
    work()->mergeFlags = c.mergeFlags;
    EXPECT_EQ(IsItemValueValid(91, static_cast<ULONG>(c.value), ctx()), c.valid) << c.name;
    EXPECT_EQ(Get(91), c.value) << c.name << ": the validity check corrects nothing";
    // ItemCheckAndCorrect returns 1 in every case, even when it changed the value, so only the
    // stored item tells the outcomes apart.
    EXPECT_EQ(ItemCheckAndCorrect(91, static_cast<ULONG>(c.value), ctx()), 1) << c.name;
    EXPECT_EQ(Get(91), c.after) << c.name;
  }
}

TEST_F(ValueChecksTest, PresetNumberMapping) {
  const std::pair<LONG, LONG> cases[] = {{125, 5}, {200, 0}, {118, 5}};
  // Item 37 is set to 5 each round, then checked against a different value. 125 and 118 leave it
  // at 5, while 200 resets it to 0.
  for (auto [value, after] : cases) {
    Set(37, 5);
    EXPECT_EQ(ItemCheckAndCorrect(37, static_cast<ULONG>(value), ctx()), 1) << value;
    EXPECT_EQ(Get(37), after) << value;
  }
}

TEST_F(ValueChecksTest, DuplexTypeHiddenOptionValidWhileDuplexIsOff) {
  // Item 58 is the duplex switch. While it is off, the hidden type 3 (L_P) is valid. Once it is
  // on, type 3 is invalid and correction moves it to 2, the default R_P.
  Set(58, 0);
  EXPECT_EQ(IsItemValueValid(94, 3, ctx()), 1);
  Set(58, 1);
  EXPECT_EQ(IsItemValueValid(94, 3, ctx()), 0);
  Set(94, 3);
  EXPECT_EQ(ItemCheckAndCorrect(94, 3, ctx()), 1);
  EXPECT_EQ(Get(94), 2);  // the model default
}

TEST_F(ValueChecksTest, NupTypeRepairsTheKind) {
  Set(7, 1);
  Set(56, 1);
  Set(91, 1);
  // Type 33 belongs to kind 2 by NupKindFromType, so the kind 1 in item 91 does not match. With
  // N-up on (item 56), the validity check of item 92 rewrites item 91 to 2 and still reports
  // valid.
  Set(92, 33);
  EXPECT_EQ(IsItemValueValid(92, 33, ctx()), 1);
  EXPECT_EQ(Get(91), 2);
  // With N-up off nothing is repaired.
  Set(56, 0);
  Set(91, 1);
  EXPECT_EQ(IsItemValueValid(92, 33, ctx()), 1);
  EXPECT_EQ(Get(91), 1);
}

TEST_F(ValueChecksTest, TypeUnknownAndUnboundItems) {
  Set(54, 7);
  // Because the media type choice is TypeUnknown, both calls report kValueNoDescriptor and item 54
  // keeps 7.
  EXPECT_EQ(IsItemValueValid(54, 99, ctx()), kValueNoDescriptor);
  EXPECT_EQ(ItemCheckAndCorrect(54, 99, ctx()), kValueNoDescriptor);
  EXPECT_EQ(Get(54), 7);
  // Items 16 and 0 are bound to no model choice, so both give kValueNoIdentifier.
  EXPECT_EQ(IsItemValueValid(16, 4, ctx()), kValueNoIdentifier);
  EXPECT_EQ(IsItemValueValid(0, 0, ctx()), kValueNoIdentifier);
}

TEST_F(ValueChecksTest, PublicFieldFallbacks) {
  // This model has no choices for these public fields, so fixed ranges apply. Duplex accepts 1-3,
  // orientation and colour accept 2 but not 3, and print-quality codes accept -4 but not -5 or 0.
  for (LONG v = 0; v <= 4; ++v) EXPECT_EQ(IsDuplexValid(v, ctx()), v >= 1 && v <= 3 ? 1 : 0) << v;
  EXPECT_EQ(IsOrientationValid(2, ctx()), 1);
  EXPECT_EQ(IsOrientationValid(3, ctx()), 0);
  EXPECT_EQ(IsColorValid(2, ctx()), 1);
  EXPECT_EQ(IsColorValid(3, ctx()), 0);
  EXPECT_EQ(IsTTOptionValid(4, ctx()), 1);
  EXPECT_EQ(IsDitherTypeValid(10, ctx()), 1);
  EXPECT_EQ(IsPrintQualityCodeValid(-4, ctx()), 1);
  EXPECT_EQ(IsPrintQualityCodeValid(-5, ctx()), 0);
  EXPECT_EQ(IsPrintQualityCodeValid(0, ctx()), 0);
  EXPECT_EQ(IsOutPaperSame(1024, ctx()), 1);
  EXPECT_EQ(IsPaperCodeKnown(118, ctx()), 1);
}

TEST_F(ValueChecksTest, CustomPaperCodes) {
  // Codes 256-448 count as custom papers and 449 does not. IsCustomPaperValue accepts 256 but not
  // 394. The paper-size index is the code minus 384, so 387 is entry 3 and standard paper 9 gives
  // -1.
  const std::pair<LONG, int> cases[] = {{0, 0}, {9, 0}, {256, 1}, {384, 1}, {393, 1}, {448, 1}, {449, 0}};
  for (auto [paper, custom] : cases) EXPECT_EQ(IsCustomPaperCode(paper, ctx()), custom) << paper;
  EXPECT_EQ(IsCustomPaperValue(256), 1);
  EXPECT_EQ(IsCustomPaperValue(394), 0);
  Set(8, 9);
  EXPECT_EQ(CustomPaperIndexOfPaperSize(ctx()), -1);
  Set(8, 387);
  EXPECT_EQ(CustomPaperIndexOfPaperSize(ctx()), 3);
  Set(46, 256);  // a free size, not one of the ten
  EXPECT_EQ(CustomPaperIndexOfOutPaper(ctx()), -1);
}

TEST_F(ValueChecksTest, SelectedWatermarkAndQualityEntry) {
  Set(118, 4);
  // The watermark in item 118 counts only while item 60 turns watermarks on; otherwise the answer
  // is -1.
  EXPECT_EQ(GetSelectedWatermark(ctx()), -1);
  Set(60, 1);
  EXPECT_EQ(GetSelectedWatermark(ctx()), 4);
  EXPECT_EQ(GetSelectedQualityEntry(ctx()), -1);
  Set(176, 1);
  Set(179, 140);
  // With item 176 on, the entry is item 179 minus 135, so 140 gives entry 5.
  EXPECT_EQ(GetSelectedQualityEntry(ctx()), static_cast<LONG>(ItemGetUi(ctx(), 179, nullptr)) - 135);
}

// The display language is kept while it names a language, else it takes the
// model's default; initialising always stores the default.
TEST_F(ValueChecksTest, DisplayLanguageKeptWhenKnown) {
  ItemRecord* record = ItemFind(ctx(), 170);
  ASSERT_NE(record, nullptr);
  Set(170, 1);
  EXPECT_EQ(ItemCheckDisplayLanguage(170, 1, record, 0, kItemCheckCheck, ctx()), 1);
  EXPECT_EQ(ItemGet(ctx(), 170, nullptr), 1u);
  Set(170, 200);
  // 200 names no language, so the check returns 0 and stores the model default instead.
  EXPECT_EQ(ItemCheckDisplayLanguage(170, 200, record, 0, kItemCheckCheck, ctx()), 0);
  const ULONGLONG corrected = ItemGet(ctx(), 170, nullptr);
  EXPECT_NE(corrected, 200u);
  Set(170, 1);
  // Init mode stores the default even over the known value 1 and returns 0. The stored value
  // equals the one the earlier correction wrote.
  EXPECT_EQ(ItemCheckDisplayLanguage(170, 1, record, 0, kItemCheckInit, ctx()), 0);
  EXPECT_EQ(ItemGet(ctx(), 170, nullptr), corrected);
}

TEST(NupKind, TypesGiveTheirKind) {
  // Each pair is a type and its kind. Types outside the known groups, such as 4 and 32772, give
  // kind 0, while 32769 and 32771 give 9.
  const std::pair<LONG, LONG> cases[] = {{1, 1},   {3, 1},     {33, 2},    {38, 2},    {70, 3}, {102, 4},
                                         {130, 11}, {164, 10}, {32769, 9}, {32771, 9}, {4, 0},  {32772, 0}};
  for (auto [type, kind] : cases) EXPECT_EQ(NupKindFromType(type, nullptr), kind) << type;
  LONG out = 0;
  // The out value is written separately from the returned kind: type 3 returns kind 1 but writes
  // 2, and type 2 writes 1.
  NupKindFromType(3, &out);
  EXPECT_EQ(out, 2);
  NupKindFromType(2, &out);
  EXPECT_EQ(out, 1);
}

// ---------------------------------------------------------------------------
// The item-check table.

TEST(ItemCheckTable, RangesCoverItems35To615InOrder) {
  // Each range must start right after the previous one, beginning at kItemCheckFirst, so the
  // ranges cover the items with no gaps or overlaps. The row and handler totals are summed over
  // range lengths.
  int rows = 0;
  int handlers = 0;
  WORD next = kItemCheckFirst;
  for (int i = 0; i < g_itemCheckRangeCount; ++i) {
    const ItemCheckRangeRow& r = g_itemCheckRanges[i];
    EXPECT_EQ(r.first, next) << i;
    EXPECT_LE(r.first, r.last) << i;
    int count = r.last - r.first + 1;
    rows += count;
    if (r.handler) handlers += count;
    next = static_cast<WORD>(r.last + 1);
  }
  EXPECT_EQ(rows, kItemCheckRowCount);
  EXPECT_EQ(handlers, kItemCheckHandlerCount);
  ItemCheckRow row{};
  // Items 34 and 616 lie just outside the table's 35-615 and are not found.
  EXPECT_EQ(ItemCheckRowFind(34, &row), 0);
  EXPECT_EQ(ItemCheckRowFind(616, &row), 0);
  ASSERT_EQ(ItemCheckRowFind(611, &row), 1);
  EXPECT_EQ(row.defaultValue, 1027);
}

// Every item of the walk finds the row of the range that holds it.
TEST(ItemCheckTable, RowFindAnswersTheRangeOfEachItem) {
  // The expected holder comes from a linear search over the ranges and is compared with
  // ItemCheckRowFind. The loop runs one item past kItemCheckWalkLast, so the item beyond the walk
  // is tried too.
  for (int item = 0; item <= kItemCheckWalkLast + 1; ++item) {
    const ItemCheckRangeRow* holder = nullptr;
    for (int i = 0; i < g_itemCheckRangeCount; ++i) {
      if (item >= g_itemCheckRanges[i].first && item <= g_itemCheckRanges[i].last) {
        holder = &g_itemCheckRanges[i];
        break;
      }
    }
    ItemCheckRow row{};
    ASSERT_EQ(ItemCheckRowFind(static_cast<WORD>(item), &row), holder ? 1 : 0) << item;
    if (!holder) continue;
    // A found row reports the requested item, together with the handler and default of its range.
    EXPECT_EQ(row.item, static_cast<DWORD>(item));
    EXPECT_EQ(row.handler, holder->handler) << item;
    EXPECT_EQ(row.defaultValue, holder->defaultValue) << item;
  }
}

class ItemCheckWalkTest : public ModelContextTest {};

TEST_F(ItemCheckWalkTest, InitialiseAgainstCheck) {
  struct Case {
    WORD item;
    LONG value;
    LONG afterInit;   // mode 1
    LONG afterCheck;  // mode 2
  };
  // Init mode sets most of these items to their defaults, so gamma 3 becomes 5 and cycle 50
  // becomes 1. Check mode resets only out-of-range values. zdmPaperFitType becomes 1027 and
  // zdmLocaleID is kept in both modes.
  const Case cases[] = {
      {611, 5, 1027, 1027},   // zdmPaperFitType: set in every mode
      {172, 7, 7, 7},         // zdmLocaleID: accepted
      {399, 0, 5, 5},         // zdmGammaC out of range
      {399, 3, 5, 3},         // zdmGammaC in range
      {140, -50, 0, -50},     // zdmSaturation
      {140, 51, 0, 0},
      {411, 50, 1, 50},       // zdmSeparationSheetCycle
  };
  // Each case sets its item just before the walk, so no case depends on an earlier result, even
  // where the same item appears twice.
  for (int mode : {kItemCheckInit, kItemCheckCheck}) {
    for (const Case& c : cases) {
      Set(c.item, c.value);
      ItemCheckAll(devmode(), ctx(), mode);
      EXPECT_EQ(Get(c.item), mode == kItemCheckInit ? c.afterInit : c.afterCheck)
          << "item " << c.item << " value " << c.value << " mode " << mode;
    }
  }
}

TEST_F(ItemCheckWalkTest, MachineIdAndPresetNumberHandlers) {
  ItemRecord* record = ItemFind(ctx(), 35);
  ASSERT_NE(record, nullptr);
  LONG model = static_cast<LONG>(GetTemplateContext()->profile->modelCode);
  // The machine id check accepts the template's model code and returns 1. Any other value returns
  // 0, and item 35 is set back to the model code.
  EXPECT_EQ(ItemCheckMachineId(35, static_cast<ULONG>(model), record, 0, kItemCheckCheck, ctx()), 1);
  EXPECT_EQ(ItemCheckMachineId(35, 3, record, 0, kItemCheckCheck, ctx()), 0);
  EXPECT_EQ(Get(35), static_cast<LONG>(ctx()->profile->modelCode));
  record = ItemFind(ctx(), 118);
  Set(118, 9);
  // ItemCheckNoChange returns 0 and leaves the value as it was, even in init mode.
  EXPECT_EQ(ItemCheckNoChange(118, 9, record, 0, kItemCheckInit, ctx()), 0);
  EXPECT_EQ(Get(118), 9);
}

}  // namespace
