// Duplicate names in the preset list.
#include "modules/preset_select.h"

#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/names.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/profile.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

// Each stored-name buffer holds 261 characters, terminator included.
constexpr DWORD kStoredNameChars = 261;
// A row key plus its longest suffix, "Comment" (7 characters), and the terminator must fit in 64.
constexpr int kRowKeyChars = 64;

// Exact, case-sensitive compare; both pointers must be non-null.
bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

constexpr int kPresetNameEdit = 2145;
constexpr UINT kMsgDuplicateName = 0x8004;

int TextLength(const WCHAR* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// Does no bound check, so callers keep the key short enough through RowKey's length test.
void AppendAt(WCHAR* key, int at, const WCHAR* suffix) {
  for (int i = 0; suffix[i]; ++i) key[at++] = suffix[i];
  key[at] = 0;
}

// Preset scans stop at 16 entries, whatever "Count" says.
int ScanCount(SettingsContext* context) {
  const int count = PresetCountGet(context);
  // A negative count reads as no entries; for example, Count 20 scans only 16.
  if (count < 0) return 0;
  return count > kPresetSlots ? kPresetSlots : count;
}

// The row's text (the entry's key) with room for "Comment" behind it; LB_GETTEXT
// takes no size, so the length is checked first. 0 when the row names no key.
int RowKey(HWND list, int row, WCHAR* key) {
  key[0] = 0;
  if (!list || row < 0) return 0;
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  // length + 8 covers "Comment" and the terminator: a 55-character text passes (63) and a
  // 56-character text is refused (64).
  if (length <= 0 || length + 8 >= kRowKeyChars) return 0;
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(key));
  key[length] = 0;
  return 1;
}

void WriteRowNames(SettingsContext* context, WCHAR* key, const WCHAR* name, const WCHAR* comment) {
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section) return;
  // The key is cut back to its bare form at the end, so the caller's buffer still names the entry.
  const int length = TextLength(key);
  AppendAt(key, length, u"Name");
  IniWriteString(section, key, name ? name : u"", ini);
  AppendAt(key, length, u"Comment");
  IniWriteString(section, key, comment ? comment : u"", ini);
  key[length] = 0;
}

}  // namespace

int PresetFindDuplicateName(SettingsContext* context, HWND dialog, int index) {
  if (!context) return -1;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section) return -1;
  const int count = ScanCount(context);
  // Each stored name read once per scan, then compared pairwise.
  auto* names = static_cast<WCHAR*>(MemAlloc(static_cast<SIZE_T>(kPresetSlots + 1) * kStoredNameChars * sizeof(WCHAR)));
  if (!names) return -1;
  WCHAR key[48] = {};
  for (int i = 0; i < count; ++i) {
    WCHAR* name = names + static_cast<SIZE_T>(i) * kStoredNameChars;
    name[0] = 0;
    GetPrivateProfileStringW(section, PresetKeyFormat(key, i, kPresetKeyName), u"", name, kStoredNameChars, ini);
  }
  int found = -1;
  // With index -1, any two stored entries that share a name are found, and the later one's index
  // comes back. For example, names A, B, A give 2.
  if (index == -1) {
    for (int i = 0; i < count && found < 0; ++i)
      for (int j = i + 1; j < count && found < 0; ++j)
        if (SameText(names + static_cast<SIZE_T>(i) * kStoredNameChars, names + static_cast<SIZE_T>(j) * kStoredNameChars))
          found = j;
  } else if (index >= 0) {
    // With index >= 0, the edit control's text is compared with every entry except the one at
    // index.
    WCHAR* typed = names + static_cast<SIZE_T>(kPresetSlots) * kStoredNameChars;
    typed[0] = 0;
    // The limit of 260 lets at most 259 characters in, plus the terminator.
    if (dialog) GetDlgItemTextW(dialog, kPresetNameEdit, typed, kStoredNameChars - 1);
    for (int j = 0; j < count && found < 0; ++j) {
      if (j == index) continue;
      // A match returns index itself when it is above 0, else the matching entry. So index 3 gives
      // 3, while index 0 gives the other entry's index. Indexes below -1 always give -1.
      if (SameText(typed, names + static_cast<SIZE_T>(j) * kStoredNameChars)) found = index > 0 ? index : j;
    }
  }
  MemFree(names);
  return found;
}

int PresetSelectDuplicate(SettingsContext* context, HWND dialog, int index) {
  const int duplicate = PresetFindDuplicateName(context, dialog, index);
  // The duplicate's index travels in wParam; nothing is posted when there is no match or no
  // dialog.
  if (duplicate >= 0 && dialog) PostMessageW(dialog, kMsgDuplicateName, static_cast<WPARAM>(duplicate), 0);
  return duplicate;
}

