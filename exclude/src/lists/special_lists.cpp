// Capability lists that do more than list one item: stored watermarks,
// presets, user quality entries and colour-matching profiles loaded one by
// one, items switched for the query on a device-mode copy, fixed extras.
// Every list counts without a buffer exactly what it writes with one.
#include "lists/special_lists.h"

#include <cstring>

#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/cap_handlers.h"
#include "api/cap_table.h"
#include "api/status_set.h"
#include "flags/api_flags.h"
#include "lists/cap_lists.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "modules/chapter_list_op.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/build_switches.h"
#include "settings/capability_lists.h"
#include "settings/cond_eval.h"
#include "settings/devmode_history.h"
#include "settings/devmode_public.h"
#include "settings/driver_values.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/value_checks.h"
#include "store/user_presets.h"
#include "store/user_stamps_sizes.h"
#include "tables/lookup_tables.h"

namespace {

constexpr WORD kCapabilityLocks = 2;
constexpr WORD kItemFuncSelectDuplex = 58;
constexpr WORD kItemFuncSelectWatermark = 60;
constexpr WORD kItemTonerSaveSwitch = 68;
constexpr WORD kItemNupKind = 91;
constexpr WORD kItemNupType = 92;
constexpr WORD kItemDuplexType = 94;
constexpr WORD kItemWmKind = 117;
constexpr WORD kItemWmId = 118;
constexpr WORD kItemMarkPaperType = 122;
constexpr WORD kItemAdjustMode = 128;
constexpr WORD kItemColorMatchingMode = 133;
constexpr WORD kItemColorMode = 134;
constexpr WORD kItemUserPrintMacro = 179;
constexpr WORD kItemTonerSave = 200;
constexpr WORD kItemPrintMethod = 209;
constexpr WORD kItemUserSetName = 927;
constexpr WORD kItemWmCharName = 931;
constexpr WORD kItemWmImageName = 932;
constexpr WORD kItemFoldingUnit = 10290;
constexpr WORD kItemAuthMode = 10354;
constexpr WORD kItemAuthSecureMode = 10355;
constexpr WORD kPageOverlay = 1003;
constexpr WORD kControlOverlay = 2407;
constexpr WORD kPageCharEdit = 1022;
constexpr WORD kControlCharEdit = 2878;
constexpr WORD kPageImageEdit = 1023;
constexpr WORD kControlImageEdit = 2879;
constexpr WORD kPageAuthentication = 4019;
constexpr WORD kPageTonerSaveFirst = 1006;
constexpr WORD kPageTonerSaveSecond = 1029;
constexpr int kWatermarkIdApp = 256;
constexpr int kUserMacroApp = 160;
constexpr int kUserMacroBase = 32;
constexpr int kNupKindAll = 9;
constexpr int kCmmModeBase = 200;
constexpr int kColorModeExtra = 255;
constexpr DWORD kWatermarkKindOverlay = 3;
constexpr DWORD kWatermarkKindApp = 128;
constexpr DWORD kPresetNameChars = 261;
// Passed to CapsGetResolutions to ask for resolutions as ids.
constexpr int kResolutionsAsIds = 1;

int* Ints(void* buffer) { return static_cast<int*>(buffer); }
// Name slot i starts at i*kDrvListSlotBytes in the caller's buffer.
char* Slot(void* buffer, int index) {
  return static_cast<char*>(buffer) + static_cast<SIZE_T>(index) * kDrvListSlotBytes;
}
// A null buffer stays null, so offset calls keep counting without writing.
int* At(int* out, int index) { return out ? out + index : nullptr; }
int E(SettingsContext* c, WORD item) { return DrvIsItemEnabled(c, item, 0, 1); }
LONG Value(SettingsContext* c, WORD item) { return static_cast<LONG>(ItemGet(c, item, nullptr)); }
// The next index is returned whether or not anything is written, so the counting pass and the
// filling pass advance through identical indexes.
int Put(int* out, int index, int value) {
  if (out) out[index] = value;
  return index + 1;
}
int Clamp(int count, int most) { return count < 0 ? 0 : count > most ? most : count; }

// Stored entries beyond the listed maximum are left out; a negative stored count lists nothing.
int StoredWatermarks(SettingsContext* c) { return Clamp(StampCountGet(c), kDrvListedWatermarksMax); }
int StoredQualities(SettingsContext* c) { return Clamp(QualityCountGet(c), kDrvListedQualityMax); }

// A text item into a slot, cut on a character boundary; 0 when it cannot be
// converted.
int ItemToSlot(SettingsContext* c, WORD item, char* slot) {
  // The buffer is one WCHAR longer than a slot and starts zeroed, so a failed read converts as an
  // empty name.
  WCHAR text[kDrvListSlotBytes + 1] = {};
  ItemGetString(c, ItemFind(c, item), text, kDrvListSlotBytes + 1);
  return DrvNameToSlot(text, slot, kDrvListSlotBytes);
}

// Item 128 at 0 for the query when it is 1, put back afterwards.
struct AdjustSwitch {
  // The switch happens only when the item is exactly 1, and the destructor sets it back to 1. It
  // is restored even if the scoped query returns early.
  explicit AdjustSwitch(SettingsContext* c) : context(c), was(Value(c, kItemAdjustMode) == 1) {
    if (was) ItemSet(context, kItemAdjustMode, 0);
  }
  ~AdjustSwitch() {
    if (was) ItemSet(context, kItemAdjustMode, 1);
  }
  SettingsContext* context;
  bool was;
};

// Setting locks on and the feature locked: the list leads without 0.
int DuplexLead(SettingsContext* c) { return IsCapabilityOn(c, kCapabilityLocks) && IsDuplexLocked(c) ? 0 : 1; }

// The offered values of an item into a new block: their count (-1 none);
// a count above 0 with no block means they could not be held.
int OfferedInto(SettingsContext* c, int id, WORD item, int** values) {
  *values = nullptr;
  // A count of 0 or -1 returns at once with no block. An allocation failure, or a refetch that
  // disagrees, frees the block and returns the count with a null block.
  const int count = DrvCapOfferedValues(c, id, nullptr, item);
  if (count <= 0) return count;
  *values = static_cast<int*>(MemAlloc(static_cast<SIZE_T>(count) * sizeof(int)));
  if (*values && DrvCapOfferedValues(c, id, *values, item) == count) return count;
  MemFree(*values);
  *values = nullptr;
  return count;
}

int TonerSavePage(SettingsContext* c) {
  // The first page is checked first, so an item visible on both pages reports 1.
  if (DrvIsItemVisibleOnPage(c, kItemTonerSaveSwitch, kPageTonerSaveFirst)) return 1;
  if (DrvIsItemVisibleOnPage(c, kItemTonerSaveSwitch, kPageTonerSaveSecond)) return 2;
  return 0;
}

}  // namespace

