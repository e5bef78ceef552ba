// The print-quality module: rebinding per object, the intent, the profile
// list actions, the user-quality entry's repair of deleted profile
// references and the drawing events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/modules/modules_fixture.h"
#include "model/ui_tables.h"
#include "modules/object_items.h"
#include "modules/quality_hooks.h"
#include "modules/ucf_modules.h"
#include "modules/window_hooks.h"
#include "settings/data_folders.h"
#include "settings/module_events.h"
#include "settings/value_checks.h"
#include "store/preset_files.h"
#include "store/settings_files.h"

namespace modules_test {
namespace {

int g_fullMessages = 0;
void CountFull(SettingsContext*) { ++g_fullMessages; }
std::vector<int> g_rows;
void RecordRow(SettingsContext*, ControlRecord*, int row) { g_rows.push_back(row); }

class QualityHooks : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    Bind();
    UcfWindowHooks hooks = {};
    hooks.quality.profileListFull = &CountFull;
    hooks.quality.selectRow = &RecordRow;
    UcfRegisterWindowHooks(&hooks);
    g_fullMessages = 0;
    g_rows.clear();
  }
  void TearDown() override {
    UcfRegisterWindowHooks(nullptr);
    ModulesTest::TearDown();
  }
  ControlRecord* Control(WORD page, WORD id) {
    PageRecord* record = PageFind(context_, page);
    return record ? ControlFindById(context_, record, id) : nullptr;
  }
  WORD BoundItem(WORD page, WORD id) {
    ControlRecord* control = Control(page, id);
    return control && control->item ? static_cast<WORD>(control->item->itemNumber) : 0;
  }
  int Action(WORD action) { return QualityActionHook(context_, action, nullptr); }
};

TEST_F(QualityHooks, ObjectRebinding) {
  if (!WithWindows()) {
    // Only the list actions run without windows; the rest reach later rows.
    for (WORD action : {100, 101, 104, 105, 108, 109, 110, 308, 310, 311, 325})
      EXPECT_EQ(Action(action), 0) << action;
    return;
  }
  // Line art: pages 1021 and 4010 edit the line items, the sample draws them.
  EXPECT_EQ(Action(105), 1);
  struct Bound {
    WORD page;
    WORD control;
    WORD item;
  };
  const Bound line[] = {{1021, 2258, 968}, {1021, 2256, 962}, {1021, 2260, 965}, {1021, 2574, 959},
                        {1021, 2820, 1059}, {4010, 2256, 962}, {4010, 2574, 959}, {1038, 2264, 971}};
  for (const Bound& b : line) EXPECT_EQ(BoundItem(b.page, b.control), b.item) << b.page << "/" << b.control;
  ControlRecord* sample = Control(1038, 2249);
  ASSERT_NE(sample, nullptr);
  const WORD* words = GetControlKindData(sample, 1);
  ASSERT_NE(words, nullptr);
  const WORD lineWords[6] = {971, 974, 977, 980, 983, 986};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(words[3 + i], lineWords[i]) << i;
  EXPECT_EQ(words, context_->workArea->sampleCopies[2]);
  // The rebound items are marked changed; the mode combo shows no mode.
  EXPECT_EQ(ItemFind(context_, 968)->state & 3u, 1u);
  ASSERT_FALSE(g_rows.empty());
  EXPECT_EQ(g_rows.front(), -1);

  // Action 110 with the mode 0 keeps the intent's binding.
  ItemSet(context_, 128, 0);
  EXPECT_EQ(Action(110), 1);
  EXPECT_EQ(BoundItem(1021, 2574), 959);
  // Per object, action 109 follows the object; the intent follows type 1.
  ItemSet(context_, 128, 1);
  ItemSet(context_, 131, 1);
  struct PerObject {
    ULONGLONG object;
    WORD colour;
    WORD intent;
    WORD sampleFirst;
  };
  for (const PerObject& k : {PerObject{0, 961, 958, 970}, PerObject{2, 963, 960, 972}, PerObject{1, 962, 959, 971}}) {
    ItemSet(context_, 129, k.object);
    EXPECT_EQ(Action(109), 1);
    EXPECT_EQ(BoundItem(1021, 2256), k.colour) << k.object;
    EXPECT_EQ(BoundItem(1021, 2574), k.intent) << k.object;
    EXPECT_EQ(GetControlKindData(sample, 1)[3], k.sampleFirst) << k.object;
  }
  // Type 0 binds the common intent; action 108 all objects.
  ItemSet(context_, 131, 0);
  EXPECT_EQ(Action(108), 1);
  EXPECT_EQ(BoundItem(1021, 2256), 133);
  EXPECT_EQ(BoundItem(1021, 2574), 132);
  EXPECT_EQ(GetControlKindData(sample, 1)[3], 138);
}

