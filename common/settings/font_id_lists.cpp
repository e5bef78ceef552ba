// The image's font ID lists as font-list records.
#include "settings/font_id_lists.h"

#include "model/mdl_image.h"
#include "services/text_convert.h"

namespace {

// Builds one DeviceFontEntry per entry of the chosen header list. A null entry leaves its row
// zeroed by FontListAlloc, so row positions stay equal to entry positions. Count is left untouched
// without a context or image, and set to 0 when the list is empty or allocation fails.
DeviceFontEntry* IdListRows(SettingsContext* context, bool cartridges, DWORD* count) {
  if (!context || !context->modelImage) return nullptr;
  const ModelImageHeader& header = context->modelImage->header;
  DWORD n = cartridges ? header.fontCartridgeCount : header.deviceFontCount;
  FontListEntry* const* entries = cartridges ? header.fontCartridges : header.deviceFonts;
  auto* rows = n && entries ? static_cast<DeviceFontEntry*>(FontListAlloc(n, sizeof(DeviceFontEntry))) : nullptr;
  if (count) *count = rows ? n : 0;
  if (!rows) return nullptr;
  for (DWORD i = 0; i < n; ++i) {
    const FontListEntry* entry = entries[i];
    if (!entry) continue;
    rows[i].fontId = static_cast<DWORD>(entry->number);
    // A null name leaves the row's name empty, because the rows come zero-filled.
    if (entry->name) AnsiToWide(rows[i].name, entry->name, kFontNameChars);
  }
  return rows;
}

}  // namespace

DeviceFontEntry* MdlGetDeviceFontList(SettingsContext* context, DWORD* count) {
  return IdListRows(context, false, count);
}

DeviceFontEntry* MdlGetFontCartridgeList(SettingsContext* context, DWORD* count) {
  return IdListRows(context, true, count);
}

FontSubstEntry* MdlGetFontSubstList(SettingsContext* context, DWORD* count) {
  if (!context || !context->modelImage) return nullptr;
  const ItemDescriptor* descriptor = context->modelImage->header.descriptors;
  while (descriptor && descriptor->type != MDL_TYPE_FONT_TABLE) descriptor = descriptor->next;
  if (!descriptor) return nullptr;
  const auto* entry = static_cast<const FontTableEntry*>(descriptor->values);
  while (entry && entry->pairCount == 0) entry = reinterpret_cast<const FontTableEntry*>(entry->head.next);
  // A negative pair count ends the search with null; it is not skipped like zero.
  if (!entry || entry->pairCount < 0) return nullptr;
  DWORD n = static_cast<DWORD>(entry->pairCount);
  auto* rows = static_cast<FontSubstEntry*>(FontListAlloc(n, sizeof(FontSubstEntry)));
  if (!rows) return nullptr;
  for (DWORD i = 0; i < n; ++i) {
    // Either name array may be missing or hold null members; those halves of the row stay zero.
    if (entry->trueTypeNames && entry->trueTypeNames[i])
      AnsiToWide(rows[i].trueTypeFace, entry->trueTypeNames[i], kFontNameChars);
    if (entry->deviceNames && entry->deviceNames[i])
      AnsiToWide(rows[i].deviceFont, entry->deviceNames[i], kFontNameChars);
  }
  if (count) *count = n;
  return rows;
}
