// User code and personal defaults in "zelmucode.ini", the locale defaults,
// the code for a job, and the user-code provider route.
#include "store/user_code.h"

#include <cstring>

#include "settings/driver_values.h"
#include "settings/language.h"
#include "services/memory.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "settings/paths.h"
#include "services/registry_read.h"
#include "settings/setup_services.h"
#include "store/user_code_ini.h"
#include "settings/spooler_query.h"
#include "services/text_convert.h"
#include "settings/context.h"
#include "settings/devmode_public.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "store/item_store.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/registry.h"
#include "zwin/sysinfo.h"
#include "zwin/text.h"

namespace {

constexpr WCHAR kIniName[] = u"zelmucode.ini";
// The recent code is kept under this fixed section, apart from the section named after the printer
// that holds every other key.
constexpr WCHAR kRecentSection[] = u"QUELT UserCode";
constexpr WCHAR kProviderKey[] = u"Software\\QUELT\\qucode\\Providers";
// IniReadInt default that marks a key as missing. PrefIniImport uses it to tell a missing
// "ZelmInstDone" or "DispLang" from a stored value.
constexpr int kAbsent = 0x7FFF;
constexpr DWORD kIniTextChars = 261;
// Also used as a character count for WCHAR buffers: 8 characters plus the terminator.
constexpr DWORD kLogCodeBytes = 9;      // items 10003 and 10273, ANSI
constexpr DWORD kProviderCodeBytes = 32;
constexpr DWORD kProviderPathBytes = kWorkTextChars;

constexpr WORD kItemPaper = 8;
constexpr WORD kItemLanguage = 169;
constexpr WORD kItemDisplayLanguage = 170;
constexpr WORD kItemUnit = 171;
constexpr WORD kItemCountryGroup = 172;
constexpr WORD kItemServerCode = 10001;
constexpr WORD kItemCodeUse = 10002;
constexpr WORD kItemCode = 10003;
constexpr WORD kItemDllCode = 10273;

// Paper values written to "DefPaper" and item 8. Letter goes with a nonzero country group, A4 with
// the rest.
constexpr WORD kPaperLetter = 1;
constexpr WORD kPaperA4 = 9;

// The file and the section of one operation, with text buffers; the path and
// the buffers are one allocation.
struct UcodeIni {
  // Start of the single block. IniClose frees the block through this pointer, so text and recent
  // go with it.
  WCHAR* path;       // 260 characters
  WCHAR* text;       // kIniTextChars
  WCHAR* recent;     // kIniTextChars
  // The printer name from PrinterNameGet. It is not part of the block, and IniClose does not free
  // it.
  const WCHAR* section;
};

bool IniOpen(SettingsContext* context, UcodeIni* ini) {
  // Zeroing first leaves every field defined even on failure. On false no block is held, and
  // callers here return without IniClose.
  std::memset(ini, 0, sizeof(*ini));
  if (!context || !context->workArea) return false;
  // Layout is kPathChars characters of path, then 261 for text, then 261 for recent, matching the
  // pointers set below.
  auto* block = static_cast<WCHAR*>(MemAlloc((kPathChars + 2 * kIniTextChars) * sizeof(WCHAR)));
  if (!block) return false;
  ini->path = block;
  ini->text = block + kPathChars;
  ini->recent = ini->text + kIniTextChars;
  ini->section = PrinterNameGet(context);
  // The printer name is the section of every key, so a missing or empty name fails the open just
  // like an unbuilt path. The block is freed first.
  if (!UserCodeIniPath(ini->path, context) || !ini->section || !ini->section[0]) {
    MemFree(block);
    ini->path = nullptr;
    return false;
  }
  return true;
}

void IniClose(UcodeIni* ini) {
  MemFree(ini->path);
  ini->path = nullptr;
}

void Put(const UcodeIni& ini, const WCHAR* key, const WCHAR* value) {
  IniWriteString(ini.section, key, value, ini.path);
}

// "%d" of any int needs at most 11 characters plus a terminator, which fits the 16.
void PutNumber(const UcodeIni& ini, const WCHAR* key, int value) {
  WCHAR text[16];
  wsprintfW(text, u"%d", value);
  Put(ini, key, text);
}

// Goes to kRecentSection, not the printer's section.
void PutRecent(const UcodeIni& ini, const WCHAR* code) {
  IniWriteString(kRecentSection, u"MRUUserCode", code, ini.path);
}

UserPrefsRecord* Prefs(SettingsContext* context) { return &context->workArea->userPrefs; }

void SetCode(SettingsContext* context, WORD item, const WCHAR* code) {
  // A null code is stored as an empty string.
  ItemSetString(context, ItemFind(context, item), code ? code : u"");
}

// Item 10003 as text (at most 8 characters).
void GetCode(SettingsContext* context, WCHAR (&code)[kLogCodeBytes]) {
  code[0] = 0;
  // A failed read leaves an empty code rather than whatever the read left in the buffer.
  if (!ItemGetString(context, ItemFind(context, kItemCode), code, kLogCodeBytes)) code[0] = 0;
}

bool ServerFixesCode(SettingsContext* context) {
  // When this is true, UserCodeSave and UserCodeLoadFromIniUnlessServer leave the ini and items
  // alone and report success.
  return IsPrinterConnection(context) && ItemGet(context, kItemServerCode, nullptr) != 0;
}

// A 1-byte printer-data value; a missing or unreadable one reads 0.
BYTE ReadByte(SettingsContext* context, const WCHAR* name) {
  BYTE value = 0;
  if (!PrinterDataGetSized(context->printerHandle, &value, 1, name, nullptr)) value = 0;
  return value;
}

// The section of a printer without a code: "UserCode" 0, an empty code, not
// fixed, and no recent code.
void PutNoCode(const UcodeIni& ini) {
  Put(ini, u"UserCode", u"0");
  Put(ini, u"UserCodeString", u"");
  Put(ini, u"UserCodeFIX", u"0");
  PutRecent(ini, u"");
}

// "UserCode" of the section and "MRUUserCode" read as text.
void ReadCodeKeys(const UcodeIni& ini, bool* hasCode, bool* hasRecent) {
  // Both reads default to empty text, so a missing key and an empty value count the same below.
  IniReadString(ini.section, u"UserCode", u"", ini.text, kIniTextChars, ini.path);
  IniReadString(kRecentSection, u"MRUUserCode", u"", ini.recent, kIniTextChars, ini.path);
  *hasCode = ini.text[0] != 0;
  *hasRecent = ini.recent[0] != 0;
}

UserCodeProviderState* Provider(SettingsContext* context) { return &context->workArea->userCodeProvider; }

}  // namespace

