// Stand-ins for module hooks and services that later work builds. Each gives
// the simplest answer its callers can live with (docs/seams.md).
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"

// seam: TtfEventHook of the font-substitution module
int TtfEventHook(SettingsContext*, UINT, void*, void*) { return 0; }

// seam: FreeSizeControlHook of the custom-paper-size module's pages
INT_PTR FreeSizeControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: ChapterControlHook of the covers-and-chapters module's pages
INT_PTR ChapterControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: OptionControlHook of the installed-options module's pages
INT_PTR OptionControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: TtfControlHook of the font-substitution module's pages
INT_PTR TtfControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: LimitationControlHook of the setting-locks module's pages
INT_PTR LimitationControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// seam: CommonControlHook of the common module's pages (CommonControlProc)
INT_PTR CommonControlHook(SettingsContext*, PageRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }
