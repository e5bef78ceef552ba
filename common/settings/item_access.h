// Item access: find an item row by number or identifier, read and write its
// value in an item-areas block by its type code, map between stored (raw)
// and shown values, read and write text items, make display texts and
// convert lengths between 1/1200 inch and the display units.
//
// Values cross these functions as 64-bit numbers: numeric items zero-extended
// from 32 bits (signed 8- and 16-bit items sign-extended to 32 bits first),
// bit items 0 or 1, text and block items the address of their field.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Item rows.

// The item table's break: rows before item 10001 (1,555), counted once at
// static initialisation from the template's table.
int ItemTableBreak();

// The context's row of the item number, or null (also for numbers without a
// row: 0, 1556-10000, above 10434, and for the template, whose rows are in
// database form).
ItemRecord* ItemFind(SettingsContext* context, WORD item);
// The first row whose identifier is the one asked for; else the item the
// identifier table names; else null. Identifier 0 names nothing.
ItemRecord* ItemFindByIdentifier(SettingsContext* context, WORD identifier);
// The item's name (its ini key), or null.
const WCHAR* ItemKeyName(SettingsContext* context, WORD item);

// ---------------------------------------------------------------------------
// Pointer items 10005, 10007, 10009 and 10011: their values live in four
// pointer-sized slots at byte 1,584 of every item-areas buffer, in that order.

BOOL ItemIsPointerItem(ULONG_PTR item);
// Address of the item's slot in the buffer (slot 0 for any other item); null
// for a null buffer. Read and write it with memcpy.
BYTE* ItemPointerSlot(void* buffer, ULONG_PTR item);
ULONG_PTR ItemPointerSlotRead(const void* buffer, ULONG_PTR item);
void ItemPointerSlotWrite(void* buffer, ULONG_PTR item, ULONG_PTR value);

// ---------------------------------------------------------------------------
// Value addresses. Null when the record or the buffer is missing, the item
// has no area, or its field would not lie inside the buffer (a header from
// outside data cannot send an access past the block).

BYTE* ItemValuePtr(SettingsContext* context, const ItemRecord* record);
BYTE* ItemValuePtrLoaded(SettingsContext* context, const ItemRecord* record);
BYTE* ItemValuePtrLockDefault(SettingsContext* context, const ItemRecord* record);
// The same in any item-areas buffer.
BYTE* ItemValuePtrIn(void* buffer, const ItemRecord* record);

// Raw reads (0 for a null record or an item without address).
ULONGLONG ItemValueRead(SettingsContext* context, const ItemRecord* record);
ULONGLONG ItemValueReadLoaded(SettingsContext* context, const ItemRecord* record);
// A pointer item read from the lock-default copy is 0: that copy comes from
// printer data and may hold another process's pointers.
ULONGLONG ItemValueReadLockDefault(SettingsContext* context, const ItemRecord* record);
ULONGLONG ItemValueReadIn(const void* buffer, const ItemRecord* record);

ULONGLONG ItemGet(SettingsContext* context, WORD item, ItemRecord** record);
ULONGLONG ItemGetLoaded(SettingsContext* context, WORD item, ItemRecord** record);
ULONGLONG ItemGetLockDefault(SettingsContext* context, WORD item, ItemRecord** record);

// Raw writes. Text and block items take the address of the source bytes (the
// field's size is copied) or 0, which zero-fills the field: internal callers
// only. A write marks the item changed, sets the settings-changed word, keeps
// item 90 with item 89 while item 87 is 1, and adds the item's change groups
// to the pending-refresh word; the result is the new pending-refresh word
// when the item has change groups, else 0.
ULONGLONG ItemValueWrite(SettingsContext* context, ItemRecord* record, ULONGLONG value);
// Into the loaded copy only: no change mark, no change groups.
ULONGLONG ItemValueWriteLoaded(SettingsContext* context, ItemRecord* record, ULONGLONG value);
ULONGLONG ItemValueWriteIn(void* buffer, const ItemRecord* record, ULONGLONG value);
ULONGLONG ItemSet(SettingsContext* context, WORD item, ULONGLONG value);
ULONGLONG ItemSetLoaded(SettingsContext* context, WORD item, ULONGLONG value);

