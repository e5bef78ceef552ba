// Colour and quality statuses: resolution (34), colour planes (35), the
// per-object colour statuses (39-43, 46, 267, 269), the user quality lists
// (262) and toner save (264).
#include <cstring>

#include "api/api_instance.h"
#include "api/cap_handlers.h"
#include "api/cap_table.h"
#include "api/status_handlers.h"
#include "items/item_shared.h"
#include "model/mdl_cache.h"
#include "model/mdl_image.h"
#include "modules/chapter_list_op.h"
#include "services/memory.h"
#include "settings/capability_lists.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/paper_geometry.h"
#include "settings/value_checks.h"
#include "status/switch_status.h"
#include "store/lock_data.h"
#include "store/user_presets.h"
#include "zelmexc.h"

namespace {

// The get handlers return this record size on success, including when they are called with a null
// record. A caller can therefore ask with no record first to learn how many bytes to supply.
constexpr int kRecordSize = 32;
constexpr WORD kItemResolutionW = 38;
constexpr WORD kItemResolutionBoth = 152;
constexpr WORD kItemWorkPrompt = 1010;
constexpr WORD kItemUiStart = 989;
constexpr WORD kItemMediaType = 54;
constexpr WORD kItemAdjustMode = 128;
constexpr WORD kItemAdjustObject = 129;
constexpr WORD kItemColorMatching = 130;
constexpr WORD kItemColorMode = 134;
constexpr WORD kItemColorMatchingMode = 133;
constexpr WORD kItemUseUserMacro = 176;
constexpr WORD kItemPrintMacro = 177;
constexpr WORD kItemBalanceMacro = 178;
constexpr WORD kItemUserPrintMacro = 179;
constexpr WORD kItemTonerSave = 200;
constexpr WORD kItemTonerSwitch = 68;
// The four plane items are read from and written to record offsets 4, 8, 12 and 16, in this order.
constexpr WORD kPlaneItems[] = {144, 145, 146, 147};
// The base values of these three balance items sit at offsets 8, 10 and 12. Their per-object
// values follow from offset 14, in three groups of six bytes.
constexpr WORD kBalanceItems[] = {141, 142, 143};
constexpr LONG kUserMacroApp = 160;  // the instance's own quality entry 128
constexpr LONG kUserMacroBase = 32;  // 32 + n: stored quality entry n
constexpr int kAppQualityEntry = 128;
constexpr LONG kExtraColorMode = 255;
constexpr LONG kUserProfileBase = 200;

// Reads four bytes at a byte offset through memcpy, so the record needs no alignment. The caller
// keeps the offset inside the record.
LONG At(const void* record, size_t offset) {
  LONG value = 0;
  memcpy(&value, static_cast<const BYTE*>(record) + offset, sizeof(value));
  return value;
}
// Writes four bytes at a byte offset; it is the counterpart of At.
void Put(void* record, size_t offset, LONG value) { memcpy(static_cast<BYTE*>(record) + offset, &value, sizeof(value)); }
// Two-byte form of At, used by the per-object and balance fields from offset 8.
SHORT At16(const void* record, size_t offset) {
  SHORT value = 0;
  memcpy(&value, static_cast<const BYTE*>(record) + offset, sizeof(value));
  return value;
}
void Put16(void* record, size_t offset, SHORT value) {
  memcpy(static_cast<BYTE*>(record) + offset, &value, sizeof(value));
}

// Widens through ULONG so a negative value keeps its 32-bit pattern instead of being
// sign-extended. For example, -1 becomes 0xFFFFFFFF rather than a value with all 64 bits set.
ULONGLONG Raw(LONG value) { return static_cast<ULONGLONG>(static_cast<ULONG>(value)); }
// The item value is cut to LONG, and ItemGet's third argument is passed as null.
LONG Get(SettingsContext* c, WORD item) { return static_cast<LONG>(ItemGet(c, item, nullptr)); }
void Set(SettingsContext* c, WORD item, LONG value) { ItemSet(c, item, Raw(value)); }
// Stores the error code on the API handle that owns the context. The handler still has to return
// -1 itself.
void Fail(SettingsContext* c, int code) { DrvSetLastErrorCode(DrvApiHandleOf(c), code); }

// A capability answer other than -1 and 0.
int Offered(int answer) { return answer != -1 && answer != 0; }
// Asks for the capability with no output buffer. It counts as offered only when the answer is
// neither -1 nor 0.
int CapOffered(SettingsContext* c, int id) { return Offered(DrvGetCapsCore(DrvApiHandleOf(c), id, nullptr)); }

// The model's rules of every descriptor of the item.
void RunRulesOf(SettingsContext* c, WORD item) {
  // Without a model image there are no descriptors, so no rules run.
  if (!c->modelImage) return;
  // Walks the whole descriptor chain instead of stopping at the first match, so every descriptor
  // listed for the item runs its actions.
  for (const ItemDescriptor* d = c->modelImage->header.descriptors; d; d = d->next)
    if (d->item == item) RuleRunItemActions(d, c);
}

// Chapter list operation 0 reports the number of stored profiles in the block's first slot. A
// failed operation counts as no profiles.
int ProfileCount(SettingsContext* c) {
  ChapterListBlock block{};
  if (!ChapterListOp(c, 0, &block)) return 0;
  return block.a[0];
}

// Gate of the per-object statuses 267 and 269; `full` adds the colour
// matching switch the sets need.
int ObjectGate(SettingsContext* c, WORD main, int full) {
  // Item 132 needs capability 278. When `full` is set for a set request, colour matching (item
  // 130) must also be non-zero.
  if (main == 132) return CapOffered(c, 278) && (!full || Get(c, kItemColorMatching) != 0);
  // Item 133 needs capability 281 and, for a set, colour matching at zero. So a set can reach at
  // most one of items 132 and 133 at any one time.
  if (main == kItemColorMatchingMode) return CapOffered(c, 281) && (!full || Get(c, kItemColorMatching) == 0);
  // Every other per-object item has no gate.
  return 1;
}

// The extra colour mode 255 is offered by capability 61 and, under
// per-object adjustment, only for images.
int ExtraColorModeAllowed(SettingsContext* c) {
  // The first call, with a null buffer, gives the number of values for capability 61. Zero or a
  // negative answer means the extra mode is not offered.
  const int count = DrvCapColorModeValues(c, 61, nullptr);
  if (count <= 0) return 0;
  int* values = static_cast<int*>(MemAlloc(sizeof(int) * static_cast<size_t>(count)));
  if (!values) return 0;
  int found = 0;
  // The second call fills the buffer. The loop is bounded by both the filled count and the
  // allocated count, so a larger second answer is never read past the buffer.
  const int filled = DrvCapColorModeValues(c, 61, values);
  for (int i = 0; i < filled && i < count; ++i) found |= values[i] == kExtraColorMode;
  MemFree(values);
  if (!found) return 0;
  // The mode is refused only when adjustment mode is 1 and the adjusted object is not 2. For
  // example: mode 1 with object 2 passes, mode 1 with object 0 fails, and mode 0 passes with any
  // object.
  return Get(c, kItemAdjustMode) != 1 || Get(c, kItemAdjustObject) == 2;
}

// Takes the two-byte value at offset 8 and stores it in the object item that DrvObjectItem picks
// for `main`, not in `main` itself. This happens only after the gate, including its
// colour-matching condition, and the model's value check both pass.
int SetObject(SettingsContext* c, void* r, WORD main) {
  if (!r || !ObjectGate(c, main, 1)) return -1;
  const LONG value = At16(r, 8);
  if (!DrvValueValid(c, main, value)) return -1;
  // The extra colour mode can pass the model check and still be refused here when
  // ExtraColorModeAllowed says no.
  if (main == kItemColorMode && value == kExtraColorMode && !ExtraColorModeAllowed(c)) return -1;
  // Profile values start at 200. With 3 stored profiles, 200 to 202 are accepted and 203 is
  // refused; with none, every value from 200 up is refused. Values below 200 need only the model
  // check.
  if (main == kItemColorMatchingMode && value >= kUserProfileBase + ProfileCount(c)) return -1;
  Set(c, DrvObjectItem(c, main), value);
  return 1;
}
// Compares the current object item, cut to 16 bits, with offset 8. No gate is consulted here.
int CheckObject(SettingsContext* c, void* r, WORD main) {
  if (!r) return -1;
  return static_cast<SHORT>(Get(c, DrvObjectItem(c, main))) == At16(r, 8) ? 1 : -1;
}
// Writes `main` at offset 8, then the item's values for objects 0, 1 and 2 at offsets 10, 12 and
// 14. With a null record only the size is returned, but the gate still applies, so a closed gate
// gives -1 even then.
int GetObject(SettingsContext* c, void* r, WORD main) {
  if (!ObjectGate(c, main, 0)) return -1;
  if (r) {
    Put16(r, 8, static_cast<SHORT>(Get(c, main)));
    for (int object = 0; object < 3; ++object)
      Put16(r, 10 + 2 * static_cast<size_t>(object), static_cast<SHORT>(Get(c, ObjectItemLookup(c, main, object))));
  }
  return kRecordSize;
}

// Print macros count as offered when capability 266 answers something other than -1 and 0. Balance
// macros are tested the same way with capability 268.
int MacroOk(SettingsContext* c) { return Offered(DrvCapPrintMacroValues(c, 266, nullptr)); }
int BalanceOk(SettingsContext* c) { return Offered(DrvCapBalanceMacroValues(c, 268, nullptr)); }

}  // namespace

// 34: a resolution-table id on list models, a value of item 152 on numeric ones.
int DrvSetStatusResolution(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // For kind 1, offset 4 holds a value of item 152. For any other kind it holds a resolution-table
  // id, and the row's horizontal dpi is stored in item 38.
  const int kind = GetResolutionItemKind(c);
  // A kind of -1 is reported as an internal error, not as a bad value.
  if (kind == -1) {
    Fail(c, ZELM_ERR_INTERNAL);
    return -1;
  }
  if (kind == 1) {
    const LONG value = At(r, 4);
    if (!DrvValueValid(c, kItemResolutionBoth, value)) return -1;
    Set(c, kItemResolutionBoth, value);
    // The work prompt item is held at 1 only while item 152's rule actions run, and reset to 0
    // afterwards.
    Set(c, kItemWorkPrompt, 1);
    if (const ItemDescriptor* d = DrvItemDescriptor(kItemResolutionBoth, c)) RuleRunItemActions(d, c);
    Set(c, kItemWorkPrompt, 0);
  } else {
    // Offset 4 is cut to a 16-bit table id. An unknown id is an internal error, while a known row
    // with an invalid dpi is a plain refusal.
    const ResolutionRow* row = ResolutionFindById(static_cast<WORD>(At(r, 4)));
    if (!row) {
      Fail(c, ZELM_ERR_INTERNAL);
      return -1;
    }
    // Only the horizontal dpi is checked and stored. The related resolution items are brought in
    // line by SyncResolutionItems below.
    if (!DrvValueValid(c, kItemResolutionW, row->xDpi)) return -1;
    Set(c, kItemResolutionW, row->xDpi);
  }
  // Runs on both paths, with a null devmode, after the item is stored.
  SyncResolutionItems(nullptr, c);
  return 1;
}
int DrvGetStatusResolution(SettingsContext* c, int, void* r, int) {
  const int kind = GetResolutionItemKind(c);
  if (kind == -1) {
    Fail(c, ZELM_ERR_INTERNAL);
    return -1;
  }
  LONG value = 0;
  // Returns what the set accepts: the item 152 value directly, or for table models the id of a row
  // whose x and y both equal the stored dpi.
  if (kind == 1) {
    value = Get(c, kItemResolutionBoth);
  } else {
    const LONG dpi = Get(c, kItemResolutionW);
    value = ResolutionFindByXY(dpi, dpi);
    // No row with a square dpi pair gives -1 without an error code.
    if (value == 0) return -1;
  }
  if (r) Put(r, 4, value);
  return kRecordSize;
}

