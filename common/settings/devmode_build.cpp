// Device mode build, merge and conversion: the default device mode of a new
// context, the merge of a caller's device mode, versions and the model's
// conversion script, and the size conversions of DrvConvertDevMode.
#include "settings/devmode_build.h"

#include <algorithm>
#include <cstring>

#include "settings/cond_eval.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "settings/settings_hooks.h"
#include "settings/build_switches.h"
#include "settings/driver_values.h"
#include "settings/language.h"
#include "services/memory.h"
#include "settings/os_checks.h"
#include "settings/spooler_query.h"
#include "settings/allowed_values.h"
#include "settings/common_block.h"
#include "settings/context.h"
#include "settings/devmode_public.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/paper_geometry.h"
#include "settings/private_fields.h"
#include "settings/value_checks.h"
#include "zelm/library_kind.h"
#include "zwin/errors.h"

namespace {

// Capability number that gates all lock handling here: restoring the locked print method, applying
// lock values in the merge, and skipping locked items when defaults are set.
constexpr WORD kCapabilityLocks = 2;
// Header of the short public layout: DmSpecVersionFromSize maps size 188 to kSpecVersion351, and
// CDM_CONVERT351 writes these three values into the output before converting.
constexpr WORD kSpecVersion351 = 0x0320;
constexpr WORD kDriverVersion351 = 0x0350;
constexpr DWORD kPublicSize351 = 188;
// Passed whole to up::JcFetchValues when a prompting merge runs in the UI library.
constexpr DWORD kJobInfoFetchMask = 0x389F;
// Module events: after lock values are applied on a printer connection, 60 is sent and then 59.
// Event 52 ends every completed merge and carries the merge flags.
constexpr UINT kEventLockForced = 60;
constexpr UINT kEventLockForcedAfter = 59;
constexpr UINT kEventMergeDone = 52;
constexpr DWORD kSupportBitsMask = 0x3;  // items 562 and 563 at byte 1020

// The item areas begin with the driver's device mode, so the whole block is read as one
// DriverDevmode. Callers check itemAreas before using it.
DriverDevmode* Current(SettingsContext* context) { return reinterpret_cast<DriverDevmode*>(context->itemAreas); }

// Takes the low 32 bits of ItemGet's value and reads them as signed, so 0xFFFFFFFF becomes -1.
LONG GetNumber(SettingsContext* context, WORD item) {
  return static_cast<LONG>(static_cast<ULONG>(ItemGet(context, item, nullptr)));
}

void SetNumber(SettingsContext* context, WORD item, LONG value) {
  ItemSet(context, item, static_cast<ULONG>(value));
}

bool IsLibrary(int kind) { return g_zelmLibraryKind == kind; }

// The values of the current device mode that belong to the running process,
// not to the device mode that comes in.
struct ProcessOwnedValues {
  BYTE defaultSettings, osGeneration, defaultRst, installUserCode, bidiActive, noPermission;
  BYTE connection, deviceSheet, terminalServer, admin, bidiFunc;
  BYTE lockPrnMethod;
  DWORD frontFunc;
  DWORD supportBits;
};

void SaveProcessOwned(const DriverDevmode* dm, ProcessOwnedValues* v) {
  v->defaultSettings = dm->state.defaultSettings;
  v->osGeneration = dm->state.osGeneration;
  v->defaultRst = dm->state.defaultRst;
  v->installUserCode = dm->state.installUserCode;
  v->bidiActive = dm->state.bidiActive;
  v->noPermission = dm->state.noPermission;
  v->connection = dm->state.connection;
  v->deviceSheet = dm->state.deviceSheet;
  v->terminalServer = dm->state.terminalServer;
  v->admin = dm->state.admin;
  v->bidiFunc = dm->state.bidiFunc;
  v->lockPrnMethod = DmGetLockPrnMethod(dm);
  v->frontFunc = DmGetFrontFunc(dm);
  v->supportBits = DmGetSupportFunc(dm) & kSupportBitsMask;
}

// The state bytes and the front function are always written back. The locked print method is
// written back only under the lock rule below. The two support bits are written back only with
// kMergeKeepSupportBits; otherwise the incoming values stay.
void RestoreProcessOwned(SettingsContext* context, DriverDevmode* dm, const ProcessOwnedValues& v, DWORD flags) {
  dm->state.defaultSettings = v.defaultSettings;
  dm->state.osGeneration = v.osGeneration;
  dm->state.defaultRst = v.defaultRst;
  dm->state.installUserCode = v.installUserCode;
  dm->state.bidiActive = v.bidiActive;
  dm->state.noPermission = v.noPermission;
  dm->state.connection = v.connection;
  dm->state.deviceSheet = v.deviceSheet;
  dm->state.terminalServer = v.terminalServer;
  dm->state.admin = v.admin;
  dm->state.bidiFunc = v.bidiFunc;
  // The printer's locked print method wins unless the job decides it itself.
  if (IsCapabilityOn(context, kCapabilityLocks) && ItemGet(context, 10424, nullptr) != 0 &&
      ItemGet(context, 561, nullptr) == 0 && (flags & kMergeKeepLockedMethod) == 0) {
    DmSetLockPrnMethod(dm, v.lockPrnMethod);
  }
  DmSetFrontFunc(dm, v.frontFunc);
  if (flags & kMergeKeepSupportBits) {
    DmSetSupportFuncBit0(dm, v.supportBits & 1u);
    DmSetSupportFuncBit1(dm, (v.supportBits >> 1) & 1u);
  }
}

// Step 4: the incoming copy from the caller's device mode; the class of its
// private part (0 own, 1 older own version, 2 foreign).
int TakeInput(const DEVMODEW* input, DriverDevmode* copy) {
  auto* dm = reinterpret_cast<DEVMODEW*>(copy);
  ConvertInputDevmode(input, dm);
  // Area offsets that came with a partial private part would move every item.
  DmWriteAreaOffsets(copy);
  // An own-model block with a readable version yields 0 or 1 from DevmodeVersionCheck, or 2. The
  // merge treats 2 like a foreign block.
  if (DmIsOwnDevmode(dm)) return 0;
  if (DmIsOwnModelDevmode(dm)) return DevmodeVersionCheck(dm);
  return 2;
}

// Step 20 without a common block or a prompt: the custom size of the paper
// code into the source items, and the output geometry.
void RefreshCustomSizeAndOutput(SettingsContext* context, DriverDevmode* current) {
  LONG paper = current->pub.dmPaperSize;
  if (IsCustomPaperCode(paper, context)) {
    FreeSizeListLoadOnce(context);
    int index = FreeSizeIndexFromPaper(paper, context);
    // Codes 256 and 448 first fill their free-size entry from the user paper; other custom codes
    // use the stored entry as it is.
    if (paper == 256 || paper == 448) FreeSizeEntryFromUserPaper(context, paper, index);
    FreeSizeEntryToSourceItems(context, index);
  }
  // The output geometry is set from item 46 whatever the paper code is.
  SetDstPaperGeometry(GetNumber(context, 46), 46, context, current);
}

// Copies the public part: at most the smaller dmSize, the destination keeping
// its own sizes and driver version.
int CopyPublicPart(const DEVMODEW* source, DEVMODEW* destination) {
  WORD driverVersion = destination->dmDriverVersion;
  WORD size = destination->dmSize;
  WORD extra = destination->dmDriverExtra;
  DWORD count = std::min<DWORD>(size, source->dmSize);
  std::memmove(destination, source, count);
  destination->dmDriverVersion = driverVersion;
  destination->dmSize = size;
  destination->dmDriverExtra = extra;
  destination->dmSpecVersion = DmSpecVersionFromSize(destination);
  return static_cast<int>(count);
}

// Each private part starts right after that block's own dmSize, so blocks with different public
// sizes still line up their private bytes. The count is the smaller of the two dmDriverExtra
// values.
int CopyPrivatePart(const DEVMODEW* source, DEVMODEW* destination) {
  DWORD count = std::min<DWORD>(destination->dmDriverExtra, source->dmDriverExtra);
  std::memmove(reinterpret_cast<BYTE*>(destination) + destination->dmSize,
               reinterpret_cast<const BYTE*>(source) + source->dmSize, count);
  // The area words lie at fixed offsets of this driver's layout only.
  if (count == GetPrivateDevmodeSize() && destination->dmSize == GetPublicDevmodeSize())
    DmWriteAreaOffsets(destination);
  return static_cast<int>(count);
}

// A null block, or one whose dmSize is below kDevmodeHeaderBytes, is never read further.
bool IsReadable(const DEVMODEW* devmode) { return devmode && devmode->dmSize >= kDevmodeHeaderBytes; }

}  // namespace

