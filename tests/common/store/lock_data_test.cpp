// Administrator lock data, the optional functions and the custom media
// block on an installed printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/store/store_fixture.h"
#include "settings/context_test_hooks.h"
#include "settings/devmode_layout.h"
#include "store/secret_items.h"
#include "store/item_store.h"
#include "store/lock_data.h"
#include "zwin/text.h"

namespace {

using store_test::Bytes;
using store_test::StoreTest;

// Tests for lock data on an installed printer: applying stored lock values to items, saving them,
// reading the lock-bit byte and authentication mode, loading optional functions from the user
// information file, the settings switch, the custom media block and the lock default copy. Each
// test seeds printer data with Put, PutDword or PutWord, builds a context with Make and checks
// items or stored values. Lock turns lock items on before an apply or save. HostileAreas builds an
// item-area block that looks foreign to this process, and ExpectClean checks that such a block
// came out with this layout's offset words and with zeroed secrets and pointer slots.
class LockData : public StoreTest {
 protected:
  // Setting a lock item to 1 turns that lock on, so DrvApplyLockValues and DrvSaveLockValues act
  // on it.
  static void Lock(SettingsContext* context, std::initializer_list<WORD> items) {
    for (WORD item : items) ItemSet(context, item, 1);
  }
  // Item areas as another process wrote them: foreign offset words, pointer
  // slots and passwords.
  static std::vector<BYTE> HostileAreas(SettingsContext* context) {
    // Starts from this context's own areas so that only the fields overwritten below differ.
    std::vector<BYTE> block(kItemAreasSize, 0);
    std::memcpy(block.data(), context->itemAreas, kItemAreasSize);
    for (WORD item : kSecretItems) {
      BYTE* field = ItemValuePtrIn(block.data(), ItemFind(context, item));
      // Every byte but the last becomes 'S': the field stays terminated yet nonzero, so
      // ExpectClean catches any secret that survives.
      std::memset(field, 'S', StorageSize(ItemFind(context, item)->storage) - 1);
    }
    // Offset words that do not fit this layout; ExpectClean expects them replaced by this
    // process's own offsets, not kept.
    DmWriteWord(block.data(), DM_OFF_AREA1, 0xFFF0);
    DmWriteWord(block.data(), DM_OFF_AREA2, 0xFFF0);
    DmWriteWord(block.data(), DM_OFF_AREA3, 0x8000);
    // Pointer slots filled with 0x41 bytes, which ExpectClean requires to come back as zero.
    std::memset(block.data() + kItemPointerSlotOffset, 0x41, kItemPointerSlotCount * sizeof(void*));
    // Item 10434 later reads 600 from this field, showing that cleaning keeps ordinary values.
    DmWriteWord(block.data(), 1236 + 342, 600);  // zdmLockDstResolutionBoth, at the true area-2 offset
    return block;
  }
  static void ExpectClean(SettingsContext* context, const BYTE* block) {
    // Area 1 sits at 0, area 2 right after the devmode, and area 3 kPrinterAreaSize bytes after
    // that.
    DWORD devmode = GetTotalDevmodeSize();
    EXPECT_EQ(DmReadWord(block, DM_OFF_AREA1), 0u);
    EXPECT_EQ(DmReadWord(block, DM_OFF_AREA2), devmode);
    EXPECT_EQ(DmReadWord(block, DM_OFF_AREA3), devmode + kPrinterAreaSize);
    for (WORD item : kSecretItems) {
      const ItemRecord* row = ItemFind(context, item);
      const BYTE* field = ItemValuePtrIn(const_cast<BYTE*>(block), row);
      ASSERT_NE(field, nullptr);
      for (UINT i = 0; i < StorageSize(row->storage); ++i) ASSERT_EQ(field[i], 0) << item;
    }
    for (UINT i = 0; i < kItemPointerSlotCount * sizeof(void*); ++i)
      ASSERT_EQ(block[kItemPointerSlotOffset + i], 0) << i;
  }
};

TEST_F(LockData, MissingTrayValueAppliesNothing) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  // Tray and duplex locks are both on, but only duplex data is stored, so the apply returns 0 and
  // does not set the duplex items either.
  Lock(context, {10419, 10423});
  PutDword(u"LockDuplexTypeData", 2);
  EXPECT_EQ(DrvApplyLockValues(printer_, context), 0);
  EXPECT_EQ(ItemGet(context, 58, nullptr), 0u);
  EXPECT_EQ(ItemGet(context, 94, nullptr), 0u);
}

