// Special capability lists: stored watermarks, presets and quality entries
// loaded one by one, items switched on a device-mode copy, fixed extras; the
// size call and the fill agree for every id.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/cap_handlers.h"
#include "lists/cap_lists.h"
#include "lists/special_lists.h"
#include "model_fixture.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/devmode_history.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "zwin/machine.h"
#include "zwin/profile.h"

namespace exc_api_test {
namespace {

struct ListId {
  int id;
  DrvCapHandler handler;
  int slot;  // bytes per entry
};
constexpr ListId kLists[] = {
    {18, DrvCapPrintMethodValues, 4},        {30, DrvCapWatermarkKinds, 4},
    {32, DrvCapWatermarkIds, 4},             {33, DrvCapWatermarkNames, 64},
    {54, DrvCapResolutionValues, 4},         {56, DrvCapMarkPaperTypes, 4},
    {61, DrvCapColorModeValues, 4},          {75, DrvCapFoldingUnitValues, 4},
    {77, DrvCapWatermarkEditKinds, 4},       {85, DrvCapPresetIndexes, 4},
    {86, DrvCapPresetNames, 64},             {92, DrvCapAuthenticationModes, 4},
    {93, DrvCapFixedTableValues, 4},         {103, DrvCapDuplexTypeValues, 4},
    {104, DrvCapDuplexTypeList, 4},          {105, DrvCapNUPTypeValues, 4},
    {106, DrvCapNupTypesAllKinds, 4},        {271, DrvCapUserMacroValues, 4},
    {272, DrvCapUserMacroNames, 64},         {281, DrvCapColorMatchingModeValues, 4},
    {282, DrvCapColorMatchingModeNames, 64},
};

std::string Hidden(WORD item) {
  return "*Exclusive: { { " + IdentName(item) + " Yes NULL NULL NULL NULL NULL NULL } }\n";
}

class SpecialListsTest : public ModelTest {
 protected:
  // The count, then a fill into a block of exactly that size: both agree.
  std::vector<BYTE> Fill(const ListId& list) {
    const int count = list.handler(ctx_, list.id, nullptr);
    if (count <= 0) return {};
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(list.slot);
    std::unique_ptr<BYTE[]> block(new BYTE[bytes]);
    memset(block.get(), 0xEE, bytes);
    EXPECT_EQ(list.handler(ctx_, list.id, block.get()), count) << list.id;
    return std::vector<BYTE>(block.get(), block.get() + bytes);
  }
  std::vector<int> Ints(DrvCapHandler handler, int id) {
    std::vector<BYTE> bytes = Fill({id, handler, 4});
    std::vector<int> out(bytes.size() / 4);
    if (!out.empty()) memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }
  std::vector<std::string> Names(DrvCapHandler handler, int id) {
    std::vector<BYTE> bytes = Fill({id, handler, 64});
    std::vector<std::string> out;
    for (size_t i = 0; i + 64 <= bytes.size(); i += 64) out.emplace_back(reinterpret_cast<const char*>(&bytes[i]));
    return out;
  }
  std::vector<BYTE> Devmode() {
    const DWORD size = GetTotalDevmodeSize();
    const BYTE* bytes = GetItemAreas(ctx_)->bytes;
    return std::vector<BYTE>(bytes, bytes + size);
  }
  void Store(int index, int kind, const char16_t* name) {
    ItemSet(ctx_, 117, static_cast<ULONGLONG>(kind));
    ItemSetString(ctx_, ItemFind(ctx_, kind == 2 || kind == 3 ? 932 : 931), name);
    ASSERT_EQ(1, StampSaveByIndex(ctx_, index));
  }
  void StoreWatermarks() {
    DevmodeHistoryPush(ctx_);
    Store(0, 1, u"Draft");
    Store(1, 2, u"C:\\logo.bmp");
    Store(2, 128, u"Own");
    DevmodeHistoryPop(ctx_, 1);
  }
  void WriteUserIni(const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(PrinterSectionNameGet(ctx_), key, value, UserIniPath(ctx_));
  }
  std::string Model() {
    return BooleanItem(60, true) + BooleanItem(58) + PickOneItem(94, {1, 2, 3}) + PickOneItem(91, {1, 2}) +
           PickOneItem(92, {1, 2, 33, 34});
  }
};

TEST_F(SpecialListsTest, SizeCallAndFillAgreeForEveryId) {
  StoreWatermarks();
  WriteUserIni(u"Count", u"2");
  for (const std::string& model : {std::string(), Model()}) {
    if (!model.empty()) UseModel(model);
    ItemSet(ctx_, 10014, 1);
    for (const ListId& list : kLists) {
      SCOPED_TRACE(list.id);
      const std::vector<BYTE> before = Devmode();
      Fill(list);
      if (list.id != 18) {
        EXPECT_EQ(before, Devmode());
      }
    }
  }
}

TEST_F(SpecialListsTest, StoredWatermarks) {
  StoreWatermarks();
  UseModel(Model());
  const std::vector<BYTE> before = Devmode();
  // Entries 4 and 5 are the driver's own, past the three stored here.
  EXPECT_EQ(Ints(DrvCapWatermarkIds, 32), (std::vector<int>{256, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Names(DrvCapWatermarkNames, 33),
            (std::vector<std::string>{"", "Draft", "C:\\logo.bmp", "Own", "Urgent", "Sample"}));
  EXPECT_EQ(before, Devmode());
  // A count beyond what ids can name stops below the application's own id.
  ASSERT_EQ(1, StampCountSet(ctx_, 2147483647));
  EXPECT_EQ(DrvCapWatermarkIds(ctx_, 32, nullptr), kDrvListedWatermarksMax + 1);
  EXPECT_EQ(DrvCapWatermarkNames(ctx_, 33, nullptr), kDrvListedWatermarksMax + 1);
  // Watermarks switched off or hidden: not offered.
  UseModel(BooleanItem(60) + Hidden(60));
  EXPECT_EQ(DrvCapWatermarkIds(ctx_, 32, nullptr), 0);
  EXPECT_EQ(DrvCapWatermarkNames(ctx_, 33, nullptr), 0);
  EXPECT_EQ(DrvCapWatermarkKinds(ctx_, 30, nullptr), 0);
}

TEST_F(SpecialListsTest, WatermarkKindsByLevelAndIniBit) {
  UseModel(Model());
  struct Case {
    int level;
    const char* ini;
    std::vector<int> kinds;
  } const cases[] = {
      {2, "[ZELMAPI]\r\nZELMAPIFunc1=1\r\n", {1, 2}},
      {3, "[ZELMAPI]\r\nZELMAPIFunc1=1\r\n", {1, 2, 128}},
      {3, "[ZELMAPI]\r\nZELMAPIFunc1=2\r\n", {1, 2}},
      {16, nullptr, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SetDriverIni(c.ini);
    SetLevel(c.level);
    EXPECT_EQ(Ints(DrvCapWatermarkKinds, 30), c.kinds);
  }
}

TEST_F(SpecialListsTest, PresetsAreHeldToSixteenAndNamesCutOnCharacters) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.ansiCodePage = 932;
  zwin::SetMachineProfile(p);
  WriteUserIni(u"Count", u"40");
  const std::u16string wide(70, u'\u65e5');
  WriteUserIni(u"PresetList0Name", wide.c_str());
  WriteUserIni(u"PresetList1Name", u"Second");
  const std::vector<int> indexes = Ints(DrvCapPresetIndexes, 85);
  ASSERT_EQ(indexes.size(), 16u);
  EXPECT_EQ(indexes.front(), 1);
  EXPECT_EQ(indexes.back(), 16);
  const std::vector<std::string> names = Names(DrvCapPresetNames, 86);
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names[0].size(), 62u);  // 31 whole characters, never half of one
  EXPECT_EQ(names[1], "Second");
  EXPECT_EQ(names[2], "");
  WriteUserIni(u"Count", u"-3");
  EXPECT_EQ(DrvCapPresetNames(ctx_, 86, nullptr), 0);
}

TEST_F(SpecialListsTest, DuplexTypesLeadAndLeaveTheDevmodeAlone) {
  ItemSet(ctx_, 10014, 1);  // the duplex unit is installed
  const std::vector<int> offered = Ints(
      [](SettingsContext* c, int id, void* b) { return DrvCapOfferedValues(c, id, static_cast<int*>(b), 94); }, 0);
  ASSERT_FALSE(offered.empty());
  std::vector<int> led{0};
  led.insert(led.end(), offered.begin(), offered.end());
  const std::vector<BYTE> before = Devmode();
  EXPECT_EQ(Ints(DrvCapDuplexTypeList, 104), led);
  EXPECT_EQ(before, Devmode());
  EXPECT_EQ(Ints(DrvCapDuplexTypeValues, 103).front(), 0);
  EXPECT_EQ(before, Devmode());
  ItemSet(ctx_, 10423, 1);  // duplex locked
  const std::vector<BYTE> locked = Devmode();
  EXPECT_EQ(Ints(DrvCapDuplexTypeList, 104), offered);
  const std::vector<int> values = Ints(DrvCapDuplexTypeValues, 103);
  EXPECT_TRUE(values.empty() || values.front() != 0);
  EXPECT_EQ(locked, Devmode());
  ItemSet(ctx_, 10423, 0);
  // No copy to put back: nothing is switched and the answer is a failure.
  for (const ListId& list : {ListId{103, DrvCapDuplexTypeValues, 4}, ListId{105, DrvCapNUPTypeValues, 4},
                             ListId{106, DrvCapNupTypesAllKinds, 4}}) {
    zwin::test::FailAllocations(0, true);
    const int answer = list.handler(ctx_, list.id, nullptr);
    zwin::test::StopFailingAllocations();
    EXPECT_EQ(answer, -1) << list.id;
    EXPECT_EQ(before, Devmode()) << list.id;
  }
}

TEST_F(SpecialListsTest, SampleLists) {
  // Every load-share row offered: values may repeat.
  EXPECT_EQ(Ints(DrvCapFixedTableValues, 93), (std::vector<int>{0, 0, 1, 1, 2, 3}));
  // The overlay control and both edit controls have rule entries; the
  // driver ini offers kind 128.
  EXPECT_EQ(Ints(DrvCapWatermarkKinds, 30), (std::vector<int>{1, 2, 3, 128}));
  EXPECT_EQ(Ints(DrvCapWatermarkEditKinds, 77), (std::vector<int>{1, 2}));
  // The watermarks the driver installs, after the application's own.
  EXPECT_EQ(Ints(DrvCapWatermarkIds, 32), (std::vector<int>{256, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Names(DrvCapWatermarkNames, 33),
            (std::vector<std::string>{"", "Confidential", "Copy", "Draft", "Urgent", "Sample"}));
}

TEST_F(SpecialListsTest, TonerSaveByPage) {
  UseModel("");
  EXPECT_EQ(DrvCapTonerSavePage(ctx_, 274, nullptr), 0);
  EXPECT_EQ(DrvCapTonerSaveValues(ctx_, 275, nullptr), 0);
  UseModel(BooleanItem(68) + PickOneItem(200, {106, 107}));
  const int page = DrvCapTonerSavePage(ctx_, 274, nullptr);
  ASSERT_TRUE(page == 1 || page == 2) << page;
  EXPECT_EQ(Ints(DrvCapTonerSaveValues, 275), (std::vector<int>{1, 2}));
  // The values not shown on the switch's page: the current value alone.
  UseModel(BooleanItem(68) + PickOneItem(200, {106, 107}) + Hidden(200));
  ItemSet(ctx_, 200, 2);
  EXPECT_EQ(Ints(DrvCapTonerSaveValues, 275), (std::vector<int>{2}));
}

TEST_F(SpecialListsTest, FixedExtras) {
  // Folding unit: {0} alone, {0, 1, 2, 3} with the unit.
  EXPECT_EQ(Ints(DrvCapFoldingUnitValues, 75), (std::vector<int>{0}));
  // Items the model database never binds answer 0 on every printer, and a
  // failed colour-mode list leaves the adjustment mode as it was.
  ItemSet(ctx_, 128, 1);
  for (const ListId& list : {ListId{61, DrvCapColorModeValues, 4}, ListId{92, DrvCapAuthenticationModes, 4},
                             ListId{281, DrvCapColorMatchingModeValues, 4},
                             ListId{282, DrvCapColorMatchingModeNames, 64}}) {
    EXPECT_EQ(list.handler(ctx_, list.id, nullptr), 0) << list.id;
    EXPECT_EQ(ItemGet(ctx_, 128, nullptr), 1u) << list.id;
  }
  // 160, then the macro of each stored quality entry: the sample shows the
  // macro item and stores one entry.
  EXPECT_EQ(Ints(DrvCapUserMacroValues, 271), (std::vector<int>{160, 32}));
}

}  // namespace
}  // namespace exc_api_test