// ---------------------------------------------------------------------------
// The merge.

int DmConvertFromInput(SettingsContext* context, const DEVMODEW* input, DWORD flags) {
  // With no entry flag there is nothing to merge, and the call reports success.
  if ((flags & kMergeEntryMask) == 0) return 1;
  if (!context || !context->itemAreas || !context->workArea) return 0;
  ContextWorkArea* work = context->workArea;
  work->mergeFlags = flags;
  // Item 1010 records whether the merge prompts, except when a file is being restored.
  if ((flags & kMergeRestoreFile) == 0) SetNumber(context, 1010, (flags & kMergePrompt) ? 1 : 0);

  DriverDevmode* current = Current(context);
  // The copy starts as the current block, so any part the input does not supply keeps its current
  // values.
  auto* copy = static_cast<DriverDevmode*>(MemAlloc(sizeof(DriverDevmode)));
  if (!copy) return 0;
  std::memcpy(copy, current, sizeof(DriverDevmode));

  // A device mode too short to hold its own sizes is no input.
  bool privateTaken = false;
  if (IsReadable(input)) {
    int kind = TakeInput(input, copy);
    privateTaken = kind == 0 || kind == 1;
    // The conversion script works through the context's items, so the blocks are swapped. Saved
    // keeps the current block, current takes the incoming copy, and the script converts it in
    // place. The result goes back into the copy, and current is restored.
    if (kind == 1) {
      auto* saved = static_cast<DriverDevmode*>(MemAlloc(sizeof(DriverDevmode)));
      if (!saved) {
        MemFree(copy);
        return 0;
      }
      // The script runs on the incoming settings with the context's own
      // areas 2 and 3.
      std::memcpy(saved, current, sizeof(DriverDevmode));
      std::memcpy(current, copy, sizeof(DriverDevmode));
      DevmodeConvertToModel(reinterpret_cast<DEVMODEW*>(current), context);
      std::memcpy(copy, current, sizeof(DriverDevmode));
      std::memcpy(current, saved, sizeof(DriverDevmode));
      MemFree(saved);
    } else if (kind != 0) {
      std::memcpy(reinterpret_cast<BYTE*>(copy) + kPublicDevmodeSize,
                  reinterpret_cast<const BYTE*>(current) + kPublicDevmodeSize, kPrivateDevmodeSize);
    }
  }

  if (IsLibrary(ZELM_LIBRARY_UI)) {
    CommonBlockApply(context, copy);
    // CommonBlockApply reports through the work area's merge flags. Copying the bit into the local
    // flags lets RestoreProcessOwned and event 52 see it.
    if (work->mergeFlags & kMergeCommonBlockApplied) flags |= kMergeCommonBlockApplied;
  }

  // The process-owned values must be saved before the copy's private part replaces the current
  // one, and restored right after it.
  ProcessOwnedValues owned{};
  SaveProcessOwned(current, &owned);
  std::memcpy(reinterpret_cast<BYTE*>(current) + kPublicDevmodeSize,
              reinterpret_cast<const BYTE*>(copy) + kPublicDevmodeSize, kPrivateDevmodeSize);
  // Whatever the private part said, the block's own layout stands.
  DmWriteAreaOffsets(current);
  RestoreProcessOwned(context, current, owned, flags);

  // Bit 0x2000 of the quality function follows the model default of item 166 both ways. Bit 0x80
  // of the hidden function is set when item 1463 has a default, but this merge never clears it.
  WORD quality = DmGetQualityFunc(current);
  if (MdlGetDefaultValue(166, context) != 0) quality = static_cast<WORD>(quality | 0x2000);
  else quality = static_cast<WORD>(quality & ~0x2000);
  DmSetQualityFunc(current, quality);
  if (MdlGetDefaultValue(1463, context) != 0) DmSetHiddenFunc(current, DmGetHiddenFunc(current) | 0x80u);

  // For an image-form job with item 1159 set, items 55, 46 and 383 are forced to fixed values.
  if ((flags & kMergeImageFormJob) && GetNumber(context, 1159) != 0) {
    SetNumber(context, 55, 0);
    SetNumber(context, 46, 1024);
    SetNumber(context, 383, 0);
  }
  // Lock values are applied only when the lock capability is on and a lock flag is set. The events
  // after them go out only on a printer connection.
  if (IsCapabilityOn(context, kCapabilityLocks) && (flags & kMergeLockMask)) {
    up::DrvApplyLockValues(context->printerHandle, context);
    if (IsPrinterConnection(context)) {
      up::UcfNotifyModules(context, kEventLockForced, nullptr);
      up::UcfNotifyModules(context, kEventLockForcedAfter, nullptr);
    }
  }
  // The public fields of the incoming copy are used here and again in DmApplyPublicToItems, so the
  // copy stays allocated until the merge ends.
  DmMergePublicFields(current, copy, context);
  if (!IsLibrary(ZELM_LIBRARY_GRAPHICS)) {
    // Outside the graphics library, the two companion-tool bytes are refreshed from what is
    // installed, whatever the input said.
    current->state.jobBinder = static_cast<BYTE>(IsCompanionToolInstalled(kCompanionJobBinder, context));
    current->state.preview = static_cast<BYTE>(IsCompanionToolInstalled(kCompanionPreview, context));
  }
  if (IsLibrary(ZELM_LIBRARY_UI) && (flags & kMergePrompt)) up::JcFetchValues(context, kJobInfoFetchMask);
  if ((flags & kMergeRestoreFile) == 0 && (flags & kMergeLockMask))
    up::DrvLoadAreaItems(context->printerHandle, context, 1, 0);
  DmApplyPublicToItems(current, copy, context);
  up::UcfNotifyModules(context, kEventMergeDone, &flags);
  SetNumber(context, 193, 1);
  SetNumber(context, 989, 0);
  if (flags & kMergeRulesMask) RuleRunAllItemActions(context);
  // A merge that applied a common block or prompts gets the full derived-field refresh; any other
  // merge refreshes only the custom size and the output geometry.
  if (work->mergeFlags & (kMergeCommonBlockApplied | kMergePrompt)) {
    DmRefreshDerivedFields(current, context, 2);
  } else {
    RefreshCustomSizeAndOutput(context, current);
  }
  // The paper geometry is checked only when the private part came from the input, that is for
  // kinds 0 and 1.
  if (privateTaken) CheckIncomingPaperGeometry(current, context);
  MemFree(copy);
  return 1;
}