int DrvCmmProfileCount(SettingsContext* context) {
  ChapterListBlock block{};
  // Operation 0 fills the block, with the count in a[0]. A failed call or a non-positive count
  // gives 0.
  if (!ChapterListOp(context, 0, &block)) return 0;
  return block.a[0] > 0 ? static_cast<int>(block.a[0]) : 0;
}

int DrvCmmProfileName(SettingsContext* context, int index, WCHAR* name) {
  if (!name) return 0;
  ChapterListBlock block{};
  // Operation 1 takes the index in a[0] and the capacity in a[1], so name must hold
  // kDrvListSlotBytes WCHARs.
  block.a[0] = index;
  block.a[1] = kDrvListSlotBytes;
  block.text = name;
  return ChapterListOp(context, 1, &block) ? 1 : 0;
}

int DrvCapPrintMethodValues(SettingsContext* c, int id, void* b) {
  // The job binder and preview flags are updated to match the installed tools before the print
  // method values are read.
  if (IsCompanionToolInstalled(kCompanionJobBinder, c))
    DmRaiseJobBinderFlag(c);
  else
    DmClearJobBinderFlag(c);
  if (IsCompanionToolInstalled(kCompanionPreview, c))
    DmRaisePreviewFlag(c);
  else
    DmClearPreviewFlag(c);
  return DrvCapOfferedValues(c, id, Ints(b), kItemPrintMethod);
}

