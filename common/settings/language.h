// The driver's languages: the language table (index, Windows primary and
// sub-language ids, two-letter code), its lookups, and the language written
// into a help file's name. Every lookup falls back to index 1, code "us".
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

struct LanguageRow {
  SHORT index;        // the value of items 169 zdmLanguageID and 170 zdmDspLanguageID
  WORD primaryId;     // Windows primary language id
  WORD subLanguage;   // Windows sub-language id, 0 when none is given
  const WCHAR* code;  // two lower-case letters
};
static_assert(sizeof(LanguageRow) == 16);

constexpr int kLanguageCount = 19;
constexpr WORD kNoLanguageIndex = 0xFFFF;
// The rows and an end row whose fields are all 0xFFFF and whose code is null.
extern const LanguageRow g_languageRows[kLanguageCount + 1];

const WCHAR* LanguageCodeGet(const SettingsContext* context);
const WCHAR* LanguageCodeFromIndex(int index);
int LanguageIndexFromCode(const WCHAR* code);
const WCHAR* LanguageCodeNormalize(const WCHAR* code);
int IsKnownLanguageIndex(int index);
WORD LanguageIndexFromLangId(WORD primaryId, WORD subLanguage);
WORD LanguageIndexFromLcid(LCID lcid);
WORD LanguageIndexFromUserLocale();
BYTE LanguageLangIdGet(BYTE index, WORD* subLanguage);
BYTE LanguagePrimaryIdGet(BYTE index);

// Language of a help file's name: the two characters before the last '.' of
// its file-name part, when the file-name part has two there.
int HelpNameLanguageIndex(const WCHAR* helpFile);
const WCHAR* HelpNameLanguageCode(const WCHAR* helpFile);
// The same for the driver's help file (the context's DRIVER_INFO_3, fetched
// when the context has none) and for printer data "HelpFileName".
int DriverHelpLanguageIndex(SettingsContext* context);
const WCHAR* DriverHelpLanguageCode(SettingsContext* context);
int PrinterHelpLanguageIndex(SettingsContext* context);
const WCHAR* PrinterHelpLanguageCode(SettingsContext* context);
const WCHAR* PrinterLanguageCodeGet(HANDLE printer);

// Item 169 of the context (-1 without a context, item areas or the item).
int LanguageIndexOfContext(const SettingsContext* context);
