// The set pipeline of ZELMDrvSetStatus: gates, copies of everything a set
// may change, the handler, the after-set report and the clean-up that puts
// the settings and the stores back exactly when the call fails.
#include "api/status_set.h"

#include <cstring>
#include <iterator>

#include "api/api_devmode.h"
#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "api/cap_table.h"
#include "api/status_table.h"
#include "items/item_shared.h"
#include "modules/chapter_table.h"
#include "services/ini_journal.h"
#include "services/ini_lock.h"
#include "services/memory.h"
#include "services/paths.h"
#include "services/process_locks.h"
#include "settings/build_switches.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "store/item_store.h"
#include "zwin/files.h"
#include "zwin/kernel.h"

namespace {

constexpr WORD kItemPresetNo = 37;
constexpr WORD kItemMarginSwitch = 67;
constexpr WORD kItemSortType = 119;
constexpr WORD kItemUseUserMacro = 176;
constexpr WORD kItemUserPrintMacro = 179;
constexpr ACCESS_MASK kFullAccess = 0xF000C;
constexpr size_t kOnWordOffset = 28;
constexpr int kUserMacroApp = 160;
constexpr WORD kPresetNone = 255;

int Has(const int* ids, size_t count, int id) {
  for (size_t i = 0; i < count; ++i)
    if (ids[i] == id) return 1;
  return 0;
}

constexpr int kVisibleGateIds[] = {5, 35, 39, 42, 43, 46, 48, 51, 79};
constexpr int kMacroGateIds[] = {34, 35, 38, 39, 40, 41, 42, 43, 46, 49, 257, 265, 266, 267, 268, 269};

LONG Get(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }

ChapterArray* Chapters(SettingsContext* context) {
  return context->workArea ? static_cast<ChapterArray*>(context->workArea->chapterList) : nullptr;
}
size_t ChapterBytes(const ChapterArray* array) { return array ? array->capacity * sizeof(ChapterEntry) : 0; }
BYTE* ChapterEntries(ChapterArray* array) { return reinterpret_cast<BYTE*>(array) + sizeof(ChapterArray); }

// Area 2 less its four list-pointer slots: those belong to the live lists.
constexpr DWORD kSlotBytes = kItemPointerSlotCount * sizeof(void*);

struct SetCopies {
  BYTE* devmode;
  BYTE* area2;
  BYTE* area3;
  BYTE* chapters;
  size_t chapterBytes;
};

BYTE* Area(SettingsContext* context, UINT area) { return DmAreaFieldAddress(GetItemAreas(context), area, 0); }

// Each copy is filled as soon as it exists: a copy that is there is always
// one that may be put back.
int TakeCopies(SettingsContext* context, SetCopies* copies) {
  BYTE* area2 = Area(context, ITEM_AREA_PRINTER);
  BYTE* area3 = Area(context, ITEM_AREA_WORK);
  if (!area2 || !area3) return 0;
  copies->devmode = DrvCopyDevmode(context);
  if (!copies->devmode) return 0;
  copies->area2 = static_cast<BYTE*>(MemAlloc(kPrinterAreaSize));
  if (!copies->area2) return 0;
  memcpy(copies->area2, area2, kPrinterAreaSize);
  copies->area3 = static_cast<BYTE*>(MemAlloc(kWorkItemAreaSize));
  if (!copies->area3) return 0;
  memcpy(copies->area3, area3, kWorkItemAreaSize);
  ChapterArray* array = Chapters(context);
  const size_t bytes = ChapterBytes(array);
  if (!bytes) return 1;
  copies->chapters = static_cast<BYTE*>(MemAlloc(bytes));
  if (!copies->chapters) return 0;
  memcpy(copies->chapters, ChapterEntries(array), bytes);
  copies->chapterBytes = bytes;
  return 1;
}

void PutBack(SettingsContext* context, SetCopies* copies) {
  DrvRestoreDevmodeCopy(context, copies->devmode, 1);
  copies->devmode = nullptr;
  BYTE* block = GetItemAreas(context)->bytes;
  if (BYTE* area2 = Area(context, ITEM_AREA_PRINTER); area2 && copies->area2) {
    // Everything but the slots, which may lie anywhere inside the area.
    const size_t slotStart = kItemPointerSlotOffset - static_cast<size_t>(area2 - block);
    if (slotStart < kPrinterAreaSize && slotStart + kSlotBytes <= kPrinterAreaSize) {
      memcpy(area2, copies->area2, slotStart);
      memcpy(area2 + slotStart + kSlotBytes, copies->area2 + slotStart + kSlotBytes,
             kPrinterAreaSize - slotStart - kSlotBytes);
    } else {
      memcpy(area2, copies->area2, kPrinterAreaSize);
    }
  }
  if (BYTE* area3 = Area(context, ITEM_AREA_WORK); area3 && copies->area3) memcpy(area3, copies->area3, kWorkItemAreaSize);
  ChapterArray* array = Chapters(context);
  if (copies->chapters && array && ChapterBytes(array) == copies->chapterBytes)
    memcpy(ChapterEntries(array), copies->chapters, copies->chapterBytes);
}

void FreeCopies(SetCopies* copies) {
  MemFree(copies->devmode);
  MemFree(copies->area2);
  MemFree(copies->area3);
  MemFree(copies->chapters);
  *copies = SetCopies{};
}

// The settings ini as it was before the call's first write to it. 0 when
// the file is there but cannot be read: the journal then refuses every
// write of the file, and the call fails.
int TakeIniBefore(DrvApiState* state) { return state->iniJournal ? IniJournalTakeBefore(state->iniJournal) : 1; }

// Writes back what the call wrote to a store: the keys of the settings ini
// as they were, printer-data items from the restored settings. 1 when every
// write went through.
int ReplayJournal(SettingsContext* context, DrvApiState* state) {
  int ok = 1;
  const int open = state->journalOpen;
  state->journalOpen = 0;  // the write-back notes nothing itself
  for (int i = 0; i < state->journalCount; ++i) {
    const WORD item = static_cast<WORD>(state->journal[i] & 0xFFFF);
    ItemRecord* row = ItemFind(context, item);
    if (row && row->storageKind == ITEM_STORE_PRINTER_DATA && StorageArea(row->storage) == ITEM_AREA_PRINTER)
      ok &= DrvWriteItemToStore(context->printerHandle, context, row, UserIniPath(context)) ? 1 : 0;
  }
  // Only the keys the call wrote go back: a writer beside it keeps its own.
  if (state->iniJournal) ok &= IniJournalPutBack(state->iniJournal);
  state->journalOpen = open;
  return ok;
}

void ClearJournal(DrvApiState* state) {
  state->journalCount = 0;
  state->journalArea3 = 0;
  state->journalPending = 0;
  IniJournalFree(state->iniJournal);
  state->iniJournal = nullptr;
}

// Opens the call's record of the settings ini, or keeps the one a pending
// write-back still holds. 0 without memory.
int OpenIniJournal(SettingsContext* context, DrvApiState* state) {
  if (!state->iniJournal) state->iniJournal = IniJournalCreate(UserIniPath(context));
  if (!state->iniJournal) return 0;
  IniJournalWatch(state->iniJournal, 1);
  return 1;
}

// Gates 8 to 12: 0 passes, else the error code.
int Gates(SettingsContext* context, const DrvStatusRow* row, int id, const void* record) {
  if (Has(kVisibleGateIds, std::size(kVisibleGateIds), id) && !DrvIsItemVisible(context, static_cast<WORD>(row->item)))
    return ZELM_ERR_NOT_SUPPORTED;
  if (((id >= 29 && id <= 33) || (id >= 76 && id <= 78)) && DrvIsTerminalServerSession(context))
    return ZELM_ERR_TERMINAL_DEVMODE;
  if (Has(kMacroGateIds, std::size(kMacroGateIds), id)) {
    const int macro = DrvCapUseUserMacroAvailable(context, 270, nullptr);
    if (macro != -1 && macro != 0 &&
        !(Get(context, kItemUseUserMacro) != 0 && Get(context, kItemUserPrintMacro) == kUserMacroApp))
      return ZELM_ERR_MACRO_LOCKED;
  }
  if ((id == 70 || id == 71) && DrvCurrentApiLevel() < 15) return ZELM_ERR_NOT_SUPPORTED;
  if (!row->item) return 0;
  const ItemDescriptor* descriptor = DrvItemDescriptor(static_cast<WORD>(row->item), context);
  if (!descriptor) return 0;
  const int hidden = CondIsOptionHidden(descriptor, 0, context) == 1;
  const int disabled = CondIsOptionDisabled(descriptor, 0, context) == 1;
  if (!hidden && !disabled) return 0;
  if (id == 19 && disabled) {
    int on = 0;
    memcpy(&on, static_cast<const BYTE*>(record) + kOnWordOffset, sizeof(on));
    const ItemDescriptor* sort = DrvItemDescriptor(kItemSortType, context);
    const int sortFree = !sort || (CondIsOptionHidden(sort, 0, context) != 1 && CondIsOptionDisabled(sort, 0, context) != 1);
    return on != 0 && sortFree ? 0 : ZELM_ERR_REFUSED;
  }
  if (id == 28 && disabled) return 0;
  if (id >= 265 && id <= 269) return 0;
  if (id == 15 && IsCapabilityOn(context, 2) && IsDuplexLocked(context)) return 0;
  if (id == 14 && IsCapabilityOn(context, 2) && IsNupKindLocked(context)) return 0;
  return ZELM_ERR_REFUSED;
}

}  // namespace

