// Text edits (kinds 61, 62) and the numeric edit (kind 63).
#include <cstring>

#include "kinds/control_kinds.h"
#include "kinds/number_text.h"
#include "model/mdl_image.h"
#include "services/text_convert.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/resource_libs.h"
#include "zwin/controls.h"
#include "zwin/commctrl.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/user.h"
#include "zwin/sheets.h"
#include "zwin/dialogs.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Bits of control->flags tested below: kFlagLength makes the numeric edit convert between the
// item's stored length and the display unit, kFlagLimit260 caps a string edit at 260 characters,
// kFlagKeepBlanks turns off the trimming done when the edit loses focus.
constexpr DWORD kFlagLength = 0x80000000u;
constexpr DWORD kFlagLimit260 = 0x400000u;
constexpr DWORD kFlagKeepBlanks = 0x800000u;
constexpr WORD kItemDisplayUnit = 171;
// Module events sent through SendControlEvent; 38 and 40 may be answered with a value in field a
// that replaces the item's UI value for comparison, and 51 lets an inch-unit text stand as typed.
constexpr UINT kEventNumberShown = 38;
constexpr UINT kEventNumberTyped = 39;
constexpr UINT kEventNumberLeft = 40;
constexpr UINT kEventNumberStored = 41;
constexpr UINT kEventInchText = 51;

// An item without a storage area has nothing to read or write, so the text edits then work on the
// window text alone.
bool StoredInArea(const ItemRecord* item) { return item && StorageArea(item->storage) != ITEM_AREA_NONE; }
bool Multiline(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE) != 0; }

// "\n" (backslash, n) <-> CR LF.
void BackslashNToLines(const WCHAR* in, WCHAR* out, int size) {
  int n = 0;
  for (; *in && n < size - 2; ++in) {
    if (in[0] == u'\\' && in[1] == u'n') {
      out[n++] = u'\r';
      out[n++] = u'\n';
      ++in;
    } else {
      out[n++] = *in;
    }
  }
  out[n] = 0;
}

// Works in place: a CR LF pair becomes exactly two characters and every other character one, so
// the write pointer never passes the read pointer; a lone CR or LF is copied unchanged.
void LinesToBackslashN(WCHAR* text) {
  WCHAR* w = text;
  for (WCHAR* r = text; *r; ++r) {
    if (r[0] == u'\r' && r[1] == u'\n') {
      *w++ = u'\\';
      *w++ = u'n';
      ++r;
    } else {
      *w++ = *r;
    }
  }
  *w = 0;
}

// The text cut to what fits the item's bytes minus the terminator in the
// system code page, never splitting a double-byte character.
void CutToItemBytes(const ItemRecord* item, WCHAR* text, int size) {
  // An item with no bytes keeps no text; the byte count is also capped at the local ANSI buffer
  // before the round trip through the system code page brings the cut text back to wide
  // characters.
  int bytes = static_cast<int>(StorageSize(item->storage));
  if (bytes < 1) {
    text[0] = 0;
    return;
  }
  char ansi[kWorkTextChars * kAnsiUnitBytes] = {};
  if (bytes > static_cast<int>(sizeof ansi)) bytes = sizeof ansi;
  WideToAnsi(ansi, text, bytes);
  AnsiToWide(text, ansi, size);
}

// Blanks are space, tab and the ideographic space U+3000.
bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == 0x3000; }

// Divisor handed to FormatFixedPoint and ParseNumberText for length controls: 10 when the display
// unit is millimetres, 100 otherwise.
int LengthDivisor(SettingsContext* context) { return IsDisplayUnitMm(context) ? 10 : 100; }

// The unit text of a numeric record (16 characters at most).
void UnitText(SettingsContext* context, const NumericRecordView& record, WCHAR* unit) {
  // A record with unit id 0 has no unit text, so the buffer is left empty.
  unit[0] = 0;
  if (record.unit) DrvLoadString(context, record.unit, unit, 16, FALSE);
}

int TextLength(const WCHAR* s) {
  int n = 0;
  while (s[n]) ++n;
  return n;
}

