// Settings context: creation, destruction, snapshot and accessors. The two
// caches are in context_cache.cpp.
#include "settings/context.h"

#include <cstring>

#include "settings/build_switches.h"
#include "settings/language.h"
#include "services/memory.h"
#include "settings/printer_names.h"
#include "settings/spooler_query.h"
#include "settings/batch_handover.h"
#include "settings/context_seams.h"
#include "settings/devmode_build.h"
#include "settings/font_lists.h"
#include "zelm/library_kind.h"
#include "zwin/gdi/user.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/text.h"

thread_local DWORD g_initialising = 0;

namespace {

// Item-areas sized buffers hold the whole block whatever the platform.
constexpr SIZE_T kAreasBufferBytes = sizeof(ItemAreas);

// A context starts with the template's item-areas pointer after the shallow copy of creation; this
// test keeps that shared block from being freed with the context.
bool IsTemplateAreas(const ItemAreas* areas) { return areas == GetTemplateContext()->itemAreas; }

// Position of an item's row: 1-1555 at n-1, 10001-10434 behind them.
const ItemRecord* ItemRowOf(const SettingsContext* context, int item) {
  // A null context, a context without its item table yet, or a table without rows gives null, so
  // callers can ask during creation and destruction.
  if (!context || !context->items || !context->items->rows) return nullptr;
  // Item numbers below 10001 sit at item - 1, so item 5 is index 4; the 10001 block starts at
  // kItemBreak, so item 10003 is index kItemBreak + 2. An item of 0 or below gives a negative
  // index and is refused on the next line.
  INT_PTR index = item >= 10001 ? kItemBreak + (item - 10001) : item - 1;
  if (index < 0 || index >= context->items->count) return nullptr;
  const ItemRecord* row = &context->items->rows[index];
  // The row is returned only when its stored number is the asked item, so an item number that
  // falls between the two ranges, or a table built in another order, gives null instead of a wrong
  // row.
  return row->itemNumber == static_cast<ULONG_PTR>(item) ? row : nullptr;
}

// ---- Copies of the caller's spooler records --------------------------------

void FreePrinterInfoCopy(PRINTER_INFO_2W* info) {
  // Frees exactly the five blocks CopyPrinterInfo duplicates, then the record itself; a null
  // record does nothing.
  if (!info) return;
  MemFree(info->pServerName);
  MemFree(info->pPrinterName);
  MemFree(info->pShareName);
  MemFree(info->pDriverName);
  MemFree(info->pDevMode);
  MemFree(info);
}

void FreeDriverInfoCopy(DRIVER_INFO_3W* info) {
  if (!info) return;
  MemFree(info->pDriverPath);
  MemFree(info->pHelpFile);
  MemFree(info);
}

// The target is cleared first, so a failed or skipped copy never leaves an old pointer behind. A
// null source text counts as success with a null copy; only a failed duplication answers false.
bool DupText(WCHAR** target, const WCHAR* text) {
  *target = nullptr;
  if (!text) return true;
  *target = MemDupWide(text);
  return *target != nullptr;
}

// A copy of the device mode: all of it (dmSize + dmDriverExtra bytes) in a
// zeroed block of at least the driver's device-mode size.
DEVMODEW* CopyDevmode(const DEVMODEW* devmode, bool* ok) {
  *ok = true;
  // A null device mode is not an error: ok stays true and the copy is null.
  if (!devmode) return nullptr;
  // The copy takes the public part (dmSize) plus the driver's private bytes (dmDriverExtra), so a
  // device mode of 220 + 1000 bytes copies 1220 bytes into a block of max(1220,
  // kDriverDevmodeSize).
  SIZE_T size = static_cast<SIZE_T>(devmode->dmSize) + devmode->dmDriverExtra;
  SIZE_T blockSize = size > kDriverDevmodeSize ? size : kDriverDevmodeSize;
  auto* copy = static_cast<DEVMODEW*>(MemAlloc(blockSize));
  if (!copy) {
    *ok = false;
    return nullptr;
  }
  std::memcpy(copy, devmode, size);
  return copy;
}

// The context keeps the four names and the device mode of the record; the
// other pointers would dangle once the caller frees its record, so they are
// not kept.
bool CopyPrinterInfo(const PRINTER_INFO_2W* source, PRINTER_INFO_2W** target) {
  *target = nullptr;
  if (!source) return true;
  auto* copy = static_cast<PRINTER_INFO_2W*>(MemAlloc(sizeof(PRINTER_INFO_2W)));
  if (!copy) return false;
  copy->Attributes = source->Attributes;
  copy->Priority = source->Priority;
  copy->DefaultPriority = source->DefaultPriority;
  copy->StartTime = source->StartTime;
  copy->UntilTime = source->UntilTime;
  copy->Status = source->Status;
  copy->cJobs = source->cJobs;
  copy->AveragePPM = source->AveragePPM;
  bool devmodeOk = true;
  bool ok = DupText(&copy->pServerName, source->pServerName) && DupText(&copy->pPrinterName, source->pPrinterName) &&
            DupText(&copy->pShareName, source->pShareName) && DupText(&copy->pDriverName, source->pDriverName);
  // The device mode is copied only when all four names succeeded; devmodeOk starts true so a
  // skipped copy does not by itself count as a failure.
  if (ok) copy->pDevMode = CopyDevmode(source->pDevMode, &devmodeOk);
  if (!ok || !devmodeOk) {
    // On any failure the half-built copy is freed here and the target stays null, so the caller
    // owns nothing.
    FreePrinterInfoCopy(copy);
    return false;
  }
  *target = copy;
  return true;
}

bool CopyDriverInfo(const DRIVER_INFO_3W* source, DRIVER_INFO_3W** target) {
  *target = nullptr;
  // A null source is not an error: the target stays null and the call succeeds, as for the printer
  // record.
  if (!source) return true;
  auto* copy = static_cast<DRIVER_INFO_3W*>(MemAlloc(sizeof(DRIVER_INFO_3W)));
  if (!copy) return false;
  copy->cVersion = source->cVersion;
  // Only the driver path and the help file are kept besides cVersion, matching the two texts
  // FreeDriverInfoCopy frees.
  if (!DupText(&copy->pDriverPath, source->pDriverPath) || !DupText(&copy->pHelpFile, source->pHelpFile)) {
    FreeDriverInfoCopy(copy);
    return false;
  }
  *target = copy;
  return true;
}

// ---- Tables ---------------------------------------------------------------

bool BuildItemTable(SettingsContext* context) {
  const ItemTable* source = GetTemplateContext()->items;
  auto* table = static_cast<ItemTable*>(MemAlloc(sizeof(ItemTable)));
  if (!table) return false;
  // The table is hung on the context before its rows exist, so a failure below leaves a partial
  // table that FreeItemTable can still take apart.
  context->items = table;
  INT_PTR count = source->count;
  table->count = count;
  table->rows = static_cast<ItemRecord*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(ItemRecord)));
  if (!table->rows) return false;
  // One block per row, held in one array; row 0 points at its start.
  auto* blocks = static_cast<ItemMapBlock*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(ItemMapBlock)));
  if (!blocks) return false;
  for (INT_PTR i = 0; i < count; ++i) {
    const ItemDbRecord& db = source->dbRows[i];
    ItemRecord& row = table->rows[i];
    row.itemNumber = db.itemNumber;
    row.identifier = db.identifier;
    row.storage = db.storage;
    row.offset = db.offset;
    row.storageKind = db.storageKind;
    row.section = db.section;
    row.valueName = db.valueName;
    row.specialCode = db.specialCode;
    // Only the state bits of the template's group flags are kept; the runtime flags start at 0 for
    // every new context.
    row.state = db.groupFlags & kItemStateMask;
    blocks[i].valueMap = db.valueMap;
    blocks[i].name = db.name;
    row.mapBlock = &blocks[i];
    row.runtimeFlags = 0;
  }
  return true;
}

