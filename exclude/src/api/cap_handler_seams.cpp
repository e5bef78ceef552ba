// Capability handlers that later work builds: each answers 0 (not offered).
#include "api/cap_handlers.h"

// Special capability lists.
// seam: special capability lists of the application API
int DrvCapPrintMethodValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapWatermarkKinds(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapWatermarkIds(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapWatermarkNames(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapResolutionValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapMarkPaperTypes(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapColorModeValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapFoldingUnitValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapWatermarkEditKinds(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapPresetIndexes(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapPresetNames(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapAuthenticationModes(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapFixedTableValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapDuplexTypeValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapDuplexTypeList(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapNUPTypeValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapNupTypesAllKinds(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapUserMacroValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapUserMacroNames(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapTonerSavePage(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapTonerSaveValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapColorMatchingModeValues(SettingsContext*, int, void*) { return 0; }
// seam: special capability lists of the application API
int DrvCapColorMatchingModeNames(SettingsContext*, int, void*) { return 0; }
