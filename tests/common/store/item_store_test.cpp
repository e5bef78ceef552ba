// The item store on an installed printer: what the load walk takes, what the
// save walk writes (names, types, bytes), the ini encodings and the fixed-size
// reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "services/memory_test_hooks.h"
#include "common/store/store_fixture.h"
#include "modules/ucf_modules.h"
#include "services/ini_text.h"
#include "services/memory.h"
#include "settings/setup_services.h"
#include "settings/context_test_hooks.h"
#include "store/item_store.h"

namespace {

using store_test::Bytes;
using store_test::StoreTest;

class ItemStore : public StoreTest {};

TEST_F(ItemStore, PrinterWithoutDataGetsCombinedLockValues) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  // The combined values hold the default (zero) bits.
  auto info = Get(u"zdmLockInfo");
  ASSERT_TRUE(info.present);
  EXPECT_EQ(info.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(info.bytes, std::vector<BYTE>(4, 0));
  EXPECT_EQ(Get(u"zdmLock000InfoBit").bytes, std::vector<BYTE>(1, 0));
  EXPECT_EQ(Get(u"zdmLock001InfoBit").bytes, std::vector<BYTE>(1, 0));
  // Area-2 defaults kept; the feature-bit items follow the build's bits.
  EXPECT_EQ(ItemGet(context, 10275, nullptr), 0u);
  EXPECT_EQ(ItemGet(context, 1192, nullptr), 1u);
  for (WORD item = 1185; item <= 1200; ++item) {
    if (item != 1192) {
      EXPECT_EQ(ItemGet(context, item, nullptr), 0u) << item;
    }
  }
}

TEST_F(ItemStore, StoredLockValueIsLoadedAndNotRewritten) {
  Put(u"zdmLock000InfoBit", {0x05});
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(ItemGet(context, 10418, nullptr), 1u);
  EXPECT_EQ(ItemGet(context, 10419, nullptr), 0u);
  EXPECT_EQ(ItemGet(context, 10420, nullptr), 1u);
}

// One change: that item and the three combined lock values, and the same
// again on a second save without a new snapshot (the stand-in counts writes).
TEST_F(ItemStore, OneChangeWritesItAndTheLockValues) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  ItemSet(context, 10275, 7);
  zwin::test::ResetPrinterDataWriteCount();
  EXPECT_EQ(DrvSavePrinterItems(printer_, context, 2, 0), 1);
  EXPECT_EQ(Writes(), 4u);
  auto logging = Get(u"Logging");
  EXPECT_EQ(logging.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(logging.bytes, (std::vector<BYTE>{7, 0, 0, 0}));
  EXPECT_EQ(DrvSavePrinterItems(printer_, context, 2, 0), 1);
  EXPECT_EQ(Writes(), 8u);
}

// A printer that refuses the lock write (a handle without administrator
// rights) keeps its locks, and both the lock save and the walk say so; the
// same save goes through once the printer takes it.
TEST_F(ItemStore, RefusedLockWriteFailsAndKeepsTheStoredLocks) {
  Put(u"zdmLock000InfoBit", {0x00});
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  ItemSet(context, 10418, 1);
  ItemSet(context, 10419, 1);  // the tray lock
  ItemRecord* head = ItemFind(context, 10418);
  ASSERT_NE(head, nullptr);
  zwin::test::RefusePrinterDataWrites(ERROR_ACCESS_DENIED);
  EXPECT_EQ(DrvSaveLockBits(printer_, context, head, 0, ITEM_TYPE_UINT8, u"zdmLock000InfoBit"), 0);
  EXPECT_EQ(DrvSavePrinterItems(printer_, context, 2, 0), 0);
  zwin::test::RefusePrinterDataWrites(0);
  EXPECT_EQ(Get(u"zdmLock000InfoBit").bytes, std::vector<BYTE>(1, 0x00));
  EXPECT_EQ(DrvSaveLockBits(printer_, context, head, 0, ITEM_TYPE_UINT8, u"zdmLock000InfoBit"), 1);
  EXPECT_EQ(Get(u"zdmLock000InfoBit").bytes, std::vector<BYTE>(1, 0x03));
  EXPECT_EQ(DrvSavePrinterItems(printer_, context, 2, 0), 1);
}

TEST_F(ItemStore, ForcedSaveWritesEveryNamedArea2Item) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  unsigned long expected = 3;  // the combined lock values
  for (INT_PTR i = 0; i < context->items->count; ++i) {
    const ItemRecord& row = context->items->rows[i];
    bool font = row.itemNumber >= 10004 && row.itemNumber <= 10009;
    bool lock = row.itemNumber >= 10386 && row.itemNumber <= 10433;
    if (StorageArea(row.storage) == 2 && row.storageKind == 1 && row.valueName && !font && !lock) ++expected;
  }
  ASSERT_GT(expected, 50u);
  zwin::test::ResetPrinterDataWriteCount();
  DrvSavePrinterItems(printer_, context, 2, kSaveForce);
  EXPECT_EQ(Writes(), expected);
  EXPECT_EQ(Get(u"Tray1").bytes.size(), 17u);
}

