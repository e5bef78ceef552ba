// The document events GDI sends the printer-interface library, and the
// localised texts it hands the graphics library at document start.
#pragma once

#include "zelm/escape_strings.h"
#include "zwin/types.h"

constexpr int kUiEscapeTextRows = 3;
// Texts 731, 733 and 735 from string resources 15000-15002, and the end row.
extern EscapeStringRow g_uiEscapeTexts[kUiEscapeTextRows + 1];

// The text library named by the printer's help file name: its file-name
// part only, with the extension after the last '.' replaced by "dll". 0
// (nothing written) for a name with ':' or "..", without '.', or too long.
int TextLibraryName(const WCHAR* helpFileName, WCHAR* buffer, DWORD chars);
// Fills the texts (empty when the text library cannot be had) and sends
// them with escape 122 on the DC.
void DrvSendLocalizedStrings(HANDLE printer, HDC dc);
// The model UI's hook chain (context, page, control, code); its answer.
LONG ModelUiHookChain(void* context, WORD page, WORD control, DWORD code);

extern "C" int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inputBytes, PVOID input, ULONG outputBytes,
                                PVOID output);
