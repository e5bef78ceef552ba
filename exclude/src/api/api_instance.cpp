// API instances: ZELMDrvCheckAPIVer, ZELMDrvEnable, ZELMDrvInit,
// ZELMDrvDisable, ZELMDrvGetLastError, the handle table and the printer an
// instance opens for one call.
#include "api/api_instance.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "api/api_levels.h"
#include "api/api_probe.h"
#include "api/cap_handlers.h"
#include "api/status_table.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "modules/chapter_table.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_history.h"
#include "settings/devmode_layout.h"
#include "settings/devmode_public.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/os_checks.h"
#include "settings/resource_libs.h"
#include "settings/spooler_query.h"
#include "store/user_stamps_sizes.h"
#include "zwin/codepage.h"
#include "zwin/spooler.h"
#include "zwin/text.h"

namespace {

// Counts the terminator. With a fixed buffer, MultiByteToWideChar fails on a longer name instead
// of cutting it, so ConvertName returns 0.
constexpr int kEnableNameChars = 261;
constexpr WORD kItemPresetNo = 37;
constexpr WORD kItemShiftDir = 95;
constexpr WORD kItemShiftMarginX = 96;
constexpr WORD kItemShiftMarginY = 97;
constexpr WORD kItemWmKind = 117;
constexpr WORD kItemWmCharName = 931;

constexpr UINT kQualityNameString = 922;
constexpr int kQualityEntryApp = 128;
constexpr int kStampEntryApp = 256;
constexpr DWORD kKeyListChars = 32768;

// Live instances; handles count up and are never handed out twice. A call
// holds its instance; a disable while calls hold it takes the handle out of
// use at once and leaves the tear-down to the last of them.
struct InstanceRow {
  // Never 0, since 0 means "no instance" to every caller.
  ZELMDRVHANDLE handle;
  SettingsContext* context;
  // The number of exported calls that currently hold the instance through DrvApiHold; the row may
  // only be erased when this is 0.
  int holds;
  // Set once by TakeInstance. From then on DrvApiHold refuses the handle, while DrvApiContext
  // still finds it until the row is erased.
  int closing;
};
std::mutex g_instanceLock;
std::vector<InstanceRow> g_instances;
// The last handle handed out; AddInstance reads and bumps it under g_instanceLock.
ZELMDRVHANDLE g_lastHandle = 0;

ZELMDRVHANDLE AddInstance(SettingsContext* context) {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  // On wrap-around the counter skips 0, so a handle is never 0.
  if (++g_lastHandle == 0) ++g_lastHandle;
  g_instances.push_back({g_lastHandle, context, 0, 0});
  return g_lastHandle;
}

// The row of the handle, under the lock; null when there is none.
InstanceRow* FindRow(ZELMDRVHANDLE handle) {
  for (InstanceRow& row : g_instances)
    if (row.handle == handle) return &row;
  return nullptr;
}

SettingsContext* EraseRow(InstanceRow* row) {
  SettingsContext* context = row->context;
  // Turns the row pointer into an index. The erase moves the rows behind it, so a caller uses no
  // row pointer after this and calls it only under g_instanceLock.
  g_instances.erase(g_instances.begin() + (row - g_instances.data()));
  return context;
}

// The context to tear down now, or null: none, already closing, or held by
// a call that tears it down at its end.
SettingsContext* TakeInstance(ZELMDRVHANDLE handle) {
  std::lock_guard<std::mutex> hold(g_instanceLock);
  InstanceRow* row = FindRow(handle);
  // A second disable of the same handle finds closing set and gets null, so the context is torn
  // down only once.
  if (!row || row->closing) return nullptr;
  row->closing = 1;
  // With calls still holding the row, it stays in the table, marked closing; the DrvApiRelease
  // that brings holds to 0 erases it and tears it down.
  return row->holds == 0 ? EraseRow(row) : nullptr;
}

// ANSI name to UTF-16 in `chars` characters with its terminator; 0 when it
// does not fit or cannot be converted (a cut name could open another printer).
int ConvertName(const char* name, WCHAR* out, int chars) {
  if (!name || !name[0]) return 0;
  // A length of -1 converts the terminator too, and the call fails with a result of 0 when the
  // name and terminator do not fit in `chars`.
  return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, -1, out, chars) > 0 ? 1 : 0;
}

