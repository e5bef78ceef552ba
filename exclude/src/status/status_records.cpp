// The shared record rules of the status handlers.
#include "status/status_records.h"

#include <cstring>

#include "api/status_table.h"
#include "settings/item_access.h"
#include "services/text_convert.h"
#include "zwin/codepage.h"

namespace {

// Scratch buffers of this many wide characters hold an item's text plus its terminator.
constexpr UINT kTextChars = 1100;  // longer than any text item

// The storage types treated as wide or ANSI text; any other type holds no text.
bool IsWideField(UINT type) { return type == 8 || type == 11 || type == 13 || type == 15; }
bool IsAnsiField(UINT type) { return type == 7 || type == 10 || type == 14; }

// Characters (wide field) or bytes (ANSI field) the item holds before its
// terminator; -1 for an item that holds no text.
int ItemTextCapacity(const ItemRecord* record) {
  if (!record) return -1;
  const UINT type = StorageType(record->storage);
  const UINT size = StorageSize(record->storage);
  if (IsAnsiField(type)) return size ? static_cast<int>(size) - 1 : -1;
  // One position is kept for the terminator. For example, a wide item of 18 bytes holds 8
  // characters and an ANSI item of 9 bytes holds 8 bytes.
  if (IsWideField(type)) return size >= 2 ? static_cast<int>(size / 2) - 1 : -1;
  return -1;
}

}  // namespace

LONG StatusRecordLong(const void* record, size_t offset) {
  LONG value = 0;
  // memcpy reads the number even at an unaligned offset.
  memcpy(&value, static_cast<const BYTE*>(record) + offset, sizeof(value));
  return value;
}

void StatusRecordPutLong(void* record, size_t offset, LONG value) {
  memcpy(static_cast<BYTE*>(record) + offset, &value, sizeof(value));
}

int StatusWorkVersion(int id, int version) {
  if (version < 0) return -1;
  const DrvStatusVersionRow* row = DrvStatusVersionLookup(id, version);
  if (!row) return 1;
  for (const DrvStatusVersionGroup& group : g_drvStatusVersionGroups) {
    // The work version is the found row's position counted from the first row of this status's
    // group.
    if (group.status == id) return static_cast<int>(row - &DrvStatusVersionTable[group.first]);
  }
  return 1;
}

DWORD StatusVersionSize(int id, int version) {
  const DrvStatusVersionRow* row = DrvStatusVersionLookup(id, version);
  return row ? row->size : 0;
}

int StatusTextLength(const void* record, size_t offset, size_t width) {
  if (!record) return -1;
  // The terminator is searched only within width bytes, so no read goes past the field.
  const void* end = memchr(static_cast<const BYTE*>(record) + offset, 0, width);
  if (!end) return -1;
  return static_cast<int>(static_cast<const BYTE*>(end) - (static_cast<const BYTE*>(record) + offset));
}

namespace {

// The field's text converted; -1 when it cannot be or does not fit the item.
int FieldToWide(SettingsContext* context, WORD item, const void* record, size_t offset, size_t width,
                WCHAR* wide, ItemRecord** itemRecord) {
  const int length = StatusTextLength(record, offset, width);
  if (length < 0) return -1;
  ItemRecord* row = ItemFind(context, item);
  const int capacity = ItemTextCapacity(row);
  if (capacity < 0) return -1;
  const char* text = reinterpret_cast<const char*>(static_cast<const BYTE*>(record) + offset);
  int chars = 0;
  // An empty text skips conversion, since MultiByteToWideChar fails on a zero length.
  if (length > 0) {
    chars = MultiByteToWideChar(CP_ACP, 0, text, length, wide, static_cast<int>(kTextChars) - 1);
    if (chars <= 0) return -1;
  }
  wide[chars] = 0;
  // ANSI items are measured in bytes and wide items in characters. For example, a 16-byte
  // double-byte text may convert to 8 characters and still fit a wide item of 8.
  const bool fits = IsAnsiField(StorageType(row->storage)) ? length <= capacity : chars <= capacity;
  if (!fits) return -1;
  *itemRecord = row;
  return chars;
}

}  // namespace

int StatusTextFits(SettingsContext* context, WORD item, const void* record, size_t offset, size_t width) {
  WCHAR wide[kTextChars];
  ItemRecord* row = nullptr;
  return FieldToWide(context, item, record, offset, width, wide, &row) >= 0 ? 1 : 0;
}

int StatusSetTextItem(SettingsContext* context, WORD item, const void* record, size_t offset, size_t width) {
  WCHAR wide[kTextChars];
  ItemRecord* row = nullptr;
  if (FieldToWide(context, item, record, offset, width, wide, &row) < 0) return -1;
  return ItemSetString(context, row, wide) ? 1 : -1;
}

int StatusSetNumberItem(SettingsContext* context, WORD item, LONG value) {
  // The value is zero-extended from 32 bits, so -1 is passed as 0xFFFFFFFF.
  return ItemSetNumber(context, item, static_cast<ULONGLONG>(static_cast<ULONG>(value))) == 1 ? 1 : -1;
}

void StatusClearField(void* record, size_t offset, size_t width) {
  memset(static_cast<BYTE*>(record) + offset, 0, width);
}

int StatusPutItemText(SettingsContext* context, WORD item, void* record, size_t offset, size_t width, size_t minChars) {
  if (!record || width == 0) return 0;
  ItemRecord* row = ItemFind(context, item);
  if (ItemTextCapacity(row) < 0) return 0;
  WCHAR wide[kTextChars] = {};
  if (!ItemGetString(context, row, wide, kTextChars)) return 0;
  char ansi[kTextChars * kAnsiUnitBytes];
  // An empty item skips conversion and counts as one byte, the terminator alone.
  const int bytes = wide[0] ? WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, static_cast<int>(sizeof(ansi)), nullptr, nullptr)
                            : 1;
  if (bytes <= 0) return 0;
  const size_t length = static_cast<size_t>(bytes) - 1;  // without the terminator
  // For example, with width 9 an 8-byte text fits and a 9-byte text does not. On failure the field
  // keeps its earlier bytes.
  if (length < minChars || length + 1 > width) return 0;
  if (length) memcpy(static_cast<BYTE*>(record) + offset, ansi, length);
  static_cast<BYTE*>(record)[offset + length] = 0;
  return 1;
}