// 35: four plane switches, never all off.
int DrvSetStatusColorPlanes(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // All four values are read and checked before any is stored, so one invalid plane leaves every
  // plane unchanged.
  LONG values[4];
  for (int i = 0; i < 4; ++i) values[i] = At(r, 4 + 4 * static_cast<size_t>(i));
  // At least one plane must be on. For example, {0,0,0,1} passes and {0,0,0,0} is refused.
  if (!values[0] && !values[1] && !values[2] && !values[3]) return -1;
  for (int i = 0; i < 4; ++i)
    if (!DrvValueValid(c, kPlaneItems[i], values[i])) return -1;
  for (int i = 0; i < 4; ++i) Set(c, kPlaneItems[i], values[i]);
  return 1;
}
int DrvCheckSetStatusColorPlanes(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // Succeeds only when each plane item equals its record value exactly.
  for (int i = 0; i < 4; ++i)
    if (Get(c, kPlaneItems[i]) != At(r, 4 + 4 * static_cast<size_t>(i))) return -1;
  return 1;
}
int DrvGetStatusColorPlanes(SettingsContext* c, int, void* r, int) {
  if (r)
    for (int i = 0; i < 4; ++i) Put(r, 4 + 4 * static_cast<size_t>(i), Get(c, kPlaneItems[i]));
  return kRecordSize;
}

