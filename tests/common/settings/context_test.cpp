// Settings context: creation on an installed printer, the copies it owns,
// release into the two caches, reuse, expiry, eviction and destruction.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "modules/ucf_modules.h"
#include "printer_fixture.h"
#include "services/memory.h"
#include "services/process_locks.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/font_lists.h"
#include "zwin/gdi/user.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

using ctx_test::PrinterTest;

// Filled by the destroy observer; SetUp clears it so each test sees only its own destructions.
std::vector<SettingsContext*> g_destroyed;
void RecordDestroyed(SettingsContext* context) { g_destroyed.push_back(context); }

// SetUp installs the recording observer and TearDown removes it, so it never outlives the fixture.
class ContextTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    g_destroyed.clear();
    zelm::test::SetContextDestroyObserver(RecordDestroyed);
  }
  void TearDown() override {
    zelm::test::SetContextDestroyObserver(nullptr);
    PrinterTest::TearDown();
  }

  static bool WasDestroyed(const SettingsContext* context) {
    for (SettingsContext* c : g_destroyed)
      if (c == context) return true;
    return false;
  }

  // A value the first caller leaves in the context.
  static void Mark(SettingsContext* context, BYTE value) {
    // Offset 6500 is where area 3 begins, as the first test reads from DM_OFF_AREA3.
    context->itemAreas->bytes[6500 + 100] = value;
    // The work area gets the same value, so reuse shows in both the item bytes and the work area.
    context->workArea->settingsChanged = value;
  }
  static BYTE MarkOf(const SettingsContext* context) { return context->itemAreas->bytes[6500 + 100]; }
};

TEST_F(ContextTest, OpensWithItsOwnCopiesOfTheTemplate) {
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  const SettingsContext* tmpl = GetTemplateContext();
  ContextWorkArea* work = context->workArea;
  ASSERT_NE(nullptr, work);

  // Items: own rows and blocks built from the database rows.
  ASSERT_NE(tmpl->items, context->items);
  // Each row is checked against the database row of the same index in the template.
  ASSERT_EQ(kItemCount, context->items->count);
  for (int i = 0; i < kItemCount; ++i) {
    const ItemDbRecord& db = tmpl->items->dbRows[i];
    const ItemRecord& row = context->items->rows[i];
    ASSERT_EQ(db.itemNumber, row.itemNumber);
    ASSERT_EQ(db.storage, row.storage);
    ASSERT_EQ(db.offset, row.offset);
    ASSERT_EQ(db.valueName, row.valueName);
    ASSERT_EQ(db.specialCode, row.specialCode);
    // The load of the stored items marks what it writes (bits 0-1).
    ASSERT_EQ(db.groupFlags & 0x3FC, row.state & ~ULONG_PTR{3});
    ASSERT_EQ(db.valueMap, row.mapBlock->valueMap);
    ASSERT_EQ(db.name, row.mapBlock->name);
    ASSERT_EQ(0u, row.runtimeFlags);
  }
  // Item 118 zdmWmID: preset and watermark groups (the defaults mark what they write).
  EXPECT_EQ(0x44u, context->items->rows[117].state & ~ULONG_PTR{3});

  // Pages: own rows with own control arrays of the same contents.
  ASSERT_NE(tmpl->pages, context->pages);
  ASSERT_EQ(kPageCount, context->pages->count);
  for (int i = 0; i < kPageCount; ++i) {
    const PageRecord& from = tmpl->pages->rows[i];
    const PageRecord& page = context->pages->rows[i];
    ASSERT_EQ(from.pageId, page.pageId);
    ASSERT_NE(from.controls, page.controls);
    // The arrays are separate, yet their first controlCount records are byte-for-byte equal.
    ASSERT_EQ(0, std::memcmp(from.controls, page.controls, from.controlCount * sizeof(ControlRecord)));
  }

  // Profile: an equal copy; shared tables stay shared.
  ASSERT_NE(tmpl->profile, context->profile);
  EXPECT_EQ(0, std::memcmp(tmpl->profile, context->profile, sizeof(ModelProfile)));
  // Identifiers, value names and messages are the same pointers as the template's.
  EXPECT_EQ(tmpl->identifiers, context->identifiers);
  EXPECT_EQ(tmpl->valueNames, context->valueNames);
  EXPECT_EQ(tmpl->messages, context->messages);
  EXPECT_NE(nullptr, context->modelImage);

  // Item areas: a fresh block with its header, the template's untouched.
  ASSERT_NE(tmpl->itemAreas, context->itemAreas);
  // The private header starts at byte 220, right after the public device mode.
  EXPECT_EQ(0, std::memcmp(context->itemAreas->bytes + 220, "ZELM", 4));
  EXPECT_EQ(1236, DmReadWord(context->itemAreas, DM_OFF_AREA2));
  EXPECT_EQ(6500, DmReadWord(context->itemAreas, DM_OFF_AREA3));

  // Work area: facts, switches, the snapshot and the buffers of its size.
  EXPECT_EQ(std::u16string(ctx_test::kPrinterName), work->printerName);
  EXPECT_EQ(std::u16string(ctx_test::kPrinterName), work->spoolerPrinterName);
  EXPECT_EQ(std::u16string(ctx_test::kDriverName), work->driverName);
  EXPECT_EQ(1u, work->driverVariantFlags);
  EXPECT_EQ(2u, work->connectionState);
  EXPECT_EQ(1u, work->globalLockSwitch);
  EXPECT_EQ(1u, work->adminCheckSwitch);
  EXPECT_EQ(CTXK_UI, work->creationKind);
  for (ItemAreas* history : work->historyBuffers) EXPECT_NE(nullptr, history);
  ASSERT_NE(nullptr, work->loadedCopy);
  // Right after creation the loaded copy is byte-for-byte the live item areas.
  EXPECT_EQ(0, std::memcmp(work->loadedCopy, context->itemAreas, sizeof(ItemAreas)));
  EXPECT_NE(nullptr, work->lockDefaultCopy);
  EXPECT_NE(nullptr, work->evaluatorStack);
  EXPECT_EQ(nullptr, work->printerInfo);  // none given: the fetched record is not kept
  EXPECT_EQ(nullptr, work->driverInfo);

  SettingsContextDestroy(context, CTX_DESTROY);
  // After destruction the template's item areas are still all zero, so creation wrote only into
  // the context's own block.
  for (BYTE b : tmpl->itemAreas->bytes) ASSERT_EQ(0, b);
}

