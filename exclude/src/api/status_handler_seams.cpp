// Status handlers that later work builds: each answers -1 (failure).
#include "api/status_handlers.h"

// seam: the application API status handlers
int DrvSetStatusPresetFile(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusPresetFile(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusWatermarkKind(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusWatermarkKind(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusWatermark(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusWatermark(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusResolution(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusResolution(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusColorPlanes(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusColorPlanes(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusColorPlanes(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusColorMode(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusColorMode(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusColorMode(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusBrightness(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusBrightness(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusBrightness(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusContrast(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusContrast(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusContrast(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusSaturation(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusSaturation(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusSaturation(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusColorBalance(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusColorBalance(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusColorBalance(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusColorRevision(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusColorRevision(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusColorRevision(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusHeaderFooter(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusHeaderFooter(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusHeaderFooter(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusDriverInfo(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusDriverInfo(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusDriverInfo(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusAuthenticationMode(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusCopyProtect(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusCopyProtect(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusCopyProtect(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusPresetNo(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusPresetNo(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusPresetNo(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusAuthenticationUser(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusAuthenticationUser(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusAuthenticationKey(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusAuthenticationKey(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusAuthenticationKey(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusUserMacros(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusUserMacros(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusUserMacros(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusTonerSave(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusTonerSave(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusTonerSave(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusIcmIntent(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusIcmIntent(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusIcmIntent(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusColorMatchingMode(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusColorMatchingMode(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusColorMatchingMode(SettingsContext*, int, void*, int) { return -1; }