// Per-object colour statuses.
int DrvSetStatusColorMode(SettingsContext* c, int, void* r, BYTE*, int) { return SetObject(c, r, 134); }
int DrvCheckSetStatusColorMode(SettingsContext* c, int, void* r, BYTE*, int) { return CheckObject(c, r, 134); }
int DrvGetStatusColorMode(SettingsContext* c, int, void* r, int) { return GetObject(c, r, 134); }
int DrvSetStatusBrightness(SettingsContext* c, int, void* r, BYTE*, int) { return SetObject(c, r, 138); }
int DrvCheckSetStatusBrightness(SettingsContext* c, int, void* r, BYTE*, int) { return CheckObject(c, r, 138); }
int DrvGetStatusBrightness(SettingsContext* c, int, void* r, int) { return GetObject(c, r, 138); }
int DrvSetStatusContrast(SettingsContext* c, int, void* r, BYTE*, int) { return SetObject(c, r, 139); }
int DrvCheckSetStatusContrast(SettingsContext* c, int, void* r, BYTE*, int) { return CheckObject(c, r, 139); }
int DrvGetStatusContrast(SettingsContext* c, int, void* r, int) { return GetObject(c, r, 139); }
int DrvSetStatusSaturation(SettingsContext* c, int, void* r, BYTE*, int) { return SetObject(c, r, 140); }
int DrvCheckSetStatusSaturation(SettingsContext* c, int, void* r, BYTE*, int) { return CheckObject(c, r, 140); }
int DrvGetStatusSaturation(SettingsContext* c, int, void* r, int) { return GetObject(c, r, 140); }
int DrvSetStatusColorRevision(SettingsContext* c, int, void* r, BYTE*, int) { return SetObject(c, r, 163); }
int DrvCheckSetStatusColorRevision(SettingsContext* c, int, void* r, BYTE*, int) { return CheckObject(c, r, 163); }
int DrvGetStatusColorRevision(SettingsContext* c, int, void* r, int) { return GetObject(c, r, 163); }
int DrvSetStatusIcmIntent(SettingsContext* c, int, void* r, BYTE*, int) { return SetObject(c, r, 132); }
int DrvCheckSetStatusIcmIntent(SettingsContext* c, int, void* r, BYTE*, int) { return CheckObject(c, r, 132); }
int DrvGetStatusIcmIntent(SettingsContext* c, int, void* r, int) { return GetObject(c, r, 132); }
int DrvSetStatusColorMatchingMode(SettingsContext* c, int, void* r, BYTE*, int) { return SetObject(c, r, 133); }
int DrvCheckSetStatusColorMatchingMode(SettingsContext* c, int, void* r, BYTE*, int) {
  return CheckObject(c, r, 133);
}
int DrvGetStatusColorMatchingMode(SettingsContext* c, int, void* r, int) { return GetObject(c, r, 133); }

