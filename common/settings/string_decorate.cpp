// String decoration: texts of the resource library completed with values of
// the context (tray and media names, custom sizes, units, size ranges).
#include <cstring>
#include <string>

#include "settings/module_events.h"
#include "settings/settings_hooks.h"
#include "settings/build_switches.h"
#include "settings/free_size.h"
#include "settings/resource_libs.h"
#include "services/text_convert.h"
#include "settings/item_access.h"
#include "settings/context.h"
#include "settings/item_rules.h"
#include "settings/item_seams.h"
#include "zelm/library_kind.h"
#include "zwin/codepage.h"
#include "zwin/text.h"

// {string id, item or custom-size entry, kind}; the first row of an id counts.
constinit const StringDecorationRow g_stringDecorationRows[kStringDecorationRowCount + 1] = {
    {29, 1453, 1}, {30, 1454, 1}, {31, 1455, 1}, {32, 1456, 1},
    {33, 1457, 1}, {34, 1458, 1}, {35, 1459, 1}, {36, 1460, 1},
    {37, 1461, 1}, {813, 1453, 1}, {814, 1454, 1}, {815, 1455, 1},
    {816, 1456, 1}, {817, 1457, 1}, {818, 1458, 1}, {819, 1459, 1},
    {820, 1460, 1}, {821, 1461, 1}, {50017, 1453, 1}, {50018, 1454, 1},
    {50019, 1455, 1}, {50020, 1456, 1}, {50021, 1457, 1}, {50022, 1458, 1},
    {50023, 1459, 1}, {50024, 1460, 1}, {50025, 1461, 1}, {109, 1, 2},
    {110, 2, 2}, {111, 3, 2}, {112, 4, 2}, {113, 5, 2},
    {114, 6, 2}, {115, 7, 2}, {116, 8, 2}, {117, 9, 2},
    {118, 10, 2}, {752, 340, 2}, {13379, 340, 2}, {753, 344, 2},
    {13383, 344, 2}, {153, 0, 3}, {154, 0, 3}, {565, 0, 4},
    {566, 0, 4}, {567, 0, 4}, {568, 0, 4}, {569, 0, 4},
    {570, 0, 4}, {571, 0, 4}, {572, 0, 4}, {573, 0, 4},
    {574, 0, 4}, {575, 0, 4}, {576, 0, 4}, {577, 0, 4},
    {578, 0, 4}, {579, 0, 4}, {580, 0, 4}, {13273, 0, 5},
    {13274, 0, 5}, {13275, 0, 5}, {13276, 0, 5}, {13708, 1512, 6},
    {13709, 1513, 6}, {13710, 1514, 6}, {13711, 1515, 6}, {13712, 1516, 6},
    {13713, 1517, 6}, {13714, 1518, 6}, {13715, 1519, 6}, {13716, 1520, 6},
    {13717, 1521, 6}, {13718, 1522, 6}, {13719, 1523, 6}, {13720, 1524, 6},
    {13721, 1525, 6}, {13722, 1526, 6}, {13723, 1527, 6},
    {0, 0, 0},
};

