// Value checks: the descriptor checks, validity with and without correction,
// the public-field checks with their fall-back ranges and the small paper
// and selection questions.
#include "settings/value_checks.h"

#include "settings/cond_eval.h"
#include "model/mdl_cache.h"
#include "settings/context.h"
#include "settings/free_size.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"

namespace {

// The mask clears bits 12 and 13 of a descriptor's type word before it is compared with the
// MDL_TYPE values, so a type that differs only in those bits is still recognised.
constexpr WORD kTypeMask = 0xCFFF;

// Only these four pick types are checked against an option list; every other type goes to
// CheckScalar.
bool IsListType(WORD type) {
  return type == MDL_TYPE_PICK_ONE || type == MDL_TYPE_PICK_MANY || type == MDL_TYPE_PICK_PAGE ||
         type == MDL_TYPE_PICK_SLOT;
}

// True only when the record, its map block and the map are all present; a null record counts as
// unmapped.
bool HasValueMap(const ItemRecord* record) {
  return record && record->mapBlock && record->mapBlock->valueMap;
}

// Keeps the low 32 bits and reads them as signed, so 0xFFFFFFFF becomes -1 and 0x1_00000005
// becomes 5.
LONG Signed(ULONGLONG value) { return static_cast<LONG>(static_cast<ULONG>(value)); }

LONG ItemSigned(SettingsContext* context, WORD item) { return Signed(ItemGet(context, item, nullptr)); }

// The option entry with the option id, or null.
const OptionEntry* FindOption(const ItemDescriptor* descriptor, ULONGLONG option) {
  if (!descriptor) return nullptr;
  for (const OptionEntry* entry = static_cast<const OptionEntry*>(descriptor->values); entry; entry = entry->next) {
    // The option must fit in 16 bits: 0x10005 never matches option id 5, although its low word
    // does.
    if (entry->optionId == (option & 0xFFFF) && option <= 0xFFFF) return entry;
  }
  return nullptr;
}

// A descriptor in force that is neither hidden nor disabled at item level.
bool IsItemOpen(WORD item, SettingsContext* context) {
  const ItemDescriptor* descriptor = MdlGetDescriptor(item, context);
  // Option index 0 asks about the item as a whole, not about one of its options.
  return descriptor && !CondIsOptionHidden(descriptor, 0, context) && !CondIsOptionDisabled(descriptor, 0, context);
}

DWORD MergeFlags(SettingsContext* context) {
  // A null context or work area reads as no merge flags, so the keep-hidden and clamp branches
  // never apply.
  return context && context->workArea ? context->workArea->mergeFlags : 0;
}

// Step 1.1: the value a list check works on; false when the map has no row.
bool ListValue(SettingsContext* context, const ItemRecord* record, ULONGLONG raw, ULONGLONG* value) {
  *value = raw;
  if (!HasValueMap(record)) return true;
  ULONGLONG shown = ItemRawToUi(context, record, raw);
  // ItemRawToUi returning the raw value unchanged can mean an identity row or no row at all, so
  // the map is asked directly; raw 5 mapped to 5 passes, an unmapped 5 fails.
  if (shown == raw && !ItemIsValueMapped(context, record, raw)) return false;
  *value = shown;
  return true;
}

void SetItemUi(SettingsContext* context, WORD item, LONG value) {
  ItemSetUi(context, item, static_cast<ULONG>(value));
}

// N-up repair of item 92.
void RepairNupType(SettingsContext* context, const ItemDescriptor* descriptor, ULONGLONG raw, ULONGLONG shown) {
  // The repair runs only while item 56 is open and nonzero.
  if (!IsItemOpen(56, context) || ItemGet(context, 56, nullptr) == 0) return;
  // kind is item 91 as stored; typeKind is the kind that the new type value of item 92 implies, 0
  // for a type NupKindFromType does not know.
  LONG kind = ItemSigned(context, 91);
  LONG typeKind = NupKindFromType(Signed(raw), nullptr);
  // Item 7 equal to 1 picks the first replacement of each pair below (1, 161, 129); any other
  // value picks the second (3, 163, 130).
  bool portrait = ItemGet(context, 7, nullptr) == 1;
  bool hidden = CondIsOptionHidden(descriptor, static_cast<WORD>(shown), context) != 0;
  // Brings item 91 to the type's kind when that kind is known, and for kind 1 also resets item 92
  // to type 1 or 3.
  auto differs = [&] {
    if (typeKind != 0) ItemSet(context, 91, static_cast<ULONG>(typeKind));
    if (typeKind == 1) ItemSet(context, 92, portrait ? 1 : 3);
  };
  switch (kind) {
    // Example: kind 1 with type 33 gives typeKind 2, so item 91 becomes 2 and item 92 keeps 33;
    // type 2 stays kind 1 and is replaced only when the option is hidden.
    case 1:
      if (typeKind == 1 && hidden) ItemSet(context, 92, portrait ? 1 : 3);
      if (typeKind != 1 && typeKind != 0) ItemSet(context, 91, static_cast<ULONG>(typeKind));
      break;
    case 2:
    case 3:
    case 4:
    case 9:
      if (typeKind != kind) differs();
      break;
    // Example: kind 10 with a hidden type 162 has item 92 replaced by 161 or 163; a type of
    // another kind moves item 91 instead.
    case 10:
      if (typeKind == 10) {
        if (hidden) ItemSet(context, 92, portrait ? 161 : 163);
      } else {
        differs();
      }
      break;
    case 11:
      if (typeKind == 11) {
        if (hidden) ItemSet(context, 92, portrait ? 129 : 130);
      } else {
        differs();
      }
      break;
    // Kinds 5 to 8 and any other value leave both items as they are.
    default:
      break;
  }
}

// Item controlling a type whose hidden options stay valid while it is off.
WORD ControllingItem(WORD item) {
  // Each listed item's hidden options are reported only while its controlling item is on; 0 means
  // the item has no controller.
  switch (item) {
    case 94: return 58;
    case 120: return 62;
    case 121: return 63;
    case 511: return 78;
    case 522: return 516;
    default: return 0;
  }
}

// Boolean allows only 0 and 1; Numeric needs a range and compares the signed low 32 bits
// inclusively, so raw 0xFFFFFFFF is -1; every other type passes.
int CheckScalar(WORD type, const ItemDescriptor* descriptor, ULONGLONG raw) {
  if (type == MDL_TYPE_BOOLEAN) return raw == 0 || raw == 1 ? 1 : 0;
  if (type == MDL_TYPE_NUMERIC) {
    const NumericRange* range = descriptor ? static_cast<const NumericRange*>(descriptor->values) : nullptr;
    if (!range) return 0;
    LONG value = Signed(raw);
    return range->minimum <= value && value <= range->maximum ? 1 : 0;
  }
  return 1;
}

// The model default stored as shown value.
void ResetToDefault(SettingsContext* context, WORD item) {
  // Stored through ItemSetUi, so the model default is taken as a shown value and mapped back to
  // raw by that call.
  SetItemUi(context, item, MdlGetDefaultValue(item, context));
}

// Step 4 for item 37: the preset number mapped as the presets list shows it.
void CorrectPresetNumber(SettingsContext* context, ULONGLONG raw) {
  // The mapping serves only the test: 125 becomes 6 and is kept, 118 becomes 255 and is kept, 200
  // stays 200 and has item 37 reset to shown 0.
  LONG v = Signed(raw);
  if (v >= 119 && v <= 134) v -= 119;
  else if (v == 118) v = 255;
  if ((v >= 0 && v <= 127) || (v & 0xFF) == 0xFF) return;
  ItemSetUi(context, 37, 0);
}

// Results 2 and 3 mean the model has no say, so the caller's fall-back range decides.
int Fallback(int result, bool allowed) {
  if (result == kValueValid) return 1;
  if (result == kValueInvalid) return 0;
  return allowed ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Descriptor checks.

int MdlCheckItemValue(const ItemRecord* record, WORD item, ULONGLONG raw, SettingsContext* context,
                      const ItemDescriptor* descriptor) {
  WORD type = descriptor ? static_cast<WORD>(descriptor->type & kTypeMask) : 0;
  // An item without a descriptor but with a value map is checked as a pick-one list.
  if (!descriptor && HasValueMap(record)) type = MDL_TYPE_PICK_ONE;
  if (!IsListType(type)) return CheckScalar(type, descriptor, raw);
  ULONGLONG value = 0;
  if (!ListValue(context, record, raw, &value)) return 0;
  // Without an option list a value passes only when it is mapped and nonzero.
  if (!descriptor || !descriptor->values) return HasValueMap(record) && value != 0 ? 1 : 0;
  if (!FindOption(descriptor, value)) return 0;
  WORD option = static_cast<WORD>(value);
  // Item 92 is allowed once its option exists, even when hidden, after the N-up repair.
  if (item == 92) {
    RepairNupType(context, descriptor, raw, value);
    return 1;
  }
  // For controlled items the disabled test is never made; a hidden option counts only while the
  // controller is open and nonzero.
  if (WORD controller = ControllingItem(item)) {
    if (IsItemOpen(controller, context) && ItemGet(context, controller, nullptr) != 0 &&
        CondIsOptionHidden(descriptor, option, context)) {
      return kCheckHidden;
    }
    return 1;
  }
  // These values pass the hide and disable tests, but only after FindOption found them in the
  // list.
  if ((item == 133 || (item >= 961 && item <= 963)) && raw >= 200 && raw <= 215) return 1;
  // Hidden is tested first, so an option both hidden and disabled reports 4.
  if (CondIsOptionHidden(descriptor, option, context)) return kCheckHidden;
  if (CondIsOptionDisabled(descriptor, option, context)) return kCheckDisabled;
  return 1;
}

int MdlCheckItemValueLite(const ItemRecord* record, WORD item, ULONGLONG raw, SettingsContext* context) {
  // The slot descriptor supplies the type and the option list; the descriptor in force is used
  // only for the hide test below.
  const ItemDescriptor* slot = MdlFindDescriptor(item, context);
  WORD type = slot ? static_cast<WORD>(slot->type & kTypeMask) : 0;
  if (!slot && HasValueMap(record)) type = MDL_TYPE_PICK_ONE;
  if (!IsListType(type)) return CheckScalar(type, slot, raw);
  ULONGLONG value = 0;
  if (!ListValue(context, record, raw, &value)) return 0;
  // Unlike the full check, no map is required here: any nonzero value passes.
  if (!slot || !slot->values) return value != 0 ? 1 : 0;
  if (!FindOption(slot, value)) return 0;
  const ItemDescriptor* inForce = MdlGetDescriptor(item, context);
  // Disabled is never tested, and with no descriptor in force the value passes.
  return inForce && CondIsOptionHidden(inForce, static_cast<WORD>(value), context) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Validity.

namespace {

// Steps 1 and 2: the row and the descriptor in force, or the result 2 or 3.
int FindChecked(WORD item, SettingsContext* context, ItemRecord** record, const ItemDescriptor** descriptor) {
  *record = ItemFind(context, item);
  // A missing row or one without identifier gives 2; a missing or TypeUnknown descriptor gives 3;
  // -1 tells callers to go on, hence their found >= 0 tests.
  if (!*record || !(*record)->identifier) return kValueNoIdentifier;
  *descriptor = MdlGetDescriptor(item, context);
  if (!*descriptor || (*descriptor)->type == MDL_TYPE_UNKNOWN) return kValueNoDescriptor;
  return -1;
}

}  // namespace

int IsItemValueValid(WORD item, ULONGLONG raw, SettingsContext* context) {
  ItemRecord* record = nullptr;
  const ItemDescriptor* descriptor = nullptr;
  int found = FindChecked(item, context, &record, &descriptor);
  if (found >= 0) return found;
  int check = MdlCheckItemValue(record, item, raw, context, descriptor);
  // A disabled option still counts as valid; a hidden one does not.
  return check == 1 || check == kCheckDisabled ? 1 : 0;
}

int IsItemValueValidLite(WORD item, ULONGLONG raw, SettingsContext* context) {
  ItemRecord* record = nullptr;
  const ItemDescriptor* descriptor = nullptr;
  int found = FindChecked(item, context, &record, &descriptor);
  if (found >= 0) return found;
  return MdlCheckItemValueLite(record, item, raw, context) == 1 ? 1 : 0;
}

int ItemCheckAndCorrect(WORD item, ULONGLONG raw, SettingsContext* context) {
  ItemRecord* record = nullptr;
  const ItemDescriptor* descriptor = nullptr;
  int found = FindChecked(item, context, &record, &descriptor);
  if (found >= 0) return found;
  int check = MdlCheckItemValue(record, item, raw, context, descriptor);
  // Allowed and disabled values are left untouched.
  if (check == 1 || check == kCheckDisabled) return 1;
  // Item 37 always ends with 1 after the preset-number test, whatever the check said.
  if (item == 37) {
    CorrectPresetNumber(context, raw);
    return 1;
  }
  DWORD flags = MergeFlags(context);
  // A hidden option survives only with the keep-hidden merge flag; a disabled-free, not-found
  // value never takes this path.
  if (check == kCheckHidden && (flags & kMergeKeepHiddenOptions)) return 1;
  // With the common block applied, items 89 and 90 are clamped and others reset in ItemClampScale;
  // otherwise the model default is stored.
  if (flags & kMergeCommonBlockApplied) {
    ItemClampScale(context, record, item, raw);
  } else {
    ResetToDefault(context, item);
  }
  return 1;
}

int ItemCheckAndCorrectLite(WORD item, ULONGLONG raw, SettingsContext* context) {
  ItemRecord* record = nullptr;
  const ItemDescriptor* descriptor = nullptr;
  int found = FindChecked(item, context, &record, &descriptor);
  if (found >= 0) return found;
  if (MdlCheckItemValueLite(record, item, raw, context) == 1) return 1;
  // Mapped items whose raw type has bit 0 or 1 set answer with map membership and are never
  // corrected, so this path can return 0.
  if (HasValueMap(record) && (MdlGetItemTypeRaw(item, context) & 3)) return ItemIsValueMapped(context, record, raw);
  if (item == 37) {
    CorrectPresetNumber(context, raw);
    return 1;
  }
  if (MergeFlags(context) & kMergeCommonBlockApplied) {
    ItemClampScale(context, record, item, raw);
  } else {
    ResetToDefault(context, item);
  }
  return 1;
}

void ItemClampScale(SettingsContext* context, const ItemRecord* record, WORD item, ULONGLONG value) {
  const ItemDescriptor* descriptor = MdlGetDescriptor(item, context);
  const NumericRange* range = descriptor && (descriptor->type & kTypeMask) == MDL_TYPE_NUMERIC
                                  ? static_cast<const NumericRange*>(descriptor->values)
                                  : nullptr;
  // Only items 89 and 90 with a Numeric range are clamped; everything else, including those two
  // without a range, gets its model default.
  if ((item != 89 && item != 90) || !range) {
    ResetToDefault(context, item);
    return;
  }
  // The bounds are compared with the shown value: with a range of 25..400, shown 500 becomes 400
  // and shown 100 is left as stored.
  LONG shown = Signed(ItemRawToUi(context, record, value));
  if (shown < range->minimum) SetItemUi(context, item, range->minimum);
  else if (shown > range->maximum) SetItemUi(context, item, range->maximum);
}

LONG NupKindFromType(LONG type, LONG* out) {
  LONG kind = 0;
  switch (type) {
    case 1: case 2: case 3: kind = 1; break;
    case 33: case 34: case 37: case 38: kind = 2; break;
    case 65: case 66: case 69: case 70: kind = 3; break;
    case 97: case 98: case 101: case 102: kind = 4; break;
    case 129: case 130: kind = 11; break;
    case 161: case 162: case 163: case 164: kind = 10; break;
    case 32769: case 32770: case 32771: kind = 9; break;
    default: break;
  }
  // out gets 2 only for type 3 and 1 for any other type, known or not.
  if (out) *out = type == 3 ? 2 : 1;
  return kind;
}

// ---------------------------------------------------------------------------
// Public fields.

int IsDefaultSourceValid(LONG value, SettingsContext* context) {
  // Each public-field check: the model's answer when it binds the item, else the listed range or
  // keyed list.
  return Fallback(IsItemValueValidLite(13, static_cast<ULONG>(value), context),
                  (value >= 1 && value <= 15) || IsValueInKeyedList(13, value));
}

int IsOrientationValid(LONG value, SettingsContext* context) {
  return Fallback(ItemCheckAndCorrectLite(7, static_cast<ULONG>(value), context), value == 1 || value == 2);
}

int IsPaperSizeValid(LONG value, SettingsContext* context) {
  // No fall-back range: a paper size the model does not describe is never valid.
  return Fallback(IsItemValueValidLite(8, static_cast<ULONG>(value), context), false);
}

int IsPrintQualityValid(LONG value, SettingsContext* context) {
  return Fallback(IsItemValueValidLite(14, static_cast<ULONG>(value), context), IsValueInKeyedList(14, value));
}

int IsColorValid(LONG value, SettingsContext* context) {
  return Fallback(IsItemValueValidLite(15, static_cast<ULONG>(value), context), value == 1 || value == 2);
}

int IsDuplexValid(LONG value, SettingsContext* context) {
  return Fallback(IsItemValueValidLite(16, static_cast<ULONG>(value), context), value >= 1 && value <= 3);
}

int IsTTOptionValid(LONG value, SettingsContext* context) {
  return Fallback(IsItemValueValidLite(18, static_cast<ULONG>(value), context), value >= 1 && value <= 4);
}

int IsICMMethodValid(LONG value, SettingsContext* context) {
  return Fallback(IsItemValueValidLite(27, static_cast<ULONG>(value), context),
                  (value >= 1 && value <= 4) || IsValueInKeyedList(27, value));
}

int IsICMIntentValid(LONG value, SettingsContext* context) {
  return Fallback(IsItemValueValidLite(28, static_cast<ULONG>(value), context),
                  value == 1 || value == 2 || IsValueInKeyedList(28, value));
}

int IsMediaTypeValid(LONG value, SettingsContext* context) {
  return Fallback(IsItemValueValidLite(29, static_cast<ULONG>(value), context),
                  (value >= 1 && value <= 3) || IsValueInKeyedList(29, value));
}

int IsDitherTypeValid(LONG value, SettingsContext* context) {
  return Fallback(IsItemValueValidLite(30, static_cast<ULONG>(value), context),
                  (value >= 1 && value <= 4) || value == 10 || IsValueInKeyedList(30, value));
}

int IsPrintQualityCodeValid(LONG value, SettingsContext*) { return value >= -4 && value <= -1 ? 1 : 0; }

int IsPaperCodeKnown(LONG paper, SettingsContext*) {
  // Codes 1..118 are accepted without asking the model; others only through the keyed list of item
  // 8.
  return (paper >= 1 && paper <= 118) || IsValueInKeyedList(8, paper) ? 1 : 0;
}

int IsOutPaperSame(LONG paper, SettingsContext*) { return paper == 1024 ? 1 : 0; }

int IsCustomPaperCode(LONG paper, SettingsContext*) {
  // Membership: the table's index of an absent code is 0, as is 384's.
  if (paper == 0) return 0;
  // The whole table is scanned, so a code listed twice still gives 1.
  for (const FreeSizePaperRow& row : g_freeSizePaperRows) {
    if (row.paper == paper) return 1;
  }
  return 0;
}

int IsCustomPaperValue(LONG paper) { return (paper >= 384 && paper <= 393) || paper == 448 || paper == 256 ? 1 : 0; }

namespace {

int CustomIndexOfItem(SettingsContext* context, WORD item) {
  LONG paper = ItemSigned(context, item);
  // Only 384..393 reach the table; 256 and 448, although custom values, give -1 here.
  if (paper < 384 || paper > 393) return -1;
  return FreeSizeIndexFromPaper(paper, context);
}

}  // namespace

int CustomPaperIndexOfPaperSize(SettingsContext* context) { return CustomIndexOfItem(context, 8); }
int CustomPaperIndexOfOutPaper(SettingsContext* context) { return CustomIndexOfItem(context, 46); }

int IsAlwaysValid(LONG, SettingsContext*) { return 1; }

LONG GetSelectedWatermark(SettingsContext* context) {
  // Item 60 nonzero means a watermark is on; item 118 is then read as signed.
  return ItemGet(context, 60, nullptr) != 0 ? ItemSigned(context, 118) : -1;
}

LONG GetSelectedQualityEntry(SettingsContext* context) {
  if (ItemGet(context, 176, nullptr) != 1) return -1;
  // Example: item 179 shown as 137 gives entry 2; any value of item 176 other than 1 gives -1.
  return Signed(ItemGetUi(context, 179, nullptr)) - 135;
}