TEST_F(ItemStore, PlainArea3SaveWritesChapterItemsByName) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  std::u16string ini = IniPath(context);
  std::u16string section = PrinterNameGet(context);
  ItemSet(context, 996, 3);
  DrvSavePrinterItems(printer_, context, 3, 0);
  EXPECT_EQ(IniGet(ini, section, u"wdmChapterNum"), u"3");
  EXPECT_EQ(IniGet(ini, section, u"wdmChapterUseTray4"), u"0");
  // Kept out by the chapters module: no key, and its row keeps its store.
  EXPECT_EQ(IniGet(ini, section, u"wdmSpecial1"), u"<missing>");
  EXPECT_EQ(ItemFind(context, 1169)->storageKind, 1u);
  EXPECT_EQ(ItemFind(context, 1000)->storageKind, 2u);
}

TEST_F(ItemStore, ByNameLoadReadsChapterItems) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  std::u16string ini = IniPath(context);
  std::u16string section = PrinterNameGet(context);
  // Room for the count: a loaded count is bounded by the chapter table.
  ItemSet(context, 994, 8);
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmChapterNum", u"4", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"wdmSpecial1", u"9", ini.c_str()));
  DrvLoadAreaItems(printer_, context, 3, kStoreModeByName);
  EXPECT_EQ(ItemGet(context, 996, nullptr), 4u);
  EXPECT_EQ(ItemGet(context, 1169, nullptr), 0u);
}

TEST_F(ItemStore, DeviceItemSaveLeavesOtherItems) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  DrvSavePrinterItems(printer_, context, 2, kSaveDeviceItems | kSaveForce);
  EXPECT_TRUE(Get(u"Logging").present);       // 10275, a device item
  EXPECT_FALSE(Get(u"Tray1").present);        // 1453
  EXPECT_FALSE(Get(u"ServerUse").present);    // 10001, kept by the printer itself
}

TEST_F(ItemStore, JobTypeBitsAreOneKey) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  std::u16string ini = IniPath(context);
  std::u16string section = PrinterNameGet(context);
  // Defaults may have set other job-type bits: the key holds exactly these two.
  for (WORD item = 211; item <= 226; ++item) ItemSet(context, item, 0);
  ItemSet(context, 211, 1);
  ItemSet(context, 213, 1);
  DrvSavePrinterItems(printer_, context, 1, 0);
  EXPECT_EQ(IniGet(ini, section, u"zdmAction"), u"5");
  EXPECT_EQ(IniGet(ini, section, u"ACT_SECUREPRINT"), u"<missing>");
  // The head row is back under its own name and type.
  EXPECT_EQ(std::u16string(ItemFind(context, 211)->valueName), u"ACT_SECUREPRINT");
  EXPECT_EQ(StorageType(ItemFind(context, 211)->storage), 16u);

  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"zdmAction", u"2", ini.c_str()));
  DrvLoadAreaItems(printer_, context, 1, 0);
  EXPECT_EQ(ItemGet(context, 211, nullptr), 0u);
  EXPECT_EQ(ItemGet(context, 212, nullptr), 1u);
  EXPECT_EQ(ItemGet(context, 213, nullptr), 0u);

  // A missing key leaves all sixteen bits.
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"zdmAction", nullptr, ini.c_str()));
  ItemSet(context, 226, 1);
  DrvLoadAreaItems(printer_, context, 1, 0);
  EXPECT_EQ(ItemGet(context, 212, nullptr), 1u);
  EXPECT_EQ(ItemGet(context, 226, nullptr), 1u);
}

