// Font lists: the device-font and substitution tables the pointer items
// 10005, 10007, 10009 and 10011 hold. Each list is one block: a header
// (reference count, row count, row size) and the rows behind it. A slot
// holds the address of the rows, so ItemGet of a pointer item still gives
// the table. Every holder (the live slots, each history level, the saved
// previous table, the loaded copy) owns one reference; lists are made and
// dropped only through FontListAlloc, FontListRetain and FontListRelease.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

constexpr int kFontNameChars = 32;

// One device font or option font (68 bytes): the font id and its name in 32
// characters, not always terminated.
#pragma pack(push, 4)
struct DeviceFontEntry {
  DWORD fontId;
  WCHAR name[kFontNameChars];
};
#pragma pack(pop)
static_assert(sizeof(DeviceFontEntry) == 68);
static_assert(offsetof(DeviceFontEntry, name) == 4);

// One substitution (128 bytes): the TrueType face and the device font that
// replaces it, each in 32 characters, not always terminated.
struct FontSubstEntry {
  WCHAR trueTypeFace[kFontNameChars];
  WCHAR deviceFont[kFontNameChars];
};
static_assert(sizeof(FontSubstEntry) == 128);
static_assert(offsetof(FontSubstEntry, deviceFont) == 64);

struct FontListHeader {
  LONG references;
  DWORD rowCount;
  DWORD rowSize;
  DWORD zero;
};
static_assert(sizeof(FontListHeader) == 16);

// A new zero-filled list of rowCount rows with one reference: the address of
// its rows, or null (no rows or no memory).
void* FontListAlloc(DWORD rowCount, DWORD rowSize);
// A new list holding a copy of rowCount rows; null for no rows or no memory.
void* FontListCopyRows(const void* rows, DWORD rowCount, DWORD rowSize);
// One more reference; the list itself (null stays null).
void* FontListRetain(void* list);
// One reference less; the list is freed with its last one. Null does nothing.
void FontListRelease(void* list);
// Rows of a list (0 for null).
DWORD FontListRows(const void* list);
LONG FontListReferences(const void* list);

// An item-areas block's four pointer slots (10005, 10007, 10009, 10011).
// Retain: one more reference to each list the block holds (a copy of a block
// now holds them too). Release: one reference less to each, slots nulled.
// Clear: slots nulled without touching the lists (a block from outside holds
// addresses of another process or time).
void FontListsRetainSlots(void* areas);
void FontListsReleaseSlots(void* areas);
void FontListsClearSlots(void* areas);
// Copies a whole item-areas block over another, the lists following the
// copy: what the source holds is retained, what the target held released.
void FontListsCopyBlock(void* target, const void* source, SIZE_T bytes);