bool EndsWith(const WCHAR* text, const WCHAR* tail) {
  int a = TextLength(text), b = TextLength(tail);
  // An empty tail never matches, so text without a unit is not counted as ending with one.
  return b > 0 && a >= b && std::memcmp(text + a - b, tail, static_cast<size_t>(b) * sizeof(WCHAR)) == 0;
}

// The item's value as the numeric edit shows it, into buffer (32+ chars).
void FormatShown(SettingsContext* context, ControlRecord* control, LONG value, WCHAR* buffer) {
  NumericRecordView record{};
  bool hasRecord = ReadNumericRecord(control, &record) != 0;
  // Length controls take their divisor from the display unit and ignore the record's; other
  // controls use the record's divisor, or 0 when the descriptor has no numeric record.
  LONG divisor = (control->flags & kFlagLength) ? LengthDivisor(context) : (hasRecord ? record.divisor : 0);
  FormatFixedPoint(buffer, divisor, value, context);
  if (hasRecord && record.unit) {
    WCHAR unit[16];
    UnitText(context, record, unit);
    int n = TextLength(buffer);
    // Appending stops once the text reaches 63 characters, so the unit may be cut short.
    for (int i = 0; unit[i] && n < 63; ++i) buffer[n++] = unit[i];
    buffer[n] = 0;
  }
}

// The item number is cut to 16 bits for the length conversion calls.
WORD ItemNumber(const ControlRecord* control) { return static_cast<WORD>(control->item->itemNumber); }

}  // namespace

// ---- Text edits ------------------------------------------------------------------------

INT_PTR EditOnInit(SettingsContext*, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  // A string descriptor gives the limit from its format; any other control derives it from the
  // item's storage size.
  if (!control || !control->item || !control->window) return 0;
  const ItemDescriptor* d = control->optionNode;
  if (d && d->values && MdlBaseType(d->type) == MDL_TYPE_STRING) {
    const StringFormat* format = static_cast<const StringFormat*>(d->values);
    LONG limit = format->maxLength;
    // Only limits above 260 are lowered, and only when the control carries kFlagLimit260.
    if (limit > 260 && (control->flags & kFlagLimit260)) limit = 260;
    SendMessageW(control->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    // The password character is set only when the format's display field is 0x100 and the edit
    // does not already use an asterisk.
    if (format->display == 0x100 && SendMessageW(control->window, EM_GETPASSWORDCHAR, 0, 0) != u'*')
      SendMessageW(control->window, EM_SETPASSWORDCHAR, u'*', 0);
    return 0;
  }
  UINT type = StorageType(control->item->storage);
  UINT size = StorageSize(control->item->storage);
  // The limit leaves room for the terminator: a 64-byte wide item allows 31 characters, a 64-byte
  // narrow item 63.
  UINT limit = (type == ITEM_TYPE_WIDE || type == ITEM_TYPE_WIDE_11) ? size / 2 - 1 : size - 1;
  SendMessageW(control->window, EM_LIMITTEXT, limit, 0);
  return 0;
}

INT_PTR EditOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  // Controls with a tag-4 kind block are left untouched by the update.
  if (!control || !control->window || KindBlock(control, 4)) return 0;
  WCHAR* text = context->workArea->text;
  text[0] = 0;
  if (StoredInArea(control->item)) ItemGetString(context, control->item, text, kWorkTextChars);
  else GetWindowTextW(control->window, text, kWorkTextChars);
  WCHAR shown[kWorkTextChars * 2];
  if (Multiline(control->window)) BackslashNToLines(text, shown, kWorkTextChars * 2);
  else lstrcpynW(shown, text, kWorkTextChars);
  WCHAR now[kWorkTextChars * 2] = {};
  GetWindowTextW(control->window, now, kWorkTextChars * 2);
  // The text is set only when it differs, so an update does not raise a needless EN_CHANGE or move
  // the caret.
  if (lstrcmpW(now, shown) != 0) SetWindowTextW(control->window, shown);
  return 0;
}