int UserCodeIniPath(WCHAR* buffer, SettingsContext* context) {
  // The buffer must hold kPathChars characters. Returns 1 only when DataFolderPathForPrinter
  // produced a non-empty path.
  if (!buffer) return 0;
  buffer[0] = 0;
  if (!context || !context->workArea) return 0;
  DataFolderPathForPrinter(buffer, kPathChars, kIniName, context, context->workArea->printerInfo);
  return buffer[0] ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Personal defaults.

int PrefIniImport(const WCHAR*, SettingsContext* context) {
  UcodeIni ini;
  if (!IniOpen(context, &ini)) return 0;
  int imported = 0;
  // Imports once per reset. The file must exist, "ZelmInstDone" must be stored as 0, and
  // "DispLang" must be present. Afterward "ZelmInstDone" is set to 1, so later calls return 0
  // until PrefIniStore writes 0 again.
  if (CheckFileExists(ini.path) && IniReadInt(ini.section, u"ZelmInstDone", kAbsent, ini.path) == 0 &&
      IniReadInt(ini.section, u"DispLang", kAbsent, ini.path) != kAbsent) {
    UserPrefsRecord* prefs = Prefs(context);
    prefs->codeUse = static_cast<BYTE>(IniReadInt(ini.section, u"UserCode", 0, ini.path));
    prefs->codeFixed = static_cast<BYTE>(IniReadInt(ini.section, u"UserCodeFIX", 0, ini.path));
    // Clearing first keeps the rest of the code buffer zero after a shorter string is read.
    std::memset(prefs->code, 0, sizeof(prefs->code));
    IniReadString(ini.section, u"UserCodeString", u"", prefs->code, kLogCodeBytes, ini.path);
    prefs->displayLanguage = static_cast<WORD>(IniReadInt(ini.section, u"DispLang", 0, ini.path));
    prefs->paper = static_cast<WORD>(IniReadInt(ini.section, u"DefPaper", 0, ini.path));
    prefs->unit = static_cast<WORD>(IniReadInt(ini.section, u"DefUnit", 0, ini.path));
    Put(ini, u"ZelmInstDone", u"1");
    imported = 1;
  }
  IniClose(&ini);
  return imported;
}

void PrefIniSync(const WCHAR* printerName, SettingsContext* context) {
  UcodeIni ini;
  if (!IniOpen(context, &ini)) return;
  UserPrefsRecord* prefs = Prefs(context);
  // A successful import moves the imported code into items. Otherwise locale defaults are taken,
  // and their language, paper and unit are written back to the ini.
  if (PrefIniImport(printerName, context)) {
    ItemSet(context, kItemCodeUse, prefs->codeUse);
    SetCode(context, kItemCode, prefs->code);
    DmSetLogCodeUseFlag(context, prefs->codeFixed);
    prefs->countryGroup = static_cast<WORD>(LocaleCountryGroup(context));
  } else {
    PrefLocaleDefaults(printerName, context);
    PutNumber(ini, u"DispLang", prefs->displayLanguage);
    PutNumber(ini, u"DefPaper", prefs->paper);
    PutNumber(ini, u"DefUnit", prefs->unit);
  }
  // The driver help language wins over the stored one. Index 0 also forces A4 and unit 0. Any
  // other index replaces only the display language, so help 3 against a stored 0 writes DispLang=3
  // and keeps paper and unit.
  int help = DriverHelpLanguageIndex(context);
  if (help != prefs->displayLanguage) {
    if (help == 0) {
      prefs->displayLanguage = 0;
      prefs->paper = kPaperA4;
      prefs->unit = 0;
      PutNumber(ini, u"DispLang", 0);
      PutNumber(ini, u"DefPaper", kPaperA4);
      PutNumber(ini, u"DefUnit", 0);
    } else {
      prefs->displayLanguage = static_cast<WORD>(help);
      PutNumber(ini, u"DispLang", help);
    }
  }
  // Sub-model code 0 forces A4, whatever the country group or the help language chose.
  if (context->profile && context->profile->subModelCode == 0) {
    prefs->paper = kPaperA4;
    PutNumber(ini, u"DefPaper", kPaperA4);
  }
  // Items 169 and 170 both receive the display language.
  ItemSet(context, kItemLanguage, prefs->displayLanguage);
  ItemSet(context, kItemDisplayLanguage, prefs->displayLanguage);
  ItemSet(context, kItemCountryGroup, prefs->countryGroup);
  ItemSet(context, kItemUnit, prefs->unit);
  ItemSet(context, kItemPaper, prefs->paper);
  IniClose(&ini);
}

int PrefIniStore(const WCHAR* printerName, SettingsContext* context) {
  UcodeIni ini;
  if (!IniOpen(context, &ini)) return 0;
  // Item values are written back, and "ZelmInstDone" is reset to 0. The file is closed before
  // PrefIniImport opens it again, so the re-import fills the prefs record from what was just
  // written and sets the flag back to 1.
  ULONGLONG group = ItemGet(context, kItemCountryGroup, nullptr);
  PutNumber(ini, u"DispLang", static_cast<int>(ItemGet(context, kItemLanguage, nullptr)));
  // Groups 1, 2 and 5 get Letter. Group 0 and any other value get A4.
  PutNumber(ini, u"DefPaper", group == 1 || group == 2 || group == 5 ? kPaperLetter : kPaperA4);
  PutNumber(ini, u"DefUnit", static_cast<int>(ItemGet(context, kItemUnit, nullptr)));
  UserCodeIniStore(printerName, 0, context);
  Put(ini, u"ZelmInstDone", u"0");
  IniClose(&ini);
  PrefIniImport(printerName, context);
  return 1;
}

int CountryGroupFromCode(const WCHAR* code) {
  if (!code) return 0;
  // Only an exact "1" or "2" maps to itself. Any code starting with '5' gives 5 (for example "52"
  // gives 5). Everything else, including "12" and an empty code, gives 0.
  if (code[0] == u'1' && code[1] == 0) return 1;
  if (code[0] == u'2' && code[1] == 0) return 2;
  if (code[0] == u'5') return 5;
  return 0;
}

int LocaleCountryGroup(SettingsContext*) {
  WCHAR code[7] = {};
  // A failed locale query gives group 0.
  if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, code, 7) <= 0) return 0;
  return CountryGroupFromCode(code);
}

