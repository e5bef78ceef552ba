// The exclusion interface exports and the handle's life.
#include "exclusion/exc_interface.h"

#include <cstring>

#include "exclusion/exc_apply.h"
#include "exclusion/exc_live.h"
#include "exclusion/exc_text.h"
#include "exclusion/exc_trial.h"
#include "plugins/job_info_client.h"
#include "services/memory.h"
#include "services/os_checks.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "setup/device_flags.h"
#include "zwin/codepage.h"
#include "zwin/spooler.h"

namespace {

constexpr int kNameChars = 260;
constexpr WORD kItemUserCode = 203;
constexpr DWORD kJcValueUserCode = 1;

// The name in kNameChars characters with its NUL; 0 when it is missing or
// does not fit (a cut name could name another printer).
int ConvertName(const char* name, WCHAR* out) {
  if (!name) return 0;
  // With length -1 the conversion includes the NUL, and it returns 0 rather than a cut string when
  // the name and its NUL need more than kNameChars wide characters.
  return MultiByteToWideChar(CP_ACP, 0, name, -1, out, kNameChars) > 0 ? 1 : 0;
}

void ReleaseContext(ExclusionHandle* handle) {
  // Setting the pointer to null makes a second call do nothing. ExcFreeHandle and ExcInitExclusive
  // can both reach an already released handle.
  if (!handle->context) return;
  SettingsContextRelease(handle->context);
  CachePurgeContexts(1);
  handle->context = nullptr;
}

// The user code cut where a character ends so that its ANSI form fits.
void WriteUserCode(ExclusionHandle* handle) {
  // If the stored value could need 128 bytes or more, it may not fit the 64-character buffer, so
  // no user code is written.
  const DWORD capacity = JcValueCapacity(kJcValueUserCode);
  WCHAR code[64] = {};
  if (capacity >= sizeof(code)) return;
  if (!JcReadValueByPrinter(handle->printer, kJcValueUserCode, kJcKindText, code)) return;
  // Forces a terminator in case the value filled the buffer.
  code[sizeof(code) / sizeof(WCHAR) - 1] = 0;
  int chars = 0;
  // Converts growing prefixes of n characters without their NUL and keeps the longest whose ANSI
  // form fits in 8 bytes. For example, "ABCDEFGHIJ" stops at n = 9 (9 bytes), leaving chars = 8. A
  // double-byte character that would cross the limit is dropped whole. A prefix longer than probe
  // makes the conversion fail, which also ends the loop.
  for (int n = 1; code[n - 1]; ++n) {
    char probe[16];
    const int bytes = WideCharToMultiByte(CP_ACP, 0, code, n, probe, sizeof(probe), nullptr, nullptr);
    if (bytes <= 0 || bytes > kExcUserCodeBytes - 1) break;
    chars = n;
  }
  code[chars] = 0;
  // The context may lack the item; the user code is then not written.
  ItemRecord* record = ItemFind(handle->context, kItemUserCode);
  if (record) ItemSetString(handle->context, record, code);
}

}  // namespace

void ExcFreeHandle(ExclusionHandle* handle) {
  // The reset frees change and base and clears the slots without making a new context. It runs
  // while the context still exists.
  ExcResetExclusive(handle, 0);
  MemFree(handle->change);
  MemFree(handle->present);
  MemFree(handle->values);
  MemFree(handle->base);
  // The context was created on the printer handle, so it is released before the printer is closed.
  ReleaseContext(handle);
  if (handle->printer) ClosePrinter(handle->printer);
  MemFree(handle);
}

namespace {

// A handle the application may use: held for the call and with a context.
bool Usable(const ExcCall& call) { return call.live && call.handle->context; }

// Slots and settings kept around a step that must leave no trace when it
// fails.
struct StepKeep {
  // Copy of handle->present, itemCount bytes.
  BYTE* present;
  // Copy of handle->values, itemCount ints.
  int* values;
  ExcTrialKeep areas;
};

// On any failure, the partial copies are freed and keep is zeroed before -1 is returned.
// ExcTrialSave runs only after both arrays are allocated.
int KeepStep(ExclusionHandle* handle, StepKeep* keep) {
  *keep = {};
  const auto count = static_cast<SIZE_T>(handle->itemCount);
  keep->present = static_cast<BYTE*>(MemAlloc(count));
  keep->values = static_cast<int*>(MemAlloc(count * sizeof(int)));
  if (!keep->present || !keep->values || ExcTrialSave(handle->context, &keep->areas) != 0) {
    MemFree(keep->present);
    MemFree(keep->values);
    *keep = {};
    return -1;
  }
  std::memcpy(keep->present, handle->present, count);
  std::memcpy(keep->values, handle->values, count * sizeof(int));
  return 0;
}

// A nonzero restore puts back the slots and the item areas. ExcTrialRestore frees the area copy
// itself; otherwise it is freed here, so it is freed exactly once either way.
void EndStep(ExclusionHandle* handle, StepKeep* keep, int restore) {
  const auto count = static_cast<SIZE_T>(handle->itemCount);
  if (restore) {
    std::memcpy(handle->present, keep->present, count);
    std::memcpy(handle->values, keep->values, count * sizeof(int));
    ExcTrialRestore(handle->context, &keep->areas);
  } else {
    MemFree(keep->areas.areas);
  }
  MemFree(keep->present);
  MemFree(keep->values);
  *keep = {};
}

}  // namespace