TEST_F(ContextTest, KeepsCopiesOfTheCallersRecords) {
  // The level-2 record is fetched once and freed with MemFree at the end.
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer_, 2));
  ASSERT_NE(nullptr, info);
  // A device mode larger than the driver's, and one smaller.
  std::vector<BYTE> big(220 + 2000, 0x5A);
  reinterpret_cast<DEVMODEW*>(big.data())->dmSize = 220;
  reinterpret_cast<DEVMODEW*>(big.data())->dmDriverExtra = 2000;
  std::vector<BYTE> small(220, 0x33);
  reinterpret_cast<DEVMODEW*>(small.data())->dmSize = 220;
  reinterpret_cast<DEVMODEW*>(small.data())->dmDriverExtra = 0;
  // Three paths are given; only the driver path and help file are kept.
  WCHAR driverPath[] = u"C:\\drivers\\zelmgr.dll";
  WCHAR helpFile[] = u"C:\\drivers\\zelmgm.hlp";
  WCHAR dataFile[] = u"C:\\drivers\\elsewhere.zmd";
  DRIVER_INFO_3W driver = {};
  driver.pDriverPath = driverPath;
  driver.pHelpFile = helpFile;
  driver.pDataFile = dataFile;

  // copied is how many leading bytes of the caller's device mode must reappear in the copy: all
  // 2220 for big, 220 for small.
  struct Case {
    const std::vector<BYTE>* devmode;
    size_t copied;
  } cases[] = {{nullptr, 0}, {&big, big.size()}, {&small, small.size()}};
  for (const Case& c : cases) {
    info->pDevMode = c.devmode ? reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(c.devmode->data())) : nullptr;
    SettingsContext* context =
        SettingsContextCreateWithInfo(printer_, printer_, CTXK_UI, info, &driver);
    ASSERT_NE(nullptr, context);
    PRINTER_INFO_2W* copy = context->workArea->printerInfo;
    ASSERT_NE(nullptr, copy);
    ASSERT_NE(info->pPrinterName, copy->pPrinterName);
    EXPECT_EQ(std::u16string(info->pPrinterName), copy->pPrinterName);
    EXPECT_EQ(std::u16string(info->pDriverName), copy->pDriverName);
    EXPECT_EQ(nullptr, copy->pPortName);  // not kept: it would dangle
    if (!c.devmode) {
      EXPECT_EQ(nullptr, copy->pDevMode);
    } else {
      ASSERT_NE(nullptr, copy->pDevMode);
      const BYTE* bytes = reinterpret_cast<const BYTE*>(copy->pDevMode);
      EXPECT_EQ(0, std::memcmp(bytes, c.devmode->data(), c.copied));
      // The copy is at least 1236 bytes, so the small 220-byte mode is padded with zeros up to
      // 1236; for big the zero loop has nothing to check.
      EXPECT_GE(GlobalSize(copy->pDevMode), std::max<size_t>(c.copied, 1236));
      for (size_t i = c.copied; i < 1236; ++i) ASSERT_EQ(0, bytes[i]) << i;
    }
    DRIVER_INFO_3W* driverCopy = context->workArea->driverInfo;
    ASSERT_NE(nullptr, driverCopy);
    EXPECT_NE(driverPath, driverCopy->pDriverPath);
    EXPECT_EQ(std::u16string(driverPath), driverCopy->pDriverPath);
    EXPECT_EQ(std::u16string(helpFile), driverCopy->pHelpFile);
    // The data file path is not kept, unlike the other two paths.
    EXPECT_EQ(nullptr, driverCopy->pDataFile);
    SettingsContextDestroy(context, CTX_DESTROY);
  }
  MemFree(info);
}