TEST_F(LockData, DuplexApplied) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  Lock(context, {10423});
  PutDword(u"LockDuplexTypeData", 2);
  // With only the duplex lock on, item 58 becomes 1 and item 94 takes the stored 2.
  EXPECT_EQ(DrvApplyLockValues(printer_, context), 1);
  EXPECT_EQ(ItemGet(context, 58, nullptr), 1u);
  EXPECT_EQ(ItemGet(context, 94, nullptr), 2u);
  // A value longer than 4 bytes cannot be read.
  Put(u"LockDuplexTypeData", std::vector<BYTE>(5, 1));
  EXPECT_EQ(DrvApplyLockValues(printer_, context), 0);
}

TEST_F(LockData, ResolutionLockOnPickOneModel) {
  // The sample model must be readable and nonempty, and SetModel installs it before Make so that
  // the context is built for that model.
  std::ifstream sample(ZELM_SAMPLE_FILE);
  std::string text((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  SetModel(text.c_str());
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(GetResolutionItemKind(context), 0);
  const ResolutionRow* row = &g_resolutionRows[1];
  Lock(context, {10425});
  // Item 10434 holds a resolution row id; applying copies that row's dpi into items 38 and 39,
  // while item 152 keeps its 77.
  ItemSet(context, 10434, row->id);
  ItemSet(context, 152, 77);
  EXPECT_EQ(DrvApplyLockValues(printer_, context), 1);
  EXPECT_EQ(ItemGet(context, 152, nullptr), 77u);
  EXPECT_EQ(ItemGet(context, 38, nullptr), row->xDpi);
  EXPECT_EQ(ItemGet(context, 39, nullptr), row->yDpi);
  ItemSet(context, 10434, 0xFFFF);  // no such row
  // An id matching no row makes the apply return 0.
  EXPECT_EQ(DrvApplyLockValues(printer_, context), 0);
}

TEST_F(LockData, PrintMethodSavedFromLockItem) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  Lock(context, {10424});
  ItemSet(context, 209, 3);
  ItemSet(context, 689, 5);
  // The saved value is item 689's 5, not item 209's 3, and no tray value is written because its
  // lock is off.
  EXPECT_EQ(DrvSaveLockValues(printer_, context), 1);
  EXPECT_EQ(Get(u"LockPrnMethodData").bytes, (std::vector<BYTE>{5, 0, 0, 0}));
  EXPECT_FALSE(Get(u"LockTrayData").present);
  PutDword(u"LockPrnMethodData", 6);
  // Applying copies the stored 6 into both item 209 and item 689.
  EXPECT_EQ(DrvApplyLockValues(printer_, context), 1);
  EXPECT_EQ(ItemGet(context, 209, nullptr), 6u);
  EXPECT_EQ(ItemGet(context, 689, nullptr), 6u);
  zwin::test::RefusePrinterDataWrites(ERROR_ACCESS_DENIED);
  EXPECT_EQ(DrvSaveLockValues(printer_, context), 0);
}

TEST_F(LockData, LockBitsByteAndAuthenticationMode) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  Put(u"zdmLock001InfoBit", {0x81});
  BYTE byte = 0;
  // Item 10426 selects zdmLock001InfoBit, so its whole byte comes back; item 10419 belongs to
  // zdmLock000InfoBit, which is not stored, so that read returns 0.
  EXPECT_EQ(DrvReadLockBitsByte(printer_, &byte, 10426), 1);
  EXPECT_EQ(byte, 0x81);
  EXPECT_EQ(DrvReadLockBitsByte(printer_, &byte, 10419), 0);
  DWORD mode = 0xFFFFFFFF;
  // No AuthenticationMode value is stored, so the read returns 0.
  EXPECT_EQ(DrvReadAuthenticationMode(printer_, &mode), 0);
  Put(u"AuthenticationMode", {3});
  EXPECT_EQ(DrvReadAuthenticationMode(printer_, &mode), 1);
  EXPECT_EQ(mode, 3u);  // a short value: the rest zero
}

