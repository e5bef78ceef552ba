// The set pipeline with handlers swapped in: versions, gates, the preset
// number, and the rollback after a fault at each step (settings, chapter
// entries, stores and the bitmap as before, the next call working).
#include <cstring>
#include <string>
#include <vector>

#include "api/api_devmode.h"
#include "api/status_set.h"
#include "api/status_table.h"
#include "api_fixture.h"
#include "flags/api_flags.h"
#include "items/item_shared.h"
#include "modules/chapter_table.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/cond_eval.h"
#include "store/item_store.h"

namespace exc_api_test {
namespace {

enum Fault { kNone, kBeforeWrite, kAfterWrite, kAfterSet };

struct Plan {
  Fault fault = kNone;
  int calls = 0;
  int afterCalls = 0;
  WORD area2Item = 0;
  WORD area3Item = 0;
  ZELMDRVHANDLE handle = 0;
} g_plan;

// Writes the device mode (paper), an area-2 and an area-3 item, a chapter
// entry and two stores, failing before or after that as planned.
int Handler(SettingsContext* c, int, void* record, BYTE*, int) {
  ++g_plan.calls;
  if (g_plan.fault == kBeforeWrite) return 0;
  const int value = static_cast<const int*>(record)[1];
  ItemSet(c, 8, static_cast<ULONGLONG>(value));
  if (g_plan.area2Item) ItemSet(c, g_plan.area2Item, ItemGet(c, g_plan.area2Item, nullptr) + 1);
  if (g_plan.area3Item) ItemSet(c, g_plan.area3Item, ItemGet(c, g_plan.area3Item, nullptr) + 1);
  if (ChapterEntry* e = ChapterEntryAt(c, 0)) e->startPage = static_cast<SHORT>(e->startPage + 3);
  ItemSet(c, 209, ItemGet(c, 209, nullptr) + 1);
  DrvSaveWorkItems(c);
  DrvWriteActionItem(c, 209);
  if (g_plan.fault == kAfterWrite) {
    DrvSetLastErrorCode(g_plan.handle, 11);
    return 0;
  }
  return 1;
}

int AfterSet(SettingsContext*, int, void*, BYTE*, int) {
  ++g_plan.afterCalls;
  return g_plan.fault == kAfterSet ? 0 : 1;
}

// Everything a failed call must leave as it was.
struct State {
  std::vector<BYTE> areas;
  std::vector<BYTE> chapters;
  std::string ini;
  bool operator==(const State& o) const { return areas == o.areas && chapters == o.chapters && ini == o.ini; }
};

class SetPipelineTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    g_plan = Plan{};
    handle_ = Open();
    g_plan.handle = handle_;
    SetLevel(16);
    ctx_ = DrvApiContext(handle_);
    ASSERT_NE(ctx_, nullptr);
    // One plain numeric item of each of areas 2 and 3.
    for (INT_PTR i = 0; i < ctx_->items->count; ++i) {
      const ItemRecord& r = ctx_->items->rows[i];
      if (StorageType(r.storage) != ITEM_TYPE_UINT32 || ItemIsPointerItem(r.itemNumber) || r.itemNumber < 300) continue;
      if (StorageArea(r.storage) == ITEM_AREA_PRINTER && !g_plan.area2Item) g_plan.area2Item = static_cast<WORD>(r.itemNumber);
      if (StorageArea(r.storage) == ITEM_AREA_WORK && !g_plan.area3Item) g_plan.area3Item = static_cast<WORD>(r.itemNumber);
    }
    ASSERT_NE(ChapterArrayEnsure(ctx_), nullptr);
    iniPath_ = UserIniPath(ctx_);
    Swap(2);
  }
  void TearDown() override {
    zwin::test::RefusePrinterDataWrites(0);
    ZELMDrvDisable(handle_);
    ApiTest::TearDown();
  }
  void Swap(int id) {
    row_ = *DrvFindStatusRowAt(id, 16);
    row_.supported = 1;
    row_.set = Handler;
    row_.afterSet = AfterSet;
    DrvTestSwapStatusRow(&row_);
  }
  State Take() {
    State s;
    const BYTE* block = GetItemAreas(ctx_)->bytes;
    s.areas.assign(block, block + sizeof(ItemAreas));
    auto* array = static_cast<ChapterArray*>(ctx_->workArea->chapterList);
    const BYTE* entries = reinterpret_cast<const BYTE*>(array) + sizeof(ChapterArray);
    s.chapters.assign(entries, entries + array->capacity * sizeof(ChapterEntry));
    s.ini = ReadFileText(iniPath_);
    return s;
  }
  int Set(int id, int version, int value, BYTE* changed, int mode = 0) {
    int record[16] = {};
    record[0] = version;
    record[1] = value;
    return ZELMDrvSetStatus(handle_, id, record, changed, mode);
  }
  int Error() { return ZELMDrvGetLastError(handle_); }

