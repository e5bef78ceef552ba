// Message boxes, the system-error box and the progress dialog.
#include "settings/ui_messages.h"

#include <cstring>

#include "services/memory.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "settings/context.h"
#include "zwin/kernel.h"
#include "zwin/dialogs.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Two CR LF pairs make a blank line. kLineBreaksChars counts its 4 characters without the
// terminator.
constexpr char16_t kLineBreaks[] = u"\r\n\r\n";
constexpr size_t kLineBreaksChars = 4;
// More than kMaxValues values are cut to a single value by ShowUiMessage.
constexpr int kMaxValues = 8;
constexpr int kMaxWidth = 32;  // a directive's width is cut to this

size_t Length(const WCHAR* text) { return text ? zwin_wcslen(text) : 0; }

// Appends what fits; the block always keeps its NUL.
void Append(WCHAR* target, size_t capacity, size_t* used, const WCHAR* text, size_t count) {
  // Example: with capacity 10 and used 7, room is 2, so a 5-character text adds 2 characters, used
  // becomes 9 and target[9] = 0.
  if (*used + 1 >= capacity) return;
  const size_t room = capacity - 1 - *used;
  if (count > room) count = room;
  std::memcpy(target + *used, text, count * sizeof(WCHAR));
  *used += count;
  target[*used] = 0;
}

void AppendChars(WCHAR* target, size_t capacity, size_t* used, WCHAR ch, int count) {
  for (int i = 0; i < count; ++i) Append(target, capacity, used, &ch, 1);
}

// Digits of the value in the base, most significant first; their count.
int Digits(WCHAR* out, unsigned long value, unsigned base, bool upper) {
  // The do-while loop gives "0" for a zero value. Example: 255 in base 16 with upper gives "FF"
  // and returns 2.
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  WCHAR reversed[24];
  int n = 0;
  do {
    reversed[n++] = static_cast<WCHAR>(set[value % base]);
    value /= base;
  } while (value != 0);
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

WCHAR* NewBlock(size_t bytes) { return static_cast<WCHAR*>(MemAlloc(bytes)); }

HWND OwnerOrActive(HWND owner) { return owner ? owner : GetActiveWindow(); }

// A per-thread nesting count: each Enter must be matched by a Leave, and Leave never takes it
// below zero.
thread_local int g_uiSilence = 0;

// The answer of a box that nobody answers: its default button.
int DefaultButtonAnswer(UINT style) {
  static const int kButtons[][3] = {
      {IDOK, 0, 0},                   // MB_OK
      {IDOK, IDCANCEL, 0},            // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
      {IDYES, IDNO, 0},               // MB_YESNO
      {IDRETRY, IDCANCEL, 0},         // MB_RETRYCANCEL
  };
  const UINT type = style & MB_TYPEMASK;
  if (type >= sizeof(kButtons) / sizeof(kButtons[0])) return IDOK;
  const UINT index = (style & MB_DEFMASK) >> 8;
  const int answer = index < 3 ? kButtons[type][index] : 0;
  return answer ? answer : kButtons[type][0];
}

// The other spec fields stay zero: no caption id (so the printer name is the caption), no texts
// before or after, and no value count.
int ShowWith(SettingsContext* context, HWND owner, WORD messageId, WORD icon, WORD buttons, SHORT kind,
             const void* argument) {
  UiMessageSpec spec{};
  spec.messageId = messageId;
  spec.iconFlags = icon;
  spec.buttonFlags = buttons;
  spec.argumentKind = kind;
  spec.argument = argument;
  return ShowUiMessage(context, &spec, OwnerOrActive(owner));
}

}  // namespace

void UiSilenceEnter() { ++g_uiSilence; }
void UiSilenceLeave() {
  if (g_uiSilence > 0) --g_uiSilence;
}
int IsUiSilenced() { return g_uiSilence > 0 ? 1 : 0; }

