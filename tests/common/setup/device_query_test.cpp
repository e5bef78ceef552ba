// The bidirectional device query against the bidi stand-in: the items it
// stores, the model check, failures and roll-back, hostile answers, the
// switched-off builds, and the records a query leaves for users with and
// without printer-data rights.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "model/model_lookup.h"
#include "modules/setting_modules.h"
#include "services/path_ini.h"
#include "settings/devmode_layout.h"
#include "settings/devmode_public.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "setup/bidi_query.h"
#include "setup/device_flags.h"
#include "store/device_cache.h"
#include "zwin/files.h"
#include "zwin/spooler.h"

namespace {

using device_test::DeviceTest;

ULONGLONG Item(SettingsContext* context, WORD item) { return ItemGet(context, item, nullptr); }

std::vector<BYTE> Area2(SettingsContext* context) {
  const BYTE* area = reinterpret_cast<const BYTE*>(context->itemAreas) + kDriverDevmodeSize;
  return std::vector<BYTE>(area, area + kPrinterAreaSize);
}

std::string Block(SettingsContext* context, WORD item) {
  const BYTE* field = ItemValuePtr(context, ItemFind(context, item));
  return field ? std::string(reinterpret_cast<const char*>(field)) : "<none>";
}

TEST(DeviceCodeMaps, LookupsAndPriority) {
  EXPECT_EQ(MapDeviceTray(3), 1);
  EXPECT_EQ(MapDeviceTray(12), 5);
  EXPECT_EQ(MapDeviceTray(70), 298);
  EXPECT_EQ(MapDeviceTray(99), 0);
  EXPECT_EQ(MapDeviceCode(22, GetBidiPaperSizeMap()), 0);
  EXPECT_EQ(MapDeviceCode(22, GetBidiPaperSizeMapAlt()), 1);
  EXPECT_EQ(MapDeviceCode(5, GetBidiMediaTypeMap()), 258);
  EXPECT_EQ(MapDeviceCode(1, GetBidiOptionCodeMap(0)), 10014);
  EXPECT_EQ(MapDeviceCode(1, nullptr), 0);
  // Every priority code is a tray the source table knows, but 10 and the 5x/6x family.
  EXPECT_EQ(g_trayPriorityList[0], 3);
  EXPECT_EQ(g_trayPriorityList[kTrayPriorityCount - 1], 101);
}

class DeviceQuery : public DeviceTest {
 protected:
  void FullScenario() {
    Scenario(u"Item1", u"4,3,6");         // trays: codes 4, 3, 6
    Scenario(u"Item20", u"23,22,0");      // A4; a code only in the second table; none
    Scenario(u"Item21", u"1,0,3");
    Scenario(u"Item23", u"0x205,0x4,0");  // code 4: locked, cover, back cover; code 3: cover
    Scenario(u"Item2", u"1,3,999");
    Scenario(u"Item11", u"0x2000000");
    Scenario(u"Item8", u"s:SYS 1.23");
    Scenario(u"Sub258", u"2");
    Scenario(u"Sub2", u"s:EMU 9");
    Scenario(u"Sub259", u"s:other");
  }
};

TEST_F(DeviceQuery, FullQueryStoresTheDeviceItems) {
  FullScenario();
  auto context = Bidi();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  SettingsContext* c = context.get();
  EXPECT_EQ(Item(c, 10111), 1u);  // tray index 0 (code 3)
  EXPECT_EQ(Item(c, 10112), 1u);  // index 1 (code 4)
  EXPECT_EQ(Item(c, 10114), 1u);  // index 3 (code 6)
  EXPECT_EQ(Item(c, 10113), 0u);
  EXPECT_EQ(Item(c, 10144), 0u);  // code 4's paper in the first table
  EXPECT_EQ(Item(c, 10143), 1u);  // code 3's paper only in the second: rotated
  EXPECT_EQ(Item(c, 10240), 1u);  // code 4 locked
  EXPECT_EQ(Item(c, 10239), 0u);
  EXPECT_EQ(Item(c, 10210), 2u);  // code 6: media code 3 is media 2
  // Cover candidates 4 and 3: code 3 comes first in the priority list.
  EXPECT_EQ(Item(c, 10276), 1u);
  EXPECT_EQ(Item(c, 10288), 3u);  // back cover: code 4 alone
  EXPECT_EQ(Item(c, 10277), 1u);  // no insert candidate: tray code 3
  EXPECT_EQ(DmGetBidiFunc(c), 0x41u);
  EXPECT_EQ(Item(c, 10014), 1u);
  EXPECT_EQ(Item(c, 10070), 1u);
  EXPECT_EQ(Item(c, 10012), 32768u);
  EXPECT_EQ(Item(c, 10013), 0u);
  EXPECT_EQ(Block(c, 10271), "SYS 1.23");
  EXPECT_EQ(Block(c, 10272), "EMU 9");
  EXPECT_EQ(DmGetBidiActiveFlag(c), 1u);
  DWORD flag = 0;
  EXPECT_TRUE(PrinterDataGet(bidi_, &flag, 4, u"BidiFlag"));
  EXPECT_EQ(flag, 1u);
  const std::string log = Log();
  EXPECT_NE(log.find("BidiRequest 0x2011C"), std::string::npos) << log;
  EXPECT_NE(log.find("BidiRequest2 15 1"), std::string::npos);
  // Each item in two calls: size, then fill.
  EXPECT_NE(log.find("BidiGetItem 1 size 0\r\nBidiGetItem 1 fill 12"), std::string::npos) << log;
  // Event 10 before the trays, 22 after the answers.
  const auto& e = record_.events;
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e[0], kModuleEventTrayDetails);
  EXPECT_EQ(e[1], kModuleEventChapterReset);
  EXPECT_NE(std::find(e.begin(), e.end(), kModuleEventDeviceApplied), e.end());
}

