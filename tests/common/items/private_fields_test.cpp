// Private device-mode fields by byte position and the model's constant
// tables with their small value rules.
#include <gtest/gtest.h>

#include <cstring>

#include "items_fixture.h"
#include "settings/private_fields.h"

namespace items_test {
namespace {

// Pairs a byte offset in the live item-areas block with the setter, and the getter where one
// exists, that reach it through a context.
struct ContextFlag {
  DWORD offset;
  DWORD (*get)(SettingsContext*);
  void (*set)(SettingsContext*, DWORD);
};

// The same pairing for functions that take a DriverDevmode directly; every entry here has both
// functions.
struct DevmodeFlag {
  DWORD offset;
  DWORD (*get)(const DriverDevmode*);
  void (*set)(DriverDevmode*, DWORD);
};

TEST(PrivateFields, ContextFlagSettersKeepTheOtherBytes) {
  const ContextFlag flags[] = {
      {1218, nullptr, DmSetPreviewFlag},
      {1219, DmGetDefaultSettingsFlag, DmSetDefaultSettingsFlag},
      {1220, DmGetOsGenerationFlag, DmSetOsGenerationFlag},
      {1221, nullptr, DmSetDefaultRstFlag},
      {1222, DmGetInstallUserCodeFlag, DmSetInstallUserCodeFlag},
      {1223, DmGetBidiActiveFlag, DmSetBidiActiveFlag},
      {1224, DmGetNoPermissionFlag, DmSetNoPermissionFlag},
      {1225, DmGetUiModeChangeFlag, DmSetUiModeChangeFlag},
      {1226, nullptr, DmSetBidiAttributeFlag},
      {1227, DmGetConnectionFlag, DmSetConnectionFlag},
      {1228, nullptr, DmSetLogCodeUseFlag},
      {1229, DmGetProviderUserCodeFlag, DmSetProviderUserCodeFlag},
      {1230, nullptr, DmSetJobBinderFlag},
      {1231, nullptr, DmSetDeviceSheetFlag},
      {1232, nullptr, DmSetProviderUserCode2Flag},
      {1233, DmGetTerminalServerFlag, DmSetTerminalServerFlag},
      {1234, DmGetAdminFlag, DmSetAdminFlag},
      {1235, DmGetBidiFunc, DmSetBidiFunc},
  };
  ItemContext c;
  BYTE before[kItemAreasSize];
  for (const ContextFlag& f : flags) {
    // The 18 flag bytes at 1218 to 1235 are filled with 0xA5 before each setter, so a write that
    // spills into a neighbouring byte shows up in the comparison.
    std::memset(c.live() + 1218, 0xA5, 18);
    std::memcpy(before, c.live(), sizeof before);
    f.set(c.get(), 0x1C3);  // the low 8 bits are stored
    // The expected image differs from the saved one only at the flag's own offset.
    before[f.offset] = 0xC3;
    EXPECT_EQ(std::memcmp(before, c.live(), sizeof before), 0) << f.offset;
    if (f.get) {
      EXPECT_EQ(f.get(c.get()), 0xC3u) << f.offset;
    }
  }
  // The state items read the same bytes.
  DmSetAdminFlag(c.get(), 1);
  EXPECT_EQ(ItemGet(c.get(), 721, nullptr), 1u);
  // A null context reads as 0, and a setter given null must return without faulting.
  EXPECT_EQ(DmGetAdminFlag(nullptr), 0u);
  DmSetAdminFlag(nullptr, 1);
}

TEST(PrivateFields, DevmodeFlagsByPointer) {
  const DevmodeFlag flags[] = {
      {1219, DmGetDefaultSettingsFlagOf, DmSetDefaultSettingsFlagOf},
      {1220, DmGetOsGenerationFlagOf, DmSetOsGenerationFlagOf},
      {1221, DmGetDefaultRstFlagOf, DmSetDefaultRstFlagOf},
      {1222, DmGetInstallUserCodeFlagOf, DmSetInstallUserCodeFlagOf},
      {1223, DmGetBidiActiveFlagOf, DmSetBidiActiveFlagOf},
      {1224, DmGetNoPermissionFlagOf, DmSetNoPermissionFlagOf},
      {1227, DmGetConnectionFlagOf, DmSetConnectionFlagOf},
      {1231, DmGetDeviceSheetFlagOf, DmSetDeviceSheetFlagOf},
      {1233, DmGetTerminalServerFlagOf, DmSetTerminalServerFlagOf},
      {1234, DmGetAdminFlagOf, DmSetAdminFlagOf},
      {1235, DmGetBidiFuncOf, DmSetBidiFuncOf},
  };
  // Left uninitialised on purpose: each entry fills every byte with 0x5A before its setter runs.
  DriverDevmode dm;
  BYTE* bytes = reinterpret_cast<BYTE*>(&dm);
  BYTE before[sizeof dm];
  for (const DevmodeFlag& f : flags) {
    std::memset(bytes, 0x5A, sizeof dm);
    std::memcpy(before, bytes, sizeof dm);
    // From 0x207 only the low byte 0x07 is kept, so a setter that stores more than one byte would
    // change a neighbour and fail the comparison.
    f.set(&dm, 0x207);
    before[f.offset] = 0x07;
    EXPECT_EQ(std::memcmp(before, bytes, sizeof dm), 0) << f.offset;
    EXPECT_EQ(f.get(&dm), 7u) << f.offset;
    EXPECT_EQ(f.get(nullptr), 0u);
    f.set(nullptr, 1);
  }
}

TEST(PrivateFields, WordsAtFixedOffsets) {
  DriverDevmode dm;
  BYTE* bytes = reinterpret_cast<BYTE*>(&dm);
  std::memset(bytes, 0, sizeof dm);
  // The tag, size and version getters read the dwords at 349, 353 and 357.
  DmWriteDword(bytes, 349, 0x76697270);
  DmWriteDword(bytes, 353, 1016);
  DmWriteDword(bytes, 357, 322);
  EXPECT_EQ(DmGetPrivateTag(&dm), 0x76697270u);
  EXPECT_EQ(DmGetPrivateSize(&dm), 1016u);
  EXPECT_EQ(DmGetDevmodeVersion(&dm), 322u);
  // The hidden-function word: a read-modify-write keeps every other bit.
  DmWriteDword(bytes, 896, 0xABCD0000);
  // OR-ing 0x80 into the word read back leaves 0xABCD0000 intact, so the result is 0xABCD0080.
  DmSetHiddenFunc(&dm, DmGetHiddenFunc(&dm) | 0x80);
  EXPECT_EQ(DmReadDword(bytes, 896), 0xABCD0080u);
  // The support-function setters change only their bit.
  DmWriteDword(bytes, 1020, 0xF0F0F0F0);
  // Each setter takes only its own bit from the argument and returns the new word. 0xFFFFFFFF sets
  // bit 0 (F1), and 0xFFFFFFFD has bit 1 clear, so the word stays F1. Then 2 sets bit 1 (F3), and
  // 2 has bit 0 clear, so the word becomes F2.
  EXPECT_EQ(DmSetSupportFuncBit0(&dm, 0xFFFFFFFF), 0xF0F0F0F1u);
  EXPECT_EQ(DmSetSupportFuncBit1(&dm, 0xFFFFFFFD), 0xF0F0F0F1u);
  EXPECT_EQ(DmSetSupportFuncBit1(&dm, 2), 0xF0F0F0F3u);
  EXPECT_EQ(DmSetSupportFuncBit0(&dm, 2), 0xF0F0F0F2u);
  EXPECT_EQ(DmGetSupportFunc(&dm), 0xF0F0F0F2u);
  // The front function is the dword at 852, the quality function the word at 576 and the lock
  // print method the byte at 1178.
  DmSetFrontFunc(&dm, 0x108);
  EXPECT_EQ(DmReadDword(bytes, 852), 0x108u);
  EXPECT_EQ(DmGetFrontFunc(&dm), 0x108u);
  DmSetQualityFunc(&dm, 0xBEEF);
  EXPECT_EQ(DmReadWord(bytes, 576), 0xBEEFu);
  EXPECT_EQ(DmGetQualityFunc(&dm), 0xBEEFu);
  DmSetLockPrnMethod(&dm, 4);
  EXPECT_EQ(bytes[1178], 4);
  // Machine id, machine type, driver type and n-up kind are single bytes at 368, 810, 811 and 446.
  // Color is the word at 92, read as signed, so 0xFFFF gives -1.
  bytes[368] = 165;
  bytes[810] = 0x21;
  bytes[811] = 1;
  bytes[446] = 3;
  DmWriteWord(bytes, 92, 0xFFFF);
  EXPECT_EQ(DmGetMachineId(&dm), 165);
  EXPECT_EQ(DmGetMachineType(&dm), 0x21);
  EXPECT_EQ(DmGetDriverType(&dm), 1);
  EXPECT_EQ(DmGetNupPosterKind(&dm), 3);
  EXPECT_EQ(DmGetColor(&dm), -1);
  EXPECT_EQ(DmGetPrivateTag(nullptr), 0u);
  EXPECT_EQ(DmSetSupportFuncBit0(nullptr, 1), 0u);
}

TEST(ModelConstants, ValueLists) {
  // Keyed list 14 holds 1200 but not 800; list 8 holds 9.
  EXPECT_EQ(IsValueInKeyedList(14, 1200), 1);
  EXPECT_EQ(IsValueInKeyedList(14, 800), 0);
  EXPECT_EQ(IsValueInKeyedList(8, 9), 1);
  EXPECT_EQ(IsValueInKeyedList(12, 1), 0);  // no list
  // An item whose values are not known lets every value pass.
  for (int i = 0; i < kKeyedValueListCount; ++i) {
    if (g_keyedValueLists[i].flags & VALUE_LIST_UNKNOWN) {
      EXPECT_EQ(IsValueInKeyedList(g_keyedValueLists[i].key, 123456), 1);
      break;
    }
  }
  // Indexed list 0 holds 17 but not 18, list 12 holds 20, and lists 13 and 14 reject the values
  // tried.
  EXPECT_EQ(IsValueInIndexedList(0, 17), 1);
  EXPECT_EQ(IsValueInIndexedList(0, 18), 0);
  EXPECT_EQ(IsValueInIndexedList(12, 20), 1);
  EXPECT_EQ(IsValueInIndexedList(13, 0), 0);
  EXPECT_EQ(IsValueInIndexedList(14, 20), 0);
  // Index 7 has a 128-entry list, and index 13 yields null.
  ASSERT_NE(GetValueListByIndex(7), nullptr);
  EXPECT_EQ(GetValueListByIndex(7)->count, 128u);
  EXPECT_EQ(GetValueListByIndex(13), nullptr);
}

TEST(ModelConstants, Tables) {
  DWORD count = 0;
  const NupRow* nup = GetNupTable(&count);
  // Five n-up rows, the last at 16 pages per sheet; the other checks look only at each table's
  // first row.
  ASSERT_EQ(count, 5u);
  EXPECT_EQ(nup[4].pagesPerSheet, 16u);
  EXPECT_EQ(GetCustomMediaSlotTable()[0].stringId, 13708);
  EXPECT_EQ(GetLimitationRestoreTable()[0].action, 10000);
  EXPECT_EQ(GetOptionTable(0)[0].optionId, 613u);
  EXPECT_EQ(GetDefaultFreeSizeRangeTable()[0].tray, 4);
  EXPECT_EQ(GetModelFreeSizeRangeTables()[0].rows, nullptr);
  EXPECT_EQ(GetTrayAliasTable()[0].tray, 0);
  EXPECT_EQ(GetLocalePaperList()[0], 0);
  // The model's tray maps are empty, so the default maps are in force.
  EXPECT_EQ(GetBidiTrayFieldMap(), g_bidiTrayFieldMap);
  EXPECT_EQ(GetBidiTraySourceMap()[1].value, 3);
  EXPECT_EQ(GetBidiTrayLockMap(), g_bidiTrayLockMap);
  EXPECT_EQ(GetBidiOptionCodeMap(0)[0].code, 104);
  // Only 1021 of the three codes marks the sheet as changed.
  EXPECT_EQ(ShouldMarkSheetChanged(1020), 0);
  EXPECT_EQ(ShouldMarkSheetChanged(1025), 0);
  EXPECT_EQ(ShouldMarkSheetChanged(1021), 1);
  for (LONG code : {132, 133, 134, 142, 137, 138, 12, 145}) EXPECT_EQ(IsBidiHookOptionCode(code), 1) << code;
  for (LONG code : {0, 135, 146, 104}) EXPECT_EQ(IsBidiHookOptionCode(code), 0) << code;
  EXPECT_EQ(UserCodeSwitch(), 0);
  EXPECT_EQ(IsBuildFeatureOn(), 1);
}

TEST(ModelConstants, OneStepOptionRule) {
  ItemContext c;
  DWORD state = 0;
  // For item 10023, value 105 sets 10110 to 1 and 106 sets it to 2 with state 2. After that, 105
  // and 30 leave it at 2.
  ApplyOneStepOptionRule(10023, 105, &state, c.get());
  EXPECT_EQ(ItemGet(c.get(), 10110, nullptr), 1u);
  ApplyOneStepOptionRule(10023, 106, &state, c.get());
  EXPECT_EQ(ItemGet(c.get(), 10110, nullptr), 2u);
  EXPECT_EQ(state, 2u);
  ApplyOneStepOptionRule(10023, 105, &state, c.get());
  ApplyOneStepOptionRule(10023, 30, &state, c.get());
  EXPECT_EQ(ItemGet(c.get(), 10110, nullptr), 2u);
  DWORD other = 0;
  // Item 10024, or value 107, leaves the state at 0; the last call shows that a null state pointer
  // is accepted.
  ApplyOneStepOptionRule(10024, 105, &other, c.get());
  ApplyOneStepOptionRule(10023, 107, &other, c.get());
  EXPECT_EQ(other, 0u);
  ApplyOneStepOptionRule(10023, 105, nullptr, c.get());
}

TEST(ModelConstants, BalanceMacroDefault) {
  ItemContext c;
  struct Case {
    LONG resolution;
    ULONGLONG macro;
  };
  // Resolutions 200 and 600 give macro 17, while 1200 and 150 give 18.
  for (const Case& k : {Case{200, 17}, Case{600, 17}, Case{1200, 18}, Case{150, 18}}) {
    ApplyBalanceMacroDefault(k.resolution, c.get());
    EXPECT_EQ(ItemGet(c.get(), 178, nullptr), k.macro) << k.resolution;
  }
  // With item 176 on, resolution 300 gives 18.
  ItemSet(c.get(), 176, 1);
  ApplyBalanceMacroDefault(300, c.get());
  EXPECT_EQ(ItemGet(c.get(), 178, nullptr), 18u);
}

TEST(ModelConstants, OtherText) {
  ItemContext c;
  for (ULONGLONG driverType : {0ull, 1ull}) {
    ItemRecord* row = c.row(10274);
    // The field is filled with 'q' first, so any byte that SetOtherText does not write shows up.
    std::memset(ItemValuePtr(c.get(), row), 'q', StorageSize(row->storage));
    ItemSet(c.get(), 242, driverType);
    SetOtherText(c.get());
    WCHAR text[64];
    ItemGetString(c.get(), row, text, 64);
    EXPECT_EQ(std::u16string(text), u"a203050207d014");
    const BYTE* field = ItemValuePtr(c.get(), row);
    // The text fills 14 bytes and every byte after it is zero, for both driver types; the row's
    // low state bits read 1.
    for (UINT i = 14; i < StorageSize(row->storage); ++i) ASSERT_EQ(field[i], 0) << i;
    EXPECT_EQ(row->state & 3, 1u);
  }
}

TEST(ModelConstants, CommonOptionCodes) {
  ItemContext c;
  const CommonOptionCodeRow* none = FindCommonOptionCodes(c.get());
  // With neither item on, a row with item -1 comes back instead of null.
  EXPECT_EQ(none->item, -1);
  ItemSet(c.get(), 10083, 1);
  ItemSet(c.get(), 10099, 1);
  const CommonOptionCodeRow* row = FindCommonOptionCodes(c.get());
  // The row for 10083 comes back, with codes 42 and 43, although 10099 is on too.
  EXPECT_EQ(row->item, 10083);
  EXPECT_EQ(row->firstCode, 42);
  EXPECT_EQ(row->secondCode, 43);
  // Code 5 accepts ' ' but not 'x', 31 accepts 'x', 40 accepts ' ' and 41 does not.
  EXPECT_EQ(IsCommonOptionCode(5, ' '), 1);
  EXPECT_EQ(IsCommonOptionCode(5, 'x'), 0);
  EXPECT_EQ(IsCommonOptionCode(31, 'x'), 1);
  EXPECT_EQ(IsCommonOptionCode(40, ' '), 1);
  EXPECT_EQ(IsCommonOptionCode(41, ' '), 0);
}

TEST(ModelConstants, LocalePaperListIsEmpty) {
  ItemContext c;
  // The locale paper list is empty, so every paper, 0 included, reports 0.
  for (LONG paper : {1, 9, 1027, 0}) EXPECT_EQ(IsPaperInLocaleList(c.get(), paper), 0);
}

}  // namespace
}  // namespace items_test