TEST_F(LockData, OptionalFunctionsFromTheUserInformationFile) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  std::u16string printer = PrinterNameGet(context);
  std::u16string driverIni = DriverIniPath(context);
  std::u16string userFile = DriverFile(u"userinfo.ini");
  // The driver ini names the user information file for this printer's section. Function1 holds 9
  // there, yet item 1169 stays 0 and only item 1176 takes Function8's value.
  ASSERT_TRUE(WritePrivateProfileStringW(printer.c_str(), u"UserInfomationFile", userFile.c_str(), driverIni.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(printer.c_str(), u"Function8", u"42", userFile.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(printer.c_str(), u"Function1", u"9", userFile.c_str()));
  struct Case {
    const char16_t* kind;
    DWORD function8;
  } cases[] = {{u"pRiNtEr", 42}, {u"PRINTER", 42}, {u"Nobody", 0}, {u"Driver", 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"Common", u"SectionName", c.kind, userFile.c_str()));
    for (WORD item = 1169; item <= 1184; ++item) ItemSet(context, item, 5);
    DrvLoadOptionalFunctions(context);
    EXPECT_EQ(ItemGet(context, 1176, nullptr), c.function8);
    for (WORD item = 1169; item <= 1184; ++item) {
      if (item != 1176) {
        EXPECT_EQ(ItemGet(context, item, nullptr), 0u) << item;
      }
    }
  }
  // The load walk reads them too (one function is on in this build).
  ASSERT_TRUE(WritePrivateProfileStringW(u"Common", u"SectionName", u"Printer", userFile.c_str()));
  // The load walk called with area -1 also reads the optional functions.
  DrvLoadAreaItems(printer_, context, -1, 0);
  EXPECT_EQ(ItemGet(context, 1176, nullptr), 42u);
}

TEST_F(LockData, SettingsSwitchReadOnly) {
  DWORD value = 7;
  // With no key, the read returns 0 and sets the value to 0.
  EXPECT_EQ(ReadSettingsEnabled(&value), 0);
  EXPECT_EQ(value, 0u);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"SOFTWARE\\QUELT\\DRIVER\\SETTINGS", &key), ERROR_SUCCESS);
  // Stored 1 yields 2, stored 0 yields 1 and stored 5 yields 0; each read returns 1.
  for (auto [stored, expected] : {std::pair<DWORD, DWORD>{1, 2}, {0, 1}, {5, 0}}) {
    ASSERT_EQ(RegSetValueExW(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadSettingsEnabled(&value), 1);
    EXPECT_EQ(value, expected);
  }
  RegCloseKey(key);
}

