// The per-language resource library and the second (bitmap) library of the
// driver package, and the string loader with its decoration table.
//
// Names: the driver directory + the model image's UIResDLLName, which must be
// a bare file name. The per-language library has the two characters before
// the last '.' replaced by the display language's code ("zelmui_us.dll" ->
// "zelmui_jp.dll"); the second has the characters 8, 6 and 5 places before
// the end set to 'C', 'X', 'X' ("zelmui_us.dll" -> "zelmuC_XX.dll"). Only
// characters of the file name are replaced: a name too short for them names
// no library, and its texts stay empty.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// Full paths in the work area's driver-directory buffer; empty when there is
// no usable name.
const WCHAR* ResourceDllName(SettingsContext* context);
const WCHAR* SecondResourceDllName(SettingsContext* context);
// 1 when the language letters of ResourceDllName are "jp" (any case).
int IsJapaneseResourceDll(SettingsContext* context);
// Loaded by full path on first use and kept in the context; a failed load is
// tried again at the next use. Null without a library.
HMODULE ResourceDllGet(SettingsContext* context);
HMODULE SecondResourceDllGet(SettingsContext* context);
// Frees both and nulls their handles (context destruction).
void ResourceDllsFree(SettingsContext* context);

// Empties the buffer, loads the string from the per-language library (an
// empty text without library or string) and, with decorate, completes it by
// the decoration table. Returns the text's length.
int DrvLoadString(SettingsContext* context, UINT id, WCHAR* buffer, int size, BOOL decorate);

// The decoration table: string id, item or entry number, kind.
struct StringDecorationRow {
  DWORD stringId;
  WORD item;
  DWORD kind;
};
static_assert(sizeof(StringDecorationRow) == 12);

constexpr DWORD kDecorateTrayName = 1;     // ":" and the tray's name appended
constexpr DWORD kDecorateCustomSize = 2;   // a custom size's name and size
constexpr DWORD kDecorateUnitName = 3;     // the display unit's name
constexpr DWORD kDecorateModuleText = 4;   // the setting modules supply it
constexpr DWORD kDecorateSizeRange = 5;    // a format filled with the size range
constexpr DWORD kDecorateMediaName = 6;    // a custom media name

constexpr int kStringDecorationRowCount = 79;
// The rows and an end row whose string id is 0.
extern const StringDecorationRow g_stringDecorationRows[kStringDecorationRowCount + 1];

// Completes the text of the string id in the buffer (size characters) by the
// first row of its id; an id without a row leaves the text alone.
WCHAR* StringDecorate(SettingsContext* context, UINT id, WCHAR* buffer, int size);

// Module event 16: the setting module that knows the id rewrites the buffer.
constexpr UINT kModuleEventStringText = 16;
struct StringTextEventArgs {
  ULONGLONG stringId;
  WCHAR* buffer;
};
static_assert(sizeof(StringTextEventArgs) == 16);