int DrvCapWatermarkKinds(SettingsContext* c, int, void* b) {
  if (!E(c, kItemFuncSelectWatermark)) return 0;
  const int overlay = DrvIsControlEnabled(c, kPageOverlay, kControlOverlay, 1);
  // Below API level 3, the application kind is never listed.
  const int kind128 = DrvCurrentApiLevel() < 3 ? 0 : DrvApiFunc1Bit0(c);
  int n = 0;
  for (DWORD kind : DrvWatermarkKinds) {
    // DrvWatermarkKinds is walked in order. The overlay kind is dropped when its control is
    // disabled, and the application kind is dropped when kind128 is 0.
    if ((kind == kWatermarkKindOverlay && !overlay) || (kind == kWatermarkKindApp && !kind128)) continue;
    n = Put(Ints(b), n, static_cast<int>(kind));
  }
  return n;
}

int DrvCapWatermarkIds(SettingsContext* c, int, void* b) {
  if (!E(c, kItemFuncSelectWatermark)) return 0;
  const int count = StoredWatermarks(c);
  // Without a buffer, the count includes the application entry, and no stamp is loaded.
  if (!b) return count + 1;
  int* out = Ints(b);
  out[0] = kWatermarkIdApp;
  // Loading each stored stamp changes the settings, so the pushed history is popped afterwards to
  // restore them.
  DevmodeHistoryPush(c);
  for (int i = 0; i < count; ++i) {
    StampLoadByIndex(c, i);
    // Each stored id is listed one above its item value, after the leading application id.
    out[i + 1] = Value(c, kItemWmId) + 1;
  }
  DevmodeHistoryPop(c, 1);
  return count + 1;
}

int DrvCapWatermarkNames(SettingsContext* c, int, void* b) {
  if (!E(c, kItemFuncSelectWatermark)) return 0;
  const int count = StoredWatermarks(c);
  if (!b) return count + 1;
  // Slot 0 matches the application id in the id list and stays empty.
  Slot(b, 0)[0] = 0;
  int result = count + 1;
  DevmodeHistoryPush(c);
  for (int i = 0; i < count; ++i) {
    StampLoadByIndex(c, i);
    char* slot = Slot(b, i + 1);
    const LONG kind = Value(c, kItemWmKind);
    // Kinds 1 and 128 read the character name, and kinds 2 and 3 read the image name. Any other
    // kind leaves an empty slot.
    const WORD item = kind == 1 || kind == 128 ? kItemWmCharName : kind == 2 || kind == 3 ? kItemWmImageName : 0;
    if (!item)
      slot[0] = 0;
    else if (!ItemToSlot(c, item, slot))
      result = -1;
  }
  DevmodeHistoryPop(c, 1);
  return result;
}

int DrvCapResolutionValues(SettingsContext* c, int, void* b) {
  return CapsGetResolutions(c, static_cast<LONG*>(b), kResolutionsAsIds);
}

int DrvCapMarkPaperTypes(SettingsContext* c, int id, void* b) {
  const int source = DrvCapMarkSourceChoice(c, 23, nullptr);
  if (source == 0) return 0;
  const ItemDescriptor* d = MdlGetDescriptor(kItemMarkPaperType, c);
  // A missing descriptor, or option 0 hidden, counts as not shown.
  const int shown = d && CondIsOptionHidden(d, 0, c) != 1;
  int* out = Ints(b);
  if (!shown) {
    // When not shown, the list is exactly {1, 0}.
    Put(out, 0, 1);
    return Put(out, 1, 0);
  }
  // The offered values are followed by a trailing 0. For example, 3 offered values give 4 entries.
  // A failed query returns -1.
  const int n = DrvCapOfferedValues(c, id, out, kItemMarkPaperType);
  if (n == -1) return -1;
  return Put(out, n, 0);
}