namespace {

// The string ids of the unit names. Ids 153 and 154 are also kind-3 rows, so decorating either one
// replaces its text with the unit currently shown.
constexpr UINT kStringUnitMm = 153;
constexpr UINT kStringUnitInch = 154;
constexpr int kUnitChars = 16;
// Ids 109..118 map to free-size entries 0..9 (id - 109). Other custom-size ids read width from the
// row's item and length from the next item.
constexpr UINT kFirstCustomSize = 109;
constexpr UINT kLastCustomSize = 118;

// This is a linear scan up to the {0,0,0} sentinel row. The first match wins, so a later row for
// the same id is never reached.
const StringDecorationRow* FindRow(UINT id) {
  for (const StringDecorationRow* row = g_stringDecorationRows; row->stringId != 0; ++row)
    if (row->stringId == id) return row;
  return nullptr;
}

// Replaces the buffer's text, cut to the buffer.
void SetText(WCHAR* buffer, int size, const WCHAR* text) { lstrcpynW(buffer, text, size); }

// Appends as much of the text as the buffer holds.
void Append(WCHAR* buffer, int size, const WCHAR* text) {
  // The length is bounded by size, so an unterminated buffer is not overrun. Example: with size 10
  // and length 9, nothing is added; with length 5, at most 4 characters and a NUL are copied.
  size_t length = zwin_wcsnlen(buffer, static_cast<size_t>(size));
  if (length + 1 >= static_cast<size_t>(size)) return;
  lstrcpynW(buffer + length, text, static_cast<int>(static_cast<size_t>(size) - length));
}

std::u16string UnitName(SettingsContext* context, bool mm) {
  WCHAR unit[kUnitChars];
  DrvLoadString(context, mm ? kStringUnitMm : kStringUnitInch, unit, kUnitChars, FALSE);
  return unit;
}

// The format with its first two "%s" (also "%ls", "%S", "%ws") replaced by
// the texts and "%%" by '%'; anything else is copied as it stands, so a text
// from the resource library is never used as a format of its own.
std::u16string FillFormat(const std::u16string& format, const std::u16string& first, const std::u16string& second) {
  // Example: "%s - %s %%" with "1.0" and "9.9" gives "1.0 - 9.9 %". A third "%s" fails the used <
  // 2 test, so its '%' is copied and the 's' follows as plain text. A lone trailing '%' stays.
  std::u16string out;
  int used = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      out += format[i];
      continue;
    }
    size_t rest = format.size() - i - 1;
    if (rest >= 1 && format[i + 1] == u'%') {
      out += u'%';
      ++i;
    } else if (rest >= 1 && (format[i + 1] == u's' || format[i + 1] == u'S') && used < 2) {
      // used counts the substitutions: the first goes to first, the second to second.
      out += used++ == 0 ? first : second;
      ++i;
    } else if (rest >= 2 && (format[i + 1] == u'l' || format[i + 1] == u'w') && format[i + 2] == u's' && used < 2) {
      out += used++ == 0 ? first : second;
      i += 2;
    } else {
      out += u'%';
    }
  }
  return out;
}

// The order is maximum, then minimum, the same order in which FreeSizeRangeLookup returns them.
// When a lookup fails, the value stays unclamped.
LONG Clamp(LONG value, LONG maximum, LONG minimum) {
  if (value > maximum) return maximum;
  if (value < minimum) return minimum;
  return value;
}