TEST_F(DeviceQuery, WithoutDetailsOnlyPresence) {
  FullScenario();
  record_.answerDetails = 0;
  auto context = Bidi();
  ASSERT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  EXPECT_EQ(Item(context.get(), 10111), 1u);
  EXPECT_EQ(Item(context.get(), 10143), 0u);
  EXPECT_EQ(Log().find("BidiGetItem 20"), std::string::npos);
}

TEST_F(DeviceQuery, NoPaperCodesRecordsNoTray) {
  FullScenario();
  Scenario(u"Item20", nullptr);
  auto context = Bidi();
  ASSERT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  EXPECT_EQ(Item(context.get(), 10111), 0u);
  EXPECT_EQ(Item(context.get(), 10014), 1u);
}

TEST_F(DeviceQuery, ModelCheckMatrix) {
  struct Case {
    const char16_t* list;   // first "Models1" entry, null: no list
    const char16_t* check;  // bIsBIDISupportForZELMModel, null: absent (on)
    const char16_t* device;
    bool asked;
  } cases[] = {
      {nullptr, nullptr, u"ZELM C1", true},  {nullptr, nullptr, u"OTHER", false},
      {nullptr, u"0", u"OTHER", true},       {u"ZELM C2", nullptr, u"ZELM C2", true},
      {u"ZELM C2", nullptr, u"ZELM C1", false}, {u"ZELM C2", u"0", u"ZELM C2", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.device, k.device + std::char_traits<char16_t>::length(k.device)));
    auto context = Bidi();
    WritePrivateProfileStringW(u"Models1", paths_test::kDriverName, k.list, DriverFile(u"zelmdrv.ini").c_str());
    IniWriteString(GetLanguageSection(context.get()), u"bIsBIDISupportForZELMModel", k.check,
                   UserIniPath(context.get()));
    Scenario(u"Model", k.device);
    ClearLog();
    DrvQueryDeviceConfigSilent(context.get());
    EXPECT_EQ(Log().find("BidiRequest ") != std::string::npos, k.asked) << Log();
  }
}

TEST_F(DeviceQuery, FailureRestoresArea2AndClearsVersions) {
  FullScenario();
  auto context = Bidi();
  ASSERT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  const std::vector<BYTE> before = Area2(context.get());
  Scenario(u"Item1", u"5");
  Scenario(u"FailItem2", u"1");
  EXPECT_EQ(DrvQueryDeviceConfigSilent(context.get()), 0);
  const std::vector<BYTE> after = Area2(context.get());
  EXPECT_EQ(Block(context.get(), 10271), "");
  EXPECT_EQ(Block(context.get(), 10272), "");
  // Area 2 as before the query but for the two version blocks, now zero.
  std::memcpy(reinterpret_cast<BYTE*>(context->itemAreas) + kDriverDevmodeSize, before.data(), before.size());
  ItemSet(context.get(), 10271, 0);
  ItemSet(context.get(), 10272, 0);
  EXPECT_EQ(after, Area2(context.get()));
  EXPECT_EQ(Item(context.get(), 10113), 0u);  // code 5 never recorded
  EXPECT_EQ(DmGetBidiActiveFlag(context.get()), 0u);
}

