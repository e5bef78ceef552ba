// Language lookups and the language of a help file's name.
#include "settings/language.h"

#include <cstring>

#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/spooler_query.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "zwin/spooler.h"
#include "zwin/sysinfo.h"
#include "zwin/text.h"

namespace {

constexpr int kDefaultIndex = 1;
const WCHAR* const kDefaultCode = u"us";
constexpr int kLanguageItem = 169;

// Two language letters of a help file's name, or false.
bool HelpNameLetters(const WCHAR* helpFile, WCHAR letters[3]) {
  if (!helpFile) return false;
  int count = 0;
  const WCHAR* ext = PathGetExtension(helpFile, &count);
  const WCHAR* name = helpFile;
  for (const WCHAR* p = helpFile; *p; ++p)
    if (*p == u'\\') name = p + 1;
  // ext follows the last '.' of the file-name part; two characters must lie
  // between the start of that part and the '.'.
  if (!ext || ext - name < 3 || ext[-1] != u'.') return false;
  letters[0] = ext[-3];
  letters[1] = ext[-2];
  letters[2] = 0;
  return true;
}

// Printer data "HelpFileName" into a buffer of chars characters, ended after
// the bytes returned; false when absent.
bool ReadHelpFileName(HANDLE printer, WCHAR* buffer, DWORD chars) {
  if (!printer || !buffer || chars < 2) return false;
  std::memset(buffer, 0, chars * sizeof(WCHAR));
  DWORD type = 0, needed = 0;
  DWORD bytes = (chars - 1) * sizeof(WCHAR);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"HelpFileName"), &type, reinterpret_cast<BYTE*>(buffer), bytes,
                      &needed) != ERROR_SUCCESS)
    return false;
  buffer[(needed < bytes ? needed : bytes) / sizeof(WCHAR)] = 0;
  return buffer[0] != 0;
}

}  // namespace

int LanguageIndexOfContext(const SettingsContext* context) {
  if (!context || !context->itemAreas) return -1;
  // Reading an item changes nothing; ItemGet only lacks the const.
  ItemRecord* row = nullptr;
  ULONGLONG index = ItemGet(const_cast<SettingsContext*>(context), kLanguageItem, &row);
  return row ? static_cast<int>(index) : -1;
}

const WCHAR* LanguageCodeGet(const SettingsContext* context) {
  return LanguageCodeFromIndex(LanguageIndexOfContext(context));
}

const WCHAR* LanguageCodeFromIndex(int index) {
  for (const LanguageRow* row = g_languageRows; row->code; ++row)
    if (row->index == index) return row->code;
  return kDefaultCode;
}

int LanguageIndexFromCode(const WCHAR* code) {
  if (!code) return kDefaultIndex;
  for (const LanguageRow* row = g_languageRows; row->code; ++row)
    if (lstrcmpiW(row->code, code) == 0) return row->index;
  return kDefaultIndex;
}

const WCHAR* LanguageCodeNormalize(const WCHAR* code) {
  if (!code) return kDefaultCode;
  for (const LanguageRow* row = g_languageRows; row->code; ++row)
    if (lstrcmpiW(row->code, code) == 0) return row->code;
  return kDefaultCode;
}

int IsKnownLanguageIndex(int index) {
  for (const LanguageRow* row = g_languageRows; row->code; ++row)
    if (row->index == index) return 1;
  return 0;
}

WORD LanguageIndexFromLangId(WORD primaryId, WORD subLanguage) {
  // An asked sub-language of 0 matches every row of the primary id; any other
  // only a row with that same sub-language.
  for (const LanguageRow* row = g_languageRows; row->code; ++row) {
    if (row->primaryId != primaryId) continue;
    if (subLanguage == 0 || row->subLanguage == subLanguage) return static_cast<WORD>(row->index);
  }
  return kNoLanguageIndex;
}

WORD LanguageIndexFromLcid(LCID lcid) {
  return LanguageIndexFromLangId(static_cast<WORD>(lcid & 0x3FF), static_cast<WORD>((lcid >> 10) & 0x3F));
}

WORD LanguageIndexFromUserLocale() { return LanguageIndexFromLcid(GetUserDefaultLCID()); }

BYTE LanguageLangIdGet(BYTE index, WORD* subLanguage) {
  if (subLanguage) *subLanguage = 0;
  for (const LanguageRow* row = g_languageRows; row->code; ++row) {
    if (row->index != index) continue;
    if (subLanguage && row->subLanguage != 0) *subLanguage = row->subLanguage;
    return static_cast<BYTE>(row->primaryId & 0xFF);
  }
  return 0;
}

BYTE LanguagePrimaryIdGet(BYTE index) { return LanguageLangIdGet(index, nullptr); }

int HelpNameLanguageIndex(const WCHAR* helpFile) {
  WCHAR letters[3];
  return HelpNameLetters(helpFile, letters) ? LanguageIndexFromCode(letters) : kDefaultIndex;
}

const WCHAR* HelpNameLanguageCode(const WCHAR* helpFile) {
  WCHAR letters[3];
  return HelpNameLetters(helpFile, letters) ? LanguageCodeNormalize(letters) : kDefaultCode;
}

namespace {

// The file-name part of the driver's help file in the context's text buffer,
// or null.
const WCHAR* DriverHelpFileName(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  ContextWorkArea* work = context->workArea;
  const DRIVER_INFO_3W* info = work->driverInfo;
  DRIVER_INFO_3W* fetched = nullptr;
  if (!info) info = fetched = static_cast<DRIVER_INFO_3W*>(GetDriverInfoAlloc(context->printerHandle, 3));
  const WCHAR* result = nullptr;
  if (info && info->pHelpFile && info->pHelpFile[0]) {
    const WCHAR* name = info->pHelpFile;
    for (const WCHAR* p = info->pHelpFile; *p; ++p)
      if (*p == u'\\') name = p + 1;
    lstrcpynW(work->text, name, kWorkTextChars);
    result = work->text;
  }
  MemFree(fetched);
  return result;
}

const WCHAR* PrinterHelpFileName(SettingsContext* context) {
  if (!context || !context->workArea) return nullptr;
  // The value is read into the first 1,024 bytes of the text buffer.
  return ReadHelpFileName(context->printerHandle, context->workArea->text, 512) ? context->workArea->text : nullptr;
}

}  // namespace

int DriverHelpLanguageIndex(SettingsContext* context) {
  const WCHAR* name = DriverHelpFileName(context);
  return name ? HelpNameLanguageIndex(name) : kDefaultIndex;
}

const WCHAR* DriverHelpLanguageCode(SettingsContext* context) {
  const WCHAR* name = DriverHelpFileName(context);
  return name ? HelpNameLanguageCode(name) : kDefaultCode;
}

int PrinterHelpLanguageIndex(SettingsContext* context) {
  const WCHAR* name = PrinterHelpFileName(context);
  return name ? HelpNameLanguageIndex(name) : kDefaultIndex;
}

const WCHAR* PrinterHelpLanguageCode(SettingsContext* context) {
  const WCHAR* name = PrinterHelpFileName(context);
  return name ? HelpNameLanguageCode(name) : kDefaultCode;
}

const WCHAR* PrinterLanguageCodeGet(HANDLE printer) {
  WCHAR buffer[1025];
  return ReadHelpFileName(printer, buffer, 1025) ? HelpNameLanguageCode(buffer) : kDefaultCode;
}