void CustomSize(SettingsContext* context, UINT id, const StringDecorationRow& row, WCHAR* buffer, int size) {
  LONG width = 0;
  LONG length = 0;
  // For a free-size entry, the buffer is replaced by the entry's name before the numbers are
  // added. For an item row, the existing text is kept and the numbers are appended.
  if (id >= kFirstCustomSize && id <= kLastCustomSize) {
    const FreeSizeEntry* entry = FreeSizeEntryGet(context, static_cast<int>(id - kFirstCustomSize));
    if (!entry) return;
    width = entry->width;
    length = entry->length;
    LONG maximum = 0;
    LONG minimum = 0;
    // Tray and orientation are sign-extended from their 16-bit fields.
    LONG tray = static_cast<SHORT>(entry->tray);
    LONG orientation = static_cast<SHORT>(entry->orientation);
    // The last argument chooses the range: 0 for width and 1 for length, the same flag that
    // SizeRange passes.
    if (up::FreeSizeRangeLookup(context, tray, orientation, &maximum, &minimum, 0)) width = Clamp(width, maximum, minimum);
    if (up::FreeSizeRangeLookup(context, tray, orientation, &maximum, &minimum, 1))
      length = Clamp(length, maximum, minimum);
    // The 64-byte name field may lack a terminator, so it is copied into 65 bytes and closed.
    char name[65];
    std::memcpy(name, entry->name, 64);
    name[64] = 0;
    WCHAR wide[65];
    AnsiToWide(wide, name, 65);
    SetText(buffer, size, wide);
  } else {
    width = static_cast<LONG>(ItemGetUi(context, row.item, nullptr));
    length = static_cast<LONG>(ItemGetUi(context, static_cast<WORD>(row.item + 1), nullptr));
  }
  // In millimetres the shown value is taken as tenths, and in inches as hundredths. Example: 2100
  // gives "(210.0 x ..." and 850 gives "(8.50 x ...". The unit name and ")" follow.
  UINT shownWidth = ItemLengthToDisplay(context, 0, width);
  UINT shownLength = ItemLengthToDisplay(context, 0, length);
  bool mm = IsDisplayUnitMm(context) != 0;
  WCHAR numbers[64];
  if (mm) {
    zwin_snwprintf(numbers, 64, u"(%ld.%01d x %ld.%01d", static_cast<long>(shownWidth / 10),
                   static_cast<int>(shownWidth % 10), static_cast<long>(shownLength / 10),
                   static_cast<int>(shownLength % 10));
  } else {
    zwin_snwprintf(numbers, 64, u"(%ld.%02d x %ld.%02d", static_cast<long>(shownWidth / 100),
                   static_cast<int>(shownWidth % 100), static_cast<long>(shownLength / 100),
                   static_cast<int>(shownLength % 100));
  }
  Append(buffer, size, numbers);
  Append(buffer, size, UnitName(context, mm).c_str());
  Append(buffer, size, u")");
  // The conversion runs over the whole buffer, the entry name included.
  if (IsDecimalCommaLanguage(context)) DecimalPointToComma(buffer);
}

std::u16string RangeText(SettingsContext* context, UINT value, bool mm) {
  WCHAR text[40];
  // Example: in mm, "210.0" has its last two characters cut to give "210", while "12.5" is kept.
  // Inch values keep both decimals.
  FormatFixedPoint(text, mm ? 10 : 100, static_cast<LONG>(value), context);
  size_t length = zwin_wcslen(text);
  // Whole millimetres show without their decimal.
  if (mm && length >= 2 && text[length - 1] == u'0') text[length - 2] = 0;
  return text;
}

void SizeRange(SettingsContext* context, UINT id, WCHAR* buffer, int size) {
  // The buffer's current text serves as the format: the minimum fills its first "%s" and the
  // maximum its second.
  std::u16string format = buffer;
  bool mm = IsDisplayUnitMm(context) != 0;
  WORD page = context ? static_cast<WORD>(context->currentPage) : 0;
  WORD trayItem = 0;
  WORD orientationItem = 0;
  // Only pages 1017 and 1041 have range items, and on page 1041 the pair depends on whether item
  // 1019 is 1. Any other page shows "0" or "0.00" for both ends.
  if (page == 1017) {
    trayItem = 918;
    orientationItem = 919;
  } else if (page == 1041) {
    bool paper = ItemGet(context, 1019, nullptr) == 1;
    trayItem = paper ? 342 : 346;
    orientationItem = paper ? 343 : 347;
  }
  std::u16string minimumText;
  std::u16string maximumText;
  if (trayItem == 0) {
    minimumText = maximumText = mm ? u"0" : u"0.00";
  } else {
    LONG tray = static_cast<SHORT>(ItemGet(context, trayItem, nullptr));
    LONG orientation = static_cast<SHORT>(ItemGet(context, orientationItem, nullptr));
    LONG maximum = 0;
    LONG minimum = 0;
    // Ids 13273 and 13274 use the length range (flag 1), and the other size-range ids use the
    // width range (flag 0).
    int lengthFlag = id == 13273 || id == 13274 ? 1 : 0;
    // When the lookup fails, both ends show as a formatted zero.
    if (!up::FreeSizeRangeLookup(context, tray, orientation, &maximum, &minimum, lengthFlag)) maximum = minimum = 0;
    maximumText = RangeText(context, ItemLengthToDisplay(context, 0, maximum), mm);
    minimumText = RangeText(context, ItemLengthToDisplay(context, 0, minimum), mm);
  }
  SetText(buffer, size, FillFormat(format, minimumText, maximumText).c_str());
}

