// Item access: rows, raw and shown values, text items, display units.
#include "settings/item_access.h"

#include <climits>
#include <cstring>
#include <string>

#include "model/mdl_image.h"
#include "model/model_lookup.h"
#include "settings/settings_hooks.h"
#include "settings/build_switches.h"
#include "services/text_convert.h"
#include "settings/derived_items.h"
#include "settings/devmode_layout.h"
#include "settings/item_rules.h"
#include "settings/item_seams.h"
#include "settings/item_work.h"
#include "settings/private_fields.h"

namespace {

// Rows before the first row whose number does not follow its predecessor's.
int CountItemBreak() {
  // Compares each row with the one before it. Numbers 1, 2, 3, 10001 give 3. An empty or one-row
  // table gives its own count.
  for (INT_PTR i = 1; i < g_itemTable.count; ++i) {
    if (g_itemTable.dbRows[i].itemNumber != g_itemTable.dbRows[i - 1].itemNumber + 1) {
      return static_cast<int>(i);
    }
  }
  return static_cast<int>(g_itemTable.count);
}

// Counted once when the library loads; every context has the same table.
const int g_itemBreak = CountItemBreak();

// The pointer items in slot order: slot i of an item-areas block is at kItemPointerSlotOffset + i
// * sizeof(ULONG_PTR).
constexpr ULONG_PTR kPointerItems[kItemPointerSlotCount] = {10005, 10007, 10009, 10011};

int PointerSlotIndex(ULONG_PTR item) {
  for (int i = 0; i < kItemPointerSlotCount; ++i) {
    if (kPointerItems[i] == item) return i;
  }
  return -1;
}

// Bytes a read or write of the type touches from the field's start.
UINT FieldSpan(UINT type, UINT size) {
  switch (type) {
    case ITEM_TYPE_INT8:
    case ITEM_TYPE_UINT8:
      return 1;
    case ITEM_TYPE_INT16:
    case ITEM_TYPE_UINT16:
      return 2;
    case ITEM_TYPE_UINT32_3:
    case ITEM_TYPE_UINT32:
      return 4;
    default:
      break;
  }
  if (type >= ITEM_TYPE_BIT_FIRST && type <= ITEM_TYPE_BIT_LAST) {
    // The field must reach the byte holding the bit. For code ITEM_TYPE_BIT_FIRST + 9 the bit is
    // in byte 2, so the span is at least 2 even when size is smaller.
    UINT byteOfBit = (type - ITEM_TYPE_BIT_FIRST) / 8 + 1;
    return size > byteOfBit ? size : byteOfBit;
  }
  // Text and block types touch their full stored size.
  return size;
}

// Bit codes address one byte: codes 24-31 the second byte of the word, 32-39
// the third, 40-47 the fourth; the code becomes 16-23.
void ReduceBitCode(UINT* type, UINT* byteOffset) {
  *byteOffset = 0;
  // For example, code 26 becomes byte offset 1 and bit code 18. Codes 16 to 23 stay in byte 0.
  if (*type >= 24 && *type <= ITEM_TYPE_BIT_LAST) {
    *byteOffset = (*type - ITEM_TYPE_BIT_FIRST) / 8;
    *type = ITEM_TYPE_BIT_FIRST + (*type - ITEM_TYPE_BIT_FIRST) % 8;
  }
}

ULONGLONG ReadField(const BYTE* field, UINT type) {
  UINT byteOffset;
  ReduceBitCode(&type, &byteOffset);
  const BYTE* a = field + byteOffset;
  switch (type) {
    case ITEM_TYPE_INT8:
      // Signed types are sign-extended only to 32 bits, then zero-extended. An INT8 byte 0xFF
      // reads as 0xFFFFFFFF, not as a 64-bit -1.
      return static_cast<UINT>(static_cast<INT>(static_cast<signed char>(a[0])));
    case ITEM_TYPE_INT16: {
      SHORT v;
      std::memcpy(&v, a, sizeof v);
      return static_cast<UINT>(static_cast<INT>(v));
    }
    case ITEM_TYPE_UINT32_3:
    case ITEM_TYPE_UINT32: {
      DWORD v;
      std::memcpy(&v, a, sizeof v);
      return v;
    }
    case ITEM_TYPE_UINT8:
      return a[0];
    case ITEM_TYPE_UINT16: {
      WORD v;
      std::memcpy(&v, a, sizeof v);
      return v;
    }
    default:
      break;
  }
  // Bit reads give 0 or 1 from the byte chosen by ReduceBitCode.
  if (type >= ITEM_TYPE_BIT_FIRST && type <= 23) return (a[0] >> (type - ITEM_TYPE_BIT_FIRST)) & 1u;
  // Every other type reads as the field's address, not its contents.
  return reinterpret_cast<ULONG_PTR>(field);
}

void WriteField(BYTE* field, UINT type, UINT size, ULONGLONG value) {
  UINT byteOffset;
  UINT code = type;
  ReduceBitCode(&code, &byteOffset);
  BYTE* a = field + byteOffset;
  switch (code) {
    case ITEM_TYPE_INT8:
    case ITEM_TYPE_UINT8:
      // Writes keep only the low bytes of the value; signed and unsigned codes store the same
      // bytes.
      a[0] = static_cast<BYTE>(value);
      return;
    case ITEM_TYPE_INT16:
    case ITEM_TYPE_UINT16: {
      WORD v = static_cast<WORD>(value);
      std::memcpy(a, &v, sizeof v);
      return;
    }
    case ITEM_TYPE_UINT32_3:
    case ITEM_TYPE_UINT32: {
      DWORD v = static_cast<DWORD>(value);
      std::memcpy(a, &v, sizeof v);
      return;
    }
    default:
      break;
  }
  if (code >= ITEM_TYPE_BIT_FIRST && code <= 23) {
    BYTE bit = static_cast<BYTE>(1u << (code - ITEM_TYPE_BIT_FIRST));
    // Sets or clears the one bit and leaves the byte's other seven bits as they were.
    a[0] = value ? static_cast<BYTE>(a[0] | bit) : static_cast<BYTE>(a[0] & ~bit);
    return;
  }
  // Text and blocks: the value is the address of the source bytes.
  if (value == 0) {
    // Uses the field's start and full size. A value of 0 clears the whole field, which
    // ItemSetString relies on before writing text.
    std::memset(field, 0, size);
  } else {
    std::memmove(field, reinterpret_cast<const void*>(static_cast<ULONG_PTR>(value)), size);
  }
}

bool IsAnsiType(UINT type) {
  return type == ITEM_TYPE_ANSI || type == ITEM_TYPE_ANSI_10 || type == ITEM_TYPE_ANSI_STRING;
}

bool IsWideType(UINT type) {
  return type == ITEM_TYPE_WIDE || type == ITEM_TYPE_WIDE_11 || type == ITEM_TYPE_WIDE_STRING_13 ||
         type == ITEM_TYPE_WIDE_STRING_15;
}

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }

// The map section in force: items 92 and 94 turn with dmOrientation, items
// 120 and 121 with the printed sheet; the second section follows the first
// section's end row.
const ValueMapRow* MapSection(SettingsContext* context, const ItemRecord* record) {
  if (!record || !record->mapBlock || !record->mapBlock->valueMap) return nullptr;
  const ValueMapRow* rows = record->mapBlock->valueMap;
  bool second = false;
  switch (record->itemNumber) {
    case 92:
    case 94:
      second = ItemGet(context, 7, nullptr) == 2;
      break;
    case 120:
    case 121:
      second = IsLandscapeEffective(context) != 0;
      break;
    default:
      break;
  }
  if (second) {
    while (rows->shown != 0) ++rows;
    ++rows;
  }
  return rows;
}

bool TrayAliasesApply(const ItemRecord* record) {
  const TrayAliasRow* aliases = GetTrayAliasTable();
  // Needs a non-empty alias table and an item listed as a tray-alias item.
  return aliases && aliases[0].tray != 0 && IsTrayAliasItem(static_cast<WORD>(record->itemNumber));
}

bool IsLockableTrayItem(ULONG_PTR item) { return item == 13 || item == 918 || item == 342 || item == 346; }

ItemRecord* ControlItem(SettingsContext* context, const ControlRecord* control) {
  // Item number 0 means the control has no item.
  if (!control || control->itemNumber == 0) return nullptr;
  // A bound control holds its row itself (the dialog engine binds once).
  if (control->itemNumber > 0xFFFF) return control->item;
  return ItemFind(context, static_cast<WORD>(control->itemNumber));
}