TEST_F(DeviceQuery, RequestErrors) {
  FullScenario();
  auto context = Bidi();
  Scenario(u"RequestError", u"102");
  EXPECT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  EXPECT_EQ(Item(context.get(), 10111), 1u);
  Scenario(u"RequestError", u"31");
  EXPECT_EQ(DrvQueryDeviceConfigSilent(context.get()), 0);
  Scenario(u"RequestError", nullptr);
  Scenario(u"Ready", u"0");
  EXPECT_EQ(DrvQueryDeviceConfigSilent(context.get()), 0);
  Scenario(u"Ready", nullptr);
  Scenario(u"FailModel", u"1");
  EXPECT_EQ(DrvQueryDeviceConfigSilent(context.get()), 0);
}

TEST_F(DeviceQuery, HostileAnswersStayInsideTheirBlocks) {
  zelm::test::SetFeatureBit(12, 1);
  zelm::test::SetFeatureBit(11, 1);
  auto context = Bidi();
  context->workArea->driverVariantFlags |= 1;
  Scenario(u"Model", u"ZELM C1 WITH A NAME FAR LONGER THAN 33 CHARACTERS");
  IniWriteString(GetLanguageSection(context.get()), u"bIsBIDISupportForZELMModel", u"0", UserIniPath(context.get()));
  Scenario(u"Item1", u"3,4");
  Scenario(u"Count1", u"100000");
  Scenario(u"Item20", u"23");     // shorter than the tray list: the rest reads 0
  Scenario(u"Item21", u"1");
  Scenario(u"Item23", u"0");
  Scenario(u"Size23", u"2");      // less than one entry
  Scenario(u"Item2", u"1");
  Scenario(u"Count2", u"5000");
  Scenario(u"Item80", u"3");
  Scenario(u"Item81", u"1,3");
  Scenario(u"Count81", u"999");
  Scenario(u"Item82", u"s!FIRST|SECOND-WITHOUT-END");
  Scenario(u"Item83", u"0,128,7");
  ASSERT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  EXPECT_NE(Log().find("BidiRequest 0x202011C"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("BidiGetModelName 33"), Log().find("BidiGetModelName"));
  EXPECT_EQ(Item(context.get(), 10112), 1u);
  EXPECT_EQ(Item(context.get(), 10240), 0u);  // no whole attribute word for tray 2
  const CustomMediaSlotRow* slot = GetCustomMediaSlotTable();
  WCHAR name[300] = {};
  ItemGetString(context.get(), ItemFind(context.get(), slot[0].nameItem), name, 300);
  EXPECT_EQ(std::u16string(name), u"FIRST");
  ItemGetString(context.get(), ItemFind(context.get(), slot[1].nameItem), name, 300);
  EXPECT_EQ(std::u16string(name), u"SECOND-WITHOUT-END");
  EXPECT_EQ(Item(context.get(), slot[1].charsetItem), 128u);
}

TEST_F(DeviceQuery, SwitchedOffOrMissing) {
  FullScenario();
  auto context = Bidi();
  zelm::test::SetFeatureBit(37, 1);
  EXPECT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  EXPECT_EQ(Log(), "");
  zelm::test::ResetFeatureBits();
  IniWriteString(GetLanguageSection(context.get()), u"bIsBIDISupportForZELM", u"0", UserIniPath(context.get()));
  EXPECT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  EXPECT_EQ(Log(), "");
  IniWriteString(GetLanguageSection(context.get()), u"bIsBIDISupportForZELM", nullptr, UserIniPath(context.get()));
  // A library without its export, then none at all.
  ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmbidi64_noinit.dll", DriverFile(u"zelmbidi64.dll").c_str()));
  EXPECT_EQ(DrvQueryDeviceConfigSilent(context.get()), 0);
  DeleteFileW(DriverFile(u"zelmbidi64.dll").c_str());
  EXPECT_EQ(DrvQueryDeviceConfigSilent(context.get()), 0);
  // A printer without the bidi attribute is not asked.
  auto plain = Create(printer_);
  EXPECT_EQ(DrvQueryDeviceConfigSilent(plain.get()), 0);
}

TEST_F(DeviceQuery, MediaZeroKeptWithFeature13) {
  FullScenario();
  Scenario(u"Item21", u"0,0,0");
  auto context = Bidi();
  ASSERT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  EXPECT_EQ(Item(context.get(), 10207), 1u);
  zelm::test::SetFeatureBit(13, 1);
  ASSERT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  EXPECT_EQ(Item(context.get(), 10207), 0u);
}

TEST_F(DeviceQuery, RecordsForUsersWithAndWithoutRights) {
  FullScenario();
  auto context = Bidi();
  // Without the right to write printer data: everything goes to the cache.
  zwin::test::RefusePrinterDataWrites(ERROR_ACCESS_DENIED);
  ASSERT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  zwin::test::RefusePrinterDataWrites(0);
  WCHAR cache[260];
  ASSERT_TRUE(DeviceCachePath(cache, context.get()));
  EXPECT_EQ(GetPrivateProfileIntW(device_test::kBidiPrinter, u"BidiFlag", 7, cache), 1u);
  EXPECT_EQ(GetPrivateProfileIntW(device_test::kBidiPrinter, u"BidiExFlag", 7, cache), 1u);
  EXPECT_EQ(GetPrivateProfileIntW(device_test::kBidiPrinter, u"BidiFunc", 7, cache), 0x41u);
  EXPECT_TRUE(HasCachedBidiFlag(context.get()));
  // A fresh context of the same user takes the cached items at its opening.
  zwin::test::RefusePrinterDataWrites(ERROR_ACCESS_DENIED);
  auto fresh = Bidi();
  zwin::test::RefusePrinterDataWrites(0);
  EXPECT_EQ(Item(fresh.get(), 10112), 1u);
  EXPECT_EQ(DmGetBidiFunc(fresh.get()), 0x41u);
  // With the right: the section goes.
  ASSERT_EQ(DrvQueryDeviceConfigSilent(context.get()), 1);
  EXPECT_FALSE(HasCachedBidiFlag(context.get()));
  EXPECT_EQ(GetPrivateProfileIntW(device_test::kBidiPrinter, u"BidiExFlag", 7, cache), 7u);
}

TEST_F(DeviceQuery, TwoThreadsTwoPrinters) {
  FullScenario();
  // A second printer with the attribute, asked from another thread.
  zwin::setup::PrinterSpec spec;
  spec.name = u"ZELM Bidi 2";
  spec.driverName = paths_test::kDriverName;
  spec.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(spec));
  HANDLE second = Open(u"ZELM Bidi 2");
  Scenario(u"Model", device_test::kModel, u"ZELM Bidi 2");
  Scenario(u"Item1", u"5", u"ZELM Bidi 2");
  Scenario(u"Item20", u"23", u"ZELM Bidi 2");
  Scenario(u"Item21", u"1", u"ZELM Bidi 2");
  Scenario(u"Item23", u"0", u"ZELM Bidi 2");
  auto first = Bidi();
  auto other = Create(second);
  int results[2] = {};
  std::thread a([&] {
    for (int i = 0; i < 5; ++i) results[0] += DrvQueryDeviceConfigSilent(first.get());
  });
  std::thread b([&] {
    for (int i = 0; i < 5; ++i) results[1] += DrvQueryDeviceConfigSilent(other.get());
  });
  a.join();
  b.join();
  EXPECT_EQ(results[0], 5);
  EXPECT_EQ(results[1], 5);
  EXPECT_EQ(Item(first.get(), 10111), 1u);
  EXPECT_EQ(Item(other.get(), 10113), 1u);
  EXPECT_EQ(Item(other.get(), 10111), 0u);
}

