// Device-mode exports: ZELMDrvGetDevmode, ZELMDrvGetDevmodeEx, the quality
// data pair and the exclusion family's ExcGetDriverDevmode.
#include "api/api_devmode.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "items/item_shared.h"
#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "plugins/job_info_client.h"
#include "services/memory.h"
#include "settings/binding_resolution.h"
#include "settings/build_switches.h"
#include "settings/capability_lists.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/devmode_history.h"
#include "settings/devmode_layout.h"
#include "settings/devmode_public.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/option_flags.h"
#include "services/os_checks.h"
#include "settings/os_checks.h"
#include "settings/paper_geometry.h"
#include "settings/private_fields.h"
#include "setup/batch_install.h"
#include "setup/bidi_query.h"
#include "setup/preset_refresh.h"
#include "store/device_cache.h"
#include "store/item_store.h"
#include "store/lock_data.h"
#include "store/user_code.h"
#include "store/user_presets.h"
#include "services/text_convert.h"
#include "zwin/codepage.h"
#include "zwin/spooler.h"

namespace {

// Item numbers read and written through Get and Set below; each constant names the one item the
// code uses it for.
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemCollate = 19;
constexpr WORD kItemMachineId = 35;
constexpr WORD kItemUiModeChange = 36;
constexpr WORD kItemResolutionW = 38;
constexpr WORD kItemResolutionH = 39;
constexpr WORD kItemMediaType = 54;
constexpr WORD kItemSort = 61;
constexpr WORD kItemMarginSwitch = 67;
constexpr WORD kItemShiftDir = 95;
constexpr WORD kItemAdjustMode = 128;
constexpr WORD kItemResolutionBoth = 152;
constexpr WORD kItemUseUserMacro = 176;
constexpr WORD kItemPrintMacro = 177;
constexpr WORD kItemBalanceMacro = 178;
constexpr WORD kItemUserPrintMacro = 179;
constexpr WORD kItemDuplex = 58;
constexpr WORD kItemFinisherUnit = 293;
constexpr WORD kItemPrinterMemory = 10012;
constexpr WORD kItemFinisherType = 10063;
constexpr WORD kItemWorkPrompt = 1010;

// The colour items that have a value per object (text, line art, images).
constexpr WORD kObjectMainItems[] = {132, 133, 134, 138, 139, 140, 141, 142, 143, 163};
// Each entry of kObjectMainItems is looked up through ObjectItemLookup for objects 0, 1 and 2,
// giving ten by three saved values.
constexpr int kObjectCount = 3;

// Flag words passed to DmConvertFromInput: kMergeOwn when the context merges a copy of its own
// device mode, kMergeCaller when the input comes from the caller.
constexpr DWORD kMergeOwn = 0x2260000a;
constexpr DWORD kMergeCaller = 0x2220000a;
constexpr DWORD kJobInfoMask = 0x389f;
constexpr DWORD kChangeGroupUiMode = 0x4000000;
constexpr LONG kMachine600Dpi = 130;
constexpr int kUserMacroApp = 160;
constexpr int kQualityEntryApp = 128;
// The ANSI form is 64 bytes shorter because dmDeviceName and dmFormName shrink from 32 WCHARs to
// 32 bytes each; the static_asserts after the namespace pin this.
constexpr DWORD kAnsiDevmodeSize = kDriverDevmodeSize - 64;

// Finishing switches and the type items they keep.
struct FinishingPair {
  WORD swatch;
  WORD type;
};
// DrvMergeKeepFinishing saves each type item whose switch has no off option, and puts it back
// after the merge if the switch still has none.
constexpr FinishingPair kFinishingPairs[] = {
    {58, 94},
    {63, 121},
    {62, 120},
    {78, 511},
};
constexpr int kFinishingPairCount = sizeof(kFinishingPairs) / sizeof(kFinishingPairs[0]);

// Items put to 0 when the margin switch is off, after zdmShiftDir.
constexpr WORD kMarginItems[] = {96, 97, 98, 99, 100, 101, 102, 537, 81, 82, 691, 692};

// Default trays copied from the printer into the cover and chapter items.
struct TrayCopy {
  WORD to;
  WORD from;
};
// CopyDefaultTrays writes each `to` item from its `from` item, in this order.
constexpr TrayCopy kTrayCopies[] = {
    {125, 10276},
    {127, 10276},
    {123, 10277},
    {408, 10288},
    {1003, 10278},
};

void SetError(SettingsContext* context, int code) { DrvSetLastErrorCode(DrvApiHandleOf(context), code); }

// Set zero-extends through ULONG, so -1 is stored as 0xFFFFFFFF rather than sign-extended to 64
// bits; Get truncates back to LONG.
LONG Get(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }
void Set(SettingsContext* context, WORD item, LONG value) {
  ItemSet(context, item, static_cast<ULONGLONG>(static_cast<ULONG>(value)));
}

// The item areas' byte block starts with the driver device mode, so its public DEVMODEW part is at
// the same address.
DriverDevmode* Devmode(SettingsContext* context) {
  return reinterpret_cast<DriverDevmode*>(GetItemAreas(context)->bytes);
}

// A paper given by length and width: both dmFields bits, both sides inside
// the printer's custom paper range.
struct CustomSize {
  int given;
  SHORT width;
  SHORT length;
};

// Nonzero only when both bits are set and each side passes the range check (width with true,
// length with false); a device mode with only DM_PAPERWIDTH set gives 0.
int CustomSizeGiven(SettingsContext* context, DWORD fields, SHORT width, SHORT length) {
  return (fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH) &&
         DmCustomSideInRange(context, width, true) && DmCustomSideInRange(context, length, false);
}

CustomSize OwnCustomSize(SettingsContext* context) {
  const DEVMODEW& pub = Devmode(context)->pub;
  return CustomSize{CustomSizeGiven(context, pub.dmFields, pub.dmPaperWidth, pub.dmPaperLength), pub.dmPaperWidth,
                    pub.dmPaperLength};
}

void PutCustomSize(SettingsContext* context, const CustomSize& size) {
  if (!size.given) return;
  DEVMODEW& pub = Devmode(context)->pub;
  // DM_PAPERSIZE is cleared so that the length and width, not a paper number, describe the paper.
  pub.dmFields = (pub.dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
  pub.dmPaperLength = size.length;
  pub.dmPaperWidth = size.width;
}

// The model's rules of every descriptor of the item.
void RunItemRules(SettingsContext* context, WORD item) {
  // Without a model image no rules run; every descriptor in the list that matches the item runs
  // its actions, so duplicates each run.
  if (!context->modelImage) return;
  for (const ItemDescriptor* d = context->modelImage->header.descriptors; d; d = d->next)
    if (d->item == item) RuleRunItemActions(d, context);
}

int SwitchHasNoOff(SettingsContext* context, WORD item) {
  const ItemDescriptor* descriptor = DrvItemDescriptor(item, context);
  // True only when a descriptor exists and option value 0 is reported disabled, i.e. the switch
  // cannot be turned off.
  return descriptor && CondIsOptionDisabled(descriptor, 0, context) == 1;
}

void SetOsGeneration(SettingsContext* context) {
  if (IsWindows2000OrLater())
    DmSetOsGenerationW2k(context);
  else
    DmSetOsGenerationOld(context);
}

// Resets the UI mode change item, flag and change group; macroStep is 0 only for the caller merge
// in ZELMDrvGetDevmodeEx, and the check kind always skips the macro step.
void CommonReset(SettingsContext* context, int flags, int macroStep) {
  Set(context, kItemUiModeChange, 0);
  DmClearUiModeChangeFlag(context);
  ClearChangeGroups(context, kChangeGroupUiMode);
  if (macroStep && !(flags & kDrvDevmodeKindCheck)) {
    if (flags & kDrvDevmodeKindDefaults) {
      Set(context, kItemUseUserMacro, 0);
      Set(context, kItemUserPrintMacro, 0);
    } else if ((flags & kDrvDevmodeKindPrinter) && DrvCurrentApiLevel() < 6) {
      const LONG macro = Get(context, kItemUserPrintMacro);
      // Only a user print macro from 32 to 39 maps to a quality entry: 35 applies entry 3.
      if (Get(context, kItemUseUserMacro) == 1 && macro >= 32 && macro <= 39) {
        // Only the four CMYK plane switches of the entry survive.
        DevmodeHistoryPush(context);
        // The entry is applied on top of a pushed history snapshot; popping it restores every
        // item, which is why the four values are read before the pop and written after.
        QualityApplyByIndex(context, macro - 32);
        LONG planes[4];
        // Items 144 to 147 are the four plane switches named above.
        for (int i = 0; i < 4; ++i) planes[i] = Get(context, static_cast<WORD>(144 + i));
        DevmodeHistoryPop(context, 1);
        for (int i = 0; i < 4; ++i) Set(context, static_cast<WORD>(144 + i), planes[i]);
      }
    }
  }
  // Runs on every path, including when no macro step is taken.
  UpdateAfterPaperChange(context, 1);
}

void CopyDefaultTrays(SettingsContext* context) {
  // Nothing is copied while a batch install question is present.
  if (HasBatchInstQst(context)) return;
  for (const TrayCopy& copy : kTrayCopies) Set(context, copy.to, Get(context, copy.from));
}

void ApplyOptions(SettingsContext* context, int flags, int withRefresh) {
  // Bit 0x10 is honoured only with withRefresh, which KindCheck passes as 0; the trays are copied
  // only when the device query with 8 returns exactly 1.
  if (withRefresh && (flags & 0x10)) {
    if (IsCachedBidiFlagSet(context)) DrvRestoreCachedDeviceItems(context);
    if (DrvQueryDeviceConfig(context, nullptr, 8) == 1) CopyDefaultTrays(context);
  }
  // Bits 0x20 and 0x40 also need API levels of at least 10 and 11.
  if ((flags & 0x20) && DrvCurrentApiLevel() >= 10) PrintNotificationProbe(context, 1);
  if ((flags & 0x40) && DrvCurrentApiLevel() >= 11) PresetListRefresh(context, 0);
}

void ShiftMarginReset(SettingsContext* context) {
  DrvSetShiftMarginDefaults(context);
  // Margin items are cleared only when the margin switch reads 0, after the shift defaults are in
  // place.
  if (Get(context, kItemMarginSwitch) == 0) DrvClearMarginItems(context);
}

// Whether the machine-130 model falls back to 600 dpi.
int Needs600Dpi(SettingsContext* context) {
  // Only machine id 130 can need the fallback; every other model returns 0.
  if (Get(context, kItemMachineId) != kMachine600Dpi) return 0;
  // The expected memory value is 160 when both the finisher unit and the finisher type are
  // nonzero, otherwise 32.
  const LONG memory = Get(context, kItemFinisherUnit) && Get(context, kItemFinisherType) ? 160 : 32;
  DriverDevmode* devmode = Devmode(context);
  // The resolution items are synced into the device mode first so dmPrintQuality is current for
  // the test below.
  SyncResolutionItems(devmode, context);
  const int fits = devmode->pub.dmPrintQuality == 600 ||
                   (IsDstPaperWithinDotLimit(context) && IsScaledPaperWithinDotLimit(context));
  // A paper that fails either dot limit at a quality other than 600 always needs the fallback.
  if (!fits) return 1;
  // Otherwise the fallback is needed only when duplex source is available and on, memory equals
  // the expected value, and the combined resolution item is 4.
  return HasDuplexSourceOption(context) && Get(context, kItemDuplex) && Get(context, kItemPrinterMemory) == memory &&
         Get(context, kItemResolutionBoth) == 4;
}

int KindDefaults(SettingsContext* context, int flags) {
  SetError(context, 0);
  // With capability 2 on and the default locked, only the default section is refreshed, and the
  // function returns 1 without merging.
  const int locked = IsCapabilityOn(context, 2) && IsDefaultLocked(context);
  if (locked) {
    DefaultSectionRefresh(context);
  } else {
    DmResetToDefaults(context);
    SetOsGeneration(context);
    CommonReset(context, flags, 1);
    DrvFreeFontTables(context);
    DrvLoadSettingsAtOpen(context);
  }
  ApplyOptions(context, flags, 1);
  if (!locked) {
    DrvLoadStoredItems(context->printerHandle, 1, context);
    JcFetchValues(context, kJobInfoMask);
    PrefApplyLocaleDefaults(context);
    if (context->profile && context->profile->subModelCode == 1 && context->workArea) {
      const WORD group = context->workArea->userPrefs.countryGroup;
      // Country groups 1, 2 and 5 get paper item value 1, every other group 9.
      Set(context, kItemPaperSize, group == 1 || group == 2 || group == 5 ? 1 : 9);
    }
    if (!DrvMergeKeepFinishing(context, nullptr)) return 0;
  }
  return 1;
}

int KindPrinter(SettingsContext* context, int flags) {
  SetError(context, 0);
  DrvFreeFontTables(context);
  // The fresh default block's bytes replace the live areas wholesale; only the outer block is then
  // freed.
  ItemAreas* fresh = DmCreateDefault(context, 0);
  // A failed default build returns 0 with the error code left at 0.
  if (!fresh) return 0;
  memcpy(GetItemAreas(context), fresh, sizeof(ItemAreas));
  MemFree(fresh);
  DrvLoadSettingsAtOpen(context);
  CommonReset(context, flags, 1);
  ApplyOptions(context, flags, 1);
  ShiftMarginReset(context);
  JcFetchValues(context, kJobInfoMask);
  DmSetTerminalServerFlag(context, IsTerminalServerCached(context->printerHandle) ? 1 : 0);
  DmSetAdminFlag(context, IsUserAdminChecked(context) ? 1 : 0);
  // The result of the final own merge is the result of the printer kind.
  return DrvMergeKeepFinishing(context, nullptr);
}

int KindCheck(SettingsContext* context, int flags) {
  // As in the merge: the reset rebuilds the paper from dmPaperSize, and a
  // size given by length and width stays.
  const CustomSize size = OwnCustomSize(context);
  // Unlike the other kinds, the check kind leaves the last error unchanged and applies options
  // without the device refresh.
  CommonReset(context, flags, 1);
  PutCustomSize(context, size);
  ApplyOptions(context, flags, 0);
  if (GetResolutionItemKind(context) == 1) {
    // The work prompt item is 1 only while the rules of the combined resolution item run.
    Set(context, kItemWorkPrompt, 1);
    RunItemRules(context, kItemResolutionBoth);
    Set(context, kItemWorkPrompt, 0);
  }
  if (Needs600Dpi(context)) {
    Set(context, kItemResolutionW, 600);
    Set(context, kItemResolutionH, 600);
    // The fallback writes 600 by 600 with combined value 3, then recomputes the derived device
    // mode fields.
    Set(context, kItemResolutionBoth, 3);
    DmRefreshDerivedFields(Devmode(context), context, 3);
  }
  if (!DrvMergeKeepFinishing(context, nullptr)) return 0;
  // After a successful merge, user macro value 160 is saved into quality entry 128.
  if (Get(context, kItemUseUserMacro) == 1 && Get(context, kItemUserPrintMacro) == kUserMacroApp)
    QualitySaveByIndex(context, kQualityEntryApp);
  return 1;
}

// A null out only reports the size, which is returned in both cases.
int CopyOut(SettingsContext* context, DEVMODEW* out) {
  if (out) memcpy(out, Devmode(context), GetTotalDevmodeSize());
  return static_cast<int>(GetTotalDevmodeSize());
}

// Opens the instance's printer; -1 (error 100) when it cannot be opened.
SettingsContext* OpenFor(ZELMDRVHANDLE handle, DrvSessionPrinter* session) {
  SettingsContext* context = DrvApiContext(handle);
  // A missing context returns null without setting an error here.
  if (!context) return nullptr;
  if (!DrvOpenSessionPrinter(context, session)) {
    DrvSetLastErrorCode(handle, ZELM_ERR_INTERNAL);
    return nullptr;
  }
  // Cleared on every successful open.
  if (context->workArea) context->workArea->chapterListLoaded = 0;
  return context;
}

// A copy of `count` ANSI bytes cut at a character boundary, terminated.
void CopyAnsiCut(BYTE* out, int outBytes, const char* in, int inBytes) {
  // The zero fill supplies the terminator, since at most outBytes - 1 bytes are copied.
  memset(out, 0, static_cast<size_t>(outBytes));
  const bool utf8 = GetACP() == CP_UTF8;
  int used = 0;
  while (used < inBytes && in[used]) {
    // The character length comes from AnsiCharBytes under the UTF-8 code page, otherwise 2 for a
    // DBCS lead byte and 1 for any other byte.
    const int step =
        utf8 ? static_cast<int>(AnsiCharBytes(in + used)) : IsDBCSLeadByte(static_cast<BYTE>(in[used])) ? 2 : 1;
    // A whole character that would reach the last byte stops the copy: with outBytes 32 and a
    // two-byte character at offset 30, 32 > 31, so 30 bytes remain.
    if (used + step > outBytes - 1 || used + step > inBytes) break;
    // A lead byte followed by NUL is dropped rather than copied half.
    if (step == 2 && !in[used + 1]) break;
    memcpy(out + used, in + used, static_cast<size_t>(step));
    used += step;
  }
}

void ToAnsiDevmode(const DriverDevmode* wide, BYTE* out, const char* printerName) {
  const DEVMODEW& pub = wide->pub;
  DEVMODEA* ansi = reinterpret_cast<DEVMODEA*>(out);
  // Fields not copied below, including dmDeviceName, start zeroed.
  memset(out, 0, kAnsiDevmodeSize);
  // 38 bytes from dmSpecVersion to dmCollate, then everything from
  // dmLogPixels on, at the fixed layout's sizes.
  memcpy(&ansi->dmSpecVersion, &pub.dmSpecVersion, offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion));
  // The tail from dmLogPixels has the same bytes in both forms, only shifted 64 bytes earlier in
  // the ANSI one.
  memcpy(&ansi->dmLogPixels, &pub.dmLogPixels, kDriverDevmodeSize - offsetof(DEVMODEW, dmLogPixels));
  // dmSize shrinks by the same 64 bytes as the two name fields.
  ansi->dmSize = static_cast<WORD>(pub.dmSize - 64);
  char form[CCHFORMNAME * kAnsiUnitBytes + 1] = {};
  // One extra WCHAR terminates a form name that fills all 32 characters, which dmFormName does not
  // need to terminate.
  WCHAR formWide[CCHFORMNAME + 1] = {};
  memcpy(formWide, pub.dmFormName, sizeof(pub.dmFormName));
  // The conversion leaves the last byte of form zero so CopyAnsiCut always finds a terminator.
  WideCharToMultiByte(GetACP(), 0, formWide, -1, form, static_cast<int>(sizeof(form)) - 1, nullptr, nullptr);
  CopyAnsiCut(ansi->dmFormName, CCHFORMNAME, form, static_cast<int>(sizeof(form)));
  // The device name comes from the caller's printer name, cut to 31 bytes; 1 << 20 only bounds the
  // read, which stops at the NUL.
  CopyAnsiCut(ansi->dmDeviceName, CCHDEVICENAME, printerName, 1 << 20);
}

}  // namespace