// The first directive takes the text whatever its conversion, and later directives take the values
// in order. A null text starts with the values. A directive with nothing left writes nothing. The
// result is the count of characters written. Example: "%s: %04x" with "Tray" and {255} gives
// "Tray: 00ff".
int UiFormatMessage(WCHAR* target, size_t capacity, const WCHAR* format, const WCHAR* text, const WORD* values,
                    int valueCount) {
  if (!target || capacity == 0) return 0;
  target[0] = 0;
  size_t used = 0;
  if (!format) return 0;
  bool textUsed = (text == nullptr);
  int nextValue = 0;
  for (const WCHAR* p = format; *p;) {
    if (*p != u'%') {
      Append(target, capacity, &used, p, 1);
      ++p;
      continue;
    }
    const WCHAR* start = p++;
    if (*p == u'%') {
      Append(target, capacity, &used, p, 1);
      ++p;
      continue;
    }
    bool left = false, zero = false;
    // '-' and '0' may repeat in any order before the width.
    for (; *p == u'-' || *p == u'0'; ++p) (*p == u'-' ? left : zero) = true;
    int width = 0;
    // Digits stop accumulating once width reaches 32, so no overflow occurs. Example: "%999d"
    // stops at 99 and is then clamped to 32.
    for (; *p >= u'0' && *p <= u'9'; ++p) width = (width < kMaxWidth) ? width * 10 + (*p - u'0') : width;
    if (width > kMaxWidth) width = kMaxWidth;
    // One 'l' or 'h' is skipped. The value is still a WORD.
    if (*p == u'l' || *p == u'h') ++p;
    const WCHAR conv = *p;
    // Example: "%5q" copies "%5", and the 'q' follows as plain text. At the end of the format,
    // conv is NUL, so the partial directive is copied and the loop ends.
    if (conv != u's' && conv != u'd' && conv != u'i' && conv != u'u' && conv != u'x' && conv != u'X' &&
        conv != u'c') {
      // Not a directive: shown as written.
      Append(target, capacity, &used, start, static_cast<size_t>(p - start));
      continue;
    }
    ++p;
    // The next value, in its own kind.
    WCHAR digits[24];
    const WCHAR* piece = nullptr;
    size_t pieceLength = 0;
    bool numeric = false;
    if (!textUsed) {
      textUsed = true;
      piece = text;
      pieceLength = Length(text);
    } else if (values && nextValue < valueCount) {
      const unsigned long value = values[nextValue++];
      numeric = true;
      // %c writes the value as one character and is padded only with spaces. A value given to %s
      // shows in decimal.
      if (conv == u'c') {
        digits[0] = static_cast<WCHAR>(value);
        pieceLength = 1;
        numeric = false;
      } else {
        pieceLength = static_cast<size_t>(
            Digits(digits, value, (conv == u'x' || conv == u'X') ? 16u : 10u, conv == u'X'));
      }
      piece = digits;
    } else {
      continue;  // no value left: nothing written
    }
    // Example: width 4 with the 2-character piece "ff" gives a pad of 2.
    const int pad = (static_cast<size_t>(width) > pieceLength) ? width - static_cast<int>(pieceLength) : 0;
    if (!left) AppendChars(target, capacity, &used, (zero && numeric) ? u'0' : u' ', pad);
    Append(target, capacity, &used, piece, pieceLength);
    if (left) AppendChars(target, capacity, &used, u' ', pad);
  }
  return static_cast<int>(used);
}

int ShowUiMessage(SettingsContext* context, const UiMessageSpec* spec, HWND owner) {
  if (!spec) return 0;
  // An argument of kind none, or a values argument with a count of 0, is refused with 0 and no
  // box.
  if (spec->argument && (spec->argumentKind == kUiArgNone ||
                         (spec->argumentKind == kUiArgValues && spec->argumentCount == 0)))
    return 0;
  const bool hasArgument = spec->argument && (spec->argumentKind == kUiArgString || spec->argumentKind == kUiArgValues);
  const WCHAR* text = (hasArgument && spec->argumentKind == kUiArgString) ? static_cast<const WCHAR*>(spec->argument)
                                                                         : nullptr;
  const WORD* values = (hasArgument && spec->argumentKind == kUiArgValues)
                           ? static_cast<const WORD*>(spec->argument)
                           : nullptr;
  int valueCount = 0;
  if (values) valueCount = (spec->argumentCount <= kMaxValues) ? spec->argumentCount : 1;
  // While silenced, no box is shown and the style's default button is returned.
  if (IsUiSilenced()) return DefaultButtonAnswer(static_cast<UINT>(spec->iconFlags | spec->buttonFlags));

  // Every piece with its line breaks fits: the template, the argument's text
  // or numbers (32 characters each at most), the texts and their breaks.
  const size_t beforeLength = Length(spec->textBefore);
  const size_t afterLength = Length(spec->textAfter);
  // formatted is bounded by the same chars, so its copy into composed fits alongside the other
  // pieces.
  const size_t chars = kUiMessageChars + Length(text) + static_cast<size_t>(valueCount) * (kMaxWidth + 8) +
                       beforeLength + kLineBreaksChars + afterLength + 2 * kLineBreaksChars + 16;
  const size_t bytes = chars * sizeof(WCHAR);
  WCHAR* composed = NewBlock(bytes);
  WCHAR* formatted = NewBlock(bytes);
  WCHAR* message = NewBlock(bytes);
  if (!composed || !formatted || !message) {
    MemFree(composed);
    MemFree(formatted);
    MemFree(message);
    return 0;
  }

  WCHAR caption[kUiCaptionChars] = {};
  const WCHAR* captionText = caption;
  // Without a caption id, the printer name is used. If that is null, the caption stays empty.
  if (spec->captionId != 0) {
    DrvLoadString(context, spec->captionId, caption, kUiCaptionChars, TRUE);
  } else {
    captionText = PrinterNameGet(context);
    if (!captionText) captionText = caption;
  }

  size_t used = 0;
  if (spec->textBefore) {
    Append(composed, chars, &used, spec->textBefore, beforeLength);
    Append(composed, chars, &used, kLineBreaks, kLineBreaksChars);
  }
  // The template is loaded into kUiMessageChars at most, the share that chars reserves for it.
  DrvLoadString(context, spec->messageId, message, kUiMessageChars, TRUE);
  if (hasArgument) {
    UiFormatMessage(formatted, chars, message, text, values, valueCount);
    Append(composed, chars, &used, formatted, Length(formatted));
  } else {
    Append(composed, chars, &used, message, Length(message));
  }
  // textAfter gets a blank line both before and after it.
  if (spec->textAfter) {
    Append(composed, chars, &used, kLineBreaks, kLineBreaksChars);
    Append(composed, chars, &used, spec->textAfter, afterLength);
    Append(composed, chars, &used, kLineBreaks, kLineBreaksChars);
  }

  // The answer is MessageBoxW's result. A failed allocation returned 0 earlier.
  const int answer = MessageBoxW(owner, composed, captionText, static_cast<UINT>(spec->iconFlags | spec->buttonFlags));
  MemFree(composed);
  MemFree(formatted);
  MemFree(message);
  return answer;
}

