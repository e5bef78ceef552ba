// The colour-matching profile list: counts, entries, the references to them
// and the header test of a profile file.
#include "modules/cmm_profiles.h"

#include "model/model_lookup.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "settings/language.h"
#include "settings/names.h"
#include "settings/resource_libs.h"
#include "store/user_ini_merge.h"
#include "zelm/library_kind.h"
#include "zwin/controls.h"
#include "zwin/files.h"
#include "zwin/kernel.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

constexpr WORD kProfilePage = 4010;
constexpr WORD kProfileCombo = 2256;

const WCHAR* Language(SettingsContext* context) {
  const WCHAR* code = LanguageCodeGet(context);
  return code ? code : u"";
}

const WCHAR* Ini(SettingsContext* context) {
  const WCHAR* ini = context ? UserIniPath(context) : nullptr;
  return ini && ini[0] ? ini : nullptr;
}

// User-ini counts drive loops of flushed writes: only 0..16 are taken.
int Bounded(int value) {
  if (value < 0) return 0;
  return value > kCmmEntryLimit ? kCmmEntryLimit : value;
}

int ReadCount(SettingsContext* context, const WCHAR* key, int absent) {
  const WCHAR* ini = Ini(context);
  if (!ini) return absent;
  return Bounded(IniReadInt(Language(context), key, absent, ini));
}

void CopyText(WCHAR* target, const WCHAR* source, int chars) {
  int i = 0;
  for (; source && source[i] && i < chars - 1; ++i) target[i] = source[i];
  target[i] = 0;
}

// count: the list's count as CmmGetCount answers it now. An index past it
// loads entry 0; a negative one empties both texts (a count is never below
// 0, so it needs no read).
void LoadAt(SettingsContext* context, int index, int count) {
  WCHAR* name = CmmEntryText(context, kCmmNameIdentifier);
  WCHAR* path = CmmEntryText(context, kCmmPathIdentifier);
  if (!name || !path) return;
  if (index >= count) index = 0;
  name[0] = 0;
  path[0] = 0;
  const WCHAR* ini = Ini(context);
  if (index < 0 || !ini) return;
  WCHAR section[kCmmSectionChars];
  CmmFormatSection(context, section, index);
  IniReadString(section, u"zdmColorMatchingMode", u"", name, kCmmEntryChars, ini);
  IniReadString(section, u"wdmColorProfilePath", u"", path, kCmmEntryChars, ini);
}

void LoadInto(SettingsContext* context, int index) {
  if (!CmmEntryText(context, kCmmNameIdentifier)) return;
  LoadAt(context, index, index < 0 ? 0 : CmmGetCount(context));
}

// The entry's two texts into its section, when the index is below count.
void StoreAt(SettingsContext* context, int index, int count) {
  const WCHAR* ini = Ini(context);
  if (!ini || index < 0 || index >= count) return;
  WCHAR section[kCmmSectionChars];
  CmmFormatSection(context, section, index);
  if (const WCHAR* name = CmmEntryText(context, kCmmNameIdentifier))
    IniWriteString(section, u"zdmColorMatchingMode", name, ini);
  if (const WCHAR* path = CmmEntryText(context, kCmmPathIdentifier))
    IniWriteString(section, u"wdmColorProfilePath", path, ini);
}

ControlRecord* ProfileCombo(SettingsContext* context) {
  if (!CmmBoundControls(context)) return nullptr;
  PageRecord* page = PageFind(context, kProfilePage);
  return page ? ControlFindById(context, page, kProfileCombo) : nullptr;
}

struct HeaderBytes {
  LONG offset;
  char bytes[4];
};
constexpr HeaderBytes kHeader[] = {
    {4, {'Q', 'C', 'M', 'S'}}, {12, {'p', 'r', 't', 'r'}}, {20, {'R', 'G', 'B', ' '}},
    {36, {'a', 'c', 's', 'p'}}, {48, {'Q', 'L', 'T', 'O'}},
};
constexpr DWORD kHeaderBytes = 52;  // through the last tested field

}  // namespace

int CmmBoundControls(SettingsContext* context) {
  // Before the dialog engine binds them, control records hold item numbers.
  return context && context->workArea && context->workArea->tablesBound ? 1 : 0;
}

int CmmGetCount(SettingsContext* context) { return ReadCount(context, u"CmmCount", 0); }

void CmmSetCount(SettingsContext* context, int count) {
  const WCHAR* ini = Ini(context);
  if (!ini) return;
  WCHAR text[16];
  wsprintfW(text, u"%d", Bounded(count));
  IniWriteString(Language(context), u"CmmCount", text, ini);
}

int CmmGetDefault(SettingsContext* context) { return ReadCount(context, u"CmmDefault", kCmmDefaultBuiltIn); }

int CmmGetMax(SettingsContext* context) { return ReadCount(context, u"CmmMax", kCmmEntryLimit); }

int CmmFormatSection(SettingsContext* context, WCHAR* buffer, int index) {
  if (!buffer) return 0;
  WCHAR code[16];
  CopyText(code, Language(context), 16);
  WCHAR number[16];
  wsprintfW(number, u"%d", index);
  int at = 0;
  for (const WCHAR* part : {u"ColorMatching", static_cast<const WCHAR*>(number), static_cast<const WCHAR*>(code)})
    for (int i = 0; part[i] && at < kCmmSectionChars - 1; ++i) buffer[at++] = part[i];
  buffer[at] = 0;
  return at;
}

WCHAR* CmmEntryText(SettingsContext* context, WORD identifier) {
  if (!context || !context->workArea) return nullptr;
  if (identifier == kCmmNameIdentifier) return context->workArea->cmmEntryName;
  if (identifier == kCmmPathIdentifier) return context->workArea->cmmEntryPath;
  return nullptr;
}

