// The two per-process context caches: A for device-capability contexts, B
// for every other kind; two slots each, 500 ms age, the oldest evicted.
#include <cstring>

#include "services/memory.h"
#include "settings/os_checks.h"
#include "settings/printer_names.h"
#include "services/process_locks.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "settings/context_seams.h"
#include "zwin/kernel.h"
#include "zwin/text.h"

namespace {

constexpr DWORD kMaxAgeMs = 500;
constexpr int kSlots = 2;

struct CacheSlot {
  SettingsContext* context;
  DWORD stamp;  // GetTickCount when parked
};

CacheSlot g_cacheA[kSlots];
CacheSlot g_cacheB[kSlots];

// Ages are differences of 32-bit tick counts, so the wrap after 49.7 days
// neither keeps a context forever nor shields it from eviction.
DWORD AgeOf(DWORD now, DWORD stamp) { return now - stamp; }

// The context taken out of the slot, or null; kept when it is younger than
// the age limit and all is 0.
SettingsContext* CacheTakeExpired(CacheSlot& slot, DWORD now, int all) {
  if (!slot.context) return nullptr;
  if (!all && AgeOf(now, slot.stamp) <= kMaxAgeMs) return nullptr;
  SettingsContext* context = slot.context;
  slot.context = nullptr;
  return context;
}

bool Matches(const SettingsContext* context, HANDLE printer, WORD flags, DWORD kind, DWORD fMode,
             const WCHAR* name) {
  const ContextWorkArea* work = context->workArea;
  if (!work) return false;
  if (!(flags & CTXF_ANYHANDLE) && context->printerHandle != printer) return false;
  if (flags != 0 && !(flags & CTXF_ANYFLAGS)) return false;
  if (work->creationKind != kind) return false;
  if (zwin_wcscmp(work->printerName, name) != 0) return false;
  if (kind == CTXK_DOCPROPS && fMode == 2 && work->documentFMode != 2) return false;
  // A context that skips the global lock or the administrator test goes only
  // to a caller that asked for the same; a caller that turned them off may
  // still take a normal context.
  if (work->globalLockSwitch == 0 && !(flags & CTXF_NOMUTEX)) return false;
  if (work->adminCheckSwitch == 0 && !(flags & CTXF_NOADMINCHECK)) return false;
  return true;
}

SettingsContext* CacheFindContext(CacheSlot* cache, HANDLE printer, WORD flags, DWORD kind, DWORD fMode,
                                  const WCHAR* name) {
  for (int i = 0; i < kSlots; ++i) {
    SettingsContext* context = cache[i].context;
    if (context && Matches(context, printer, flags, kind, fMode, name)) {
      cache[i].context = nullptr;
      return context;
    }
  }
  return nullptr;
}

// Stores the context; when both slots are taken the oldest gives way and is
// returned for destruction (the first slot on a tie).
SettingsContext* CacheInsertContext(CacheSlot* cache, SettingsContext* context, DWORD stamp) {
  for (int i = 0; i < kSlots; ++i) {
    if (!cache[i].context) {
      cache[i] = {context, stamp};
      return nullptr;
    }
  }
  int oldest = 0;
  for (int i = 1; i < kSlots; ++i)
    if (AgeOf(stamp, cache[i].stamp) > AgeOf(stamp, cache[oldest].stamp)) oldest = i;
  SettingsContext* evicted = cache[oldest].context;
  cache[oldest] = {context, stamp};
  return evicted;
}

bool ItemAreasForbidParking(const SettingsContext* context) {
  if (!context->itemAreas) return false;
  return (DmReadDword(context->itemAreas, DM_OFF_ITEM704) & 1u) != 0;
}

}  // namespace

void CacheClear() {
  std::memset(g_cacheA, 0, sizeof(g_cacheA));
  std::memset(g_cacheB, 0, sizeof(g_cacheB));
}

void CachePurgeContexts(int all) {
  DWORD now = GetTickCount();
  SettingsContext* expired[2 * kSlots] = {};
  int count = 0;
  EnterProcessLock(kCacheLockA);
  for (CacheSlot& slot : g_cacheA)
    if (SettingsContext* context = CacheTakeExpired(slot, now, all)) expired[count++] = context;
  LeaveProcessLock(kCacheLockA);
  EnterProcessLock(kCacheLockB);
  for (CacheSlot& slot : g_cacheB)
    if (SettingsContext* context = CacheTakeExpired(slot, now, all)) expired[count++] = context;
  LeaveProcessLock(kCacheLockB);
  // Outside both locks.
  for (int i = 0; i < count; ++i) ContextDestroyNow(expired[i]);
}

SettingsContext* CacheLookupContext(HANDLE printer, HANDLE query, WORD flags, DWORD kind, DWORD fMode,
                                    const PRINTER_INFO_2W* printerInfo) {
  CachePurgeContexts(0);
  WCHAR name[kWorkNameChars] = {};
  if (IsVistaOrLater()) {
    const PRINTER_INFO_2W* info = printerInfo;
    PRINTER_INFO_2W* fetched = nullptr;
    if (!info) info = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
    if (info && info->pPrinterName) {
      lstrcpynW(name, info->pPrinterName, kWorkNameChars);
      PrinterNameApplyShortServer(printer, name, kWorkNameChars);
    }
    MemFree(fetched);
  } else if (printerInfo) {
    if (printerInfo->pPrinterName) lstrcpynW(name, printerInfo->pPrinterName, kWorkNameChars);
  } else if (WCHAR* queried = PrinterNameQuery(printer)) {
    lstrcpynW(name, queried, kWorkNameChars);
    MemFree(queried);
  }
  if (!name[0]) return nullptr;

  bool cacheA = kind == CTXK_DEVCAPS;
  int lock = cacheA ? kCacheLockA : kCacheLockB;
  EnterProcessLock(lock);
  SettingsContext* context = CacheFindContext(cacheA ? g_cacheA : g_cacheB, printer, flags, kind, fMode, name);
  LeaveProcessLock(lock);
  if (context && (flags & CTXF_ANYHANDLE)) {
    context->printerHandle = printer;
    context->queryHandle = query;
  }
  return context;
}

SettingsContext* CacheParkContext(SettingsContext* context, WORD type) {
  if (!context) return nullptr;
  if ((type != CTX_PARK_CACHE_B && type != CTX_PARK_CACHE_A) || ItemAreasForbidParking(context)) return context;
  DWORD stamp = GetTickCount();
  bool cacheA = type == CTX_PARK_CACHE_A;
  int lock = cacheA ? kCacheLockA : kCacheLockB;
  EnterProcessLock(lock);
  SettingsContext* evicted = CacheInsertContext(cacheA ? g_cacheA : g_cacheB, context, stamp);
  LeaveProcessLock(lock);
  return evicted;
}

void ContextProcessAttach() { InitProcessLocks(); }

void ContextProcessDetach() {
  MdlFreeCache();
  CachePurgeContexts(1);
  TermProcessLocks();
}
