// DrvDeviceCapabilities and its helpers.
#include "entry/ui_exports.h"
#include "caps/device_caps.h"

#include <cstring>

#include "entry/entry_bracket.h"
#include "model/model_tables.h"
#include "services/memory.h"
#include "services/text_convert.h"
#include "settings/allowed_values.h"
#include "settings/build_switches.h"
#include "settings/capability_lists.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/names.h"
#include "settings/option_flags.h"
#include "settings/private_fields.h"
#include "settings/resource_libs.h"
#include "settings/spooler_query.h"
#include "settings/ui_messages.h"
#include "setup/user_setup.h"
#include "store/lock_data.h"
#include "zwin/printui.h"
#include "zwin/profile.h"

namespace {

// Passed as the flags of DmConvertFromInput when the caller's devmode is merged into a fresh
// context.
constexpr DWORD kMergeCaps = 0x1000008;
constexpr WORD kItemPaperSize = 8;         // dmPaperSize
constexpr WORD kItemDefaultSource = 13;    // dmDefaultSource
constexpr WORD kItemStapleType = 121;      // zdmStapleType
constexpr WORD kItemFrontFunc = 348;       // zdmFrontFunc
// The tray items are consecutive. Tray j's on-flag is kItemTrayField0 + j and its paper is
// kItemTray1Paper + j, so j = 3 reads items 10114 and 10178.
constexpr WORD kItemTrayField0 = 10111;    // zdmTrayField0 on
constexpr WORD kItemTray1Paper = 10175;    // zdmTray1Paper on
constexpr WORD kItemLock000 = 10418;       // zdmLock000InfoBit
constexpr WORD kItemLock001 = 10426;       // zdmLock001InfoBit
// Bits of the lock byte read from kItemLock000. The same byte serves both the N-up and the duplex
// answers.
constexpr BYTE kLockNupKind = 0x08;
constexpr BYTE kLockNupKindAll = 0x10;
constexpr BYTE kLockDuplex = 0x20;
// Bounds both the trays scanned and the distinct papers kept by CapsMediaReady.
constexpr int kMediaReadyMax = 32;
constexpr int kPersonalityChars = 32;
constexpr DWORD kPathChars = 260;

// True for the capabilities answered through a settings context built for this call. Every other
// one is answered from the template profile or the printer handle alone. DC_BINADJUST,
// DC_EMF_COMPLIANT and DC_DATATYPE_PRODUCED also take this path, although they end in kCapsFailed.
bool NeedsContext(WORD capability) {
  switch (capability) {
    case DC_FIELDS: case DC_PAPERS: case DC_PAPERSIZE: case DC_BINS: case DC_BINNAMES: case DC_ENUMRESOLUTIONS:
    case DC_TRUETYPE: case DC_PAPERNAMES: case DC_BINADJUST: case DC_EMF_COMPLIANT: case DC_DATATYPE_PRODUCED:
    case DC_COLLATE: case DC_MEDIAREADY: case DC_STAPLE:
      return true;
    default:
      return false;
  }
}

// A negative count wraps, so -1 becomes 0xFFFFFFFF.
DWORD AsAnswer(int value) { return static_cast<DWORD>(value); }

// The answer of a context-backed capability once the context is ready.
DWORD AnswerWithContext(SettingsContext* context, WORD capability, void* output) {
  switch (capability) {
    case DC_FIELDS:
      // Reads dmFields of the DEVMODEW at the start of itemAreas, so the answer follows the
      // devmode already merged into the context.
      return reinterpret_cast<const DEVMODEW*>(context->itemAreas)->dmFields;
    case DC_PAPERS:
      return AsAnswer(CapsGetPapers(context, static_cast<WORD*>(output), kItemPaperSize));
    case DC_PAPERSIZE:
      return AsAnswer(CapsGetPaperSizes(context, static_cast<LONG*>(output), kItemPaperSize));
    case DC_BINS:
      return AsAnswer(CapsGetBins(context, static_cast<WORD*>(output), kItemDefaultSource));
    case DC_BINNAMES:
      return AsAnswer(CapsGetBinNames(context, static_cast<WCHAR*>(output), kBinNameChars, kItemDefaultSource));
    case DC_ENUMRESOLUTIONS:
      return AsAnswer(CapsEnumResolutionPairs(context, static_cast<LONG*>(output)));
    case DC_TRUETYPE:
      // Bit 0 of the front-func item decides whether DCTT_SUBDEV is reported along with
      // DCTT_BITMAP.
      return (ItemGet(context, kItemFrontFunc, nullptr) & 1) ? (DCTT_BITMAP | DCTT_SUBDEV) : DCTT_BITMAP;
    case DC_PAPERNAMES:
      return AsAnswer(CapsGetPaperNames(context, static_cast<WCHAR*>(output), kPaperNameChars, kItemPaperSize));
    case DC_COLLATE:
      return HasSortTypeChoice(context) ? 1 : 0;
    case DC_MEDIAREADY:
      return CapsMediaReady(context, static_cast<WCHAR*>(output));
    case DC_STAPLE:
      return ItemHasAllowedValues(context, kItemStapleType) ? 1 : 0;
    default:  // DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED
      return kCapsFailed;
  }
}

}  // namespace

