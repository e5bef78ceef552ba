// Font tables in printer data: seeding from the model, the saves and their
// skip rule, the substitution entries, and the lists' references while
// history levels hold them (the sanitizers watch the frees).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/store/store_fixture.h"
#include "settings/devmode_history.h"
#include "settings/font_lists.h"
#include "store/font_tables.h"
#include "store/item_store.h"

namespace {

using store_test::Bytes;
using store_test::StoreTest;

// Items come in pairs: 10006 and 10007 hold the device-font count and list, 10008 and 10009 the
// cartridge count and list, and 10004 and 10005 the substitution count and table. ItemGet returns
// a ULONGLONG, which List turns back into a pointer. SubstTable fills count entries with faces
// named prefix plus '1', '2' and so on, and gives each the device font "Courier". The tests never
// free a table they build. They hand it to ReplaceFontSubstTable instead.
class FontTables : public StoreTest {
 protected:
  static void* List(SettingsContext* context, WORD item) {
    return reinterpret_cast<void*>(static_cast<ULONG_PTR>(ItemGet(context, item, nullptr)));
  }
  static FontSubstEntry* SubstTable(int count, const char16_t* prefix) {
    auto* table = static_cast<FontSubstEntry*>(FontListAlloc(static_cast<DWORD>(count), sizeof(FontSubstEntry)));
    for (int n = 0; n < count; ++n) {
      std::u16string face = std::u16string(prefix) + static_cast<char16_t>(u'1' + n);
      // Only face.size()*2 bytes are copied, with no terminator, and "Courier" is likewise its 7
      // characters in 14 bytes.
      std::memcpy(table[n].trueTypeFace, face.c_str(), face.size() * 2);
      std::memcpy(table[n].deviceFont, u"Courier", 14);
    }
    return table;
  }
};

TEST_F(FontTables, ModelDeviceFontsSeedPrinterData) {
  SetModel(store_test::kFontModel);
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  // Counts are stored as little-endian WORDs, so a count of 2 is the bytes {2, 0}.
  EXPECT_EQ(Get(u"DeviceFontNum").bytes, (std::vector<BYTE>{2, 0}));
  auto fonts = Get(u"DeviceFont");
  // There are 136 bytes for two entries, 68 bytes each, and the value the context holds must match
  // the stored bytes exactly.
  ASSERT_EQ(fonts.bytes.size(), 136u);
  EXPECT_EQ(fonts.type, static_cast<DWORD>(REG_BINARY));
  DeviceFontEntry entries[2];
  std::memcpy(entries, fonts.bytes.data(), sizeof entries);
  EXPECT_EQ(entries[0].fontId, 1u);
  EXPECT_EQ(std::u16string(entries[0].name), u"Courier");
  EXPECT_EQ(entries[1].fontId, 2u);
  EXPECT_EQ(ItemGet(context, 10006, nullptr), 2u);
  ASSERT_NE(List(context, 10007), nullptr);
  EXPECT_EQ(std::memcmp(List(context, 10007), entries, sizeof entries), 0);
  // No cartridges: nothing written, nothing held.
  EXPECT_FALSE(Get(u"OptionFontNum").present);
  EXPECT_EQ(ItemGet(context, 10008, nullptr), 0u);
  EXPECT_EQ(List(context, 10009), nullptr);
}

TEST_F(FontTables, CountsOfZeroOrBelowAreEmpty) {
  // Counts are written as signed SHORTs. For -1 and 0 the device-font load answers 0 and the
  // substitution load answers 1, and both leave a zero count and a null list.
  for (SHORT count : {SHORT{-1}, SHORT{0}}) {
    PutWord(u"DeviceFontNum", count);
    PutWord(u"FontTableNum", count);
    Put(u"DeviceFont", std::vector<BYTE>(68, 'a'));
    SettingsContext* context = Make();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(DrvLoadDeviceFonts(printer_, context), 0);
    EXPECT_EQ(ItemGet(context, 10006, nullptr), 0u);
    EXPECT_EQ(List(context, 10007), nullptr);
    EXPECT_EQ(DrvLoadFontSubstTable(printer_, context), 1);
    EXPECT_EQ(ItemGet(context, 10004, nullptr), 0u);
    EXPECT_EQ(List(context, 10005), nullptr);
  }
}

TEST_F(FontTables, ListShorterThanItsCountFailsTheLoad) {
  // A count of 2 needs exactly 136 bytes: 100 fails, 137 fails, and only 136 loads and sets the
  // count to 2.
  PutWord(u"DeviceFontNum", 2);
  Put(u"DeviceFont", std::vector<BYTE>(100, 'a'));
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(DrvLoadDeviceFonts(printer_, context), 0);
  EXPECT_EQ(ItemGet(context, 10006, nullptr), 0u);
  EXPECT_EQ(List(context, 10007), nullptr);
  // A value longer than the count's bytes fails too.
  Put(u"DeviceFont", std::vector<BYTE>(137, 'a'));
  EXPECT_EQ(DrvLoadDeviceFonts(printer_, context), 0);
  Put(u"DeviceFont", std::vector<BYTE>(136, 0));
  EXPECT_EQ(DrvLoadDeviceFonts(printer_, context), 1);
  EXPECT_EQ(ItemGet(context, 10006, nullptr), 2u);
}

TEST_F(FontTables, SubstitutionSaveDeletesStaleEntries) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  // Entries 1 to 5 exist and LastFontTableNum records 5, so a save of three must delete entries 4
  // and 5 of both kinds.
  for (int n = 1; n <= 5; ++n) {
    Put((u"TTFontTable" + std::u16string(1, static_cast<char16_t>(u'0' + n))).c_str(), std::vector<BYTE>(64, 1));
    Put((u"DevFontTable" + std::u16string(1, static_cast<char16_t>(u'0' + n))).c_str(), std::vector<BYTE>(64, 1));
  }
  PutWord(u"LastFontTableNum", 5);
  ASSERT_EQ(ReplaceFontSubstTable(context, 3, SubstTable(3, u"Face")), 1);
  EXPECT_EQ(DrvSaveFontSubstTable(printer_, context, 0), 1);
  for (const char16_t* gone : {u"TTFontTable4", u"TTFontTable5", u"DevFontTable4", u"DevFontTable5"})
    EXPECT_FALSE(Get(gone).present) << static_cast<int>(gone[0]);
  auto first = Get(u"TTFontTable3");
  ASSERT_EQ(first.bytes.size(), 64u);
  // Entry 3 is SubstTable's third face, "Face" plus '3', and only its five characters are compared
  // because the rest of the 64 bytes is padding.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first.bytes.data()), 5), u"Face3");
  EXPECT_EQ(Get(u"DevFontTable1").bytes.size(), 64u);
  EXPECT_EQ(Get(u"FontTableNum").bytes, (std::vector<BYTE>{3, 0}));
  EXPECT_EQ(Get(u"LastFontTableNum").bytes, (std::vector<BYTE>{3, 0}));
  // Read back: the table of three.
  EXPECT_EQ(DrvLoadFontSubstTable(printer_, context), 1);
  EXPECT_EQ(ItemGet(context, 10004, nullptr), 3u);
  // An unreadable entry drops the whole table.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DevFontTable2"));
  // One missing DevFontTable entry fails the whole load and clears both the count and the table.
  EXPECT_EQ(DrvLoadFontSubstTable(printer_, context), 0);
  EXPECT_EQ(ItemGet(context, 10004, nullptr), 0u);
  EXPECT_EQ(List(context, 10005), nullptr);
}

