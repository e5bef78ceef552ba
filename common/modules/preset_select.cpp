// Duplicate names in the preset list.
#include "modules/preset_select.h"

#include "services/memory.h"
#include "settings/context.h"
#include "settings/names.h"
#include "store/user_presets.h"
#include "zwin/controls.h"
#include "zwin/profile.h"
#include "zwin/window.h"

namespace {

constexpr DWORD kStoredNameChars = 261;
constexpr int kRowKeyChars = 64;

bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

int PresetSelectDuplicate(SettingsContext*, HWND, int) {
  // seam: the preset module's duplicate-name search
  return -1;
}

int PresetFindByName(SettingsContext* context, const WCHAR* name, int preferred) {
  if (!context || !name) return -1;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterSectionNameGet(context);
  if (!ini || !section) return -1;
  auto* stored = static_cast<WCHAR*>(MemAlloc(kStoredNameChars * sizeof(WCHAR)));
  if (!stored) return -1;
  const int count = PresetCountGet(context);
  int found = -1;
  WCHAR key[48] = {};
  for (int i = 0; i < count; ++i) {
    stored[0] = 0;
    GetPrivateProfileStringW(section, PresetKeyFormat(key, i, 1), u"", stored, kStoredNameChars, ini);
    if (!SameText(stored, name)) continue;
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
  const WCHAR* section = PrinterSectionNameGet(context);
  if (!ini || !section) return 0;
  GetPrivateProfileStringW(section, key, u"", buffer, kWorkTextChars, ini);
  return 1;
}