void FreeItemTable(SettingsContext* context) {
  ItemTable* table = context->items;
  if (!table) return;
  if (table->rows) {
    // Freeing rows[0].mapBlock releases the map blocks of every row at once, because they share
    // one allocation.
    if (table->count > 0) MemFree(table->rows[0].mapBlock);
    MemFree(table->rows);
  }
  MemFree(table);
  context->items = nullptr;
}

bool BuildPageTable(SettingsContext* context) {
  const PageTable* source = GetTemplateContext()->pages;
  auto* table = static_cast<PageTable*>(MemAlloc(sizeof(PageTable)));
  if (!table) return false;
  context->pages = table;
  INT_PTR count = source->count;
  table->count = count;
  table->rows = static_cast<PageRecord*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(PageRecord)));
  if (!table->rows) return false;
  // The copy takes every field of the template's rows, including their control pointers; the next
  // line clears those pointers before the per-page copies replace them.
  std::memcpy(table->rows, source->rows, static_cast<SIZE_T>(count) * sizeof(PageRecord));
  // No row may keep the template's controls: destruction frees them.
  for (INT_PTR i = 0; i < count; ++i) table->rows[i].controls = nullptr;
  for (INT_PTR i = 0; i < count; ++i) {
    const PageRecord& page = source->rows[i];
    // A page with no controls, or a control count of 0, keeps a null control pointer;
    // FreePageTable frees null harmlessly.
    if (!page.controls || page.controlCount == 0) continue;
    SIZE_T bytes = static_cast<SIZE_T>(page.controlCount) * sizeof(ControlRecord);
    auto* controls = static_cast<ControlRecord*>(MemAlloc(bytes));
    if (!controls) return false;
    std::memcpy(controls, page.controls, bytes);
    table->rows[i].controls = controls;
  }
  return true;
}

