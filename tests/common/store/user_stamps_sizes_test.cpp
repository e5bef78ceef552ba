// User lists: the watermark list (count, save, delete, reload), the custom
// paper sizes (driver defaults, loads from both inis, the once-per-context
// list load and what it leaves of the caller's changes), the unit
// conversions, the chapter services and the host window-procedure reset.
#include <gtest/gtest.h>

#include <string>

#include "common/store/settings_files_fixture.h"
#include "settings/cond_eval.h"
#include "settings/language.h"
#include "settings/context.h"
#include "settings/item_rules.h"
#include "store/user_stamps_sizes.h"
#include "zwin/devmode.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

using files_test::SettingsFilesTest;

constexpr WORD kItemWmFontPoint = 946;  // a numeric watermark item
// kItemWmId receives the index of the stamp last saved or loaded from the settings ini: the save
// test and the load test both read it back through ItemGetUi.
constexpr WORD kItemWmId = 118;
// kItemMediaType is a device-mode item. The delete, reload and once-only list load must leave both
// its value and its change mark as they found them.
constexpr WORD kItemMediaType = 54;

// Each test gets one fresh context from the settings-files fixture. Its settings ini path, driver
// ini path and language code are cached because every section name and count lookup below uses
// them.
class UserLists : public SettingsFilesTest {
 protected:
  void SetUp() override {
    SettingsFilesTest::SetUp();
    context_ = Make();
    ASSERT_NE(context_, nullptr);
    ini_ = IniPath(context_);
    drv_ = DriverIniPath(context_);
    lang_ = LanguageCodeGet(context_);
  }

  // A section name is the prefix, then the decimal index, then the language code. For index 7 that
  // is "Stamp7" followed by the code, which StampSectionFormat must match exactly.
  std::u16string Stamp(int index) { return u"Stamp" + Num(index) + lang_; }
  std::u16string FreeSize(int index) { return u"FreeSize" + Num(index) + lang_; }
  // Widens each char of the decimal text into a char16_t one by one. This is exact because
  // to_string yields only ASCII digits and a minus sign.
  static std::u16string Num(int value) {
    std::string narrow = std::to_string(value);
    return std::u16string(narrow.begin(), narrow.end());
  }
  // Reads a counter key from the language-named section of the settings ini. The default of -1
  // marks an absent key, which no expectation below accepts.
  int Count(const char16_t* key) { return GetPrivateProfileIntW(lang_.c_str(), key, -1, ini_.c_str()); }
  // The save takes the live value of the watermark item, so the point size is set first and then
  // written under the section for that index.
  void SaveStamp(int index, int point) {
    ItemSet(context_, kItemWmFontPoint, static_cast<ULONGLONG>(point));
    ASSERT_EQ(1, StampSaveByIndex(context_, index));
  }
  std::u16string StampPoint(int index) { return IniGet(ini_, Stamp(index), Key(context_, kItemWmFontPoint).c_str()); }
  // An item counts as changed when either of its two low state bits is set. A null row reads as
  // unmarked.
  bool Marked(WORD item) {
    ItemRecord* row = ItemFind(context_, item);
    return row && (row->state & 3u) != 0;
  }

  SettingsContext* context_ = nullptr;
  std::u16string ini_;
  std::u16string drv_;
  std::u16string lang_;
};

TEST_F(UserLists, WatermarkItemIsInTheGroup) {
  ItemRecord* row = ItemFind(context_, kItemWmFontPoint);
  ASSERT_NE(row, nullptr);
  // Bits 6 and 7 of the state must be non-zero for the item to belong to the group that stamp
  // sections store.
  EXPECT_NE((row->state >> 6) & 3u, 0u);
  WCHAR section[kListSectionChars];
  EXPECT_EQ(Stamp(7), StampSectionFormat(section, 7, 0, context_));
  EXPECT_EQ(FreeSize(9), FreeSizeSectionFormat(section, 9, 0, context_));
}

TEST_F(UserLists, SavingRaisesTheCountButNotForTheScratchEntry) {
  struct Case {
    int count;
    int index;
    int expected;
  };
  // Each case is {count before, saved index, count after}. Saving at or past the count raises it
  // to index + 1 (3,5 gives 6; 3,3 gives 4; 0,0 gives 1). An index inside the list keeps the count
  // (3,1 gives 3), and the scratch index never raises it.
  const Case cases[] = {{3, 5, 6}, {3, 1, 3}, {3, 3, 4}, {3, kStampScratchIndex, 3}, {0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_EQ(1, StampCountSet(context_, c.count));
    SaveStamp(c.index, 40);
    EXPECT_EQ(c.expected, Count(u"StampCount"));
    EXPECT_EQ(c.expected, StampCountGet(context_));
    EXPECT_EQ(u"40", StampPoint(c.index));
    EXPECT_EQ(static_cast<ULONGLONG>(c.index), ItemGetUi(context_, kItemWmId, nullptr));
  }
  // A negative index is refused with 0 and writes nothing.
  EXPECT_EQ(0, StampSaveByIndex(context_, -1));
}

TEST_F(UserLists, DeleteShiftsTheEntriesAndKeepsTheDeviceMode) {
  // Stamps 0 to 3 get points 10 to 13. Deleting index 1 therefore moves 12 and 13 down one slot.
  for (int i = 0; i < 4; ++i) SaveStamp(i, 10 + i);
  // These live values must survive the delete: the watermark item keeps 77 and the media item
  // keeps its change mark.
  ItemSet(context_, kItemWmFontPoint, 77);
  ItemSet(context_, kItemMediaType, 3);
  ASSERT_EQ(1, StampDeleteByIndex(context_, 1));
  EXPECT_EQ(3, Count(u"StampCount"));
  EXPECT_EQ(u"10", StampPoint(0));
  EXPECT_EQ(u"12", StampPoint(1));
  EXPECT_EQ(u"13", StampPoint(2));
  EXPECT_EQ(u"13", StampPoint(3));  // the old last section stays beyond the count
  EXPECT_EQ(77u, ItemGet(context_, kItemWmFontPoint, nullptr));
  EXPECT_TRUE(Marked(kItemMediaType));
  // Outside the list: nothing moves and the count stays.
  EXPECT_EQ(0, StampDeleteByIndex(context_, 3));
  EXPECT_EQ(0, StampDeleteByIndex(context_, -1));
  EXPECT_EQ(3, Count(u"StampCount"));
}

TEST_F(UserLists, LoadsByIndexFromEachSource) {
  SaveStamp(2, 55);
  ItemSet(context_, kItemWmFontPoint, 1);
  StampLoadByIndex(context_, 2);  // 0: the section lacks other watermark keys
  EXPECT_EQ(55u, ItemGet(context_, kItemWmFontPoint, nullptr));
  EXPECT_EQ(2u, ItemGetUi(context_, kItemWmId, nullptr));

  const std::string key = files_test::Narrow(Key(context_, kItemWmFontPoint));
  const std::string lang = files_test::Narrow(lang_);
  // The driver ini carries its own counts, and its Stamp1 section holds a version key plus the
  // watermark key at 66.
  WriteFileText(drv_, "[" + lang + "]\r\nStampCount=2\r\nFreeSizeCount=8\r\n[Stamp1" + lang + "]\r\nQstVersion=300\r\n" +
                          key + "=66\r\n");
  // The id is cleared so the check below can show that the driver load does not write it.
  ItemSetUi(context_, kItemWmId, 0);
  EXPECT_EQ(2, StampCountGetFromDriver(context_));
  StampLoadByIndexFromDriver(context_, 1);
  EXPECT_EQ(66u, ItemGet(context_, kItemWmFontPoint, nullptr));
  EXPECT_EQ(0u, ItemGetUi(context_, kItemWmId, nullptr));  // the driver load leaves item 118

  // A third source is any ini named by path, read with the same section naming and count key.
  const std::u16string other = DriverFile(u"other.ini");
  WriteFileText(other, "[" + lang + "]\r\nStampCount=4\r\n[Stamp3" + lang + "]\r\n" + key + "=88\r\n");
  EXPECT_EQ(4, StampCountGetFromFile(other.c_str(), context_));
  StampLoadByIndexFromFile(other.c_str(), 3, context_);
  EXPECT_EQ(88u, ItemGet(context_, kItemWmFontPoint, nullptr));
}

TEST_F(UserLists, ReloadWalksTheCountedEntriesAndKeepsTheDeviceMode) {
  for (int i = 0; i < 2; ++i) SaveStamp(i, 20 + i);
  // A hand-edited entry comes back in the engine's own form.
  WritePrivateProfileStringW(Stamp(1).c_str(), u"QstVersion", nullptr, ini_.c_str());
  // This live value must be restored after the reload walks every counted entry.
  ItemSet(context_, kItemWmFontPoint, 5);
  ASSERT_EQ(1, StampListReload(context_));
  EXPECT_EQ(u"21", StampPoint(1));
  EXPECT_NE(u"<missing>", IniGet(ini_, Stamp(1), u"QstVersion"));
  EXPECT_EQ(2, Count(u"StampCount"));
  EXPECT_EQ(5u, ItemGet(context_, kItemWmFontPoint, nullptr));
}

TEST_F(UserLists, SelectedWatermarkReloadsOnlyWhileOnWithAKnownKind) {
  SaveStamp(1, 31);
  struct Case {
    ULONGLONG on;
    ULONGLONG kind;
    bool reloads;
  };
  // A reload happens only while item 60 is non-zero and item 117 holds an accepted kind. Kinds 2
  // and 128 pass, kind 7 does not, and 60 at 0 blocks even kind 2.
  const Case cases[] = {{1, 2, true}, {1, 128, true}, {0, 2, false}, {1, 7, false}};
  for (const Case& c : cases) {
    // The trace packs kind and switch into one number, e.g. kind 128 with switch 1 gives 1281.
    SCOPED_TRACE(c.kind * 10 + c.on);
    ItemSet(context_, 60, c.on);
    ItemSet(context_, 117, c.kind);
    // Stamp 1 was saved with 31, and the live item is set to 2. Reading 31 afterwards proves a
    // reload happened; reading 2 proves none did.
    ItemSetUi(context_, kItemWmId, 1);
    ItemSet(context_, kItemWmFontPoint, 2);
    StampReloadSelected(context_);
    EXPECT_EQ(c.reloads ? 31u : 2u, ItemGet(context_, kItemWmFontPoint, nullptr));
  }
}

TEST_F(UserLists, DriverCountOfCustomSizes) {
  const std::string lang = files_test::Narrow(lang_);
  for (int count : {8, 10, 0, 11}) {
    WriteFileText(drv_, "[" + lang + "]\r\nFreeSizeCount=" + std::to_string(count) + "\r\n");
    // Only a driver count of exactly 10 is accepted. Counts of 8, 0 and 11 all read as 0.
    EXPECT_EQ(count == 10 ? 10 : 0, FreeSizeCountGetFromDriver(context_)) << count;
  }
  // Whatever the driver says, the context keeps 10 slots and a paper table two entries larger.
  EXPECT_EQ(10, FreeSizeCount(context_));
  EXPECT_EQ(10, FreeSizeSlotCount(context_));
  EXPECT_EQ(12, FreeSizePaperTableCount(context_));
}

TEST_F(UserLists, DriverDefaultsFillMissingKeys) {
  const std::string lang = files_test::Narrow(lang_);
  const std::string length = files_test::Narrow(Key(context_, 917));
  // The driver gives only section FreeSize1, holding only item 917's key. Entry 0 is built from
  // built-in values alone, while entry 1 takes 5000 from the driver and built-in values for every
  // other field.
  WriteFileText(drv_, "[FreeSize1" + lang + "]\r\n" + length + "=5000\r\n");
  FreeSizeLoadDefaults(context_);
  const FreeSizeEntry* first = FreeSizeEntryGet(context_, 0);
  EXPECT_EQ(9921, first->width);
  EXPECT_EQ(14031, first->length);
  EXPECT_EQ(4, first->tray);
  EXPECT_EQ(1, first->orientation);
  EXPECT_STREQ("Custom Size 1", first->name);
  EXPECT_STREQ("Custom Size 1", first->displayNameA);
  EXPECT_EQ(0, std::strncmp(first->displayNameB, "Custom Size 1", 13));  // decorated with its size
  const FreeSizeEntry* second = FreeSizeEntryGet(context_, 1);
  EXPECT_EQ(9921, second->width);
  EXPECT_EQ(5000, second->length);
}

TEST_F(UserLists, DriverLoadKeepsTrayAndOrientationTheSettingsLoadZeroesThem) {
  const std::string lang = files_test::Narrow(lang_);
  const std::string name = files_test::Narrow(Key(context_, 915));
  const std::string width = files_test::Narrow(Key(context_, 916));
  // The same FreeSize4 section goes into both inis, so any difference between the two loads comes
  // from the loader and not the data.
  const std::string section = "[FreeSize4" + lang + "]\r\nQstVersion=300\r\n" + name + "=Poster\r\n" + width + "=7000\r\n";
  WriteFileText(drv_, section);
  WriteFileText(ini_, section);
  struct Case {
    bool driver;
    ULONGLONG tray;
  };
  for (const Case& c : {Case{true, 2}, Case{false, 0}}) {
    SCOPED_TRACE(c.driver);
    // Items 917 to 919 are preset so each load visibly overwrites them. Item 917's key is absent
    // and ends at 0 after either load. Items 918 and 919 end at 2 after the driver load and 0
    // after the settings load.
    ItemSet(context_, 917, 1234);
    ItemSet(context_, 918, 2);
    ItemSet(context_, 919, 2);
    if (c.driver) FreeSizeLoadByIndexFromDriver(context_, 4);
    else FreeSizeLoadByIndex(context_, 4);
    EXPECT_EQ(7000u, ItemGet(context_, 916, nullptr));
    EXPECT_EQ(0u, ItemGet(context_, 917, nullptr));
    EXPECT_EQ(c.tray, ItemGet(context_, 918, nullptr));
    EXPECT_EQ(c.tray, ItemGet(context_, 919, nullptr));
    WCHAR text[64] = {};
    ItemGetString(context_, ItemFind(context_, 915), text, 64);
    EXPECT_EQ(std::u16string(u"Poster"), text);
  }
  // The settings load goes on to the numbered items of the entry.
  EXPECT_EQ(7000u, ItemGet(context_, 1118 + 4 * 4, nullptr));
  // Index 10 is past slots 0 to 9, so the load fails.
  EXPECT_EQ(0, FreeSizeLoadByIndex(context_, 10));
}

TEST_F(UserLists, SavedSizeComesBackOnceIntoTheEntries) {
  ItemSetString(context_, ItemFind(context_, 915), u"Banner");
  ItemSetUi(context_, 916, 8000);
  ItemSetUi(context_, 917, 20000);
  ItemSet(context_, 918, 3);
  ItemSet(context_, 919, 2);
  ASSERT_EQ(1, FreeSizeSaveByIndex(context_, 2));
  EXPECT_EQ(u"Banner", IniGet(ini_, FreeSize(2), Key(context_, 915).c_str()));
  // The save writes under the edit items' keys only, so the key of item 920 never appears in the
  // section.
  EXPECT_EQ(u"<missing>", IniGet(ini_, FreeSize(2), Key(context_, 920).c_str()));

  // A second context reads the same ini. Clearing its free-size change group makes the once-only
  // load actually run.
  SettingsContext* fresh = Make();
  ASSERT_NE(fresh, nullptr);
  ItemSet(fresh, kItemMediaType, 3);
  ClearChangeGroups(fresh, kChangeGroupFreeSizes);
  FreeSizeListLoadOnce(fresh);
  const FreeSizeEntry* entry = FreeSizeEntryGet(fresh, 2);
  EXPECT_STREQ("Banner", entry->name);
  EXPECT_EQ(8000, entry->width);
  EXPECT_EQ(20000, entry->length);
  EXPECT_EQ(3, entry->tray);
  EXPECT_EQ(2, entry->orientation);
  EXPECT_EQ(0, std::strncmp(entry->displayNameB, "Banner", 6));
  // Entry n's numbered items start at 1118 + 4n. For entry 2 these are 1126 (width 8000) through
  // 1129 (here 2).
  EXPECT_EQ(8000u, ItemGet(fresh, 1118 + 4 * 2, nullptr));
  EXPECT_EQ(2u, ItemGet(fresh, 1121 + 4 * 2, nullptr));
  // The load sets the group bit, and that bit is what makes the next call skip the ini.
  EXPECT_NE(0u, GetChangeGroups(fresh) & kChangeGroupFreeSizes);
  // The walk leaves the device mode and its change marks as they were.
  EXPECT_EQ(3u, ItemGet(fresh, kItemMediaType, nullptr));
  ItemRecord* media = ItemFind(fresh, kItemMediaType);
  EXPECT_NE(0u, media->state & 3u);
  EXPECT_NE(0u, fresh->workArea->settingsChanged);

  // Marked: the next call reads nothing.
  WritePrivateProfileStringW(FreeSize(2).c_str(), Key(context_, 916).c_str(), u"1", ini_.c_str());
  FreeSizeListLoadOnce(fresh);
  EXPECT_EQ(8000, FreeSizeEntryGet(fresh, 2)->width);

  // The source items take the section's values under the edit items' keys.
  EXPECT_EQ(1, FreeSizeLoadByIndexToSource(fresh, 2));
  WCHAR text[64] = {};
  ItemGetString(fresh, ItemFind(fresh, 920), text, 64);
  EXPECT_EQ(std::u16string(u"Banner"), text);
  EXPECT_EQ(3u, ItemGet(fresh, 923, nullptr));
}

// Reading item 835 runs the paper geometry, which loads the custom sizes
// under a history push and a pop with restore: the caller's change, its mark
// and the settings-changed word survive it.
TEST_F(UserLists, ReadingItem835LoadsTheSizesAndKeepsTheChangeMarks) {
  // The condition program is a single item read of 835 followed by the end operator.
  static const CondCell kReads835[] = {{COND_CELL_ITEM, 835}, {COND_CELL_OPERATOR, COND_OP_END}};
  ASSERT_NE(context_->workArea->historyBuffers[0], nullptr);
  ItemSet(context_, 8, 384);
  // Item 8 and the device mode's dmPaperSize are given the same value, so the two agree before the
  // geometry runs.
  reinterpret_cast<DEVMODEW*>(context_->itemAreas)->dmPaperSize = 384;
  // The group is cleared so that the read actually loads the sizes, which the group bit afterwards
  // confirms.
  ClearChangeGroups(context_, kChangeGroupFreeSizes);
  ItemSet(context_, kItemMediaType, 3);
  ASSERT_TRUE(Marked(kItemMediaType));
  CondEvaluate(kReads835, context_);
  EXPECT_NE(0u, GetChangeGroups(context_) & kChangeGroupFreeSizes);
  EXPECT_EQ(3u, ItemGet(context_, kItemMediaType, nullptr));
  EXPECT_TRUE(Marked(kItemMediaType));
  EXPECT_NE(0u, context_->workArea->settingsChanged);
}

TEST_F(UserLists, EntryCopiesAndUserPaper) {
  FreeSizeEntry* entry = FreeSizeEntryGet(context_, 6);
  // The entry is zeroed first so that no earlier bytes can pass into the copy unseen.
  std::memset(entry, 0, sizeof *entry);
  std::strcpy(entry->name, "Wide");
  entry->width = 12000;
  entry->length = 6000;
  entry->tray = 5;
  entry->orientation = 2;
  // Entry 6 goes into the source items and comes back as entry 7. Every field must survive this
  // round trip.
  FreeSizeEntryToSourceItems(context_, 6);
  FreeSizeSourceItemsToEntry(context_, 7);
  const FreeSizeEntry* copy = FreeSizeEntryGet(context_, 7);
  EXPECT_STREQ("Wide", copy->name);
  EXPECT_EQ(12000, copy->width);
  EXPECT_EQ(6000, copy->length);
  EXPECT_EQ(5, copy->tray);
  EXPECT_EQ(2, copy->orientation);

  // A name as long as the item holds fits the entry, terminated.
  ItemSetString(context_, ItemFind(context_, 915), std::u16string(200, u'x').c_str());
  FreeSizeEditItemsToEntry(context_, 3);
  const size_t cut = std::strlen(FreeSizeEntryGet(context_, 3)->name);
  EXPECT_GT(cut, 0u);
  // The test demands only a non-empty name of at most 63 characters, leaving room for the
  // terminator.
  EXPECT_LE(cut, 63u);

  // Items 340 to 343 feed the user-paper entry. With paper id 256, entry 10 takes width 4000 and
  // length 5000 from them.
  ItemSetUi(context_, 340, 4000);
  ItemSetUi(context_, 341, 5000);
  ItemSet(context_, 342, 4);
  ItemSet(context_, 343, 1);
  FreeSizeEntryFromUserPaper(context_, 256, 10);
  const FreeSizeEntry* user = FreeSizeEntryGet(context_, 10);
  EXPECT_EQ(4000, user->width);
  EXPECT_EQ(5000, user->length);
  // displayNameA is read here as wide text. The label must start with "Custom paper size" and end
  // within 32 wide characters.
  const WCHAR* shown = reinterpret_cast<const WCHAR*>(user->displayNameA);
  EXPECT_EQ(0, zwin_wcsncmp(shown, u"Custom paper size", 17));
  EXPECT_LT(zwin_wcsnlen(shown, 32), 32u);

  SIZE extent{};
  // For id 256 the extent is the entry width converted from 1200-dpi dots to tenths of a
  // millimetre. Id 9 returns 0 and sets cx back to 0.
  EXPECT_EQ(1, FreeSizeEntryExtent(context_, 256, FALSE, &extent));
  EXPECT_EQ(DotsToDisplayUnits(kDisplayUnitTenthMm, 4000, 1200), static_cast<UINT>(extent.cx));
  EXPECT_EQ(0, FreeSizeEntryExtent(context_, 9, TRUE, &extent));
  EXPECT_EQ(0, extent.cx);
}

TEST(UnitConversions, SizeDialog) {
  struct Case {
    UINT inch;
    UINT mm;
  };
  // Inch hundredths times 2.54 are rounded up: 850 gives 2159 exactly, and 1 gives 2.54, which
  // becomes 3.
  for (const Case& c : {Case{100, 254}, Case{850, 2159}, Case{0, 0}, Case{1, 3}}) {
    EXPECT_EQ(c.mm, InchHundredthsToMmTenths(c.inch)) << c.inch;
  }
  // Tenth millimetres divided by 2.54 are rounded down: 253 gives 99.6, which becomes 99; 1 gives
  // 0; 50000000 gives 19685039.
  for (const Case& c : {Case{100, 254}, Case{99, 253}, Case{0, 1}, Case{19685039, 50000000}}) {
    EXPECT_EQ(c.inch, MmTenthsToInchHundredths(c.mm)) << c.mm;
  }
  // Every value converts back to at least itself, also near the top.
  for (UINT x : {1u, 7u, 999u, 123457u, 0xFFFFFFFFu / 254u * 100u}) {
    EXPECT_GE(MmTenthsToInchHundredths(InchHundredthsToMmTenths(x)), x) << x;
  }
  // The top input saturates at the UINT maximum instead of wrapping.
  EXPECT_EQ(0xFFFFFFFFu, InchHundredthsToMmTenths(0xFFFFFFFFu));
}

TEST_F(UserLists, UserPaperUnitsChapterLimitsAndChapterEvent) {
  // Item 8 at 256 reports inch or mm according to the display unit. Any other value, here 9,
  // reports neither.
  ItemSet(context_, 8, 256);
  const bool mm = IsDisplayUnitMm(context_) != 0;
  EXPECT_EQ(mm ? 0 : 1, IsUserPaperInch(context_));
  EXPECT_EQ(mm ? 1 : 0, IsUserPaperMm(context_));
  ItemSet(context_, 8, 9);
  EXPECT_EQ(0, IsUserPaperInch(context_));
  EXPECT_EQ(0, IsUserPaperMm(context_));

  const std::u16string printer = PrinterNameGet(context_);
  // The limit is written under the printer-named section with item 994's key, where ChapterMaxLoad
  // reads it.
  WritePrivateProfileStringW(printer.c_str(), Key(context_, 994).c_str(), u"12", ini_.c_str());
  // Item 995 is preset to 9 to show that the load resets it to 0 while item 994 takes 12.
  ItemSet(context_, 995, 9);
  EXPECT_EQ(1, ChapterMaxLoad(context_));
  EXPECT_EQ(12u, ItemGet(context_, 994, nullptr));
  EXPECT_EQ(0u, ItemGet(context_, 995, nullptr));
  EXPECT_EQ(printer, PrinterNameGetAlias(context_));
  EXPECT_EQ(1, ChapterSettingsEnsureLoaded(context_));
}

// A host window of the drawing application puts subclassed children back on
// their class procedures; without it nothing changes.
LRESULT CALLBACK ClassProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}
// Subclass has the same body as ClassProc. Only its address differs, and the address is what the
// checks compare.
LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