// ---------------------------------------------------------------------------
// Defaults.

ItemAreas* DmCreateDefault(SettingsContext* context, int kind) {
  // The new block is made the context's areas for a while, so the item helpers write into it. The
  // previous areas are put back before returning, and the caller owns the new block. Kind 3, or a
  // printer default device mode that cannot be taken, leads to the model defaults. Those are then
  // replaced by the printer's stored block when it is this driver's own.
  if (!context) return nullptr;
  auto* areas = static_cast<ItemAreas*>(MemAlloc(sizeof(ItemAreas)));
  if (!areas) return nullptr;
  ItemAreas* previous = context->itemAreas;
  context->itemAreas = areas;
  if (kind != 3 && TakePrinterDefaultDevmode(context)) {
    DmWriteAreaOffsets(areas);
    if (!IsLibrary(ZELM_LIBRARY_GRAPHICS)) DmWorkItemsFromModelDefaults(context);
    // Only kind 1 refreshes the derived items from the block it just took.
    if (kind == 1) DmRefreshDerivedItems(Current(context), context, 1);
  } else {
    DmResetToDefaults(context);
    DmTakePrinterDevmodeIfOwn(context);
  }
  context->itemAreas = previous;
  return areas;
}

// Items come first, then the public fields from the model, then the private defaults. The balance
// and media type after them are derived from the values just set.
void DmResetToDefaults(SettingsContext* context) {
  if (!context || !context->itemAreas) return;
  DmItemsFromModelDefaults(context);
  DmSetDriverVersionItem(context);
  DmPublicFieldsFromModel(Current(context), 1, context);
  DmFinishPrivateDefaults(Current(context), context);
  // What every merge derives from these fields is derived here as well, so
  // a sheet closed without a change hands back the defaults it was given.
  ApplyBalanceMacroDefault(GetNumber(context, 14), context);
  SetPublicMediaType(Current(context), context);
  DmInitStateFlags(context);
  // In this path, items 169 and 170 end with the printer's help language. DmItemsFromModelDefaults
  // had set them from the driver's help language outside the graphics library.
  int language = PrinterHelpLanguageIndex(context);
  SetNumber(context, 169, language);
  SetNumber(context, 170, language);
}