TEST_F(ContextTest, ReusedWithinHalfASecondWithTheValuesLeftInIt) {
  SettingsContext* first = Create();
  ASSERT_NE(nullptr, first);
  Mark(first, 0x77);
  SettingsContextRelease(first);
  // 499 ticks on, the parked context is still young enough to be handed back with its mark.
  SetTicks(ctx_test::kStartTicks + 499);
  SettingsContext* second = Create();
  EXPECT_EQ(first, second);
  EXPECT_EQ(0x77, MarkOf(second));
  EXPECT_EQ(0x77u, second->workArea->settingsChanged);
  EXPECT_TRUE(g_destroyed.empty());
  SettingsContextDestroy(second, CTX_DESTROY);
}

TEST_F(ContextTest, DestroyedWhenParkedLongerThanHalfASecond) {
  SettingsContext* first = Create();
  ASSERT_NE(nullptr, first);
  Mark(first, 0x77);
  SettingsContextRelease(first);
  // At 501 ticks the parked context is destroyed at the lookup, and the new one carries no mark.
  SetTicks(ctx_test::kStartTicks + 501);
  SettingsContext* second = Create();
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(WasDestroyed(first));
  EXPECT_EQ(0, MarkOf(second));
  SettingsContextDestroy(second, CTX_DESTROY);
}

// Released in the order c2, c1, c3, ten ticks apart; the third release destroys c2, the earliest
// parked, so two stay parked.
TEST_F(ContextTest, ThirdReleaseEvictsTheOldest) {
  SettingsContext* c1 = Create();
  SettingsContext* c2 = Create();
  SettingsContext* c3 = Create();
  ASSERT_TRUE(c1 && c2 && c3);
  SettingsContextRelease(c2);
  SetTicks(ctx_test::kStartTicks + 10);
  SettingsContextRelease(c1);
  SetTicks(ctx_test::kStartTicks + 20);
  SettingsContextRelease(c3);
  ASSERT_EQ(1u, g_destroyed.size());
  EXPECT_EQ(c2, g_destroyed[0]);
  SettingsContext* again1 = Create();
  SettingsContext* again2 = Create();
  // The two survivors may come back in either order.
  EXPECT_TRUE((again1 == c1 && again2 == c3) || (again1 == c3 && again2 == c1));
  SettingsContextDestroy(again1, CTX_DESTROY);
  SettingsContextDestroy(again2, CTX_DESTROY);
}