// Every face printed with the first font: an empty table, saved and read
// back as empty (a null table alone would bring the defaults back).
TEST_F(FontTables, EmptyTableIsKeptBySaveAndReload) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  // The table is first saved with two entries, so the empty table that follows must overwrite a
  // non-empty saved state.
  ASSERT_EQ(ReplaceFontSubstTable(context, 2, SubstTable(2, u"Face")), 1);
  ASSERT_EQ(DrvSaveFontSubstTable(printer_, context, 0), 1);
  ASSERT_EQ(InstallEmptyFontSubstTable(context), 1);
  EXPECT_EQ(ItemGet(context, 10004, nullptr), 0u);
  EXPECT_EQ(List(context, 10005), nullptr);
  // The answer of this save is not checked. What matters is the stored count of 0, which the
  // reload turns back into an empty table rather than into the defaults.
  DrvSaveFontSubstTable(printer_, context, 0);
  EXPECT_EQ(Get(u"FontTableNum").bytes, (std::vector<BYTE>{0, 0}));
  EXPECT_EQ(DrvLoadFontSubstTable(printer_, context), 1);
  EXPECT_EQ(ItemGet(context, 10004, nullptr), 0u);
  EXPECT_EQ(List(context, 10005), nullptr);
  // A history pop brings the table before the first change back.
  SettingsContext* other = Make();
  ASSERT_NE(other, nullptr);
  // The push records the state before both installs. A single pop must restore it, even though the
  // table was replaced twice.
  DevmodeHistoryPush(other);
  const ULONGLONG before = ItemGet(other, 10004, nullptr);
  ASSERT_EQ(InstallEmptyFontSubstTable(other), 1);
  ASSERT_EQ(InstallEmptyFontSubstTable(other), 1);
  DevmodeHistoryPop(other, 1);
  EXPECT_EQ(ItemGet(other, 10004, nullptr), before);
}

