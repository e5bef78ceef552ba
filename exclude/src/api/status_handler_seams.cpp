// Status handlers that later work builds: each answers -1 (failure).
#include "api/status_handlers.h"

// seam: the application API status handlers
int DrvSetStatusPresetFile(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusPresetFile(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusScale(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusScale(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusScale(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusCover(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusCover(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusCover(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusSlipSheet(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusSlipSheet(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusSlipSheet(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusNup(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusNup(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusNup(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusDuplex(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusDuplex(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusWatermarkKind(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusWatermarkKind(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusWatermark(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusWatermark(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusMarginShift(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusMarginShift(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusSort(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusSort(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusSort(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusStaple(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusStaple(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusPunch(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusPunch(SettingsContext*, int, void*, int) { return -1; }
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
int DrvSetStatusFold(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusFold(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusManualTrayOrientation(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusManualTrayOrientation(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusManualTrayOrientation(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusLoadShare(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusLoadShare(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusLoadShare(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusIndexRotation(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusIndexRotation(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusIndexRotation(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusTrayInfo(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusBackCover(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusBackCover(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusBackCover(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusReverseCover(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusReverseCover(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusReverseCover(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusChapter(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusChapter(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusChapter(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusEdgeCorner(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusEdgeCorner(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusEdgeCorner(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusCrops(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusCrops(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusCrops(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusCreepMargin(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusCreepMargin(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusCreepMargin(SettingsContext*, int, void*, int) { return -1; }
// seam: the application API status handlers
int DrvSetStatusFolding(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvCheckSetStatusFolding(SettingsContext*, int, void*, BYTE*, int) { return -1; }
// seam: the application API status handlers
int DrvGetStatusFolding(SettingsContext*, int, void*, int) { return -1; }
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