  ZELMDRVHANDLE handle_ = 0;
  SettingsContext* ctx_ = nullptr;
  DrvStatusRow row_{};
  std::u16string iniPath_;
};

TEST_F(SetPipelineTest, Versions) {
  // Status 2 has value version 1.
  struct Case {
    int version, mode, result, calls;
  } const cases[] = {
      {3, 2, 1, 0},  // newer record, mode 2: answered, nothing applied
      {3, 1, 1, 1},  // newer record applied as version 1
      {1, 0, 0, 1},
      {0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version * 10 + c.mode);
    g_plan.calls = 0;
    BYTE changed[64];
    memset(changed, 0xAA, sizeof(changed));
    EXPECT_EQ(Set(2, c.version, 9, changed, c.mode), c.result);
    EXPECT_EQ(g_plan.calls, c.calls);
    if (!c.calls) {
      EXPECT_EQ(changed[0], 0xAA);  // untouched
    }
  }
  EXPECT_EQ(Set(2, -1, 9, nullptr), -1);
  EXPECT_EQ(Error(), 6);
}

TEST_F(SetPipelineTest, PresetNumberAndErrors) {
  ItemSetUi(ctx_, 37, 3);
  const ULONGLONG before = ItemGet(ctx_, 37, nullptr);
  for (int id : {50, 56}) {
    Swap(id);
    EXPECT_EQ(Set(id, 1, 9, nullptr), 0) << id;
    EXPECT_EQ(ItemGet(ctx_, 37, nullptr), before) << id;
  }
  Swap(2);
  EXPECT_EQ(Set(2, 1, 9, nullptr), 0);
  EXPECT_NE(ItemGet(ctx_, 37, nullptr), before);
  // No record: 5; status 70 below level 15: 2.
  EXPECT_EQ(ZELMDrvSetStatus(handle_, 2, nullptr, nullptr, 0), -1);
  EXPECT_EQ(Error(), 5);
  Swap(70);
  SetLevel(14);
  EXPECT_EQ(Set(70, 1, 0, nullptr), -1);
  EXPECT_EQ(Error(), 2);
}

