// The status table: ids 1-79, then 257-269, one row per line. Columns: id,
// supported, value version, main item, (unused), set, after-set, get,
// related items.
#include "api/status_table.h"

#include "api/status_handlers.h"

// DrvSetStatusCore fails with ZELM_ERR_NOT_SUPPORTED on rows whose second column is 0 (37, 44),
// and with ZELM_ERR_INTERNAL on supported rows without a set handler, such as 36, 54 and 258. A
// record whose version is above the value version is not set in mode 2, which returns that
// version; in other modes the set goes on and succeeds with that version. Each value version above
// 1 has a group of that many plus one rows in DrvStatusVersionTable; status 10 at 3 has four.
// Gates checks the main item's descriptor, and a main item of 0 skips that check. An after-set
// answer other than 1 fails the call with ZELM_ERR_REFUSED.
const DrvStatusRow DrvStatusTable[kDrvStatusRowCount] = {
    {1, 1, 1, 0, nullptr, DrvSetStatusPresetFile, DrvCheckSetStatusAlways, DrvGetStatusPresetFile, {}},
    {2, 1, 1, 13, nullptr, DrvSetStatusInputTray, DrvCheckSetStatusInputTray, DrvGetStatusInputTray, {13}},
    {3, 1, 1, 54, nullptr, DrvSetStatusMediaType, DrvCheckSetStatusMediaType, DrvGetStatusMediaType, {54}},
    {4, 1, 1, 53, nullptr, DrvSetStatusOutputTray, DrvCheckSetStatusOutputTray, DrvGetStatusOutputTray, {53}},
    {5, 1, 1, 15, nullptr, DrvSetStatusColor, DrvCheckSetStatusColor, DrvGetStatusColor, {15}},
    {6, 1, 1, 7, nullptr, DrvSetStatusOrientation, DrvCheckSetStatusOrientation, DrvGetStatusOrientation, {7}},
    {7, 1, 2, 8, nullptr, DrvSetStatusPaperSize, DrvCheckSetStatusPaperSize, DrvGetStatusPaperSize, {8, 10, 9}},
    {8, 1, 3, 46, nullptr, DrvSetStatusOutPaperSize, DrvCheckSetStatusOutPaperSize, DrvGetStatusOutPaperSize, {46}},
    {9, 1, 1, 12, nullptr, DrvSetStatusCopies, DrvCheckSetStatusCopies, DrvGetStatusCopies, {12}},
    {10, 1, 3, 209, nullptr, DrvSetStatusPrintMethod, DrvCheckSetStatusPrintMethod, DrvGetStatusPrintMethod, {209, 202, 207, 208, 204, 206, 205, 953}},
    {11, 1, 2, 55, nullptr, DrvSetStatusScale, DrvCheckSetStatusScale, DrvGetStatusScale, {55, 87, 89, 90}},
    {12, 1, 1, 65, nullptr, DrvSetStatusCover, DrvCheckSetStatusCover, DrvGetStatusCover, {65, 124, 125}},
    {13, 1, 1, 64, nullptr, DrvSetStatusSlipSheet, DrvCheckSetStatusSlipSheet, DrvGetStatusSlipSheet, {64, 122, 123}},
    {14, 1, 2, 56, nullptr, DrvSetStatusNup, DrvCheckSetStatusNup, DrvGetStatusNup, {56, 91, 92}},
    {15, 1, 1, 58, nullptr, DrvSetStatusDuplex, DrvCheckSetStatusFeature, DrvGetStatusDuplex, {58, 94}},
    {16, 1, 3, 117, nullptr, DrvSetStatusWatermarkKind, DrvCheckSetStatusAlways, DrvGetStatusWatermarkKind, {}},
    {17, 1, 1, 60, nullptr, DrvSetStatusWatermark, DrvCheckSetStatusAlways, DrvGetStatusWatermark, {60, 118}},
    {18, 1, 1, 67, nullptr, DrvSetStatusMarginShift, DrvCheckSetStatusFeature, DrvGetStatusMarginShift, {67, 95}},
    {19, 1, 2, 61, nullptr, DrvSetStatusSort, DrvCheckSetStatusSort, DrvGetStatusSort, {61, 119, 388, 411}},
    {20, 1, 1, 63, nullptr, DrvSetStatusStaple, DrvCheckSetStatusFeature, DrvGetStatusStaple, {63, 121}},
    {21, 1, 1, 62, nullptr, DrvSetStatusPunch, DrvCheckSetStatusFeature, DrvGetStatusPunch, {62, 120}},
    {22, 1, 1, 183, nullptr, DrvSetStatusOutputDirection, DrvCheckSetStatusOutputDirection, DrvGetStatusOutputDirection, {183}},
    {23, 1, 1, 184, nullptr, DrvSetStatusOutputOrderly, DrvCheckSetStatusOutputOrderly, DrvGetStatusOutputOrderly, {184}},
    {24, 1, 1, 187, nullptr, DrvSetStatusWhitePaper, DrvCheckSetStatusWhitePaper, DrvGetStatusWhitePaper, {187}},
    {25, 1, 1, 201, nullptr, DrvSetStatusEmulation, DrvCheckSetStatusEmulation, DrvGetStatusEmulation, {201}},
    {26, 1, 1, 202, nullptr, DrvSetStatusUserId, DrvCheckSetStatusAlways, DrvGetStatusUserId, {202}},
    {27, 1, 1, 173, nullptr, DrvSetStatusPrintArea, DrvCheckSetStatusPrintArea, DrvGetStatusPrintArea, {173}},
    {28, 1, 3, 194, nullptr, DrvSetStatusPaperRotation, DrvCheckSetStatusPaperRotation, DrvGetStatusPaperRotation, {194, 602, 679, 680}},
    {29, 1, 1, 215, nullptr, DrvSetStatusActionMarge, DrvCheckSetStatusActionMarge, DrvGetStatusActionMarge, {215}},
    {30, 1, 1, 212, nullptr, DrvSetStatusActionProof, DrvCheckSetStatusActionProof, DrvGetStatusActionProof, {212}},
    {31, 1, 1, 211, nullptr, DrvSetStatusActionSecurity, DrvCheckSetStatusActionSecurity, DrvGetStatusActionSecurity, {211}},
    {32, 1, 1, 213, nullptr, DrvSetStatusActionStored, DrvCheckSetStatusActionStored, DrvGetStatusActionStored, {213}},
    {33, 1, 1, 217, nullptr, DrvSetStatusActionOverlay, DrvCheckSetStatusActionOverlay, DrvGetStatusActionOverlay, {217}},
    {34, 1, 1, 38, nullptr, DrvSetStatusResolution, DrvCheckSetStatusAlways, DrvGetStatusResolution, {38, 152}},
    {35, 1, 1, 144, nullptr, DrvSetStatusColorPlanes, DrvCheckSetStatusColorPlanes, DrvGetStatusColorPlanes, {144, 145, 146, 147}},
    {36, 1, 1, 0, nullptr, nullptr, nullptr, nullptr, {}},
    {37, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, {}},
    {38, 1, 1, 128, nullptr, DrvSetStatusAdjustMode, DrvCheckSetStatusAdjustMode, DrvGetStatusAdjustMode, {128}},
    {39, 1, 1, 134, nullptr, DrvSetStatusColorMode, DrvCheckSetStatusColorMode, DrvGetStatusColorMode, {134}},
    {40, 1, 1, 138, nullptr, DrvSetStatusBrightness, DrvCheckSetStatusBrightness, DrvGetStatusBrightness, {138}},
    {41, 1, 1, 139, nullptr, DrvSetStatusContrast, DrvCheckSetStatusContrast, DrvGetStatusContrast, {139}},
    {42, 1, 1, 140, nullptr, DrvSetStatusSaturation, DrvCheckSetStatusSaturation, DrvGetStatusSaturation, {140}},
    {43, 1, 1, 141, nullptr, DrvSetStatusColorBalance, DrvCheckSetStatusColorBalance, DrvGetStatusColorBalance, {141, 142, 143}},
    {44, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, {}},
    {45, 1, 1, 383, nullptr, DrvSetStatusA4Fit, DrvCheckSetStatusA4Fit, DrvGetStatusA4Fit, {383}},
    {46, 1, 1, 163, nullptr, DrvSetStatusColorRevision, DrvCheckSetStatusColorRevision, DrvGetStatusColorRevision, {163}},
    {47, 1, 2, 100, nullptr, DrvSetStatusHeaderFooter, DrvCheckSetStatusHeaderFooter, DrvGetStatusHeaderFooter, {100, 101, 102, 108, 110, 112, 103, 114}},
    {48, 1, 1, 193, nullptr, DrvSetStatusEmfSpool, DrvCheckSetStatusEmfSpool, DrvGetStatusEmfSpool, {193}},
    {49, 1, 1, 174, nullptr, DrvSetStatusImagePrint, DrvCheckSetStatusImagePrint, DrvGetStatusImagePrint, {174}},
    {50, 1, 1, 0, nullptr, DrvSetStatusDriverInfo, DrvCheckSetStatusDriverInfo, DrvGetStatusDriverInfo, {}},
    {51, 1, 1, 78, nullptr, DrvSetStatusFold, DrvCheckSetStatusFeature, DrvGetStatusFold, {78, 511}},
    {52, 1, 1, 530, nullptr, DrvSetStatusJobCompleteNotice, DrvCheckSetStatusJobCompleteNotice, DrvGetStatusJobCompleteNotice, {530}},
    {53, 1, 1, 531, nullptr, DrvSetStatusJobErrorNotice, DrvCheckSetStatusJobErrorNotice, DrvGetStatusJobErrorNotice, {531}},
    {54, 1, 1, 10354, nullptr, nullptr, nullptr, DrvGetStatusAuthenticationMode, {10354, 10355}},
    {55, 1, 1, 79, nullptr, DrvSetStatusCopyProtect, DrvCheckSetStatusCopyProtect, DrvGetStatusCopyProtect, {79}},
    {56, 1, 2, 37, nullptr, DrvSetStatusPresetNo, DrvCheckSetStatusPresetNo, DrvGetStatusPresetNo, {37}},
    {57, 1, 1, 601, nullptr, DrvSetStatusPreviewPrint, DrvCheckSetStatusPreviewPrint, DrvGetStatusPreviewPrint, {601}},
    {58, 1, 1, 386, nullptr, DrvSetStatusManualTrayOrientation, DrvCheckSetStatusManualTrayOrientation, DrvGetStatusManualTrayOrientation, {386, 403}},
    {59, 1, 1, 10354, nullptr, DrvSetStatusAuthenticationUser, DrvCheckSetStatusAlways, DrvGetStatusAuthenticationUser, {10354, 10355, 1112, 1113}},
    {60, 1, 1, 10354, nullptr, DrvSetStatusAuthenticationKey, DrvCheckSetStatusAuthenticationKey, DrvGetStatusAuthenticationKey, {10354, 10355, 1114}},
    {61, 1, 1, 227, nullptr, DrvSetStatusLoadShare, DrvCheckSetStatusLoadShare, DrvGetStatusLoadShare, {227}},
    {62, 1, 1, 197, nullptr, DrvSetStatusIndexRotation, DrvCheckSetStatusIndexRotation, DrvGetStatusIndexRotation, {197, 195}},
    {63, 1, 1, 0, nullptr, nullptr, nullptr, DrvGetStatusTrayInfo, {}},
    {64, 1, 1, 66, nullptr, DrvSetStatusBackCover, DrvCheckSetStatusBackCover, DrvGetStatusBackCover, {66, 126, 127}},
    {65, 1, 1, 70, nullptr, DrvSetStatusReverseCover, DrvCheckSetStatusReverseCover, DrvGetStatusReverseCover, {70, 410, 408}},
    {66, 1, 1, 0, nullptr, DrvSetStatusCoverMediaTypes, DrvCheckSetStatusAlways, DrvGetStatusCoverMediaTypes, {404, 405, 406, 407, 409}},
    {67, 1, 2, 69, nullptr, DrvSetStatusChapter, DrvCheckSetStatusChapter, DrvGetStatusChapter, {69, 997, 998, 999, 1005, 1006, 1007, 1008}},
    {68, 1, 1, 537, nullptr, DrvSetStatusEdgeCorner, DrvCheckSetStatusEdgeCorner, DrvGetStatusEdgeCorner, {537, 690}},
    {69, 1, 1, 80, nullptr, DrvSetStatusMarginOverlap, DrvCheckSetStatusMarginOverlap, DrvGetStatusMarginOverlap, {80}},
    {70, 1, 1, 81, nullptr, DrvSetStatusCrops, DrvCheckSetStatusCrops, DrvGetStatusCrops, {81, 82}},
    {71, 1, 1, 691, nullptr, DrvSetStatusCreepMargin, DrvCheckSetStatusCreepMargin, DrvGetStatusCreepMargin, {691, 692}},
    {72, 1, 1, 393, nullptr, DrvSetStatusPaperFace, DrvCheckSetStatusPaperFace, DrvGetStatusPaperFace, {393}},
    {73, 1, 1, 539, nullptr, DrvSetStatusPageSeparation, DrvCheckSetStatusPageSeparation, DrvGetStatusPageSeparation, {539}},
    {74, 1, 1, 394, nullptr, DrvSetStatusNearStandard, DrvCheckSetStatusNearStandard, DrvGetStatusNearStandard, {394}},
    {75, 1, 1, 10358, nullptr, nullptr, nullptr, DrvGetStatusReduceFont, {10358}},
    {76, 1, 1, 218, nullptr, DrvSetStatusActionPause, DrvCheckSetStatusActionPause, DrvGetStatusActionPause, {218}},
    {77, 1, 1, 219, nullptr, DrvSetStatusActionSave, DrvCheckSetStatusActionSave, DrvGetStatusActionSave, {219}},
    {78, 1, 1, 220, nullptr, DrvSetStatusActionPrintAndSave, DrvCheckSetStatusActionPrintAndSave, DrvGetStatusActionPrintAndSave, {220}},
    {79, 1, 1, 543, nullptr, DrvSetStatusFolding, DrvCheckSetStatusFolding, DrvGetStatusFolding, {543, 544, 545, 693, 694, 695, 696}},
    {257, 1, 1, 129, nullptr, DrvSetStatusAdjustObject, DrvCheckSetStatusAdjustObject, DrvGetStatusAdjustObject, {129}},
    {258, 1, 1, 176, nullptr, nullptr, nullptr, nullptr, {}},
    {259, 1, 1, 177, nullptr, nullptr, nullptr, nullptr, {}},
    {260, 1, 1, 178, nullptr, nullptr, nullptr, nullptr, {}},
    {261, 1, 1, 179, nullptr, nullptr, nullptr, nullptr, {}},
    {262, 1, 1, 0, nullptr, DrvSetStatusUserMacros, DrvCheckSetStatusUserMacros, DrvGetStatusUserMacros, {176, 177, 178, 179}},
    {263, 1, 1, 154, nullptr, DrvSetStatusEcoColor, DrvCheckSetStatusEcoColor, DrvGetStatusEcoColor, {154}},
    {264, 1, 1, 68, nullptr, DrvSetStatusTonerSave, DrvCheckSetStatusTonerSave, DrvGetStatusTonerSave, {68, 200}},
    {265, 1, 1, 130, nullptr, DrvSetStatusColorMatching, DrvCheckSetStatusColorMatching, DrvGetStatusColorMatching, {130}},
    {266, 1, 1, 131, nullptr, DrvSetStatusIcmType, DrvCheckSetStatusIcmType, DrvGetStatusIcmType, {131}},
    {267, 1, 1, 132, nullptr, DrvSetStatusIcmIntent, DrvCheckSetStatusIcmIntent, DrvGetStatusIcmIntent, {132}},
    {268, 1, 1, 196, nullptr, DrvSetStatusPrinterSide, DrvCheckSetStatusPrinterSide, DrvGetStatusPrinterSide, {196}},
    {269, 1, 1, 133, nullptr, DrvSetStatusColorMatchingMode, DrvCheckSetStatusColorMatchingMode, DrvGetStatusColorMatchingMode, {133}},
};