int DrvCapColorModeValues(SettingsContext* c, int id, void* b) {
  int n = -1;
  {
    AdjustSwitch off(c);
    n = DrvCapOfferedValues(c, id, Ints(b), kItemColorMode);
  }
  // A failed colour mode query gives 0. Otherwise kColorModeExtra is appended when the API bit is
  // set.
  if (n == -1) return 0;
  if (!DrvApiFunc1Bit1(c)) return n;
  return Put(Ints(b), n, kColorModeExtra);
}

int DrvCapFoldingUnitValues(SettingsContext* c, int, void* b) {
  int n = Put(Ints(b), 0, 0);
  // A folding unit of 0 lists only {0}; any other value lists {0, 1, 2, 3}.
  if (Value(c, kItemFoldingUnit) != 0)
    for (int v = 1; v <= 3; ++v) n = Put(Ints(b), n, v);
  return n;
}

int DrvCapWatermarkEditKinds(SettingsContext* c, int, void* b) {
  int n = 0;
  // 1 is listed for character editing and 2 for image editing, each only when its control is
  // enabled.
  if (DrvIsControlEnabled(c, kPageCharEdit, kControlCharEdit, 3)) n = Put(Ints(b), n, 1);
  if (DrvIsControlEnabled(c, kPageImageEdit, kControlImageEdit, 3)) n = Put(Ints(b), n, 2);
  return n;
}

int DrvCapPresetIndexes(SettingsContext* c, int, void* b) {
  const int count = PresetCountGet(c);
  // The indexes run from 1 to count. A count of 0 or below writes nothing and is returned
  // unchanged.
  for (int i = 0; i < count; ++i) Put(Ints(b), i, i + 1);
  return count;
}

int DrvCapPresetNames(SettingsContext* c, int, void* b) {
  const int count = DrvCapPresetIndexes(c, 85, nullptr);
  if (!b || count <= 0) return count;
  const WCHAR* ini = UserIniPath(c);
  const WCHAR* section = PrinterSectionNameGet(c);
  int result = count;
  for (int i = 0; i < count; ++i) {
    WCHAR key[48];
    WCHAR name[kPresetNameChars] = {};
    // A missing INI path or section, or a missing key, leaves the name empty. A conversion failure
    // marks -1 but the other slots are still filled.
    if (ini && section) IniReadString(section, PresetKeyFormat(key, i, kPresetKeyName), u"", name, kPresetNameChars, ini);
    if (!DrvNameToSlot(name, Slot(b, i), kDrvListSlotBytes)) result = -1;
  }
  return result;
}

int DrvCapAuthenticationModes(SettingsContext* c, int, void* b) {
  if (!E(c, kItemAuthMode)) return 0;
  // 0 and 1 are always listed once the item is enabled. 2 is added only when the page is found,
  // its identifier is not hidden, and secure mode is enabled.
  int n = Put(Ints(b), 0, 0);
  n = Put(Ints(b), n, 1);
  PageRecord* page = PageFind(c, kPageAuthentication);
  if (page && CondIsIdentifierHidden(page->identifier, 0, c) != 1 && E(c, kItemAuthSecureMode)) n = Put(Ints(b), n, 2);
  return n;
}

int DrvCapFixedTableValues(SettingsContext* c, int, void* b) {
  int n = 0;
  // Rows are checked in table order, and only offered rows contribute their API value.
  for (int row = 0; row < kDrvLoadShareRowCount; ++row)
    if (DrvIsLoadShareRowOffered(c, row)) n = Put(Ints(b), n, static_cast<int>(DrvLoadShareOptions[row].apiValue));
  return n;
}