TEST_F(FontTables, UnchangedListsAreSkippedOnlyInMode0) {
  SetModel(store_test::kFontModel);
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(ItemGet(context, 10006, nullptr), 2u);
  // Writes() counts printer-data writes since this reset. Right after the seeding load nothing has
  // changed, so the changed-only save in mode 0 writes nothing.
  zwin::test::ResetPrinterDataWriteCount();
  EXPECT_EQ(DrvSaveChangedFontTables(printer_, context), 1);
  EXPECT_EQ(Writes(), 0u);
  // In mode 1 the same unchanged list is written anyway, as two writes. Mode goes back to 0 so
  // that the next save shows that a real change is written in mode 0 as well.
  context->workArea->mode = 1;
  EXPECT_EQ(DrvSaveDeviceFonts(printer_, context, kFontSaveChanged), 1);
  EXPECT_EQ(Writes(), 2u);
  context->workArea->mode = 0;
  // A changed list is written.
  static_cast<DeviceFontEntry*>(List(context, 10007))[1].fontId = 9;
  EXPECT_EQ(DrvSaveDeviceFonts(printer_, context, kFontSaveChanged), 1);
  EXPECT_EQ(Writes(), 4u);
}

TEST_F(FontTables, DefaultTableWrittenOnce) {
  SetModel(store_test::kFontModel);
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  // The seeding load writes FontTableNum but not DefFontTableNum. DrvInitDefaultFontTable adds the
  // default copy, and its second call writes nothing.
  EXPECT_FALSE(Get(u"DefFontTableNum").present);
  EXPECT_EQ(Get(u"FontTableNum").bytes, (std::vector<BYTE>{2, 0}));  // seeded at the first load
  EXPECT_EQ(DrvInitDefaultFontTable(printer_, context), 1);
  EXPECT_EQ(Get(u"DefFontTableNum").bytes, (std::vector<BYTE>{2, 0}));
  auto face = Get(u"TTFontDefTable1");
  ASSERT_EQ(face.bytes.size(), 64u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(face.bytes.data())), u"Arial");
  zwin::test::ResetPrinterDataWriteCount();
  EXPECT_EQ(DrvInitDefaultFontTable(printer_, context), 1);
  EXPECT_EQ(Writes(), 0u);
  // The page's return to the default table reads it back.
  EXPECT_EQ(DrvLoadDefaultFontSubstTable(context), 1);
  EXPECT_EQ(ItemGet(context, 10004, nullptr), 2u);
}

// With no table held the save answers 0 but still writes FontTableNum as 0. It deletes no entries
// and leaves LastFontTableNum at 2.
TEST_F(FontTables, NullTableSavesTheCountOnly) {
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  PutWord(u"LastFontTableNum", 2);
  Put(u"TTFontTable1", std::vector<BYTE>(64, 1));
  EXPECT_EQ(DrvSaveFontSubstTable(printer_, context, 0), 0);
  EXPECT_EQ(Get(u"FontTableNum").bytes, (std::vector<BYTE>{0, 0}));
  EXPECT_TRUE(Get(u"TTFontTable1").present);
  EXPECT_EQ(Get(u"LastFontTableNum").bytes, (std::vector<BYTE>{2, 0}));
}

// Reload, replace and destroy while history levels hold the lists: each
// holder keeps its list alive, none is freed twice or leaked.
TEST_F(FontTables, ListsHeldByHistoryOutliveReloads) {
  SetModel(store_test::kFontModel);
  SettingsContext* context = Make();
  ASSERT_NE(context, nullptr);
  void* first = List(context, 10007);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FontListReferences(first), 1);
  DevmodeHistoryPush(context);
  EXPECT_EQ(FontListReferences(first), 2);
  EXPECT_EQ(DrvLoadFontTables(printer_, context), 1);
  void* second = List(context, 10007);
  ASSERT_NE(second, first);
  EXPECT_EQ(FontListReferences(first), 1);
  ASSERT_EQ(ReplaceFontSubstTable(context, 2, SubstTable(2, u"New")), 1);
  DevmodeHistoryPush(context);
  EXPECT_EQ(DrvLoadFontTables(printer_, context), 1);
  DevmodeHistoryPop(context, 1);
  DevmodeHistoryPop(context, 1);
  EXPECT_EQ(List(context, 10007), first);
  WCHAR name[kFontNameChars + 1];
  EXPECT_EQ(std::u16string(GetPrinterFontName(context, 1, name)), u"Gothic");
  EXPECT_EQ(DrvFreeFontTables(context), 1);
  EXPECT_EQ(List(context, 10007), nullptr);
  EXPECT_EQ(ItemGet(context, 10006, nullptr), 0u);
  EXPECT_EQ(DrvLoadFontTables(printer_, context), 1);
}

}  // namespace