void FreePageTable(SettingsContext* context) {
  PageTable* table = context->pages;
  // The context's pointer is cleared before the test, so a context that shares the template's page
  // table (the graphics library) just drops it and frees nothing.
  context->pages = nullptr;
  if (!table || table == GetTemplateContext()->pages) return;
  if (table->rows) {
    for (INT_PTR i = 0; i < table->count; ++i) MemFree(table->rows[i].controls);
    MemFree(table->rows);
  }
  MemFree(table);
}

void DeleteBrushes(ContextWorkArea* work) {
  // Each brush handle is deleted only when set and then cleared, so a second pass deletes nothing.
  for (HGDIOBJ& brush : work->brushes) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
}

void FreeWorkArea(SettingsContext* context) {
  ContextWorkArea* work = context->workArea;
  if (!work) return;
  // Each history buffer first gives back its font lists, then the buffer itself is freed.
  for (ItemAreas*& buffer : work->historyBuffers) {
    FontListsReleaseSlots(buffer);
    MemFree(buffer);
    buffer = nullptr;
  }
  FontListRelease(work->savedFontSubstTable);
  work->savedFontSubstTable = nullptr;
  work->savedFontSubstCount = 0;
  MemFree(work->uiValueCache);
  work->uiValueCache = nullptr;
  UcfModulesFree(context);
  // Brushes belong to the property-sheet engine and exist only in the UI library, so other
  // libraries skip the delete.
  if (g_zelmLibraryKind == ZELM_LIBRARY_UI) DeleteBrushes(work);
  // The sheet's blocks; a sheet that ended early may leave them behind.
  if (work->deviceDefaultSnapshot) {
    FontListsReleaseSlots(work->deviceDefaultSnapshot);
    MemFree(work->deviceDefaultSnapshot);
    work->deviceDefaultSnapshot = nullptr;
  }
  MemFree(work->kindDataCopies);
  work->kindDataCopies = nullptr;
  work->kindDataCopyCount = 0;
  FreeDriverInfoCopy(work->driverInfo);
  work->driverInfo = nullptr;
  FreePrinterInfoCopy(work->printerInfo);
  work->printerInfo = nullptr;
  MemFree(work);
  context->workArea = nullptr;
}