int PrefLocaleDefaults(const WCHAR*, SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  UserPrefsRecord* prefs = Prefs(context);
  WORD language = LanguageIndexFromUserLocale();
  prefs->displayLanguage =
      language != kNoLanguageIndex ? language : static_cast<WORD>(DriverHelpLanguageIndex(context));
  int group = LocaleCountryGroup(context);
  prefs->countryGroup = static_cast<WORD>(group);
  // Any nonzero group means Letter and unit 1, so 1, 2 and 5 behave alike here.
  prefs->paper = group ? kPaperLetter : kPaperA4;
  prefs->unit = group ? 1 : 0;
  return 1;
}

// Unlike PrefLocaleDefaults, it leaves the display language alone and also pushes the group into
// item 172.
void PrefApplyLocaleDefaults(SettingsContext* context) {
  if (!context || !context->workArea) return;
  UserPrefsRecord* prefs = Prefs(context);
  int group = LocaleCountryGroup(context);
  prefs->countryGroup = static_cast<WORD>(group);
  prefs->unit = group ? 1 : 0;
  prefs->paper = group ? kPaperLetter : kPaperA4;
  ItemSet(context, kItemCountryGroup, prefs->countryGroup);
}

// ---------------------------------------------------------------------------
// The user code.

int UserCodeLoadForJob(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  if (IsPrinterConnection(context)) return 0;
  // Printer connections get nothing and return 0. Without "ServerUse" the ini decides. Otherwise
  // item 10002 and the ANSI code come from printer data.
  if (!ReadByte(context, u"ServerUse")) return UserCodeLoadFromIni(context);
  ItemSet(context, kItemCodeUse, ReadByte(context, u"UserCodeUse"));
  // A 9-byte value need not carry its terminator: the byte after it stays 0.
  char code[kLogCodeBytes + 1] = {};
  if (!PrinterDataGetSized(context->printerHandle, code, kLogCodeBytes, u"UserCode", nullptr))
    std::memset(code, 0, sizeof(code));
  WCHAR wide[kLogCodeBytes + 1] = {};
  // Converts the zero-padded 10 bytes, so a value without a terminator still ends inside the
  // buffer.
  AnsiToWide(wide, code, kLogCodeBytes + 1);
  SetCode(context, kItemCode, wide);
  return 1;
}