void FreeApiState(SettingsContext* context) {
  // Also used after a failed OpenState, where the state may be only partly filled; clearing
  // apiState at the end makes a later call return here.
  if (!context || !context->workArea) return;
  DrvApiState* state = context->workArea->apiState;
  if (!state) return;
  MemFree(state->availability);
  MemFree(state->qualityCopy);
  IniJournalFree(state->iniJournal);
  MemFree(state);
  context->workArea->apiState = nullptr;
}

// The API state goes first because it hangs off the context's work area, which the release of the
// context takes away.
void TearDown(SettingsContext* context) {
  FreeApiState(context);
  SettingsContextRelease(context);
  CachePurgeContexts(1);
}

int IsConnection(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  // A level-2 record whose server name is non-empty marks a connection to a printer on another
  // machine; a failed query counts as no connection.
  const int connection = info && info->pServerName && info->pServerName[0] ? 1 : 0;
  MemFree(info);
  return connection;
}

// Returns 0 on any allocation failure and leaves what was allocated attached to the work area;
// ZELMDrvEnable then tears down, and FreeApiState frees it.
int OpenState(SettingsContext* context) {
  ContextWorkArea* work = context->workArea;
  auto* state = static_cast<DrvApiState*>(MemAlloc(sizeof(DrvApiState)));
  if (!state) return 0;
  work->apiState = state;
  // Sized at the maximum level; the capacity travels with the table since
  // the current level may later change.
  const int rows = DrvIdLimits(kDrvKindStatus, DrvMaximumApiLevel())->high;
  state->availabilityRows = rows > 0 ? rows : 0;
  // A negative limit gives 0 rows, yet one row is still allocated so that a success always has a
  // non-null table. At level 16 the status high is 269, so 269 × 64 = 17216 bytes.
  state->availability = static_cast<BYTE*>(
      MemAlloc(static_cast<SIZE_T>(state->availabilityRows > 0 ? state->availabilityRows : 1) * kDrvAvailabilityRowBytes));
  state->qualityCopy = static_cast<ItemAreas*>(MemAlloc(sizeof(ItemAreas)));
  if (!state->availability || !state->qualityCopy) return 0;
  // A snapshot of the item areas as they are at open, kept for the instance's lifetime.
  memcpy(state->qualityCopy, GetItemAreas(context), sizeof(ItemAreas));
  state->lastError = 0;
  state->chapterIndex = 0;
  return 1;
}

}  // namespace

// Takes no hold, so the pointer can be torn down by a disable right after the lock is dropped.
SettingsContext* DrvApiContext(ZELMDRVHANDLE handle) {
  if (handle == 0) return nullptr;
  std::lock_guard<std::mutex> hold(g_instanceLock);
  const InstanceRow* row = FindRow(handle);
  return row ? row->context : nullptr;
}

SettingsContext* DrvApiHold(ZELMDRVHANDLE handle) {
  if (handle == 0) return nullptr;
  std::lock_guard<std::mutex> hold(g_instanceLock);
  InstanceRow* row = FindRow(handle);
  // A closing instance takes no new holds, so its hold count can only fall to 0.
  if (!row || row->closing) return nullptr;
  ++row->holds;
  return row->context;
}

void DrvApiRelease(ZELMDRVHANDLE handle) {
  SettingsContext* last = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_instanceLock);
    InstanceRow* row = FindRow(handle);
    // An unknown handle, or one with no hold, is left alone so that holds never go negative.
    if (!row || row->holds <= 0) return;
    // The last release of a closing instance erases its row here and tears it down after the lock
    // is dropped, so the tear-down runs outside g_instanceLock.
    if (--row->holds == 0 && row->closing) last = EraseRow(row);
  }
  if (last) TearDown(last);
}

