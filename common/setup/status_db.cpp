// Status-library registration and auxiliary programs.
#include "setup/status_db.h"

#include <cstring>

#include "services/memory.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/names.h"

namespace {

constexpr DWORD kModelChars = 33;  // 32 characters and the terminator

// The entry of the driver name in a section of the driver ini, leading blanks
// dropped, into a block of kModelChars; null when empty or without memory.
WCHAR* ReadModelEntry(SettingsContext* context, const WCHAR* section) {
  const WCHAR* ini = DriverIniPath(context);
  const WCHAR* driver = DriverNameGet(context);
  if (!ini || !ini[0] || !driver || !driver[0]) return nullptr;
  auto* name = static_cast<WCHAR*>(MemAlloc(kModelChars * sizeof(WCHAR)));
  if (!name) return nullptr;
  IniReadString(section, driver, u"", name, kModelChars, ini);
  DWORD skip = 0;
  while (name[skip] == u' ') ++skip;
  if (!name[skip]) {
    MemFree(name);
    return nullptr;
  }
  if (skip) std::memmove(name, name + skip, (kModelChars - skip) * sizeof(WCHAR));
  return name;
}

}  // namespace

WCHAR* StatusDbModelSection(SettingsContext* context) {
  if (!context) return nullptr;
  return ReadModelEntry(context, u"Models");
}
