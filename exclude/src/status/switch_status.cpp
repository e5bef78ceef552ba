// Rules every switch status shares.
#include "status/switch_status.h"

#include <cstring>

#include "api/api_devmode.h"
#include "api/api_instance.h"
#include "api/api_levels.h"
#include "api/status_set.h"
#include "api/status_table.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "settings/cond_eval.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/paper_geometry.h"
#include "settings/value_checks.h"
#include "status/status_records.h"

namespace {

constexpr UINT kUnitTenthMm = 1;
constexpr UINT kLengthDpi = 1200;
constexpr int kStatusDuplex = 15;

// Runs the item actions of each descriptor in the model image whose item equals the given one, in
// list order. Several descriptors may match, and each of them runs. With no model image loaded,
// nothing runs.
void Rules(SettingsContext* context, WORD item) {
  if (!context->modelImage) return;
  for (const ItemDescriptor* d = context->modelImage->header.descriptors; d; d = d->next)
    if (d->item == item) RuleRunItemActions(d, context);
}

}  // namespace

// Zero-initialised first, so a null pointer gives an all-zero record (on word 0). Otherwise
// exactly sizeof(DrvSwitchRecord), which is 32 bytes, is copied, so the caller's buffer must hold
// at least that many bytes.
DrvSwitchRecord DrvReadSwitchRecord(const void* record) {
  DrvSwitchRecord r{};
  if (record) memcpy(&r, record, sizeof(r));
  return r;
}

int DrvSwitchVersion(int id, const DrvSwitchRecord& record) { return StatusWorkVersion(id, record.version); }

// Open only when a row exists for the id and version, its size is non-zero, and its level does not
// exceed the current API level. For example, a row of level 3 is closed while the current level is
// 2.
int DrvStatusVersionOpen(int id, int version) {
  const DrvStatusVersionRow* row = DrvStatusVersionLookup(id, version);
  return row && row->size != 0 && static_cast<int>(row->level) <= DrvCurrentApiLevel();
}

int DrvStatusGetVersionOpen(SettingsContext* context, int id, int version) {
  if (DrvStatusVersionOpen(id, version)) return 1;
  DrvSetLastErrorCode(DrvApiHandleOf(context), ZELM_ERR_VERSION);
  return 0;
}

// Only the on word is consulted. When the id has no switch item, 0 is returned, so the caller
// carries on with the full set instead of treating it as done.
int DrvSwitchOff(SettingsContext* context, int id, const DrvSwitchRecord& record) {
  const WORD item = DrvFindStatusSwitch(id, nullptr);
  if (!item || record.on != 0) return 0;
  ItemSet(context, item, 0);
  return 1;
}

void DrvSetSwitchFromRecord(SettingsContext* context, int id, const DrvSwitchRecord& record) {
  if (const WORD item = DrvFindStatusSwitch(id, nullptr)) ItemSet(context, item, record.on != 0 ? 1 : 0);
}

LONG DrvItemLong(SettingsContext* context, WORD item) { return static_cast<LONG>(ItemGet(context, item, nullptr)); }

void DrvItemSetLong(SettingsContext* context, WORD item, LONG value) { StatusSetNumberItem(context, item, value); }

int DrvValueValid(SettingsContext* context, WORD item, LONG value) {
  // The LONG is widened through ULONG, so -1 is checked as 0xFFFFFFFF rather than as a
  // sign-extended 64-bit value.
  return IsItemValueValid(item, static_cast<ULONGLONG>(static_cast<ULONG>(value)), context) == kValueValid;
}

void DrvSetPublicDuplex(SettingsContext* context) {
  SetPublicDuplex(reinterpret_cast<DriverDevmode*>(GetItemAreas(context)->bytes), context);
}

// Everything between the copy and the restore is a trial. The public duplex field is refreshed
// before the rules for the duplex status so the rules see it, and again afterwards so it reflects
// what the rules left. The answer is computed before the restore, because the restore discards
// every trial write.
int DrvTrySwitchValue(SettingsContext* context, int id, WORD switchItem, WORD item, LONG value) {
  if (DrvItemLong(context, switchItem) != 0) return 1;
  BYTE* copy = DrvCopyDevmode(context);
  if (!copy) {
    DrvSetLastErrorCode(DrvApiHandleOf(context), ZELM_ERR_INTERNAL);
    return 0;
  }
  ItemSet(context, switchItem, 1);
  DrvItemSetLong(context, item, value);
  if (id == kStatusDuplex) DrvSetPublicDuplex(context);
  Rules(context, switchItem);
  DrvSetPublicDuplex(context);
  DrvMergeKeepFinishing(context, nullptr);
  // The value holds only if the switch is still on after the rules and merge, and the value still
  // passes IsItemValueValid.
  const int holds = DrvItemLong(context, switchItem) != 0 && DrvValueValid(context, item, value);
  DrvRestoreDevmodeCopy(context, copy, 1);
  return holds;
}

// Types 1, 2 and 3 give 1. Zero, negative values and 4 or more give 0.
int DuplexTypeHasMargins(LONG type) { return type >= 1 && type <= 3 ? 1 : 0; }

// Walks at most count entries of the option list, stopping early at a null link. It returns the
// first option whose symbol's second value equals value, or 0 when the item has no descriptor or
// is not PickOne.
WORD DrvFindOptionByKey(SettingsContext* context, WORD item, LONG value) {
  if (!MdlGetDescriptor(item, context) || MdlGetItemType(item, context) != MDL_TYPE_PICK_ONE) return 0;
  const int count = MdlGetValueCount(item, context);
  const auto* e = static_cast<const OptionEntry*>(MdlGetValueList(item, context, nullptr));
  for (int i = 0; e && i < count; ++i, e = e->next) {
    const WORD option = static_cast<WORD>(e->optionId);
    const SymbolRecord* symbol = SymbolFindByValue(item, option);
    if (symbol && symbol->secondValue == value) return option;
  }
  return 0;
}

// The unit and resolution are fixed here, so the result does not depend on the display unit the
// user chose.
LONG DrvTenthMmToDots(LONG value) {
  return static_cast<LONG>(DisplayUnitsToDots(kUnitTenthMm, static_cast<UINT>(value), kLengthDpi));
}

LONG DrvDotsToTenthMm(LONG dots) {
  return static_cast<LONG>(DotsToDisplayUnits(kUnitTenthMm, static_cast<UINT>(dots), kLengthDpi));
}
