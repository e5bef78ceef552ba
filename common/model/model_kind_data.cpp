// Model database: the kind-data blocks of the controls that carry one; each
// begins with its tag (kind 49's check list is a plain array of items).
// Generated data: one block per line, no logic.

#include "model/model_db.h"
#include "model/ui_tables.h"

// Tag 4: refuse a constrained row with a message (32-bit switch), no icon.
constinit const WORD g_kindDataRefusingCombo[4] = {4, 1, 0, 0};
// Tag 4 on a text edit: the text is kept by a setting module.
constinit const WORD g_kindDataModuleEdit[4] = {4, 0, 0, 0};
// Tag 3: line step 1, page step 10, plain track.
constinit const WORD g_kindDataSlider[4] = {3, 1, 10, 0};
// Tag 1: words 3-8 the picture's items by control id (0: the default item).
constinit const WORD g_kindDataColourPicture[9] = {1, 0, 0, 2263, 2266, 2269, 2272, 2274, 2276};
// Tag 8: words 1-14 the watermark items by identifier (word 2 set at binding).
constinit const WORD g_kindDataWatermarkPreview[15] = {8, 1120, 65, 1124, 1126, 1128, 1130, 1136, 1133, 1153, 1155, 1111, 1112, 1113, 1114};
// Tag 5: the colour-balance edits stepped down and up.
constinit const StepButtonRow g_stepRowsDown[3] = {{2273, -1}, {2275, -1}, {2277, -1}};
constinit const StepButtonRow g_stepRowsUp[3] = {{2273, 1}, {2275, 1}, {2277, 1}};
constinit const StepKindData g_kindDataStepDown = {5, 3, g_stepRowsDown};
constinit const StepKindData g_kindDataStepUp = {5, 3, g_stepRowsUp};
// Kind 49: the hidden functions check list, zdmHiddenFunc0-31, then the rest.
constinit const WORD g_kindDataHiddenFunctions[33] = {349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378, 379, 380, 0};
// Control 2148: 99 rows {label, switch identifier, value identifier}.
constinit const SummaryRow g_summaryRowsMaintenance[99] = {
    {1001, 0, 549},  // -; dmDefaultSource
    {1002, 0, 547},  // -; zdmMediaType
    {1003, 0, 551},  // -; zdmOutputTrayID
    {1004, 0, 568},  // -; zdmPrnMethod
    {253, 604, 605},  // zdmFuncSelectScale; zdmScaleType
    {1006, 0, 988},  // -; zdmScaleV
    {1007, 0, 558},  // -; zdmScaleH
    {1008, 0, 558},  // -; zdmScaleH
    {1009, 609, 0},  // zdmFuncSelectCover; -
    {1010, 0, 1232},  // -; zdmCoverInputTray
    {1011, 0, 1238},  // -; zdmCoverType
    {1015, 611, 0},  // zdmFuncSelectMark; -
    {1016, 0, 1253},  // -; zdmMPInputTray
    {1017, 0, 1260},  // -; zdmMarkPaperType
    {1126, 720, 0},  // zdmFuncSelectBack; -
    {1127, 1356, 0},  // zdmBackCoverInputTray; -
    {1128, 0, 1369},  // -; zdmBackCoverType
    {13097, 1370, 0},  // zdmExtOutput2ReverseCoverOutside; -
    {1129, 724, 0},  // zdmFuncSelectChapter; -
    {254, 659, 661},  // zdmFuncSelectNup; wdmNUPType
    {1201, 0, 662},  // -; zdmNUPPOSTKind
    {1201, 0, 661},  // -; wdmNUPType
    {1020, 663, 0},  // zdmNUPLine; -
    {255, 666, 667},  // zdmFuncSelectDuplex; wdmDuplexType
    {256, 670, 0},  // zdmFuncSelectWaterMark; -
    {1021, 0, 671},  // -; zdmWmID
    {1022, 0, 1120},  // -; wdmWmChar
    {1023, 0, 65},  // -; wdmWmFontName
    {1024, 0, 1124},  // -; wdmWmFontStyle
    {1025, 0, 1126},  // -; wdmWmEffect
    {1026, 0, 1128},  // -; wdmWmColor
    {1027, 0, 1130},  // -; wdmWmDensity
    {1028, 0, 1133},  // -; wdmWmFontPoint
    {1029, 0, 1136},  // -; wdmWmAngle
    {1030, 0, 1111},  // -; wdmWmPosi
    {1031, 1112, 0},  // wdmWmPosiTile; -
    {1032, 1113, 0},  // wdmWmOpaque; -
    {1033, 1114, 0},  // wdmWmPage; -
    {13075, 1115, 0},  // wdmWMFuncSelectOrder; -
    {1021, 0, 671},  // -; zdmWmID
    {1030, 0, 1111},  // -; wdmWmPosi
    {1034, 0, 1155},  // -; wdmWmFontScale
    {1031, 1112, 0},  // wdmWmPosiTile; -
    {1032, 1113, 0},  // wdmWmOpaque; -
    {1033, 1114, 0},  // wdmWmPage; -
    {13076, 1115, 0},  // wdmWMFuncSelectOrder; -
    {1035, 0, 671},  // -; zdmWmID
    {1036, 1113, 0},  // wdmWmOpaque; -
    {1033, 1114, 0},  // wdmWmPage; -
    {258, 648, 0},  // zdmFuncSelectMargin; -
    {1037, 0, 0},  // -; -
    {1038, 0, 121},  // -; zdmHFFontName
    {1039, 0, 1168},  // -; zdmHFFontPoint
    {1040, 1171, 0},  // zdmHFFuncSelectDate; -
    {1043, 0, 1173},  // -; zdmHFDatePosi
    {1044, 0, 1175},  // -; zdmHFDateForm
    {1041, 1176, 0},  // zdmHFFuncSelectPage; -
    {1043, 0, 1178},  // -; zdmHFPagePosi
    {1044, 0, 1180},  // -; zdmHFPageForm
    {1042, 1181, 0},  // zdmHFFuncSelectString; -
    {1043, 0, 1183},  // -; zdmHFStrPosi
    {1044, 0, 1185},  // -; zdmHFStrForm
    {1045, 0, 0},  // -; -
    {1046, 0, 1197},  // -; zdmShiftDir
    {1047, 0, 1199},  // -; zdmShiftMarginX
    {1048, 0, 1199},  // -; zdmShiftMarginX
    {1049, 0, 1203},  // -; zdmShiftMarginY
    {1050, 0, 1203},  // -; zdmShiftMarginY
    {1051, 0, 0},  // -; -
    {1052, 0, 1210},  // -; zdmMarginOdd
    {1053, 0, 1214},  // -; zdmMarginEven
    {13077, 1170, 0},  // zdmHFFuncSelectOrder; -
    {13163, 678, 0},  // zdmFuncSelectCopyProtect; -
    {13164, 0, 1647},  // -; zdmCopyProtectDensity
    {13167, 1649, 1650},  // zdmCopyProtectFuncSelectMaskPattern; wdmCopyProtectTileMask
    {13166, 1652, 0},  // zdmCopyProtectFuncSelectSwitchPattern; -
    {13179, 1653, 0},  // zdmCopyProtectFuncSelectCopyGuard; -
    {13168, 0, 1656},  // -; zdmCopyProtectChar
    {13169, 0, 306},  // -; zdmCopyProtectFontName
    {13170, 0, 1660},  // -; zdmCopyProtectFontStyle
    {13173, 0, 1662},  // -; zdmCopyProtectPosi
    {13171, 0, 1664},  // -; zdmCopyProtectFontPoint
    {13172, 0, 1667},  // -; zdmCopyProtectAngle
    {13178, 0, 1670},  // -; zdmCopyProtectLinePitch
    {13176, 1673, 0},  // zdmCopyProtectFuncSelectRepeat; -
    {13177, 1674, 0},  // zdmCopyProtectFuncSelectReverse; -
    {13174, 1675, 0},  // zdmCopyProtectFuncSelectOutline; -
    {13175, 1676, 0},  // zdmCopyProtectFuncSelectWhiteBackground; -
    {257, 690, 0},  // zdmFuncSelectSort; -
    {259, 695, 696},  // zdmFuncSelectStaple; wdmStapleType
    {260, 699, 700},  // zdmFuncSelectPunch; wdmPunchType
    {1054, 745, 0},  // zdmExtOutputDirection; -
    {1055, 746, 0},  // zdmExtOutputOrderly; -
    {1056, 751, 0},  // zdmExtOutputWhitePaper; -
    {13040, 752, 0},  // zdmExtOutput2WhitePaperSuppress; -
    {1057, 750, 0},  // zdmExtOutputEMFSpool; -
    {1058, 0, 755},  // -; zdmEmulation
    {1134, 743, 0},  // zdmExtOutputIndexRotation; -
    {1135, 744, 0},  // zdmExtOutputShiftPrint; -
};
// Control 2248: 28 rows {label, switch identifier, value identifier}.
constinit const SummaryRow g_summaryRowsStatus[28] = {
    {240, 0, 1052},  // -; zdmDstResolutionW
    {388, 0, 1040},  // -; zdmSmoothing
    {241, 0, 1056},  // -; zdmResBorder
    {1101, 1047, 0},  // zdmCharBlack; -
    {13182, 1049, 0},  // zdmQualityFuncEnhanceBOLD; -
    {242, 0, 1083},  // -; zdmTTFont
    {1105, 1094, 0},  // zdmImagePrint; -
    {1106, 1095, 0},  // zdmColorProcess; -
    {1149, 775, 0},  // zdmFuncSelectTonerSave; -
    {13041, 1105, 0},  // zdmQualityFuncTextBitmap; -
    {1202, 0, 0},  // -; -
    {1112, 0, 0},  // -; -
    {244, 0, 1058},  // -; zdmDitherType
    {1114, 0, 1065},  // -; zdmBrightness
    {1115, 0, 1068},  // -; zdmContrast
    {1121, 0, 0},  // -; -
    {1122, 0, 0},  // -; -
    {244, 0, 128},  // -; wdmDitherTypeText
    {1114, 0, 131},  // -; wdmBrightnessText
    {1115, 0, 134},  // -; wdmContrastText
    {1123, 0, 0},  // -; -
    {244, 0, 129},  // -; wdmDitherTypeLine
    {1114, 0, 132},  // -; wdmBrightnessLine
    {1115, 0, 135},  // -; wdmContrastLine
    {1124, 0, 0},  // -; -
    {244, 0, 130},  // -; wdmDitherTypeImage
    {1114, 0, 133},  // -; wdmBrightnessImage
    {1115, 0, 136},  // -; wdmContrastImage
};
constinit const SummaryKindData g_kindDataSummaryMaintenance = {4, 99, g_summaryRowsMaintenance};
constinit const SummaryKindData g_kindDataSummaryStatus = {4, 28, g_summaryRowsStatus};
