// Job-information library client.
#include "plugins/job_info_client.h"

#include <cstring>

#include "model/mdl_cache.h"
#include "settings/settings_hooks.h"
#include "settings/build_switches.h"
#include "settings/language.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "store/item_store.h"
#include "store/user_code.h"
#include "zelm/library_kind.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"

// Each row links a library value id to its one mask bit and the setting item that holds it, so a
// mask picks rows in table order. Item 0 means no item is kept for that id: JcGetValue answers
// such ids with kJcResultTooSmall and the item loops pass them over.
const JcValueRow g_jcValueRows[kJcValueRowCount] = {
    {1, 0x1, 203},   {2, 0x2, 204},     {3, 0x4, 207},       {4, 0x8, 202},        {5, 0x10, 206},
    {6, 0x20, 231},  {7, 0x40, 232},    {8, 0x80, 208},      {256, 0x100, 0},      {257, 0x200, 0},
    {258, 0x400, 0}, {9, 0x800, 1112}, {10, 0x1000, 1113}, {11, 0x2000, 1114},
};

namespace {

constexpr WCHAR kJcLibraryName[] = u"QLTJC64.DLL";
// JcLoad and JcReadValueByPrinter try these versions in order, and the trailing 0 ends the list.
constexpr WORD kJcVersionList[] = {kJcInterfaceVersion, 0};
constexpr DWORD kJcNumberBufferBytes = 32;  // ids 7, 256 and 257
constexpr DWORD kTelLineId = 7;
constexpr WORD kTelLineItem = 232;
constexpr WORD kDriverVersionItem = 1250;
constexpr WORD kLanguageItem = 169;

// A linear search that returns null for an id not in the table; the callers turn that into
// kJcResultTooSmall.
const JcValueRow* RowOf(DWORD id) {
  for (const JcValueRow& row : g_jcValueRows)
    if (row.id == id) return &row;
  return nullptr;
}

// Null when there is no context or no work area, and every entry point checks for this before it
// touches the state.
JcState* StateOf(SettingsContext* context) {
  return context && context->workArea ? &context->workArea->jc : nullptr;
}

const JcOps* OpsOf(const JcState* state) { return static_cast<const JcOps*>(state->ops); }

// Capability 0 gates the whole client: with it off, the entry points answer 0 without loading the
// library, and JcIsAvailable reports 1.
int ClientOn(SettingsContext* context) { return IsCapabilityOn(context, 0); }

// Size of the value's buffer in bytes: the item's characters x 2, or the
// fixed 32 bytes.
DWORD BufferBytes(SettingsContext* context, const JcValueRow* row) {
  // These ids get the fixed 32 bytes (16 characters): id 7's item 232 is set as a number, and ids
  // 256 and 257 have no item.
  if (row->id == kTelLineId || row->id == 256 || row->id == 257) return kJcNumberBufferBytes;
  ItemRecord* record = ItemFind(context, row->item);
  // A missing item gives 0 bytes; JcGetValue then reads nothing and JcSetValue answers
  // ERROR_INVALID_DATA.
  if (!record) return 0;
  return StorageSize(record->storage) * sizeof(WCHAR);
}

// A UTF-16 text cut to chars characters: the last one becomes the
// terminator and a high surrogate left without its partner goes too.
void CutWide(WCHAR* text, DWORD chars) {
  if (chars == 0) return;
  text[chars - 1] = 0;
  // Example: with chars 16, text[15] becomes 0; if text[14] is a high surrogate, its low half has
  // just been dropped, so it goes too and 14 characters remain.
  if (chars >= 2 && text[chars - 2] >= 0xD800 && text[chars - 2] <= 0xDBFF) text[chars - 2] = 0;
}

// An ANSI text cut to bytes bytes: ends with its terminator and never in
// the first half of a double-byte character.
void CutAnsi(char* text, DWORD bytes) {
  if (bytes == 0) return;
  DWORD end = bytes - 1;
  DWORD i = 0;
  // Whole characters are walked while they fit before the last byte. Example: bytes 5, end 4; at i
  // 3 a lead byte would need positions 3 and 4, 3 + 2 > 4 stops the loop, and the terminator at 3
  // drops the half character.
  while (i < end && text[i]) {
    DWORD step = IsDBCSLeadByte(static_cast<BYTE>(text[i])) ? 2 : 1;
    if (i + step > end) break;
    i += step;
  }
  text[i] = 0;
}

DWORD ParseDecimal(const WCHAR* text) {
  DWORD value = 0;
  // The loop stops at the first non-digit, so an empty or non-numeric text gives 0; there is no
  // overflow check, and digits beyond the DWORD range wrap.
  for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + static_cast<DWORD>(*p - u'0');
  return value;
}

void FormatDecimal(WCHAR* buffer, DWORD chars, DWORD value) {
  WCHAR digits[16];
  int n = 0;
  // Digits come out least significant first and are copied back reversed, and the do loop makes 0
  // give "0". Example: 305 fills digits with 5, 0, 3 and then the buffer with "305".
  do {
    digits[n++] = static_cast<WCHAR>(u'0' + value % 10);
    value /= 10;
  } while (value && n < 16);
  DWORD i = 0;
  while (n > 0 && i + 1 < chars) buffer[i++] = digits[--n];
  buffer[i] = 0;
}

DWORD LastErrorOr(DWORD fallback) {
  // The fallback is used when the failed call left no error code, so a failure never reads as 0,
  // which means success.
  DWORD error = GetLastError();
  return error ? error : fallback;
}

DWORD OpenSessionIfClosed(SettingsContext* context) {
  JcState* state = StateOf(context);
  if (!state || !state->ops) return ERROR_INVALID_HANDLE;
  // A session that is already open counts as success and is reused.
  if (state->session) return 0;
  const JcOps* ops = OpsOf(state);
  if (!ops->open) return ERROR_INVALID_FUNCTION;
  HANDLE session = nullptr;
  DWORD result = ops->open(PluginPrinterNameGet(context), &session);
  // The session is stored only on success, so a failed open leaves the state closed.
  if (result == 0) state->session = session;
  return result;
}

void CloseSessionIfOpen(SettingsContext* context) {
  JcState* state = StateOf(context);
  if (!state || !state->session) return;
  const JcOps* ops = OpsOf(state);
  if (ops && ops->close) ops->close(state->session);
  // The handle is cleared even when the interface has no close function, so the next open starts
  // fresh.
  state->session = nullptr;
}

// Every value of the mask, in table order; the first non-zero result of
// the writes.
DWORD WalkMask(SettingsContext* context, DWORD operation, DWORD mask) {
  DWORD firstFailure = 0;
  for (const JcValueRow& row : g_jcValueRows) {
    if (!(mask & row.bit)) continue;
    // Reads ignore each value's result; writes report only the first failure, and the rest of the
    // mask still runs.
    if (operation == kJcOpRead) {
      JcGetValue(context, row.id);
    } else {
      DWORD result = JcSetValue(context, row.id, operation);
      if (result != 0 && firstFailure == 0) firstFailure = result;
    }
  }
  return firstFailure;
}

void ClearProviderFlags(SettingsContext* context) {
  DmSetProviderUserCodeFlag(context, 0);
  DmSetProviderUserCode2Flag(context, 0);
}

// Load, open, walk, close, unload. A session the caller opened around the
// group stays open (and the library loaded) for the caller's later steps.
DWORD RunGroup(SettingsContext* context, DWORD operation, DWORD mask) {
  // This is checked before loading: a session already open here was opened by the caller through
  // JcOpenSession, so the group leaves both the session and the library in place.
  bool callerSession = StateOf(context)->session != nullptr;
  DWORD result = JcLoad(context);
  if (result == 0) result = OpenSessionIfClosed(context);
  if (result != 0) {
    // JcLoad already unloads on its own failure; this covers a failed open after a good load.
    if (!callerSession) JcUnload(context);
    return result;
  }
  DWORD walk = WalkMask(context, operation, mask);
  if (!callerSession) {
    CloseSessionIfOpen(context);
    JcUnload(context);
  }
  // After a read the provider user-code flags are cleared, and the read reports 0 whatever the
  // walk did.
  if (operation == kJcOpRead) ClearProviderFlags(context);
  return operation == kJcOpRead ? 0 : walk;
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading.

DWORD JcLoad(SettingsContext* context) {
  JcState* state = StateOf(context);
  if (!state) return ERROR_INVALID_PARAMETER;
  if (state->module && state->ops) return 0;
  // Only a fresh load clears the state, session included; a module kept without ops only has its
  // entry points looked up again.
  if (!state->module) {
    std::memset(state, 0, sizeof(*state));
    const WCHAR* path = DriverDirFilePath(context, kJcLibraryName);
    // The last error is cleared first so that LastErrorOr can tell a failure that set no error
    // code.
    SetLastError(0);
    state->module = path && path[0] ? LoadLibraryW(path) : nullptr;
    if (!state->module) return LastErrorOr(ERROR_MOD_NOT_FOUND);
  }
  SetLastError(0);
  state->getInterface = GetProcAddress(state->module, "JCGetInterface");
  state->disposeInterface = GetProcAddress(state->module, "JCDisposeInterface");
  DWORD result = 0;
  if (!state->getInterface || !state->disposeInterface) {
    result = LastErrorOr(ERROR_PROC_NOT_FOUND);
  } else {
    auto getInterface = reinterpret_cast<JcGetInterfaceFn>(reinterpret_cast<void*>(state->getInterface));
    result = ERROR_NOT_SUPPORTED;
    // state->version keeps the last version tried, even a failing one; a success that returns null
    // ops counts as ERROR_NOT_SUPPORTED, and the next version is tried.
    for (const WORD* version = kJcVersionList; *version; ++version) {
      const JcOps* ops = nullptr;
      state->version = *version;
      result = getInterface(*version, &ops);
      if (result == 0 && !ops) result = ERROR_NOT_SUPPORTED;
      if (result == 0) {
        state->ops = ops;
        break;
      }
    }
  }
  // Any failure undoes the load, so after the call the state either has a module with ops or has
  // no module at all.
  if (result != 0) JcUnload(context);
  return result;
}

void JcUnload(SettingsContext* context) {
  JcState* state = StateOf(context);
  if (!state) return;
  // The interface is disposed only when both entry points and ops are set, while the module is
  // freed in any case.
  if (state->getInterface && state->disposeInterface && state->ops) {
    reinterpret_cast<JcDisposeInterfaceFn>(reinterpret_cast<void*>(state->disposeInterface))(OpsOf(state));
    state->getInterface = nullptr;
    state->disposeInterface = nullptr;
    state->ops = nullptr;
  }
  if (state->module) {
    FreeLibrary(state->module);
    state->module = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Single values.

DWORD JcGetValue(SettingsContext* context, DWORD id) {
  JcState* state = StateOf(context);
  // Without an open session the answer is a silent 0, so WalkMask can run over a state that has
  // not been loaded.
  if (!state || !state->session || !state->ops) return 0;
  const JcValueRow* row = RowOf(id);
  if (!row || row->item == 0) return kJcResultTooSmall;
  const JcOps* ops = OpsOf(state);
  DWORD bytes = BufferBytes(context, row);
  DWORD chars = bytes / sizeof(WCHAR);
  // A zero-size buffer or a missing query function reads nothing and reports 0.
  if (chars == 0 || !ops->getAttributes || !ops->queryValue) return 0;
  auto* buffer = static_cast<WCHAR*>(MemAlloc(bytes));
  if (!buffer) return 0;

  DWORD flags = 0;
  DWORD result = ops->getAttributes(state->session, id, &flags);
  // Only values the library marks available are read; otherwise the result of getAttributes is
  // returned, which is 0 when the value is merely unavailable.
  if (result == 0 && (flags & kJcAttributeAvailable)) {
    DWORD size = 0;
    // This first call, without a buffer, asks for the size in bytes; success and too-small both
    // count as long as a size came back.
    result = ops->queryValue(state->session, id, kJcKindText, nullptr, 0, &size);
    if ((result == 0 || result == kJcResultTooSmall) && size != 0) {
      if (size <= bytes) {
        // The value fits and is read straight in; the cut still makes the last character a
        // terminator when the text fills the buffer.
        result = ops->queryValue(state->session, id, kJcKindText, buffer, bytes, &size);
        CutWide(buffer, chars);
      } else {
        // One character more than the library asked for, so the text ends
        // even when the library's own terminator is missing.
        auto* temporary = static_cast<WCHAR*>(MemAlloc(size + sizeof(WCHAR)));
        if (temporary) {
          result = ops->queryValue(state->session, id, kJcKindText, temporary, size, &size);
          // Only the first bytes of the longer value are kept. Example: a 40-byte value into a
          // 32-byte buffer keeps 16 characters, and the cut turns the last one into the
          // terminator, leaving 15.
          std::memcpy(buffer, temporary, bytes);
          MemFree(temporary);
        }
        CutWide(buffer, chars);
      }
      // An empty text leaves the item untouched, and id 7 is stored as the number parsed from its
      // digits.
      if (result == 0 && buffer[0]) {
        if (id == kTelLineId)
          ItemSet(context, kTelLineItem, ParseDecimal(buffer));
        else
          ItemSetString(context, ItemFind(context, row->item), buffer);
      }
    }
  }
  MemFree(buffer);
  return result;
}

DWORD JcSetValue(SettingsContext* context, DWORD id, DWORD operation) {
  JcState* state = StateOf(context);
  if (!state || !state->session || !state->ops) return 0;
  const JcValueRow* row = RowOf(id);
  if (!row) return kJcResultTooSmall;
  const JcOps* ops = OpsOf(state);
  if (!ops->putValue) return ERROR_INVALID_FUNCTION;

  if (id == 258) {
    WORD subLanguage = 0;
    // The primary and sub-language come from the value of item 169.
    BYTE primary = LanguageLangIdGet(static_cast<BYTE>(ItemGet(context, kLanguageItem, nullptr)), &subLanguage);
    // A row without a sub-language means the language's default one
    // (SUBLANG_DEFAULT) in the LANGID form, not the neutral 0.
    if (subLanguage == 0) subLanguage = 1;
    // This is the LANGID layout, with the sub-language above the 10-bit primary. Example: primary
    // 0x09 with sub 1 gives 0x409.
    DWORD number = (static_cast<DWORD>(subLanguage) << 10) | primary;
    return ops->putValue(state->session, id, kJcKindNumber, &number, sizeof(number));
  }

  DWORD bytes = BufferBytes(context, row);
  DWORD chars = bytes / sizeof(WCHAR);
  if (chars == 0) return ERROR_INVALID_DATA;
  auto* buffer = static_cast<WCHAR*>(MemAlloc(bytes));
  if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
  ItemRecord* record = row->item ? ItemFind(context, row->item) : nullptr;
  // An erase first resets the item (id 7 to its model default, the others to empty text), so the
  // write below sends the reset value.
  if (operation == kJcOpErase && row->item) {
    if (id == kTelLineId)
      ItemSet(context, kTelLineItem, static_cast<ULONGLONG>(MdlGetDefaultValue(kTelLineItem, context)));
    else
      ItemSetString(context, record, u"");
  }
  if (id == kTelLineId) {
    FormatDecimal(buffer, chars, static_cast<DWORD>(ItemGet(context, kTelLineItem, nullptr)));
  } else if (id == 256) {
    // Five characters, terminator included, go into a buffer that holds 16.
    std::memcpy(buffer, u"ZELM", 5 * sizeof(WCHAR));
  } else if (id == 257) {
    ItemGetString(context, ItemFind(context, kDriverVersionItem), buffer, chars);
    // The modules may rewrite the version text in place, with 16 characters of room, which matches
    // the 32-byte buffer of id 257; the terminator written next bounds whatever they leave.
    DriverVersionTextEventArgs args = {buffer, 16};
    up::UcfNotifyModules(context, kModuleEventDriverVersionText, &args);
    buffer[chars - 1] = 0;
  } else if (record) {
    ItemGetString(context, record, buffer, chars);
  }
  // The byte count of the whole buffer is sent, not the length of the text.
  DWORD result = ops->putValue(state->session, id, kJcKindText, buffer, bytes);
  MemFree(buffer);
  return result;
}

// ---------------------------------------------------------------------------
// Operations.

DWORD JcDispatch(SettingsContext* context, DWORD operation, DWORD mask) {
  // When the client is off or there is no state, every operation answers 0, unknown ones included.
  if (!ClientOn(context) || !StateOf(context)) return 0;
  switch (operation) {
    case kJcOpOpen: {
      DWORD result = JcLoad(context);
      // The library stays loaded and the session open for later read, write and erase calls until
      // a close.
      return result != 0 ? result : OpenSessionIfClosed(context);
    }
    case kJcOpClose:
      CloseSessionIfOpen(context);
      JcUnload(context);
      return 0;
    case kJcOpRead:
    case kJcOpWrite:
    case kJcOpErase:
      // Read, write and erase act only in an open session, and each reports 0 whatever the walk
      // returns.
      if (StateOf(context)->session) WalkMask(context, operation, mask);
      return 0;
    case kJcOpFetch:
      // Fetch and store load and open around the walk themselves. Fetch reads and reports 0; store
      // passes kJcOpStore to JcSetValue as a write and reports the first failure.
      return RunGroup(context, kJcOpRead, mask);
    case kJcOpStore:
      return RunGroup(context, kJcOpStore, mask);
    case kJcOpResetFlags:
      ClearProviderFlags(context);
      return 0;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

DWORD JcOpenSession(SettingsContext* context) { return JcDispatch(context, kJcOpOpen, 0); }
DWORD JcCloseSession(SettingsContext* context) { return JcDispatch(context, kJcOpClose, 0); }
DWORD JcReadValues(SettingsContext* context, DWORD mask) { return JcDispatch(context, kJcOpRead, mask); }
DWORD JcWriteValues(SettingsContext* context, DWORD mask) { return JcDispatch(context, kJcOpWrite, mask); }
DWORD JcEraseValues(SettingsContext* context, DWORD mask) { return JcDispatch(context, kJcOpErase, mask); }
DWORD JcFetchValues(SettingsContext* context, DWORD mask) { return JcDispatch(context, kJcOpFetch, mask); }
DWORD JcStoreValues(SettingsContext* context, DWORD mask) { return JcDispatch(context, kJcOpStore, mask); }
DWORD JcResetUserCodeFlags(SettingsContext* context) { return JcDispatch(context, kJcOpResetFlags, 0); }

DWORD JcSendLanguageInfo(SettingsContext* context) {
  JcState* state = StateOf(context);
  if (!ClientOn(context) || !state || !state->session || !state->ops) return 0;
  const JcOps* ops = OpsOf(state);
  if (!ops->setInfo) return 0;
  // The record starts with its own size, and the language fields are filled from item 169.
  JcLanguageRecord record = {sizeof(JcLanguageRecord), 0, 0};
  record.primaryLanguage =
      LanguageLangIdGet(static_cast<BYTE>(ItemGet(context, kLanguageItem, nullptr)), &record.subLanguage);
  return ops->setInfo(state->session, kJcInfoLanguage, &record);
}

DWORD JcSendCommand(SettingsContext* context, DWORD code) {
  JcState* state = StateOf(context);
  if (!ClientOn(context) || !state || !state->session || !state->ops) return 0;
  const JcOps* ops = OpsOf(state);
  // An interface without a command function answers 0.
  return ops->command ? ops->command(state->session, code) : 0;
}

// ---------------------------------------------------------------------------
// Items without the library.

DWORD JcSaveItemsToPrinterData(SettingsContext* context, DWORD mask) {
  // The items are copied to printer data without the library; the returned mask holds the bits of
  // the rows whose write reported success.
  if (!ClientOn(context) || !context) return 0;
  DWORD written = 0;
  for (const JcValueRow& row : g_jcValueRows) {
    if (!(mask & row.bit) || row.item == 0) continue;
    if (DrvWriteItemByName(context->printerHandle, context, ItemFind(context, row.item))) written |= row.bit;
  }
  return written;
}

DWORD JcLoadItemsFromPrinterData(SettingsContext* context, DWORD mask) {
  if (!ClientOn(context) || !context) return 0;
  DWORD read = 0;
  for (const JcValueRow& row : g_jcValueRows) {
    if (!(mask & row.bit) || row.item == 0) continue;
    if (DrvReadItemByName(context->printerHandle, context, ItemFind(context, row.item))) read |= row.bit;
  }
  return read;
}

DWORD JcClearItems(SettingsContext* context, DWORD mask) {
  if (!ClientOn(context) || !context) return 0;
  for (const JcValueRow& row : g_jcValueRows) {
    if (!(mask & row.bit) || row.item == 0) continue;
    // Clearing sets id 7's number item to 0, not to its model default as an erase does, and sends
    // nothing to the library.
    if (row.id == kTelLineId)
      ItemSet(context, kTelLineItem, 0);
    else
      ItemSetString(context, ItemFind(context, row.item), u"");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Availability and driver information.

int JcIsAvailable(SettingsContext* context) {
  // With the client off the library counts as available, so JcRegisterDriverInfo goes straight to
  // the store.
  if (!ClientOn(context)) return 1;
  if (!StateOf(context)) return 0;
  DWORD result = JcLoad(context);
  if (result == 0) result = OpenSessionIfClosed(context);
  // The probe always ends closed and unloaded, including a session that JcOpenSession had opened
  // earlier.
  CloseSessionIfOpen(context);
  JcUnload(context);
  return result == 0;
}

DWORD JcRegisterDriverInfo(SettingsContext* context) {
  // When the library is unavailable the flags are reset and the log code is copied in as the user
  // code; the store is still tried and reports its own failure.
  if (!JcIsAvailable(context)) {
    JcResetUserCodeFlags(context);
    JcUseLogCodeAsUserCode(context);
  }
  return JcStoreValues(context, kJcMaskDriverInfo);
}

int JcUseLogCodeAsUserCode(SettingsContext* context) {
  // Every exit answers 1, so the result never reports a failure.
  if (!UserCodeLoadForJob(context)) return 1;
  if (!ItemGet(context, 10002, nullptr)) return 1;
  // Nine characters with the terminator. Item 10002 gates the copy, 10003 is the source and 203 is
  // the item of table id 1.
  WCHAR code[9] = {};  // 18 bytes
  if (!ItemGetString(context, ItemFind(context, 10003), code, 9) || !code[0]) return 1;
  ItemSetString(context, ItemFind(context, 203), code);
  JcStoreValues(context, kJcMaskUserCode);
  return 1;
}

void* GetPrinterInfoBlock(HANDLE printer, DWORD level) { return GetPrinterInfoAlloc(printer, level); }

// ---------------------------------------------------------------------------
// The exclusion library's application API.

DWORD JcValueCapacity(DWORD id) {
  // The caller's buffer size in bytes for each id, as JcReadValueByPrinter uses it; unlisted ids
  // get 2, room for a terminator only.
  switch (id) {
    case 2:
    case 5:
      return 34;
    case 6:
      return 130;
    case 1:
    case 3:
    case 4:
    case 7:
    case 8:
      return 18;
    default:
      return 2;
  }
}

int JcReadValueByPrinter(HANDLE printer, DWORD id, DWORD kind, void* buffer) {
  // Only the exclusion library reads this way: each call loads its own copy of the library and
  // never touches a context's state.
  if (g_zelmLibraryKind != ZELM_LIBRARY_EXCLUSION || !buffer) return 0;
  WCHAR path[MAX_PATH + 1] = {};
  if (!DriverDirFilePathByHandle(printer, path, kJcLibraryName) || !path[0]) return 0;
  WCHAR name[MAX_PATH + 1] = {};
  if (!PrinterNameGetByHandle(printer, name, MAX_PATH + 1) || !name[0]) return 0;
  HMODULE module = LoadLibraryW(path);
  if (!module) return 0;
  auto getInterface = reinterpret_cast<JcGetInterfaceFn>(reinterpret_cast<void*>(GetProcAddress(module, "JCGetInterface")));
  auto dispose = reinterpret_cast<JcDisposeInterfaceFn>(reinterpret_cast<void*>(GetProcAddress(module, "JCDisposeInterface")));
  const JcOps* ops = nullptr;
  if (getInterface && dispose) {
    // A success with a null interface leaves ops null, so the next version is tried.
    for (const WORD* version = kJcVersionList; *version && !ops; ++version) {
      const JcOps* candidate = nullptr;
      if (getInterface(*version, &candidate) == 0) ops = candidate;
    }
  }
  int read = 0;
  HANDLE session = nullptr;
  if (ops && ops->open && ops->queryValue && ops->open(name, &session) == 0) {
    DWORD capacity = JcValueCapacity(id);
    DWORD size = 0;
    DWORD probe = ops->queryValue(session, id, kind, nullptr, 0, &size);
    // kJcResultNoValue is refused outright; only success or too-small with a size goes on.
    if (probe != kJcResultNoValue && (probe == 0 || probe == kJcResultTooSmall) && size != 0) {
      // The whole value into a block of its own (one character larger), so a
      // long value can be cut where a character ends.
      auto* whole = static_cast<BYTE*>(MemAlloc(size + sizeof(WCHAR)));
      if (whole && ops->queryValue(session, id, kind, whole, size, &size) == 0) {
        std::memset(buffer, 0, capacity);
        // The caller's buffer is zeroed to its capacity and gets at most that many bytes. Example:
        // id 1 with a 30-byte text keeps 18 bytes, then the cut makes the ninth character the
        // terminator.
        std::memcpy(buffer, whole, size < capacity ? size : capacity);
        if (kind == kJcKindNumber) {
          // a number is taken as it stands
        } else if (kind == kJcKindText) {
          CutWide(static_cast<WCHAR*>(buffer), capacity / sizeof(WCHAR));
        } else {
          // Other kinds are taken as ANSI text and cut at a whole double-byte character.
          CutAnsi(static_cast<char*>(buffer), capacity);
        }
        read = 1;
      }
      MemFree(whole);
    }
    if (ops->close) ops->close(session);
  }
  // The interface is disposed of through the module that gave it, and the module is freed on every
  // path after the load.
  if (ops) dispose(ops);
  FreeLibrary(module);
  return read;
}