// Returns 1 once the printer's stored default devmode is copied into copy, and 0 otherwise,
// leaving copy untouched. The printer info block is freed on every path.
int GetPrinterDefaultDevmodeCopy(HANDLE printer, DriverDevmode* copy) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2));
  int copied = 0;
  // The stored block is anyone's to write: only the driver's own block at
  // the driver's size is taken, and only its own bytes.
  if (info && info->pDevMode && DmIsOwnDevmode(info->pDevMode)) {
    const DEVMODEW* stored = info->pDevMode;
    DWORD size = static_cast<DWORD>(stored->dmSize) + stored->dmDriverExtra;
    // The block must match both the driver's total size and sizeof(DriverDevmode), so memcpy
    // writes exactly the size of copy.
    if (size == GetTotalDevmodeSize() && size == sizeof(DriverDevmode)) {
      std::memcpy(copy, stored, size);
      // Runs on the copy, not on the stored block, once the bytes are in place.
      DmWriteAreaOffsets(copy);
      copied = 1;
    }
  }
  MemFree(info);
  return copied;
}

// Answers 1 when the printer data "Duplex" holds a nonzero DWORD. Otherwise, with capability 2 on,
// a set duplex lock bit also answers 1. A missing value or one of another size fails.
DWORD CapsDuplex(HANDLE printer) {
  DWORD value = 0;
  DWORD type = 0;
  DWORD needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"Duplex"), &type, reinterpret_cast<LPBYTE>(&value), sizeof(value),
                      &needed) != ERROR_SUCCESS || needed != sizeof(value))
    return kCapsFailed;
  if (value != 0) return 1;
  BYTE lock = 0;
  // The lock byte is read only when capability 2 is on, and a failed read gives 0.
  if (IsCapabilityOn(nullptr, 2) && DrvReadLockBitsByte(printer, &lock, kItemLock000) && (lock & kLockDuplex)) return 1;
  return 0;
}

// Reads the integer key PPM from the section named after the driver, in the driver's ini file. Any
// failure along the way answers 0, which is the profile default.
DWORD CapsPrintRatePpm(HANDLE printer) {
  auto* driverName = static_cast<WCHAR*>(MemAlloc(kPathChars * sizeof(WCHAR)));
  auto* iniPath = static_cast<WCHAR*>(MemAlloc(kPathChars * sizeof(WCHAR)));
  DWORD rate = 0;
  if (driverName && iniPath) {
    driverName[0] = 0;
    iniPath[0] = 0;
    if (DriverNameGetByHandle(printer, driverName) && DriverIniPathByHandle(printer, iniPath))
      rate = GetPrivateProfileIntW(driverName, u"PPM", 0, iniPath);
  }
  // Both buffers are freed on every path, whichever allocation failed.
  MemFree(driverName);
  MemFree(iniPath);
  return rate;
}