// A linear search over the live rows; a closing row still matches until it is erased.
ZELMDRVHANDLE DrvApiHandleOf(SettingsContext* context) {
  if (!context) return 0;
  std::lock_guard<std::mutex> hold(g_instanceLock);
  for (const InstanceRow& row : g_instances)
    if (row.context == context) return row.handle;
  return 0;
}

DrvApiState* DrvApiStateOf(SettingsContext* context) {
  return context && context->workArea ? context->workArea->apiState : nullptr;
}

int DrvSetLastErrorCode(ZELMDRVHANDLE handle, int code) {
  // Looks the state up without a hold, so it relies on the caller already holding the instance.
  DrvApiState* state = DrvApiStateOf(DrvApiContext(handle));
  // At level 8 or below no code is recorded; ZELMDrvGetLastError returns -1 at those levels as
  // well.
  if (!state || DrvCurrentApiLevel() <= 8) return 0;
  state->lastError = code;
  return 1;
}

int DrvPeekLastError(ZELMDRVHANDLE handle) {
  DrvApiState* state = DrvApiStateOf(DrvApiContext(handle));
  return state ? state->lastError : -1;
}

int DrvAlwaysTrue() { return 1; }

int DrvOpenSessionPrinter(SettingsContext* context, DrvSessionPrinter* session) {
  return DrvOpenSessionPrinterWith(context, session, nullptr);
}

int DrvOpenSessionPrinterWith(SettingsContext* context, DrvSessionPrinter* session, PRINTER_DEFAULTSW* defaults) {
  if (!session) return 0;
  *session = DrvSessionPrinter{};
  if (!context || !context->workArea || !context->workArea->printerName[0]) return 0;
  ContextWorkArea* work = context->workArea;
  const WCHAR* name = work->printerName;
  // From Vista on, a name that begins with two backslashes is opened through apiConnectionName; if
  // that name is empty, the open fails.
  if (IsVistaOrLater() && name[0] == u'\\' && name[1] == u'\\') {
    if (!work->apiConnectionName[0]) return 0;
    name = work->apiConnectionName;
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<WCHAR*>(name), &printer, defaults) || !printer) return 0;
  session->printer = printer;
  session->savedPrinter = context->printerHandle;
  session->savedQuery = context->queryHandle;
  session->open = 1;
  // Both handles of the context point to the one session printer until the close.
  context->printerHandle = printer;
  context->queryHandle = printer;
  return 1;
}

void DrvCloseSessionPrinter(SettingsContext* context, DrvSessionPrinter* session) {
  if (!session || !session->open) return;
  if (context) {
    // The saved handles are put back before the session handle is closed, so the context never
    // points to a closed handle.
    context->printerHandle = session->savedPrinter;
    context->queryHandle = session->savedQuery;
  }
  ClosePrinter(session->printer);
  session->open = 0;
}

int DrvCapShiftMarginAvailable(SettingsContext* context, int, void*) {
  // Only the vertical item is asked: the model describes both or neither.
  const ItemDescriptor* descriptor = MdlGetDescriptor(kItemShiftMarginY, context);
  return descriptor && descriptor->type == ::kTypeNumeric && descriptor->values ? 1 : 0;
}

void DrvSetShiftMarginDefaults(SettingsContext* context) {
  // When the model describes the vertical shift margin, nothing changes. Otherwise the shift
  // direction and the horizontal margin take their model defaults.
  if (DrvCapShiftMarginAvailable(context, 34, nullptr)) return;
  for (WORD item : {kItemShiftDir, kItemShiftMarginX})
    ItemSetUi(context, item, static_cast<ULONGLONG>(static_cast<ULONG>(MdlGetDefaultValue(item, context))));
}