BYTE* DrvCopyDevmode(SettingsContext* context) {
  const DWORD size = GetTotalDevmodeSize();
  auto* copy = static_cast<BYTE*>(MemAlloc(size));
  if (copy) memcpy(copy, GetItemAreas(context)->bytes, size);
  return copy;
}

void DrvRestoreDevmodeCopy(SettingsContext* context, BYTE* copy, int restore) {
  if (!copy) return;
  if (restore) memcpy(GetItemAreas(context)->bytes, copy, GetTotalDevmodeSize());
  MemFree(copy);
}

int DrvJournalNoteItem(SettingsContext* context, DWORD kind, WORD item) {
  DrvApiState* state = DrvApiStateOf(context);
  if (!state || !state->journalOpen) return 1;
  const int kept = TakeIniBefore(state);
  const DWORD note = (kind << 16) | item;
  for (int i = 0; i < state->journalCount; ++i)
    if (state->journal[i] == note) return kept;
  // A full journal falls back to the whole work area.
  if (state->journalCount < static_cast<int>(std::size(state->journal)))
    state->journal[state->journalCount++] = note;
  else
    state->journalArea3 = 1;
  return kept;
}

int DrvJournalNoteArea3(SettingsContext* context) {
  DrvApiState* state = DrvApiStateOf(context);
  if (!state || !state->journalOpen) return 1;
  state->journalArea3 = 1;
  return TakeIniBefore(state);
}