DWORD CapsColorDevice(HANDLE printer) {
  DriverDevmode copy;
  if (!GetPrinterDefaultDevmodeCopy(printer, &copy)) return kCapsFailed;
  BYTE lock = 0;
  // The result is ignored. If the read fails, lock stays 0 and only the devmode copy decides.
  DrvReadLockBitsByte(printer, &lock, kItemLock001);
  return CapsIsColorDevice(lock, &copy) ? 1 : 0;
}

// Unlocked, the answer lists every table row's pages per sheet and returns the row count, also
// when output is null, as a size query.
DWORD CapsNup(HANDLE printer, BYTE lockByte, DWORD* output) {
  DWORD rows = 0;
  const NupRow* table = GetNupTable(&rows);
  // Locked means capability 2 is on, the kind bit is set and the all-kinds bit is clear.
  if (!IsCapabilityOn(nullptr, 2) || !(lockByte & kLockNupKind) || (lockByte & kLockNupKindAll)) {
    if (output)
      for (DWORD i = 0; i < rows; ++i) output[i] = table[i].pagesPerSheet;
    return rows;
  }
  // The N-up kind is locked: one page per sheet and the locked kind.
  if (!output) return 2;
  DriverDevmode copy;
  // Without a stored default devmode nothing is written and 0 is returned.
  if (!GetPrinterDefaultDevmodeCopy(printer, &copy)) return 0;
  DWORD kind = DmGetNupPosterKind(&copy);
  DWORD written = 0;
  for (DWORD i = 0; i < rows; ++i)
    if (table[i].index == 0 || table[i].index == kind) output[written++] = table[i].pagesPerSheet;
  // What was written, which is 1 when the locked kind is 0 or has no row.
  return written;
}

// Collects the distinct nonzero papers of the enabled trays in tray order and returns their count.
// Each name takes kPaperNameChars wide characters of output. For example, trays 0 and 2 on with
// paper 9 and tray 5 on with paper 1 give a count of 2 and the names of 9, then 1.
DWORD CapsMediaReady(SettingsContext* context, WCHAR* output) {
  WORD papers[kMediaReadyMax];
  ULONGLONG uiValues[kMediaReadyMax];
  int count = 0;
  for (WORD j = 0; j < kMediaReadyMax; ++j) {
    if (static_cast<WORD>(ItemGet(context, static_cast<WORD>(kItemTrayField0 + j), nullptr)) == 0) continue;
    WORD paperItem = static_cast<WORD>(kItemTray1Paper + j);
    WORD paper = static_cast<WORD>(ItemGet(context, paperItem, nullptr));
    if (paper == 0) continue;
    bool listed = false;
    for (int k = 0; k < count; ++k) listed = listed || papers[k] == paper;
    // A paper already listed is skipped, so a paper held by several trays counts once.
    if (listed || count == kMediaReadyMax) continue;
    papers[count] = paper;
    // The paper's UI value is kept here, as the string id that is loaded later.
    uiValues[count] = ItemGetUi(context, paperItem, nullptr);
    ++count;
  }
  if (output) {
    for (int k = 0; k < count; ++k) {
      WCHAR* field = output + static_cast<size_t>(k) * kPaperNameChars;
      // The field is zeroed first, so a free size whose index is out of range leaves an empty
      // name.
      std::memset(field, 0, kPaperNameChars * sizeof(WCHAR));
      if (FreeSizeIsPaper(papers[k])) {
        FreeSizeListLoadOnce(context);
        int index = FreeSizeIndexFromPaper(papers[k], context);
        if (index >= 0 && index < kFreeSizeEntryCount) {
          // One byte longer than the entry's fixed-width name and zeroed, so a name that fills its
          // field still ends in a terminator.
          char name[sizeof(FreeSizeEntry::name) + 1] = {};
          std::memcpy(name, context->workArea->freeSizes[index].name, sizeof(FreeSizeEntry::name));
          AnsiToWide(field, name, kPaperNameChars);
        }
      } else {
        DrvLoadString(context, static_cast<UINT>(uiValues[k]), field, kPaperNameChars, TRUE);
      }
    }
  }
  return static_cast<DWORD>(count);
}