UINT CurrentDisplayUnit(SettingsContext* context) {
  return IsDisplayUnitMm(context) ? kDisplayUnitTenthMm : kDisplayUnitHundredthInch;
}

// Back conversions in 64 bits, so a length near the top of the 32-bit range
// cannot wrap and keep a rounding loop going.
ULONGLONG UnitToDots64(UINT unit, UINT value) {
  // 254 tenths of a mm are 1200 dots. Dividing by 254 first keeps the product small; 2540 gives
  // 1200 * 10 + 0 = 12000.
  if (unit == kDisplayUnitTenthMm) return 1200ull * (value / 254) + 1200ull * (value % 254) / 254;
  // A hundredth of an inch is 12 dots at 1200 dpi.
  return static_cast<ULONGLONG>(value) * 12;
}

UINT DotsToUnit(UINT unit, UINT dots) {
  return unit == kDisplayUnitTenthMm ? DotsToTenthMm(dots, 1200) : DotsToHundredthInch(dots, 1200);
}

// A range in 1/1200 inch as whole display units inside it.
void RoundedDisplayRange(SettingsContext* context, LONG low, LONG high, UINT* minimum, UINT* maximum) {
  UINT m = ItemLengthToDisplay(context, 0, low);
  // Rounds up: if the shown minimum converts back below low, one more unit keeps the minimum
  // inside the range.
  if (static_cast<LONGLONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(m))) < low) ++m;
  UINT mx = ItemLengthToDisplay(context, 0, high);
  // Rounds the maximum down the same way, never below 0.
  if (high < static_cast<LONGLONG>(ItemLengthFromDisplay(context, 0, static_cast<LONG>(mx))) && mx > 0) --mx;
  *minimum = m;
  *maximum = mx;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows.

int ItemTableBreak() { return g_itemBreak; }