// Writes each item row's model default, with these exceptions: item 37 is stored as its default
// minus 119, the indexed list and pointer items are skipped, and in the exclusion library with
// locks on, items whose lock bit item is set keep their value. The language, font and charset
// items are set after the loop.
void DmItemsFromModelDefaults(SettingsContext* context) {
  if (!context || !context->itemAreas || !context->items) return;
  DmWriteHeader(context->itemAreas, context);
  bool keepLocked = IsLibrary(ZELM_LIBRARY_EXCLUSION) && IsCapabilityOn(context, kCapabilityLocks);
  int count = static_cast<int>(context->items->count);
  for (int i = 0; i < count; ++i) {
    const ItemRecord& row = context->items->rows[i];
    WORD item = static_cast<WORD>(row.itemNumber);
    if (item == 37) {
      // Example: a model default of 120 for item 37 stores 1.
      ItemSetUi(context, item, static_cast<ULONG>(MdlGetDefaultValue(item, context) - 119));
      continue;
    }
    // The font tables and the list pointers are owned by the item store.
    if (IsValueInIndexedList(2, item) || ItemIsPointerItem(item)) continue;
    if (keepLocked) {
      bool locked = false;
      // The whole lock map is scanned with no early exit. A lockedItem of 0 marks a row without a
      // locked item and never matches.
      for (const LockMapRow& lock : g_lockMapRows) {
        if (lock.lockedItem != 0 && lock.lockedItem == item && ItemGet(context, lock.lockBitItem, nullptr) != 0)
          locked = true;
      }
      if (locked) continue;
    }
    ItemSetUiOrText(context, item, static_cast<ULONG>(MdlGetDefaultValue(item, context)));
  }
  int language = IsLibrary(ZELM_LIBRARY_GRAPHICS) ? PrinterHelpLanguageIndex(context) : DriverHelpLanguageIndex(context);
  SetNumber(context, 169, language);
  SetNumber(context, 170, language);
  WCHAR font[kUiFontNameChars] = {};
  GetDefaultUiFontName(context, font);
  ItemSetString(context, ItemFind(context, 115), font);
  ItemSetString(context, ItemFind(context, 525), font);
  SetItemToAnsiCharset(context, 613);
  SetItemToAnsiCharset(context, 614);
  LoadDriverId(context);
  SetItemToAnsiCharset(context, 686);
}

