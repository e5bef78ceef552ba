// The preset list of the settings ini: "Count" and the "PresetList%d" keys
// with their "Name" and "Comment" companions, in the printer's section.
#include <cstdio>

#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "settings/names.h"
#include "services/path_ini.h"
#include "services/text_convert.h"
#include "store/user_presets.h"

namespace {

void WriteKey(const WCHAR* section, const char* key, const WCHAR* value, const WCHAR* ini) {
  WCHAR wide[48];
  IniWriteString(section, AnsiToWide(wide, key, 48), value, ini);
}

}  // namespace

int PresetListAppend(SettingsContext* context, const WCHAR* filePath, const WCHAR* name, const WCHAR* comment) {
  if (!context) return 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !ini[0] || !section) return 0;
  // The terminal-server write guard stays off: no process sets its option.
  int count = IniReadInt(section, u"Count", 0, ini);
  if (count < 0) count = 0;
  // The preset cache has 16 slots: a 17th entry could never be applied.
  if (count >= kPresetSlots) return 0;
  char key[48];
  std::snprintf(key, sizeof key, "PresetList%d", count);
  WriteKey(section, key, filePath ? filePath : u"", ini);
  std::snprintf(key, sizeof key, "PresetList%dName", count);
  WriteKey(section, key, name ? name : u"", ini);
  std::snprintf(key, sizeof key, "PresetList%dComment", count);
  WriteKey(section, key, comment ? comment : u"", ini);
  char number[16];
  std::snprintf(number, sizeof number, "%d", count + 1);
  WCHAR wide[16];
  const BOOL written = IniWriteString(section, u"Count", AnsiToWide(wide, number, 16), ini);
  PresetCache(context, nullptr, kPresetCacheClear);
  return written ? 1 : 0;
}

int PresetListReset(SettingsContext* context) {
  if (!context) return 0;
  const WCHAR* ini = UserIniPath(context);
  const WCHAR* section = PrinterNameGet(context);
  if (!ini || !ini[0] || !section) return 0;
  const BOOL written = IniWriteString(section, u"Count", u"0", ini);
  PresetCache(context, nullptr, kPresetCacheClear);
  return written ? 1 : 0;
}
