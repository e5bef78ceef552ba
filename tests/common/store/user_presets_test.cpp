// User lists: presets and quality settings of the settings ini, the preset
// cache, the list-path rule for every writer through a list path, and the
// printer-defaults refresh with a hostile lock-default value.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "store/store_limits_test_hooks.h"
#include "common/store/settings_files_fixture.h"
#include "settings/data_folders.h"
#include "settings/paths.h"
#include "settings/context.h"
#include "settings/item_rules.h"
#include "store/settings_files.h"
#include "store/user_stamps_sizes.h"
#include "store/user_presets.h"
#include "zwin/dialogs.h"
#include "zwin/files.h"
#include "zwin/text.h"

namespace {

using files_test::Narrow;
using files_test::SettingsFilesTest;

// kSection is both the ini section of the settings and preset files and the caption expected on
// message boxes. kOutsideFolder lies outside every data folder and is where imported files are
// placed.
constexpr char16_t kSection[] = u"ZELM Test";
constexpr char16_t kOutsideFolder[] = u"C:\\Import";

class UserPresets : public SettingsFilesTest {
 protected:
  // Order matters: the ini path needs the context, and the data and outside folders are created
  // before any preset is saved into them. item_ is checked to be non-zero because every test reads
  // and writes it.
  void SetUp() override {
    SettingsFilesTest::SetUp();
    context_ = Make();
    ASSERT_NE(context_, nullptr);
    ini_ = IniPath(context_);
    WCHAR folder[260] = {};
    ASSERT_GT(DataFolderGet(folder, 260, context_), 0);
    data_ = folder;
    CreateDirectoryW(data_.c_str(), nullptr);
    CreateDirectoryW(kOutsideFolder, nullptr);
    item_ = PresetItem();
    ASSERT_NE(item_, 0);
    // The sample's one such item is the chapter count, bounded on load by
    // the chapter table: give the table room.
    ItemSet(context_, 994, 15);
  }
  void TearDown() override {
    // Sets the preset file-number hook back to 0, so a cut walk from one test does not shape the
    // next.
    zelm::test::SetPresetFileNumbers(0);
    SettingsFilesTest::TearDown();
  }

  // A numeric item of the preset group with a key of its own.
  WORD PresetItem() {
    // Picks the first row whose state bits 2 and 3 are not both clear, whose storage is an 8- or
    // 16-bit unsigned number, and which has a value name. 925 and 926 are skipped because the
    // tests read them as the preset name and comment. Returns 0 when no row fits.
    for (INT_PTR i = 0; i < context_->items->count; ++i) {
      const ItemRecord& row = context_->items->rows[i];
      const UINT type = StorageType(row.storage);
      if (((row.state >> 2) & 3u) && (type == ITEM_TYPE_UINT8 || type == ITEM_TYPE_UINT16) && row.valueName &&
          row.itemNumber != 925 && row.itemNumber != 926)
        return static_cast<WORD>(row.itemNumber);
    }
    return 0;
  }

  // A preset file holding the item at the value, written by the engine.
  void SavePreset(const std::u16string& path, ULONGLONG value) {
    // The item's value is kept and restored around the save, so writing a preset leaves the
    // context as it was.
    const ULONGLONG kept = ItemGet(context_, item_, nullptr);
    ItemSet(context_, item_, value);
    ASSERT_EQ(1, DrvSaveSettingsFile(printer_, path.c_str(), kXferPreset, context_));
    ItemSet(context_, item_, kept);
  }

  void Entry(int index, const std::u16string& path, const char16_t* name = u"", const char16_t* comment = u"") {
    // Writes the path, name and comment keys of one list slot. An empty name or comment still
    // writes an empty value, so all three keys exist.
    const std::u16string key = u"PresetList" + Number(index);
    WritePrivateProfileStringW(kSection, key.c_str(), path.c_str(), ini_.c_str());
    WritePrivateProfileStringW(kSection, (key + u"Name").c_str(), name, ini_.c_str());
    WritePrivateProfileStringW(kSection, (key + u"Comment").c_str(), comment, ini_.c_str());
  }
  void Count(const char16_t* count) { WritePrivateProfileStringW(kSection, u"Count", count, ini_.c_str()); }
  // Reads the slot's path back; IniGet yields <missing> when the key is absent.
  std::u16string EntryPath(int index) { return IniGet(ini_, kSection, (u"PresetList" + Number(index)).c_str()); }