void DmWorkItemsFromModelDefaults(SettingsContext* context) {
  if (!context || !context->itemAreas || !context->items) return;
  int count = static_cast<int>(context->items->count);
  // Rows start at index 722, and only rows stored in area 3 are written, pointer items excepted. A
  // table of 722 rows or fewer writes nothing.
  for (int i = 722; i < count; ++i) {
    const ItemRecord& row = context->items->rows[i];
    if (StorageArea(row.storage) != 3) continue;
    WORD item = static_cast<WORD>(row.itemNumber);
    if (ItemIsPointerItem(item)) continue;
    ItemSetUiOrText(context, item, static_cast<ULONG>(MdlGetDefaultValue(item, context)));
  }
  DmSetDriverVersionItem(context);
}

void DmSetDriverVersionItem(SettingsContext* context) {
  if (!context || !context->profile) return;
  const WCHAR* text = context->profile->driverVersionText;
  // A profile without version text sets item 1250 to the empty string.
  ItemSetString(context, ItemFind(context, 1250), text ? text : u"");
}

void DmTakePrinterDevmodeIfOwn(SettingsContext* context) {
  if (!context || !context->itemAreas) return;
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(context->printerHandle, 2));
  const DEVMODEW* stored = info ? info->pDevMode : nullptr;
  DriverDevmode* current = Current(context);
  // The stored block is taken only when its sizes and driver version are nonzero and equal to the
  // current block's, the current block is exactly kDriverDevmodeSize, and the data is this
  // driver's own. Otherwise the defaults stay.
  if (stored && stored->dmSize != 0 && stored->dmDriverExtra != 0 && stored->dmDriverVersion != 0 &&
      stored->dmSize == current->pub.dmSize && stored->dmDriverExtra == current->pub.dmDriverExtra &&
      stored->dmDriverVersion == current->pub.dmDriverVersion &&
      current->pub.dmSize + current->pub.dmDriverExtra == kDriverDevmodeSize && DmIsOwnDevmode(stored)) {
    std::memcpy(current, stored, kDriverDevmodeSize);
    // Stored data never decides where the areas lie.
    DmWriteAreaOffsets(current);
  }
  MemFree(info);
}

