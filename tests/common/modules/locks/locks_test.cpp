// Setting locks in preset and quality files, exported scenario files and the
// action hook of each library.
#include <gtest/gtest.h>

#include <string>

#include "common/store/settings_files_fixture.h"
#include "modules/limitation_locks.h"
#include "modules/setting_modules.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/data_folders.h"
#include "settings/private_fields.h"
#include "store/settings_files.h"
#include "zwin/files.h"
#include "zwin/text.h"

namespace {

using files_test::SettingsFilesTest;

// Widens the decimal digits of n; they are all ASCII, so each char maps to the same char16_t.
std::u16string U16(unsigned long long n) {
  std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

class Locks : public SettingsFilesTest {
 protected:
  // Each test gets a fresh context, its data folder and an import folder outside it. Items 10418
  // to 10426 are cleared so no lock switch is on at start; the tests below use 10418, 10419 and
  // 10425.
  void SetUp() override {
    SettingsFilesTest::SetUp();
    context_ = Make();
    ASSERT_NE(context_, nullptr);
    ini_ = IniPath(context_);
    WCHAR folder[260] = {};
    ASSERT_GT(DataFolderGet(folder, 260, context_), 0);
    data_ = folder;
    CreateDirectoryW(data_.c_str(), nullptr);
    CreateDirectoryW(u"C:\\Import", nullptr);
    printer_ = PrinterNameGet(context_);
    for (WORD bit = 10418; bit <= 10426; ++bit) ItemSet(context_, bit, 0);
  }
  std::u16string Value(const std::u16string& file, WORD item, bool lock = false) {
    std::u16string key = Key(context_, item) + (lock ? u"Lock" : u"");
    WCHAR buffer[64] = {};
    GetPrivateProfileStringW(printer_.c_str(), key.c_str(), u"<none>", buffer, 64, file.c_str());
    return buffer;
  }
  void Put(const std::u16string& file, WORD item, const char16_t* value, bool lock = false) {
    std::u16string key = Key(context_, item) + (lock ? u"Lock" : u"");
    WritePrivateProfileStringW(printer_.c_str(), key.c_str(), value, file.c_str());
  }
  // Writes the list keys (format filled with 0, 1, ...) and the count key to the settings ini;
  // this is the list the event hook walks.
  void List(const char16_t* format, const char16_t* countKey, const std::vector<std::u16string>& files) {
    for (size_t i = 0; i < files.size(); ++i) {
      WCHAR key[32];
      wsprintfW(key, format, static_cast<int>(i));
      WritePrivateProfileStringW(printer_.c_str(), key, files[i].c_str(), ini_.c_str());
    }
    WritePrivateProfileStringW(printer_.c_str(), countKey, U16(files.size()).c_str(), ini_.c_str());
  }
  // Runs the UI library's event hook; argument carries event data such as the path pointer of
  // event 63.
  int Event(UINT event, void* argument = nullptr) { return LimitationEventHook(context_, event, argument, nullptr); }

  SettingsContext* context_ = nullptr;
  std::u16string ini_, data_, printer_;
};

TEST_F(Locks, TrayLockRoundTrip) {
  const std::u16string locked = data_ + u"\\a.qst";
  const std::u16string without = data_ + u"\\b.qst";
  const std::u16string outside = u"C:\\Import\\c.qst";
  Put(locked, 13, u"7");
  Put(without, 54, u"3");
  Put(outside, 13, u"7");
  // The bytes are captured before the event to show that the file without item 13 and the file
  // outside the data folder are not rewritten at all.
  const std::string withoutBytes = ReadFileText(without);
  const std::string outsideBytes = ReadFileText(outside);
  List(u"PresetList%d", u"Count", {locked, without, outside});
  ItemSet(context_, 13, 1);
  ItemSet(context_, 10419, 1);
  // Event 59 with switch 10419 on acts on the listed preset in the data folder. It parks the
  // file's own value 7 under the Lock key and writes the current value 1.
  EXPECT_EQ(Event(59), 1);
  EXPECT_EQ(Value(locked, 13, true), u"7");
  EXPECT_EQ(Value(locked, 13), u"1");
  EXPECT_EQ(ReadFileText(without), withoutBytes);
  EXPECT_EQ(ReadFileText(outside), outsideBytes);
  // Locked again with another value: the parked value stays.
  ItemSet(context_, 13, 2);
  EXPECT_EQ(LimitationEventHookNoUi(context_, 59, nullptr, nullptr), 1);
  EXPECT_EQ(Value(locked, 13, true), u"7");
  EXPECT_EQ(Value(locked, 13), u"2");
  // Lifted: the file's own value comes back.
  ItemSet(context_, 10419, 0);
  EXPECT_EQ(Event(59), 1);
  EXPECT_EQ(Value(locked, 13), u"7");
  EXPECT_EQ(Value(locked, 13, true), u"<none>");
  EXPECT_EQ(ReadFileText(outside), outsideBytes);
}

TEST_F(Locks, ForgedPresetCountStopsAtSixteen) {
  std::vector<std::u16string> files;
  for (int i = 0; i < 18; ++i) {
    files.push_back(data_ + u"\\p" + U16(i) + u".qst");
    Put(files.back(), 13, u"7");
  }
  List(u"PresetList%d", u"Count", files);
  // Count claims 5000 entries, but only the first 16 are walked. Index 15 is locked and index 16
  // keeps 7.
  WritePrivateProfileStringW(printer_.c_str(), u"Count", u"5000", ini_.c_str());
  ItemSet(context_, 13, 1);
  ItemSet(context_, 10419, 1);
  EXPECT_EQ(Event(59), 1);
  EXPECT_EQ(Value(files[15], 13), u"1");
  EXPECT_EQ(Value(files[16], 13), u"7");
}

TEST_F(Locks, QualityFilesWithAndWithoutTheResolution) {
  const std::u16string with = data_ + u"\\q0.qsq";
  Put(with, 152, u"1");
  Put(with, 38, u"100");
  Put(with, 39, u"100");
  List(u"QualityList%d", u"QualityCount", {with});
  // The current resolution: the first id the table knows.
  WORD id = 0;
  // Id 1 is skipped because the file already holds 1; a locked value equal to the file's would not
  // show the write.
  for (WORD candidate = 1; candidate < 64 && !id; ++candidate) {
    if (ResolutionFindById(candidate) && candidate != 1) id = candidate;
  }
  ASSERT_NE(id, 0);
  const ResolutionRow* row = ResolutionFindById(id);
  ItemSet(context_, 152, id);
  ItemSet(context_, 10425, 1);
  // Event 60 with switch 10425 on parks 152's value 1 and writes the current id. Items 38 and 39
  // get the dpi of that id's resolution row, not the items' current values.
  EXPECT_EQ(Event(60), 1);
  EXPECT_EQ(Value(with, 152, true), u"1");
  EXPECT_EQ(Value(with, 152), U16(id));
  EXPECT_EQ(Value(with, 38, true), u"100");
  EXPECT_EQ(Value(with, 38), U16(row->xDpi));
  EXPECT_EQ(Value(with, 39), U16(row->yDpi));
  // Unlocking restores all three values and removes their Lock keys.
  ItemSet(context_, 10425, 0);
  EXPECT_EQ(Event(60), 1);
  EXPECT_EQ(Value(with, 152), u"1");
  EXPECT_EQ(Value(with, 38), u"100");
  EXPECT_EQ(Value(with, 38, true), u"<none>");
  EXPECT_EQ(Value(with, 152, true), u"<none>");

  // A file without 152: the walk falls back to 38 and 39 as plain items.
  const std::u16string without = data_ + u"\\q1.qsq";
  Put(without, 38, u"300");
  Put(without, 39, u"300");
  List(u"QualityList%d", u"QualityCount", {with, without});
  ItemSet(context_, 38, 600);
  ItemSet(context_, 39, 600);
  ItemSet(context_, 10425, 1);
  // Here 38 parks 300 and takes the current 600. No Lock key is created for 152, which this file
  // lacks.
  EXPECT_EQ(Event(60), 1);
  EXPECT_EQ(Value(without, 38, true), u"300");
  EXPECT_EQ(Value(without, 38), u"600");
  EXPECT_EQ(Value(without, 152, true), u"<none>");
}

TEST_F(Locks, StripExportsOverTwelvePresets) {
  std::vector<std::u16string> files;
  for (int i = 0; i < 12; ++i) files.push_back(data_ + u"\\p" + U16(i) + u".qst");
  // Twelve presets are listed, and the exports stripped are those with indexes 0 to B. The
  // thirteenth, C, keeps its Lock key.
  List(u"PresetList%d", u"Count", files);
  ItemSet(context_, 10419, 1);
  const std::u16string base = data_ + u"\\QABCDEF";
  const std::u16string section = GetLanguageSection(context_);
  const char16_t indexes[] = u"0123456789AB";
  for (char16_t c : std::u16string(indexes)) {
    std::u16string file = base + c + u".qsd";
    WritePrivateProfileStringW(section.c_str(), (Key(context_, 13) + u"Lock").c_str(), u"7", file.c_str());
  }
  std::u16string next = base + u"C.qsd";
  WritePrivateProfileStringW(section.c_str(), (Key(context_, 13) + u"Lock").c_str(), u"7", next.c_str());
  std::u16string first = base + u"0.qsd";
  const WCHAR* path = first.c_str();
  // Event 63 receives a pointer to the first export's path; the path string itself stays
  // unchanged.
  EXPECT_EQ(Event(63, &path), 1);
  EXPECT_EQ(first, base + u"0.qsd");
  for (char16_t c : std::u16string(indexes)) {
    WCHAR buffer[16] = {};
    GetPrivateProfileStringW(section.c_str(), (Key(context_, 13) + u"Lock").c_str(), u"<none>", buffer, 16,
                             (base + c + u".qsd").c_str());
    EXPECT_EQ(std::u16string(buffer), u"<none>") << static_cast<char>(c);
  }
  WCHAR buffer[16] = {};
  GetPrivateProfileStringW(section.c_str(), (Key(context_, 13) + u"Lock").c_str(), u"<none>", buffer, 16,
                           next.c_str());
  EXPECT_EQ(std::u16string(buffer), u"7");
  // A path of ten characters has no id before its index: refused.
  EXPECT_EQ(LimitationStripQsdLocks(context_, u"C:\\Q0.qsd"), 0);
  EXPECT_EQ(LimitationStripQsqLocks(context_, u"C:\\x\\0.qsq"), 0);
}

TEST_F(Locks, ActionsPerLibrary) {
  // With action 326, the UI hook leaves item 689 at 9 for print method 2 and copies 3 into it for
  // method 3. The no-UI hook returns 0 and changes nothing.
  for (auto [method, kept] : {std::pair<ULONGLONG, ULONGLONG>{2, 9}, {3, 3}}) {
    ItemSet(context_, 689, 9);
    ItemSet(context_, 209, method);
    EXPECT_EQ(LimitationActionHook(context_, 326, nullptr), 1);
    EXPECT_EQ(ItemGet(context_, 689, nullptr), kept) << method;
    ItemSet(context_, 689, 9);
    EXPECT_EQ(LimitationActionHookNoUi(context_, 326, nullptr), 0);
    EXPECT_EQ(ItemGet(context_, 689, nullptr), 9u);
  }
  // With switch 10418 off, actions 318 and 11880 return 0. Once it is on, 11880, 10000 and 11976
  // return 1, while 11922 returns 0.
  ItemSet(context_, 10418, 0);
  EXPECT_EQ(LimitationActionHook(context_, 318, nullptr), 0);
  EXPECT_EQ(LimitationActionHook(context_, 11880, nullptr), 0);
  ItemSet(context_, 10418, 1);
  EXPECT_EQ(LimitationActionHook(context_, 11922, nullptr), 0);
  EXPECT_EQ(LimitationActionHook(context_, 11880, nullptr), 1);
  EXPECT_EQ(LimitationActionHook(context_, 10000, nullptr), 1);
  EXPECT_EQ(LimitationActionHook(context_, 11976, nullptr), 1);
  // The no-UI hooks return 0 for action 318 and for events 61 and 63.
  EXPECT_EQ(LimitationActionHookNoUi(context_, 318, nullptr), 0);
  EXPECT_EQ(LimitationEventHookNoUi(context_, 61, nullptr, nullptr), 0);
  EXPECT_EQ(LimitationEventHookNoUi(context_, 63, nullptr, nullptr), 0);
}

TEST_F(Locks, RestoreTableRunEnds) {
  struct Run {
    WORD action;
    WORD item;
  };
  // Each pair is the first or last action of a run, with its item. Within a run the action and the
  // item rise together: 10000 to 10651 and 35 to 686 are both 651 apart.
  const Run ends[] = {{10000, 35},    {10651, 686},   {10652, 697},   {10894, 939},  {10895, 941},  {10962, 1008},
                      {10963, 1010},  {11169, 1216},  {11170, 1250},  {11413, 1493}, {11414, 10001}, {11847, 10434},
                      {11848, 1218},  {11879, 1249},  {11880, 1},     {11911, 32},   {11912, 31},   {11915, 34},
                      {11916, 687},   {11921, 692},   {11923, 693},   {11926, 696},  {11927, 1494}, {11976, 1543}};
  for (const Run& run : ends) {
    const LimitationRestoreRow* row = GetLimitationRestoreTable();
    while (row->action && row->action != run.action) ++row;
    EXPECT_EQ(row->item, run.item) << run.action;
  }
  const LimitationRestoreRow* row = GetLimitationRestoreTable();
  while (row->action && row->action != 11922) ++row;
  EXPECT_EQ(row->action, 0);
}

TEST_F(Locks, ResetToPrinterDefaultKeepsTheBidiFlags) {
  DmSetBidiActiveFlag(context_, 1);
  DmSetBidiFunc(context_, 0x1C);
  // Action 323 returns 1 and keeps the bidi active flag 1 and the function bits 0x1C. The no-UI
  // hook returns 0 for this action.
  EXPECT_EQ(LimitationActionHook(context_, 323, nullptr), 1);
  EXPECT_EQ(DmGetBidiActiveFlag(context_), 1u);
  EXPECT_EQ(DmGetBidiFunc(context_), 0x1Cu);
  EXPECT_EQ(LimitationActionHookNoUi(context_, 323, nullptr), 0);
}

}  // namespace