TEST_F(SetPipelineTest, RollbackAfterEveryFault) {
  struct Case {
    const char* name;
    Fault fault;
    bool renamePrinter;
    int error;
  } const cases[] = {
      {"handler fails before writing", kBeforeWrite, false, 7},
      {"handler fails after writing", kAfterWrite, false, 11},
      {"after-set refuses", kAfterSet, false, 7},
      {"both opens refused", kNone, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_plan.fault = c.fault;
    const State before = Take();
    BYTE changed[64];
    memset(changed, 0x55, sizeof(changed));
    const std::u16string name = ctx_->workArea->printerName;
    if (c.renamePrinter) {
      const std::u16string gone = u"Gone Printer";
      gone.copy(ctx_->workArea->printerName, gone.size());
      ctx_->workArea->printerName[gone.size()] = 0;
    }
    EXPECT_EQ(Set(2, 1, 9, changed), -1);
    if (c.renamePrinter) {
      name.copy(ctx_->workArea->printerName, name.size());
      ctx_->workArea->printerName[name.size()] = 0;
    }
    EXPECT_EQ(Error(), c.error);
    const State after = Take();
    EXPECT_TRUE(before.areas == after.areas);
    EXPECT_TRUE(before.chapters == after.chapters);
    EXPECT_EQ(before.ini, after.ini);
    if (c.fault != kNone) {
      for (BYTE b : changed) ASSERT_EQ(b, 0);
    }
    g_plan.fault = kNone;
    EXPECT_EQ(Set(2, 1, 9, nullptr), 0);  // the next call works
  }
}

// Each allocation of the call failing in turn: the call either succeeds or
// leaves everything as it was.
TEST_F(SetPipelineTest, AllocationFailuresRollBack) {
  int failures = 0;
  for (unsigned long n = 0; n < 400; ++n) {
    const State before = Take();
    zwin::test::FailAllocations(n, true);
    const int result = Set(2, 1, static_cast<int>(n % 2 ? 9 : 1), nullptr);
    const unsigned long asked = zwin::test::AllocationCalls();
    zwin::test::StopFailingAllocations();
    if (result == -1) {
      ++failures;
      SCOPED_TRACE(n);
      const State after = Take();
      EXPECT_TRUE(before.areas == after.areas);
      for (size_t k = 0; k < before.areas.size(); ++k)
        if (before.areas[k] != after.areas[k]) {
          ADD_FAILURE() << "first difference at " << k << " error " << Error();
          break;
        }
      EXPECT_TRUE(before.chapters == after.chapters);
      EXPECT_EQ(before.ini, after.ini);
    }
    if (asked <= n) break;
  }
  EXPECT_GT(failures, 0);
}

TEST_F(SetPipelineTest, RefusedWriteBackIsRepeated) {
  ASSERT_EQ(Set(2, 1, 9, nullptr), 0);
  const State settled = Take();
  g_plan.fault = kAfterSet;
  // Make the write-back fail: the ini is read-only once the handler wrote.
  row_.afterSet = [](SettingsContext* c, int, void*, BYTE*, int) -> int {
    SetFileAttributesW(UserIniPath(c), FILE_ATTRIBUTE_READONLY);
    return 0;
  };
  EXPECT_EQ(Set(2, 1, 1, nullptr), -1);
  EXPECT_EQ(DrvApiStateOf(ctx_)->journalPending, 1);
  SetFileAttributesW(iniPath_.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The next call puts the ini back before anything else, even when it
  // fails early.
  g_plan.fault = kBeforeWrite;
  row_.afterSet = AfterSet;
  EXPECT_EQ(Set(2, 1, 1, nullptr), -1);
  EXPECT_EQ(DrvApiStateOf(ctx_)->journalPending, 0);
  EXPECT_EQ(settled.ini, Take().ini);
}

// The writes of another writer, made between the handler's writes and the
// call's write-back: a section of its own and a key in the printer's
// section, which the handler writes too.
std::u16string g_otherSection;
void OtherWrites(const char16_t* ini) {
  WritePrivateProfileStringW(u"Other Writer", u"Key", u"1", ini);
  WritePrivateProfileStringW(g_otherSection.c_str(), u"OtherKey", u"2", ini);
}
int AnotherWriterThenRefuse(SettingsContext* c, int, void*, BYTE*, int) {
  OtherWrites(UserIniPath(c));
  return 0;
}

TEST_F(SetPipelineTest, WriteBackKeepsAnotherWritersKeys) {
  g_otherSection = PrinterNameGet(ctx_);
  const State before = Take();
  ASSERT_NE(before.ini, "<none>");
  const std::u16string expected = u"C:\\expected.ini";
  HANDLE file = CreateFileW(expected.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, before.ini.data(), static_cast<DWORD>(before.ini.size()), &written, nullptr);
  CloseHandle(file);
  OtherWrites(expected.c_str());
  row_.afterSet = AnotherWriterThenRefuse;
  EXPECT_EQ(Set(2, 1, 9, nullptr), -1);
  EXPECT_EQ(Error(), 7);
  const State after = Take();
  EXPECT_TRUE(before.areas == after.areas);
  EXPECT_EQ(after.ini, ReadFileText(expected));
}

// A settings ini the call created goes again; one another writer wrote into
// meanwhile stays with that writer's keys alone (and the empty header of the
// printer's section the call made).
TEST_F(SetPipelineTest, IniTheCallCreatedIsRemovedAgain) {
  g_otherSection = u"Other Writer";
  struct Case {
    const char* name;
    DrvStatusSetHandler afterSet;
    const char* ini;
  } const cases[] = {
      {"no other writer", nullptr, "<none>"},
      {"another writer's section", AnotherWriterThenRefuse, "[other writer]\nkey=1\notherkey=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(iniPath_.c_str());
    ASSERT_EQ(ReadFileText(iniPath_), "<none>");
    g_plan.fault = c.afterSet ? kNone : kAfterWrite;
    row_.afterSet = c.afterSet ? c.afterSet : AfterSet;
    EXPECT_EQ(Set(2, 1, 9, nullptr), -1);
    EXPECT_EQ(ProfileText(iniPath_), c.ini);
  }
}

// A settings ini another handle keeps readers out of cannot be put back: the
// call fails with error 100 and writes nothing into it.
TEST_F(SetPipelineTest, UnreadableIniFailsTheCallWithoutWriting) {
  const State before = Take();
  HANDLE holder = CreateFileW(iniPath_.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  BYTE changed[64];
  memset(changed, 0x55, sizeof(changed));
  EXPECT_EQ(Set(2, 1, 9, changed), -1);
  EXPECT_EQ(Error(), 100);
  CloseHandle(holder);
  const State after = Take();
  EXPECT_TRUE(before.areas == after.areas);
  EXPECT_TRUE(before.chapters == after.chapters);
  EXPECT_EQ(before.ini, after.ini);
  for (BYTE b : changed) ASSERT_EQ(b, 0);
  EXPECT_EQ(Set(2, 1, 9, nullptr), 0);  // the next call works
}

TEST_F(SetPipelineTest, MarginResetAfterTheSwitchGoesOff) {
  Swap(14);
  row_.set = [](SettingsContext* c, int, void*, BYTE*, int) -> int {
    ItemSet(c, 67, 0);
    ItemSet(c, 96, 5);
    return 1;
  };
  ItemSet(ctx_, 67, 1);
  ItemSet(ctx_, 96, 7);
  EXPECT_EQ(Set(14, 1, 1, nullptr), 0);
  EXPECT_EQ(ItemGet(ctx_, 96, nullptr), 0u);
}

}  // namespace
}  // namespace exc_api_test

namespace exc_api_test {
namespace {

WORD g_touched = 0;
int TouchItem(SettingsContext* c, int, void*, BYTE*, int) {
  ItemSet(c, g_touched, ItemGet(c, g_touched, nullptr) ^ 1);
  return 1;
}

class ReportTest : public ApiTest {
 protected:
  void TearDown() override {
    if (handle_) ZELMDrvDisable(handle_);
    ApiTest::TearDown();
  }
  void SwapTouching(int id, WORD item) {
    g_touched = item;
    row_ = *DrvFindStatusRowAt(id, 16);
    row_.supported = 1;
    row_.set = TouchItem;
    row_.afterSet = nullptr;
    DrvTestSwapStatusRow(&row_);
  }
  int Set(int id, BYTE* changed) {
    int record[16] = {1, 0};
    return ZELMDrvSetStatus(handle_, id, record, changed, 0);
  }
  ZELMDRVHANDLE handle_ = 0;
  DrvStatusRow row_{};
};

// Status 2's handler changes status 45's item: 45 is marked (unless the
// model hides its item), 2 itself is not.
TEST_F(ReportTest, OtherStatusesAreMarkedNotTheOneSet) {
  handle_ = Open();
  SetLevel(16);
  SwapTouching(2, 383);
  BYTE changed[64];
  ASSERT_EQ(Set(2, changed), 0) << ZELMDrvGetLastError(handle_);
  EXPECT_FALSE(DrvBitmapHas(changed, 2));
  SettingsContext* c = DrvApiContext(handle_);
  const ItemDescriptor* d = DrvItemDescriptor(383, c);
  const bool hidden = d && CondIsOptionHidden(d, 0, c) == 1;
  if (DrvFindStatusRow(45) && DrvFindStatusRow(45)->supported) {
    EXPECT_EQ(DrvBitmapHas(changed, 45), !hidden);
  }
  // Without a bitmap the call still works.
  EXPECT_EQ(Set(2, nullptr), 0);
}

WORD g_setItem = 0;
LONG g_setValue = 0;
int SetItemTo(SettingsContext* c, int, void*, BYTE*, int) {
  ItemSet(c, g_setItem, static_cast<ULONGLONG>(g_setValue));
  return 1;
}

// The status set marks itself only by its own rule: 14 and 15 for the listed
// pairs of (item now, requested), 67 when the requested chapter switch
// differs from item 69; any other pair leaves it unmarked. The follow-up
// rules and the merge may move the item off the value the handler wrote: the
// rule reads the item as it is after them, and so does the expectation.
TEST_F(ReportTest, StatusSetMarksItselfOnlyByItsOwnRule) {
  struct Pair {
    LONG now;
    int requested;
  };
  static const Pair kNupPairs[] = {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}};
  static const Pair kDuplexPairs[] = {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}};
  struct Case {
    int status;
    WORD item;
    LONG written;    // what the set handler writes into the item
    int requested;   // record offset 4
  };
  static const Case kCases[] = {
      {14, 92, 1, 3},     {14, 92, 3, 1},     {14, 92, 3, 2},     {14, 92, 129, 130}, {14, 92, 130, 129},
      {14, 92, 161, 163}, {14, 92, 163, 161}, {14, 92, 163, 162}, {14, 92, 1, 1},     {14, 92, 1, 2},
      {14, 92, 3, 3},     {14, 92, 2, 3},     {14, 92, 162, 163},
      {15, 94, 18, 17},   {15, 94, 17, 18},   {15, 94, 17, 19},   {15, 94, 21, 20},   {15, 94, 20, 21},
      {15, 94, 20, 22},   {15, 94, 17, 17},   {15, 94, 18, 19},   {15, 94, 22, 20},   {15, 94, 19, 17},
      {15, 94, 18, 18},   {15, 94, 17, 20},
      {67, 69, 0, 1},     {67, 69, 1, 0},     {67, 69, 1, 1},     {67, 69, 0, 0},
  };
  handle_ = Open();
  SetLevel(16);
  SettingsContext* c = DrvApiContext(handle_);
  int marked = 0, unmarked = 0;
  for (const Case& k : kCases) {
    g_setItem = k.item;
    g_setValue = k.written;
    row_ = *DrvFindStatusRowAt(k.status, 16);
    row_.supported = 1;
    row_.set = SetItemTo;
    row_.afterSet = nullptr;
    DrvTestSwapStatusRow(&row_);
    int record[16] = {1, k.requested};
    BYTE changed[64];
    ASSERT_EQ(ZELMDrvSetStatus(handle_, k.status, record, changed, 0), 0) << ZELMDrvGetLastError(handle_);
    const LONG now = static_cast<LONG>(ItemGet(c, k.item, nullptr));
    bool expected = false;
    if (k.status == 14)
      for (const Pair& p : kNupPairs) expected = expected || (p.now == now && p.requested == k.requested);
    else if (k.status == 15)
      for (const Pair& p : kDuplexPairs) expected = expected || (p.now == now && p.requested == k.requested);
    else
      expected = k.requested != now;
    EXPECT_EQ(DrvBitmapHas(changed, k.status), expected)
        << "status " << k.status << ", item " << k.item << " = " << now << ", requested " << k.requested;
    (expected ? marked : unmarked)++;
  }
  // Both outcomes were reached for the table to mean anything.
  EXPECT_GT(marked, 2);
  EXPECT_GT(unmarked, 2);
}

// Status 66 never marks itself: a change of its item 387 is reported as
// status 64 when item 66 is enabled, else as 65 when item 70 is.
TEST_F(ReportTest, ReverseCoverChangeIsReportedAsItsNeighbour) {
  handle_ = Open();
  SetLevel(16);
  SettingsContext* c = DrvApiContext(handle_);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const ULONGLONG before = ItemGet(c, 387, nullptr);
    SwapTouching(66, 387);
    BYTE changed[64];
    ASSERT_EQ(Set(66, changed), 0) << ZELMDrvGetLastError(handle_);
    ASSERT_NE(ItemGet(c, 387, nullptr), before);
    EXPECT_FALSE(DrvBitmapHas(changed, 66));
    if (DrvIsItemEnabled(c, 66, 0, 3)) {
      EXPECT_TRUE(DrvBitmapHas(changed, 64));
    } else if (DrvIsItemEnabled(c, 70, 0, 3)) {
      EXPECT_TRUE(DrvBitmapHas(changed, 65));
    }
  }
}

// An instance opened at level 5 has a small availability table; a later
// level 16 walks all statuses and must stay inside it.
TEST_F(ReportTest, WalkStaysInsideTheTable) {
  SetDriverIni("[ZELMAPI]\r\nZELMAPIVer=5\r\n");
  handle_ = Open();
  const DrvApiState* state = DrvApiStateOf(DrvApiContext(handle_));
  ASSERT_NE(state, nullptr);
  DrvSetMaximumApiLevel(16);
  DrvBuildSupportedBitmaps(16);
  SetLevel(16);
  SwapTouching(2, 383);
  BYTE changed[64];
  EXPECT_EQ(Set(2, changed), 0) << ZELMDrvGetLastError(handle_);
  EXPECT_LE(state->availabilityRows, DrvIdLimits(kDrvKindStatus, 5)->high > 0 ? DrvIdLimits(kDrvKindStatus, 5)->high : 0);
}

}  // namespace
}  // namespace exc_api_test

