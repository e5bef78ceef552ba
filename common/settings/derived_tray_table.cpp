// Derived items: TrayTable ({tray code, paper slot, orientation slot, lock slot, automatic scan}, tray 0
//   ends it; slots of the memoised reads) and the model-code lists of the tray tests (0 ends each)
// Generated data: one row per line, no logic.

#include "settings/derived_items.h"

constinit const TrayRow g_trayRows[kTrayRowCount + 1] = {
    {1, 12, 29, 46, TRAY_SCAN_ALWAYS},
    {3, 13, 30, 47, TRAY_SCAN_ALWAYS},
    {2, 14, 31, 48, TRAY_SCAN_ALWAYS},
    {256, 15, 32, 49, TRAY_SCAN_ALWAYS},
    {261, 16, 33, 50, TRAY_SCAN_ALWAYS},
    {262, 17, 34, 51, TRAY_SCAN_ALWAYS},
    {263, 18, 35, 52, TRAY_SCAN_ALWAYS},
    {11, 19, 36, 53, TRAY_SCAN_LCT1},
    {4, 20, 37, 54, TRAY_SCAN_MANUAL},
    {4, 21, 38, 55, TRAY_SCAN_MULTI},
    {286, 22, 39, MEMO_NONE, TRAY_SCAN_NEVER},
    {287, 25, 42, 58, TRAY_SCAN_ALWAYS},
    {288, 26, 43, 59, TRAY_SCAN_ALWAYS},
    {289, 27, 44, 60, TRAY_SCAN_ALWAYS},
    {290, 28, 45, 61, TRAY_SCAN_ALWAYS},
    {295, 23, 40, 56, TRAY_SCAN_ALWAYS},
    {296, 24, 41, 57, TRAY_SCAN_ALWAYS},
    {0, 0, 0, MEMO_NONE, TRAY_SCAN_NEVER},
};

constinit const WORD g_manualTrayModels[] = {143, 147, 149, 164, 172, 0};
constinit const WORD g_autoSourceKeptModels[] = {142, 144, 146, 149, 150, 151, 158, 160, 162, 164, 165, 166, 167, 170, 172, 173, 174, 175, 0};
constinit const WORD g_autoSourceKeptSubModels[] = {145, 148, 0};
