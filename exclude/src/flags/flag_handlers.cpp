// Handlers of the availability flag, value and limit capabilities.
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "flags/api_flags.h"
#include "items/item_shared.h"
#include "lists/cap_lists.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "settings/build_switches.h"
#include "settings/capability_lists.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/option_flags.h"
#include "settings/private_fields.h"

namespace {

// Identifiers handed to the item, page and capability queries below, as they stand. kUnitTenthMm
// and kModelDpi feed DotsToDisplayUnits in TenthMm. kApiFunc1Bit9 is the 0x200 mask given to
// DrvApiFunc1Mask, the same mask the page separation statuses gate on.
constexpr WORD kCapabilityLocks = 2;
constexpr WORD kItemMachineTypeColor = 234;
constexpr WORD kItemLockColorInfo = 1209;
constexpr WORD kItemScaleType = 87;
constexpr WORD kItemDuplexOption = 10014;
constexpr WORD kItemHdd = 10070;
constexpr WORD kItemSeparationCycle = 411;
constexpr WORD kItemAuthMode = 10354;
constexpr WORD kItemAuthSecureMode = 10355;
constexpr WORD kPageAuthentication = 4019;
constexpr WORD kItemChapterMax = 994;
constexpr WORD kItemFolding = 543;
constexpr WORD kAutoTray = 7;
constexpr UINT kUnitTenthMm = 1;
constexpr UINT kModelDpi = 1200;
constexpr int kCompanionKindJobBinder = 2;
constexpr DWORD kApiFunc1Bit9 = 0x200;

// Option 0 asks about the item as a whole. Flags 1 sets only bit 0, so the item must be described,
// have a descriptor and not be hidden; a disabled item still passes. Handlers that also refuse
// disabled items pass 3 instead.
int E(SettingsContext* c, WORD item) { return DrvIsItemEnabled(c, item, 0, 1); }
int D(SettingsContext* c, WORD item) { return MdlIsItemDefined(c, item); }
// The null second argument asks for the value alone. The result is truncated to LONG.
LONG Value(SettingsContext* c, WORD item) { return static_cast<LONG>(ItemGet(c, item, nullptr)); }
// Converts a dot count at kModelDpi into the kUnitTenthMm display unit through DotsToDisplayUnits.
// Negative dot counts are reinterpreted as UINT before the call.
int TenthMm(LONG dots) { return static_cast<int>(DotsToDisplayUnits(kUnitTenthMm, static_cast<UINT>(dots), kModelDpi)); }

// Matches DrvGetMarginLimits, DrvGetShiftMarginLimits and DrvGetCreepMarginLimits: four out
// pointers, nonzero on success.
typedef int (*LimitReader)(SettingsContext*, LONG*, LONG*, LONG*, LONG*);
// One limit in 0.1 mm: slot 0 min first, 1 max first, 2 min second, 3 max second.
int Limit(SettingsContext* c, LimitReader reader, int slot) {
  LONG value = 0;
  // Only the wanted slot gets a pointer; the other three stay null, so each reader must skip null
  // outputs. For example, slot 3 calls reader(c, nullptr, nullptr, nullptr, &value).
  LONG* out[4] = {};
  out[slot] = &value;
  // A failing reader (0) gives -1 and nothing is converted.
  if (!reader(c, out[0], out[1], out[2], out[3])) return -1;
  return TenthMm(value);
}

// The maximum length of a String item's record, through the API descriptor.
int StringLength(SettingsContext* c, WORD item) {
  // Goes through DrvItemDescriptor, so a shown page control's descriptor wins over the item's own.
  // Numeric below does not do this.
  const ItemDescriptor* d = DrvItemDescriptor(item, c);
  // 0 when there is no descriptor, the base type is not String, or there is no value record.
  if (!d || MdlBaseType(d->type) != MDL_TYPE_STRING || !d->values) return 0;
  return static_cast<const StringFormat*>(d->values)->maxLength;
}

const NumericRange* Numeric(SettingsContext* c, WORD item) {
  // Uses the item's own descriptor only. Null unless it is Numeric with a value record.
  const ItemDescriptor* d = MdlGetDescriptor(item, c);
  if (!d || MdlBaseType(d->type) != MDL_TYPE_NUMERIC || !d->values) return nullptr;
  return static_cast<const NumericRange*>(d->values);
}

// Low 16 bits of a colour limit; 0xFFFF without a numeric record.
int ColourLimit(SettingsContext* c, WORD item, bool maximum) {
  const NumericRange* range = Numeric(c, item);
  if (!range) return 0xFFFF;
  // Truncated to 16 bits. For example, a minimum of -10 comes back as 0xFFF6 (65526).
  return static_cast<int>(static_cast<WORD>(maximum ? range->maximum : range->minimum));
}

int ScaleLimit(SettingsContext* c, void* buffer, bool maximum) {
  WORD pair[2] = {};
  // Only the requested end gets the pair's address; the other pointer is null. A failing reader
  // gives -1 and leaves the buffer untouched.
  if (!DrvGetScaleLimits(c, maximum ? nullptr : pair, maximum ? pair : nullptr)) return -1;
  if (buffer) {
    static_cast<WORD*>(buffer)[0] = pair[0];
    static_cast<WORD*>(buffer)[1] = pair[1];
  }
  // pair[1] goes in the high word and pair[0] in the low word. For example, {400, 0} gives 400 and
  // {1, 2} gives 0x00020001.
  return static_cast<int>((static_cast<DWORD>(pair[1]) << 16) | pair[0]);
}

int Extent16(SettingsContext* c, void* buffer, int which) {
  WORD pair[2] = {};
  // CapsGetExtent's packed DWORD is returned as is. The pair is copied to a non-null buffer
  // whatever that answer is.
  const DWORD packed = CapsGetExtent(c, pair, which);
  if (buffer) {
    static_cast<WORD*>(buffer)[0] = pair[0];
    static_cast<WORD*>(buffer)[1] = pair[1];
  }
  return static_cast<int>(packed);
}

int Extent32(SettingsContext* c, void* buffer, int minimum) {
  LONG pair[2] = {};
  // The result of CapsGetExtentPair is passed on unchanged. A non-null buffer always receives both
  // LONGs, zero if they were left unfilled.
  const int result = CapsGetExtentPair(c, pair, minimum);
  if (buffer) {
    static_cast<LONG*>(buffer)[0] = pair[0];
    static_cast<LONG*>(buffer)[1] = pair[1];
  }
  return result;
}

}  // namespace