int DrvCapDuplexTypeValues(SettingsContext* c, int id, void* b) {
  const int available = DrvCapDuplexAvailable(c, 25, nullptr);
  // An availability of 0 or -1 gives an empty list.
  if (available == 0 || available == -1) return 0;
  const int lead = DuplexLead(c);
  // The settings are copied so that forcing duplex on at 772 can be undone at 774. If the copy
  // fails, the result is -1.
  BYTE* copy = DrvCopyDevmode(c);
  if (!copy) return -1;
  if (lead) Put(Ints(b), 0, 0);
  ItemSet(c, kItemFuncSelectDuplex, 1);
  // The allowed values start after the leading 0, if there is one. The total is the lead plus this
  // count.
  const int n = DrvCapAllowedValues(c, id, At(Ints(b), lead), kItemDuplexType);
  DrvRestoreDevmodeCopy(c, copy, 1);
  return lead + n;
}

int DrvCapDuplexTypeList(SettingsContext* c, int id, void* b) {
  const int available = DrvCapDuplexAvailable(c, 25, nullptr);
  if (available == 0 || available == -1) return 0;
  const int lead = DuplexLead(c);
  if (lead) Put(Ints(b), 0, 0);
  // The offered values are read without switching duplex on. A failed query leaves just the lead.
  const int n = DrvCapOfferedValues(c, id, At(Ints(b), lead), kItemDuplexType);
  return n == -1 ? lead : lead + n;
}

int DrvCapNUPTypeValues(SettingsContext* c, int id, void* b) {
  BYTE* copy = DrvCopyDevmode(c);
  if (!copy) return -1;
  int n = DrvCapAllowedValues(c, id, Ints(b), kItemNupType);
  if (n != -1) {
    // Only when kind kNupKindAll passes validation is it set, and its offered types are appended
    // after the allowed types of the current kind. Types common to both may appear twice.
    const int valid = IsItemValueValid(kItemNupKind, kNupKindAll, c);
    if (valid != kValueInvalid && valid != kValueNoIdentifier && valid != kValueNoDescriptor) {
      ItemSet(c, kItemNupKind, kNupKindAll);
      const int more = DrvCapOfferedValues(c, id, At(Ints(b), n), kItemNupType);
      if (more > 0) n += more;
    }
  }
  // The copy is restored on every path after it was made, undoing the kind change.
  DrvRestoreDevmodeCopy(c, copy, 1);
  return n;
}

int DrvCapNupTypesAllKinds(SettingsContext* c, int id, void* b) {
  BYTE* copy = DrvCopyDevmode(c);
  if (!copy) return -1;
  // Here the leading 0 appears only when locks are on and the N-up kind is locked, the reverse of
  // DuplexLead.
  const int lead = IsCapabilityOn(c, kCapabilityLocks) && IsNupKindLocked(c) ? 1 : 0;
  int* kinds = nullptr;
  const int count = OfferedInto(c, id, kItemNupKind, &kinds);
  // Kinds that are there but cannot be held: nothing is known.
  if (count > 0 && !kinds) {
    DrvRestoreDevmodeCopy(c, copy, 1);
    return -1;
  }
  int total = lead ? Put(Ints(b), 0, 0) : 0;
  // Each offered kind is set in turn, and its offered types are appended; a kind with none adds
  // nothing.
  for (int i = 0; i < count; ++i) {
    ItemSet(c, kItemNupKind, static_cast<ULONGLONG>(static_cast<ULONG>(kinds[i])));
    const int more = DrvCapOfferedValues(c, id, At(Ints(b), total), kItemNupType);
    if (more > 0) total += more;
  }
  MemFree(kinds);
  DrvRestoreDevmodeCopy(c, copy, 1);
  return total;
}