int DrvChangedBitmapBytes() { return DrvCurrentApiLevel() < 6 ? 32 : 64; }

int DrvSetStatusCore(ZELMDRVHANDLE handle, int id, void* record, BYTE* changed, int mode) {
  SettingsContext* context = DrvApiContext(handle);
  DrvApiState* state = DrvApiStateOf(context);
  if (!context || !state) return -1;
  const DrvStatusRow* row = DrvFindStatusRow(id);
  int error = 0;
  if (!row) error = ZELM_ERR_INTERNAL;
  else if (!row->supported) error = ZELM_ERR_NOT_SUPPORTED;
  else if (!record) error = ZELM_ERR_MISSING_ARGUMENT;
  else if (!row->set) error = ZELM_ERR_INTERNAL;
  int version = 0;
  if (!error) memcpy(&version, record, sizeof(version));
  // A negative version is no version at all.
  if (!error && version < 0) error = ZELM_ERR_VERSION;
  if (error) {
    DrvSetLastErrorCode(handle, error);
    return -1;
  }

  int result = -1;
  DrvSessionPrinter session{};
  PRINTER_DEFAULTSW full{nullptr, nullptr, kFullAccess};
  if (!DrvOpenSessionPrinterWith(context, &session, &full) && !DrvOpenSessionPrinter(context, &session)) {
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    return -1;
  }
  const int top = static_cast<int>(row->version);
  if (version > top && mode == 2) {
    DrvCloseSessionPrinter(context, &session);
    return top;
  }
  const int newer = version > top;
  const int bitmapBytes = DrvChangedBitmapBytes();

  // One call at a time per settings ini, from the first write through the
  // write-back, so no other call's writes are taken for this one's "before"
  // and no driver writer lands in between. The global mutex comes first:
  // the loads and saves below take it, and writers that hold it take the
  // ini's lock, so the two are always taken in that order.
  if (LockGlobalMutex(context) != ERROR_SUCCESS) {
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    DrvCloseSessionPrinter(context, &session);
    return -1;
  }
  IniLock iniLock;
  if (!IniLockTake(UserIniPath(context), &iniLock)) {
    UnlockGlobalMutex(context);
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    DrvCloseSessionPrinter(context, &session);
    return -1;
  }

  // A write-back an earlier call could not make comes before the reload.
  if (state->journalPending && ReplayJournal(context, state)) ClearJournal(state);
  SetCopies copies{};
  int ok = TakeCopies(context, &copies);
  if (ok && !state->journalPending) ClearJournal(state);
  if (ok) ok = OpenIniJournal(context, state);
  if (!ok) DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
  state->journalOpen = ok;

  if (ok) {
    const int watch = (id == 14 || id == 15) && Get(context, kItemMarginSwitch) != 0;
    DrvLoadStoredItems(context->printerHandle, 1, context);
    DrvTakeBeforeState(context, row, record, changed);
    if (const int gate = Gates(context, row, id, record)) {
      DrvSetLastErrorCode(handle, gate);
      ok = 0;
    }
    if (ok) {
      const int earlier = DrvPeekLastError(handle);
      DrvSetLastErrorCode(handle, ZELM_ERR_REFUSED);
      ok = row->set(context, id, record, changed, mode) == 1;
      if (ok) DrvSetLastErrorCode(handle, earlier);
    }
    if (ok && !DrvAfterSetStatus(context, row, record, changed)) {
      DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
      ok = 0;
    }
    if (ok && changed && DrvCapShiftMarginAvailable(context, 34, nullptr) == 0) changed[2] &= static_cast<BYTE>(~0x40);
    if (ok && row->afterSet && row->afterSet(context, id, record, changed, mode) != 1) {
      DrvSetLastErrorCode(handle, ZELM_ERR_REFUSED);
      ok = 0;
    }
    // The settings ini could not be read before a write: every write of it
    // was refused, so the call cannot stand, whatever the handler answered.
    if (IniJournalFailed(state->iniJournal)) {
      DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
      ok = 0;
    }
    if (ok) {
      if (watch && Get(context, kItemMarginSwitch) == 0) DrvClearMarginItems(context);
      result = newer ? top : 0;
      if (id != 56 && id != 50) ItemSetUi(context, kItemPresetNo, kPresetNone);
    }
  }

  state->journalOpen = 0;
  IniJournalWatch(state->iniJournal, 0);
  if (result == -1) {
    PutBack(context, &copies);
    if (changed) memset(changed, 0, static_cast<size_t>(bitmapBytes));
    // The stores get back exactly what this call wrote to them.
    if (state->journalCount || state->journalArea3 || IniJournalHasWrites(state->iniJournal))
      state->journalPending = ReplayJournal(context, state) ? 0 : 1;
    if (!state->journalPending) ClearJournal(state);
  } else {
    // A success writes newer values than any write-back still pending.
    ClearJournal(state);
  }
  FreeCopies(&copies);
  IniLockRelease(&iniLock);
  UnlockGlobalMutex(context);
  DrvCloseSessionPrinter(context, &session);
  return result;
}