void DmInitStateFlags(SettingsContext* context) {
  if (!context || !context->itemAreas) return;
  DmStateFlags& s = Current(context)->state;
  s.defaultSettings = 1;
  // osGeneration is 2 on Windows 2000 or later and 1 before it; the other flags come from the
  // printer, the user and items 36 and 10002.
  s.osGeneration = IsWindows2000OrLater() ? 2 : 1;
  s.terminalServer = static_cast<BYTE>(IsTerminalServerCached(context->printerHandle));
  s.admin = static_cast<BYTE>(IsUserAdminChecked(context));
  s.defaultRst = 1;
  s.installUserCode = 0;
  s.bidiActive = 0;
  s.noPermission = 0;
  s.uiModeChange = ItemGet(context, 36, nullptr) != 0 ? 1 : 0;
  s.bidiAttribute = static_cast<BYTE>(IsPrinterBidiEnabled(context));
  s.connection = static_cast<BYTE>(IsPrinterConnection(context));
  s.logCodeUse = ItemGet(context, 10002, nullptr) != 0 ? 1 : 0;
  s.providerUserCode = 0;
  s.jobBinder = static_cast<BYTE>(IsCompanionToolInstalled(kCompanionJobBinder, context));
  s.preview = static_cast<BYTE>(IsCompanionToolInstalled(kCompanionPreview, context));
  s.deviceSheet = 0;
  s.providerUserCode2 = 0;
}

void ItemSetToModelDefault(SettingsContext* context, ItemRecord* record) {
  if (!context || !record) return;
  WORD item = static_cast<WORD>(record->itemNumber);
  // Writes through the given record instead of looking the item up by number.
  ItemValueWriteUi(context, record, static_cast<ULONG>(MdlGetDefaultValue(item, context)));
}

// ---------------------------------------------------------------------------
// Versions.

int DevmodeVersionCompare(DWORD a, DWORD b) {
  // The hundreds act as a major part. The result is 1 only when both majors match, the major is 3
  // or above, and a's remainder is smaller. It is 0 when a is the same or newer, and 2 when both
  // majors are below 3 or a's major is older. Examples: 305 against 310 gives 1, 310 against 305
  // gives 0, 290 against 310 gives 2, and 410 against 310 gives 0.
  DWORD majorA = a / 100;
  DWORD majorB = b / 100;
  if (majorA < 3 && majorB < 3) return 2;
  if (majorA == majorB) return (a % 100) < (b % 100) ? 1 : 0;
  return majorA > majorB ? 0 : 2;
}

