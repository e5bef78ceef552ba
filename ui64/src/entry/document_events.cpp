// DrvDocumentEvent and the escape-122 sender.
#include "entry/ui_exports.h"
#include "entry/document_events.h"

#include <cstring>

#include "entry/entry_bracket.h"
#include "glue/model_glue.h"
#include "settings/driver_values.h"
#include "settings/names.h"
#include "settings/ui_messages.h"
#include "zwin/gdi/harness.h"
#include "zwin/loader.h"
#include "zwin/printui.h"
#include "zwin/resource.h"

EscapeStringRow g_uiEscapeTexts[kUiEscapeTextRows + 1] = {
    {731, 15000, {}},
    {733, 15001, {}},
    {735, 15002, {}},
    {0, 0, {}},
};

namespace {

constexpr DWORD kPathChars = 260;
constexpr DWORD kStartDocPostCode = 101;

}  // namespace

int TextLibraryName(const WCHAR* helpFileName, WCHAR* buffer, DWORD chars) {
  if (!helpFileName || !buffer || chars == 0) return 0;
  // The printer data are anyone's to write: only a plain file name of the
  // driver directory is taken.
  const WCHAR* name = helpFileName;
  for (const WCHAR* p = helpFileName; *p; ++p) {
    if (*p == u':' || (p[0] == u'.' && p[1] == u'.')) return 0;
    if (*p == u'\\' || *p == u'/') name = p + 1;
  }
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot || dot == name) return 0;
  DWORD stem = static_cast<DWORD>(dot - name) + 1;  // with the dot
  if (stem + 4 > chars) return 0;
  std::memcpy(buffer, name, stem * sizeof(WCHAR));
  std::memcpy(buffer + stem, u"dll", 4 * sizeof(WCHAR));
  return 1;
}

// The chain starts at the model glue; STARTDOCPOST asks it with no context,
// no page and no control, so no module row is reached.
LONG ModelUiHookChain(void* context, WORD, WORD, DWORD code) {
  return static_cast<LONG>(ModelDialogHook(static_cast<SettingsContext*>(context), nullptr, nullptr, code, 0, 0));
}

void DrvSendLocalizedStrings(HANDLE printer, HDC dc) {
  HMODULE library = nullptr;
  bool tried = false;
  int rows = 0;
  for (EscapeStringRow* row = g_uiEscapeTexts; row->key != 0; ++row, ++rows) {
    std::memset(row->text, 0, sizeof(row->text));
    if (!tried) {
      tried = true;
      WCHAR directory[kPathChars] = {};
      WCHAR help[kPathChars] = {};
      WCHAR name[kPathChars] = {};
      if (DriverDirGetByHandle(printer, directory) && DrvReadHelpFileName(help, sizeof(help), printer) &&
          TextLibraryName(help, name, kPathChars)) {
        size_t d = 0;
        while (directory[d]) ++d;
        size_t n = 0;
        while (name[n]) ++n;
        if (d + n < kPathChars) {
          WCHAR path[kPathChars] = {};
          std::memcpy(path, directory, d * sizeof(WCHAR));
          std::memcpy(path + d, name, n * sizeof(WCHAR));
          // As a data file: the library's code never runs in the printing application.
          library = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        }
      }
    }
    if (library) LoadStringW(library, row->stringId, row->text, kEscapeStringChars);
  }
  ExtEscape(dc, kEscapeTextsEscape, static_cast<int>((rows + 1) * sizeof(EscapeStringRow)),
            reinterpret_cast<LPCSTR>(g_uiEscapeTexts), 0, nullptr);
  if (library) FreeLibrary(library);
}

ZELMUI_API int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG, PVOID, ULONG, PVOID) {
  switch (event & 0xFFFF) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_CREATEDCPOST:
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC: {
      // The application prints: its document events show no UI.
      UiSilenceEnter();
      EntryBracket bracket;
      EntryBracketOpen(&bracket, printer, 1);
      DrvSendLocalizedStrings(printer, dc);
      EntryBracketClose(&bracket);
      UiSilenceLeave();
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_STARTPAGE: {
      UiSilenceEnter();
      EntryBracket bracket;
      EntryBracketOpen(&bracket, printer, 1);
      EntryBracketClose(&bracket);
      UiSilenceLeave();
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_STARTDOCPOST:
      ModelUiHookChain(nullptr, 0, 0, kStartDocPostCode);
      return DOCUMENTEVENT_SUCCESS;
    default:
      return DOCUMENTEVENT_UNSUPPORTED;
  }
}