// 43: red, green and blue balance, each to its object item.
int DrvSetStatusColorBalance(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // All three balances are checked before any is stored. Each value then goes to the object item
  // of its balance item, not to the balance item itself.
  for (int i = 0; i < 3; ++i)
    if (!DrvValueValid(c, kBalanceItems[i], At16(r, 8 + 2 * static_cast<size_t>(i)))) return -1;
  for (int i = 0; i < 3; ++i) Set(c, DrvObjectItem(c, kBalanceItems[i]), At16(r, 8 + 2 * static_cast<size_t>(i)));
  return 1;
}
int DrvCheckSetStatusColorBalance(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // Compares each object item, cut to 16 bits, with offsets 8, 10 and 12.
  for (int i = 0; i < 3; ++i)
    if (static_cast<SHORT>(Get(c, DrvObjectItem(c, kBalanceItems[i]))) != At16(r, 8 + 2 * static_cast<size_t>(i)))
      return -1;
  return 1;
}
int DrvGetStatusColorBalance(SettingsContext* c, int, void* r, int) {
  if (r) {
    for (int i = 0; i < 3; ++i) {
      Put16(r, 8 + 2 * static_cast<size_t>(i), static_cast<SHORT>(Get(c, kBalanceItems[i])));
      // Object o's red, green and blue sit at 14 + 6o plus 0, 2 and 4. For example, object 2's
      // blue is at 14 + 12 + 4 = 30, the last two bytes of the 32-byte record.
      for (int object = 0; object < 3; ++object)
        Put16(r, 14 + 6 * static_cast<size_t>(object) + 2 * static_cast<size_t>(i),
              static_cast<SHORT>(Get(c, ObjectItemLookup(c, kBalanceItems[i], object))));
    }
  }
  return kRecordSize;
}

// 262: the print and balance macros, or a user quality entry.
int DrvSetStatusUserMacros(SettingsContext* c, int, void* r, BYTE*, int) {
  // Offsets are: 4 print macro, 8 balance macro, 12 user entry, 28 switch. The status fails on
  // models without item 176.
  if (!r || !ItemFind(c, kItemUseUserMacro)) return -1;
  const int macroOk = MacroOk(c);
  const int balanceOk = BalanceOk(c);
  const LONG macro = At(r, 4), balance = At(r, 8), user = At(r, 12), on = At(r, 28);
  // With the switch off, the offered macros are set directly. With it on, a stored quality entry
  // is applied, or the instance's own entry is saved.
  if (on == 0) {
    // A macro is validated and stored only when its capability is offered; otherwise its record
    // value is ignored.
    if (macroOk && !DrvValueValid(c, kItemPrintMacro, macro)) return -1;
    if (balanceOk && !DrvValueValid(c, kItemBalanceMacro, balance)) return -1;
    Set(c, kItemUseUserMacro, 0);
    if (macroOk) Set(c, kItemPrintMacro, macro);
    if (balanceOk) {
      // The UI start flag stays at 1 while item 179 is reset to 32 and the media type's rules run.
      // It is cleared before the balance macro is set, so the media rules run before the new
      // balance is in place.
      Set(c, kItemUiStart, 1);
      Set(c, kItemUserPrintMacro, kUserMacroBase);
      RunRulesOf(c, kItemMediaType);
      Set(c, kItemUiStart, 0);
      Set(c, kItemBalanceMacro, balance);
      // A balance of 32 applies the stored entry that item 179 holds after the media rules, as an
      // index relative to 32. For example, item 179 at 35 applies entry 3.
      if (balance == kUserMacroBase) QualityApplyByIndex(c, Get(c, kItemUserPrintMacro) - kUserMacroBase);
    }
    return 1;
  }
  // With the switch on, the user entry must first pass the model check.
  if (!DrvValueValid(c, kItemUserPrintMacro, user)) return -1;
  if (user == kUserMacroApp) {
    // Value 160 saves the current settings into entry 128 instead of applying an entry.
    QualitySaveByIndex(c, kAppQualityEntry);
  } else {
    // Any other value applies stored entry user - 32 (for example, 34 applies entry 2), but only
    // while item 179 is visible.
    if (!DrvIsItemVisible(c, kItemUserPrintMacro)) return -1;
    QualityApplyByIndex(c, user - kUserMacroBase);
  }
  Set(c, kItemUseUserMacro, on);
  Set(c, kItemUserPrintMacro, user);
  // When only balance macros are offered, the balance macro is pinned to 32 so that it points at
  // the user entry.
  if (!macroOk && balanceOk) Set(c, kItemBalanceMacro, kUserMacroBase);
  return 1;
}
int DrvCheckSetStatusUserMacros(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  const LONG on = At(r, 28);
  // With the switch on, only the user entry and the switch are compared. With it off, each offered
  // macro is compared, and a matching balance of 32 succeeds without looking at the switch.
  if (on != 0) {
    if (Get(c, kItemUserPrintMacro) != At(r, 12)) return -1;
  } else {
    if (MacroOk(c) && Get(c, kItemPrintMacro) != At(r, 4)) return -1;
    if (BalanceOk(c)) {
      if (Get(c, kItemBalanceMacro) != At(r, 8)) return -1;
      if (At(r, 8) == kUserMacroBase) return 1;
    }
  }
  return Get(c, kItemUseUserMacro) == on ? 1 : -1;
}
int DrvGetStatusUserMacros(SettingsContext* c, int, void* r, int) {
  if (r) {
    Put(r, 4, Get(c, kItemPrintMacro));
    Put(r, 8, Get(c, kItemBalanceMacro));
    Put(r, 12, Get(c, kItemUserPrintMacro));
    LONG on = Get(c, kItemUseUserMacro);
    // When only balance macros are offered and the user entry is not 160, the switch is reported
    // as 0. A stored entry reached through balance 32 therefore reads back with the switch off.
    if (!MacroOk(c) && BalanceOk(c) && Get(c, kItemUserPrintMacro) != kUserMacroApp) on = 0;
    Put(r, 28, on);
  }
  return kRecordSize;
}

