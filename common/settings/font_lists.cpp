// Font lists with a reference-counted header in front of their rows. The
// slots of an item-areas block keep the address of the rows; the header sits
// just before them.
#include "settings/font_lists.h"

#include <cstring>

#include "services/memory.h"
#include "settings/devmode_layout.h"

namespace {

// The header sits directly before the rows, so the rows' address minus sizeof(FontListHeader) is
// the header. This holds only for addresses that came from FontListAlloc.
FontListHeader* HeaderOf(const void* list) {
  return list ? reinterpret_cast<FontListHeader*>(const_cast<BYTE*>(static_cast<const BYTE*>(list)) -
                                                  sizeof(FontListHeader))
              : nullptr;
}

}  // namespace

void* FontListAlloc(DWORD rowCount, DWORD rowSize) {
  if (rowCount == 0 || rowSize == 0) return nullptr;
  ULONGLONG bytes = static_cast<ULONGLONG>(rowCount) * rowSize;
  // The product is taken in 64 bits so it cannot wrap. Anything above 0x7FFFFFFF bytes gives null,
  // for example 0x10000 rows of 0x10000 bytes.
  if (bytes > 0x7FFFFFFFull) return nullptr;
  auto* header = static_cast<FontListHeader*>(MemAlloc(sizeof(FontListHeader) + static_cast<SIZE_T>(bytes)));
  if (!header) return nullptr;
  // Zeroes the header and all rows, so the header's zero field and any unwritten row start as 0.
  std::memset(header, 0, sizeof(FontListHeader) + static_cast<SIZE_T>(bytes));
  header->references = 1;
  header->rowCount = rowCount;
  header->rowSize = rowSize;
  // Callers get the rows, not the header; every other function here maps back through HeaderOf.
  return header + 1;
}

void* FontListCopyRows(const void* rows, DWORD rowCount, DWORD rowSize) {
  if (!rows) return nullptr;
  void* list = FontListAlloc(rowCount, rowSize);
  // rowCount * rowSize fits here because FontListAlloc has already refused more than 0x7FFFFFFF
  // bytes.
  if (list) std::memcpy(list, rows, static_cast<SIZE_T>(rowCount) * rowSize);
  return list;
}

void* FontListRetain(void* list) {
  if (list) ++HeaderOf(list)->references;
  return list;
}

void FontListRelease(void* list) {
  if (!list) return;
  FontListHeader* header = HeaderOf(list);
  // A count that reaches zero or below frees the whole block, header included.
  if (--header->references <= 0) MemFree(header);
}

DWORD FontListRows(const void* list) { return list ? HeaderOf(list)->rowCount : 0; }

LONG FontListReferences(const void* list) { return list ? HeaderOf(list)->references : 0; }

void FontListsRetainSlots(void* areas) {
  if (!areas) return;
  // Null slots pass through FontListRetain unchanged.
  for (int slot = 0; slot < kItemPointerSlotCount; ++slot) FontListRetain(DmPointerSlotGet(areas, slot));
}

void FontListsReleaseSlots(void* areas) {
  if (!areas) return;
  for (int slot = 0; slot < kItemPointerSlotCount; ++slot) {
    FontListRelease(DmPointerSlotGet(areas, slot));
    // Nulling each slot after its release keeps a later release of the same block from dropping
    // references twice.
    DmPointerSlotSet(areas, slot, nullptr);
  }
}

void FontListsClearSlots(void* areas) {
  if (!areas) return;
  // Only the addresses are dropped; no reference count changes.
  for (int slot = 0; slot < kItemPointerSlotCount; ++slot) DmPointerSlotSet(areas, slot, nullptr);
}

void FontListsCopyBlock(void* target, const void* source, SIZE_T bytes) {
  if (!target || !source || target == source) return;
  // Retain first: the two blocks may hold the same lists.
  void* held[kItemPointerSlotCount];
  for (int slot = 0; slot < kItemPointerSlotCount; ++slot) {
    FontListRetain(DmPointerSlotGet(source, slot));
    held[slot] = DmPointerSlotGet(target, slot);
  }
  // memmove carries the slot addresses with the rest of the block. The target now owns the extra
  // references taken on the source's lists. The target's old lists, kept in held, are released
  // only after the copy, so a list held by both blocks never reaches zero in between.
  std::memmove(target, source, bytes);
  for (void* list : held) FontListRelease(list);
}