// Builds a context only when printer info exists and either the printer name changed or the user
// setup check returns 1. In every other case the answer is kCapsFailed.
DWORD DeviceCapsWithContext(HANDLE printer, WORD capability, void* output, const DEVMODEW* devmode) {
  EntryBracket bracket;
  EntryBracketOpen(&bracket, printer, -1);
  DWORD answer = kCapsFailed;
  SettingsContext* context = nullptr;
  if (bracket.printerInfo &&
      (IsPrinterNameChanged(printer, bracket.printerInfo) ||
       DrvCheckUserSetup(printer, 0, bracket.printerInfo, bracket.driverInfo) == 1)) {
    context = SettingsContextCreateWithInfo(printer, printer, CTXK_DEVCAPS, bracket.printerInfo, bracket.driverInfo);
    bool merged = context && context->itemAreas;
    // DC_TRUETYPE and DC_DATATYPE_PRODUCED skip merging the caller's devmode. The others need the
    // conversion to succeed before they are answered.
    if (merged && capability != DC_TRUETYPE && capability != DC_DATATYPE_PRODUCED)
      merged = DmConvertFromInput(context, devmode, kMergeCaps) != 0;
    if (merged) answer = AnswerWithContext(context, capability, output);
  }
  // The bracket is closed before the context is destroyed.
  EntryBracketClose(&bracket);
  if (context) SettingsContextDestroy(context, CTX_PARK_CACHE_A);
  return answer;
}

namespace {

DWORD DeviceCapabilitiesBody(HANDLE printer, DWORD capabilityArgument, void* output, DEVMODEW* devmode) {
  // Only the low 16 bits name the capability, so 0x10005 asks for 5.
  const WORD capability = static_cast<WORD>(capabilityArgument & 0xFFFF);
  if (NeedsContext(capability)) return DeviceCapsWithContext(printer, capability, output, devmode);
  const ModelProfile* profile = GetTemplateContext()->profile;
  switch (capability) {
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
      return CapsGetExtentDefault(nullptr, nullptr, capability);
    case DC_DUPLEX:
      return CapsDuplex(printer);
    case DC_SIZE:
      return GetPublicDevmodeSize();
    case DC_EXTRA:
      return GetPrivateDevmodeSize();
    case DC_VERSION:
      return static_cast<DWORD>(profile->specVersion);
    case DC_DRIVER:
      return static_cast<DWORD>(profile->driverVersion);
    case DC_FILEDEPENDENCIES:
      return 0;
    case DC_ORIENTATION:
      return static_cast<DWORD>(CapsGetOrientation(nullptr));
    case DC_COPIES:
      return static_cast<DWORD>(profile->maxCopies);
    case DC_PERSONALITY:
      if (output) {
        std::memset(output, 0, kPersonalityChars * sizeof(WCHAR));
        // Four wide characters go into a 32-character buffer that was zeroed first, so the name
        // ends in zeros.
        std::memcpy(output, u"ZELM", 4 * sizeof(WCHAR));
      }
      return 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
      return CapsPrintRatePpm(printer);
    case DC_PRINTRATEUNIT:
      return PRINTRATEUNIT_PPM;
    case DC_COLORDEVICE:
      return CapsColorDevice(printer);
    case DC_NUP: {
      BYTE lock = 0;
      DrvReadLockBitsByte(printer, &lock, kItemLock000);
      return CapsNup(printer, lock, static_cast<DWORD*>(output));
    }
    default:  // 0, DC_MANUFACTURER, DC_MODEL, DC_PRINTERMEM, 34 and above
      return kCapsFailed;
  }
}

}  // namespace

// Applications ask capabilities without a user: no UI may show.
ZELMUI_API DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR, DWORD capabilityArgument, void* output,
                                       DEVMODEW* devmode) {
  // Enter and Leave bracket the whole body. The body returns its value without leaving this
  // function, so the pair always matches.
  UiSilenceEnter();
  const DWORD answer = DeviceCapabilitiesBody(printer, capabilityArgument, output, devmode);
  UiSilenceLeave();
  return answer;
}