ItemRecord* ItemFind(SettingsContext* context, WORD item) {
  if (!context || item == 0) return nullptr;
  ItemTable* table = context->items;
  // The template's rows are in database form: nothing to hand out.
  if (!table || !table->rows || table == GetTemplateContext()->items) return nullptr;
  INT_PTR count = table->count;
  // Fast path. Items up to 10000 are tried at the position equal to their number, higher items at
  // their offset past g_itemBreak. With a break of 3, item 10002 is tried at position 5, row 4.
  INT_PTR position = item > 10000 ? static_cast<INT_PTR>(item) - 10000 + g_itemBreak : item;
  if (position >= 1 && position <= count && table->rows[position - 1].itemNumber == item) {
    return &table->rows[position - 1];
  }
  // When the fast path misses, a binary search is used, which needs the rows sorted by item
  // number.
  INT_PTR low = 0;
  INT_PTR high = count - 1;
  while (low <= high) {
    INT_PTR mid = low + (high - low) / 2;
    ULONG_PTR number = table->rows[mid].itemNumber;
    if (number == item) return &table->rows[mid];
    if (number < item) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return nullptr;
}

ItemRecord* ItemFindByIdentifier(SettingsContext* context, WORD identifier) {
  if (!context || identifier == 0) return nullptr;
  ItemTable* table = context->items;
  if (!table || !table->rows || table == GetTemplateContext()->items) return nullptr;
  // Looks for the identifier among the rows first. If no row has it, the identifier table's item
  // is looked up instead.
  for (INT_PTR i = 0; i < table->count; ++i) {
    if (table->rows[i].identifier == identifier) return &table->rows[i];
  }
  const IdentifierRecord* named = IdentifierFind(identifier);
  return named && named->item ? ItemFind(context, named->item) : nullptr;
}

const WCHAR* ItemKeyName(SettingsContext* context, WORD item) {
  ItemRecord* record = ItemFind(context, item);
  // Null when the item or its map block is missing.
  return record && record->mapBlock ? record->mapBlock->name : nullptr;
}

// ---------------------------------------------------------------------------
// Pointer slots.

BOOL ItemIsPointerItem(ULONG_PTR item) { return PointerSlotIndex(item) >= 0; }

BYTE* ItemPointerSlot(void* buffer, ULONG_PTR item) {
  if (!buffer) return nullptr;
  int index = PointerSlotIndex(item);
  // A number that is not a pointer item falls back to slot 0, so callers check ItemIsPointerItem
  // first where that matters.
  if (index < 0) index = 0;
  return static_cast<BYTE*>(buffer) + kItemPointerSlotOffset + index * sizeof(ULONG_PTR);
}

ULONG_PTR ItemPointerSlotRead(const void* buffer, ULONG_PTR item) {
  const BYTE* slot = ItemPointerSlot(const_cast<void*>(buffer), item);
  if (!slot) return 0;
  ULONG_PTR value;
  std::memcpy(&value, slot, sizeof value);
  return value;
}

void ItemPointerSlotWrite(void* buffer, ULONG_PTR item, ULONG_PTR value) {
  BYTE* slot = ItemPointerSlot(buffer, item);
  if (slot) std::memcpy(slot, &value, sizeof value);
}

// ---------------------------------------------------------------------------
// Addresses and raw values.

BYTE* ItemValuePtrIn(void* buffer, const ItemRecord* record) {
  if (!buffer || !record) return nullptr;
  UINT area = StorageArea(record->storage);
  if (area < ITEM_AREA_DEVMODE || area > ITEM_AREA_WORK) return nullptr;
  // Each area's start is a WORD in the buffer, one per area from DM_OFF_AREA1; the record's offset
  // is added to it.
  ULONGLONG start = DmReadWord(buffer, DM_OFF_AREA1 + 2 * (area - 1));
  start += record->offset;
  UINT span = FieldSpan(StorageType(record->storage), StorageSize(record->storage));
  // The whole span must end within kItemAreasBytes. The 64-bit sum keeps a large offset from
  // wrapping past the check.
  if (record->offset > kItemAreasBytes || start + span > kItemAreasBytes) return nullptr;
  return static_cast<BYTE*>(buffer) + start;
}

BYTE* ItemValuePtr(SettingsContext* context, const ItemRecord* record) {
  return ItemValuePtrIn(WorkLiveAreas(context), record);
}

BYTE* ItemValuePtrLoaded(SettingsContext* context, const ItemRecord* record) {
  return ItemValuePtrIn(WorkLoadedCopy(context), record);
}

BYTE* ItemValuePtrLockDefault(SettingsContext* context, const ItemRecord* record) {
  return ItemValuePtrIn(WorkLockDefaultCopy(context), record);
}

ULONGLONG ItemValueReadIn(const void* buffer, const ItemRecord* record) {
  if (!buffer || !record) return 0;
  // Pointer items have no field; their value is the slot's address.
  if (ItemIsPointerItem(record->itemNumber)) return ItemPointerSlotRead(buffer, record->itemNumber);
  const BYTE* field = ItemValuePtrIn(const_cast<void*>(buffer), record);
  return field ? ReadField(field, StorageType(record->storage)) : 0;
}

ULONGLONG ItemValueRead(SettingsContext* context, const ItemRecord* record) {
  return ItemValueReadIn(WorkLiveAreas(context), record);
}

ULONGLONG ItemValueReadLoaded(SettingsContext* context, const ItemRecord* record) {
  return ItemValueReadIn(WorkLoadedCopy(context), record);
}

ULONGLONG ItemValueReadLockDefault(SettingsContext* context, const ItemRecord* record) {
  // Pointer items always read as 0 from the lock-default copy.
  if (!record || ItemIsPointerItem(record->itemNumber)) return 0;
  return ItemValueReadIn(WorkLockDefaultCopy(context), record);
}

ULONGLONG ItemGet(SettingsContext* context, WORD item, ItemRecord** record) {
  ItemRecord* row = ItemFind(context, item);
  if (record) *record = row;
  return ItemValueRead(context, row);
}

ULONGLONG ItemGetLoaded(SettingsContext* context, WORD item, ItemRecord** record) {
  ItemRecord* row = ItemFind(context, item);
  if (record) *record = row;
  return ItemValueReadLoaded(context, row);
}

ULONGLONG ItemGetLockDefault(SettingsContext* context, WORD item, ItemRecord** record) {
  ItemRecord* row = ItemFind(context, item);
  if (record) *record = row;
  return ItemValueReadLockDefault(context, row);
}

ULONGLONG ItemValueWriteIn(void* buffer, const ItemRecord* record, ULONGLONG value) {
  if (!buffer || !record) return 0;
  // Writes any buffer without ItemValueWrite's side effects: no state bits, change marks, linked
  // item 90 or change groups.
  if (ItemIsPointerItem(record->itemNumber)) {
    ItemPointerSlotWrite(buffer, record->itemNumber, static_cast<ULONG_PTR>(value));
    return 0;
  }
  BYTE* field = ItemValuePtrIn(buffer, record);
  if (field) WriteField(field, StorageType(record->storage), StorageSize(record->storage), value);
  return 0;
}

ULONGLONG ItemValueWrite(SettingsContext* context, ItemRecord* record, ULONGLONG value) {
  if (!record) return 0;
  void* live = WorkLiveAreasForWrite(context);
  // A pointer item only gets its slot replaced. The list it held is not released here, and no
  // state or change marks are set.
  if (ItemIsPointerItem(record->itemNumber)) {
    ItemPointerSlotWrite(live, record->itemNumber, static_cast<ULONG_PTR>(value));
    return 0;
  }
  BYTE* field = ItemValuePtrIn(live, record);
  if (!field) return 0;
  WriteField(field, StorageType(record->storage), StorageSize(record->storage), value);
  // Replaces the low two state bits with 01; state 0x6 becomes 0x5.
  record->state = (record->state & ~static_cast<ULONG_PTR>(3)) | 1;
  WorkMarkSettingsChanged(context);
  // Item 90 follows item 89 while the scale type keeps both directions equal.
  if (record->itemNumber == 89 && ItemGet(context, 87, nullptr) == 1) ItemSet(context, 90, value);
  // Only the change-group bits of the runtime flags go on. MarkChangeGroups' result becomes the
  // return value, otherwise 0.
  ULONG_PTR groups = record->runtimeFlags & kItemRuntimeChangeGroups;
  return groups ? MarkChangeGroups(context, static_cast<DWORD>(groups)) : 0;
}

ULONGLONG ItemValueWriteLoaded(SettingsContext* context, ItemRecord* record, ULONGLONG value) {
  return ItemValueWriteIn(WorkLoadedCopy(context), record, value);
}

ULONGLONG ItemSet(SettingsContext* context, WORD item, ULONGLONG value) {
  return ItemValueWrite(context, ItemFind(context, item), value);
}

ULONGLONG ItemSetLoaded(SettingsContext* context, WORD item, ULONGLONG value) {
  return ItemValueWriteLoaded(context, ItemFind(context, item), value);
}

BOOL ItemIsNumeric(const ItemRecord* record) {
  if (!record) return FALSE;
  UINT type = StorageType(record->storage);
  return (type >= ITEM_TYPE_INT8 && type <= ITEM_TYPE_UINT32) ||
         (type >= ITEM_TYPE_BIT_FIRST && type <= ITEM_TYPE_BIT_LAST);
}

BOOL ItemIsText(const ItemRecord* record) {
  if (!record) return FALSE;
  UINT type = StorageType(record->storage);
  return IsAnsiType(type) || IsWideType(type);
}

int ItemSetNumber(SettingsContext* context, WORD item, ULONGLONG value) {
  ItemRecord* record = ItemFind(context, item);
  // Refuses missing, non-numeric and pointer items with 0.
  if (!record || !ItemIsNumeric(record) || ItemIsPointerItem(record->itemNumber)) return 0;
  // Checks the field fits first, so 1 means the value was really written.
  if (!ItemValuePtrIn(WorkLiveAreasForWrite(context), record)) return 0;
  ItemValueWrite(context, record, value);
  return 1;
}

// ---------------------------------------------------------------------------
// Shown values.

ULONGLONG ItemRawToUi(SettingsContext* context, const ItemRecord* record, ULONGLONG raw) {
  const ValueMapRow* row = MapSection(context, record);
  if (!row) return raw;
  UINT key = static_cast<UINT>(raw);
  for (; row->shown != 0; ++row) {
    // Rows marked kValueNotOffered are skipped, and only the low 32 bits of raw are compared.
    if (row->shown != kValueNotOffered && static_cast<UINT>(row->raw) == key) break;
  }
  // A raw value that is not in the section is returned unchanged.
  if (row->shown == 0) return raw;
  WORD shown = row->shown;
  if (TrayAliasesApply(record)) {
    // Looks at alias rows for the shown tray that have a condition item. When capability 2 is on,
    // the item is lockable and the tray is locked, item 10417 alone picks between the alias and
    // the plain tray. Otherwise the alias is shown if its condition item is nonzero; if not, the
    // next row for the same tray is tried.
    for (const TrayAliasRow* alias = GetTrayAliasTable(); alias->tray != 0; ++alias) {
      if (alias->tray != shown || alias->conditionItem == 0) continue;
      if (IsCapabilityOn(context, 2) && IsLockableTrayItem(record->itemNumber) && IsTrayLocked(context)) {
        return ItemGet(context, 10417, nullptr) != 0 ? alias->alias : shown;
      }
      if (ItemGet(context, alias->conditionItem, nullptr) != 0) return alias->alias;
    }
  }
  return shown;
}

ULONGLONG ItemUiToRaw(SettingsContext* context, const ItemRecord* record, ULONGLONG shown) {
  const ValueMapRow* row = MapSection(context, record);
  if (!row) return shown;
  WORD wanted = static_cast<WORD>(shown);
  // An alias maps back to its tray before the search, so both shown forms reach the same raw
  // value.
  if (TrayAliasesApply(record)) {
    for (const TrayAliasRow* alias = GetTrayAliasTable(); alias->tray != 0; ++alias) {
      if (alias->alias == wanted) {
        wanted = alias->tray;
        shown = alias->tray;
        break;
      }
    }
  }
  for (; row->shown != 0; ++row) {
    if (row->shown != kValueNotOffered && row->shown == wanted) return static_cast<UINT>(row->raw);
  }
  // A shown value with no row is returned as the raw value. After an alias hit that is the tray,
  // not the alias.
  return shown;
}

int ItemIsValueMapped(SettingsContext* context, const ItemRecord* record, ULONGLONG raw) {
  const ValueMapRow* row = MapSection(context, record);
  if (!row) return 0;
  for (; row->shown != 0; ++row) {
    if (row->shown != kValueNotOffered && static_cast<UINT>(row->raw) == static_cast<UINT>(raw)) return 1;
  }
  return 0;
}

ULONGLONG ItemValueReadUi(SettingsContext* context, const ItemRecord* record) {
  return ItemRawToUi(context, record, ItemValueRead(context, record));
}

ULONGLONG ItemGetUi(SettingsContext* context, WORD item, ItemRecord** record) {
  ItemRecord* row = ItemFind(context, item);
  if (record) *record = row;
  return ItemValueReadUi(context, row);
}

ULONGLONG ItemGetUiByIdentifier(SettingsContext* context, WORD identifier, ItemRecord** record) {
  ItemRecord* row = ItemFindByIdentifier(context, identifier);
  if (record) *record = row;
  return ItemValueReadUi(context, row);
}

ULONGLONG ItemGetUiByControl(SettingsContext* context, const ControlRecord* control) {
  return ItemValueReadUi(context, ControlItem(context, control));
}

ULONGLONG ItemValueWriteUi(SettingsContext* context, ItemRecord* record, ULONGLONG shown) {
  if (!record) return 0;
  return ItemValueWrite(context, record, ItemUiToRaw(context, record, shown));
}

ULONGLONG ItemSetUi(SettingsContext* context, WORD item, ULONGLONG shown) {
  return ItemValueWriteUi(context, ItemFind(context, item), shown);
}

ULONGLONG ItemSetUiByControl(SettingsContext* context, const ControlRecord* control, ULONGLONG shown) {
  return ItemValueWriteUi(context, ControlItem(context, control), shown);
}

ULONGLONG ItemSetUiOrText(SettingsContext* context, WORD item, ULONGLONG value) {
  ItemRecord* record = ItemFind(context, item);
  if (!record) return 0;
  // Text items take the value as a string resource id. The string is loaded into the work text
  // buffer and written, and the field address is returned as the result.
  if (!ItemIsText(record)) return ItemValueWriteUi(context, record, value);
  WCHAR* text = WorkTextBuffer(context);
  if (!text) return 0;
  DrvLoadString(context, static_cast<UINT>(value), text, kWorkTextBufferChars, FALSE);
  return reinterpret_cast<ULONG_PTR>(ItemSetString(context, record, text));
}

// ---------------------------------------------------------------------------
// Text items.

BYTE* ItemGetString(SettingsContext* context, const ItemRecord* record, WCHAR* buffer, UINT bufferChars) {
  if (!record || !buffer || bufferChars == 0) return nullptr;
  BYTE* field = ItemValuePtr(context, record);
  if (!field) return nullptr;
  UINT type = StorageType(record->storage);
  UINT size = StorageSize(record->storage);
  if (IsAnsiType(type)) {
    // The field need not hold a terminator: convert a terminated copy.
    std::string text(reinterpret_cast<const char*>(field), size);
    // bufferChars is clamped to INT_MAX because the converter takes an int count.
    AnsiToWide(buffer, text.c_str(), bufferChars > INT_MAX ? INT_MAX : static_cast<int>(bufferChars));
  } else if (IsWideType(type)) {
    // Copies at most size/2 characters and keeps room for the terminator. A 64-byte field into a
    // 20-character buffer copies at most 19.
    UINT limit = size / 2 < bufferChars - 1 ? size / 2 : bufferChars - 1;
    UINT n = 0;
    for (; n < limit; ++n) {
      WCHAR c;
      std::memcpy(&c, field + 2 * n, sizeof c);
      if (c == 0) break;
      buffer[n] = c;
    }
    // A cut never leaves the first half of a surrogate pair.
    if (n == limit && n > 0 && IsHighSurrogate(buffer[n - 1])) --n;
    buffer[n] = 0;
  } else {
    // Items of neither text type get the word "wrong", cut to fit the buffer. The field address is
    // still returned.
    const WCHAR wrong[] = u"wrong";
    UINT n = 0;
    for (; n + 1 < bufferChars && wrong[n]; ++n) buffer[n] = wrong[n];
    buffer[n] = 0;
  }
  return field;
}

BYTE* ItemSetString(SettingsContext* context, ItemRecord* record, const WCHAR* text) {
  if (!record || !text) return nullptr;
  BYTE* field = ItemValuePtrIn(WorkLiveAreasForWrite(context), record);
  if (!field) return nullptr;
  // Clears the whole field through ItemValueWrite, which also marks the item changed and its
  // change groups, so shorter text leaves no old tail.
  ItemValueWrite(context, record, 0);
  UINT type = StorageType(record->storage);
  UINT size = StorageSize(record->storage);
  if (IsAnsiType(type)) {
    // WideToAnsi gets the field's byte size as its limit.
    if (size > 0) WideToAnsi(reinterpret_cast<char*>(field), text, static_cast<int>(size));
  } else if (IsWideType(type)) {
    UINT fieldChars = size / 2;
    if (fieldChars == 0) return field;
    UINT n = 0;
    while (n < fieldChars - 1 && text[n]) ++n;
    // A high surrogate is dropped only when the text was cut at that point.
    if (text[n] != 0 && n > 0 && IsHighSurrogate(text[n - 1])) --n;
    std::memcpy(field, text, n * sizeof(WCHAR));
    std::memset(field + n * sizeof(WCHAR), 0, sizeof(WCHAR));
  }
  return field;
}

BYTE* ItemGetStringByControlId(SettingsContext* context, WORD controlId, WCHAR* buffer, UINT bufferChars) {
  ControlRecord* control = ControlFindById(context, nullptr, controlId);
  return ItemGetString(context, ControlItem(context, control), buffer, bufferChars);
}

BYTE* ItemSetStringByControlId(SettingsContext* context, WORD controlId, const WCHAR* text) {
  ControlRecord* control = ControlFindById(context, nullptr, controlId);
  return ItemSetString(context, ControlItem(context, control), text);
}

// ---------------------------------------------------------------------------
// Lengths and display units.

int IsDisplayUnitMm(SettingsContext* context) { return ItemGet(context, 171, nullptr) == 0 ? 1 : 0; }

UINT DotsToTenthMm(UINT dots, UINT dpi) {
  if (dpi == 0) return 0;
  // Divides by dpi before scaling so the product stays within 32 bits. 1300 dots at 1200 dpi give
  // 254 + 100 * 254 / 1200 = 254 + 21 = 275.
  return dots / dpi * 254 + (dots % dpi) * 254 / dpi;
}

UINT DotsToHundredthInch(UINT dots, UINT dpi) {
  if (dpi < 100) return 0;
  // dpi is cut to whole hundreds: at 1200 dpi a hundredth inch is 12 dots. Below 100 dpi it
  // returns 0 instead of dividing by zero.
  return dots / (dpi / 100);
}

UINT TenthMmToDots(UINT value, UINT dpi) { return dpi * (value / 254) + dpi * (value % 254) / 254; }

UINT HundredthInchToDots(UINT value, UINT dpi) { return value * (dpi / 100); }

UINT ScaleDots(UINT value, UINT fromDpi, UINT toDpi) {
  if (fromDpi == 0 || toDpi == 0) return 0;
  // The same split as DotsToTenthMm keeps toDpi * value from overflowing.
  return toDpi * (value / fromDpi) + toDpi * (value % fromDpi) / fromDpi;
}

UINT DisplayUnitsToDots(UINT unit, UINT value, UINT dpi) {
  UINT n;
  if (unit == kDisplayUnitTenthMm) {
    n = TenthMmToDots(value, 1200);
  } else if (unit == kDisplayUnitHundredthInch) {
    n = HundredthInchToDots(value, 1200);
  } else {
    return 0;
  }
  while (n > 0 && (DotsToUnit(unit, n) > value || (n & 1u))) --n;
  // The result is then scaled from 1200 to the requested dpi.
  return ScaleDots(n, 1200, dpi);
}

UINT DotsToDisplayUnits(UINT unit, UINT dots, UINT dpi) {
  if (unit != kDisplayUnitTenthMm && unit != kDisplayUnitHundredthInch) return 0;
  UINT c = ScaleDots(dots, dpi, 1200);
  UINT i = DotsToUnit(unit, c);
  // Starts at the truncated unit and stops at the first unit whose back conversion reaches c, so
  // it rounds up. 13 dots in hundredths tries 1 (12 dots), then 2 (24 dots), and gives 2.
  while (i != 0xFFFFFFFFu) {
    ULONGLONG d = UnitToDots64(unit, i);
    ++i;
    if (d >= c) return i - 1;
  }
  return i;
}

UINT ItemLengthToDisplay(SettingsContext* context, WORD item, LONG length) {
  if (length < 0) return 0;
  if (item) {
    // A nonzero item replaces length with its shown value, read as 32 unsigned bits; a value with
    // the top bit set gives 0.
    length = static_cast<LONG>(static_cast<UINT>(ItemGetUi(context, item, nullptr)));
    if (length < 0) return 0;
  }
  return DotsToDisplayUnits(CurrentDisplayUnit(context), static_cast<UINT>(length), 1200);
}

UINT ItemLengthFromDisplay(SettingsContext* context, WORD item, LONG value) {
  if (value < 0) return 0;
  UINT length = DisplayUnitsToDots(CurrentDisplayUnit(context), static_cast<UINT>(value), 1200);
  // With an item, also writes the length through the shown-value mapping; the length is returned
  // either way.
  if (item) ItemSetUi(context, item, length);
  return length;
}

int FreeSizeItemRange(SettingsContext* context, WORD item, UINT* minimum, UINT* maximum) {
  if ((item != 916 && item != 917) || !minimum || !maximum) return 0;
  // Uses the template context's profile when the context has none.
  const ModelProfile* profile = context && context->profile ? context->profile : GetTemplateContext()->profile;
  LONG low = static_cast<LONG>(item == 916 ? profile->freeSizeWidthMin : profile->freeSizeLengthMin);
  LONG high = static_cast<LONG>(item == 916 ? profile->freeSizeWidthMax : profile->freeSizeLengthMax);
  RoundedDisplayRange(context, low, high, minimum, maximum);
  return 1;
}

int ControlGetLengthRange(SettingsContext* context, const ControlRecord* control, UINT* minimum, UINT* maximum) {
  if (!control || !minimum || !maximum) return 0;
  LONG high = 0;
  LONG low = 0;
  // The custom-paper limits are already whole display units: only converted.
  if (up::FreeSizeControlRange(context, control, &high, &low)) {
    *minimum = ItemLengthToDisplay(context, 0, low);
    *maximum = ItemLengthToDisplay(context, 0, high);
    return 1;
  }
  // Otherwise a numeric option node gives the range in 1/1200 inch, rounded inward to whole
  // display units; without one the result is 0.
  const ItemDescriptor* node = control->optionNode;
  if (node && node->values && MdlBaseType(node->type) == MDL_TYPE_NUMERIC) {
    const NumericRange* range = static_cast<const NumericRange*>(node->values);
    RoundedDisplayRange(context, range->minimum, range->maximum, minimum, maximum);
    return 1;
  }
  return 0;
}