int UserCodeLoadFromIni(SettingsContext* context) {
  UcodeIni ini;
  if (!IniOpen(context, &ini)) return 0;
  int use = 0;
  const WCHAR* code = u"";
  if (CheckFileExists(ini.path)) {
    bool hasCode = false;
    bool hasRecent = false;
    ReadCodeKeys(ini, &hasCode, &hasRecent);
    // A stored "UserCode" means the saved use flag and string are taken. Without it, the recent
    // code (or an empty one) is taken with use 0 and written back into the printer's section.
    if (hasCode) {
      use = IniReadInt(ini.section, u"UserCode", 0, ini.path);
      IniReadString(ini.section, u"UserCodeString", u"", ini.text, kIniTextChars, ini.path);
      code = ini.text;
    } else {
      if (hasRecent) code = ini.recent;
      Put(ini, u"UserCode", u"0");
      Put(ini, u"UserCodeString", code);
    }
  } else {
    // A missing file is created with a no-code section.
    Put(ini, u"UserCode", u"0");
    Put(ini, u"UserCodeString", u"");
    PutRecent(ini, u"");
  }
  // Read after the writes above, so a file that was just created yields 0.
  int fixed = IniReadInt(ini.section, u"UserCodeFIX", 0, ini.path);
  ItemSet(context, kItemCodeUse, static_cast<ULONGLONG>(static_cast<DWORD>(use)));
  // code may point into ini's buffers, so both items are set before IniClose frees them.
  SetCode(context, kItemCode, code);
  SetCode(context, kItemDllCode, code);
  DmSetLogCodeUseFlag(context, static_cast<DWORD>(fixed));
  IniClose(&ini);
  return 1;
}