int DevmodeVersionCheck(const DEVMODEW* devmode) {
  // Returns -1 for null and 2 when the private part is too short or no template profile exists.
  // Otherwise the block's version is compared with the template profile's.
  if (!devmode) return -1;
  // The version lies 137 bytes into the private part: a shorter private part
  // has none and cannot be converted.
  if (devmode->dmDriverExtra < DM_OFF_AREA1 - kPublicDevmodeSize) return 2;
  const SettingsContext* base = GetTemplateContext();
  if (!base || !base->profile) return 2;
  // The offset is counted from the block's own dmSize, so a block whose public part is a different
  // size is still read at the right private offset.
  DWORD version = DmReadDword(devmode, static_cast<DWORD>(devmode->dmSize) + (DM_OFF_VERSION - kPublicDevmodeSize));
  return DevmodeVersionCompare(version, static_cast<DWORD>(base->profile->devmodeVersion));
}

int DevmodeConvertToModel(DEVMODEW* devmode, SettingsContext* context) {
  if (!context || !context->itemAreas || !context->profile) return 0;
  // Only a block with an older version of the same major is converted. In the merge, devmode is
  // the context's own block, so the version written below marks it converted, whatever the steps
  // returned.
  if (DevmodeVersionCheck(devmode) != 1) return 0;
  DWORD from = DmReadDword(devmode, static_cast<DWORD>(devmode->dmSize) + (DM_OFF_VERSION - kPublicDevmodeSize));
  DWORD to = static_cast<DWORD>(context->profile->devmodeVersion);
  int result = DevmodeConvertSteps(from, to, context);
  DmWriteDword(context->itemAreas, DM_OFF_VERSION, to);
  return result;
}

