// Capability handlers that later work builds: each answers 0 (not offered).
#include "api/cap_handlers.h"

// Capability value and name lists.
// seam: capability value and name lists of the application API
int DrvCapDefaultSourceValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapDefaultSourceNames(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapMediaTypeValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapMediaTypeNames(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapOutputTrayIDValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapOutputTrayIDNames(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapPaperSizeList(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapPaperNames(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapPaperSizes(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapOutPaperSizeValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapOutPaperSizeNames(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapSortTypeValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapStapleTypeValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapPunchTypeValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapEmulationList(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapExtPrintAreaList(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapStapleTypeList(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapPunchTypeList(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapColorValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapCornerPosiList(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapMediaTypeLongNames(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapPrintMacroValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapPrintMacroNames(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapBalanceMacroValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapBalanceMacroNames(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapIcmTypeValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapIcmIntentValues(SettingsContext*, int, void*) { return 0; }
// seam: capability value and name lists of the application API
int DrvCapIcmIntentNames(SettingsContext*, int, void*) { return 0; }
// Capability availability flags and limits.
// seam: capability availability flags and limits of the application API
int DrvCapAlwaysOne(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapColorAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapOrientationSupported(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMaxExtent(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMinExtent(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMaxCopies(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapScaleAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapScaleMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapScaleMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapCoverSortChoice(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMarkSourceChoice(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapDuplexAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMarginOddMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMarginOddMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMarginEvenMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMarginEvenMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFuncSelectWaterMarkEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapShiftMarginXMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapShiftMarginXMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapShiftMarginYMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapShiftMarginYMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutputDirectionAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutputOrderlyEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutputWhitePaperAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapUserIDAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutputPaperRotationAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapJobBinderInstalled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapHddInstalled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapActionStoredEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapActionOverlayEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapPlaneUseCMYKCyanAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapApiFunc1Bit2(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapAdjustModeAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapBrightnessAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapContrastAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapSaturationAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapColorBalanceRAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutput2A4FitAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapQualityFuncColorRevisionAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapHFFuncSelectDateAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutputEMFSpoolAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapImagePrintAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapApiLevelAbove9(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutput2SeparationSheetEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapWMFuncSelectOrderEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapHFFuncSelectOrderEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFunc2SelectJobCompleteEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFunc2SelectJobErrEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapAuthenticationEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapJobPasswordLength(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFuncSelectCopyProtectEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapPreviewPrintEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutput2OrientationManualTrayEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapAuthenticationModeOn(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapAuthUserNameLength(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapAuthPasswordLength(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutputIndexRotationEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapApiLevelAbove12(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFuncSelectBackEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFuncSelectReverseCoverEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapPartMediaTypesEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFuncSelectChapterEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapChapterMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapNupLayoutEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapBookLayoutEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFunc2SelectEdgeCornerEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFuncSelectMarginOverlapEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFuncSelectCropsEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapCreepMarginInsideEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapCreepInsideMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapCreepInsideMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapCreepOutsideMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapCreepOutsideMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutput2PaperFaceEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapApiFunc1Bit9(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutput2NearStandardEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapPrnFuncReduceFontEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapActionPauseEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapActionSaveEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapActionPrintAndSaveEnabled(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMaxCustomSize(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMinCustomSize(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapFoldingKinds(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapAdjustObjectAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapBrightnessMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapBrightnessMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapContrastMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapContrastMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapSaturationMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapSaturationMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapColorBalanceMax(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapColorBalanceMin(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapUseUserMacroAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapQualityFuncEcoColorAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapColorMatchingAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapExtOutputprinterSideAvailable(SettingsContext*, int, void*) { return 0; }
// seam: capability availability flags and limits of the application API
int DrvCapMachineTypeColor(SettingsContext*, int, void*) { return 0; }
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