// ---------------------------------------------------------------------------
// The switched-off route.

int UserCodeLoadIfEnabled(SettingsContext* context) {
  // With the switch off, it reports success and changes nothing.
  if (!UserCodeSwitch()) return 1;
  return UserCodeLoad(context);
}

int UserCodeLoadFromIniIfEnabled(SettingsContext* context) {
  if (!UserCodeSwitch()) return 1;
  return UserCodeLoadFromIniUnlessServer(context);
}

int UserCodeLoadFromIniUnlessServer(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  if (ServerFixesCode(context)) return 1;
  return UserCodeLoadFromIni(context);
}

int UserCodeSyncProviderFlags(SettingsContext* context) {
  // With the switch off or no work area, it returns 0 and leaves both provider flags as they were.
  if (!UserCodeSwitch() || !context || !context->workArea) return 0;
  if (UserCodeQueryProvider(context)) {
    DmRaiseProviderUserCodeFlag(context);
    DmRaiseProviderUserCode2Flag(context);
    return 1;
  }
  DmClearProviderUserCodeFlag(context);
  DmClearProviderUserCode2Flag(context);
  return 0;
}

int UserCodeSaveForPrinter(SettingsContext* context) {
  if (!UserCodeSwitch() || !context || !context->workArea) return 0;
  // Unless the provider flag is exactly 1, the sheet's own code is saved directly.
  if (DmGetProviderUserCodeFlag(context) != 1) return UserCodeSave(context);
  // The provider's code is what the ini keeps; the sheet keeps its own code.
  WCHAR kept[kLogCodeBytes] = {};
  GetCode(context, kept);
  WCHAR provider[kProviderCodeBytes] = {};
  AnsiToWide(provider, Provider(context)->providerCode, kProviderCodeBytes);
  // Item 10003 briefly holds the provider code during the save and is then restored to the sheet's
  // code.
  SetCode(context, kItemCode, provider);
  int saved = UserCodeSave(context);
  SetCode(context, kItemCode, kept);
  return saved;
}

int UserCodeSave(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  if (ServerFixesCode(context)) return 1;
  UcodeIni ini;
  if (!IniOpen(context, &ini)) return 0;
  PutNumber(ini, u"UserCode", static_cast<int>(ItemGet(context, kItemCodeUse, nullptr)));
  WCHAR code[kLogCodeBytes] = {};
  GetCode(context, code);
  Put(ini, u"UserCodeString", code);
  // A non-empty code raises the log-code-use flag and stores "UserCodeFIX" 1. An empty one clears
  // both.
  if (code[0]) {
    DmRaiseLogCodeUseFlag(context);
    Put(ini, u"UserCodeFIX", u"1");
  } else {
    DmClearLogCodeUseFlag(context);
    Put(ini, u"UserCodeFIX", u"0");
  }
  // Written even when empty, so saving an empty code also clears the recent code.
  PutRecent(ini, code);
  IniClose(&ini);
  return 1;
}