TEST_F(ContextTest, ContextThatForbidsParkingIsDestroyedAtRelease) {
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  // Item 704 set to 1 makes release destroy the context instead of parking it.
  DmWriteDword(context->itemAreas, DM_OFF_ITEM704, 1);
  SettingsContextRelease(context);
  EXPECT_TRUE(WasDestroyed(context));
  SettingsContext* next = Create();
  EXPECT_NE(nullptr, next);
  SettingsContextDestroy(next, CTX_DESTROY);
}

TEST_F(ContextTest, DestructionDeletesTheSheetBrushes) {
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  ASSERT_NE(nullptr, context->workArea);
  // The count is taken first, so only the two brushes made here are counted.
  unsigned before = zwin::test::OpenGdiObjectCount();
  context->workArea->brushes[0] = CreateSolidBrush(RGB(1, 2, 3));
  context->workArea->brushes[1] = CreateSolidBrush(RGB(4, 5, 6));
  HGDIOBJ first = context->workArea->brushes[0];
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), before + 2);
  SettingsContextDestroy(context, CTX_DESTROY);
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), before);
  // A type of 0 shows the handle no longer names a GDI object.
  EXPECT_EQ(GetObjectType(first), 0u);
}

// A device-capability context parked in cache A is never handed to a UI request, and each kind
// gets its own parked context back.
TEST_F(ContextTest, DeviceCapabilityContextsStayInTheirOwnCache) {
  SettingsContext* caps = Create(CTXK_DEVCAPS);
  ASSERT_NE(nullptr, caps);
  SettingsContextReleaseAs(caps, CTX_PARK_CACHE_A);
  SettingsContext* ui = Create(CTXK_UI);
  ASSERT_NE(nullptr, ui);
  EXPECT_NE(caps, ui);
  SettingsContextRelease(ui);
  SettingsContext* capsAgain = Create(CTXK_DEVCAPS);
  EXPECT_EQ(caps, capsAgain);
  SettingsContext* uiAgain = Create(CTXK_UI);
  EXPECT_EQ(ui, uiAgain);
  SettingsContextDestroy(capsAgain, CTX_DESTROY);
  SettingsContextDestroy(uiAgain, CTX_DESTROY);
  // Types other than 0 and 4 destroy at once.
  SettingsContext* once = Create();
  SettingsContextReleaseAs(once, CTX_DESTROY_INSTALL);
  EXPECT_TRUE(WasDestroyed(once));
  // A null context is accepted and nothing happens.
  SettingsContextRelease(nullptr);
}