// The version buttons (action 250 of the common module): the device-query
// stand-in answers the versions, then the job-information stand-in the user
// code, both loaded by name from the driver directory. A device that fails
// leaves the versions empty and the job information is still read.
TEST_F(DeviceQuery, VersionActionAsksTheDeviceThenTheJobInformation) {
  constexpr char16_t kJcStore[] = u"C:\\Windows\\qltjc64.ini";
  FullScenario();
  ASSERT_TRUE(zwin::test::InstallBuiltModule("QLTJC64.DLL", DriverFile(u"QLTJC64.DLL").c_str()));
  HANDLE file = CreateFileW(kJcStore, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const BYTE bom[2] = {0xFF, 0xFE};
  DWORD written = 0;
  WriteFile(file, bom, 2, &written, nullptr);
  CloseHandle(file);
  ASSERT_TRUE(WritePrivateProfileStringW(device_test::kBidiPrinter, u"Value1", u"4711", kJcStore));
  auto context = Bidi();
  ASSERT_NE(context, nullptr);
  SettingsContext* c = context.get();
  ASSERT_NE(PageFind(c, 1002), nullptr);
  c->currentPage = 1002;
  struct Case {
    bool failing;
    const char* system;
    const char* emulation;
  };
  for (const Case& k : {Case{false, "SYS 1.23", "EMU 9"}, Case{true, "", ""}}) {
    Scenario(u"RequestError", k.failing ? u"31" : nullptr);
    ASSERT_NE(ItemSetString(c, ItemFind(c, 203), u"none"), nullptr);
    ClearLog();
    EXPECT_EQ(CommonActionHook(c, 250, nullptr), 1);
    EXPECT_NE(Log().find("BidiRequest "), std::string::npos) << Log();
    EXPECT_EQ(Block(c, 10271), k.system);
    EXPECT_EQ(Block(c, 10272), k.emulation);
    EXPECT_EQ(Block(c, 203), "4711");
  }
}

}  // namespace