void CmmLoadEntry(SettingsContext* context, int index) { LoadInto(context, index); }

// The model binds no item to the two identifiers; both ways reach the same
// work-area texts.
void CmmLoadEntryByItemId(SettingsContext* context, int index) { LoadInto(context, index); }

void CmmStoreEntry(SettingsContext* context, int index) {
  if (!Ini(context) || index < 0) return;
  StoreAt(context, index, CmmGetCount(context));
}

int CmmDeleteEntry(SettingsContext* context, int index) {
  const int count = CmmGetCount(context);
  // No selection (-1) would shift every entry down and lose entry 0.
  if (index < 0 || index >= count) return count;
  // The shift writes only the entries' own sections: the count read above
  // holds for every step.
  for (int b = index + 1; b < count; ++b) {
    LoadAt(context, b, count);
    StoreAt(context, b - 1, count);
  }
  CmmSetCount(context, count - 1);
  return count - 1;
}

int CmmIndexFromValue(SettingsContext* context, LONG value) {
  const LONG index = value - kCmmValueBase;
  return index >= 0 && index < CmmGetCount(context) ? static_cast<int>(index) : -1;
}

int CmmIndexFromItem(SettingsContext* context, WORD item) {
  return CmmIndexFromValue(context, static_cast<LONG>(ItemGet(context, item, nullptr)));
}

int CmmGetSelectedIndex(SettingsContext* context) {
  ControlRecord* combo = ProfileCombo(context);
  if (!combo || !combo->item) return -1;
  return CmmIndexFromValue(context, static_cast<LONG>(ItemValueRead(context, combo->item)));
}

void CmmSelectEntry(SettingsContext* context, int index) {
  if (g_zelmLibraryKind != ZELM_LIBRARY_UI) return;
  ControlRecord* combo = ProfileCombo(context);
  if (!combo || !combo->item) return;
  ULONGLONG value = 0;
  if (index < 0 || index >= CmmGetCount(context)) {
    if (combo->window) value = static_cast<WORD>(SendMessageW(combo->window, CB_GETITEMDATA, 0, 0));
  } else {
    value = kCmmValueBase + static_cast<ULONGLONG>(index);
  }
  ItemValueWriteUi(context, combo->item, value);
}

int CheckIccProfileHeader(const WCHAR* path) {
  if (g_zelmLibraryKind != ZELM_LIBRARY_UI) return 1;
  return CheckIccProfileHeaderRead(path);
}

int CheckIccProfileHeaderRead(const WCHAR* path) {
  if (!path || !path[0]) return 0;
  // The wide path, read-only: an ANSI copy could name another file.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // One read of the header's first 52 bytes; bytes the file does not have
  // count as 0, which no tested byte is.
  BYTE header[kHeaderBytes] = {};
  DWORD read = 0;
  if (!ReadFile(file, header, kHeaderBytes, &read, nullptr)) read = 0;
  CloseHandle(file);
  for (const HeaderBytes& field : kHeader)
    for (int i = 0; i < 4; ++i) {
      const LONG at = field.offset + i;
      const BYTE byte = static_cast<DWORD>(at) < read ? header[at] : 0;
      if (byte != static_cast<BYTE>(field.bytes[i])) return 0;
    }
  return 1;
}

int CmmListsMerged(SettingsContext* context, void* argument) {
  const WCHAR* language = GetLanguageSection(context);
  if (!language || !language[0]) return 0;
  auto* event = static_cast<ListsMergedEvent*>(argument);
  if (!event || !event->driverIni || !event->settingsIni) return 1;
  const WCHAR* source = event->driverIni;
  const WCHAR* target = event->settingsIni;
  // Absent keys take the readers' defaults: a list that is always full
  // helps nobody.
  const int maximum = Bounded(IniReadInt(language, u"CmmMax", kCmmEntryLimit, source));
  const int builtIn = Bounded(IniReadInt(language, u"CmmDefault", kCmmDefaultBuiltIn, source));
  WCHAR text[16];
  IniWriteString(language, u"CmmMax", zwin_itow(maximum, text, 10), target);
  IniWriteString(language, u"CmmDefault", zwin_itow(builtIn, text, 10), target);
  const int count = event->notMerged ? IniReadInt(language, u"CmmCount", -1, target) : -1;
  if (count != -1) return 1;
  IniWriteString(language, u"CmmCount", zwin_itow(builtIn, text, 10), target);
  // The list now holds the built-in entries: bring their sections along.
  WCHAR name[kCmmEntryChars];
  WCHAR path[kCmmEntryChars];
  for (int n = 0; n < builtIn; ++n) {
    WCHAR section[kCmmSectionChars];
    CmmFormatSection(context, section, n);
    IniReadString(section, u"zdmColorMatchingMode", u"", name, kCmmEntryChars, source);
    IniReadString(section, u"wdmColorProfilePath", u"", path, kCmmEntryChars, source);
    IniWriteString(section, u"zdmColorMatchingMode", name, target);
    IniWriteString(section, u"wdmColorProfilePath", path, target);
  }
  return 1;
}

int CmmEntryNameText(SettingsContext* context, void* argument) {
  auto* args = static_cast<StringTextEventArgs*>(argument);
  if (!args || args->stringId < kCmmOptionBase || args->stringId >= kCmmOptionBase + kCmmEntryLimit) return 0;
  const WCHAR* name = CmmEntryText(context, kCmmNameIdentifier);
  if (name && args->buffer) {
    CmmLoadEntry(context, static_cast<int>(args->stringId - kCmmOptionBase));
    // The record carries no size: the sender's buffer holds 260 characters.
    CopyText(args->buffer, name, kCmmEntryChars);
  }
  return 1;
}