int UserCodeLoad(SettingsContext* context) {
  UcodeIni ini;
  if (!IniOpen(context, &ini)) return 0;
  // On a connection the items are cleared only when the server does not fix the code. The ini's
  // use and fixed keys are zeroed either way.
  if (IsPrinterConnection(context)) {
    if (ItemGet(context, kItemServerCode, nullptr) == 0) {
      ItemSet(context, kItemCodeUse, 0);
      SetCode(context, kItemCode, u"");
    }
    Put(ini, u"UserCode", u"0");
    Put(ini, u"UserCodeFIX", u"0");
  } else if (DmGetInstallUserCodeFlag(context)) {
    WCHAR code[kLogCodeBytes] = {};
    GetCode(context, code);
    Put(ini, u"UserCode", u"1");
    Put(ini, u"UserCodeFIX", u"1");
    Put(ini, u"UserCodeString", code);
    if (code[0]) PutRecent(ini, code);
  } else if (!CheckFileExists(ini.path)) {
    PutNoCode(ini);
  } else {
    bool hasCode = false;
    bool hasRecent = false;
    ReadCodeKeys(ini, &hasCode, &hasRecent);
    const WCHAR* batchIni = BatchIniPath(context);
    // batch holds only when the batch ini exists and the marker is nonzero. A stored code is then
    // left entirely untouched.
    bool batch = batchIni && CheckFileExists(batchIni) && context->workArea->batchUserCodeMarker != 0;
    if (!hasCode) {
      if (hasRecent) {
        ItemSet(context, kItemCodeUse, 0);
        SetCode(context, kItemCode, ini.recent);
        Put(ini, u"UserCode", u"0");
        Put(ini, u"UserCodeString", ini.recent);
        Put(ini, u"UserCodeFIX", u"0");
      } else {
        PutNoCode(ini);
      }
    } else if (!batch) {
      // Without batch, a stored code is kept as text but switched off, both in the ini and in item
      // 10002.
      Put(ini, u"UserCode", u"0");
      ItemSet(context, kItemCodeUse, 0);
      IniReadString(ini.section, u"UserCodeString", u"", ini.text, kIniTextChars, ini.path);
      SetCode(context, kItemCode, ini.text);
      Put(ini, u"UserCodeFIX", u"0");
      if (ini.text[0]) PutRecent(ini, ini.text);
    }
  }
  IniClose(&ini);
  return 1;
}

// ---------------------------------------------------------------------------
// The provider library.