// The numeric setter for values from outside the library (device modes,
// settings files, the application API): refuses text, block and pointer
// items, so an outside number is never taken as an address. 1 written, 0
// refused or no row.
int ItemSetNumber(SettingsContext* context, WORD item, ULONGLONG value);
// 1 for the type codes that hold a number or a bit.
BOOL ItemIsNumeric(const ItemRecord* record);
// 1 for the text type codes (7, 8, 10, 11, 13, 14, 15).
BOOL ItemIsText(const ItemRecord* record);

// ---------------------------------------------------------------------------
// Shown values.

ULONGLONG ItemRawToUi(SettingsContext* context, const ItemRecord* record, ULONGLONG raw);
ULONGLONG ItemUiToRaw(SettingsContext* context, const ItemRecord* record, ULONGLONG shown);
int ItemIsValueMapped(SettingsContext* context, const ItemRecord* record, ULONGLONG raw);
ULONGLONG ItemValueReadUi(SettingsContext* context, const ItemRecord* record);
ULONGLONG ItemGetUi(SettingsContext* context, WORD item, ItemRecord** record);
ULONGLONG ItemGetUiByIdentifier(SettingsContext* context, WORD identifier, ItemRecord** record);
// Controls hold item numbers: the context's row is found with ItemFind.
ULONGLONG ItemGetUiByControl(SettingsContext* context, const ControlRecord* control);
ULONGLONG ItemValueWriteUi(SettingsContext* context, ItemRecord* record, ULONGLONG shown);
ULONGLONG ItemSetUi(SettingsContext* context, WORD item, ULONGLONG shown);
ULONGLONG ItemSetUiByControl(SettingsContext* context, const ControlRecord* control, ULONGLONG shown);
// Text items: the string resource with id value becomes the text; other
// items: ItemValueWriteUi. 0 for an item number without row.
ULONGLONG ItemSetUiOrText(SettingsContext* context, WORD item, ULONGLONG value);

// ---------------------------------------------------------------------------
// Text items.

// Copies the item's text into the buffer of bufferChars characters, cut to
// the buffer and always terminated (ANSI fields converted); another type
// gives "wrong". Returns the field's address, or null for a null argument, a
// buffer of 0 characters or an item without address.
BYTE* ItemGetString(SettingsContext* context, const ItemRecord* record, WCHAR* buffer, UINT bufferChars);
// Clears the field (with the change mark), then stores the text cut to the
// field size minus the terminator, never splitting a double-byte character or
// a surrogate pair. Returns the field's address or null.
BYTE* ItemSetString(SettingsContext* context, ItemRecord* record, const WCHAR* text);
// The same on the item of the first control with that control id on any page.
BYTE* ItemGetStringByControlId(SettingsContext* context, WORD controlId, WCHAR* buffer, UINT bufferChars);
BYTE* ItemSetStringByControlId(SettingsContext* context, WORD controlId, const WCHAR* text);

// ---------------------------------------------------------------------------
// Lengths and display units (1 = 0.1 mm, 2 = 0.01 inch).

constexpr UINT kDisplayUnitTenthMm = 1;
constexpr UINT kDisplayUnitHundredthInch = 2;

int IsDisplayUnitMm(SettingsContext* context);
UINT DotsToTenthMm(UINT dots, UINT dpi);
// 0 for a resolution below 100 dpi.
UINT DotsToHundredthInch(UINT dots, UINT dpi);
UINT TenthMmToDots(UINT value, UINT dpi);
UINT HundredthInchToDots(UINT value, UINT dpi);
UINT ScaleDots(UINT value, UINT fromDpi, UINT toDpi);
// The largest even length whose display value does not exceed the value.
UINT DisplayUnitsToDots(UINT unit, UINT value, UINT dpi);
// The first display value that reaches the length (rounding up).
UINT DotsToDisplayUnits(UINT unit, UINT dots, UINT dpi);
UINT ItemLengthToDisplay(SettingsContext* context, WORD item, LONG length);
UINT ItemLengthFromDisplay(SettingsContext* context, WORD item, LONG value);
// Range of item 916 or 917 in display units; 1, or 0 for another item.
int FreeSizeItemRange(SettingsContext* context, WORD item, UINT* minimum, UINT* maximum);
// Range of a length control in display units; 1 when the outputs were set.
int ControlGetLengthRange(SettingsContext* context, const ControlRecord* control, UINT* minimum, UINT* maximum);