// Record versions: groups of 1 + V rows {size, lowest level}, version 0 first.
const DrvStatusVersionRow DrvStatusVersionTable[kDrvStatusVersionRowCount] = {
    {0, 0}, {32, 1}, {32, 12},                // 7 PaperSize
    {0, 0}, {32, 1}, {32, 10}, {32, 12},      // 8 OutPaperSize
    {0, 0}, {392, 1}, {408, 10}, {484, 14},   // 10 PrintMethod
    {0, 0}, {32, 1}, {32, 14},                // 11 Scale
    {0, 0}, {32, 1}, {32, 10},                // 14 Nup
    {0, 0}, {372, 1}, {412, 3}, {420, 10},    // 16 WatermarkKind
    {0, 0}, {32, 1}, {32, 10},                // 19 Sort
    {0, 0}, {32, 1}, {32, 12}, {32, 14},      // 28 PaperRotation
    {0, 0}, {104, 8}, {108, 10},              // 47 HeaderFooter
    {0, 0}, {0, 0}, {824, 11},                // 56 PresetNo
    {0, 0}, {36, 13}, {40, 15},               // 67 Chapter
};
// Columns: status, first row of its group.
const DrvStatusVersionGroup g_drvStatusVersionGroups[kDrvStatusVersionGroupCount] = {
    {7, 0}, {8, 3}, {10, 7}, {11, 11}, {14, 14}, {16, 17}, {19, 21}, {28, 24}, {47, 28}, {56, 31}, {67, 34},
};

// On/off items of the finishing statuses. Columns: status, item, flags
// (1: no change report while the switch is hidden or disabled; 2: none for
// the cover and mark paper types while the switch is 0).
const DrvStatusSwitchRow DrvStatusSwitchTable[kDrvStatusSwitchCount] = {
    {11, 55, 0},
    {12, 65, 3},
    {13, 64, 2},
    {14, 56, 0},
    {15, 58, 0},
    {17, 60, 0},
    {18, 67, 0},
    {19, 61, 0},
    {20, 63, 0},
    {21, 62, 0},
    {262, 176, 0},
    {264, 68, 0},
    {51, 78, 0},
    {55, 79, 0},
    {58, 386, 0},
    {79, 543, 0},
};