INT_PTR EditOnCommand(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM wParam, LPARAM) {
  if (!control || !control->window || !StoredInArea(control->item)) return 0;
  WORD code = HIWORD(wParam);
  WCHAR text[kWorkTextChars * 2] = {};
  WCHAR stored[kWorkTextChars] = {};
  // On every keystroke the window text is turned back into the stored form (line breaks as
  // backslash-n, cut to the item's bytes) and written only when it differs from what the item
  // holds.
  if (code == EN_CHANGE || code == EN_UPDATE) {
    GetWindowTextW(control->window, text, kWorkTextChars);
    if (Multiline(control->window)) LinesToBackslashN(text);
    CutToItemBytes(control->item, text, kWorkTextChars);
    ItemGetString(context, control->item, stored, kWorkTextChars);
    if (lstrcmpW(text, stored) != 0) ItemSetString(context, control->item, text);
    return 1;
  }
  if (code == EN_KILLFOCUS) {
    // One more character than the item's byte size is read, capped at the work buffer, before the
    // blanks are trimmed.
    int size = static_cast<int>(StorageSize(control->item->storage)) + 1;
    if (size > kWorkTextChars) size = kWorkTextChars;
    GetWindowTextW(control->window, text, size);
    if (Multiline(control->window)) LinesToBackslashN(text);
    int length = TextLength(text);
    // Leading and trailing blanks are trimmed unless kFlagKeepBlanks is set; "  ab " becomes "ab",
    // and text of blanks only becomes empty.
    if (!(control->flags & kFlagKeepBlanks)) {
      int start = 0;
      while (text[start] && IsBlank(text[start])) ++start;
      int end = length;
      while (end > start && IsBlank(text[end - 1])) --end;
      // Item and window are rewritten only when trimming removed something.
      if (start != 0 || end != length) {
        std::memmove(text, text + start, static_cast<size_t>(end - start) * sizeof(WCHAR));
        text[end - start] = 0;
        ItemSetString(context, control->item, text);
        SetWindowTextW(control->window, text);
      }
    }
    return 0;
  }
  return 0;
}

// ---- Numeric edit ----------------------------------------------------------------------