int ExcInitExclusive(ExclusionHandle* handle, int queryAllowed) {
  if (!handle) return -1;
  // The old context is dropped first, so calling this again replaces it. If creation fails, the
  // handle keeps no context and Usable refuses it.
  ReleaseContext(handle);
  handle->context = SettingsContextCreateBasic(handle->printer, handle->printer, CTXK_EXCLUSION);
  if (!handle->context) return -1;
  DrvBidiCheckOnOpenExclusion(handle->context, queryAllowed);
  WriteUserCode(handle);
  return 0;
}

int ExcResetExclusive(ExclusionHandle* handle, int recreate) {
  if (!handle) return -1;
  if (handle->present) std::memset(handle->present, 0, static_cast<size_t>(handle->itemCount));
  if (handle->values) std::memset(handle->values, 0, static_cast<size_t>(handle->itemCount) * sizeof(int));
  MemFree(handle->change);
  handle->change = nullptr;
  handle->changeLength = 0;
  MemFree(handle->base);
  handle->base = nullptr;
  handle->baseLength = 0;
  // A recreated context passes queryAllowed 0, so only ExcGetExclusive lets the device be asked.
  return recreate ? ExcInitExclusive(handle, 0) : 0;
}

extern "C" ExclusionHandle* ExcGetExclusive(const char* printerName) {
  WCHAR name[kNameChars] = {};
  if (!ConvertName(printerName, name)) return nullptr;
  auto* handle = static_cast<ExclusionHandle*>(MemAlloc(sizeof(ExclusionHandle)));
  if (!handle) return nullptr;
  if (!OpenPrinterW(name, &handle->printer, nullptr) || !handle->printer) {
    // Leaves printer null so ExcFreeHandle skips ClosePrinter.
    handle->printer = nullptr;
    ExcFreeHandle(handle);
    return nullptr;
  }
  if (ExcInitExclusive(handle, 1) != 0) {
    ExcFreeHandle(handle);
    return nullptr;
  }
  handle->present = static_cast<BYTE*>(MemAlloc(kExcSlotCount));
  handle->values = static_cast<int*>(MemAlloc(kExcSlotCount * sizeof(int)));
  if (!handle->present || !handle->values) {
    ExcFreeHandle(handle);
    return nullptr;
  }
  handle->itemCount = kExcSlotCount;
  // Exported calls accept only handles in the live set, so the handle becomes usable only here. If
  // the set cannot grow, the handle is freed.
  if (!ExcHandleAdd(handle)) {
    ExcFreeHandle(handle);
    return nullptr;
  }
  return handle;
}

extern "C" void ExcFreeExclusive(ExclusionHandle* handle) {
  // Returns 0 for an unknown handle, which is then not touched. It also returns 0 for a handle a
  // call still holds; that call's ExcCall frees it when it ends.
  if (!ExcHandleRemove(handle)) return;
  ExcFreeHandle(handle);
}