// Answers 1 whatever the context and buffer.
int DrvCapAlwaysOne(SettingsContext*, int, void*) { return 1; }

int DrvCapColorAvailable(SettingsContext* c, int, void*) {
  // Not a colour machine type (value other than 1) means no colour at all, before any lock is
  // looked at.
  if (Value(c, kItemMachineTypeColor) != 1) return 0;
  // A colour lock counts only while the locks capability is on. Under a lock, colour is offered
  // only when the lock colour info item holds 2.
  if (IsCapabilityOn(c, kCapabilityLocks) && IsColorLocked(c)) return Value(c, kItemLockColorInfo) == 2 ? 1 : 0;
  return 1;
}

int DrvCapOrientationSupported(SettingsContext* c, int, void*) { return CapsGetOrientation(c) != 0 ? 1 : 0; }
int DrvCapMaxExtent(SettingsContext* c, int, void* b) { return Extent16(c, b, 5); }
int DrvCapMinExtent(SettingsContext* c, int, void* b) { return Extent16(c, b, kCapsExtentMinimum); }
// Passes DrvGetMaxCopiesLimit's answer through unchanged.
int DrvCapMaxCopies(SettingsContext* c, int, void*) { return DrvGetMaxCopiesLimit(c); }

int DrvCapScaleAvailable(SettingsContext* c, int, void*) {
  // The first call, with a null buffer, only counts the offered values. A negative count is an
  // error (-1).
  const int count = DrvItemOfferedApiValues(c, nullptr, kItemScaleType);
  if (count < 0) return -1;
  int values[64];
  // No values means 0. More than the 64-entry buffer can hold means -1.
  if (count == 0 || count > 64) return count == 0 ? 0 : -1;
  // A second call that returns a different count is treated as a failure.
  if (DrvItemOfferedApiValues(c, values, kItemScaleType) != count) return -1;
  for (int i = 0; i < count; ++i)
    if (values[i] >= 1 && values[i] <= 3) return 1;
  return 0;
}

