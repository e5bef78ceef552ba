// The device-mode history on a created context, with its font lists owned
// through their records, and the font operations of the substitution page.
#include <string>
#include <vector>

#include "common/settings/printer_fixture.h"
#include "modules/ucf_modules.h"
#include "settings/devmode_history.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"

namespace {

std::vector<UINT> g_events;
int RecordEvent(SettingsContext*, UINT event, void*, void*) {
  g_events.push_back(event);
  return 0;
}

void SetName(WCHAR* field, const std::u16string& name) {
  for (size_t i = 0; i < name.size() && i < kFontNameChars; ++i) field[i] = name[i];
}

DeviceFontEntry* Fonts(const std::vector<std::u16string>& names) {
  auto* rows = static_cast<DeviceFontEntry*>(FontListAlloc(static_cast<DWORD>(names.size()), sizeof(DeviceFontEntry)));
  for (size_t i = 0; i < names.size(); ++i) SetName(rows[i].name, names[i]);
  return rows;
}

FontSubstEntry* Subst(const std::u16string& face, const std::u16string& device) {
  auto* rows = static_cast<FontSubstEntry*>(FontListAlloc(1, sizeof(FontSubstEntry)));
  SetName(rows[0].trueTypeFace, face);
  SetName(rows[0].deviceFont, device);
  return rows;
}

class History : public ctx_test::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    context_ = Create();
    ASSERT_NE(nullptr, context_);
  }
  void TearDown() override {
    SettingsContextDestroy(context_, CTX_DESTROY);
    PrinterTest::TearDown();
  }
  ULONGLONG Copies() { return ItemGet(context_, 12, nullptr); }
  void* Slot(int slot) { return DmPointerSlotGet(context_->itemAreas, slot); }
  void SetSubst(FontSubstEntry* table) {
    DmPointerSlotSet(context_->itemAreas, 0, table);
    ItemSet(context_, 10004, 1);
  }
  std::u16string Name(int index) {
    WCHAR buffer[kFontNameChars + 1];
    for (WCHAR& c : buffer) c = u'#';
    return GetPrinterFontName(context_, index, buffer);
  }
  std::u16string Lookup(const std::u16string& face) {
    WCHAR buffer[kFontNameChars + 1];
    return LookupFontSubst(context_, face.c_str(), buffer);
  }

  SettingsContext* context_ = nullptr;
};

TEST_F(History, PopWithRestoreUndoesTheChange) {
  const UcfModule rows[] = {{0, nullptr, nullptr, nullptr, RecordEvent}};
  ASSERT_EQ(1, zelm::test::SetContextModuleRows(context_, rows, 1));
  g_events.clear();
  ItemSet(context_, 12, 2);
  DWORD pending = context_->workArea->pendingRefresh;
  ItemRecord* row = ItemFind(context_, 12);
  row->state &= ~static_cast<ULONG_PTR>(3);
  DevmodeHistoryPush(context_);
  ItemSet(context_, 12, 5);
  context_->workArea->pendingRefresh |= 0x10000000;
  EXPECT_EQ(1u, row->state & 3);
  DevmodeHistoryPop(context_, 1);
  EXPECT_EQ(2u, Copies());
  EXPECT_EQ(0u, row->state & 3);
  EXPECT_EQ(0u, context_->workArea->settingsChanged);
  EXPECT_EQ(pending, context_->workArea->pendingRefresh);
  EXPECT_EQ((std::vector<UINT>{26, 27}), g_events);
  // A pop without restore keeps the change and sends nothing.
  DevmodeHistoryPush(context_);
  ItemSet(context_, 12, 6);
  DevmodeHistoryPop(context_, 0);
  EXPECT_EQ(6u, Copies());
  EXPECT_EQ((std::vector<UINT>{26, 27, 26}), g_events);
}

TEST_F(History, LevelsMoveWithEachPushAndPop) {
  struct Step {
    char op;  // 's' set copies, 'p' push, 'r' pop with restore
    ULONGLONG value;  // set: the value; pop: copies afterwards
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"nested undo", {{'s', 1}, {'p', 0}, {'s', 2}, {'p', 0}, {'s', 3}, {'r', 2}, {'r', 1}}},
      {"a pop before any push leaves the block", {{'s', 7}, {'r', 7}}},
      {"three pushes and four pops return the deepest level",
       {{'s', 1}, {'p', 0}, {'s', 2}, {'p', 0}, {'s', 3}, {'p', 0}, {'s', 4}, {'r', 3}, {'r', 2}, {'r', 1}, {'r', 1}}},
      {"a fourth push discards the oldest level",
       {{'s', 1}, {'p', 0}, {'s', 2}, {'p', 0}, {'s', 3}, {'p', 0}, {'s', 4}, {'p', 0}, {'s', 5},
        {'r', 4}, {'r', 3}, {'r', 2}, {'r', 2}}},
  };
  for (const Case& c : cases) {
    SettingsContextDestroy(context_, CTX_DESTROY);
    context_ = Create();
    ASSERT_NE(nullptr, context_);
    int n = 0;
    for (const Step& step : c.steps) {
      ++n;
      if (step.op == 's') ItemSet(context_, 12, step.value);
      if (step.op == 'p') DevmodeHistoryPush(context_);
      if (step.op == 'r') {
        DevmodeHistoryPop(context_, 1);
        EXPECT_EQ(step.value, Copies()) << c.what << ", step " << n;
      }
    }
  }
}