TEST_F(ItemStore, IniNumbers) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  std::u16string ini = IniPath(context);
  std::u16string section = PrinterNameGet(context);
  ItemRecord* row = ItemFind(context, 209);  // zdmPrnMethod, unsigned 8-bit, "PrnMethod"
  struct Case {
    const char16_t* text;
    int result;
    ULONGLONG value;
  } cases[] = {
      {u"abc", 1, 0},     // not a number: 0
      {u"", 0, 3},        // empty: unchanged
      {u"12xy", 1, 12},   // conversion stops at the first non-digit
      {u"-1", 1, 255},    // kept as the low 8 bits
      {u"258", 1, 2},
  };
  for (const Case& c : cases) {
    ItemSet(context, 209, 3);
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"PrnMethod", c.text, ini.c_str()));
    EXPECT_EQ(DrvReadItemFromIni(context, row, ini.c_str(), nullptr, nullptr), c.result);
    EXPECT_EQ(ItemGet(context, 209, nullptr), c.value);
  }
  // Not absolute: nothing read, 1.
  EXPECT_EQ(DrvReadItemFromIni(context, row, u"zelmcfg.ini", nullptr, nullptr), 1);
}

// Number items go out in their type's decimal form of the low 32 bits.
TEST_F(ItemStore, IniNumbersWrittenInTheirTypesForm) {
  struct Case {
    UINT type;
    ULONGLONG value;
    const char16_t* text;
  } cases[] = {
      {ITEM_TYPE_INT8, 0xFFFFFFFFull, u"-1"},
      {ITEM_TYPE_INT16, 0x7FFFull, u"32767"},
      {ITEM_TYPE_UINT32_3, 0x80000000ull, u"-2147483648"},
      {ITEM_TYPE_UINT32_3, 0x1000000005ull, u"5"},
      {ITEM_TYPE_UINT8, 0x1FFFFull, u"131071"},
      {ITEM_TYPE_UINT16, 0, u"0"},
      {ITEM_TYPE_UINT32, 0xFFFFFFFFull, u"4294967295"},
      {ITEM_TYPE_UINT32, 1000000000ull, u"1000000000"},
      {ITEM_TYPE_BIT_FIRST, 0xFFFFFFFEull, u"-2"},
      {ITEM_TYPE_BLOCK_0, 42, u"42"},
  };
  for (const Case& c : cases) {
    ItemRecord row{};
    row.storage = StorageDescriptor(ITEM_AREA_DEVMODE, c.type, 4);
    WCHAR text[16];
    std::fill(std::begin(text), std::end(text), u'#');
    DrvFormatIniNumber(&row, c.value, text);
    EXPECT_EQ(std::u16string(c.text), std::u16string(text)) << c.type << " " << c.value;
  }
}

// A settings-section file empties zdmCopyProtectChar with an empty value and
// keeps it when the key is missing.
TEST_F(ItemStore, EmptyValueEmptiesCopyProtectChar) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  ItemRecord* row = ItemFind(context, 524);
  const WCHAR* saved = row->valueName;
  row->valueName = u"zdmCopyProtectChar";
  std::u16string path = DriverFile(u"section.ini");
  struct Case {
    const char* text;
    int result;
    const char16_t* after;
  } cases[] = {
      {"[S]\r\nzdmCopyProtectChar=\r\n", 1, u""},
      {"[S]\r\nOther=1\r\n", 0, u"COPY"},
      {"[S]\r\nzdmCopyProtectChar=NEW\r\n", 1, u"NEW"},
  };
  for (const Case& c : cases) {
    ItemSetString(context, row, u"COPY");
    WriteText(path, c.text);
    char* text = IniTextLoad(path.c_str());
    ASSERT_NE(text, nullptr);
    DWORD offset = 0;
    EXPECT_EQ(DrvReadItemFromIni(context, row, path.c_str(), IniTextFindSection(u"S", text), &offset), c.result);
    WCHAR value[80] = {};
    ItemGetString(context, row, value, 80);
    EXPECT_EQ(std::u16string(value), c.after) << c.text;
    IniTextFree(text);
  }
  row->valueName = saved;
}

TEST_F(ItemStore, AppendBufferTakesKeyAlone) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  char buffer[64] = {};
  DWORD offset = 0;
  ItemSet(context, 209, 7);
  ASSERT_EQ(DrvWriteItemToIni(printer_, context, ItemFind(context, 209), u"C:\\x.ini", buffer, &offset, 64), 1);
  EXPECT_STREQ(buffer, "PrnMethod=7\r\n");
  // A line that does not fit is refused, the buffer untouched behind it.
  EXPECT_EQ(DrvWriteItemToIni(printer_, context, ItemFind(context, 209), u"C:\\x.ini", buffer, &offset, 16), 0);
  EXPECT_EQ(offset, 13u);
}