int DrvCapScaleMax(SettingsContext* c, int, void* b) { return ScaleLimit(c, b, true); }
int DrvCapScaleMin(SettingsContext* c, int, void* b) { return ScaleLimit(c, b, false); }

// Both conditions must hold: item 65 enabled and a sort type choice present.
int DrvCapCoverSortChoice(SettingsContext* c, int, void*) { return E(c, 65) && HasSortTypeChoice(c) ? 1 : 0; }

int DrvCapMarkSourceChoice(SettingsContext* c, int, void*) {
  if (!E(c, 64)) return 0;
  // The same count-then-fill pattern as the scale check, for source list kind 2. Here every
  // failure answers 0 rather than -1.
  const int count = DrvCapDefaultSourceValues(c, 2, nullptr);
  if (count <= 0 || count > 256) return 0;
  int values[256];
  if (DrvCapDefaultSourceValues(c, 2, values) != count) return 0;
  int others = 0;
  for (int i = 0; i < count; ++i)
    if (values[i] != kAutoTray) ++others;
  return others > 1 ? 1 : 0;
}

int DrvCapDuplexAvailable(SettingsContext* c, int, void*) {
  // A duplex lock under the locks capability answers 1 without consulting the duplex option item.
  if (IsCapabilityOn(c, kCapabilityLocks) && IsDuplexLocked(c)) return 1;
  return Value(c, kItemDuplexOption) != 0 ? 1 : 0;
}