TEST_F(LockData, ThreeOfSixteenCustomMedia) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  ItemSet(context, 1494, 16);
  std::vector<CustomMediaEntry> records(16);
  for (int n = 0; n < 16; ++n) {
    records[n].mediaType = 100 + n;
    records[n].charset = 2;
    std::snprintf(records[n].name, sizeof records[n].name, "Media %d", n + 1);
  }
  // A name that fills the record with no terminator: cut to the item.
  std::memset(records[2].name, 'x', kCustomMediaNameBytes);
  // Only three of the sixteen records count: the media type goes to items from 1496, the name to
  // items from 1512 and the charset to items from 1528.
  PutWord(u"CustomMediaDataNum", 3);
  Put(u"CustomMediaData", Bytes(records.data(), 16 * sizeof(CustomMediaEntry)));
  EXPECT_EQ(DrvLoadCustomMedia(printer_, context), 1);
  EXPECT_EQ(ItemGet(context, 1495, nullptr), 3u);
  WCHAR name[300];
  for (int n = 0; n < 16; ++n) {
    ItemGetString(context, ItemFind(context, static_cast<WORD>(1512 + n)), name, 300);
    if (n < 2) {
      EXPECT_EQ(ItemGet(context, static_cast<WORD>(1496 + n), nullptr), 100u + n);
      EXPECT_EQ(ItemGet(context, static_cast<WORD>(1528 + n), nullptr), 2u);
      EXPECT_EQ(std::u16string(name), u"Media " + std::u16string(1, static_cast<char16_t>(u'1' + n)));
    } else if (n == 2) {
      // The unterminated name comes back as 256 'x' characters.
      EXPECT_EQ(std::u16string(name), std::u16string(256, u'x'));
    } else {
      // Records past the count get media type 1, charset 0 and an empty name, whatever the block
      // held.
      EXPECT_EQ(ItemGet(context, static_cast<WORD>(1496 + n), nullptr), 1u) << n;
      EXPECT_EQ(ItemGet(context, static_cast<WORD>(1528 + n), nullptr), 0u);
      EXPECT_EQ(name[0], 0);
    }
  }
  // Saved back: the in-use count and sixteen records, names terminated.
  EXPECT_EQ(DrvSaveCustomMedia(printer_, context), 1);
  EXPECT_EQ(Get(u"CustomMediaDataNum").bytes, (std::vector<BYTE>{3, 0}));
  auto block = Get(u"CustomMediaData");
  ASSERT_EQ(block.bytes.size(), 16 * sizeof(CustomMediaEntry));
  const auto* saved = reinterpret_cast<const CustomMediaEntry*>(block.bytes.data());
  // On save, byte 256 of the name terminates it.
  EXPECT_EQ(saved[2].name[256], 0);
  EXPECT_STREQ(saved[1].name, "Media 2");
  // Record 5, past the count, is saved with media type 1 rather than its loaded 105.
  EXPECT_EQ(saved[5].mediaType, 1u);
  // A block longer than sixteen records is not loaded.
  Put(u"CustomMediaData", std::vector<BYTE>(17 * sizeof(CustomMediaEntry), 0));
  EXPECT_EQ(DrvLoadCustomMedia(printer_, context), 0);
  // After the refused load, item 1495 reads 16, not the 3 loaded before.
  EXPECT_EQ(ItemGet(context, 1495, nullptr), 16u);
}

TEST_F(LockData, WrittenDefaultsHoldNoSecretsOrPointers) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  std::vector<BYTE> hostile = HostileAreas(context);
  // The hostile block is placed in the lock default copy, so the write must clean it before
  // storing.
  std::memcpy(context->workArea->lockDefaultCopy, hostile.data(), kItemAreasSize);
  EXPECT_EQ(DrvWriteLockDefaultData(printer_, context), 1);
  auto stored = Get(u"LockDefaultData");
  ASSERT_EQ(stored.bytes.size(), kItemAreasSize);
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
  ExpectClean(context, stored.bytes.data());
}

// A stored value with foreign offset words, pointer slots and passwords is
// read, used and destroyed with its context; one a byte short is ignored.
TEST_F(LockData, HostileDefaultsAreCleanedOnRead) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  std::vector<BYTE> hostile = HostileAreas(context);
  Put(u"LockDefaultData", hostile);
  // Reading cleans the stored value into the context's copy.
  EXPECT_EQ(DrvReadLockDefaultData(printer_, context), 1);
  const BYTE* copy = context->workArea->lockDefaultCopy->bytes;
  ExpectClean(context, copy);
  // Item 10434 takes the 600 planted at area-2 offset 342, while item 10007 reads 0.
  EXPECT_EQ(ItemGetLockDefault(context, 10434, nullptr), 600u);
  EXPECT_EQ(ItemGetLockDefault(context, 10007, nullptr), 0u);
  // Every item reads inside the copy (the sanitizers watch).
  for (INT_PTR i = 0; i < context->items->count; ++i)
    ItemGetLockDefault(context, static_cast<WORD>(context->items->rows[i].itemNumber), nullptr);

  std::vector<BYTE> before(copy, copy + kItemAreasSize);
  // One byte short of kItemAreasSize: the read returns 0 and the copy stays as it was.
  hostile.pop_back();
  Put(u"LockDefaultData", hostile);
  EXPECT_EQ(DrvReadLockDefaultData(printer_, context), 0);
  EXPECT_EQ(std::memcmp(before.data(), copy, kItemAreasSize), 0);

  // Loaded with the context when the default lock is on.
  Put(u"zdmLock000InfoBit", {0x01});
  hostile.push_back(0);
  Put(u"LockDefaultData", hostile);
  SettingsContext* second = Make();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ItemGetLockDefault(second, 10434, nullptr), 600u);
  ExpectClean(second, second->workArea->lockDefaultCopy->bytes);
}

}  // namespace