struct EventLog {
  std::vector<UINT> events;
};
EventLog g_log;
int RecordEvent(SettingsContext*, UINT event, void*, void*) {
  g_log.events.push_back(event);
  return 0;
}

TEST_F(ItemStore, CustomFunctionSaveWritesNothingButSendsEvent23) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  UcfModule row{};
  row.eventHook = RecordEvent;
  ASSERT_EQ(zelm::test::SetContextModuleRows(context, &row, 1), 1);
  g_log.events.clear();
  zwin::test::ResetPrinterDataWriteCount();
  DrvSavePrinterItems(printer_, context, 2, kSaveCustomFunctions | kSaveForce);
  EXPECT_EQ(Writes(), 0u);
  EXPECT_EQ(g_log.events, std::vector<UINT>{23});
}

TEST_F(ItemStore, ConnectionWithoutServerLogCodeNeverWritesLogCode) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  context->workArea->connectionState = 1;
  ItemSet(context, 10002, 1);
  DrvSavePrinterItems(printer_, context, 2, kSaveForce);
  EXPECT_FALSE(Get(u"UserCodeUse").present);
  ItemSet(context, 10001, 1);
  DrvSavePrinterItems(printer_, context, 2, kSaveForce);
  EXPECT_EQ(Get(u"UserCodeUse").bytes, std::vector<BYTE>{1});
}

// A stored value shorter than its item: the bytes behind it are zero, not
// what the read buffer held from the value read before it.
TEST_F(ItemStore, ShortValueLeavesZerosBehindIt) {
  const char tray1[] = "ABCDEFGHIJKLMNOP";
  Put(u"Tray1", Bytes(tray1, sizeof tray1));
  Put(u"Tray2", Bytes("xy", 3));
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  const BYTE* first = ItemValuePtr(context, ItemFind(context, 1453));
  const BYTE* second = ItemValuePtr(context, ItemFind(context, 1454));
  EXPECT_EQ(std::memcmp(first, tray1, sizeof tray1), 0);
  EXPECT_EQ(std::memcmp(second, "xy", 3), 0);
  for (int i = 3; i < 17; ++i) EXPECT_EQ(second[i], 0) << i;
  // A value longer than the item fails and leaves it.
  Put(u"Tray2", std::vector<BYTE>(18, 'z'));
  EXPECT_EQ(DrvReadItemFromPrinterData(printer_, context, ItemFind(context, 1454), 0, nullptr), 0);
  EXPECT_EQ(second[0], 'x');
}

TEST_F(ItemStore, SmallReadsMakeNoAllocation) {
  Put(u"Tray1", Bytes("abc", 4));
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  zelm::test::ResetMemAllocCalls();
  EXPECT_EQ(DrvReadItemFromPrinterData(printer_, context, ItemFind(context, 1453), 0, nullptr), 1);
  EXPECT_EQ(DrvReadItemFromPrinterData(printer_, context, ItemFind(context, 10275), 0, nullptr), 0);
  EXPECT_EQ(zelm::test::MemAllocCalls(), 0u);
}

TEST_F(ItemStore, ReadAndWriteByName) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  ItemRecord* row = ItemFind(context, 203);  // zdmUserCode
  ItemSetString(context, row, u"4711");
  EXPECT_EQ(DrvWriteItemByName(printer_, context, row), 1);
  EXPECT_EQ(Get(u"zdmUserCode").bytes.size(), 9u);
  ItemSetString(context, row, u"");
  EXPECT_EQ(DrvReadItemByName(printer_, context, row), 1);
  WCHAR text[16] = {};
  ItemGetString(context, row, text, 16);
  EXPECT_EQ(std::u16string(text), u"4711");
  EXPECT_EQ(std::u16string(row->valueName), u"UserCode");
  EXPECT_EQ(DrvReadItemByName(printer_, context, nullptr), 0);
}

TEST_F(ItemStore, CanWritePrinterBidiFlag) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(CanWritePrinterBidiFlag(context), 0);
  PutDword(u"BidiFlag", 1);
  EXPECT_EQ(CanWritePrinterBidiFlag(context), 1);
  EXPECT_EQ(Get(u"BidiFlag").bytes, (std::vector<BYTE>{1, 0, 0, 0}));
  zwin::test::RefusePrinterDataWrites(ERROR_ACCESS_DENIED);
  EXPECT_EQ(CanWritePrinterBidiFlag(context), 0);
}

}  // namespace
