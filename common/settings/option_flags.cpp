// Print-notification probe and option flags.
#include "settings/option_flags.h"

#include <cstring>

#include "settings/build_switches.h"
#include "services/memory.h"
#include "settings/names.h"
#include "settings/paths.h"
#include "services/text_convert.h"
#include "settings/allowed_values.h"
#include "settings/item_access.h"
#include "zwin/loader.h"

namespace {

constexpr WORD kItemJobCompleteAvailable = 562;
constexpr WORD kItemJobErrorAvailable = 563;
constexpr WORD kItemJobCompleteOn = 530;
constexpr WORD kItemJobErrorOn = 531;
constexpr WORD kItemSortType = 119;
constexpr int kNotificationBufferBytes = 520;
constexpr int kPrinterNameBytes = 260;

constexpr DWORD kFeatureFlags[8] = {1, 0, 0, 0, 0, 0, 0, 0};

void SetAvailability(SettingsContext* context, DWORD flags) {
  // Bit 0 of the flags sets item 562 and bit 1 sets item 563: flags 2 gives 0 and 1, and flags 3
  // gives 1 and 1.
  ItemSet(context, kItemJobCompleteAvailable, flags & 1);
  ItemSet(context, kItemJobErrorAvailable, (flags >> 1) & 1);
}

}  // namespace

void PrintNotificationProbe(SettingsContext* context, int mode) {
  // One 520-byte buffer serves first as the wide library path and later as the ANSI printer name.
  WCHAR* path = static_cast<WCHAR*>(MemAlloc(kNotificationBufferBytes));
  HMODULE library = nullptr;
  if (path) {
    SystemDirPath(path, kNotificationBufferBytes / sizeof(WCHAR), u"zelmpninf.dll");
    if (path[0]) library = LoadLibraryW(path);
  }
  auto capability = reinterpret_cast<QMGetPrintNotificationCapabilityProc>(
      reinterpret_cast<void*>(library ? GetProcAddress(library, "QMGetPrintNotificationCapability") : nullptr));
  auto value = reinterpret_cast<QMGetPrintNotificationValueProc>(
      reinterpret_cast<void*>(library ? GetProcAddress(library, "QMGetPrintNotificationValue") : nullptr));
  // Both entry points must exist. Otherwise both availability items are cleared and the on-items
  // are left untouched.
  if (!capability || !value) {
    SetAvailability(context, 0);
  } else {
    // The buffer now carries the printer's name as ANSI text.
    char* name = reinterpret_cast<char*>(path);
    std::memset(name, 0, kNotificationBufferBytes);
    const WCHAR* printer = PrinterNameGet(context);
    WideToAnsi(name, printer ? printer : u"", kPrinterNameBytes);
    DWORD available = 0;
    // A nonzero capability answer counts as failure and clears availability.
    if (capability(name, &available) != 0) {
      SetAvailability(context, 0);
    } else {
      SetAvailability(context, available);
      DWORD on = 0;
      // The on-items are read only when the mode does not ask for availability alone and the value
      // call answers 0.
      if (!(mode & kPrintNotificationAvailabilityOnly) && value(&on) == 0) {
        ItemSet(context, kItemJobCompleteOn, on & 1);
        ItemSet(context, kItemJobErrorOn, (on >> 1) & 1);
      }
    }
  }
  // The library and the buffer are released on every path, including load failure.
  if (library) FreeLibrary(library);
  MemFree(path);
}

void SetBidiTrayItem(LONG, WORD item, ULONGLONG value, SettingsContext* context) { ItemSet(context, item, value); }

int IsGlobalOverrideOn() { return 0; }

int HasSortTypeChoice(SettingsContext* context) {
  int count = 0;
  // A first call counts the allowed sort types and a second one fetches them; the count call must
  // answer 1 and the fetch must answer 0.
  if (ItemGetAllowedValues(context, kItemSortType, 0, nullptr, &count) != 1 || count <= 0) return 0;
  LONG* values = static_cast<LONG*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(LONG)));
  if (!values) return 0;
  int fetched = 0;
  int result = 0;
  if (ItemGetAllowedValues(context, kItemSortType, count, values, &fetched) == 0 && fetched > 0)
    result = fetched > 1 || values[0] != 0 ? 1 : 0;
  MemFree(values);
  return result;
}

ULONGLONG GetCustomFuncItem(SettingsContext* context, WORD item) {
  // Only items 1462 to 1493 are read; any other item answers 0.
  if (item < 1462 || item > 1493) return 0;
  return ItemGet(context, item, nullptr);
}

int IsFeatureFlagOn(int flag) {
  if (flag < 1 || flag > 8) return 0;
  // Flags 1 to 8 index the table, in which only flag 1 is on.
  return kFeatureFlags[flag - 1] != 0 ? 1 : 0;
}

int IsFeatureBit15On() { return IsFeatureBitOn(15); }