// Destroys a context now, in the order its parts depend on each other. Also
// takes half-built contexts: every part may be missing.
void DestroyNow(SettingsContext* context) {
  if (!context) return;
  ContextWorkArea* work = context->workArea;
  if (work) {
    // The loaded copy's font lists are released before the copy block itself is freed on the next
    // lines.
    FreeItemAreasSnapshotLists(context);
    MemFree(work->loadedCopy);
    work->loadedCopy = nullptr;
    MemFree(work->lockDefaultCopy);
    work->lockDefaultCopy = nullptr;
  }
  DrvFreeFontTables(context);
  if (g_zelmLibraryKind == ZELM_LIBRARY_UI) ResourceDllsFree(context);
  // The evaluator stack is released only when a model image was set.
  if (context->modelImage) CondStackFree(context);
  FreeItemTable(context);
  FreePageTable(context);
  MemFree(context->profile);
  context->profile = nullptr;
  // The item areas are freed only when the context owns them; the template's shared block is left
  // alone.
  if (context->itemAreas && !IsTemplateAreas(context->itemAreas)) MemFree(context->itemAreas);
  context->itemAreas = nullptr;
  FreeWorkArea(context);
  MemFree(context);
}

// Steps 5-13 of creation for a context the cache did not have.
SettingsContext* BuildContext(HANDLE printer, HANDLE query, WORD flags, DWORD kind, const PRINTER_INFO_2W* info,
                              const PRINTER_INFO_2W* givenPrinterInfo, const DRIVER_INFO_3W* givenDriverInfo) {
  auto* context = static_cast<SettingsContext*>(MemAlloc(sizeof(SettingsContext)));
  if (!context) return nullptr;
  *context = *GetTemplateContext();
  context->printerHandle = printer;
  context->queryHandle = query;
  // Until each part is built the context owns none of it. The item areas stay
  // the template's shared block until the default device mode replaces them.
  context->items = nullptr;
  context->profile = nullptr;
  context->workArea = nullptr;
  bool graphics = g_zelmLibraryKind == ZELM_LIBRARY_GRAPHICS;
  if (!graphics) context->pages = nullptr;  // the graphics library keeps the template's

  // The graphics library builds no page table of its own and keeps the template's, which
  // FreePageTable recognises and leaves alone.
  bool ok = BuildItemTable(context) && (graphics || BuildPageTable(context));
  if (ok) {
    context->profile = static_cast<ModelProfile*>(MemAlloc(sizeof(ModelProfile)));
    ok = context->profile != nullptr;
    if (ok) *context->profile = *GetTemplateContext()->profile;
  }
  ContextWorkArea* work = nullptr;
  if (ok) {
    work = context->workArea = static_cast<ContextWorkArea*>(MemAlloc(sizeof(ContextWorkArea)));
    ok = work != nullptr;
  }
  WORD mode = flags & CTXF_MODE_MASK;
  if (ok) {
    CachePrinterFacts(info, context);
    // Only the records the caller passed are copied; a record fetched by SettingsContextCreate is
    // used here for the cached facts but not kept.
    ok = CopyDriverInfo(givenDriverInfo, &work->driverInfo) && CopyPrinterInfo(givenPrinterInfo, &work->printerInfo);
  }
  // The three history buffers are allocated in order and the loop stops at the first failure;
  // DestroyNow frees the ones already made.
  for (int i = 0; ok && i < 3; ++i) {
    work->historyBuffers[i] = static_cast<ItemAreas*>(MemAlloc(kAreasBufferBytes));
    ok = work->historyBuffers[i] != nullptr;
  }
  if (ok) {
    work->globalLockSwitch = (flags & CTXF_NOMUTEX) ? 0 : 1;
    work->adminCheckSwitch = (flags & CTXF_NOADMINCHECK) ? 0 : 1;
    work->mode = mode;
    work->creationKind = kind;
    // Mode 2, and modes above 3, skip reading the driver name, so the variant search gets the
    // zero-filled name and usually finds no row.
    if (mode == 0 || mode == 1 || mode == 3) DriverNameGet(context);
    const DriverVariantRow* variant = ModelNameFind(context, work->driverName);
    work->driverVariantFlags = variant ? variant->flags : 0;
    HelpLanguageCodeCopy(context);
    work->loadedCopy = static_cast<ItemAreas*>(MemAlloc(kAreasBufferBytes));
    ok = work->loadedCopy != nullptr;
  }
  // The lock-default copy exists only when capability 2 is on; otherwise it stays null.
  if (ok && IsCapabilityOn(context, 2)) {
    work->lockDefaultCopy = static_cast<ItemAreas*>(MemAlloc(kAreasBufferBytes));
    ok = work->lockDefaultCopy != nullptr;
  }
  if (ok) ok = UcfModulesInit(context) != 0;

  // Modes 0 to 3 get a model image, an evaluator stack, default item areas and the snapshot;
  // higher modes get none of these.
  bool withAreas = mode <= 3;
  if (ok && withAreas) {
    context->modelImage = MdlLoadForPrinter(context);
    // CondStackAlloc answers 0 on success, so any other answer fails creation.
    ok = context->modelImage != nullptr && CondStackAlloc(context) == 0;
  }
  if (ok && withAreas) {
    ItemAreas* areas = DmCreateDefault(context, mode);
    ok = areas != nullptr;
    if (ok) {
      context->itemAreas = areas;
      // The stored settings are loaded at mode 0, or at any mode with CTXF_LOADSTORED.
      if (mode == 0 || (flags & CTXF_LOADSTORED)) DrvLoadSettingsAtOpen(context);
    }
  }
  if (!ok) {
    // Nothing of the template is freed: its item areas are never the context's.
    if (IsTemplateAreas(context->itemAreas)) context->itemAreas = nullptr;
    DestroyNow(context);
    return nullptr;
  }
  // The batch handover runs only for a normal-mode context in the UI library, after creation has
  // succeeded.
  if (mode == 0 && g_zelmLibraryKind == ZELM_LIBRARY_UI) BatchHandOverRun(context, info, &g_batchHandOverOps);
  if (withAreas) TakeItemAreasSnapshot(context);
  return context;
}