// A lead byte that is followed by a NUL is stepped over as a single byte (see the loop below).
bool IsDoubleByteLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void MediaName(SettingsContext* context, const StringDecorationRow& row, WCHAR* buffer, int size) {
  // The buffer is left untouched unless capability 5, feature bit 12 and variant flag 1 are all on
  // and the item's string can be read and is not empty.
  if (!IsCapabilityOn(context, 5) || !IsFeatureBitOn(12) || !IsDriverVariantFlagSet(context, 1)) return;
  WCHAR name[257] = {};
  if (!ItemGetString(context, ItemFind(context, row.item), name, 257) || !name[0]) return;
  if (g_zelmLibraryKind != ZELM_LIBRARY_EXCLUSION) {
    SetText(buffer, size, name);
    return;
  }
  // The exclusion library cuts the name in ANSI to fewer bytes than the
  // buffer has characters, never inside a double-byte character.
  char ansi[kAnsiUnitBytes * 257 + 1];
  WideToAnsi(ansi, name, sizeof(ansi));
  // Lead bytes by the Shift-JIS ranges whatever the page, but a UTF-8 page
  // steps over whole sequences.
  const bool utf8 = GetACP() == CP_UTF8;
  size_t at = 0;
  while (ansi[at]) {
    size_t step = utf8 ? AnsiCharBytes(ansi + at)
                       : IsDoubleByteLead(static_cast<unsigned char>(ansi[at])) && ansi[at + 1] ? 2 : 1;
    // Only whole characters are kept, and at stays at most size - 1. Example: with size 8, a
    // two-byte character starting at byte 6 would reach 8, so it is dropped and 6 bytes remain.
    if (at + step >= static_cast<size_t>(size)) break;
    at += step;
  }
  ansi[at] = 0;
  AnsiToWide(buffer, ansi, size);
}

}  // namespace

// The result is always the buffer itself. A null or empty buffer, or an id without a row, leaves
// it unchanged.
WCHAR* StringDecorate(SettingsContext* context, UINT id, WCHAR* buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  const StringDecorationRow* row = FindRow(id);
  if (!row) return buffer;
  switch (row->kind) {
    case kDecorateTrayName: {
      WCHAR name[kWorkTextChars] = {};
      // The tray text becomes "<text>:<name>" only when the item string can be read. Otherwise the
      // text stays as it was.
      if (ItemGetString(context, ItemFind(context, row->item), name, 260)) {
        Append(buffer, size, u":");
        Append(buffer, size, name);
      }
      break;
    }
    case kDecorateCustomSize:
      CustomSize(context, id, *row, buffer, size);
      break;
    case kDecorateUnitName:
      SetText(buffer, size, UnitName(context, IsDisplayUnitMm(context) != 0).c_str());
      break;
    case kDecorateModuleText: {
      // The record carries no size: a module writes up to 260 characters.
      WCHAR scratch[kWorkPathChars] = {};
      SetText(scratch, kWorkPathChars, buffer);
      StringTextEventArgs args{id, scratch};
      up::UcfNotifyModules(context, kModuleEventStringText, &args);
      // The module's result is cut back to the caller's size.
      SetText(buffer, size, scratch);
      break;
    }
    case kDecorateSizeRange:
      SizeRange(context, id, buffer, size);
      break;
    case kDecorateMediaName:
      MediaName(context, *row, buffer, size);
      break;
    default:
      break;
  }
  return buffer;
}