int DrvRegisterQualityEntry128(SettingsContext* context) {
  auto* value = static_cast<WCHAR*>(MemAlloc(MAX_PATH * sizeof(WCHAR)));
  if (!value) return 0;
  const WCHAR* path = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  WCHAR key[32];
  // Reads the QualityList0 entry of the printer's section.
  zwin_snwprintf(key, 32, u"QualityList%d", 0);
  if (path && path[0] && section) IniReadString(section, key, u"", value, MAX_PATH, path);
  // The loop keeps the index of the last '.', so only that one counts.
  int dot = -1;
  for (int i = 0; value[i]; ++i)
    if (value[i] == u'.') dot = i;
  // A '.' that begins the value has nothing before it to mark.
  if (dot > 0 && path && path[0] && section) {
    // The character just before the last '.' becomes 'y'; for example, "ab.c" becomes "ay.c". The
    // result is stored as QualityList128.
    value[dot - 1] = u'y';
    zwin_snwprintf(key, 32, u"QualityList%d", kQualityEntryApp);
    IniWriteString(section, key, value, path);
    WCHAR name[MAX_PATH] = {};
    // The display name comes from string resource 922 and is stored as QualityList128Name.
    DrvLoadString(context, kQualityNameString, name, MAX_PATH, FALSE);
    zwin_snwprintf(key, 32, u"QualityList%dName", kQualityEntryApp);
    IniWriteString(section, key, name, path);
  }
  MemFree(value);
  // Returns 1 even when nothing was written; 0 only when the buffer cannot be allocated.
  return 1;
}

int DrvRegisterStamp256(SettingsContext* context) {
  const WCHAR* path = UserIniPath(context);
  const WCHAR* key = ItemKeyName(context, kItemWmKind);
  if (!path || !path[0] || !key) return 1;
  WCHAR section[kListSectionChars] = {};
  StampSectionFormat(section, kStampEntryApp, 0, context);
  // The key list of the section tells a missing key from an empty one.
  auto* keys = static_cast<WCHAR*>(MemAlloc(kKeyListChars * sizeof(WCHAR)));
  if (!keys) return 0;
  // A null key asks for every key name of the section as a list of terminated names that ends with
  // an empty name.
  IniReadString(section, nullptr, u"", keys, kKeyListChars, path);
  int found = 0;
  // Each step jumps past a name and its terminator; the empty name at the end stops the walk. The
  // names are compared without regard to case.
  for (const WCHAR* k = keys; *k && !found; k += zwin_wcslen(k) + 1) found = lstrcmpiW(k, key) == 0;
  MemFree(keys);
  // Entry 256 already exists, so it is left as it is.
  if (found) return 1;
  // The push and pop bracket the load of stamp 0, so the context's current settings come back
  // after entry 256 is saved.
  DevmodeHistoryPush(context);
  StampLoadByIndex(context, 0);
  if (ItemRecord* record = ItemFind(context, kItemWmCharName)) ItemSetString(context, record, u"");
  // The result of the save is what the function returns; the settings are restored either way.
  const int saved = StampSaveByIndex(context, kStampEntryApp);
  DevmodeHistoryPop(context, 1);
  return saved;
}

void DrvBindPresetControl(SettingsContext* context) {
  const ItemPageControlRow* row = FindItemPageControl(kItemPresetNo);
  if (!row) return;
  PageRecord* page = PageFind(context, row->page);
  if (!page) return;
  ControlRecord* control = ControlFindById(context, page, row->control);
  if (!control) return;
  // Links the preset-number control to the model descriptor that has the same identifier (null
  // when there is none).
  control->optionNode = MdlFindDescriptorByIdentifier(control->identifier, context);
}

extern "C" int ZELMDrvCheckAPIVer(const char* printerName) {
  if (!printerName || !printerName[0]) return 0;
  int level = DrvReadApiLevel(printerName, u"ZELMAPI", u"ZELMAPIVer");
  // -1 means the key is missing or unreadable; the level then falls back to
  // ZELM_API_LEVEL_DEFAULT.
  if (level == -1) level = ZELM_API_LEVEL_DEFAULT;
  if (level > ZELM_API_LEVEL_MAX) level = ZELM_API_LEVEL_MAX;
  // The limit tables start at level 0.
  if (level < 0) level = 0;
  DrvSetMaximumApiLevel(level);
  // The maximum is always set. The current level follows only up to the default, so a higher one
  // needs ZELMDrvInit.
  if (level <= ZELM_API_LEVEL_DEFAULT) DrvSetCurrentApiLevel(level);
  return level;
}