TEST_F(QualityHooks, ProfileListActions) {
  Entries(7);
  ListKey(u"CmmMax", u"8");
  SetName(u"Mine");
  SetPath(u"C:\\mine.qcm");
  EXPECT_EQ(Action(111), 1);
  EXPECT_EQ(CmmGetCount(context_), 8);
  EXPECT_EQ(EntryName(7), u"Mine");
  // A full list changes nothing; only the library with windows says so.
  EXPECT_EQ(Action(111), 1);
  EXPECT_EQ(CmmGetCount(context_), 8);
  EXPECT_EQ(g_fullMessages, WithWindows() ? 1 : 0);

  // Loads and stores by the object's item.
  ItemSet(context_, 962, 203);
  EXPECT_EQ(Action(116), 1);
  EXPECT_EQ(Name(), u"E3");
  SetName(u"Renamed");
  EXPECT_EQ(Action(120), 1);
  EXPECT_EQ(EntryName(3), u"Renamed");
  ItemSet(context_, 128, 1);
  ItemSet(context_, 129, 1);
  SetName(u"");
  EXPECT_EQ(Action(124), 1);
  EXPECT_EQ(Name(), u"Renamed");

  if (!WithWindows()) return;
  // Deleting the selected entry 7 of 8 selects the combo's first option.
  EXPECT_EQ(Action(108), 1);
  ControlRecord* combo = Control(4010, 2256);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->item, nullptr);
  ItemValueWrite(context_, combo->item, 207);
  ItemSet(context_, 128, 0);
  EXPECT_EQ(Action(112), 1);
  EXPECT_EQ(CmmGetCount(context_), 7);
  EXPECT_NE(ItemValueRead(context_, combo->item), 207u);
  // The selection left after the delete is saved for all objects.
  EXPECT_EQ(context_->workArea->cmmSaveMask, 1);
  EXPECT_EQ(context_->workArea->cmmSaved[0], static_cast<BYTE>(ItemGet(context_, 133, nullptr)));
}

TEST_F(QualityHooks, SaveSlotsPerObject) {
  ItemSet(context_, 133, 1);
  ItemSet(context_, 961, 2);
  ItemSet(context_, 962, 3);
  ItemSet(context_, 963, 4);
  struct Case {
    ULONGLONG mode;
    ULONGLONG object;
    BYTE mask;
    int slot;
    BYTE value;
  };
  const Case cases[] = {{0, 2, 1, 0, 1}, {1, 0, 2, 1, 2}, {1, 1, 4, 2, 3}, {1, 2, 8, 3, 4}, {1, 3, 0, -1, 0}};
  for (const Case& k : cases) {
    context_->workArea->cmmSaveMask = 0;
    ItemSet(context_, 128, k.mode);
    ItemSet(context_, 129, k.object);
    CmmSaveObjectSelection(context_);
    EXPECT_EQ(context_->workArea->cmmSaveMask, k.mask) << k.mode << "/" << k.object;
    if (k.slot >= 0) {
      EXPECT_EQ(context_->workArea->cmmSaved[k.slot], k.value);
    }
  }
}