int ShowUiWarning(SettingsContext* context, HWND owner, WORD messageId) {
  return ShowWith(context, owner, messageId, MB_ICONWARNING, MB_OK, kUiArgNone, nullptr);
}

int ShowUiWarningOkCancel(SettingsContext* context, HWND owner, WORD messageId) {
  return ShowWith(context, owner, messageId, MB_ICONWARNING, MB_OKCANCEL, kUiArgNone, nullptr);
}

int ShowUiWarningWithButtons(SettingsContext* context, HWND owner, WORD messageId, WORD buttonFlags) {
  return ShowWith(context, owner, messageId, MB_ICONWARNING, buttonFlags, kUiArgNone, nullptr);
}

int ShowUiWarningWithString(SettingsContext* context, HWND owner, WORD messageId, const WCHAR* text) {
  return ShowWith(context, owner, messageId, MB_ICONWARNING, MB_OK, kUiArgString, text);
}

int ShowUiMessageStyled(SettingsContext* context, HWND owner, WORD messageId, WORD iconFlags, WORD buttonFlags) {
  return ShowWith(context, owner, messageId, iconFlags, buttonFlags, kUiArgNone, nullptr);
}

// The result is always 1, whether silenced, shown or not found. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, the system allocates the text and stores its pointer through
// &text, hence the cast and the LocalFree call. The owner is used as given, not the active window.
int ShowSystemErrorMessage(SettingsContext* context, DWORD code, HWND owner) {
  if (IsUiSilenced()) return 1;
  WCHAR* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
      LANG_USER_DEFAULT, reinterpret_cast<WCHAR*>(&text), 0, nullptr);
  if (length != 0 && text) {
    MessageBoxW(owner, text, PrinterNameGet(context), MB_ICONWARNING);
  }
  if (text) LocalFree(text);
  return 1;
}

// The dialog is modeless and has no procedure. The result is null when silenced, when there is no
// resource library or when creation fails. The message is loaded into the work area's text buffer,
// which overwrites what it held. Close the dialog with ProgressDialogClose.
HWND ProgressDialogOpen(SettingsContext* context, WORD messageId) {
  if (IsUiSilenced()) return nullptr;
  HMODULE library = ResourceDllGet(context);
  if (!library) return nullptr;
  HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(kProgressDialogTemplate), GetActiveWindow(), nullptr, 0);
  if (!dialog) return nullptr;
  WCHAR* text = context->workArea ? context->workArea->text : nullptr;
  if (text) {
    DrvLoadString(context, messageId, text, kWorkTextChars, TRUE);
    SetDlgItemTextW(dialog, kProgressDialogText, text);
  }
  SetWindowTextW(dialog, PrinterNameGet(context));
  return dialog;
}

void ProgressDialogClose(HWND dialog) {
  // A null handle is accepted, so the result of ProgressDialogOpen can be passed in as it stands.
  if (dialog) DestroyWindow(dialog);
}