extern "C" int ZELMDrvInit(int on, const ApiInitRecord* record) {
  if (on == 0 || !record) return 0;
  int level = DrvMaximumApiLevel();
  // The current level is the lower of the maximum and the record's level, and never below 0: with
  // a maximum of 12, a record of 9 gives 9, 15 gives 12 and -3 gives 0.
  if (record->apiLevel < level) level = record->apiLevel < 0 ? 0 : record->apiLevel;
  DrvSetCurrentApiLevel(level);
  return 1;
}

extern "C" ZELMDRVHANDLE ZELMDrvEnable(const char* printerName) {
  if (!printerName || !printerName[0]) return 0;
  // Each enable resets the process-wide levels and rebuilds the bitmaps, which every other
  // instance shares.
  ZELMDrvCheckAPIVer(printerName);
  DrvBuildSupportedBitmaps(DrvMaximumApiLevel());

  WCHAR name[kEnableNameChars] = {};
  if (!ConvertName(printerName, name, kEnableNameChars)) return 0;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr) || !printer) return 0;
  SettingsContext* context = nullptr;
  // The driver is asked for its device mode before the context is built from the same printer.
  int ok = DrvProbeDocumentProperties(printer, name);
  if (ok) context = SettingsContextCreateBasic(printer, printer, CTXK_APPAPI);
  ok = context != nullptr;
  if (ok) DrvSetShiftMarginDefaults(context);
  if (ok && context->workArea) {
    ContextWorkArea* work = context->workArea;
    const int connection = IsVistaOrLater() && IsConnection(printer);
    // From Vista on, a connection keeps its name in apiConnectionName, whose capacity is
    // kWorkPathChars; the other printers use printerName.
    WCHAR* slot = connection ? work->apiConnectionName : work->printerName;
    const int chars = connection ? kWorkPathChars : kWorkNameChars;
    // The length must stay below the slot's capacity, which leaves room for the terminator.
    ok = static_cast<int>(zwin_wcslen(name)) < chars;
    if (ok) zwin_wcscpy(slot, name);
    ok = ok && OpenState(context);
    if (ok) {
      // Clearing the flag makes ChapterArrayEnsure load the chapter list for this context afresh.
      work->chapterListLoaded = 0;
      ok = ChapterArrayEnsure(context) != nullptr;
    }
    if (ok) ChapterSettingsEnsureLoaded(context);
  }
  if (ok) {
    DmInitStateFlags(context);
    if (IsWindows2000OrLater())
      DmSetOsGenerationW2k(context);
    else
      DmSetOsGenerationOld(context);
    ok = DrvRegisterQualityEntry128(context);
  }
  if (ok) DrvRegisterStamp256(context);
  if (ok) {
    DrvBindPresetControl(context);
    DrvMarkLoadShareOptions(context);
  }
  ZELMDRVHANDLE handle = 0;
  // The handle is made only after every step has succeeded, so a failed enable leaves no row
  // behind.
  if (ok) handle = AddInstance(context);
  // The instance opens its printer for each call; the context keeps none.
  if (context) {
    context->printerHandle = nullptr;
    context->queryHandle = nullptr;
  }
  // The probe printer is closed on every path; later calls open their own through
  // DrvOpenSessionPrinter.
  ClosePrinter(printer);
  if (!ok && context) TearDown(context);
  return handle;
}

extern "C" int ZELMDrvDisable(ZELMDRVHANDLE handle) {
  if (handle == 0) return 1;
  // Null while calls hold the instance; the last DrvApiRelease then tears it down. Unknown handles
  // also give null, and 1 is returned either way.
  SettingsContext* context = TakeInstance(handle);
  if (context) TearDown(context);
  return 1;
}

extern "C" int ZELMDrvGetLastError(ZELMDRVHANDLE handle) {
  if (handle == 0 || DrvCurrentApiLevel() <= 8) return -1;
  // The hold keeps the instance alive while its error is read; a closing or unknown handle gives
  // -1.
  DrvApiCall call(handle);
  if (!call.context) return -1;
  return DrvPeekLastError(handle);
}
