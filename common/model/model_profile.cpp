// Model database: model profile (65 slots) and the driver-variant list
// Generated data: one row per line, no logic.

#include "model/model_db.h"

static constinit const DriverVariantRow kDriverVariantRows[] = {
    {u"ZELM Printer Driver", 1},
};

constinit const DriverVariantList g_driverVariantList = {1, kDriverVariantRows};

constinit const ModelProfile g_modelProfile = {
    1025,  // 0 default dmSpecVersion; the DC_VERSION answer
    1024,  // 1 default dmDriverVersion; the DC_DRIVER answer
    u"zelmcfg.ini",  // 2 settings ini file name (also written to printer data "DriverIniFileName")
    u"zelmspl.DLL",  // 3 output library file name (written to printer data "SPLUserModePrinterDriver")
    32515,  // 4 public-part default: dmFields
    999,  // 5 the DC_COPIES answer (largest copy count)
    1,  // 6
    4,  // 7
    90,  // 8 the DC_ORIENTATION answer
    600,  // 9 resolution used by the resolution capability list
    0,  // 10
    1,  // 11 public-part default: dmOrientation (portrait)
    9,  // 12 public-part default: dmPaperSize (A4)
    0,  // 13 public-part default: dmPaperLength
    0,  // 14 public-part default: dmPaperWidth
    100,  // 15 public-part default: dmScale
    1,  // 16 public-part default: dmCopies
    7,  // 17 public-part default: dmDefaultSource (automatic)
    600,  // 18 public-part default: dmPrintQuality
    1,  // 19 public-part default: dmColor (monochrome)
    1,  // 20 public-part default: dmDuplex (simplex)
    600,  // 21 public-part default: dmYResolution
    3,  // 22 public-part default: dmTTOption
    0,  // 23 public-part default: dmCollate
    u"A4",  // 24 public-part default: dmFormName
    1,  // 25 public-part default: dmICMMethod
    1,  // 26 public-part default: dmICMIntent
    1,  // 27 public-part default: dmMediaType
    1,  // 28 public-part default: dmDitherType
    1,  // 29
    1000,  // 30
    1,  // 31
    999,  // 32
    0x76697270,  // 33 private tag of the device mode (the ASCII bytes "priv")
    0,  // 34
    322,  // 35 device-mode version (major 3, minor 22)
    165,  // 36 model code: the value items are compared with and tables are chosen by
    0,  // 37 sub-model code
    600,  // 38 default of item 38 zdmDstResolutionW when its value is not allowed and dmPrintQuality is no allowed resolution either
    600,  // 39 the same for item 39 zdmDstResolutionH
    0,  // 40 default of item 169 zdmLanguageID when its value is not allowed
    0,  // 41 default of item 170 zdmDspLanguageID when its value is not allowed
    0,  // 42 default of item 171 zdmDspUnit when its value is not allowed
    9,  // 43
    0,  // 44 default of item 173 zdmExtPrintArea when its value is not allowed
    16,  // 45
    32,  // 46
    u"01.00",  // 47 version text copied into the private header
    u"01.00",  // 48 version text copied into the private header
    u"JP",  // 49 region code; the driver name when the spooler gives none
    u"",  // 50
    u"zelmdrv.ini",  // 51 driver configuration ini file name
    u"zelmaux.dll",  // 52
    u"zelmexc.DLL",  // 53 file name of the exclusion and application-API library
    0,  // 54
    u"devstat64.dll",  // 55 file name of the device-status data library registered for the status monitor
    u"",  // 56
    u"9.00",  // 57 driver version: the version a model image and its cache file must carry
    322,  // 58 device-mode version compared by the per-user setup
    4724,  // 59 smallest value of item 916 wdmFreeSizeWidth, 1/1200 inch
    14412,  // 60 largest value of item 916 wdmFreeSizeWidth, 1/1200 inch
    6600,  // 61 smallest value of item 917 wdmFreeSizeLength, 1/1200 inch
    21636,  // 62 largest value of item 917 wdmFreeSizeLength, 1/1200 inch
    u"zelminst.INI",  // 63 installer ini file name
    &g_driverVariantList,  // 64 DriverVariantList*
};