void PresetSwapIniValues(SettingsContext* context, const WCHAR* section, const WCHAR* keyA, const WCHAR* keyB) {
  const WCHAR* ini = context ? UserIniPath(context) : nullptr;
  if (!ini || !section || !keyA || !keyB) return;
  auto* a = static_cast<WCHAR*>(MemAlloc(kWorkTextChars * sizeof(WCHAR)));
  auto* b = static_cast<WCHAR*>(MemAlloc(kWorkTextChars * sizeof(WCHAR)));
  if (a && b) {
    a[0] = b[0] = 0;
    // Both values are read before either is written, so the swap needs no third key.
    GetPrivateProfileStringW(section, keyA, u"", a, kWorkTextChars, ini);
    GetPrivateProfileStringW(section, keyB, u"", b, kWorkTextChars, ini);
    IniWriteString(section, keyA, b, ini);
    IniWriteString(section, keyB, a, ini);
  }
  MemFree(a);
  MemFree(b);
}

void PresetSwapRows(SettingsContext* context, HWND list, int rowA, int rowB) {
  if (!context) return;
  WCHAR keyA[kRowKeyChars];
  WCHAR keyB[kRowKeyChars];
  const WCHAR* section = PrinterNameGet(context);
  if (!section || !RowKey(list, rowA, keyA) || !RowKey(list, rowB, keyB)) return;
  const int lengthA = TextLength(keyA);
  const int lengthB = TextLength(keyB);
  // Swaps the entry key, then its Name and Comment companions. AppendAt rewrites each suffix at
  // the same offset, so every pass replaces the previous suffix.
  for (const WCHAR* suffix : {u"", u"Name", u"Comment"}) {
    AppendAt(keyA, lengthA, suffix);
    AppendAt(keyB, lengthB, suffix);
    PresetSwapIniValues(context, section, keyA, keyB);
  }
  PresetCache(context, nullptr, kPresetCacheClear);
}

void PresetClearRowNames(SettingsContext* context, HWND list, int row, const WCHAR* name, const WCHAR* comment) {
  if (!context) return;
  WCHAR key[kRowKeyChars];
  if (!RowKey(list, row, key)) return;
  WriteRowNames(context, key, name, comment);
  PresetCache(context, nullptr, kPresetCacheClear);
}

void PresetRemoveRow(SettingsContext* context, HWND list, int row) {
  if (!context) return;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  WCHAR key[kRowKeyChars];
  if (!ini || !section || !RowKey(list, row, key)) return;
  WCHAR path[kWorkPathChars] = {};
  GetPrivateProfileStringW(section, key, u"", path, kWorkPathChars, ini);
  // The entry's file stays on disk: a later entry may still name it.
  IniWriteString(section, key, u"", ini);
  // Only this entry's keys are blanked, so later entries keep their numbers and the list is not
  // renumbered.
  WriteRowNames(context, key, u"", u"");
  int count = PresetCountGet(context);
  if (count < 0) count = 0;
  WCHAR number[16];
  // Count drops by one but never goes below 0.
  wsprintfW(number, u"%d", count > 0 ? count - 1 : 0);
  IniWriteString(section, u"Count", number, ini);
  PresetCache(context, nullptr, kPresetCacheClear);
}

int PresetFindByName(SettingsContext* context, const WCHAR* name, int preferred) {
  if (!context || !name) return -1;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section) return -1;
  auto* stored = static_cast<WCHAR*>(MemAlloc(kStoredNameChars * sizeof(WCHAR)));
  if (!stored) return -1;
  const int count = ScanCount(context);
  int found = -1;
  WCHAR key[48] = {};
  for (int i = 0; i < count; ++i) {
    stored[0] = 0;
    GetPrivateProfileStringW(section, PresetKeyFormat(key, i, 1), u"", stored, kStoredNameChars, ini);
    if (!SameText(stored, name)) continue;
    // With no preferred index, the first match wins. With one, the first match is kept unless the
    // preferred entry also matches: matches at 1 and 4 give 4 when 4 is preferred and 1 when 2 is
    // preferred.
    if (found < 0) found = i;
    if (preferred != -1 && i == preferred) {
      found = i;
      break;
    }
    if (preferred == -1) break;
  }
  MemFree(stored);
  return found;
}

int PresetGetRowField(SettingsContext* context, HWND list, int row, int field, WCHAR* buffer) {
  // Field 0 reads the entry key itself, 1 its Name, and 2 its Comment.
  if (!context || !list || !buffer || field < 0 || field > 2) return 0;
  buffer[0] = 0;
  WCHAR key[kRowKeyChars] = {};
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  // The key and its suffix must fit: a longer row text names no entry.
  if (length < 0 || length + 8 >= kRowKeyChars) return 0;
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(key));
  const WCHAR* suffix = field == 1 ? u"Name" : field == 2 ? u"Comment" : u"";
  int at = 0;
  while (key[at]) ++at;
  for (int i = 0; suffix[i]; ++i) key[at++] = suffix[i];
  key[at] = 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !section) return 0;
  // The buffer must hold kWorkTextChars characters.
  GetPrivateProfileStringW(section, key, u"", buffer, kWorkTextChars, ini);
  return 1;
}