  static std::u16string Number(int value) {
    // Digits from to_string are ASCII, so widening each char gives the same text in UTF-16.
    std::string narrow = std::to_string(value);
    return std::u16string(narrow.begin(), narrow.end());
  }
  static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  std::u16string InData(const char16_t* name) { return data_ + u"\\" + name; }
  static std::u16string Outside(const char16_t* name) { return std::u16string(kOutsideFolder) + u"\\" + name; }

  std::string AnsiItem(WORD item) {
    WCHAR text[600] = {};
    // Reads a string item into a 600-character buffer and narrows it, so the result compares with
    // plain std::string literals.
    ItemGetString(context_, ItemFind(context_, item), text, 600);
    return Narrow(text);
  }

  SettingsContext* context_ = nullptr;
  std::u16string ini_;
  std::u16string data_;
  WORD item_ = 0;
};

TEST_F(UserPresets, ApplyUsesTheCacheTheFallbackAndTheIndexRange) {
  const std::u16string third = InData(u"third.qst"), first = InData(u"first.qst");
  SavePreset(third, 3);
  SavePreset(first, 1);
  // Slots 0 and 3 hold files, slot 2 an empty path and slot 1 nothing. Count is 4, so index 3 is
  // in range.
  Count(u"4");
  Entry(0, first, u"Zero");
  Entry(3, third, u"Three", u"note");
  Entry(2, u"", u"Two");

  EXPECT_EQ(1, PresetApplyByIndex(context_, 3));
  EXPECT_EQ(3u, ItemGet(context_, item_, nullptr));
  EXPECT_EQ(3u, ItemGet(context_, 37, nullptr));  // zdmPresetNo names the preset applied
  EXPECT_EQ("Three", AnsiItem(925));
  EXPECT_EQ("note", AnsiItem(926));
  // The second apply takes the cached values: the changed file is not read.
  SavePreset(third, 4);
  // The item is zeroed, so the 3 seen after the second apply can only come from the cache.
  ItemSet(context_, item_, 0);
  EXPECT_EQ(1, PresetApplyByIndex(context_, 3));
  EXPECT_EQ(3u, ItemGet(context_, item_, nullptr));
  // A save clears the cache.
  PresetCache(context_, nullptr, kPresetCacheClear);
  PresetApplyByIndex(context_, 3);
  EXPECT_EQ(4u, ItemGet(context_, item_, nullptr));

  // An empty path applies preset 0's file without a message.
  PresetApplyByIndex(context_, 2);
  // Slot 2 takes preset 0's value (1) from first.qst but keeps its own number, 2, and its own
  // name.
  EXPECT_EQ(1u, ItemGet(context_, item_, nullptr));
  EXPECT_EQ(2u, ItemGet(context_, 37, nullptr));
  EXPECT_EQ("Two", AnsiItem(925));
  EXPECT_TRUE(zwin::test::MessageBoxes().empty());

  // 16 and -1 lie outside the slots, so the apply fails and clears the name and comment. Slot 3 is
  // applied between rounds, so each clearing starts from filled fields.
  for (int index : {16, -1}) {
    EXPECT_EQ(0, PresetApplyByIndex(context_, index));
    EXPECT_EQ("", AnsiItem(925));
    EXPECT_EQ("", AnsiItem(926));
    PresetApplyByIndex(context_, 3);
  }
}

TEST_F(UserPresets, MissingFileFallsBackToPresetZeroAndIsNotCreated) {
  const std::u16string first = InData(u"first.qst");
  SavePreset(first, 1);
  Count(u"2");
  Entry(0, first);
  const std::u16string missing = InData(u"gone.qst");
  Entry(1, missing, u"Gone");
  // A box is expected here, so its answer is queued before the apply.
  zwin::test::QueueMessageBoxAnswer(IDOK);
  // The missing file fails the apply with 0. Even so, preset 0's value is loaded, the slot's path
  // key is emptied, and no file is made at the missing path.
  EXPECT_EQ(0, PresetApplyByIndex(context_, 1));
  EXPECT_EQ(1u, ItemGet(context_, item_, nullptr));
  EXPECT_FALSE(Exists(missing));
  EXPECT_EQ(u"", EntryPath(1));
  ASSERT_EQ(1u, zwin::test::MessageBoxes().size());
  EXPECT_EQ(std::u16string(kSection), zwin::test::MessageBoxes()[0].caption);
  // The message names the file that could not be read.
  const std::u16string text = zwin::test::MessageBoxes()[0].text;
  EXPECT_NE(std::u16string::npos, text.find(missing));
  EXPECT_EQ(std::u16string::npos, text.find(u"%s"));
}

TEST_F(UserPresets, NameAndCommentAreCutAtCharacterBoundaries) {
  SavePreset(InData(u"p.qst"), 1);
  Count(u"1");
  // A 100-character name and a 900-character comment are cut to 36 and 512 characters.
  const std::u16string longName(100, u'N');
  const std::u16string longComment(900, u'c');
  Entry(0, InData(u"p.qst"), longName.c_str(), longComment.c_str());
  PresetApplyByIndex(context_, 0);
  EXPECT_EQ(std::string(36, 'N'), AnsiItem(925));
  EXPECT_EQ(std::string(512, 'c'), AnsiItem(926));
  // The fields end in a terminator even when the text filled them.
  const BYTE* name = PresetNameField(context_);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(0, name[36]);
  EXPECT_EQ(0, PresetCommentField(context_)[512]);
}

TEST_F(UserPresets, WatermarkIndexAtTheCountSwitchesItOff) {
  SavePreset(InData(u"p.qst"), 1);
  Count(u"1");
  Entry(0, InData(u"p.qst"));
  // Item 60 is switched on, and item 118 is set to the stamp count itself, an index at the count,
  // so the apply must turn both off.
  ItemSet(context_, 60, 1);
  ItemSetUi(context_, 118, static_cast<ULONGLONG>(StampCountGet(context_)));
  // The file leaves items 60 and 118 as they are.
  PresetCache(context_, nullptr, kPresetCacheClear);
  PresetApplyByIndex(context_, 0);
  EXPECT_EQ(0u, ItemGet(context_, 60, nullptr));
  EXPECT_EQ(0u, ItemGet(context_, 118, nullptr));
}

TEST_F(UserPresets, NewNamesForSave) {
  // Writing a QstMachine key creates user0000.qst, so the first free name is user0001.qst.
  WritePrivateProfileStringW(kSection, u"QstMachine", u"5", InData(u"user0000.qst").c_str());
  WCHAR buffer[kPresetFileNameChars];
  ASSERT_EQ(1, PresetFileNameNew(context_, buffer));
  EXPECT_EQ(InData(u"user0001.qst"), std::u16string(buffer));

  struct Case {
    std::u16string path;
    bool renamed;
  };
  // An empty path, driver.qsr in either letter case, and a file outside the data folder all get
  // the fresh name. A qst inside the data folder keeps its path.
  const Case cases[] = {
      {u"", true},
      {InData(u"driver.qsr"), true},
      {InData(u"DRIVER.QSR"), true},
      {Outside(u"import.qst"), true},
      {InData(u"mine.qst"), false},
  };
  Count(u"3");
  for (const Case& c : cases) {
    Entry(2, c.path);
    ASSERT_EQ(1, PresetFileNameForSave(context_, 2)) << Narrow(c.path);
    const std::u16string now = EntryPath(2);
    // The chosen path is both stored in the slot and left in the work area's text.
    EXPECT_EQ(std::u16string(context_->workArea->text), now);
    EXPECT_EQ(c.renamed ? InData(u"user0001.qst") : c.path, now) << Narrow(c.path);
  }
}

TEST_F(UserPresets, AllNamesTakenFailsTheSaveWritingNothing) {
  // Every name holds a preset of another entry (the walk cut to 20 names).
  constexpr int kNames = 20;
  // The hook limits the name walk to 20 numbers, and each of user0000 to user0019 is written
  // through the host path map with a QstMachine key, so every name counts as taken.
  zelm::test::SetPresetFileNumbers(kNames);
  for (int i = 0; i < kNames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\user%04d.qst", i);
    std::string host;
    DWORD error = 0;
    ASSERT_TRUE(zwin::test::MapPath((data_ + std::u16string(name, name + std::strlen(name))).c_str(), &host, &error));
    std::ofstream(host, std::ios::binary) << "[ZELM Test]\r\nQstMachine=7\r\n";
  }
  WCHAR buffer[kPresetFileNameChars];
  // The buffer starts non-empty, so the check below shows that the failing call empties it.
  buffer[0] = u'x';
  EXPECT_EQ(0, PresetFileNameNew(context_, buffer));
  EXPECT_EQ(0, buffer[0]);

  const std::u16string outside = Outside(u"import.qst");
  SavePreset(outside, 2);
  const std::string before = ReadFileText(outside);
  const std::string last = ReadFileText(InData(u"user0019.qst"));
  Count(u"1");
  Entry(0, outside, u"Imported");
  // With no free name, every save route for the outside entry fails with 0. The slot path, the
  // outside file and the last user file all stay unchanged.
  EXPECT_EQ(0, PresetFileNameForSave(context_, 0));
  EXPECT_EQ(0, PresetSaveByIndex(context_, 0));
  EXPECT_EQ(0, PresetSettingsSaveByIndex(context_, 0));
  EXPECT_EQ(outside, EntryPath(0));
  EXPECT_EQ(before, ReadFileText(outside));
  EXPECT_EQ(last, ReadFileText(InData(u"user0019.qst")));
}

TEST(ListPaths, ReadableForms) {
  struct Case {
    const char16_t* path;
    int readable;
  };
  // Readable means a drive-rooted path with a qst, qsr, qsq or qsd extension, in any letter case.
  // Other extensions and relative, UNC, drive-relative, empty and null paths are refused.
  const Case cases[] = {
      {u"D:\\anywhere\\x.qst", 1}, {u"C:\\a\\b.QSR", 1}, {u"C:\\a\\b.qsq", 1},  {u"C:\\a\\b.qsd", 1},
      {u"C:\\a\\b.ini", 0},        {u"a\\b.qst", 0},     {u"\\\\s\\h\\b.qst", 0}, {u"", 0},
      {u"C:b.qst", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.readable, ListPathReadable(c.path)) << Narrow(c.path);
  EXPECT_EQ(0, ListPathReadable(nullptr));
}

TEST_F(UserPresets, WritableOnlyInsideTheDataFolders) {
  WCHAR user[260] = {}, machine[260] = {};
  ASSERT_GT(UserDataFolderGet(user, 260, context_), 0);
  ASSERT_GT(MachineDataFolderGet(machine, 260, context_), 0);
  std::u16string upper = data_;
  // The data path is uppercased for ASCII letters only, to show that the folder and the extension
  // are compared without case.
  for (WCHAR& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c;
  // last is the data folder's own name. The sibling case climbs out and back into a folder named
  // last plus x, whose path starts with the same text as the data folder.
  const std::u16string last = data_.substr(data_.rfind(u'\\') + 1);
  struct Case {
    std::u16string path;
    int writable;
  };
  const Case cases[] = {
      {InData(u"a.qst"), 1},
      {upper + u"\\A.QSQ", 1},
      {std::u16string(user) + u"\\b.qsd", 1},
      {std::u16string(machine) + u"\\c.qsr", 1},
      {data_ + u"\\ZELM Test\\d.qst", 1},
      {data_ + u"\\.\\sub\\..\\e.qst", 1},
      {data_ + u"\\Other\\f.qst", 0},
      {data_ + u"\\ZELM Test\\x\\f.qst", 0},
      {data_ + u"\\..\\g.qst", 0},
      {data_ + u"\\..\\" + last + u"x\\g.qst", 0},
      {data_ + u"x\\g.qst", 0},
      {InData(u"h.ini"), 0},
      {InData(u"h.qst.txt"), 0},
      {InData(u"i.qst:stream"), 0},
      {InData(u"i.qst::$DATA"), 0},
      {InData(u"nul.qst"), 0},
      {InData(u"COM1.qst"), 0},
      {InData(u"j.qst."), 0},
      {InData(u"k.qst "), 0},
      {InData(u"*.qst"), 0},
      {data_ + u"/l.qst", 0},
      {u"\\\\?\\" + InData(u"m.qst"), 0},
      {u"\\\\.\\" + InData(u"m.qst"), 0},
      {u"\\\\server\\share\\m.qst", 0},
      {Outside(u"n.qst"), 0},
      {u"..\\n.qst", 0},
      {u"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.writable, ListPathWritable(context_, c.path.c_str())) << Narrow(c.path);
}

TEST_F(UserPresets, ImportedPresetAppliesAndItsFirstSaveMovesIt) {
  const std::u16string outside = Outside(u"import.qst");
  SavePreset(outside, 2);
  const std::string before = ReadFileText(outside);
  Count(u"1");
  Entry(0, outside, u"Imported");
  // The outside file is read where it lies: the apply succeeds and sets the item to 2.
  EXPECT_EQ(1, PresetApplyByIndex(context_, 0));
  EXPECT_EQ(2u, ItemGet(context_, item_, nullptr));
  // Part of the edit: the name changes, the save goes to a copy.
  ItemSetString(context_, ItemFind(context_, 925), u"Renamed");
  // The save writes user0000.qst in the data folder, points the slot at it and stores the new
  // name, while the outside file keeps its bytes. Applying again reads the copy.
  EXPECT_EQ(1, PresetSaveByIndex(context_, 0));
  EXPECT_EQ(InData(u"user0000.qst"), EntryPath(0));
  EXPECT_EQ(u"Renamed", IniGet(ini_, kSection, u"PresetList0Name"));
  EXPECT_EQ(before, ReadFileText(outside));
  PresetApplyByIndex(context_, 0);
  EXPECT_EQ(2u, ItemGet(context_, item_, nullptr));
}

TEST_F(UserPresets, ReloadKeepsReadonlyAndMovesOutsideEntries) {
  const std::u16string own = InData(u"own.qst");
  const std::u16string outside = Outside(u"locked.qst");
  SavePreset(own, 1);
  SavePreset(outside, 2);
  WritePrivateProfileStringW(kSection, u"Readonly", u"1", own.c_str());
  WritePrivateProfileStringW(kSection, u"Readonly", u"1", outside.c_str());
  const std::string before = ReadFileText(outside);
  Count(u"2");
  Entry(0, own, u"Own");
  Entry(1, outside, u"Locked");
  const ULONGLONG kept = ItemGet(context_, item_, nullptr);
  // The reload must leave the live item value unchanged.
  ASSERT_EQ(1, PresetListReload(context_));
  EXPECT_EQ(kept, ItemGet(context_, item_, nullptr));

  // The read-only entry inside the data folder stays in place, while the outside one is copied to
  // user0000.qst. Both files keep Readonly=1 and carry QstVersion 322. Neither slot counts as
  // writable, and neither does the out-of-range 16.
  EXPECT_EQ(own, EntryPath(0));
  const std::u16string moved = EntryPath(1);
  EXPECT_EQ(InData(u"user0000.qst"), moved);
  for (const std::u16string& path : {own, moved}) {
    EXPECT_EQ(u"1", IniGet(path, kSection, u"Readonly")) << Narrow(path);
    EXPECT_EQ(u"322", IniGet(path, kSection, u"QstVersion")) << Narrow(path);
  }
  EXPECT_EQ(0, PresetIsWritableByIndex(context_, 0));
  EXPECT_EQ(0, PresetIsWritableByIndex(context_, 1));
  EXPECT_EQ(0, PresetIsWritableByIndex(context_, 16));
  EXPECT_EQ(before, ReadFileText(outside));
}

TEST_F(UserPresets, AFailedSaveAnswersZeroAndLeavesTheListAlone) {
  const std::u16string own = InData(u"own.qst");
  SavePreset(own, 1);
  Count(u"1");
  Entry(0, own, u"Own", u"Kept");
  WritePrivateProfileStringW(kSection, u"QualityList0", own.c_str(), ini_.c_str());
  WritePrivateProfileStringW(kSection, u"QualityList0Name", u"Own", ini_.c_str());
  // The read-only file attribute makes every write to own.qst fail. The preset and quality slots
  // both point at this file, so every save kind meets the same refusal.
  ASSERT_TRUE(SetFileAttributesW(own.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string before = ReadFileText(own);
  ItemSetString(context_, ItemFind(context_, 925), u"Renamed");
  ItemSetString(context_, ItemFind(context_, 926), u"Changed");
  struct Case {
    const char* what;
    int (*save)(SettingsContext*, int);
  } cases[] = {{"PresetSave", PresetSaveByIndex},
               {"PresetSettingsSave", PresetSettingsSaveByIndex},
               {"QualitySave", QualitySaveByIndex},
               {"QualitySettingsSave", QualitySettingsSaveByIndex}};
  // Each of the four save kinds must return 0, despite the edited name and comment. Both lists'
  // path and name keys, the comment and the file's bytes must stay as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(0, c.save(context_, 0));
    EXPECT_EQ(own, EntryPath(0));
    EXPECT_EQ(u"Own", IniGet(ini_, kSection, u"PresetList0Name"));
    EXPECT_EQ(u"Kept", IniGet(ini_, kSection, u"PresetList0Comment"));
    EXPECT_EQ(own, IniGet(ini_, kSection, u"QualityList0"));
    EXPECT_EQ(u"Own", IniGet(ini_, kSection, u"QualityList0Name"));
    EXPECT_EQ(before, ReadFileText(own));
  }
  SetFileAttributesW(own.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(UserPresets, HostilePathsAreNeverWritten) {
  struct Case {
    std::u16string path;
  };
  const std::u16string climbing = data_ + u"\\..\\Import\\climb.qst";
  const Case cases[] = {
      {climbing},
      {u"\\\\?\\" + Outside(u"long.qst")},
      {u"\\\\.\\" + Outside(u"device.qst")},
      {InData(u"notes.txt")},
  };
  Count(u"1");
  for (const Case& c : cases) {
    Entry(0, c.path);
    // The save still succeeds, but only by moving the slot to a new writable name. That file is
    // deleted each round, so the next case finds the same free names.
    EXPECT_EQ(1, PresetSettingsSaveByIndex(context_, 0)) << Narrow(c.path);
    // The write went to a data-folder name of its own.
    const std::u16string now = EntryPath(0);
    EXPECT_EQ(1, ListPathWritable(context_, now.c_str())) << Narrow(now);
    EXPECT_NE(c.path, now);
    DeleteFileW(now.c_str());
  }
  // None of the hostile targets was created.
  EXPECT_FALSE(Exists(Outside(u"climb.qst")));
  EXPECT_FALSE(Exists(InData(u"notes.txt")));
  EXPECT_FALSE(Exists(Outside(u"long.qst")));
}

TEST_F(UserPresets, PresetWalkStopsAtSixteen) {
  const std::u16string outside = Outside(u"shared.qst");
  SavePreset(outside, 2);
  // Count is far above the slot limit, with 18 entries sharing one outside file. The reload moves
  // only slots 0 to 15, each into its own file up to user0015.qst, and leaves 16 and 17 alone.
  Count(u"1000000");
  for (int i = 0; i < 18; ++i) Entry(i, outside);
  ASSERT_EQ(1, PresetListReload(context_));
  for (int i = 0; i < 16; ++i) EXPECT_NE(outside, EntryPath(i)) << i;
  EXPECT_EQ(outside, EntryPath(16));
  EXPECT_EQ(outside, EntryPath(17));
  EXPECT_TRUE(Exists(InData(u"user0015.qst")));
  EXPECT_FALSE(Exists(InData(u"user0016.qst")));
}

TEST_F(UserPresets, CountIsHeldToTheSlots) {
  const struct {
    const char16_t* stored;
    int count;
  } cases[] = {{u"3", 3}, {u"16", 16}, {u"17", 16}, {u"40", 16}, {u"2147483647", 16}, {u"-5", 0}, {u"x", 0}};
  for (const auto& c : cases) {
    Count(c.stored);
    EXPECT_EQ(c.count, PresetCountGet(context_)) << Narrow(c.stored);
  }
}

TEST_F(UserPresets, QualityListSavesInsideAndRebuildLeavesOutsideFilesAlone) {
  // A quality file with a refused header and an installed copy to rebuild from.
  const std::string refused = "[ZELM Test]\r\nQstVersion=100\r\nQstMachine=1\r\n";
  const std::u16string outside = Outside(u"q.qsq");
  WriteFileText(outside, refused);
  // The data-folder q.qsq holds value 1 written by the engine, while the list slot points at the
  // outside file.
  SavePreset(InData(u"q.qsq"), 1);
  WritePrivateProfileStringW(kSection, u"QualityCount", u"1", ini_.c_str());
  WritePrivateProfileStringW(kSection, u"QualityList0", outside.c_str(), ini_.c_str());
  WritePrivateProfileStringW(kSection, u"QualityList0Name", u"Fine", ini_.c_str());

  // Restoring from the refused file leaves it byte for byte as written.
  DrvRestoreSettingsFile(printer_, outside.c_str(), kXferQuality, context_);
  EXPECT_EQ(refused, ReadFileText(outside));

  // The list reload applies the outside file and saves into a copy.
  ASSERT_EQ(1, QualityListReload(context_));
  EXPECT_EQ(refused, ReadFileText(outside));
  // The reload replaces the slot path with user0000.qst, written with QstVersion 322, and keeps
  // the list name. The apply then puts that name in item 927.
  const std::u16string moved = IniGet(ini_, kSection, u"QualityList0");
  EXPECT_EQ(InData(u"user0000.qst"), moved);
  EXPECT_EQ(u"322", IniGet(moved, kSection, u"QstVersion"));
  EXPECT_EQ(u"Fine", IniGet(ini_, kSection, u"QualityList0Name"));
  EXPECT_EQ(1, QualityApplyByIndex(context_, 0));
  WCHAR name[64] = {};
  ItemGetString(context_, ItemFind(context_, 927), name, 64);
  EXPECT_EQ(u"Fine", std::u16string(name));
}

TEST_F(UserPresets, DefaultSectionRefreshWithGarbageLockDefaults) {
  ASSERT_NE(context_->workArea->lockDefaultCopy, nullptr);
  // Garbage offset words and pointer slots, and a password in the clear.
  std::vector<BYTE> garbage(kItemAreasSize, 0xA5);
  Put(u"LockDefaultData", garbage);
  ItemRecord* secret = nullptr;
  // The first of the four candidate items that exists and holds text becomes the secret. The loop
  // resets secret, so a non-text hit is not kept.
  for (WORD item : {207, 208, 610, 682}) {
    secret = ItemFind(context_, item);
    if (secret && ItemIsText(secret)) break;
    secret = nullptr;
  }
  ASSERT_NE(secret, nullptr);
  ItemSetString(context_, secret, u"PW");
  // A snapshot of the whole live item block taken before the refresh, compared byte for byte after
  // it.
  std::vector<BYTE> live(reinterpret_cast<BYTE*>(context_->itemAreas),
                         reinterpret_cast<BYTE*>(context_->itemAreas) + kItemAreasSize);

  ASSERT_EQ(1, DefaultSectionRefresh(context_));
  // The live block is back as it was, its lists and offsets its own.
  EXPECT_TRUE(std::equal(live.begin(), live.end(), reinterpret_cast<BYTE*>(context_->itemAreas)));
  const std::string text = ReadFileText(ini_);
  EXPECT_NE(std::string::npos, text.find("[ZELM Test.DefaultSection]"));
  const store_test::Value stored = Get(u"LockDefaultData");
  ASSERT_TRUE(stored.present);
  ASSERT_EQ(static_cast<size_t>(kItemAreasSize), stored.bytes.size());
  // No password in either, and no foreign pointer in the stored block.
  const std::string key = Narrow(Key(context_, static_cast<WORD>(secret->itemNumber)));
  EXPECT_EQ(std::string::npos, text.find(key + "="));
  const BYTE* field = ItemValuePtrIn(const_cast<BYTE*>(stored.bytes.data()), secret);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(0, field[0]);
  EXPECT_EQ(0u, ItemPointerSlotRead(stored.bytes.data(), 10005));

}

}  // namespace
