// The common module's window half (row 9): the print type dialog, the
// authentication dialogs and advanced tab, and the small behaviours of the
// setup, output-tray, version, user-code, hidden-functions and disk-limit
// pages. The text checks are plain functions so the fuzz target can reach
// them without windows.
#pragma once

#include <cstddef>

#include "model/model_db.h"
#include "zwin/types.h"

struct UcfWindowHooks;

// Pending-refresh bits of the two confirmations.
constexpr DWORD kPendingPasswordConfirm = 0x8000000;
constexpr DWORD kPendingNetworkKeyConfirm = 0x400000;

// Focus request a shown message sends to its page (wParam: the message id).
constexpr UINT kFocusRequest = 0x8007;

// How a paste is examined.
enum PasteRule : int {
  kPasteLettersDigits = 1,  // ASCII letters and digits only, no lead byte
  kPasteNoQuote = 2,        // no '"' (a lead byte's trail byte skipped)
  kPasteTextClass1 = 3,     // text class 1 only, no lead byte
};

// 1 when the clipboard bytes refuse the paste: at most count bytes are
// examined, and never past the terminator or size bytes.
int PasteTextRefused(const BYTE* text, size_t size, int count, int rule, UINT codePage);

// The job-merge file path: folder setting ("<OS>" or "<OSDRIVE>" leading,
// else as it is), "\", name, ".", extension into out (outChars with the
// NUL, at most MAX_PATH). 0 when built, else the message to show: 10051 for
// a name with a forbidden character or a path over 259 characters.
WORD JobMergePathBuild(const WCHAR* folder, const WCHAR* windowsDir, const WCHAR* name, const WCHAR* extension,
                       WCHAR* out, size_t outChars);

// The disk limit typed as text: 1 and value when it is decimal digits that
// fit 32 bits, else 0.
int ParseDiskLimit(const WCHAR* text, DWORD* value);

// The pages' procedures; 1 consumed, else 0.
INT_PTR PrintTypePageProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam);
INT_PTR AuthenticationPageProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam);
INT_PTR CommonControlProc(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam);
// Row 9's control hook in the library with windows.
INT_PTR CommonControlHook(SettingsContext* context, PageRecord* page, ControlRecord* control, UINT message,
                          WPARAM wParam, LPARAM lParam, void* privateData);
void CommonWindowHooksFill(UcfWindowHooks* hooks);

// Shared by the page groups.
int ReadFieldText(SettingsContext* context, PageRecord* page, WORD controlId, WCHAR* text, int chars);
void EmptyField(SettingsContext* context, PageRecord* page, WORD controlId);
void EmptyItemText(SettingsContext* context, WORD item);
int ReadItemText(SettingsContext* context, WORD item, WCHAR* text, int chars);
void FocusControl(PageRecord* page, WORD controlId);
// The clipboard's CF_TEXT examined; 1 refuses the paste. No clipboard or
// no text: 0.
int ClipboardPasteRefused(HWND owner, int count, int rule);