int DrvCapUserMacroValues(SettingsContext* c, int, void* b) {
  int* out = Ints(b);
  // Entry 0 is always kUserMacroApp. When the item is hidden, that entry is the whole list.
  Put(out, 0, kUserMacroApp);
  if (!DrvIsItemVisible(c, kItemUserPrintMacro)) return 1;
  const int count = StoredQualities(c);
  if (!out) return count + 1;
  DevmodeHistoryPush(c);
  for (int i = 0; i < count; ++i) {
    // Applying each stored quality changes the settings, and the history pop at 836 restores them.
    QualityApplyByIndex(c, i);
    out[i + 1] = Value(c, kItemUserPrintMacro);
  }
  DevmodeHistoryPop(c, 1);
  return count + 1;
}

int DrvCapUserMacroNames(SettingsContext* c, int, void* b) {
  const int n = DrvCapUserMacroValues(c, 271, nullptr);
  if (!b || n <= 0) return n;
  auto* values = static_cast<int*>(MemAlloc(static_cast<SIZE_T>(n) * sizeof(int)));
  if (!values) return -1;
  // The values and their names come from one pass over the same entries.
  int result = DrvCapUserMacroValues(c, 271, values) == n ? n : -1;
  DevmodeHistoryPush(c);
  for (int i = 0; i < n && result != -1; ++i) {
    // Each value minus kUserMacroBase is passed as the quality index to apply before its name item
    // is read.
    QualityApplyByIndex(c, values[i] - kUserMacroBase);
    if (!ItemToSlot(c, kItemUserSetName, Slot(b, i))) result = -1;
  }
  DevmodeHistoryPop(c, 1);
  MemFree(values);
  return result;
}

int DrvCapTonerSavePage(SettingsContext* c, int, void*) { return TonerSavePage(c); }

int DrvCapTonerSaveValues(SettingsContext* c, int id, void* b) {
  const int page = TonerSavePage(c);
  if (page == 0) return 0;
  // If the item is visible on the page found, its offered values are listed; otherwise the list is
  // the current value alone.
  if (DrvIsItemVisibleOnPage(c, kItemTonerSave, page == 1 ? kPageTonerSaveFirst : kPageTonerSaveSecond))
    return DrvCapOfferedValues(c, id, Ints(b), kItemTonerSave);
  return Put(Ints(b), 0, Value(c, kItemTonerSave));
}

int DrvCapColorMatchingModeValues(SettingsContext* c, int id, void* b) {
  int n = -1;
  {
    // The adjust switch is held only for the offered query and is restored before the profiles are
    // counted.
    AdjustSwitch off(c);
    n = DrvCapOfferedValues(c, id, Ints(b), kItemColorMatchingMode);
  }
  if (n == -1) return 0;
  const int profiles = DrvCmmProfileCount(c);
  // One entry per profile is appended as kCmmModeBase + i. For example, 2 offered modes and 3
  // profiles give 200, 201 and 202 at indexes 2 to 4, for a count of 5.
  for (int i = 0; i < profiles; ++i) n = Put(Ints(b), n, kCmmModeBase + i);
  return n;
}

int DrvCapColorMatchingModeNames(SettingsContext* c, int id, void* b) {
  int n = -1;
  {
    AdjustSwitch off(c);
    // Offered names use mode 1 in kDrvListSlotBytes slots, and profile names follow at slot n + i.
    n = DrvCapOfferedValueNames(c, id, static_cast<char*>(b), kItemColorMatchingMode, kDrvListSlotBytes, 1);
  }
  if (n == -1) return 0;
  const int profiles = DrvCmmProfileCount(c);
  if (!b) return n + profiles;
  int result = n + profiles;
  for (int i = 0; i < profiles; ++i) {
    WCHAR name[kDrvListSlotBytes] = {};
    // A profile whose name cannot be fetched is still counted, but its slot is left as the caller
    // gave it.
    if (!DrvCmmProfileName(c, i, name)) continue;
    // The last WCHAR is forced to 0 so conversion stops inside the buffer.
    name[kDrvListSlotBytes - 1] = 0;
    if (!DrvNameToSlot(name, Slot(b, n + i), kDrvListSlotBytes)) result = -1;
  }
  return result;
}
