// Display texts of item values.
#include "settings/item_display.h"

#include "model/mdl_image.h"
#include "services/text_convert.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/item_seams.h"
#include "settings/item_work.h"
#include "zwin/text.h"

namespace {

constexpr UINT kStringNotSet = 96;
constexpr UINT kStringBooleanOn = 370;
constexpr UINT kStringBooleanOff = 371;

WORD RadioTextStringId(ULONGLONG value) {
  // Scans up to the row whose control is 0. A matching control gives that row's string id; any
  // other value is itself used as the string id, cut to 16 bits (value 5 with no row loads string
  // 5).
  for (const RadioTextRow* row = g_radioTextRows; row->control != 0; ++row) {
    if (row->control == value) return row->stringId;
  }
  return static_cast<WORD>(value);
}

// Passing the text as a %ls argument keeps it from being read as a format string.
void CopyText(WCHAR* buffer, UINT size, const WCHAR* text) { zwin_snwprintf(buffer, size, u"%ls", text); }

void AppendString(SettingsContext* context, UINT id, WCHAR* buffer, UINT size) {
  WCHAR unit[kWorkTextBufferChars];
  DrvLoadString(context, id, unit, kWorkTextBufferChars, FALSE);
  size_t length = zwin_wcslen(buffer);
  // Appends only when room for at least one character and the terminator remains. Longer unit
  // texts are cut by the size bound.
  if (length + 1 < size) zwin_snwprintf(buffer + length, size - length, u"%ls", unit);
}

void NumericText(SettingsContext* context, const ItemDescriptor* descriptor, const ItemRecord* record,
                 ULONGLONG value, WCHAR* buffer, UINT size) {
  if (record && (record->runtimeFlags & kItemRuntimeLength)) {
    // Length items are converted to display units first, then split into whole and fractional
    // parts. In millimetres d = 1234 gives "123.4"; in inches it gives "12.34".
    UINT d = ItemLengthToDisplay(context, 0, static_cast<LONG>(static_cast<UINT>(value)));
    if (IsDisplayUnitMm(context)) {
      zwin_snwprintf(buffer, size, u"%ld.%01d", static_cast<LONG>(d / 10), static_cast<int>(d % 10));
    } else {
      zwin_snwprintf(buffer, size, u"%ld.%02d", static_cast<LONG>(d / 100), static_cast<int>(d % 100));
    }
  } else {
    // Non-length values print as the signed int of their low 32 bits.
    zwin_snwprintf(buffer, size, u"%d", static_cast<int>(value));
  }
  // The comma swap runs before the unit text is added, so only the number's decimal point is
  // affected.
  if (IsDecimalCommaLanguage(context)) DecimalPointToComma(buffer);
  // The unit text follows the number directly.
  const NumericRange* range = descriptor ? static_cast<const NumericRange*>(descriptor->values) : nullptr;
  // The range's first field is taken as the unit's string id, cut to 16 bits.
  if (range) AppendString(context, static_cast<WORD>(range->fields[0]), buffer, size);
}

void OtherText(SettingsContext* context, const ItemRecord* record, ULONGLONG value, WCHAR* buffer, UINT size) {
  ULONG_PTR item = record ? record->itemNumber : 0;
  if (item == 117) {
    switch (value) {
      // Values 1-3 use fixed texts rather than string resources. Any other value shows the not-set
      // string.
      case 1: CopyText(buffer, size, u"文字ｽﾀﾝﾌﾟ"); return;
      case 2: CopyText(buffer, size, u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ"); return;
      case 3: CopyText(buffer, size, u"合成"); return;
      default: DrvLoadString(context, kStringNotSet, buffer, static_cast<int>(size), FALSE); return;
    }
  }
  if (item == 118) {
    // The watermark's name: the text item of the kind's edit control.
    switch (ItemGetUi(context, 117, nullptr)) {
      // Whatever the lookup leaves in the buffer is shown. When it copies nothing, the text stays
      // empty because the caller cleared the buffer.
      case 1: ItemGetStringByControlId(context, 2310, buffer, size); return;
      case 2: ItemGetStringByControlId(context, 2339, buffer, size); return;
      case 3: ItemGetStringByControlId(context, 2584, buffer, size); return;
      default: DrvLoadString(context, kStringNotSet, buffer, static_cast<int>(size), FALSE); return;
    }
  }
  // Any other item shows its value as a signed decimal.
  zwin_snwprintf(buffer, size, u"%d", static_cast<int>(value));
}

}  // namespace

int ItemDisplayText(SettingsContext* context, WORD identifier, WCHAR* buffer, UINT size) {
  // The descriptor is the model's entry for the identifier and may be null, which falls through to
  // OtherText.
  return ItemDisplayTextWith(context, MdlGetKeywordDescriptor(context, identifier), identifier, buffer, size);
}

int ItemDisplayTextWith(SettingsContext* context, const ItemDescriptor* descriptor, WORD identifier, WCHAR* buffer,
                        UINT size) {
  // Clearing the first character gives every branch an empty starting text.
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  ItemRecord* record = nullptr;
  // The shown (mapped) value is used, found by identifier; the record stays null when no row
  // matches.
  ULONGLONG value = ItemGetUiByIdentifier(context, identifier, &record);
  switch (descriptor ? (descriptor->type & 0xFF) : 0) {
    case MDL_TYPE_PICK_ONE:
    case MDL_TYPE_PICK_MANY: {
      WORD id = RadioTextStringId(value);
      // If the string resource comes back empty, a diagnostic naming the string id is shown
      // instead.
      DrvLoadString(context, id, buffer, static_cast<int>(size), TRUE);
      if (buffer[0] == 0) zwin_snwprintf(buffer, size, u"%d is not string-ID", static_cast<int>(id));
      break;
    }
    case MDL_TYPE_BOOLEAN:
      // Any non-zero value shows the on text.
      DrvLoadString(context, value ? kStringBooleanOn : kStringBooleanOff, buffer, static_cast<int>(size), FALSE);
      break;
    case MDL_TYPE_NUMERIC:
      NumericText(context, descriptor, record, value, buffer, size);
      break;
    case MDL_TYPE_STRING:
      // A null result means nothing was copied, so the text is cleared again.
      if (!ItemGetString(context, record, buffer, size)) buffer[0] = 0;
      break;
    default:
      OtherText(context, record, value, buffer, size);
      break;
  }
  // The result is the text's length in characters, without the terminator.
  return static_cast<int>(zwin_wcslen(buffer));
}