TEST_F(QualityHooks, RepairTakesTheEntrysOwnValues) {
  WCHAR folder[260] = {};
  ASSERT_GT(DataFolderGet(folder, 260, context_), 0);
  CreateDirectoryW(folder, nullptr);
  const std::u16string entry = std::u16string(folder) + u"\\q2.qst";
  WCHAR installed[260] = {};
  ASSERT_EQ(MakeQualityDataPath(installed, entry.c_str(), 260, context_), 1);
  // The sample model keeps the colour-matching values out of quality files;
  // a model whose quality entries carry them marks them in the quality group.
  for (WORD item : {133, 961, 962, 963}) ItemFind(context_, item)->state |= 0x10;
  // User-quality entry 2's installed copy holds text 1 (a model mode) and line 5.
  for (const char16_t* key : {u"wdmColorMatchingText=1", u"wdmColorMatchingLine=5"}) {
    std::u16string pair = key;
    const size_t eq = pair.find(u'=');
    WritePrivateProfileStringW(language_.c_str(), pair.substr(0, eq).c_str(), pair.c_str() + eq + 1, installed);
  }
  WritePrivateProfileStringW(kPrinterSection, u"QualityCount", u"3", ini_.c_str());
  WritePrivateProfileStringW(kPrinterSection, u"QualityList2", entry.c_str(), ini_.c_str());
  ItemSet(context_, 176, 1);
  ItemSet(context_, 179, 34);
  Entries(9);
  ItemSet(context_, 961, 207);
  ItemSet(context_, 962, 6);
  ItemSet(context_, 133, 208);
  ItemRecord* copies = ItemFind(context_, 12);
  // While 207 names an entry nothing is loaded; the caller's marks stay.
  copies->state = (copies->state & ~static_cast<ULONG_PTR>(3)) | 1;
  ASSERT_EQ(GetSelectedQualityEntry(context_), 2);
  UcfNotifyModules(context_, 36, nullptr);
  EXPECT_EQ(ItemGet(context_, 961, nullptr), 207u);
  // Entries deleted down to 7: 207 and 208 name none and take the entry's values.
  ListKey(u"CmmCount", u"7");
  context_->workArea->settingsChanged = 0;
  UcfNotifyModules(context_, 36, nullptr);
  EXPECT_EQ(ItemGet(context_, 961, nullptr), 1u);
  EXPECT_EQ(ItemGet(context_, 962, nullptr), 6u);  // below 200: never touched
  EXPECT_EQ(copies->state & 3u, 1u);
  EXPECT_EQ(context_->workArea->cmmRepairActive, 0u);
  // Without an entry in use nothing changes.
  ItemSet(context_, 176, 0);
  ItemSet(context_, 961, 250);
  UcfNotifyModules(context_, 36, nullptr);
  EXPECT_EQ(ItemGet(context_, 961, nullptr), 250u);
}