INT_PTR NumberEditOnInit(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  NumericRecordView record{};
  // Without a numeric record the edit takes 6 characters; with one it takes maxChars plus the unit
  // text's length, so a typed unit still fits.
  LONG limit = 6;
  if (ReadNumericRecord(control, &record)) {
    WCHAR unit[16];
    UnitText(context, record, unit);
    limit = record.maxChars + TextLength(unit);
  }
  SendMessageW(control->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  return 0;
}

INT_PTR NumberEditOnUpdate(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
  if (!control || !control->item || !control->window) return 0;
  NumericRecordView record{};
  bool hasRecord = ReadNumericRecord(control, &record) != 0;
  bool length = (control->flags & kFlagLength) != 0;
  WCHAR text[64] = {};
  GetWindowTextW(control->window, text, 64);
  // For length controls an empty text is forced when the display-unit item's state bits read 1, so
  // the value is reformatted in the new unit below.
  if (length) {
    ItemRecord* unit = nullptr;
    ItemGetUi(context, kItemDisplayUnit, &unit);
    if (unit && (unit->state & 3) == 1) text[0] = 0;  // the unit was just switched
  }
  // shown is the window text parsed back to item units (converted from the display unit for length
  // controls); current is what a module answers to event 38, converted the same way, or else the
  // item's UI value.
  LONG shown = length ? static_cast<LONG>(ItemLengthFromDisplay(context, ItemNumber(control),
                                                                ParseNumberText(text, LengthDivisor(context), context)))
                      : ParseNumberText(text, hasRecord ? record.divisor : 0, context);
  ControlEventRecord answer = SendControlEvent(context, kEventNumberShown, control, 0);
  LONG current = answer.a ? static_cast<LONG>(ItemLengthFromDisplay(context, ItemNumber(control), static_cast<LONG>(answer.a)))
                          : static_cast<LONG>(ControlUi(context, control));
  bool letStand = false;
  // In inch display a module answering event 51 can keep the typed text, as long as it parses at
  // divisor 100 to the item's current display value.
  if (length && !IsDisplayUnitMm(context)) {
    ControlEventRecord inch = SendControlEvent(context, kEventInchText, control, 0);
    if (inch.a && ParseNumberText(text, 100, context) ==
                      static_cast<LONG>(ItemLengthToDisplay(context, ItemNumber(control),
                                                            static_cast<LONG>(ControlUi(context, control)))))
      letStand = true;
  }
  bool focused = GetFocus() == control->window;
  // The text stays as typed when it is non-empty or focused, the item's state bits are not 1
  // unless the edit has focus, and it already matches the value; otherwise it is reformatted from
  // current.
  if ((text[0] || focused) && ((control->item->state & 3) != 1 || focused) && (shown == current || letStand)) return 0;
  LONG value = current;
  if (length && hasRecord) {
    // An empty text with a value out of the record's range is clamped to the nearer bound, e.g.
    // range 100 to 5000 with value 6000 gives 5000, which is also stored unless the control's
    // state bits 0-1 are set.
    if (!text[0] && (value > record.maximum || value < record.minimum)) {
      value = value > record.maximum ? record.maximum : record.minimum;
      if (!(control->state & 3)) SetControlUi(context, control, static_cast<ULONGLONG>(value));
    }
    bool inRange = value >= record.minimum && value <= record.maximum;
    value = static_cast<LONG>(ItemLengthToDisplay(context, ItemNumber(control), value));
    UINT low = 0, high = 0;
    // A value inside the record's range may still be clamped to the range the control reports in
    // display units.
    if (inRange && ControlGetLengthRange(context, control, &low, &high)) {
      if (value < static_cast<LONG>(low)) value = static_cast<LONG>(low);
      if (value > static_cast<LONG>(high)) value = static_cast<LONG>(high);
    }
  } else if (length) {
    value = static_cast<LONG>(ItemLengthToDisplay(context, ItemNumber(control), value));
  }
  WCHAR out[64] = {};
  FormatShown(context, control, value, out);
  // Set only when the formatted text differs, for the same reason as in EditOnUpdate.
  if (lstrcmpW(out, text) != 0) SetWindowTextW(control->window, out);
  return 0;
}

INT_PTR NumberEditOnCommand(SettingsContext* context, PageRecord*, ControlRecord* control, UINT, WPARAM wParam,
                            LPARAM) {
  // Controls with either of state bits 0-1 set ignore edit notifications.
  if (!control || !control->window || (control->state & 3)) return 0;
  WORD code = HIWORD(wParam);
  NumericRecordView record{};
  bool hasRecord = ReadNumericRecord(control, &record) != 0;
  WCHAR text[64] = {};
  if (code == EN_UPDATE) {
    // The limit grows by the unit's length only while the text ends with the unit, so "12" plus a
    // two-character unit may have maxChars + 2 characters but "12" alone only maxChars.
    if (hasRecord && record.unit) {
      WCHAR unit[16];
      UnitText(context, record, unit);
      GetWindowTextW(control->window, text, 64);
      LONG limit = EndsWith(text, unit) ? record.maxChars + TextLength(unit) : record.maxChars;
      SendMessageW(control->window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    }
    return 0;
  }
  if (code != EN_CHANGE || !control->item) return 0;
  UINT type = StorageType(control->item->storage);
  // Only storage types 1 to 6 are stored; other types report the notification as handled and write
  // nothing.
  if (type < 1 || type > 6) return 1;
  GetWindowTextW(control->window, text, 64);
  bool length = (control->flags & kFlagLength) != 0;
  LONG typed = 0;
  LONG value = 0;
  if (length) {
    // typed is the text in display units, whole the text parsed with divisor 0, checked against a
    // cap that depends on the display unit.
    typed = ParseNumberText(text, LengthDivisor(context), context);
    LONG whole = ParseNumberText(text, 0, context);
    LONG cap = IsDisplayUnitMm(context) ? 45455070 : 1789569;
    value = static_cast<LONG>(ItemLengthFromDisplay(context, ItemNumber(control), typed));
    // Negative text, text over the cap, or a value that does not fit a 16-bit item (e.g. 40000 in
    // an INT16 item) is undone by posting a backspace to the edit.
    if (typed < 0 || whole > cap || (type == ITEM_TYPE_INT16 && value > 0x7FFF) ||
        (type == ITEM_TYPE_UINT16 && value > 0xFFFF)) {
      // Takes back the character just typed.
      PostMessageW(control->window, WM_CHAR, 8, 0);
      return 1;
    }
    LONG shownNow = static_cast<LONG>(ItemLengthToDisplay(context, ItemNumber(control),
                                                          static_cast<LONG>(ControlUi(context, control))));
    // Text equal to the current display value writes nothing, so converting back and forth cannot
    // change a stored length by rounding.
    if (typed == shownNow) return 1;
  } else {
    typed = value = ParseNumberText(text, hasRecord ? record.divisor : 0, context);
  }
  // The comparison widens value with its sign, so -1 matches an item UI value read as all ones.
  if (static_cast<ULONGLONG>(static_cast<LONGLONG>(value)) == ControlUi(context, control)) return 1;
  // Modules get event 39 with the typed value, in display units for length controls, before the
  // item is written.
  SendControlEvent(context, kEventNumberTyped, control, typed);
  ItemValueWriteUi(context, control->item, static_cast<ULONGLONG>(static_cast<LONGLONG>(value)));
  return 1;
}

INT_PTR NumberEditOnMessage(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                            WPARAM, LPARAM) {
  if (!control || !control->item || !control->window || message != WM_KILLFOCUS) return 0;
  NumericRecordView record{};
  bool length = (control->flags & kFlagLength) != 0;
  // Without a numeric record nothing is stored, but the control value is still applied and the
  // item marked below.
  if (ReadNumericRecord(control, &record)) {
    WCHAR text[64] = {};
    GetWindowTextW(control->window, text, 64);
    LONG typed = 0;
    if (length) {
      WCHAR shown[64] = {};
      FormatShown(context, control,
                  static_cast<LONG>(ItemLengthToDisplay(context, ItemNumber(control),
                                                        static_cast<LONG>(ControlUi(context, control)))),
                  shown);
      // If the text still reads as the formatted current value the item's own value is kept, so
      // leaving the field without an edit cannot change it by rounding.
      typed = lstrcmpW(text, shown) != 0
                  ? static_cast<LONG>(ItemLengthFromDisplay(context, ItemNumber(control),
                                                            ParseNumberText(text, LengthDivisor(context), context)))
                  : static_cast<LONG>(ControlUi(context, control));
    } else {
      typed = ParseNumberText(text, record.divisor, context);
    }
    // A module answering event 40 gives the value to compare against, and only then is event 41
    // sent before the write.
    ControlEventRecord answer = SendControlEvent(context, kEventNumberLeft, control, 0);
    LONG compare = answer.a ? static_cast<LONG>(ItemLengthFromDisplay(context, ItemNumber(control), static_cast<LONG>(answer.a)))
                            : static_cast<LONG>(ControlUi(context, control));
    if (typed != compare) {
      if (answer.a) SendControlEvent(context, kEventNumberStored, control, typed);
      ItemValueWriteUi(context, control->item, static_cast<ULONGLONG>(static_cast<LONGLONG>(typed)));
    }
  }
  ApplyControlValue(context, page, control, 0, 0);
  // On pages 1017 and 1041 a length outside the control's reported range is written back at the
  // nearer bound, with event 41 sent each time.
  if (page && (page->pageId == 1017 || page->pageId == 1041) && length && ReadNumericRecord(control, &record)) {
    UINT low = 0, high = 0;
    LONG shown = static_cast<LONG>(ItemLengthToDisplay(context, ItemNumber(control),
                                                       static_cast<LONG>(ControlUi(context, control))));
    if (ControlGetLengthRange(context, control, &low, &high) &&
        (shown < static_cast<LONG>(low) || shown > static_cast<LONG>(high))) {
      LONG bound = shown < static_cast<LONG>(low) ? static_cast<LONG>(low) : static_cast<LONG>(high);
      LONG stored = static_cast<LONG>(ItemLengthFromDisplay(context, ItemNumber(control), bound));
      SendControlEvent(context, kEventNumberStored, control, stored);
      ItemValueWriteUi(context, control->item, static_cast<ULONGLONG>(static_cast<LONGLONG>(stored)));
    }
  }
  // Marking the item's state bits as 1 makes the next NumberEditOnUpdate rewrite the text unless
  // the edit has focus.
  control->item->state = (control->item->state & ~static_cast<ULONG_PTR>(3)) | 1;
  InvalidateRect(control->window, nullptr, TRUE);
  return 0;
}