// 264: toner save on the page capability 274 names.
int DrvSetStatusTonerSave(SettingsContext* c, int, void* r, BYTE*, int) {
  if (!r) return -1;
  // Capability 274 must answer 1 or 2; any other page refuses the status.
  const int page = DrvCapTonerSavePage(c, 274, nullptr);
  if (page != 1 && page != 2) return -1;
  // On page 2 the value can change only while the user macro is on and set to 160; otherwise the
  // macro-locked error is recorded.
  if (page == 2 && !(Get(c, kItemUseUserMacro) != 0 && Get(c, kItemUserPrintMacro) == kUserMacroApp)) {
    Fail(c, ZELM_ERR_MACRO_LOCKED);
    return -1;
  }
  // Without switch item 68, offset 28 is ignored and the value is always processed.
  const int hasSwitch = ItemFind(c, kItemTonerSwitch) != nullptr;
  const LONG value = At(r, 4), on = At(r, 28);
  // Turning the switch off leaves the toner save level as it was.
  if (hasSwitch && on == 0) {
    Set(c, kItemTonerSwitch, 0);
    return 1;
  }
  // When capability 275 answers 1, the record must repeat the current level and nothing is stored.
  if (DrvCapTonerSaveValues(c, 275, nullptr) == 1) {
    if (value != Get(c, kItemTonerSave)) return -1;
  } else {
    if (!DrvValueValid(c, kItemTonerSave, value)) return -1;
    Set(c, kItemTonerSave, value);
  }
  // The switch takes its record value only after the level has been settled.
  if (hasSwitch) Set(c, kItemTonerSwitch, on);
  return 1;
}
int DrvCheckSetStatusTonerSave(SettingsContext* c, int, void* r, BYTE*, int) {
  // Fails on models without item 68. An off request always matches; otherwise both the switch and
  // the level must equal the record.
  if (!r || !ItemFind(c, kItemTonerSwitch)) return -1;
  if (At(r, 28) == 0) return 1;
  return Get(c, kItemTonerSwitch) == At(r, 28) && Get(c, kItemTonerSave) == At(r, 4) ? 1 : -1;
}
int DrvGetStatusTonerSave(SettingsContext* c, int, void* r, int) {
  if (r) {
    // Writes the switch at 28 and the level at 4.
    Put(r, 28, Get(c, kItemTonerSwitch));
    Put(r, 4, Get(c, kItemTonerSave));
  }
  return kRecordSize;
}