TEST_F(UserLists, HostWindowResetsChildProcedures) {
  WNDCLASSW child{};
  child.lpfnWndProc = ClassProc;
  child.lpszClassName = u"ZelmListChild";
  ASSERT_NE(0, RegisterClassW(&child));
  WNDCLASSW host = child;
  host.lpszClassName = u"CorelDRAW 9.0";
  ASSERT_NE(0, RegisterClassW(&host));
  HWND dialog = CreateWindowExW(0, u"ZelmListChild", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  HWND kids[2];
  for (HWND& kid : kids) {
    kid = CreateWindowExW(0, u"ZelmListChild", u"", WS_CHILD, 0, 0, 1, 1, dialog, nullptr, nullptr, nullptr);
    ASSERT_NE(kid, nullptr);
    SetWindowLongPtrW(kid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass));
  }
  // No window of the host class exists yet, so each child keeps the subclass.
  HostCompatResetWndProcs(context_, dialog);
  for (HWND kid : kids) EXPECT_EQ(reinterpret_cast<LONG_PTR>(Subclass), GetWindowLongPtrW(kid, GWLP_WNDPROC));

  // Once a window of the host class exists, the same call puts each child back on its class
  // procedure.
  HWND app = CreateWindowExW(0, u"CorelDRAW 9.0", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(app, nullptr);
  HostCompatResetWndProcs(context_, dialog);
  for (HWND kid : kids) EXPECT_EQ(reinterpret_cast<LONG_PTR>(ClassProc), GetWindowLongPtrW(kid, GWLP_WNDPROC));
  DestroyWindow(app);
  DestroyWindow(dialog);
  // Both classes are unregistered so their names are free for later tests.
  UnregisterClassW(u"CorelDRAW 9.0", nullptr);
  UnregisterClassW(u"ZelmListChild", nullptr);
}

}  // namespace