TEST_F(History, ReplacedSubstitutionTableAndTheHistory) {
  FontSubstEntry* previous = Subst(u"Arial", u"Helvetica");
  SetSubst(previous);
  // Undo: the replacement goes, the previous table is back.
  DevmodeHistoryPush(context_);
  FontSubstEntry* replacement = Subst(u"Arial", u"Courier");
  ASSERT_EQ(1, ReplaceFontSubstTable(context_, 1, replacement));
  EXPECT_EQ(u"Courier", Lookup(u"Arial"));
  DevmodeHistoryPop(context_, 1);
  EXPECT_EQ(previous, Slot(0));
  EXPECT_EQ(nullptr, context_->workArea->savedFontSubstTable);
  EXPECT_EQ(1, FontListReferences(previous));
  EXPECT_EQ(u"Helvetica", Lookup(u"Arial"));
  // Commit: the replacement stays, the previous table goes once nothing
  // holds it.
  DevmodeHistoryPush(context_);
  replacement = Subst(u"Arial", u"Gothic");
  ASSERT_EQ(1, ReplaceFontSubstTable(context_, 1, replacement));
  DevmodeHistoryPop(context_, 0);
  EXPECT_EQ(replacement, Slot(0));
  EXPECT_EQ(1, FontListReferences(replacement));
  EXPECT_EQ(u"Gothic", Lookup(u"Arial"));
}

TEST_F(History, CommitInsideANestedPushThenRestore) {
  FontSubstEntry* previous = Subst(u"Times", u"Roman");
  SetSubst(previous);
  DevmodeHistoryPush(context_);
  DevmodeHistoryPush(context_);
  ASSERT_EQ(1, ReplaceFontSubstTable(context_, 1, Subst(u"Times", u"Dutch")));
  DevmodeHistoryPop(context_, 0);
  // The outer level still holds the previous table: restoring it brings a
  // live list back, not a freed one.
  DevmodeHistoryPop(context_, 1);
  EXPECT_EQ(previous, Slot(0));
  EXPECT_EQ(u"Roman", Lookup(u"Times"));
  // Destruction releases every level and the live slots once.
}

TEST_F(History, NullTableReloadsTheDefault) {
  SetSubst(Subst(u"Arial", u"Helvetica"));
  // The printer has no default table: an empty one is loaded.
  EXPECT_EQ(1, ReplaceFontSubstTable(context_, 0, nullptr));
  EXPECT_EQ(nullptr, Slot(0));
  EXPECT_NE(nullptr, context_->workArea->savedFontSubstTable);
}

TEST_F(History, PrinterFontNames) {
  DmPointerSlotSet(context_->itemAreas, 1, Fonts({u"Courier", u"Gothic"}));
  DmPointerSlotSet(context_->itemAreas, 2, Fonts({u"Option One", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}));
  ItemSet(context_, 10006, 2);
  ItemSet(context_, 10008, 2);
  EXPECT_EQ(4, GetPrinterFontCount(context_));
  EXPECT_EQ(u"Gothic", Name(1));
  EXPECT_EQ(u"Option One", Name(2));
  // A full 32-character field has no terminator of its own.
  EXPECT_EQ(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", Name(3));
  EXPECT_EQ(u"", Name(4));
  EXPECT_EQ(u"", Name(-1));
  // A count beyond the rows reads no further than the rows.
  ItemSet(context_, 10008, 5);
  EXPECT_EQ(u"", Name(4));
  // A count with a null slot, or below zero, is an empty list.
  FontListRelease(Slot(1));
  DmPointerSlotSet(context_->itemAreas, 1, nullptr);
  EXPECT_EQ(u"", Name(0));
  EXPECT_EQ(u"Option One", Name(2));
  ItemSet(context_, 10006, 0xFFFF);
  EXPECT_EQ(u"Option One", Name(0));
}

TEST_F(History, SubstitutionLookup) {
  EXPECT_EQ(u"", Lookup(u"Arial"));  // no table and no device fonts
  FontSubstEntry* table = Subst(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", u"Long");
  SetSubst(table);
  DmPointerSlotSet(context_->itemAreas, 1, Fonts({u"Courier"}));
  ItemSet(context_, 10006, 1);
  EXPECT_EQ(u"Long", Lookup(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
  EXPECT_EQ(u"Courier", Lookup(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"));
  EXPECT_EQ(u"Courier", Lookup(u"abcdefghijklmnopqrstuvwxyz012345"));  // case counts
}

TEST_F(History, ItemTableSnapshotAndRestore) {
  ItemTable* snapshot = ItemTableSnapshot(context_);
  ASSERT_NE(nullptr, snapshot);
  ASSERT_EQ(context_->items->count, snapshot->count);
  ItemRecord* row = ItemFind(context_, 12);
  ULONG_PTR state = row->state;
  row->state ^= 0x3C;
  ItemTableRestore(context_, snapshot);
  EXPECT_EQ(state, row->state);
  ItemTableRestore(context_, nullptr);
}

}  // namespace