// One font list of the snapshot: count item, pointer slot, entry size.
struct SnapshotList {
  // Item number whose stored 16-bit value is the list's row count.
  int countItem;
  // Index of the item areas' pointer slot that holds the list.
  int slot;
  // Size in bytes of one list entry, used for the row copy.
  DWORD (*entrySize)();
};
constexpr SnapshotList kSnapshotLists[] = {
    {10006, 1, DeviceFontEntrySize},  // device fonts, zdmDeviceFont
    {10008, 2, DeviceFontEntrySize},  // option fonts, zdmOptionFont
    {10004, 0, FontSubstEntrySize},   // font substitution, zdmFontTable
};

}  // namespace

// ---- Creation ---------------------------------------------------------------

SettingsContext* SettingsContextCreate(HANDLE printer, HANDLE query, WORD flags, DWORD kind, DWORD fMode,
                                       const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  // Only the exact value 1 adds the initialising kind, and it is added before the graphics
  // replacement below.
  if (g_initialising == 1) kind |= CTXK_INITIALISING;
  const PRINTER_INFO_2W* info = printerInfo;
  PRINTER_INFO_2W* fetched = nullptr;
  if (!info) info = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  // The replacement needs an exact match, so a requested graphics kind that also carries other
  // bits, such as the initialising bit added above, is kept as it is.
  if (kind == CTXK_GRAPHICS_REQ) kind = CTXK_GRAPHICS;
  SettingsContext* context = CacheLookupContext(printer, query, flags, kind, fMode, info);
  // A cache hit skips the build entirely, so the given printer and driver records are copied only
  // for a new context.
  if (!context) context = BuildContext(printer, query, flags, kind, info, printerInfo, driverInfo);
  MemFree(fetched);
  return context;
}

SettingsContext* SettingsContextCreateBasic(HANDLE printer, HANDLE query, DWORD kind) {
  return SettingsContextCreate(printer, query, 0, kind, 0, nullptr, nullptr);
}

SettingsContext* SettingsContextCreateWithPrinterInfo(HANDLE printer, HANDLE query, DWORD kind,
                                                      const PRINTER_INFO_2W* printerInfo) {
  return SettingsContextCreate(printer, query, 0, kind, 0, printerInfo, nullptr);
}

SettingsContext* SettingsContextCreateWithInfo(HANDLE printer, HANDLE query, DWORD kind,
                                               const PRINTER_INFO_2W* printerInfo,
                                               const DRIVER_INFO_3W* driverInfo) {
  return SettingsContextCreate(printer, query, 0, kind, 0, printerInfo, driverInfo);
}