TEST_F(ContextTest, ReuseFollowsTheCallersFlagsAndTheParkedSwitches) {
  HANDLE other = Open(ctx_test::kPrinterName);
  ASSERT_NE(nullptr, other);
  struct Case {
    const char* what;
    WORD parkedFlags;
    WORD askingFlags;
    bool otherHandle;
    bool reused;
  } cases[] = {
      {"plain", 0, 0, false, true},
      {"flags without the any-flags bit", 0, CTXF_NOMUTEX | CTXF_NOADMINCHECK, false, false},
      {"any flags, switches off, another handle", 0, 0x1B00, true, true},
      {"another handle without the any-handle bit", 0, 0, true, false},
      {"parked without the global lock, asked plain", CTXF_NOMUTEX, 0, false, false},
      {"parked without the global lock, asked the same", CTXF_NOMUTEX, CTXF_NOMUTEX | CTXF_ANYFLAGS, false, true},
      {"parked without the admin test, asked without lock only", CTXF_NOADMINCHECK,
       CTXF_NOMUTEX | CTXF_ANYFLAGS, false, false},
      {"parked without both, asked any flags only", CTXF_NOMUTEX | CTXF_NOADMINCHECK, CTXF_ANYFLAGS, false, false},
      {"parked without both, asked 0x1B00", CTXF_NOMUTEX | CTXF_NOADMINCHECK, 0x1B00, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with empty caches, so the only parked context is the one made here.
    zelm::test::ResetProcessState();
    SettingsContext* parked = Create(CTXK_UI, c.parkedFlags);
    ASSERT_NE(nullptr, parked);
    SettingsContextRelease(parked);
    HANDLE asking = c.otherHandle ? other : printer_;
    SettingsContext* taken = Create(CTXK_UI, c.askingFlags, asking);
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(c.reused, taken == parked);
    if (taken == parked) {
      // A reused context is rebound to the asking handle for both printing and queries.
      EXPECT_EQ(asking, taken->printerHandle);
      EXPECT_EQ(asking, taken->queryHandle);
    }
    SettingsContextDestroy(taken, CTX_DESTROY);
  }
}

TEST_F(ContextTest, DocumentPropertiesReuseOnlyWithTheSameStoredMode) {
  // With fMode 2, reuse needs the stored mode 2 too: the run with 2 reuses, the run with 1 does
  // not.
  for (DWORD stored : {2u, 1u}) {
    zelm::test::ResetProcessState();
    SettingsContext* parked = SettingsContextCreateForDocMode(printer_, printer_, CTXK_DOCPROPS, nullptr, nullptr, 2);
    ASSERT_NE(nullptr, parked);
    parked->workArea->documentFMode = stored;  // as the entry point stores it
    SettingsContextRelease(parked);
    SettingsContext* taken = SettingsContextCreateForDocMode(printer_, printer_, CTXK_DOCPROPS, nullptr, nullptr, 2);
    EXPECT_EQ(stored == 2, taken == parked) << stored;
    SettingsContextDestroy(taken, CTX_DESTROY);
  }
  // Another fMode does not look at the stored one.
  SettingsContext* parked = SettingsContextCreateForDocMode(printer_, printer_, CTXK_DOCPROPS, nullptr, nullptr, 0);
  SettingsContextRelease(parked);
  SettingsContext* taken = SettingsContextCreateForDocMode(printer_, printer_, CTXK_DOCPROPS, nullptr, nullptr, 4);
  EXPECT_EQ(parked, taken);
  SettingsContextDestroy(taken, CTX_DESTROY);
}

TEST_F(ContextTest, ContextsCreatedWhileInitialisingCarryTheirOwnKind) {
  SettingsContext* normal = Create();
  SettingsContextRelease(normal);
  // While this flag is 1, new contexts get the initialising kind and match only parked contexts of
  // that kind.
  g_initialising = 1;
  SettingsContext* initialising = Create();
  ASSERT_NE(nullptr, initialising);
  EXPECT_NE(normal, initialising);
  EXPECT_EQ(CTXK_UI | CTXK_INITIALISING, initialising->workArea->creationKind);
  SettingsContextRelease(initialising);
  SettingsContext* again = Create();
  EXPECT_EQ(initialising, again);
  SettingsContextDestroy(again, CTX_DESTROY);
  g_initialising = 0;
  SettingsContext* plain = Create();
  // The normal context parked before the flag was set is still there for a plain request.
  EXPECT_EQ(normal, plain);
  SettingsContextDestroy(plain, CTX_DESTROY);
  // The graphics library's request kind becomes its own kind.
  SettingsContext* graphics = Create(CTXK_GRAPHICS_REQ);
  ASSERT_NE(nullptr, graphics);
  EXPECT_EQ(CTXK_GRAPHICS, graphics->workArea->creationKind);
  SettingsContextDestroy(graphics, CTX_DESTROY);
}

TEST_F(ContextTest, FailedModelImageGivesNullAndBuildsNothing) {
  // Without its data file the printer's model image cannot be had.
  ASSERT_TRUE(DeleteFileW(DriverFile(ctx_test::kDataFile).c_str()));
  EXPECT_EQ(nullptr, Create());
  // The half-built context goes through destruction, so the observer records exactly one entry.
  ASSERT_EQ(1u, g_destroyed.size());  // the half-built context, destroyed at once
  for (BYTE b : GetTemplateContext()->itemAreas->bytes) ASSERT_EQ(0, b);
  // Nothing was parked.
  EXPECT_EQ(nullptr, CacheLookupContext(printer_, printer_, 0, CTXK_UI, 0, nullptr));
  // No printer at all.
  EXPECT_EQ(nullptr, SettingsContextCreateBasic(nullptr, nullptr, CTXK_UI));
}

TEST_F(ContextTest, AllocationFailuresFailTheCreationAndFreeWhatWasBuilt) {
  // Count the allocations of one creation, then fail each one in turn.
  zwin::test::FailAllocations(1u << 30);
  SettingsContext* context = Create();
  unsigned long calls = zwin::test::AllocationCalls();
  zwin::test::StopFailingAllocations();
  ASSERT_NE(nullptr, context);
  SettingsContextDestroy(context, CTX_DESTROY);
  ASSERT_GT(calls, 10u);
  int failed = 0;
  // Failing allocation n in turn makes some creations fail outright; any that succeed must be
  // whole.
  for (unsigned long n = 0; n < calls; ++n) {
    zelm::test::ResetProcessState();
    zwin::test::FailAllocations(n, true);
    SettingsContext* attempt = Create();
    zwin::test::StopFailingAllocations();
    if (!attempt) {
      ++failed;
      continue;
    }
    // A context that survived a failed query is whole.
    ASSERT_NE(nullptr, attempt->workArea);
    ASSERT_NE(nullptr, attempt->workArea->loadedCopy);
    ASSERT_NE(GetTemplateContext()->itemAreas, attempt->itemAreas);
    // Its module rows are all there, with the covers module's private block.
    ASSERT_EQ(10u, attempt->workArea->modules.count);
    ASSERT_NE(nullptr, attempt->workArea->modules.rows);
    // Row 4 is the covers module, whose private block must exist.
    ASSERT_NE(nullptr, attempt->workArea->modules.rows[4].privateData);
    SettingsContextDestroy(attempt, CTX_DESTROY);
  }
  // Most single failures are fatal: more than ten creations must fail.
  EXPECT_GT(failed, 10);
  for (BYTE b : GetTemplateContext()->itemAreas->bytes) ASSERT_EQ(0, b);
}

std::atomic<int> g_lockFreeDuringDestroy{0};
std::atomic<int> g_destroyCalls{0};

// The probe runs on a second thread, so a lock held by the destroying thread shows as taken; free
// is 2 only when both cache locks are free.
void CheckLocksFromAnotherThread(SettingsContext*) {
  ++g_destroyCalls;
  int free = 0;
  std::thread probe(
      [&free] { free = zelm::test::TryProcessLock(kCacheLockA) + zelm::test::TryProcessLock(kCacheLockB); });
  probe.join();
  if (free == 2) ++g_lockFreeDuringDestroy;
}

TEST_F(ContextTest, ContextsLeavingTheCacheAreDestroyedOutsideItsLock) {
  g_lockFreeDuringDestroy = 0;
  g_destroyCalls = 0;
  zelm::test::SetContextDestroyObserver(CheckLocksFromAnotherThread);
  // Eviction.
  SettingsContext* c1 = Create();
  SettingsContext* c2 = Create();
  SettingsContext* c3 = Create();
  SettingsContextRelease(c1);
  SettingsContextRelease(c2);
  SettingsContextRelease(c3);
  // The third release evicts one context and destroys it.
  EXPECT_EQ(1, g_destroyCalls.load());
  // Expiry at the next lookup, from both caches.
  SettingsContext* caps = Create(CTXK_DEVCAPS);
  SettingsContextReleaseAs(caps, CTX_PARK_CACHE_A);
  SetTicks(ctx_test::kStartTicks + 1000);
  SettingsContext* fresh = Create();
  // At 1000 ticks the two parked UI contexts and the parked capability context all expire at one
  // lookup: 1 + 3 = 4 destructions.
  EXPECT_EQ(4, g_destroyCalls.load());
  // Every destruction saw both cache locks free.
  EXPECT_EQ(g_destroyCalls.load(), g_lockFreeDuringDestroy.load());
  SettingsContextDestroy(fresh, CTX_DESTROY);
}

// Ages are tick differences across the 32-bit wrap: 0x110 is 272 ms and reused, 0x300 is 768 ms
// and 0x205 is 517 ms, both too old.
TEST_F(ContextTest, TickWrapNeitherShortensNorLengthensTheAge) {
  constexpr ULONGLONG kWrap = 0x100000000ull;
  struct Case {
    const char* what;
    ULONGLONG parkedAt;
    ULONGLONG lookedAt;
    bool reused;
  } cases[] = {
      {"16 ms before the wrap", kWrap - 0x100, kWrap - 0xF0, true},
      {"272 ms across the wrap", kWrap - 0x100, kWrap + 0x10, true},
      {"768 ms across the wrap", kWrap - 0x100, kWrap + 0x200, false},
      {"517 ms across the wrap", kWrap - 0x200, kWrap + 0x5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zelm::test::ResetProcessState();
    zelm::test::SetContextDestroyObserver(RecordDestroyed);
    SetTicks(c.parkedAt);
    SettingsContext* parked = Create();
    ASSERT_NE(nullptr, parked);
    SettingsContextRelease(parked);
    SetTicks(c.lookedAt);
    SettingsContext* taken = Create();
    EXPECT_EQ(c.reused, taken == parked);
    SettingsContextDestroy(taken, CTX_DESTROY);
  }
}

// In the low 32 bits the first release looks newest (0xFFFFFF00 against 0x10), yet it is the one
// evicted, as the oldest.
TEST_F(ContextTest, EvictionAcrossTheWrapTakesTheOldest) {
  constexpr ULONGLONG kWrap = 0x100000000ull;
  SettingsContext* before = Create();
  SettingsContext* after = Create();
  SettingsContext* third = Create();
  SetTicks(kWrap - 0x100);
  SettingsContextRelease(before);
  SetTicks(kWrap + 0x10);
  SettingsContextRelease(after);
  SetTicks(kWrap + 0x20);
  SettingsContextRelease(third);
  ASSERT_EQ(1u, g_destroyed.size());
  EXPECT_EQ(before, g_destroyed[0]);
}

TEST_F(ContextTest, SnapshotHasItsOwnFontLists) {
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  ItemAreas* live = context->itemAreas;
  // Device fonts: two entries; option fonts: none; substitution: a list
  // with a count below zero.
  auto* fonts = static_cast<BYTE*>(FontListAlloc(2, 68));
  for (int i = 0; i < 2 * 68; ++i) fonts[i] = static_cast<BYTE>(i);
  void* subst = FontListAlloc(1, 128);
  SHORT two = 2, minusOne = -1;
  std::memcpy(live->bytes + 1236 + 20, &two, 2);       // 10006 zdmDeviceFontNum
  std::memcpy(live->bytes + 1236 + 12, &minusOne, 2);  // 10004 zdmFontTableNum
  // Slot 1 holds the device fonts and slot 0 the substitution list.
  DmPointerSlotSet(live, 1, fonts);
  DmPointerSlotSet(live, 0, subst);

  ASSERT_EQ(1, TakeItemAreasSnapshot(context));
  ItemAreas* copy = context->workArea->loadedCopy;
  auto* copied = static_cast<BYTE*>(DmPointerSlotGet(copy, 1));
  ASSERT_NE(nullptr, copied);
  EXPECT_NE(fonts, copied);
  EXPECT_EQ(0, std::memcmp(fonts, copied, 2 * 68));
  // The snapshot made its own list and holds no reference to the live one.
  EXPECT_EQ(1, FontListReferences(fonts));
  SHORT count = 0;
  std::memcpy(&count, copy->bytes + 1236 + 20, 2);
  EXPECT_EQ(2, count);
  EXPECT_EQ(nullptr, DmPointerSlotGet(copy, 0));
  std::memcpy(&count, copy->bytes + 1236 + 12, 2);
  // The substitution list with a negative count is not copied, and its count in the copy becomes
  // 0.
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, DmPointerSlotGet(copy, 2));

  // A second snapshot replaces the copy's lists; releasing them twice is safe.
  ASSERT_EQ(1, TakeItemAreasSnapshot(context));
  ASSERT_EQ(1, FreeItemAreasSnapshotLists(context));
  EXPECT_EQ(nullptr, DmPointerSlotGet(copy, 1));
  // Freeing with no lists left still returns 1.
  EXPECT_EQ(1, FreeItemAreasSnapshotLists(context));

  // A count above the rows the list has copies only those rows.
  SHORT five = 5;
  std::memcpy(live->bytes + 1236 + 20, &five, 2);
  ASSERT_EQ(1, TakeItemAreasSnapshot(context));
  // The copy has only the list's two rows, and its count is cut from 5 to 2.
  EXPECT_EQ(2u, FontListRows(DmPointerSlotGet(copy, 1)));
  std::memcpy(&count, copy->bytes + 1236 + 20, 2);
  EXPECT_EQ(2, count);

  // The live lists go with the context.
  SettingsContextDestroy(context, CTX_DESTROY);
}

TEST_F(ContextTest, ProcessDetachDestroysEveryParkedContext) {
  SettingsContext* ui = Create();
  SettingsContext* caps = Create(CTXK_DEVCAPS);
  SettingsContextRelease(ui);
  SettingsContextReleaseAs(caps, CTX_PARK_CACHE_A);
  // Detach destroys the parked contexts of both caches.
  ContextProcessDetach();
  EXPECT_TRUE(WasDestroyed(ui));
  EXPECT_TRUE(WasDestroyed(caps));
  ContextProcessAttach();
  SettingsContext* next = Create();
  ASSERT_NE(nullptr, next);
  // No third destruction: the new context is built fresh, not taken from a cache.
  EXPECT_EQ(2u, g_destroyed.size());
  SettingsContextDestroy(next, CTX_DESTROY);
}

TEST_F(ContextTest, Accessors) {
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  BYTE* areas = context->itemAreas->bytes;
  // With dmSize 220, the private part starts at byte 220 and the printer area at byte 1236.
  reinterpret_cast<DEVMODEW*>(areas)->dmSize = 220;
  EXPECT_EQ(areas, reinterpret_cast<BYTE*>(GetItemAreas(context)));
  EXPECT_EQ(areas + 220, GetPrivateDevmode(context));
  EXPECT_EQ(areas + 1236, GetPrinterArea(context));
  EXPECT_EQ(areas + 220, GetPrivateDevmodeOf(areas));

  ASSERT_EQ(1, ModelNameCount(context));
  const DriverVariantRow* row = ModelNameFind(context, ctx_test::kDriverName);
  ASSERT_NE(nullptr, row);
  EXPECT_EQ(1u, row->flags);
  EXPECT_EQ(row, ModelNameAt(context, 0));
  EXPECT_EQ(nullptr, ModelNameAt(context, 1));
  EXPECT_EQ(nullptr, ModelNameFind(context, u"zelm printer driver"));

  // Item 169 zdmLanguageID (area 1, offset 578) picks the language section.
  struct {
    BYTE index;
    const char16_t* code;
  } languages[] = {{0, u"jp"}, {1, u"us"}, {15, u"ru"}, {16, u"cs"}, {99, u"us"}};
  for (const auto& l : languages) {
    areas[578] = l.index;
    EXPECT_EQ(std::u16string(l.code), GetLanguageSection(context));
    EXPECT_EQ(std::u16string(l.code), GetSettingsFileSection(context));
    EXPECT_EQ(std::u16string(l.code), GetLanguageCode(context));
  }
  EXPECT_EQ(context->workArea->displayLanguage, GetLanguageSection(context));

  EXPECT_EQ(std::u16string(ctx_test::kPrinterName), PrinterNameGetFromCopy(context));
  EXPECT_EQ(std::u16string(u"BatchInstallDone"), GetBatchInstallDoneName());
  WCHAR dir[260] = {};
  EXPECT_EQ(1, WindowsDirGet(dir, 260));
  EXPECT_EQ(std::u16string(u"C:\\Windows"), dir);
  // The returned name is allocated, so the test frees it with MemFree.
  WCHAR* name = PrinterNameQuery(printer_);
  ASSERT_NE(nullptr, name);
  EXPECT_EQ(std::u16string(ctx_test::kPrinterName), name);
  MemFree(name);
  EXPECT_EQ(nullptr, PrinterNameQuery(nullptr));
  SettingsContextDestroy(context, CTX_DESTROY);
}

TEST_F(ContextTest, DisplayLanguageComesFromThePrintersHelpFile) {
  // Help file zelmgm.hlp gives display language gm.
  SetPrinterData(u"HelpFileName", REG_SZ, ctx_test::WideBytes(u"zelmgm.hlp", false));
  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(std::u16string(u"gm"), context->workArea->displayLanguage);
  SettingsContextDestroy(context, CTX_DESTROY);
  // Mode 1 takes the driver's help file.
  SettingsContext* install = Create(CTXK_UI, 1);
  ASSERT_NE(nullptr, install);
  EXPECT_EQ(std::u16string(u"fr"), install->workArea->displayLanguage);
  SettingsContextDestroy(install, CTX_DESTROY);
}

}  // namespace
