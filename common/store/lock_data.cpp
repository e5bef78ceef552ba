// Administrator lock data, optional functions, the settings switch and the
// custom media block.
#include "store/lock_data.h"

#include <cstring>

#include "model/mdl_cache.h"
#include "model/model_tables.h"
#include "settings/settings_hooks.h"
#include "settings/build_switches.h"
#include "settings/driver_values.h"
#include "services/memory.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "settings/paths.h"
#include "services/registry_read.h"
#include "services/text_convert.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/private_fields.h"
#include "zwin/registry.h"
#include "zwin/sysinfo.h"
#include "zwin/text.h"

namespace {

// Every lock value is read and written as exactly 4 bytes, the size of the DWORD it lands in.
constexpr DWORD kLockValueBytes = 4;
// The optional functions fill items 1169 through 1184: function i+1 goes to item 1169+i and is
// gated by feature bit i. Item 1170 is also written by DrvLoadSettingsEnabledFlag under the same
// feature bit 1, so whichever of the two runs later decides its value.
constexpr int kOptionalFunctionCount = 16;
constexpr WORD kFirstOptionalFunction = 1169;
constexpr UINT kFileChars = 260;
// Capacity handed to GetUserNameW; it fits inside the 260-character section buffer.
constexpr UINT kUserNameChars = 257;
// Upper bound on custom media records, whatever item 1494 says.
constexpr int kCustomMediaSlots = 16;

// Passwords, authentication keys and their confirmation copies, and the
// password-input field: never in the lock defaults.
constexpr WORD kSecretItems[] = {207, 208, 610, 682, 1113, 1114, 1115, 1116, 1552};

// Reads one 4-byte lock value; a shorter stored value reads zero-padded.
bool ReadLockValue(HANDLE printer, const WCHAR* name, DWORD* value) {
  *value = 0;
  return PrinterDataGetSized(printer, value, kLockValueBytes, name, nullptr) != 0;
}

// Sets the item, and also the second item when one is given (0 means none), to the stored value.
// Returns false with both items untouched when the value cannot be read.
bool ApplyLockValue(HANDLE printer, SettingsContext* context, const WCHAR* name, WORD item, WORD second = 0) {
  DWORD value = 0;
  if (!ReadLockValue(printer, name, &value)) return false;
  ItemSet(context, item, value);
  if (second) ItemSet(context, second, value);
  return true;
}

// The item's value is cut to a DWORD and stored as 4 binary bytes under the name.
bool WriteLockValue(HANDLE printer, SettingsContext* context, const WCHAR* name, WORD item) {
  DWORD value = static_cast<DWORD>(ItemGet(context, item, nullptr));
  return PrinterDataSetBinary(printer, &value, kLockValueBytes, name) != 0;
}

// Item 1494 clamped to the slot count: 20 gives 16, 5 gives 5, 0 gives 0.
WORD CustomMediaMax(SettingsContext* context) {
  ULONGLONG maximum = ItemGet(context, 1494, nullptr);
  return static_cast<WORD>(maximum > kCustomMediaSlots ? kCustomMediaSlots : maximum);
}

// The section that holds the optional functions, found once per load.
bool FindFunctionSection(SettingsContext* context, WCHAR* file, WCHAR* section) {
  // The driver ini's printer section names the user-information file under "UserInfomationFile".
  // Its path macros are expanded before the file is read.
  const WCHAR* driverIni = DriverIniPath(context);
  const WCHAR* printerName = PrinterNameGet(context);
  if (!driverIni || !driverIni[0] || !printerName) return false;
  if (IniReadString(printerName, u"UserInfomationFile", u"", file, kFileChars, driverIni) == 0 || !file[0])
    return false;
  if (!ExpandSystemPathMacro(file, kFileChars, context)) return false;
  WCHAR kind[kFileChars] = {};
  // The file's [Common] SectionName chooses the section case-insensitively. "User" selects the
  // current Windows user name, "Driver" or "Printer" selects that name, and any other kind leaves
  // name null and fails.
  if (IniReadString(u"Common", u"SectionName", u"", kind, kFileChars, file) == 0 || !kind[0]) return false;
  const WCHAR* name = nullptr;
  if (zwin_wcsicmp(kind, u"User") == 0) {
    DWORD chars = kUserNameChars;
    if (!GetUserNameW(section, &chars)) return false;
    return section[0] != 0;
  }
  if (zwin_wcsicmp(kind, u"Driver") == 0) name = DriverNameGet(context);
  if (zwin_wcsicmp(kind, u"Printer") == 0) name = PrinterNameGet(context);
  // A name of 260 or more characters is refused, so lstrcpynW below never cuts it.
  if (!name || !name[0] || zwin_wcslen(name) >= kFileChars) return false;
  lstrcpynW(section, name, static_cast<int>(kFileChars));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lock values.

int DrvApplyLockValues(HANDLE printer, SettingsContext* context) {
  // Each locked group is applied in turn, and the function stops at the first value that cannot be
  // read. Groups applied before that point stay applied, and a failed N-up or duplex read still
  // leaves item 56 or 58 set to 1.
  if (!context) return 0;
  if (IsTrayLocked(context) && !ApplyLockValue(printer, context, u"LockTrayData", 13)) return 0;
  if (IsMediaLocked(context) && !ApplyLockValue(printer, context, u"LockMediaData", 54)) return 0;
  // One stored print-type value feeds both items 209 and 689.
  if (IsPrintTypeLocked(context) && !ApplyLockValue(printer, context, u"LockPrnMethodData", 209, 689)) return 0;
  if (IsColorLocked(context) && !ApplyLockValue(printer, context, u"LockColorData", 15)) return 0;
  if (IsNupKindLocked(context)) {
    ItemSet(context, 56, 1);
    if (!ApplyLockValue(printer, context, u"LockNUPPOSTKindData", 91)) return 0;
    if (!ApplyLockValue(printer, context, u"LockNUPTypeData", 92)) return 0;
  }
  if (IsDuplexLocked(context)) {
    ItemSet(context, 58, 1);
    if (!ApplyLockValue(printer, context, u"LockDuplexTypeData", 94)) return 0;
  }
  if (IsResolutionLocked(context)) {
    // Only the low 16 bits are the resolution id. For example, 0x00020005 looks up row 5, whose x
    // and y dpi go into items 38 and 39. For kind 1, item 152 receives the whole value.
    ULONGLONG resolution = ItemGet(context, 10434, nullptr);
    int kind = GetResolutionItemKind(context);
    if (kind == -1) return 0;
    if (kind == 1) ItemSet(context, 152, resolution);
    const ResolutionRow* row = ResolutionFindById(static_cast<WORD>(resolution & 0xFFFF));
    if (!row) return 0;
    ItemSet(context, 38, row->xDpi);
    ItemSet(context, 39, row->yDpi);
  }
  // Hooks run with action 312 only after every locked group was applied.
  up::UcfRunActionHooks(context, 312);
  return 1;
}

// Mirrors DrvApplyLockValues except that resolution is never saved. The print-type value is taken
// from item 689 alone, although applying sets both 209 and 689.
int DrvSaveLockValues(HANDLE printer, SettingsContext* context) {
  if (!context) return 0;
  if (IsTrayLocked(context) && !WriteLockValue(printer, context, u"LockTrayData", 13)) return 0;
  if (IsMediaLocked(context) && !WriteLockValue(printer, context, u"LockMediaData", 54)) return 0;
  if (IsPrintTypeLocked(context) && !WriteLockValue(printer, context, u"LockPrnMethodData", 689)) return 0;
  if (IsColorLocked(context) && !WriteLockValue(printer, context, u"LockColorData", 15)) return 0;
  // Because of short-circuit evaluation, the N-up type is not written when writing the kind fails.
  if (IsNupKindLocked(context) && (!WriteLockValue(printer, context, u"LockNUPPOSTKindData", 91) ||
                                   !WriteLockValue(printer, context, u"LockNUPTypeData", 92)))
    return 0;
  if (IsDuplexLocked(context) && !WriteLockValue(printer, context, u"LockDuplexTypeData", 94)) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Locked default settings.

void LockDefaultSanitize(SettingsContext* context, void* areas) {
  if (!areas) return;
  // Offsets of this build: a stored value could send item access anywhere.
  DmWriteAreaOffsets(areas);
  // Each secret item is looked up in the context's item table, but its field is located in the
  // given block, not in the live settings. Items the table lacks are skipped.
  for (WORD item : kSecretItems) {
    ItemRecord* row = ItemFind(context, item);
    BYTE* field = row ? ItemValuePtrIn(areas, row) : nullptr;
    if (field) std::memset(field, 0, StorageSize(row->storage));
  }
  // Heap addresses of the process that wrote the value.
  for (int slot = 0; slot < kItemPointerSlotCount; ++slot) DmPointerSlotSet(areas, slot, nullptr);
}

// The value is read into a scratch buffer first, so a failed or wrong-sized read leaves the
// existing lock-default copy untouched.
int DrvReadLockDefaultData(HANDLE printer, SettingsContext* context) {
  if (!context || !context->workArea || !context->workArea->lockDefaultCopy) return 0;
  DWORD size = GetItemAreasSize();
  auto* read = static_cast<BYTE*>(MemAlloc(size));
  if (!read) return 0;
  DWORD returned = 0;
  // A successful read of any length other than the item-areas size is treated as failure.
  int ok = PrinterDataGetSized(printer, read, size, u"LockDefaultData", &returned) && returned == size;
  if (ok) {
    std::memcpy(context->workArea->lockDefaultCopy, read, size);
    LockDefaultSanitize(context, context->workArea->lockDefaultCopy);
  }
  MemFree(read);
  return ok ? 1 : 0;
}

int DrvWriteLockDefaultData(HANDLE printer, SettingsContext* context) {
  if (!context || !context->workArea || !context->workArea->lockDefaultCopy) return 0;
  ItemAreas* copy = context->workArea->lockDefaultCopy;
  // The live copy is cleaned in place before writing, so the copy in memory also loses its
  // passwords and pointers.
  LockDefaultSanitize(context, copy);
  return PrinterDataSetBinary(printer, copy, GetItemAreasSize(), u"LockDefaultData");
}

int DrvReadLockBitsByte(HANDLE printer, BYTE* buffer, WORD item) {
  if (!buffer) return 0;
  // Only items 10418 and 10426 have a value name; any other item returns 0 without reading.
  const WCHAR* name = item == 10418 ? u"zdmLock000InfoBit" : item == 10426 ? u"zdmLock001InfoBit" : nullptr;
  if (!name) return 0;
  return PrinterDataGetSized(printer, buffer, 1, name, nullptr);
}

int DrvReadAuthenticationMode(HANDLE printer, void* buffer) {
  if (!buffer) return 0;
  // The caller's buffer must hold 4 bytes.
  return PrinterDataGetSized(printer, buffer, 4, u"AuthenticationMode", nullptr);
}

int GetResolutionItemKind(SettingsContext* context) {
  const ItemDescriptor* descriptor = MdlGetDescriptor(38, context);
  if (!descriptor) return -1;
  WORD type = MdlGetItemType(38, context);
  int values = MdlGetValueCount(38, context);
  // Type code 1 with at least one value gives 0. Type code 8 with no values and a nonzero current
  // item 38 gives 1. A missing descriptor gives -1.
  if (type == 1 && values >= 1) return 0;
  if (type == 8 && values <= 0 && ItemGet(context, 38, nullptr) != 0) return 1;
  return -1;
}

// ---------------------------------------------------------------------------
// Optional functions and the settings switch.

void DrvLoadOptionalFunctions(SettingsContext* context) {
  if (!context) return;
  WCHAR* file = static_cast<WCHAR*>(MemAlloc(kFileChars * sizeof(WCHAR)));
  WCHAR* section = static_cast<WCHAR*>(MemAlloc(kFileChars * sizeof(WCHAR)));
  bool found = false;
  // Allocation failure makes every item 0, the same as a disabled feature bit.
  bool failed = !file || !section;
  for (int i = 0; i < kOptionalFunctionCount; ++i) {
    WORD item = static_cast<WORD>(kFirstOptionalFunction + i);
    if (failed || !IsFeatureBitOn(static_cast<UINT>(i))) {
      ItemSet(context, item, 0);
      continue;
    }
    // The section is looked up lazily at the first enabled bit, so nothing is read when no bit is
    // on. After one failed lookup, every later item is also set to 0.
    if (!found) {
      found = FindFunctionSection(context, file, section);
      if (!found) {
        failed = true;
        ItemSet(context, item, 0);
        continue;
      }
    }
    // Sized for "Function16" plus its terminator; i = 0 gives "Function1" for item 1169. A missing
    // key reads 0.
    WCHAR key[16];
    wsprintfW(key, u"Function%d", i + 1);
    ItemSet(context, item, static_cast<DWORD>(IniReadInt(section, key, 0, file)));
  }
  MemFree(file);
  MemFree(section);
}

int ReadSettingsEnabled(DWORD* value) {
  if (!value) return 0;
  *value = 0;
  HKEY key = nullptr;
  // The key is opened read-only. Any failure returns 0 with *value already cleared.
  if (RegOpenKeyReadOnly(HKEY_CURRENT_USER, u"SOFTWARE\\QUELT\\DRIVER\\SETTINGS", &key) != ERROR_SUCCESS) return 0;
  DWORD enabled = 0;
  DWORD size = sizeof(enabled);
  DWORD type = 0;
  LONG error = RegQueryValueExW(key, u"Enabled", nullptr, &type, reinterpret_cast<BYTE*>(&enabled), &size);
  RegCloseKey(key);
  if (error != ERROR_SUCCESS) return 0;
  // A stored value shorter than 4 bytes is zero-filled, so a single byte 0x01 reads as 1. The
  // registry type is not checked.
  if (size < sizeof(enabled)) std::memset(reinterpret_cast<BYTE*>(&enabled) + size, 0, sizeof(enabled) - size);
  *value = enabled == 1 ? 2 : enabled == 0 ? 1 : 0;
  return 1;
}

void DrvLoadSettingsEnabledFlag(SettingsContext* context) {
  if (!context || !IsFeatureBitOn(1)) return;
  DWORD value = 0;
  // The result is ignored: on a failed read, value stays 0 and item 1170 becomes 0.
  ReadSettingsEnabled(&value);
  ItemSet(context, 1170, value);
}

// ---------------------------------------------------------------------------
// Custom media.

void DrvResetCustomMedia(SettingsContext* context) {
  if (!context) return;
  // The in-use count is set to the unclamped maximum from item 1494.
  ItemSet(context, 1495, ItemGet(context, 1494, nullptr));
  // The slot table must end with a row whose slot is 0. Every row before it gets type 1, an empty
  // name and charset 0.
  for (const CustomMediaSlotRow* row = GetCustomMediaSlotTable(); row && row->slot; ++row) {
    ItemSet(context, row->typeItem, 1);
    ItemSetString(context, ItemFind(context, row->nameItem), u"");
    ItemSet(context, row->charsetItem, 0);
  }
}

int DrvSaveCustomMedia(HANDLE printer, SettingsContext* context) {
  if (!context) return 0;
  // Always writes the clamped maximum number of records, not the in-use count. For example, a
  // maximum of 16 stores 16 × 268 = 4288 bytes.
  WORD count = CustomMediaMax(context);
  const CustomMediaSlotRow* slots = GetCustomMediaSlotTable();
  CustomMediaEntry* records = nullptr;
  if (count > 0) {
    records = static_cast<CustomMediaEntry*>(MemAlloc(count * sizeof(CustomMediaEntry)));
    if (!records) return 0;
  }
  // Records are filled only while the slot table has rows, up to count.
  for (WORD n = 0; n < count && slots && slots[n].slot; ++n) {
    records[n].mediaType = static_cast<DWORD>(ItemGet(context, slots[n].typeItem, nullptr));
    records[n].charset = static_cast<DWORD>(ItemGet(context, slots[n].charsetItem, nullptr));
    ItemRecord* nameRow = ItemFind(context, slots[n].nameItem);
    const BYTE* name = nameRow ? ItemValuePtr(context, nameRow) : nullptr;
    if (name) {
      // The 257-byte field into the 260-byte record, ended inside it.
      UINT bytes = StorageSize(nameRow->storage);
      if (bytes > kCustomMediaNameBytes - 1) bytes = kCustomMediaNameBytes - 1;
      std::memcpy(records[n].name, name, bytes);
    }
  }
  // The in-use count is stored as 2 bytes. The result is 0 when either write fails, and the record
  // block is written only when count is above zero.
  WORD inUse = static_cast<WORD>(ItemGet(context, 1495, nullptr));
  int result = PrinterDataSetBinary(printer, &inUse, sizeof(inUse), u"CustomMediaDataNum");
  if (count > 0 && !PrinterDataSetBinary(printer, records, count * sizeof(CustomMediaEntry), u"CustomMediaData"))
    result = 0;
  MemFree(records);
  return result;
}

int DrvLoadCustomMedia(HANDLE printer, SettingsContext* context) {
  if (!context) return 0;
  // Resetting first means every early return leaves the slots at their defaults.
  DrvResetCustomMedia(context);
  WORD inUse = 0;
  if (!PrinterDataGetSized(printer, &inUse, sizeof(inUse), u"CustomMediaDataNum", nullptr) || inUse == 0) return 0;
  WORD count = CustomMediaMax(context);
  if (count == 0) return 0;
  auto* records = static_cast<CustomMediaEntry*>(MemAlloc(count * sizeof(CustomMediaEntry)));
  if (!records) return 0;
  if (!PrinterDataGetSized(printer, records, count * sizeof(CustomMediaEntry), u"CustomMediaData", nullptr)) {
    MemFree(records);
    return 0;
  }
  // The stored in-use count is kept as read. The loop below fills only the smallest of in-use, the
  // clamped maximum and the slot-table length.
  ItemSet(context, 1495, inUse);
  const CustomMediaSlotRow* slots = GetCustomMediaSlotTable();
  for (WORD n = 0; n < inUse && n < count && slots && slots[n].slot; ++n) {
    ItemSet(context, slots[n].typeItem, records[n].mediaType);
    ItemSet(context, slots[n].charsetItem, records[n].charset);
    // At most the record's 260 bytes, terminated here; the setter cuts the
    // text to the item at a character boundary.
    char name[kCustomMediaNameBytes + 1];
    std::memcpy(name, records[n].name, kCustomMediaNameBytes);
    name[kCustomMediaNameBytes] = 0;
    WCHAR wide[kCustomMediaNameBytes + 1];
    // The terminated 261-byte copy is converted into a 261-character buffer, so the wide text is
    // always terminated.
    AnsiToWide(wide, name, kCustomMediaNameBytes + 1);
    ItemSetString(context, ItemFind(context, slots[n].nameItem), wide);
  }
  MemFree(records);
  return 1;
}