DWORD UserCodeProviderLoad(SettingsContext* context) {
  // Every failure returns ERROR_FILE_NOT_FOUND. Success returns 0 with the module and three entry
  // points stored and data null.
  if (!context || !context->workArea) return ERROR_FILE_NOT_FOUND;
  HKEY key = nullptr;
  if (RegOpenKeyReadOnly(HKEY_LOCAL_MACHINE, kProviderKey, &key) != ERROR_SUCCESS) return ERROR_FILE_NOT_FOUND;
  WCHAR* path = context->workArea->text;
  std::memset(path, 0, sizeof(context->workArea->text));
  DWORD type = REG_NONE;
  DWORD size = kProviderPathBytes;
  LONG read = RegQueryValueExW(key, u"ProviderDLL", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return ERROR_FILE_NOT_FOUND;
  // Stored text need not carry its terminator.
  path[size / sizeof(WCHAR)] = 0;
  if (!path[0]) return ERROR_FILE_NOT_FOUND;
  HMODULE module = LoadLibraryW(path);
  if (!module) return ERROR_FILE_NOT_FOUND;
  FARPROC open = GetProcAddress(module, "QUCOpenUCDataA");
  FARPROC close = GetProcAddress(module, "QUCCloseUCDataA");
  FARPROC getCode = GetProcAddress(module, "QUCGetClientUserCodeA");
  // All three entry points are required. Otherwise the library is freed and the state is left
  // unchanged.
  if (!open || !close || !getCode) {
    FreeLibrary(module);
    return ERROR_FILE_NOT_FOUND;
  }
  UserCodeProviderState* state = Provider(context);
  state->module = module;
  state->open = open;
  state->close = close;
  state->getCode = getCode;
  state->data = nullptr;
  return 0;
}

DWORD UserCodeProviderOpen(SettingsContext* context) {
  if (!context || !context->workArea) return ERROR_FILE_NOT_FOUND;
  UserCodeProviderState* state = Provider(context);
  // A loaded module counts as already open, so the library is not loaded or opened a second time.
  if (state->module) return 0;
  DWORD result = UserCodeProviderLoad(context);
  if (result == 0) {
    auto open = reinterpret_cast<QucOpenUcDataFn>(reinterpret_cast<void (*)()>(state->open));
    result = static_cast<DWORD>(open(nullptr, 1, nullptr, &state->data));
  }
  // Any failure, including a nonzero result from the open entry point, unloads the library and
  // clears the state.
  if (result != 0) UserCodeProviderClose(context);
  return result;
}

void UserCodeProviderClose(SettingsContext* context) {
  if (!context || !context->workArea) return;
  UserCodeProviderState* state = Provider(context);
  if (!state->module) return;
  // The close entry point is called only when the open produced data. All fields are reset
  // afterward so the next open loads anew.
  if (state->data) {
    auto close = reinterpret_cast<QucCloseUcDataFn>(reinterpret_cast<void (*)()>(state->close));
    close(state->data, 0);
  }
  FreeLibrary(state->module);
  state->module = nullptr;
  state->open = nullptr;
  state->close = nullptr;
  state->getCode = nullptr;
  state->data = nullptr;
}

int UserCodeFromProvider(SettingsContext* context) {
  if (!context || !context->workArea) return 0;
  if (UserCodeProviderOpen(context) != 0) return 0;
  UserCodeProviderState* state = Provider(context);
  DWORD length = kProviderCodeBytes;
  std::memset(state->providerCode, 0, sizeof(state->providerCode));
  auto getCode = reinterpret_cast<QucGetClientUserCodeFn>(reinterpret_cast<void (*)()>(state->getCode));
  LONG error = getCode(state->data, nullptr, nullptr, 0, state->providerCode, &length);
  // The provider fills 32 bytes at most; the code always ends inside them.
  state->providerCode[kProviderCodeBytes - 1] = 0;
  int taken = 0;
  BYTE use = 0;
  // "No code", or success with an empty code, clears the code with use 0. Success with a code sets
  // use 1. Any other error takes nothing and leaves the items as they were.
  if (error == kQucNoCode || (error == 0 && !state->providerCode[0])) {
    std::memset(state->providerCode, 0, sizeof(state->providerCode));
    DmClearLogCodeUseFlag(context);
    taken = 1;
  } else if (error == 0) {
    DmRaiseLogCodeUseFlag(context);
    use = 1;
    taken = 1;
  }
  if (taken) {
    ItemSet(context, kItemCodeUse, use);
    WCHAR current[kLogCodeBytes] = {};
    GetCode(context, current);
    // The previous sheet code is kept in ANSI before both items 10003 and 10273 are replaced. Item
    // 10273 is also written to printer data.
    WideToAnsi(state->keptCode, current, sizeof(state->keptCode));
    WCHAR code[kProviderCodeBytes] = {};
    AnsiToWide(code, state->providerCode, kProviderCodeBytes);
    SetCode(context, kItemCode, code);
    SetCode(context, kItemDllCode, code);
    DrvWriteItemToPrinterData(context->printerHandle, context, ItemFind(context, kItemDllCode));
  }
  // Runs whether or not a code was taken, so on a local printer the ini records whatever item
  // 10003 now holds. The library is unloaded again on every call.
  if (!IsPrinterConnection(context)) UserCodeSave(context);
  UserCodeProviderClose(context);
  return taken;
}

int UserCodeQueryProvider(SettingsContext* context) {
  int taken = UserCodeFromProvider(context);
  // Records in "DllUserCodeUse" whether the provider supplied a result.
  DrvWriteDllUserCodeUse(context, taken ? 1 : 0);
  return taken;
}

int DrvWriteDllUserCodeUse(SettingsContext* context, BYTE value) {
  if (!context) return 0;
  // Stored as a single byte of binary printer data.
  return PrinterDataSetBinary(context->printerHandle, &value, 1, u"DllUserCodeUse");
}