// Slots follow DrvGetMarginLimits(minOdd, maxOdd, minEven, maxEven): 1 is the odd maximum, 0 the
// odd minimum, 3 the even maximum and 2 the even minimum.
int DrvCapMarginOddMax(SettingsContext* c, int, void*) { return Limit(c, DrvGetMarginLimits, 1); }
int DrvCapMarginOddMin(SettingsContext* c, int, void*) { return Limit(c, DrvGetMarginLimits, 0); }
int DrvCapMarginEvenMax(SettingsContext* c, int, void*) { return Limit(c, DrvGetMarginLimits, 3); }
int DrvCapMarginEvenMin(SettingsContext* c, int, void*) { return Limit(c, DrvGetMarginLimits, 2); }
int DrvCapFuncSelectWaterMarkEnabled(SettingsContext* c, int, void*) { return E(c, 60); }
// Slots follow (minX, maxX, minY, maxY).
int DrvCapShiftMarginXMax(SettingsContext* c, int, void*) { return Limit(c, DrvGetShiftMarginLimits, 1); }
int DrvCapShiftMarginXMin(SettingsContext* c, int, void*) { return Limit(c, DrvGetShiftMarginLimits, 0); }
int DrvCapShiftMarginYMax(SettingsContext* c, int, void*) { return Limit(c, DrvGetShiftMarginLimits, 3); }
int DrvCapShiftMarginYMin(SettingsContext* c, int, void*) { return Limit(c, DrvGetShiftMarginLimits, 2); }
// D handlers return MdlIsItemDefined's result as it comes back.
int DrvCapExtOutputDirectionAvailable(SettingsContext* c, int, void*) { return D(c, 183); }
int DrvCapExtOutputOrderlyEnabled(SettingsContext* c, int, void*) { return E(c, 184); }
int DrvCapExtOutputWhitePaperAvailable(SettingsContext* c, int, void*) { return D(c, 187); }
int DrvCapUserIDAvailable(SettingsContext* c, int, void*) { return D(c, 202); }
int DrvCapExtOutputPaperRotationAvailable(SettingsContext* c, int, void*) { return D(c, 194); }
int DrvCapJobBinderInstalled(SettingsContext* c, int, void*) { return IsCompanionToolInstalled(kCompanionKindJobBinder, c); }
int DrvCapHddInstalled(SettingsContext* c, int, void*) { return Value(c, kItemHdd) != 0 ? 1 : 0; }
int DrvCapActionStoredEnabled(SettingsContext* c, int, void*) { return E(c, 213); }
int DrvCapActionOverlayEnabled(SettingsContext* c, int, void*) { return E(c, 217); }
int DrvCapPlaneUseCMYKCyanAvailable(SettingsContext* c, int, void*) { return D(c, 144); }
int DrvCapApiFunc1Bit2(SettingsContext* c, int, void*) { return DrvApiFunc1Bit2(c); }
int DrvCapAdjustModeAvailable(SettingsContext* c, int, void*) { return D(c, 128); }
int DrvCapBrightnessAvailable(SettingsContext* c, int, void*) { return D(c, 138); }
int DrvCapContrastAvailable(SettingsContext* c, int, void*) { return D(c, 139); }
int DrvCapSaturationAvailable(SettingsContext* c, int, void*) { return D(c, 140); }
int DrvCapColorBalanceRAvailable(SettingsContext* c, int, void*) { return D(c, 141); }
int DrvCapExtOutput2A4FitAvailable(SettingsContext* c, int, void*) { return D(c, 383); }
int DrvCapQualityFuncColorRevisionAvailable(SettingsContext* c, int, void*) { return D(c, 163); }
int DrvCapHFFuncSelectDateAvailable(SettingsContext* c, int, void*) { return D(c, 100); }
int DrvCapExtOutputEMFSpoolAvailable(SettingsContext* c, int, void*) { return D(c, 193); }
int DrvCapImagePrintAvailable(SettingsContext* c, int, void*) { return D(c, 174); }
// Strictly above 9: level 9 itself answers 0.
int DrvCapApiLevelAbove9(SettingsContext*, int, void*) { return DrvCurrentApiLevel() > 9 ? 1 : 0; }

int DrvCapExtOutput2SeparationSheetEnabled(SettingsContext* c, int, void*) {
  // 0 while item 388 is not enabled, before the range is read.
  if (!E(c, 388)) return 0;
  const NumericRange* range = Numeric(c, kItemSeparationCycle);
  // With 388 enabled, the answer is the separation cycle's numeric maximum, or -1 when that item
  // has no numeric record.
  return range ? range->maximum : -1;
}

int DrvCapWMFuncSelectOrderEnabled(SettingsContext* c, int, void*) { return E(c, 1098); }
int DrvCapHFFuncSelectOrderEnabled(SettingsContext* c, int, void*) { return E(c, 103); }
// Flags 3 also refuses a disabled item, unlike E.
int DrvCapFunc2SelectJobCompleteEnabled(SettingsContext* c, int, void*) { return DrvIsItemEnabled(c, 530, 0, 3); }
int DrvCapFunc2SelectJobErrEnabled(SettingsContext* c, int, void*) { return DrvIsItemEnabled(c, 531, 0, 3); }