extern "C" int ExcSetCommandBase(ExclusionHandle* handle, const char* base, int* changeLength) {
  ExcCall call(handle);
  // Only liveness is checked, not a context, because the reset below creates a fresh one.
  if (!call.live) return -1;
  // Zeroed first so every failure path reports no change list.
  if (changeLength) *changeLength = 0;
  if (base && !ExcTextWithinLimit(base)) return -1;
  // The old base, change list and slots are discarded before the new base is read.
  if (ExcResetExclusive(handle, 1) != 0) return -1;
  // A null base still empties the handle, then answers -2.
  if (!base) return -2;
  char name[kExcWordChars];
  char value[kExcWordChars];
  for (const char* p = base;;) {
    const int used = ExcParseSetLine(p, name, value);
    if (used < 0) return -1;
    if (used == 0) break;
    p += used;
    // Only lines found with the base usage set slots. The others are kept in the stored text.
    const PjlCommandDef* row = ExcFindCommand(handle, name, kExcUseBase);
    if (row) ExcApplyCommand(handle, row, name, value, 0);
  }
  if (ExcCheckRequiredCommands(handle) != 0) {
    // Missing required commands reset the handle again, so no slots from this base remain.
    ExcResetExclusive(handle, 1);
    return -2;
  }
  // ExcTextWithinLimit has already bounded the text, so the length with its NUL fits the int
  // below.
  const size_t length = std::strlen(base) + 1;
  handle->base = static_cast<char*>(MemAlloc(length));
  if (!handle->base) {
    ExcResetExclusive(handle, 1);
    return -1;
  }
  std::memcpy(handle->base, base, length);
  handle->baseLength = static_cast<int>(length);
  const int result = ExcBuildChange(handle, nullptr, kExcApplyOrdinary);
  if (result < 0) {
    ExcResetExclusive(handle, 1);
    return -1;
  }
  if (changeLength) *changeLength = handle->changeLength;
  return result;
}

extern "C" int ExcGetCommandBase(ExclusionHandle* handle, int size, char* buffer, int* sizeOut) {
  ExcCall call(handle);
  if (!Usable(call)) return -1;
  return ExcCopyAnswer(handle->base, handle->baseLength, size, buffer, sizeOut);
}

extern "C" int ExcUpdateCommand(ExclusionHandle* handle, const char* line, int* changeLength) {
  ExcCall call(handle);
  if (!Usable(call)) return -1;
  // A null line returns 0 before changeLength is written; any other path sets it.
  if (!line) return 0;
  if (changeLength) *changeLength = 0;
  if (!ExcTextWithinLimit(line)) return -1;
  // The previous change list is dropped first, so even an ignored or unknown line leaves an empty
  // one.
  MemFree(handle->change);
  handle->change = nullptr;
  handle->changeLength = 0;
  char name[kExcWordChars];
  char value[kExcWordChars];
  const int used = ExcParseSetLine(line, name, value);
  if (used < 0) return -1;
  if (used == 0) return 0;
  const PjlCommandDef* row = ExcFindCommand(handle, name, kExcUseCommand);
  // An unknown command, or one that does not take effect in this handle, changes nothing and
  // answers 0.
  if (!row || !ExcIsCommandEffective(handle, row)) return 0;
  StepKeep keep;
  if (KeepStep(handle, &keep) != 0) return -1;
  const int code = ExcApplyCommand(handle, row, name, value, 1);
  const int result = ExcBuildChange(handle, line, code);
  // A negative result puts the slots and settings back as they were before the apply.
  EndStep(handle, &keep, result < 0);
  if (changeLength) *changeLength = handle->changeLength;
  return result;
}

extern "C" int ExcGetCommandChange(ExclusionHandle* handle, int size, char* buffer, int* sizeOut) {
  ExcCall call(handle);
  if (!Usable(call)) return -1;
  const int result = ExcCopyAnswer(handle->change, handle->changeLength, size, buffer, sizeOut);
  // The change list is handed out once: a result of 0 frees it. Any other result keeps it for
  // another call.
  if (result == 0) {
    MemFree(handle->change);
    handle->change = nullptr;
    handle->changeLength = 0;
  }
  return result;
}

extern "C" int ExcGetIniFileName(const char* printerName, int size, char* buffer, int* sizeOut) {
  WCHAR name[kNameChars] = {};
  HANDLE printer = nullptr;
  // Needs no exclusion handle; the function opens its own printer by name and closes it on every
  // path.
  if (!ConvertName(printerName, name) || !OpenPrinterW(name, &printer, nullptr) || !printer) return -1;
  WCHAR path[kNameChars] = {};
  const int perUser = IsTerminalServerCached(printer) ? 1 : 0;
  if (!UserIniPathByHandle(path, perUser, printer)) {
    ClosePrinter(printer);
    return -1;
  }
  char ansi[kNameChars] = {};
  // With -1 the NUL is converted too; a path longer than kNameChars bytes in ANSI makes this 0,
  // and the call answers -1.
  const int converted = WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kNameChars, nullptr, nullptr);
  ClosePrinter(printer);
  if (converted <= 0) return -1;
  // An empty path answers length 0; otherwise the length counts the NUL.
  const int length = ansi[0] ? static_cast<int>(std::strlen(ansi)) + 1 : 0;
  return ExcCopyAnswer(ansi, length, size, buffer, sizeOut);
}