SettingsContext* SettingsContextCreateWithFlags(HANDLE printer, HANDLE query, DWORD kind,
                                                const PRINTER_INFO_2W* printerInfo,
                                                const DRIVER_INFO_3W* driverInfo, WORD flags) {
  return SettingsContextCreate(printer, query, flags, kind, 0, printerInfo, driverInfo);
}

SettingsContext* SettingsContextCreateForDocMode(HANDLE printer, HANDLE query, DWORD kind,
                                                 const PRINTER_INFO_2W* printerInfo,
                                                 const DRIVER_INFO_3W* driverInfo, DWORD fMode) {
  return SettingsContextCreate(printer, query, 0, kind, fMode, printerInfo, driverInfo);
}

// ---- Release and destruction -------------------------------------------------

void SettingsContextRelease(SettingsContext* context) { SettingsContextDestroy(context, CTX_PARK_CACHE_B); }

void SettingsContextReleaseAs(SettingsContext* context, WORD type) { SettingsContextDestroy(context, type); }

void SettingsContextDestroy(SettingsContext* context, WORD type) {
  if (!context) return;
  if (type == CTX_DESTROY) {
    DestroyNow(context);
    return;
  }
  // Parking happens under the cache's lock; what leaves the cache is
  // destroyed here, after the lock is left.
  DestroyNow(CacheParkContext(context, type));
}

void ContextDestroyNow(SettingsContext* context) { DestroyNow(context); }

// ---- Snapshot ----------------------------------------------------------------

int TakeItemAreasSnapshot(SettingsContext* context) {
  if (!context || !context->workArea || !context->workArea->loadedCopy || !context->itemAreas) return 0;
  ItemAreas* copy = context->workArea->loadedCopy;
  // The copy's font lists from an earlier snapshot are released before the memcpy overwrites their
  // pointers.
  FontListsReleaseSlots(copy);
  std::memcpy(copy, context->itemAreas, GetItemAreasSize());
  // The copy gets its own font lists: it never shares a list with the live areas.
  FontListsClearSlots(copy);
  for (const SnapshotList& list : kSnapshotLists) {
    const ItemRecord* row = ItemRowOf(context, list.countItem);
    if (!row) continue;
    BYTE* liveCount = DmAreaFieldAddress(context->itemAreas, StorageArea(row->storage), static_cast<UINT>(row->offset));
    BYTE* copyCount = DmAreaFieldAddress(copy, StorageArea(row->storage), static_cast<UINT>(row->offset));
    // The stored count is read with memcpy because the field's place in the areas may not be
    // aligned for a SHORT.
    SHORT count = 0;
    std::memcpy(&count, liveCount, sizeof(count));
    const void* live = DmPointerSlotGet(context->itemAreas, list.slot);
    // No read passes the rows the live list has.
    DWORD rows = FontListRows(live);
    // Example: a stored count of 12 with a live list of 10 rows copies 10 rows and writes 10 into
    // the copy.
    if (count > 0 && static_cast<DWORD>(count) > rows) count = static_cast<SHORT>(rows);
    void* own = count > 0 ? FontListCopyRows(live, static_cast<DWORD>(count), list.entrySize()) : nullptr;
    // A count of 0 or below, or a failed row copy, leaves the copy with a null list and a count of
    // 0, so its count never claims rows it lacks.
    if (!own) count = 0;
    std::memcpy(copyCount, &count, sizeof(count));
    DmPointerSlotSet(copy, list.slot, own);
  }
  return 1;
}

int FreeItemAreasSnapshotLists(SettingsContext* context) {
  if (!context || !context->workArea || !context->workArea->loadedCopy) return 0;
  FontListsReleaseSlots(context->workArea->loadedCopy);
  return 1;
}

// ---- Accessors ---------------------------------------------------------------

ItemAreas* GetItemAreas(const SettingsContext* context) { return context ? context->itemAreas : nullptr; }

