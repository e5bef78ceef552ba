// Batch install and default presets.
#include "setup/batch_install.h"

#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/names.h"
#include "settings/paths.h"

namespace {

// The context's own profile when it has one; a null context or a context without a profile takes
// the global g_modelProfile.
const ModelProfile* Profile(const SettingsContext* context) {
  return context && context->profile ? context->profile : &g_modelProfile;
}

}  // namespace

// The key is read with an empty default, so an absent key and an empty value both give 0. A
// missing ini name, section or data-folder path gives 0 before any read.
int HasBatchInstQst(SettingsContext* context) {
  if (!context) return 0;
  const WCHAR* iniName = Profile(context)->settingsIniName;
  const WCHAR* section = PrinterNameGet(context);
  if (!iniName || !iniName[0] || !section) return 0;
  WCHAR ini[kPathChars] = {};
  DataFolderPath(ini, kPathChars, iniName, context);
  if (!ini[0]) return 0;
  WCHAR value[kPathChars] = {};
  IniReadString(section, u"BatchInstQst", u"", value, kPathChars, ini);
  return value[0] ? 1 : 0;
}