int DrvCapAuthenticationEnabled(SettingsContext* c, int, void*) {
  // 0 while the authentication mode item is not enabled.
  if (!E(c, kItemAuthMode)) return 0;
  // A page without a rule entry (-1) passes here.
  PageRecord* page = PageFind(c, kPageAuthentication);
  // 2 needs the authentication page to exist, its identifier to test other than 1 (0 or -1), and
  // the secure mode item to be enabled. Otherwise the answer is 1.
  if (page && CondIsIdentifierHidden(page->identifier, 0, c) != 1 && E(c, kItemAuthSecureMode)) return 2;
  return 1;
}

// 0 when item 207 has no String record.
int DrvCapJobPasswordLength(SettingsContext* c, int, void*) { return StringLength(c, 207); }
int DrvCapFuncSelectCopyProtectEnabled(SettingsContext* c, int, void*) { return E(c, 79); }
int DrvCapPreviewPrintEnabled(SettingsContext* c, int, void*) { return E(c, 601); }
int DrvCapExtOutput2OrientationManualTrayEnabled(SettingsContext* c, int, void*) { return E(c, 386); }
// The raw value of the mode item, only while it is enabled; 0 otherwise.
int DrvCapAuthenticationModeOn(SettingsContext* c, int, void*) { return E(c, kItemAuthMode) ? Value(c, kItemAuthMode) : 0; }
int DrvCapAuthUserNameLength(SettingsContext* c, int, void*) { return StringLength(c, 1112); }
int DrvCapAuthPasswordLength(SettingsContext* c, int, void*) { return StringLength(c, 1113); }
int DrvCapExtOutputIndexRotationEnabled(SettingsContext* c, int, void*) { return E(c, 197); }
// Strictly above 12.
int DrvCapApiLevelAbove12(SettingsContext*, int, void*) { return DrvCurrentApiLevel() > 12 ? 1 : 0; }
int DrvCapFuncSelectBackEnabled(SettingsContext* c, int, void*) { return E(c, 66); }
int DrvCapFuncSelectReverseCoverEnabled(SettingsContext* c, int, void*) { return E(c, 70); }

int DrvCapPartMediaTypesEnabled(SettingsContext* c, int, void*) {
  // The same five items kCoverMediaItems holds in the status handlers. The first enabled one ends
  // the loop with 1.
  for (WORD item : {WORD{404}, WORD{405}, WORD{406}, WORD{407}, WORD{409}})
    if (E(c, item)) return 1;
  return 0;
}

int DrvCapFuncSelectChapterEnabled(SettingsContext* c, int, void*) { return E(c, 69); }
// Gated on the same item 69 as the chapter handler above. It returns the chapter maximum item's
// current value, not a numeric range bound.
int DrvCapChapterMax(SettingsContext* c, int, void*) { return E(c, 69) ? Value(c, kItemChapterMax) : 0; }
int DrvCapNupLayoutEnabled(SettingsContext* c, int, void*) { return E(c, 679); }
int DrvCapBookLayoutEnabled(SettingsContext* c, int, void*) { return E(c, 680); }
int DrvCapFunc2SelectEdgeCornerEnabled(SettingsContext* c, int, void*) { return E(c, 537); }

int DrvCapFuncSelectMarginOverlapEnabled(SettingsContext* c, int, void*) {
  // The 108 and null arguments are ignored by that handler. The result is E(c, 80) only when item
  // 537 is enabled, else 0.
  return DrvCapFunc2SelectEdgeCornerEnabled(c, 108, nullptr) != 0 ? E(c, 80) : 0;
}

int DrvCapFuncSelectCropsEnabled(SettingsContext* c, int, void*) { return E(c, 81); }
int DrvCapCreepMarginInsideEnabled(SettingsContext* c, int, void*) { return E(c, 691); }
// Slots follow (minInside, maxInside, minOutside, maxOutside).
int DrvCapCreepInsideMax(SettingsContext* c, int, void*) { return Limit(c, DrvGetCreepMarginLimits, 1); }
int DrvCapCreepInsideMin(SettingsContext* c, int, void*) { return Limit(c, DrvGetCreepMarginLimits, 0); }
int DrvCapCreepOutsideMax(SettingsContext* c, int, void*) { return Limit(c, DrvGetCreepMarginLimits, 3); }
int DrvCapCreepOutsideMin(SettingsContext* c, int, void*) { return Limit(c, DrvGetCreepMarginLimits, 2); }
int DrvCapExtOutput2PaperFaceEnabled(SettingsContext* c, int, void*) { return E(c, 393); }