// The user-quality entry in use: 310 selects its row in the print-quality
// page's list and applies it, 311 takes its name from the installed copy,
// 325 saves the settings into it; without an entry in use none acts.
TEST_F(QualityHooks, UserQualityEntryActions) {
  if (!WithWindows()) {
    // The libraries without windows leave the codes to the later rows.
    for (WORD action : {310, 311, 325}) EXPECT_EQ(Action(action), 0) << action;
    return;
  }
  WCHAR folder[260] = {};
  ASSERT_GT(DataFolderGet(folder, 260, context_), 0);
  CreateDirectoryW(folder, nullptr);
  const std::u16string entry = std::u16string(folder) + u"\\q2.qst";
  WCHAR installed[260] = {};
  ASSERT_EQ(MakeQualityDataPath(installed, entry.c_str(), 260, context_), 1);
  WritePrivateProfileStringW(language_.c_str(), u"qualityname", u"Installed two", installed);
  WritePrivateProfileStringW(kPrinterSection, u"QualityCount", u"3", ini_.c_str());
  WritePrivateProfileStringW(kPrinterSection, u"QualityList2", entry.c_str(), ini_.c_str());
  ItemRecord* name = ItemFind(context_, 927);
  ASSERT_NE(name, nullptr);
  auto nameText = [&] {
    WCHAR text[64] = {};
    ItemGetString(context_, name, text, 64);
    return std::u16string(text);
  };
  auto exists = [&] { return GetFileAttributesW(entry.c_str()) != INVALID_FILE_ATTRIBUTES; };
  ASSERT_NE(Control(1006, 2134), nullptr);

  // No entry in use: nothing is selected, named or saved.
  ItemSetString(context_, name, u"kept");
  ItemSet(context_, 176, 0);
  ItemSet(context_, 179, 20);
  for (WORD action : {310, 311, 325}) EXPECT_EQ(Action(action), 1) << action;
  EXPECT_TRUE(g_rows.empty());
  EXPECT_EQ(nameText(), u"kept");
  EXPECT_FALSE(exists());

  // Entry 2 chosen but not in use: 310 selects its row only, 325 saves nothing.
  ItemSet(context_, 179, 34);
  EXPECT_EQ(Action(310), 1);
  EXPECT_EQ(g_rows, std::vector<int>{2});
  EXPECT_EQ(Action(325), 1);
  EXPECT_FALSE(exists());

  // In use: its name comes from the installed copy, and 325 writes the entry.
  ItemSet(context_, 176, 1);
  EXPECT_EQ(Action(311), 1);
  EXPECT_EQ(nameText(), u"Installed two");
  EXPECT_EQ(Action(325), 1);
  EXPECT_TRUE(exists());
  WCHAR stored[64] = {};
  GetPrivateProfileStringW(kPrinterSection, u"QualityList2Name", u"", stored, 64, ini_.c_str());
  EXPECT_EQ(std::u16string(stored), u"Installed two");
}

TEST_F(QualityHooks, DrawingEvents) {
  ControlRecord density{};
  density.controlId = 3039;
  struct Case {
    WORD picture;
    WORD item;
    ULONGLONG shown;
    WORD answer;
  };
  const Case cases[] = {{6982, 604, 1, 13}, {6990, 606, 0, 25}, {7668, 605, 2, 0}, {6990, 606, 3, 0xFFFF},
                        {1234, 604, 0, 0xFFFF}};
  for (const Case& k : cases) {
    ItemSetUi(context_, k.item, k.shown);
    PictureValueEventArgs args{&density, k.picture, 0xFFFF};
    EXPECT_EQ(QualityEventHook(context_, 56, &args, nullptr), 1);
    if (ItemGetUi(context_, k.item, nullptr) == k.shown) {
      EXPECT_EQ(args.answer, k.answer) << k.picture;
    }
  }
  ControlRecord other{};
  other.controlId = 3040;
  PictureValueEventArgs args{&other, 6982, 0xFFFF};
  EXPECT_EQ(QualityEventHook(context_, 56, &args, nullptr), 1);
  EXPECT_EQ(args.answer, 0xFFFF);
  for (WORD id : {3032, 3035, 3038, 3039}) {
    ControlRecord slider{};
    slider.controlId = id;
    ControlEventRecord record{&slider, 0, 0, 0};
    EXPECT_EQ(QualityEventHook(context_, 58, &record, nullptr), 1);
    EXPECT_EQ(record.a, id == 3039 ? 0 : 1) << id;
  }
  EXPECT_EQ(QualityEventHook(context_, 57, nullptr, nullptr), 0);
}

TEST(ObjectItems, TableRowsAndEnd) {
  EXPECT_EQ(ObjectItemTable[kObjectItemRowCount].control, 0);
  int samples = 0;
  for (int i = 0; i < kObjectItemRowCount; ++i) {
    const ObjectItemRow& row = ObjectItemTable[i];
    EXPECT_NE(row.control, 0) << i;
    if (row.item == 0) {
      ++samples;
      EXPECT_EQ(row.control, 2249);
      continue;
    }
    // Per object the items run text, line, image (the colour revision in steps of 16).
    const int step = row.item == 163 ? 16 : 1;
    EXPECT_EQ(row.lineItem - row.textItem, step) << i;
    EXPECT_EQ(row.imageItem - row.lineItem, step) << i;
  }
  EXPECT_EQ(samples, 1);
}

}  // namespace
}  // namespace modules_test