// These asserts fix the offsets and sizes the raw copies in ToAnsiDevmode rely on.
static_assert(offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion) == 38);
static_assert(offsetof(DEVMODEA, dmLogPixels) == offsetof(DEVMODEW, dmLogPixels) - 64);
static_assert(sizeof(DEVMODEA) == kPublicDevmodeSize - 64);

void DrvClearMarginItems(SettingsContext* context) {
  // The shift direction goes back to the model default through the UI write, only when its record
  // exists; then the twelve margin items are set to 0.
  if (ItemRecord* record = ItemFind(context, kItemShiftDir))
    ItemValueWriteUi(context, record, static_cast<ULONGLONG>(static_cast<ULONG>(MdlGetDefaultValue(kItemShiftDir, context))));
  for (WORD item : kMarginItems) Set(context, item, 0);
}

int DrvMergeKeepFinishing(SettingsContext* context, const DEVMODEW* input) {
  LONG kept[kFinishingPairCount] = {};
  int keep[kFinishingPairCount] = {};
  for (int i = 0; i < kFinishingPairCount; ++i) {
    keep[i] = SwitchHasNoOff(context, kFinishingPairs[i].swatch);
    if (keep[i]) kept[i] = Get(context, kFinishingPairs[i].type);
  }
  // Adjustment is switched off for the merge and put back on every exit, including a failed
  // allocation.
  const int adjust = Get(context, kItemAdjustMode) == 1;
  // The own merge runs with adjustment off and applies the selected quality
  // entry, which would put every per-object value back: they are kept.
  const int keepObjects = adjust && !input;
  LONG objectValues[std::size(kObjectMainItems)][kObjectCount] = {};
  if (keepObjects)
    for (size_t i = 0; i < std::size(kObjectMainItems); ++i)
      for (int o = 0; o < kObjectCount; ++o)
        objectValues[i][o] = Get(context, ObjectItemLookup(context, kObjectMainItems[i], o));
  if (adjust) Set(context, kItemAdjustMode, 0);

  DriverDevmode* own = Devmode(context);
  const DEVMODEW* source = input;
  DriverDevmode* copy = nullptr;
  // A null input merges a copy of the own device mode, so the conversion reads a snapshot while it
  // writes the live block.
  if (!source) {
    copy = static_cast<DriverDevmode*>(MemAlloc(sizeof(DriverDevmode)));
    if (!copy) {
      if (adjust) Set(context, kItemAdjustMode, 1);
      return 0;
    }
    memcpy(copy, own, sizeof(DriverDevmode));
    source = &copy->pub;
  }
  // A custom size given by length and width survives the merge when the
  // printer can take it. A caller's device mode is read only where its dmSize
  // says it has fields.
  const bool hasSize = DmHasPublicField(source, offsetof(DEVMODEW, dmFields), sizeof(source->dmFields)) &&
                       DmHasPublicField(source, offsetof(DEVMODEW, dmPaperWidth), sizeof(source->dmPaperWidth));
  const SHORT length = hasSize ? source->dmPaperLength : 0;
  const SHORT width = hasSize ? source->dmPaperWidth : 0;
  // The custom size is taken before the conversion, which can rebuild the paper from dmPaperSize,
  // and written back after it.
  const int keepSize = hasSize && CustomSizeGiven(context, source->dmFields, width, length);
  const int merged = DmConvertFromInput(context, source, input ? kMergeCaller : kMergeOwn);
  MemFree(copy);
  if (keepSize) {
    own = Devmode(context);
    own->pub.dmFields = (own->pub.dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
    own->pub.dmPaperLength = length;
    own->pub.dmPaperWidth = width;
  }
  // The media type rules run once for each page control row that names the media type item, and
  // not at all when none does.
  for (int i = 0; i < kItemPageControlCount; ++i)
    if (g_itemPageControlRows[i].item == kItemMediaType) RunItemRules(context, kItemMediaType);
  if (adjust) Set(context, kItemAdjustMode, 1);
  if (keepObjects)
    for (size_t i = 0; i < std::size(kObjectMainItems); ++i)
      for (int o = 0; o < kObjectCount; ++o) {
        const WORD item = ObjectItemLookup(context, kObjectMainItems[i], o);
        // An object whose lookup returns the main item itself is not written back, so only
        // separate per-object items are restored.
        if (item != kObjectMainItems[i]) Set(context, item, objectValues[i][o]);
      }
  for (int i = 0; i < kFinishingPairCount; ++i)
    if (keep[i] && SwitchHasNoOff(context, kFinishingPairs[i].swatch)) Set(context, kFinishingPairs[i].type, kept[i]);
  // Collate follows sort: any nonzero sort value gives 1.
  Set(context, kItemCollate, Get(context, kItemSort) ? 1 : 0);
  // Only the conversion decides the result; the keeping steps always run.
  return merged ? 1 : 0;
}

// When several kind bits are set, defaults wins over printer, and printer over check; no kind bit
// sets the kind error and returns 0.
int DrvRebuildDevmode(SettingsContext* context, int flags) {
  if (flags & kDrvDevmodeKindDefaults) return KindDefaults(context, flags);
  if (flags & kDrvDevmodeKindPrinter) return KindPrinter(context, flags);
  if (flags & kDrvDevmodeKindCheck) return KindCheck(context, flags);
  SetError(context, ZELM_ERR_DEVMODE_KIND);
  return 0;
}

extern "C" int ZELMDrvGetDevmode(ZELMDRVHANDLE handle, int flags, DEVMODEW* out) {
  DrvApiCall call(handle);
  if (!call.context) return -1;
  DrvSessionPrinter session{};
  SettingsContext* context = OpenFor(handle, &session);
  if (!context) return -1;
  // CommonReset zeroes the UI mode change item, so its value is saved first and written back only
  // after a successful rebuild.
  const LONG uiMode = Get(context, kItemUiModeChange);
  int result = -1;
  if (DrvRebuildDevmode(context, flags)) {
    Set(context, kItemUiModeChange, uiMode);
    // Success returns the total device mode size; any failure after opening returns -1 and still
    // closes the session.
    result = CopyOut(context, out);
  }
  DrvCloseSessionPrinter(context, &session);
  return result;
}

extern "C" int ZELMDrvGetDevmodeEx(ZELMDRVHANDLE handle, int flags, DEVMODEW* out, const DEVMODEW* in) {
  DrvApiCall call(handle);
  if (!call.context) return -1;
  // Any kind bit hands the call to ZELMDrvGetDevmode and `in` is ignored.
  if (flags & (kDrvDevmodeKindDefaults | kDrvDevmodeKindPrinter | kDrvDevmodeKindCheck))
    return ZELMDrvGetDevmode(handle, flags, out);
  DrvSessionPrinter session{};
  SettingsContext* context = OpenFor(handle, &session);
  if (!context) return -1;
  int result = -1;
  // Apart from those kinds, only the exact merge value is accepted, and it needs a caller device
  // mode.
  if (flags != kDrvDevmodeKindMerge) {
    DrvSetLastErrorCode(handle, ZELM_ERR_DEVMODE_KIND);
  } else if (!in) {
    DrvSetLastErrorCode(handle, ZELM_ERR_MISSING_ARGUMENT);
  } else if (DrvMergeKeepFinishing(context, in)) {
    const LONG uiMode = Get(context, kItemUiModeChange);
    // The reset rebuilds the paper from dmPaperSize; a size the merge took
    // by length and width stays.
    const CustomSize size = OwnCustomSize(context);
    // The macro step is skipped here, unlike the rebuild kinds.
    CommonReset(context, flags, 0);
    PutCustomSize(context, size);
    ShiftMarginReset(context);
    JcFetchValues(context, kJobInfoMask);
    // A second own merge after the reset keeps finishing and per-object values over the reset.
    if (DrvMergeKeepFinishing(context, nullptr)) {
      Set(context, kItemUiModeChange, uiMode);
      result = CopyOut(context, out);
    }
  }
  DrvCloseSessionPrinter(context, &session);
  return result;
}

extern "C" int ZELMDrvSaveQualityData(ZELMDRVHANDLE handle) {
  DrvApiCall call(handle);
  SettingsContext* context = call.context;
  DrvApiState* state = DrvApiStateOf(context);
  // Without API state or a quality copy buffer, nothing is saved and 0 is returned.
  if (!state || !state->qualityCopy) return 0;
  // The whole item areas block is copied, including its pointer slots, which are then nulled.
  memcpy(state->qualityCopy, GetItemAreas(context), sizeof(ItemAreas));
  // The list pointers belong to the live block; the copy never owns them.
  for (int i = 0; i < kItemPointerSlotCount; ++i) DmPointerSlotSet(state->qualityCopy, i, nullptr);
  return 1;
}

extern "C" int ZELMDrvRestoreQualityData(ZELMDRVHANDLE handle) {
  DrvApiCall call(handle);
  SettingsContext* context = call.context;
  DrvApiState* state = DrvApiStateOf(context);
  // Restoring also needs the item table.
  if (!state || !state->qualityCopy || !context->items) return 0;
  // Area starts from the fixed layout, whatever the copy's header says.
  ItemAreas* copy = static_cast<ItemAreas*>(MemAlloc(sizeof(ItemAreas)));
  if (!copy) return 0;
  memcpy(copy, state->qualityCopy, sizeof(ItemAreas));
  // A scratch copy with rewritten area offsets is read, leaving the saved copy untouched for later
  // restores.
  DmWriteAreaOffsets(copy);
  // Pointer items, storage types outside the listed text, bit and integer kinds, and values
  // outside the copy are all skipped.
  auto restore = [&](ItemRecord* record) {
    const UINT type = StorageType(record->storage);
    const int text = type == ITEM_TYPE_ANSI || type == ITEM_TYPE_WIDE || type == ITEM_TYPE_ANSI_10 ||
                     type == ITEM_TYPE_WIDE_11 || type == ITEM_TYPE_WIDE_STRING_13 || type == ITEM_TYPE_ANSI_STRING ||
                     type == ITEM_TYPE_WIDE_STRING_15;
    if (ItemIsPointerItem(record->itemNumber)) return;
    if (!text && !StorageIsBit(record->storage) && type != ITEM_TYPE_INT8 && type != ITEM_TYPE_INT16 &&
        type != ITEM_TYPE_UINT8 && type != ITEM_TYPE_UINT16 && type != ITEM_TYPE_UINT32 && type != ITEM_TYPE_UINT32_3)
      return;
    if (!ItemValuePtrIn(copy, record)) return;
    ItemValueWrite(context, record, ItemValueReadIn(copy, record));
  };
  const ItemTable* table = context->items;
  for (INT_PTR i = 0; i < table->count; ++i) {
    ItemRecord* record = &table->rows[i];
    // Rows with the quality group bit or state bit 0x20 are restored, then the three macro items,
    // whatever their state.
    if (record->state & (ITEM_GROUP_QUALITY | 0x20)) restore(record);
  }
  for (WORD item : {kItemPrintMacro, kItemBalanceMacro, kItemUseUserMacro})
    if (ItemRecord* record = ItemFind(context, item)) restore(record);
  MemFree(copy);
  return 1;
}

extern "C" int ExcGetDriverDevmode(const char* printerName, int flags, int bufferSize, DEVMODEA* out, int* sizeOut) {
  // The required size is reported first, so a null or short buffer works as a size query returning
  // 1.
  if (sizeOut) *sizeOut = static_cast<int>(kAnsiDevmodeSize);
  if (!out || bufferSize < static_cast<int>(kAnsiDevmodeSize)) return 1;
  // Only the defaults kind and a non-null printer name are accepted; anything else returns -1.
  if (flags != kDrvDevmodeKindDefaults || !printerName) return -1;
  WCHAR name[260] = {};
  // A printer name that does not convert into 260 WCHARs including the terminator returns -1.
  if (MultiByteToWideChar(CP_ACP, 0, printerName, -1, name, 260) <= 0) return -1;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr) || !printer) return -1;
  int result = -1;
  SettingsContext* context = SettingsContextCreateBasic(printer, printer, CTXK_EXCLUSION);
  auto* block = static_cast<DriverDevmode*>(MemAlloc(sizeof(DriverDevmode)));
  if (context && block && DrvRebuildDevmode(context, kDrvDevmodeKindDefaults)) {
    // The device mode is copied out of the context before conversion, so the context can be
    // released afterwards.
    memcpy(block, Devmode(context), sizeof(DriverDevmode));
    ToAnsiDevmode(block, reinterpret_cast<BYTE*>(out), printerName);
    result = 0;
  }
  MemFree(block);
  if (context) {
    SettingsContextRelease(context);
    // Releasing the context is followed by purging cached contexts, and the printer is closed on
    // every path that opened it.
    CachePurgeContexts(1);
  }
  ClosePrinter(printer);
  return result;
}
