// Messages to the user: one composer for every message box of the
// printer-interface library, the box for system error codes and the
// modeless progress dialog. Texts come from the per-language resource library.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

constexpr SHORT kUiArgNone = 0;
constexpr SHORT kUiArgString = 1;   // argument: a UTF-16 text
constexpr SHORT kUiArgValues = 2;   // argument: an array of unsigned 16-bit values

struct UiMessageSpec {
  WORD messageId;
  WORD captionId;          // 0: the printer name
  WORD iconFlags;
  WORD buttonFlags;
  const WCHAR* textBefore;  // or null
  SHORT argumentKind;
  WORD argumentCount;       // values of kind 2 (1-8 used, more: the first only)
  const void* argument;     // or null: the message as loaded
  const WCHAR* textAfter;   // or null
};
static_assert(sizeof(UiMessageSpec) == 40);
static_assert(offsetof(UiMessageSpec, textBefore) == 8);
static_assert(offsetof(UiMessageSpec, argumentKind) == 16);
static_assert(offsetof(UiMessageSpec, argumentCount) == 18);
static_assert(offsetof(UiMessageSpec, argument) == 24);
static_assert(offsetof(UiMessageSpec, textAfter) == 32);

constexpr int kUiMessageChars = 1024;  // a message template, with its NUL
constexpr int kUiCaptionChars = 261;

// Entries that run without a user (the spooler's and applications' calls
// without a prompt) silence this thread's messages while they run: no box
// and no progress dialog shows, and a question takes its default button, as
// a box nobody answers would. Calls nest.
void UiSilenceEnter();
void UiSilenceLeave();
int IsUiSilenced();

// The MessageBoxW answer (the default button's while silenced); 0 for a refused request (null, an argument of kind
// 0, kind 2 without values) or when memory runs out.
int ShowUiMessage(SettingsContext* context, const UiMessageSpec* spec, HWND owner);
// Caption: the printer name, no texts around the message; a null owner is
// the thread's active window.
int ShowUiWarning(SettingsContext* context, HWND owner, WORD messageId);
int ShowUiWarningOkCancel(SettingsContext* context, HWND owner, WORD messageId);
int ShowUiWarningWithButtons(SettingsContext* context, HWND owner, WORD messageId, WORD buttonFlags);
int ShowUiWarningWithString(SettingsContext* context, HWND owner, WORD messageId, const WCHAR* text);
int ShowUiMessageStyled(SettingsContext* context, HWND owner, WORD messageId, WORD iconFlags, WORD buttonFlags);

// The system's text for the code in a warning box captioned with the printer
// name; nothing shown for a code without text or while silenced. Always 1.
int ShowSystemErrorMessage(SettingsContext* context, DWORD code, HWND owner);

constexpr UINT kProgressDialogTemplate = 4006;
constexpr int kProgressDialogText = 5005;
// The modeless progress dialog with the message, or null when the resource
// library or its template is missing or messages are silenced.
HWND ProgressDialogOpen(SettingsContext* context, WORD messageId);
void ProgressDialogClose(HWND dialog);

// The message formatter: the template's directives ('%' with optional flags
// '-' and '0', a width, an 'l' or 'h' and one of s, d, i, u, x, X, c; "%%"
// is one '%') take the values in order, each written in its own kind (a text
// as text, a number in the directive's base); a directive without a value
// writes nothing. At most capacity-1 characters and a NUL are written.
// Returns the length.
int UiFormatMessage(WCHAR* target, size_t capacity, const WCHAR* format, const WCHAR* text,
                    const WORD* values, int valueCount);