int DrvCapApiFunc1Bit9(SettingsContext* c, int, void*) {
  // Below API level 15 the mask is never read.
  if (DrvCurrentApiLevel() < 15) return 0;
  return DrvApiFunc1Mask(c, kApiFunc1Bit9);
}

int DrvCapExtOutput2NearStandardEnabled(SettingsContext* c, int, void*) { return E(c, 394); }
int DrvCapPrnFuncReduceFontEnabled(SettingsContext* c, int, void*) { return E(c, 10358); }
int DrvCapActionPauseEnabled(SettingsContext* c, int, void*) { return E(c, 218); }
int DrvCapActionSaveEnabled(SettingsContext* c, int, void*) { return E(c, 219); }
int DrvCapActionPrintAndSaveEnabled(SettingsContext* c, int, void*) { return E(c, 220); }
// The flag 0 asks for the maximum pair and 1 for the minimum pair.
int DrvCapMaxCustomSize(SettingsContext* c, int, void* b) { return Extent32(c, b, 0); }
int DrvCapMinCustomSize(SettingsContext* c, int, void* b) { return Extent32(c, b, 1); }

int DrvCapFoldingKinds(SettingsContext* c, int, void*) {
  // 0 while folding is not enabled. After that, any of the three items holding a nonzero value
  // answers 1.
  if (!E(c, kItemFolding)) return 0;
  for (WORD item : {WORD{10295}, WORD{10296}, WORD{10297}})
    if (Value(c, item) != 0) return 1;
  return 0;
}

int DrvCapAdjustObjectAvailable(SettingsContext* c, int, void*) { return D(c, 129); }
// Limits of the same items 138 to 141 whose availability the D handlers report.
int DrvCapBrightnessMax(SettingsContext* c, int, void*) { return ColourLimit(c, 138, true); }
int DrvCapBrightnessMin(SettingsContext* c, int, void*) { return ColourLimit(c, 138, false); }
int DrvCapContrastMax(SettingsContext* c, int, void*) { return ColourLimit(c, 139, true); }
int DrvCapContrastMin(SettingsContext* c, int, void*) { return ColourLimit(c, 139, false); }
int DrvCapSaturationMax(SettingsContext* c, int, void*) { return ColourLimit(c, 140, true); }
int DrvCapSaturationMin(SettingsContext* c, int, void*) { return ColourLimit(c, 140, false); }
int DrvCapColorBalanceMax(SettingsContext* c, int, void*) { return ColourLimit(c, 141, true); }
int DrvCapColorBalanceMin(SettingsContext* c, int, void*) { return ColourLimit(c, 141, false); }
int DrvCapUseUserMacroAvailable(SettingsContext* c, int, void*) { return D(c, 176); }
int DrvCapQualityFuncEcoColorAvailable(SettingsContext* c, int, void*) { return D(c, 154); }

int DrvCapColorMatchingAvailable(SettingsContext* c, int, void*) {
  const DWORD generation = DmGetOsGenerationFlag(c);
  // Generation flags 0 and 1 answer 0 without asking the model.
  return generation != 0 && generation != 1 ? D(c, 130) : 0;
}

int DrvCapExtOutputprinterSideAvailable(SettingsContext* c, int, void*) { return D(c, 196); }
// The raw value of the colour machine type item, unlike the colour availability check, which
// reduces it to 1 or 0.
int DrvCapMachineTypeColor(SettingsContext* c, int, void*) { return Value(c, kItemMachineTypeColor); }