int DevmodeConvertSteps(DWORD from, DWORD to, SettingsContext* context) {
  // Runs the model's script once for each version from from+1 to to, handing the version over in
  // item 1020. Example: from 305 to 308 runs 306, 307 and 308. A script that leaves item 1020 at
  // 308 or above ends the loop early. Without the script's identifier the result is 0.
  const IdentifierRecord* record = IdentifierFindByName("ZVX_ConvertDevmode");
  if (!record || record->identifier == 0 || !context) return 0;
  for (DWORD version = from + 1; version <= to;) {
    SetNumber(context, 1020, static_cast<LONG>(version));
    RuleRunExclusiveActions(record->identifier, 0, context);
    if (static_cast<DWORD>(GetNumber(context, 1020)) >= to) break;
    ++version;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Size conversions.

WORD DmSpecVersionFromSize(const DEVMODEW* devmode) {
  if (!devmode) return 0;
  // The three known public sizes map to fixed spec versions. Any other size keeps the block's own
  // dmSpecVersion, so a zero there gets the block rejected by ConvertDevmodeAccepts.
  switch (devmode->dmSize) {
    case 188: return kSpecVersion351;
    case 212: return 0x0400;
    case 220: return 0x0401;
    default: return devmode->dmSpecVersion;
  }
}

namespace {

// Both blocks need a readable header and a nonzero spec version. The source must have this
// driver's public size or be in the 351 layout.
bool ConvertDevmodeAccepts(const DEVMODEW* source, const DEVMODEW* destination) {
  if (!IsReadable(source) || !IsReadable(destination)) return false;
  if (DmSpecVersionFromSize(source) == 0 || DmSpecVersionFromSize(destination) == 0) return false;
  return source->dmSize == GetPublicDevmodeSize() || DmSpecVersionFromSize(source) == kSpecVersion351;
}

}  // namespace

// Returns -1 when the blocks are refused, otherwise the public bytes plus the private bytes
// copied.
int ConvertDevmode(const DEVMODEW* source, DEVMODEW* destination) {
  if (!ConvertDevmodeAccepts(source, destination)) return -1;
  int count = CopyPublicPart(source, destination);
  return count + CopyPrivatePart(source, destination);
}

// Input in the 351 layout goes through ConvertDevmode. Other input always has its public part
// copied; its private part follows only with this driver's private size and the destination's
// driver version, and otherwise the result is -1.
int ConvertInputDevmode(const DEVMODEW* source, DEVMODEW* destination) {
  if (!IsReadable(source) || !IsReadable(destination)) return -1;
  if (DmSpecVersionFromSize(source) == kSpecVersion351) return ConvertDevmode(source, destination);
  int count = CopyPublicPart(source, destination);
  if (source->dmDriverExtra != GetPrivateDevmodeSize() || source->dmDriverVersion != destination->dmDriverVersion)
    return -1;
  return count + CopyPrivatePart(source, destination);
}

int CopyDevmodeToCaller(const DEVMODEW* source, const DEVMODEW* caller, DEVMODEW* output, SettingsContext* context) {
  if (!output || !IsReadable(source)) return -1;
  // The output takes the caller's shape when the caller's device mode has a
  // usable one (it holds its header and its sizes name a known layout).
  if (caller && IsReadable(caller)) {
    // The output takes the smaller public size of caller and source, and normally the smaller
    // private size. With item 615 set, a caller with no private part still gets the source's.
    // Example: caller 212 and 0 against source 220 and N gives 212 and 0, or 212 and N with 615
    // set.
    const DEVMODEW* pub = caller->dmSize < source->dmSize ? caller : source;
    output->dmSpecVersion = pub->dmSpecVersion;
    output->dmSize = pub->dmSize;
    bool callerSmaller = caller->dmDriverExtra < source->dmDriverExtra;
    if (caller->dmDriverExtra == 0 && context && ItemGet(context, 615, nullptr) != 0) callerSmaller = false;
    const DEVMODEW* priv = callerSmaller ? caller : source;
    output->dmDriverVersion = priv->dmDriverVersion;
    output->dmDriverExtra = priv->dmDriverExtra;
    if (ConvertDevmode(source, output) > 0) return 1;
  }
  // Otherwise the whole device mode, as without a caller's: an output is
  // never left with sizes and nothing behind them.
  std::memcpy(output, source, static_cast<size_t>(source->dmSize) + source->dmDriverExtra);
  return 1;
}

bool ConvertDevmodeWouldConvert(const DEVMODEW* input, const DEVMODEW* output, const LONG* size) {
  // The output's sizes are read only from a buffer that holds them. What is
  // accepted always copies bytes: both blocks hold at least their header.
  return size && output && *size >= static_cast<LONG>(kDevmodeHeaderBytes) && IsReadable(output) &&
         *size >= static_cast<LONG>(output->dmSize) + output->dmDriverExtra && ConvertDevmodeAccepts(input, output);
}

int ConvertDevmodeByMode(const WCHAR*, const DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode) {
  // A null size is refused before any mode is looked at.
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // needed351 is 188 plus this driver's private size; neededOwn is the full size of this driver's
  // device mode.
  const LONG needed351 = static_cast<LONG>(kPublicSize351 + GetPrivateDevmodeSize());
  const LONG neededOwn = static_cast<LONG>(GetTotalDevmodeSize());
  switch (mode) {
    // CDM_CONVERT converts into the layout already in the caller's output and reports that block's
    // total size.
    case CDM_CONVERT:
      if (ConvertDevmodeWouldConvert(input, output, size) && ConvertDevmode(input, output) > 0) {
        *size = static_cast<LONG>(output->dmSize) + output->dmDriverExtra;
        return 1;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    case CDM_CONVERT351:
      // A null output is handled like a short buffer, so *size tells the caller how much to
      // allocate.
      if (!output || *size < needed351) {
        *size = needed351;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      output->dmSpecVersion = kSpecVersion351;
      output->dmSize = static_cast<WORD>(kPublicSize351);
      output->dmDriverVersion = kDriverVersion351;
      output->dmDriverExtra = static_cast<WORD>(GetPrivateDevmodeSize());
      if (ConvertDevmode(input, output) > 0) {
        *size = needed351;
        return 1;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    // This mode writes no device mode; it checks the room, reports neededOwn and returns 2, the
    // same value as an unknown mode.
    case CDM_DRIVER_DEFAULT:
      if (!output || *size < neededOwn) {
        *size = neededOwn;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      *size = neededOwn;
      return 2;
    default:
      return 2;
  }
}
