// Status handlers that later work builds: each answers -1 (failure).
#include "api/status_handlers.h"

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