BYTE* GetPrivateDevmode(const SettingsContext* context) {
  if (!context || !context->itemAreas) return nullptr;
  BYTE* areas = context->itemAreas->bytes;
  // The private part starts dmSize bytes past the start of the areas; with a dmSize of 220 it is
  // at byte 220.
  return areas + DmReadWord(areas, offsetof(DEVMODEW, dmSize));
}

BYTE* GetPrinterArea(const SettingsContext* context) {
  if (!context || !context->itemAreas) return nullptr;
  BYTE* areas = context->itemAreas->bytes;
  // The printer area's place is the word stored at DM_OFF_AREA2 in the areas, added to their
  // start.
  return areas + DmReadWord(areas, DM_OFF_AREA2);
}

BYTE* GetPrivateDevmodeOf(void* devmode) {
  // Unlike GetPrivateDevmode, this uses the fixed public size and does not read the device mode's
  // dmSize.
  return devmode ? static_cast<BYTE*>(devmode) + kPublicDevmodeSize : nullptr;
}

namespace {

const DriverVariantList* VariantsOf(const SettingsContext* context) {
  // A null context, or one without its profile, falls back to the template's driver variants.
  const ModelProfile* profile = context && context->profile ? context->profile : GetTemplateContext()->profile;
  return profile->driverVariants;
}

}  // namespace

const DriverVariantRow* ModelNameFind(const SettingsContext* context, const WCHAR* name) {
  const DriverVariantList* list = VariantsOf(context);
  if (!list || !name) return nullptr;
  for (INT_PTR i = 0; i < list->count; ++i)
    if (list->rows[i].name && zwin_wcscmp(list->rows[i].name, name) == 0) return &list->rows[i];
  return nullptr;
}

const DriverVariantRow* ModelNameAt(const SettingsContext* context, int index) {
  const DriverVariantList* list = VariantsOf(context);
  if (!list || index < 0 || index >= list->count) return nullptr;
  return &list->rows[index];
}

int ModelNameCount(const SettingsContext* context) {
  const DriverVariantList* list = VariantsOf(context);
  return list ? static_cast<int>(list->count) : 0;
}

const WCHAR* GetLanguageSection(SettingsContext* context) {
  const WCHAR* code = LanguageCodeGet(context);
  // Without a work area the language code is returned as is, with no copy.
  if (!context || !context->workArea) return code;
  WCHAR* copy = context->workArea->displayLanguage;
  // The code is copied into the 16-character buffer and truncated to 15 characters plus the
  // terminator.
  lstrcpynW(copy, code, static_cast<int>(sizeof(context->workArea->displayLanguage) / sizeof(WCHAR)));
  return copy;
}

const WCHAR* GetSettingsFileSection(SettingsContext* context) { return GetLanguageSection(context); }

const WCHAR* GetLanguageCode(const SettingsContext* context) { return LanguageCodeGet(context); }

const WCHAR* PrinterNameGetFromInfo(SettingsContext* context, const PRINTER_INFO_2W* printerInfo) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  // The name is fetched only while the cached name is empty; once set, later calls return it and
  // ignore the record they are given.
  if (!work->printerName[0]) {
    const PRINTER_INFO_2W* info = printerInfo;
    PRINTER_INFO_2W* fetched = nullptr;
    if (!info) info = fetched = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
    CachePrinterFacts(info, context);
    MemFree(fetched);
  }
  return work->printerName;
}

const WCHAR* PrinterNameGetFromCopy(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  // The context's own printer record may be null; PrinterNameGetFromInfo then fetches one from the
  // spooler.
  return PrinterNameGetFromInfo(context, context->workArea->printerInfo);
}

const WCHAR* GetBatchInstallDoneName() { return u"BatchInstallDone"; }

int WindowsDirGet(WCHAR* buffer, UINT size) {
  // The answer is always 1; the call's result is not checked.
  GetSystemWindowsDirectoryW(buffer, size);
  return 1;
}

WCHAR* PrinterNameQuery(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  if (!info) return nullptr;
  // The caller owns the returned copy; the spooler record is freed here, so null comes back only
  // when that record could not be fetched or the copy failed.
  WCHAR* name = MemDupWide(info->pPrinterName);
  MemFree(info);
  return name;
}
